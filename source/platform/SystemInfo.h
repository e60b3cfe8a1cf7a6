#ifndef PLATFORM_SYSTEMINFO_H
#define PLATFORM_SYSTEMINFO_H

// Memory and disk figures of the machine, in bytes.
//
// Memory comes from the kernel's /proc/meminfo (a kernel file, not one of the
// display's own paths, so it is read where the kernel puts it). The figure
// "available" is what programs can still get without swapping: the kernel's
// own MemAvailable estimate, or on kernels that do not write that line
// MemFree + Buffers + Cached.
//
// Disk space is asked of the file system holding a folder; the folder is one
// of the display's fixed paths and is resolved through Platform::Path.
//
// The Host namespace holds seams for tests: figures set there replace what
// the machine reports until Reset.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {
namespace SystemInfo {

enum EMemoryResult {
    eMemoryOk = 0,
    eMemoryFileMissing,    // /proc/meminfo does not exist
    eMemoryFileUnreadable, // it exists but cannot be opened or read
    eMemoryMalformed,      // it holds no total or no free/available figure
};

// Fills both figures only on eMemoryOk.
EMemoryResult ReadMemory(std::uint64_t* totalBytes, std::uint64_t* availableBytes);

// The meminfo text as the kernel writes it ("MemTotal:  123456 kB" lines).
// False, with the figures untouched, when a total or an available figure is
// missing or a number is out of range.
bool ParseMemInfo(const std::string& text, std::uint64_t* totalBytes, std::uint64_t* availableBytes);
// The same over text[0, length), parsed in place (no terminating zero needed).
bool ParseMemInfo(const char* text, std::size_t length, std::uint64_t* totalBytes, std::uint64_t* availableBytes);

// Total and free space (the free space unprivileged programs may use) of the
// file system holding the folder at the fixed path. False when the path is
// not a folder or the file system cannot be asked.
bool DiskSpace(const std::string& fixedPath, std::uint64_t* totalBytes, std::uint64_t* freeBytes);

// DiskSpace of the data card's folder, /mnt/cardext.
bool CardDiskSpace(std::uint64_t* totalBytes, std::uint64_t* freeBytes);

namespace Host {

// ReadMemory reads this file instead of /proc/meminfo (empty: the kernel's).
void SetMemInfoFile(const std::string& realPath);
// ReadMemory answers these figures without reading any file.
void SetMemory(std::uint64_t totalBytes, std::uint64_t availableBytes);
// Every DiskSpace query of an existing folder answers these figures.
void SetDiskSpace(std::uint64_t totalBytes, std::uint64_t freeBytes);
// Back to the machine's own figures.
void Reset();

} // namespace Host

} // namespace SystemInfo
} // namespace Platform

#endif
