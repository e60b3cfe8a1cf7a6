/*
 * Drives an air cart over a line-based ASCII serial protocol: it enables the link step by step,
 * sends target rates and status requests in turn, and integrates the reported rates into applied
 * amounts. Received bytes go from the queue through ParseQueued and ParseByte to HandlePacket,
 * which updates the state the getters read. EnableVRDriver has to be called repeatedly until it
 * stops returning eVRBusy; after that, PollDriver both sends and parses. Target, current rate and
 * maximum are held in controller units, with -1 for "none", and are converted at the interface.
 * m_stateLock guards the protocol state and is taken again in nested calls.
 */
#include "ratecontrol/VRFlexAir.h"

#include "ratecontrol/SerialDriverSupport.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The index is the product number used throughout; on the wire the rate command carries index + 1.
const char* const kProductNames[CVRFlexAir::kProducts] = {"Main", "Liquid", "Coapplicator", "Supplemental"};
constexpr int kLiquid = 1;

// The id's count range; false for an id the driver does not know.
bool CountRange(int id, int* low, int* high)
{
    struct SRange { int id, low, high; };
    // The count includes the checksum, so id 24 with 10 to 13 means 9 to 12 values. HandlePacket
    // indexes the values without further checks and relies on these limits.
    static constexpr SRange kRanges[] = {{0, 7, 10}, {6, 7, 7},  {9, 3, 10},  {11, 5, 5},  {13, 6, 6},
                                         {16, 9, 9}, {18, 2, 2}, {20, 4, 4}, {24, 10, 13}, {255, 6, 6}};
    for (const SRange& r : kRanges) {
        if (r.id == id) {
            *low = r.low;
            *high = r.high;
            return true;
        }
    }
    return false;
}

