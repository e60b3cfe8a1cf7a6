/*
 * Drives a serial rate controller by exchanging checksummed packets through a port thread, without
 * sleeping in the driver. Enabling advances through open, opening, connect and finish steps over
 * repeated calls, and succeeds once a valid packet has been parsed. After that each poll parses
 * the received bytes, sends the requests that are due and any pending target, and checks how long
 * the line has been silent. Setting a target only stores the value and raises a flag, which the
 * next poll acts on.
 */
#include "ratecontrol/VRDickeyJohn.h"

#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint8_t kStart = 0x24; // '$'
constexpr std::uint8_t kConnectType = 0xF0;
constexpr std::uint8_t kRequestType = 0x06;
// Each channel has its own packet type: 0xF1 is channel 0 and 0xF4 is channel 3, so this range and
// kChannels must change together.
constexpr std::uint8_t kFirstRateType = 0xF1;
constexpr std::uint8_t kLastRateType = 0xF4;
constexpr char kConnect = 0x01;
constexpr char kDisconnect = 0x0B;
constexpr std::uint8_t kSwitchReply = 0x07;
constexpr std::uint8_t kRateReply = 0x02;
constexpr std::uint8_t kSetTarget = 0x01;
constexpr int kChannels = 4;

const char* const kChannelNames[kChannels] = {"Channel 1", "Channel 2", "Channel 3", "Channel 4"};

} // namespace

CVRDickeyJohn::CVRDickeyJohn(CPortThread* port) : CLegacyVRProcessor(port)
{
    m_targetRate.store(100.0);
    m_targetTimer.Start();
    m_rateTimer.Start();
    m_lastReceive.Start();
    m_switchTimer.Start();
}

CVRDickeyJohn::~CVRDickeyJohn()
{
    // The disconnect message travels through the port thread, so it has to be sent before the port
    // is detached.
    if (PortThread()) {
        SendDisconnect();
        DetachPort();
    }
}

void CVRDickeyJohn::SendDisconnect()
{
    // Only on an open line: bytes left in a closed port's queue would reach
    // whoever opens the port next.
    if (!IsPortOpen() || m_closeAsked)
        return;
    const char payload[] = {kDisconnect};
    char packet[8];
    SendData(packet, BuildPacket(kConnectType, payload, 1, packet));
}

// The low byte of 0x55 minus the sum of the bytes. For the disconnect packet 24 F0 01 0B the sum
// is 0x120, which gives 0x35. The cast to unsigned keeps bytes above 0x7F from being added as
// negative numbers.
std::uint8_t CVRDickeyJohn::Checksum(const char* bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<std::uint8_t>(bytes[i]);
    return static_cast<std::uint8_t>(0x55u - sum);
}

// Lays out start byte, type, payload length, payload and checksum, and returns the total size. The
// buffer must hold length + 4 bytes, and the length must fit in one byte.
int CVRDickeyJohn::BuildPacket(std::uint8_t type, const char* payload, int length, char* out)
{
    out[0] = static_cast<char>(kStart);
    out[1] = static_cast<char>(type);
    out[2] = static_cast<char>(static_cast<std::uint8_t>(length));
    std::memcpy(out + 3, payload, static_cast<std::size_t>(length));
    out[3 + length] = static_cast<char>(Checksum(out, 3 + length));
    return length + 4;
}

bool CVRDickeyJohn::Start()
{
    m_targetRate.store(g_pPreferences ? g_pPreferences->m_defaultRate.Get() : 130.0);
    m_maxRate.store(1000000.0f);
    m_minRate.store(0.0f);
    StartCycle();
    return true;
}

bool CVRDickeyJohn::Stop()
{
    // The controller hears of the end before the line closes.
    SendDisconnect();
    StopCycle();
    // The controller thread may be ending: the line is closed at once.
    m_disableAtOnce = true;
    // With m_disableAtOnce set the quiet-line wait is skipped; otherwise this call could return
    // busy with the port still open and nobody left to call again.
    const int r = DisableVRDriver();
    m_disableAtOnce = false;
    return r == eVROk;
}

