/*
 * Runs a strict send-and-reply exchange with a rate controller over a serial port. PollDriver
 * sends the current speed and targets, and m_awaiting then blocks further sends until a frame has
 * been handled or the reply time is up. Received bytes collect in m_pending, are assembled in
 * m_frame by ParseQueued and go through HandleFrame to TakeStatus or TakeConfiguration, which fill
 * the fields the getters read. The configuration matters to both directions, because it sets the
 * scale of the pump rates and the section layout. EnableVRDriver and DisableVRDriver do their work
 * in steps and return eVRBusy until they are called often enough to finish.
 */
#include "ratecontrol/VRMidtech.h"

#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/SerialDriverSupport.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The index is the channel's position in the rate and status payloads, and kTypes in
// GetStandardChannelType follows the same order.
const char* const kChannelNames[CVRMidTech::kChannels] = {"Carrier", "Liquid", "Pump 1", "Pump 2",
                                                          "Pump 3",  "Pump 4", "Pump 5", "Pump 6"};
const char* const kLogName = "MID-TECH Series - New Protocol";
constexpr std::uint8_t kStart = 0x24;
constexpr std::uint8_t kRateType = 1;
constexpr std::uint8_t kStatusType = 2;
constexpr std::uint8_t kConfigRequestType = 3;
constexpr std::uint8_t kConfigType = 4;
// With an empty payload the request is the header alone, its last byte being 0x24 + 3 + 0 = 0x27.
const std::uint8_t kConfigRequest[] = {kStart, kConfigRequestType, 0, kStart + kConfigRequestType};

// Reads a big-endian number: the bytes 01 02 03 give 0x010203 = 66051. Four bytes are the most
// that fit the result.
unsigned Be(const std::uint8_t* p, int bytes)
{
    unsigned v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The checksum is the sum modulo 256; the cast drops the higher bits.
std::uint8_t Sum(const std::uint8_t* p, int count)
{
    unsigned s = 0;
    for (int i = 0; i < count; ++i)
        s += p[i];
    return static_cast<std::uint8_t>(s);
}

// value + 0.5, truncated, within 0..limit.
unsigned Rounded(float value, unsigned limit)
{
    const float v = value + 0.5f;
    // The negated test also catches NaN, which fails every comparison. Converting NaN or a
    // negative float to unsigned would be undefined.
    if (!(v > 0.0f))
        return 0;
    // Limiting before the cast keeps a large value from wrapping round in the two or three bytes
    // it is sent in.
    if (v >= static_cast<float>(limit))
        return limit;
    return static_cast<unsigned>(v);
}

} // namespace

CVRMidTech::CVRMidTech(CPortThread* port) : CLegacyVRProcessor(port)
{
    // Minus one means not known yet, and the getters test for values below zero, so a real zero
    // rate or volume still counts as a reading.
    for (int j = 0; j < kChannels; ++j) {
        m_target[j] = 0.0f;
        m_actual[j] = -1.0f;
        m_baseline[j] = -1.0f;
        m_latest[j] = -1.0f;
        m_drive[j] = -1;
        m_control[j] = 0;
    }
    std::fill(std::begin(m_widths), std::end(m_widths), -1.0f);
}

CVRMidTech::~CVRMidTech()
{
    // Stopping has to come before DetachPort, since DisableVRDriver still writes a last frame
    // through the port.
    if (m_enabled.load())
        Stop();
    DetachPort();
}

bool CVRMidTech::Start()
{
    m_pollPeriod.store(kPollMs);
    m_channelReported = false;
    // This is the display's own unit setting. The scaling of frames and widths uses m_metric
    // instead, which comes from the controller's configuration.
    if (g_pPreferences)
        m_metricUnits = g_pPreferences->m_globalSettingsUnits.Get() == 0;
    m_maxRate.store(1000000.0f);
    m_minRate.store(0.0f);
    StartCycle();
    return true;
}

