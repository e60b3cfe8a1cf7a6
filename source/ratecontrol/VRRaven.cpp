/*
 * Runs the serial dialogue with the rate controller as a chain of short calls, none of which waits
 * for an answer. EnableVRDriver opens the port, sends the request and stays in its answer step
 * until a rate line and a status line have filled in the decimals, the channel count and the
 * sections. PollDriver then sends or parses: received bytes go through ParseBytes to HandleLine,
 * which fixes the model once and hands the line to the handler of its type. The handlers publish
 * into atomics that the getters read, with -1 or a zero count meaning "not known". Targets go the
 * other way, from SetChannelTargetRate into the next rate command. Disabling forgets the model and
 * the counts, so the next enable learns them again.
 */
#include "ratecontrol/VRRaven.h"

#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"

#include <cmath>
#include <cstring>

// code; status bytes in a C1 line; products; section switches; largest rate value
const CVRRaven::SModel CVRRaven::kModels[CVRRaven::kModelCount] = {
    {"035", 2, 1, 3, 9999},  {"120", 2, 1, 3, 9999},  {"111", 2, 1, 6, 9999},   {"036", 2, 1, 7, 9999},
    {"124", 2, 1, 7, 9999},  {"040", 2, 1, 7, 9999},  {"126", 2, 1, 7, 9999},   {"047", 2, 2, 6, 9999},
    {"014", 3, 5, 10, 9999}, {"114", 3, 5, 10, 99999}, {"117", 3, 5, 10, 99999}, {"103", 2, 1, 10, 9999},
    {"048", 2, 1, 2, 9999},  {"123", 2, 1, 3, 9999},  {"164", 3, 3, 10, 9999},  {"???", 2, 1, 10, 9999},
    {"077", 2, 2, 10, 9999},
};

using SerialDriver::Give;

namespace {

// GetChannelName hands out these pointers, so the strings must last as long as the program, as
// literals do.
const char* const kProductNames[CVRRaven::kProducts] = {"Product 1", "Product 2", "Product 3", "Product 4",
                                                        "Product 5"};

// An unknown model code is logged once in the program's run.
std::atomic<bool> s_logUnknownModel{true};

// Compares plain characters, so it ignores the locale and accepts a negative char, which
// std::isdigit does not.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsModel(const char* line, const char* code)
{
    return std::memcmp(line + 2, code, 3) == 0;
}

} // namespace

// Before C++17 a static constexpr array whose address is used, as SendRequest does, also needs
// this definition outside the class.
constexpr const char CVRRaven::kRequest[];

CVRRaven::CVRRaven(CPortThread* port) : CLegacyVRProcessor(port)
{
    // Before C++20 a default-constructed atomic holds no defined value, so the arrays are filled
    // here. -1 stands for "none" because 0 is a real rate.
    for (int i = 0; i < kProducts; ++i) {
        m_target[i].store(-1.0f);
        m_actual[i].store(-1.0f);
        m_multiplier[i].store(-1);
    }
    for (int i = 0; i < kSections; ++i) {
        m_widths[i].store(0);
        m_fractions[i].store(0.0f);
        m_switches[i].store(false);
    }
    m_pollTimer.Start();
    m_lastSendTime.Start();
}

CVRRaven::~CVRRaven()
{
    if (m_enabled.load() || m_retryNow.load()) {
        const int r = DisableVRDriver();
        if (r != eVROk)
            CProgramLog::Log(eLogError, "Failed to disable VR driver, result = %d", r);
        else {
            m_enabled.store(false);
            m_retryNow.store(false);
        }
    }
    // Comes last because DisableVRDriver still needs the port to send the stop command and to ask
    // for the close.
    DetachPort();
}

// The channel count is 0 until a status line has been taken and again after ForgetController, so
// no channel is accepted in between. The kProducts test keeps the array indexes in range whatever
// the model table says.
bool CVRRaven::IsProduct(int channel) const
{
    return channel >= 0 && channel < m_ravenChannels.load() && channel < kProducts;
}

// Null until a line has named a known model. The line handlers use the result unchecked, which
// holds because HandleLine calls them only once a model is set.
const CVRRaven::SModel* CVRRaven::Model() const
{
    const int model = m_model.load();
    return model >= 0 && model < kModelCount ? &kModels[model] : nullptr;
}

