// The terminal-line layer on a pseudo-terminal: raw mode for real, and the
// record of what a pseudo-terminal cannot carry (break, modem lines).

#include "platform/SerialLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

class SerialLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::SerialLine::ResetHostState();
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(::grantpt(m_master), 0);
        ASSERT_EQ(::unlockpt(m_master), 0);
        char name[128];
        ASSERT_EQ(::ptsname_r(m_master, name, sizeof name), 0);
        m_device = name;
        m_slave = ::open(name, O_RDWR | O_NOCTTY);
        ASSERT_GE(m_slave, 0);
    }
    void TearDown() override
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_device;
};

TEST_F(SerialLineTest, MakeRawClearsTranslationAndKeepsFlowControl)
{
    termios tio {};
    ASSERT_EQ(::tcgetattr(m_slave, &tio), 0);
    tio.c_iflag |= ICRNL | INLCR | IXON;
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_lflag |= ICANON | ECHO | ISIG;
    ASSERT_EQ(::tcsetattr(m_slave, TCSANOW, &tio), 0);
    EXPECT_FALSE(Platform::SerialLine::IsRaw(m_slave));

    ASSERT_TRUE(Platform::SerialLine::MakeRaw(m_slave));
    EXPECT_TRUE(Platform::SerialLine::IsRaw(m_slave));
    ASSERT_EQ(::tcgetattr(m_slave, &tio), 0);
    EXPECT_NE(tio.c_iflag & IXON, 0u); // XON/XOFF is the port's flow setting, not a translation

    // CR and LF pass unchanged in both directions.
    ASSERT_EQ(::write(m_master, "a\r\nb\r", 5), 5);
    char in[16] = {};
    usleep(20000);
    EXPECT_EQ(::read(m_slave, in, sizeof in), 5);
    EXPECT_EQ(std::string(in, 5), "a\r\nb\r");
    ASSERT_EQ(::write(m_slave, "\n\r", 2), 2);
    usleep(20000);
    EXPECT_EQ(::read(m_master, in, sizeof in), 2);
    EXPECT_EQ(std::string(in, 2), "\n\r");

    EXPECT_FALSE(Platform::SerialLine::MakeRaw(-1));
    EXPECT_FALSE(Platform::SerialLine::IsRaw(-1));
}

TEST_F(SerialLineTest, BreakAndModemLinesAreRecorded)
{
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(Platform::SerialLine::SendBreak(m_slave, m_device, 100));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count(),
              95);
    Platform::SerialLine::LineRecord record = Platform::SerialLine::Record(m_device);
    EXPECT_EQ(record.breakCount, 1);
    EXPECT_EQ(record.lastBreakMs, 100);
    EXPECT_FALSE(Platform::SerialLine::SendBreak(-1, m_device, 100));
    EXPECT_EQ(Platform::SerialLine::Record(m_device).breakCount, 1);

    EXPECT_TRUE(Platform::SerialLine::SetRts(m_slave, m_device, true));
    EXPECT_TRUE(Platform::SerialLine::SetRts(m_slave, m_device, false));
    EXPECT_TRUE(Platform::SerialLine::SetDtr(m_slave, m_device, true));
    record = Platform::SerialLine::Record(m_device);
    EXPECT_EQ(record.rtsRaises, 1);
    EXPECT_EQ(record.rtsDrops, 1);
    EXPECT_FALSE(record.rts);
    EXPECT_TRUE(record.dtr);

    // A pseudo-terminal has no modem lines: CTS reads on until set.
    EXPECT_FALSE(Platform::SerialLine::HasModemLines(m_slave));
    bool cts = false;
    EXPECT_TRUE(Platform::SerialLine::GetCts(m_slave, m_device, &cts));
    EXPECT_TRUE(cts);
    Platform::SerialLine::SetHostCts(m_device, false);
    EXPECT_TRUE(Platform::SerialLine::GetCts(m_slave, m_device, &cts));
    EXPECT_FALSE(cts);
    Platform::SerialLine::SetHostCts(m_device, true);
    EXPECT_TRUE(Platform::SerialLine::GetCts(m_slave, m_device, &cts));
    EXPECT_TRUE(cts);

    Platform::SerialLine::LineSettings settings;
    settings.baudRate = 4800;
    settings.parity = 'O';
    Platform::SerialLine::NoteSettings(m_device, settings);
    record = Platform::SerialLine::Record(m_device);
    EXPECT_TRUE(record.configured);
    EXPECT_EQ(record.settings.baudRate, 4800);
    EXPECT_EQ(record.settings.parity, 'O');
    EXPECT_FALSE(Platform::SerialLine::Record("/dev/other").configured);

    Platform::SerialLine::ResetHostState();
    EXPECT_EQ(Platform::SerialLine::Record(m_device).breakCount, 0);
}

} // namespace