bool CVRMidTech::Stop()
{
    StopCycle();
    // The controller thread may be ending: the last frame goes out at once.
    m_disableAtOnce = true;
    // Without m_disableAtOnce this call could return eVRBusy, within kQuietBeforeCloseMs of the
    // last frame, and leave the port open with the cycle already stopped.
    const int r = DisableVRDriver();
    m_disableAtOnce = false;
    return r == eVROk;
}

// Gives the counts per unit for a target. The first two channels go out in tenths; a pump goes out
// in hundredths when the controller is metric or its drive and control types ask for it. A pump
// target of 2.5 is sent as 250 or as 25.
int CVRMidTech::SendScale(int j) const
{
    if (j < 2)
        return 10;
    const int c = m_control[j];
    if (m_metric || (m_drive[j] == 4 && (c == 2 || c == 3 || c == 8)))
        return 100;
    return 10;
}

// Gives the counts per unit for a reported rate. Unlike SendScale it does not look at m_metric,
// and it has its own set of control types, so the two cannot share one result. A raw 1234 reads as
// 12.34 or 123.4.
int CVRMidTech::ReceiveScale(int j) const
{
    if (j < 2)
        return 10;
    const int c = m_control[j];
    if (c == 4 || (m_drive[j] == 4 && (c == 2 || c == 3 || c == 5 || c == 8)))
        return 100;
    return 10;
}

// Fills the caller's buffer, which must hold kRateFrameSize bytes. The lock keeps the speed,
// targets and scales from changing halfway through the frame.
void CVRMidTech::BuildRateFrame(std::uint8_t* out)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // Payload bytes not written below go out as zero and are covered by the checksum at the end.
    std::memset(out, 0, kRateFrameSize);
    out[0] = kStart;
    out[1] = kRateType;
    out[2] = 40;
    // The header sum is 36 + 1 + 40 = 77.
    out[3] = Sum(out, 3);
    // Speed goes out in hundredths of km/h or mph. At 5 m/s that is 1800 for a metric controller
    // and 1118 otherwise.
    const float speed = m_speed * (m_metric ? 360.0f : 223.694f);
    const unsigned s = Rounded(speed, 0xFFFFu);
    out[4] = static_cast<std::uint8_t>(s >> 8);
    out[5] = static_cast<std::uint8_t>(s);
    for (int j = 0; j < kChannels; ++j) {
        // Each target takes three bytes, high byte first: 12.3 at scale 10 becomes 123, sent as 00
        // 00 7B. A negative target goes out as zero.
        const unsigned v = Rounded(m_target[j] * static_cast<float>(SendScale(j)), 0xFFFFFFu);
        out[6 + 3 * j] = static_cast<std::uint8_t>(v >> 16);
        out[7 + 3 * j] = static_cast<std::uint8_t>(v >> 8);
        out[8 + 3 * j] = static_cast<std::uint8_t>(v);
    }
    out[30] = out[31] = out[32] = 0xFF;
    out[44] = Sum(out + 4, 40);
}

// Receiving.

void CVRMidTech::ResetFrame()
{
    // Only the frame being assembled is forgotten; bytes still in m_pending are parsed afterwards.
    m_frameLength = 0;
    m_frameState = kSearchForDelimiter;
}

