/*
 * Runs one thread that carries CAN frames between the Unix sockets at the two bus device paths and
 * the nodes living in this process. Send and SendRaw queue their work under m_lock and write to a
 * pipe that ends the thread's poll. Run takes records from the connections, then the queues, then
 * the held frames; Route applies the fault rules and the bridge, and Deliver logs a frame, sends
 * it out and calls the nodes. The lock is released during poll and each node call, so a node may
 * call Send. Waiting calls sleep on m_changed.
 */
#include "CanHub.h"
#include "TestTime.h"

#include "platform/CanDevice.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kRecordSize = Platform::CanDevice::kRecordSize;

// Lowest byte first: 0x18FEF105 is stored as 05 F1 FE 18.
void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    // The cast keeps the top byte's shift out of the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Gives a non-blocking listening socket for the bus, or -1 when a step fails. A socket file left
// at the path is removed first, because bind refuses a name that exists.
int Listen(int bus)
{
    const std::string path = Platform::Path(Platform::CanDevice::FixedPath(bus));
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    ::unlink(path.c_str());
    sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // An equal size is refused too: the terminating zero needs a place in sun_path.
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // SEQPACKET keeps record borders, so one send arrives as one recv. Non-blocking lets Run
    // accept until nothing is pending.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// A PF byte below 240 means the low byte is a destination, not part of the number: id 0x18EA2605
// gives 0xEA26, cut to 0xEA00. With id 0x18FEF105 the PF is 254 and 0xFEF1 stays whole.
std::uint32_t CanHubFrame::Pgn() const
{
    std::uint32_t pgn = (id >> 8) & 0x3FFFF;
    if (((pgn >> 8) & 0xFF) < 240)
        pgn &= 0x3FF00;
    return pgn;
}

std::uint8_t CanHubFrame::Destination() const
{
    const std::uint32_t pf = (id >> 16) & 0xFF;
    return pf < 240 ? static_cast<std::uint8_t>((id >> 8) & 0xFF) : 255;
}

CCanHub::CCanHub()
{
    m_listenFd[0] = Listen(0);
    m_listenFd[1] = Listen(1);
    if (::pipe2(m_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        m_wakePipe[0] = m_wakePipe[1] = -1;
    // Started last, so that Run finds the sockets and the pipe in place.
    m_thread = std::thread([this] { Run(); });
}

CCanHub::~CCanHub()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    Wake();
    // Run polls these descriptors, so none is closed before the thread has ended. After the join
    // the lists need no lock.
    m_thread.join();
    for (const Client& c : m_clients)
        ::close(c.fd);
    for (int bus = 0; bus < 2; ++bus) {
        if (m_listenFd[bus] >= 0) {
            ::close(m_listenFd[bus]);
            ::unlink(Platform::Path(Platform::CanDevice::FixedPath(bus)).c_str());
        }
    }
    for (int fd : m_wakePipe)
        if (fd >= 0)
            ::close(fd);
}

void CCanHub::Wake()
{
    if (m_wakePipe[1] >= 0) {
        const char c = 1;
        // The result may be ignored: the write fails when the pipe is full, and then there are
        // bytes in it to wake the thread anyway.
        [[maybe_unused]] ssize_t n = ::write(m_wakePipe[1], &c, 1);
    }
}

int CCanHub::Attach(int bus, ICanHubNode* node)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_nodes.push_back({bus, node});
    // The number is the index in m_nodes. Entries are never erased, so a number stays valid and is
    // not given out twice.
    return static_cast<int>(m_nodes.size()) - 1;
}

// Must not be called from a node's OnFrame: the wait would include that very call and never end.
// The caller may destroy the node once this returns.
void CCanHub::Detach(int number)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (number < 0 || number >= static_cast<int>(m_nodes.size()))
        return;
    m_nodes[static_cast<std::size_t>(number)].node = nullptr;
    // No node is called any more once every call under way has returned.
    m_changed.wait(guard, [this] { return m_nodeCalls == 0; });
}

