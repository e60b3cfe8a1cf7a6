// The levelling receiver link: its state machine, the identification, the
// application file and port command, the fixes from GSR records and GGA
// altitudes, and the RTK radio with the configuration report and the
// description text.

#include "core/Receiver/Vorbel.h"

#include "utilities/AreEqual.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Guidance/GPSData.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/PelvanApp.h"
#include "utilities/ProgramLog.h"
#include "core/Bus/ReceiverMessages.h"
#include "core/Receiver/TimeSetupDialog.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <QTime>
#include <QtDebug>

#include <cctype>
#include <cstring>

namespace {

bool IsNull(double value)
{
    return value >= kFPLNullDouble;
}

// The two radios and their commands (the data of a DCX packet of type 119).
const char kRadioQRM[] = "QRM900I";
const char kRadioBRV[] = "BRV450I";
const std::uint8_t kRadioReply = 160;
const std::uint8_t kProductQuery = '0';
const std::uint8_t kQRMNetworkQuery = '5';
const std::uint8_t kQRMSetNetworkId = '4';
const std::uint8_t kBRVChannelQuery = 13;
const std::uint8_t kBRVSetChannel = 14;

QString Translate(const char* text)
{
    return QCoreApplication::translate("CVorbel", text);
}

} // namespace

CVorbel::CVorbel(CPortThread* port, int purpose, CGPSConfig* config)
    : CReceiverController(purpose), m_pPortThread(port), m_pConfig(config), m_purpose(purpose)
{
    m_fix.m_DataSource = purpose;
    m_framer.SetListener(&m_gsrParser);
    m_gsrParser.SetListener(this);
    std::memset(m_productCode, 0, sizeof m_productCode);
    RestartStateClock();
    RestartDataClock();
    // Handed to the port last, after the framer, the parser and the clocks are set, because the
    // port thread may call ReceiveData as soon as it knows this object.
    if (m_pPortThread)
        m_pPortThread->SetDataReceiver(this);
}

CVorbel::~CVorbel()
{
    // The port lets go first: once SetDataReceiver returns no block reaches
    // the framers or this object any more. A port already handed to someone
    // else is left alone.
    if (m_pPortThread) {
        CPortDataReceiver* current = m_pPortThread->GetDataReceiver();
        if (current == static_cast<CPortDataReceiver*>(this) || current == &m_framer || current == &m_forwarder
            || current == &m_ggaFramer)
            m_pPortThread->SetDataReceiver(nullptr);
    }
}

// ---------------------------------------------------------------------------
// State machine

void CVorbel::SetState(int state)
{
    // The clock first: whoever sees the new state sees its clock restarted.
    RestartStateClock();
    m_state = state;
}

// Counts one more failed try of the current step. True means the caller may send again; false
// means the link is already backing off, so the caller must not set another state. If kMaxRetries
// were 3, three calls would return true and the fourth would fail, which makes four attempts in
// all.
bool CVorbel::Retry(const char* step)
{
    if (++m_retries > kMaxRetries) {
        const int state = m_state.load();
        // A radio step resumes at the product query, as the receiver itself is configured by then;
        // an earlier step starts over from the identification.
        Fail(step, (state == eAwaitNetworkID || state == eAwaitRadioProduct) ? eAwaitRadioProduct : eStart);
        return false;
    }
    CProgramLog::Log(eLogInfo, "Levelling receiver: %s not confirmed, sending it again (%d of %d)", step, m_retries,
                     kMaxRetries);
    return true;
}

void CVorbel::Fail(const char* step, int resumeState)
{
    ++m_failures;
    CProgramLog::Log(eLogWarning, "Levelling receiver: %s not confirmed after %d attempts, trying again in %d s", step,
                     kMaxRetries + 1, kBackoffMs / 1000);
    m_retries = 0;
    m_resumeState = resumeState;
    SetState(eBackingOff);
    // After the state: whoever sees the box sees the link backing off.
    ShowBox(QStringLiteral("GPS Configuration failed"));
}

