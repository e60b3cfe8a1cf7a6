#ifndef TESTS_PTYPEER_H
#define TESTS_PTYPEER_H

// The far end of a serial line in the tests: the master side of a
// pseudo-terminal, in raw mode and non-blocking. The port under test opens
// SlavePath() as its device.

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PtyPeer
{
public:
    PtyPeer() = default;
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;
    ~PtyPeer() { Close(); }

    bool Open()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return false;
        char name[128];
        if (::ptsname_r(m_master, name, sizeof name) != 0)
            return false;
        m_slave = name;
        termios tio {};
        if (::tcgetattr(m_master, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_master, TCSANOW, &tio);
        }
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        return true;
    }

    void Close()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    const std::string& SlavePath() const { return m_slave; }

    bool WriteAll(const std::string& data, int timeoutMs = 5000)
    {
        std::size_t done = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (done < data.size() && Clock::now() < deadline) {
            const ssize_t n = ::write(m_master, data.data() + done, data.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done == data.size();
    }

    // Reads until want bytes came or the time is up. EIO (no slave open at
    // the moment) counts as "nothing yet".
    std::string Read(std::size_t want, int timeoutMs)
    {
        std::string got;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        char block[4096];
        while (got.size() < want && Clock::now() < deadline) {
            pollfd pfd {m_master, POLLIN, 0};
            ::poll(&pfd, 1, 10);
            const ssize_t n = ::read(m_master, block, sizeof block);
            if (n > 0)
                got.append(block, static_cast<std::size_t>(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    }

private:
    using Clock = std::chrono::steady_clock;
    int m_master = -1;
    std::string m_slave;
};

#endif
