/*
 * Runs a drive controller over single serial bytes, in steps that return at once instead of
 * waiting. EnableVRDriver opens the port and waits for a first status byte, PollDriver then
 * repeats the wanted command, and DisableVRDriver sends the off command and closes; eVRBusy from
 * enable or disable means call again. SetChannelTargetRate only stores a target, which CommandFor
 * turns into a step code at the next due poll, while ParseBytes turns status bytes into the rate
 * and drive state the getters report. Start picks the step percentage both conversions use, so it
 * belongs before the first poll.
 */
#include "ratecontrol/VRRawson.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/UnitsConverter.h"
#include "utilities/ProgramLog.h"

#include <cmath>

using SerialDriver::Give;

namespace {

const char* const kChannelName = "Hydraulic Drive";

// Gives 130 when there is no preferences object. The setting itself comes back unchecked, so the
// constructor has to test it.
double DefaultRateSetting()
{
    return g_pPreferences ? g_pPreferences->m_defaultRate.Get() : 130.0;
}

} // namespace

CVRRawson::CVRRawson(CPortThread* port) : CLegacyVRProcessor(port)
{
    const float nominal = static_cast<float>(DefaultRateSetting());
    // NaN fails every comparison, so the finite test is needed beside the lower bound. CommandFor
    // divides by the nominal rate, which must not be zero or NaN.
    if (nominal < 0.01f || !std::isfinite(nominal)) {
        m_nominal.store(kFallbackNominal);
        m_nominalReplaced = true;
        SMessageBoxRequest request(3, QStringLiteral("Rawson VR Controller\n\nSetting Nominal Rate to 130"),
                                   QString(), QString(), QString(), QString(), 0, -1);
        g_Dispatcher.Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
    } else {
        m_nominal.store(nominal);
    }
}

CVRRawson::~CVRRawson()
{
    if (m_enabled.load()) {
        // The controller thread has ended: nothing more to wait for.
        m_disableAtOnce = true;
        // Comes before DetachPort because the off command still needs the port.
        Stop();
        m_disableAtOnce = false;
    }
    DetachPort();
}

bool CVRRawson::Start()
{
    m_pollPeriod.store(kDefaultPollMs);
    StartCycle();
    m_channelReported = false;
    m_metricUnits = g_pPreferences && g_pPreferences->m_globalSettingsUnits.Get() == 0;
    const int size = g_pPreferences ? g_pPreferences->m_rawsonStepSize.Get() : 1;
    float fraction = 0.0f;
    // The percentage and the fraction are the same step in two forms and must change together. An
    // unlisted size leaves the percentage as it was and the fraction at zero, which puts both
    // limits at the rate itself.
    switch (size) {
    case 0: m_stepPercent.store(2.0f); fraction = 0.02f; break;
    case 1: m_stepPercent.store(4.0f); fraction = 0.04f; break;
    case 2: m_stepPercent.store(6.6666665f); fraction = 0.06666667f; break;
    default: LOG_ASSERT(size >= 0 && size <= 2); break;
    }
    // From the setting itself, not the nominal rate that may replace it.
    const float rate = static_cast<float>(DefaultRateSetting());
    const float step = fraction * rate;
    m_stepSize.store(step);
    // With a rate of 130 and 4 percent steps, a step is 5.2, the maximum 130 + 16 * 5.2 = 213.2
    // and the minimum 130 - 15 * 5.2 = 52.
    m_maxRate.store(rate + kStepsUp * step);
    m_minRate.store(rate - kStepsDown * step);
    return true;
}

bool CVRRawson::Stop()
{
    StopCycle();
    // The controller thread may be ending: the drive is turned off and the
    // line closed at once.
    const bool atOnce = m_disableAtOnce;
    m_disableAtOnce = true;
    const int r = DisableVRDriver();
    // Restored rather than cleared, because the destructor has already set the flag when it calls
    // Stop.
    m_disableAtOnce = atOnce;
    return r == eVROk;
}