void CVorbel::ShowBox(const QString& heading)
{
    SMessageBoxRequest request(2, heading, QString(), QString(), QString(), QString(), 0, -1);
    request.SetID(kMessageBoxID);
    g_Dispatcher.Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
}

int CVorbel::DisplayAlarmState(int alarm)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    // Without an application object an alarm counts as off, so the "!= 1" test in Update still
    // publishes it.
    return app ? app->IsDisplayAlarmActive(alarm) : 0;
}

// Takes the link one step further on each call, judging by flags that the port thread sets and by
// the time since the state clock was restarted. A normal connection runs eStart, eIdentifying,
// eSettling, eAwaitFileAck, eAwaitPortAck, eAwaitRadioProduct, eAwaitNetworkID, eRunning. The step
// from eAwaitRadioProduct to eAwaitNetworkID is made in OnRadioReply, not here.
void CVorbel::Update()
{
    if (m_pPortThread == nullptr)
        return;
    switch (m_state.load()) {
    case eStart: {
        {
            QMutexLocker text(&m_textLock);
            m_identification.Clear();
        }
        // ReceiveData drops its input while this flag is set, so it goes down only after the old
        // text has been cleared; new text then cannot be added to the old.
        m_identified = false;
        m_pPortThread->SetPortSettings(MakePortSettings(9600, 8, 1, 'N'));
        m_pPortThread->SetDataReceiver(this);
        m_pPortThread->SendBreak(250);
        m_mslAltitude = kFPLNullDouble;
        m_retries = 0;
        SetState(eIdentifying);
        break;
    }
    case eIdentifying:
        if (!m_identified.load()) {
            if (StateElapsed() > kIdentifyTimeoutMs)
                SetState(eStart);
            break;
        }
        // Must come before the application file and the port command: the call also takes the
        // receiver's port number into m_receiverPort, which both of them send.
        m_pPortThread->SetPortSettings(GetPortSettingsFromIdentification());
        // The framer is set up while the port does not feed it; handing it
        // to the port (under the port lock) publishes these settings.
        m_framer.Reset();
        m_framer.SetListener(this);
        m_pPortThread->SetDataReceiver(&m_framer);
        SetState(eSettling);
        break;
    case eSettling:
        // Also the re-send of the application file: the clock then runs from
        // the last send, so a refusal is answered after the settling time.
        if (StateElapsed() <= kSettleMs)
            break;
        // The state goes first, since OnDCXAcknowledge ignores an answer in eSettling. The clock
        // is restarted after the send, so the timeout does not include the time spent writing.
        m_state = eAwaitFileAck;
        SendApplicationFile();
        RestartStateClock();
        break;
    case eAwaitFileAck:
        if (m_fileAcknowledged.load()) {
            if (m_fileFresh) {
                m_fileFresh = false;
                ClearRetries();
            }
            // The line is switched to 115200 before the command is written, so the command and its
            // answer both use the new speed.
            m_pPortThread->SetPortSettings(MakePortSettings(115200, 8, 1, 'N'));
            // The state first: the acknowledgement may come at once.
            SetState(eAwaitPortAck);
            SendPortCommand();
        } else if (m_refused.exchange(false) || StateElapsed() > kFileAckTimeoutMs) {
            // The exchange above has consumed the refusal, so it costs one try only. When the
            // tries are used up, Retry has already set eBackingOff and the state must be left as
            // it is.
            if (Retry("application file"))
                m_state = eSettling;
        }
        break;
    case eAwaitPortAck:
        if (m_portAcknowledged.load()) {
            // The acknowledgement stays valid when a missing network id leads back to this state.
            // m_portFresh is set only by a new send, so such a return does not clear the retries;
            // otherwise the network id would be asked for without end.
            if (m_portFresh) {
                m_portFresh = false;
                ClearRetries();
            }
            RequestRadioInfo();
        } else if (m_refused.exchange(false) || StateElapsed() > kPortAckTimeoutMs) {
            // The port already runs at 115200: only the command goes again,
            // without reopening the port under the receiver's stream.
            if (Retry("port command")) {
                SendPortCommand();
                RestartStateClock();
            }
        }
        break;
    case eAwaitNetworkID:
        // -1 means that no id has come yet. The framers are linked before the port gets
        // m_forwarder, which passes the bytes to both, so DCX packets and NMEA sentences are read
        // from one stream.
        if (m_networkID.load() != -1) {
            m_ggaFramer.SetListener(this);
            m_forwarder.SetReceivers(&m_framer, &m_ggaFramer);
            m_pPortThread->SetDataReceiver(&m_forwarder);
            ClearRetries();
            RestartDataClock();
            SetState(eRunning);
            if (DisplayAlarmState(eAlarmNoGPSPositions) == 1)
                g_Dispatcher.Publish(MakeThreadedMessage<SSetAlarmOffMessage>(eAlarmNoGPSPositions));
        } else if (StateElapsed() > kRadioTimeoutMs) {
            // Going back to eAwaitPortAck, where the acknowledgement still stands, asks for the
            // radio product again at the next Update without repeating the file or the port
            // command.
            if (Retry("radio network id"))
                SetState(eAwaitPortAck);
        }
        break;
    case eAwaitRadioProduct:
        if (StateElapsed() > kRadioTimeoutMs) {
            if (Retry("radio product query"))
                RequestRadioInfo();
        }
        break;
    case eRunning:
        // The data clock is restarted by GSR records and not by GGA sentences, so a stream of
        // altitudes alone still times out.
        if (PortClock().NowMs() - m_lastData.load() > kDataTimeoutMs) {
            if (!TimeSetupDialog::IsActive()) {
                if (DisplayAlarmState(eAlarmNoGPSPositions) != 1)
                    g_Dispatcher.Publish(MakeThreadedMessage<SSetAlarmOnMessage>(eAlarmNoGPSPositions));
                CProgramLog::Log(eLogWarning, "Levelling receiver: no data for %d ms, connecting again", kDataTimeoutMs);
                SetState(eStart);
                m_identified = false;
                g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
            }
            // Restarted with the time setup form open as well: a whole timeout must then pass
            // before the link is judged again.
            RestartDataClock();
        }
        break;
    case eBackingOff:
        if (StateElapsed() > kBackoffMs) {
            if (m_resumeState == eAwaitRadioProduct)
                RequestRadioInfo();
            else
                SetState(eStart);
        }
        break;
    default:
        SetState(eStart);
        break;
    }
}

