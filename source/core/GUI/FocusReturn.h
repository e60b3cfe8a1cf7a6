#ifndef CORE_GUI_FOCUSRETURN_H
#define CORE_GUI_FOCUSRETURN_H

// Gives the input focus back to the window under a box or dialog when it
// closes. Without a window manager (the board, an X server on its own)
// nothing else does: X hands the focus to the screen's root window, and the
// display's keys then reach the program only while the pointer happens to
// lie over one of its windows; on the offscreen platform no window is
// active any more. Installed on the application object, the filter watches
// the top-level windows appear and go: the one that was active when the
// closing window appeared takes the focus, else the modal window still up,
// else the main window. A window that never held the focus (another window
// is active as it goes) changes nothing, nor do popups and tool tips.

#include <QHash>
#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

class CFocusReturn : public QObject
{
public:
    // The filter is the main window's child and lives as long as it.
    explicit CFocusReturn(QWidget* mainWindow);
    ~CFocusReturn() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_pMainWindow;
    // For each top-level window shown, the window active as it appeared.
    QHash<QObject*, QPointer<QWidget>> m_under;
};

#endif
