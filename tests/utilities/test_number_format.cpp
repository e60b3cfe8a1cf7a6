/*
 * Checks how numbers become display text: decimal formats that limit digits, formats with a fixed
 * unit, feet with inches, and formats that pick their unit when called. The last kind take metric
 * values and follow one units system that SetNumberFormatUnits sets for the whole process: 0 is
 * metric, 1 gives feet with inches and US units, 2 gives lengths in decimal feet. Because that
 * setting outlives a test, the tests of switching formats set it before they format, and the
 * fixture returns it to 0 afterwards.
 */
#include "utilities/NumberFormat.h"
#include "utilities/TextBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The result is UTF-8, so expected texts with superscripts are compared as UTF-8 bytes, and a
// failure prints readable text.
std::string S(const QString& text)
{
    return text.toStdString();
}

const std::string kInch = "\"";

// Each test starts from a known units system and leaves it at metric.
class NumberFormat : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so a units system set halfway through a test does not
    // reach the next one.
    void TearDown() override { SetNumberFormatUnits(0); }
};

} // namespace

TEST_F(NumberFormat, DecimalFormatsLimitSignificantDigits)
{
    struct Case
    {
        const CNumberFormat* format;
        double value;
        const char* text;
    };
    const CDecimalFormat precision0Min2(2, 0, 10);
    // Decimals are rounded first, then digits beyond the significant limit are cut: 123.456
    // becomes 123.46 and then 123.4, and 98765.4 ends as 98760, with a zero holding the place.
    // Rounding can add a digit that uses up the limit: 9.96 becomes 10.0 and, with two digits, 10.
    // Leading zeros do not count, so 0.012345 keeps both its decimals as 0.01.
    const Case cases[] = {
        {&kFormat1Dp3Sig, 1234.56, "1230"},
        {&kFormat1Dp3Sig, 12.34, "12.3"},
        {&kFormat1Dp3Sig, 0.0456, "0.0"},
        {&kFormat2Dp4Sig, 123.456, "123.4"},
        {&kFormat2Dp4Sig, 0.012345, "0.01"},
        {&kFormat2Dp4Sig, 98765.4, "98760"},
        {&kFormat2Dp4Sig, -1234.5, "-1234"},
        {&kFormat1Dp, 0.0, "0.0"},
        {&kFormat1Dp, 2.26, "2.3"},
        {&kFormat1Dp, 12.96, "13.0"},
        {&kFormat2Dp3Sig, -0.05, "-0.05"},
        {&kFormat1Dp2Sig, 9.96, "10"},
        {&kFormat3Dp, 1.0005, "1.000"},
        {&kFormat1Dp6Sig, 1234567.8, "1234560"}, // digits beyond the limit are cut, not rounded
        {&precision0Min2, 12.0, "12.00"},
        {&kFormatPercent3Dp, 12.5, "12.500 %"},
        {&kFormatPercent3Dp, 0.0, "0.000 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(c.format->Format(c.value)), c.text) << c.value;
}

TEST_F(NumberFormat, UnitSuffixes)
{
    // These formats name their unit without converting: 40.5 goes in as feet and comes out as
    // feet. When the digit limit leaves no decimals, the point goes too, as in 187 L/ha.
    EXPECT_EQ(S(kFormatMetres1Dp.Format(12.345)), "12.3 m");
    EXPECT_EQ(S(kFormatFeet3Dp.Format(40.5)), "40.500'");
    EXPECT_EQ(S(kFormatInches2Dp4Sig.Format(4.5)), "4.50" + kInch);
    EXPECT_EQ(S(kFormatLitresPerHectare1Dp3Sig.Format(187.25)), "187 L/ha");
    EXPECT_EQ(S(kFormatThousandSeedsPerAcre2Dp4Sig.Format(32.124)), "32.12 kS/a");
    EXPECT_EQ(S(kFormatKph1Dp.Format(12.0)), "12.0 kph");
    EXPECT_EQ(S(kFormatCubicYards1Dp.Format(3.0)), "3.0 cy");
}

// A unit's name stands a blank after its number; the foot and inch marks
// and an angle's degree sign follow it directly.
TEST_F(NumberFormat, UnitNamesAfterTheirNumbers)
{
    const QString degree(QChar(0x00B0));
    struct Case
    {
        QString number;
        QString name;
        std::string text;
    };
    // The degree sign follows the number directly only when it is the whole name; in front of C it
    // takes the blank. Only ^2 and ^3 become superscripts, wherever they stand in the name, so x^4
    // and a caret at the end stay as they are.
    const Case cases[] = {
        {"34.6", "kS/ha", "34.6 kS/ha"},
        {"150", "m", "150 m"},
        {"12.5", "%", "12.5 %"},
        {"12", "V", "12 V"},
        {"150", "'", "150'"},
        {"9.2", "\"", "9.2\""},
        {"90", degree, "90" + degree.toStdString()},
        {"21.5", degree + "C", "21.5 " + (degree + "C").toStdString()},
        {"7", "", "7"},
        // The stored names' carets as the superscripts a driver reads.
        {"612.0", "m^3", "612.0 m³"},
        {"2831.68", "pul/ft^3", "2831.68 pul/ft³"},
        {"4.0", "m^2", "4.0 m²"},
        {"1.5", "mm^3/m^2", "1.5 mm³/m²"},
        {"3", "x^4", "3 x^4"},
        {"3", "a^", "3 a^"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WithUnitName(c.number, c.name).toStdString(), c.text);
        CTextBuilder built;
        built.Append(c.number);
        // The temporary byte array from toLatin1 lives until the end of this statement, so the
        // pointer stays valid for the call but must not be kept after it.
        AppendUnitName(built, c.name.toLatin1().constData());
        EXPECT_EQ(built.ToString().toStdString(), c.text) << "from a Latin-1 name";
    }
}

TEST_F(NumberFormat, UnitsOfTheTableAreShownWithSuperscripts)
{
    EXPECT_EQ(S(UnitNameAsShown(u"lbs/ft^3")), "lbs/ft³");
    EXPECT_EQ(S(UnitNameAsShown(u"kg/ha")), "kg/ha");
    // A suffix format writes its table unit's name so.
    EXPECT_EQ(S(kFormatCubicMetres1Dp.Format(612.0)), "612.0 m³");
}

// Inches that the inner format shows as 12 belong to the next foot.
TEST_F(NumberFormat, FeetAndInchesCarryIntoTheFeet)
{
    struct Case
    {
        const CNumberFormat* format;
        double feet;
        std::string text;
    };
    // 5.9995 ft leaves 0.9995 * 12 = 11.994 inches, which one decimal shows as 12.0, so the feet
    // go up to 6. A negative value carries away from zero, to -6'. The minus sign has to survive
    // when the feet are 0, as in -0' 6.0", yet it is dropped when everything shown is zero: -0.001
    // ft is -0.012 inches.
    const Case cases[] = {
        {&kFormatFeetInches1Dp, -0.5, "-0' 6.0" + kInch},
        {&kFormatFeetInches1Dp, -5.5, "-5' 6.0" + kInch},
        {&kFormatFeetInches1Dp, 5.9995, "6' 0.0" + kInch},
        {&kFormatFeetInches1Dp, 5.0 + 11.96 / 12.0, "6' 0.0" + kInch},     // not 5' 12.0"
        {&kFormatFeetInches1Dp, 11.0 + 11.99 / 12.0, "12' 0.0" + kInch},
        {&kFormatFeetInches1Dp, 11.0 + 11.94 / 12.0, "11' 11.9" + kInch},
        {&kFormatFeetInches1Dp, -(5.0 + 11.96 / 12.0), "-6' 0.0" + kInch},
        {&kFormatFeetInches2Dp, 11.0 + 11.99 / 12.0, "11' 11.99" + kInch}, // two decimals keep it
        {&kFormatFeetInches2Dp, 11.0 + 11.996 / 12.0, "12' 0.00" + kInch},
        {&kFormatFeetInches2Dp, 0.0, "0' 0.00" + kInch},
        {&kFormatFeetInches2Dp, 3.25, "3' 3.00" + kInch},
        {&kFormatFeetInches1Dp, -0.001, "0' 0.0" + kInch},                   // no "-0' 0.0"
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(c.format->Format(c.feet)), c.text) << c.feet << " ft";
}

// The switching formats take metric input and follow the cached units
// system; their foot is the international foot (0.3048 m).
TEST_F(NumberFormat, UnitsSystemFormats)
{
    SetNumberFormatUnits(0);
    EXPECT_EQ(S(kFormatLength1Dp.Format(12.345)), "12.3 m");
    EXPECT_EQ(S(kFormatApplicationRate.Format(100.0)), "100.0 L/ha");
    EXPECT_EQ(S(kFormatSpeed.Format(16.09344)), "16.1 kph");
    EXPECT_EQ(S(kFormatArea1Dp.Format(2.0)), "2.0 ha");

    SetNumberFormatUnits(1);
    // 12.345 / 0.3048 = 40.502 ft, and 0.502 * 12 = 6.02 inches.
    EXPECT_EQ(S(kFormatLength1Dp.Format(12.345)), "40' 6.0" + kInch);
    // 3.6576 m is exactly 12 international feet.
    EXPECT_EQ(S(kFormatLength3Dp.Format(3.6576)), "12' 0.00" + kInch);
    // One hundredth of an inch below 12 ft must stay below it, as two decimals can still show the
    // difference.
    EXPECT_EQ(S(kFormatLength3Dp.Format(3.6576 - 0.0254 * 0.01)), "11' 11.99" + kInch);
    // 100 L/ha = 100 * 0.404686 ha/acre / 3.785412 L/gal = 10.69 gal/a.
    EXPECT_EQ(S(kFormatApplicationRate.Format(100.0)), "10.69 gal/a");
    // 16.09344 km is exactly ten international miles.
    EXPECT_EQ(S(kFormatSpeed.Format(16.09344)), "10.0 mph");
    // 1 ha is 2.4710538 acres.
    EXPECT_EQ(S(kFormatArea1Dp.Format(1.0)), "2.5 a");
    EXPECT_EQ(S(kFormatArea6Sig.Format(100.0)), "247.1 a");
    // 2.54 cm is one inch.
    EXPECT_EQ(S(kFormatSmallLength.Format(2.54)), "1.00" + kInch);
    // 1 m^3 is 1.30795 cubic yards.
    EXPECT_EQ(S(kFormatVolume.Format(1.0)), "1.3 cy");
    // 100 kg/ha: 100 / 0.45359237 lb / 2.4710538 acres = 89.22 lbs/a.
    EXPECT_EQ(S(kFormatMassRate.Format(100.0)), "89.22 lbs/a");
    // 80 kS/ha: 80 / 2.4710538 = 32.37 kS/a.
    EXPECT_EQ(S(kFormatSeedRate.Format(80.0)), "32.37 kS/a");

    SetNumberFormatUnits(2);
    // The same 40.502 ft as above, now as decimal feet with no inches.
    EXPECT_EQ(S(kFormatLength1Dp.Format(12.345)), "40.5'");
    EXPECT_EQ(S(kFormatLength3Dp.Format(0.3048)), "1.000'");
}

TEST_F(NumberFormat, NullIsNotAvailableInEverySystem)
{
    // Systems 1 and 2 convert their input, so the null value has to be caught ahead of the
    // conversion to give n/a and not a number with a unit.
    for (int system : {0, 1, 2}) {
        SetNumberFormatUnits(system);
        EXPECT_EQ(S(kFormatLength1Dp.Format(kFPLNullDouble)), "n/a") << system;
        EXPECT_EQ(S(kFormatApplicationRate.Format(kFPLNullDouble)), "n/a") << system;
    }
}

TEST_F(NumberFormat, OutOfRangeSystemIsStoredAndUsesDecimalFeet)
{
    // 3 and -1 lie just outside the range 0 to 2 on either side. The setter does not clamp, so the
    // getter gives 3 back, and lengths then look as they do in system 2.
    SetNumberFormatUnits(3);
    EXPECT_EQ(GetNumberFormatUnits(), 3);
    EXPECT_EQ(S(kFormatLength1Dp.Format(12.345)), "40.5'");
    SetNumberFormatUnits(-1);
    EXPECT_EQ(S(kFormatLength1Dp.Format(12.345)), "40.5'");
}
