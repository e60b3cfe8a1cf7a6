// The controller box's mounting orientation and the calibration procedure
// names.

#include "plugins/Steerline/CalibrationProcedures.h"
#include "plugins/Steerline/ControllerOrientation.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Degrees, in the order in which SetEulerAngles() and GetEulerAngles() take them.
struct SAngles
{
    float yaw, pitch, roll;
};

// The full orientation table: number, angles, picture.
struct SEntry
{
    // The value Index() must return. It is also the entry's position in kTable, which
    // ButtonsTurnTheBox uses to look entries up.
    int number;
    SAngles angles;
    const char* picture;
};

// The 24 ways a box can sit with its sides square to the vehicle: six faces, four turns each. The
// digits in a picture name are the quarter turns of yaw, pitch and roll, so {270, 90, 0} is
// ilvar_3_1_0.png. Roll is only ever 0, 90 or 270 here, and is not 0 only where pitch is 0; other
// angle sets for the same position are brought to one of these. Keep the order, since entries are
// found by position.
const SEntry kTable[] = {
    {0, {0, 0, 0}, "ilvar_0_0_0.png"},      {1, {180, 0, 0}, "ilvar_2_0_0.png"},
    {2, {90, 0, 0}, "ilvar_1_0_0.png"},     {3, {270, 0, 0}, "ilvar_3_0_0.png"},
    {4, {0, 180, 0}, "ilvar_0_2_0.png"},    {5, {180, 180, 0}, "ilvar_2_2_0.png"},
    {6, {90, 180, 0}, "ilvar_1_2_0.png"},   {7, {270, 180, 0}, "ilvar_3_2_0.png"},
    {8, {0, 90, 0}, "ilvar_0_1_0.png"},     {9, {180, 90, 0}, "ilvar_2_1_0.png"},
    {10, {90, 90, 0}, "ilvar_1_1_0.png"},   {11, {270, 90, 0}, "ilvar_3_1_0.png"},
    {12, {0, 270, 0}, "ilvar_0_3_0.png"},   {13, {180, 270, 0}, "ilvar_2_3_0.png"},
    {14, {90, 270, 0}, "ilvar_1_3_0.png"},  {15, {270, 270, 0}, "ilvar_3_3_0.png"},
    {16, {0, 0, 90}, "ilvar_0_0_1.png"},    {17, {180, 0, 90}, "ilvar_2_0_1.png"},
    {18, {90, 0, 90}, "ilvar_1_0_1.png"},   {19, {270, 0, 90}, "ilvar_3_0_1.png"},
    {20, {0, 0, 270}, "ilvar_0_0_3.png"},   {21, {180, 0, 270}, "ilvar_2_0_3.png"},
    {22, {90, 0, 270}, "ilvar_1_0_3.png"},  {23, {270, 0, 270}, "ilvar_3_0_3.png"},
};

void ExpectAngles(const CControllerOrientation& o, SAngles expected, const std::string& what)
{
    // No expected angle is negative, so an output that GetEulerAngles() leaves unset fails the
    // check. The small tolerance allows for rounding but not for a whole turn: 360 does not pass
    // for 0.
    SAngles got{-1, -1, -1};
    o.GetEulerAngles(got.yaw, got.pitch, got.roll);
    EXPECT_NEAR(got.yaw, expected.yaw, 1e-3) << what;
    EXPECT_NEAR(got.pitch, expected.pitch, 1e-3) << what;
    EXPECT_NEAR(got.roll, expected.roll, 1e-3) << what;
}

} // namespace

// Takes each entry from angles to number and back again. The angles returned must be the table's
// own, not merely another set for the same position.
TEST(ControllerOrientation, EveryTableEntryRoundTrips)
{
    std::set<std::string> pictures;
    for (const SEntry& e : kTable) {
        CControllerOrientation o;
        o.SetEulerAngles(e.angles.yaw, e.angles.pitch, e.angles.roll);
        const std::string what = "number " + std::to_string(e.number);
        EXPECT_EQ(o.Index(), e.number) << what;
        EXPECT_TRUE(o.IsSelected()) << what;
        EXPECT_EQ(o.GetPictureName().toStdString(), e.picture) << what;
        ExpectAngles(o, e.angles, what);
        pictures.insert(e.picture);
    }
    // A set drops duplicates, so 24 means that no two orientations share a picture.
    EXPECT_EQ(pictures.size(), 24u);
}

