// Recorded output of real receivers, replayed through a pseudo-terminal and
// the whole road: every checksum-valid GGA in a log must come out as a fix
// with the latitude, longitude and altitude of the sentence, and everything
// else in the log (comments, garbled, truncated and binary lines) must be
// dropped without harm.

#include "core/Receiver/NMEAController.h"
#include "core/Receiver/NMEAProcessingThread.h"

#include "NmeaLogText.h"
#include "ReceiverSystemFixture.h"

#include <QString>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using ReceiverTest::WaitFor;

namespace {

struct ExpectedFix {
    bool valid;
    double latitude, longitude, altitude;
    std::string sentence;
};

bool PlainNumber(const std::string& s, double& value)
{
    if (s.empty())
        return false;
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digit = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            digit = true;
        else if (s[i] != '.')
            return false;
    }
    if (!digit)
        return false;
    value = std::strtod(s.c_str(), nullptr);
    return true;
}

// The GGA fixes a log must give, worked out from its text alone: its
// sentences are what lies between a '$' and the next CR or LF, with no
// control or 8-bit byte in between; a GGA counts when its checksum is right.
std::vector<ExpectedFix> ExpectedFixes(const std::string& log, int* checksumValid)
{
    std::vector<ExpectedFix> fixes;
    *checksumValid = 0;
    std::size_t at = 0;
    while ((at = log.find('$', at)) != std::string::npos) {
        std::size_t end = at + 1;
        bool clean = true;
        while (end < log.size() && log[end] != '\r' && log[end] != '\n' && log[end] != '$') {
            const unsigned char c = static_cast<unsigned char>(log[end]);
            if (c < 32 || c > 126)
                clean = false;
            ++end;
        }
        const bool terminated = end < log.size() && log[end] != '$';
        const std::string sentence = log.substr(at, end - at);
        at = end;
        if (!clean || !terminated || sentence.size() <= 12 || sentence.size() > 255)
            continue;
        if (sentence.compare(0, 6, "$GPGGA") != 0 && sentence.compare(0, 6, "$GNGGA") != 0)
            continue;
        if (!NmeaLogText::ChecksumHolds(sentence))
            continue; // only checksum-carrying sentences are checked here
        const std::vector<std::string> f = NmeaLogText::SplitFields(sentence);
        if (f.size() < 15)
            continue;
        ++*checksumValid;
        ExpectedFix fix {false, 0, 0, 0, sentence};
        double lat = 0, lon = 0, alt = 0;
        if (PlainNumber(f[2], lat) && PlainNumber(f[4], lon) && PlainNumber(f[9], alt)) {
            lat = NmeaLogText::Degrees(lat);
            lon = NmeaLogText::Degrees(lon);
            if (std::fabs(lat) <= 90 && std::fabs(lon) <= 180 && alt > -1000 && alt < 50000) {
                fix.valid = true;
                fix.latitude = f[3] == "S" ? -lat : lat;
                fix.longitude = f[5] == "W" ? -lon : lon;
                fix.altitude = alt;
            }
        }
        fixes.push_back(fix);
    }
    return fixes;
}

class RealLogTest : public ReceiverSystemFixture
{
};

TEST_F(RealLogTest, EveryChecksumValidGGAOfEveryLogBecomesItsFix)
{
    const std::vector<std::filesystem::path> logs = NmeaLogText::SharedLogFiles(SharedDataDir());
    if (logs.empty())
        GTEST_SKIP() << "no receiver logs among the shared samples";

    NMEAController controller(m_port, 1);
    ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
    int totalChecked = 0;
    int multiConstellationFixes = 0;
    for (const auto& path : logs) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        // A line break first, so a fragment left by the previous log ends.
        const std::string log = "\r\n" + content.str() + "\r\n";
        int checksumValid = 0;
        const std::vector<ExpectedFix> expected = ExpectedFixes(log, &checksumValid);

        m_subscriber->Clear();
        // Paced at 128 kB/s, over ten times a 115200-baud line: the reader
        // may fall half a second behind (a loaded machine, a sanitizer)
        // before its buffer fills.
        for (std::size_t at = 0; at < log.size(); at += 256) {
            ASSERT_TRUE(m_peer.WriteAll(log.substr(at, 256), 20000));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The whole log is through when the marker fix arrives (quality 8
        // and 99 satellites: no log has them; an invalid fix of the log
        // carries quality 13 whatever position it keeps).
        const std::string marker =
            ReceiverTest::WithChecksum("GPGGA,000000.00,0000.000,N,00000.000,E,8,99,1.0,-999.0,M,0.0,M,,") + "\r\n";
        ASSERT_TRUE(m_peer.WriteAll(marker));
        ASSERT_TRUE(WaitFor([&] {
            const auto fixes = m_subscriber->Fixes();
            return !fixes.empty() && fixes.back().m_NMEAQuality == 8 && fixes.back().m_NumSatellites == 99;
        }, 20000));
        std::vector<SGPSData> fixes = m_subscriber->Fixes();
        fixes.pop_back();

        // Every checksum-valid GGA is among the fixes, in order, with its
        // own position; sentences without a checksum may add fixes between.
        std::size_t next = 0;
        for (const ExpectedFix& e : expected) {
            bool found = false;
            for (; next < fixes.size() && !found; ++next) {
                const SGPSData& fix = fixes[next];
                if (!e.valid) {
                    found = fix.m_NMEAQuality == 13;
                } else {
                    const LLAPoint lla = fix.m_Position.GetLLA();
                    found = fix.m_NMEAQuality != 13 && std::fabs(lla.latitude - e.latitude) < 1e-9 &&
                            std::fabs(lla.longitude - e.longitude) < 1e-9 &&
                            std::fabs(lla.altitude - e.altitude) < 1e-9;
                }
            }
            EXPECT_TRUE(found) << e.sentence;
            if (!found)
                break;
        }
        totalChecked += checksumValid;
        for (const ExpectedFix& e : expected)
            if (e.valid && e.sentence.compare(0, 6, "$GNGGA") == 0)
                ++multiConstellationFixes;
        EXPECT_GE(fixes.size(), expected.size());
    }
    // The logs hold hundreds of GGA sentences, many of them from
    // multi-constellation ($GN) receivers.
    EXPECT_GT(totalChecked, 300);
    EXPECT_GT(multiConstellationFixes, 100);
}

} // namespace
