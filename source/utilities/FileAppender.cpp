/*
 * Carries file writes on one worker thread, so callers never wait for the disk. Open, Append and
 * Close put operations into a single first-in, first-out queue; Run takes them out, and Carry or
 * CarryAppends does the file work. The mutex guards the queue, the counters and the state kept per
 * id, while the open files and the current batch belong to the worker alone until it is joined.
 * Errors surface later through HasFailed, since a call returns before its operation is carried
 * out.
 */
#include "utilities/FileAppender.h"

#include "utilities/ProgramLog.h"

#include <chrono>
#include <utility>

namespace {

bool WriteAndFlush(QFile& file, const char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        // A write may take fewer bytes than offered, so the loop goes on from where it stopped; a
        // result of zero also ends it, or it could spin forever.
        const qint64 wrote = file.write(data + done, length - done);
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return file.flush();
}

void MoveAside(const QString& path)
{
    const QString old = path + QStringLiteral(".old");
    // QFile::rename does not replace an existing file, so the previous ".old" has to go first. One
    // older generation is kept.
    QFile::remove(old);
    QFile::rename(path, old);
}

} // namespace

CFileAppender::CFileAppender(const char* name, qint64 queueBytes)
    : m_name(name ? name : "File appender"), m_queueLimit(queueBytes > 0 ? queueBytes : kDefaultQueueBytes),
      m_write(WriteAndFlush)
{
    // Started last, because Run uses the other members at once.
    m_thread = std::thread([this] { Run(); });
}

CFileAppender::~CFileAppender()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Run returns only once the queue is empty, so everything queued before this point is
        // still carried out before the join ends.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    for (auto& entry : m_files)
        entry.second->file.close();
}

void CFileAppender::SetWriteFunction(WriteFunction write)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty function restores the built-in one. The worker fetches the function anew for each
    // write, so a change also reaches files already open.
    m_write = write ? std::move(write) : WriteFunction(WriteAndFlush);
}

int CFileAppender::Open(const QString& path, EOpen mode, qint64 rotateBytes)
{
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        // The state must exist before Enqueue, which ignores ids it does not know.
        m_states[id];
    }
    Enqueue(SOperation{EKind::eOpen, id, mode, rotateBytes, path, QByteArray()});
    return id;
}

bool CFileAppender::Append(int id, const char* data, qint64 length)
{
    if (!data || length <= 0)
        return true;
    // The bytes are copied, so the caller may reuse its buffer right away.
    return Append(id, QByteArray(data, static_cast<int>(length)));
}

bool CFileAppender::Append(int id, QByteArray&& data)
{
    const qint64 length = data.size();
    if (length == 0)
        return true;
    qint64 waiting = -1;
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto state = m_states.find(id);
        if (state == m_states.end())
            return false;
        // The bytes are reserved here, under the lock, so concurrent callers cannot exceed the
        // limit together. With a limit of 100 and 90 waiting, an append of 20 is dropped whole and
        // logged; a following 15 is dropped silently; a 5 then fits and rearms the message.
        if (m_queuedBytes + length > m_queueLimit) {
            state->second.failed = true;
            dropped = true;
            if (!m_overflowing)
                waiting = m_queuedBytes;
            m_overflowing = true;
        } else {
            m_overflowing = false;
            m_queuedBytes += length;
        }
    }
    if (waiting >= 0)
        CProgramLog::Log(eLogInfo, "%s: the write queue is full (%lld bytes waiting), %lld bytes dropped", m_name,
                         static_cast<long long>(waiting), static_cast<long long>(length));
    if (dropped)
        return false;
    Enqueue(SOperation{EKind::eAppend, id, EOpen::eAppend, 0, QString(), std::move(data)});
    return true;
}

void CFileAppender::Close(int id)
{
    Enqueue(SOperation{EKind::eClose, id, EOpen::eAppend, 0, QString(), QByteArray()});
}

void CFileAppender::Enqueue(SOperation&& operation)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto state = m_states.find(operation.id);
        if (state == m_states.end())
            return;
        ++state->second.pending;
        ++m_enqueued;
        m_queue.push_back(std::move(operation));
    }
    m_wake.notify_one();
}

bool CFileAppender::Flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only operations queued up to now count, so appends arriving during the wait do not prolong
    // it. True means they were carried out, not that they succeeded.
    const std::uint64_t target = m_enqueued;
    const auto reached = [&] { return m_carried >= target; };
    if (timeoutMs < 0) {
        m_done.wait(lock, reached);
        return true;
    }
    return m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), reached);
}