// The assembly state lives in members, so a frame may arrive in pieces over many calls. The loop
// stops after one frame, good or bad, so that its result reaches the caller.
int CVRMidTech::ParseQueued()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_pendingLength < kPendingSize)
        m_pendingLength += TakeReceived(m_pending + m_pendingLength, kPendingSize - m_pendingLength);
    int result = eVRBusy;
    int used = 0;
    bool done = false;
    while (used < m_pendingLength && !done) {
        const auto byte = static_cast<std::uint8_t>(m_pending[used++]);
        // Bytes ahead of a start byte are skipped, which brings the parser back into step after
        // noise or a dropped frame.
        if (m_frameState == kSearchForDelimiter) {
            if (byte == kStart) {
                m_frame[0] = byte;
                m_frameLength = 1;
                m_frameState = kGatherHeader;
            }
            continue;
        }
        // This cannot overrun m_frame: the length byte is at most 255, and a frame ends at length
        // + 5, which is at most kMaxFrame.
        m_frame[m_frameLength++] = byte;
        if (m_frameState == kGatherHeader) {
            if (m_frameLength < 4)
                continue;
            // The length byte must not be used before this check, because a corrupt one would make
            // the parser wait for bytes that never come.
            if (Sum(m_frame, 3) != m_frame[3]) {
                CProgramLog::Log(eLogDetail, "%s: bad header checksum, frame dropped", kLogName);
                ResetFrame();
                // m_awaiting stays set after a bad checksum, so a good reply can still arrive
                // before Receive gives up.
                result = 7;
                done = true;
                continue;
            }
            m_frameState = kConstructPacket;
        }
        const int length = m_frame[2];
        if (m_frameLength < length + 5)
            continue;
        done = true;
        // For a status frame with length 150 the sum runs over bytes 4 to 153 and is compared with
        // byte 154.
        if (Sum(m_frame + 4, length) != m_frame[length + 4]) {
            CProgramLog::Log(eLogDetail, "%s: bad payload checksum, frame of type %d dropped", kLogName, m_frame[1]);
            ResetFrame();
            result = 7;
            continue;
        }
        result = HandleFrame(m_frame);
        ResetFrame();
        // A frame with good checksums ends the wait even when HandleFrame rejects its type or
        // size.
        m_awaiting = false;
    }
    // Bytes behind the handled frame move to the front for the next call. The ranges may overlap,
    // hence memmove.
    std::memmove(m_pending, m_pending + used, static_cast<std::size_t>(m_pendingLength - used));
    m_pendingLength -= used;
    return result;
}

// Parses first and looks at the clock afterwards, so a complete reply already in the queue wins
// over a timeout. On a timeout the half-built frame is dropped too, and the next send is free to
// go.
int CVRMidTech::Receive(int timeoutMs)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    const int r = IsPortOpen() ? ParseQueued() : eVRPortNotOpen;
    if (r != eVROk && m_awaiting && m_lastSend.Elapsed() > timeoutMs) {
        ResetFrame();
        m_awaiting = false;
        return eVRContactLost;
    }
    return r;
}

int CVRMidTech::ProcessReceivedData()
{
    return Receive(kReplyTimeoutMs);
}

int CVRMidTech::HandleFrame(const std::uint8_t* frame)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    const int type = frame[1];
    const int total = frame[2] + 5;
    if (type == kStatusType || type == kConfigType) {
        const int wanted = type == kStatusType ? kStatusFrameSize : kConfigFrameSize;
        // TakeStatus and TakeConfiguration read at fixed offsets without checking bounds, so the
        // size has to be right before they are called.
        if (total != wanted) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s frame of type %d has %d bytes, not %d", kLogName, type,
                                                         total, wanted);
            return eVRInternal;
        }
        return type == kStatusType ? TakeStatus(frame + 4) : TakeConfiguration(frame + 4);
    }
    CProgramLog(__LINE__, __FILE__).LogAndAssert("%s frame of unknown type %d", kLogName, type);
    return 15;
}

