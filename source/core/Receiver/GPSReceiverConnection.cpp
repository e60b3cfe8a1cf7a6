// The binary receiver's connection: the break sequence that finds the
// receiver and switches its port to the binary protocol, the receiver's
// identification, the port settings of both ends and the failure boxes.

#include "core/Receiver/GPSReceiver.h"

#include "core/Receiver/KOLPReports.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "utilities/ProgramLog.h"
#include "core/Bus/ReceiverMessages.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

// It is sent whole, but its echo is recognised by the first four characters, "PLAI", because
// FindMark compares no more than that.
const char kModeSwitchText[] = "PLAIN SERIAL MODE OPEN";
// FindMark compares exactly four bytes, so a mark must have at least four characters; a shorter
// one would be read past its end.
const char kProductMark[] = "PROD";
// The maker named in the product text of a device that is not a receiver.
const char kIncompatibleMaker[] = "Ilvar";
// A product text is read once this many bytes follow its "PROD".
const std::size_t kProductTextMinimum = 50;
const int kEchoPauseMs = 100;
const int kPollPauseMs = 50;

// Where the first four characters of the text stand in the buffer; the size
// less three (the last place the text could start in) when nowhere.
std::size_t FindMark(const std::vector<std::uint8_t>& buffer, const char* text, bool& found)
{
    // A buffer shorter than four bytes leaves the loop unentered and gives 0, so a caller that
    // drops the returned count drops nothing.
    std::size_t at = 0;
    found = false;
    for (; at + 4 <= buffer.size(); ++at) {
        if (std::memcmp(buffer.data() + at, text, 4) == 0) {
            found = true;
            break;
        }
    }
    return at;
}

// The receiver's port codes: in and out protocol 2 (binary).
const int kBinaryProtocol = 2;

} // namespace

// The rate and framing are fixed at 9600 baud, 8 data bits and 1 stop bit, while parity and flow
// control differ by stage: none and off for the break, odd and the saved flow control once the
// echo is in. The timeouts come from m_savedPortSettings, so ConnectReceiver has to save the
// port's settings before the break sequence runs.
PortSettings CGPSReceiver::BreakPortSettings(ParityType parity, FlowType flow) const
{
    PortSettings s;
    s.BaudRate = BAUD9600;
    s.DataBits = DATA_8;
    s.Parity = parity;
    s.StopBits = STOP_1;
    s.FlowControl = flow;
    s.Timeout_Sec = m_savedPortSettings.Timeout_Sec;
    s.Timeout_Millisec = m_savedPortSettings.Timeout_Millisec;
    return s;
}

// Without a port thread the settings are dropped silently, so callers need no check of their own.
void CGPSReceiver::ApplyPortSettings(const PortSettings& settings)
{
    QMutexLocker port(&m_portMutex);
    if (m_pPortThread != nullptr)
        m_pPortThread->SetPortSettings(settings);
}

// Runs the break sequence as a state machine: each pass handles one state, and the handler picks
// the next one by storing m_sequenceState. The usual path is break, product text, mode switch,
// echo, receiver information, 38400 baud. A lost answer to the break or the mode switch leads back
// to a new break. A stop request ends the loop between passes, with the result still at eNoDevice.
int CGPSReceiver::SetBreak()
{
    CProgramLog::Log(eLogDetail, "CGPSReceiver::SetBreak() Start");
    if (m_stopFlag.load())
        return eNoDevice;
    SBreakRun run;
    m_sequenceState = eFirstBreakAttempt;
    while (!run.done && !m_stopFlag.load()) {
        switch (m_sequenceState.load()) {
        case eFirstBreakAttempt:
            StartBreakAttempt(run);
            break;
        case eWaitingAfterBreak:
            ReadBreakAnswer(run);
            break;
        case eWaitingForEcho:
            WaitForEcho();
            break;
        case eRequestReceiverInfo:
            SendRequest(0x1F, {}, true, "Request Receiver Info");
            m_sequenceState = eWaitingForReceiverInfo;
            break;
        case eWaitingForReceiverInfo:
            // The request is repeated a bounded number of times: a device that
            // echoes the mode switch but never answers ends as "no device".
            if (ReadReceiverInformation()) {
                PublishReceiverNotice();
                // The information comes before the change of rate because SetReceiverPortSettings
                // picks its command by the machine id read here.
                m_sequenceState = eSwitchingTo38400;
            } else if (!m_stopFlag.load()) {
                // A wait cut short by a stop request is not counted as a missing answer.
                ++run.attempts;
                m_sequenceState = eRequestReceiverInfo;
            }
            break;
        case eSwitchingTo38400:
            SwitchTo38400();
            // The loop ends here, but the state is left at eRequestReceiverInfo for whoever reads
            // m_sequenceState afterwards.
            m_sequenceState = eRequestReceiverInfo;
            run.done = true;
            run.result = eReceiverFound;
            break;
        default:
            CProgramLog::Log(eLogWarning, "Unknown receiver mode %d (Set Break)", m_sequenceState.load());
            PELVAN_ASSERT(false);
            run.done = true;
            break;
        }
        // One budget covers breaks, mode switches and unanswered information requests together, so
        // no mix of them can loop for ever. ReadBreakAnswer also uses this check to end the run,
        // by setting the count past the limit.
        if (run.attempts > kBreakAttempts)
            run.done = true;
    }
    CProgramLog::Log(eLogDetail, "CGPSReceiver::SetBreak() End returning %d", run.result);
    return run.result;
}

