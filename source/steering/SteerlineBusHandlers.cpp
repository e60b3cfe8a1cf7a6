// The steering manager's bus handlers: operator commands (type 0), file
// requests (9), operation events (11), message-box answers (15) and setting
// changes (17), and the pacing of the subscription read by the positions
// the controller relays. They run on the manager's thread, one message at a
// time, and turn what happens on the display into commands and parameter
// writes for the controller.

#include "steering/SteerlineManager.h"

#include "core/Field/Field.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/RemoteScreenMessages.h"
#include "libs/records/SteeringPacket.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>

namespace {

enum ECoreUICommand {
    eLogOn = 1,
    eLogOff = 2,
    eAutoGuideOn = 3,
    eAutoGuideImplementOn = 4,
    eAutoGuideOff = 5,
    eCloseFieldNoJump = 16,
};
// Field-computer command numbers, which differ from the sub-types that trigger them: eLogOn (1)
// goes out as 6 and eLogOff (2) as 7.
const std::uint8_t kFCLogOn = 6;
const std::uint8_t kFCLogOff = 7;
const std::uint8_t kFCCloseField = 10;
const int kCorrectionRTK = 8;

// Operation events (type 11).
enum EOperationEvent {
    // OnOperationEvent tests 0 to 4 as a range, so 1 to 3 count as new patterns too although they
    // have no names here.
    eNewPatternStraight = 0,
    eNewPatternFreeForm = 4,
    ePatternGenerated = 11,
    eSwathResync = 17,
    eImplementGeometryChanged = 32,
    eVehicleAggressivenessChanged = 33,
    eVehicleNudgeLeft = 34,
    eVehicleNudgeRight = 35,
    eImplementAggressivenessChanged = 36,
    eImplementNudgeLeft = 37,
    eImplementNudgeRight = 38,
    eEndOfRowApproaching = 45,
};
const int kEndOfRowWarning = 5;
// This and the next two sound and button values are type 11 sub-types as well. They are cases of
// the same switch as EOperationEvent, so their numbers must stay distinct from the enumerators
// handled there.
const int kControllerAlarmSound = 42;
const int kControllerWarningSound = 43;
const int kBoxButtonPressed = 44;
const int kWarningActionAcknowledge = 7;

// Setting changes (type 17).
enum ESettingChange { eSteeringSettingsChanged = 0, eLightbarSettingsChanged = 1 };

const unsigned kSubscriptionShortMs = 10000;
const unsigned kSubscriptionLongMs = 3600000;
// One second short of an hour because the tests use a strict "greater than": exactly 3600 seconds
// left still counts as an hour.
const std::int32_t kHourSeconds = 3599;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CSteerlineManager", text);
}

} // namespace

// ---- type 0 --------------------------------------------------------------------

void CSteerlineManager::OnCoreUIMessage(SThreadedMessagePtr message)
{
    switch (message->m_SubType) {
    case eLogOn:
        SendFCCommand(kFCLogOn);
        return;
    case eLogOff:
        SendFCCommand(kFCLogOff);
        return;
    // Only the implement's manager obeys this one, whereas eAutoGuideOn below engages for either
    // purpose; the purpose test there covers just the log line.
    case eAutoGuideImplementOn:
        if (m_purpose != eSteeringPurposeImplement)
            return;
        RequestEngage();
        return;
    case eAutoGuideOn:
        if (m_purpose == eSteeringPurposeVehicle)
            CProgramLog::Log(eLogDebug, "%d SXMngr::OnCoreUIMessage(eAutoGuideOn)", m_purpose);
        RequestEngage();
        return;
    case eAutoGuideOff:
        if (m_purpose == eSteeringPurposeVehicle)
            CProgramLog::Log(eLogDebug, "%d SXMngr::OnCoreUIMessage(eAutoGuideOff)", m_purpose);
        Engage(false);
        return;
    case eCloseFieldNoJump:
        closeFieldWithoutPositionJump();
        return;
    default:
        return;
    }
}

// ---- type 2 --------------------------------------------------------------------