// ---------------------------------------------------------------------------
// Identification

void CVorbel::ReceiveData(const char* data, int count)
{
    // Takes the raw text that comes before framing starts. After a compatible verdict further
    // bytes are dropped, so the stored text does not change while Update reads the port values
    // from it.
    if (data == nullptr || count <= 0 || m_identified.load())
        return;
    CLevellingIdentification::EVerdict verdict;
    int overlong;
    {
        QMutexLocker text(&m_textLock);
        // The difference gives the overlong texts of this block alone: a count going from 2 to 3
        // leads to a warning, logged after the lock is released.
        const int before = m_identification.OverlongCount();
        verdict = m_identification.Collect(data, count);
        overlong = m_identification.OverlongCount() - before;
    }
    if (overlong > 0)
        CProgramLog::Log(eLogWarning, "Levelling receiver: identification text longer than %d characters, dropped",
                         kIdentificationSize - 1);
    if (verdict == CLevellingIdentification::eCollecting)
        return;
    if (verdict == CLevellingIdentification::eCompatible) {
        m_identified = true;
        g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
        return;
    }
    // m_identified stays false here, so eIdentifying runs into its timeout and the link starts
    // over; the message can come again with the next try.
    const QString message = QCoreApplication::translate("CVorbel", "The connected receiver is not Gradeon compatible.");
    CProgramLog::Log(eLogWarning, "%s", message.toUtf8().constData());
    ShowBox(message);
}