// The result goes back to eNoDevice with each break, so a run that uses up its attempts reports no
// device. The stopwatch restarts here because AwaitBreakAnswer measures the wait for the product
// text from this point.
void CGPSReceiver::StartBreakAttempt(SBreakRun& run)
{
    run.result = eNoDevice;
    ++run.attempts;
    m_stopwatch.Restart();
    if (run.attempts == 1)
        CProgramLog::Log(eLogDetail, "eFirstBreakAttempt ");
    {
        // Settings and break go out under one lock, so nobody else who takes m_portMutex can
        // change the port between them.
        QMutexLocker port(&m_portMutex);
        if (m_pPortThread != nullptr) {
            m_pPortThread->SetPortSettings(BreakPortSettings(PAR_NONE, FLOW_OFF));
            m_pPortThread->SendBreak(kBreakDurationMs);
        }
    }
    m_sequenceState = eWaitingAfterBreak;
}

// Looks for a complete product text in the pending bytes and moves it to m_productText. It works
// on a copy and returns false until enough has arrived; what was received from "PROD" on stays
// pending for the next poll.
bool CGPSReceiver::TakeProductText()
{
    QMutexLocker receive(&m_receiveMutex);
    std::vector<std::uint8_t> buffer;
    m_assembler.CopyPending(buffer);
    if (!buffer.empty())
        CProgramLog::Log(eLogDetail, "eWaitingAfterBreak  (bytes available %d)", static_cast<int>(buffer.size()));
    if (buffer.size() <= 10)
        return false;
    bool found = false;
    const std::size_t at = FindMark(buffer, kProductMark, found);
    // Bytes before the mark are dropped. Without a mark the last three bytes stay, since they may
    // be the start of a "PROD" still arriving: of 20 pending bytes, 17 go and 3 remain.
    m_assembler.Consume(at);
    // The copy is cut in the same way, so the size tested next is counted from the "P" of the
    // mark: 51 bytes, mark included, are the least that pass.
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    if (!found || buffer.size() <= kProductTextMinimum)
        return false;
    const auto etx = std::find(buffer.begin(), buffer.end(), KOLP::kETX);
    // The text is long enough but its end has not arrived; it stays pending and the next poll
    // looks again.
    if (etx == buffer.end())
        return false;
    m_productText = QString::fromLatin1(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(etx - buffer.begin()));
    // The byte just before the ETX belongs to the ending, not to the text.
    m_productText.chop(1);
    // Whatever followed the text goes too, so the wait for the echo starts with an empty buffer.
    m_assembler.Clear();
    return true;
}

