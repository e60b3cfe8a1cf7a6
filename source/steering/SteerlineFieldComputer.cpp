// The field-computer commands the controller sends on page 1 of sub-id
// 0x4C, and the display's own engage, nudge and logging commands.

#include "steering/SteerlineManager.h"

#include "core/Bus/ReceiverMessages.h"
#include "libs/fpl/base/Position.h"
#include "libs/records/SteeringPacket.h"
#include "utilities/ProgramLog.h"

#include <QStringList>

#include <cmath>
#include <cstring>

namespace {

// Together with the margin this forms a dead band: an implement engage is held above 100.005 m and
// let through below 99.995 m, so an error hovering around 100 m does not flip between the two.
constexpr double kImplementEngageXTE = 100.0;
constexpr double kImplementEngageMargin = 0.005;
constexpr float kXTEChange = 0.0005f;

// Whether the packet's data (bytes 5 up to the length byte) hold a field of
// size bytes at index at; a field that does not fit is never read.
bool DataHolds(const std::vector<std::uint8_t>& packet, std::size_t at, std::size_t size)
{
    // The size test comes first because the subtraction is unsigned and would wrap on a short
    // packet. Data ends at size - 5: an 11-byte packet has one data byte, at index 5, and a 4-byte
    // field there is refused since 9 is more than 6.
    return packet.size() >= 10 && at + size <= packet.size() - 5;
}

// DataHolds, with the log line of a packet dropped for want of the field.
bool Readable(const std::vector<std::uint8_t>& packet, std::size_t at, std::size_t size, int purpose, const char* what)
{
    if (DataHolds(packet, at, size))
        return true;
    CProgramLog::Log(eLogWarning, "%d Steerline field-computer command 0x%02X too short for its %s (%d bytes); dropped",
                     purpose, packet.size() > 4 ? packet[4] : 0, what, static_cast<int>(packet.size()));
    return false;
}

// A command named here is only logged: the dispatcher returns before its switch. Adding a name for
// a command the switch handles would cut off its handler; nullptr lets it through.
const char* CommandName(int command)
{
    switch (command) {
    case 2: return "SET A";
    case 3: return "SET B";
    case 4: return "NEW AB LINE";
    case 5: return "REMARK A";
    case 6: return "LOG ON";
    case 7: return "LOG OFF";
    case 9: return "ERROR MSG";
    case 10: return "CLOSE FIELD";
    case 12: return "CLOSE LIABILITY TEXT";
    case 22: return "SET ORIGIN";
    default: return nullptr;
    }
}

// Reads eight bytes, most significant first, whatever the byte order of the machine: 0x3F 0xF0
// followed by six zero bytes gives 1.0. The caller must have checked that all eight are there.
double GetDouble(const std::uint8_t* at)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | at[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

void CSteerlineManager::ProcessFieldComputerCommand(const std::vector<std::uint8_t>& packet)
{
    // Ten bytes make the command at index 4 and the length byte at size - 5 readable, which the
    // report handlers rely on. They do not promise any data, so each field still needs its own
    // check.
    if (packet.size() < 10) {
        CProgramLog::Log(eLogWarning, "%d Steerline field-computer packet of %d bytes dropped", m_purpose,
                         static_cast<int>(packet.size()));
        return;
    }
    const std::uint8_t* p = packet.data();
    const int command = p[4];
    if (const char* name = CommandName(command)) {
        CProgramLog::Log(eLogDebug, "FC API Packet Command-ID 0x%02X %s", command, name);
        return;
    }
    switch (command) {
    case 0:
        CProgramLog::Log(eLogDebug, "FC API Packet Command-ID 0x%02X FC HEARTBEAT COMMAND", command);
        CProgramLog::Log(eLogWarning, "Unknown or unexpected Field Computer Command-ID 0x%02X", command);
        PelvanAssertFailed("false", __FILE__, __LINE__);
        return;
    case 1:
        HeartbeatReport(packet);
        return;
    case 8: {
        // A NUL-ended text, never read past the data.
        const std::size_t end = packet.size() - 5;
        std::size_t stop = 5;
        while (stop < end && p[stop] != 0)
            ++stop;
        QString text = QString::fromLatin1(reinterpret_cast<const char*>(p + 5), static_cast<int>(stop - 5));
        // Either sign separates the two values: "3.0=0.5" and "3.0,0.5" both give a width of 3.0
        // and an offset of 0.5.
        text.replace('=', ',');
        const QStringList parts = text.split(',');
        if (!parts.isEmpty())
            CProgramLog::Log(eLogDebug, "SX IMPL WIDTH  = %sm", parts[0].toLatin1().constData());
        if (parts.size() >= 2)
            CProgramLog::Log(eLogDebug, "SX IMPL OFFSET = %sm", parts[1].toLatin1().constData());
        return;
    }
    case 11:
        ControlStateReport(packet);
        return;
    case 13:
    case 15:
        if (!Readable(packet, 5, 1, m_purpose, "value"))
            return;
        if (command == 13)
            CProgramLog::Log(eLogDebug, "SX STEERING AGGRESSIVENESS %d%%", p[5]);
        else
            CProgramLog::Log(eLogDebug, "SX POS FIX QUALITY %d", p[5]);
        return;
    // Accepted without a log line; without this case it would reach the default branch and its
    // assertion.
    case 14:
        return;
    case 16:
        NudgeReport(packet);
        return;
    case 17: {
        if (!m_bInitialisationEnabled.load())
            return;
        // Two 4-byte values, the mask at index 5 and the interval at 9. An interval of 0 is logged
        // only when the mask is 1.
        if (!Readable(packet, 5, 8, m_purpose, "mask and interval"))
            return;
        const std::uint32_t mask = Steering::GetU32(p + 5);
        const std::uint32_t interval = Steering::GetU32(p + 9);
        if (interval != 0)
            CProgramLog::Log(eLogDebug, "%d SX CFG NMEA 0x%06X %5dms", m_purpose, mask, static_cast<int>(interval));
        else if (mask == 1)
            CProgramLog::Log(eLogDebug, "SX GGA NMEA OUTPUT DISABLED (during config)");
        return;
    }
    case 18:
        CrossTrackReport(packet);
        return;
    case 19:
        if (!Readable(packet, 5, 8, m_purpose, "offset"))
            return;
        CProgramLog::Log(eLogDebug, "FC API Packet Command-ID 0x%02X SKIP OFFSET %f", command, GetDouble(p + 5));
        return;
    case 20:
        CProgramLog::Log(eLogDebug, "FC API Packet Command-ID 0x%02X ADJUST GGA", command);
        return;
    case 21: {
        // One letter and three 8-byte values, at 5, 6, 14 and 22, end at index 30, so the packet
        // must have at least 35 bytes.
        if (!Readable(packet, 5, 25, m_purpose, "point"))
            return;
        const char letter = static_cast<char>(p[5]);
        CProgramLog::Log(eLogTrace2, "FC API Packet Command-ID 0x%02X GET POINT %c", command, letter);
        CPosition point;
        point.SetLLA(GetDouble(p + 6), GetDouble(p + 14), GetDouble(p + 22), false);
        CProgramLog::Log(eLogTrace4, "Point %c %s", letter, point.ToLLAString().c_str());
        CProgramLog::Log(eLogTrace4, "Point %c %s", letter, point.ToDMSString().c_str());
        return;
    }
    case 23:
    case 24:
        OnPatternAck(packet);
        return;
    case 25:
        // The three identity bytes are required but the version is optional: a 13-byte packet is
        // enough for the identity, and the version at index 8 needs 17. Without it the log shows
        // 0.0.
        if (!Readable(packet, 5, 3, m_purpose, "identity"))
            return;
        m_Hardware.m_Manufacturer = p[5];
        m_Hardware.m_Product = p[6];
        m_Hardware.m_ProductVariant = p[7];
        if (!(p[5] == 1 && p[6] == 1 && p[7] == 2)) {
            const double version = DataHolds(packet, 8, 4) ? Steering::GetFloat(p + 8) : 0.0;
            CProgramLog::Log(eLogDetail, "%d Controller Information Manufacturer %d Product %d %d version %3.1f",
                             m_purpose, p[5], p[6], p[7], version);
        }
        return;
    default:
        CProgramLog::Log(eLogWarning, "Unknown or unexpected Field Computer Command-ID 0x%02X", command);
        PelvanAssertFailed("false", __FILE__, __LINE__);
        return;
    }
}

void CSteerlineManager::HeartbeatReport(const std::vector<std::uint8_t>& packet)
{
    const std::uint8_t* p = packet.data();
    const std::size_t n = packet.size();
    // The length byte is the packet size less 7, so a 12-byte packet carries 5. The subtractions
    // need the 10-byte minimum that ProcessFieldComputerCommand has checked.
    const int length = p[n - 5];
    PELVAN_ASSERT(length == static_cast<int>(n - 7));
    // Five is the length with two data bytes. A shorter heartbeat updates no status and does not
    // restart the silence timer, but still counts below as hearing the controller and bringing the
    // link up.
    if (length >= 5) {
        // The decoded status first: the path's sends follow its system state.
        const int previousState = m_nControlState;
        processHeartbeatReply(packet);
        // Also replaces the 5 that Engage sets for a held implement engage; the hold itself lives
        // in m_bImplementEngageDelayed and is not lost.
        m_nControlState = m_ControllerStatus.m_StatusWord1;
        // A controller that reported itself engaged and now reports another
        // system state has let go (it lost its fix, say), whether or not it
        // sent a control-state report.
        if (m_bEngaged && previousState == 3 && m_nControlState != 3) {
            // Only a change away from 3 counts. After an engage the control-state report can set
            // m_bEngaged while heartbeats still say 2; going from 2 to 2 must not undo it, whereas
            // 3 to 2 does.
            m_bEngaged = false;
            CProgramLog::Log(eLogDebug, "%d Steerline let go: system state %d", m_purpose, m_nControlState);
        }
        ServiceSectionQueue();
        m_SilenceTimer.Restart();
        const int alarm = m_purpose == eSteeringPurposeImplement ? eAlarmNoImplementControllerComms
                                                                 : eAlarmNoSteeringControllerComms;
        if (DisplayAlarmActive(alarm)) {
            Post(std::make_shared<SSetAlarmOffMessage>(alarm));
            CProgramLog::Log(eLogDebug, "CSteerlineManager::periodicTask() set alarm %d off", alarm);
        }
    }
    // Kept apart from the link flag: a link that comes back runs the block below again, but not
    // this one while m_bControllerHeard stays set.
    const bool first = !m_bControllerHeard.load();
    if (first) {
        m_bControllerHeard = true;
        m_RequestClock.Start();
        m_InitProgressTimer.Restart();
    }
    if (!m_bLinkUp.load()) {
        m_bLinkUp = true;
        // The link comes up (first or again): the display's version goes
        // out and the controller's identity is read at once, ahead of
        // anything the set-up queues. A controller swapped meanwhile
        // (another serial number) starts the set-up again.
        RequestIdentity();
        PublishLink(eSX_LinkUp);
    }
}

void CSteerlineManager::ControlStateReport(const std::vector<std::uint8_t>& packet)
{
    // Takes the controller's word on engagement, which also settles a waiting Engage command. The
    // state here is kept in m_nFCControlState, apart from the system state in m_nControlState that
    // heartbeats bring.
    if (!Readable(packet, 5, 1, m_purpose, "state"))
        return;
    const std::uint8_t* p = packet.data();
    const int state = p[5];
    const int length = p[packet.size() - 5];
    const bool changed = state != m_nFCControlState;
    if (changed)
        m_bControlStateChanged = true;
    m_bEngaged = state != 0;
    // -1 means that no command waits for its answer. Engage reads this to decide whether a
    // repeated press may be left out, so it is reset on an unchanged report too.
    m_nEngageAsked = -1;
    if (changed) {
        CProgramLog::Log(eLogDebug, "%d CONTROL STATE %d", m_purpose, state);
        m_nFCControlState = state;
        m_bLogNextHeartbeat = true;
        // A length of 7 or less is too short to carry a failure code, so this is a plain
        // disengage.
        if (!m_bEngaged && length <= 7)
            SendHeartbeat();
    } else {
        CProgramLog::Log(eLogDebug, "%d control state %d", m_purpose, state);
    }
    std::int32_t failure = 0;
    // The length byte is what the sender claims and DataHolds tests the bytes really received;
    // both must agree. The state and a 4-byte code make a 15-byte packet with a length of 8.
    if (length >= 8 && DataHolds(packet, 6, 4)) {
        failure = static_cast<std::int32_t>(Steering::GetU32(p + 6));
        CProgramLog::Log(eLogDebug, "SX CONTROL STATE %d, failure to engage %d", state, failure);
    }
    // The code is signed, so zero and negative values are not treated as failures.
    if (failure > 0) {
        SetUIMessage(failure);
        m_UIMessageTracker.m_bShow = true;
        // Only the low 16 bits are sent, as in the status notice below: 0x00010005 goes out as 5.
        SendCommandWord(Steering::kSubDebug, 5, 0x0B, static_cast<std::uint16_t>(failure));
        PostUIMessage(failure);
    }
    const SSX_StatusInfo& now = m_ControllerStatus;
    if (!m_bEngaged && !(m_purpose == eSteeringPurposeImplement && m_bImplementEngageDelayed)) {
        // A status made up for the display: system state 2 with warning and fault numbers cleared,
        // so that the reason for not engaging stands alone. The member status is left as the
        // controller reported it.
        SSX_StatusInfo status;
        status.m_StatusWord0 = now.m_StatusWord0;
        status.m_StatusWord1 = 2;
        status.m_WarningNumber = 0;
        status.m_WarningLevel = now.m_WarningLevel;
        status.m_FaultNumber = 0;
        status.m_FixQuality = now.m_FixQuality;
        status.m_NoAutoReason = failure & 0xffff;
        Post(std::make_shared<SSX_StatusInfoMessage>(kSteeringNoticeMessage, eSX_StatusInfo, m_purpose, status));
    } else if (m_bImplementEngageDelayed) {
        // The implement engage is still held, so no disengaged notice is posted and the state goes
        // back to 5, which a heartbeat may have overwritten.
        m_nControlState = 5;
        CProgramLog::Log(eLogVerbose,
                         "%d Control State Steerline %1d, System %1d, Warning %2d (Lvl %2d), Fault %2d, FixQual %d, "
                         "NoAuto %d",
                         m_purpose, now.m_StatusWord0, m_nControlState, now.m_WarningNumber, now.m_WarningLevel,
                         now.m_FaultNumber, now.m_FixQuality, now.m_NoAutoReason);
    }
    // Sent for unchanged reports as well, so each readable vehicle report gives the display an
    // acknowledgement.
    if (m_purpose == eSteeringPurposeVehicle)
        Post(std::make_shared<SSX_EngageAckMessage>(m_bEngaged ? 1 : 0, m_purpose));
}

void CSteerlineManager::CrossTrackReport(const std::vector<std::uint8_t>& packet)
{
    if (!Readable(packet, 5, 4, m_purpose, "cross-track error"))
        return;
    const float x = Steering::GetFloat(packet.data() + 5);
    // Keeps the controller's sign, while ROXTE holds the display's: a report of 0.25 is stored
    // here as 0.25 and there as -0.25.
    m_dLastXTE = x;
    // The controller's sign is the opposite of the display's.
    if (std::fabs(x - m_fLastXTE) > kXTEChange)
        m_Guidance.ROXTE = -static_cast<double>(x);
    m_fLastXTE = x;
    if (m_bImplementEngageDelayed && std::fabs(m_Guidance.ROXTE) < kImplementEngageXTE - kImplementEngageMargin) {
        CProgramLog::Log(eLogTrace, "%d XTE %3.4fm engage implement", m_purpose, m_Guidance.ROXTE);
        // The error is now under 99.995, below the limit at which Engage would hold the request
        // again, so the call below goes on to the command.
        m_bImplementEngageDelayed = false;
        Engage(true);
    }
}

void CSteerlineManager::NudgeReport(const std::vector<std::uint8_t>& packet)
{
    if (!Readable(packet, 5, 1, m_purpose, "nudge sub-type"))
        return;
    const std::uint8_t* p = packet.data();
    const int sub = p[5];
    // Handled before the value is read because byte 6 is a direction here, not the start of a
    // float. The report carries no total, so one is requested; it comes back as sub-type 3 and is
    // posted to the display.
    if (sub == 2) {
        const bool right = DataHolds(packet, 6, 1) && p[6] != 0;
        CProgramLog::Log(eLogDebug, "%d APPLY NUDGE %s", m_purpose, right ? "right" : "left");
        RequestNudgeTotal();
        return;
    }
    if (sub > 4) {
        CProgramLog::Log(eLogError, "%d Unknown sub-NUDGE-type 0x%02X", m_purpose, sub);
        return;
    }
    if (!Readable(packet, 6, 4, m_purpose, "nudge value"))
        return;
    const float v = Steering::GetFloat(p + 6);
    // Sub-type 2 has returned and those above 4 were refused, so the default branch can only be 4.
    switch (sub) {
    case 0:
        CProgramLog::Log(eLogDebug, "%d GET nudge %7.4f", m_purpose, v);
        break;
    case 1:
        CProgramLog::Log(eLogDebug, "%d SET nudge %7.4f", m_purpose, v);
        break;
    case 3:
        CProgramLog::Log(eLogDebug, "%d TOTAL nudge = %7.4f", m_purpose, v);
        Post(std::make_shared<SSingleIntAndDoubleMessage>(kSteeringNoticeMessage, eSX_NudgeTotal, m_purpose,
                                                          static_cast<double>(v)));
        break;
    default:
        CProgramLog::Log(eLogDebug, "%d SET TOTAL NUDGE %7.4f", m_purpose, v);
        break;
    }
}

// ---- engage ---------------------------------------------------------------------

void CSteerlineManager::Engage(bool on)
{
    // A call ends in one of three ways: held until the implement is near enough to the line, left
    // out because the controller is already as asked, or sent.
    bool held = false;
    if (m_purpose == eSteeringPurposeImplement) {
        // Each implement call first cancels an earlier hold, so a disengage also drops an engage
        // that was still waiting.
        m_bImplementEngageDelayed = false;
        if (on && std::fabs(m_Guidance.ROXTE) > kImplementEngageXTE + kImplementEngageMargin) {
            m_bImplementEngageDelayed = true;
            m_ImplementEngageSince = PortClock().NowMs();
            // 5 marks the waiting state: it adds "delaying" to the log line, and
            // ServiceEngageTimers turns it back to 2 if the hold runs out.
            m_nControlState = 5;
            held = true;
        }
    }
    // Comes before the early returns, so the bounds check is restored even when no disengage
    // command needs to be sent.
    if (!on)
        RestoreXTEBoundsCheck("disengage");
    const char* verb = on ? "" : "dis";
    const char* delaying = m_nControlState == 5 ? " delaying..." : "";
    // Returns before m_nEngageAsked is set, because nothing has been sent that the controller
    // could answer.
    if (held) {
        CProgramLog::Log(eLogTrace, "%d FIELD_COMPUTER_CONTROL_STATE pend \"%sengage\" command%s", m_purpose, verb,
                         delaying);
        return;
    }
    // Left out only when the controller already is as asked and no command
    // the other way waits for its answer: the control-state report comes
    // before the heartbeat that moves the system state, and a driver who
    // presses again at once must still be heard.
    const bool otherWayAsked = m_nEngageAsked == (on ? 0 : 1);
    // With system state 3 and a disengage still unanswered, m_nEngageAsked is 0, so a new engage
    // is sent although the state already reads engaged. Once a report has reset it to -1, the same
    // press is left out.
    if (!otherWayAsked && ((on && m_nControlState == 3) || (!on && m_nControlState == 2 && !m_bEngaged)))
        return;
    CProgramLog::Log(eLogTrace, "%d FIELD_COMPUTER_CONTROL_STATE send \"%sengage\" command%s", m_purpose, verb,
                     delaying);
    // Stays set until the next control-state report.
    m_nEngageAsked = on ? 1 : 0;
    SendCommandByte(11, on ? 1 : 0);
}

void CSteerlineManager::RequestEngage()
{
    // With an accepted path the request goes straight to Engage, which may still hold it for an
    // implement.
    if (m_bPathAccepted) {
        Engage(true);
        return;
    }
    // Parked until a good acknowledgement, for a short while only: a press
    // is not carried over to a path that comes much later.
    m_bEngagePending = true;
    m_EngagePendingSince = PortClock().NowMs();
    m_bLogNextHeartbeat = true;
}

void CSteerlineManager::ServiceEngageTimers()
{
    // Has to be called regularly, since both waits end only here if nothing else settles them.
    // Each lasts until more than kEngageHoldMs has passed.
    const qint64 now = PortClock().NowMs();
    if (m_bEngagePending && now - m_EngagePendingSince > kEngageHoldMs) {
        m_bEngagePending = false;
        CProgramLog::Log(eLogInfo, "%d Steerline engage request expired: no acknowledged path within %d ms", m_purpose,
                         kEngageHoldMs);
    }
    if (m_bImplementEngageDelayed && now - m_ImplementEngageSince > kEngageHoldMs) {
        m_bImplementEngageDelayed = false;
        // Only the waiting state is undone; a state that a heartbeat has written since is the
        // controller's own and stays.
        if (m_nControlState == 5)
            m_nControlState = 2;
        CProgramLog::Log(eLogInfo, "%d Steerline held implement engage expired: cross-track error %.3fm", m_purpose,
                         m_Guidance.ROXTE);
    }
}

void CSteerlineManager::NoteXTEBoundsOverride(bool on)
{
    // One override state: the steering-angle override's.
    m_bOverrideActive = on;
    // Each further override restarts the timer, so the time runs from the latest one.
    if (on)
        m_OverrideTimer.Restart();
}

void CSteerlineManager::RestoreXTEBoundsCheck(const char* reason)
{
    // Lets callers such as Engage ask on each disengage; without an active override nothing is
    // logged or restored.
    if (!m_bOverrideActive)
        return;
    CProgramLog::Log(eLogInfo, "%d Steerline cross-track bounds check restored (%s)", m_purpose, reason);
    RestoreXTEBoundsCheck();
}

// ---- nudge ----------------------------------------------------------------------

void CSteerlineManager::ApplyNudge(bool left)
{
    // The high byte is sub-type 2 and the low byte the direction: left gives 0x0200 and right
    // 0x0201, the same pair NudgeReport reads from bytes 5 and 6.
    SendCommandWord(Steering::kSubFieldComputer, Steering::kPageFieldComputer, 16,
                    static_cast<std::uint16_t>(0x0200 | (left ? 0 : 1)));
}

void CSteerlineManager::SetTotalNudge(float value)
{
    CProgramLog::Log(eLogDebug, "FC SendNudge Total value = %6.3f", static_cast<double>(value));
    std::uint8_t* out = m_tx;
    // Five bytes before the data, the sub-type, a 4-byte float and five bytes after it make 15.
    const std::size_t n = 15;
    Steering::BuildPacket(out, n, Steering::kSubFieldComputer, Steering::kPageFieldComputer, 16);
    // Sub-type 4 sets the total; the float follows at index 6, the layout NudgeReport reads.
    out[5] = 4;
    Steering::PutFloat(out + 6, value);
    // Must follow the last payload write, as a byte changed afterwards would no longer match the
    // checksum.
    Steering::InsertChecksum(out, n);
    Transmit(out, n);
}

void CSteerlineManager::RequestNudgeTotal()
{
    // Command 16 with sub-type 3 asks for the total, and NudgeReport posts the value when it
    // arrives under the same sub-type.
    SendCommandByte(16, 3);
}
