// What the product-control plugin tells the configuration screen and the
// status page about its manager, and its fault log on the data card.
#include "plugins/PDControl/KeltoPlugin.h"

#include "platform/Paths.h"
#include "utilities/FaultLogFile.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CKeltoPlugin", text);
}

// Whole seconds between two clock readings.
std::int64_t Seconds(std::int64_t from, std::int64_t to)
{
    return (to - from) / 1000;
}

} // namespace

bool CKeltoPlugin::IsManagerReady()
{
    if (!m_pKelto)
        return false;
    const std::int64_t now = Now();
    const bool configured = m_pKelto->GetCommsState() >= CKelto::eStateAutoConfig
                            && Seconds(m_pKelto->GetStartTime(), now) > 5;
    return configured || Seconds(m_startMs, now) > 45;
}

namespace {

// Whether the master lets the driver into setup or calibration now.
bool SetupPermission(const CKelto& kelto)
{
    // Without a master switch only an implement switch reading down
    // (state 1) forbids it.
    if (!kelto.HasMasterSwitch())
        return kelto.GetImplementSwitchState() != 1 && kelto.IsSetupPermitted();
    return !kelto.IsMasterSwitchOn() && kelto.IsSetupPermitted();
}

} // namespace

bool CKeltoPlugin::CanSetup()
{
    if (!m_pKelto)
        return false;
    const bool connected = m_pKelto->IsCommsActive();
    return (!connected || SetupPermission(*m_pKelto)) && !m_pKelto->IsModelUnknown() && IsManagerReady()
           && m_pKelto->IsFirmwareVersionOk();
}

bool CKeltoPlugin::CanCalibrate()
{
    if (!m_pKelto)
        return false;
    return m_pKelto->IsCommsActive() && SetupPermission(*m_pKelto) && !m_pKelto->IsModelUnknown()
           && IsManagerReady() && m_pKelto->IsFirmwareVersionOk();
}

QString CKeltoPlugin::unavailableReason(int page)
{
    Q_UNUSED(page);
    if (!m_pKelto)
        return Tr("Memory Error");
    // A manager made before the plugin's start (for its firmware flag) is
    // run by nobody: there is no working-set state to report yet.
    if (!m_started)
        return QString();
    const CKelto& kelto = *m_pKelto;
    if (!kelto.IsCommsActive())
        return Tr("No WSMT comms.");
    if (kelto.GetCommsState() < CKelto::eStateAutoConfig)
        return Tr("Configuring WSMT...");
    if (kelto.IsModelUnknown())
        return Tr("Unknown WSMT.");
    if (kelto.IsImplementDown())
        return Tr("Implement Down");
    if (kelto.HasMasterSwitch() && kelto.IsMasterSwitchOn())
        return Tr("Master On.");
    if (!kelto.IsFirmwareVersionOk())
        return Tr("Upgrade WSMT firmware!");
    if (!kelto.IsSetupPermitted())
        return QStringLiteral("debug:<br>WSMT says no setup");
    if (Seconds(kelto.GetStartTime(), Now()) < 30)
        return Tr("Configuring WSMT...");
    if (!kelto.IsTractorEcuPresent() && !m_fieldOpen)
        return Tr("No Tractor ECU.");
    return QString();
}

QString CKeltoPlugin::statusRow()
{
    QString row = QStringLiteral("<tr><td><img src=\"pd_control_icon.png\"></td><td valign=\"center\">");
    if (!m_pKelto) {
        row += QStringLiteral("Multi-Application Control<br><b>Internal Simulator</b>");
    } else if (!m_pKelto->IsCommsActive()) {
        row += Tr("Connecting to Multi-Application Control...");
    } else {
        // The model and its modules as the manager thread last wrote them,
        // read under its mutex.
        int model = 0;
        int modules = 0;
        bool haveMaster = false;
        int firmwareMajor = 0;
        int firmwareMinor = 0;
        {
            CKeltoLocker guard(m_pKelto->GetMutex());
            model = m_pKelto->GetSystemModel();
            modules = m_pKelto->GetModuleCount();
            if (const CKeltoModule* master = m_pKelto->GetMasterModule()) {
                haveMaster = true;
                firmwareMajor = master->m_firmwareMajor;
                firmwareMinor = master->m_firmwareMinor;
            }
        }
        // The model name comes from the manager's own table: plain text,
        // escaped like everything else a peer decides.
        row += QStringLiteral("Multi-Application Control<br>");
        row += CKelto::GetSystemModelName(model).toHtmlEscaped() + " " + Tr("Controller");
        if (haveMaster) {
            const QString version =
                firmwareMajor > 0 ? QString::asprintf("%d.%.2d", firmwareMajor, firmwareMinor) : Tr("n/a");
            row += "<br>" + Tr("Version") + ": " + version;
        }
        // The master's members, one of them read in the singular.
        if (modules > 1)
            row += "<br>" + QString::number(modules - 1) + " " +
                   (modules == 2 ? Tr("member module.") : Tr("member modules."));
    }
    return row + QStringLiteral("</td></tr>");
}

void CKeltoPlugin::OpenFaultLog()
{
    const QString path = Platform::Path(kFaultLogPath);
    // The card may not have the diagnostics folder yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        CProgramLog::Log(eLogWarning, "Multi-Application Control: no folder for %s", path.toUtf8().constData());
    m_faultLog = std::make_unique<CFaultLogFile>(path);
}

void CKeltoPlugin::CloseFaultLog()
{
    if (!m_faultLog)
        return;
    if (!m_faultLog->Save())
        CProgramLog::Log(eLogWarning, "Multi-Application Control: the fault log %s could not be written",
                         m_faultLog->GetPath().toLocal8Bit().constData());
    m_faultLog.reset();
}

void CKeltoPlugin::AddFaultLogEntry(int id, const QString& text)
{
    QMutexLocker lock(m_faultLogMutex.get());
    if (!m_faultLog)
        OpenFaultLog();
    if (m_faultLog)
        m_faultLog->Add("[" + QString::number(id) + "] " + text);
}

bool CKeltoPlugin::ClearFaultLog()
{
    QMutexLocker lock(m_faultLogMutex.get());
    if (!m_faultLog)
        return false;
    const bool removed = m_faultLog->Clear();
    if (removed)
        OpenFaultLog();
    else
        // Not removed: the entries still on the card stay the log's, so the
        // next entry does not write them away.
        m_faultLog->Load();
    return removed;
}