// Rounds the distance from the nominal rate to whole steps. With nominal 130, 4 percent steps and
// target 150, the quotient is about 3.85, so 4 steps up and command 16 - 4 = 12 (0x0C). Only a
// target of exactly zero gives the off command; other targets leave the drive-off bit clear.
std::uint8_t CVRRawson::CommandFor(float target) const
{
    if (target == 0.0f)
        return kOff;
    const float nominal = m_nominal.load();
    const float quotient = (target - nominal) * 100.0f / nominal / m_stepPercent.load();
    float steps = std::floor(quotient + 0.5f);
    if (!(steps <= kStepsUp))
        steps = kStepsUp; // NaN too
    // The limits keep the code within five bits: 16 steps up gives 0, 15 steps down gives 31.
    if (steps < -kStepsDown)
        steps = -kStepsDown;
    return static_cast<std::uint8_t>(kNominalStep - static_cast<int>(steps));
}

int CVRRawson::WriteByte(std::uint8_t byte, const char* tag)
{
    // Held over both the null test and the write, so that the pointer tested is the one used.
    QMutexLocker guard(&m_portMutex);
    if (!m_pPortThread) {
        LOG_ASSERT(m_pPortThread != nullptr);
        return eVRInternal;
    }
    const char c = static_cast<char>(byte);
    if (!m_pPortThread->Write(&c, 1)) {
        CProgramLog::Log(eLogWarning, "Rawson: %s could not send 0x%02X", tag, byte);
        return eVRInternal;
    }
    return eVROk;
}

int CVRRawson::SendCommand(std::uint8_t command, const char* tag)
{
    if (!IsPortOpen())
        return eVRInternal;
    // On eVRBusy only the lead byte has gone out and the command waits for SendWaitingCommand. If
    // the lead write fails, m_leadPending stays set and the next call starts with a lead byte
    // again. For connect (0x20) the lead is 0x3F, for off (0x30) it is 0x2F.
    if (m_leadPending) {
        const std::uint8_t lead = LeadFor(command);
        const int r = WriteByte(lead, tag);
        if (r != eVROk)
            return r;
        // The lead has the complement of the command's step code, so the command that follows
        // differs from m_lastSent and starts the reply deadline.
        m_lastSent = lead;
        m_leadPending = false;
        m_waitingCommand = command;
        m_leadTimer.Start();
        return eVRBusy;
    }
    const int r = WriteByte(command, tag);
    if (r != eVROk)
        return r;
    m_sendTimer.Start();
    if (m_lastSent != command && !m_replyExpected) {
        // The answer is due from the first send of a changed command: the
        // repeats that follow it every poll do not put the deadline off.
        m_replyExpected = true;
        m_replyTimer.Start();
    }
    m_lastSent = command;
    return eVROk;
}

int CVRRawson::SendWaitingCommand(bool now)
{
    if (m_waitingCommand < 0)
        return eVROk;
    if (!now && m_leadTimer.Elapsed() < kLeadPauseMs)
        return eVRBusy;
    const auto command = static_cast<std::uint8_t>(m_waitingCommand);
    // Emptied before the send, so a command whose write fails is not kept for another try.
    m_waitingCommand = -1;
    // What came before the command cannot answer it.
    m_rxQueue.Clear();
    return SendCommand(command, "after the lead byte");
}

// Decodes only the last valid byte of the block; earlier ones are outdated states. With nominal
// 130 and 4 percent steps, 0x0D means drive on, k = 13, three steps up: 130 + 3 * 4 * 130 / 100 =
// 145.6. A byte with bit 5 set gives rate 0 whatever its step code.
int CVRRawson::ParseBytes(const char* data, int count)
{
    int status = -1;
    for (int i = 0; i < count; ++i) {
        const auto byte = static_cast<std::uint8_t>(data[i]);
        if (byte & kReservedBits) {
            // Not a status byte: a garbled or foreign one.
            if (m_refused.fetch_add(1) == 0)
                CProgramLog::Log(eLogWarning, "Rawson: byte 0x%02X is no status byte, refused", byte);
            continue;
        }
        status = byte;
    }
    if (status < 0)
        return eVRBusy;
    const bool on = (status & kDriveOffBit) == 0;
    const int k = status & kStepMask;
    const float nominal = m_nominal.load();
    m_driveOn.store(on);
    m_actual.store(on ? nominal + static_cast<float>(kNominalStep - k) * m_stepPercent.load() * nominal / 100.0f
                      : 0.0f);
    // Any valid status byte counts as the answer; it is not compared with the command sent.
    m_replyExpected = false;
    m_lastStatus.Start();
    return eVROk;
}

