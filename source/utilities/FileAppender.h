#ifndef UTILITIES_FILEAPPENDER_H
#define UTILITIES_FILEAPPENDER_H

// Appends to files on a thread of its own, so a slow data card never holds
// up the caller. Opens, appends and closes are queued in the order they are
// made and carried out in that order. The queue holds at most a set number
// of bytes: an append that would pass it is dropped with a program-log line
// and marks its file failed. Destruction writes everything still queued
// before it closes the files.
//
// Files are named by the id Open returns; every call is safe from any
// thread. A file whose open or any write failed reports HasFailed until it
// is opened again under a new id.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CFileAppender
{
public:
    static constexpr qint64 kDefaultQueueBytes = 4 * 1024 * 1024;

    enum class EOpen
    {
        eTruncate,  // start empty
        eAppend,    // add to what is there
        eKeepOld    // an existing file is moved to "<name>.old" first
    };

    // Writes all length bytes to the open file; false on failure. The
    // default writes and flushes; tests replace it to stand in for a card.
    using WriteFunction = std::function<bool(QFile& file, const char* data, qint64 length)>;

    // name appears in the log lines.
    explicit CFileAppender(const char* name, qint64 queueBytes = kDefaultQueueBytes);
    ~CFileAppender();
    CFileAppender(const CFileAppender&) = delete;
    CFileAppender& operator=(const CFileAppender&) = delete;

    // A file larger than rotateBytes (when positive) is moved to
    // "<name>.old" before the append that would pass it. Returns the id.
    int Open(const QString& path, EOpen mode, qint64 rotateBytes = 0);
    // False when the append was dropped because the queue is full.
    bool Append(int id, const char* data, qint64 length);
    bool Append(int id, const QByteArray& data) { return Append(id, QByteArray(data)); }
    // Takes the bytes over without a copy.
    bool Append(int id, QByteArray&& data);
    void Close(int id);

    // Waits until everything queued before the call is written; false when
    // timeoutMs (negative: no limit) ran out first.
    bool Flush(int timeoutMs = -1);
    // Nothing of the file is still queued or being written.
    bool IsIdle(int id) const;
    bool HasFailed(int id) const;

    // Takes effect from the next write; null restores the default.
    void SetWriteFunction(WriteFunction write);

private:
    enum class EKind
    {
        eOpen,
        eAppend,
        eClose
    };
    struct SOperation
    {
        EKind kind;
        int id;
        EOpen mode;
        qint64 rotateBytes;
        QString path;
        QByteArray data;
    };
    struct SState
    {
        int pending = 0;
        bool failed = false;
    };
    struct SFile
    {
        QFile file;
        qint64 rotateBytes = 0;
    };

    void Run();
    void Enqueue(SOperation&& operation);
    // Worker thread; returns false on failure.
    bool Carry(SOperation& operation);
    // The batch's appends, all to one file.
    bool CarryAppends();
    bool WritePending(SFile& file);
    bool OpenFile(SFile& file, const QString& path, EOpen mode);

    const char* m_name;
    const qint64 m_queueLimit;
    WriteFunction m_write;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<SOperation> m_queue;
    std::map<int, SState> m_states;
    qint64 m_queuedBytes = 0;
    std::uint64_t m_enqueued = 0;
    std::uint64_t m_carried = 0;
    int m_nextId = 1;
    bool m_overflowing = false;
    bool m_stop = false;

    // Worker thread only.
    std::map<int, std::unique_ptr<SFile>> m_files;
    std::vector<SOperation> m_batch;
    QByteArray m_pending;

    std::thread m_thread;
};

#endif
