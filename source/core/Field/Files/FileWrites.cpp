/*
 * Reads, writes and truncates through the file's descriptor, bypassing QFile's own buffer and
 * position. Writes and cuts are first reported to one process-wide observer, if set.
 */
#include "core/Field/Files/FileWrites.h"

#include <atomic>
#include <unistd.h>

namespace FieldFiles {
namespace {

// Atomic, so a thread that is writing sees either the old or the new pointer.
std::atomic<FileChangeObserver> g_observer{nullptr};

} // namespace

void SetFileChangeObserver(FileChangeObserver observer)
{
    g_observer.store(observer);
}

bool PositionedWrite(QFile& file, qint64 position, const void* data, qint64 length)
{
    if (!file.isOpen() || position < 0 || length < 0)
        return false;
    if (const FileChangeObserver observer = g_observer.load())
        observer(file.fileName(), position, static_cast<const char*>(data), length);
    const char* p = static_cast<const char*>(data);
    // Pointer, position and remainder advance together: if 60 of 100 bytes at position 32 are
    // written, the next call puts 40 at 92.
    while (length > 0) {
        const ssize_t written = ::pwrite(file.handle(), p, static_cast<size_t>(length), position);
        if (written <= 0)
            return false;
        p += written;
        position += written;
        length -= written;
    }
    return true;
}

bool PositionedRead(QFile& file, qint64 position, void* data, qint64 length)
{
    if (!file.isOpen() || position < 0 || length < 0)
        return false;
    char* p = static_cast<char*>(data);
    while (length > 0) {
        const ssize_t got = ::pread(file.handle(), p, static_cast<size_t>(length), position);
        // Zero means end of file, so a range reaching past it fails, though buffer bytes may
        // already be overwritten.
        if (got <= 0)
            return false;
        p += got;
        position += got;
        length -= got;
    }
    return true;
}

bool Cut(QFile& file, qint64 size)
{
    if (!file.isOpen() || size < 0)
        return false;
    if (const FileChangeObserver observer = g_observer.load())
        observer(file.fileName(), 0, nullptr, size);
    return ::ftruncate(file.handle(), size) == 0;
}

} // namespace FieldFiles
