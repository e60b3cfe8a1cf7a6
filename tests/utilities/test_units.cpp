/*
 * Checks the unit table and the CUnit arithmetic against values worked out from the definitions of
 * the units, not from the table's own factors. A unit is described by its exponents of length,
 * mass and time, a factor to SI base units, an offset, a name and a kind. Convert works between
 * units of the same dimension and kind and otherwise returns kFPLNullDouble. The first tests go
 * through the table row by row and by family of conversions; the later ones cover refusals, null
 * values, equality, names, and units built by Product and Quotient.
 */
#include "utilities/Unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Definitions the expected values are built from (exact by definition).
const double kFoot = 0.3048;                      // m
const double kInch = 0.0254;                      // m
const double kPound = 0.45359237;                 // kg
// 231 cubic inches, which is 0.003785411784 m^3.
const double kGallon = 231.0 * 0.0254 * 0.0254 * 0.0254; // US gallon, m^3
// 43560 square feet, about 4046.856 m^2.
const double kAcre = 43560.0 * kFoot * kFoot;     // m^2
const double kMile = 1609.344;                    // m
// The weight of one pound under standard gravity, about 4.44822 N. Pound and pound-force are kept
// apart, since one is a mass and the other a force.
const double kPoundForce = kPound * 9.80665;      // N
const double kPi = 3.14159265358979323846;

// A unit of the SI base of a dimension, made here (not taken from the table).
CUnit Si(int l, int m, int t, CUnit::EKind kind = CUnit::eKindPlain)
{
    // Factor 1 and offset 0 make a conversion to this unit yield the plain size in SI base units,
    // which is what the rows state.
    return CUnit(l, m, t, 0.0, 1.0, "si", kind);
}

// The tolerance is a fraction of the expected value, so an expected 0 would allow no deviation at
// all. The null value is ruled out first, so that a refused conversion is reported as such and not
// as a large difference. ASSERT_NE leaves only this helper; the calling test goes on with its next
// row.
void ExpectRelative(double actual, double expected, double tolerance, const std::string& what)
{
    ASSERT_NE(actual, kFPLNullDouble) << what;
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << what;
}

// One line of the table test. It points to the real constant, so the test looks at the very object
// the program uses, and carries the constant's name as text for the failure message.
struct Row
{
    const char* constant;
    const CUnit* unit;
    // Exponents of length, mass and time. Pressure, for example, is -1, 1, -2: kilograms per metre
    // and second squared.
    int l, m, t;
    double siPerUnit; // how many SI base units one of the unit is, from physics
    const char* name; // the stored name (cut to 7 characters)
};

} // namespace

