/*
 * Checks how CUnitsConverter turns a units system and a knots flag into unit selections, labels,
 * conversions and formatted text, and how CUnitsAssociation maps unit codes to short names and
 * back. Tests build a converter, select a system and then read results, since the selection
 * decides what the conversion and format calls return. Expected numbers come from the constants
 * below rather than from the converter's own factors, so a wrong factor cannot confirm itself. The
 * null value kFPLNullDouble runs through the tests as "no value": conversions hand it back and
 * length or duration formatters print "n/a". No state passes from one test to the next.
 */
#include "utilities/UnitsConverter.h"

#include "utilities/ProgramLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Definitions the expected values are built from.
const double kSurveyFeetPerMetre = 3937.0 / 1200.0; // the converter's foot
// About 1609.3472 m, some 2 parts per million longer than kMile. Distance checks at 1e-10 tell the
// two miles apart, while checks at 3e-6 accept either.
const double kSurveyMile = 5280.0 * 1200.0 / 3937.0; // m
const double kMile = 1609.344;                        // m (speeds use the international mile)
const double kNauticalMile = 1852.0;                  // m
const double kGallon = 3.785411784;                   // L
const double kPound = 0.45359237;                     // kg
// Dividing by 10000 gives the acre in hectares, 0.40468564, which is how the per-area expectations
// below are built.
const double kAcre = 4046.8564224;                    // m^2
const double kPsi = 6.894757293168;                   // kPa
const double kCubicFoot = 28.316846592;               // L

// Compares with a tolerance that scales with the expected value, so one setting suits both small
// and large quantities. For 36.0 at 1e-12 the allowed error is 3.6e-11 plus the fixed 1e-12.
void ExpectRelative(double actual, double expected, double tolerance, const std::string& what)
{
    // A null result is reported as such instead of as a puzzling numeric difference. ASSERT leaves
    // this helper only; the calling test carries on with its next check.
    ASSERT_NE(actual, kFPLNullDouble) << what;
    // The added 1e-12 keeps the tolerance above zero when the expected value is 0.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance + 1e-12) << what;
}

// Gives UTF-8 bytes that compare directly with string literals and print readably when a check
// fails.
std::string S(const QString& text)
{
    return text.toStdString();
}

// A std::string rather than a literal, because the tables join it to literals with +, which does
// not compile between two literals.
const std::string kInch = "\"";

} // namespace

// Each row is a system number, the knots flag and the units they must select. Systems 1 and 2
// differ in distance only (feet and inches against decimal feet), and the flag affects speed
// alone: system 0 with knots keeps its metric units otherwise. System 5 must give the same units
// as system 2.
TEST(UnitsConverter, UnitsSystemsSelectEveryQuantity)
{
    struct Case
    {
        int system;
        bool knots;
        // All twelve share one enum type, so two swapped entries in a row still compile. Keep this
        // order, the rows and the checks in the loop in step.
        EUnits distance, speed, area, volume, mass, rate, pressure, seeds, massPerArea, density,
            temperature, pulses;
    };
    const Case cases[] = {
        {0, false, eMeters, eKph, eHectares, eLitres, eKilograms, eLitresPerHectare, eKiloPascals,
         eThousandSeedsPerHectare, eKilogramsPerHectare, eKilogramsPerLitre, eCelsius,
         ePulsesPer100Metres},
        {0, true, eMeters, eKnots, eHectares, eLitres, eKilograms, eLitresPerHectare,
         eKiloPascals, eThousandSeedsPerHectare, eKilogramsPerHectare, eKilogramsPerLitre,
         eCelsius, ePulsesPer100Metres},
        {1, false, eImperialFeetAndInches, eMph, eAcres, eGallons, ePounds, eGallonsPerAcre, ePsi,
         eThousandSeedsPerAcre, ePoundsPerAcre, ePoundsPerCubicFoot, eFahrenheit,
         ePulsesPer400Feet},
        {2, true, eImperialDecimalFeet, eKnots, eAcres, eGallons, ePounds, eGallonsPerAcre, ePsi,
         eThousandSeedsPerAcre, ePoundsPerAcre, ePoundsPerCubicFoot, eFahrenheit,
         ePulsesPer400Feet},
        {5, false, eImperialDecimalFeet, eMph, eAcres, eGallons, ePounds, eGallonsPerAcre, ePsi,
         eThousandSeedsPerAcre, ePoundsPerAcre, ePoundsPerCubicFoot, eFahrenheit,
         ePulsesPer400Feet},
    };
    for (const Case& c : cases) {
        // A new converter for each row, so a unit that SetUnitsSystem failed to set cannot pass on
        // a value left by the row before.
        CUnitsConverter converter(0);
        converter.SetUnitsSystem(c.system, c.knots);
        // Names the row in failure messages; the EXPECT lines alone would not tell which system
        // was being tested.
        SCOPED_TRACE("system " + std::to_string(c.system) + (c.knots ? " knots" : ""));
        EXPECT_EQ(converter.GetDistanceUnits(), c.distance);
        EXPECT_EQ(converter.GetSpeedUnits(), c.speed);
        EXPECT_EQ(converter.GetAreaUnits(), c.area);
        EXPECT_EQ(converter.GetVolumeUnits(), c.volume);
        EXPECT_EQ(converter.GetMassUnits(), c.mass);
        EXPECT_EQ(converter.GetApplicationRateUnits(), c.rate);
        EXPECT_EQ(converter.GetPressureUnits(), c.pressure);
        EXPECT_EQ(converter.GetSeedRateUnits(), c.seeds);
        EXPECT_EQ(converter.GetMassRateUnits(), c.massPerArea);
        EXPECT_EQ(converter.GetDensityUnits(), c.density);
        EXPECT_EQ(converter.GetTemperatureUnits(), c.temperature);
        EXPECT_EQ(converter.GetPulseRateUnits(), c.pulses);
    }
}

