// The NMEA sentence cutter and parser on their own: fields of the fix,
// the midnight rule, the automatic time zone, the invalid-fix marker, the
// checksum, length and talker rules, and bad input of every kind.

#include "core/Receiver/NMEASentenceParser.h"

#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "ReceiverTestSupport.h"
#include "core/PortClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using ReceiverTest::WithChecksum;

namespace {

const char* const kGGA = "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69";

class Listener : public INMEAParserListener
{
public:
    void OnGGAFix(const SGPSData& fix) override { fixes.push_back(fix); }
    void OnZDA(int hours) override { zdaHours.push_back(hours); }

    std::vector<SGPSData> fixes;
    std::vector<int> zdaHours;
};

// A port clock that stands still until the test moves it.
class CStillClock : public IPortClock
{
public:
    qint64 NowMs() override { return now; }
    void SleepMs(int ms) override { now += ms; }
    qint64 now = 1000;
};

class NMEAParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_ltp_clear_origin();
        g_GPSDateTime.Clear();
        parser.SetListener(&listener);
        parser.SetPurpose(1);
    }
    void Feed(const std::string& text) { parser.Feed(text.data(), static_cast<int>(text.size())); }
    void Line(const std::string& sentence) { Feed(sentence + "\r\n"); }
    // A GGA at the given time with the position of the reference sentence.
    static std::string GGAAt(const std::string& time)
    {
        return WithChecksum("GPGGA," + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    }

    CNMEASentenceParser parser;
    Listener listener;
};

TEST_F(NMEAParserTest, TheReferenceGGAFillsEveryFieldAndIsPublishedOnce)
{
    parser.SetAltitudeOffset(2.5);
    Line(kGGA);
    ASSERT_EQ(listener.fixes.size(), 1u);
    const SGPSData& fix = listener.fixes[0];
    EXPECT_DOUBLE_EQ(fix.m_Time, 12 * 3600 + 35 * 60 + 19.0);
    const LLAPoint lla = fix.m_Position.GetLLA();
    EXPECT_NEAR(lla.latitude, 48 + 7.038 / 60, 1e-9);
    EXPECT_NEAR(lla.longitude, 11 + 31.0 / 60, 1e-9);
    EXPECT_NEAR(lla.altitude, 545.4 - 2.5, 1e-9);
    EXPECT_EQ(fix.m_NMEAQuality, 1);
    EXPECT_EQ(fix.m_NumSatellites, 8);
    EXPECT_FLOAT_EQ(fix.m_HDOP, 0.9f);
    EXPECT_DOUBLE_EQ(fix.m_GeoidSeparation, 46.9);
    EXPECT_EQ(fix.m_CorrectionAge, kFPLNullDouble);
    EXPECT_EQ(fix.m_StationID, -2);
    EXPECT_EQ(fix.m_DataSource, 1);
    EXPECT_NE(fix.m_FixCounter, 0);
    // An NMEA position never creates the plane origin.
    EXPECT_FALSE(FPL_ltp_origin_is_set());
    EXPECT_FALSE(fix.m_Position.IsLocal());
}

// The antenna's height above the ellipsoid: the GGA's altitude plus its
// geoid separation, the antenna height the position's altitude loses left
// on; none from a GGA without a separation, and none carried over from the
// GGA before it.
TEST_F(NMEAParserTest, TheAntennasEllipsoidHeightIsTheAltitudePlusTheSeparation)
{
    struct SCase {
        const char* name;
        const char* heights; // altitude and separation fields of the GGA
        double hae;
    };
    const SCase cases[] = {
        {"above the geoid", "545.4,M,46.9,M", 592.3},
        {"below the geoid", "1102.537,M,-20.300,M", 1082.237},
        {"no separation", "545.4,M,,M", kFPLNullDouble},
        {"a separation again", "76.5,M,-21.6,M", 54.9},
    };
    parser.SetAltitudeOffset(2.5);
    int second = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string time = "1235" + std::string(second < 10 ? "0" : "") + std::to_string(second) + ".00";
        ++second;
        Line(WithChecksum("GPGGA," + time + ",4807.038,N,01131.000,E,1,08,0.9," + c.heights + ",,"));
        ASSERT_FALSE(listener.fixes.empty());
        const SGPSData& fix = listener.fixes.back();
        if (c.hae == kFPLNullDouble)
            EXPECT_EQ(fix.m_AntennaHAE, kFPLNullDouble);
        else
            EXPECT_NEAR(fix.m_AntennaHAE, c.hae, 1e-9);
    }
}