// Decides from the product text what is connected. The text is split at commas and semicolons and
// the second field is taken as the maker: "PROD,Ilvar;..." gives "PROD" and "Ilvar" and ends the
// search. Any other text, even one with a single field, counts as a receiver and gets the mode
// switch.
void CGPSReceiver::ReadBreakAnswer(SBreakRun& run)
{
    if (TakeProductText()) {
        CProgramLog::Log(eLogDetail, "%s", qPrintable(m_productText));
        const QStringList fields = m_productText.split(QRegularExpression("[,;]"));
        for (const QString& f : fields)
            CProgramLog::Log(eLogDetail, "%s", qPrintable(f));
        if (fields.size() > 1 && fields[1] == QLatin1String(kIncompatibleMaker)) {
            run.result = eIncompatibleDevice;
            m_machineId = kIncompatibleMachineId;
            run.attempts = kBreakAttempts + 1; // no further attempt
            return;
        }
        // A receiver answered: its port goes over to the binary protocol.
        const QByteArray modeSwitch =
            QByteArray(kModeSwitchText) + "\r\n" + QByteArray(16, ' ') + QByteArray(1, '\0');
        {
            // The size is passed along with the data because the message ends in a zero byte that
            // must go out as well: 22 characters of text, 2 for the line end, 16 spaces and the
            // zero make 41 bytes.
            QMutexLocker port(&m_portMutex);
            if (m_pPortThread != nullptr)
                m_pPortThread->Write(modeSwitch.constData(), modeSwitch.size());
        }
        Pause(kEchoPauseMs);
        // The echo gets a full timeout of its own, not what the product text left over.
        m_stopwatch.Restart();
        m_sequenceState = eWaitingForEcho;
        ++run.attempts;
    } else {
        AwaitBreakAnswer();
    }
}

// Shared by the waits for the product text and for the echo: it pauses briefly while time remains,
// then sends the sequence back to a new break. The caller must have restarted the stopwatch when
// its wait began.
void CGPSReceiver::AwaitBreakAnswer()
{
    if (m_stopwatch.Elapsed() > kBreakAnswerTimeoutMs) {
        m_sequenceState = eFirstBreakAttempt;
        m_stopwatch.Restart();
    } else {
        Pause(kPollPauseMs);
    }
}

// Polls once for the echo of the mode switch. When it is there, this end of the line goes to odd
// parity before SetBreak sends the first binary request in its next pass.
void CGPSReceiver::WaitForEcho()
{
    bool found = false;
    {
        QMutexLocker receive(&m_receiveMutex);
        std::vector<std::uint8_t> buffer;
        m_assembler.CopyPending(buffer);
        CProgramLog::Log(eLogDetail, "eWaitingForEcho START %d", static_cast<int>(buffer.size()));
        if (buffer.size() > 4) {
            const std::size_t at = FindMark(buffer, kModeSwitchText, found);
            if (found) {
                CProgramLog::Log(eLogDetail, "eWaitingForEcho echo found");
                m_sequenceState = eRequestReceiverInfo;
                // The byte before the echo stays in front of it.
                if (at > 0)
                    m_assembler.Consume(at - 1);
            }
        }
        // Bytes without the echo are of no use to the binary protocol and are dropped before the
        // next poll.
        if (!found)
            m_assembler.Clear();
        CProgramLog::Log(eLogDetail, "eWaitingForEcho END %d", static_cast<int>(m_assembler.PendingCount()));
    }
    // The port is set after the block above has released m_receiveMutex, so the receive lock is
    // not held while waiting for the port lock.
    if (found)
        ApplyPortSettings(BreakPortSettings(PAR_ODD, m_savedPortSettings.FlowControl));
    else
        AwaitBreakAnswer();
}

// Starts from the port's settings in use, so flow control and timeouts carry over; the saved ones
// stand in when there is no port thread.
void CGPSReceiver::SwitchTo38400()
{
    PortSettings s = m_savedPortSettings;
    {
        QMutexLocker port(&m_portMutex);
        if (m_pPortThread != nullptr)
            s = m_pPortThread->GetPortSettings();
    }
    s.BaudRate = BAUD38400;
    s.DataBits = DATA_8;
    s.Parity = PAR_NONE;
    s.StopBits = STOP_1;
    SetReceiverPortSettings(s, kBinaryProtocol, kBinaryProtocol);
    // This request follows the change of both ends, so it already goes out at 38400 baud, 8 data
    // bits and no parity.
    SendRequest(0x7A, {0x07, 0xFF, 0x01}, true, nullptr);
}