// An index out of range reads like a product without a report: -1.
float CVRRaven::GetActualRate(int product) const
{
    return product >= 0 && product < kProducts ? m_actual[product].load() : -1.0f;
}

int CVRRaven::GetMultiplier(int product) const
{
    return product >= 0 && product < kProducts ? m_multiplier[product].load() : -1;
}

bool CVRRaven::Start()
{
    m_pollPeriod.store(kDefaultPollMs);
    StartCycle();
    m_channelReported = false;
    // Without a preferences object the flag is false; the pointer must be tested first.
    m_metricUnits = g_pPreferences && g_pPreferences->m_globalSettingsUnits.Get() == 0;
    m_maxRate.store(1000000.0f);
    m_minRate.store(0.0f);
    return true;
}

bool CVRRaven::Stop()
{
    StopCycle();
    return DisableVRDriver() == eVROk;
}

int CVRRaven::Send(const char* data, int length)
{
    // Held across the null test and the write, so that code taking the same mutex cannot change
    // the port pointer between the two.
    QMutexLocker guard(&m_portMutex);
    if (!m_pPortThread) {
        LOG_ASSERT(m_pPortThread != nullptr);
        return eVRInternal;
    }
    if (!m_pPortThread->Write(data, length))
        return eVRPortFailed;
    // The handshake drops RTS after the send: it is raised again for the
    // controller's answer.
    m_pPortThread->SetRtsAsync(true);
    return eVROk;
}

int CVRRaven::SendRequest()
{
    // kRequestLength counts the terminating NUL, which is sent too. A changed request text must
    // change that constant with it.
    return Send(kRequest, kRequestLength);
}

// Rates go out as integers without a decimal point, scaled by the decimals the controller itself
// used for that product. With a multiplier of 10, a target of 12.34 becomes the field "123".
int CVRRaven::BuildRateCommand(char* out) const
{
    const SModel* model = Model();
    if (!model || model->products <= 0)
        return 0;
    int length = 0;
    auto put = [&](char c) {
        if (length < kCommandSize)
            out[length++] = c;
    };
    for (const char* p = "$R,RC"; *p; ++p)
        put(*p);
    for (int i = 0; i < model->products && i < kProducts; ++i) {
        put(',');
        // The comma is already out, so a skipped product leaves an empty field and the later ones
        // keep their positions. The negated comparison also catches NaN.
        const float target = m_target[i].load();
        if (!(target >= 0.0f) || target >= kVRNullFloat)
            continue; // no target: an empty field
        // A product the last AR line did not report has no decimals known:
        // its rate goes out in whole units.
        const int known = m_multiplier[i].load();
        const int multiplier = known > 0 ? known : 1;
        // Adding 0.5 before the cut to an integer rounds to the nearest step: 12.36 at multiplier
        // 10 gives 124.1, so 124. The limit is compared as a float before the cast, since
        // converting a float too large for a long is undefined.
        const float scaled = target * static_cast<float>(multiplier) + 0.5f;
        const long value = scaled >= static_cast<float>(model->maximum) ? model->maximum : static_cast<long>(scaled);
        bool written = false;
        if (value >= 10000) {
            put(static_cast<char>('0' + (value / 10000) % 10));
            written = true;
        }
        for (long place = 1000; place >= 1; place /= 10) {
            const int digit = static_cast<int>((value / place) % 10);
            // Leading zeros are dropped except for the places the multiplier covers. At multiplier
            // 10 the value 5 is written "05". At multiplier 1 a zero target is still written "0",
            // which keeps it distinct from the empty field of a product without a target.
            if (digit != 0 || written || multiplier >= place) {
                put(static_cast<char>('0' + digit));
                written = true;
            }
        }
    }
    // put drops what does not fit, and this test turns a cut command into an error while keeping
    // room for CR LF. Five products of five digits need 5 + 5 * 6 = 35 characters, well below the
    // limit.
    if (length > kCommandSize - 2)
        return -1;
    out[length++] = '\r';
    out[length++] = '\n';
    return length;
}

