// The steering manager's status text for the system status page, the
// remote-screen packets, and the small diagnostic commands: the fault log
// set-up, the restart of the active-fault list, the steering angle override
// with the cross-track bounds check, and the controller's sounder.
//
// The status page asks on the GUI thread. It never touches the manager's
// records or its request queue: it builds the text from a snapshot the
// manager thread copies under m_StatusLock (on every heartbeat reply and
// on request), and asks for a fresh one with an atomic flag that the
// manager's task takes.

#include "steering/SteerlineManager.h"

#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "libs/records/SteeringPacket.h"
#include "steering/SteerlineFaultLog.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace {

const char kFaultLogFolder[] = "/var/log/";
const char kFaultLogName[] = "FaultLog.txt";
const int kFaultLogLimit = 1048576;
const int kFaultLogBuffer = 8192;
// It starts with "<br>", so the line split in BuildStatusText's logging separates the indented
// lines as well.
const char kIndent[] = "<br>      ";

// Managers that opened the shared fault log; the last one closes it.
std::atomic<int> g_nFaultLogUsers{0};

// The helpers here are free functions without a class tr(), so the translation context is named by
// hand. It has to stay the class name, or existing translations are no longer found.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CSteerlineManager", text);
}

// The C locale keeps the month names English whatever the user's language is: 5 March 2024 gives
// "5 Mar 24". An invalid date, such as one built from zero fields, gives "N/A".
QString DateText(const QDate& date)
{
    return date.isValid() ? QLocale::c().toString(date, "d MMM yy") : QString("N/A");
}

// A text from the controller, safe inside the status page's HTML.
QString Html(const QString& text)
{
    return text.toHtmlEscaped();
}

// Three results are possible. Time left and a year after 2000 give the expiry date. Otherwise a
// count of -1 gives an empty string, which the HP and XP lines test in order to leave themselves
// out, and another count, 0 for example, gives the expired text.
QString SubscriptionText(const SOmniSubscriptionEntry& e, const char* expires, const char* expired)
{
    if (e.m_SecondsUntilExpiry > 0 && e.m_Year > 2000)
        return Tr(expires) + ": " + DateText(QDate(e.m_Year, e.m_Month, e.m_Day));
    if (e.m_SecondsUntilExpiry != -1)
        return Tr(expired);
    return QString();
}

QString Format(const char* format, ...) PELVAN_PRINTF(1, 2);
// The arguments pass through C varargs, so their types must match the format exactly. A QString
// cannot go through here; callers append such texts with + instead.
QString Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    return text;
}

} // namespace

QString CSteerlineManager::RadioText(int networkId, int purpose)
{
    // Worded as every receiver's status page words the network.
    if (networkId >= 1 && networkId <= 250)
        return Tr("Network ID") + ":" + QString::number(networkId);
    // A valid id has already returned above, so sharing matters only when there is no id to show.
    // For the implement with a shared radio, -4 gives "Shared"; for the vehicle the same -4 gives
    // "Configuring". Without preferences the radio counts as shared.
    const bool shared = g_pPreferences ? static_cast<bool>(g_pPreferences->m_sharedRadio.Get()) : true;
    if (purpose != eSteeringPurposeVehicle && shared)
        return Tr("Shared");
    switch (networkId) {
    case -5: return Tr("Unknown Radio");
    case -4: return Tr("Configuring");
    case -3: return Tr("Invalid ID");
    case -2: return Tr("Connect error");
    case -1: return Tr("Old radio fw");
    default: return Tr("n/a");
    }
}

// ---- dates ---------------------------------------------------------------------

