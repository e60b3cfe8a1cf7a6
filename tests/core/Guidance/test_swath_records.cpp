// What the library's swath transfer hands over for the steering controller
// reaches the bus as a checked copy, bad records are dropped
// with their consistency line, the benchmark offset is taken off the copy
// only, and the wire encoding is written field by field.
#include "core/Guidance/SwathRecords.h"

#include "core/Operations/BenchmarkOffset.h"
#include "libs/fpl/FPL.h"

#include "TempRoot.h"
#include "../../libs/fpl/OwnedSwath.h"
#include "../../libs/fpl/ToolRunner.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

const LLAPoint kOrigin{52.0, 5.0, 10.0};

// Everything published since the last clear, in order. It is global because the publisher is a
// plain function; tests with several steps clear it by hand between them.
std::vector<SThreadedMessagePtr> g_published;

void Capture(const SThreadedMessagePtr& message)
{
    g_published.push_back(message);
}

// The cast is unchecked, so the message must really be an SSbySDataMessage. Its subtype tells
// which pointer to read: m_pNewSwath, m_pSection or m_pPivot.
const SSbySDataMessage& Record(const SThreadedMessagePtr& message)
{
    return static_cast<const SSbySDataMessage&>(*message);
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Metres in the plane at the current origin, so the same arguments give another position once the
// origin changes.
LLAPoint Geodetic(double east, double north, double up)
{
    return FPL_ltp_enu_to_lla({east, north, up});
}

// Points lie 3 m apart eastward on a sine wave of 40 m amplitude. One wave takes 2 pi / 0.05 = 126
// points, so 240 points make nearly two bends over 717 m.
std::vector<ENUPoint> Curve(int count)
{
    std::vector<ENUPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({3.0 * i, 40.0 * std::sin(i * 0.05), 0.0});
    return points;
}

class SwathRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        // Set anew for each test, which also restores the plane after the test that clears it.
        FPL_ltp_set_origin(kOrigin);
        FPL_SetImplementGeometry(12.0, 0.0, 0.0, 0.0);
        // The offset is static state shared by all tests; one left on would shift the positions
        // the other tests compare.
        CBenchmarkOffset::Clear();
        g_published.clear();
        SetSwathRecordPublisher(&Capture);
    }
    void TearDown() override
    {
        // The library's callbacks are taken out before the publisher they feed.
        RemoveSwathRecordCallbacks();
        SetSwathRecordPublisher(nullptr);
        CBenchmarkOffset::Clear();
    }

    // A valid section of the 240-point swath 3.
    static SSwathSectionDefinition Section(int first, int size)
    {
        SSwathSectionDefinition record{};
        record.swathNumber = 3;
        record.pointCount = 240;
        record.sectionCount = size;
        record.startIndex = first;
        // Fills every slot whatever the size says, so a test can tell whether slots past
        // sectionCount are left out.
        for (int i = 0; i < kFPLSectionPoints; ++i)
            record.points[i] = Geodetic(2.0 * (first + i), 5.0, 0.0);
        return record;
    }
    static SSwathBySwathInit Header()
    {
        SSwathBySwathInit record{};
        record.swathNumber = 1;
        record.pointCount = 2;
        record.shape = eTransferShapeLine;
        record.firstPoint = Geodetic(0.0, 0.0, 0.0);
        record.lastPoint = Geodetic(0.0, 400.0, 0.0);
        return record;
    }
    // Point A lies due north of the centre at the radius, and the direction point 1 m east of A,
    // along the tangent. Whether the record is accepted then depends on the swath width set in the
    // library.
    static SPivotPatternDefinition Pivot(double radius)
    {
        SPivotPatternDefinition record{};
        record.centre = Geodetic(0.0, 0.0, 0.0);
        record.pointA = Geodetic(0.0, radius, 0.0);
        record.directionPoint = Geodetic(1.0, radius, 0.0);
        record.radius = radius;
        record.value = 3;
        return record;
    }

    LoggedTempRoot m_root{12};
};

