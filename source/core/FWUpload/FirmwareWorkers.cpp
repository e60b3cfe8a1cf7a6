#include "core/FWUpload/FirmwareWorkers.h"

#include "core/FWUpload/SRecordFile.h"
#include "utilities/CrossThreadEvent.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

CEcuFirmwareManager::CEcuFirmwareManager() = default;

CEcuFirmwareManager::~CEcuFirmwareManager()
{
    // The thread goes first: it reads the reader's blocks.
    m_thread.reset();
    m_reader.reset();
}

bool CEcuFirmwareManager::Load(const QString& path, bool loadImage)
{
    if (path.isEmpty())
        return false;
    m_thread.reset();
    m_reader = std::make_unique<CSRecordFile>(path, loadImage);
    if (m_reader->HasError()) {
        m_errorText = m_reader->GetErrorText();
        m_reader.reset();
        return false;
    }
    return true;
}

bool CEcuFirmwareManager::GetVersion(std::uint16_t& major, std::uint16_t& minor) const
{
    return m_reader && m_reader->GetVersion(major, minor);
}

std::uint16_t CEcuFirmwareManager::GetHardwareId() const
{
    return m_reader && !m_reader->HasError() ? m_reader->GetHardwareId() : 0;
}

std::uint16_t CEcuFirmwareManager::GetBlockCount() const
{
    return m_reader ? m_reader->GetBlockCount() : 0;
}

void CEcuFirmwareManager::StartUpload(QObject* eventReceiver, CanRemoteDevice* device, EcuKeyRule rule)
{
    m_thread.reset();
    if (!m_reader)
        return;
    m_thread = std::make_unique<CEcuUploadThread>(eventReceiver, device, m_reader.get(), std::move(rule));
    m_thread->start();
}

CFirmwareInfoThread& CFirmwareInfoThread::Instance()
{
    // Created on first use and kept for the program's life: the cache
    // outlives the window.
    static CFirmwareInfoThread* instance = new CFirmwareInfoThread;
    return *instance;
}

CFirmwareInfoThread::CFirmwareInfoThread() = default;

CFirmwareInfoThread::~CFirmwareInfoThread()
{
    m_cancel = true;
    wait();
}

void CFirmwareInfoThread::SetFileList(const QStringList& names)
{
    wait();
    std::lock_guard<std::mutex> guard(m_settingsLock);
    m_files = names;
    m_cancel = false;
}

void CFirmwareInfoThread::SetReceiver(QObject* receiver)
{
    wait();
    std::lock_guard<std::mutex> guard(m_settingsLock);
    m_receiver = receiver;
}

void CFirmwareInfoThread::SetFolder(const QString& folder)
{
    std::lock_guard<std::mutex> guard(m_settingsLock);
    m_folder = folder;
}

QString CFirmwareInfoThread::Folder() const
{
    std::lock_guard<std::mutex> guard(m_settingsLock);
    return m_folder;
}

std::map<QString, SFirmwareInfo> CFirmwareInfoThread::GetInfoMap() const
{
    std::lock_guard<std::mutex> guard(m_mapLock);
    return m_infoMap;
}

std::map<QString, QString> CFirmwareInfoThread::GetFailures() const
{
    std::lock_guard<std::mutex> guard(m_mapLock);
    return m_failures;
}

void CFirmwareInfoThread::run()
{
    QStringList files;
    QString folder;
    QObject* receiver = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_settingsLock);
        files = m_files;
        folder = m_folder;
        receiver = m_receiver;
    }
    for (const QString& name : files) {
        const QString path = folder + name;
        const QFileInfo info(path);
        bool cached = false;
        {
            std::lock_guard<std::mutex> guard(m_mapLock);
            const auto it = m_infoMap.find(name);
            cached = it != m_infoMap.end() && it->second.size == info.size() &&
                     it->second.modified == info.lastModified();
        }
        if (!cached) {
            CEcuFirmwareManager manager;
            ++m_filesRead;
            if (manager.Load(path, false)) {
                SFirmwareInfo entry;
                std::uint16_t major = 0;
                std::uint16_t minor = 0;
                manager.GetVersion(major, minor);
                entry.fileName = name;
                entry.major = major;
                entry.minor = minor;
                entry.hardwareId = manager.GetHardwareId();
                entry.size = info.size();
                entry.modified = info.lastModified();
                std::lock_guard<std::mutex> guard(m_mapLock);
                m_infoMap[name] = entry;
                m_failures.erase(name);
            } else {
                CProgramLog::Log(eLogInfo, "Firmware file %s not listed: %s", name.toLocal8Bit().constData(),
                                 manager.GetErrorText().simplified().toLocal8Bit().constData());
                std::lock_guard<std::mutex> guard(m_mapLock);
                m_infoMap.erase(name); // a replaced file that no longer reads is not listed
                m_failures[name] = manager.GetErrorText();
            }
        }
        if (receiver)
            PostCrossThreadEvent(receiver, new QEvent(static_cast<QEvent::Type>(eUploadInfoStepEvent)));
        if (m_cancel)
            break;
        QThread::msleep(20);
    }
    if (receiver)
        PostCrossThreadEvent(receiver, new QEvent(static_cast<QEvent::Type>(eUploadInfoDoneEvent)));
    // The end of the scan, for the thread checker: the next setter takes
    // this lock after QThread::wait.
    std::lock_guard<std::mutex> guard(m_settingsLock);
}
