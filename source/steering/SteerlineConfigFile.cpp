// The steering manager's configuration-file transfer: a file read from the
// controller onto the card (download), a file sent from the card into the
// controller (upload), the controller reset that may follow, and the
// time-stamped backup of the controller's advanced configuration.
//
// One transfer at a time, all of its state in m_Transfer. Every part is
// checked before it is used: its number must be the one expected (a part
// seen again is ignored, any other number ends the transfer), a download
// part must hold the bytes it stands for, and a transfer that hears nothing
// for kConfigTimeoutMs fails. A download goes to a temporary file that
// replaces the target only when the last byte is in, so a failed download
// never leaves a partial or damaged file behind. Failures are shown as
// failures and never followed by a reset; one the display decides (not the
// controller's own cancel) sends the controller the cancel command, so that
// it stops waiting for the rest. A file larger than the part numbers can
// carry is refused before the controller is asked. Every transfer that
// ends, either way, is told to the forms (SSX_ConfigFileTransferResult):
// the edit vehicle form names a new model only once its upload is done.

#include "steering/SteerlineManager.h"

#include "core/DeviceThread.h"
#include "platform/Paths.h"
#include "libs/records/SteeringPacket.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace {

const char kBackupFolder[] = "/mnt/cardext/Tillnav/Diagnostics/Steerline/";

QString Tr(const char* text)
{
    return QCoreApplication::translate("CSteerlineManager", text);
}

const char* Kind(int purpose)
{
    return purpose == eSteeringPurposeVehicle ? "Vehicle" : "Implement";
}

} // namespace

bool CSteerlineManager::ConfigCardReady() const
{
    return CDeviceThread::externalCardReady();
}

// ---- starting ------------------------------------------------------------------

bool CSteerlineManager::InitiateSteerlineConfigFileTransfer(int page, const QString& path, bool download,
                                                            bool resetAfter, bool quiet)
{
    CProgramLog::Log(eLogDebug, "%d InitiateSteerlineConfigFileTransfer() %s", m_purpose, Kind(m_purpose));
    if (IsConfigTransferActive()) {
        // The transfer still held is given up, shown as failed; nothing of
        // it is kept, and its reset (if any) is dropped.
        CProgramLog::Log(eLogWarning, "%d Steerline configuration file transfer replaced by a new request", m_purpose);
        FailConfigTransfer(Tr("A new transfer was started before this one ended."));
    }
    m_Transfer = SConfigTransfer();
    m_Transfer.page = page;
    m_Transfer.download = download;
    m_Transfer.reset = resetAfter;
    m_Transfer.quiet = quiet;
    if (!ConfigCardReady()) {
        CProgramLog::Log(eLogWarning, "Steerline configuration file transfer: card not ready");
        if (!quiet)
            ShowTransferBox(2, download ? Tr("File Download Failed") : Tr("File Upload Failed"),
                            Tr("The data card is not ready."));
        PostTransferResult(page, download, false);
        return false;
    }
    if (download) {
        auto file = std::make_unique<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly)) {
            CProgramLog::Log(eLogWarning, "Unable to open \"%s\" for the Steerline configuration file",
                             path.toUtf8().constData());
            if (!quiet)
                ShowTransferBox(2, Tr("File Download Failed"), Tr("The file could not be created."));
            PostTransferResult(page, download, false);
            return false;
        }
        m_pConfigDownload = std::move(file);
    } else {
        // Unbuffered: a file that shrinks or a card that goes shows at the
        // part it hits, not a buffer later.
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            CProgramLog::Log(eLogWarning, "Error reading steerline configuration file");
            if (!quiet)
                ShowTransferBox(2, Tr("File Upload Failed"), Tr("The file could not be read."));
            PostTransferResult(page, download, false);
            return false;
        }
        // A file the part numbers cannot carry is refused before the
        // controller is asked, not after most of it was sent.
        if (static_cast<quint64>(file->size()) > kConfigMaxBytes) {
            CProgramLog::Log(eLogWarning, "Steerline configuration file \"%s\" of %lld bytes refused: at most %u",
                             path.toUtf8().constData(), static_cast<long long>(file->size()), kConfigMaxBytes);
            if (!quiet)
                ShowTransferBox(2, Tr("File Upload Failed"), Tr("The file is too large."));
            PostTransferResult(page, download, false);
            return false;
        }
        m_pConfigUpload = std::move(file);
    }
    m_Transfer.quietFor.Restart();
    SendCommandWord(kSubConfigFile, static_cast<std::uint8_t>(page), download ? 2 : 0, 0);
    return true;
}

// ---- the controller's packets ------------------------------------------------