// Waits for report 0x45 and accepts it only if the intact check passes, so the fields below are
// taken from a complete report. On failure the identification read earlier stays as it was.
bool CGPSReceiver::ReadReceiverInformation()
{
    if (!WaitForReport(0x45, 0, kReplyTimeoutMs, KOLP::IsReceiverInformationIntact))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    LogPacket(r, "Receiver Firmware Information");
    const KOLP::SReceiverInformation info = KOLP::ReadReceiverInformation(r);
    m_firmwareVersion = info.firmwareVersion;
    m_machineId = info.machineId;
    m_positionRateCapability = static_cast<std::uint8_t>(info.rateCapability);
    m_productId = info.productId;
    CProgramLog::Log(eLogDetail, "GPS Receiver MachineID = %d 0x%02X  ProductID = %d 0x%02X firmware version %3.2f max ASAP rate %d 0x%02X",
                     m_machineId.load(), m_machineId.load(), m_productId.load(), m_productId.load(), m_firmwareVersion.load(),
                     m_positionRateCapability, m_positionRateCapability);
    {
        QMutexLocker receive(&m_receiveMutex);
        // ModelGroup reads this code to choose the correction commands, so it must be set before
        // any correction is read or written.
        m_pConfigurationInfo->m_ReceiverModel = GetModelCode(m_machineId, m_productId);
    }
    ClearCurrentPacket();
    return true;
}

// Turns port settings into the receiver's codes. A setting without a code is replaced in the
// caller's structure as well: a rate outside the table gives code 7 and sets BaudRate to BAUD9600.
// Both ends therefore end up with the same values when the caller applies the structure to its own
// port.
CGPSReceiver::SReceiverCodes CGPSReceiver::ReceiverCodes(PortSettings& s)
{
    SReceiverCodes c{};
    if (s.StopBits == STOP_2) {
        c.stopBits = 1;
    } else {
        c.stopBits = 0;
        // With five data bits the caller's stop bits are left alone, as serial ports may use one
        // and a half there; the receiver is still given code 0.
        if (s.DataBits != DATA_5)
            s.StopBits = STOP_1;
    }
    switch (s.BaudRate) {
    case BAUD110: c.baud = 1; break;
    case BAUD300: c.baud = 2; break;
    case BAUD600: c.baud = 3; break;
    case BAUD1200: c.baud = 4; break;
    case BAUD2400: c.baud = 5; break;
    case BAUD4800: c.baud = 6; break;
    case BAUD9600: c.baud = 7; break;
    case BAUD19200: c.baud = 8; break;
    case BAUD38400: c.baud = 9; break;
    default: c.baud = 7; s.BaudRate = BAUD9600; break;
    }
    switch (s.DataBits) {
    case DATA_5: c.dataBits = 0; break;
    case DATA_6: c.dataBits = 1; break;
    case DATA_7: c.dataBits = 2; break;
    case DATA_8: c.dataBits = 3; break;
    default: c.dataBits = 3; s.DataBits = DATA_8; break;
    }
    switch (s.Parity) {
    case PAR_NONE: c.parity = 0; break;
    case PAR_ODD: c.parity = 1; break;
    case PAR_EVEN: c.parity = 2; break;
    default: c.parity = 0; s.Parity = PAR_NONE; break;
    }
    return c;
}

// The two's complement of the byte sum in 16 bits, with both ends of the range included. A sum of
// 0x0123 gives 0xFEDD, and the two add up to 0x10000, which is zero in 16 bits.
std::uint16_t CGPSReceiver::ComputeBlockChecksum(const std::uint8_t* bytes, int first, int last)
{
    unsigned sum = 0;
    for (int i = first; i <= last; ++i)
        sum += bytes[i];
    return static_cast<std::uint16_t>((0u - sum) & 0xffff);
}

