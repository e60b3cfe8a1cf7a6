#include "core/FWUpload/EcuUpload.h"

#include "core/FWUpload/SRecordFile.h"
#include "libs/j1939/CanFrame.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "platform/CanDevice.h"
#include "utilities/ProgramLog.h"
#include "utilities/CrossThreadEvent.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_keyRuleLock;
EcuKeyRule g_keyRule;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CKeltoUploader", text);
}

void Post(QObject* receiver, int type)
{
    if (receiver)
        PostCrossThreadEvent(receiver, new QEvent(static_cast<QEvent::Type>(type)));
}

struct SFlashStatus {
    std::uint32_t code;
    const char* text;
};

// Flash-programming codes an ECU reports in a DM15's error indicator, in
// ascending order; the all-ones code ends the table.
const SFlashStatus g_FlashStatusTable[] = {
    {0x00, QT_TRANSLATE_NOOP("CKeltoUploader", "No Error")},
    {0x20, QT_TRANSLATE_NOOP("CKeltoUploader", "Program Verification Checksum Error")},
    {0x22, QT_TRANSLATE_NOOP("CKeltoUploader", "Flash Write Verify Error")},
    {0x24, QT_TRANSLATE_NOOP("CKeltoUploader", "Target Internal Error")},
    {0xFE, QT_TRANSLATE_NOOP("CKeltoUploader", "Flash program Voltage Error")},
    {0xFF, QT_TRANSLATE_NOOP("CKeltoUploader", "Flash Erase Error")},
    {0x100, QT_TRANSLATE_NOOP("CKeltoUploader", "Data Sequence Error, Packet Lost")},
    {0x101, QT_TRANSLATE_NOOP("CKeltoUploader", "Input Message Overrun, Message Lost")},
    {0x102, QT_TRANSLATE_NOOP("CKeltoUploader", "Data Sequence Error, Write blocks are not sequential")},
    {0x1000, QT_TRANSLATE_NOOP("CKeltoUploader", "General Security Failure or Timeout")},
    {0x1002, QT_TRANSLATE_NOOP("CKeltoUploader", "Invalid Program ID, Software not compatible with Hardware")},
    {0x1003, QT_TRANSLATE_NOOP("CKeltoUploader", "Invalid Security Key")},
    {0x1004, QT_TRANSLATE_NOOP("CKeltoUploader", "Unexpected end-of-program during Write sequence")},
    {0x1007, QT_TRANSLATE_NOOP("CKeltoUploader", "Not Stationary, Cannot program while operating.")},
    {0x10000, QT_TRANSLATE_NOOP("CKeltoUploader", "Data transfer abort by Programming Node")},
    {0xFFFFFF, ""},
};

QByteArray Latin(const QString& s)
{
    return s.toLocal8Bit();
}

std::uint32_t Pgn3(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

} // namespace

void SetEcuKeyRule(EcuKeyRule rule)
{
    std::lock_guard<std::mutex> guard(g_keyRuleLock);
    g_keyRule = std::move(rule);
}

EcuKeyRule GetEcuKeyRule()
{
    std::lock_guard<std::mutex> guard(g_keyRuleLock);
    return g_keyRule;
}

std::uint64_t EcuUploadNowMs()
{
    return Platform::CanClock::NowMs();
}

// ---------------------------------------------------------------- frames

std::uint32_t SJ1939Frame::Identifier() const
{
    return (static_cast<std::uint32_t>(priority & 7) << 26) | (static_cast<std::uint32_t>(dataPage & 1) << 24) |
           (static_cast<std::uint32_t>(pduFormat) << 16) | (static_cast<std::uint32_t>(pduSpecific) << 8) | source;
}

SJ1939Frame SJ1939Frame::FromIdentifier(std::uint32_t identifier)
{
    SJ1939Frame f;
    f.priority = static_cast<std::uint8_t>((identifier >> 26) & 7);
    f.dataPage = static_cast<std::uint8_t>((identifier >> 24) & 1);
    f.pduFormat = static_cast<std::uint8_t>(identifier >> 16);
    f.pduSpecific = static_cast<std::uint8_t>(identifier >> 8);
    f.source = static_cast<std::uint8_t>(identifier);
    return f;
}

