// The binary receiver's configuration sequence: what the receiver is
// (firmware, options, name, serial number), its OmniSTAR subscriptions, its
// position rate and the NMEA sentences it is to send. The correction steps
// are in GPSReceiverCorrections.cpp.

#include "core/Receiver/GPSReceiver.h"

#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/KOLPReports.h"
#include "utilities/ProgramLog.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

int CGPSReceiver::ReadBigEndianInt32(const std::vector<std::uint8_t>& packet, int offset)
{
    return KOLP::ReadBigEndianInt32(packet, offset);
}

// Runs the steps as a state machine in which, from 4 to 17, even states send a request and the odd
// state after each waits for the reply. A missed reply leads back to the request. True is returned
// only when the final state has been reached and carried out; the report is published after a
// failure as well.
bool CGPSReceiver::RunConfigurationSequence()
{
    // Read once, so the whole run keeps to one choice: flag down, the receiver's correction
    // settings are adopted into the record; flag up, the display's are kept and sent at the end.
    const bool flag = GetRequestFlag() != 0;
    if (m_stopFlag.load())
        return false;
    m_sequenceState = eRequestReceiverInfo;
    int attempts = 0;
    int retries = 0; // misses of the current request
    int lastState = eRequestReceiverInfo;
    bool done = false;
    bool result = false;
    while (!done && !m_stopFlag.load()) {
        const int state = m_sequenceState.load();
        if (state == eRequestReceiverInfo)
            ++attempts;
        const int next = ConfigurationStep(state, !flag);
        // The final step returns its own state, which ends the loop before m_sequenceState is
        // written. The value that SetMode stored when ApplyDisplaySettings asked for a new
        // connection therefore survives.
        if (next == eApplyingDisplaySettings && state == eApplyingDisplaySettings) {
            done = true;
            result = true;
            break;
        }
        if (next < 0) {
            CProgramLog::Log(eLogWarning, "Unknown receiver mode %d (Configure Receiver)", state);
            PELVAN_ASSERT(false);
            break;
        }
        // A request that goes unanswered is sent again a bounded number of
        // times; then the sequence gives up.
        const bool retry = next < state || (next == state && (state == eSettingPositionRate || state == eSettingNMEAMask));
        if (retry) {
            // Three repeats are allowed: the first to third misses send the request again, and the
            // fourth ends the run. lastState names the request, so misses in waiting state 5 are
            // logged as state 4.
            if (++retries > kRequestRetries) {
                CProgramLog::Log(eLogWarning, "GPS receiver configuration: no reply in state %d after %d requests", lastState, retries);
                done = true;
            }
        } else if (next > state) {
            // The count is reset only when a reply has come, on leaving a waiting state or a
            // setting state. Resetting on 4 to 5 as well would wipe it at each resend, and a
            // silent receiver would be asked without the bound on retries.
            if (state % 2 == 1 || state >= eSettingPositionRate)
                retries = 0;
        }
        lastState = state;
        m_sequenceState = next;
        if (attempts > 10)
            done = true;
    }
    CProgramLog::Log(eLogDetail, "Configure Receiver() number of attempts %d", attempts);
    // Counted before it is told: whoever sees the report sees the run done.
    ++m_configurationRuns;
    // Sent whether the run succeeded or not, so listeners learn of the end of each run that got
    // past the stop check at the top.
    PublishConfigurationInfo(eGPSReceiverReport);
    return result;
}