bool CSteerlineManager::OnConfigFilePacket(const std::vector<std::uint8_t>& packet)
{
    if (!IsConfigTransferActive()) {
        CProgramLog::Log(eLogWarning, "Steerline configuration file transfer, file not available");
        return false;
    }
    const std::uint8_t* p = packet.data();
    const std::size_t n = packet.size();
    // Command at 4, status at 5, part number at 6 and 7: the five framing
    // bytes follow the last field.
    if (n < 10) {
        CProgramLog::Log(eLogWarning, "%d Steerline configuration file packet of %d bytes dropped", m_purpose,
                         static_cast<int>(n));
        return false;
    }
    const int command = p[4];
    const int status = n >= 11 ? p[5] : 0;
    const bool hasPart = n >= 13;
    const std::uint16_t part = hasPart ? Steering::GetU16(p + 6) : 0;
    m_Transfer.quietFor.Restart();
    switch (command) {
    case 0: { // ready for an upload
        if (m_Transfer.download || m_Transfer.started) {
            CProgramLog::Log(eLogWarning, "%d Steerline configuration file: unexpected upload start", m_purpose);
            return false;
        }
        m_Transfer.started = true;
        const qint64 size = m_pConfigUpload->size();
        if (size < 0 || static_cast<quint64>(size) > kConfigMaxBytes) {
            CProgramLog::Log(eLogWarning, "Error reading steerline configuration file");
            FailConfigTransfer(Tr("The file is too large."));
            return false;
        }
        m_Transfer.size = static_cast<std::uint32_t>(size);
        m_Transfer.done = 0;
        CProgramLog::Log(eLogDebug, "Starting Steerline ConfigFile upload.");
        // A file shorter than one part goes out whole as the final part.
        if (m_Transfer.size < kConfigPartBytes)
            return SendUploadPart(kConfigLastPart, m_Transfer.size);
        return SendUploadPart(1, kConfigPartBytes);
    }
    case 1: // upload part received
        if (m_Transfer.download || !m_Transfer.started || !hasPart) {
            CProgramLog::Log(eLogWarning, "%d Steerline configuration file: unexpected part acknowledgement",
                             m_purpose);
            return false;
        }
        return OnConfigUploadAck(part, status);
    case 2: { // download begins
        if (!m_Transfer.download || m_Transfer.started) {
            CProgramLog::Log(eLogWarning, "%d Steerline configuration file: unexpected download start", m_purpose);
            return false;
        }
        if (n < 17) {
            CProgramLog::Log(eLogWarning, "%d Steerline configuration file: download start without a size",
                             m_purpose);
            FailConfigTransfer(Tr("The steering controller sent a malformed answer."));
            return false;
        }
        const std::uint32_t size = Steering::GetU32(p + 8);
        if (size > kConfigMaxBytes) {
            CProgramLog::Log(eLogWarning, "%d Steerline configuration file of %u bytes refused", m_purpose, size);
            FailConfigTransfer(Tr("The steering controller announced a file that is too large."));
            return false;
        }
        CProgramLog::Log(eLogDebug, "%d Starting Steerline ConfigFile download.", m_purpose);
        m_Transfer.started = true;
        m_Transfer.size = size;
        m_Transfer.done = 0;
        m_Transfer.part = 1;
        SendCommandWord(kSubConfigFile, kConfigPageConfiguration, 3, 1);
        return true;
    }
    case 3:
        if (!m_Transfer.download || !m_Transfer.started || !hasPart) {
            CProgramLog::Log(eLogWarning, "%d Steerline configuration file: unexpected data part", m_purpose);
            return false;
        }
        CProgramLog::Log(eLogTrace2, "D/l'ed Steerline ConfigFile part#%2d (status %d) %s", part, status,
                         Kind(m_purpose));
        return OnConfigDownloadPart(p, n);
    case 4:
        CProgramLog::Log(eLogWarning, "Steerline config file transfer cancelled by steerline controller");
        FailConfigTransfer(Tr("The steering controller cancelled the transfer."), false);
        return true;
    default:
        CProgramLog::Log(eLogWarning, "%d Steerline configuration file command %d not known", m_purpose, command);
        return false;
    }
}