void CSteerlineManager::OnApplicationState(int state)
{
    switch (state) {
    case eCreatingField: {
        CProgramLog::Log(eLogTrace4, "Sending FIELD_COMPUTER_CLOSE_FIELD on CreateField Event >>>> ");
        SendFCCommand(kFCCloseField);
        m_bFieldClosedNoJump = true;
        CImplement* implement = CSystem::getCurrentImplement();
        if (implement != nullptr)
            SendImplementGeometry(implement->getWidth(), implement->getAntennaLeftRightOffset());
        // Output types 2 and 3 both switch "pce" on; any other type, or missing preferences,
        // writes 0.
        const int output = g_pPreferences ? g_pPreferences->m_remoteOutputType.Get() : 0;
        QueueSet("pce", eTAPUInt8, output == 2 || output == 3 ? 1u : 0u, nullptr, false);
        m_bPathAccepted = true;
        m_bEngagePending = false;
        ConfigurePath();
        // The total is cleared only under RTK correction. The clearing comes before
        // RequestNudgeTotal, so that the total is asked for after the reset and not before it.
        if (m_GPS.m_CorrectionType == kCorrectionRTK)
            SetTotalNudge(0.0f);
        RequestNudgeTotal();
        return;
    }
    case eFieldDefined: {
        m_bImplementEngageDelayed = false;
        m_bFieldOpen = true;
        // Set before the call because SetSimulationOrigin clears the flag once it has queued the
        // origin. If that method returns early (no simulation, no field, no origin), the flag
        // stays true.
        m_bSimOriginSet = true;
        SetSimulationOrigin();
        RequestNudgeTotal();
        return;
    }
    case eNoField:
    case eClosingField:
    case eShuttingDown:
        m_bImplementEngageDelayed = false;
        // Closing, shutting down and having no field share this path, so the disengage is sent
        // even if no field was open. It must stay ahead of the pause and the close-field command
        // below.
        Engage(false);
        if (m_GPS.m_CorrectionType == kCorrectionRTK)
            SetTotalNudge(0.0f);
        RestoreXTEBoundsCheck("field closed");
        // The controller takes the disengage before the close-field
        // command: the manager's thread holds for the pause (on the port
        // clock), so that nothing of its own, a heartbeat say, goes out
        // between the two. The port thread writes the disengage meanwhile.
        PortClock().SleepMs(kCloseFieldPauseMs);
        CProgramLog::Log(eLogTrace4, "Sending FIELD_COMPUTER_CLOSE_FIELD >>>> ");
        SendFCCommand(kFCCloseField);
        m_bFieldOpen = false;
        m_bFieldClosedNoJump = true;
        return;
    default:
        return;
    }
}

void CSteerlineManager::SetSimulationOrigin()
{
    if (g_pPreferences == nullptr || !g_pPreferences->m_simulationMode.Get())
        return;
    CField* field = CSystem::getField();
    // The position is used only if the field supplies it and it isn't null; otherwise nothing is
    // queued, not even a part of the coordinates.
    CPosition origin;
    if (field == nullptr || !field->GetFieldOrigin(origin) || origin.IsNull())
        return;
    const LLAPoint lla = origin.GetLLA();
    QueueSet("APISimOriginLat", lla.latitude, false);
    QueueSet("APISimOriginLon", lla.longitude, false);
    QueueSet("APISimOriginAlt", lla.altitude, false);
    CProgramLog::Log(eLogDetail, "Reset simulation origin %d (%9.6f %9.6f %6.3f)", m_purpose, lla.latitude,
                     lla.longitude, lla.altitude);
    // Queued behind the three coordinates, which it has to follow: ahead of them it would refer to
    // an origin that has not been written yet.
    QueueSet("APISetSimOrigin", eTAPUInt8, 1, nullptr, false);
    m_bSimOriginSet = false;
}

// ---- type 5 --------------------------------------------------------------------