// Expects the payload, four bytes into the frame, and relies on HandleFrame holding m_stateLock.
int CVRMidTech::TakeStatus(const std::uint8_t* p)
{
    m_statusSeen = true;
    m_reading = static_cast<float>(Be(p + 26, 2)) / (m_metric ? 100.0f : 10.0f);
    m_controllerData = static_cast<float>(Be(p, 2)) / 100.0f;
    // Three bytes hold one bit for each of the 24 sections, lowest bit first; section 10 is bit 2
    // of byte 1.
    std::memcpy(m_switchBytes, p + 132, 3);
    m_generalAlarm = p[54];
    for (int j = 0; j < kChannels; ++j)
        m_channelAlarm[j] = p[55 + j];

    // The span from the first section that is on to the last, the off
    // sections between them included; the off sections before it give the
    // left offset.
    float active = 0.0f, gap = 0.0f, left = 0.0f;
    bool seenOn = false;
    m_onWidth = 0.0f;
    for (int i = 0; i < m_sectionCount; ++i) {
        if (m_widths[i] < 0.0f)
            return eVRNoValue2;
        const bool on = (m_switchBytes[i / 8] & (1u << (i % 8))) != 0;
        if (on) {
            // A gap is added only once another section that is on follows it, so off sections at
            // the right end never count. With four sections of 3.0 and only the second and fourth
            // on, left is 3.0 and active is 3.0 + 3.0 + 3.0 = 9.0.
            active += gap + m_widths[i];
            gap = 0.0f;
            seenOn = true;
        } else if (seenOn) {
            gap += m_widths[i];
        } else {
            left += m_widths[i];
        }
    }
    m_onWidth = active;
    m_leftOffset = left;

    for (int j = 0; j < kChannels; ++j) {
        m_actual[j] = static_cast<float>(Be(p + 2 + 3 * j, 3)) / static_cast<float>(ReceiveScale(j));
        const float volume = static_cast<float>(Be(p + 94 + 4 * j, 4)) / (j < 2 ? 10.0f : 100.0f);
        // The first total becomes the baseline, so volume counted before the first status is not
        // reported as an increment. Later, a fall of more than 0.1 moves the baseline down: from
        // 500.0 to 20.0, counting goes on from 20.0. A smaller step back is tolerated.
        if (m_latest[j] < 0.0f) {
            m_baseline[j] = volume;
        } else if (m_baseline[j] - 0.1f > volume) {
            // The controller's total went back (reset on the controller).
            if (volume != 0.0f)
                CProgramLog::Log(eLogError, "%s Controller, Total Volume received from device %f has decreased (previously %f)",
                                 kLogName, static_cast<double>(volume), static_cast<double>(m_baseline[j]));
            m_baseline[j] = volume;
        }
        m_latest[j] = volume;
    }
    return eVROk;
}

int CVRMidTech::TakeConfiguration(const std::uint8_t* p)
{
    // This flag changes the speed, target and reading scales and the conversion in ToMetres, so it
    // affects frames and getters from here on.
    m_metric = p[156] == 1;
    for (int j = 0; j < kChannels; ++j)
        m_drive[j] = p[1 + j];
    m_sectionCount = 0;
    m_totalWidth = 0.0f;
    // The first zero width marks the end of the boom, so widths of 3.0, 3.0 and then zeros give
    // two sections.
    bool ended = false;
    for (int i = 0; i < kMaxSections; ++i) {
        // Widths arrive in hundredths, in the controller's length unit: a raw 450 is 4.50.
        const float w = static_cast<float>(Be(p + 94 + 2 * i, 2)) / 100.0f;
        m_widths[i] = w;
        m_totalWidth += w;
        if (w == 0.0f)
            ended = true;
        else if (ended)
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s: section %d has a width after the last section", kLogName, i);
        else
            ++m_sectionCount;
    }
    // Together with m_drive these values select the pump scales in SendScale and ReceiveScale.
    for (int j = 0; j < kChannels; ++j)
        m_control[j] = p[148 + j];
    return eVROk;
}

// Sending, enabling, polling.

int CVRMidTech::SendFrame(const std::uint8_t* frame, int length, const char* tag)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (!IsPortOpen())
        return eVRInternal;
    // The frame is discarded, not queued, although the result is eVROk. A caller that must get its
    // frame out has to clear m_awaiting first.
    if (m_awaiting)
        return eVROk; // one frame at a time: the reply comes first
    // Held over both the null test and the write, so that they work on the same port thread. It is
    // taken after m_stateLock, an order to keep when adding code.
    QMutexLocker port(&m_portMutex);
    if (!m_pPortThread) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s: no port thread", tag);
        return eVROk;
    }
    if (!m_pPortThread->Write(reinterpret_cast<const char*>(frame), length))
        return eVRPortFailed;
    // Set only once the port thread has taken the frame, since a failed write will bring no reply.
    // The stopwatch serves both the reply timeout and the quiet time in DisableVRDriver.
    m_awaiting = true;
    m_lastSend.Start();
    return eVROk;
}