// Reads the label getters for a metric and an imperial selection. The imperial one also sets
// knots, so its speed label must be "knt" while the long distance label stays in miles.
TEST(UnitsConverter, LabelsFollowTheSelection)
{
    CUnitsConverter metric(0);
    metric.SetUnitsSystem(0, false);
    EXPECT_EQ(S(metric.GetDistanceLabel()), "m");
    EXPECT_EQ(S(metric.GetLongDistanceLabel()), "km");
    EXPECT_EQ(S(metric.GetLongDistanceAbbreviatedLabel()), "km");
    EXPECT_EQ(S(metric.GetSpeedLabel()), "kph");
    EXPECT_EQ(S(metric.GetAreaLabel()), "ha");
    EXPECT_EQ(S(metric.GetVolumeLabel()), "L");
    EXPECT_EQ(S(metric.GetVolumeFlowLabel()), "L/min");
    EXPECT_EQ(S(metric.GetMassLabel()), "kg");
    EXPECT_EQ(S(metric.GetApplicationRateLabel()), "L/ha");
    EXPECT_EQ(S(metric.GetPressureLabel()), "kPa");
    EXPECT_EQ(S(metric.GetSeedRateLabel()), "kS/ha");
    EXPECT_EQ(S(metric.GetMassRateLabel()), "kg/ha");
    EXPECT_EQ(S(metric.GetDensityLabel()), "kg/L");
    // The degree sign is built from its code point and compared as a QString, which keeps this
    // check independent of the encoding of the source text.
    EXPECT_EQ(metric.GetTemperatureLabel(), QString(QChar(0xB0)) + "C");
    EXPECT_EQ(S(metric.GetPulseRateLabel()), "pul/100m");

    CUnitsConverter imperial(0);
    imperial.SetUnitsSystem(1, true);
    // In feet and inches the distance label is the foot mark alone; the inch mark is added by the
    // formatters.
    EXPECT_EQ(S(imperial.GetDistanceLabel()), "'");
    EXPECT_EQ(S(imperial.GetLongDistanceLabel()), "miles");
    EXPECT_EQ(S(imperial.GetLongDistanceAbbreviatedLabel()), "mi");
    EXPECT_EQ(S(imperial.GetSpeedLabel()), "knt");
    EXPECT_EQ(S(imperial.GetAreaLabel()), "a");
    EXPECT_EQ(S(imperial.GetVolumeFlowLabel()), "gal/min");
    EXPECT_EQ(S(imperial.GetMassLabel()), "lbs");
    EXPECT_EQ(S(imperial.GetApplicationRateLabel()), "gal/a");
    EXPECT_EQ(S(imperial.GetPressureLabel()), "psi");
    EXPECT_EQ(S(imperial.GetSeedRateLabel()), "kS/a");
    EXPECT_EQ(S(imperial.GetMassRateLabel()), "lbs/a");
    // The raised 3 takes more than one byte in UTF-8, so this literal matches only while the
    // source is stored and compiled as UTF-8.
    EXPECT_EQ(S(imperial.GetDensityLabel()), "lbs/ft³");
    EXPECT_EQ(imperial.GetTemperatureLabel(), QString(QChar(0xB0)) + "F");
    EXPECT_EQ(S(imperial.GetPulseRateLabel()), "pul/400ft");
}

// A unit of another quantity is refused: the selection does not change to
// something its conversions cannot handle.
TEST(UnitsConverter, SettersRefuseUnitsOfOtherQuantities)
{
    CUnitsConverter converter(0);
    converter.SetUnitsSystem(0, false);
    // Starting from a known metric selection, four setters get a value that is no unit of their
    // quantity. Each must leave the earlier choice standing.
    converter.SetSpeedUnits(eAcres);
    converter.SetApplicationRateUnits(eKph);
    converter.SetDistanceUnits(eUnknownUnit);
    converter.SetMassRateUnits(eLastUnit);
    EXPECT_EQ(converter.GetSpeedUnits(), eKph);
    EXPECT_EQ(converter.GetApplicationRateUnits(), eLitresPerHectare);
    EXPECT_EQ(converter.GetDistanceUnits(), eMeters);
    EXPECT_EQ(converter.GetMassRateUnits(), eKilogramsPerHectare);
    EXPECT_EQ(S(converter.GetSpeedLabel()), "kph");
    // Shows that the conversion, not just the reported unit, is unchanged: 10 m/s times 3.6 is
    // still 36 kph.
    ExpectRelative(converter.SpeedToDisplay(10.0), 36.0, 1e-12, "speed stays in kph");
}