void CSteerlineManager::OnGPSEvent(SThreadedMessagePtr message)
{
    const int id = message->m_SubType;
    if (id == eGPSRequestReports) {
        RequestGPSConfig();
        return;
    }
    // This filter also protects the cast below: only these two sub-types are read as
    // SGPSConfigurationInfoMessage.
    if (id != eGPSSettingsFormChoice && id != eGPSRootWindowNetworkId)
        return; // the other sub-types are reports, this manager's among them
    const auto* event = static_cast<const SGPSConfigurationInfoMessage*>(message.get());
    if (!event->m_pInfo) {
        CProgramLog(__LINE__, __FILE__)
            .LogAndAssert("%s", "boost::static_pointer_cast<SGPSConfigurationInfoMessage>(pEvent) FAILED");
        return;
    }
    const SGPSConfigurationInfo& info = *event->m_pInfo;
    if (id == eGPSRootWindowNetworkId) {
        // A network id from the root window counts only while RTK is the correction in use. It is
        // taken without a purpose test, unlike the settings form's choice further down.
        if (m_GPS.m_CorrectionType != kCorrectionRTK)
            return;
        QueueSet("rnie", static_cast<float>(info.m_RTKNetworkID), nullptr, false);
        RequestGPSConfig();
        return;
    }
    if (info.m_Purpose != m_purpose)
        return;
    QueueCommand("grx", true);
    bool changed = false;
    // Writes the label only when the wanted value differs from the one kept in m_GPS, and notes
    // the change for the request at the end. An equal value queues the label as a command instead.
    // The kept value itself is not altered here.
    auto writeOrRead = [&](const char* label, std::uint8_t wanted, std::uint8_t kept) {
        if (wanted == kept) {
            QueueCommand(label, true);
            return;
        }
        changed = true;
        QueueSet(label, eTAPUInt8, wanted, nullptr, false);
    };
    writeOrRead("gct", info.m_SelectedCorrectionType, m_GPS.m_CorrectionType);
    writeOrRead("HPAutoSeedEnabled", info.m_OmniSTARAutoSeed, m_GPS.m_AutoSeed);
    // Ids below 1 are never written. With 40 kept, a wanted 40 or 0 queues the two commands, while
    // 41 is remembered in m_nConfiguredNetworkId and written.
    if (info.m_RTKNetworkID == m_GPS.m_NetworkId || info.m_RTKNetworkID < 1) {
        QueueCommand("rnie", true);
        QueueCommand("PelvanPublishSXGPSConfigInfo", false);
    } else {
        changed = true;
        m_nConfiguredNetworkId = info.m_RTKNetworkID;
        QueueSet("rnie", static_cast<float>(info.m_RTKNetworkID), nullptr, false);
    }
    // One request covers all the writes above, and it is queued after them.
    if (changed)
        RequestGPSConfig();
}

// ---- type 9 --------------------------------------------------------------------

void CSteerlineManager::OnFileMessage(SThreadedMessagePtr message)
{
    const int id = message->m_SubType;
    // The range test relies on the file sub-types being numbered in one run, from the
    // configuration download to the advanced one. A new sub-type outside that run would be dropped
    // here before it reached the switch.
    if (id < eSX_FileDownloadConfiguration || id > eSX_FileDownloadAdvancedConfiguration)
        return; // the receivers' own port requests share the type
    auto* request = static_cast<SIOFilePtrMessage*>(message.get());
    if (request->m_nValue != m_purpose)
        return;
    switch (id) {
    case eSX_FileDownloadConfiguration:
        // The last two arguments give the direction: true, false for a download and false, true
        // for the upload.
        InitiateSteerlineConfigFileTransfer(kConfigPageConfiguration, request->m_FilePath, true, false);
        return;
    case eSX_FileUploadConfiguration:
        InitiateSteerlineConfigFileTransfer(kConfigPageConfiguration, request->m_FilePath, false, true);
        return;
    case eSX_FileDownloadCalibrationReport:
        InitiateSteerlineConfigFileTransfer(kConfigPageCalibrationReport, request->m_FilePath, true, false);
        return;
    case eSX_FileDownloadAdvancedConfiguration:
        InitiateSteerlineConfigFileTransfer(kConfigPageAdvanced, request->m_FilePath, true, false);
        return;
    default:
        return;
    }
}