CUploadFrameLink::CUploadFrameLink(CanRemoteDevice* device, IUploadFrameReceiver* receiver)
    : m_bus(device && device->GetPort() ? device->GetPort()->GetBus() : 0), m_receiver(receiver)
{
}

CUploadFrameLink::CUploadFrameLink(int bus, IUploadFrameReceiver* receiver) : m_bus(bus), m_receiver(receiver) {}

CUploadFrameLink::~CUploadFrameLink() = default;

void CUploadFrameLink::Send(const SJ1939Frame& frame)
{
    CanData data;
    data.bus = m_bus;
    data.identifier = frame.Identifier();
    data.length = std::min<std::uint8_t>(frame.length, 8);
    for (int i = 0; i < 8; ++i)
        data.data[i] = i < data.length ? frame.data[i] : 0xFF;
    CanWriteFrame(&data); // a failed write logs itself; the missing answer times out
}

int CUploadFrameLink::Poll()
{
    int count = 0;
    CanData data;
    data.bus = m_bus;
    while (CanReadFrame(&data)) {
        SJ1939Frame f = SJ1939Frame::FromIdentifier(data.identifier);
        f.length = std::min<std::uint8_t>(data.length, 8);
        for (int i = 0; i < f.length; ++i)
            f.data[i] = data.data[i];
        ++count;
        if (m_receiver)
            m_receiver->OnFrame(f);
        data = CanData();
        data.bus = m_bus;
    }
    return count;
}

// ---------------------------------------------------------- node manager

CTargetNodeManager::CTargetNodeManager(QObject* eventReceiver, CUploadFrameLink* link)
    : m_eventReceiver(eventReceiver), m_link(link)
{
}

CTargetNodeManager::~CTargetNodeManager() = default;

std::uint64_t CTargetNodeManager::ToolName()
{
    std::uint64_t name = 0;
    name = J1939_NameSetIdentity(name, 0x1234);
    name = J1939_NameSetManufacturer(name, PELVAN_J1939_MANUFACTURER_CODE);
    name = J1939_NameSetFunction(name, 129);
    return name;
}

bool CTargetNodeManager::IsTargetName(std::uint16_t hardwareId, std::uint64_t name)
{
    const std::uint32_t system = J1939_NameGetVehicleSystem(name);
    const std::uint32_t function = J1939_NameGetFunction(name);
    if (hardwareId >= 0x100 && hardwareId <= 0x1FF)
        return system >= 4 && system <= 6 && function == 128;
    if (hardwareId == 0x400)
        return system == 0 && function == 134;
    return false;
}

void CTargetNodeManager::RequestAddressClaims()
{
    SJ1939Frame f;
    f.pduFormat = 0xEA;
    f.pduSpecific = 0xFF;
    f.source = m_ownAddress;
    f.length = 3;
    f.data[0] = 0x00;
    f.data[1] = 0xEE;
    f.data[2] = 0x00;
    if (m_link)
        m_link->Send(f);
}

void CTargetNodeManager::ClaimAddress()
{
    if (m_ownAddress >= kNullAddress)
        m_ownAddress = kToolAddress;
    SJ1939Frame f;
    f.pduFormat = 0xEE;
    f.pduSpecific = 0xFF;
    f.source = m_ownAddress;
    f.length = 8;
    J1939_PutName(f.data, ToolName());
    if (m_link)
        m_link->Send(f);
}

