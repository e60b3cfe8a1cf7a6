#ifndef CORE_GUI_MESSAGEBOX_H
#define CORE_GUI_MESSAGEBOX_H

// The display's modal message box: an icon, a text and up to three buttons.

#include <QMessageBox>
#include <QString>

class CMessageBox : public QMessageBox
{
public:
    // Icon kinds: 0 none, 1 information, 2 warning, 3 critical.
    CMessageBox(QWidget* parent, const QString& text, int iconKind, const QString& button1,
                const QString& button2 = QString(), const QString& button3 = QString());

    // Shows the box modally; the index (0 to 2) of the button pressed, or -1.
    int ExecButton();

    // A modal critical box; the index of the button pressed.
    static int CriticalCustom(QWidget* parent, const QString& text, const QString& button1,
                              const QString& button2 = QString(), const QString& button3 = QString());

private:
    QAbstractButton* m_buttons[3] = {nullptr, nullptr, nullptr};
};

#endif