// Multiply by this to get from controller units to the interface's, divide to go back: 10 US
// gal/acre of Liquid is 93.54 L/ha, 100 lb/acre of another product is 112.08 kg/ha.
double Factor(int product)
{
    return product == kLiquid ? CVRFlexAir::kLHaPerGalAcre : CVRFlexAir::kKgHaPerLbAcre;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

CVRFlexAir::CVRFlexAir(CPortThread* port) : CLegacyVRProcessor(port)
{
    // Kept out of ResetProducts, so the maxima survive DisableVRDriver. While a maximum is -1,
    // SetChannelTargetRate returns eVRBadPacket for every target, since a stored target is at
    // least 0.
    for (int p = 0; p < kProducts; ++p)
        m_maximum[p] = -1.0f;
    ResetProducts();
}

CVRFlexAir::~CVRFlexAir()
{
    DetachPort();
}

// Puts every product back to "none". The -1 in m_reported and m_amount also tells Integrate to
// start its clocks afresh at the next status, so time spent disabled is not integrated.
void CVRFlexAir::ResetProducts()
{
    for (int p = 0; p < kProducts; ++p) {
        m_current[p] = -1.0f;
        m_target[p] = -1.0f;
        m_available[p] = false;
        m_reported[p] = -1.0f;
        m_amount[p] = -1.0f;
        m_flow[p] = -1.0f;
        m_previous[p] = -1.0f;
        m_lastStep[p] = 0;
    }
}

bool CVRFlexAir::Start()
{
    m_channelReported = false;
    m_maxRate.store(1000000.0f);
    m_minRate.store(0.0f);
    StartCycle();
    return true;
}

bool CVRFlexAir::Stop()
{
    StopCycle();
    return DisableVRDriver() == eVROk;
}

std::uint16_t CVRFlexAir::Checksum(const SPacket& packet)
{
    unsigned sum = packet.id + packet.count;
    // The values are one fewer than the count. The cap keeps the loop inside the record for a
    // packet that did not come through ParseByte, and a count of 0 gives -1, so nothing is added.
    // "$20,4,1,2,3,30" adds up as 20 + 4 + 1 + 2 + 3 = 30.
    const int values = std::min<int>(packet.count - 1, kMaxValues);
    for (int i = 0; i < values; ++i)
        sum += packet.values[i];
    return static_cast<std::uint16_t>(sum);
}

int CVRFlexAir::FormatRateCommand(int product, float target, char* out, int size)
{
    // Main goes out in whole units, the others in tenths. Liquid (product 1) at 12.5 becomes rate
    // 125 and id 2, the sum is 27 + 4 + 2 + 125 + 1 = 159, and the text is "$27,4,2,125,1,159"
    // with a CR.
    double value = static_cast<double>(target) * (product == 0 ? 1.0 : 10.0);
    // Written as a negated comparison so that NaN also becomes 0; with the upper limit below, the
    // conversion to unsigned is always in range.
    if (!(value > 0.0))
        value = 0.0;
    value = std::min(value, 4294967295.0);
    const unsigned rate = static_cast<unsigned>(value) & 0xFFFFu;
    const unsigned id = static_cast<unsigned>(product + 1);
    const unsigned sum = (27u + 4u + id + rate + 1u) & 0xFFFFu;
    const int n = std::snprintf(out, static_cast<std::size_t>(size), "$27,4,%u,%u,1,%u\r", id, rate, sum);
    // A text that did not fit is reported as length 0, which SendRateCommand turns into an error
    // instead of sending a truncated command.
    return n > 0 && n < size ? n : 0;
}

// Receiving.

bool CVRFlexAir::ParseByte(char c, int* result)
{
    // A '$' starts a packet in whatever state the parser is, so a packet that lost its end costs
    // only itself. The fresh record also zeroes the values, to which digits are appended and which
    // stay 0 where none arrive.
    if (c == '$') {
        if (m_parseState != kParseIdle)
            CProgramLog::Log(eLogDetail, "Flex Air packet cut short by the next one");
        m_packet = SPacket();
        m_parseState = kParseId;
        return false;
    }
    const bool digit = IsDigit(c);
    const unsigned d = digit ? static_cast<unsigned>(c - '0') : 0u;
    switch (m_parseState) {
    case kParseIdle:
        return false; // bytes between packets
    case kParseId:
        if (digit) {
            m_packet.id = static_cast<std::uint8_t>(m_packet.id * 10u + d);
            return false;
        }
        if (c == ',') {
            // A new record starts with count 255, so it has to be zeroed before digits are
            // appended to it.
            m_packet.count = 0;
            m_parseState = kParseCount;
            return false;
        }
        break;
    case kParseCount:
        if (digit) {
            m_packet.count = static_cast<std::uint8_t>(m_packet.count * 10u + d);
            return false;
        }
        if (c == ',') {
            // The record holds 20 values: a count outside 2..21 cannot be
            // read into it and the packet is refused whole.
            if (m_packet.count < 2 || m_packet.count > kMaxValues + 1) {
                CProgramLog::Log(eLogWarning, "Flex Air packet %d refused: count %d out of range", m_packet.id,
                                 m_packet.count);
                m_parseState = kParseIdle;
                *result = eVRBadPacket;
                return true;
            }
            m_fieldIndex = 0;
            m_parseState = kParseValues;
            return false;
        }
        break;
    case kParseValues:
        if (digit) {
            std::uint16_t& v = m_packet.values[m_fieldIndex];
            v = static_cast<std::uint16_t>(v * 10u + d);
            return false;
        }
        if (c == ',') {
            // The comma after the last value leads to the checksum. With count 4 the values have
            // indexes 0 to 2, and the comma after index 2 matches 4 == 2 + 2. The count check
            // above keeps the index at 19 or less.
            if (m_packet.count == m_fieldIndex + 2)
                m_parseState = kParseChecksum;
            else
                ++m_fieldIndex;
            return false;
        }
        break;
    case kParseChecksum:
        if (digit) {
            m_packet.checksum = static_cast<std::uint16_t>(m_packet.checksum * 10u + d);
            return false;
        }
        if (c == '\r') {
            // The line counts as alive as soon as a whole packet has ended, even if HandlePacket
            // then rejects it for its count or checksum.
            m_lastPacket.Start();
            m_parseState = kParseIdle;
            *result = HandlePacket(m_packet);
            return true;
        }
        break;
    default:
        break;
    }
    // Anything else inside a packet: the packet is dropped, the bytes after
    // it are searched for the next '$'.
    CProgramLog::Log(eLogDetail, "Flex Air bad byte 0x%02x in packet %d, dropped", static_cast<unsigned char>(c),
                     m_packet.id);
    m_parseState = kParseIdle;
    return false;
}

int CVRFlexAir::ParseQueued(bool* complete)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // Bytes left from earlier calls stay at the front and new ones are appended behind them, only
    // as many as there is room for.
    if (m_pendingLength < kPendingSize)
        m_pendingLength += TakeReceived(m_pending + m_pendingLength, kPendingSize - m_pendingLength);
    int result = eVRBusy;
    bool ended = false;
    int used = 0;
    // Stops at the first packet that ends, so the caller gets one result per packet and
    // EnableVRDriver can react to each reply before the next is taken.
    while (used < m_pendingLength && !ended)
        ended = ParseByte(m_pending[used++], &result);
    // What follows the packet waits for the next call.
    std::memmove(m_pending, m_pending + used, static_cast<std::size_t>(m_pendingLength - used));
    m_pendingLength -= used;
    if (complete)
        *complete = ended;
    return result;
}

