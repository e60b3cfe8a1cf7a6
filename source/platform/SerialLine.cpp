/*
 * Applies raw mode, break and modem-line changes to an open descriptor and keeps a record of them
 * per device. The descriptor is what the kernel acts on; the device text is only the key into
 * g_records and g_hostCts, so callers must spell it the same way each time. g_lock guards both
 * maps and is not held during the ioctl calls or the sleep of a break.
 */
#include "platform/SerialLine.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace Platform {
namespace SerialLine {
namespace {

std::mutex g_lock;
std::map<std::string, LineRecord> g_records;
std::map<std::string, bool> g_hostCts;

// TIOCMBIS and TIOCMBIC change only the bits given, so switching RTS leaves DTR as it was.
bool ModemLine(int fd, int bit, bool on)
{
    int bits = bit;
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

} // namespace

bool MakeRaw(int fd)
{
    if (fd < 0)
        return false;
    // Starting from the current attributes is what keeps speed, character size and parity as they
    // were.
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IMAXBEL);
#ifdef IUCLC
    tio.c_iflag &= ~static_cast<tcflag_t>(IUCLC);
#endif
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    // CLOCAL makes the line ignore carrier detect, so a cable without that signal does not stall
    // it; CREAD turns the receiver on.
    tio.c_cflag |= static_cast<tcflag_t>(CREAD | CLOCAL);
    // With VMIN and VTIME both 0, a read returns at once with what has arrived, possibly 0 bytes.
    // A zero count therefore does not mean the line has ended.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool IsRaw(int fd)
{
    termios tio {};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return false;
    // Only flags that translate, echo or hold back bytes are compared; VMIN, VTIME and the break
    // flags are not.
    const tcflag_t inputMask = INLCR | IGNCR | ICRNL | ISTRIP;
    const tcflag_t localMask = ECHO | ICANON | ISIG | IEXTEN;
    return (tio.c_iflag & inputMask) == 0 && (tio.c_oflag & OPOST) == 0 && (tio.c_lflag & localMask) == 0;
}

void NoteSettings(const std::string& device, const LineSettings& settings)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The first mention of a device creates its record with default values.
    LineRecord& record = g_records[device];
    record.configured = true;
    record.settings = settings;
    ++record.configureCount;
}

bool SendBreak(int fd, const std::string& device, int durationMs)
{
    if (fd < 0)
        return false;
    if (durationMs < 0)
        durationMs = 0;
    // The clamped figure is what gets recorded: 7000 is noted and held as 5000, and -1 as 0.
    if (durationMs > 5000)
        durationMs = 5000;
    {
        // The lock is released before the sleep; otherwise a break could block every other record
        // call for up to five seconds.
        std::lock_guard<std::mutex> guard(g_lock);
        LineRecord& record = g_records[device];
        ++record.breakCount;
        record.lastBreakMs = durationMs;
    }
    // A line without break control (a pseudo-terminal) accepts these and
    // does nothing; the time is spent either way, as on a real line.
    const bool set = ::ioctl(fd, TIOCSBRK, 0) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    const bool cleared = ::ioctl(fd, TIOCCBRK, 0) == 0;
    return (set && cleared) || errno == ENOTTY || errno == EINVAL;
}

bool SetRts(int fd, const std::string& device, bool on)
{
    if (fd < 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        LineRecord& record = g_records[device];
        record.rts = on;
        // Calls are counted, not level changes: raising RTS twice in a row gives two raises.
        if (on)
            ++record.rtsRaises;
        else
            ++record.rtsDrops;
    }
    ModemLine(fd, TIOCM_RTS, on); // a line without modem lines refuses: recorded only
    return true;
}

bool SetDtr(int fd, const std::string& device, bool on)
{
    if (fd < 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_records[device].dtr = on;
    }
    ModemLine(fd, TIOCM_DTR, on);
    // As in SetRts, the ioctl's outcome is not reported; only a negative descriptor gives false.
    return true;
}

bool GetCts(int fd, const std::string& device, bool* cts)
{
    if (fd < 0 || !cts)
        return false;
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) == 0) {
        *cts = (bits & TIOCM_CTS) != 0;
        return true;
    }
    // No modem lines (a pseudo-terminal): nothing holds the far end back,
    // so CTS reads on unless a test set the level.
    std::lock_guard<std::mutex> guard(g_lock);
    // Looked up with find because operator[] would insert false, and the line would then read as
    // CTS off.
    auto found = g_hostCts.find(device);
    *cts = found == g_hostCts.end() || found->second;
    return true;
}

bool HasModemLines(int fd)
{
    int bits = 0;
    return fd >= 0 && ::ioctl(fd, TIOCMGET, &bits) == 0;
}

LineRecord Record(const std::string& device)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_records.find(device);
    // An unknown device yields a default record and is not added to the map.
    return found == g_records.end() ? LineRecord() : found->second;
}

void SetHostCts(const std::string& device, bool cts)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_hostCts[device] = cts;
}

void ResetHostState()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_records.clear();
    g_hostCts.clear();
}

} // namespace SerialLine
} // namespace Platform