// Every quantity to display and back, in each system, against values worked
// out from the unit definitions. The converter's own factors are rounded to
// 6 or more digits.
TEST(UnitsConverter, ConversionsToAndFromDisplay)
{
    struct Case
    {
        const char* what;
        int system;
        bool knots;
        // Member pointers let one loop run the same checks on every quantity. Both directions must
        // be const members taking and returning a double.
        double (CUnitsConverter::*to)(double) const;
        double (CUnitsConverter::*from)(double) const;
        // The value in the unit the converter works in, whatever the selection: m/s for speed,
        // square metres for area, L, kg and kPa, and the metric rates per hectare or per 100 m.
        double internal;
        double display;
    };
    using C = CUnitsConverter;
    // Rates combine two definitions. 10 gal/a is 37.854 L on 0.404686 ha, so 93.54 L/ha inside.
    // 400 ft is 121.92 m, so 1 pulse per 100 m shows as 1.2192 per 400 ft.
    const Case cases[] = {
        {"10 m/s in kph", 0, false, &C::SpeedToDisplay, &C::SpeedFromDisplay, 10.0, 36.0},
        {"10 m/s in mph", 1, false, &C::SpeedToDisplay, &C::SpeedFromDisplay, 10.0,
         10.0 * 3600.0 / kMile},
        {"1852 m/h in knots", 0, true, &C::SpeedToDisplay, &C::SpeedFromDisplay,
         kNauticalMile / 3600.0, 1.0},
        {"1 ha in ha", 0, false, &C::AreaToDisplay, &C::AreaFromDisplay, 10000.0, 1.0},
        {"1 acre in acres", 1, false, &C::AreaToDisplay, &C::AreaFromDisplay, kAcre, 1.0},
        {"100 L in L", 0, false, &C::VolumeToDisplay, &C::VolumeFromDisplay, 100.0, 100.0},
        {"1 gal in gal", 2, false, &C::VolumeToDisplay, &C::VolumeFromDisplay, kGallon, 1.0},
        {"5 kg in kg", 0, false, &C::MassToDisplay, &C::MassFromDisplay, 5.0, 5.0},
        {"1 lb in lbs", 1, false, &C::MassToDisplay, &C::MassFromDisplay, kPound, 1.0},
        {"200 kPa in kPa", 0, false, &C::PressureToDisplay, &C::PressureFromDisplay, 200.0, 200.0},
        {"1 psi in psi", 1, false, &C::PressureToDisplay, &C::PressureFromDisplay, kPsi, 1.0},
        {"100 L/ha in L/ha", 0, false, &C::ApplicationRateToDisplay, &C::ApplicationRateFromDisplay,
         100.0, 100.0},
        {"10 gal/a in gal/a", 1, false, &C::ApplicationRateToDisplay,
         &C::ApplicationRateFromDisplay, 10.0 * kGallon / (kAcre / 10000.0), 10.0},
        {"80 kS/ha in kS/ha", 0, false, &C::SeedRateToDisplay, &C::SeedRateFromDisplay, 80.0, 80.0},
        {"30 kS/a in kS/a", 1, false, &C::SeedRateToDisplay, &C::SeedRateFromDisplay,
         30.0 * 10000.0 / kAcre, 30.0},
        {"150 kg/ha in kg/ha", 0, false, &C::MassRateToDisplay, &C::MassRateFromDisplay, 150.0,
         150.0},
        {"100 lbs/a in lbs/a", 1, false, &C::MassRateToDisplay, &C::MassRateFromDisplay,
         100.0 * kPound / (kAcre / 10000.0), 100.0},
        {"12 pul/100m in pul/100m", 0, false, &C::PulseRateToDisplay, &C::PulseRateFromDisplay,
         12.0, 12.0},
        {"1 pul/100m in pul/400ft", 1, false, &C::PulseRateToDisplay, &C::PulseRateFromDisplay, 1.0,
         400.0 * 0.3048 / 100.0},
    };
    for (const Case& c : cases) {
        CUnitsConverter converter(0);
        converter.SetUnitsSystem(c.system, c.knots);
        // 3e-6 leaves room for the rounded factors; a tighter limit here would test their number
        // of digits rather than the choice of factor.
        ExpectRelative((converter.*c.to)(c.internal), c.display, 3e-6, c.what);
        ExpectRelative((converter.*c.from)(c.display), c.internal, 3e-6,
                       std::string(c.what) + " back");
        // Much stricter than the two checks above: rounding in a factor cancels when the way back
        // undoes exactly the way out. Changing the factor in one direction alone fails here even
        // if both stay within 3e-6.
        ExpectRelative((converter.*c.from)((converter.*c.to)(c.internal)), c.internal, 1e-12,
                       std::string(c.what) + " round trip");
        // Null must come back unscaled, or it would turn into an ordinary-looking number that
        // later null checks miss.
        EXPECT_EQ((converter.*c.to)(kFPLNullDouble), kFPLNullDouble) << c.what;
        EXPECT_EQ((converter.*c.from)(kFPLNullDouble), kFPLNullDouble) << c.what;
    }
}