int CVRRaven::SendRateCommand()
{
    char command[kCommandSize];
    const int length = BuildRateCommand(command);
    if (length < 0)
        return eVRInternal;
    // No model is recognised yet, so the field count is unknown; sending nothing counts as
    // success.
    if (length == 0)
        return eVROk;
    return Send(command, length);
}

// Having no bytes to take is eVRBusy, not an error. A line split over several calls is kept in
// m_line until its end arrives.
int CVRRaven::ProcessReceivedData()
{
    if (!IsPortOpen())
        return eVRPortNotOpen;
    char block[kMaxReadPerCall];
    const int count = TakeReceived(block, kMaxReadPerCall);
    if (count <= 0)
        return eVRBusy;
    return ParseBytes(block, count);
}

// Without a finished line the result is eVRBusy, otherwise that of the last line handled.
int CVRRaven::ParseBytes(const char* data, int count)
{
    int result = eVRBusy;
    bool handled = false;
    for (int i = 0; i < count; ++i) {
        const char c = data[i];
        // Outside a line, bytes are skipped up to the next '$', which brings the parser back into
        // step after a dropped line. Inside a line a '$' is ordinary data.
        if (!m_collecting) {
            if (c == '$') {
                m_line[0] = c;
                m_lineLength = 1;
                m_collecting = true;
            }
            continue;
        }
        // The length is below kLineSize here, because a full buffer is emptied further down in the
        // same pass. LF is tested first, so a line of exactly kLineSize bytes still counts. The
        // buffer is not NUL-terminated: handlers must go by the length.
        m_line[m_lineLength++] = c;
        if (c == '\n') {
            const int r = HandleLine(m_line, m_lineLength);
            m_lineLength = 0;
            m_collecting = false;
            handled = true;
            result = r;
            if (r != eVROk) {
                m_rxQueue.Clear(); // the rest of the queue goes with it
                break;
            }
        } else if (m_lineLength >= kLineSize) {
            CProgramLog::Log(eLogDetail, "Raven: %d bytes without an end of line dropped", kLineSize);
            m_lineLength = 0;
            m_collecting = false;
            m_rxQueue.Clear();
            result = eVRBadPacket;
            break;
        }
    }
    if (result == eVRBusy && handled)
        return eVROk;
    return result;
}

int CVRRaven::HandleLine(const char* line, int length)
{
    // The length test must come first, as it covers the positions read after it. In "$R035
    // ,AR,12.5" the code is at 2, the type at 7 and the data begins at 10.
    if (length < 10 || line[0] != '$' || line[1] != 'R' || line[6] != ',' || line[9] != ',')
        return eVRBadPacket;
    // The first well-formed line with a known code decides the model, and it stays until
    // ForgetController; later lines do not change it.
    if (m_model.load() < 0) {
        for (int i = 0; i < kModelCount; ++i) {
            if (IsModel(line, kModels[i].code)) {
                m_model.store(i);
                break;
            }
        }
    }
    if (m_model.load() < 0) {
        // exchange returns the old flag and clears it in one step, so two drivers cannot both log.
        if (s_logUnknownModel.exchange(false)) {
            const char code[4] = {line[2], line[3], line[4], '\0'};
            CProgramLog::Log(eLogWarning, "Unknown Raven model number: \"%s\"", code);
        }
        return kUnknownModel;
    }
    // A line of some other type keeps eVROk and so also restarts the silence timer: it shows that
    // the controller is alive.
    int r = eVROk;
    if (line[7] == 'A' && line[8] == 'R')
        r = HandleRates(line, length);
    else if (line[7] == 'C' && line[8] == '1')
        r = HandleStatus(line, length);
    else if (line[7] == 'C' && line[8] == '3')
        r = HandleC3(line, length);
    if (r == eVROk)
        m_lastLine.Restart();
    return r;
}

