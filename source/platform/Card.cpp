/*
 * Tells whether the external card is present, mounted and writable, and finds the stored spelling
 * of paths on it. The readiness checks combine the door status, the shell's mount state and a
 * process-wide writable flag. Path questions are settled by normalising both the path and the
 * mount point and comparing them part by part.
 */
#include "platform/Card.h"

#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/kestro_util.h"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Platform {
namespace Card {
namespace {

const char* const kMountPoint = "/mnt/cardext";
std::atomic<bool> g_writable{true};

// Door status word: bit 0 door open, bit 1 card present. A failing status
// call counts as door open and no card, the safe reading.
int DoorStatus()
{
    int status = 0;
    if (ox_kestro_card_door_status(&status) != 0)
        return 1;
    return status;
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is defined only for unsigned char values and EOF, so a negative char must be
        // cast first.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::filesystem::path Normal(const std::string& realPath)
{
    std::error_code ec;
    std::filesystem::path p(realPath);
    if (p.is_relative())
        p = std::filesystem::absolute(p, ec);
    // Resolves "." and ".." by text alone, so it also works for files that do not exist yet; links
    // are not followed.
    return p.lexically_normal();
}

bool HasPrefix(const std::filesystem::path& path, const std::filesystem::path& prefix, std::filesystem::path* rest)
{
    auto p = path.begin();
    // Whole parts are compared, so /mnt/cardext2 does not count as lying under /mnt/cardext.
    for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
        if (q->empty())
            continue; // trailing separator of the prefix
        if (p == path.end() || *p != *q)
            return false;
    }
    if (rest) {
        std::filesystem::path r;
        for (; p != path.end(); ++p)
            r /= *p;
        *rest = r;
    }
    return true;
}

} // namespace

std::string MountPoint()
{
    return Path(std::string(kMountPoint));
}

bool IsPresent()
{
    return (DoorStatus() & 2) != 0;
}

bool IsDoorOpen()
{
    return (DoorStatus() & 1) != 0;
}

bool IsMounted()
{
    return Shell::IsCardMounted();
}

bool IsReady()
{
    // Read once, so both bits belong to the same moment. Of the two bits only card present may be
    // set: 2 passes, 3 (door open) does not.
    const int status = DoorStatus();
    if ((status & 1) != 0 || (status & 2) == 0)
        return false;
    if (!g_writable.load() || !Shell::IsCardMounted())
        return false;
    // One system call: a missing mount point or one that cannot be written
    // (or searched, as a plain file cannot) fails it.
    const std::string mount = MountPoint();
    return ::access(mount.c_str(), W_OK | X_OK) == 0;
}

void SetWritable(bool writable)
{
    g_writable.store(writable);
}

bool IsWritable()
{
    return g_writable.load();
}

bool IsOnCard(const std::string& realPath)
{
    return HasPrefix(Normal(realPath), Normal(MountPoint()), nullptr);
}

bool WriteAllowed(const std::string& realPath)
{
    // Paths off the card are allowed without asking for the door status.
    return !IsOnCard(realPath) || CardWritableNow();
}

bool CardWritableNow()
{
    const int status = DoorStatus();
    // The same conditions as IsReady, but without its access check on the mount point.
    return (status & 1) == 0 && (status & 2) != 0 && g_writable.load() && Shell::IsCardMounted();
}

std::string ResolveCase(const std::string& realPath)
{
    std::error_code ec;
    // An exact match wins, so the directory search runs only for names that are not found as
    // written.
    if (realPath.empty() || std::filesystem::exists(realPath, ec))
        return realPath;
    const std::filesystem::path mount = Normal(MountPoint());
    std::filesystem::path rest;
    if (!HasPrefix(Normal(realPath), mount, &rest))
        return realPath;

    std::filesystem::path resolved = mount;
    bool found = true;
    for (const auto& part : rest) {
        const std::string name = part.string();
        if (name.empty())
            continue;
        // With "Data" stored, DATA/new.txt becomes Data/new.txt: the first part is matched by the
        // search, the second has no match and is added as given. From then on found stays false
        // and further parts are added without looking at the disk.
        if (found && !std::filesystem::exists(resolved / part, ec)) {
            found = false;
            std::filesystem::directory_iterator it(resolved, ec), end;
            // A directory that cannot be read ends the search like one without a match, with no
            // exception.
            for (; !ec && it != end; it.increment(ec)) {
                const std::string stored = it->path().filename().string();
                if (SameIgnoringCase(stored, name)) {
                    resolved /= stored;
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
        }
        resolved /= part;
    }
    return resolved.string();
}

void ResetHostState()
{
    g_writable.store(true);
}

} // namespace Card
} // namespace Platform
