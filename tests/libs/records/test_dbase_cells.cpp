// The bytes of dBase cells as the record tables write them, against the
// cells written out by hand, and the cells' bytes read back into values.

#include "libs/records/DbaseCells.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace DbaseRecords;

namespace {

// Each test feeds a table of cases to the cell functions and compares the result code, the exact
// cell bytes and, for writers, the guard bytes around the cell. Writers put a value into a Record
// of the column's width; readers get either those bytes back or literals with their own width,
// since a cell has no terminator. The number kNull ties both directions together: written, it
// leaves a blank cell, and GetDouble returns it for a cell that holds no number. Cases share no
// state, as each builds its own Record and text buffer.
const double kNull = 1e308;

// A cell inside a record: guard bytes on both sides must survive every write.
struct Record {
    // One guard byte goes on each side, so a width of 8 gives ten bytes. The 'X' fill also covers
    // the cell itself, which lets a test prove that a refused write touched nothing.
    explicit Record(int width) : bytes(static_cast<std::size_t>(width) + 2, 'X') {}
    // The byte after the cell is a guard and no NUL, so the functions under test depend on the
    // width passed with this pointer.
    char* Cell() { return &bytes[1]; }
    std::string CellText() const { return bytes.substr(1, bytes.size() - 2); }
    bool GuardsIntact() const { return bytes.front() == 'X' && bytes.back() == 'X'; }
    std::string bytes;
};

// A value into a numeric column of width and decimals, and the cell it gives.
struct NumberCase {
    // The cell must be spelled out to exactly width characters, padding included, because it is
    // compared with the whole cell.
    int width, decimals;
    double value;
    const char* cell;
    ECellResult result;
};

std::string Stars(int width)
{
    // Parentheses pick the constructor taking a count and a character; braces would ask for a list
    // of characters.
    return std::string(static_cast<std::size_t>(width), '*');
}

std::string Spaces(int width)
{
    return std::string(static_cast<std::size_t>(width), ' ');
}

} // namespace

TEST(DbaseCells, NumbersIntoNumericCells)
{
    // Rounding comes first, then trailing zeros go, and only then is the width judged: 999.96 at
    // one decimal becomes 1000.0, is trimmed to 1000 and fits a width of 4. Values such as 0.125,
    // 2.5 and 1.0625 are exact in binary, so they are true ties; rounding half to even would give
    // 0.12, 2 and 1.062 and fail here.
    const NumberCase cases[] = {
        {8, 2, 2.0, "       2", eCellWritten},       // no trailing zeros, no point
        {8, 2, 2.256, "    2.26", eCellWritten},
        {8, 2, 2.25, "    2.25", eCellWritten},
        {8, 2, 0.125, "    0.13", eCellWritten},     // a binary half rounds away from zero
        {8, 2, -0.125, "   -0.13", eCellWritten},
        {8, 0, 2.5, "       3", eCellWritten},
        {8, 0, -2.5, "      -3", eCellWritten},
        {8, 3, 1.0625, "   1.063", eCellWritten},
        {8, 2, 0.994, "    0.99", eCellWritten},
        {8, 2, 0.996, "       1", eCellWritten},     // rounding carries into the whole part
        {8, 2, -0.006, "   -0.01", eCellWritten},
        {8, 2, -0.004, "       0", eCellWritten},    // never a negative zero
        {8, 2, -0.0, "       0", eCellWritten},
        {8, 2, 0.0, "       0", eCellWritten},
        {8, 2, -1234.5, " -1234.5", eCellWritten},
        {8, 2, 12345.67, "12345.67", eCellWritten},  // exactly the width
        {8, 2, -12345.67, "********", eCellTooWide}, // the sign makes it 9
        {8, 2, 123456789.0, "********", eCellTooWide},
        {4, 1, 99.9, "99.9", eCellWritten},
        {4, 1, -99.9, "****", eCellTooWide},
        {4, 1, 999.04, " 999", eCellWritten},
        {4, 1, 999.96, "1000", eCellWritten},        // 1000.0 at one decimal
        {4, 1, 9999.96, "****", eCellTooWide},       // rounds to five digits
        {4, 1, 123.45, "****", eCellTooWide},        // never cut to "123."
        {10, 0, 9999999999.4, "9999999999", eCellWritten},
        {10, 0, 9999999999.5, "**********", eCellTooWide},
        {12, 4, 0.00005, "      0.0001", eCellWritten},
        {12, 4, 0.00004, "           0", eCellWritten},
        {12, 4, -47.12346, "    -47.1235", eCellWritten},
        {20, 6, 123456789.123456, "    123456789.123456", eCellWritten}, // 15 significant digits
        {20, 2, 1e19, "10000000000000000000", eCellWritten},
        {3, 0, 3.25, "  3", eCellWritten},           // a number in a character column
        {3, 0, 1234.0, "***", eCellTooWide},
        {8, 2, kNull, "        ", eCellBlank},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in N " << c.width << "." << c.decimals);
        // A std::string compares by content and offers the search used below to strip the padding.
        const std::string expected = c.cell;
        Record record(c.width);
        char text[kNumberTextSize];
        EXPECT_EQ(c.result, PutDouble(record.Cell(), c.width, c.decimals, c.value, text));
        EXPECT_EQ(expected, record.CellText());
        EXPECT_TRUE(record.GuardsIntact());
        // The text is the number without its padding, "2.26" for the cell "    2.26". Other
        // results must stay out of this check: an overflow's text differs from its stars, and in a
        // blank cell the search finds nothing, so substr would throw.
        if (c.result == eCellWritten) {
            EXPECT_EQ(expected.substr(expected.find_first_not_of(' ')), text);
        }
    }
}