QString CVorbel::GetIdentificationText() const
{
    QMutexLocker text(&m_textLock);
    return m_identification.Text();
}

PortSettings CVorbel::MakePortSettings(int baudRate, int dataBits, int stopBits, char parity)
{
    PortSettings s;
    s.FlowControl = FLOW_OFF;
    s.Timeout_Sec = 0;
    s.Timeout_Millisec = 0;
    // The warning prints the values asked for and then those in force in s. DataBits counts from
    // 5, so 3 stands for 8 bits; Parity is an index into "NOEMS", so 2 prints E.
    if (!ApplyLineValues(s, baudRate, dataBits, parity, stopBits))
        CProgramLog::Log(eLogWarning, "Levelling receiver: serial line %d %d %d %c not valid, used as %d %d %d %c",
                         baudRate, dataBits, stopBits, std::isprint(static_cast<unsigned char>(parity)) ? parity : '?',
                         BaudRateValue(s.BaudRate), 5 + static_cast<int>(s.DataBits), s.StopBits == STOP_2 ? 2 : 1,
                         "NOEMS"[s.Parity]);
    return s;
}

// Falls back to 9600 8N1 when the receiver is not identified or its text lacks a complete port
// description. A port number that is not valid leaves m_receiverPort as it was, while the line
// values of the same text are still used.
PortSettings CVorbel::GetPortSettingsFromIdentification()
{
    const PortSettings fallback = MakePortSettings(9600, 8, 1, 'N');
    if (!m_identified.load())
        return fallback;
    const CLevellingIdentification::SPort port = CLevellingIdentification::PortOf(GetIdentificationText());
    if (!port.complete)
        return fallback;
    if (port.portValid)
        m_receiverPort = port.port;
    else
        CProgramLog::Log(eLogWarning, "Levelling receiver: port number %d not taken", port.port);
    return MakePortSettings(port.baudRate, port.dataBits, port.stopBits, port.parity);
}

// ---------------------------------------------------------------------------
// Configuration

void CVorbel::SendPacket(CDCXPacket& packet)
{
    if (m_pPortThread == nullptr)
        return;
    // Packets come from Update and from the radio replies on the port thread; the lock keeps their
    // bytes from mixing on the line. The checksum is set last, when the content is complete.
    QMutexLocker write(&m_writeLock);
    packet.SetChecksum();
    m_pPortThread->Write(reinterpret_cast<const char*>(packet.GetBytes()), packet.GetSize());
}

void CVorbel::FillApplicationFile()
{
    const std::uint8_t port = static_cast<std::uint8_t>(m_receiverPort.load());
    CAppFile& f = m_appFile;
    f.m_SpecVersion = 3;
    f.m_DeviceType = 0;
    f.m_StartFlag = 1;
    f.m_FactorySettings = (m_pConfig && m_pConfig->GetRestoreDefaultSetting()) ? 1 : 0;

    f.m_FileRecordType = 0;
    std::memcpy(f.m_FileName, "KVD     ", 8);
    const std::uint8_t created[5] = {105, 2, 5, 18, 0};
    std::memcpy(f.m_Created, created, sizeof created);

    f.m_GeneralRecordType = 1;
    const std::uint8_t general[14] = {10, 2, 99, 0, 2, 1, 0, 0, 0, 0, 0, 0, 2, 1};
    std::memcpy(f.m_GeneralSettings, general, sizeof general);
    const float elevationMask = 0.3f;
    // The float goes into the integer fields bit for bit: 0.3f becomes 0x3E99999A. A plain
    // assignment would convert it to 0.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &elevationMask, sizeof bits);
    f.m_GeneralValue1 = bits;
    f.m_GeneralValue2 = bits;

    const bool rtk = m_pConfig && m_pConfig->GetSelectedCorrectionType() == eCorrectionRTK;
    f.m_SerialPorts[0] = {2, 1, 7, 0, 0};
    f.m_SerialPorts[1] = {2, 2, rtk ? 7 : 4, 0, 0};

    const int outputs[7][2] = {{2, 1}, {2, 2}, {2, 8}, {3, 9}, {3, 12}, {3, 16}, {3, 28}};
    // One record for each pair: the first, {2, 1}, becomes {7, 10, port, 2, 0, 1, 0}.
    for (int i = 0; i < 7; ++i)
        f.m_Outputs[i] = {7, 10, port, outputs[i][0], 0, outputs[i][1], 0};
    f.m_ShortOutputs[0] = {7, 11, port, 3, 0};
    f.m_ShortOutputs[1] = {7, 6, port, 3, 0};

    f.m_RecordAType = 9;
    f.m_RecordA[0] = 2;
    f.m_RecordA[1] = 1;

    f.m_RecordBType = 22;
    f.m_RecordBValue = 3;
    const std::uint8_t b4[4] = {1, 0, 1, 0};
    const std::uint8_t b19[19] = {1, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1};
    std::memcpy(f.m_RecordB4, b4, sizeof b4);
    std::memcpy(f.m_RecordB19, b19, sizeof b19);

    f.m_RecordCType = 23;
    std::memset(f.m_RecordC, 0, sizeof f.m_RecordC);
    f.m_RecordDType = 38;
    f.m_RecordD[0] = 0;
    f.m_RecordD[1] = 0;
}