QDate CSteerlineManager::GPSWeekToDate(int week)
{
    // The invalid date turns into "N/A" in DateText.
    if (week < 0)
        return QDate();
    // Day 0 is 1 January 1980; week 0 starts on Sunday 6 January.
    const long d = 7L * week + 5;
    // 1461 days make a four-year cycle that begins with its leap year, as 1980 does. Week 2000
    // gives d = 14005, which is 9 whole cycles (2016) and r = 856. That lies past the 366 days of
    // the leap year, so the branch below adds 1 + 490 / 365 = 2 years and leaves day 125 of 2018,
    // which the month loop turns into 6 May 2018.
    int year = 1980 + 4 * static_cast<int>(d / 1461);
    const long r = d % 1461;
    long day;
    bool leap;
    if (r < 366) {
        day = r;
        leap = true;
    } else {
        // Day 366 of the cycle is 1 January of its second year: the division gives 0, so the year
        // rises by one and day becomes 0.
        year += 1 + static_cast<int>((r - 366) / 365);
        day = (r - 366) % 365;
        leap = false;
    }
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    // Stopping at 11 keeps the index inside the table; whatever days are left then belong to
    // December.
    while (month < 11) {
        const int length = kMonth[month] + (month == 1 && leap ? 1 : 0);
        if (day < length)
            break;
        day -= length;
        ++month;
    }
    // Month and day are counted from 0 above, while QDate counts both from 1.
    return QDate(year, month + 1, static_cast<int>(day) + 1);
}

// ---- the status text ----------------------------------------------------------------

QString CSteerlineManager::GetStatusText(bool detail)
{
    return BuildStatusText(detail);
}

// The source records are read without a lock of their own, so this has to run on the thread that
// changes them. The lock only keeps a reader from seeing a half-copied snapshot.
void CSteerlineManager::RefreshStatusSnapshot()
{
    QMutexLocker guard(&m_StatusLock);
    SStatusSnapshot& s = m_StatusSnapshot;
    s.valid = true;
    s.hardware = m_Hardware;
    s.software = m_Software;
    s.platform = m_Platform;
    s.ops = m_Ops;
    s.safety = m_Safety;
    s.internalNMEA = m_InternalNMEA;
    s.gpsStatus = m_GPSStatus;
    s.guidance = m_Guidance;
    s.gps = m_GPS;
    s.serial = m_SerialNumber;
    // With no subscription record the older copy stays in the snapshot, and this flag is what
    // keeps the text builder from showing it. The record is copied by value, so the reader never
    // follows the manager's pointer.
    s.hasSubscription = m_pSubscriptionInfo != nullptr;
    if (m_pSubscriptionInfo)
        s.subscription = *m_pSubscriptionInfo;
}

