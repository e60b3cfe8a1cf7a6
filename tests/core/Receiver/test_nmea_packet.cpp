// The GGA framer and the sentence packet: checksum-valid GGA sentences are
// picked out of mixed traffic, fields are read by index, and no field or
// stream can overflow a buffer.

#include "NMEAPacket.h"

#include "ReceiverTestSupport.h"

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

TEST(NMEAGGAFramer, PicksChecksumValidGGAOutOfMixedTraffic)
{
    CNMEAGGAFramer framer;
    Listener listener;
    framer.SetListener(&listener);
    testing::internal::CaptureStderr();
    Feed(framer, std::string("\x10\x02binary\x10\x03") + kGGA + "\r\n" +
                     WithChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K") + "\r\n" +
                     "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*68\r\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(listener.sentences.size(), 1u);
    EXPECT_EQ(listener.sentences[0], kGGA);
    EXPECT_NE(errors.find("Bad NMEAPacket: checksum invalid\n"), std::string::npos);

    // Byte by byte, the same.
    listener.sentences.clear();
    for (char c : kGGA + "\r\n")
        framer.ReceiveData(&c, 1);
    EXPECT_EQ(listener.sentences.size(), 1u);

    // Without a listener a bad checksum is silent.
    framer.SetListener(nullptr);
    testing::internal::CaptureStderr();
    Feed(framer, "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*68\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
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