// Reads the values digit by digit and learns the multiplier from the decimals: "12.5,3.25" gives
// 12.5 with 10 and 3.25 with 100. An empty field counts as 0 with multiplier 1. Results are
// collected locally and published at the end of the line, so a rejected line leaves the former
// rates in place.
int CVRRaven::HandleRates(const char* line, int length)
{
    const SModel& model = *Model();
    // Model 048 reports one value: the first ',' ends the line.
    const bool firstOnly = IsModel(line, "048");
    float values[kProducts] = {};
    int multipliers[kProducts] = {};
    int count = 0;
    float value = 0.0f;
    int multiplier = 1;
    float place = 0.1f;
    bool fraction = false;
    int digits = 0;
    for (int at = 10; at < length; ++at) {
        char c = line[at];
        if (firstOnly && c == ',')
            c = '\r';
        if (IsDigit(c)) {
            const int digit = c - '0';
            if (fraction) {
                value += static_cast<float>(digit) * place;
                place *= 0.1f;
                // Digits past the fifth decimal still add to the value, but the multiplier stops
                // growing.
                if (multiplier < kMaxMultiplier)
                    multiplier *= 10;
            } else {
                value = value * 10.0f + static_cast<float>(digit);
            }
            // Testing for exactly 6 reports a long value once instead of at each further digit.
            if (++digits == 6)
                LOG_ASSERT(digits <= 5); // still taken
        } else if (c == '.') {
            if (fraction)
                LOG_ASSERT(!fraction);
            fraction = true;
        } else if (c == ',' || c == '\r' || c == '\n') {
            // More values than products (or than five) store nothing.
            if (count >= kProducts || (c == ',' && count >= model.products))
                return eVRBadPacket;
            if (!std::isfinite(value))
                return eVRBadPacket; // digits past what a float holds
            values[count] = value;
            multipliers[count] = multiplier;
            ++count;
            if (c != ',') {
                // Products beyond the values in the line go to -1, so an older rate does not
                // linger for them.
                for (int i = 0; i < kProducts; ++i) {
                    m_actual[i].store(i < count ? values[i] : -1.0f);
                    if (i < count)
                        m_multiplier[i].store(multipliers[i]);
                }
                return eVROk;
            }
            value = 0.0f;
            multiplier = 1;
            place = 0.1f;
            fraction = false;
            digits = 0;
        } else {
            CProgramLog::Log(eLogDetail, "Raven: bad character 0x%02X in a rate value",
                             static_cast<unsigned char>(c));
            return eVRInternal;
        }
    }
    return eVRBadPacket; // no end of line
}

// Takes the switches from each accepted status line, but the channel count and section widths only
// while no section count is stored.
int CVRRaven::HandleStatus(const char* line, int length)
{
    const SModel& model = *Model();
    const int status = model.statusBytes;
    // Each status byte is followed by ','.
    if (length < 2 * status + 10)
        return eVRBadPacket;
    for (int k = 0; k < status; ++k) {
        if ((static_cast<unsigned char>(line[10 + 2 * k]) & 0x80) == 0 || line[11 + 2 * k] != ',')
            return eVRBadPacket;
    }
    // Seven switches share a status byte, since bit 7 is the marker checked above. Switch 8 is bit
    // 1 of the second byte, at position 12.
    for (int j = 0; j < model.switches && j < kSections; ++j) {
        const unsigned byte = static_cast<unsigned char>(line[10 + 2 * (j / 7)]);
        m_switches[j].store(((byte >> (j % 7)) & 1u) != 0);
    }
    if (m_sectionCount.load() != 0)
        return eVROk; // the layout is read once after each disable

    m_ravenChannels.store(model.products);
    // Some models send fewer widths than their table row says, and the commas of the whole line
    // tell how many. Two belong to the line head, one follows each status byte and one each width:
    // for 047, 2 + 2 + 3 = 7 means three widths and 2 + 2 + 6 = 10 means six.
    int expected = model.switches;
    int commas = 0;
    for (int i = 0; i < length; ++i)
        commas += line[i] == ',' ? 1 : 0;
    if (IsModel(line, "047")) {
        if (commas == 7)
            expected = 3;
        else if (commas != 10)
            LOG_ASSERT(commas == 7 || commas == 10);
    } else if (IsModel(line, "036") || IsModel(line, "124")) {
        if (commas == 10)
            expected = 6;
        else if (commas != 11)
            LOG_ASSERT(commas == 10 || commas == 11);
    }
    // Keeps the local array in bounds should a table row ever exceed kSections.
    if (expected > kSections)
        expected = kSections;

    int widths[kSections] = {};
    int read = 0;
    int number = 0;
    int digits = 0;
    // Starts behind the status bytes, at position 14 when there are two. What follows the last
    // expected width is not looked at.
    for (int at = 2 * status + 10; at < length && read < expected; ++at) {
        const char c = line[at];
        if (IsDigit(c)) {
            // Five digits keep the number at 99999 or less, so it cannot overflow.
            if (++digits > 5) {
                LOG_ASSERT(digits <= 5);
                return eVRBadPacket;
            }
            number = number * 10 + (c - '0');
        } else if (c == ',') {
            widths[read++] = number;
            number = 0;
            digits = 0;
        } else {
            CProgramLog::Log(eLogDetail, "Raven: %s in the section widths",
                             c == '\r' || c == '\n' ? "too few widths" : "bad character");
            return eVRInternal;
        }
    }
    if (read < expected)
        return eVRInternal;

    // The sections are the non-zero widths from the start of the list. 20, 30, 50, 0, 0 gives
    // three sections with a total of 100 and fractions 0.2, 0.3 and 0.5.
    int sections = 0;
    long total = 0;
    for (int j = 0; j < expected; ++j) {
        if (widths[j] == 0)
            continue;
        // The two counters differ only after a zero width was skipped; the widths from here on are
        // ignored.
        if (sections != j) {
            LOG_ASSERT(!"a section width after a zero width");
            break;
        }
        total += widths[j];
        ++sections;
    }
    for (int j = 0; j < kSections; ++j) {
        const int width = j < sections ? widths[j] : 0;
        m_widths[j].store(width);
        // The test of the total avoids a division by zero when no section has a width.
        m_fractions[j].store(total > 0 && j < sections ? static_cast<float>(width) / static_cast<float>(total) : 0.0f);
    }
    // Stored last, because the getters test this count before they read the fractions. If it is 0,
    // the next status line reads the layout again and enabling goes on waiting.
    m_sectionCount.store(sections);
    return eVROk;
}