// One step of the configuration sequence: the state it leads to, or -1 for
// a state that is not one of the sequence.
int CGPSReceiver::ConfigurationStep(int state, bool adopt)
{
    switch (state) {
    case eRequestReceiverInfo:
        SendRequest(0x1F, {}, true, "Request Receiver Info");
        return eWaitingForReceiverInfo;
    case eWaitingForReceiverInfo:
        return ReadReceiverInformation() ? eRequestReceiverConfig : eRequestReceiverInfo;
    case eRequestReceiverConfig:
        SendRequest(0xBB, {0x00}, false, "Request Receiver Config");
        return eWaitingForReceiverConfig;
    case eWaitingForReceiverConfig:
        return SetPositionFixMode() ? eRequestOptions : eRequestReceiverConfig;
    case eRequestOptions:
        SendRequest(0x8E, {0x7F}, true, "Request Receiver Config 0x8f 0x7F");
        return eWaitingForOptions;
    case eWaitingForOptions:
        return ConfigureReceiver() ? eRequestCorrectionConfig : eRequestOptions;
    case eRequestCorrectionConfig: {
        const EModelGroup group = ModelGroup();
        // No correction configuration on this receiver: straight on to the
        // position rate.
        if (group == eNoCorrectionGroup)
            return eSettingPositionRate;
        RequestCorrectionConfiguration(group);
        return eWaitingForCorrectionConfig;
    }
    case eWaitingForCorrectionConfig: {
        // Unless the reader chooses another state, the sequence goes on to the position rate and
        // skips the OmniSTAR steps 12 to 17. ReadVBSSubscription below uses the same default.
        int chosen = eSettingPositionRate;
        return ReadCorrectionConfiguration(adopt, chosen) ? chosen : eRequestCorrectionConfig;
    }
    case eRequestVBSSubscription:
        SendRequest(0x8E, {0x8B, 0x04, 0x00, 0x00}, true, "Request VBS Subscription Data");
        return eWaitingForVBSSubscription;
    case eWaitingForVBSSubscription: {
        int chosen = eSettingPositionRate;
        return ReadVBSSubscription(chosen) ? chosen : eRequestVBSSubscription;
    }
    case eRequestHPXPSubscription:
        SendRequest(0x8E, {0xA3, 0x01}, true, "Request HP/XP Subscription Data");
        return eWaitingForHPXPSubscription;
    case eWaitingForHPXPSubscription:
        return ReadHPXPSubscription() ? eRequestHPXPControl : eRequestHPXPSubscription;
    case eRequestHPXPControl:
        SendRequest(0x8E, {0xA3, 0x05}, true, "Request HP/XP Control Data");
        return eWaitingForHPXPControl;
    case eWaitingForHPXPControl:
        return ReadHPXPControl(adopt) ? eSettingPositionRate : eRequestHPXPControl;
    case eSettingPositionRate:
        return SetPositionRate() ? eSettingNMEAMask : eSettingPositionRate;
    case eSettingNMEAMask:
        return SetNMEAMaskAndRate() ? eApplyingDisplaySettings : eSettingNMEAMask;
    case eApplyingDisplaySettings:
        // The loop in RunConfigurationSequence ends on this return value, so the settings are
        // applied once per run.
        ApplyDisplaySettings();
        return eApplyingDisplaySettings;
    default:
        return -1;
    }
}

bool CGPSReceiver::SendAndAwait(std::uint8_t id, std::initializer_list<std::uint8_t> body, std::uint8_t replyId,
                                std::uint8_t replySubId, const char* label)
{
    // The stopwatch starts before the send, so the time for sending is part of the reply timeout.
    // For that reason WaitForReport is told not to restart it.
    m_stopwatch.Restart();
    SendRequest(id, body, false, label);
    const bool ok = WaitForReport(replyId, replySubId, kReplyTimeoutMs, {}, false);
    if (ok)
        LogPacket(CurrentPacket(), label);
    // Cleared after a timeout too, so that a leftover packet is not taken for the reply to the
    // next request.
    ClearCurrentPacket();
    return ok;
}

// Capability 4 or 9 gives rate code 5, capability 1 gives 2, and anything else, including the
// initial 0, gives 1. A false result makes the sequence repeat this same state.
bool CGPSReceiver::SetPositionRate()
{
    const std::uint8_t rate = (m_positionRateCapability == 4 || m_positionRateCapability == 9) ? 5
                              : m_positionRateCapability == 1                                 ? 2
                                                                                              : 1;
    return SendAndAwait(0x7C, {0x00, rate}, 0x7D, 0, "Set Receiver Position Rate");
}

bool CGPSReceiver::SetNMEAMaskAndRate()
{
    // GGA, VTG, ZDA and GST: the mask 1077.
    return SendAndAwait(0x7A, {0x80, 0x00, 0x00, 0x00, 0x04, 0x35}, 0x7B, 0x80, "Set NMEA Mask and Rate");
}

void CGPSReceiver::ApplyDisplaySettings()
{
    // With the request flag raised the display's correction settings go into
    // the receiver, and the whole connection is made again with them.
    if (GetRequestFlag() == 0)
        return;
    if (m_pGPSConfig != nullptr)
        SetCorrectionType(m_pGPSConfig->GetSelectedCorrectionType(), m_pGPSConfig->GetOmniSTARAutoSeedEnabled(),
                          CGPSConfig::GetRTKNetworkID());
    // Lowered before the new connection is asked for. Left up, the next run would end here again
    // and ask for yet another connection, without end.
    SetRequestFlag(0);
    SetMode(eModeConnectAgain);
}