bool CFileAppender::IsIdle(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto state = m_states.find(id);
    // An unknown id counts as idle. States outlive Close, so a closed file can still be asked
    // about.
    return state == m_states.end() || state->second.pending == 0;
}

bool CFileAppender::HasFailed(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto state = m_states.find(id);
    return state != m_states.end() && state->second.failed;
}

void CFileAppender::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping with nothing left to write
        // Appends waiting for the same file go to the card in one write, so
        // a slow card keeps up with many small appends.
        m_batch.clear();
        m_batch.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
        // Only neighbouring appends to the same id are joined; any other operation ends the batch,
        // which keeps the queue's order.
        while (m_batch.front().kind == EKind::eAppend && !m_queue.empty() &&
               m_queue.front().kind == EKind::eAppend && m_queue.front().id == m_batch.front().id) {
            m_batch.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        // Released during the file work so that callers can go on queueing, and because
        // WritePending takes this same mutex.
        lock.unlock();
        const bool ok = m_batch.front().kind == EKind::eAppend ? CarryAppends() : Carry(m_batch.front());
        lock.lock();
        qint64 bytes = 0;
        for (const SOperation& operation : m_batch)
            bytes += operation.data.size();
        // Given back only after the write, so the limit also covers the batch in progress.
        m_queuedBytes -= bytes;
        SState& state = m_states[m_batch.front().id];
        state.pending -= static_cast<int>(m_batch.size());
        // Set but never cleared: one failure marks the id for good.
        if (!ok)
            state.failed = true;
        m_carried += m_batch.size();
        m_done.notify_all();
    }
}

bool CFileAppender::OpenFile(SFile& file, const QString& path, EOpen mode)
{
    if (mode == EOpen::eKeepOld && QFile::exists(path))
        MoveAside(path);
    file.file.setFileName(path);
    const QIODevice::OpenMode how =
        QIODevice::WriteOnly | (mode == EOpen::eAppend ? QIODevice::Append : QIODevice::Truncate);
    if (file.file.open(how))
        return true;
    CProgramLog::Log(eLogInfo, "%s: cannot write %s", m_name, path.toLocal8Bit().constData());
    return false;
}

bool CFileAppender::Carry(SOperation& operation)
{
    if (operation.kind == EKind::eOpen) {
        auto file = std::make_unique<SFile>();
        file->rotateBytes = operation.rotateBytes;
        const bool ok = OpenFile(*file, operation.path, operation.mode);
        // Kept even when opening failed: later appends then find a closed file and fail, and Close
        // still has an entry to remove.
        m_files[operation.id] = std::move(file);
        return ok;
    }
    auto found = m_files.find(operation.id);
    // Closing an id that has no file, such as a second Close, is no failure.
    if (found == m_files.end())
        return operation.kind == EKind::eClose;
    SFile& file = *found->second;
    if (operation.kind == EKind::eClose) {
        bool ok = true;
        if (file.file.isOpen()) {
            ok = file.file.flush();
            file.file.close();
        }
        m_files.erase(found);
        return ok;
    }
    return false;
}

bool CFileAppender::WritePending(SFile& file)
{
    if (m_pending.isEmpty())
        return true;
    WriteFunction write;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied out so that the write itself runs without the lock.
        write = m_write;
    }
    const bool ok = write(file.file, m_pending.constData(), m_pending.size());
    m_pending.clear();
    if (!ok)
        CProgramLog::Log(eLogInfo, "%s: a write to %s failed", m_name, file.file.fileName().toLocal8Bit().constData());
    return ok;
}

bool CFileAppender::CarryAppends()
{
    auto found = m_files.find(m_batch.front().id);
    // Failing here marks the id as failed and drops the whole batch.
    if (found == m_files.end() || !found->second->file.isOpen())
        return false;
    SFile& file = *found->second;
    m_pending.clear();
    bool ok = true;
    for (const SOperation& operation : m_batch) {
        const qint64 length = operation.data.size();
        const qint64 size = file.file.size() + m_pending.size();
        // Rotation happens between appends, so none is split over two files. With a limit of 100,
        // 60 bytes in the file and 30 pending, an append of 20 would make 110: the 30 are written,
        // the file is moved aside and the 20 start a new one. An append larger than the limit
        // still goes whole into an empty file.
        if (file.rotateBytes > 0 && size > 0 && size + length > file.rotateBytes) {
            ok = WritePending(file) && ok;
            const QString path = file.file.fileName();
            // OpenFile renames the file and sets its name again, and both need it closed.
            file.file.close();
            if (!OpenFile(file, path, EOpen::eKeepOld))
                return false;
        }
        m_pending += operation.data;
    }
    return WritePending(file) && ok;
}