// Takes at most one block per call. Busy means no bytes were waiting; OK means bytes were parsed,
// not that a whole packet was among them.
int CVRDickeyJohn::ProcessReceivedData()
{
    if (!IsPortOpen())
        return eVRPortNotOpen;
    char block[kMaxParsePerPoll];
    const int count = TakeReceived(block, kMaxParsePerPoll);
    if (count <= 0)
        return eVRBusy;
    ParseBytes(block, count);
    return eVROk;
}

void CVRDickeyJohn::ClosePortNow()
{
    // Carried out by the port thread (flush, RTS low, close); requests
    // queued after it, such as the next open, follow it in order.
    CPortThread* port = PortThread();
    // An open still under way is closed too: the port does not read as open yet, but the queued
    // open could complete later and leave the line open.
    if (port && (port->IsOpen() || m_enableStep == kStepOpening)) {
        port->CloseAsync(true);
        m_closeAsked = true;
    }
    m_enableStep = kStepOpen;
}

// Called again while it returns busy; m_enableStep remembers where to resume. A step that
// completes falls through to the next one in the same call, and any failure reaches the clean-up
// at the end, which resets the steps.
int CVRDickeyJohn::EnableVRDriver()
{
    CPortThread* port = PortThread();
    if (!port)
        return eVRInternal;
    int r = eVROk;
    if (m_enableStep == kStepOpen) {
        PortSettings settings = port->GetPortSettings();
        settings.BaudRate = BAUD19200;
        settings.DataBits = DATA_8;
        settings.Parity = PAR_NONE;
        settings.StopBits = STOP_1;
        settings.FlowControl = FLOW_OFF;
        settings.Timeout_Sec = 0;
        settings.Timeout_Millisec = 0;
        // Used only to choose between the "reopen" and "open" wording if the open fails.
        m_wasOpen = port->IsOpen();
        m_openRequest = port->OpenWithSettingsAsync(settings, true);
        // The new open is queued behind any earlier close, so the line may be written to again;
        // left set, this flag would suppress the next disconnect message.
        m_closeAsked = false;
        if (m_openRequest == 0) {
            CProgramLog::Log(eLogError, "%s VR DRIVER UNABLE TO OPEN COMM PORT", "Dickey John");
            r = eVRPortFailed;
        } else {
            m_openDeadline.Start();
            m_enableStep = kStepOpening;
            return eVRBusy; // the port thread opens it meanwhile
        }
    }
    if (r == eVROk && m_enableStep == kStepOpening) {
        // The signed difference keeps the comparison right when the request counter wraps. Request
        // 5 with 4 done gives -1, still pending; request 0xFFFFFFFF with 2 done gives 3,
        // completed.
        if (static_cast<int>(port->GetAsyncDone() - m_openRequest) < 0) {
            if (m_openDeadline.Elapsed() < kOpenTimeoutMs)
                return eVRBusy;
            r = eVRPortFailed;
        } else if (!port->IsOpen()) {
            r = eVRPortFailed;
        }
        if (r != eVROk)
            CProgramLog::Log(eLogError, m_wasOpen ? "%s VR DRIVER UNABLE TO REOPEN COMM PORT"
                                                  : "%s VR DRIVER UNABLE TO OPEN COMM PORT",
                             "Dickey John");
        else
            m_enableStep = kStepConnect;
    }
    if (r == eVROk && m_enableStep == kStepConnect) {
        const char payload[] = {kConnect};
        char packet[8];
        // Cleared before the connect goes out, so that a packet heard in an earlier session does
        // not count as an answer to this one.
        m_heard = false;
        r = SendData(packet, BuildPacket(kConnectType, payload, 1, packet));
        // The connect has no answer of its own: the switch state is asked
        // for at once, and the controller counts as there once it answers.
        if (r == eVROk)
            SendRequest(0xF0, 0x07);
        // Restarted here so that the time spent opening the port counts neither towards the
        // polling periods nor towards the contact time-out.
        m_targetTimer.Start();
        m_rateTimer.Start();
        m_lastReceive.Start();
        m_switchTimer.Start();
        m_answerTimer.Start();
        if (r == eVROk)
            m_enableStep = kStepFinish;
    }
    if (r == eVROk && m_enableStep == kStepFinish) {
        ProcessReceivedData();
        if (m_heard) {
            m_enableStep = kStepOpen;
            return eVROk;
        }
        // The switch request is repeated while waiting, so one lost request or reply does not fail
        // the whole attempt.
        if (m_answerTimer.Elapsed() <= kAnswerTimeoutMs) {
            if (m_switchTimer.Elapsed() > kSwitchPeriodMs) {
                SendRequest(0xF0, 0x07);
                m_switchTimer.Restart();
            }
            return eVRBusy;
        }
        // A silent controller is not connected: the processor reports that
        // it cannot connect, rather than a contact lost every 5 s.
        CProgramLog::Log(eLogError, "%s not enabled: no answer in %d ms", "Dickey John", kAnswerTimeoutMs);
        r = eVRContactLost;
    }
    // Closes the port without the quiet wait and sets the step back to the start, so a later
    // enable begins with a fresh open.
    if (r != eVROk && r != eVRBusy) {
        m_disableAtOnce = true;
        DisableVRDriver();
        m_disableAtOnce = false;
    }
    return r;
}

