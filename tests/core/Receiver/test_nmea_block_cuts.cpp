// The NMEA road however the port cuts its bytes: real receivers' logs, and
// damaged copies of them, handed to the NMEA processing thread one byte at
// a time, in random pieces and whole must give the same counts of dropped
// sentences, the same fixes and the same log lines. A serial port hands
// over whatever the driver had (one byte at 4800 baud, a few hundred at
// 115200), so a sentence's name is often cut by a block boundary.

#include "core/Receiver/NMEAProcessingThread.h"

#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "core/Receiver/GPSDateTime.h"
#include "NmeaLogText.h"
#include "ReceiverTestSupport.h"
#include "TempRoot.h"
#include "TestPortClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The processing thread of a vehicle receiver, its task driven by the test:
// a block handed over as the port thread does and cut as the woken task
// cuts it.
class DrivenProcessor : public CNMEAProcessingThread
{
public:
    DrivenProcessor() : CNMEAProcessingThread(1) {}
    void Deliver(const char* data, int count)
    {
        ReceiveData(data, count);
        ProcessReceived();
    }
};

// What the road made of a stream.
struct SOutcome {
    int checksumFailures = 0;
    int overlong = 0;
    int outOfRange = 0;
    int fixCount = 0;
    double lastTime = 0.0;
    double lastLatitude = 0.0;
    float lastVDOP = 0.0f;
    std::vector<std::string> logLines; // without their time stamps
};

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A damaged copy of a log, the same for the same seed: characters changed
// (a wrong checksum), line ends lost with the next sentence's '$' (lines
// run together, past 255 characters when several do), a long run of text
// spliced in, control bytes and lines cut short.
std::string Damaged(const std::string& log, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string out;
    out.reserve(log.size() * 2);
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end + 1;
        std::string line = log.substr(at, end - at);
        at = end;
        const int roll = percent(random);
        const std::size_t body = line.find_first_of("\r\n");
        const std::size_t bodyLength = body == std::string::npos ? line.size() : body;
        if (bodyLength > 8 && roll < 8) {
            // One character of the text changed.
            std::uniform_int_distribution<std::size_t> where(1, bodyLength - 1);
            char& c = line[where(random)];
            c = c == 'Z' ? 'Y' : static_cast<char>(c == '$' ? 'Q' : 'Z');
        } else if (roll < 20) {
            // The line end lost, and the '$' of the line after it.
            line = line.substr(0, bodyLength);
            if (at < log.size() && log[at] == '$')
                ++at;
        } else if (bodyLength > 8 && roll < 24) {
            // A long run of text without a line end spliced in.
            std::string run;
            std::uniform_int_distribution<int> letter('A', 'Z');
            for (int k = 0; k < 300; ++k)
                run += static_cast<char>(letter(random));
            line.insert(bodyLength / 2, run);
        } else if (bodyLength > 8 && roll < 27) {
            line.insert(bodyLength / 2, 1, '\x01');
        } else if (bodyLength > 8 && roll < 30) {
            line = line.substr(0, bodyLength / 2);
        }
        out += line;
    }
    return out;
}

// The lines the log received since it held `from` characters, each from its
// text on (the time stamp left out).
std::vector<std::string> LinesSince(const LoggedTempRoot& root, std::size_t from)
{
    const std::string text = root.logText();
    std::vector<std::string> lines;
    std::istringstream in(text.size() > from ? text.substr(from) : std::string());
    for (std::string line; std::getline(in, line);) {
        const std::size_t nmea = line.find("NMEA");
        lines.push_back(nmea == std::string::npos ? line : line.substr(nmea));
    }
    return lines;
}

