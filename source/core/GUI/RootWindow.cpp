#include "RootWindow.h"

#include "BusMessageTypes.h"
#include "ProgramLog.h"
#include "RunScreen.h"
#include "SystemControl.h"
#include "kestro_util.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

CRootWindow* CRootWindow::s_pInstance = nullptr;

CRootWindow::CRootWindow(QWidget* parent) : QWidget(parent)
{
    s_pInstance = this;
    setObjectName("CRootWindow");
    setWindowTitle("Cropdeck");
    setFixedSize(640, 480);
    m_pScreens = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pScreens);

    g_Dispatcher.AddThreadUser();
    m_subscriber.m_pReceiver = this;
    g_Dispatcher.Subscribe(kHardwareEventMessage, &m_subscriber, true);
}

CRootWindow::~CRootWindow()
{
    g_Dispatcher.UnSubAll(&m_subscriber);
    g_Dispatcher.RemoveThreadUser(5000);
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CRootWindow* CRootWindow::Instance()
{
    return s_pInstance;
}

void CRootWindow::BuildScreens()
{
    if (m_pHomeScreen)
        return;
    m_pHomeScreen = new QLabel("Cropdeck", m_pScreens);
    m_pHomeScreen->setObjectName("CHomeWindow");
    static_cast<QLabel*>(m_pHomeScreen)->setAlignment(Qt::AlignCenter);
    m_pScreens->addWidget(m_pHomeScreen);
    m_pRunScreen = new CRunScreen(m_pScreens);
    m_pRunScreen->setObjectName("CRunScreen");
    m_pScreens->addWidget(m_pRunScreen);
}

void CRootWindow::onHomeClick()
{
    CProgramLog::Log(6, "SideBar: Home");
    if (m_pHomeScreen)
        m_pScreens->setCurrentWidget(m_pHomeScreen);
}

void CRootWindow::CloseCurrentScreen()
{
    if (m_pHomeScreen)
        m_pScreens->setCurrentWidget(m_pHomeScreen);
}

void CRootWindow::RequestShutdown()
{
    SystemControl::RequestShutdown();
}

void CRootWindow::customEvent(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(QEvent::User + kHardwareEventMessage))
        return;
    auto* message = static_cast<CThreadedMessageEvent*>(event);
    const SThreadedMessagePtr& payload = message->Message();
    if (payload)
        OnHardwareEvent(payload->m_SubType);
}

void CRootWindow::OnHardwareEvent(int subType)
{
    if (subType != eHardwareShutdownRequest)
        return;
    if (m_onShuttingDown)
        m_onShuttingDown();
    close();
    ox_kestro_out0_set_low();
    ox_kestro_close();
}