void CTargetNodeManager::Step()
{
    const std::uint64_t now = EcuUploadNowMs();
    if (m_error || now <= m_deadline)
        return;
    switch (m_state) {
    case 0:
        m_state = 1;
        m_deadline = 0;
        break;
    case 1:
        RequestAddressClaims();
        m_deadline = now + 1250;
        m_state = 2;
        break;
    case 2:
        ClaimAddress();
        m_deadline += 500;
        m_state = 3;
        break;
    case 3:
        if (m_targetFound) {
            Post(m_eventReceiver, eTargetConnectedEvent);
            m_state = 4;
            m_deadline += 1000;
        } else {
            CProgramLog::Log(eLogInfo, "No programmable unit -- Start unit first");
            m_error = true;
            m_errorText = Tr("No programmable unit -- Start unit first");
        }
        break;
    default:
        m_ready = true;
        m_deadline += 1000;
        break;
    }
}

void CTargetNodeManager::OnFrame(const SJ1939Frame& frame)
{
    if (frame.pduFormat == 0xEA) {
        if (frame.length >= 3 && frame.data[0] == 0x00 && frame.data[1] == 0xEE && frame.data[2] == 0x00)
            ClaimAddress();
        return;
    }
    if (frame.pduFormat != 0xEE || frame.length < 8)
        return;
    const std::uint8_t s = frame.source;
    const std::uint64_t name = J1939_GetName8(frame.data);
    if (!IsTargetName(m_hardwareId, name)) {
        m_seen[s] = true;
        return;
    }
    if (m_targetAddress == kNullAddress) {
        m_targetAddress = s;
        m_targetFound = true;
        m_seen[s] = true;
        return;
    }
    if (m_state != 4) {
        if (s != m_targetAddress && !m_seen[s]) {
            CProgramLog::Log(eLogInfo, "Target Node at Address: %u", static_cast<unsigned>(s));
            m_seen[s] = true;
            CProgramLog::Log(eLogInfo, "Multiple Nodes Claimed Addresses - Single Node Support Only");
            m_error = true;
            m_errorText = Tr("Multiple Nodes Claimed Addresses") + "\n" + Tr("- Single Node Support Only");
        }
        return;
    }
    m_seen[s] = true;
}

// -------------------------------------------------------------- uploader

CKeltoUploader::CKeltoUploader(QObject* eventReceiver, EcuKeyRule keyRule)
    : m_eventReceiver(eventReceiver), m_keyRule(std::move(keyRule))
{
}

CKeltoUploader::~CKeltoUploader() = default;

SJ1939Frame CKeltoUploader::Frame(std::uint8_t pf) const
{
    SJ1939Frame f;
    f.priority = 6;
    f.pduFormat = pf;
    f.pduSpecific = m_nodes ? m_nodes->GetTargetAddress() : CTargetNodeManager::kNullAddress;
    f.source = CTargetNodeManager::kToolAddress;
    f.length = 8;
    return f;
}

void CKeltoUploader::Fail(const QString& logText, const QString& userText)
{
    CProgramLog::Log(eLogInfo, "%s", Latin(logText).constData());
    m_error = true;
    m_errorText = userText;
}

void CKeltoUploader::Cancel(const QString& logText, const QString& userText)
{
    if (m_error)
        return;
    if (m_state >= 11 && m_state <= 13 && m_link)
        AbortTransfer();
    Fail(logText, userText);
}

void CKeltoUploader::FailWithText(const char* text)
{
    Fail(QString::fromLatin1(text), Tr(text));
}

void CKeltoUploader::SendMemoryAccessRequest(std::uint16_t length, std::uint8_t pointerType, std::uint8_t command,
                                             std::uint32_t address, std::uint16_t keyField)
{
    SJ1939Frame f = Frame(0xD9);
    f.data[0] = static_cast<std::uint8_t>(length & 0xFF);
    f.data[1] = static_cast<std::uint8_t>((((length >> 8) & 7) << 5) | ((pointerType & 1) << 4) | ((command & 7) << 1));
    J1939_PutU32(f.data + 2, address);
    J1939_PutU16(f.data + 6, keyField);
    if (m_link)
        m_link->Send(f);
}