// Several angle sets can describe one position of the box. Each must find the table's number, and
// reading it back gives the table's angles instead of those put in.
TEST(ControllerOrientation, AnglesOfOtherFormsFindTheirEntry)
{
    struct SCase
    {
        SAngles in;
        int number;
        SAngles out;
    };
    // Yaw -90 becomes 270 by adding a turn, and 360 becomes 0. A roll of 180 is the same position
    // as yaw 180 with pitch 180, so it is number 5. The last case is already in the table's form
    // and must come back unchanged.
    const SCase cases[] = {
        {{0, 180, 90}, 21, {180, 0, 270}}, // roll 90 upside down is roll 270 turned round
        {{-90, 0, 0}, 3, {270, 0, 0}},
        {{360, 0, 0}, 0, {0, 0, 0}},
        {{0, 0, 180}, 5, {180, 180, 0}},
        {{90, 0, 90}, 18, {90, 0, 90}},
    };
    for (const SCase& k : cases) {
        CControllerOrientation o;
        o.SetEulerAngles(k.in.yaw, k.in.pitch, k.in.roll);
        const std::string what = std::to_string(k.in.yaw) + "/" + std::to_string(k.in.pitch) + "/" + std::to_string(k.in.roll);
        EXPECT_EQ(o.Index(), k.number) << what;
        ExpectAngles(o, k.out, what);
    }
}

// Angles that are not square to the axes match no entry. The object then reports its special index
// and picture, and GetEulerAngles() leaves the caller's variables alone, so callers must check
// IsSelected() or set the variables beforehand.
TEST(ControllerOrientation, SkewAnglesAreNonOrthogonalAndLeaveTheOutputs)
{
    const SAngles skew[] = {{45, 0, 0}, {0, 30, 0}, {10, 20, 30}};
    for (const SAngles& a : skew) {
        CControllerOrientation o;
        o.SetEulerAngles(a.yaw, a.pitch, a.roll);
        EXPECT_EQ(o.Index(), CControllerOrientation::kNonOrthogonal);
        EXPECT_FALSE(o.IsSelected());
        EXPECT_EQ(o.GetPictureName(), QStringLiteral("non_orthogonal.png"));
        // Three different values, none a multiple of 90, so a write to any output would show.
        // Untouched variables can be compared exactly.
        float yaw = 1.5f, pitch = 2.5f, roll = 3.5f;
        o.GetEulerAngles(yaw, pitch, roll);
        EXPECT_EQ(yaw, 1.5f);
        EXPECT_EQ(pitch, 2.5f);
        EXPECT_EQ(roll, 3.5f);
    }
    // A good angle set afterwards selects again.
    CControllerOrientation o;
    // The same object is used twice on purpose: a skew set must not stop a later square one from
    // being taken.
    o.SetEulerAngles(45, 0, 0);
    o.SetEulerAngles(90, 0, 0);
    EXPECT_EQ(o.Index(), 2);
}

// Each turn is checked from the unturned box, then undone, then repeated from all 24 orientations.
TEST(ControllerOrientation, ButtonsTurnTheBox)
{
    using Turn = void (CControllerOrientation::*)();
    struct SCase
    {
        const char* name;
        Turn turn, undo;
        // The entry reached by one turn from number 0: down gives 8, pitch 90, and up gives 12,
        // pitch 270. This holds only from the unturned box, because the turns go about the box's
        // own axes; after a clockwise quarter, down shows as roll 90 instead.
        int fromIdentity;
    };
    const SCase cases[] = {
        {"up", &CControllerOrientation::RotateUp, &CControllerOrientation::RotateDown, 12},
        {"down", &CControllerOrientation::RotateDown, &CControllerOrientation::RotateUp, 8},
        {"left", &CControllerOrientation::RotateLeft, &CControllerOrientation::RotateRight, 20},
        {"right", &CControllerOrientation::RotateRight, &CControllerOrientation::RotateLeft, 16},
        {"clockwise", &CControllerOrientation::RotateClockwise, &CControllerOrientation::RotateAnticlockwise, 2},
        {"anticlockwise", &CControllerOrientation::RotateAnticlockwise, &CControllerOrientation::RotateClockwise, 3},
    };
    for (const SCase& k : cases) {
        CControllerOrientation o;
        // A new object starts as the unturned box, without any angles being set.
        EXPECT_EQ(o.Index(), 0) << k.name;
        (o.*k.turn)();
        EXPECT_EQ(o.Index(), k.fromIdentity) << k.name;
        EXPECT_EQ(o.GetPictureName().toStdString(), kTable[k.fromIdentity].picture) << k.name;
        ExpectAngles(o, kTable[k.fromIdentity].angles, k.name);
        (o.*k.undo)();
        EXPECT_EQ(o.Index(), 0) << k.name << " undone";

        // Four quarter turns come back, from any starting orientation; the
        // turns between pass through three other orientations.
        for (const SEntry& start : kTable) {
            CControllerOrientation p;
            p.SetEulerAngles(start.angles.yaw, start.angles.pitch, start.angles.roll);
            // The start is already in the set, and the fourth turn returns to it. Five entries
            // therefore leave exactly four numbers; a button that made half turns would leave two.
            std::set<int> seen{p.Index()};
            for (int i = 0; i < 4; ++i) {
                (p.*k.turn)();
                EXPECT_TRUE(p.IsSelected()) << k.name << " from " << start.number;
                seen.insert(p.Index());
            }
            EXPECT_EQ(p.Index(), start.number) << k.name << " from " << start.number;
            EXPECT_EQ(seen.size(), 4u) << k.name << " from " << start.number;
        }
    }
}

