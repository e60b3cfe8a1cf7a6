#ifndef CORE_FWUPLOAD_FIRMWAREWORKERS_H
#define CORE_FWUPLOAD_FIRMWAREWORKERS_H

// What the firmware upload window uses of the S-record side:
// - CEcuFirmwareManager owns one reader and one ECU upload thread;
// - CFirmwareInfoThread reads the version and hardware id of each S-record
//   file on the card once, keeps them by name, size and modification time
//   (a file replaced under the same name is read again), and posts 2005
//   after each file and 2006 when the scan ends. A cancel is an atomic flag
//   the GUI thread sets (RequestCancel, which the loading dialog's Cancel
//   is connected to). A file that does not read is not cached (the next
//   scan tries it again); its reader's error text is kept by name, so the
//   window can say why the file is not listed.

#include "core/FWUpload/EcuUploadThread.h"

#include <QDateTime>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

enum EFirmwareInfoEvent {
    eUploadInfoStepEvent = 2005,
    eUploadInfoDoneEvent = 2006,
};

class CEcuFirmwareManager
{
public:
    CEcuFirmwareManager();
    ~CEcuFirmwareManager();

    bool Load(const QString& path, bool loadImage);
    bool GetVersion(std::uint16_t& major, std::uint16_t& minor) const;
    std::uint16_t GetHardwareId() const;
    std::uint16_t GetBlockCount() const;
    void StartUpload(QObject* eventReceiver, CanRemoteDevice* device, EcuKeyRule rule = GetEcuKeyRule());
    bool IsUploadSuccessful() const { return m_thread && m_thread->IsSuccessful(); }
    QString GetUploadErrorText() const { return m_thread ? m_thread->GetErrorText() : QString(); }
    QString GetErrorText() const { return m_errorText; }
    CEcuUploadThread* Thread() const { return m_thread.get(); }
    void CancelUpload()
    {
        if (m_thread)
            m_thread->RequestCancel();
    }

private:
    std::unique_ptr<CSRecordFile> m_reader;
    std::unique_ptr<CEcuUploadThread> m_thread;
    QString m_errorText;
};

struct SFirmwareInfo {
    QString fileName;
    int major = 0;
    int minor = 0;
    int hardwareId = 0;
    qint64 size = -1;
    QDateTime modified;
};

class CFirmwareInfoThread : public QThread
{
public:
    static constexpr const char* kFirmwareFolder = "/mnt/cardext/Tillnav/Firmware/";

    static CFirmwareInfoThread& Instance();
    CFirmwareInfoThread();
    ~CFirmwareInfoThread() override;

    // The receiver, folder and file list are handed over under a standard
    // lock (the scan takes its copy when it starts), so the thread checker
    // sees the hand-over, which QThread::wait does not show it.
    void SetReceiver(QObject* receiver);
    void SetFolder(const QString& folder);
    QString Folder() const;
    // Returns once no scan runs, then replaces the list (and clears a cancel).
    void SetFileList(const QStringList& names);
    void RequestCancel() { m_cancel = true; }
    // The cache; read between scans.
    std::map<QString, SFirmwareInfo> GetInfoMap() const;
    // Files of the last scans that did not read, with the reader's text.
    std::map<QString, QString> GetFailures() const;
    // Files read from the card so far (cache misses).
    int FilesRead() const { return m_filesRead; }

protected:
    void run() override;

private:
    mutable std::mutex m_settingsLock;
    QObject* m_receiver = nullptr;
    QString m_folder = kFirmwareFolder;
    QStringList m_files;
    mutable std::mutex m_mapLock;
    std::map<QString, SFirmwareInfo> m_infoMap;
    std::map<QString, QString> m_failures;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_filesRead{0};
};

#endif