void CCanHub::Send(const CanHubFrame& frame)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_inbox.push_back(frame);
        // Counted under the same lock as the push, so Settle cannot see the frame without its
        // count.
        ++m_sent;
    }
    Wake();
}

void CCanHub::Send(int bus, std::uint32_t id, std::vector<std::uint8_t> data, int origin)
{
    CanHubFrame frame;
    frame.bus = bus;
    frame.id = id;
    // Data beyond 8 bytes is cut off: a vector of 10 sends its first 8.
    frame.length = static_cast<std::uint8_t>(std::min<std::size_t>(data.size(), 8));
    std::copy(data.begin(), data.begin() + frame.length, frame.data);
    frame.origin = origin;
    Send(frame);
}

// The record may have any size or content. It passes by the fault rules, the bridge and the log of
// passed frames.
void CCanHub::SendRaw(int bus, const std::vector<std::uint8_t>& record)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_rawInbox.emplace_back(bus, record);
        ++m_sent;
    }
    Wake();
}

void CCanHub::DropNext(Match match, int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_rules.push_back({std::move(match), count, 0, 0});
}

void CCanHub::DuplicateNext(Match match, int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_rules.push_back({std::move(match), count, 0, 1});
}

void CCanHub::DelayNext(Match match, int delayMs, int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_rules.push_back({std::move(match), count, delayMs, 2});
}

// Frames already held by a delay rule stay in m_held and still go out when due.
void CCanHub::ClearFaults()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_rules.clear();
}

void CCanHub::PauseReading(int bus, bool paused)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_paused[bus & 1] = paused;
    }
    // Ends a poll that still waits with the old event mask.
    Wake();
}

void CCanHub::SetBridge(bool on)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bridge = on;
}

int CCanHub::ClientCount(int bus)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(std::count_if(m_clients.begin(), m_clients.end(),
                                          [bus](const Client& c) { return c.bus == bus; }));
}

// A device's connect can succeed before the hub has accepted it, so a test waits here until the
// hub counts at least this many.
bool CCanHub::WaitForClients(int bus, int count, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(ScaledTimeoutMs(timeoutMs)), [&] {
        return std::count_if(m_clients.begin(), m_clients.end(), [bus](const Client& c) { return c.bus == bus; })
            >= count;
    });
}

void CCanHub::DropClients()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_dropClients = true;
    }
    Wake();
    std::unique_lock<std::mutex> guard(m_lock);
    // Run clears the flag after closing the connections, which is what this waits for.
    m_changed.wait_for(guard, std::chrono::seconds(5), [&] { return !m_dropClients; });
}

std::vector<CanHubFrame> CCanHub::Frames()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_passed;
}

std::vector<std::string> CCanHub::CandumpLines()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_candump;
}

// Each wake-up scans again from index from, which refers to the list Frames returns. The match
// runs with m_lock held, so it must not call the hub.
int CCanHub::WaitFor(Match match, std::size_t from, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    int found = -1;
    m_changed.wait_for(guard, std::chrono::milliseconds(ScaledTimeoutMs(timeoutMs)), [&] {
        for (std::size_t i = from; i < m_passed.size(); ++i) {
            if (match(m_passed[i])) {
                found = static_cast<int>(i);
                return true;
            }
        }
        return false;
    });
    return found;
}

bool CCanHub::Settle(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // A pass already started may have polled before the caller's last write, so only a later one
    // counts: with 7 passes started, pass 8 or later must be idle.
    const long long after = m_passesStarted;
    // Makes Run poll without waiting. It is a count, so several threads can settle at once.
    ++m_settling;
    guard.unlock();
    Wake();
    guard.lock();
    const bool settled = m_changed.wait_for(guard, std::chrono::milliseconds(ScaledTimeoutMs(timeoutMs)),
                                            [&] { return m_lastIdlePass > after && m_handled >= m_sent; });
    --m_settling;
    return settled;
}

int CCanHub::BadRecordCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_badRecords;
}

