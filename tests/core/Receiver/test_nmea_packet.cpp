// The GGA framer and the sentence packet: checksum-valid GGA sentences are
// picked out of mixed traffic (a sentence cut short never takes the next one
// with it, a bad checksum is logged), fields are read by index, and no field
// or stream can overflow a buffer.

#include "core/Receiver/NMEAPacket.h"

#include "ReceiverTestSupport.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using ReceiverTest::WithChecksum;

namespace {

const std::string kGGA = "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69";

class Listener : public INMEASentenceListener
{
public:
    void OnNMEASentence(const CNMEAPacket& packet) override
    {
        sentences.emplace_back(packet.GetBytes(), static_cast<std::size_t>(packet.GetCount()));
    }
    std::vector<std::string> sentences;
};

void Feed(CNMEAGGAFramer& framer, const std::string& text)
{
    framer.ReceiveData(text.data(), static_cast<int>(text.size()));
}

// A framer with its listener and the program log open.
class GGAFramerTest : public ::testing::Test
{
protected:
    void SetUp() override { framer.SetListener(&listener); }
    LoggedTempRoot root;
    CNMEAGGAFramer framer;
    Listener listener;
};

TEST_F(GGAFramerTest, PicksChecksumValidGGAOutOfMixedTraffic)
{
    Feed(framer, std::string("\x10\x02binary\x10\x03") + kGGA + "\r\n" +
                     WithChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K") + "\r\n" +
                     "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*68\r\n");
    ASSERT_EQ(listener.sentences.size(), 1u);
    EXPECT_EQ(listener.sentences[0], kGGA);
    // The bad checksum goes to the program log.
    EXPECT_NE(root.logText().find("WARNING: Bad NMEAPacket: checksum invalid (1 so far)"), std::string::npos)
        << root.logText();
    EXPECT_EQ(framer.BadChecksumCount(), 1);

    // Byte by byte, the same.
    listener.sentences.clear();
    for (char c : kGGA + "\r\n")
        framer.ReceiveData(&c, 1);
    EXPECT_EQ(listener.sentences.size(), 1u);

    // Without a listener a bad checksum is not even counted.
    framer.SetListener(nullptr);
    Feed(framer, "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*68\r\n");
    EXPECT_EQ(framer.BadChecksumCount(), 1);
}

TEST_F(GGAFramerTest, ASentenceCutShortNeverSwallowsTheNextOne)
{
    // A binary packet that holds a '$' (0x24) in front of a GGA; a GGA whose
    // line end was lost; a GGA without its checksum: the good GGA after each
    // is taken all the same.
    const std::string binary("\x02\x00\x40\x03\x24\x11\x22\x99\x03", 9);
    Feed(framer, binary + kGGA + "\r\n");
    Feed(framer, "$GPGGA,123519.00,4807.0" + kGGA + "\r\n");
    Feed(framer, "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n" + kGGA + "\r\n");
    ASSERT_EQ(listener.sentences.size(), 3u);
    for (const std::string& sentence : listener.sentences)
        EXPECT_EQ(sentence, kGGA);
    EXPECT_EQ(framer.BadChecksumCount(), 0);
}

TEST_F(GGAFramerTest, BadChecksumsAreLoggedWithoutFloodingTheLog)
{
    const std::string bad = "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*68\r\n";
    for (int i = 0; i < 2 * CNMEAGGAFramer::kBadChecksumLogEvery + 5; ++i)
        Feed(framer, bad);
    EXPECT_EQ(framer.BadChecksumCount(), 2 * CNMEAGGAFramer::kBadChecksumLogEvery + 5);
    const std::string log = root.logText();
    std::size_t lines = 0;
    for (std::size_t at = log.find("Bad NMEAPacket"); at != std::string::npos; at = log.find("Bad NMEAPacket", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << log;
    EXPECT_NE(log.find("(201 so far)"), std::string::npos) << log;
}

TEST(NMEAGGAFramer, EndlessAndRandomStreamsStayBounded)
{
    CNMEAGGAFramer framer;
    Listener listener;
    framer.SetListener(&listener);
    Feed(framer, "$GPGGA," + std::string(10000, '7'));
    std::mt19937 random(99);
    std::string noise(100000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xff);
    testing::internal::CaptureStderr();
    Feed(framer, noise);
    testing::internal::GetCapturedStderr();
    listener.sentences.clear();
    // After an overflow the framer restarts; a sentence that follows a
    // full buffer's restart is taken.
    Feed(framer, std::string(2048, 'x') + "\r\n" + kGGA + "\r\n");
    ASSERT_FALSE(listener.sentences.empty());
    EXPECT_EQ(listener.sentences.back(), kGGA);
}

TEST(NMEAPacket, FieldsByIndexAndChecksum)
{
    const CNMEAPacket packet(static_cast<int>(kGGA.size()), kGGA.data());
    EXPECT_TRUE(packet.IsChecksumValid());
    char field[64];
    struct Case { int index; const char* text; };
    const Case cases[] = {{0, "$GPGGA"}, {1, "123519.00"}, {9, "545.4"}, {11, "46.9"}, {13, ""}, {14, "*69"}, {15, ""}, {400, ""}};
    for (const Case& c : cases) {
        packet.GetField(c.index, field, sizeof field);
        EXPECT_STREQ(field, c.text) << c.index;
    }
    EXPECT_FLOAT_EQ(packet.GetFieldAsFloat(9), 545.4f);
    EXPECT_FLOAT_EQ(packet.GetFieldAsFloat(3), 0.0f);

    for (const char* bad : {"$GPGGA,1*6G", "$GPGGA,1*", "$*", "", "$GPGGA,1*70"}) {
        const CNMEAPacket p(static_cast<int>(std::string(bad).size()), bad);
        EXPECT_FALSE(p.IsChecksumValid()) << bad;
    }
}

TEST(NMEAPacket, ALongFieldIsCutToTheBuffer)
{
    // A checksum-valid sentence whose field is far longer than any buffer.
    const std::string sentence = WithChecksum("GPGGA," + std::string(5000, '9') + ".5,N");
    const CNMEAPacket packet(static_cast<int>(sentence.size()), sentence.data());
    ASSERT_TRUE(packet.IsChecksumValid());
    char small[8];
    EXPECT_EQ(packet.GetField(1, small, sizeof small), 7);
    EXPECT_STREQ(small, "9999999");
    // Through the bounded 256-byte buffer: a number of 255 nines, not a crash.
    const float value = packet.GetFieldAsFloat(1);
    EXPECT_GT(value, 1e30f);
    CNMEAGGAFramer framer;
    Listener listener;
    framer.SetListener(&listener);
    Feed(framer, sentence + "\r\n"); // longer than the framer's buffer: dropped
    EXPECT_TRUE(listener.sentences.empty());
}

} // namespace