void CKeltoUploader::SendRequestToSend()
{
    SJ1939Frame f = Frame(0xEC);
    f.data[0] = 0x10;
    J1939_PutU16(f.data + 1, static_cast<std::uint16_t>(m_chunkLength + 1));
    f.data[3] = static_cast<std::uint8_t>(m_packetCount - m_nextPacket + 1);
    f.data[4] = 0xFF;
    f.data[5] = 0x00;
    f.data[6] = 0xD7;
    f.data[7] = 0x00;
    if (m_link)
        m_link->Send(f);
}

void CKeltoUploader::SendDataPacket()
{
    SJ1939Frame f = Frame(0xEB);
    f.data[0] = m_nextPacket;
    // The DM16 message is 0xFF and the chunk's bytes; packet n carries
    // message bytes 7(n-1) to 7n-1.
    const int first = 7 * (m_nextPacket - 1);
    for (int i = 0; i < 7; ++i) {
        const int k = first + i;
        std::uint8_t b = 0xFF;
        if (k > 0 && k - 1 < m_chunkLength && m_file)
            m_file->CopyBlockBytes(&b, static_cast<std::uint16_t>(m_blockOffset + k - 1), 1);
        f.data[1 + i] = b;
    }
    if (m_link)
        m_link->Send(f);
}

void CKeltoUploader::AbortTransfer()
{
    SJ1939Frame f = Frame(0xEC);
    const std::uint8_t abort[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xD7, 0x00};
    std::copy(abort, abort + 8, f.data);
    if (m_link)
        m_link->Send(f);
    CProgramLog::Log(eLogInfo, "Transfer Abrorted during Block %u", static_cast<unsigned>(m_blockIndex));
    m_error = true;
    m_errorText = Tr("Transfer Abrorted...") + "\n" + " " + Tr("during Block") + QString(" %1\n").arg(m_blockIndex);
}