// ---- type 10 -------------------------------------------------------------------

void CSteerlineManager::OnRemoteScreenRequest(SThreadedMessagePtr message)
{
    // Screen lines share the type in a record of their own: only the
    // enter and leave requests are read as requests.
    const int id = message->m_SubType;
    if (id != SSingleIntWithPurposeMessage::eEnter && id != SSingleIntWithPurposeMessage::eLeave)
        return;
    const auto* request = static_cast<const SSingleIntWithPurposeMessage*>(message.get());
    if (request->m_Purpose != m_purpose)
        return;
    if (id == SSingleIntWithPurposeMessage::eEnter)
        EnterRemoteScreen();
    else
        LeaveRemoteScreen();
}

// ---- type 11 -------------------------------------------------------------------

void CSteerlineManager::OnOperationEvent(SThreadedMessagePtr message)
{
    const int id = message->m_SubType;
    if (id >= eNewPatternStraight && id <= eNewPatternFreeForm) {
        // The warning comes once per flag setting, and only with a field open and a firmware
        // version known; a version of 0 or less skips it.
        if (id == eNewPatternFreeForm && m_bFieldOpen && !m_bFreeFormWarningShown && m_actualSteerlineVersion > 0.0f) {
            // The limit depends on the version format: 4.52 is recent enough in the plain format
            // but too old when m_bVersionFormat is set, where 4.547 is needed.
            const bool tooOld = m_bVersionFormat ? m_actualSteerlineVersion < 4.547f : m_actualSteerlineVersion < 4.5f;
            if (tooOld) {
                m_bFreeFormWarningShown = true;
                SMessageBoxRequest request(2, Tr("The installed Steerline firmware does not support FreeForm guidance."),
                                           m_bVersionFormat ? Tr("Requires v4.547 or later...")
                                                            : Tr("Requires v4.50 or later..."),
                                           QString(), QString(), QString(), 0, -1);
                Post(std::make_shared<SMessageBoxDataMessage>(request));
            }
        }
        // Reached after the warning too, so an old firmware is still told of the pattern. A
        // straight pattern writes 1, ids 1 to 4 write 0.
        QueueSet("erc", eTAPUInt8, id == eNewPatternStraight ? 1u : 0u, nullptr, false);
        return;
    }
    switch (id) {
    case ePatternGenerated:
    case eSwathResync:
        ResetPathMode();
        return;
    case eImplementGeometryChanged:
        if (CImplement* implement = CSystem::getCurrentImplement())
            SendImplementGeometry(implement->getWidth(), implement->getAntennaLeftRightOffset());
        return;
    // Left and right share one call whose argument is true for left. The purpose test keeps a
    // vehicle nudge from moving the implement's line, and the implement cases below do the
    // reverse.
    case eVehicleNudgeLeft:
    case eVehicleNudgeRight:
        if (m_purpose == eSteeringPurposeVehicle)
            ApplyNudge(id == eVehicleNudgeLeft);
        return;
    case eImplementNudgeLeft:
    case eImplementNudgeRight:
        if (m_purpose == eSteeringPurposeImplement)
            ApplyNudge(id == eImplementNudgeLeft);
        return;
    // The same label "sag" serves both purposes; what differs is the preference it is filled from,
    // so the purpose test decides which value this controller gets.
    case eVehicleAggressivenessChanged:
        if (m_purpose == eSteeringPurposeVehicle && g_pPreferences)
            QueueSet("sag", static_cast<float>(g_pPreferences->m_steerlineControllerSteeringAggressiveness.Get()),
                     nullptr, true);
        return;
    case eImplementAggressivenessChanged:
        if (m_purpose == eSteeringPurposeImplement && g_pPreferences)
            QueueSet("sag", static_cast<float>(g_pPreferences->m_implementControllerSteeringAggressiveness.Get()),
                     nullptr, true);
        return;
    case kControllerAlarmSound:
        if (m_purpose == eSteeringPurposeVehicle)
            SoundControllerAlarm();
        return;
    case kControllerWarningSound:
        if (m_purpose == eSteeringPurposeVehicle)
            SoundControllerWarning();
        return;
    case kBoxButtonPressed:
        if (m_purpose == eSteeringPurposeVehicle)
            SilenceController();
        return;
    case eEndOfRowApproaching:
        PostWarning(kEndOfRowWarning);
        return;
    default:
        return;
    }
}