bool CSteerlineManager::OnConfigUploadAck(std::uint16_t acked, int status)
{
    if (acked != m_Transfer.part) {
        // An acknowledgement seen again changes nothing; any other number
        // means the two sides no longer agree on the file.
        const bool earlier =
            m_Transfer.part == kConfigLastPart ? acked != kConfigLastPart : acked < m_Transfer.part;
        if (earlier) {
            CProgramLog::Log(eLogTrace, "%d Steerline ConfigFile part#%d acknowledged again", m_purpose, acked);
            return true;
        }
        CProgramLog::Log(eLogWarning, "%d Steerline ConfigFile acknowledgement of part %d, part %d sent", m_purpose,
                         acked, m_Transfer.part);
        FailConfigTransfer(Tr("The steering controller acknowledged a part that was not sent."));
        return false;
    }
    if (m_Transfer.lastSent) {
        completeConfigFileUpload();
        return true;
    }
    std::uint16_t next = static_cast<std::uint16_t>(acked + 1);
    std::size_t count = kConfigPartBytes;
    if (m_Transfer.done + kConfigPartBytes > m_Transfer.size) {
        count = m_Transfer.size - m_Transfer.done;
        next = kConfigLastPart;
    } else if (next == kConfigLastPart) {
        // Part numbers never reach the final part's number.
        FailConfigTransfer(Tr("The file is too large."));
        return false;
    }
    CProgramLog::Log(eLogDebug, "U/l'ed Steerline ConfigFile part#%2d (status %d)", next, status);
    return SendUploadPart(next, count);
}

bool CSteerlineManager::SendUploadPart(std::uint16_t part, std::size_t count)
{
    std::memset(m_ConfigPart, 0, sizeof m_ConfigPart);
    if (!ConfigCardReady() ||
        m_pConfigUpload->read(reinterpret_cast<char*>(m_ConfigPart), static_cast<qint64>(count)) !=
            static_cast<qint64>(count)) {
        CProgramLog::Log(eLogWarning, "Error reading steerline configuration file");
        FailConfigTransfer(Tr("The file could not be read."));
        return false;
    }
    m_Transfer.done += static_cast<std::uint32_t>(count);
    m_Transfer.part = part;
    m_Transfer.lastSent = part == kConfigLastPart;
    const std::size_t size = 240;
    Steering::BuildPacket(m_tx, size, kSubConfigFile, kConfigPageConfiguration, 0x01);
    Steering::PutU16(m_tx + 5, part);
    std::memcpy(m_tx + 7, m_ConfigPart, kConfigPartBytes);
    Steering::InsertChecksum(m_tx, size);
    Transmit(m_tx, size);
    return true;
}

bool CSteerlineManager::OnConfigDownloadPart(const std::uint8_t* p, std::size_t n)
{
    const std::uint16_t part = Steering::GetU16(p + 6);
    const std::size_t carried = n - 13; // data from byte 8 up to the framing
    if (part != m_Transfer.part && part != kConfigLastPart) {
        if (part + 1u == m_Transfer.part) {
            CProgramLog::Log(eLogTrace, "%d Steerline ConfigFile part#%d received again, ignored", m_purpose, part);
            return true;
        }
        CProgramLog::Log(eLogWarning, "%d Steerline ConfigFile part %d received, part %d expected", m_purpose, part,
                         m_Transfer.part);
        FailConfigTransfer(Tr("The steering controller sent the file out of order."));
        return false;
    }
    const std::uint32_t left = m_Transfer.size - m_Transfer.done;
    const bool last = part == kConfigLastPart || left <= kConfigPartBytes;
    if (last && left > kConfigPartBytes) {
        CProgramLog::Log(eLogWarning, "%d Steerline ConfigFile ended with %u of %u bytes", m_purpose,
                         m_Transfer.done, m_Transfer.size);
        FailConfigTransfer(Tr("The file from the steering controller is incomplete."));
        return false;
    }
    const std::size_t want = last ? left : kConfigPartBytes;
    if (carried < want) {
        CProgramLog::Log(eLogWarning, "%d Steerline ConfigFile part#%d holds %d of %d bytes", m_purpose, part,
                         static_cast<int>(carried), static_cast<int>(want));
        FailConfigTransfer(Tr("The file from the steering controller is incomplete."));
        return false;
    }
    if (m_pConfigDownload->write(reinterpret_cast<const char*>(p + 8), static_cast<qint64>(want)) !=
        static_cast<qint64>(want)) {
        CProgramLog::Log(eLogWarning, "%d Steerline ConfigFile could not be written", m_purpose);
        FailConfigTransfer(Tr("The file could not be written."));
        return false;
    }
    m_Transfer.done += static_cast<std::uint32_t>(want);
    if (last) {
        completeConfigFileDownload(false);
        return true;
    }
    m_Transfer.part = static_cast<std::uint16_t>(part + 1);
    if (m_Transfer.part == kConfigLastPart) {
        FailConfigTransfer(Tr("The file from the steering controller is too large."));
        return false;
    }
    SendCommandWord(kSubConfigFile, kConfigPageConfiguration, 3, m_Transfer.part);
    return true;
}