int CVRRaven::HandleC3(const char* line, int length) const
{
    // Its values (one per product after the first products + 1 fields) are
    // not used: only the form is checked.
    const int products = Model()->products;
    // The two commas of the line head count too, so a model with five products needs at least 11
    // separators.
    int separators = 0;
    for (int i = 0; i < length; ++i)
        separators += line[i] == ',' || line[i] == '\r' ? 1 : 0;
    return separators >= 2 * products + 1 ? eVROk : eVRBadPacket;
}

// Also ends an opening still under way. m_closeAsked prevents a second request, and the step goes
// back to the start so that the next enable opens the port again.
void CVRRaven::ClosePort()
{
    CPortThread* port = PortThread();
    if (port && (port->IsOpen() || m_opener.IsOpening()) && !m_closeAsked) {
        // Carried out by the port thread after the bytes queued before it.
        m_opener.Close(port);
        m_closeAsked = true;
    }
    if (port)
        port->SetHandshake(false);
    m_step = kStepOpen;
}

// Meant to be called again while it answers eVRBusy; m_step remembers the place. A step that
// succeeds falls through to the next one in the same call.
int CVRRaven::EnableVRDriver()
{
    CPortThread* port = PortThread();
    if (!port)
        return eVRInternal;
    int r = eVROk;
    if (m_step == kStepOpen) {
        // Done once per opening, before the first Step. Clearing m_closeAsked lets ClosePort close
        // the port opened now.
        if (!m_opener.IsOpening()) {
            port->SetHandshake(true);
            m_closeAsked = false;
        }
        PortSettings settings = SerialDriver::LineSettings(*port, BAUD9600, PAR_NONE, STOP_2);
        settings.DataBits = port->GetPortSettings().DataBits; // as the port has them
        r = m_opener.Step(*port, settings);
        if (r == eVRBusy)
            return r; // the port thread opens it meanwhile
        if (r == eVROk)
            m_step = kStepRequest;
    }
    if (r == eVROk && m_step == kStepRequest) {
        // Bytes queued before the request must not pass for its answer.
        m_rxQueue.Clear();
        r = SendRequest();
        if (r == eVROk) {
            m_answerTimer.Start();
            m_step = kStepAnswer;
        }
    }
    if (r == eVROk && m_step == kStepAnswer) {
        r = ProcessReceivedData();
        // Success is judged by the stored values, not by r: the multiplier comes from a rate line,
        // the two counts from a status line, in either order and possibly in different calls. A
        // single bad line therefore does not end the attempt before the time is up.
        if (m_multiplier[0].load() > 0 && m_ravenChannels.load() != 0 && m_sectionCount.load() != 0) {
            m_step = kStepOpen;
            // The first poll sends the rate command, and the silence timer counts from now rather
            // than from an earlier line.
            m_sendRates = true;
            m_lastLine.Restart();
            return eVROk;
        }
        if (r == kUnknownModel) {
            // No line of this controller can be read: no use waiting.
        } else if (m_answerTimer.Elapsed() < kAnswerTimeoutMs) {
            return eVRBusy;
        } else {
            CProgramLog::Log(eLogError, "Raven not enabled. Decimalshift = %i, Channels = %i, Boomsections = %i",
                             m_multiplier[0].load(), m_ravenChannels.load(), m_sectionCount.load());
            r = eVRContactLost;
        }
    }
    // Any failed step undoes the whole attempt, so the next call starts with a fresh opening.
    if (r != eVROk && r != eVRBusy) {
        ClosePort();
        ForgetController();
    }
    return r;
}