int CVRDickeyJohn::DisableVRDriver()
{
    // The line stays open until it has been quiet for a moment; the wait is
    // a deadline checked at each step, never a sleep.
    if (!m_disableAtOnce && m_lastReceive.IsValid() && m_lastReceive.Elapsed() < kQuietBeforeCloseMs)
        return eVRBusy;
    ClosePortNow();
    return eVROk;
}

int CVRDickeyJohn::GetPollRate(int* ms)
{
    if (!ms)
        return eVRNullPointer;
    *ms = 100;
    return eVROk;
}

int CVRDickeyJohn::GetTimeoutPeriod(int* ms)
{
    if (!ms)
        return eVRNullPointer;
    *ms = 1000;
    return eVROk;
}

void CVRDickeyJohn::SendRequest(std::uint8_t a, std::uint8_t b)
{
    const char payload[] = {static_cast<char>(a), static_cast<char>(b)};
    char packet[8];
    SendData(packet, BuildPacket(kRequestType, payload, 2, packet));
}

// Received bytes are parsed first, so a reply already waiting renews the contact time before the
// silence check below. The result is that of the parsing unless contact is lost.
int CVRDickeyJohn::PollDriver(int)
{
    int r = ProcessReceivedData();
    if (m_targetTimer.Elapsed() > kTargetPeriodMs) {
        SendRequest(0xF0, 0x02);
        m_targetTimer.Restart();
        // The target is sent again with each periodic target request, even if unchanged.
        m_sendTarget.store(true);
    }
    if (m_rateTimer.Elapsed() > kRatePeriodMs) {
        SendRequest(0xF1, 0x02);
        m_rateTimer.Restart();
    }
    if (m_switchTimer.Elapsed() > kSwitchPeriodMs) {
        SendRequest(0xF0, 0x07);
        m_switchTimer.Restart();
    }
    // The flag is cleared before the target is read. A target set during the send raises it again
    // and goes out on the next poll instead of being lost.
    if (m_sendTarget.exchange(false))
        SendTarget();
    if (m_lastReceive.Elapsed() > kContactTimeoutMs) {
        // What the controller said last no longer holds: the logging switch
        // reads off and the applied rate unknown until it answers again.
        m_switchOn.store(false);
        m_djAppliedRate.store(kNullRate);
        r = eVRContactLost;
    }
    return r;
}

