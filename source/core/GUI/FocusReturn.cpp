/*
 * Pairs the Show and Hide events of top-level windows through an application-wide event filter.
 * Show notes in m_under which window was active; Hide takes that note out and picks the window to
 * activate. The filter returns false throughout, so the events still reach their windows.
 */
#include "core/GUI/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Windows that come and go without taking the focus from the one under them.
bool TakesNoFocus(const QWidget* window)
{
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return true;
    default:
        return window->testAttribute(Qt::WA_ShowWithoutActivating);
    }
}

} // namespace

CFocusReturn::CFocusReturn(QWidget* mainWindow) : QObject(mainWindow), m_pMainWindow(mainWindow)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

CFocusReturn::~CFocusReturn()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool CFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || window == m_pMainWindow || TakesNoFocus(window))
        return false;

    QWidget* active = QApplication::activeWindow();
    if (type == QEvent::Show) {
        // A window already active as it shows is noted as null, so it is never its own successor.
        m_under.insert(window, active != window ? active : nullptr);
        return false;
    }
    // Taken out before the tests below, so no way out leaves an old entry behind.
    const QPointer<QWidget> under = m_under.take(window);
    // Another window has the focus already: it keeps it.
    if (active && active != window)
        return false;
    // The pointer is null if that window was destroyed meanwhile; a hidden one is passed over too.
    QWidget* next = under && under->isVisible() ? under.data() : nullptr;
    if (!next) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != window && modal->isVisible())
            next = modal;
    }
    if (!next && m_pMainWindow->isVisible())
        next = m_pMainWindow;
    if (next)
        next->activateWindow();
    return false;
}