// ---- type 15 -------------------------------------------------------------------

void CSteerlineManager::OnNotificationResult(SThreadedMessagePtr message)
{
    auto* answer = static_cast<SMessageBoxResultMessage*>(message.get());
    if (!answer->m_pResult)
        return;
    const int box = answer->m_pResult->m_nRequestId;
    const int result = answer->m_pResult->m_nResult;
    // An answer with id -1 is turned away before the comparisons, so it can't clear either
    // tracker.
    if (box == -1)
        return;
    CProgramLog::Log(eLogDebug, "%d CSteerlineManager::OnNotificationResult() MsgBpxID  %d Result ID %d", m_purpose,
                     m_WarningTracker.BoxId(), box);
    if (box == m_WarningTracker.BoxId()) {
        // The acknowledgement flag lives in the tracker, so it has to be read before ClearTracker
        // runs below.
        if (m_WarningTracker.m_bAckDue)
            SendKOLPWarningActionPacket(kWarningActionAcknowledge);
        // Only the box of warning 11 leads on to the fault list, and only when it was answered
        // with result 1.
        if (box == kWarningBoxBase + 11 && result == 1)
            Post(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, eSX_RequestShowFaults, m_purpose));
        ClearTracker(m_WarningTracker);
    } else if (box == m_UIMessageTracker.BoxId()) {
        ClearTracker(m_UIMessageTracker);
    }
    CProgramLog::Log(eLogTraceAll, "CSteerlineManager::OnNotificationResult(Dialog %d, Result %d)", box, result);
}

// ---- type 17 -------------------------------------------------------------------

void CSteerlineManager::OnSettingChange(SThreadedMessagePtr message)
{
    if (message->m_SubType == eLightbarSettingsChanged) {
        WriteLightbarSettings(true);
        return;
    }
    if (message->m_SubType != eSteeringSettingsChanged || g_pPreferences == nullptr)
        return;
    // Each flag stands for a group of parameters. However many values of a group are written, its
    // configuration is requested once, after the last write.
    bool ops = false;
    bool safety = false;
    const double nudge = g_pPreferences->m_nudgeIncrement.Get();
    if (nudge != static_cast<double>(m_Ops.m_NudgeIncrement)) {
        QueueSet("nds", static_cast<float>(nudge), nullptr, false);
        ops = true;
    }
    const double endOfRow = g_pPreferences->m_endOfRowDist.Get();
    if (endOfRow != static_cast<double>(m_Safety.m_EndOfRowDistance)) {
        QueueSet("wre", static_cast<float>(endOfRow), nullptr, false);
        safety = true;
    }
    // The nudge increment and end-of-row distance above are taken whatever the message's value.
    // The operator timeout and changeover point are taken only by the manager whose purpose the
    // message names.
    const auto* change = static_cast<SSingleIntMessage*>(message.get());
    if (change->m_nValue == m_purpose) {
        const int timeout = g_pPreferences->m_operatorAlertTimeout.Get();
        if (timeout != m_Safety.m_OperatorTimeout) {
            QueueSet("oss", eTAPUInt32, static_cast<std::uint32_t>(timeout), nullptr, false);
            safety = true;
        }
        const int changeover = g_pPreferences->m_swathChangeoverPoint.Get();
        if (changeover != m_Ops.m_SwathChangeover) {
            QueueSet("scp", eTAPUInt8, static_cast<std::uint32_t>(changeover), nullptr, false);
            ops = true;
        }
    }
    if (ops)
        RequestOpsConfig();
    if (safety)
        RequestSafetyConfig();
}

