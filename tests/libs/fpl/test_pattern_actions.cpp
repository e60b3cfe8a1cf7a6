// Which set-up steps the library allows in a given state, and saving and
// restoring the pattern state block.
#include "GuidanceFixtures.h"

#include "libs/fpl/patterns/FPLPatternActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace fpltest;

namespace {

// Drives the library through its global state: small helpers write raw values straight into
// `_fpl_Field`, the recorded path, headland slot 0 and the pivot block, and the tests then query
// or copy that state through the FPL calls. The globals outlive each test, so the fixture starts
// from a straight A-B pattern with a 10 m swath and an empty path and ring. One test walks a table
// of states; the other two change a saved block or the live state between save and restore to see
// which side wins.
class PatternActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        FPL_SetPattern(ePTRN_PARALLEL_AB);
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
        FPL_ClearRecordedPath();
        FPL_ClearHeadlandSwaths();
    }
    void TearDown() override
    {
        FPL_ClearHeadlandSwaths();
        FPL_ClearRecordedPath();
    }
};

void Pattern(int32_t code)
{
    FPL_SetPattern(static_cast<unsigned>(code));
}
// Writes the coordinates alone and leaves ABFlags as it was, so the rows that use it depend on the
// point itself.
void SetA()
{
    _fpl_Field.PointA = {10.0, 20.0, 0.0};
}
void SetB()
{
    _fpl_Field.PointB = {110.0, 20.0, 0.0};
}
void Record(int n)
{
    for (int i = 0; i < n; ++i)
        _fpl_RecordedPath[i] = {1.0 * i, 2.0 * i, 0.0};
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(n);
}
// An ASSERT in a helper leaves only the helper: if the fill fails, the failure is recorded but the
// calling test carries on without a ring.
void OuterRing(int n)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({10.0 * i, 5.0 * (i % 2), 0.0});
    ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[0], pts));
}
void MarkPivot(int n)
{
    for (int i = 0; i < n; ++i)
        _fpl_Pivot.MarkedPoints[i] = {500.0 + 20.0 * i, 500.0, 0.0};
    _fpl_Pivot.MarkedCount = static_cast<int16_t>(n);
}
// Half circle of radius 50 m with W = 10 m: a usable pivot arc.
void RecordPivotArc()
{
    for (int i = 0; i < 40; ++i) {
        // Dividing by 39, not 40, puts the last of the 40 points at a full pi: the arc runs from
        // (0, 50) round to (0, -50) about the origin.
        const double a = kFPLPi * i / 39;
        _fpl_RecordedPath[i] = {50.0 * std::sin(a), 50.0 * std::cos(a), 0.0};
    }
    _fpl_Field.RecordedPointCount = 40;
}

struct StateCase
{
    const char* what;
    std::function<void()> setUp;
    std::string available; // the actions 0..7 that must be possible, as digits
};

TEST_F(PatternActionsTest, ActionsFollowTheLibraryState)
{
    // Neighbouring rows often differ by one input to pin a threshold: a ring of 3 points allows
    // action 7 and one of 2 does not; a second marked pivot point brings in action 2.
    const StateCase cases[] = {
        {"straight A-B, nothing marked", [] {}, "012"},
        {"straight A-B, base defined", [] { _fpl_Field.PatternDefined = true; SetA(); SetB(); }, "06"},
        {"bounded A-B with 3 recorded points", [] { Pattern(1); Record(3); }, "01245"},
        {"bounded A-B with 2 recorded points", [] { Pattern(1); Record(2); }, "0124"},
        {"equidistant curves with 2 recorded points", [] { Pattern(4); Record(2); }, "01245"},
        {"headland A-B, ring of 3 points", [] { Pattern(2); OuterRing(3); }, "047"},
        {"headland A-B, ring of 2 points", [] { Pattern(2); OuterRing(2); }, "04"},
        {"headland A-B, base defined", [] { Pattern(2); _fpl_Field.PatternDefined = true; }, "01246"},
        {"straight A-B with a ring", [] { OuterRing(5); }, "012"},
        {"headland contour, base defined, ring", [] { Pattern(17); OuterRing(4); _fpl_Field.PatternDefined = true; }, "01467"},
        {"FreeForm with 2 recorded points", [] { Pattern(8); Record(2); }, "045"},
        {"pivot, nothing marked", [] { Pattern(6); }, "014"},
        {"pivot, A set, B not set", [] { Pattern(6); SetA(); }, "0134"},
        {"pivot, A set and a pivot arc recorded", [] { Pattern(6); SetA(); RecordPivotArc(); }, "01234"},
        {"pivot, A set, one pivot point", [] { Pattern(6); SetA(); MarkPivot(1); }, "034"},
        {"pivot, A set, two pivot points", [] { Pattern(6); SetA(); MarkPivot(2); }, "0234"},
        {"pivot, A, B and centre set", [] { Pattern(6); SetA(); SetB(); _fpl_Pivot.Centre = {0, 0, 0}; }, "05"},
        {"pivot, defined", [] { Pattern(6); SetA(); SetB(); _fpl_Pivot.Centre = {0, 0, 0}; _fpl_Field.PatternDefined = true; }, "06"},
        {"single spline, base clear", [] { Pattern(16); }, "0"},
    };
    for (const StateCase& k : cases) {
        SCOPED_TRACE(k.what);
        // All rows share one SetUp, so the reset is repeated here before each row; otherwise
        // points, rings or a defined base from one row would leak into the next.
        FPL_SetPattern(ePTRN_PARALLEL_AB);
        FPL_ClearRecordedPath();
        FPL_ClearHeadlandSwaths();
        k.setUp();
        for (int action = 0; action <= 7; ++action) {
            SCOPED_TRACE(action);
            // An action counts as possible when its digit occurs in the string: with "0124",
            // action 5 is not found and must be refused. This works for single-digit actions only.
            const bool expected = k.available.find(static_cast<char>('0' + action)) != std::string::npos;
            EXPECT_EQ(FPL_ActionAvailable(action), expected);
        }
        EXPECT_FALSE(FPL_ActionAvailable(8));
        EXPECT_FALSE(FPL_ActionAvailable(-1));
        EXPECT_FALSE(FPL_ActionAvailable(1000));
    }
}