// The text of an overflow stays whole for the caller's log line.
TEST(DbaseCells, TooWideKeepsTheTextForTheLog)
{
    Record record(4);
    char text[kNumberTextSize];
    // At one decimal 123.45 needs the five characters "123.5", one more than the cell has. The
    // text is therefore the rounded number, not the value as passed in.
    ASSERT_EQ(eCellTooWide, PutDouble(record.Cell(), 4, 1, 123.45, text));
    EXPECT_STREQ("123.5", text);
    ASSERT_EQ(eCellTooWide, PutInt(record.Cell(), 4, -12345, text));
    EXPECT_STREQ("-12345", text);
    // Stars go to the cell alone, while the text buffer still holds the digits.
    EXPECT_EQ("****", record.CellText());
}

// 1, 10, 100 ... fill a cell of their own width exactly and overflow one
// narrower; so do the negatives with one digit fewer.
TEST(DbaseCells, WidthsOneToTwenty)
{
    // Powers of ten up to 10^22 are exact in a double, so the repeated multiplication gathers no
    // error and the values read back can be compared with EXPECT_EQ.
    double power = 1.0; // 10^(w - 1)
    for (int w = 1; w <= 20; ++w, power *= 10.0) {
        SCOPED_TRACE(testing::Message() << "width " << w);
        const std::string positive = "1" + std::string(static_cast<std::size_t>(w - 1), '0');
        char text[kNumberTextSize];
        Record exact(w);
        EXPECT_EQ(eCellWritten, PutDouble(exact.Cell(), w, 0, power, text));
        EXPECT_EQ(positive, exact.CellText());
        EXPECT_TRUE(exact.GuardsIntact());
        EXPECT_EQ(power, GetDouble(exact.Cell(), w));

        // With w = 3 the value 100 has the form 100.00 at two decimals, six characters for a cell
        // of four. It fits as " 100" only because the zeros and the point are dropped before the
        // width is judged.
        Record wider(w + 1);
        EXPECT_EQ(eCellWritten, PutDouble(wider.Cell(), w + 1, 2, power, text));
        EXPECT_EQ(" " + positive, wider.CellText());

        // Width 1 is left out: the narrower cell would have no bytes, and -power / 10 would be
        // -0.1 instead of a whole number.
        if (w > 1) {
            Record narrow(w - 1);
            EXPECT_EQ(eCellTooWide, PutDouble(narrow.Cell(), w - 1, 0, power, text));
            EXPECT_EQ(Stars(w - 1), narrow.CellText());
            EXPECT_TRUE(narrow.GuardsIntact());
            EXPECT_EQ(kNull, GetDouble(narrow.Cell(), w - 1));

            // The sign takes the place of one digit: for w = 3 the value is -10, and "-10" fills
            // the cell.
            Record negative(w);
            EXPECT_EQ(eCellWritten, PutDouble(negative.Cell(), w, 3, -power / 10.0, text));
            EXPECT_EQ("-" + positive.substr(0, static_cast<std::size_t>(w - 1)), negative.CellText());
            EXPECT_EQ(-power / 10.0, GetDouble(negative.Cell(), w));
        }
        if (w <= 10) {
            // integers: the largest of w digits fits, one more does not
            const int nines = static_cast<int>(power * 10.0 - 1.0 + 0.5);
            Record integer(w);
            EXPECT_EQ(eCellWritten, PutInt(integer.Cell(), w, w == 10 ? INT_MAX : nines, text));
            EXPECT_EQ(w == 10 ? std::string("2147483647") : std::string(static_cast<std::size_t>(w), '9'),
                      integer.CellText());
            EXPECT_EQ(w == 10 ? INT_MAX : nines, GetInt(integer.Cell(), w));
            // For w = 3 this writes 1000 over the 999 already in the cell, so the stars must
            // replace every old digit. At width 10 no int has a digit more to try.
            if (w < 10) {
                EXPECT_EQ(eCellTooWide, PutInt(integer.Cell(), w, nines + 1, text));
                EXPECT_EQ(Stars(w), integer.CellText());
                // GetInt has no null value of its own. Stars and blanks give 0, so a caller that
                // must tell them from a real zero needs GetDouble, which returns kNull.
                EXPECT_EQ(0, GetInt(integer.Cell(), w)) << "stars hold no number";
            }
        }
    }
}