TEST_F(SwathRecordsTest, LineAndCurveFromTheLibrary)
{
    ASSERT_TRUE(InstallSwathRecordCallbacks());

    ASSERT_EQ(FPL_SetPattern(ePTRN_HEADLAND_AB_AUTO), static_cast<short>(ePTRN_HEADLAND_AB_AUTO));
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 0.0);
    // Swath n sits at kFPLMainSwathIndexOfZero + n, which leaves room for negative numbers below
    // zero. The id sent further down must name the same number.
    FPL_Swath* line = &_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1];
    ASSERT_TRUE(fpltest::FillSwath(line, {{0, 0, 0}, {0, 100, 0}, {0, 200, 0}, {0, 300, 0}, {0, 400, 0}}));
    const FPL_SwathId lineId{1, eSwathMain};
    FPL_SendSwath(&lineId);
    ASSERT_GE(g_published.size(), 1u);
    ASSERT_EQ(g_published[0]->m_Type, 8);
    ASSERT_EQ(g_published[0]->m_SubType, eSbyS_NewSwath);
    EXPECT_EQ(Record(g_published[0]).m_nValue, 0);
    ASSERT_TRUE(Record(g_published[0]).m_pNewSwath);
    // The swath was filled with five points, but a straight line is handed over as its two ends.
    EXPECT_EQ(Record(g_published[0]).m_pNewSwath->pointCount, 2);
    EXPECT_EQ(Record(g_published[0]).m_pNewSwath->shape, 2);
    EXPECT_EQ(Record(g_published[0]).m_pNewSwath->swathNumber, 1);
    // The header comes first and only sections may follow it. Their number is left open.
    for (size_t i = 1; i < g_published.size(); ++i)
        EXPECT_EQ(g_published[i]->m_SubType, eSbyS_SwathSection);

    g_published.clear();
    ASSERT_EQ(FPL_SetPattern(ePTRN_EQUIDISTANT_CURVES), static_cast<short>(ePTRN_EQUIDISTANT_CURVES));
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 0.0);
    FPL_Swath* curve = &_fpl_MainSwath[kFPLMainSwathIndexOfZero + 2];
    ASSERT_TRUE(fpltest::FillSwath(curve, Curve(240)));
    FPL_SetSegmentHint(200);
    const FPL_SwathId curveId{2, eSwathCurvedMain};
    FPL_SendSwath(&curveId);
    ASSERT_GE(g_published.size(), 2u);
    ASSERT_EQ(g_published[0]->m_SubType, eSbyS_NewSwath);
    EXPECT_EQ(Record(g_published[0]).m_pNewSwath->pointCount, 240);
    EXPECT_EQ(Record(g_published[0]).m_pNewSwath->shape, 0);
    for (size_t i = 1; i < g_published.size(); ++i) {
        ASSERT_EQ(g_published[i]->m_SubType, eSbyS_SwathSection);
        const SSwathSectionDefinition& section = *Record(g_published[i]).m_pSection;
        EXPECT_EQ(section.pointCount, 240);
        EXPECT_LE(section.sectionCount, 9);
        // A section must not run past the swath's end: a full one of nine points can start no
        // later than 231, as 231 + 9 = 240.
        EXPECT_LE(section.startIndex + section.sectionCount, 240);
    }
    const std::string log = m_root.logText();
    // The line reads number:points (shape). Exactly one per swath shows that the sections after a
    // header do not log it again.
    EXPECT_EQ(CountOf(log, ">>SX : NewSwath  1:2 (2)"), 1) << log;
    EXPECT_EQ(CountOf(log, ">>SX : NewSwath  2:240 (0)"), 1) << log;

    // Removed, the library sends to nobody.
    g_published.clear();
    ASSERT_TRUE(RemoveSwathRecordCallbacks());
    const FPL_SwathId otherId{1, eSwathCurvedMain};
    // Filled with a real 20-point curve, so the silence that follows comes from the removed
    // callbacks and not from an empty swath.
    ASSERT_TRUE(fpltest::FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1], Curve(20)));
    FPL_SendSwath(&otherId);
    EXPECT_TRUE(g_published.empty());
}