bool CKeltoUploader::Step(CTargetNodeManager* nodes, CUploadFrameLink* link, CSRecordFile* file)
{
    m_nodes = nodes;
    m_link = link;
    m_file = file;
    if (m_error || !file)
        return false;
    const std::uint64_t now = EcuUploadNowMs();
    switch (m_state) {
    case 0:
        m_blockIndex = 0;
        m_blockOffset = 0;
        m_lastBlock = false;
        m_state = 1;
        break;
    case 1:
        if (nodes && nodes->IsReady())
            m_state = 2;
        break;
    case 2:
        m_programIdAccepted = false;
        m_seedValid = false;
        SendMemoryAccessRequest(0, 1, 6, 0, file->GetHardwareId());
        m_deadline = now + 750;
        m_state = 3;
        break;
    case 3:
        if (m_programIdAccepted)
            m_state = 4;
        else if (Passed(now))
            FailWithText("Timeout Waiting for Program ID Verification");
        break;
    case 4:
        if (!Passed(now))
            break;
        if (!m_keyRule) {
            Fail("No security key rule for this unit: upload not possible",
                 Tr("No security key rule for this unit") + "\n" + Tr("Upload not possible"));
            break;
        }
        m_keyAccepted = false;
        m_deadline += 750;
        SendMemoryAccessRequest(0, 1, 6, 0, m_keyRule(m_seed));
        m_state = 5;
        break;
    case 5:
        if (m_keyAccepted) {
            Post(m_eventReceiver, eTargetVerifiedEvent);
            m_deadline = now + 500;
            m_state = 6;
        } else if (Passed(now)) {
            FailWithText("Timeout Waiting for Key Verification");
        }
        break;
    case 6:
        if (Passed(now))
            m_state = 7;
        break;
    case 7:
        if (m_blockOffset == 0) {
            m_blockLength = file->SelectBlock(m_blockIndex);
            if (m_blockIndex % 50 == 0)
                Post(m_eventReceiver, eUploadProgressEvent);
            if (m_blockLength == 0) {
                m_blockComplete = true;
                m_lastBlock = true;
                m_chunkLength = 0;
                m_state = 14;
                break;
            }
            m_lastBlock = m_blockLength <= 1023;
        }
        m_writeLength = 0;
        m_deadline = now + 2000;
        SendMemoryAccessRequest(static_cast<std::uint16_t>(m_blockLength - m_blockOffset), 0, 2,
                                file->GetStartAddress() + 1024u * m_blockIndex + m_blockOffset, 0xFFFF);
        m_state = 8;
        break;
    case 8:
        if (m_writeLength != 0) {
            // Never more than the ECU allowed, never more than is left.
            m_chunkLength = std::min<std::uint16_t>(m_writeLength, static_cast<std::uint16_t>(m_blockLength - m_blockOffset));
            m_state = 9;
        } else if (Passed(now)) {
            FailWithText("Timeout Waiting for Write Response");
        }
        break;
    case 9:
    case 10:
        m_nextPacket = 1;
        m_packetsAllowed = 0;
        m_packetCount = static_cast<std::uint8_t>((m_chunkLength + 1 + 6) / 7);
        SendRequestToSend();
        m_deadline = now + 1250;
        m_hold = false;
        m_endAcknowledged = false;
        m_blockComplete = false;
        m_state = 11;
        break;
    case 11:
        if (m_packetsAllowed != 0) {
            m_state = 12;
        } else if (m_hold) {
            m_deadline = now + 750;
            m_hold = false;
        } else if (Passed(now)) {
            FailWithText("Timeout Waiting for CTS: No response");
        }
        break;
    case 12:
        if (m_packetsAllowed != 0 && m_nextPacket <= m_packetCount) {
            SendDataPacket();
            ++m_nextPacket;
            --m_packetsAllowed;
        } else if (m_nextPacket > m_packetCount) {
            m_packetsAllowed = 0;
            m_deadline = now + 3000;
            m_state = 13;
        } else {
            m_deadline = now + 2000;
            m_hold = false;
            m_state = 11;
        }
        break;
    case 13:
        if (m_endAcknowledged) {
            m_deadline = now + 50;
            m_state = 14;
        } else if (Passed(now)) {
            CProgramLog::Log(eLogInfo, "Timeout Waiting for Block Ack: Block %u\n", static_cast<unsigned>(m_blockIndex));
            m_error = true;
            m_errorText = Tr("Timeout Waiting for Block Ack: Block") + QString(" %1\n").arg(m_blockIndex);
        }
        break;
    case 14:
        if (m_blockComplete) {
            m_blockOffset = static_cast<std::uint16_t>(m_blockOffset + m_chunkLength);
            if (m_blockOffset < m_blockLength) {
                m_state = 7; // the rest of the block in a further write
            } else if (m_lastBlock) {
                m_state = 15;
            } else {
                m_blockOffset = 0;
                ++m_blockIndex;
                m_state = 7;
            }
        } else if (Passed(now)) {
            m_blockComplete = true;
            m_deadline += 2000;
        }
        break;
    case 15:
        m_checksumVerified = false;
        m_deadline = now + 9000;
        m_state = 16;
        SendMemoryAccessRequest(0, 0, 7, file->GetStartAddress(), 0xFFFF);
        break;
    case 16:
        if (m_checksumVerified) {
            SendMemoryAccessRequest(0, 0, 4, 0, 0xFFFF);
            m_state = 17;
        } else if (Passed(now)) {
            FailWithText("Timeout Waiting for Checksum Verification");
        }
        break;
    case 17:
        m_deadline = now + 2000;
        m_state = 18;
        break;
    case 18:
        // The window's bar fills during the final wait; one event every
        // 100 ms is plenty for it and keeps the GUI's queue short.
        if (now >= m_nextProgressMs) {
            Post(m_eventReceiver, eUploadProgressEvent);
            m_nextProgressMs = now + 100;
        }
        if (Passed(now))
            return true;
        break;
    default:
        break;
    }
    return false;
}

// ------------------------------------------------------------- responses

QString CKeltoUploader::GetStatusText(unsigned status)
{
    switch (status % 8) {
    case 0:
        return Tr("Proceed");
    case 1:
        return Tr("Busy");
    case 4:
        return Tr("Completed");
    case 5:
        return Tr("Failed");
    default:
        return Tr("Undefined");
    }
}