// Distances use the survey foot of 1200/3937 m and the survey mile.
TEST(UnitsConverter, Distances)
{
    CUnitsConverter feet(0);
    feet.SetUnitsSystem(2, false);
    // The second argument picks the unit: 0 the short one, 1 the long one, 2 a choice by size.
    ExpectRelative(feet.DistanceToDisplay(1200.0, 0), 3937.0, 1e-10, "1200 m in feet");
    ExpectRelative(feet.DistanceToDisplay(kSurveyMile, 1), 1.0, 1e-10, "a survey mile");
    // The switch to miles comes at 10000 displayed feet, not at a number of metres: 3047 m is
    // 9996.7 ft and stays, 3048.1 m is 10000.3 ft and changes.
    ExpectRelative(feet.DistanceToDisplay(3047.0, 2), 3047.0 * kSurveyFeetPerMetre, 1e-10,
                   "3047 m stays in feet");
    ExpectRelative(feet.DistanceToDisplay(3048.1, 2), 3048.1 / kSurveyMile, 1e-10,
                   "3048.1 m is in miles");
    // Here the flag says which unit the input is in: false for feet, true for miles. Nothing is
    // chosen by size on the way back.
    ExpectRelative(feet.DistanceFromDisplay(3937.0, false), 1200.0, 1e-10, "3937 ft");
    ExpectRelative(feet.DistanceFromDisplay(1.0, true), kSurveyMile, 1e-10, "1 mile");
    ExpectRelative(CUnitsConverter::FeetInchesToMetres(3937.0, 0.0), 1200.0, 1e-10, "3937'");
    // Inches need not stay below 12; 47244 of them with no feet are still 1200 m.
    ExpectRelative(CUnitsConverter::FeetInchesToMetres(0.0, 12.0 * 3937.0), 1200.0, 1e-10,
                   "47244\"");

    CUnitsConverter metric(0);
    metric.SetUnitsSystem(0, false);
    // The metric switch is at 10000 m inclusive and goes by magnitude, so -10000 m becomes -10 km.
    EXPECT_EQ(metric.DistanceToDisplay(9999.0, 2), 9999.0);
    EXPECT_EQ(metric.DistanceToDisplay(10000.0, 2), 10.0);
    EXPECT_EQ(metric.DistanceToDisplay(-10000.0, 2), -10.0);
    // A length this far out of range gives null, not a large number, even when short units are
    // asked for.
    EXPECT_EQ(metric.DistanceToDisplay(41000001.0, 0), kFPLNullDouble);
    EXPECT_EQ(metric.DistanceToDisplay(kFPLNullDouble, 2), kFPLNullDouble);
    EXPECT_EQ(metric.DistanceFromDisplay(12.5, true), 12500.0);
}

// Tests the static conversions, which take a unit code and need no selection. ToMetric is given
// the metric unit to produce and ToImperial the imperial one, so each row runs both ways from the
// same pair of values.
TEST(UnitsConverter, ConversionsByEnumeration)
{
    struct Case
    {
        int metric;
        int imperial;
        double metricValue;
        double imperialValue;
    };
    // The "per" units go the other way from their base units: 1 per litre is 3.785 per gallon,
    // because a gallon holds more. Temperature needs an offset as well as a factor: 100 and 212
    // test both, and -40 is the point where the scales meet.
    const Case cases[] = {
        {eLengthMetres, eLengthFeet, 1200.0, 3937.0},
        {eKph, eMph, kSurveyMile / 1000.0, 1.0},
        {eHectares, eAcres, kAcre / 10000.0, 1.0},
        {eLitres, eGallons, kGallon, 1.0},
        {ePerLitre, ePerGallon, 1.0, kGallon},
        {eKilograms, ePounds, kPound, 1.0},
        {eKilogramsPerHour, ePoundsPerHour, kPound, 1.0},
        {eLitresPerHectare, eGallonsPerAcre, kGallon / (kAcre / 10000.0), 1.0},
        {eKiloPascals, ePsi, kPsi, 1.0},
        {ePerKiloPascal, ePerPsi, 1.0, kPsi},
        {eThousandSeedsPerHectare, eThousandSeedsPerAcre, 10000.0 / kAcre, 1.0},
        {eKilogramsPerHectare, ePoundsPerAcre, kPound / (kAcre / 10000.0), 1.0},
        {eKilogramsPerLitre, ePoundsPerCubicFoot, kPound / kCubicFoot, 1.0},
        {eCelsius, eFahrenheit, 100.0, 212.0},
        {eCelsius, eFahrenheit, -40.0, -40.0},
        {ePulsesPer100Metres, ePulsesPer400Feet, 1.0, 1.2192},
    };
    for (const Case& c : cases) {
        const std::string what = "units " + std::to_string(c.metric) + "/" + std::to_string(c.imperial);
        ExpectRelative(CUnitsConverter::ToMetric(c.metric, c.imperialValue), c.metricValue, 3e-6,
                       what);
        ExpectRelative(CUnitsConverter::ToImperial(c.imperial, c.metricValue), c.imperialValue,
                       3e-6, what);
    }
    // The wrong side of a pair, or a unit without a pair, is refused.
    EXPECT_EQ(CUnitsConverter::ToMetric(eLengthFeet, 1.0), kFPLNullDouble);
    // The code must belong to the side the function produces; asking ToImperial for metres gives
    // null, not the input unchanged.
    EXPECT_EQ(CUnitsConverter::ToImperial(eLengthMetres, 1.0), kFPLNullDouble);
    EXPECT_EQ(CUnitsConverter::ToMetric(eCustomUnits, 1.0), kFPLNullDouble);
    EXPECT_EQ(CUnitsConverter::ToMetric(eKph, kFPLNullDouble), kFPLNullDouble);
    EXPECT_EQ(CUnitsConverter::ToImperial(eFahrenheit, kFPLNullDouble), kFPLNullDouble);
}