int CVRRawson::ProcessReceivedData()
{
    if (!IsPortOpen())
        return eVRPortNotOpen;
    char block[kMaxReadPerCall];
    int r = eVRBusy;
    // Empties the queue in blocks of up to 256 bytes, so the newest status wins. One block with a
    // valid byte is enough for success, even if a later block holds none.
    for (int n = TakeReceived(block, kMaxReadPerCall); n > 0; n = TakeReceived(block, kMaxReadPerCall)) {
        if (ParseBytes(block, n) == eVROk)
            r = eVROk;
    }
    if (r == eVROk)
        return r;
    // Checked after the queue is read, so an answer already received is taken even when the
    // deadline has passed.
    if (m_replyExpected && m_replyTimer.Elapsed() > kReplyTimeoutMs)
        return eVRContactLost;
    return eVRBusy;
}

void CVRRawson::ClosePort()
{
    CPortThread* port = PortThread();
    // m_closeAsked keeps a second call from asking for another close; EnableVRDriver clears it
    // when a new open begins.
    if (port && (port->IsOpen() || m_opener.IsOpening()) && !m_closeAsked) {
        // Carried out by the port thread after the bytes queued before it,
        // RTS dropped before the close.
        m_opener.Close(port);
        m_closeAsked = true;
    }
    m_step = kStepOpen;
}

// Each call resumes at m_step and runs on through the following steps until one has to wait.
// Success and failure both put m_step back to kStepOpen, so a later enable starts from the
// beginning.
int CVRRawson::EnableVRDriver()
{
    CPortThread* port = PortThread();
    if (!port)
        return eVRInternal;
    int r = eVROk;
    if (m_step == kStepOpen) {
        if (!m_opener.IsOpening()) {
            port->SetHandshake(false);
            m_closeAsked = false;
        }
        r = m_opener.Step(*port, SerialDriver::LineSettings(*port, BAUD9600, PAR_NONE, STOP_1));
        if (r == eVRBusy)
            return r;
        if (r == eVROk)
            m_step = kStepConnect;
    }
    if (r == eVROk && m_step == kStepConnect) {
        // Bytes received earlier must not pass for the answer to the connect command.
        m_rxQueue.Clear();
        m_leadPending = true;
        r = SendCommand(kConnect, "EnableVRDriver()");
        if (r == eVRBusy) {
            m_step = kStepConnecting;
            return r; // the lead byte's pause
        }
        if (r == eVROk)
            m_step = kStepAnswer;
    }
    if (r == eVROk && m_step == kStepConnecting) {
        r = SendWaitingCommand();
        if (r == eVRBusy)
            return r;
        if (r == eVROk)
            m_step = kStepAnswer;
    }
    if (r == eVROk && m_step == kStepAnswer) {
        r = ProcessReceivedData();
        if (r == eVROk) {
            m_step = kStepOpen;
            return eVROk;
        }
        // Silence normally ends the wait after 200 ms, when ProcessReceivedData reports lost
        // contact. Other results, such as a port that is not open, are tolerated until 500 ms
        // after the reply timer started.
        if (r != eVRContactLost) {
            if (m_replyTimer.Elapsed() <= kEnableGiveUpMs)
                return eVRBusy;
            r = eVRContactLost2;
        }
        CProgramLog::Log(eLogWarning, "Rawson: no answer to the connect command");
    }
    if (r != eVROk && r != eVRBusy) {
        // The close is asked for first: with m_closeAsked set, DisableVRDriver sends nothing more
        // and goes straight to ForgetController. The caller still gets the original error.
        ClosePort();
        DisableVRDriver();
    }
    return r;
}

// A target or actual rate of -1 means none, so PollDriver sends nothing until a new target is set,
// and the next command goes behind a lead byte again.
void CVRRawson::ForgetController()
{
    m_step = kStepOpen;
    m_sendTimer.Invalidate();
    m_target.store(-1.0f);
    m_actual.store(-1.0f);
    m_driveOn.store(false);
    m_replyExpected = false;
    m_leadPending = true;
    m_waitingCommand = -1;
}