// The receiver's own configuration report is sent back as the command with two bytes changed, so
// its other settings keep the values it reported.
bool CGPSReceiver::SetPositionFixMode()
{
    // The size test protects the copy below: at least 8 bytes so that offsets 3 and 4 exist, and
    // at most 256, the size of m_sendBuffer.
    if (!WaitForReport(0xBB, 0, kReplyTimeoutMs, [](const std::vector<std::uint8_t>& r) { return r.size() >= 8 && r.size() <= 256; }))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    LogPacket(r, "Receiver Config Information");
    ClearCurrentPacket();
    std::memcpy(m_sendBuffer, r.data(), r.size());
    m_sendBuffer[3] = 4;
    // Only automatic correction gives 0; any other selection, or no configuration object, gives 3.
    m_sendBuffer[4] = (m_pGPSConfig != nullptr && m_pGPSConfig->GetSelectedCorrectionType() == eCorrectionAuto) ? 0 : 3;
    LogBytes(m_sendBuffer, static_cast<int>(r.size()), "Position Fix Mode Command");
    SendKOLPPacket(m_sendBuffer, static_cast<int>(r.size()));
    // The stopwatch is not restarted, so both waits share 5000 ms: a first report after 1200 ms
    // leaves 3800 ms for this one. If it does not come, the step still counts as done.
    if (WaitForReport(0xBB, 0, kReplyTimeoutMs, {}, false)) {
        LogPacket(CurrentPacket(), "Receiver Config Information 2");
        ClearCurrentPacket();
    }
    return true;
}

bool CGPSReceiver::ConfigureReceiver()
{
    if (!WaitForReport(0x8F, 0x7F, kReplyTimeoutMs))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    // The options are decoded according to the model in the record, so the model has to be known
    // before this step runs.
    const KOLP::SReceiverOptions o = KOLP::ReadOptionsReport(r, CGPSConfig::IsHPXPCapableModel(ConfigurationInfo().m_ReceiverModel));
    // A receiver without a name of its own is named after its model.
    std::memset(m_receiverName, 0, sizeof m_receiverName);
    // Cut to 31 characters so that the 32-byte buffer, zeroed above, keeps its terminating zero.
    // The min below holds a name from the report to the same limit.
    const std::string name = o.name.empty() ? GetModelName(m_machineId.load(), m_productId.load()).toLatin1().left(31).toStdString()
                                            : o.name;
    std::memcpy(m_receiverName, name.data(), std::min(name.size(), sizeof m_receiverName - 1));
    CProgramLog::Log(eLogDebug, "CGPSReceiver::ConfigureReceiver() receiver options %d beacon %d Omnistar %d WAAS %d RTK %d",
                     o.options, o.beacon, o.omni, o.waas, o.rtk);
    {
        // The serial number and the OmniSTAR id are replaced only when the report holds them;
        // otherwise the earlier values stay. The packet mutex is taken inside the receive mutex,
        // the same order as in ClearBuffers.
        QMutexLocker receive(&m_receiveMutex);
        SGPSConfigurationInfo& info = *m_pConfigurationInfo;
        if (o.hasSerial)
            info.m_SerialNumber = o.serial;
        if (o.hasOmniSTARId)
            info.m_OmniSTARID = o.omniSTARId;
        info.m_AvailableCorrectionTypes = o.options;
        info.m_ReceiverName = m_receiverName;
        QMutexLocker packet(&m_packetMutex);
        m_assembler.ClearPacket();
    }
    PublishReceiverNotice();
    return true;
}

bool CGPSReceiver::ReadVBSSubscription(int& next)
{
    if (!WaitForReport(0x8F, 0x8B, kReplyTimeoutMs))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    LogPacket(r, "VBS Subscription Data");
    if (!KOLP::IsOmniSTARVBSReport(r))
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "m_acProcessedKOLPData[3] != 0x04 /* omnistar */");
    const KOLP::SDate until = KOLP::ReadVBSDeactivation(r);
    SOmniSubscriptionEntry entry;
    entry.m_Month = static_cast<std::uint8_t>(until.month);
    entry.m_Day = static_cast<std::uint8_t>(until.day);
    entry.m_Year = static_cast<std::int16_t>(until.year);
    const QDate date(entry.m_Year, entry.m_Month, entry.m_Day);
    // Counted from now to local midnight at the start of the end date: at 18:00 on the day before,
    // 6 * 3600 = 21600. A date already begun gives a negative number or 0, and an invalid date
    // gives -1.
    entry.m_SecondsUntilExpiry = date.isValid() ? static_cast<std::int32_t>(QDateTime::currentDateTime().secsTo(date.startOfDay())) : -1;
    // The year byte counts from 1900, so 124 is logged as 2024.
    CProgramLog::Log(eLogDebug, "OmniSTAR VBS Activation   %02d/%02d/%04d", KOLP::DataByte(r, 28), KOLP::DataByte(r, 29),
                     KOLP::DataByte(r, 30) + 1900);
    CProgramLog::Log(eLogDebug, "OmniSTAR VBS Deactivation %02d/%02d/%04d", KOLP::DataByte(r, 31), KOLP::DataByte(r, 32),
                     KOLP::DataByte(r, 33) + 1900);
    int correction, model;
    {
        QMutexLocker receive(&m_receiveMutex);
        m_pSubscriptionInfo->m_Entry[SOmniSubscriptionInfo::eVBS] = entry;
        correction = m_pConfigurationInfo->m_SelectedCorrectionType;
        model = m_pConfigurationInfo->m_ReceiverModel;
    }
    // With HP/XP selected on a capable model the subscription message is left to
    // ReadHPXPSubscription, which sends it once with the VBS entry stored here included. Otherwise
    // no further subscription step follows, so it is published now.
    if ((correction == eCorrectionOmniSTARHPXP || correction == eCorrectionOmniSTARHPXPVBS)
        && CGPSConfig::IsHPXPCapableModel(model)) {
        next = eRequestHPXPSubscription;
    } else {
        PublishOmniSubscriptionInfo(eGPSOmniReceiverReport);
        next = eSettingPositionRate;
    }
    ClearCurrentPacket();
    return true;
}