int CVRFlexAir::ProcessReceivedData()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    bool complete = false;
    int r = eVRBusy;
    if (IsPortOpen())
        r = ParseQueued(&complete);
    // A finished packet's result, good or bad, goes straight back; the silence check runs only
    // when no packet ended in this call.
    if (complete)
        return r;
    if (m_lastSend.Elapsed() > kSilenceMs || m_lastPacket.Elapsed() > kSilenceMs) {
        // A half-received packet is forgotten with the contact, so bytes arriving later are not
        // joined to it.
        m_parseState = kParseIdle;
        return eVRContactLost;
    }
    return eVRBusy;
}

int CVRFlexAir::HandlePacket(const SPacket& p)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    int low = 0, high = 0;
    if (!CountRange(p.id, &low, &high)) {
        CProgramLog::Log(eLogError, "Flex Air ProcessPacket( %d ) invalid packet received", p.id);
        return 15;
    }
    // The count is checked before the checksum and before any field is read, because the cases
    // below take fixed positions that exist only for these counts.
    if (p.count < low || p.count > high) {
        CProgramLog::Log(eLogDetail, "Flex Air packet %d with count %d dropped", p.id, p.count);
        return eVRBadPacket;
    }
    if (Checksum(p) != p.checksum) {
        CProgramLog::Log(eLogDetail, "Flex Air packet %d checksum %u, expected %u, dropped", p.id, p.checksum,
                         Checksum(p));
        return 7;
    }
    const std::uint16_t* v = p.values;
    switch (p.id) {
    case 0:
        CProgramLog::Log(eLogWarning, "Flex-Air unexpected \"DC2 Status Upload1\" packet received");
        break;
    case 6:
        CProgramLog::Log(eLogInfo, "Flex-Air Calibration high gate cal %7.3f, med gate cal %7.3f, low gate cal %7.3f ",
                         v[0] / 100.0, v[1] / 100.0, v[2] / 100.0);
        CProgramLog::Log(eLogInfo, "Flex-Air Calibration liquid cal %7.3f, coap cal %7.3f, supp cal %7.3f",
                         v[3] / 100.0, v[4] / 100.0, v[5] / 100.0);
        m_calibration = p;
        break;
    case 9:
        TakeLayout(p);
        break;
    case 11:
        for (int i = 0; i < kProducts; ++i)
            m_maximum[i] = static_cast<float>(v[i]) / 10.0f;
        break;
    case 13:
        // A product is fitted only if its bit in the first value is set and its own value after
        // that is not zero.
        for (int i = 0; i < kProducts; ++i)
            m_available[i] = (v[0] & (1u << i)) != 0 && v[i + 1] != 0;
        break;
    case 16:
        // The targets are at the even positions 0, 2, 4 and 6 of the eight values; the odd ones
        // are not used.
        for (int i = 0; i < kProducts; ++i)
            m_target[i] = static_cast<float>(v[2 * i]) / 10.0f;
        break;
    case 24:
        TakeStatus(p);
        break;
    case 255:
        CProgramLog::Log(eLogError,
                         "Flex Air Error Detected Product Available %d, Active %d, last good message %d error type %d",
                         v[0], v[1], v[2], v[3]);
        break;
    default: // 18, 20: nothing to take
        break;
    }
    // Set only for packets that passed every check, which is what lets EnableVRDriver recognise
    // the reply it waits for.
    m_lastPacketId = p.id;
    return eVROk;
}