TEST_F(SwathRecordsTest, SectionSizeAndIndexLimits)
{
    struct Row { int first; int size; int count; bool sent; };
    // Sizes 1 to 9 pass, but not more than the swath's points (3 of 2 is refused), and a swath
    // needs two points. The start index is held against the point count by itself: 240 with size 1
    // is sent although 240 + 1 exceeds 240, while 241 and -1 are refused.
    const Row rows[] = {
        {231, 9, 240, true}, {231, 10, 240, false}, {0, 1, 240, true}, {0, 0, 240, false},
        {240, 1, 240, true}, {241, 1, 240, false}, {-1, 1, 240, false}, {0, 3, 2, false}, {0, 1, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + " " + std::to_string(row.size) + " of " + std::to_string(row.count));
        g_published.clear();
        SSwathSectionDefinition record = Section(row.first, row.size > 9 ? 9 : row.size);
        record.sectionCount = row.size;
        record.pointCount = row.count;
        SbySSwathSectionCallback(&record);
        ASSERT_EQ(g_published.size(), row.sent ? 1u : 0u);
        if (row.sent) {
            EXPECT_EQ(g_published[0]->m_SubType, eSbyS_SwathSection);
            const SSwathSectionDefinition& sent = *Record(g_published[0]).m_pSection;
            // Compares the whole record, including the slots past sectionCount, so the copy must
            // be exact when no offset is on.
            EXPECT_EQ(std::memcmp(&sent, &record, sizeof record), 0);
        }
    }
    const std::string log = m_root.logText();
    // One line for each of the six refused rows; the three that are sent add none.
    EXPECT_EQ(CountOf(log, "\"patternIsValid\""), 6) << log;
    EXPECT_EQ(CountOf(log, ">>SX : SwathSection  3:240  231:9"), 1) << log;
}

