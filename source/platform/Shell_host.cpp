/*
 * Acts out the card commands on a folder, a mounted flag and a clock offset. Each card command
 * first passes through Note, which logs its text and may supply a preset exit code that ends the
 * command before it has any effect. Mount and Umount switch g_cardMounted, and Mkdosfs works only
 * while it is off. Note takes g_lock itself and the mutex is not recursive, so a command must call
 * Note before locking.
 */
#include "platform/Shell.h"

#include "platform/Paths.h"
#include "platform/kestro_util.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace Platform {
namespace Shell {
namespace {

const char* const kCardDevice = "/dev/hdc1";
const char* const kCardMountPoint = "/mnt/cardext";

std::mutex g_lock;
bool g_cardMounted = false;
// Atomic, so the clock calls need no g_lock.
std::atomic<long long> g_clockOffset{0};
std::vector<std::string> g_commands;
std::map<std::string, int> g_results;
bool g_refuseBusyUnmount = false;

// A file of this process is open below the folder (as umount(8) finds the
// target busy).
bool HoldsFileBelow(const std::filesystem::path& folder)
{
    std::error_code ec;
    // The links in /proc/self/fd show resolved paths, so the folder is resolved too. The trailing
    // slash keeps a sibling such as "/mnt/cardext2" from matching.
    const std::string real = std::filesystem::weakly_canonical(folder, ec).string() + "/";
    if (ec)
        return false;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        // A separate error code, so that a descriptor whose link cannot be read is skipped without
        // ending the scan.
        std::error_code linkEc;
        const std::string target = std::filesystem::read_symlink(fd.path(), linkEc).string();
        if (!linkEc && target.compare(0, real.size(), real) == 0)
            return true;
    }
    return false;
}

// Notes the command; true with the code set for it, which the caller returns
// instead of acting.
bool Note(const std::string& command, int* code)
{
    // The command is logged before its arguments are checked, so refused commands appear in the
    // list too.
    std::lock_guard<std::mutex> guard(g_lock);
    g_commands.push_back(command);
    const auto set = g_results.find(command);
    if (set == g_results.end())
        return false;
    *code = set->second;
    return true;
}

} // namespace

int Mount(const std::string& device, const std::string& mountPoint)
{
    int code = 0;
    // A preset code of 0 reports success yet leaves g_cardMounted unchanged.
    if (Note("mount " + device + " " + mountPoint, &code))
        return code;
    if (device != kCardDevice || mountPoint != kCardMountPoint)
        return 32; // mount(8): mount failure
    if (!KestroHost::IsCardPresent())
        return 32;
    std::error_code ec;
    // An existing folder is no error here; only a failure to create one is.
    std::filesystem::create_directories(Path(mountPoint), ec);
    if (ec)
        return 32;
    // Test and set happen under one lock, so of two simultaneous mounts only one succeeds.
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_cardMounted)
        return 32; // already mounted
    g_cardMounted = true;
    return 0;
}

int Umount(const std::string& mountPoint, bool readOnlyFallback)
{
    int code = 0;
    // The option is part of the text, so a result set for "umount /mnt/cardext" does not apply to
    // "umount -r /mnt/cardext".
    if (Note(std::string(readOnlyFallback ? "umount -r " : "umount ") + mountPoint, &code))
        return code;
    if (mountPoint != kCardMountPoint)
        return 32;
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_cardMounted)
        return 32; // not mounted
    if (g_refuseBusyUnmount && HoldsFileBelow(Path(mountPoint)))
        return 32; // target is busy
    g_cardMounted = false;
    return 0;
}

int CardCtlInsert(int slot)
{
    int code = 0;
    if (Note("cardctl insert " + std::to_string(slot), &code))
        return code;
    return slot == 1 ? 0 : 1;
}

int CardCtlEject(int slot)
{
    int code = 0;
    if (Note("cardctl eject " + std::to_string(slot), &code))
        return code;
    return slot == 1 ? 0 : 1;
}

int Mkdosfs(const std::string& device)
{
    int code = 0;
    if (Note("/sbin/mkdosfs " + device, &code))
        return code;
    if (device != kCardDevice || Root().empty())
        return 1; // never touch a real file system from a host build
    // Held until the files are gone, so no Mount can succeed halfway through the formatting.
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_cardMounted)
        return 1; // mkdosfs refuses a mounted partition
    std::error_code ec;
    const std::filesystem::path card(Path(std::string(kCardMountPoint)));
    if (std::filesystem::exists(card, ec)) {
        // Only the contents go; the folder itself stays as the mount point.
        for (const auto& entry : std::filesystem::directory_iterator(card, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    return ec ? 1 : 0;
}

int Sync()
{
    int code = 0;
    if (Note("sync", &code))
        return code;
    return 0;
}

bool IsCardMounted()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_cardMounted;
}

int SetSystemClock(std::time_t utcSeconds)
{
    // If the machine reads 1000 and 1600 is set, the offset is 600; when the machine reaches 1010,
    // Now gives 1610.
    g_clockOffset.store(static_cast<long long>(utcSeconds) - static_cast<long long>(std::time(nullptr)));
    return 0;
}

std::time_t Now()
{
    return static_cast<std::time_t>(std::time(nullptr) + g_clockOffset.load());
}

void ResetHostState()
{
    // Card presence is kept in KestroHost and files stay in the card folder; neither is touched
    // here.
    std::lock_guard<std::mutex> guard(g_lock);
    g_cardMounted = false;
    g_clockOffset.store(0);
    g_commands.clear();
    g_results.clear();
    g_refuseBusyUnmount = false;
}

namespace Host {

void SetUnmountRefusesOpenFiles(bool on)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_refuseBusyUnmount = on;
}

std::vector<std::string> Commands()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Returns a copy, which stays valid while other threads add commands.
    return g_commands;
}

void ClearCommands()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_commands.clear();
}

void SetResult(const std::string& command, int code)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Zero is a real setting that forces success; only a negative code removes the entry.
    if (code < 0)
        g_results.erase(command);
    else
        g_results[command] = code;
}

} // namespace Host

} // namespace Shell
} // namespace Platform