// Takes the section count and widths in inches and derives each section's share of the boom.
// Widths of 120, 240 and 120 give a total of 480 and shares of 0.25, 0.5 and 0.25. Widths
// announced but not sent read as 0, since the record starts zeroed.
void CVRFlexAir::TakeLayout(const SPacket& p)
{
    int n = p.values[0];
    if (n < 1 || n > kMaxSections)
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "gdwNumberBoomSections >= 1 && gdwNumberBoomSections <= (8)");
    n = std::min(n, kMaxSections);
    m_sectionCount = n;
    m_totalWidth = 0;
    for (int i = 0; i < kMaxSections; ++i) {
        // A section the controller no longer reports has no width.
        m_widths[i] = i < n ? p.values[i + 1] : 0;
        m_totalWidth += m_widths[i];
    }
    for (int i = 0; i < kMaxSections; ++i)
        m_fractions[i] = m_totalWidth == 0 ? 0.0f : static_cast<float>(m_widths[i]) / static_cast<float>(m_totalWidth);
}

void CVRFlexAir::TakeStatus(const SPacket& p)
{
    const int c = p.count;
    for (int i = 0; i < kProducts; ++i)
        m_available[i] = (p.values[0] & (1u << i)) != 0;
    m_current[0] = static_cast<float>(p.values[4]);
    for (int i = 1; i < kProducts; ++i)
        m_current[i] = -1.0f;
    int product = 1;
    // Rates after Main's are sent only for available products, so their positions shift. With
    // count 12 and mask 11 (Main, Liquid, Supplemental), values 5 and 6 belong to Liquid and
    // Supplemental, the switches are value 7 and the master value 8. Count 10 brings no such
    // rates.
    for (int at = 5; at <= c - 6; ++at) {
        while (product < kProducts && !m_available[product])
            ++product;
        if (product >= kProducts)
            break; // more rates than available products
        m_current[product++] = static_cast<float>(p.values[at]) / 10.0f;
    }
    // Switches and master are located from the end of the packet because the number of rates
    // before them varies.
    const unsigned switches = p.values[c - 5];
    for (int i = 0; i < kMaxSections; ++i)
        m_sectionOn[i] = (switches & (1u << i)) != 0;
    m_masterOn = p.values[c - 4] == 1;
    // Comes last because it uses the rates and section states just stored.
    Integrate();
}

// Adds what was applied since the previous status to each product's running amount, in kg or L,
// and works out the flow per minute.
void CVRFlexAir::Integrate()
{
    const qint64 now = PortClock().NowMs();
    if (m_reported[0] < 0.0f || m_amount[0] < 0.0f) {
        // The first status after a start: the clocks start here.
        for (int p = 0; p < kProducts; ++p) {
            m_reported[p] = m_amount[p] = m_flow[p] = 0.0f;
            m_lastStep[p] = now;
        }
        return;
    }
    unsigned inches = 0;
    // Only sections that are on add width here, unlike GetActiveBoomWidth, which also counts the
    // gaps between them.
    for (int i = 0; i < kMaxSections; ++i) {
        if (m_sectionOn[i])
            inches += m_widths[i];
    }
    m_onWidth = static_cast<float>(inches / kInchesPerMetre);
    for (int p = 0; p < kProducts; ++p) {
        const double dt = static_cast<double>(now - m_lastStep[p]);
        double rate = -1.0;
        // A rate below 0.01, including -1 for none, counts as stopped. The first such step after a
        // running one is integrated at half the earlier rate; m_previous then holds the low value,
        // so the next step adds nothing.
        if (m_current[p] >= 0.01f)
            rate = m_current[p];
        else if (m_previous[p] >= 0.01f)
            rate = m_previous[p] / 2.0; // the rate falls away over one step
        const bool amount = rate >= 0.0 && m_onWidth >= 0.01f;
        if (amount && m_speed > 1.0f && dt > 0.0) {
            // Metres per second times milliseconds times metres, brought to hectares. At 5 m/s,
            // 500 ms and 12 m this is 30 square metres or 0.003 ha; 100 lb/acre (112.08 kg/ha)
            // then applies 0.336 kg, a flow of 40.35 kg/min.
            const double area = m_speed * dt * m_onWidth / 1000.0 / 10000.0;
            const double applied = rate * Factor(p) * area;
            m_flow[p] = static_cast<float>(applied / (dt / 1000.0 / 60.0));
            m_amount[p] += static_cast<float>(applied);
        } else {
            m_flow[p] = 0.0f;
        }
        m_previous[p] = m_current[p];
        // Moves on even when nothing was applied, so a stop is not charged to the first step after
        // it.
        m_lastStep[p] = now;
    }
}

