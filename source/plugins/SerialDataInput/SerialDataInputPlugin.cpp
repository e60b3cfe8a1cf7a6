/*
 * Runs the serial input thread and keeps a product layout shaped like the current implement.
 * start() makes the thread and, unless a rate-control plugin is active, registers the layout as a
 * layer; stop() takes both back. In between, fieldOpened() and fieldClosing() start and stop the
 * thread's work, and LoggingChanged() switches the layout's sections.
 */
#include "plugins/SerialDataInput/SerialDataInputPlugin.h"

#include "core/GUI/Pictures.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/SerialDataInput/SerialDataInputDialog.h"
#include "utilities/Configuration.h"

#include <QCoreApplication>

namespace {

const char kIcon[] = "serial_data_intput_icon.png";
// The rate-control plugins own the product layers when active.
constexpr int kRateControlPlugins[] = {7, 10, 6};

} // namespace

CSerialDataInputPlugin::CSerialDataInputPlugin()
    : CPlugin("Serial Data Input", kPluginType, Pictures::Load(QString::fromLatin1(kIcon)))
{
    m_layout.SetMaterialType(kMaterialType);
}

CSerialDataInputPlugin::~CSerialDataInputPlugin()
{
    // The layout is a member of this object, so the system plugin and the logging thread must let
    // go of its address before it is destroyed.
    stop();
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->RemoveProductLayout(&m_layout);
    if (CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance())
        thread->ForgetSource(&m_layout);
}

QString CSerialDataInputPlugin::statusRow()
{
    return QStringLiteral("<tr><td><img src=\"%1\"></td><td valign=\"center\">%2</td></tr>")
        .arg(QString::fromLatin1(kIcon), QCoreApplication::translate("CSerialDataInputPlugin", "Serial Data Input"));
}

void CSerialDataInputPlugin::start()
{
    const int port = m_pConfiguration ? m_pConfiguration->getInt("port", 1) : 1;
    // A repeated start() keeps the existing thread. When none can be made, the port is reported as
    // in use and the layer is still set up below.
    if (!m_pThread) {
        m_pThread = AccessoryServices::MakeSerialDataInput(port, m_pConfiguration);
        if (m_pThread)
            m_pThread->StartProcessing();
        else
            portInUse(port);
    }
    for (int type : kRateControlPlugins) {
        CPlugin* other = m_pPluginManager ? m_pPluginManager->findPlugin(type) : nullptr;
        if (other && other->isActive())
            return;
    }
    m_layout.SetMaterialType(kMaterialType);
    // Zero first, so that without an implement no sections of an earlier start remain.
    m_layout.SetSectionCount(0);
    if (const CImplement* implement = COperationsManager::CurrentImplement()) {
        const int sections = implement->getSectionCount();
        m_layout.SetSectionCount(sections);
        m_layout.SetRowCount(implement->getRows());
        for (int i = 0; i < sections; ++i)
            m_layout.SetSectionWidth(i, implement->getSectionWidth(i));
    }
    // All sections begin switched off; LoggingChanged() turns them on.
    m_layout.SetSectionOnMask(0);
    m_layout.SetTargetRate(0.0);
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        system->AddLayer(&m_layout);
        system->EnableThemeKind(kAppliedRateTheme, true);
        system->AddListener(this);
        m_layerRegistered = true;
    }
}

void CSerialDataInputPlugin::stop()
{
    // The thread's work is stopped before the thread object is destroyed.
    fieldClosing();
    m_pThread.reset();
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        system->RemoveListener(this);
        system->RemoveProductLayout(&m_layout);
    }
    m_layerRegistered = false;
}

void CSerialDataInputPlugin::fieldOpened()
{
    if (!m_pThread)
        return;
    // Configured on every opening, so that the thread starts with the node's current settings.
    m_pThread->Configure(m_pConfiguration);
    m_pThread->Start();
}

void CSerialDataInputPlugin::fieldClosing()
{
    if (m_pThread)
        m_pThread->Stop();
}

void CSerialDataInputPlugin::LoggingChanged(bool logging)
{
    if (!m_pThread)
        return;
    const int sections = m_layout.GetSectionCount();
    // One bit per section: 6 sections give (1 << 6) - 1 = 63. From 31 sections on the mask is
    // fixed, because 1 << 31 does not fit a signed int.
    const int all = sections >= 31 ? 0x7fffffff : (1 << sections) - 1;
    m_layout.SetSectionOnMask(logging ? all : 0);
}

void CSerialDataInputPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    Q_UNUSED(page);
    CSerialDataInputDialog form;
    form.setConfig(m_pConfiguration);
    form.exec();
    m_setupChanged = form.settingsChanged();
}
