#ifndef CORE_GUI_ROOTWINDOW_H
#define CORE_GUI_ROOTWINDOW_H

// The root window: the full-screen main widget that holds the screens and
// handles the hardware events and shutdown requests of the bus.

#include "MessagingProtocol.h"

#include <QWidget>

#include <functional>

class CRunScreen;
class QStackedWidget;

class CRootWindow : public QWidget
{
public:
    explicit CRootWindow(QWidget* parent = nullptr);
    ~CRootWindow() override;

    // The one root window, or null.
    static CRootWindow* Instance();

    void BuildScreens();
    void onHomeClick();
    CRunScreen* GetRunScreen() const { return m_pRunScreen; }
    void CloseCurrentScreen();
    void RequestShutdown();

    // Called on the GUI thread when the shutdown request arrives, before the
    // window closes: the application enters its shutting-down state there.
    void SetShuttingDownHandler(std::function<void()> handler) { m_onShuttingDown = std::move(handler); }

protected:
    void customEvent(QEvent* event) override;

private:
    void OnHardwareEvent(int subType);

    static CRootWindow* s_pInstance;
    SSubscriberRecord m_subscriber;
    QStackedWidget* m_pScreens = nullptr;
    QWidget* m_pHomeScreen = nullptr;
    CRunScreen* m_pRunScreen = nullptr;
    std::function<void()> m_onShuttingDown;
};

#endif