// Feet and inches, including inches that round up to a whole foot.
TEST(UnitsConverter, FormatDistanceInFeetAndInches)
{
    CUnitsConverter c(0);
    c.SetUnitsSystem(1, false);
    struct Case
    {
        double metres;
        // In feet and inches, 2 prints one inch decimal and 3 prints two, while 0 prints whole
        // inches. For metres and decimal feet the number is used as it stands.
        int decimals;
        std::string text;
    };
    // Metres per foot, so a length can be written as feet plus twelfths of a foot.
    const double ft = 1.0 / kSurveyFeetPerMetre;
    // Rounding has to come before the split is final. 11.99 inches at one decimal becomes 12.0,
    // which must carry to give 12' 0.0" and not 11' 12.0". The sign belongs to the whole length:
    // -0.01 m is -0.39 inches and prints as -0' 0.4", though its feet are zero.
    const Case cases[] = {
        {1.0, 2, "3' 3.4" + kInch},
        {0.3047, 2, "1' 0.0" + kInch},      // 11.996 inches round into the next foot
        {-0.01, 2, "-0' 0.4" + kInch},
        {-0.0001, 2, "0' 0.0" + kInch},
        {11 * ft + 11.99 / 12 * ft, 2, "12' 0.0" + kInch},   // 11' 11.99" at one inch decimal
        {11 * ft + 11.99 / 12 * ft, 3, "11' 11.99" + kInch}, // two inch decimals keep it
        {11 * ft + 11.9 / 12 * ft, 2, "11' 11.9" + kInch},   // 11.9 is no 12
        {-(2 * ft + 11.97 / 12 * ft), 2, "-3' 0.0" + kInch},
        {5 * ft + 6.0 / 12 * ft, 0, "5' 6" + kInch},
        {5 * ft + 11.6 / 12 * ft, 0, "6' 0" + kInch},
    };
    for (const Case& k : cases)
        EXPECT_EQ(S(c.FormatDistance(k.metres, k.decimals)), k.text) << k.metres << " m";

    EXPECT_EQ(S(c.FormatDistance(kFPLNullDouble, 2)), "n/a");

    c.SetUnitsSystem(0, false);
    EXPECT_EQ(S(c.FormatDistance(12.345, 2)), "12.35 m");
    c.SetUnitsSystem(2, false);
    EXPECT_EQ(S(c.FormatDistance(1200.0, 1)), "3937.0'");
}

// Covers the split into separate feet and inch texts, written through the two QString arguments.
// Here the last argument counts inch decimals directly, so 2 gives 6.25, unlike FormatDistance,
// where 2 gives one.
TEST(UnitsConverter, SplitFeetInches)
{
    QString feet, inches;
    const double ft = 1.0 / kSurveyFeetPerMetre;
    CUnitsConverter::SplitFeetInches(5 * ft + 6.25 / 12 * ft, feet, inches, 2);
    EXPECT_EQ(S(feet), "5");
    EXPECT_EQ(S(inches), "6.25");
    // The texts carry no sign, so a caller must keep it separately. 11.996 rounds to 12.00 at two
    // decimals and carries, turning 5 feet into 6.
    CUnitsConverter::SplitFeetInches(-(5 * ft + 11.996 / 12 * ft), feet, inches, 2);
    EXPECT_EQ(S(feet), "6");
    EXPECT_EQ(S(inches), "0.00");
    CUnitsConverter::SplitFeetInches(5 * ft + 11.9 / 12 * ft, feet, inches, 1);
    EXPECT_EQ(S(feet), "5");
    EXPECT_EQ(S(inches), "11.9");
}