void CVorbel::SendApplicationFile()
{
    // Cleared before the packet goes out, because the answer may arrive on the port thread during
    // the write. An answer left from an earlier send is wiped at the same time.
    m_fileAcknowledged = false;
    m_refused = false;
    m_fileFresh = true;
    FillApplicationFile();
    std::unique_ptr<CDCXPacket> packet = m_appFile.toDCx();
    // When toDCx gives no packet nothing is sent; the acknowledgement timeout then counts the try
    // like any other.
    if (packet)
        SendPacket(*packet);
}

void CVorbel::SendPortCommand()
{
    m_portAcknowledged = false;
    m_refused = false;
    m_portFresh = true;
    CDCXPacket packet(2);
    std::uint8_t* bytes = packet.GetBytes();
    bytes[2] = kPortCommandType;
    // The port number plus one in the low seven bits, with the top bit set: port 2 gives 3 and so
    // 0x83, port 127 wraps to 0x80.
    bytes[4] = static_cast<std::uint8_t>(((m_receiverPort.load() + 1) & 0x7f) | 0x80);
    bytes[5] = kPortCommandType;
    SendPacket(packet);
}

// The flag does not say which packet it answers, so the current state decides: in eAwaitFileAck it
// belongs to the file, in eAwaitPortAck to the port command. In other states, as while the radio
// is queried, it is ignored.
void CVorbel::OnDCXAcknowledge(int flag, CDCXFramer*)
{
    const int state = m_state.load();
    if (state != eAwaitFileAck && state != eAwaitPortAck)
        return;
    if (flag == 0) {
        // A refusal: the step is sent again by the state machine.
        m_refused = true;
        return;
    }
    if (state == eAwaitFileAck)
        m_fileAcknowledged = true;
    else
        m_portAcknowledged = true;
}

// ---------------------------------------------------------------------------
// Data path

void CVorbel::OnDCXPacket(const CDCXPacket& packet, CDCXFramer* framer)
{
    const int type = packet.GetType();
    // The parser returns the records it finds through OnGSRRecord, as the constructor made this
    // object its listener.
    if (type == kGSRPacketType)
        m_gsrParser.OnDCXPacket(packet, framer);
    else if (type == kRadioPacketType)
        OnRadioReply(packet);
    else
        CProgramLog::Log(eLogDebug, "Levelling receiver: DCX packet of unknown type %d", type);
}

void CVorbel::PublishFix()
{
    // Zero is skipped when the counter wraps, so no published fix carries it.
    if (++m_fix.m_FixCounter == 0)
        m_fix.m_FixCounter = 1;
    m_fix.m_DataSource = m_purpose;
    g_Dispatcher.Publish(MakeThreadedMessage<SGPSDataMessage>(m_fix));
}