// Every row of the table: its dimension and its size in SI base units, taken
// from the definitions of the units, and its stored name.
TEST(UnitsTable, EveryRowAgreesWithPhysics)
{
    // The dimension is what remains after cancelling, which can look odd. A volume per area is a
    // length: 1 L/ha is 1e-3 m^3 over 1e4 m^2, a layer of 1e-7 m. Seeds, pulses and revolutions
    // are pure counts without an exponent, so S/ha is just 1/m^2 and rpm is 1/s. A new unit in the
    // table should get its row here, with the size derived from the definitions above.
    const Row rows[] = {
        {"kUnitMetres", &kUnitMetres, 1, 0, 0, 1.0, "m"},
        {"kUnitKilograms", &kUnitKilograms, 0, 1, 0, 1.0, "kg"},
        {"kUnitSeconds", &kUnitSeconds, 0, 0, 1, 1.0, "s"},
        {"kUnitMillimetres", &kUnitMillimetres, 1, 0, 0, 1e-3, "mm"},
        {"kUnitCentimetres", &kUnitCentimetres, 1, 0, 0, 1e-2, "cm"},
        {"kUnitFeet", &kUnitFeet, 1, 0, 0, kFoot, "'"},
        {"kUnitInches", &kUnitInches, 1, 0, 0, kInch, "\""},
        {"kUnitGallonsPerAcre", &kUnitGallonsPerAcre, 1, 0, 0, kGallon / kAcre, "gal/a"},
        {"kUnitLitresPerHectare", &kUnitLitresPerHectare, 1, 0, 0, 1e-3 / 1e4, "L/ha"},
        {"kUnitGallonsPerSquareFoot", &kUnitGallonsPerSquareFoot, 1, 0, 0,
         kGallon / (kFoot * kFoot), "gal/sqf"},
        {"kUnitGrams", &kUnitGrams, 0, 1, 0, 1e-3, "g"},
        {"kUnitMilligrams", &kUnitMilligrams, 0, 1, 0, 1e-6, "mg"},
        {"kUnitPounds", &kUnitPounds, 0, 1, 0, kPound, "lbs"},
        {"kUnitMilliseconds", &kUnitMilliseconds, 0, 0, 1, 1e-3, "ms"},
        {"kUnitMinutes", &kUnitMinutes, 0, 0, 1, 60.0, "min"},
        {"kUnitMillimetresPerSecond", &kUnitMillimetresPerSecond, 1, 0, -1, 1e-3, "mm/s"},
        {"kUnitCentimetresPerSecond", &kUnitCentimetresPerSecond, 1, 0, -1, 1e-2, "cm/s"},
        {"kUnitMetresPerSecond", &kUnitMetresPerSecond, 1, 0, -1, 1.0, "m/s"},
        {"kUnitKilometresPerHour", &kUnitKilometresPerHour, 1, 0, -1, 1000.0 / 3600.0, "kph"},
        {"kUnitMilesPerHour", &kUnitMilesPerHour, 1, 0, -1, kMile / 3600.0, "mph"},
        {"kUnitMetresPerSecondSquared", &kUnitMetresPerSecondSquared, 1, 0, -2, 1.0, "m/s/s"},
        {"kUnitCubicMetres", &kUnitCubicMetres, 3, 0, 0, 1.0, "m^3"},
        {"kUnitLitres", &kUnitLitres, 3, 0, 0, 1e-3, "L"},
        {"kUnitMillilitres", &kUnitMillilitres, 3, 0, 0, 1e-6, "ml"},
        {"kUnitGallons", &kUnitGallons, 3, 0, 0, kGallon, "gal"},
        {"kUnitCubicFeet", &kUnitCubicFeet, 3, 0, 0, kFoot * kFoot * kFoot, "ft^3"},
        {"kUnitCubicMillimetres", &kUnitCubicMillimetres, 3, 0, 0, 1e-9, "mm^3"},
        {"kUnitCubicInches", &kUnitCubicInches, 3, 0, 0, kInch * kInch * kInch, "in^3"},
        {"kUnitCubicYards", &kUnitCubicYards, 3, 0, 0, 27.0 * kFoot * kFoot * kFoot, "cy"},
        {"kUnitPerCubicMetre", &kUnitPerCubicMetre, -3, 0, 0, 1.0, "/m^3"},
        {"kUnitPulsesPerLitre", &kUnitPulsesPerLitre, -3, 0, 0, 1.0 / 1e-3, "pul/L"},
        {"kUnitPulsesPerCubicInch", &kUnitPulsesPerCubicInch, -3, 0, 0,
         1.0 / (kInch * kInch * kInch), "pul/in^"},
        {"kUnitPulsesPerCubicFoot", &kUnitPulsesPerCubicFoot, -3, 0, 0,
         1.0 / (kFoot * kFoot * kFoot), "pul/ft^"},
        {"kUnitCubicMetresPerSecond", &kUnitCubicMetresPerSecond, 3, 0, -1, 1.0, "m^3/s"},
        {"kUnitLitresPerMinute", &kUnitLitresPerMinute, 3, 0, -1, 1e-3 / 60.0, "L/min"},
        {"kUnitLitresPerSecond", &kUnitLitresPerSecond, 3, 0, -1, 1e-3, "L/s"},
        {"kUnitMillilitresPerSecond", &kUnitMillilitresPerSecond, 3, 0, -1, 1e-6, "ml/s"},
        {"kUnitGallonsPerMinute", &kUnitGallonsPerMinute, 3, 0, -1, kGallon / 60.0, "gal/min"},
        {"kUnitCubicMillimetresPerSecond", &kUnitCubicMillimetresPerSecond, 3, 0, -1, 1e-9,
         "mm^3/s"},
        {"kUnitSquareMetres", &kUnitSquareMetres, 2, 0, 0, 1.0, "m^2"},
        {"kUnitAcres", &kUnitAcres, 2, 0, 0, kAcre, "a"},
        {"kUnitHectares", &kUnitHectares, 2, 0, 0, 1e4, "ha"},
        {"kUnitNewtons", &kUnitNewtons, 1, 1, -2, 1.0, "N"},
        {"kUnitPoundsForce", &kUnitPoundsForce, 1, 1, -2, kPoundForce, "lbs"},
        {"kUnitPascals", &kUnitPascals, -1, 1, -2, 1.0, "Pa"},
        {"kUnitKilopascals", &kUnitKilopascals, -1, 1, -2, 1e3, "kPa"},
        {"kUnitPsi", &kUnitPsi, -1, 1, -2, kPoundForce / (kInch * kInch), "psi"},
        {"kUnitSeedsPerHectare", &kUnitSeedsPerHectare, -2, 0, 0, 1.0 / 1e4, "S/ha"},
        {"kUnitThousandSeedsPerHectare", &kUnitThousandSeedsPerHectare, -2, 0, 0, 1e3 / 1e4,
         "kS/ha"},
        {"kUnitThousandSeedsPerAcre", &kUnitThousandSeedsPerAcre, -2, 0, 0, 1e3 / kAcre, "kS/a"},
        {"kUnitSeedsPerSquareMetre", &kUnitSeedsPerSquareMetre, -2, 0, 0, 1.0, "Seeds/m"},
        {"kUnitMilliCountPerSquareMetre", &kUnitMilliCountPerSquareMetre, -2, 0, 0, 1e-3, ""},
        {"kUnitMilligramsPerSquareMetre", &kUnitMilligramsPerSquareMetre, -2, 1, 0, 1e-6,
         "mg/m^2"},
        {"kUnitKilogramsPerHectare", &kUnitKilogramsPerHectare, -2, 1, 0, 1.0 / 1e4, "kg/ha"},
        {"kUnitPoundsPerAcre", &kUnitPoundsPerAcre, -2, 1, 0, kPound / kAcre, "lbs/a"},
        {"kUnitCubicMillimetresPerSquareMetre", &kUnitCubicMillimetresPerSquareMetre, 1, 0, 0,
         1e-9, "mm^3/m^"},
        {"kUnitPoundsPerMinute", &kUnitPoundsPerMinute, 0, 1, -1, kPound / 60.0, "lb/min"},
        {"kUnitKilogramsPerMinute", &kUnitKilogramsPerMinute, 0, 1, -1, 1.0 / 60.0, "kg/min"},
        {"kUnitPoundsPerHour", &kUnitPoundsPerHour, 0, 1, -1, kPound / 3600.0, "lbs/hr"},
        {"kUnitKilogramsPerHour", &kUnitKilogramsPerHour, 0, 1, -1, 1.0 / 3600.0, "kg/hr"},
        {"kUnitGramsPerSecond", &kUnitGramsPerSecond, 0, 1, -1, 1e-3, "g/s"},
        {"kUnitMilligramsPerSecond", &kUnitMilligramsPerSecond, 0, 1, -1, 1e-6, "mg/s"},
        {"kUnitPerSecond", &kUnitPerSecond, 0, 0, -1, 1.0, "/s"},
        {"kUnitPerMinute", &kUnitPerMinute, 0, 0, -1, 1.0 / 60.0, "/min"},
        {"kUnitMilliCountPerSecond", &kUnitMilliCountPerSecond, 0, 0, -1, 1e-3, ""},
        {"kUnitThousandSeedsPerMinute", &kUnitThousandSeedsPerMinute, 0, 0, -1, 1e3 / 60.0,
         "kS/min"},
        {"kUnitHertz", &kUnitHertz, 0, 0, -1, 1.0, "Hz"},
        {"kUnitRevolutionsPerMinute", &kUnitRevolutionsPerMinute, 0, 0, -1, 1.0 / 60.0, "rpm"},
        {"kUnitNone", &kUnitNone, 0, 0, 0, 1.0, ""},
        {"kUnitPercent", &kUnitPercent, 0, 0, 0, 0.01, "%"},
        {"kUnitPulsesPerRevolution", &kUnitPulsesPerRevolution, 0, 0, 0, 1.0, "pul/rev"},
        {"kUnitSeeds", &kUnitSeeds, 0, 0, 0, 1.0, "seeds"},
        {"kUnitThousandSeeds", &kUnitThousandSeeds, 0, 0, 0, 1e3, "kS"},
        {"kUnitPulsesPer100Metres", &kUnitPulsesPer100Metres, -1, 0, 0, 1.0 / 100.0, "pul/100"},
        {"kUnitPulsesPer400Feet", &kUnitPulsesPer400Feet, -1, 0, 0, 1.0 / (400.0 * kFoot),
         "pul/400"},
        {"kUnitKilogramsPerLitre", &kUnitKilogramsPerLitre, -3, 1, 0, 1.0 / 1e-3, "kg/l"},
        {"kUnitPoundsPerCubicFoot", &kUnitPoundsPerCubicFoot, -3, 1, 0,
         kPound / (kFoot * kFoot * kFoot), "lbs/ft^"},
    };
    // Each row is converted both ways. Going to SI checks the factor itself, and coming back from
    // siPerUnit must give 1, which shows that the two directions undo each other. For kph that is
    // 1 to 0.27778 m/s, and 0.27778 m/s to 1 again.
    for (const Row& row : rows) {
        const CUnit& unit = *row.unit;
        EXPECT_EQ(unit.LengthExponent(), row.l) << row.constant;
        EXPECT_EQ(unit.MassExponent(), row.m) << row.constant;
        EXPECT_EQ(unit.TimeExponent(), row.t) << row.constant;
        // Compared after the cut to 7 characters, which is why names such as "pul/in^" and
        // "mm^3/m^" end in the middle.
        EXPECT_STREQ(unit.GetName(), row.name) << row.constant;
        // Compared exactly: the units in these rows are pure scales. An offset belongs to the
        // temperatures, which are checked apart.
        EXPECT_EQ(unit.Offset(), 0.0) << row.constant;
        // The table's imperial constants (the gallon above all) are rounded to 7 or more digits.
        ExpectRelative(unit.Convert(Si(row.l, row.m, row.t), 1.0), row.siPerUnit, 1e-7,
                       row.constant);
        ExpectRelative(Si(row.l, row.m, row.t).Convert(unit, row.siPerUnit), 1.0, 1e-7,
                       std::string(row.constant) + " back");
    }

    // Angles and temperatures are kinds of their own.
    ExpectRelative(kUnitDegrees.Convert(kUnitRadians, 180.0), kPi, 1e-12, "180 deg");
    EXPECT_STREQ(kUnitDegrees.GetName(), "deg");
    EXPECT_STREQ(kUnitRadians.GetName(), "rad");
    EXPECT_STREQ(kUnitCelsius.GetName(), "C");
    EXPECT_STREQ(kUnitFahrenheit.GetName(), "F");
}