void CVRDickeyJohn::SendTarget()
{
    const double target = m_targetRate.load();
    if (target >= 1e38)
        return; // no target set
    const double value = target / kWireScale;
    // "%f" form (six decimals), whatever the program's locale.
    char payload[40];
    // The first byte is the sub-command and the rest is the number as text, without a terminator:
    // 12.5 becomes "12.500000", a payload of 10 bytes. The 39 bytes left after the sub-command
    // hold up to 32 digits before the point.
    payload[0] = static_cast<char>(kSetTarget);
    // Negative and non-finite values are turned into the same error that to_chars gives for a
    // number too long for the buffer, so one check below covers them all.
    const auto [end, error] =
        std::isfinite(value) && value >= 0.0
            ? std::to_chars(payload + 1, payload + sizeof payload, value, std::chars_format::fixed, 6)
            : std::to_chars_result{payload + 1, std::errc::invalid_argument};
    if (error != std::errc()) {
        CProgramLog::Log(eLogWarning, "VR Dickey John: target %g cannot be sent", target);
        return;
    }
    const int channel = m_djTargetChannel.load();
    // Channel 2 gives type 0xF3. A channel outside 0 to 3 is sent as the first channel, because
    // SetChannelTargetRate stores the number unchecked.
    const std::uint8_t type =
        static_cast<std::uint8_t>(channel >= 0 && channel < kChannels ? kFirstRateType + channel : kFirstRateType);
    char packet[sizeof payload + 4];
    SendData(packet, BuildPacket(type, payload, static_cast<int>(end - payload), packet));
}

int CVRDickeyJohn::SendData(const char* data, int length)
{
    // Held across both the check and the write, so the pointer tested is the one used.
    QMutexLocker guard(&m_portMutex);
    if (!m_pPortThread) {
        LOG_ASSERT(m_pPortThread != nullptr);
        return eVRInternal;
    }
    return m_pPortThread->Write(data, length) ? eVROk : eVRPortFailed;
}

// The buffer and its length persist between calls, so a packet split over several polls is put
// together here. The switch reply 24 F0 02 07 01 37 is complete at its sixth byte: payload length
// 2 plus 4.
void CVRDickeyJohn::ParseBytes(const char* data, int count)
{
    for (int i = 0; i < count; ++i) {
        const char byte = data[i];
        // Tested before the byte is stored. After the reset the current byte is not lost: it is
        // looked at as a possible start byte just below.
        if (m_rxLength > kMaxPacket) {
            CProgramLog::Log(eLogDetail, "VR Dickey John got bad packet (over sized).");
            m_oversizeErrors.fetch_add(1);
            m_rxLength = 0;
        }
        if (m_rxLength == 0) {
            if (static_cast<std::uint8_t>(byte) == kStart)
                m_rxBuffer[m_rxLength++] = byte;
            continue; // other bytes between packets are skipped
        }
        m_rxBuffer[m_rxLength++] = byte;
        // The length is known only from the third byte on; -1 until then matches neither the empty
        // test nor the completion test.
        const int payloadLength = m_rxLength >= 3 ? static_cast<std::uint8_t>(m_rxBuffer[2]) : -1;
        if (payloadLength == 0) {
            // Every packet carries a sub-command: an empty one is a false
            // start, dropped at once so the next '$' is seen.
            CProgramLog::Log(eLogDetail, "VR Dickey John got bad packet (empty).");
            m_rxLength = 0;
            continue;
        }
        if (m_rxLength > 4 && m_rxLength == payloadLength + 4) {
            if (static_cast<std::uint8_t>(m_rxBuffer[m_rxLength - 1]) == Checksum(m_rxBuffer, m_rxLength - 1)) {
                HandlePacket(m_rxBuffer);
            } else {
                CProgramLog::Log(eLogDetail, "VR Dickey John got bad packet (checksum error).");
                m_checksumErrors.fetch_add(1);
            }
            // The buffer is emptied whether or not the checksum matched; after a mismatch the
            // search resumes at the next start byte received.
            m_rxLength = 0;
        }
    }
}