// Feeds the stream in blocks of the sizes `next` gives: twice, the second
// time 61 s of port time later (a log replayed in a loop: the drop line is
// due again).
template <typename NextSize>
SOutcome FeedTwice(const std::string& stream, const LoggedTempRoot& root, CTestPortClock& clock, NextSize next)
{
    FPL_ltp_clear_origin();
    g_GPSDateTime.Clear();
    const std::size_t logFrom = root.logText().size();
    SOutcome outcome;
    {
        DrivenProcessor road;
        for (int pass = 0; pass < 2; ++pass) {
            ReceiverTest::FeedInBlocks(stream, [&](const char* data, int count) { road.Deliver(data, count); }, next);
            clock.Advance(61000);
        }
        const CNMEASentenceParser& parser = road.Parser();
        outcome.checksumFailures = parser.ChecksumFailures();
        outcome.overlong = parser.OverlongSentences();
        outcome.outOfRange = parser.OutOfRangeSentences();
        outcome.fixCount = parser.Fix().m_FixCounter;
        outcome.lastTime = parser.Fix().m_Time;
        outcome.lastLatitude = parser.Fix().m_Position.IsNull() ? 0.0 : parser.Fix().m_Position.GetLLA().latitude;
        outcome.lastVDOP = parser.Fix().m_VDOP;
    }
    outcome.logLines = LinesSince(root, logFrom);
    return outcome;
}

class NMEABlockCutsTest : public ::testing::Test
{
protected:
    LoggedTempRoot root{8};
    CTestPortClock clock;
};

TEST_F(NMEABlockCutsTest, TheSameBytesGiveTheSameCountsFixesAndLogLinesHoweverTheyArrive)
{
    const std::vector<std::filesystem::path> logs = NmeaLogText::SharedLogFiles(SharedDataDir());
    if (logs.empty())
        GTEST_SKIP() << "no receiver logs among the shared samples";

    struct SStream {
        std::string name;
        std::string bytes;
    };
    std::vector<SStream> streams;
    for (const auto& path : logs) {
        const std::string log = ReadWhole(path);
        streams.push_back({path.filename().string(), log});
        for (unsigned seed : {11u, 12u})
            streams.push_back({path.filename().string() + " damaged " + std::to_string(seed), Damaged(log, seed)});
    }

    int differing = 0;
    for (const SStream& stream : streams) {
        SCOPED_TRACE(stream.name);
        const SOutcome bytewise = FeedTwice(stream.bytes, root, clock, [] { return 1; });
        // As large as the port thread reads at once.
        const SOutcome whole = FeedTwice(stream.bytes, root, clock, [] { return 4096; });
        std::vector<SOutcome> pieces;
        for (unsigned seed : {1u, 2u, 3u}) {
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> size(1, 400);
            pieces.push_back(FeedTwice(stream.bytes, root, clock, [&] { return size(random); }));
        }
        std::printf("[ figure ] %s: byte by byte %d checksum / %d over-long / %d range, "
                    "pieces %d / %d / %d, 4 KiB blocks %d / %d / %d; %zu log lines\n",
                    stream.name.c_str(), bytewise.checksumFailures, bytewise.overlong, bytewise.outOfRange,
                    pieces[0].checksumFailures, pieces[0].overlong, pieces[0].outOfRange, whole.checksumFailures,
                    whole.overlong, whole.outOfRange, bytewise.logLines.size());
        const SOutcome* others[] = {&whole, &pieces[0], &pieces[1], &pieces[2]};
        const char* names[] = {"4 KiB blocks", "pieces seed 1", "pieces seed 2", "pieces seed 3"};
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(names[k]);
            const SOutcome& other = *others[k];
            EXPECT_EQ(other.checksumFailures, bytewise.checksumFailures);
            EXPECT_EQ(other.overlong, bytewise.overlong);
            EXPECT_EQ(other.outOfRange, bytewise.outOfRange);
            EXPECT_EQ(other.fixCount, bytewise.fixCount);
            EXPECT_EQ(other.lastTime, bytewise.lastTime);
            EXPECT_EQ(other.lastLatitude, bytewise.lastLatitude);
            EXPECT_EQ(other.lastVDOP, bytewise.lastVDOP);
            EXPECT_EQ(other.logLines, bytewise.logLines);
            if (other.checksumFailures != bytewise.checksumFailures || other.overlong != bytewise.overlong ||
                other.logLines != bytewise.logLines)
                ++differing;
        }
    }
    std::printf("[ figure ] %zu streams, %d of their cuts counted or logged otherwise than byte by byte\n",
                streams.size(), differing);
}

} // namespace
