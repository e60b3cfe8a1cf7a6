#ifndef PLATFORM_SHELL_H
#define PLATFORM_SHELL_H

// The few system commands the display runs (mount, umount, cardctl, mkdosfs,
// sync) and the setting of the system clock. Each takes fixed arguments, never
// a command line: no text from outside ever reaches a shell.
//
// On the board each call runs the program with an argument vector. On a
// development host (the only form built here) they act on the card folder
// under the file-system root and on a clock offset held in memory; nothing
// reaches a real device or the machine's clock.

#include <ctime>
#include <string>
#include <vector>

namespace Platform {
namespace Shell {

// Exit codes follow the programs they stand for: 0 success, non-zero failure.
int Mount(const std::string& device, const std::string& mountPoint);
// readOnlyFallback: like "umount -r", remount read-only when the unmount fails.
int Umount(const std::string& mountPoint, bool readOnlyFallback);
int CardCtlInsert(int slot);
int CardCtlEject(int slot);
// Formats the card partition: on the host every file of the card folder goes.
int Mkdosfs(const std::string& device);
int Sync();

// Whether the data card's file system is mounted on /mnt/cardext.
bool IsCardMounted();

// The system clock: Now() is the machine's time plus the offset set by
// SetSystemClock (on the board, the real clock).
int SetSystemClock(std::time_t utcSeconds);
std::time_t Now();

// Host state for tests: forget the mount, the clock offset, the commands
// noted and the results set.
void ResetHostState();

namespace Host {

// The card commands run so far, oldest first, each as the board's command
// line would read ("mount /dev/hdc1 /mnt/cardext", "umount -r /mnt/cardext",
// "cardctl insert 1", "cardctl eject 1", "/sbin/mkdosfs /dev/hdc1", "sync").
std::vector<std::string> Commands();
void ClearCommands();
// The exit code a command (by its text above) gives from now on without
// acting; a negative code restores its normal work.
void SetResult(const std::string& command, int code);
// From now on (until ResetHostState) the card's unmount fails, as on the
// board, while this process holds a file open below the mount point.
void SetUnmountRefusesOpenFiles(bool on);

} // namespace Host

} // namespace Shell
} // namespace Platform

#endif