// Gathers one fix from several records and publishes it when a velocity record arrives. Values
// that come after that record go out with the next fix, and a value that does not come keeps its
// last state.
void CVorbel::OnGSRRecord(const CGSRRecord& record, CGSRParser*)
{
    RestartDataClock();
    const double msl = m_mslAltitude.load();
    switch (record.GetType()) {
    case CGSRRecord::ePositionTime: {
        int quality = record.GetQualityCode();
        // Without a sea-level altitude the height below stays ellipsoidal, so the fix is marked as
        // quality 0 whatever the receiver reports.
        if (IsNull(msl))
            quality = 0;
        m_fix.m_GPSQuality = quality;
        m_fix.m_NMEAQuality = GGAQualityFromQualityCode(quality);
        m_fix.m_NumSatellites = record.GetSatelliteCount();
        const QDateTime when = record.GetGPSDateTime();
        // Seconds since midnight, with the date left out: 01:00:00.500 gives 3600.5. An invalid
        // time keeps the previous one.
        if (when.isValid())
            m_fix.m_Time = QTime(0, 0).msecsTo(when.time()) / 1000.0;
        break;
    }
    case CGSRRecord::eLatLongHeight: {
        double height = record.GetHeight();
        // The receiver's height is brought to sea level and then lowered by the antenna offset:
        // 130.0 with a separation of 30.0 gives 100.0, and an offset of 3.0 leaves 97.0. The
        // sentence's altitude, say 100.2, serves as a check within 0.5 and does not replace the
        // height.
        if (!IsNull(msl)) {
            height -= m_fix.m_GeoidSeparation;
            if (!AreEqual(height, msl, 0.5))
                CProgramLog(__LINE__, "source/core/Receiver/Vorbel")
                    .LogAndAssert("MSL height differs from geoidal height by %.2fm", msl - height);
            height -= m_antennaHeightOffset;
        }
        m_fix.m_Position = CPosition(LLAPoint{record.GetLatitude(), record.GetLongitude(), height},
                                     FPL_ltp_origin_is_set());
        break;
    }
    case CGSRRecord::eVelocity:
        // Speed and heading of a record whose velocity is not valid are
        // unknown, not zero.
        if (record.IsVelocityValid()) {
            m_fix.m_Speed = record.GetSpeedKmh();
            m_fix.m_Heading = record.GetHeading();
        } else {
            m_fix.m_Speed = kFPLNullDouble;
            m_fix.m_Heading = kFPLNullDouble;
        }
        PublishFix();
        break;
    case CGSRRecord::eDOP:
        m_fix.m_PDOP = record.GetPDOP();
        m_fix.m_HDOP = record.GetHDOP();
        m_fix.m_VDOP = record.GetVDOP();
        break;
    case CGSRRecord::ePositionSigma:
        m_fix.m_VerticalSigma = record.GetSigmaUp();
        break;
    case CGSRRecord::eLevel:
        m_fix.m_Percentage = record.GetPercent();
        break;
    default:
        break;
    }
}

// Publishes nothing itself: the altitude, geoid separation and correction age of a GGA sentence,
// its fields 9, 11 and 13, are kept for the fixes that OnGSRRecord builds.
void CVorbel::OnNMEASentence(const CNMEAPacket& packet)
{
    char field[32];
    // An empty altitude is no altitude: the fixes keep the ellipsoid height
    // and quality 0 until a sentence gives one.
    if (packet.GetField(9, field, sizeof field) > 0)
        m_mslAltitude = static_cast<double>(packet.GetFieldAsFloat(9));
    else
        m_mslAltitude = kFPLNullDouble;
    m_fix.m_GeoidSeparation = packet.GetFieldAsFloat(11);
    // An empty age means no corrections, not fresh ones.
    if (packet.GetField(13, field, sizeof field) > 0)
        m_fix.m_CorrectionAge = packet.GetFieldAsFloat(13);
    else
        m_fix.m_CorrectionAge = kFPLNullDouble;
}