// Called repeatedly until it stops returning eVRBusy. If a lead byte is due, one call sends it and
// a later one, at least 50 ms on, sends 0x30 and closes. With m_disableAtOnce set, both bytes go
// out in a single call. A failed write does not hold up the close.
int CVRRawson::DisableVRDriver()
{
    const bool atOnce = m_disableAtOnce;
    if (IsPortOpen() && !m_closeAsked) {
        if (m_waitingCommand >= 0) {
            m_waitingCommand = kOff; // the drive is turned off instead
        } else {
            // The drive is turned off once the line has been quiet a moment.
            if (!atOnce && m_sendTimer.IsValid() && m_sendTimer.Elapsed() < kQuietBeforeCloseMs)
                return eVRBusy;
            if (SendCommand(kOff, "DisableVRDriver()") == eVRBusy && !atOnce)
                return eVRBusy; // behind its lead byte
        }
        if (m_waitingCommand >= 0) {
            if (SendWaitingCommand(atOnce) == eVRBusy)
                return eVRBusy;
        }
    }
    // The close follows the "0" out.
    ClosePort();
    ForgetController();
    return eVROk;
}

int CVRRawson::GetPollRate(int* ms)
{
    return Give(ms, static_cast<int>(kPollMs));
}

int CVRRawson::GetTimeoutPeriod(int* ms)
{
    return Give(ms, 1000);
}

// Sends a waiting command first, then reads, then checks for silence; only after that may a new
// command go out, at most one per poll period. The command is repeated even when unchanged, since
// each one brings the status byte that keeps m_lastStatus fresh.
int CVRRawson::PollDriver(int)
{
    int r = SendWaitingCommand();
    if (r != eVROk && r != eVRBusy)
        return r;
    r = ProcessReceivedData();
    if (r == eVRContactLost)
        return r;
    if (!m_lastStatus.IsValid() || m_lastStatus.Elapsed() > kSilenceTimeoutMs) {
        // The controller reports its state after every command: a silent
        // one is gone, even while the command stays the same.
        m_driveOn.store(false);
        m_actual.store(-1.0f);
        return eVRContactLost;
    }
    // A command still waiting behind its lead byte must go out before another is made.
    if (m_pollTimer.Elapsed() < m_pollPeriod.load() || m_waitingCommand >= 0)
        return r;
    m_pollTimer.Restart();
    const float target = m_target.load();
    if (target < 0.0f)
        return r;
    const int sent = SendCommand(CommandFor(target), "PollDriver()");
    // A busy send means only that the lead byte has gone out, so the result of the read is
    // reported instead.
    return sent == eVRBusy ? r : sent;
}

int CVRRawson::GetNumberChannels(int* n)
{
    return Give(n, 1);
}

int CVRRawson::GetChannelMode(int channel, int* mode)
{
    return !mode ? eVRNullPointer : channel != 0 ? eVRNoChannel : Give(mode, 0);
}

int CVRRawson::GetStandardChannelType(int channel, int* type)
{
    return !type ? eVRNullPointer : channel != 0 ? eVRNoChannel : Give(type, 1);
}

int CVRRawson::GetChannelName(int channel, const char** name)
{
    return !name ? eVRNullPointer : channel != 0 ? eVRNoChannel : Give(name, kChannelName);
}

int CVRRawson::GetChannelUnits(int channel, int* code)
{
    return !code ? eVRNullPointer : channel != 0 ? eVRNoChannel : Give(code, 0);
}

// Touches no serial line. Rates at or above kVRNullFloat, infinities and NaN are stored as -1,
// which PollDriver takes as no target.
int CVRRawson::SetChannelTargetRate(int channel, float rate)
{
    if (channel != 0)
        return eVRNoChannel;
    m_target.store(rate >= kVRNullFloat || !std::isfinite(rate) ? -1.0f
                                                                : rate + static_cast<float>(m_rateOffset.load()));
    return eVROk;
}

int CVRRawson::GetChannelRate(int channel, float* value, int kind)
{
    if (!value)
        return eVRNullPointer;
    if (kind == 1)
        return eVRNoValue;
    if (channel != 0)
        return eVRNoChannel;
    // Negative means no reading yet or contact lost; zero is a real reading, with the drive off.
    const float actual = m_actual.load();
    if (actual < 0.0f)
        return eVRNoValue;
    *value = static_cast<float>(CUnitsConverter::RoundToDecimals(actual, 4));
    return eVROk;
}

int CVRRawson::GetNumberBoomSections(int* n)
{
    return Give(n, 1);
}

int CVRRawson::GetBoomSectionState(int section, int* on)
{
    return !on ? eVRNullPointer : section != 0 ? eVRNoSection : Give(on, m_driveOn.load() ? 1 : 0);
}

// The drive is one section, so the active width is the full implement width or zero.
int CVRRawson::GetActiveBoomWidth(float implementWidth, float* width)
{
    return Give(width, m_driveOn.load() ? implementWidth : 0.0f);
}