// Changes the receiver's port first and this end's port last, as the command must still travel at
// the old rate. The receiver is asked for its present configuration, and the command is built from
// that report. A missing report costs one pass of kRequestRetries.
void CGPSReceiver::SetReceiverPortSettings(PortSettings& settings, int inputCode, int outputCode)
{
    const SReceiverCodes c = ReceiverCodes(settings);
    bool handled = false;
    for (int pass = 0; !handled && !m_stopFlag.load() && pass < kRequestRetries; ++pass) {
        // The machine id decides the command: below the limit the whole configuration block goes
        // back with 0x8E, otherwise the short 0xBC command is used.
        if (m_machineId.load() < kOlderFamilyMachineId) {
            SendRequest(0x8E, {0x7B}, true, "Request Rx Config");
            Pause(25);
            // The whole report is copied into the new configuration: it must
            // be long enough.
            if (!WaitForReport(0x8F, 0x7B, kReplyTimeoutMs, [](const std::vector<std::uint8_t>& r) { return r.size() >= 159; }))
                continue;
            const std::vector<std::uint8_t> r = CurrentPacket();
            LogPacket(r, "Receiver Config");
            std::uint8_t* p = m_sendBuffer;
            p[0] = KOLP::kDLE;
            p[1] = 0x8E;
            p[2] = 0x7C;
            // Bytes 29 to 154 of the report become bytes 3 to 128 of the command, so every setting
            // not overwritten below keeps the receiver's present value.
            std::memcpy(p + 3, r.data() + 29, 126);
            // The block of the receiver's second port when the report is
            // about that one.
            const int block = KOLP::DataByte(r, 3) == 1 ? 51 : 43;
            // Input code 2 is written as 1 in this block, while the output code goes in unchanged.
            // For 38400 baud, 8 data bits, no parity and 1 stop bit with both codes 2, the seven
            // bytes are 1, 2, 9, 9, 0, 3, 0.
            p[block] = static_cast<std::uint8_t>(inputCode == kBinaryProtocol ? 1 : inputCode);
            p[block + 1] = static_cast<std::uint8_t>(outputCode);
            p[block + 2] = static_cast<std::uint8_t>(c.baud);
            p[block + 3] = static_cast<std::uint8_t>(c.baud);
            p[block + 4] = static_cast<std::uint8_t>(c.parity);
            p[block + 5] = static_cast<std::uint8_t>(c.dataBits);
            p[block + 6] = static_cast<std::uint8_t>(c.stopBits);
            // Computed after the port block is changed, since it covers the 126 copied bytes
            // including that block. It is stored high byte first.
            const std::uint16_t block16 = ComputeBlockChecksum(p, 3, 128);
            p[129] = static_cast<std::uint8_t>(block16 >> 8);
            p[130] = static_cast<std::uint8_t>(block16 & 0xff);
            p[133] = KOLP::kDLE;
            p[134] = KOLP::kETX;
            // Comes last, once the block checksum and the DLE ETX ending are in place.
            InsertChecksum(p, 135);
            LogBytes(p, 135, "Set Receiver Config");
            SendKOLPPacket(p, 135);
            handled = true;
        } else {
            SendRequest(0xBC, {0xFF}, false, "Request Port Settings (older receivers)");
            Pause(25);
            if (!WaitForReport(0xBC, 0, kReplyTimeoutMs))
                continue;
            const std::vector<std::uint8_t> r = CurrentPacket();
            LogPacket(r, "PORT SETTINGS");
            // Here the data bits come before the parity, the reverse of the block above, and the
            // input code goes in as it is. The port byte is taken from the report.
            const std::uint8_t cmd[14] = {KOLP::kDLE, 0xBC, KOLP::DataByte(r, 2), std::uint8_t(c.baud), std::uint8_t(c.baud),
                                          std::uint8_t(c.dataBits), std::uint8_t(c.parity), std::uint8_t(c.stopBits), 0,
                                          std::uint8_t(inputCode), std::uint8_t(outputCode), 0, KOLP::kDLE, KOLP::kETX};
            LogBytes(cmd, 14, "Configure Port");
            SendKOLPPacket(cmd, 14);
            handled = true;
        }
    }
    // After a stop request this end's port keeps its settings.
    if (m_stopFlag.load())
        return;
    if (!handled)
        CProgramLog::Log(eLogWarning, "GPS receiver did not report its port configuration");
    ClearCurrentPacket();
    // Gives the command time to leave at the old rate before this end changes.
    Pause(50);
    // The settings were already corrected by ReceiverCodes, so this end gets the values the codes
    // stand for.
    ApplyPortSettings(settings);
}

