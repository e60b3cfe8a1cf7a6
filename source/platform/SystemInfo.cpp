#include "platform/SystemInfo.h"

#include "platform/Paths.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// The value of one "Name:   1234 kB" line, in bytes. False when the line is
// not there or its number is not a plain figure.
bool FindFigure(const std::string& text, const char* name, std::uint64_t* bytes)
{
    const std::size_t nameLength = std::strlen(name);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        if (end - pos > nameLength && text.compare(pos, nameLength, name) == 0 && text[pos + nameLength] == ':') {
            const std::string line = text.substr(pos + nameLength + 1, end - pos - nameLength - 1);
            const char* p = line.c_str();
            while (*p == ' ' || *p == '\t')
                ++p;
            if (*p < '0' || *p > '9')
                return false;
            errno = 0;
            char* rest = nullptr;
            const unsigned long long value = std::strtoull(p, &rest, 10);
            if (errno != 0 || value > kMaxKiloBytes)
                return false;
            while (*rest == ' ' || *rest == '\t')
                ++rest;
            // The kernel writes kB; a line without a unit counts bytes.
            if (std::strncmp(rest, "kB", 2) == 0)
                *bytes = static_cast<std::uint64_t>(value) * 1024u;
            else if (*rest == '\0' || *rest == '\r')
                *bytes = static_cast<std::uint64_t>(value);
            else
                return false;
            return true;
        }
        pos = end + 1;
    }
    return false;
}

} // namespace

bool ParseMemInfo(const std::string& text, std::uint64_t* totalBytes, std::uint64_t* availableBytes)
{
    std::uint64_t total = 0;
    if (!FindFigure(text, "MemTotal", &total))
        return false;
    std::uint64_t available = 0;
    if (!FindFigure(text, "MemAvailable", &available)) {
        // Kernels before 3.14 give no estimate: free plus the caches the
        // kernel gives back under pressure.
        std::uint64_t freeBytes = 0;
        if (!FindFigure(text, "MemFree", &freeBytes))
            return false;
        std::uint64_t buffers = 0;
        std::uint64_t cached = 0;
        FindFigure(text, "Buffers", &buffers);
        FindFigure(text, "Cached", &cached);
        available = freeBytes + buffers + cached;
    }
    if (totalBytes)
        *totalBytes = total;
    if (availableBytes)
        *availableBytes = available;
    return true;
}

EMemoryResult ReadMemory(std::uint64_t* totalBytes, std::uint64_t* availableBytes)
{
    std::string path;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_host.memorySet) {
            if (totalBytes)
                *totalBytes = g_host.memoryTotal;
            if (availableBytes)
                *availableBytes = g_host.memoryAvailable;
            return eMemoryOk;
        }
        path = g_host.memInfoFile.empty() ? std::string(kMemInfoPath) : g_host.memInfoFile;
    }

    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? eMemoryFileMissing : eMemoryFileUnreadable;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return eMemoryFileUnreadable;
    // /proc files report a size of 0: read until the end.
    std::string text;
    char buffer[4096];
    bool failed = false;
    while (text.size() < kMemInfoMaxBytes) {
        const std::size_t got = std::fread(buffer, 1, sizeof(buffer), file);
        text.append(buffer, got);
        if (got < sizeof(buffer)) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    if (failed)
        return eMemoryFileUnreadable;
    return ParseMemInfo(text, totalBytes, availableBytes) ? eMemoryOk : eMemoryMalformed;
}

bool DiskSpace(const std::string& fixedPath, std::uint64_t* totalBytes, std::uint64_t* freeBytes)
{
    const std::string path = Path(fixedPath);
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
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
    if (::statvfs(path.c_str(), &fs) != 0)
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