TEST_F(NMEAParserTest, HemispheresAgeStationAndTimeZone)
{
    Line(WithChecksum("GPGGA,123519.00,4807.038,S,09700.000,W,2,08,0.9,545.4,M,46.9,M,3.5,0120"));
    ASSERT_EQ(listener.fixes.size(), 1u);
    const LLAPoint lla = listener.fixes[0].m_Position.GetLLA();
    EXPECT_NEAR(lla.latitude, -(48 + 7.038 / 60), 1e-9);
    EXPECT_NEAR(lla.longitude, -97.0, 1e-9);
    EXPECT_EQ(parser.AutomaticTimeZoneHours(), 6);
    EXPECT_DOUBLE_EQ(listener.fixes[0].m_CorrectionAge, 3.5);
    EXPECT_EQ(listener.fixes[0].m_StationID, 120);

    Line(WithChecksum("GPGGA,123519.00,4807.038,N,04500.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_EQ(parser.AutomaticTimeZoneHours(), -3);
}

TEST_F(NMEAParserTest, AnInvalidFixIsMarkedKeepsItsPositionAndIsStillPublished)
{
    Line(kGGA);
    const LLAPoint before = listener.fixes.back().m_Position.GetLLA();
    struct Case { const char* body; int sats; };
    const Case cases[] = {
        {"GPGGA,123520.00,4807.038,N,01131.000,E,1,08,0.9,,M,46.9,M,,", -8},          // no altitude
        {"GPGGA,123521.00,,N,01131.000,E,1,07,0.9,545.4,M,46.9,M,,", -7},             // no latitude
        {"GPGGA,123522.00,9999.9999,N,01131.000,E,1,06,0.9,545.4,M,46.9,M,,", -6},    // latitude 100.67
        {"GPGGA,123523.00,4807.038,N,19000.000,E,1,05,0.9,545.4,M,46.9,M,,", -5},     // longitude 190
        {"GPGGA,123524.00,4807.038,N,01131.000,E,1,04,0.9,50000,M,46.9,M,,", -4},     // too high
        {"GPGGA,123525.00,4807.038,N,01131.000,E,1,03,0.9,-1000,M,46.9,M,,", -3},     // too low
        {"GPGGA,123526.00,abcd,N,efgh,E,x,yy,zz,alt,M,geo,M,,", 0},                   // letters
        // A second decimal point makes no number of a field.
        {"GPGGA,123527.00,4807.03.8,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", -8},    // latitude
        {"GPGGA,123528.00,4807.038,N,01131.00.0,E,1,08,0.9,545.4,M,46.9,M,,", -8},    // longitude
        {"GPGGA,123529.00,4807.038,N,01131.000,E,1,08,0.9,545.4.1,M,46.9,M,,", -8},   // altitude
        {"GPGGA,123530.00,48..07038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", -8},    // side by side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::size_t published = listener.fixes.size();
        Line(WithChecksum(c.body));
        ASSERT_EQ(listener.fixes.size(), published + 1);
        const SGPSData& fix = listener.fixes.back();
        EXPECT_EQ(fix.m_NMEAQuality, kNMEAQualityInvalid);
        EXPECT_EQ(fix.m_NumSatellites, c.sats);
        const LLAPoint lla = fix.m_Position.GetLLA();
        EXPECT_EQ(lla.latitude, before.latitude);
        EXPECT_EQ(lla.longitude, before.longitude);
        EXPECT_EQ(lla.altitude, before.altitude);
    }
    // A valid sentence ends the loss.
    Line(kGGA);
    EXPECT_EQ(listener.fixes.back().m_NMEAQuality, 1);
}

TEST_F(NMEAParserTest, TheSatelliteCountIsHeldToTwoDigitsBeforeAnInvalidFixNegatesIt)
{
    // Field 7 as a damaged receiver (or a fuzzer) writes it; the fix is
    // valid with an altitude and invalid without one.
    struct Case { const char* satellites; int valid; int invalid; };
    const Case cases[] = {
        {"12", 12, -12},
        {"99", 99, -99},
        {"100", 99, -99},
        {"99999999999", 99, -99},  // beyond any int
        {"-5", 0, 0},
        {"-2147483648", 0, 0},     // INT_MIN: its negation was undefined
        {"-99999999999", 0, 0},    // below INT_MIN, read as INT_MIN
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.satellites);
        const std::string sats = c.satellites;
        Line(WithChecksum("GPGGA,123519.00,4807.038,N,01131.000,E,1," + sats + ",0.9,545.4,M,46.9,M,,"));
        ASSERT_FALSE(listener.fixes.empty());
        EXPECT_EQ(listener.fixes.back().m_NumSatellites, c.valid);
        EXPECT_EQ(listener.fixes.back().m_NMEAQuality, 1);
        Line(WithChecksum("GPGGA,123520.00,4807.038,N,01131.000,E,1," + sats + ",0.9,,M,46.9,M,,"));
        EXPECT_EQ(listener.fixes.back().m_NumSatellites, c.invalid);
        EXPECT_EQ(listener.fixes.back().m_NMEAQuality, kNMEAQualityInvalid);
    }
}

TEST_F(NMEAParserTest, TimeRisesAcrossMidnight)
{
    struct Step { const char* time; double expected; };
    const std::vector<std::vector<Step>> runs = {
        {{"235000.00", 85800.0}, {"235950.00", 86390.0}, {"000010.00", 86410.0}, {"000011.50", 86411.5}},
        // 23:59:50 lies after 23:56:57: alone it does not arm the rule.
        {{"235950.00", 86390.0}, {"000010.00", 10.0}},
        // Two midnights.
        {{"200000", 72000.0}, {"010000", 86400.0 + 3600}, {"190000", 86400.0 + 68400},
         {"000001", 2 * 86400.0 + 1}},
    };
    for (const auto& run : runs) {
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        for (const Step& step : run) {
            SCOPED_TRACE(step.time);
            const std::string line = GGAAt(step.time) + "\r\n";
            fresh.Feed(line.data(), static_cast<int>(line.size()));
            ASSERT_FALSE(got.fixes.empty());
            EXPECT_DOUBLE_EQ(got.fixes.back().m_Time, step.expected);
        }
    }
}

TEST_F(NMEAParserTest, WholeSecondsAndBadTimes)
{
    struct Case { const char* time; double expected; };
    const Case cases[] = {
        {"123519", 45319.0}, {"123519.5", 45319.5}, {"123519.25", 45319.25}, {"123519.", 45319.0},
        {"", 0.0}, {"12a519.00", 0.0}, {"1235", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Line(GGAAt(c.time));
        EXPECT_DOUBLE_EQ(listener.fixes.back().m_Time, c.expected);
    }
}

TEST_F(NMEAParserTest, VTGAndGSTFillCourseSpeedAndErrors)
{
    Line(WithChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
    Line(WithChecksum("GPGST,123519.00,0.006,0.023,0.020,273.6,0.023,0.020,0.031"));
    Line(kGGA);
    SGPSData fix = listener.fixes.back();
    EXPECT_NEAR(fix.m_Heading, 54.7 * M_PI / 180.0, 1e-12);
    EXPECT_DOUBLE_EQ(fix.m_Speed, 10.2);
    EXPECT_DOUBLE_EQ(fix.m_AltitudeDeviation, 0.031);
    EXPECT_DOUBLE_EQ(fix.m_HorizontalError, 0.046);

    // Empty fields: course and speed stay, the errors become null.
    Line(WithChecksum("GPVTG,,T,,M,,N,,K"));
    Line(WithChecksum("GPGST,123519.00,0.006,0.023,,273.6,0.023,0.020,"));
    Line(kGGA);
    fix = listener.fixes.back();
    EXPECT_NEAR(fix.m_Heading, 54.7 * M_PI / 180.0, 1e-12);
    EXPECT_DOUBLE_EQ(fix.m_Speed, 10.2);
    EXPECT_EQ(fix.m_AltitudeDeviation, kFPLNullDouble);
    EXPECT_EQ(fix.m_HorizontalError, kFPLNullDouble);
}

TEST_F(NMEAParserTest, ZDASetsTheGPSDateAndGGAMovesOnlyItsTime)
{
    // Without a ZDA the GGA leaves the date and time unset.
    Line(GGAAt("120000.00"));
    EXPECT_FALSE(g_GPSDateTime.IsValid());

    // Seven fields (no checksum) are not a ZDA.
    Line("$GPZDA,201530.00,04,07,2002,00,00");
    EXPECT_FALSE(g_GPSDateTime.IsValid());
    EXPECT_TRUE(listener.zdaHours.empty());

    Line(WithChecksum("GPZDA,201530.00,04,07,2002,00,00"));
    ASSERT_TRUE(g_GPSDateTime.IsValid());
    EXPECT_EQ(g_GPSDateTime.Get().date(), QDate(2002, 7, 4));
    EXPECT_EQ(g_GPSDateTime.Get().time(), QTime(20, 15, 30));
    ASSERT_EQ(listener.zdaHours.size(), 1u);

    Line(GGAAt("000130.00"));
    EXPECT_EQ(g_GPSDateTime.Get().time(), QTime(20, 15, 30));
    Line(GGAAt("000200.00"));
    EXPECT_EQ(g_GPSDateTime.Get().time(), QTime(0, 2, 0));
    EXPECT_EQ(g_GPSDateTime.Get().date(), QDate(2002, 7, 4));
}

TEST_F(NMEAParserTest, GarbledSentencesAreDroppedByTheirChecksum)
{
    Line(kGGA);
    const LLAPoint good = listener.fixes.back().m_Position.GetLLA();
    // One digit garbled on the line: the sum no longer matches.
    Line("$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,945.4,M,46.9,M,,*69");
    Line("$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*68");
    // A checksum cut short or with text after it.
    Line("$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*6");
    Line(std::string(kGGA) + "0");
    Line("$GPGGA,123519.00,4807.038*,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    EXPECT_EQ(listener.fixes.size(), 1u);
    EXPECT_EQ(parser.ChecksumFailures(), 5);
    // Lower-case digits are read as well.
    Line("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*4" + std::string(1, '8'));
    Line(GGAAt("123520.00"));
    EXPECT_EQ(listener.fixes.back().m_Position.GetLLA().altitude, good.altitude);

    // No checksum at all: taken as before.
    Line("$GPGGA,123521.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    EXPECT_EQ(listener.fixes.size(), 3u);
    EXPECT_DOUBLE_EQ(listener.fixes.back().m_Time, 45321.0);
}

TEST_F(NMEAParserTest, TheGNTalkerIsTakenLikeGPForTheFourSentencesOnly)
{
    Line(WithChecksum("GNVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
    Line(WithChecksum("GNGST,123519.00,0.006,0.023,0.020,273.6,0.023,0.020,0.031"));
    Line(WithChecksum("GNZDA,201530.00,04,07,2002,00,00"));
    Line(WithChecksum("GNGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    ASSERT_EQ(listener.fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(listener.fixes[0].m_Speed, 10.2);
    EXPECT_DOUBLE_EQ(listener.fixes[0].m_AltitudeDeviation, 0.031);
    EXPECT_TRUE(g_GPSDateTime.IsValid());

    // Other talkers and names stay ignored.
    for (const char* body : {"GLGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                             "INGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                             "GNGGAX,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"})
        Line(WithChecksum(body));
    EXPECT_EQ(listener.fixes.size(), 1u);
}

TEST_F(NMEAParserTest, LengthAndControlCharacterRules)
{
    // 12 characters or fewer: dropped; 13 are parsed (a VTG needs 8 fields).
    Line("$GPVTG,1,,,,");
    EXPECT_TRUE(std::isinf(parser.Fix().m_Heading) || parser.Fix().m_Heading == kFPLNullDouble);
    Line("$GPVTG,1,,,,,,");
    EXPECT_NEAR(parser.Fix().m_Heading, M_PI / 180.0, 1e-12);

    // Longer than 255 characters: dropped, and the next sentence is fine.
    std::string longBody = "GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    longBody += std::string(300, '0');
    Line(WithChecksum(longBody));
    EXPECT_TRUE(listener.fixes.empty());
    EXPECT_EQ(parser.OverlongSentences(), 1);
    // 255 characters exactly are taken.
    std::string body = "GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    body += std::string(255 - 4 - body.size(), '0');
    const std::string edge = WithChecksum(body);
    ASSERT_EQ(edge.size(), 255u);
    Line(edge);
    EXPECT_EQ(listener.fixes.size(), 1u);

    // A control character or a byte above 126 inside a sentence drops it.
    std::string broken = kGGA;
    broken[20] = '\x01';
    Line(broken);
    broken = kGGA;
    broken[20] = static_cast<char>(0xC3);
    Line(broken);
    EXPECT_EQ(listener.fixes.size(), 1u);

    // A '$' restarts the sentence; LF alone ends it as CR LF does.
    Feed(std::string("$GPGGA,12$") + (kGGA + 1) + "\n");
    EXPECT_EQ(listener.fixes.size(), 2u);
}

TEST_F(NMEAParserTest, ASentenceCutAtEveryPositionYieldsOneFixOrNone)
{
    const std::string sentence = std::string(kGGA) + "\r\n";
    // Split into two deliveries at every position: one fix each time.
    for (std::size_t cut = 0; cut <= sentence.size(); ++cut) {
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        fresh.Feed(sentence.data(), static_cast<int>(cut));
        fresh.Feed(sentence.data() + cut, static_cast<int>(sentence.size() - cut));
        EXPECT_EQ(got.fixes.size(), 1u) << cut;
    }
    // Truncated at every position and followed by a good sentence: a
    // fragment never yields a wrong position (it is dropped, or, cut before
    // the checksum in the last fields, is a whole sentence without one),
    // and the good sentence is always taken.
    const LLAPoint good = {48 + 7.038 / 60, 11 + 31.0 / 60, 545.4};
    for (std::size_t cut = 0; cut < sentence.size() - 2; ++cut) {
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        const std::string text = sentence.substr(0, cut) + "\r\n" + sentence;
        fresh.Feed(text.data(), static_cast<int>(text.size()));
        ASSERT_GE(got.fixes.size(), 1u) << cut;
        ASSERT_LE(got.fixes.size(), 2u) << cut;
        for (const SGPSData& fix : got.fixes) {
            const LLAPoint lla = fix.m_Position.GetLLA();
            EXPECT_NEAR(lla.latitude, good.latitude, 1e-9) << cut;
            EXPECT_NEAR(lla.longitude, good.longitude, 1e-9) << cut;
            EXPECT_NEAR(lla.altitude, good.altitude, 1e-9) << cut;
        }
        EXPECT_EQ(got.fixes.back().m_NMEAQuality, 1) << cut;
        // Cut inside the checksum: dropped.
        if (cut > sentence.find('*')) {
            EXPECT_EQ(got.fixes.size(), 1u) << cut;
        }
    }
}

TEST_F(NMEAParserTest, RandomBytesAndEndlessLinesDoNoHarm)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string noise(200000, '\0');
    for (char& c : noise)
        c = static_cast<char>(byte(random));
    // Sprinkle the characters that matter so that sentences start and end.
    for (std::size_t i = 0; i < noise.size(); i += 37)
        noise[i] = "$,*\r\n"[i % 5];
    Feed(noise);
    std::string endless(10000, 'A');
    Feed("$GPGGA," + endless);
    Feed(endless + "\r\n");
    // The parser still works after all of it.
    listener.fixes.clear();
    Line(kGGA);
    ASSERT_EQ(listener.fixes.size(), 1u);
    EXPECT_EQ(listener.fixes[0].m_NMEAQuality, 1);
}

TEST(NMEAConversions, DegreesAndTimes)
{
    EXPECT_NEAR(CNMEASentenceParser::NMEAToDegrees(4807.038), 48.1173, 1e-12);
    EXPECT_NEAR(CNMEASentenceParser::NMEAToDegrees(-4807.038), -48.1173, 1e-12);
    EXPECT_NEAR(CNMEASentenceParser::DegreesToNMEA(48.1173), 4807.038, 1e-9);
    EXPECT_NEAR(CNMEASentenceParser::NMEAToDegrees(CNMEASentenceParser::DegreesToNMEA(-97.25)), -97.25, 1e-12);
    EXPECT_FALSE(std::isfinite(CNMEASentenceParser::NMEAToDegrees(HUGE_VAL)));

    QTime t;
    EXPECT_TRUE(CNMEASentenceParser::ParseUTCTime("123519.25", t));
    EXPECT_EQ(t, QTime(12, 35, 19, 250));
    for (const char* bad : {"", "abc", "246000", "-5", "99999999"})
        EXPECT_FALSE(CNMEASentenceParser::ParseUTCTime(bad, t)) << bad;
    EXPECT_FALSE(CNMEASentenceParser::ParseUTCTime(nullptr, t));

    bool digits = true;
    EXPECT_EQ(CNMEASentenceParser::ReadNumber("x1", &digits), 0.0);
    EXPECT_FALSE(digits);
    EXPECT_DOUBLE_EQ(CNMEASentenceParser::ReadNumber("-12.5E3"), -12.5);
}

TEST_F(NMEAParserTest, TheSameStreamInBlocksOfAnySizeGivesTheSameFixesAndCounts)
{
    // Good sentences among the things that break them, cut by every kind of
    // block boundary: a sentence handed on where it lies and one collected
    // across blocks must come out alike.
    std::string stream;
    for (int i = 0; i < 40; ++i) {
        stream += WithChecksum("GPGGA,1235" + std::to_string(10 + i) + ".00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n";
        stream += WithChecksum("GNVTG,0" + std::to_string(i) + ".4,T,,M,005.5,N,010.2,K,A") + "\n";
        stream += "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n";
        stream += "$GPGGA,12" + std::string(300 + i, '0') + "\r\n";        // overlong
        stream += std::string(1, '\x01') + "$GPGGA,1\x01" + "23519\r\n";   // control bytes
        stream += "$GPGGA,123$" + std::string(kGGA + 1) + "\r\n";          // restarted
        stream += std::string(kGGA).substr(0, 40) + "*00\r\n";               // checksum differs
    }
    // 255 characters exactly, then 256.
    std::string body = "GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    body += std::string(255 - 4 - body.size(), '0');
    stream += WithChecksum(body) + "\r\n" + WithChecksum(body + "0") + "\r\n";

    struct Result { std::vector<double> times; int checksums; int overlong; };
    auto run = [&](std::size_t block) {
        CStillClock clock;
        SetPortClock(&clock);
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        ReceiverTest::FeedInBlocks(stream, [&](const char* data, int count) { fresh.Feed(data, count); },
                                   [block] { return block; });
        // The stream's VTGs follow their GGAs: the last GGA waits for one.
        clock.now += CNMEASentenceParser::kVTGWaitMs;
        fresh.ReleaseOverdue();
        SetPortClock(nullptr);
        Result r {{}, fresh.ChecksumFailures(), fresh.OverlongSentences()};
        for (const SGPSData& f : got.fixes)
            r.times.push_back(f.m_Time);
        return r;
    };
    const Result whole = run(stream.size());
    EXPECT_EQ(whole.times.size(), 40u + 40u + 1u); // each GGA, each restarted one, the 255
    EXPECT_EQ(whole.checksums, 40);
    EXPECT_EQ(whole.overlong, 41);
    for (std::size_t block : {1u, 2u, 3u, 7u, 8u, 9u, 63u, 255u, 256u, 512u}) {
        SCOPED_TRACE(block);
        const Result r = run(block);
        EXPECT_EQ(r.times, whole.times);
        EXPECT_EQ(r.checksums, whole.checksums);
        EXPECT_EQ(r.overlong, whole.overlong);
    }
}

TEST(NMEAText, WordAtATimeScansFindWhatAByteLoopFinds)
{
    // Every byte value at every place of a run of plain text, on both sides
    // of an eight-byte word boundary.
    const std::string plain = "GPGGA,123519.00,4807.038,N*0";
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < plain.size(); ++at) {
            std::string text = plain;
            text[at] = static_cast<char>(value);
            const char* begin = text.data();
            const char* end = begin + text.size();
            SCOPED_TRACE(::testing::Message() << value << " at " << at);

            std::size_t stop = 0;
            while (stop < text.size() && NMEA::IsSentenceText(static_cast<unsigned char>(text[stop])))
                ++stop;
            ASSERT_EQ(NMEA::FindSentenceStop(begin, end) - begin, static_cast<std::ptrdiff_t>(stop));
            ASSERT_EQ(NMEA::FindDollar(begin, end), std::memchr(begin, '$', text.size()));

            // The sum and the '*' of every head of the text (the word-wise
            // scans take the last bytes of a text as the top of a word).
            unsigned sum = 0;
            bool star = false;
            for (std::size_t n = 1; n <= text.size(); ++n) {
                sum ^= static_cast<unsigned char>(text[n - 1]);
                star = star || text[n - 1] == '*';
                bool foundStar = !star;
                ASSERT_EQ(NMEA::XorAndStar(begin, static_cast<int>(n), &foundStar), sum) << n;
                ASSERT_EQ(foundStar, star) << n;
            }
            ASSERT_EQ(NMEA::XorOf(begin, static_cast<int>(text.size())), sum);

            // The commas: the first, and the place after the first to
            // fourth, searched up to each end (bytes past it readable).
            std::vector<std::size_t> commas;
            for (std::size_t i = 0; i < text.size(); ++i)
                if (text[i] == ',')
                    commas.push_back(i);
            for (std::size_t n = 0; n <= text.size(); n += 3) {
                const char* const stopAt = begin + n;
                std::size_t first = n;
                for (std::size_t c : commas)
                    if (c < n) {
                        first = c;
                        break;
                    }
                ASSERT_EQ(NMEA::FindComma(begin, stopAt, end) - begin, static_cast<std::ptrdiff_t>(first)) << n;
                for (int k = 1; k <= 4; ++k) {
                    int missing = k;
                    const char* after = NMEA::AfterCommas(begin, stopAt, end, &missing);
                    int before = 0;
                    for (std::size_t c : commas)
                        before += c < n ? 1 : 0;
                    if (before >= k) {
                        ASSERT_EQ(missing, 0) << n << " " << k;
                        ASSERT_EQ(after - begin, static_cast<std::ptrdiff_t>(commas[k - 1] + 1)) << n << " " << k;
                    } else {
                        ASSERT_EQ(missing, k - before) << n << " " << k;
                        ASSERT_EQ(after, stopAt) << n << " " << k;
                    }
                }
            }
        }
    }

    // Several bytes that matter in one word: the first stop is found
    // whatever the carries and borrows of the others do.
    const char kBytes[] = {'A', '0', '9', ',', '*', '$', '\r', '\n', '\x01', '\x1f', ' ', '~', '\x7f', '\x80', '\xa0', '\xff'};
    std::mt19937 random(99);
    for (int i = 0; i < 5000; ++i) {
        std::string text(24, 'A');
        for (char& c : text)
            if (random() % 3 == 0)
                c = kBytes[random() % sizeof kBytes];
        SCOPED_TRACE(::testing::PrintToString(text));
        std::size_t stop = 0;
        while (stop < text.size() && NMEA::IsSentenceText(static_cast<unsigned char>(text[stop])))
            ++stop;
        ASSERT_EQ(NMEA::FindSentenceStop(text.data(), text.data() + text.size()) - text.data(),
                  static_cast<std::ptrdiff_t>(stop));
        ASSERT_EQ(NMEA::FindDollar(text.data(), text.data() + text.size()), std::memchr(text.data(), '$', text.size()));
        unsigned sum = 0;
        bool star = false;
        for (char c : text) {
            sum ^= static_cast<unsigned char>(c);
            star = star || c == '*';
        }
        bool foundStar = !star;
        ASSERT_EQ(NMEA::XorAndStar(text.data(), static_cast<int>(text.size()), &foundStar), sum);
        ASSERT_EQ(foundStar, star);
    }
}

TEST(NMEAConversions, NumbersReadAsStrtodReadsThemInTheCLocale)
{
    // Up to 15 significant digits the value is the correctly rounded one,
    // bit for bit, with no locale involved.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const int whole = static_cast<int>(random() % 6);
        const int fraction = static_cast<int>(random() % (15 - whole));
        std::string text = random() % 2 ? "-" : "";
        for (int d = 0; d <= whole; ++d)
            text += static_cast<char>('0' + random() % 10);
        if (fraction > 0) {
            text += '.';
            for (int d = 0; d < fraction; ++d)
                text += static_cast<char>('0' + random() % 10);
        }
        SCOPED_TRACE(text);
        bool digits = false;
        ASSERT_EQ(CNMEASentenceParser::ReadNumber(text.c_str(), &digits), std::strtod(text.c_str(), nullptr));
        ASSERT_TRUE(digits);
        // Read within its length, with more digits behind it.
        const std::string longer = text + "987";
        ASSERT_EQ(CNMEASentenceParser::ReadNumber(longer.data(), static_cast<int>(text.size())),
                  std::strtod(text.c_str(), nullptr));
    }
    // Past the digits that fit, the value is still close; too many digits
    // give infinity, as strtod does.
    EXPECT_NEAR(CNMEASentenceParser::ReadNumber("1234567890123456789012.5"), 1.2345678901234568e21, 1e7);
    EXPECT_NEAR(CNMEASentenceParser::ReadNumber("0.000000000000000000000000123"), 1.23e-25, 1e-35);
    EXPECT_EQ(CNMEASentenceParser::ReadNumber(std::string(400, '9').c_str()), HUGE_VAL);
    EXPECT_EQ(CNMEASentenceParser::ReadNumber(("0." + std::string(400, '0') + "1").c_str()), 0.0);
    EXPECT_EQ(CNMEASentenceParser::ReadNumber(" +4.5"), 4.5);
    EXPECT_EQ(CNMEASentenceParser::ReadNumber("4807,038"), 4807.0);
}

} // namespace

// ---------------------------------------------------------------------------
// Fixes that are not fixes, the epoch of a VTG, the receiver's date and the
// ranges of the fields.

class NMEAEpochTest : public NMEAParserTest
{
protected:
    void SetUp() override
    {
        NMEAParserTest::SetUp();
        SetPortClock(&clock);
    }
    void TearDown() override { SetPortClock(nullptr); }
    // A GGA at hhmmss.ss with a latitude that moves north a metre a second.
    static std::string GGA(int second, int hundredths)
    {
        char body[128];
        std::snprintf(body, sizeof body, "GPGGA,1000%02d.%02d,4807.%06d,N,01131.000000,E,4,14,0.8,545.4,M,46.9,M,1.0,0001",
                      second, hundredths, 38000 + second * 540 + hundredths * 5);
        return WithChecksum(body);
    }
    static std::string Timed(const char* kind, int second, int hundredths)
    {
        char body[128];
        if (std::string(kind) == "RMC")
            std::snprintf(body, sizeof body, "GPRMC,1000%02d.%02d,A,4807.038,N,01131.000,E,5.4,%d.0,150326,,,D", second,
                          hundredths, 10 * second);
        else if (std::string(kind) == "ZDA")
            std::snprintf(body, sizeof body, "GPZDA,1000%02d.%02d,15,03,2026,00,00", second, hundredths);
        else
            std::snprintf(body, sizeof body, "GPGST,1000%02d.%02d,0.006,0.023,0.020,273.6,0.023,0.020,0.031", second,
                          hundredths);
        return WithChecksum(body);
    }
    // The VTG of an epoch: course 10 degrees a second, speed the second.
    static std::string VTG(int second)
    {
        char body[96];
        std::snprintf(body, sizeof body, "GPVTG,%d.00,T,,M,1.0,N,%d.0,K,D", 10 * second, second);
        return WithChecksum(body);
    }

    CStillClock clock;
};

// The receiver loses its fix for three epochs: the fixes published then are
// invalid and hold the last position with the time it was measured at, and
// the next fix's interval from it is the whole loss.
TEST_F(NMEAEpochTest, ALostFixHoldsTheLastPositionWithItsOwnTime)
{
    Line(GGA(1, 0));
    const SGPSData last = listener.fixes.back();
    for (int s = 2; s <= 4; ++s) {
        char body[64];
        std::snprintf(body, sizeof body, "GPGGA,1000%02d.00,,,,,0,00,99.9,,M,,M,,", s);
        Line(WithChecksum(body));
    }
    ASSERT_EQ(listener.fixes.size(), 4u);
    for (std::size_t k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        const SGPSData& lost = listener.fixes[k];
        EXPECT_EQ(lost.m_NMEAQuality, kNMEAQualityInvalid);
        EXPECT_EQ(lost.m_Position.GetLLA().latitude, last.m_Position.GetLLA().latitude);
        EXPECT_DOUBLE_EQ(lost.m_Time, last.m_Time) << "a position goes with its own time";
    }
    Line(GGA(5, 0));
    EXPECT_EQ(listener.fixes.back().m_NMEAQuality, 4);
    EXPECT_DOUBLE_EQ(listener.fixes.back().m_Time - last.m_Time, 4.0);
}

// Each GGA goes out with the VTG of its own epoch, whichever the receiver
// sends first: the orders of the receivers in the shared logs. A receiver
// that sends the VTG after its GGA has it learned from two epochs; the GGA
// then waits for its VTG (or for the next epoch's first sentence).
TEST_F(NMEAEpochTest, EveryGGAGoesOutWithTheVTGOfItsOwnEpoch)
{
    struct SOrder {
        const char* name;
        std::vector<std::string> kinds; // of one epoch, in order
        int learnedFrom;                // the first epoch paired
    };
    const SOrder orders[] = {
        {"GGA VTG RMC (the demo drive)", {"GGA", "VTG", "RMC"}, 2},
        {"RMC VTG GGA (u-blox)", {"RMC", "VTG", "GGA"}, 0},
        {"GGA VTG ZDA (Hemisphere)", {"GGA", "VTG", "ZDA"}, 2},
        {"ZDA GGA GST RMC VTG (SiRF)", {"ZDA", "GGA", "GST", "RMC", "VTG"}, 2},
        {"GGA VTG", {"GGA", "VTG"}, 2},
        {"RMC VTG ZDA GGA (Quectel)", {"RMC", "VTG", "ZDA", "GGA"}, 0},
    };
    for (const SOrder& order : orders) {
        SCOPED_TRACE(order.name);
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        const int epochs = 8;
        for (int s = 1; s <= epochs; ++s) {
            for (const std::string& kind : order.kinds) {
                const std::string line =
                    (kind == "GGA" ? GGA(s, 0) : kind == "VTG" ? VTG(s) : Timed(kind.c_str(), s, 0)) + "\r\n";
                fresh.Feed(line.data(), static_cast<int>(line.size()));
            }
            // Each epoch is out by its own last sentence: nothing waits for the next.
            ASSERT_EQ(got.fixes.size(), static_cast<std::size_t>(s));
        }
        for (int k = order.learnedFrom; k < epochs; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(got.fixes[k].m_Heading, 10.0 * (k + 1) * M_PI / 180.0, 1e-9);
            EXPECT_DOUBLE_EQ(got.fixes[k].m_Speed, k + 1.0);
        }
    }
}

// A receiver without VTG gives its speed over ground (knots) and course in
// RMC: the fix carries them in km/h and radians, from the RMC of its own
// epoch when that comes first, else (RMC after GGA, as the SiRF of the
// shared BU-353 log sends it) from the epoch before's, for no GGA waits
// for an RMC. Where a VTG comes too, its motion is the fix's, whichever
// comes first; a void RMC leaves none.
TEST_F(NMEAEpochTest, AReceiverWithoutVTGGivesItsSpeedAndCourseInRMC)
{
    // The RMC of an epoch: 2 knots a second, course 10 degrees a second
    // plus 5; the VTG's course 10 degrees a second, speed the second.
    auto RMC = [](int second, char status) {
        char body[128];
        std::snprintf(body, sizeof body, "GPRMC,1000%02d.00,%c,4807.038,N,01131.000,E,%d.00,%d.50,150326,,,A", second,
                      status, 2 * second, 10 * second + 5);
        return WithChecksum(body);
    };
    struct SOrder {
        const char* name;
        std::vector<std::string> kinds; // of one epoch, in order
        char status;                    // of its RMC
        int lag;                        // the fix carries the motion of this many epochs before
        bool vtg;                       // the motion is the VTG's (else the RMC's)
    };
    const SOrder orders[] = {
        {"RMC GGA (Quectel L70)", {"RMC", "GGA"}, 'A', 0, false},
        {"RMC ZDA GGA", {"RMC", "ZDA", "GGA"}, 'A', 0, false},
        {"GGA RMC ZDA (SiRF)", {"GGA", "RMC", "ZDA"}, 'A', 1, false},
        {"ZDA VTG RMC GGA", {"ZDA", "VTG", "RMC", "GGA"}, 'A', 0, true},
        {"RMC VTG GGA", {"RMC", "VTG", "GGA"}, 'A', 0, true},
        {"GGA VTG RMC", {"GGA", "VTG", "RMC"}, 'A', 0, true},
        {"RMC GGA, void", {"RMC", "GGA"}, 'V', 0, false},
    };
    // A valid RMC first: the void ones that follow take its motion away.
    for (const SOrder& order : orders) {
        SCOPED_TRACE(order.name);
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        const std::string first = RMC(0, 'A') + "\r\n";
        fresh.Feed(first.data(), static_cast<int>(first.size()));
        const int epochs = 6;
        for (int s = 1; s <= epochs; ++s) {
            for (const std::string& kind : order.kinds) {
                const std::string line = (kind == "GGA"   ? GGA(s, 0)
                                          : kind == "VTG" ? VTG(s)
                                          : kind == "RMC" ? RMC(s, order.status)
                                                          : Timed(kind.c_str(), s, 0)) + "\r\n";
                fresh.Feed(line.data(), static_cast<int>(line.size()));
            }
        }
        ASSERT_EQ(got.fixes.size(), static_cast<std::size_t>(epochs));
        // A receiver that sends its VTG after the GGA is waited for from its
        // third epoch on.
        for (int k = order.lag + 2; k < epochs; ++k) {
            SCOPED_TRACE(k);
            const SGPSData& fix = got.fixes[static_cast<std::size_t>(k)];
            const int second = k + 1 - order.lag;
            if (order.status != 'A') {
                EXPECT_EQ(fix.m_Speed, kFPLNullDouble) << "a void RMC gives no speed";
                EXPECT_EQ(fix.m_Heading, kFPLNullDouble) << "a void RMC gives no course";
            } else if (order.vtg) {
                EXPECT_DOUBLE_EQ(fix.m_Speed, second);
                EXPECT_NEAR(fix.m_Heading, 10.0 * second * M_PI / 180.0, 1e-9);
            } else {
                EXPECT_NEAR(fix.m_Speed, 2.0 * second * 1.852, 1e-9) << "knots in km/h";
                EXPECT_NEAR(fix.m_Heading, (10.0 * second + 5.5) * M_PI / 180.0, 1e-9);
            }
        }
    }
}

// A receiver that sends its VTG after the GGA but skips one: the GGA waits
// kVTGWaitMs on the port clock, no longer; after three waits in a row that
// end without the VTG it is not waited for again.
TEST_F(NMEAEpochTest, AGGAWaitsForItsVTGNoLongerThanTheWait)
{
    for (int s = 1; s <= 3; ++s) {
        Line(GGA(s, 0));
        Line(VTG(s));
    }
    ASSERT_EQ(listener.fixes.size(), 3u);
    Line(GGA(4, 0));
    EXPECT_TRUE(parser.HoldingFix());
    EXPECT_EQ(listener.fixes.size(), 3u);
    clock.now += CNMEASentenceParser::kVTGWaitMs - 1;
    parser.ReleaseOverdue();
    EXPECT_EQ(listener.fixes.size(), 3u);
    clock.now += 1;
    parser.ReleaseOverdue();
    ASSERT_EQ(listener.fixes.size(), 4u);
    EXPECT_FALSE(parser.HoldingFix());
    EXPECT_NEAR(listener.fixes.back().m_Heading, 30.0 * M_PI / 180.0, 1e-9) << "the last course known";

    // Two more waits that time out: the third one in a row is the last.
    for (int s = 5; s <= 6; ++s) {
        Line(GGA(s, 0));
        EXPECT_TRUE(parser.HoldingFix());
        clock.now += CNMEASentenceParser::kVTGWaitMs;
        parser.ReleaseOverdue();
    }
    Line(VTG(6)); // late
    Line(GGA(7, 0));
    EXPECT_FALSE(parser.HoldingFix());
    EXPECT_EQ(listener.fixes.size(), 7u);
}

// The date of a fix is the receiver's (RMC, ZDA), a day on when the fix
// lies past the midnight after it; none without one.
TEST_F(NMEAEpochTest, TheFixCarriesTheReceiversDate)
{
    Line(GGA(1, 0));
    EXPECT_EQ(listener.fixes.back().m_Date, 0);
    Line(Timed("RMC", 1, 0));
    Line(GGA(2, 0));
    EXPECT_EQ(listener.fixes.back().m_Date, 20260315);

    CNMEASentenceParser fresh;
    Listener got;
    fresh.SetListener(&got);
    for (const std::string& sentence :
         {WithChecksum("GPRMC,235000.00,A,4807.038,N,01131.000,E,5.4,10.0,150326,,,D"),
          WithChecksum("GPGGA,235000.00,4807.038,N,01131.000,E,4,14,0.8,545.4,M,46.9,M,,"),
          WithChecksum("GPGGA,000000.00,4807.038,N,01131.000,E,4,14,0.8,545.4,M,46.9,M,,"),
          WithChecksum("GPZDA,000000.20,01,01,2027,00,00"),
          WithChecksum("GPGGA,000000.20,4807.038,N,01131.000,E,4,14,0.8,545.4,M,46.9,M,,")}) {
        const std::string line = sentence + "\r\n";
        fresh.Feed(line.data(), static_cast<int>(line.size()));
    }
    ASSERT_EQ(got.fixes.size(), 3u);
    EXPECT_EQ(got.fixes[0].m_Date, 20260315);
    EXPECT_EQ(got.fixes[1].m_Date, 20260316) << "past midnight";
    EXPECT_EQ(got.fixes[2].m_Date, 20270101);
}

// A number outside the range its field can hold drops the sentence: the
// fix keeps what it had, and the drop is counted (and logged as a damaged
// sentence is). Found by fuzzing: a 60-digit course became a heading of
// 1.55e57 rad on the guidance thread.
TEST_F(NMEAEpochTest, NumbersOutsideTheirFieldsRangeDropTheSentence)
{
    const std::string huge(60, '8');
    const char* const gga = "GPGGA,100001.00,4807.038,N,01131.000,E,%s,14,%s,545.4,M,%s,M,%s,%s";
    auto GGAWith = [&](const char* quality, const char* hdop, const char* separation, const char* age,
                       const char* station) {
        char body[256];
        std::snprintf(body, sizeof body, gga, quality, hdop, separation, age, station);
        return WithChecksum(body);
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a 60-digit course", WithChecksum("GPVTG," + huge + ".802,T,,M,5.0,N,9.3,K,D")},
        {"a 60-digit course, no checksum", "$GPVTG," + huge + ".802,T,,M,5.0,N,9.3,K,D"},
        {"course past 360", WithChecksum("GPVTG,360.5,T,,M,5.0,N,9.3,K,D")},
        {"negative course", WithChecksum("GPVTG,-0.5,T,,M,5.0,N,9.3,K,D")},
        {"negative speed", WithChecksum("GPVTG,10.0,T,,M,5.0,N,-9.3,K,D")},
        {"a 60-digit speed", WithChecksum("GPVTG,10.0,T,,M,5.0,N," + huge + ",K,D")},
        {"fix quality 1e50", GGAWith(("1" + std::string(50, '0')).c_str(), "0.8", "46.9", "1.0", "0001")},
        {"fix quality -1", GGAWith("-1", "0.8", "46.9", "1.0", "0001")},
        {"negative HDOP", GGAWith("4", "-0.8", "46.9", "1.0", "0001")},
        {"HDOP 1e40", GGAWith("4", ("1" + std::string(40, '0')).c_str(), "46.9", "1.0", "0001")},
        {"geoid separation 1e5", GGAWith("4", "0.8", "100000", "1.0", "0001")},
        {"negative correction age", GGAWith("4", "0.8", "46.9", "-1.0", "0001")},
        {"station 1e6", GGAWith("4", "0.8", "46.9", "1.0", "1000000")},
        {"negative deviation", WithChecksum("GPGST,100001.00,0.006,-0.023,0.020,273.6,0.023,0.020,0.031")},
        {"altitude deviation 1e9", WithChecksum("GPGST,100001.00,0.006,0.023,0.020,273.6,0.023,0.020,1000000000")},
        {"day 32", WithChecksum("GPZDA,100001.00,32,03,2026,00,00")},
        {"month 13", WithChecksum("GPZDA,100001.00,15,13,2026,00,00")},
    };
    Line(WithChecksum("GPVTG,45.0,T,,M,5.0,N,9.3,K,D"));
    Line(WithChecksum("GPGST,100000.00,0.006,0.023,0.020,273.6,0.023,0.020,0.031"));
    Line(GGA(0, 0));
    ASSERT_EQ(listener.fixes.size(), 1u);
    const SGPSData before = listener.fixes.back();
    int dropped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Line(c.second);
        EXPECT_EQ(parser.OutOfRangeSentences(), ++dropped);
        EXPECT_EQ(listener.fixes.size(), 1u) << "no fix from a refused GGA";
        const SGPSData& now = parser.Fix();
        EXPECT_EQ(now.m_Heading, before.m_Heading);
        EXPECT_EQ(now.m_Speed, before.m_Speed);
        EXPECT_EQ(now.m_HDOP, before.m_HDOP);
        EXPECT_EQ(now.m_GeoidSeparation, before.m_GeoidSeparation);
        EXPECT_EQ(now.m_AltitudeDeviation, before.m_AltitudeDeviation);
        EXPECT_EQ(now.m_NMEAQuality, before.m_NMEAQuality);
    }
    EXPECT_FALSE(g_GPSDateTime.IsValid()) << "no date from a refused ZDA";
    // The ends of the ranges are taken; a course of 360 is north.
    Line(WithChecksum("GPVTG,360.0,T,,M,5.0,N,0.0,K,D"));
    EXPECT_EQ(parser.Fix().m_Heading, 0.0);
    EXPECT_EQ(parser.Fix().m_Speed, 0.0);
    Line(GGAWith("9", "999.9", "-1000", "0", "9999"));
    EXPECT_EQ(parser.OutOfRangeSentences(), dropped);
    EXPECT_EQ(listener.fixes.size(), 2u);
}

// ---------------------------------------------------------------------------
// The dilutions of GSA: which sentences give them, how long they go with
// the fixes, what refuses them.

namespace {

// A GSA of the given talker, fix type and dilutions (twelve satellite
// fields, four of them used), with a system field when one is given.
std::string GSA(const char* talker, const char* type, const char* pdop, const char* hdop, const char* vdop,
                const char* system = nullptr)
{
    std::string body = std::string(talker) + "GSA,A," + type + ",04,05,,09,12,,,24,,,,," + pdop + "," + hdop + "," +
                       vdop;
    if (system)
        body += std::string(",") + system;
    return WithChecksum(body);
}

} // namespace

class NMEADilutionTest : public NMEAEpochTest
{
protected:
    // A GGA at 10:mm:ss.00 (HDOP 0.8).
    static std::string GGAAtSecond(int second)
    {
        char body[128];
        std::snprintf(body, sizeof body, "GPGGA,10%02d%02d.00,4807.038,N,01131.000,E,4,14,0.8,545.4,M,46.9,M,1.0,0001",
                      second / 60, second % 60);
        return WithChecksum(body);
    }
};

// The demo drive's order, a GSA after every GGA: the fix of the first GGA
// has no dilution yet, every later one carries the last GSA's PDOP and
// VDOP (its HDOP stays the GGA's). A receiver that sends its GSA first has
// them in the fix of the same epoch.
TEST_F(NMEADilutionTest, EveryFixAfterAGSACarriesItsPDOPAndVDOP)
{
    struct SOrder {
        const char* name;
        bool gsaFirst;
        int firstWith; // the first fix that has them
    };
    const SOrder orders[] = {{"GGA then GSA", false, 1}, {"GSA then GGA", true, 0}};
    for (const SOrder& order : orders) {
        SCOPED_TRACE(order.name);
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        for (int s = 1; s <= 5; ++s) {
            const std::string gga = GGAAtSecond(s) + "\r\n";
            const std::string gsa = GSA("GN", "3", "1.9", "0.8", "1.4") + "\r\n";
            const std::string epoch = order.gsaFirst ? gsa + gga : gga + gsa;
            fresh.Feed(epoch.data(), static_cast<int>(epoch.size()));
        }
        ASSERT_EQ(got.fixes.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            const bool with = k >= order.firstWith;
            EXPECT_EQ(got.fixes[k].m_VDOP, with ? 1.4f : CNMEASentenceParser::kNoDOP);
            EXPECT_EQ(got.fixes[k].m_PDOP, with ? 1.9f : CNMEASentenceParser::kNoDOP);
            EXPECT_EQ(got.fixes[k].m_HDOP, 0.8f);
        }
    }
}

// Every system's talker gives a GSA, with the system field of a newer
// receiver or without a checksum; a maker's sentence, a longer name and
// a GSA with fewer or more fields than the standard's are none.
TEST_F(NMEADilutionTest, TheGSAsOfEverySystemAndTheOnesThatAreNone)
{
    struct SCase {
        std::string sentence;
        bool taken;
    };
    const std::string plain = "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1";
    const SCase cases[] = {
        {GSA("GP", "3", "2.5", "1.3", "2.1"), true},
        {GSA("GN", "3", "2.5", "1.3", "2.1"), true},
        {GSA("GL", "3", "2.5", "1.3", "2.1"), true},
        {GSA("GA", "3", "2.5", "1.3", "2.1"), true},
        {GSA("GB", "3", "2.5", "1.3", "2.1"), true},
        {GSA("BD", "3", "2.5", "1.3", "2.1"), true},
        {GSA("GQ", "3", "2.5", "1.3", "2.1"), true},
        {GSA("GN", "3", "2.5", "1.3", "2.1", "1"), true},                     // the system's id
        {"$" + plain, true},                                                   // no checksum
        {GSA("PX", "3", "2.5", "1.3", "2.1"), false},                          // a maker's
        {GSA("gp", "3", "2.5", "1.3", "2.1"), false},
        {WithChecksum("GPGSAX,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"), false},
        {WithChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,2.5,1.3,2.1"), false},   // eleven satellites
        {WithChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,,2.5,1.3,2.1,1"), false}, // thirteen
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.sentence);
        CNMEASentenceParser fresh;
        EXPECT_EQ(fresh.ParseSentence(c.sentence.data(), static_cast<int>(c.sentence.size())), c.taken ? 'A' : 0);
        EXPECT_EQ(fresh.Fix().m_VDOP, c.taken ? 2.1f : CNMEASentenceParser::kNoDOP);
        EXPECT_EQ(fresh.Fix().m_PDOP, c.taken ? 2.5f : CNMEASentenceParser::kNoDOP);
    }
}

// A GSA of no solution (fix type 1) and an empty field give no dilution;
// a number outside the range of a dilution (as GGA's HDOP has it) drops
// the sentence, logged and counted, and the fix keeps what it had.
TEST_F(NMEADilutionTest, NoSolutionEmptyFieldsAndNumbersOutOfRange)
{
    const std::string huge(60, '9');
    struct SCase {
        const char* name;
        std::string sentence;
        float pdop;
        float vdop;
        int dropped;
    };
    const float none = CNMEASentenceParser::kNoDOP;
    const SCase cases[] = {
        {"a 3D solution", GSA("GN", "3", "1.9", "0.8", "1.4"), 1.9f, 1.4f, 0},
        {"no solution", GSA("GN", "1", "99.9", "99.9", "99.9"), none, none, 0},
        {"no VDOP given", GSA("GN", "3", "1.9", "0.8", ""), 1.9f, none, 0},
        {"none given", GSA("GN", "1", "", "", ""), none, none, 0},
        {"the ends of the range", GSA("GN", "3", "0", "999.9", "999.9"), 0.0f, 999.9f, 0},
        {"negative VDOP", GSA("GN", "3", "1.9", "0.8", "-1.4"), 1.9f, 1.4f, 1},
        {"PDOP 1000", GSA("GN", "3", "1000", "0.8", "1.4"), 1.9f, 1.4f, 1},
        {"a 60-digit HDOP", GSA("GN", "3", "1.9", huge.c_str(), "1.4"), 1.9f, 1.4f, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        // A good GSA in the epoch before, the case in this one.
        for (const std::string& sentence :
             {GGAAtSecond(1), GSA("GN", "3", "1.9", "0.8", "1.4"), GGAAtSecond(2), c.sentence, GGAAtSecond(3)}) {
            const std::string line = sentence + "\r\n";
            fresh.Feed(line.data(), static_cast<int>(line.size()));
        }
        ASSERT_EQ(got.fixes.size(), 3u);
        EXPECT_EQ(got.fixes[2].m_PDOP, c.pdop);
        EXPECT_EQ(got.fixes[2].m_VDOP, c.vdop);
        EXPECT_EQ(fresh.OutOfRangeSentences(), c.dropped);
    }
}

// The dilutions go with the fixes of kDOPHoldMs of receiver time from the
// GSA's epoch (across midnight too), no longer; a time that runs back (a
// log replayed again) ends them after the next fix, which carries the GSA
// of the epoch before it whatever the times. A receiver that gives no
// times has them for the fixes of the same and the next epoch.
TEST_F(NMEADilutionTest, TheDilutionsOfAGSAGoWithTheFixesOfTenSecondsOfReceiverTime)
{
    const int hold = CNMEASentenceParser::kDOPHoldMs / 1000;
    struct SCase {
        const char* name;
        std::vector<std::string> sentences; // the GSA, then the GGAs
        std::vector<bool> with;             // the fix of each GGA after the GSA has them
    };
    const std::string gsa = GSA("GN", "3", "1.9", "0.8", "1.4");
    auto gga = [](const char* time) {
        return WithChecksum(std::string("GPGGA,") + time + ",4807.038,N,01131.000,E,4,14,0.8,545.4,M,46.9,M,1.0,0001");
    };
    const char* untimed = "GPGGA,,4807.038,N,01131.000,E,4,14,0.8,545.4,M,46.9,M,1.0,0001";
    const SCase cases[] = {
        {"the hold, and a moment past it",
         {gga("100000.00"), gsa, gga("100005.00"), gga("100010.00"), gga("100010.20"), gga("100011.00")},
         {true, true, false, false}},
        {"across a minute and an hour",
         {gga("095955.00"), gsa, gga("100001.00"), gga("100005.00"), gga("100005.20")},
         {true, true, false}},
        {"across midnight", {gga("235958.00"), gsa, gga("000005.00"), gga("000008.20")}, {true, false}},
        {"a time that runs back", {gga("100020.00"), gsa, gga("100010.00"), gga("100011.00")}, {true, false}},
        {"no times", {WithChecksum(untimed), gsa, WithChecksum(untimed), WithChecksum(untimed)}, {true, false}},
    };
    ASSERT_EQ(hold, 10) << "the rows' times are of a 10 s hold";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        for (const std::string& sentence : c.sentences) {
            const std::string line = sentence + "\r\n";
            fresh.Feed(line.data(), static_cast<int>(line.size()));
        }
        ASSERT_EQ(got.fixes.size(), c.with.size() + 1);
        for (std::size_t k = 0; k < c.with.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(got.fixes[k + 1].m_VDOP, c.with[k] ? 1.4f : CNMEASentenceParser::kNoDOP);
        }
    }
}

// A receiver of several systems sends a GSA for each in every epoch after
// its GGA, all with its one solution's dilutions, or none for a system
// without a solution: each fix carries the solution's of the epoch before
// it, whichever system's GSA comes first.
TEST_F(NMEADilutionTest, AnEpochOfSeveralGSAsGivesTheNextFixItsSolutionsDilutions)
{
    struct SEpoch {
        std::vector<std::string> gsas;
        float vdop; // of the next fix
    };
    const SEpoch epochs[] = {
        {{GSA("GN", "3", "1.9", "0.8", "1.4", "1"), GSA("GN", "3", "1.9", "0.8", "1.4", "2"),
          GSA("GN", "3", "1.9", "0.8", "1.4", "3")},
         1.4f},
        {{GSA("GL", "1", "", "", ""), GSA("GP", "3", "2.0", "1.1", "2.6")}, 2.6f},
        {{GSA("GP", "3", "1.5", "0.7", "0.9"), GSA("GL", "1", "", "", "")}, 0.9f},
        {{GSA("GL", "1", "", "", "")}, CNMEASentenceParser::kNoDOP},
    };
    std::string stream;
    int second = 1;
    for (const SEpoch& epoch : epochs) {
        stream += GGAAtSecond(second++) + "\r\n";
        for (const std::string& gsa : epoch.gsas)
            stream += gsa + "\r\n";
    }
    stream += GGAAtSecond(second) + "\r\n";
    // Whole, and sentence by sentence (each a block of its own).
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "one block" : "a block a sentence");
        CNMEASentenceParser fresh;
        Listener got;
        fresh.SetListener(&got);
        if (whole) {
            fresh.Feed(stream.data(), static_cast<int>(stream.size()));
        } else {
            for (std::size_t at = 0; at < stream.size();) {
                const std::size_t end = stream.find('\n', at) + 1;
                fresh.Feed(stream.data() + at, static_cast<int>(end - at));
                at = end;
            }
        }
        ASSERT_EQ(got.fixes.size(), 5u);
        EXPECT_EQ(got.fixes[0].m_VDOP, CNMEASentenceParser::kNoDOP);
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(got.fixes[k + 1].m_VDOP, epochs[k].vdop);
        }
    }
}

// A sentence the cutter skips unread (one not taken, or a GSA after the
// epoch's first with a solution) is skipped just the same when a block
// boundary cuts its name short: nothing of it is summed or counted.
TEST_F(NMEADilutionTest, ASentenceSkippedUnreadIsSkippedAlsoWhenABlockCutsItsName)
{
    std::string damagedGSA = GSA("GL", "3", "1.9", "0.8", "1.4");
    damagedGSA.back() = damagedGSA.back() == '0' ? '1' : '0'; // a wrong checksum
    struct SCase {
        const char* name;
        std::string before;  // the sentences before it
        std::string skipped; // from its '$', without the line end
    };
    const SCase cases[] = {
        {"a sentence not taken, longer than 255 characters", GGAAtSecond(1) + "\r\n",
         "$GPGSV," + std::string(300, '7')},
        {"the epoch's second GSA, with a wrong checksum",
         GGAAtSecond(1) + "\r\n" + GSA("GP", "3", "1.9", "0.8", "1.4") + "\r\n", damagedGSA},
    };
    for (const SCase& c : cases) {
        // Cut inside its name ('$' and six characters), and right after it.
        for (std::size_t cut = 1; cut <= 7; ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", cut after " + std::to_string(cut));
            CNMEASentenceParser fresh;
            Listener got;
            fresh.SetListener(&got);
            const std::string first = c.before + c.skipped.substr(0, cut);
            const std::string rest = c.skipped.substr(cut) + "\r\n" + GGAAtSecond(2) + "\r\n";
            fresh.Feed(first.data(), static_cast<int>(first.size()));
            fresh.Feed(rest.data(), static_cast<int>(rest.size()));
            EXPECT_EQ(fresh.OverlongSentences(), 0);
            EXPECT_EQ(fresh.ChecksumFailures(), 0);
            ASSERT_EQ(got.fixes.size(), 2u);
            EXPECT_EQ(got.fixes[1].m_Time, 36002.0) << "the next sentence is taken";
        }
    }
}

// ---------------------------------------------------------------------------
// The port clock and the time of day's milliseconds.

namespace {

class CCountingClock : public IPortClock
{
public:
    qint64 NowMs() override
    {
        ++reads;
        return now;
    }
    void SleepMs(int ms) override { now += ms; }
    qint64 now = 5000;
    int reads = 0;
};

} // namespace

// A receiver whose VTG comes after its GGA (each GGA waits) and a garbled
// sentence now and then: with the port's time given the parser reads no
// clock at all; without it, once a block at most, however many GGAs wait
// or sentences are dropped in it. The waits end on the time of their block.
TEST(NMEAPortClock, TheClockIsReadOnceABlockAtMostAndNotWhenThePortsTimeIsGiven)
{
    std::string stream;
    for (int s = 1; s <= 20; ++s) {
        char gga[128], vtg[64];
        std::snprintf(gga, sizeof gga, "GPGGA,1000%02d.00,4807.038,N,01131.000,E,4,14,0.8,545.4,M,46.9,M,,", s);
        std::snprintf(vtg, sizeof vtg, "GPVTG,%d.0,T,,M,1.0,N,%d.0,K,D", s, s);
        stream += WithChecksum(gga) + "\r\n" + WithChecksum(vtg) + "\r\n";
        if (s % 4 == 0)
            stream += "$GPGGA,1000" + std::to_string(s) + ".50,4807.038,N,01131.000,E,4,14,0.8,545.4,M,46.9,M,,*00\r\n";
    }
    // The last epoch's GGA without its VTG: it waits past the block.
    stream += WithChecksum("GPGGA,100021.00,4807.038,N,01131.000,E,4,14,0.8,545.4,M,46.9,M,,") + "\r\n";

    CCountingClock clock;
    SetPortClock(&clock);
    {
        CNMEASentenceParser parser;
        Listener got;
        parser.SetListener(&got);
        parser.Feed(stream.data(), static_cast<int>(stream.size()), clock.now);
        EXPECT_EQ(clock.reads, 0);
        EXPECT_EQ(got.fixes.size(), 20u);
        EXPECT_EQ(parser.ChecksumFailures(), 5);
        EXPECT_TRUE(parser.HoldingFix());
        parser.ReleaseOverdue(clock.now + CNMEASentenceParser::kVTGWaitMs - 1);
        EXPECT_EQ(got.fixes.size(), 20u);
        parser.ReleaseOverdue(clock.now + CNMEASentenceParser::kVTGWaitMs);
        EXPECT_EQ(got.fixes.size(), 21u);
        EXPECT_EQ(clock.reads, 0);
    }
    {
        CNMEASentenceParser parser;
        Listener got;
        parser.SetListener(&got);
        parser.Feed(stream.data(), static_cast<int>(stream.size()));
        EXPECT_LE(clock.reads, 1);
        EXPECT_EQ(got.fixes.size(), 20u);
        clock.now += CNMEASentenceParser::kVTGWaitMs;
        parser.ReleaseOverdue();
        EXPECT_EQ(got.fixes.size(), 21u) << "waited from the time of its block";
    }
    SetPortClock(nullptr);
}

// The milliseconds of a time of day are its digits, cut after the third:
// 0.123 s is 123 ms, not the 122 of a binary fraction times 1000.
TEST(NMEAConversions, TheMillisecondsOfATimeAreItsDigits)
{
    struct SCase {
        const char* text;
        QTime time;
    };
    const SCase cases[] = {
        {"123519.123", QTime(12, 35, 19, 123)}, {"000000.001", QTime(0, 0, 0, 1)},
        {"235959.999", QTime(23, 59, 59, 999)}, {"101010.1239", QTime(10, 10, 10, 123)},
        {"101010.5", QTime(10, 10, 10, 500)},   {"101010.07", QTime(10, 10, 10, 70)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        QTime time;
        ASSERT_TRUE(CNMEASentenceParser::ParseUTCTime(c.text, time));
        EXPECT_EQ(time, c.time);
    }
    // The GPS clock takes a ZDA's time so.
    g_GPSDateTime.Clear();
    CNMEASentenceParser parser;
    const std::string zda = WithChecksum("GPZDA,201530.123,04,07,2002,00,00") + "\r\n";
    parser.Feed(zda.data(), static_cast<int>(zda.size()));
    ASSERT_TRUE(g_GPSDateTime.IsValid());
    EXPECT_EQ(g_GPSDateTime.Get().time(), QTime(20, 15, 30, 123));
    g_GPSDateTime.Clear();
}