int CVRMidTech::SendConfigRequest(const char* tag)
{
    return SendFrame(kConfigRequest, static_cast<int>(sizeof kConfigRequest), tag);
}

void CVRMidTech::ClosePortNow()
{
    m_opening.Close(PortThread()); // the queued bytes first, then RTS low and closed
    // The next EnableVRDriver call starts again by opening the port.
    m_enableStep = kStepOpen;
}

// Meant to be called repeatedly: eVRBusy means call again, eVROk means a reply was handled. The
// steps run open, opening, send request, gather reply, and one call falls through as many as it
// can. The numeric values of the steps do not follow that order.
int CVRMidTech::EnableVRDriver()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    CPortThread* port = PortThread();
    if (!port)
        return eVRInternal;
    if (m_enableStep == kStepOpen) {
        port->SetHandshake(true);
        // RTS is dropped while the settings change and raised afterwards;
        // with the handshake the port thread raises it again before every
        // frame (no blocking call to the port thread from here).
        const int r = m_opening.Begin(*port, SerialDriver::LineSettings(*port, BAUD19200, PAR_NONE, STOP_1));
        if (r == eVRBusy)
            m_enableStep = kStepOpening;
        else
            CProgramLog::Log(eLogError, "MIDTECH UNABLE TO OPEN COMM PORT");
        return r;
    }
    if (m_enableStep == kStepOpening) {
        const int r = m_opening.Poll(*port);
        if (r == eVRBusy)
            return r;
        if (r != eVROk) {
            CProgramLog::Log(eLogError, "MIDTECH UNABLE TO OPEN COMM PORT");
            ClosePortNow();
            return r;
        }
        // Input from before the port was ready is thrown away. A leftover m_awaiting would make
        // SendFrame skip the request yet report success, and the wait for a reply would be for
        // nothing.
        m_rxQueue.Clear();
        m_pendingLength = 0;
        ResetFrame();
        m_awaiting = false;
        m_enableStep = kStepSendRequest;
    }
    if (m_enableStep == kStepSendRequest) {
        const int r = SendConfigRequest("EnableVRDriver() eSendRequest");
        if (r != eVROk) {
            ClosePortNow();
            return r;
        }
        m_enableStep = kStepGatherReply;
    }
    if (m_enableStep != kStepGatherReply) {
        LOG_ASSERT(!"MID-TECH enable step out of range");
        return eVRInternal;
    }
    // The first reply handled enables the driver, whichever frame it is;
    // a bad frame meanwhile is dropped and the wait goes on.
    const int r = Receive(kEnableReplyMs);
    if (r == eVROk) {
        // The port stays open; only the step goes back, so that a later enable starts from the
        // beginning.
        m_enableStep = kStepOpen;
        return eVROk;
    }
    if (r == eVRBusy || r == 7 || r == 15)
        return eVRBusy;
    if (r == eVRContactLost)
        CProgramLog::Log(eLogInfo, "CVRMidTech::EnableVRDriver() eGatherReply timed-out");
    ClosePortNow();
    return r;
}

int CVRMidTech::DisableVRDriver()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // The targets are cleared before BuildRateFrame runs below, which is what makes the last frame
    // carry zeros. Repeating this on a second call after eVRBusy does no harm.
    for (int j = 0; j < kChannels; ++j) {
        m_drive[j] = -1;
        m_target[j] = 0.0f;
        m_actual[j] = -1.0f;
        m_channelAlarm[j] = 0;
    }
    if (IsPortOpen() && !m_opening.IsOpening()) {
        // The controller hears the zero targets, a while after the last frame.
        if (!m_disableAtOnce && m_lastSend.IsValid() && m_lastSend.Elapsed() < kQuietBeforeCloseMs)
            return eVRBusy;
        // An outstanding reply would make SendFrame drop the frame with the zero targets.
        m_awaiting = false;
        std::uint8_t frame[kRateFrameSize];
        BuildRateFrame(frame);
        SendFrame(frame, kRateFrameSize, "DisableVRDriver()");
        // The port closes next, so no reply to this frame is waited for.
        m_awaiting = false;
    }
    ClosePortNow();
    // The section layout is forgotten and must be read again after the next enable. The volume
    // baselines are kept, so increments carry on from the old totals.
    std::fill(std::begin(m_widths), std::end(m_widths), -1.0f);
    m_totalWidth = -1.0f;
    std::memset(m_switchBytes, 0, sizeof m_switchBytes);
    m_sectionCount = 0;
    m_generalAlarm = 0;
    m_speed = 0.0f;
    return eVROk;
}