// Only the product id counts. The result feeds ModelGroupOf: product 51 gives model 7, which
// belongs to the HP/XP group. An unlisted product gives 0, which has no correction group.
int CGPSReceiver::GetModelCode(int, int productId)
{
    switch (productId) {
    case 5: case 8: case 10: case 15: case 18: case 20: case 28: case 29: return 1;
    case 11: return 4;
    case 26: return 3;
    case 50: case 52: case 53: case 54: case 55: case 56: return 5;
    case 51: return 7;
    case 102: return 6;
    case 110: case 120: return 10;
    default: return 0;
    }
}

// Asks for the RTK link and passes the value to the NMEA thread. Without a reply in time nothing
// is passed on. It restarts the stopwatch that the break sequence also uses, so the two must not
// overlap.
void CGPSReceiver::QueryRTKLink()
{
    SendRequest(0x69, {0x32, 0x08, 0x00}, true, nullptr);
    // Twenty looks 25 ms apart on the port clock.
    m_stopwatch.Restart();
    while (m_stopwatch.Elapsed() < kRTKLinkReplyTimeoutMs && !m_stopFlag.load()) {
        if (ReceiveKOLPReportPacket(0x89, 0x33)) {
            const std::vector<std::uint8_t> r = CurrentPacket();
            ClearCurrentPacket();
            int value = 0;
            // A short report ends the query without another try, and the NMEA thread is not given
            // a value.
            if (!KOLP::ReadRTKLink(r, value)) {
                CProgramLog::Log(eLogWarning, "RTK link report too short (%d bytes)", static_cast<int>(r.size()));
                return;
            }
            if (m_pNMEA != nullptr)
                m_pNMEA->SetRTKLink(value);
            return;
        }
        Pause(25);
    }
}

// Any result other than the two device failures, such as a receiver found but not configured, gets
// the general heading with the id of the "no device" box.
void CGPSReceiver::ShowFailureBox(int result)
{
    QString port;
    {
        QMutexLocker guard(&m_portMutex);
        port = GetPortLabel(m_pPortThread != nullptr ? m_pPortThread->GetPortNumber() : 0);
    }
    QString heading;
    int id;
    if (result == eIncompatibleDevice) {
        heading = "Incompatible Device is connected to the port " + port;
        id = kIncompatibleDeviceBoxID;
    } else if (result == eNoDevice) {
        heading = "No Device is connected to the port " + port;
        id = kNoDeviceBoxID;
    } else {
        heading = "GPS Configuration failed";
        id = kNoDeviceBoxID;
    }
    SMessageBoxRequest request(2, heading, QString(), QString(), QString(), QString(), 0, -1);
    request.m_nRequestId = id;
    request.m_IdText = QString::number(id);
    Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

// Makes one connection attempt of up to kConnectPasses break runs. Success clears the failure
// count and the backoff; failure counts up, restarts the backoff, shows the box and puts the port
// back.
bool CGPSReceiver::ConnectReceiver()
{
    {
        // The settings must be saved before SetBreak changes them: the break settings borrow from
        // them and the failure path restores them.
        QMutexLocker port(&m_portMutex);
        if (m_pPortThread != nullptr) {
            m_savedPortSettings = m_pPortThread->GetPortSettings();
            m_portSettingsSaved = true;
        }
    }
    int result = eNoDevice;
    for (int n = 0; n < kConnectPasses && !m_stopFlag.load(); ++n) {
        // The pause grows with each pass: 0, 50, 100 ms and so on.
        Pause(n * 50);
        result = SetBreak();
        if (result == eReceiverFound) {
            if (RunConfigurationSequence()) {
                m_connectionFailures = 0;
                m_backoff.Invalidate();
                PublishReceiverNotice();
                return true;
            }
            // A receiver that answers the break but fails its configuration
            // is shown and tried again later, not in a tight loop.
            break;
        }
        // Another break would not turn the device into a receiver, so only "no device" is tried
        // again.
        if (result == eIncompatibleDevice)
            break;
    }
    // A stop request is not a failure: nothing is counted and no box is shown.
    if (m_stopFlag.load())
        return false;
    ++m_connectionFailures;
    // The id read from a receiver that failed its configuration is withdrawn; an incompatible
    // device keeps the id that marks it.
    if (result == eReceiverFound)
        m_machineId = 0;
    m_backoff.Restart();
    ShowFailureBox(result);
    if (m_portSettingsSaved)
        ApplyPortSettings(m_savedPortSettings);
    return false;
}