// Clearing the model and the section count lets the next lines set them anew, even for another
// model. The widths and fractions may stay, since a section count of 0 hides them. Targets are
// dropped too and must be set again after an enable.
void CVRRaven::ForgetController()
{
    for (int i = 0; i < kProducts; ++i) {
        m_actual[i].store(-1.0f);
        m_target[i].store(-1.0f);
        m_multiplier[i].store(-1);
    }
    m_ravenChannels.store(0);
    m_sectionCount.store(0);
    m_model.store(-1);
    for (int i = 0; i < kSections; ++i)
        m_switches[i].store(false);
}

int CVRRaven::DisableVRDriver()
{
    for (int i = 0; i < kProducts; ++i)
        m_actual[i].store(-1.0f);
    if (IsPortOpen() && !m_closeAsked) {
        // The controller is told to stop applying before the line closes;
        // the close follows the command out.
        for (int i = 0; i < kProducts; ++i) {
            // Products without a target keep their empty field; the others are sent a zero.
            if (m_target[i].load() >= 0.0f)
                m_target[i].store(0.0f);
        }
        // Needs the model and the multipliers, so it must run before ForgetController. Its result
        // is not used: the port is closed even if the send fails.
        SendRateCommand();
    }
    ClosePort();
    ForgetController();
    return eVROk;
}

int CVRRaven::GetPollRate(int* ms)
{
    return Give(ms, static_cast<int>(kPollMs));
}

int CVRRaven::GetTimeoutPeriod(int* ms)
{
    return Give(ms, 1000);
}

// Between two sends a call only reads and parses; when the period is over it sends one message and
// leaves the input for the next call. At a period of 100 ms each of the two messages goes out
// every 200 ms.
int CVRRaven::PollDriver(int)
{
    if (m_lastLine.Elapsed() > kSilenceTimeoutMs) {
        // The silent controller's last report no longer holds.
        for (int i = 0; i < kProducts; ++i)
            m_actual[i].store(-1.0f);
        for (int i = 0; i < kSections; ++i)
            m_switches[i].store(false);
        return eVRContactLost;
    }
    if (m_pollTimer.Elapsed() < m_pollPeriod.load())
        return ProcessReceivedData();
    m_pollTimer.Restart();
    const bool rates = m_sendRates;
    // Flipped before the send, so after a failure the other message is still next.
    m_sendRates = !m_sendRates;
    return rates ? SendRateCommand() : SendRequest();
}

int CVRRaven::GetNumberChannels(int* n)
{
    return Give(n, m_ravenChannels.load());
}

int CVRRaven::GetChannelMode(int channel, int* mode)
{
    return !mode ? eVRNullPointer : !IsProduct(channel) ? eVRNoChannel : Give(mode, 0);
}

int CVRRaven::GetStandardChannelType(int channel, int* type)
{
    // Types count from 1: the first product is type 1.
    return !type ? eVRNullPointer : !IsProduct(channel) ? eVRNoChannel : Give(type, channel + 1);
}