// Hands out one alarm per call and clears it, the general one first as -1, then channels as -100 -
// j, so channel 2 gives -102. A later status that still carries the alarm raises it again.
int CVRMidTech::PendingAlarm()
{
    if (m_generalAlarm) {
        m_generalAlarm = 0;
        return -1;
    }
    for (int j = 0; j < kChannels; ++j) {
        if (m_channelAlarm[j]) {
            m_channelAlarm[j] = 0;
            return -100 - j;
        }
    }
    return eVROk;
}

int CVRMidTech::PollDriver(int)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // While a reply is outstanding this only reads, and alarms are reported in the call that
    // completes the reply. Nothing is sent until a later call.
    if (m_awaiting) {
        const int r = ProcessReceivedData();
        return r != eVROk ? r : PendingAlarm();
    }
    if (m_pollTimer.Elapsed() < m_pollPeriod.load())
        return eVROk;
    // Restarted before the send, so the period runs from send to send and a failed write is not
    // retried at once.
    m_pollTimer.Restart();
    std::uint8_t frame[kRateFrameSize];
    BuildRateFrame(frame);
    return SendFrame(frame, kRateFrameSize, "SendRatePacket()");
}

int CVRMidTech::SetChannelTargetRate(int channel, float rate)
{
    if (channel < 0 || channel >= kChannels)
        return eVRNoChannel;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // The null value means no target and becomes zero without the offset, which would otherwise
    // turn it into a real rate. The new target leaves with the next rate frame.
    m_target[channel] = rate >= kVRNullFloat ? 0.0f : static_cast<float>(static_cast<double>(rate) + m_rateOffset.load());
    return eVROk;
}

// The interface's getters.

int CVRMidTech::GetPollRate(int* ms)
{
    return SerialDriver::Give(ms, static_cast<int>(kPollMs));
}

int CVRMidTech::GetTimeoutPeriod(int* ms)
{
    return SerialDriver::Give(ms, static_cast<int>(kTimeoutPeriodMs));
}

int CVRMidTech::SetVehicleSpeed(float kmh)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // Kept in m/s, so 18 km/h is stored as 5; BuildRateFrame converts it to the controller's
    // units.
    m_speed = kmh / 3.6f;
    return eVROk;
}

int CVRMidTech::GetNumberChannels(int* n)
{
    return SerialDriver::Give(n, static_cast<int>(kChannels));
}

int CVRMidTech::GetChannelMode(int channel, int* mode)
{
    static constexpr int kModes[kChannels] = {};
    return SerialDriver::GiveFromTable(channel, kModes, kChannels, mode);
}

int CVRMidTech::GetStandardChannelType(int channel, int* type)
{
    static constexpr int kTypes[kChannels] = {11, 12, 1, 2, 3, 4, 5, 6};
    return SerialDriver::GiveFromTable(channel, kTypes, kChannels, type);
}

int CVRMidTech::GetChannelName(int channel, const char** name)
{
    return SerialDriver::GiveFromTable(channel, kChannelNames, kChannels, name);
}

int CVRMidTech::GetChannelUnits(int channel, int* code)
{
    static constexpr int kUnits[kChannels] = {}; // the controller's own units
    return SerialDriver::GiveFromTable(channel, kUnits, kChannels, code);
}