// The time is the CAN clock at delivery, in milliseconds: 12345 prints as (0000000012.345000). A
// delayed frame therefore shows when it went out.
std::string CCanHub::CandumpLine(const CanHubFrame& frame) const
{
    const std::uint64_t now = Platform::CanClock::NowMs();
    char line[96];
    int n = std::snprintf(line, sizeof(line), "(%010llu.%06llu) can%d %08X#",
                          static_cast<unsigned long long>(now / 1000),
                          static_cast<unsigned long long>((now % 1000) * 1000), frame.bus, frame.id);
    // Leaves room for two digits and the terminating zero.
    for (int i = 0; i < frame.length && n < static_cast<int>(sizeof(line)) - 3; ++i)
        n += std::snprintf(line + n, sizeof(line) - n, "%02X", frame.data[i]);
    return line;
}

// With m_lock held.
void CCanHub::Route(CanHubFrame frame, bool bridged)
{
    int copies = 1;
    // Only the first matching rule, in the order they were added, acts on a frame and uses up one
    // of its count.
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (!it->match(frame))
            continue;
        // Copied because the erase below may destroy the rule.
        const Rule rule = *it;
        if (--it->count <= 0)
            m_rules.erase(it);
        if (rule.kind == 0)
            return;
        if (rule.kind == 2) {
            m_held.push_back({frame, Platform::CanClock::NowMs() + static_cast<std::uint64_t>(rule.delayMs)});
            return;
        }
        copies = 2;
        break;
    }
    for (int i = 0; i < copies; ++i)
        Deliver(frame);
    if (m_bridge && !bridged) {
        CanHubFrame other = frame;
        other.bus = frame.bus ^ 1;
        // No node has this number and it is not -1, so Deliver leaves nobody out. The copy skips
        // the rules, which have already acted on the frame.
        other.origin = -3; // from the bridge: goes to everyone on the other bus
        for (int i = 0; i < copies; ++i)
            Deliver(other);
    }
}

