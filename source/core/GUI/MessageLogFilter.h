#ifndef CORE_GUI_MESSAGELOGFILTER_H
#define CORE_GUI_MESSAGELOGFILTER_H

// Which shown message boxes the program log gets. A box is logged when it
// is shown. A requester that keeps one box up to date under its fixed id
// (a count of seconds, a position) shows it again with every change: such
// an update is logged only when it says something new, not when it merely
// changes the numbers of the text last logged for that id or adds detail
// after it. So a state is logged once when it starts, and the next state
// (another text, or another box) when it ends. GUI thread only.

#include <QString>

class CMessageLogFilter
{
public:
    // Whether the box with the id text and the (whole) text is to be
    // logged; remembers it when so.
    bool ShouldLog(const QString& idText, const QString& text);

private:
    QString m_idText;
    // The text last logged, every run of digits written as one '#'.
    QString m_shape;
};

#endif