TEST_F(SwathRecordsTest, BadNumbersCountsAndPositionsAreDropped)
{
    // The spoilers are lambdas without captures, so they convert to plain function pointers and
    // fit in the table.
    struct Row { const char* what; void (*spoil)(SSwathBySwathInit&); };
    const Row rows[] = {
        {"number 1024", [](SSwathBySwathInit& r) { r.swathNumber = 1024; }},
        {"number -1024", [](SSwathBySwathInit& r) { r.swathNumber = -1024; }},
        {"one point", [](SSwathBySwathInit& r) { r.pointCount = 1; }},
        {"null first point", [](SSwathBySwathInit& r) { r.firstPoint = kFPLNullLLA; }},
        {"last point 150 km north", [](SSwathBySwathInit& r) { r.lastPoint = Geodetic(0.0, 150000.0, 0.0); }},
        {"first point 101 km east", [](SSwathBySwathInit& r) { r.firstPoint = Geodetic(101000.0, 0.0, 0.0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh header for each row, so one row's damage cannot cause the next row's refusal.
        SSwathBySwathInit record = Header();
        row.spoil(record);
        SbySNewSwathCallback(&record);
        EXPECT_TRUE(g_published.empty());
    }
    SSwathBySwathInit good = Header();
    // The lowest number accepted: -1023 passes where -1024 was refused above.
    good.swathNumber = -1023;
    SbySNewSwathCallback(&good);
    EXPECT_EQ(g_published.size(), 1u);
    // Still six, one per spoiled row, so the good record logged no failure.
    EXPECT_EQ(CountOf(m_root.logText(), "\"patternIsValid\""), 6);

    // Null records.
    g_published.clear();
    SbySNewSwathCallback(nullptr);
    SbySSwathSectionCallback(nullptr);
    SbySNewPivotCallback(nullptr);
    EXPECT_TRUE(g_published.empty());
    const std::string log = m_root.logText();
    // The log quotes the failed condition after macro expansion, where g++ spells NULL as __null.
    // The expected text depends on that spelling.
    EXPECT_EQ(CountOf(log, "\"pNewSwathData != __null\""), 1) << log;
    EXPECT_EQ(CountOf(log, "\"pNewSectionData != __null\""), 1) << log;
    EXPECT_EQ(CountOf(log, "\"pNewPivotData != __null\""), 1) << log;
}

TEST_F(SwathRecordsTest, TwoPointCurveWithoutGuidanceSwathNeedsNoPositions)
{
    SSwathBySwathInit record = Header();
    record.shape = eTransferShapeCurve;
    record.firstPoint = kFPLNullLLA;
    record.lastPoint = kFPLNullLLA;
    // The exemption holds only while the library has no guidance swath, so this is checked before
    // relying on it.
    ASSERT_EQ(FPL_GetCurrentSwathRecord(), nullptr);
    SbySNewSwathCallback(&record);
    EXPECT_EQ(g_published.size(), 1u);

    // Three points, or a guidance swath in place: the positions count again.
    g_published.clear();
    record.pointCount = 3;
    SbySNewSwathCallback(&record);
    EXPECT_TRUE(g_published.empty());
    record.pointCount = 2;
    fpltest::OwnedSwath guidance(std::vector<std::pair<double, double>>{{0.0, 0.0}, {0.0, 10.0}});
    FPL_SetCurrentSwathRecord(guidance.get());
    SbySNewSwathCallback(&record);
    // The library was given a raw pointer to the swath that guidance owns. It must be taken back
    // before guidance goes out of scope, and before the check, so that no later test sees it.
    FPL_SetCurrentSwathRecord(nullptr);
    EXPECT_TRUE(g_published.empty());
}

TEST_F(SwathRecordsTest, NoPlaneOriginMeansNoValidPosition)
{
    FPL_ltp_clear_origin();
    // A line and not a curve, so the exemption for two-point curves cannot let it through.
    const SSwathBySwathInit record = Header();
    SbySNewSwathCallback(&record);
    EXPECT_TRUE(g_published.empty());
    // The check never made an origin of its own.
    EXPECT_FALSE(FPL_ltp_origin_is_set());
}

TEST_F(SwathRecordsTest, PivotRadiusAgainstHalfTheSwathWidth)
{
    struct Row { double width; double radius; bool sent; };
    // The radius must be at least half the width: 12.0 / 2 = 6.0 equals the radius and passes,
    // 12.2 / 2 = 6.1 is more than 6.0 and fails, and 5.99 falls short of 6.0. With width 0 the
    // limit is 0.
    for (const Row& row : {Row{12.0, 6.0, true}, Row{12.2, 6.0, false}, Row{12.0, 5.99, false}, Row{0.0, 6.0, true}}) {
        SCOPED_TRACE(std::to_string(row.width) + " " + std::to_string(row.radius));
        g_published.clear();
        FPL_SetImplementGeometry(row.width, 0.0, 0.0, 0.0);
        const SPivotPatternDefinition record = Pivot(row.radius);
        SbySNewPivotCallback(&record);
        ASSERT_EQ(g_published.size(), row.sent ? 1u : 0u);
        if (row.sent) {
            EXPECT_EQ(g_published[0]->m_SubType, eSbyS_NewPivot);
            EXPECT_EQ(Record(g_published[0]).m_pPivot->radius, row.radius);
            EXPECT_EQ(Record(g_published[0]).m_pPivot->value, 3);
        }
    }
    SPivotPatternDefinition far = Pivot(6.0);
    // The radius is good here, so only the direction point 120 km away can cause the refusal.
    far.directionPoint = Geodetic(0.0, 120000.0, 0.0);
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 0.0);
    g_published.clear();
    SbySNewPivotCallback(&far);
    EXPECT_TRUE(g_published.empty());
    const std::string log = m_root.logText();
    // Two rows of the table and the far direction point.
    EXPECT_EQ(CountOf(log, "\"pivotIsValid\""), 3) << log;
    EXPECT_EQ(CountOf(log, ">>SX : NewPivot  6.00m (3)"), 2) << log;
}

TEST_F(SwathRecordsTest, BenchmarkOffsetLowersTheCopyOnly)
{
    const SSwathBySwathInit header = Header();
    const SSwathSectionDefinition section = Section(231, 9);
    const SPivotPatternDefinition pivot = Pivot(6.0);

    // Flag off: the records go out unchanged, whatever values are stored.
    CBenchmarkOffset::SetValues(0.0, 0.0, 0.5);
    SbySNewSwathCallback(&header);
    SbySSwathSectionCallback(&section);
    SbySNewPivotCallback(&pivot);
    ASSERT_EQ(g_published.size(), 3u);
    EXPECT_EQ(std::memcmp(Record(g_published[0]).m_pNewSwath.get(), &header, sizeof header), 0);
    EXPECT_EQ(std::memcmp(Record(g_published[1]).m_pSection.get(), &section, sizeof section), 0);
    EXPECT_EQ(std::memcmp(Record(g_published[2]).m_pPivot.get(), &pivot, sizeof pivot), 0);

    g_published.clear();
    // Unlike SetValues above, Set also switches the offset on, so the same 0.5 m now takes effect.
    CBenchmarkOffset::Set(0.0, 0.0, 0.5);
    SbySNewSwathCallback(&header);
    SbySSwathSectionCallback(&section);
    SbySNewPivotCallback(&pivot);
    ASSERT_EQ(g_published.size(), 3u);

    // Every position of the three records is gathered here, so a point the offset missed would
    // show up. The farthest is the section's last, 2 x (231 + 8) = 478 m east.
    std::vector<std::pair<LLAPoint, LLAPoint>> pairs; // library's, sent
    const SSwathBySwathInit& h = *Record(g_published[0]).m_pNewSwath;
    pairs.push_back({header.firstPoint, h.firstPoint});
    pairs.push_back({header.lastPoint, h.lastPoint});
    const SSwathSectionDefinition& s = *Record(g_published[1]).m_pSection;
    for (int i = 0; i < 9; ++i)
        pairs.push_back({section.points[i], s.points[i]});
    const SPivotPatternDefinition& p = *Record(g_published[2]).m_pPivot;
    pairs.push_back({pivot.centre, p.centre});
    pairs.push_back({pivot.pointA, p.pointA});
    pairs.push_back({pivot.directionPoint, p.directionPoint});
    // "Up" is the plane's, so 500 m from the origin lowering by 0.5 m also
    // moves the point by 0.5 m x 500 m / 6371 km = 0.04 mm sideways: within
    // 2e-9 degrees (0.14 mm of longitude at 52 degrees north).
    for (const auto& pair : pairs) {
        EXPECT_NEAR(pair.second.altitude, pair.first.altitude - 0.5, 1e-6);
        EXPECT_NEAR(pair.second.latitude, pair.first.latitude, 2e-9);
        EXPECT_NEAR(pair.second.longitude, pair.first.longitude, 2e-9);
    }
    // Counts, indices and the radius are not positions and must stay. Shifting the centre and
    // point A alike leaves the distance between them as it was.
    EXPECT_EQ(s.sectionCount, 9);
    EXPECT_EQ(s.startIndex, 231);
    EXPECT_EQ(p.radius, 6.0);
    // The library's records are untouched.
    EXPECT_EQ(header.firstPoint.altitude, Header().firstPoint.altitude);
}

TEST_F(SwathRecordsTest, HorizontalOffsetMatchesTheReferencePlane)
{
    if (!fpltest::ToolAvailable("CartConvert"))
        GTEST_SKIP() << "CartConvert (geographiclib-tools) is not installed";
    // East, north and up in metres, all different and one negative, so a swapped axis or a wrong
    // sign cannot pass.
    CBenchmarkOffset::Set(30.0, -40.0, 1.5);
    SSwathBySwathInit header = Header();
    // Kilometres from the origin, where the plane and the ellipsoid visibly part, so a shift made
    // directly in degrees and height would not match the reference.
    header.lastPoint = Geodetic(2500.0, 7000.0, 4.0);
    SbySNewSwathCallback(&header);
    ASSERT_EQ(g_published.size(), 1u);
    const SSwathBySwathInit& sent = *Record(g_published[0]).m_pNewSwath;

    // std::to_string writes six decimals, which is exact for this whole-number origin. An origin
    // with finer decimals would be rounded here and no longer be the library's plane.
    const std::string origin[] = {std::to_string(kOrigin.latitude), std::to_string(kOrigin.longitude),
                                  std::to_string(kOrigin.altitude)};
    // Works out the expected position without the library: to local metres, minus the offset, and
    // back with -r. The last point goes from (2500, 7000, 4) to (2470, 7040, 2.5). The checks
    // inside are EXPECT because ASSERT cannot be used in a lambda that returns a value.
    auto reference = [&](const LLAPoint& point) {
        std::string local;
        char text[128];
        std::snprintf(text, sizeof text, "%.12f %.12f %.6f", point.latitude, point.longitude, point.altitude);
        EXPECT_TRUE(fpltest::RunTool({"CartConvert", "-l", origin[0], origin[1], origin[2], "-p", "9",
                                      "--input-string", text}, &local));
        const std::vector<double> enu = fpltest::ParseNumbers(local);
        EXPECT_EQ(enu.size(), 3u);
        std::snprintf(text, sizeof text, "%.9f %.9f %.9f", enu[0] - 30.0, enu[1] + 40.0, enu[2] - 1.5);
        std::string geodetic;
        EXPECT_TRUE(fpltest::RunTool({"CartConvert", "-l", origin[0], origin[1], origin[2], "-r", "-p", "12",
                                      "--input-string", text}, &geodetic));
        return fpltest::ParseNumbers(geodetic);
    };
    for (const auto& pair : {std::make_pair(header.firstPoint, sent.firstPoint),
                             std::make_pair(header.lastPoint, sent.lastPoint)}) {
        const std::vector<double> expected = reference(pair.first);
        ASSERT_EQ(expected.size(), 3u);
        // 1e-9 degrees is about 0.1 mm.
        EXPECT_NEAR(pair.second.latitude, expected[0], 1e-9);
        EXPECT_NEAR(pair.second.longitude, expected[1], 1e-9);
        EXPECT_NEAR(pair.second.altitude, expected[2], 1e-4);
    }
}

TEST_F(SwathRecordsTest, WireRecordsAreWrittenFieldByField)
{
    auto Int = [](const QByteArray& bytes, int at) { return qFromLittleEndian<qint32>(bytes.constData() + at); };
    // Rebuilds the double from its little-endian bits, so the test does not depend on the host's
    // byte order or on the offset being aligned; 12 and 36 are not multiples of 8.
    auto Double = [](const QByteArray& bytes, int at) {
        const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + at);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };

    const SSwathBySwathInit header = Header();
    const QByteArray h = EncodeSwathBySwathInit(header);
    // Three 4-byte integers and two positions of three doubles: 12 + 2 x 24 = 60. The last
    // position starts at 12 + 24 = 36 and its altitude at 36 + 16 = 52.
    ASSERT_EQ(h.size(), 60);
    EXPECT_EQ(Int(h, 0), 1);
    EXPECT_EQ(Int(h, 4), 2);
    EXPECT_EQ(Int(h, 8), 2);
    EXPECT_EQ(Double(h, 12), header.firstPoint.latitude);
    EXPECT_EQ(Double(h, 36), header.lastPoint.latitude);
    EXPECT_EQ(Double(h, 52), header.lastPoint.altitude);

    const SSwathSectionDefinition section = Section(231, 9);
    const QByteArray s = EncodeSwathSectionDefinition(section);
    // Four integers and room for eleven positions: 16 + 11 x 24 = 280. The size is fixed however
    // many points are used.
    ASSERT_EQ(s.size(), 280);
    EXPECT_EQ(Int(s, 0), 3);
    EXPECT_EQ(Int(s, 4), 240);
    EXPECT_EQ(Int(s, 8), 9);
    EXPECT_EQ(Int(s, 12), 231);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Double(s, 16 + 24 * i), section.points[i].latitude) << i;
        EXPECT_EQ(Double(s, 16 + 24 * i + 8), section.points[i].longitude) << i;
        EXPECT_EQ(Double(s, 16 + 24 * i + 16), section.points[i].altitude) << i;
    }
    // Nine points end at 16 + 24 x 9 = 232, which leaves six doubles up to 280 that must be zero.
    for (int at = 16 + 24 * 9; at < 280; at += 8)
        EXPECT_EQ(Double(s, at), 0.0) << at;
    // Only the used points go out.
    const QByteArray shorter = EncodeSwathSectionDefinition(Section(10, 2));
    // Section() put a real position in the third slot too, so a zero latitude at offset 64 shows
    // that the encoder stops at sectionCount.
    EXPECT_EQ(Double(shorter, 16 + 24 * 2), 0.0);

    const SPivotPatternDefinition pivot = Pivot(6.0);
    const QByteArray p = EncodePivotPatternDefinition(pivot);
    // Three positions, the radius and an integer: 72 + 8 + 4 = 84. On the wire point A comes first
    // and the centre third.
    ASSERT_EQ(p.size(), 84); // the memory image is padded to 88 on this host
    EXPECT_EQ(Double(p, 0), pivot.pointA.latitude);
    EXPECT_EQ(Double(p, 24), pivot.directionPoint.latitude);
    EXPECT_EQ(Double(p, 48), pivot.centre.latitude);
    EXPECT_EQ(Double(p, 72), 6.0);
    EXPECT_EQ(Int(p, 80), 3);
}

} // namespace
