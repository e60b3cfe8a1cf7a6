/*
 * Checks turning doubles into text and text back into numbers, mostly through tables of inputs and
 * expected results. A formatter keeps its settings between calls, so one object can run a whole
 * table with only its precision changed. ParseDouble and ParseHex also report where reading
 * stopped, which the tests measure from the start of the text. The value 1e308 means "no number"
 * in both directions: it formats to empty text, and ParseDoubleOrNull returns it when there are no
 * digits.
 */
#include "core/Field/Files/SG_DoubleFormatter.h"
#include "core/Field/Files/SG_MiscUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace SG_MiscUtilities;

namespace {

// Leaves out the point position; tests that need it call Format directly.
std::string Fmt(const SG_DoubleFormatter& f, double v)
{
    return f.Format(v).toStdString();
}

struct FormatCase {
    double value;
    // The largest number of decimals; -1 sets no such limit, leaving only the cap of 15
    // significant digits.
    int precision;
    const char* expected;
};

} // namespace

// The formatter as the tables use it: (-1, 0, 1, no plus, rounding) with the
// precision set to the column's decimals.
TEST(DoubleFormatter, TableSettingsVectors)
{
    // Ties round away from zero, so 2.5 gives "3" and 0.5 gives "1" at precision 0. A negative
    // value that rounds to zero loses its sign, as -0.004 does at two decimals. Past 15
    // significant digits, integer places are filled with zeros.
    const FormatCase cases[] = {
        {2.0, 2, "2"},
        {2.256, 2, "2.26"},
        {-0.004, 2, "0"},
        {-0.006, 2, "-0.01"},
        {2.5, 0, "3"},
        {-7.4, 0, "-7"},
        {3.14159265, 4, "3.1416"},
        {1234.5678, -1, "1234.5678"},
        {1.0 / 3.0, -1, "0.333333333333333"},
        {1e20, -1, "100000000000000000000"},
        {123456789012345678.0, -1, "123456789012345000"},
        {0.001, 5, "0.001"},
        {0.0, 3, "0"},
        {-0.0, -1, "0"},
        {100.0, 2, "100"},
        {0.5, 0, "1"},
        {-2.675, 1, "-2.7"},
        {47.12345678, 8, "47.12345678"},
        {-93.5, 8, "-93.5"},
    };
    SG_DoubleFormatter f(-1, 0, 1, false, true);
    for (const FormatCase& c : cases) {
        f.SetPrecision(c.precision);
        EXPECT_EQ(c.expected, Fmt(f, c.value)) << c.value << " at precision " << c.precision;
    }
}