// One table per family of everyday conversions between table units, with
// the expected values worked out from the unit definitions.
TEST(UnitsTable, ConversionsWithinEachFamily)
{
    // One conversion with its expected result; what describes it in the failure message.
    struct Case
    {
        const char* what;
        const CUnit* from;
        const CUnit* to;
        double value;
        double expected;
    };
    // The expected values are formulas over the constants at the top, so they do not repeat a
    // rounded number from the table. 10 gal/a, for example, are 37.854 L on 0.40469 ha, about
    // 93.54 L/ha. For temperatures the offset counts as well as the factor: 212 F is (212 - 32) *
    // 5 / 9 = 100 C, and -40 is the same on both scales.
    const Case cases[] = {
        // length
        {"1 m in feet", &kUnitMetres, &kUnitFeet, 1.0, 1.0 / kFoot},
        {"1 ft in inches", &kUnitFeet, &kUnitInches, 1.0, 12.0},
        {"250 cm in mm", &kUnitCentimetres, &kUnitMillimetres, 250.0, 2500.0},
        // area
        {"1 ha in acres", &kUnitHectares, &kUnitAcres, 1.0, 1e4 / kAcre},
        {"640 acres in ha (a square mile)", &kUnitAcres, &kUnitHectares, 640.0,
         kMile * kMile / 1e4},
        // volume
        {"1 gal in L", &kUnitGallons, &kUnitLitres, 1.0, kGallon * 1e3},
        {"1 cy in ft^3", &kUnitCubicYards, &kUnitCubicFeet, 1.0, 27.0},
        {"1 gal in in^3", &kUnitGallons, &kUnitCubicInches, 1.0, 231.0},
        {"1 L in ml", &kUnitLitres, &kUnitMillilitres, 1.0, 1000.0},
        // mass
        {"1 lbs in kg", &kUnitPounds, &kUnitKilograms, 1.0, kPound},
        {"1 kg in g", &kUnitKilograms, &kUnitGrams, 1.0, 1000.0},
        // application rates
        {"1 L/ha in gal/a", &kUnitLitresPerHectare, &kUnitGallonsPerAcre, 1.0,
         (1e-3 / kGallon) / (1e4 / kAcre)},
        {"10 gal/a in L/ha", &kUnitGallonsPerAcre, &kUnitLitresPerHectare, 10.0,
         10.0 * kGallon * 1e3 / (kAcre / 1e4)},
        {"1 kg/ha in lbs/a", &kUnitKilogramsPerHectare, &kUnitPoundsPerAcre, 1.0,
         (1.0 / kPound) / (1e4 / kAcre)},
        {"30 kS/a in kS/ha", &kUnitThousandSeedsPerAcre, &kUnitThousandSeedsPerHectare, 30.0,
         30.0 * 1e4 / kAcre},
        // volume and mass flows
        {"1 gal/min in L/min", &kUnitGallonsPerMinute, &kUnitLitresPerMinute, 1.0, kGallon * 1e3},
        {"1 L/s in L/min", &kUnitLitresPerSecond, &kUnitLitresPerMinute, 1.0, 60.0},
        {"1 lb/min in kg/hr", &kUnitPoundsPerMinute, &kUnitKilogramsPerHour, 1.0, kPound * 60.0},
        {"1 g/s in kg/hr", &kUnitGramsPerSecond, &kUnitKilogramsPerHour, 1.0, 3.6},
        {"1 g/s in mg/s", &kUnitGramsPerSecond, &kUnitMilligramsPerSecond, 1.0, 1000.0},
        // speed
        {"1 kph in mph", &kUnitKilometresPerHour, &kUnitMilesPerHour, 1.0, 1000.0 / kMile},
        {"10 m/s in kph", &kUnitMetresPerSecond, &kUnitKilometresPerHour, 10.0, 36.0},
        // pressure and force
        {"1 psi in kPa", &kUnitPsi, &kUnitKilopascals, 1.0, kPoundForce / (kInch * kInch) / 1e3},
        {"1 lbs force in N", &kUnitPoundsForce, &kUnitNewtons, 1.0, kPoundForce},
        // pulses
        {"1 pul/100m in pul/400ft", &kUnitPulsesPer100Metres, &kUnitPulsesPer400Feet, 1.0,
         400.0 * kFoot / 100.0},
        {"1 pul/L in per m^3", &kUnitPulsesPerLitre, &kUnitPerCubicMetre, 1.0, 1000.0},
        {"1 pul/ft^3 in pul/L", &kUnitPulsesPerCubicFoot, &kUnitPulsesPerLitre, 1.0,
         1e-3 / (kFoot * kFoot * kFoot)},
        // density
        {"1 lbs/ft^3 in kg/l", &kUnitPoundsPerCubicFoot, &kUnitKilogramsPerLitre, 1.0,
         kPound / (kFoot * kFoot * kFoot * 1e3)},
        {"1 kg/l in lbs/ft^3", &kUnitKilogramsPerLitre, &kUnitPoundsPerCubicFoot, 1.0,
         kFoot * kFoot * kFoot * 1e3 / kPound},
        // per time
        {"60 rpm in Hz", &kUnitRevolutionsPerMinute, &kUnitHertz, 60.0, 1.0},
        {"1 kS/min in /s", &kUnitThousandSeedsPerMinute, &kUnitPerSecond, 1.0, 1000.0 / 60.0},
        // temperature, with its offset
        {"212 F in C", &kUnitFahrenheit, &kUnitCelsius, 212.0, 100.0},
        {"100 C in F", &kUnitCelsius, &kUnitFahrenheit, 100.0, 212.0},
        {"37 C in F", &kUnitCelsius, &kUnitFahrenheit, 37.0, 98.6},
        {"-40 F in C", &kUnitFahrenheit, &kUnitCelsius, -40.0, -40.0},
        {"32 F in F", &kUnitFahrenheit, &kUnitFahrenheit, 32.0, 32.0},
        // plain numbers
        {"50 % as a number", &kUnitPercent, &kUnitNone, 50.0, 0.5},
        {"2.5 kS in seeds", &kUnitThousandSeeds, &kUnitSeeds, 2.5, 2500.0},
    };
    // The tolerance of 1e-7 leaves room for table factors that are rounded.
    for (const Case& c : cases)
        ExpectRelative(c.from->Convert(*c.to, c.value), c.expected, 1e-7, c.what);

    // Large negative values convert like any other.
    ExpectRelative(kUnitMetres.Convert(kUnitCentimetres, -1e38), -1e40, 1e-12, "-1e38 m");
    // Zero converts to zero, except where an offset moves it.
    EXPECT_EQ(kUnitMetres.Convert(kUnitFeet, 0.0), 0.0);
    // 0 C is 32 F, so a shortcut that returns 0 for 0 would be wrong for temperatures.
    ExpectRelative(kUnitCelsius.Convert(kUnitFahrenheit, 0.0), 32.0, 1e-12, "0 C");
}

