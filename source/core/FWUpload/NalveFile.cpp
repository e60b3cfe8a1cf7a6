#include "core/FWUpload/NalveFile.h"

#include "libs/j1939/CanFrame.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "libs/j1939/J1939Nodes.h"
#include "utilities/ProgramLog.h"

#include <QFile>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr int kReplyKind = 10;
constexpr int kDiagnosticPgn = 0xDA00;

} // namespace

namespace {
std::mutex g_securityLock;
SNalveSecurity g_security;
} // namespace

void SetNalveSecurityRule(const SNalveSecurity& security)
{
    std::lock_guard<std::mutex> guard(g_securityLock);
    g_security = security;
}

SNalveSecurity GetNalveSecurityRule()
{
    std::lock_guard<std::mutex> guard(g_securityLock);
    return g_security;
}

CNalveFile::CNalveFile(const QString& path) : m_path(path)
{
}

CNalveFile::~CNalveFile() = default;

void CNalveFile::Raise(int kind, int value)
{
    if (m_callback)
        m_callback(SNalveStatusEvent{kind, value});
}

void CNalveFile::EndNalveUpload()
{
    CProgramLog::Log(eLogInfo, "CNalveFile::EndNalveUpload");
    m_aborted = true;
    m_mainState = eEnded;
}

// ---------------------------------------------------------------- the file

void CNalveFile::Load()
{
    m_blockCount = 0;
    m_blocks.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        Raise(1);
        CProgramLog::Log(eLogTrace4, "File Open Error.");
        EndNalveUpload();
        return;
    }
    std::uint8_t header[kHeaderSize];
    if (!CheckHeader(file, header)) {
        Raise(3);
        EndNalveUpload();
        return;
    }
    const Fw2Image::SHeader fields = Fw2Image::ReadHeader(header);
    m_text1 = fields.firstText;
    m_text2 = fields.secondText;
    m_versionText = QString::fromStdString(fields.versionText);

    if (!file.seek(kHeaderSize) || !ReadImage(fields.imageLength, file)) {
        CProgramLog::Log(eLogInfo, "Swifta Firmware image could not be read (%u bytes)",
                         static_cast<unsigned>(fields.imageLength));
        EndNalveUpload();
        return;
    }
    file.close();
    if (ReadLoop()) {
        m_mainState = ePreparing;
        Raise(8, m_blockCount);
        CProgramLog::Log(eLogTrace4, "File Read OK.");
    }
    FreeImage();
}

bool CNalveFile::CheckHeader(QFile& file, std::uint8_t* header)
{
    const qint64 size = file.size();
    if (!file.seek(0) || file.read(reinterpret_cast<char*>(header), kHeaderSize) != kHeaderSize) {
        CProgramLog::Log(eLogTrace4, "Swifta Firmware file length wrong %lld %d", static_cast<long long>(size),
                         kHeaderSize);
        return false;
    }
    const Fw2Image::SHeader fields = Fw2Image::ReadHeader(header);
    const std::uint32_t length = fields.imageLength;
    const std::uint16_t stored = fields.imageCrc;
    if (size != static_cast<qint64>(length) + kHeaderSize) {
        CProgramLog::Log(eLogTrace4, "Swifta Firmware file length wrong %lld %lld", static_cast<long long>(size),
                         static_cast<long long>(length) + kHeaderSize);
        return false;
    }
    if (!fields.tagMatches)
        return false;
    const std::uint16_t computed = ComputeImageCrc(file);
    if (computed != stored) {
        CProgramLog::Log(eLogTrace4, "Swifta Firmware file invalid checksum %u %u", static_cast<unsigned>(stored),
                         static_cast<unsigned>(computed));
        return false;
    }
    return true;
}

std::uint16_t CNalveFile::ComputeImageCrc(QFile& file)
{
    std::uint16_t crc = 0xFFFF;
    char piece[1024];
    for (;;) {
        const qint64 n = file.read(piece, sizeof(piece));
        if (n > 0)
            crc = NalveCrc16(reinterpret_cast<const std::uint8_t*>(piece), static_cast<std::size_t>(n), crc);
        if (n < static_cast<qint64>(sizeof(piece)))
            break;
    }
    return crc;
}