TEST(DbaseCells, IntegersIntoNumericCells)
{
    // The minus sign counts towards the width, so -999 fills four places and -1 does not fit one.
    // INT_MIN needs eleven, and its magnitude exceeds INT_MAX, so a writer that negated the value
    // to get its digits would overflow.
    const struct {
        int width, value;
        const char* cell;
        ECellResult result;
    } cases[] = {
        {4, -42, " -42", eCellWritten},
        {4, -999, "-999", eCellWritten},
        {4, 12345, "****", eCellTooWide},
        {1, 0, "0", eCellWritten},
        {1, -1, "*", eCellTooWide},
        {10, INT_MIN, "**********", eCellTooWide},
        {11, INT_MIN, "-2147483648", eCellWritten},
        {10, -999999999, "-999999999", eCellWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Record record(c.width);
        char text[kNumberTextSize];
        EXPECT_EQ(c.result, PutInt(record.Cell(), c.width, c.value, text));
        EXPECT_EQ(c.cell, record.CellText());
        EXPECT_TRUE(record.GuardsIntact());
    }
}

// NaN and infinities are no number: refused, the cell left blank (as the
// null value leaves it), whatever it held before; never "nan" or "inf".
TEST(DbaseCells, NotFiniteValuesAreRefused)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double v : values) {
        for (const bool fitted : {false, true}) {
            SCOPED_TRACE(testing::Message() << v << (fitted ? " fitted" : ""));
            Record record(6);
            // Old digits make a skipped write visible: an untouched cell would read back as
            // 123456.
            std::memcpy(record.Cell(), "123456", 6);
            char text[kNumberTextSize];
            // The buffer starts with other text so that the check for "" proves the writer cleared
            // it.
            std::strcpy(text, "junk");
            const ECellResult result = fitted ? PutDoubleFitted(record.Cell(), 6, 2, v, text)
                                              : PutDouble(record.Cell(), 6, 2, v, text);
            EXPECT_EQ(eCellNotFinite, result);
            EXPECT_EQ(Spaces(6), record.CellText());
            EXPECT_TRUE(record.GuardsIntact());
            EXPECT_STREQ("", text);
            // Once stored, a refused value looks the same as a null. Only the result code of the
            // write tells them apart.
            EXPECT_EQ(kNull, GetDouble(record.Cell(), 6));
        }
    }
}