TEST(CalibrationProcedures, NamesBothWays)
{
    // The position in this list is the procedure's number: 2 is the manual override form and 21 is
    // line acquisition.
    const char* names[] = {"None",
                           "Controller Orientation",
                           "Manual Override Sensitivity",
                           "Steering Sensor",
                           "Valve Deadzone",
                           "Steering Gain",
                           "Roll/Antenna Compensation",
                           "Track Spacing",
                           "Steering Pump Knees",
                           "Pump Response Time",
                           "RPM Sensor",
                           "Manual Override Bias",
                           "Valve Steering Calibration",
                           "Track Steering Calibration",
                           "Auto Manual Override",
                           "DiviDozor Calibration",
                           "Automated Steering Deadzone",
                           "Automated Steering Gain",
                           "Automated Roll/Ant Compensation",
                           "Implement Steering Sensor",
                           "Implement Automatic Deadzone",
                           "Line Acquisition",
                           "JD Interface"};
    // A procedure added without a name here stops the build, and the loops below stay inside the
    // array.
    static_assert(sizeof(names) / sizeof(names[0]) == kCalibrationProcedureCount, "one name per procedure");
    for (unsigned i = 0; i < kCalibrationProcedureCount; ++i) {
        EXPECT_EQ(GetCalibrationProcedureName(i), QString::fromLatin1(names[i])) << i;
        // Looking a name up gives its number back only while names are unique. "None" returns 0,
        // the same answer an unknown name gets.
        EXPECT_EQ(GetCalibrationProcedureIndex(QString::fromLatin1(names[i])), i) << names[i];
    }
    // No two procedures read alike, blanks left aside.
    for (unsigned i = 0; i < kCalibrationProcedureCount; ++i)
        for (unsigned j = i + 1; j < kCalibrationProcedureCount; ++j)
            EXPECT_NE(GetCalibrationProcedureName(i).simplified(), GetCalibrationProcedureName(j).simplified())
                << i << " and " << j;
}

// Neither lookup fails on unknown input: a number gets a text that contains it, and a name gets 0.
TEST(CalibrationProcedures, UnknownNumbersAndNames)
{
    const struct
    {
        unsigned number;
        // 23 is the first number past the last procedure. The largest 32-bit value must be printed
        // unsigned, not as -1.
        const char* name;
    } unknown[] = {{23, "Unknown Cal Proc #23"}, {100, "Unknown Cal Proc #100"}, {4294967295u, "Unknown Cal Proc #4294967295"}};
    for (const auto& k : unknown)
        EXPECT_EQ(GetCalibrationProcedureName(k.number), QString::fromLatin1(k.name));

    // The match is exact: different case, a doubled blank or trailing blanks all give 0. The text
    // made for an unknown number is not turned back into that number either.
    const char* noName[] = {"", "manual override", "Manual  Override", "Steering Gain  ", "Unknown Cal Proc #23"};
    for (const char* n : noName)
        EXPECT_EQ(GetCalibrationProcedureIndex(QString::fromLatin1(n)), 0u) << '"' << n << '"';
}

TEST(CalibrationProcedures, MenuTextNamesTheOfferedProceduresInOrder)
{
    // An empty list gives an empty text, and a single procedure gets no separator.
    EXPECT_EQ(CalibrationMenuText({}), QString());
    EXPECT_EQ(CalibrationMenuText({1}), QStringLiteral("Controller Orientation"));
    // The names keep the order of the list and are not sorted by number. The unknown 40 is not
    // dropped but keeps its place with the text made for unknown numbers, and "; " stands only
    // between entries.
    EXPECT_EQ(CalibrationMenuText({17, 2, 11, 40}),
              QStringLiteral("Automated Steering Gain; Manual Override Sensitivity; Manual Override Bias; Unknown Cal Proc #40"));
}