// Units of different dimension or kind never mix: the null value comes back.
TEST(UnitsTable, IncompatibleUnitsAreRefused)
{
    // The pairs are picked to look alike. Pounds and pounds-force share the name "lbs", litres and
    // litres per minute differ only in time, and a unit and its reciprocal differ only in the sign
    // of the exponents. Temperature, angle and plain number are told apart by their kind.
    const std::pair<const CUnit*, const CUnit*> pairs[] = {
        {&kUnitMetres, &kUnitKilograms},
        {&kUnitLitres, &kUnitLitresPerMinute},
        {&kUnitPounds, &kUnitPoundsForce},
        {&kUnitPulsesPerLitre, &kUnitLitres},              // a unit and its reciprocal
        {&kUnitThousandSeedsPerHectare, &kUnitHectares},   // a unit and its reciprocal
        {&kUnitCelsius, &kUnitPercent},                    // a temperature is no number
        {&kUnitFahrenheit, &kUnitNone},
        {&kUnitDegrees, &kUnitNone},                       // nor is an angle
        {&kUnitDegrees, &kUnitCelsius},
        {&kUnitPulsesPer100Metres, &kUnitNone},            // pulses per distance
        {&kUnitMetresPerSecondSquared, &kUnitSquareMetres},
        {&kUnitPerCubicMetre, &kUnitCubicMetres},
        {&kUnitKilogramsPerLitre, &kUnitKilogramsPerHectare},
        {&kUnitGramsPerSecond, &kUnitGrams},
    };
    // Both directions are tried, so the refusal cannot depend on which unit makes the call.
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(a->Convert(*b, 1.0), kFPLNullDouble) << a->GetName() << " -> " << b->GetName();
        EXPECT_EQ(b->Convert(*a, 1.0), kFPLNullDouble) << b->GetName() << " -> " << a->GetName();
    }
}