// Translates to the quality digit of a GGA sentence, where 1 is a plain fix, 2 differential, 4
// fixed RTK and 5 float RTK. Codes not listed, including the 0 set for a missing altitude, give 0,
// no fix.
int CVorbel::GGAQualityFromQualityCode(int qualityCode)
{
    switch (qualityCode) {
    case 2: return 4;
    case 5: return 2;
    case 6: return 5;
    case 11: return 1;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// The radio, the configuration report and the description

QString CVorbel::GetRadioProductCode() const
{
    QMutexLocker text(&m_textLock);
    return QString::fromLatin1(m_productCode);
}

// The data starts at byte 4, behind the header, and byte 2 holds the packet type; SendPacket adds
// the checksum.
void CVorbel::SendRadioPacket(const std::uint8_t* data, int count)
{
    CDCXPacket packet(count);
    std::uint8_t* bytes = packet.GetBytes();
    bytes[2] = kRadioPacketType;
    std::memcpy(bytes + 4, data, static_cast<std::size_t>(count));
    SendPacket(packet);
}

void CVorbel::RequestRadioInfo()
{
    // The state first: the reply (on the port thread) may come at once.
    SetState(eAwaitRadioProduct);
    const std::uint8_t query[] = {kProductQuery};
    SendRadioPacket(query, 1);
}

// A product code that matches neither radio sends no query. The state still changes, so the
// timeout leads through Retry back to the product query.
void CVorbel::RequestNetworkID()
{
    SetState(eAwaitNetworkID);
    const QString code = GetRadioProductCode();
    if (code == QLatin1String(kRadioQRM)) {
        const std::uint8_t query[] = {kQRMNetworkQuery};
        SendRadioPacket(query, 1);
    } else if (code == QLatin1String(kRadioBRV)) {
        const std::uint8_t query[] = {kBRVChannelQuery};
        SendRadioPacket(query, 1);
    }
}

void CVorbel::SetRTKNetworkID(int id)
{
    const QString code = GetRadioProductCode();
    // Only ids the radios know are written; any other only asks for the
    // radio's current one.
    if (id < 1 || id > 250) {
        CProgramLog::Log(eLogWarning, "Levelling receiver: network id %d not written to the radio", id);
    } else if (code == QLatin1String(kRadioQRM)) {
        const std::uint8_t command[] = {kQRMSetNetworkId, static_cast<std::uint8_t>(id), 1};
        SendRadioPacket(command, 3);
    } else if (code == QLatin1String(kRadioBRV)) {
        // The BRV450I counts its channels from 0: id 5 is sent as 4, and OnRadioReply adds the 1
        // back.
        const std::uint8_t command[] = {kBRVSetChannel, static_cast<std::uint8_t>(id - 1)};
        SendRadioPacket(command, 2);
    }
    // Asking after the write makes the radio's answer, not the value sent, the known id. Called
    // while running, this leaves eRunning until the next Update, which goes back at once when an
    // id is already known.
    RequestNetworkID();
}

// A reply carries kRadioReply, then the query it answers, then the value. A network id is stored
// and reported in whatever state it arrives; the state matters only for the product code, which is
// parsed while eAwaitRadioProduct waits for it.
void CVorbel::OnRadioReply(const CDCXPacket& packet)
{
    const std::uint8_t* data = packet.GetData();
    const int length = packet.GetDataLength();
    if (data == nullptr || length < 1 || data[0] != kRadioReply)
        return;
    // The BRV450I answers with its channel less one.
    const bool networkReply = length >= 2 && (data[1] == kQRMNetworkQuery || data[1] == kBRVChannelQuery);
    if (length >= 3 && networkReply) {
        const int id = data[2] + (data[1] == kBRVChannelQuery ? 1 : 0);
        m_networkID = id;
        CProgramLog::Log(eLogInfo, "Levelling receiver: radio network id %d", id);
        CGPSConfig::SetRTKNetworkID(id);
        PublishConfigurationInfo();
    } else if (length == 2 && networkReply) {
        CProgramLog::Log(eLogWarning, "Levelling receiver: network id reply without its id");
    }
    if (m_state.load() == eAwaitRadioProduct) {
        ParseRadioProduct(packet);
        const int systemID = CGPSConfig::GetRTKNetworkID();
        // A valid stored id is written to the radio; otherwise the radio is only asked, and its
        // answer becomes the stored id. Both ways move the link on to eAwaitNetworkID.
        if (systemID < 1 || systemID > 250)
            RequestNetworkID();
        else
            SetRTKNetworkID(systemID);
    }
}

void CVorbel::ParseRadioProduct(const CDCXPacket& packet)
{
    bool cut = false;
    // Guards m_productCode against GetRadioProductCode on another thread, and is released by hand
    // so that readers do not wait for the log.
    QMutexLocker lock(&m_textLock);
    CLevellingIdentification::ParseRadioProduct(packet.GetData(), packet.GetDataLength(), m_productCode, &cut);
    lock.unlock();
    if (cut)
        CProgramLog::Log(eLogWarning, "Levelling receiver: radio product code cut to %d characters", kProductCodeSize - 1);
}

SGPSConfigurationInfo CVorbel::ConfigurationInfo() const
{
    SGPSConfigurationInfo info;
    info.m_ReceiverModel = kReceiverModel;
    info.m_SelectedCorrectionType = eCorrectionRTK;
    info.m_AvailableCorrectionTypes = eAvailableRTK | eAvailableWAAS;
    info.m_RTKNetworkID = m_networkID.load();
    info.m_Purpose = m_purpose;
    info.m_ReceiverName = GetProductName().toStdString();
    return info;
}

void CVorbel::PublishConfigurationInfo()
{
    g_Dispatcher.Publish(MakeThreadedMessage<SGPSConfigurationInfoMessage>(eGPSReceiverReport, ConfigurationInfo()));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
}

QString CVorbel::GetProductName() const
{
    if (!m_identified.load())
        return QString();
    return CLevellingIdentification::ProductName(GetIdentificationText());
}

QString CVorbel::GetStatusText()
{
    if (!m_identified.load())
        return "Connecting to Receiver ...";
    qDebug("  **** CVorbel::getDescription ****");
    // The pieces of the identification are the receiver's own text: escaped
    // where they enter the rich text.
    const QString text = GetIdentificationText();
    QString out = GetProductName().toHtmlEscaped() + "<br>";
    out += "Version: " + CLevellingIdentification::Piece(text, "VERSION", 1).toHtmlEscaped() + " ("
           + CLevellingIdentification::Piece(text, "VERSION", 2).toHtmlEscaped() + ")<br>";
    out += "Serial Number: " + CLevellingIdentification::Piece(text, "SERIAL", 1).toHtmlEscaped();
    if (text.contains(QLatin1String("EXPIRED")))
        out += Translate(" EXPIRED!");
    out += "<br>" + Translate("Corrections: ");
    // Without a configuration the correction counts as none, and the text ends after "Corrections:
    // ", as it does for a type not listed.
    switch (m_pConfig ? m_pConfig->GetSelectedCorrectionType() : eCorrectionNone) {
    case eCorrectionAuto:
        out += Translate("Autonomous");
        break;
    case eCorrectionWAAS:
        out += Translate("WAAS");
        break;
    case eCorrectionRTK: {
        // The -1 of a radio that has not answered yet lies outside 1 to 250 and shows as n/a.
        const int id = m_networkID.load();
        // Worded as the other receivers' status pages word the network.
        if (id >= 1 && id <= 250)
            out += QString::asprintf("RTK (Network ID:%d)", id);
        else
            out += "RTK (" + Translate("n/a") + ")";
        break;
    }
    default:
        break;
    }
    return out;
}
