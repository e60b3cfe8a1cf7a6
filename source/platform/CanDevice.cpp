/*
 * Moves CAN records over a non-blocking Unix socket per bus and supplies a clock that can be
 * swapped for one moved by hand. The constructor, Read and Write all go through EnsureOpenLocked,
 * which limits connection attempts by that clock. When the peer is lost, Read or Write closes the
 * socket and a later call connects again. Each device has its own mutex, while the clock is shared
 * by the whole process.
 */
#include "platform/CanDevice.h"

#include "platform/Paths.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace CanClock {
namespace {
std::atomic<bool> g_fake{false};
std::atomic<std::uint64_t> g_fakeNow{0};

std::uint64_t RealNow()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

std::uint64_t NowMs()
{
    return g_fake.load() ? g_fakeNow.load() : RealNow();
}

void SleepMs(int ms)
{
    // Without this a negative time, cast to unsigned, would throw the fake clock far off.
    if (ms <= 0)
        return;
    if (g_fake.load()) {
        g_fakeNow.fetch_add(static_cast<std::uint64_t>(ms));
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseFake(std::uint64_t startMs)
{
    // Time first, then the switch, so a thread that sees the fake clock on also sees its start
    // value.
    g_fakeNow.store(startMs);
    g_fake.store(true);
}

void Advance(std::uint64_t ms)
{
    g_fakeNow.fetch_add(ms);
}

void UseReal()
{
    g_fake.store(false);
}

bool IsFake()
{
    return g_fake.load();
}

} // namespace CanClock

std::string CanDevice::FixedPath(int bus)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/can/channel%d/object0/dev", bus);
    return path;
}

CanDevice::CanDevice(int bus) : m_bus(bus)
{
    std::lock_guard<std::mutex> guard(m_lock);
    EnsureOpenLocked();
}

CanDevice::~CanDevice()
{
    std::lock_guard<std::mutex> guard(m_lock);
    CloseLocked();
}

bool CanDevice::IsOpen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fd >= 0;
}

int CanDevice::OpenCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_openCount;
}

bool CanDevice::EnsureOpenLocked()
{
    if (m_fd >= 0)
        return true;
    const std::uint64_t now = CanClock::NowMs();
    // m_tried lets the first attempt through even when the clock stands near 0. After an attempt
    // at 5000 the next one is made from 6000 on. If the clock was set back, the unsigned
    // difference wraps to a huge number and the attempt goes ahead.
    if (m_tried && now - m_lastAttemptMs < static_cast<std::uint64_t>(kRetryIntervalMs))
        return false;
    m_tried = true;
    // Noted before trying, so the failures below wait out the interval as well.
    m_lastAttemptMs = now;

    const std::string path = Path(FixedPath(m_bus));
    sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminator that is copied with it.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    ++m_openCount;
    return true;
}

void CanDevice::CloseLocked()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int CanDevice::Read(void* buffer, int capacity)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!EnsureOpenLocked())
        return 0;
    // MSG_TRUNC returns the record's full length: 26 for a 26-byte record read into 8 bytes, whose
    // other 18 bytes are dropped.
    const ssize_t got = ::recv(m_fd, buffer, capacity > 0 ? static_cast<size_t>(capacity) : 0,
                               MSG_DONTWAIT | MSG_TRUNC);
    if (got > 0)
        return static_cast<int>(got);
    // End of stream (the peer went away) or a failed socket: the bus is as if
    // its device had failed, and is opened again later.
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        CloseLocked();
    return 0;
}

int CanDevice::Write(const void* record, int size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!EnsureOpenLocked()) {
        errno = ENODEV;
        return -1;
    }
    // MSG_NOSIGNAL turns a vanished peer into EPIPE instead of a signal that would end the
    // process.
    const ssize_t sent = ::send(m_fd, record, static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<int>(sent);
    // Kept aside because closing the socket may change errno.
    const int error = errno;
    if (error == EPIPE || error == ECONNRESET || error == ENOTCONN) {
        CloseLocked();
        errno = ENODEV;
        return -1;
    }
    errno = error == EWOULDBLOCK ? EAGAIN : error;
    return -1;
}

} // namespace Platform