// The second argument picks short, long or automatic units as in DistanceToDisplay. The third
// drops trailing zeros, and also shortens "miles" to "mi".
TEST(UnitsConverter, FormatLength)
{
    CUnitsConverter c(0);
    c.SetUnitsSystem(0, false);
    EXPECT_EQ(S(c.FormatLength(12.5, 0, true)), "12.5 m");
    EXPECT_EQ(S(c.FormatLength(12.5, 0, false)), "12.500 m");
    EXPECT_EQ(S(c.FormatLength(12346.0, 1, false)), "12.35 km");
    EXPECT_EQ(S(c.FormatLength(12346.0, 1, true)), "12.35 km");
    // Only zeros after the decimal point may be dropped: 20.000 becomes 20, not 2.
    EXPECT_EQ(S(c.FormatLength(20.0, 2, true)), "20 m");
    EXPECT_EQ(S(c.FormatLength(12000.0, 2, true)), "12 km");
    EXPECT_EQ(S(c.FormatLength(kFPLNullDouble, 2, true)), "n/a");
    EXPECT_EQ(S(c.FormatLength(41000001.0, 2, true)), "n/a");

    c.SetUnitsSystem(1, false);
    EXPECT_EQ(S(c.FormatLength(1.0, 0, false)), "3' 3.37" + kInch);
    EXPECT_EQ(S(c.FormatLength(12345.0, 1, false)), "7.67 miles");
    EXPECT_EQ(S(c.FormatLength(12345.0, 1, true)), "7.67 mi");
    const double ft = 1.0 / kSurveyFeetPerMetre;
    // Inches have two decimals here, so the carry starts later than in FormatDistance at 2: 11.996
    // becomes a whole foot, but 11.99 can be shown and stays.
    EXPECT_EQ(S(c.FormatLength(11 * ft + 11.996 / 12 * ft, 0, false)), "12' 0.00" + kInch);
    EXPECT_EQ(S(c.FormatLength(11 * ft + 11.99 / 12 * ft, 0, false)), "11' 11.99" + kInch);
    EXPECT_EQ(S(c.FormatLength(-0.04 / 12 * ft, 0, false)), "-0' 0.04" + kInch);

    c.SetUnitsSystem(2, false);
    EXPECT_EQ(S(c.FormatLength(1200.0, 0, false)), "3937.00'");
    EXPECT_EQ(S(c.FormatLength(1200.0, 0, true)), "3937'");
}

// A small negative length that shows as zero carries no sign (a receiver's
// east or up a fraction of a millimetre below the origin read "-0 m"); one
// that shows a digit keeps it.
TEST(UnitsConverter, ALengthShownAsZeroHasNoSign)
{
    const struct {
        int units;
        // The sign is decided by the rounded text, not by the value. At three decimals -0.0004 m
        // shows as 0.000 and loses it, while -0.0006 m shows as -0.001 and keeps it. Negative zero
        // is included because it can print a minus sign by itself.
        double metres;
        bool strip;
        const char* text;
    } cases[] = {
        {0, -0.0004, true, "0 m"},      {0, -0.0004, false, "0.000 m"}, {0, -0.0006, false, "-0.001 m"},
        {0, -0.0, true, "0 m"},         {2, -0.0001, false, "0.00'"},   {2, -0.002, true, "-0.01'"},
        {1, -0.00001, false, "0' 0.00\""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.units << " " << k.metres);
        CUnitsConverter c(0);
        c.SetUnitsSystem(k.units, false);
        EXPECT_EQ(S(c.FormatLength(k.metres, 0, k.strip)), k.text);
    }
    CUnitsConverter c(0);
    c.SetUnitsSystem(0, false);
    // Same rule at two decimals, where the limit lies at half a centimetre. The mode is left to
    // its default.
    EXPECT_EQ(S(c.FormatFieldLength(-0.004)), "0.00 m");
    EXPECT_EQ(S(c.FormatFieldLength(-0.006)), "-0.01 m");
}

