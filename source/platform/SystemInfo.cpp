#include "platform/SystemInfo.h"

#include "platform/Paths.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace Platform {
namespace SystemInfo {
namespace {

const char* const kMemInfoPath = "/proc/meminfo";
const char* const kCardFolder = "/mnt/cardext";
// /proc/meminfo is a few kB; anything far beyond that is not the kernel's.
const std::size_t kMemInfoMaxBytes = 64 * 1024;
// Figures above this (in kB, 2^50 bytes) are taken as garbled.
const std::uint64_t kMaxKiloBytes = std::uint64_t(1) << 40;

struct HostState {
    std::string memInfoFile;
    bool memorySet = false;
    std::uint64_t memoryTotal = 0;
    std::uint64_t memoryAvailable = 0;
    bool diskSet = false;
    std::uint64_t diskTotal = 0;
    std::uint64_t diskFree = 0;
};

std::mutex g_lock;
HostState g_host;

// The value of one "Name:   1234 kB" line of text[0, length), in bytes. False
// when the line is not there or its number is not a plain figure. Works in
// place: the text needs no terminating zero.
bool FindFigure(const char* text, std::size_t length, const char* name, std::uint64_t* bytes)
{
    const std::size_t nameLength = std::strlen(name);
    const char* const stop = text + length;
    const char* line = text;
    while (line < stop) {
        const char* end = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(stop - line)));
        if (!end)
            end = stop;
        if (static_cast<std::size_t>(end - line) > nameLength && std::memcmp(line, name, nameLength) == 0 &&
            line[nameLength] == ':') {
            const char* p = line + nameLength + 1;
            while (p < end && (*p == ' ' || *p == '\t'))
                ++p;
            if (p == end || *p < '0' || *p > '9')
                return false;
            std::uint64_t value = 0;
            for (; p < end && *p >= '0' && *p <= '9'; ++p) {
                value = value * 10u + static_cast<std::uint64_t>(*p - '0');
                if (value > kMaxKiloBytes)
                    return false;
            }
            while (p < end && (*p == ' ' || *p == '\t'))
                ++p;
            // The kernel writes kB; a line without a unit counts bytes.
            if (end - p >= 2 && p[0] == 'k' && p[1] == 'B')
                *bytes = value * 1024u;
            else if (p == end || *p == '\r')
                *bytes = value;
            else
                return false;
            return true;
        }
        line = end + 1;
    }
    return false;
}

// Room for the meminfo text, kept for the program's life so that a reading
// allocates nothing; g_readLock guards it.
std::mutex g_readLock;
char g_memInfoText[kMemInfoMaxBytes];

} // namespace

bool ParseMemInfo(const char* text, std::size_t length, std::uint64_t* totalBytes, std::uint64_t* availableBytes)
{
    if (!text)
        return false;
    std::uint64_t total = 0;
    if (!FindFigure(text, length, "MemTotal", &total))
        return false;
    std::uint64_t available = 0;
    if (!FindFigure(text, length, "MemAvailable", &available)) {
        // Kernels before 3.14 give no estimate: free plus the caches the
        // kernel gives back under pressure.
        std::uint64_t freeBytes = 0;
        if (!FindFigure(text, length, "MemFree", &freeBytes))
            return false;
        std::uint64_t buffers = 0;
        std::uint64_t cached = 0;
        FindFigure(text, length, "Buffers", &buffers);
        FindFigure(text, length, "Cached", &cached);
        available = freeBytes + buffers + cached;
    }
    if (totalBytes)
        *totalBytes = total;
    if (availableBytes)
        *availableBytes = available;
    return true;
}

bool ParseMemInfo(const std::string& text, std::uint64_t* totalBytes, std::uint64_t* availableBytes)
{
    return ParseMemInfo(text.data(), text.size(), totalBytes, availableBytes);
}

EMemoryResult ReadMemory(std::uint64_t* totalBytes, std::uint64_t* availableBytes)
{
    char path[PATH_MAX];
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_host.memorySet) {
            if (totalBytes)
                *totalBytes = g_host.memoryTotal;
            if (availableBytes)
                *availableBytes = g_host.memoryAvailable;
            return eMemoryOk;
        }
        const std::string& chosen = g_host.memInfoFile;
        if (chosen.size() >= sizeof(path))
            return eMemoryFileUnreadable;
        if (chosen.empty())
            std::strcpy(path, kMemInfoPath);
        else
            std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    }

    struct stat info;
    if (::stat(path, &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? eMemoryFileMissing : eMemoryFileUnreadable;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return eMemoryFileUnreadable;
    std::lock_guard<std::mutex> guard(g_readLock);
    // /proc files report a size of 0: read until the end, or until the
    // buffer is full (a file that long is not the kernel's; what fits is
    // parsed).
    std::size_t length = 0;
    bool failed = false;
    while (length < sizeof(g_memInfoText)) {
        const ssize_t got = ::read(fd, g_memInfoText + length, sizeof(g_memInfoText) - length);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (failed)
        return eMemoryFileUnreadable;
    return ParseMemInfo(g_memInfoText, length, totalBytes, availableBytes) ? eMemoryOk : eMemoryMalformed;
}

bool DiskSpace(const std::string& fixedPath, std::uint64_t* totalBytes, std::uint64_t* freeBytes)
{
    // Built in place: the card is asked on the status tick.
    char path[PATH_MAX];
    if (!PathInto(fixedPath.c_str(), path, sizeof(path)))
        return false;
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_host.diskSet) {
            if (totalBytes)
                *totalBytes = g_host.diskTotal;
            if (freeBytes)
                *freeBytes = g_host.diskFree;
            return true;
        }
    }
    struct statvfs fs;
    if (::statvfs(path, &fs) != 0)
        return false;
    // Block counts are in fragment units; f_bsize is only the preferred I/O size.
    const std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (totalBytes)
        *totalBytes = unit * static_cast<std::uint64_t>(fs.f_blocks);
    if (freeBytes)
        *freeBytes = unit * static_cast<std::uint64_t>(fs.f_bavail);
    return true;
}

bool CardDiskSpace(std::uint64_t* totalBytes, std::uint64_t* freeBytes)
{
    return DiskSpace(kCardFolder, totalBytes, freeBytes);
}

namespace Host {

void SetMemInfoFile(const std::string& realPath)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_host.memInfoFile = realPath;
    g_host.memorySet = false;
}

void SetMemory(std::uint64_t totalBytes, std::uint64_t availableBytes)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_host.memorySet = true;
    g_host.memoryTotal = totalBytes;
    g_host.memoryAvailable = availableBytes;
}

void SetDiskSpace(std::uint64_t totalBytes, std::uint64_t freeBytes)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_host.diskSet = true;
    g_host.diskTotal = totalBytes;
    g_host.diskFree = freeBytes;
}

void Reset()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_host = HostState();
}

} // namespace Host

} // namespace SystemInfo
} // namespace Platform