// ---- ending --------------------------------------------------------------------

void CSteerlineManager::ShowTransferBox(int icon, const QString& heading, const QString& text)
{
    SMessageBoxRequest request(icon, heading, text, QString(), QString(), QString(), 0, -1);
    Post(std::make_shared<SMessageBoxDataMessage>(request));
}

void CSteerlineManager::completeConfigFileDownload(bool remove)
{
    CProgramLog::Log(eLogDebug, "%d CSteerlineManager::completeConfigFileDownload() %s", m_purpose, Kind(m_purpose));
    if (!m_pConfigDownload) {
        m_Transfer = SConfigTransfer();
        return;
    }
    if (remove) {
        FailConfigTransfer(Tr("The download did not finish."));
        return;
    }
    const bool written = m_pConfigDownload->commit();
    m_pConfigDownload.reset();
    const SConfigTransfer done = m_Transfer;
    m_Transfer = SConfigTransfer();
    if (!written) {
        CProgramLog::Log(eLogWarning, "%d Steerline ConfigFile could not be saved", m_purpose);
        if (!done.quiet)
            ShowTransferBox(2, Tr("File Download Failed"), Tr("The file could not be written."));
        PostTransferResult(done.page, true, false);
        return;
    }
    if (!done.quiet)
        ShowTransferBox(1, Tr("File Download Complete"), QString());
    PostTransferResult(done.page, true, true);
    if (done.reset)
        ResetController();
}

void CSteerlineManager::completeConfigFileUpload()
{
    if (!m_pConfigUpload) {
        m_Transfer = SConfigTransfer();
        return;
    }
    const bool whole = m_Transfer.lastSent && m_Transfer.done == m_Transfer.size;
    if (!whole) {
        FailConfigTransfer(Tr("The upload did not finish."));
        return;
    }
    m_pConfigUpload->close();
    m_pConfigUpload.reset();
    const SConfigTransfer done = m_Transfer;
    m_Transfer = SConfigTransfer();
    if (!done.quiet)
        ShowTransferBox(1, Tr("File Upload Complete"), QString());
    PostTransferResult(done.page, false, true);
    if (done.reset)
        ResetController(kResetAfterUploadMs);
}

void CSteerlineManager::PostTransferResult(int page, bool download, bool done)
{
    SSX_ConfigFileTransferResult result;
    result.m_nPage = page;
    result.m_bDownload = download;
    result.m_bDone = done;
    Post(std::make_shared<SSX_ConfigFileTransferResultMessage>(kSteeringInfoMessage, eSX_ConfigFileTransferResult,
                                                                m_purpose, result));
}

void CSteerlineManager::FailConfigTransfer(const QString& reason, bool tellController)
{
    const SConfigTransfer failed = m_Transfer;
    m_Transfer = SConfigTransfer();
    const bool held = IsConfigTransferActive();
    if (m_pConfigDownload) {
        m_pConfigDownload->cancelWriting();
        m_pConfigDownload.reset(); // the temporary file goes; the target is untouched
    }
    if (m_pConfigUpload) {
        m_pConfigUpload->close();
        m_pConfigUpload.reset();
    }
    if (!held)
        return;
    CProgramLog::Log(eLogWarning, "%d Steerline configuration file %s failed: %s", m_purpose,
                     failed.download ? "download" : "upload", reason.toUtf8().constData());
    if (tellController) {
        // The controller was asked for the transfer: it is told that the
        // display gave it up, so that it does not keep a part-written file
        // or wait for the next part.
        CProgramLog::Log(eLogDebug, "%d Steerline configuration file transfer cancelled", m_purpose);
        SendCommandWord(kSubConfigFile, static_cast<std::uint8_t>(failed.page), kConfigCommandCancel, 0);
    }
    if (!failed.quiet)
        ShowTransferBox(2, failed.download ? Tr("File Download Failed") : Tr("File Upload Failed"), reason);
    PostTransferResult(failed.page, failed.download, false);
}

void CSteerlineManager::RunConfigTransferTask()
{
    if (IsConfigTransferActive() && m_Transfer.quietFor.Elapsed() > kConfigTimeoutMs) {
        CProgramLog::Log(eLogWarning, "%d Steerline configuration file transfer timed out", m_purpose);
        FailConfigTransfer(Tr("The steering controller stopped answering."));
    }
    if (m_nResetStage != 0 && m_ResetTimer.Elapsed() >= m_nResetDelay) {
        if (m_nResetStage == 1) {
            SendResetPacket(2);
            m_nResetStage = 2;
            m_nResetDelay = kResetStepMs;
            m_ResetTimer.Restart();
        } else {
            SendResetPacket(0);
            m_nResetStage = 0;
        }
    }
    if (m_ResetGrace.IsValid()) {
        if (m_ResetGrace.Elapsed() < kResetSilenceLimitMs)
            m_nSilenceLimit = std::max(m_nSilenceLimit, kResetSilenceLimitMs);
        else
            m_ResetGrace.Invalidate();
    }
}