// The lengths a driver sets and reads while driving: the forms' precision
// (FormatDistance with kLengthDecimals) in the short units, kilometres or
// miles from 10000 short units on.
TEST(UnitsConverter, FieldLengthsShowTheFormsPrecision)
{
    const double ft = 1.0 / kSurveyFeetPerMetre;
    struct Case
    {
        int system;
        double metres;
        // Holds one of the converter's unit modes; eShortUnits and eLongUnits override the switch
        // by size, as the 12346 m and 500 m rows show.
        int mode;
        std::string text;
    };
    // 0.625 is exact in binary, so its row fixes ties as rounding away from zero, to 0.63. 6000 m
    // is below 10000 in metres but is 19685 ft, so in system 2 it is shown in miles.
    const Case cases[] = {
        {0, 6.6294, CUnitsConverter::eAutoUnits, "6.63 m"},
        {0, 0.625, CUnitsConverter::eAutoUnits, "0.63 m"},
        {0, -12.0, CUnitsConverter::eAutoUnits, "-12.00 m"},
        {0, 9999.994, CUnitsConverter::eAutoUnits, "9999.99 m"},
        {0, 12346.0, CUnitsConverter::eAutoUnits, "12.35 km"},
        {0, 12346.0, CUnitsConverter::eShortUnits, "12346.00 m"},
        {0, 500.0, CUnitsConverter::eLongUnits, "0.50 km"},
        {1, 21 * ft + 9.17 / 12 * ft, CUnitsConverter::eAutoUnits, "21' 9.2" + kInch},
        {1, 11 * ft + 11.96 / 12 * ft, CUnitsConverter::eAutoUnits, "12' 0.0" + kInch},
        {1, -0.3 / 12 * ft, CUnitsConverter::eAutoUnits, "-0' 0.3" + kInch},
        {1, 12345.0, CUnitsConverter::eAutoUnits, "7.67 miles"},
        {2, 1200.0, CUnitsConverter::eAutoUnits, "3937.00'"},
        {2, 1200.0 * 5.0, CUnitsConverter::eAutoUnits, "3.73 miles"},
        {0, kFPLNullDouble, CUnitsConverter::eAutoUnits, "n/a"},
        {1, 41000001.0, CUnitsConverter::eAutoUnits, "n/a"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.system) + ": " + std::to_string(k.metres) + " m");
        // The system goes in through the constructor here, so these rows also check that it
        // selects units without a call to SetUnitsSystem.
        CUnitsConverter c(k.system);
        EXPECT_EQ(S(c.FormatFieldLength(k.metres, k.mode)), k.text);
        // Below the long units, the forms' text of the same length.
        if (k.metres != kFPLNullDouble && std::fabs(k.metres) < 1000.0 && k.mode != CUnitsConverter::eLongUnits) {
            // The limit of 1000 m is about 3281 ft, well below the switch at 10000 in either unit,
            // so both formatters use the short unit and their texts must be identical.
            EXPECT_EQ(S(c.FormatFieldLength(k.metres, k.mode)),
                      S(c.FormatDistance(k.metres, CUnitsConverter::kLengthDecimals)));
        }
    }
}

// The second argument is the layout: 0 gives days, hours and minutes, 1 gives HHMMSS with
// hundredths, 2 whole seconds and 3 seconds with a decimal.
TEST(UnitsConverter, FormatDuration)
{
    CUnitsConverter c(0);
    // Whole seconds are cut off, not rounded, so 59.9 never reads as 60 sec.
    EXPECT_EQ(S(c.FormatDuration(59.9, 2)), "59 sec");
    EXPECT_EQ(S(c.FormatDuration(59.9, 3)), "59.9 sec");
    // 3725 s is 1 h 2 min 5 s; this layout drops the seconds and pads hours and minutes with a
    // space to two places.
    EXPECT_EQ(S(c.FormatDuration(3725.0, 0)), " 1hr  2m");
    EXPECT_EQ(S(c.FormatDuration(3.0 * 86400.0, 0)), "3d  0hr  0m");
    // Two days still read as 48 hours; at three days the text has a separate day count.
    EXPECT_EQ(S(c.FormatDuration(2.0 * 86400.0, 0)), "48hr  0m");
    EXPECT_EQ(S(c.FormatDuration(3725.5, 1)), "010205.50");
    // Hundredths below ten keep their leading zero.
    EXPECT_EQ(S(c.FormatDuration(3725.05, 1)), "010205.05");
    EXPECT_EQ(S(c.FormatDuration(3725.0, 1)), "010205.00");
    // One second more than 365 days (31536000 s) is refused.
    EXPECT_EQ(S(c.FormatDuration(31536001.0, 0)), "n/a");
    EXPECT_EQ(S(c.FormatDuration(kFPLNullDouble, 2)), "n/a");

    EXPECT_EQ(S(CUnitsConverter::FormatClockTime(3725.07)), "01h 02m 05.07s");
    // Clock times wrap at midnight, unlike durations: one day and 61.5 s reads as 00h 01m 01.50s.
    EXPECT_EQ(S(CUnitsConverter::FormatClockTime(86400.0 + 61.5)), "00h 01m 01.50s");
    EXPECT_EQ(S(CUnitsConverter::FormatClockHoursMinutes(3725.0)), " 1hr  2m");
}