// Enabling, polling, sending.

void CVRFlexAir::ClosePortNow()
{
    m_opening.Close(PortThread());
    // The next EnableVRDriver call begins again with opening the port.
    m_enableStep = kStepOpen;
}

// Each call advances the enable as far as it can without waiting: eVRBusy means call again, eVROk
// means enabled, and other results end the attempt. A rejected packet or a silence reported by
// ProcessReceivedData closes the port too.
int CVRFlexAir::EnableVRDriver()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    CPortThread* port = PortThread();
    if (!port)
        return eVRInternal;
    int r = eVROk;
    if (m_enableStep == kStepOpen) {
        port->SetHandshake(false);
        r = m_opening.Begin(*port, SerialDriver::LineSettings(*port, BAUD9600, PAR_NONE, STOP_1));
        if (r == eVRBusy)
            m_enableStep = kStepOpening; // the port thread opens it meanwhile
        else
            CProgramLog::Log(eLogError, "Flex Air VR DRIVER UNABLE TO OPEN COMM PORT");
        return r;
    }
    if (m_enableStep == kStepOpening) {
        r = m_opening.Poll(*port);
        if (r == eVRBusy)
            return r;
        if (r != eVROk) {
            CProgramLog::Log(eLogError, "Flex Air VR DRIVER UNABLE TO OPEN COMM PORT");
        } else {
            // Whatever the line held before it was set up belongs to no reply.
            m_rxQueue.Clear();
            m_pendingLength = 0;
            m_parseState = kParseIdle;
            m_lastSend.Invalidate();
            // The silence limit runs from here, so a controller that never answers ends the enable
            // after kSilenceMs.
            m_lastPacket.Start();
            m_enableStep = kStepRequest;
        }
    }
    if (r == eVROk && m_enableStep == kStepRequest) {
        // Once this is sent, the same call goes on to look for a reply.
        r = SendRequest(12);
        if (r == eVROk)
            m_enableStep = kStepProducts;
    } else if (r == eVROk && (m_enableStep < kStepProducts || m_enableStep > kStepStart)) {
        LOG_ASSERT(!"Flex Air enable step out of range");
        r = eVRInternal;
    }
    if (r == eVROk) {
        r = ProcessReceivedData();
        if (r == eVROk) {
            // The reply each step waits for; any other packet is taken as it comes.
            static constexpr int kAwaited[] = {13, 9, 11, 16, 20};
            static constexpr int kNextRequest[] = {8, 10, 15, 19, 0};
            const int at = m_enableStep - kStepProducts;
            r = eVRBusy;
            // m_lastPacketId may be left from an earlier session, but it is read only after a
            // packet was accepted in this very call, so it names that one.
            if (m_lastPacketId == kAwaited[at]) {
                if (m_enableStep == kStepStart) {
                    m_enableStep = kStepOpen;
                    return eVROk; // enabled
                }
                SendRequest(kNextRequest[at]);
                ++m_enableStep;
            }
        }
    }
    if (r != eVROk && r != eVRBusy)
        ClosePortNow();
    return r;
}

// Clears rates, targets, availability and boom state along with closing the port, so nothing from
// this session is shown as current in the next.
int CVRFlexAir::DisableVRDriver()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    ResetProducts();
    std::fill(std::begin(m_widths), std::end(m_widths), 0);
    std::fill(std::begin(m_fractions), std::end(m_fractions), 0.0f);
    std::fill(std::begin(m_sectionOn), std::end(m_sectionOn), false);
    m_totalWidth = 0;
    m_masterOn = false;
    ClosePortNow();
    return eVROk;
}

int CVRFlexAir::Send(const char* text, int length)
{
    if (!IsPortOpen())
        return eVRInternal;
    {
        // The mutex is held across the check and the write, so the pointer tested is the one used
        // even if the port is detached after IsPortOpen.
        QMutexLocker guard(&m_portMutex);
        if (!m_pPortThread) {
            LOG_ASSERT(m_pPortThread != nullptr);
            return eVRInternal;
        }
        if (!m_pPortThread->Write(text, length))
            return eVRPortFailed;
    }
    // Only a successful write restarts this clock; writes that keep failing for kSilenceMs
    // therefore end as lost contact in ProcessReceivedData.
    m_lastSend.Start();
    return eVROk;
}