TEST(DoubleFormatter, NullAndNonFiniteGiveEmptyText)
{
    SG_DoubleFormatter f;
    // Starts at a value that is no valid answer here, so the -1 below proves that Format wrote it.
    int point = 7;
    EXPECT_TRUE(f.Format(1e308, &point).isEmpty());
    EXPECT_EQ(-1, point);
    EXPECT_TRUE(f.Format(std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_TRUE(f.Format(-std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_TRUE(f.Format(std::numeric_limits<double>::quiet_NaN()).isEmpty());
}

TEST(DoubleFormatter, NeverMoreThanFifteenSignificantDigits)
{
    SG_DoubleFormatter f(-1, 0, 1, false, false);
    const double values[] = {1.0 / 7.0, 98765.4321987654321, 2.0 / 3.0 * 1e10, 1234567890123456789.0, 3e-7 / 7};
    for (double v : values) {
        const std::string text = Fmt(f, v);
        // trailing integer zeros past the 15th digit are padding, not digits
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9')
                digits += c;
        // Zeros at both ends are left out of the count, since those in a text such as 0.00000004
        // only place the point.
        const std::size_t first = digits.find_first_not_of('0');
        const std::size_t last = digits.find_last_not_of('0');
        ASSERT_NE(std::string::npos, first) << text;
        EXPECT_LE(last - first + 1, 15u) << text;
        // Cutting a number after 15 significant digits changes it by less than one part in 1e14.
        EXPECT_NEAR(v, std::stod(text), std::fabs(v) * 1e-14) << text;
    }
}

TEST(DoubleFormatter, PaddingPlusSignAndPointPosition)
{
    // Three integer digits are asked for, so 5 becomes "+005": the padding goes between sign and
    // digits, and zero takes a plus too.
    SG_DoubleFormatter f(-1, -1, 3, true, true);
    EXPECT_EQ("+000", Fmt(f, 0.0));
    EXPECT_EQ("+005", Fmt(f, 5.0));
    EXPECT_EQ("-005.25", Fmt(f, -5.25));

    // A minimum of -1 decimals pads to the full precision, so 2.5 becomes "2.500" with its point
    // at index 1.
    SG_DoubleFormatter padded(3, -1, 1, false, true);
    int point = 0;
    EXPECT_EQ("2.500", padded.Format(2.5, &point).toStdString());
    EXPECT_EQ(1, point);
    EXPECT_EQ("-12.000", Fmt(padded, -12.0));

    SG_DoubleFormatter minFraction(4, 2, 1, false, true);
    EXPECT_EQ("7.00", Fmt(minFraction, 7.0));
    EXPECT_EQ("7.125", Fmt(minFraction, 7.125));

    // With no integer digits required, the zero before the point goes, but a lone "0" stays so
    // that the text is not empty.
    SG_DoubleFormatter noInteger(2, 0, 0, false, true);
    EXPECT_EQ(".5", Fmt(noInteger, 0.5));
    EXPECT_EQ("0", Fmt(noInteger, 0.0));
    SG_DoubleFormatter noIntegerPlus(2, 0, 0, true, true);
    EXPECT_EQ("+0", Fmt(noIntegerPlus, 0.001));
}

TEST(DoubleFormatter, OutOfRangeSettingsFallBack)
{
    // Settings below their range are replaced by a fallback: -5 decimals become -1, and -2 integer
    // digits become 1.
    SG_DoubleFormatter f;
    f.SetPrecision(-5);
    EXPECT_EQ(-1, f.GetPrecision());
    f.SetMinIntegerDigits(-2);
    EXPECT_EQ(1, f.GetMinIntegerDigits());
    f.SetMinFractionDigits(-3);
    EXPECT_EQ(0, f.GetMinFractionDigits());
    // extreme values stay inside the text buffer
    SG_DoubleFormatter wide(-1, 100000, 100000, true, true);
    const QString huge = wide.Format(1.7e308);
    EXPECT_LE(huge.size(), SG_DoubleFormatter::kMaxText);
    EXPECT_LE(wide.Format(4.9e-324).size(), SG_DoubleFormatter::kMaxText);
}

TEST(ParseDouble, VectorsAndEnds)
{
    struct Case {
        const char* text;
        double value;
        int end; // characters consumed
    };
    // An exponent letter, E or D, counts only when digits follow, so "7e" and "2d" end after one
    // character. Skipped blanks count towards the end, while a point after digits is consumed, as
    // in "5.".
    const Case cases[] = {
        {"  12.5xyz", 12.5, 6},
        {"5.", 5.0, 2},
        {"1.5D-2", 0.015, 6},
        {"7e", 7.0, 1},
        {"-3.25e+2,", -325.0, 8},
        {"+0.125", 0.125, 6},
        {"\t\n 42", 42.0, 5},
        {"1E3", 1000.0, 3},
        {"2d", 2.0, 1},
        {".5", 0.5, 2},
        {"0.1234567891234", 0.1234567891234, 15},
        {"12345678901234567890", 12345678901234567890.0, 20},
        {"1.00000000000000000000001", 1.0, 25},
    };
    for (const Case& c : cases) {
        const char* end = nullptr;
        const double v = ParseDouble(c.text, &end);
        EXPECT_DOUBLE_EQ(c.value, v) << c.text;
        EXPECT_EQ(c.end, end - c.text) << c.text;
    }
}

TEST(ParseDouble, NoDigitsReadsNothing)
{
    const char* texts[] = {"", "   ", "abc", "-", "+", ".", "-.", "e5", "  x1"};
    for (const char* t : texts) {
        // A bogus address, so the comparison with t proves that end was set. It must go back to
        // the very start, before any blanks or sign, which is how a caller tells a failed read
        // from a real zero.
        const char* end = reinterpret_cast<const char*>(1);
        EXPECT_EQ(0.0, ParseDouble(t, &end)) << t;
        EXPECT_EQ(t, end) << t;
        EXPECT_EQ(1e308, ParseDoubleOrNull(t)) << t;
    }
    EXPECT_EQ(0.0, ParseDouble(nullptr));
    EXPECT_DOUBLE_EQ(-2.5, ParseDoubleOrNull(" -2.5 "));
}

TEST(ParseDouble, HugeExponentsStayDefined)
{
    // These exponents are too large for a 32-bit integer. A zero must stay 0 here, although zero
    // times an infinite power of ten would be NaN.
    EXPECT_EQ(0.0, ParseDouble("0e99999999999999999999"));
    EXPECT_TRUE(std::isinf(ParseDouble("1e99999999999999")));
    EXPECT_EQ(0.0, ParseDouble("1e-99999999999999"));
}

TEST(ParseNumber, Vectors)
{
    EXPECT_DOUBLE_EQ(-1.5, ParseNumber("-1.5"));
    EXPECT_DOUBLE_EQ(2.0, ParseNumber(" 2"));
    // Reading stops at the first character that cannot continue the number, so "1 2" gives 1 and
    // "3-4" gives 3. Text without digits gives 0.
    EXPECT_DOUBLE_EQ(1.0, ParseNumber("1 2"));
    EXPECT_DOUBLE_EQ(12.25, ParseNumber("12.25,7"));
    EXPECT_DOUBLE_EQ(1.5, ParseNumber("1.5.3"));
    EXPECT_DOUBLE_EQ(250.0, ParseNumber("2.5e2"));
    EXPECT_DOUBLE_EQ(-0.025, ParseNumber("-2.5E-2"));
    EXPECT_DOUBLE_EQ(3.0, ParseNumber("3-4"));
    EXPECT_EQ(0.0, ParseNumber("abc"));
    EXPECT_EQ(0.0, ParseNumber(""));
}

TEST(ParseHex, DigitsZerosAndEnd)
{
    const char* end = nullptr;
    const char* t1 = "  00ff7Gz";
    EXPECT_EQ(0xff7, ParseHex(t1, &end));
    // Two blanks and the five digits 00ff7 are consumed; G is no hex digit and ends the read.
    // Leading zeros count as digits, so "000" moves the end by 3, while " xyz" leaves it at the
    // start.
    EXPECT_EQ(7, end - t1);
    const char* t2 = "000";
    EXPECT_EQ(0, ParseHex(t2, &end));
    EXPECT_EQ(3, end - t2);
    const char* t3 = " xyz";
    EXPECT_EQ(0, ParseHex(t3, &end));
    EXPECT_EQ(t3, end);
    EXPECT_EQ(0xABCDEF, ParseHex("aBcDeF"));
}

TEST(Powers, IntegerPowerAndPower)
{
    EXPECT_DOUBLE_EQ(0.01, IntegerPower(10, -2));
    // Zero to a negative power gives this large finite number instead of infinity, and it differs
    // from the null value 1e308.
    EXPECT_EQ(9.999999e300, IntegerPower(0, -3));
    EXPECT_EQ(1.0, IntegerPower(0, 0));
    EXPECT_EQ(-8.0, IntegerPower(-2, 3));
    EXPECT_NEAR(1e12, IntegerPower(10, 12), 1e-2);
    EXPECT_NEAR(1e-9, IntegerPower(10, -9), 1e-22);
    EXPECT_EQ(1.0, Power(0.0, 0.0));
    EXPECT_EQ(0.0, Power(0.0, 3.0));
    EXPECT_NEAR(8.0, Power(2.0, 3.0), 1e-12);
}