// With m_lock held; nodes are called with it released.
void CCanHub::Deliver(const CanHubFrame& frame)
{
    // Both lists grow together, so an index in one fits the other.
    m_passed.push_back(frame);
    m_candump.push_back(CandumpLine(frame));
    std::uint8_t record[kRecordSize] = {};
    record[0] = 4;
    PutU32(record + 6, frame.id);
    PutU32(record + 14, frame.length);
    std::memcpy(record + 18, frame.data, frame.length);
    for (const Client& c : m_clients) {
        if (c.bus != frame.bus || (frame.origin == -1 && c.fd == m_currentClientFd))
            continue;
        // A connection with a full queue loses the record instead of blocking the hub, and a
        // closed peer gives an error instead of a SIGPIPE.
        [[maybe_unused]] ssize_t n = ::send(c.fd, record, kRecordSize, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    // A node may go while others are called (Detach waits for the calls).
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        ICanHubNode* node = m_nodes[i].node;
        if (!node || m_nodes[i].bus != frame.bus || static_cast<int>(i) == frame.origin)
            continue;
        ++m_nodeCalls;
        m_lock.unlock();
        node->OnFrame(*this, frame);
        m_lock.lock();
        --m_nodeCalls;
    }
    m_changed.notify_all();
}

void CCanHub::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stop) {
        // Rebuilt for each pass: the pipe, the listening sockets, then the clients in the order of
        // m_clients.
        std::vector<pollfd> fds;
        fds.push_back({m_wakePipe[0], POLLIN, 0});
        for (int bus = 0; bus < 2; ++bus)
            if (m_listenFd[bus] >= 0)
                fds.push_back({m_listenFd[bus], POLLIN, 0});
        const std::size_t firstClient = fds.size();
        for (const Client& c : m_clients)
            fds.push_back({c.fd, static_cast<short>(m_paused[c.bus] ? 0 : POLLIN), 0});
        // Held frames come due on the CAN clock, which poll does not watch, so they are checked
        // about every millisecond.
        const int timeout = m_settling > 0 ? 0 : (m_held.empty() ? 50 : 1);
        // Numbered before it waits: a pass counts as idle only for what was
        // written before its wait began.
        const long long pass = ++m_passesStarted;
        guard.unlock();
        ::poll(fds.data(), fds.size(), timeout);
        guard.lock();
        if (m_stop)
            break;
        bool busy = false;

        char drain[64];
        // Emptied before the queues are read: a Send after this point writes a new byte and ends
        // the next poll.
        while (::read(m_wakePipe[0], drain, sizeof(drain)) > 0) {
        }
        for (std::size_t i = 1; i < firstClient; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            // Compared by descriptor, since a bus that failed to listen has no entry and shifts
            // the positions.
            const int bus = fds[i].fd == m_listenFd[0] ? 0 : 1;
            for (;;) {
                const int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                m_clients.push_back({fd, bus});
            }
            m_changed.notify_all();
        }
        if (m_dropClients) {
            for (const Client& c : m_clients)
                ::close(c.fd);
            m_clients.clear();
            m_dropClients = false;
            m_changed.notify_all();
            // The polled entries no longer match the emptied client list.
            continue;
        }

        // Records from the device connections.
        std::vector<int> closed;
        for (std::size_t i = firstClient; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // The index holds because clients accepted in this pass were appended and closed ones
            // are erased only after the loop.
            const Client client = m_clients[i - firstClient];
            // The pause may have begun during the poll, and poll reports hang-ups even when no
            // event is asked for.
            if (m_paused[client.bus])
                continue;
            // The limit lets the other connections and the queues have their turn when one device
            // keeps writing.
            for (int n = 0; n < 256; ++n) {
                // Larger than a record, so an overlong one shows its size and is counted as bad.
                std::uint8_t record[64];
                const ssize_t got = ::recv(client.fd, record, sizeof(record), MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    closed.push_back(client.fd);
                    break;
                }
                if (got < 0)
                    break;
                busy = true;
                if (got != kRecordSize) {
                    ++m_badRecords;
                    continue;
                }
                CanHubFrame frame;
                frame.bus = client.bus;
                frame.id = GetU32(record + 6);
                // A record claiming 200 bytes is taken as 8, the size of the data field.
                frame.length = static_cast<std::uint8_t>(std::min<std::uint32_t>(GetU32(record + 14), 8));
                std::memcpy(frame.data, record + 18, 8);
                frame.origin = -1;
                // Origin -1 does not tell which connection sent the frame; this lets Deliver skip
                // it.
                m_currentClientFd = client.fd;
                Route(frame, false);
                m_currentClientFd = -1;
            }
        }
        for (int fd : closed) {
            ::close(fd);
            m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                           [fd](const Client& c) { return c.fd == fd; }),
                            m_clients.end());
            m_changed.notify_all();
        }

        // Frames from nodes, the test, raw records, and held frames now due.
        if (!m_inbox.empty() || !m_rawInbox.empty())
            busy = true;
        while (!m_inbox.empty()) {
            CanHubFrame frame = m_inbox.front();
            m_inbox.pop_front();
            Route(frame, false);
            // Counted after Route, so Settle does not take the frame as handled while nodes are
            // still being called.
            ++m_handled;
        }
        for (auto& raw : m_rawInbox) {
            for (const Client& c : m_clients)
                if (c.bus == raw.first)
                    [[maybe_unused]] ssize_t n = ::send(c.fd, raw.second.data(), raw.second.size(),
                                                        MSG_DONTWAIT | MSG_NOSIGNAL);
            ++m_handled;
        }
        m_rawInbox.clear();
        const std::uint64_t now = Platform::CanClock::NowMs();
        std::vector<Held> due;
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (it->dueMs <= now) {
                due.push_back(*it);
                it = m_held.erase(it);
            } else {
                ++it;
            }
        }
        // Goes straight to Deliver, so a delay rule cannot catch the frame a second time.
        for (const Held& h : due)
            Deliver(h.frame);
        // Frames held but not yet due do not keep a pass from being idle, so Settle does not wait
        // for them.
        if (!busy && due.empty())
            m_lastIdlePass = pass;
        m_changed.notify_all();
    }
}