int CVRFlexAir::SendRequest(int id)
{
    char text[16];
    const int n = std::snprintf(text, sizeof text, "$%d\r", id);
    return Send(text, n);
}

int CVRFlexAir::SendRateCommand()
{
    const int product = m_lastProductSet;
    // A cleared target stays at -1 and is not sent; PollDriver passes the error on, and its next
    // tick requests the status as usual.
    if (product < 0 || product >= kProducts || m_target[product] < 0.0f)
        return eVRChannelNotConfigured;
    char text[64];
    const int n = FormatRateCommand(product, m_target[product], text, sizeof text);
    return n > 0 ? Send(text, n) : eVRInternal;
}

int CVRFlexAir::PollDriver(int)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // Between ticks the call only parses what came in; a tick only sends, so replies are taken by
    // the calls that follow.
    if (m_pollTimer.Elapsed() < m_pollPeriod.load())
        return ProcessReceivedData();
    m_pollTimer.Restart();
    const bool rate = m_sendRate;
    // Switched before sending, so a failed or refused rate command does not hold back the next
    // status request.
    m_sendRate = !m_sendRate;
    if (rate)
        return SendRateCommand();
    // The length passed below leaves out the string's terminating zero.
    static const char kPoll[] = "$22,0\r";
    return Send(kPoll, static_cast<int>(sizeof kPoll - 1));
}

int CVRFlexAir::SetChannelTargetRate(int channel, float rate)
{
    if (channel < 0 || channel >= kProducts)
        return eVRNoChannel;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // The null rate, infinities and NaN clear the target rather than reaching the conversion.
    if (rate >= kVRNullFloat || !std::isfinite(rate)) {
        m_target[channel] = -1.0f;
        return eVROk;
    }
    // The offset is in interface units, so it is added before the division by the factor. With
    // offset 0, 93.54 L/ha of Liquid is stored as 10 US gal/acre.
    const float value = static_cast<float>(static_cast<double>(rate) + m_rateOffset.load());
    // A negative target is sent as 0 (-1 stands for "none").
    m_target[channel] = std::max(0.0f, static_cast<float>(value / Factor(channel)));
    if (m_maximum[channel] < m_target[channel])
        return eVRBadPacket; // kept, but not sent until a product it fits is set
    m_lastProductSet = channel;
    return eVROk;
}

// The interface's getters.

int CVRFlexAir::GetPollRate(int* ms)
{
    return SerialDriver::Give(ms, static_cast<int>(kPollMs));
}

int CVRFlexAir::GetTimeoutPeriod(int* ms)
{
    return SerialDriver::Give(ms, static_cast<int>(kTimeoutMs));
}

int CVRFlexAir::SetVehicleSpeed(float kmh)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // Stored in metres per second for Integrate: 18 km/h becomes 5.
    m_speed = kmh / 3.6f;
    return eVROk;
}

int CVRFlexAir::GetNumberChannels(int* n)
{
    return SerialDriver::Give(n, static_cast<int>(kProducts));
}

int CVRFlexAir::GetChannelMode(int channel, int* mode)
{
    static constexpr int kModes[kProducts] = {3, 2, 3, 3};
    return SerialDriver::GiveFromTable(channel, kModes, kProducts, mode);
}

int CVRFlexAir::GetStandardChannelType(int channel, int* type)
{
    static constexpr int kTypes[kProducts] = {11, 12, 13, 14};
    return SerialDriver::GiveFromTable(channel, kTypes, kProducts, type);
}

int CVRFlexAir::GetChannelName(int channel, const char** name)
{
    return SerialDriver::GiveFromTable(channel, kProductNames, kProducts, name);
}

int CVRFlexAir::GetChannelUnits(int channel, int* code)
{
    static constexpr int kUnits[kProducts] = {6, 1, 6, 6}; // lb/acre, Liquid US gal/acre
    return SerialDriver::GiveFromTable(channel, kUnits, kProducts, code);
}

// Kind 0 gives the rate per hectare, any other kind the flow per minute. The flow was converted in
// Integrate, so no factor is applied to it here.
int CVRFlexAir::GetChannelRate(int channel, float* value, int kind)
{
    if (!value)
        return eVRNullPointer;
    if (channel < 0 || channel >= kProducts)
        return eVRNoChannel;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_current[channel] < 0.0f)
        return eVRNoValue;
    if (kind == 0) {
        *value = static_cast<float>(m_current[channel] * Factor(channel));
        return eVROk;
    }
    if (m_flow[channel] < 0.0f)
        return eVRNoValue;
    *value = m_flow[channel];
    return eVROk;
}