// ---- reset ---------------------------------------------------------------------

void CSteerlineManager::ResetController(int delayMs)
{
    m_nResetStage = 1;
    m_nResetDelay = delayMs;
    m_ResetTimer.Restart();
    if (delayMs <= 0)
        RunConfigTransferTask();
}

void CSteerlineManager::SendResetPacket(std::uint8_t command)
{
    if (command == 2) {
        CProgramLog::Log(eLogDebug, "Commanded Steerline Controller to Reset");
        // The controller goes quiet while it restarts: no alarm for that.
        m_SilenceTimer.Restart();
        m_ResetGrace.Restart();
        m_nSilenceLimit = std::max(m_nSilenceLimit, kResetSilenceLimitMs);
    }
    SendCommand(kSubBootMonitor, 0x00, command);
}

// ---- the advanced-configuration backup -------------------------------------------

QString CSteerlineManager::AdvancedConfigBackupName(const QString& serial, const QString& model, const QString& stamp,
                                                    bool implement)
{
    return "SN" + SteerlineFileNamePart(serial, kBackupNamePartMax) + "_" +
           SteerlineFileNamePart(model, kBackupNamePartMax) + "_" + SteerlineFileNamePart(stamp, kBackupNamePartMax) +
           (implement ? "_imp" : "") + "_adv.cfg";
}

bool CSteerlineManager::IsOwnAdvancedConfigBackup(const QString& name, const QString& serial, bool implement, bool old)
{
    // SN<serial>_<model>_<ddMMMyy_hhmm>[_imp]_adv.cfg[.old]; the model part
    // may hold '_' itself. A vehicle backup never ends in "_imp_adv.cfg".
    static const QString kStamp = "_[0-9]{2}[A-Za-z]{3}[0-9]{2}_[0-9]{4}";
    const QRegularExpression own("^SN" +
                                 QRegularExpression::escape(SteerlineFileNamePart(serial, kBackupNamePartMax)) +
                                 "_[A-Za-z0-9_-]*" + kStamp + (implement ? "_imp" : "") + "_adv\\.cfg" +
                                 (old ? "\\.old" : "") + "$");
    if (!own.match(name).hasMatch())
        return false;
    if (implement)
        return true;
    const QRegularExpression implementTail(kStamp + "_imp_adv\\.cfg(\\.old)?$");
    return !implementTail.match(name).hasMatch();
}

void CSteerlineManager::SaveAdvancedConfigFile()
{
    if (!ConfigCardReady()) {
        CProgramLog::Log(eLogWarning, "Unable to open file to save Steerline Advanced Config file - card not ready");
        return;
    }
    if (IsConfigTransferActive()) {
        // An operator's transfer is never cut short for the backup.
        CProgramLog::Log(eLogWarning, "Steerline Advanced Config file not saved - a file transfer is running");
        return;
    }
    const bool implement = m_purpose != eSteeringPurposeVehicle;
    const QString serial = m_Hardware.m_SerialNumber;
    QDir folder(Platform::Path(QString(kBackupFolder)));
    if (!folder.exists() && !folder.mkpath(".")) {
        CProgramLog::Log(eLogWarning, "Unable to open \"%s\" to save Steerline Advanced Config file",
                         folder.path().toUtf8().constData());
        return;
    }
    const QStringList names = folder.entryList(QDir::Files);
    for (const QString& name : names)
        if (IsOwnAdvancedConfigBackup(name, serial, implement, true))
            folder.remove(name);
    for (const QString& name : names)
        if (IsOwnAdvancedConfigBackup(name, serial, implement, false)) {
            folder.remove(name + ".old");
            folder.rename(name, name + ".old");
        }
    const QString name = AdvancedConfigBackupName(serial, m_Platform.m_VehicleModel, CurrentDateTimeStamp(), implement);
    const QString path = folder.filePath(name);
    // Per-transfer quiet flag: no box for the backup, whatever else is asked.
    if (!InitiateSteerlineConfigFileTransfer(kConfigPageAdvanced, path, true, false, true))
        CProgramLog::Log(eLogWarning, "Unable to open \"%s\" to save Steerline Advanced Config file",
                         path.toUtf8().constData());
}