int CVRMidTech::GetChannelRate(int channel, float* value, int kind)
{
    if (!value)
        return eVRNullPointer;
    if (kind == 1)
        return eVRNoValue; // the controller reports no flow
    if (channel < 0 || channel >= kChannels)
        return eVRNoChannel;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // The value is negative until a status has been taken, and again after DisableVRDriver; the
    // caller's variable is then left untouched.
    if (m_actual[channel] < 0.0f)
        return eVRNoValue;
    *value = m_actual[channel];
    return eVROk;
}

// Reading uses the increment up: if the total went from 100.0 to 103.5 the first call gives 3.5,
// and the next gives 0 until a new status arrives. Two callers would therefore each see only part
// of the volume.
int CVRMidTech::GetChannelVolumeIncrement(int channel, float* volume)
{
    if (!volume)
        return eVRNullPointer;
    if (channel < 0 || channel >= kChannels)
        return eVRNoChannel;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_baseline[channel] < 0.0f || m_latest[channel] < 0.0f) {
        *volume = 0.0f;
        return eVRNoValue2;
    }
    *volume = m_latest[channel] - m_baseline[channel];
    m_baseline[channel] = m_latest[channel];
    return eVROk;
}

// The request does not wait for its answer. The count becomes available once a later poll has
// handled the configuration, so the caller has to ask again.
int CVRMidTech::GetNumberBoomSections(int* n)
{
    if (!n)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_sectionCount > 0) {
        *n = m_sectionCount;
        return eVROk;
    }
    // Not known yet: asked for (SendFrame sends nothing while a reply is awaited).
    if (IsPortOpen())
        SendConfigRequest("GetNumberBoomSections()");
    return eVRNoValue2;
}

int CVRMidTech::GetBoomSectionWidth(int section, float* width)
{
    if (!width)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (section < 0 || section >= m_sectionCount)
        return eVRNoSection;
    *width = ToMetres(m_widths[section]);
    return eVROk;
}

int CVRMidTech::GetBoomSectionState(int section, int* on)
{
    if (!on)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (section < 0 || section >= m_sectionCount)
        return eVRNoSection;
    *on = (m_switchBytes[section / 8] & (1u << (section % 8))) != 0 ? 1 : 0;
    return eVROk;
}

// The width passed in is ignored. Zero is a valid answer and means all sections are off, while a
// negative m_onWidth means no status has been taken.
int CVRMidTech::GetActiveBoomWidth(float, float* width)
{
    if (!width)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_onWidth < 0.0f)
        return eVRNoValue2;
    *width = ToMetres(m_onWidth);
    return eVROk;
}

// Gives the left edge of the active span measured from the middle of the boom, negative to the
// left. A 12 m boom with 3 m off at the left gives 3 - 6 = -3 m.
int CVRMidTech::GetActiveBoomOffset(float implementWidth, float* offset)
{
    if (!offset)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    const float w = m_totalWidth >= 0.0f ? m_totalWidth : implementWidth;
    *offset = ToMetres(m_leftOffset - w / 2.0f);
    return eVROk;
}

int CVRMidTech::GetControllerReading(float* value)
{
    if (!value)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_reading < 0.0f)
        return eVRNoValue2;
    *value = m_reading;
    return eVROk;
}

int CVRMidTech::GetBaudRate(int* baud)
{
    return SerialDriver::Give(baud, 19200);
}

int CVRMidTech::CheckControllerData()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // One status is enough, and DisableVRDriver does not clear the flag.
    return m_statusSeen ? eVROk : eVRNoValue2;
}

bool CVRMidTech::IsAwaitingReply()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_awaiting;
}

bool CVRMidTech::IsControllerMetric()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_metric;
}

// Returns the stored target with the rate offset already included, or -1 for a channel out of
// range.
float CVRMidTech::GetTarget(int channel)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return channel >= 0 && channel < kChannels ? m_target[channel] : -1.0f;
}

// In the controller's own length unit, not converted to metres, and -1 while no configuration is
// held.
float CVRMidTech::GetTotalWidth()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_totalWidth;
}