QString CKeltoUploader::GetErrorCodeText(std::uint32_t errorIndicator)
{
    const std::uint32_t code = errorIndicator & 0xFFFFFF;
    const SFlashStatus* entry = g_FlashStatusTable;
    while (entry->code < code)
        ++entry;
    if (entry->code == code && entry->code != 0xFFFFFF)
        return Tr(entry->text);
    return Tr("Error Number") + QString(": %1 ").arg(code) + Tr("(see J1939/81(DM15))");
}

void CKeltoUploader::OnFrame(const SJ1939Frame& frame)
{
    switch (frame.pduFormat) {
    case 0xD8:
    case 0xEC:
        if (!m_nodes || frame.source != m_nodes->GetTargetAddress() || frame.pduSpecific != CTargetNodeManager::kToolAddress)
            return;
        if (frame.length < 8) {
            CProgramLog::Log(eLogDetail, "Short frame of %u bytes from the unit ignored", static_cast<unsigned>(frame.length));
            return;
        }
        if (frame.pduFormat == 0xD8)
            OnMemoryAccessResponse(frame);
        else
            OnTransportControl(frame);
        break;
    case 0xEA:
    case 0xEE:
        if (m_nodes)
            m_nodes->OnFrame(frame);
        break;
    default:
        break;
    }
}

void CKeltoUploader::OnTransportControl(const SJ1939Frame& frame)
{
    if (m_error)
        return;
    const std::uint8_t* d = frame.data;
    switch (d[0]) {
    case 0x11:
        m_packetsAllowed = d[1];
        if (m_packetsAllowed != 0) {
            m_nextPacket = d[2];
            if (Pgn3(d + 5) != kDm16Pgn) {
                CProgramLog::Log(eLogInfo, "Transport protocol named an invalid PGN 0x%X", static_cast<unsigned>(Pgn3(d + 5)));
                m_packetsAllowed = 0;
                AbortTransfer();
            } else if (m_nextPacket == 0 || m_nextPacket > m_packetCount) {
                // A packet the transfer does not have: no data can answer it.
                CProgramLog::Log(eLogInfo, "Clear to send for packet %u of %u", static_cast<unsigned>(m_nextPacket),
                                 static_cast<unsigned>(m_packetCount));
                m_packetsAllowed = 0;
                AbortTransfer();
            }
        } else {
            m_hold = true;
        }
        break;
    case 0x13:
        if (J1939_GetU16(d + 1) == m_chunkLength + 1 && d[3] == m_packetCount && Pgn3(d + 5) == kDm16Pgn)
            m_endAcknowledged = true;
        break;
    case 0xFF:
        OnTransferAbort();
        break;
    default:
        break;
    }
}

void CKeltoUploader::OnTransferAbort()
{
    CProgramLog::Log(eLogInfo, "Transfer ABORT received from the Unit during Block %u\n", static_cast<unsigned>(m_blockIndex));
    m_error = true;
    m_errorText =
        Tr("Transfer ABORT received from the Unit") + "\n" + " " + Tr("during Block") + QString(" %1\n").arg(m_blockIndex);
}

