/*
 * Supplies the defaults of a full-screen window: it fits itself into a parent if given one,
 * declines message requests and leaves keys to others.
 */
#include "core/GUI/MainWindow.h"

#include <QKeyEvent>

CMainWindow::CMainWindow(QWidget* parent, const char* name)
    : CBaseDialog(parent, name, false, Qt::FramelessWindowHint), m_pRootWindow(parent)
{
    if (parent) {
        // Undoes the window flags passed to the base, making this an embedded child.
        setWindowFlags(Qt::Widget);
        setGeometry(0, 0, 640, 480);
    }
}

CMainWindow::~CMainWindow() = default;

bool CMainWindow::DisplayMessageRequest(std::shared_ptr<SMessageBoxRequest>)
{
    return false;
}

bool CMainWindow::RemoveMessageRequest(std::shared_ptr<const SMessageBoxCloseRequest>)
{
    return false;
}

void CMainWindow::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}