TEST(UnitsTable, NullHugeAndNotANumberConvertToNull)
{
    // 1e38 in single precision is slightly less than 1e38 in double precision, about 9.9999997e37.
    // A null value that once passed through a float would slip under a limit written as the double
    // 1e38, so the limit must catch this smaller value too.
    const double single1e38 = static_cast<double>(1e38f);
    for (double value : {kFPLNullDouble, 1e38, single1e38, 1e300,
                         std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        // The result is compared with ==, which NaN never satisfies, so even a NaN input has to
        // come back as the ordinary null number. The limit applies upwards only: the family test
        // above converts -1e38 m without trouble.
        EXPECT_EQ(kUnitMetres.Convert(kUnitFeet, value), kFPLNullDouble) << value;
        // The same values with an offset in play: null must be recognised before any arithmetic,
        // or the result would be a shifted and scaled number that no longer reads as null.
        EXPECT_EQ(kUnitFahrenheit.Convert(kUnitCelsius, value), kFPLNullDouble) << value;
    }
    // Just below the single-precision 1e38 still converts.
    EXPECT_NE(kUnitMetres.Convert(kUnitMetres, 9.9e37), kFPLNullDouble);
}

TEST(UnitsTable, Equality)
{
    const CUnit a(0, 1, 0, 0.0, 1.0, "x");
    // Factors may differ a little: 1.0009 still counts as equal and 1.0011 below does not, so the
    // limit is about one part in a thousand. Equality is therefore not transitive: 1.0 equals
    // 1.0009 and 1.0009 equals 1.0018, but 1.0 does not equal 1.0018. Do not use it to sort or
    // group units.
    EXPECT_TRUE(a == CUnit(0, 1, 0, 0.0, 1.0009, "x"));
    EXPECT_FALSE(a == CUnit(0, 1, 0, 0.0, 1.0011, "x"));
    EXPECT_TRUE(a == CUnit(0, 1, 0, 5.0, 1.0, "x")) << "offsets are not compared";
    // The name takes part in the comparison, so two units of the same size with different labels
    // are different units.
    EXPECT_FALSE(a == CUnit(0, 1, 0, 0.0, 1.0, "y"));
    EXPECT_FALSE(a == CUnit(1, 1, 0, 0.0, 1.0, "x"));
    EXPECT_FALSE(kUnitPounds == kUnitPoundsForce) << "same name, other dimension";
    // Same dimension, but the factors are a thousandfold apart and the names differ.
    EXPECT_FALSE(kUnitGramsPerSecond == kUnitMilligramsPerSecond);
    EXPECT_TRUE(kUnitGramsPerSecond != kUnitMilligramsPerSecond);
    EXPECT_TRUE(kUnitHectares == kUnitHectares);
    // A unit of factor 0 equals nothing (and does not divide by zero).
    EXPECT_FALSE(a == CUnit(0, 1, 0, 0.0, 0.0, "x"));
}

TEST(UnitsTable, NamesAreCutToSevenCharacters)
{
    // Ten characters lose the last three, while the next line shows that exactly seven are kept
    // whole.
    EXPECT_STREQ(CUnit(0, 0, 0, 0.0, 1.0, "abcdefghij").GetName(), "abcdefg");
    EXPECT_STREQ(CUnit(0, 0, 0, 0.0, 1.0, "abcdefg").GetName(), "abcdefg");
    EXPECT_STREQ(CUnit(0, 0, 0, 0.0, 1.0, "").GetName(), "");
    // A null name becomes an empty string, so GetName can be handed to string functions without a
    // check.
    EXPECT_STREQ(CUnit(0, 0, 0, 0.0, 1.0, nullptr).GetName(), "");
    // The cut also applies to built units and counts characters, not words: the blank after
    // "square" is the seventh and stays.
    EXPECT_STREQ(CUnit::Product(kUnitMetres, kUnitMetres, "square metres").GetName(), "square ");
}

// Units built by product and quotient agree with the table, because every
// factor is in SI base units (mass flows and densities included).
TEST(UnitsTable, ProductAndQuotientAgreeWithTheTable)
{
    // Product adds the exponents, 1 + 1 = 2, and multiplies the factors, 1 * 1 = 1.
    const CUnit area = CUnit::Product(kUnitMetres, kUnitMetres, "m2");
    EXPECT_EQ(area.LengthExponent(), 2);
    EXPECT_EQ(area.Factor(), 1.0);
    ExpectRelative(kUnitHectares.Convert(area, 1.0), 1e4, 1e-12, "ha in m*m");

    // Quotient subtracts the exponents and divides the factors: cubic millimetres over square
    // metres give length 3 - 2 = 1 and factor 1e-9 / 1. Nothing in the result tells that it was a
    // volume per area, so it would convert to metres like any length.
    const CUnit q = CUnit::Quotient(kUnitCubicMillimetres, kUnitSquareMetres, "q");
    EXPECT_EQ(q.LengthExponent(), 1);
    EXPECT_EQ(q.MassExponent(), 0);
    EXPECT_EQ(q.TimeExponent(), 0);
    EXPECT_DOUBLE_EQ(q.Factor(), 1e-9);
    EXPECT_EQ(q.Offset(), 0.0);

    // The name must be spelled as in the table, "m/s/s", because the equality below compares names
    // as well as exponents and factors.
    const CUnit acceleration = CUnit::Quotient(kUnitMetresPerSecond, kUnitSeconds, "m/s/s");
    EXPECT_TRUE(acceleration == kUnitMetresPerSecondSquared);

    // The base of mass is the kilogram and that of volume the cubic metre, so this unit has factor
    // 1 and kg/l has 1000: 1000 kg/m^3 are 1 kg/l. A table factor based on grams or litres would
    // show here.
    const CUnit kgPerCubicMetre = CUnit::Quotient(kUnitKilograms, kUnitCubicMetres, "kg/m3");
    ExpectRelative(kgPerCubicMetre.Convert(kUnitKilogramsPerLitre, 1000.0), 1.0, 1e-12,
                   "1000 kg/m^3 in kg/l");

    // The same check for mass flows: one kilogram each second makes 3600 in an hour.
    const CUnit kgPerSecond = CUnit::Quotient(kUnitKilograms, kUnitSeconds, "kg/s");
    ExpectRelative(kgPerSecond.Convert(kUnitKilogramsPerHour, 1.0), 3600.0, 1e-12,
                   "1 kg/s in kg/hr");

    // 1e-3 over 1e4 gives the factor 1e-7, the size the table row for L/ha must have, and the name
    // matches too.
    const CUnit litresPerHectare = CUnit::Quotient(kUnitLitres, kUnitHectares, "L/ha");
    EXPECT_TRUE(litresPerHectare == kUnitLitresPerHectare);

    // Dividing the plain number by a unit gives its reciprocal: length 0 - 3 = -3 and factor 1 /
    // 1e-3 = 1000. Pulses are counts, so "per litre" and "pulses per litre" convert one to one.
    const CUnit perLitre = CUnit::Quotient(kUnitNone, kUnitLitres, "/L");
    ExpectRelative(perLitre.Convert(kUnitPulsesPerLitre, 5.0), 5.0, 1e-12, "5 /L");

    // Degrees per radian is a plain ratio; degrees per second is no frequency.
    const CUnit ratio = CUnit::Quotient(kUnitDegrees, kUnitRadians, "ratio");
    // The angle kinds cancel in the quotient, so the ratio converts to a plain number although
    // degrees alone are refused. One degree per radian is pi / 180, about 0.01745.
    ExpectRelative(ratio.Convert(kUnitNone, 1.0), kPi / 180.0, 1e-12, "deg/rad");
    // Degrees per second has the exponents of hertz, 0, 0, -1, so the kind alone keeps the two
    // apart. If Quotient dropped the kind here, an angular speed would silently pass as a
    // frequency.
    EXPECT_EQ(CUnit::Quotient(kUnitDegrees, kUnitSeconds, "deg/s").Convert(kUnitHertz, 1.0),
              kFPLNullDouble);
}