// The snapshot is renewed before the notice goes out, so a receiver that answers the notice by
// asking for the text gets the new values.
void CSteerlineManager::PostStatusNotice()
{
    RefreshStatusSnapshot();
    Post(std::make_shared<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
}

QString CSteerlineManager::BuildStatusText(bool detail)
{
    // This call still shows the present snapshot; the flag makes the next CheckStatusRequests copy
    // a newer one for a later call.
    m_bStatusRefreshWanted = true;
    if (m_bInitialisationEnabled.load() || !m_bLinkUp.load()) {
        // After a reconnect the text may differ, so clearing the flag lets the short page be
        // logged again.
        m_bStatusLogged = false;
        QString text = Tr("Connecting to") + " ";
        if (m_purpose != eSteeringPurposeVehicle)
            text += Tr("Implement") + " ";
        return text + Tr("Steerline") + "...";
    }
    // The lock is held just for the copy. All the formatting below works on the local copy, so the
    // manager thread does not wait for it.
    SStatusSnapshot s;
    {
        QMutexLocker guard(&m_StatusLock);
        s = m_StatusSnapshot;
    }
    QString text = Tr("Tillnav Steerline Controller");
    const SSX_SoftwareConfigurationInfo& sw = s.software;
    const QString date = DateText(QDate(sw.m_AppYear, sw.m_AppMonth, sw.m_AppDay));
    // Application versions above 39 are marked "(T)", and the short page adds their expiry date
    // further down.
    const char* trial = sw.m_AppMajor > 39 ? "(T)" : "";

    if (detail) {
        text += Format(" %d  ", s.hardware.m_ProductVariant) + Tr("serial number") + " " + Html(s.hardware.m_SerialNumber);
        text += "<br>" + Html(sw.m_AppVerID.trimmed()) +
                Format(" %d.%d %d %s ", sw.m_AppMajor, sw.m_AppMinor, sw.m_VersionLetter, trial) + date;
        const SGPSRecord& g = s.gps;
        // Each arg() call fills the lowest numbered marker still left, so the calls must stay in
        // the order %1 to %11. A new value needs its marker and its call at the same position.
        text += "<br>" + Tr("Receiver type %1 (%2)  correction %3 (%4) <br>auto config %5 auto seed %6 options %7<br>"
                            "antenna height %8 version %9 radio version %10 network id %11")
                             .arg(ReceiverRecords::ReceiverTypeName(g.m_ReceiverType))
                             .arg(g.m_ReceiverType)
                             .arg(ReceiverRecords::CorrectionTypeName(g.m_CorrectionType))
                             .arg(g.m_CorrectionType)
                             .arg(g.m_AutoConfig)
                             .arg(g.m_AutoSeed)
                             .arg(g.m_ConfigOptions)
                             .arg(Format("%6.3f", g.m_AntennaHeight))
                             .arg(Format("%5.3f", g.m_ReceiverVersion))
                             .arg(Format("%5.3f", g.m_RadioVersion))
                             .arg(g.m_NetworkId);
        const SSX_OpsConfigurationInfo& o = s.ops;
        text += "<br>" + Format("Nudge increment %5.3f, implement width %6.3f, offset %6.3f, <br>look ahead time %5.3f, "
                                "change over point %s",
                                o.m_NudgeIncrement, o.m_ImplementWidth, o.m_ImplementOffset, o.m_LookAheadTime,
                                o.m_SwathChangeover ? "Tractor Nose" : "GPS Antenna");
        text += "IO Functions  ";
        for (int i = 0; i < 14; ++i)
            text += Format("%d = %d", i, s.platform.m_ei[i]);
        text += "<br>" + Format("Selected Vehicle %d ", s.platform.m_vti) + Html(s.platform.m_VehicleModel);
        const SSX_SafetyConfigurationInfo& f = s.safety;
        text += "<br>" + Format("Max engage fwd speed %5.3f Max engage reserve speed %5.3f <br>Max fwd operating speed "
                                "%5.3f Max reverse operating speed %5.3f End of Row Distance %5.3f Operator Timeout %d",
                                f.m_MaxSpeedEngageFwd, f.m_MaxSpeedEngageRev, f.m_MaxSpeedOperateFwd,
                                f.m_MaxSpeedOperateRev, f.m_EndOfRowDistance, f.m_OperatorTimeout);
        const SSX_NMEAConfigurationInfo& n = s.internalNMEA;
        text += "<br>" + Format("Adjust GGA for nudge/trim %s  baud rate %d output enabled %s GGA output rate %d",
                                n.m_AdjustGGA ? "true" : "false", n.m_BaudRate, n.m_Enabled ? "true" : "false",
                                n.m_Interval[eNMEAGGA]);
        text += "<br>" + Format("Receiver Status: Auto seed status %d Good CMR percentage %d, reported fix quality %d",
                                s.gpsStatus.HPAutoSeedStatus, s.gpsStatus.ROCmrPercentage, s.gpsStatus.pfq);
        if (s.hasSubscription) {
            const SOmniSubscriptionEntry* e = s.subscription.m_Entry;
            // An entry whose year is 2000 or earlier holds no usable date and adds no line.
            const auto status = [&](const char* name, const SOmniSubscriptionEntry& x) {
                if (x.m_Year > 2000)
                    text += "<br>" + Format("Receiver Status: %s expires ", name) +
                            DateText(QDate(x.m_Year, x.m_Month, x.m_Day)) +
                            Format(" seconds left %d", x.m_SecondsUntilExpiry);
            };
            // Receiver type 5 lists HP, XP and VBS, type 1 lists VBS alone, and other types list
            // no subscription.
            if (g.m_ReceiverType == 5) {
                status("HP ", e[SOmniSubscriptionInfo::eHP]);
                status("XP ", e[SOmniSubscriptionInfo::eXP]);
            }
            if (g.m_ReceiverType == 5 || g.m_ReceiverType == 1)
                status("VBS", e[SOmniSubscriptionInfo::eVBS]);
        }
        text += "<br>" + Format("Guidance: XTE %5.3f, swath offset %d", s.guidance.ROXTE, s.guidance.ROSwathOffset);
        // The detailed text leaves here, before the logging step, so it is the short page that
        // reaches the program log.
        return text;
    }

    // Cleared below when the software version, the vehicle model or the receiver version is still
    // missing. It decides at the end whether the logged text counts as final.
    bool complete = true;
    text += Format(" %s", s.hardware.m_ProductVariant == 2 ? "II" : "");
    text += kIndent;
    if (sw.m_AppMajor != 0) {
        // A version letter of 0 would put a null character into the text, so codes below '0' print
        // as a space.
        const char letter = sw.m_VersionLetter < '0' ? ' ' : static_cast<char>(sw.m_VersionLetter);
        text += Tr("Version") + Format(": %d.%d%c %s", sw.m_AppMajor, sw.m_AppMinor, letter, trial) + " (" + date + ")";
        if (sw.m_AppMajor > 39)
            text += kIndent + Tr("Expires") + ": " + DateText(GPSWeekToDate(sw.m_AppExpireGPSWeek));
        text += kIndent + Tr("Serial Number") + ": " + Html(s.serial);
    } else {
        text += QString("Version: N/A") + kIndent + "Date: N/A" + kIndent + "Serial Number: N/A";
        complete = false;
    }
    const QString model = s.platform.m_VehicleModel;
    text += "<br>" + (m_purpose == eSteeringPurposeVehicle ? Tr("Vehicle") : Tr("Implement")) + ": ";
    if (model.isEmpty()) {
        text += "N/A";
        complete = false;
    } else {
        text += Html(model);
    }

    const SGPSRecord& g = s.gps;
    text += "<br><br>" + Tr("Receiver:") + " " + Html(g.m_ReceiverTypeName) + kIndent;
    // A version of 0 means the receiver's data has not come yet or the GPS is simulated; the text
    // then counts as incomplete.
    if (g.m_ReceiverVersion > 0.0f) {
        text += Tr("Version") + Format(": %5.2f", g.m_ReceiverVersion) + kIndent;
    } else {
        if (g_pPreferences && g_pPreferences->m_simulationMode.Get())
            text += QString("Hardware: <i>Simulated GPS</i>") + kIndent;
        complete = false;
    }
    // Serials of five characters or fewer are left out: "12345" is not shown, "123456" is.
    if (g.m_ReceiverSerial.size() > 5)
        text += Tr("Serial Number") + ": " + Html(g.m_ReceiverSerial) + kIndent;
    text += Tr("Corrections") + ": " + ReceiverRecords::CorrectionTypeName(g.m_CorrectionType);
    if (g.m_CorrectionType == 8)
        text += " (" + RadioText(g.m_NetworkId, m_purpose) + ")";
    if (s.hasSubscription) {
        const SOmniSubscriptionEntry* e = s.subscription.m_Entry;
        const QString hp = SubscriptionText(e[SOmniSubscriptionInfo::eHP], "HP expires", "HP Subscription expired");
        const QString xp = SubscriptionText(e[SOmniSubscriptionInfo::eXP], "XP expires", "XP Subscription expired");
        const QString vbs = SubscriptionText(e[SOmniSubscriptionInfo::eVBS], "VBS expires", "VBS Subscription expired");
        const bool hpxp = CGPSConfig::IsHPXPCapableModel(g.m_ReceiverType);
        const bool vbsCapable = CGPSConfig::IsVBSCapableModel(g.m_ReceiverType);
        const auto hpAndXp = [&] {
            if (!hpxp)
                return;
            if (!hp.isEmpty())
                text += kIndent + hp;
            if (!xp.isEmpty())
                text += kIndent + xp;
        };
        // The correction type in use selects the subscriptions: 7 shows HP and XP, 9 shows HP, XP
        // and VBS, 4 shows VBS. Each also needs a receiver model that can use it, so a stored
        // subscription alone adds nothing.
        if (g.m_CorrectionType == 7) {
            hpAndXp();
        } else if (g.m_CorrectionType == 9) {
            hpAndXp();
            if (vbsCapable)
                text += kIndent + vbs;
        } else if (g.m_CorrectionType == 4 && vbsCapable) {
            text += kIndent + vbs;
        }
    }
    if (!g.m_OmniSTARId.isEmpty())
        text += kIndent + Tr("Omni* ID") + ": " + Html(g.m_OmniSTARId);

    // An incomplete text is logged on each call until the first complete one; after that the log
    // stays quiet until a call finds the link down or initialisation running.
    if (!m_bStatusLogged.load()) {
        // Splitting at the breaks gives one log entry per displayed line. The entries keep the
        // HTML escapes, so an ampersand in a name reads "&amp;" in the log.
        for (const QString& line : text.split("<br>"))
            if (!line.trimmed().isEmpty())
                CProgramLog::Log(eLogInfo, "%s", qPrintable(line.trimmed()));
        m_bStatusLogged = complete;
    }
    return text;
}

// ---- remote screen ----------------------------------------------------------------

void CSteerlineManager::EnterRemoteScreen()
{
    // The short packet goes first, then the 13-byte one with 0xFF in byte 4. LeaveRemoteScreen
    // sends that same long packet with 0 there, so the two must be changed together. The checksum
    // goes in after the other bytes are set and before sending.
    std::uint8_t a[8] = {0x10, 0x8E, 0x8C, 0x03, 0, 0, 0x10, 0x03};
    InsertChecksum(a, sizeof a);
    Transmit(a, sizeof a);
    std::uint8_t b[13] = {0x10, 0x8E, 0x8C, 0x03, 0xFF, 0, 0, 0, 0, 0, 0, 0x10, 0x03};
    InsertChecksum(b, sizeof b);
    Transmit(b, sizeof b);
}

void CSteerlineManager::LeaveRemoteScreen()
{
    std::uint8_t p[13] = {0x10, 0x8E, 0x8C, 0x03, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x03};
    InsertChecksum(p, sizeof p);
    Transmit(p, sizeof p);
}

void CSteerlineManager::RequestRemoteDeviceInterfaceMode()
{
    EnterRemoteScreen();
}

void CSteerlineManager::RequestFinishRemoteDeviceInterfaceMode()
{
    LeaveRemoteScreen();
}

// ---- diagnostics hooks --------------------------------------------------------------

void CSteerlineManager::SetUpFaultLog()
{
    // Both controllers share the one log: the first manager opens it.
    if (m_bFaultLogUser)
        return;
    // Marks this manager as counted, so a repeated set-up does not raise the shared count twice
    // and keep the log open after the last close.
    m_bFaultLogUser = true;
    // fetch_add returns the count before the addition, so 0 means this is the first user. It
    // stands on the left so that the count rises even when the second test is what opens the log.
    if (g_nFaultLogUsers.fetch_add(1) == 0 || !CSXFaultLog::IsInitialised())
        CSXFaultLog::Init(QString(kFaultLogFolder) + kFaultLogName, kFaultLogLimit, kFaultLogBuffer);
}

void CSteerlineManager::CloseFaultLog()
{
    if (!m_bFaultLogUser)
        return;
    m_bFaultLogUser = false;
    // fetch_sub returns the count before the subtraction. With two managers the first close sees 2
    // and leaves the log open, the second sees 1 and closes it. The check above keeps a manager
    // that never set the log up from lowering the count.
    if (g_nFaultLogUsers.fetch_sub(1) == 1)
        CSXFaultLog::Close();
}

// The walk is reset before the first item is asked for; the other way round the get would continue
// an earlier walk. The item number lands in m_nNextActiveDiagItem, where ContinueActiveFaultList
// picks it up.
void CSteerlineManager::RestartActiveFaultList()
{
    CSXFaultLog::ClearActiveFaultsInLog();
    QueueSet("DiagInitNextActiveItem", eTAPUInt8, 0, nullptr, true);
    QueueGet("DiagGetNextActiveItem", &m_nNextActiveDiagItem, true);
}

void CSteerlineManager::ContinueActiveFaultList()
{
    if (m_nNextActiveDiagItem == 0)
        return; // the walk has reached its end
    // Command 6 asks for the item's text. Its reply makes processDiagnosticsPage ask for the
    // item's report, which ends in the fault log. The packet carries a 16-bit item, hence the
    // mask. This must come before the next get, which reuses the same field.
    SendKOLPWarningActionPacket(6, static_cast<int>(m_nNextActiveDiagItem & 0xffffu));
    QueueGet("DiagGetNextActiveItem", &m_nNextActiveDiagItem, false);
}

// The cross-track bounds check stays off while the override runs, so the override is limited in
// time: CheckStatusRequests ends it after kOverrideLimitMs. A further call restarts the timer and
// so extends the override.
void CSteerlineManager::EnableSteeringAngleOverride(float angle)
{
    QueueSet("vtpi", eTAPUInt32, 5, nullptr, true);
    QueueSet("vtpe", eTAPUInt8, 1, nullptr, true);
    QueueSet("vtpv", angle, nullptr, true);
    QueueSet("APIDevEnableXTEBoundsCheck", 0.0, true);
    m_bOverrideActive = true;
    m_OverrideTimer.Restart();
}

// Sets vtpe back to 0 and the bounds check back to 1. Clearing the flag also stops the time limit
// from acting on an override that has already ended.
void CSteerlineManager::DisableSteeringAngleOverride()
{
    QueueSet("vtpi", eTAPUInt32, 5, nullptr, true);
    QueueSet("vtpe", eTAPUInt8, 0, nullptr, true);
    QueueSet("APIDevEnableXTEBoundsCheck", 1.0, true);
    m_bOverrideActive = false;
}

// Does nothing unless an override is active, so it can be called at any time without queueing
// needless commands.
void CSteerlineManager::RestoreXTEBoundsCheck()
{
    if (!m_bOverrideActive)
        return;
    CProgramLog::Log(eLogInfo, "%d Steerline steering angle override ends: cross-track bounds check on", m_purpose);
    DisableSteeringAngleOverride();
}

void CSteerlineManager::CheckStatusRequests()
{
    if (m_bOverrideActive && m_OverrideTimer.Elapsed() > kOverrideLimitMs)
        RestoreXTEBoundsCheck();
    // The exchange reads and clears the flag in one step, so a request made just afterwards is
    // kept for the next pass. Several requests between two passes cost one copy.
    if (m_bStatusRefreshWanted.exchange(false)) {
        if (m_GPS.m_ReceiverType == 5 && !m_bInitialisationEnabled.load())
            QueueGet("RORcvrConfigOption", &m_GPS.m_ConfigOptions, false);
        RefreshStatusSnapshot();
    }
}

// Alarm, warning and silence set the same parameters and differ in sap: 8, 9 and 0. The sas
// command goes last in each, after the values it is sent with.
void CSteerlineManager::SoundControllerAlarm()
{
    QueueSet("sap", eTAPUInt8, 8, nullptr, true);
    QueueSet("sad", eTAPUInt32, 1, nullptr, true);
    QueueSet("sas", eTAPUInt8, 1, nullptr, true);
}

void CSteerlineManager::SoundControllerWarning()
{
    QueueSet("sap", eTAPUInt8, 9, nullptr, true);
    QueueSet("sad", eTAPUInt32, 1, nullptr, true);
    QueueSet("sas", eTAPUInt8, 1, nullptr, true);
}

// Unlike the two sounds above, this leaves sad as it was.
void CSteerlineManager::SilenceController()
{
    QueueSet("sap", eTAPUInt8, 0, nullptr, true);
    QueueSet("sas", eTAPUInt8, 1, nullptr, true);
}