bool CNalveFile::ReadImage(std::uint32_t length, QFile& file)
{
    if (!m_image.empty())
        return false;
    if (length > kMaxImage)
        return false;
    m_image.resize(length);
    qint64 got = 0;
    while (got < static_cast<qint64>(length)) {
        const qint64 n = file.read(reinterpret_cast<char*>(m_image.data()) + got, static_cast<qint64>(length) - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got != static_cast<qint64>(length)) {
        FreeImage();
        return false;
    }
    return true;
}

void CNalveFile::FreeImage()
{
    std::vector<std::uint8_t>().swap(m_image);
}

// The data records into blocks. False (the upload ended as aborted) on a
// bad data record.
bool CNalveFile::ReadLoop()
{
    m_mainState = eReading;
    const bool good = Fw2Image::CutBlocks(m_image.data(), m_image.size(), m_blocks);
    m_blockCount = static_cast<std::uint16_t>(m_blocks.size());
    if (!good) {
        Raise(4);
        EndNalveUpload();
        return false;
    }
    m_mainState = eImageRead;
    return true;
}

// -------------------------------------------------------------- the upload

void CNalveFile::MarkSent()
{
    m_lastRequestTime = CanGetTimeMs();
}

void CNalveFile::Retry()
{
    ++m_retryCount;
    m_mainState = ePreparing;
    m_preparationStep = 5;
}

void CNalveFile::CheckTimeout()
{
    if (J1939_ElapsedMs(CanGetTimeMs(), m_lastRequestTime) <= kTimeoutMs)
        return;
    CProgramLog::Log(eLogTrace4, "Upload Nalve Timeout. At state %d", m_mainState);
    if (m_retryCount >= kRetryLimit)
        EndNalveUpload();
    else
        Retry();
}

void CNalveFile::DrainDevice()
{
    if (!m_device)
        return;
    while (CanMessage* m = m_device->TakeMessage())
        delete m;
}

void CNalveFile::TakeReplies()
{
    if (!m_device)
        return;
    while (m_mainState != eEnded) {
        std::unique_ptr<CanMessage> m(m_device->TakeMessage());
        if (!m)
            break;
        SNalveReply reply;
        reply.source = m->GetSource();
        reply.kind = kReplyKind;
        reply.pgn = m->GetPgn();
        reply.length = m->GetLength();
        reply.data = m->GetData();
        OnMessage(reply);
    }
}

bool CNalveFile::SendSingle(const std::uint8_t* service, int count)
{
    if (!m_device || count < 1 || count > 7)
        return false;
    std::uint8_t frame[8];
    std::memset(frame, 0xFF, sizeof(frame));
    frame[0] = static_cast<std::uint8_t>(count);
    std::memcpy(frame + 1, service, static_cast<std::size_t>(count));
    CanMessage m(8);
    m.SetPgn(kDiagnosticPgn);
    m.SetPriority(6);
    m.SetDestination(kControllerAddress);
    m.SetData(frame);
    m_device->Send(m);
    return true;
}

// A request longer than a frame goes as one ISO 15765 message.
bool CNalveFile::SendLong(const std::uint8_t* service, int count)
{
    if (!m_device || !m_device->GetPort())
        return false;
    const int bus = m_device->GetPort()->GetBus();
    if (!J1939_SendIsoTp(bus, kDiagnosticPgn | kControllerAddress, service, static_cast<std::uint16_t>(count))) {
        CProgramLog::Log(eLogDetail, "Boom controller request of %d bytes not sent", count);
        return false;
    }
    return true;
}

void CNalveFile::SendSeedRequest()
{
    CProgramLog::Log(eLogTrace4, "Nalve CAN Address %d ", kControllerAddress);
    const std::uint8_t s[] = {0x27, 0x03};
    SendSingle(s, 2);
}

void CNalveFile::SendKey()
{
    const std::uint8_t s[] = {0x27, 0x04, m_security.key(m_seed)};
    SendSingle(s, 3);
}

void CNalveFile::SendProgrammingSession()
{
    const std::uint8_t s[] = {0x10, 0x85};
    SendSingle(s, 2);
}

void CNalveFile::SendEcuReset()
{
    const std::uint8_t s[] = {0x11};
    SendSingle(s, 1);
}

void CNalveFile::SendRequestDownload()
{
    const std::uint32_t z = static_cast<std::uint32_t>(m_blockCount) * 262u;
    const std::uint8_t s[] = {0x34, 0x02, static_cast<std::uint8_t>(z >> 24), static_cast<std::uint8_t>(z >> 16),
                              static_cast<std::uint8_t>(z >> 8), static_cast<std::uint8_t>(z)};
    SendSingle(s, 6);
}

void CNalveFile::SendTimeDate()
{
    if (!m_device || !m_device->GetPort())
        return;
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    if (!J1939_SendTimeDate(m_device->GetPort()->GetBus(), d.year(), d.month(), d.day(), t.hour(), t.minute(),
                            t.second()))
        CProgramLog::Log(eLogDetail, "Error sending dv can message!");
}

void CNalveFile::SendTransferData()
{
    const SNalveBlock& block = m_blocks[m_nextBlock - 1];
    std::uint8_t s[1 + SNalveBlock::kMaxLength];
    s[0] = 0x36;
    std::memcpy(s + 1, block.Data(), static_cast<std::size_t>(block.Length()));
    SendLong(s, 1 + block.Length());
}

void CNalveFile::SendFingerprint()
{
    std::uint8_t s[11] = {0x2E, 0x80, 0x12};
    std::memcpy(s + 3, m_security.fingerprint.data(), 8);
    SendLong(s, 11);
}

void CNalveFile::SendTransferExit()
{
    const std::uint8_t s[] = {0x37};
    SendSingle(s, 1);
}

void CNalveFile::Step()
{
    switch (m_mainState) {
    case ePreparing:
        switch (m_preparationStep) {
        case 5:
            if (!m_security.key || !m_security.hasFingerprint || !m_device) {
                CProgramLog::Log(eLogInfo, "Boom controller upload: no %s",
                                 m_device ? "security access rule installed" : "device");
                EndNalveUpload();
                break;
            }
            // What the controller sent before this attempt answers nothing.
            DrainDevice();
            SendSeedRequest();
            m_preparationStep = 6;
            MarkSent();
            break;
        case 7:
            SendKey();
            m_preparationStep = 8;
            MarkSent();
            break;
        case 9:
            SendProgrammingSession();
            m_preparationStep = 10;
            MarkSent();
            break;
        case 11:
            SendEcuReset();
            m_preparationStep = 12;
            MarkSent();
            break;
        case 13:
            if (J1939_ElapsedMs(CanGetTimeMs(), m_resetReplyTime) > kResetWaitMs) {
                SendRequestDownload();
                m_preparationStep = 14;
                MarkSent();
                m_nextBlock = 0;
            }
            break;
        default:
            CheckTimeout();
            break;
        }
        break;
    case eTransfer:
        if (m_transferStep == 0) {
            // The first block goes on the next pass.
            SendTimeDate();
            m_transferStep = 1;
            break;
        }
        if (m_transferStep == 2) {
            if (m_nextBlock > 0)
                --m_nextBlock;
            m_transferStep = 1;
        }
        if (m_transferStep == 1) {
            if (m_nextBlock < m_blockCount) {
                ++m_nextBlock;
                SendTransferData();
                m_transferStep = 3;
                MarkSent();
                Raise(10, m_nextBlock);
            } else {
                m_mainState = eExit;
                m_exitStep = 0;
            }
        } else if (m_transferStep == 3) {
            CheckTimeout();
        }
        break;
    case eExit:
        if (m_exitStep == 0) {
            SendFingerprint();
            m_exitStep = 1;
            MarkSent();
        } else if (m_exitStep == 2) {
            SendTransferExit();
            m_exitStep = 3;
            MarkSent();
        } else {
            CheckTimeout();
        }
        break;
    case eEnded:
        if (!m_finalEventSent) {
            m_finalEventSent = true;
            Raise(11, m_aborted ? 1 : 0);
            CProgramLog::Log(eLogTrace4, "Upload Down %d", m_aborted ? 1 : 0);
        }
        break;
    default:
        break;
    }
}

void CNalveFile::OnMessage(const SNalveReply& reply)
{
    // Only the controller's diagnostic single frames answer a request.
    if (reply.kind != kReplyKind || reply.source != kControllerAddress || reply.pgn != kDiagnosticPgn
        || !reply.data || reply.length < 2 || m_mainState == eEnded)
        return;
    const std::uint8_t* d = reply.data;
    if (d[0] >= 16)
        return;
    const int n = d[0] & 0x0F;
    if (n < 1 || n + 1 > reply.length)
        return;
    // A seed is kept whenever it comes; anything else answers the request
    // that waits for its reply, or nothing (a stale or repeated message).
    const std::uint8_t awaited = AwaitedService();
    if (d[1] == 0x67 && n == 3 && d[2] == 0x03) {
        OnSeed(d[3]);
        return;
    }
    if (awaited == 0 || (d[1] == 0x7F && (n != 3 || d[2] != awaited)))
        return;
    switch (d[1]) {
    case 0x67:
        if (n == 2 && d[2] == 0x04)
            OnKeyAccepted();
        break;
    case 0x50:
        if (n == 2 && d[2] == 0x85)
            OnSessionReply();
        break;
    case 0x51:
        if (n == 1)
            OnResetReply();
        break;
    case 0x74:
        if (n == 2)
            OnDownloadAccepted();
        break;
    case 0x76:
        if (n == 1)
            OnTransferDataReply();
        break;
    case 0x6E:
        if (n == 3)
            OnFingerprintWritten();
        break;
    case 0x77:
        if (n == 1)
            OnTransferExitReply();
        break;
    case 0x7F:
        if (n == 3)
            OnNegativeResponse(d[2], d[3]);
        break;
    default:
        break;
    }
}

std::uint8_t CNalveFile::AwaitedService() const
{
    switch (m_mainState) {
    case ePreparing:
        switch (m_preparationStep) {
        case 6:
        case 8:
            return 0x27;
        case 10:
            return 0x10;
        case 12:
            return 0x11;
        case 14:
            return 0x34;
        default:
            return 0;
        }
    case eTransfer:
        return m_transferStep == 3 ? 0x36 : 0;
    case eExit:
        return m_exitStep == 1 ? 0x2E : m_exitStep == 3 ? 0x37 : 0;
    default:
        return 0;
    }
}

void CNalveFile::OnSeed(std::uint8_t seed)
{
    m_seed = seed;
    if (m_mainState == ePreparing && m_preparationStep == 6)
        m_preparationStep = 7;
}

void CNalveFile::OnKeyAccepted()
{
    if (m_mainState == ePreparing && m_preparationStep == 8)
        m_preparationStep = 9;
}

void CNalveFile::OnSessionReply()
{
    if (m_mainState == ePreparing && m_preparationStep == 10)
        m_preparationStep = 11;
}

void CNalveFile::OnResetReply()
{
    if (m_mainState == ePreparing && m_preparationStep == 12) {
        m_resetReplyTime = CanGetTimeMs();
        m_preparationStep = 13;
    }
}

void CNalveFile::OnDownloadAccepted()
{
    if (m_mainState == ePreparing && m_preparationStep == 14) {
        m_mainState = eTransfer;
        m_transferStep = 0;
        m_resendCount = 0;
    }
}

void CNalveFile::OnTransferDataReply()
{
    if (m_mainState == eTransfer && m_transferStep == 3) {
        m_transferStep = 1;
        m_resendCount = 0;
    }
}

void CNalveFile::OnFingerprintWritten()
{
    if (m_mainState == eExit && m_exitStep == 1)
        m_exitStep = 2;
}

void CNalveFile::OnTransferExitReply()
{
    if (m_mainState == eExit && m_exitStep == 3)
        m_mainState = eEnded;
}

void CNalveFile::OnNegativeResponse(std::uint8_t service, std::uint8_t code)
{
    CProgramLog::Log(eLogTrace4, "Boom controller refused service 0x%02X: 0x%02X", static_cast<unsigned>(service),
                     static_cast<unsigned>(code));
    if (code == 0x33) {
        // Security access denied: the controller is reset and reprogrammed
        // all the same.
        m_preparationStep = 11;
        return;
    }
    if (code == 0x11) {
        if (m_mainState == ePreparing && m_preparationStep == 6)
            m_preparationStep = 11;
        return;
    }
    if (code == 0x43 && m_mainState == eTransfer && m_resendCount < kResendLimit) {
        ++m_resendCount;
        m_transferStep = 2;
        return;
    }
    if (m_retryCount >= kRetryLimit) {
        Raise(13);
        Raise(14);
        EndNalveUpload();
    } else {
        Retry();
    }
}