void CSteerlineManager::WriteLightbarSettings(bool changedOnly)
{
    // The display mode and the units are written on each call; changedOnly thins out only the
    // settings after them.
    QueueSet("ldm", eTAPUInt8, 0, nullptr, false);
    const int units = g_pPreferences ? g_pPreferences->m_globalSettingsUnits.Get() : 0;
    QueueSet("dsu", eTAPUInt8, units == 0 ? 1u : 2u, nullptr, false);
    // The kept number is not the one sent: units 0 go out as 1 and are kept as 0, anything else
    // goes out as 2 and is kept as 2.
    m_Lightbar.m_Units = units == 0 ? 0 : 2;
    if (g_pPreferences == nullptr)
        return;
    const double spacing = g_pPreferences->m_innerLEDSpacing.Get();
    // The kept spacing is a float and the preference a double, so they are compared with a
    // tolerance. With 1.50 kept, 1.505 is not sent again but 1.52 is.
    if (!changedOnly || std::fabs(spacing - static_cast<double>(m_Lightbar.m_Spacing)) > 0.01) {
        QueueSet("ldi", spacing, false);
        m_Lightbar.m_Spacing = static_cast<float>(spacing);
    }
    struct SByte
    {
        const char* label;
        int value;
        // A reference into m_Lightbar, so the assignment at the end of the loop updates the record
        // that the next call compares with.
        std::uint8_t& kept;
    };
    SByte bytes[] = {
        {"lbi", g_pPreferences->m_ledBrightness.Get(), m_Lightbar.m_Brightness},
        {"lxm", g_pPreferences->m_correctionMode.Get(), m_Lightbar.m_CorrectionMode},
        {"lsf", g_pPreferences->m_textMessage.Get(), m_Lightbar.m_TextMessage},
        {"lbm", g_pPreferences->m_mountMode.Get(), m_Lightbar.m_MountMode},
    };
    for (SByte& b : bytes) {
        // Narrowed before the comparison, so that the byte compared, the byte sent and the byte
        // kept are the same.
        const auto value = static_cast<std::uint8_t>(b.value);
        if (changedOnly && value == b.kept)
            continue;
        QueueSet(b.label, eTAPUInt8, value, nullptr, false);
        b.kept = value;
    }
}

// ---- subscription pacing -----------------------------------------------------------

unsigned CSteerlineManager::SubscriptionPeriod(unsigned intervalMs, int correctionType,
                                               const SOmniSubscriptionInfo* info)
{
    // The result is a number of positions, not a time: at 200 ms per position the short period
    // gives 10000 / 200 = 50 and the long one 18000. A result of 0 means no pacing is possible,
    // and the caller must not divide by it.
    if (intervalMs == 0 || info == nullptr)
        return 0;
    const SOmniSubscriptionEntry& hp = info->m_Entry[SOmniSubscriptionInfo::eHP];
    const SOmniSubscriptionEntry& xp = info->m_Entry[SOmniSubscriptionInfo::eXP];
    const SOmniSubscriptionEntry& vbs = info->m_Entry[SOmniSubscriptionInfo::eVBS];
    // HP's remaining time counts when HP has an expiry year, otherwise XP's; correction types 7
    // and 9 use the result.
    const std::int32_t h = hp.m_Year > 0 ? hp.m_SecondsUntilExpiry : xp.m_SecondsUntilExpiry;
    const std::int32_t v = vbs.m_SecondsUntilExpiry;
    unsigned t = kSubscriptionShortMs;
    // With no year set in any entry the remaining times mean nothing, so the short period applies.
    // Otherwise type 4 looks at VBS, type 7 at HP or XP, and type 9 needs both above the limit:
    // 7200 and 1800 seconds still give the short period.
    if (hp.m_Year == -1 && xp.m_Year == -1 && vbs.m_Year == -1)
        t = kSubscriptionShortMs;
    else if (correctionType == 4)
        t = v > kHourSeconds ? kSubscriptionLongMs : kSubscriptionShortMs;
    else if (correctionType == 7)
        t = h > kHourSeconds ? kSubscriptionLongMs : kSubscriptionShortMs;
    else if (correctionType == 9)
        t = h > kHourSeconds && v > kHourSeconds ? kSubscriptionLongMs : kSubscriptionShortMs;
    // A GGA interval above the period would give 0 and a division by it:
    // the read then follows every position.
    return std::max(t / intervalMs, 1u);
}

