/*
 * Turns the touch panel's bytes into raw values and raw values into screen points.
 * DecodeTouchPacket unpacks one 4-byte packet; Parse loads the seven coefficients from text;
 * Transform applies them to a decoded pair. None of them keeps state beyond the calibration's own
 * fields, so the order of calls matters only in that Transform uses whatever the last Parse left.
 */
#include "core/GUI/TouchPacket.h"

#include <cctype>
#include <climits>
#include <cstdlib>

bool DecodeTouchPacket(const std::uint8_t bytes[4], STouchPacket& packet)
{
    const unsigned b0 = bytes[0];
    const unsigned b1 = bytes[1];
    const unsigned b2 = bytes[2];
    const unsigned b3 = bytes[3];
    if (!(b0 & 0x80u))
        return false;
    // With bytes C9 00 41 02 (hex), r1 is 512 from b0, 256 from bit 6 of b2, 4 from its low bits
    // and 2 from b3: 774. r2 gets only the 512 from b0.
    packet.r1 = static_cast<int>(((b0 & 0x07u) << 9) | (((b2 >> 6) & 1u) << 8) | ((b2 & 0x3Fu) << 2) | (b3 & 0x03u));
    packet.r2 = static_cast<int>((((b0 >> 3) & 0x07u) << 9) | (((b1 >> 6) & 1u) << 8) | ((b1 & 0x3Fu) << 2)
                                 | ((b3 >> 2) & 0x03u));
    packet.touched = (b0 & 0x40u) != 0;
    return true;
}

bool STouchCalibration::Parse(const std::string& text)
{
    long long values[7] = {};
    const char* p = text.c_str();
    const char* end = p + text.size();
    int found = 0;
    while (found < 7) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p >= end)
            break;
        const char* start = p;
        if (*p == '+' || *p == '-')
            ++p;
        const char* digits = p;
        long long v = 0;
        bool overflow = false;
        while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
            // Checked before multiplying, so v * 10 + 9 still fits. The remaining digits are still
            // consumed, to reach the end of the number.
            if (v > (LLONG_MAX - 9) / 10)
                overflow = true;
            else
                v = v * 10 + (*p - '0');
            ++p;
        }
        // A number must end at a blank or the end of the text, so "12.5" stops the parsing instead
        // of counting as 12.
        const bool endsWell = p >= end || std::isspace(static_cast<unsigned char>(*p));
        if (p == digits || !endsWell || overflow)
            break;
        if (*start == '-')
            v = -v;
        if (v < INT_MIN || v > INT_MAX)
            break;
        values[found++] = v;
    }
    if (found < 7) {
        *this = STouchCalibration();
        return false;
    }
    xa = static_cast<int>(values[0]);
    xb = static_cast<int>(values[1]);
    xc = static_cast<int>(values[2]);
    ya = static_cast<int>(values[3]);
    yb = static_cast<int>(values[4]);
    yc = static_cast<int>(values[5]);
    s = values[6] == 0 ? 1 : static_cast<int>(values[6]);
    calibrated = true;
    return true;
}

namespace {
int Hold(long long v)
{
    if (v < INT_MIN)
        return INT_MIN;
    if (v > INT_MAX)
        return INT_MAX;
    return static_cast<int>(v);
}
} // namespace

void STouchCalibration::Transform(int r1, int r2, int& x, int& y) const
{
    // Raw values are 12 bits wide.
    r1 = r1 < 0 ? 0 : (r1 > 4095 ? 4095 : r1);
    r2 = r2 < 0 ? 0 : (r2 > 4095 ? 4095 : r2);
    const long long divisor = s == 0 ? 1 : s;
    const long long nx = static_cast<long long>(xa) * r1 + static_cast<long long>(xb) * r2 + xc;
    const long long ny = static_cast<long long>(ya) * r1 + static_cast<long long>(yb) * r2 + yc;
    // The quotient can exceed an int, for example with a large xa and s = 1, so it is clamped
    // before narrowing.
    x = Hold(nx / divisor);
    y = Hold(ny / divisor);
}