void CKeltoUploader::OnMemoryAccessResponse(const SJ1939Frame& frame)
{
    if (m_error)
        return;
    const std::uint8_t* d = frame.data;
    const std::uint16_t length = static_cast<std::uint16_t>(((d[1] >> 5) & 7) * 256 + d[0]);
    const unsigned status = (d[1] >> 1) & 7;
    const std::uint32_t indicator = Pgn3(d + 2);
    const std::uint8_t ext = d[5];
    const std::uint16_t seed = J1939_GetU16(d + 6);
    const QString s = GetStatusText(status);
    const QString e = GetErrorCodeText(indicator);
    const QString x = QString("%1").arg(ext, 2, 16, QChar('0')).toUpper();
    auto formA = [&](const char* title) {
        return Tr(title) + ":\n" + "    " + Tr("Status") + QString(": %1\n").arg(s) + QString("    %1\n").arg(e);
    };
    auto formB = [&](const char* title) {
        return Tr(title) + ":\n" + "    " + Tr("Status") + QString(" = %1\n").arg(s) + "    " + Tr("Error") +
               QString("  = %1\n").arg(e) + "    " + Tr("ErrExt") + QString(" = 0x%1\n").arg(x);
    };
    const QByteArray sl = Latin(s);
    const QByteArray el = Latin(e);
    const bool flagged = ext == 6 && indicator != 0;

    switch (m_state) {
    case 3:
        if (status != 0) {
            CProgramLog::Log(eLogInfo, "Program ID Error    Status: %s\n    %s\n", sl.constData(), el.constData());
            m_error = true;
            m_errorText = formA("Program ID Error");
            return;
        }
        m_programIdAccepted = true;
        if (flagged) {
            m_programIdAccepted = false;
            CProgramLog::Log(eLogInfo, "Program ID Error: %s", el.constData());
            m_error = true;
            m_errorText = Tr("Program ID Error") + "\n" + QString("    %1\n").arg(e);
            return;
        }
        if (seed == 0x0000 || seed == 0xFFFE) {
            const char* text = seed == 0 ? "Long Security Seed Expected by ECU, Not supported"
                                         : "No Security Seed Supplied by ECU, Not supported";
            m_seed = 0xFFFF;
            m_programIdAccepted = false;
            FailWithText(text);
            return;
        }
        m_seed = seed;
        m_seedValid = true;
        break;
    case 5:
        if (status == 4 && !flagged) {
            m_keyAccepted = true;
            return;
        }
        CProgramLog::Log(eLogInfo, "Security Seed failed to Verify    Status: %s    %s", sl.constData(), el.constData());
        m_error = true;
        m_errorText = formA("Security Seed failed to Verify");
        break;
    case 8:
        if (status == 0) {
            m_writeLength = length;
            return;
        }
        m_error = true;
        if (ext == 6) {
            CProgramLog::Log(eLogInfo, "Memory Write Message Response Error:    Status: %s    %s", sl.constData(),
                             el.constData());
            m_errorText = formA("Memory Write Message Response Error");
        } else {
            CProgramLog::Log(eLogInfo, "Memory Write Message Response Error:    Status: %s    Error  = No Code Provided    (0x%02X)",
                             sl.constData(), static_cast<unsigned>(ext));
            m_errorText = Tr("Memory Write Message Response Error") + ":\n" + "    " + Tr("Status") +
                          QString(": %1\n").arg(s) + "    " + Tr("Error = No Code Provided") + "\n" + "    " +
                          Tr("ErrExt") + QString(" = 0x%1\n").arg(x);
        }
        break;
    case 13:
    case 14:
        if (status == 4 && !flagged) {
            m_blockComplete = true;
            return;
        }
        CProgramLog::Log(eLogInfo, "Block Complete Message Response Error:    Status: %s    %s", sl.constData(), el.constData());
        m_error = true;
        m_errorText = formA("Block Complete Message Response Error");
        break;
    case 16:
        if (status == 4) {
            if (!flagged) {
                m_checksumVerified = true;
                return;
            }
            CProgramLog::Log(eLogInfo, "Checksum Verification Error:    Status: %s    %s", sl.constData(), el.constData());
            m_error = true;
            m_errorText = formA("Checksum Verification Error");
            return;
        }
        CProgramLog::Log(eLogInfo, "Checksum Verification Error:    Status = %s    Error  = %s    ErrExt = 0x%02X",
                         sl.constData(), el.constData(), static_cast<unsigned>(ext));
        m_error = true;
        m_errorText = formB("Checksum Verification Error");
        break;
    default:
        if (status == 0 || status == 4)
            return;
        CProgramLog::Log(eLogInfo, "Write Memory Response with Error:    Status = %s    Error  = %s    ErrExt = 0x%02X",
                         sl.constData(), el.constData(), static_cast<unsigned>(ext));
        m_error = true;
        m_errorText = formB("Write Memory Response with Error");
        break;
    }
}