void CVRDickeyJohn::HandlePacket(const char* packet)
{
    // Any packet with a valid checksum proves contact, even one whose type is ignored below. This
    // ends the wait in EnableVRDriver and holds off the contact time-out.
    m_lastReceive.Restart();
    m_heard = true;
    const auto type = static_cast<std::uint8_t>(packet[1]);
    const int length = static_cast<std::uint8_t>(packet[2]);
    const char* payload = packet + 3;
    if (length < 1)
        return;
    const auto sub = static_cast<std::uint8_t>(payload[0]);
    if (type == kConnectType && sub == kSwitchReply) {
        if (length >= 2)
            m_switchOn.store(payload[1] != 0);
        return;
    }
    if (type >= kFirstRateType && type <= kLastRateType && sub == kRateReply) {
        // The number is the rest of the payload, and nothing beyond it.
        const char* first = payload + 1;
        const char* last = payload + length;
        while (first < last && *first == ' ')
            ++first;
        double value = 0.0;
        // from_chars needs no terminator and ignores the locale, but it does not skip leading
        // blanks, hence the loop above. Text after the number is ignored.
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end == first || !std::isfinite(value)) {
            CProgramLog::Log(eLogDetail, "VR Dickey John got bad packet (no rate).");
            return;
        }
        // Reverses the scaling of an outgoing target: SendTarget divides by kWireScale, and
        // SetChannelTargetRate multiplied by the rate factor.
        m_djAppliedRate.store(value * kWireScale / m_rateFactor.load());
    }
}

int CVRDickeyJohn::GetNumberChannels(int* n)
{
    if (!n)
        return eVRNullPointer;
    *n = kChannels;
    return eVROk;
}

int CVRDickeyJohn::GetStandardChannelType(int channel, int* type)
{
    if (!type)
        return eVRNullPointer;
    if (channel < 0 || channel >= kChannels)
        return eVRNoChannel;
    *type = channel + 1;
    return eVROk;
}

int CVRDickeyJohn::GetChannelName(int channel, const char** name)
{
    if (!name)
        return eVRNullPointer;
    if (channel < 0 || channel >= kChannels)
        return eVRNoChannel;
    *name = kChannelNames[channel];
    return eVROk;
}

int CVRDickeyJohn::GetChannelUnits(int channel, int* code)
{
    if (!code)
        return eVRNullPointer;
    if (channel < 0 || channel >= kChannels)
        return eVRNoChannel;
    *code = 0;
    return eVROk;
}

int CVRDickeyJohn::SetChannelTargetRate(int channel, float rate)
{
    m_djTargetChannel.store(channel);
    // The null value is tested before the arithmetic, so offset and factor never alter it, and
    // SendTarget then sends nothing. Otherwise, with offset 5 and factor 2, a rate of 50 is stored
    // as 110.
    const double wire = rate >= kVRNullFloat ? kNullRate : (static_cast<double>(rate) + m_rateOffset.load()) * m_rateFactor.load();
    m_targetRate.store(wire);
    // Raised after the channel and the rate are stored, so a poll that sees the flag also finds
    // the new values.
    m_sendTarget.store(true);
    return eVROk;
}

int CVRDickeyJohn::GetChannelRate(int, float*, int)
{
    return eVROk; // no value: the channel keeps what it had
}

int CVRDickeyJohn::GetNumberBoomSections(int* n)
{
    if (!n)
        return eVRNullPointer;
    *n = 1;
    return eVROk;
}

// The one section reported is the controller's switch, so it reads off once contact is lost.
int CVRDickeyJohn::GetBoomSectionState(int section, int* on)
{
    if (!on)
        return eVRNullPointer;
    if (section != 0)
        return eVRNoSection;
    *on = m_switchOn.load() ? 1 : 0;
    return eVROk;
}

int CVRDickeyJohn::GetControllerTargetRate(float* rate)
{
    if (!rate)
        return eVRNullPointer;
    // The factor is divided out again but the offset stays in: a stored 110 with factor 2 reads as
    // 55.
    const double target = m_targetRate.load();
    *rate = target >= 1e38 ? kVRNullFloat : static_cast<float>(target / m_rateFactor.load());
    return eVROk;
}

// Type 0 leaves rates unchanged, while 1 and 2 share the granular factor. Any other value fails
// the assertion and keeps the factor in use.
void CVRDickeyJohn::ApplyApplicationType()
{
    const int type = g_pPreferences ? g_pPreferences->m_vrDickeyJohnApplicationType.Get() : 0;
    if (type == 0)
        m_rateFactor.store(1.0);
    else if (type == 1 || type == 2)
        m_rateFactor.store(kGranularFactor);
    else
        LOG_ASSERT(type >= 0 && type <= 2);
}