// Totals give up decimals before the figure.
TEST(DbaseCells, FittedNumbersKeepTheDecimalsThatFit)
{
    // Decimals are dropped only as far as the width demands. 12345.678 takes nine characters at
    // three decimals and eight at two, giving "12345.68"; 1234567.4 has room for none. If the
    // whole number is still too long, as when 99999999.5 rounds to 100000000, the cell gets stars
    // like any other overflow.
    const NumberCase cases[] = {
        {8, 3, 456.25, "  456.25", eCellWritten},
        {8, 3, 9999.999, "9999.999", eCellWritten},
        {8, 3, 12345.678, "12345.68", eCellWritten},
        {8, 3, -1234.5678, "-1234.57", eCellWritten},
        {8, 3, 1234567.4, " 1234567", eCellWritten},
        {8, 3, 1234567.5, " 1234568", eCellWritten},
        {8, 3, 99999999.0, "99999999", eCellWritten},
        {8, 3, 99999999.5, "********", eCellTooWide}, // rounds to nine digits
        {8, 3, 123456789.0, "********", eCellTooWide},
        {8, 3, -9999999.0, "-9999999", eCellWritten},
        {8, 3, -99999999.0, "********", eCellTooWide},
        {8, 3, kNull, "        ", eCellBlank},
        {5, 0, 12.5, "   13", eCellWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Record record(c.width);
        char text[kNumberTextSize];
        EXPECT_EQ(c.result, PutDoubleFitted(record.Cell(), c.width, c.decimals, c.value, text));
        EXPECT_EQ(c.cell, record.CellText());
        EXPECT_TRUE(record.GuardsIntact());
    }
    Record record(8);
    char text[kNumberTextSize];
    // Here the reported text has lost its decimals too, unlike that of PutDouble, which keeps the
    // column's decimals in an overflow.
    ASSERT_EQ(eCellTooWide, PutDoubleFitted(record.Cell(), 8, 3, 123456789.25, text));
    EXPECT_STREQ("123456789", text) << "the text of the overflow without decimals";
}

// What a table reads back is what was written, to half a unit of the
// column's last decimal.
TEST(DbaseCells, NumbersRoundTrip)
{
    const double values[] = {0.0, 1.0, -1.0, 0.5, 3.14159265, -2.71828, 12.345, 99.99, 1234.5678, -0.0049, 7e-5};
    for (int width = 4; width <= 20; width += 4) {
        // Stopping at width - 2 decimals leaves room for one digit and the point: a width of 4
        // allows two decimals, as in "0.07".
        for (int decimals = 0; decimals <= 6 && decimals < width - 1; ++decimals) {
            for (const double v : values) {
                SCOPED_TRACE(testing::Message() << v << " in N " << width << "." << decimals);
                Record record(width);
                char text[kNumberTextSize];
                // Some pairs cannot fit, such as 1234.5678 at one decimal in four places. The
                // values include no null and nothing infinite, so an overflow is the only other
                // outcome and the cell must hold stars.
                if (PutDouble(record.Cell(), width, decimals, v, text) != eCellWritten) {
                    EXPECT_EQ(Stars(width), record.CellText());
                    continue;
                }
                // At two decimals 3.14159265 reads back as 3.14, inside the allowed 0.005. The
                // extra 1e-12 absorbs binary error when a value lies on the half unit itself, as
                // 12.345 nearly does.
                EXPECT_NEAR(v, GetDouble(record.Cell(), width), 0.5 * std::pow(10.0, -decimals) + 1e-12);
            }
        }
    }
}

TEST(DbaseCells, NumbersReadBack)
{
    // The two readers differ on the same bytes. GetDouble applies an exponent, marked by e or D,
    // while GetInt stops at the point, so "1.5e3" gives 1500 and 1. GetInt also clamps to the int
    // range. The literal with the NUL is split in two because "\045" would be read as one octal
    // escape.
    const struct {
        const char* bytes;
        int width;
        double number;
        int integer;
    } cases[] = {
        {"    2.26", 8, 2.26, 2},
        {"   -0.01", 8, -0.01, 0},
        {" -0.01  ", 8, -0.01, 0},       // padded on both sides
        {"-42     ", 8, -42.0, -42},
        {"+7", 2, 7.0, 7},
        {"        ", 8, kNull, 0},       // blank
        {"", 0, kNull, 0},
        {"********", 8, kNull, 0},       // an overflow holds no number
        {"  abc   ", 8, kNull, 0},       // garbled
        {"12ab", 4, 12.0, 12},           // the number at its start
        {"1.5e3   ", 8, 1500.0, 1},
        {"2.5D2", 5, 250.0, 2},
        {"12.7", 4, 12.7, 12},
        {"1234567", 4, 1234.0, 1234},    // never runs into the next column
        {"12\0" "45", 5, 12.0, 12},      // a NUL ends the cell's text
        {"99999999999", 11, 99999999999.0, INT_MAX},
        {"-99999999999", 12, -99999999999.0, INT_MIN},
        {"\t 5", 3, 5.0, 5},
    };
    for (const auto& c : cases) {
        // Building the trace from the width shows what the reader may see, including bytes after a
        // NUL and leaving out those past the cell.
        SCOPED_TRACE(std::string(c.bytes, static_cast<std::size_t>(c.width)));
        const double number = GetDouble(c.bytes, c.width);
        // The null marker must match exactly; EXPECT_DOUBLE_EQ would also accept its closest
        // neighbours.
        if (c.number == kNull)
            EXPECT_EQ(kNull, number);
        else
            EXPECT_DOUBLE_EQ(c.number, number);
        EXPECT_EQ(c.integer, GetInt(c.bytes, c.width));
    }
}

TEST(DbaseCells, TextIsCutPaddedAndTrimmed)
{
    // Length counts the text's bytes and width the cell's. Text that is too long loses its end, so
    // 19 bytes in a cell of 7 leave "far too". A null pointer with length 0 gives a blank cell.
    const struct {
        const char* text;
        int length;
        int width;
        bool rightAlign;
        const char* cell;
    } cases[] = {
        {"far too long for it", 19, 7, false, "far too"},
        {"  lead", 6, 8, false, "  lead  "}, // leading spaces stay
        {"abc", 3, 5, true, "  abc"},
        {"", 0, 4, false, "    "},
        {nullptr, 0, 3, false, "   "},
        {"Ma\xefs", 4, 6, false, "Ma\xefs  "}, // bytes as given: the encoding is the caller's
        {"x", 1, 1, false, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        Record record(c.width);
        PutText(record.Cell(), c.width, c.text, c.length, c.rightAlign);
        EXPECT_EQ(c.cell, record.CellText());
        EXPECT_TRUE(record.GuardsIntact());
    }

    const char padded[] = "  lead  ";
    // Trimming takes trailing spaces only: two leading spaces and four letters make 6.
    EXPECT_EQ(6, TextLength(padded, 8, true));
    EXPECT_EQ(8, TextLength(padded, 8, false));
    EXPECT_EQ(0, TextLength("     ", 5, true));
    EXPECT_EQ(2, TextLength("ab\0cd", 5, false)) << "a NUL ends the text";
    EXPECT_EQ(3, TextLength("abcdef", 3, false)) << "never past the cell";
}

TEST(DbaseCells, DatesBothWays)
{
    // Years run from 1 to 9999, since the cell has four digits for them, and short numbers are
    // padded with zeros. February 29 follows the century rule: 2000 divides by 400 and is a leap
    // year, 1900 does not. An impossible date is stored as blank.
    const struct {
        SDate date;
        const char* cell;
    } written[] = {
        {{2008, 9, 17}, "20080917"}, {{5, 1, 1}, "00050101"},   {{9999, 12, 31}, "99991231"},
        {{2024, 2, 29}, "20240229"}, {{2000, 2, 29}, "20000229"}, {{2023, 2, 29}, "        "},
        {{1900, 2, 29}, "        "}, {{2008, 4, 31}, "        "}, {{2008, 13, 1}, "        "},
        {{2008, 0, 1}, "        "},  {{2008, 1, 0}, "        "},  {{0, 1, 1}, "        "},
        {{10000, 1, 1}, "        "}, {{-5, 1, 1}, "        "},
    };
    for (const auto& w : written) {
        SCOPED_TRACE(w.cell);
        Record record(8);
        // True says that the cell had the right width, not that a date was stored: it also comes
        // back for February 30-like input that leaves the cell blank.
        EXPECT_TRUE(PutDate(record.Cell(), 8, &w.date));
        EXPECT_EQ(w.cell, record.CellText());
        EXPECT_TRUE(record.GuardsIntact());
        SDate back = {-1, -1, -1};
        // Reading succeeds on a blank cell as well, so a caller has to ask IsValidDate before
        // using the numbers.
        ASSERT_TRUE(GetDate(record.Cell(), 8, back));
        if (w.cell[0] != ' ') {
            EXPECT_EQ(w.date.year, back.year);
            EXPECT_EQ(w.date.month, back.month);
            EXPECT_EQ(w.date.day, back.day);
        } else {
            EXPECT_FALSE(IsValidDate(back)) << "a blank date reads as no date";
        }
    }

    Record unknown(8);
    EXPECT_TRUE(PutDate(unknown.Cell(), 8, nullptr));
    EXPECT_EQ(Spaces(8), unknown.CellText());

    // Only a cell of 8 holds a date; others are left as they are.
    Record wide(10);
    const SDate day = {2008, 1, 2};
    EXPECT_FALSE(PutDate(wide.Cell(), 10, &day));
    // The fill from the constructor is still there, so the refusal came before any byte was
    // written.
    EXPECT_EQ(std::string(10, 'X'), wide.CellText());
    SDate back = {1, 1, 1};
    EXPECT_FALSE(GetDate("2008010200", 10, back));

    // A garbled cell gives numbers that are no date, never a crash.
    ASSERT_TRUE(GetDate("2008AB99", 8, back));
    EXPECT_EQ(2008, back.year);
    EXPECT_FALSE(IsValidDate(back));
    // The year is taken from the first four bytes, " 200", so the shifted text gives 200 and not
    // 2008.
    ASSERT_TRUE(GetDate(" 2008 1 2", 8, back)); // each number from its fixed place
    EXPECT_EQ(200, back.year);
}

TEST(DbaseCells, TimesOfDayWritten)
{
    // On the twelve-hour clock 0 becomes 12am, 12 stays 12pm and 19 becomes 07pm. Milliseconds
    // that are not asked for are cut, not rounded, so 11:59:59.999 stays 11:59:59; when shown,
    // they stand before the suffix. A field out of range, including second 60, gives an empty
    // text.
    const struct {
        STime time;
        bool twelveHour, milliseconds;
        const char* text;
    } cases[] = {
        {{14, 5, 9, 0}, true, false, "02:05:09pm"},  {{0, 30, 15, 0}, true, false, "12:30:15am"},
        {{12, 0, 0, 0}, true, false, "12:00:00pm"},  {{11, 59, 59, 999}, true, false, "11:59:59am"},
        {{19, 5, 9, 0}, true, false, "07:05:09pm"},  {{14, 5, 9, 456}, false, true, "14:05:09.456"},
        {{9, 1, 2, 3}, false, false, "09:01:02"},    {{9, 1, 2, 3}, true, true, "09:01:02.003am"},
        {{24, 0, 0, 0}, false, false, ""},           {{10, 60, 0, 0}, false, false, ""},
        {{10, 0, 60, 0}, false, false, ""},          {{10, 0, 0, 1000}, false, true, ""},
        {{-1, 0, 0, 0}, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char text[kTimeTextSize];
        // The returned length leaves out the terminating NUL and is 0 for a refused time.
        const int length = FormatTime(c.time, c.twelveHour, c.milliseconds, text);
        EXPECT_EQ(static_cast<int>(std::strlen(c.text)), length);
        EXPECT_STREQ(c.text, text);
    }
}

TEST(DbaseCells, TimesOfDayRead)
{
    // Blank means that three numbers could not be found, as in "12:30"; bad means they were found
    // but make no time of day. A pm adds 12 to hours other than 12, so "13:00:00pm" comes to 25
    // and is bad, while 12 with am becomes 0.
    const struct {
        const char* cell;
        ETimeRead result;
        STime time; // when read
    } cases[] = {
        {"12:30:15am    ", eTimeRead, {0, 30, 15, 0}},
        {"12:30:15pm", eTimeRead, {12, 30, 15, 0}},
        {"01:02:03.25PM", eTimeRead, {13, 2, 3, 250}},
        {"07:05:09pm", eTimeRead, {19, 5, 9, 0}},
        {"11:59:59AM", eTimeRead, {11, 59, 59, 0}},
        {"12:00:00AM", eTimeRead, {0, 0, 0, 0}},   // either case
        {"12:00:00Pm", eTimeRead, {12, 0, 0, 0}},
        {"23:15:00      ", eTimeRead, {23, 15, 0, 0}},
        {" 7:5:9 pm", eTimeRead, {19, 5, 9, 0}},
        // milliseconds are cut in single precision: 9.4f - 9 is 0.39999...
        {"14:05:09.4", eTimeRead, {14, 5, 9, 399}},
        {"10:00:00xx", eTimeRead, {10, 0, 0, 0}}, // an unknown suffix is no suffix
        {"13:00:00pm", eTimeBad, {}},
        {"24:00:00", eTimeBad, {}},
        {"10:60:00", eTimeBad, {}},
        {"10:00:60", eTimeBad, {}},
        {"-1:00:00", eTimeBad, {}},
        {"", eTimeBlank, {}},
        {"              ", eTimeBlank, {}},
        {"12:30", eTimeBlank, {}},
        {"garbage", eTimeBlank, {}},
        {"12:xx:00", eTimeBlank, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        // Sixes differ from the zeros of an empty time, so a reader that cleared its output before
        // failing would be noticed.
        STime t = {6, 6, 6, 6};
        EXPECT_EQ(c.result, GetTime(c.cell, static_cast<int>(std::strlen(c.cell)), t));
        if (c.result == eTimeRead) {
            EXPECT_EQ(c.time.hour, t.hour);
            EXPECT_EQ(c.time.minute, t.minute);
            EXPECT_EQ(c.time.second, t.second);
            EXPECT_EQ(c.time.msec, t.msec);
        } else {
            EXPECT_EQ(6, t.hour) << "nothing read leaves the time as it was";
        }
    }
    // the cell's bytes only, up to a NUL
    STime t = {0, 0, 0, 0};
    // Five bytes show only "10:20", so the seconds that follow in memory must not be used.
    EXPECT_EQ(eTimeBlank, GetTime("10:20:30", 5, t));
    // The NUL hides the suffix although the width covers it; had the pm counted, the hour would be
    // 22.
    EXPECT_EQ(eTimeRead, GetTime("10:20:30\0pm", 11, t));
    EXPECT_EQ(10, t.hour);
}