// Returns the amount applied since the previous call and marks it as reported, so each increment
// is handed out once and a second reader would take away from the first. Before the first status
// it gives 0 with eVRNoValue2.
int CVRFlexAir::GetChannelVolumeIncrement(int channel, float* volume)
{
    if (!volume)
        return eVRNullPointer;
    if (channel < 0 || channel >= kProducts)
        return eVRNoChannel;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_reported[channel] < 0.0f || m_amount[channel] < 0.0f) {
        *volume = 0.0f;
        return eVRNoValue2;
    }
    *volume = m_amount[channel] - m_reported[channel];
    m_reported[channel] = m_amount[channel];
    return eVROk;
}

int CVRFlexAir::GetNumberBoomSections(int* n)
{
    if (!n)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_sectionCount == 0)
        return eVRNoValue2;
    *n = m_sectionCount;
    return eVROk;
}

int CVRFlexAir::GetBoomSectionState(int section, int* on)
{
    if (!on)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_sectionCount == 0)
        return eVRNoValue2;
    if (section < 0 || section >= m_sectionCount)
        return eVRNoSection;
    *on = m_sectionOn[section] ? 1 : 0;
    return eVROk;
}

// Spans from the first to the last section that is on. With shares 0.25, 0.5 and 0.25 and only the
// outer two on, the span is 1.0 and the width the full 480 inches, 12.19 m. With the master off or
// no section on it is 0.
int CVRFlexAir::GetActiveBoomWidth(float, float* width)
{
    if (!width)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_sectionCount == 0)
        return eVRNoValue2;
    float span = 0.0f;
    if (m_masterOn) {
        int first = -1, last = -1;
        for (int i = 0; i < m_sectionCount; ++i) {
            if (m_sectionOn[i]) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        for (int i = first; first >= 0 && i <= last; ++i)
            span += m_fractions[i]; // the off sections between them count
    }
    *width = static_cast<float>(m_totalWidth / kInchesPerMetre) * span;
    return eVROk;
}

// Distance from the boom's centre to the near edge of the first section that is on, negative
// towards section 0. With shares 0.25, 0.5 and 0.25 and the first section off, -0.5 + 0.25 =
// -0.25, times 12.19 m gives -3.05 m.
int CVRFlexAir::GetActiveBoomOffset(float implementWidth, float* offset)
{
    if (!offset)
        return eVRNullPointer;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_sectionCount == 0)
        return eVRNoValue2;
    float x = -0.5f;
    for (int i = 0; i < m_sectionCount && !m_sectionOn[i]; ++i)
        x += m_fractions[i];
    const float total = static_cast<float>(m_totalWidth / kInchesPerMetre);
    *offset = x * (m_totalWidth == 0 ? implementWidth : total);
    return eVROk;
}

int CVRFlexAir::GetBaudRate(int* baud)
{
    return SerialDriver::Give(baud, 9600);
}

// Packet 13 sets this during the enable; every status packet then replaces it from its own mask.
bool CVRFlexAir::IsProductAvailable(int product)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return product >= 0 && product < kProducts && m_available[product];
}

bool CVRFlexAir::IsMasterOn()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_masterOn;
}

float CVRFlexAir::GetMaximumRate(int product)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return product >= 0 && product < kProducts ? m_maximum[product] : -1.0f;
}

// Gives -1 for a product number out of range as well as for no target.
float CVRFlexAir::GetProductTarget(int product)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return product >= 0 && product < kProducts ? m_target[product] : -1.0f;
}

int CVRFlexAir::GetLastProductSet()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_lastProductSet;
}

// Reads kStepOpen after a successful enable as well as after a failed or closed one, so it cannot
// tell whether the driver is enabled.
int CVRFlexAir::GetEnableStep()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_enableStep;
}

// The total in kg or L since the first status after a start; it is -1 before that and again after
// DisableVRDriver.
float CVRFlexAir::GetRunningAmount(int product)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return product >= 0 && product < kProducts ? m_amount[product] : -1.0f;
}

float CVRFlexAir::GetTotalWidthMetres()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return static_cast<float>(m_totalWidth / kInchesPerMetre);
}