TEST_F(PatternActionsTest, SnapshotRoundTrip)
{
    Pattern(2);
    SetA();
    SetB();
    _fpl_Field.ABFlags = 3;
    _fpl_Field.PatternDefined = true;
    // Deliberately at odds with the points: A to B runs due east for 100 m, a heading of about
    // 1.57. A restore that recalculated heading or length instead of copying them would fail.
    _fpl_Field.ABHeading = 1.25;
    _fpl_Field.ABLength = 345.0;
    _fpl_Field.FieldArea = 12345.0;
    _fpl_Field.FieldPerimeter = 456.0;
    _fpl_Field.NumberOfHeadlands = 3;
    Record(17);
    FPL_PatternState saved;
    FPL_SavePatternState(&saved);
    FPL_PatternState expected;
    // Copied as raw bytes so that padding matches too, since the memcmp at the end compares the
    // whole block.
    std::memcpy(static_cast<void*>(&expected), static_cast<const void*>(&_fpl_Field), sizeof expected);

    FPL_SetPattern(ePTRN_EQUIDISTANT_CURVES);
    FPL_ClearRecordedPath();
    FPL_SetImplementGeometry(3.0, 0.0, 0.0, 0.0);
    // Guards against an empty test: had the pattern stayed at 2, the check after the restore would
    // prove nothing.
    ASSERT_NE(FPL_GetPattern(), 2);

    FPL_RestorePatternState(&saved);
    EXPECT_EQ(FPL_GetPattern(), 2);
    EXPECT_TRUE(FPL_IsPatternDefined());
    EXPECT_EQ(FPL_GetPointA().east, 10.0);
    EXPECT_EQ(FPL_GetPointB().east, 110.0);
    EXPECT_TRUE(FPL_PointBIsSet());
    EXPECT_EQ(FPL_GetABHeading(), 1.25);
    EXPECT_EQ(FPL_GetCachedFieldArea(), 12345.0);
    EXPECT_EQ(FPL_GetCachedFieldPerimeter(), 456.0);
    EXPECT_EQ(FPL_GetRecordedPointCount(), 17);
    EXPECT_EQ(FPL_GetSwathWidth(), 10.0);
    EXPECT_EQ(std::memcmp(&_fpl_Field, &expected, sizeof expected), 0);
}

TEST_F(PatternActionsTest, RestoreKeepsTheLiveSwathRecordAndSaneCounts)
{
    FPL_PatternState saved;
    FPL_SavePatternState(&saved);
    FPL_Swath other = kFPLEmptySwath;
    saved.CurrentSwathRecord = &other; // a record that will not outlive this test
    // Out-of-range counts must come back as 0, not as the nearest limit.
    saved.RecordedPointCount = 30000;
    saved.NumberOfHeadlands = -4;
    FPL_Swath* live = &_fpl_MainSwath[kFPLMainSwathIndexOfZero];
    _fpl_Field.CurrentSwathRecord = live;
    FPL_RestorePatternState(&saved);
    EXPECT_EQ(_fpl_Field.CurrentSwathRecord, live);
    EXPECT_EQ(FPL_GetRecordedPointCount(), 0);
    EXPECT_EQ(FPL_GetNumberOfHeadlands(), 0);
    _fpl_Field.CurrentSwathRecord = nullptr;

    // No buffer: nothing happens.
    const int32_t before = FPL_GetPattern();
    FPL_SavePatternState(nullptr);
    FPL_RestorePatternState(nullptr);
    EXPECT_EQ(FPL_GetPattern(), before);
}

} // namespace