bool CGPSReceiver::ReadHPXPSubscription()
{
    // The subscription and control replies share id 0x8F and sub-id 0xA3, so the content has to be
    // tested. A late reply to the other request is refused and the wait goes on.
    auto accept = [](const std::vector<std::uint8_t>& r) {
        LogPacket(r, "HP/XP Subscription Data");
        CProgramLog::Log(eLogDebug, "OmniSTART HP/XP Subscription packet 0x%02X", KOLP::DataByte(r, 3));
        return KOLP::IsHPXPSubscriptionReport(r);
    };
    if (!WaitForReport(0x8F, 0xA3, kReplyTimeoutMs, accept))
        return false;
    const KOLP::SHPXPSubscription subscription = KOLP::ReadHPXPSubscription(CurrentPacket());
    const int start = subscription.start;
    const int end = subscription.end;
    const int type = subscription.type;
    // The offset 315964800 is 1980-01-06 00:00 UTC, the start of GPS time, in Unix seconds. An end
    // of 86400 thus gives 1980-01-07 00:00 UTC. The cast to unsigned keeps an end with its top bit
    // set from turning into a date before 1980. Date and time are then read in local time.
    const QDateTime expiry = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(m_gpsEpochOffset) + static_cast<std::uint32_t>(end));
    const qint64 left = QDateTime::currentDateTime().secsTo(expiry);
    const QDate d = expiry.date();
    const QTime t = expiry.time();
    CProgramLog::Log(eLogDebug, "%s", "");
    CProgramLog::Log(eLogDebug, "HP/XP Subscription Data type %d, start %d, end %d %d/%02d/%d %02d:%02d:%02d.%03d, seconds left %d",
                     type, start, end, d.month(), d.day(), d.year(), t.hour(), t.minute(), t.second(), t.msec(),
                     static_cast<int>(left));
    CProgramLog::Log(eLogDebug, "%s", "");
    // Type 0 fills the HP entry and type 1 the XP entry. Any other type changes no entry, yet the
    // message is still published and the step succeeds.
    if (type == 0 || type == 1) {
        QMutexLocker receive(&m_receiveMutex);
        SOmniSubscriptionEntry& e = m_pSubscriptionInfo->m_Entry[type == 0 ? SOmniSubscriptionInfo::eHP : SOmniSubscriptionInfo::eXP];
        e.m_Month = static_cast<std::uint8_t>(d.month());
        e.m_Day = static_cast<std::uint8_t>(d.day());
        e.m_Year = static_cast<std::int16_t>(d.year());
        e.m_SecondsUntilExpiry = static_cast<std::int32_t>(left);
    }
    PublishOmniSubscriptionInfo(eGPSOmniReceiverReport);
    ClearCurrentPacket();
    return true;
}

bool CGPSReceiver::ReadHPXPControl(bool adopt)
{
    auto accept = [](const std::vector<std::uint8_t>& r) {
        LogPacket(r, "HP/XP Information Packet");
        CProgramLog::Log(eLogDebug, "OmniSTART HP/XP information packet 0x%02X", KOLP::DataByte(r, 3));
        // Byte 3 carries the 0x05 that the request asked for, which tells this report from the
        // subscription report with the same ids.
        return KOLP::DataByte(r, 3) == 5;
    };
    if (!WaitForReport(0x8F, 0xA3, kReplyTimeoutMs, accept))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    // With adopt false the user's choice is waiting to be sent by ApplyDisplaySettings, so the
    // receiver's present autoseed state must not overwrite it. Otherwise byte 6 equal to 1 counts
    // as on and any other value as off.
    if (adopt) {
        QMutexLocker receive(&m_receiveMutex);
        m_pConfigurationInfo->m_OmniSTARAutoSeed = KOLP::DataByte(r, 6) == 1 ? 1 : 0;
        CProgramLog::Log(eLogDebug, "OmniSTAR Autoseed enabled == %d", m_pConfigurationInfo->m_OmniSTARAutoSeed);
    }
    ClearCurrentPacket();
    return true;
}
