/*
 * Turns C text into numbers, and converts dates and angles, with no state kept between calls. Both
 * parsers skip leading spaces, stop at the first character that does not fit and return what was
 * read up to there, so text without digits gives 0 rather than an error. IsReverseHeading builds
 * on NormaliseAngle, which brings the difference of two headings into one turn.
 */
#include "core/Field/Files/SG_MiscUtilities.h"

#include "utilities/ProgramLog.h"

#include <cmath>
#include <cstdint>

namespace SG_MiscUtilities {
namespace {

const double kNullDouble = 1e308;
const double kTwoPi = 6.283185307179586476925286766559;
const double kPi = 3.1415926535897932384626433832795;
// Exponent digits are read without limit; beyond this the result is 0 or
// infinite anyway, so the count stops growing.
const int kExponentLimit = 100000;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double ParseNumber(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = text;
    bool started = false;
    bool point = false;
    int sign = 1;
    std::uint32_t integer = 0, fraction = 0, divisor = 1;
    for (;; ++p) {
        const char c = *p;
        if (c == ' ') {
            if (started)
                break;
            continue;
        }
        // A sign counts only at the front; later it ends the number, so 5-3 reads as 5.
        if (c == '+' || c == '-') {
            if (started)
                break;
            sign = c == '-' ? -1 : 1;
            started = true;
            continue;
        }
        if (c == '.') {
            if (point)
                break;
            point = true;
            started = true;
            continue;
        }
        if (IsDigit(c)) {
            started = true;
            const std::uint32_t d = static_cast<std::uint32_t>(c - '0');
            if (!point) {
                integer = integer * 10u + d;
            } else {
                fraction = fraction * 10u + d;
                divisor *= 10u;
            }
            continue;
        }
        break;
    }
    // The fraction is unsigned and moves the value away from zero: -2.25 is -2.0 less 25 / 100.
    // The separate sign is what keeps -0.5 negative, as its integer part is 0.
    double value = static_cast<double>(integer) * sign;
    if (fraction != 0 && divisor != 0) {
        if (sign < 0)
            value -= static_cast<double>(fraction) / divisor;
        else
            value += static_cast<double>(fraction) / divisor;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        int expSign = 1;
        if (*p == '+' || *p == '-') {
            expSign = *p == '-' ? -1 : 1;
            ++p;
        }
        int exponent = 0;
        while (IsDigit(*p)) {
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        // Zero is left out because 0 times an infinite power would be NaN.
        if (exponent != 0 && value != 0.0)
            value *= Power(10.0, static_cast<double>(exponent * expSign));
    }
    return value;
}

int ParseHex(const char* text, const char** end)
{
    if (end)
        *end = text;
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool any = false;
    // Leading zeros count as digits, so 0 alone still moves end; 0x1F stops at the x and gives 0.
    while (*p == '0') {
        ++p;
        any = true;
    }
    std::uint32_t result = 0;
    for (;; ++p) {
        const char c = *p;
        std::uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            break;
        result = result * 16u + d;
        any = true;
    }
    if (end && any)
        *end = p;
    return static_cast<int>(result);
}

double SecondsSince1970(const QDateTime& RecentDateTime)
{
    PELVAN_ASSERT(RecentDateTime.isValid());
    if (!RecentDateTime.isValid())
        return 0.0;
    // Takes date and time as the object shows them, without a conversion to UTC; one day and 1.5
    // seconds gives 86401.5.
    const qint64 days = QDate(1970, 1, 1).daysTo(RecentDateTime.date());
    const int msecs = QTime(0, 0).msecsTo(RecentDateTime.time());
    return static_cast<double>(days) * 86400.0 + msecs / 1000.0;
}

void ExpandTwoDigitYear(int& date)
{
    // Expects a two-digit year at the end and must run only once per value: 150391 becomes
    // 15031991, and 150390 becomes 15032090.
    const int year = date % 100;
    const int dayMonth = date / 100;
    date = dayMonth * 10000 + (year <= 90 ? 2000 + year : 1900 + year);
}

double NormaliseAngle(double angle, double start)
{
    if (angle == kNullDouble || !std::isfinite(angle) || !std::isfinite(start))
        return angle;
    if (std::fabs(angle - start) > 64.0 * kTwoPi) {
        // Far out: one division instead of thousands of steps.
        double r = std::fmod(angle - start, kTwoPi);
        // fmod keeps the sign of its first operand, so a negative remainder is lifted by one turn.
        if (r < 0.0)
            r += kTwoPi;
        angle = start + r;
    }
    // Bounded: for magnitudes where 2 pi is lost in rounding the loops would
    // not move the angle.
    for (int i = 0; i < 200 && angle < start; ++i)
        angle += kTwoPi;
    for (int i = 0; i < 200 && angle >= start + kTwoPi; ++i)
        angle -= kTwoPi;
    return angle;
}

bool IsReverseHeading(double a, double b)
{
    if (a == kNullDouble || b == kNullDouble) {
        PELVAN_ASSERT(false);
        return false;
    }
    // Headings 0.1 and 6.2 differ by 6.1, above 3 pi / 2 (about 4.71), so they are not reversed;
    // exactly a quarter turn is not either.
    const double d = NormaliseAngle(b - a, 0.0);
    return d > kPi / 2.0 && d < 3.0 * kPi / 2.0;
}

} // namespace SG_MiscUtilities