int CVRRaven::GetChannelName(int channel, const char** name)
{
    return !name ? eVRNullPointer : !IsProduct(channel) ? eVRNoChannel : Give(name, kProductNames[channel]);
}

int CVRRaven::GetChannelUnits(int channel, int* code)
{
    return !code ? eVRNullPointer : !IsProduct(channel) ? eVRNoChannel : Give(code, 0);
}

// Nothing is sent here; the next rate command carries the value. NaN, infinity and kVRNullFloat or
// more clear the target to -1, which gives an empty field. Before a status line has set the
// channel count the call is refused.
int CVRRaven::SetChannelTargetRate(int channel, float rate)
{
    if (!IsProduct(channel))
        return eVRNoChannel;
    const float target =
        rate >= kVRNullFloat || !std::isfinite(rate) ? -1.0f : rate + static_cast<float>(m_rateOffset.load());
    m_target[channel].store(target);
    return eVROk;
}

int CVRRaven::GetChannelRate(int channel, float* value, int kind)
{
    if (!value)
        return eVRNullPointer;
    // Kind 1 has no value here whatever the channel; the other kinds give the actual rate.
    if (kind == 1)
        return eVRNoValue;
    if (!IsProduct(channel))
        return eVRNoChannel;
    const float actual = m_actual[channel].load();
    if (actual < 0.0f)
        return eVRNoValue;
    *value = actual;
    return eVROk;
}

int CVRRaven::GetNumberBoomSections(int* n)
{
    if (!n)
        return eVRNullPointer;
    const int count = m_sectionCount.load();
    // Zero means that no layout has been read yet, and the caller's variable is left as it was.
    if (count == 0)
        return eVRNoValue2;
    *n = count;
    return eVROk;
}

int CVRRaven::GetBoomSectionWidth(int section, float* width)
{
    if (!width)
        return eVRNullPointer;
    if (section < 0 || section >= m_sectionCount.load())
        return eVRNoSection;
    // The width is a share of the whole boom, not a length: 30 out of 100 gives 0.3.
    return Give(width, m_fractions[section].load());
}

int CVRRaven::GetBoomSectionState(int section, int* on)
{
    if (!on)
        return eVRNullPointer;
    if (section < 0 || section >= m_sectionCount.load())
        return eVRNoSection;
    return Give(on, m_switches[section].load() ? 1 : 0);
}

// Measures from the first switched-on section to the last, counting switched-off ones between
// them. With fractions 0.2, 0.3 and 0.5 and a width of 10, the outer two alone give 10 and the
// middle one alone gives 3.
int CVRRaven::GetActiveBoomWidth(float implementWidth, float* width)
{
    if (!width)
        return eVRNullPointer;
    const int count = m_sectionCount.load();
    if (count == 0)
        return eVRNoValue2;
    int first = -1;
    int last = -1;
    for (int j = 0; j < count; ++j) {
        if (m_switches[j].load()) {
            if (first < 0)
                first = j;
            last = j;
        }
    }
    float span = 0.0f;
    // With no section on, first stays -1; the test stops the loop before that index is used, and
    // the width is 0.
    for (int j = first; first >= 0 && j <= last; ++j)
        span += m_fractions[j].load();
    *width = implementWidth * span;
    return eVROk;
}

// Gives the distance from the middle of the boom to the edge where the first switched-on section
// begins, negative on the side of section 0. With fractions 0.2, 0.3 and 0.5, a width of 10 and
// only the second section on, it is 10 * (0.2 - 0.5) = -3. With no section on it comes to about
// half the width.
int CVRRaven::GetActiveBoomOffset(float implementWidth, float* offset)
{
    if (!offset)
        return eVRNullPointer;
    const int count = m_sectionCount.load();
    if (count == 0)
        return eVRNoValue2;
    float before = 0.0f;
    for (int j = 0; j < count && !m_switches[j].load(); ++j)
        before += m_fractions[j].load();
    *offset = implementWidth * (before - 0.5f);
    return eVROk;
}

int CVRRaven::GetBaudRate(int* baud)
{
    return Give(baud, 9600);
}