// The formatters take metric values, convert them to the selected unit and append its label.
// Inputs are built from the definitions so that the expected text is a round number, as with two
// gallons in litres giving "2.00 gal".
TEST(UnitsConverter, FormattersWriteTheSelectedUnit)
{
    CUnitsConverter metric(0);
    metric.SetUnitsSystem(0, false);
    CUnitsConverter imperial(0);
    imperial.SetUnitsSystem(1, false);
    CUnitsConverter knots(0);
    knots.SetUnitsSystem(1, true);

    // Speed takes kilometres per hour.
    EXPECT_EQ(S(metric.FormatSpeed(12.34, 1)), "12.3 kph");
    // Ten miles an hour, given as 16.093 km/h. SpeedToDisplay takes m/s instead, so the inputs of
    // the two cannot be exchanged.
    EXPECT_EQ(S(imperial.FormatSpeed(kSurveyMile / 1000.0 * 10.0, 1)), "10.0 mph");
    EXPECT_EQ(S(knots.FormatSpeed(18.52, 1)), "10.0 knt");
    CUnitsConverter metricKnots(0);
    metricKnots.SetUnitsSystem(0, true);
    EXPECT_EQ(S(metricKnots.FormatSpeed(1.852, 2)), "1.00 knt");

    EXPECT_EQ(S(metric.FormatVolume(12.0, 1)), "12.0 L");
    EXPECT_EQ(S(imperial.FormatVolume(kGallon * 2.0, 2)), "2.00 gal");
    EXPECT_EQ(S(metric.FormatMass(5.0, 0)), "5 kg");
    EXPECT_EQ(S(imperial.FormatMass(kPound * 3.0, 1)), "3.0 lbs");
    EXPECT_EQ(S(metric.FormatMassFlow(5.0, 0)), "5 kg/hr");
    EXPECT_EQ(S(imperial.FormatMassFlow(kPound * 3.0, 1)), "3.0 lbs/hr");
    // A value per litre grows when stated per gallon, 1.0 to 3.785, and the text names just the
    // volume unit.
    EXPECT_EQ(S(imperial.FormatPerVolume(1.0, 3)), "3.785 gal");
    // Area goes in as square metres, not hectares: 25000 is 2.5 ha.
    EXPECT_EQ(S(metric.FormatArea(25000.0, 1)), "2.5 ha");
    EXPECT_EQ(S(imperial.FormatArea(kAcre * 4.0, 1)), "4.0 a");
    EXPECT_EQ(S(metric.FormatVolumePerArea(100.0, 0)), "100 L/ha");
    EXPECT_EQ(S(imperial.FormatVolumePerArea(kGallon / (kAcre / 10000.0) * 10.0, 1)),
              "10.0 gal/a");
    EXPECT_EQ(S(metric.FormatPressure(200.0, 0)), "200 kPa");
    EXPECT_EQ(S(imperial.FormatPressure(kPsi * 30.0, 1)), "30.0 psi");
    EXPECT_EQ(S(imperial.FormatPerPressure(1.0, 2)), "6.89 psi");
    EXPECT_EQ(S(metric.FormatSeedRate(80.0, 1)), "80.0 kS/ha");
    EXPECT_EQ(S(imperial.FormatSeedRate(30.0 * 10000.0 / kAcre, 1)), "30.0 kS/a");
    EXPECT_EQ(S(metric.FormatMassPerArea(150.0, 0)), "150 kg/ha");
    EXPECT_EQ(S(imperial.FormatMassPerArea(100.0 * kPound / (kAcre / 10000.0), 1)), "100.0 lbs/a");
    EXPECT_EQ(S(metric.FormatDensity(0.8, 2)), "0.80 kg/L");
    EXPECT_EQ(S(imperial.FormatDensity(kPound / kCubicFoot * 50.0, 1)), "50.0 lbs/ft³");
    EXPECT_EQ(S(metric.FormatPulsesPerDistance(10.0, 0)), "10 pul/100m");
    // 10 pulses on 100 m are 12.192 on the 121.92 m that make up 400 ft.
    EXPECT_EQ(S(imperial.FormatPulsesPerDistance(10.0, 3)), "12.192 pul/400ft");
    EXPECT_EQ(metric.FormatTemperature(21.5, 1), QString("21.5 ") + QChar(0xB0) + "C");
    EXPECT_EQ(imperial.FormatTemperature(100.0, 0), QString("212 ") + QChar(0xB0) + "F");
}

// Covers the lookup table in both directions. Its names are separate from the converter's labels:
// gallons are "ga" here and "gal" there.
TEST(UnitsAssociation, NamesAndLookup)
{
    CUnitsAssociation association;
    QString name;
    association.GetName(eKph, name);
    EXPECT_EQ(S(name), "kph");
    association.GetName(eGallons, name);
    EXPECT_EQ(S(name), "ga");
    association.GetName(eImperialFeetAndInches, name);
    EXPECT_EQ(S(name), "ft");
    // The same QString is reused, so an empty result proves that GetName clears the text for a
    // unit without a name or a code outside the table, and does not leave the previous "ft" in
    // place.
    association.GetName(ePsi, name);
    EXPECT_EQ(S(name), "");
    association.GetName(-1, name);
    EXPECT_EQ(S(name), "");
    association.GetName(36, name);
    EXPECT_EQ(S(name), "");

    // Blanks around the name are ignored.
    EXPECT_EQ(association.FromName("  kph ", 3), eKph);
    EXPECT_EQ(association.FromName("knt", 3), eKnots);
    EXPECT_EQ(association.FromName("lbs", 3), ePounds);
    EXPECT_EQ(association.FromName("ga", 2), eGallons);
    EXPECT_EQ(association.FromName(QString("ha"), 2), eHectares);
    // An unknown name gives metres, so the caller cannot tell a failed lookup from a real one by
    // the result alone.
    EXPECT_EQ(association.FromName("yd", 2), eMeters);
    // An empty name is no unit: it never matches the empty entries.
    EXPECT_EQ(association.FromName("", 3), eMeters);
    // A null pointer is accepted and treated like an empty name.
    EXPECT_EQ(association.FromName(nullptr, 3), eMeters);
}