void CSteerlineManager::PaceSubscriptionRead(unsigned g)
{
    const int type = m_GPS.m_CorrectionType;
    if (type != 4 && type != 7 && type != 9)
        return;
    unsigned period = 0;
    {
        // The shared record is read under its lock, which is released before
        // RequestSubscriptionInfo runs; only the computed period leaves the block.
        QMutexLocker receive(&m_receiveMutex);
        period = SubscriptionPeriod(g, type, m_pSubscriptionInfo.get());
    }
    // Must stay ahead of the modulo below, which would otherwise divide by zero.
    if (period == 0)
        return;
    // The counter restarts at 1, not 0, since 0 is divisible by every period and would cause
    // another read on the very next position. With a period of 50 it climbs from 1 to 50 in 49
    // calls and the 50th reads. The modulo also copes with a shrinking period: at 130 with a new
    // period of 50, the read comes at 150.
    if (m_nSubscriptionPace % period == 0) {
        m_nSubscriptionPace = 1;
        RequestSubscriptionInfo();
    } else {
        ++m_nSubscriptionPace;
    }
}

void CSteerlineManager::RequestSubscriptionInfo()
{
    // A busy queue skips this read altogether. PaceSubscriptionRead has already restarted its
    // counter, so the next attempt comes a full period later.
    if (IsRequestQueueBusy())
        return;
    // The rows are matched to m_Entry by index, so their order has to agree with eHP, eXP and
    // eVBS, and the columns with the four QueueGet calls below.
    static const char* const kLabels[3][4] = {
        {"ROOmniHPExpYear", "ROOmniHPExpMonth", "ROOmniHPExpDay", "ROOmniHPSubscriptSecsLeft"},
        {"ROOmniXPExpYear", "ROOmniXPExpMonth", "ROOmniXPExpDay", "ROOmniXPSubscriptSecsLeft"},
        {"ROOmniVBSExpYear", "ROOmniVBSExpMonth", "ROOmniVBSExpDay", "ROOmniVBSSubscriptSecsLeft"},
    };
    // The replies fill the manager's own record; the shared one takes a
    // copy, under its lock, when the group is complete.
    for (int i = 0; i < 3; ++i) {
        SOmniSubscriptionEntry& e = m_Subscription.m_Entry[i];
        // The year is signed (-1 unset); the reply fills its 16 bits.
        QueueGet(kLabels[i][0], reinterpret_cast<std::uint16_t*>(&e.m_Year), false);
        QueueGet(kLabels[i][1], &e.m_Month, false);
        QueueGet(kLabels[i][2], &e.m_Day, false);
        QueueGet(kLabels[i][3], &e.m_SecondsUntilExpiry, false);
    }
    // Tells TakeSubscriptionRecord that the manager's own record has been asked for. It is set
    // when the reads are queued, not when their replies arrive.
    m_bSubscriptionRead = true;
    // Queued last, behind the twelve reads, so that the publishing follows the values it is about.
    QueueCommand("PelvanPublishSXOmniSubscriptionInfo", false);
}

void CSteerlineManager::TakeSubscriptionRecord()
{
    // Without this test a call before the first read would overwrite the shared record with values
    // that were never requested. The flag is not cleared here, so later calls copy again.
    if (!m_bSubscriptionRead)
        return;
    // The same lock under which PaceSubscriptionRead reads the shared record, so it never sees a
    // half-copied one.
    QMutexLocker receive(&m_receiveMutex);
    if (m_pSubscriptionInfo)
        *m_pSubscriptionInfo = m_Subscription;
}
