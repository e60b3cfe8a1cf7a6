#ifndef TESTS_LIBS_RECORDS_SWATHRECORDBUILDERS_H
#define TESTS_LIBS_RECORDS_SWATHRECORDBUILDERS_H

// Swath records of the guidance path library filled for the steering tests,
// and readers of the packets built from them.

#include "libs/fpl/guidance/FPLSwathTransfer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace SteeringTest {

using Bytes = std::vector<std::uint8_t>;

inline LLAPoint Point(double latitude, double longitude, double altitude = 10.0)
{
    return LLAPoint{latitude, longitude, altitude};
}

inline FPL_NewSwathData Swath(int number, int points = 2, int shape = eTransferShapeLine)
{
    FPL_NewSwathData s{};
    s.swathNumber = number;
    s.pointCount = points;
    s.shape = shape;
    s.firstPoint = Point(52.10, 5.20);
    s.lastPoint = Point(52.11, 5.21);
    return s;
}

// count points from startIndex, spaced along a line that starts at lat0, lon0.
inline FPL_NewSectionData Section(int swath, int swathPoints, int count, int startIndex, double lat0 = 52.10,
                                       double lon0 = 5.20)
{
    FPL_NewSectionData s{};
    s.swathNumber = swath;
    s.pointCount = swathPoints;
    s.sectionCount = count;
    s.startIndex = startIndex;
    for (int i = 0; i < count && i < kFPLSectionPoints; ++i)
        s.points[i] = Point(lat0 + 1e-4 * (startIndex + i), lon0 + 1e-4 * (startIndex + i));
    return s;
}

inline FPL_NewPivotData Pivot()
{
    FPL_NewPivotData p{};
    p.pointA = Point(52.0, 5.0, 1.0);
    p.directionPoint = Point(52.00001, 5.0, 2.0);
    p.centre = Point(52.001, 5.001, 3.0);
    p.radius = 120.5;
    p.value = 3;
    return p;
}

inline double DoubleAt(const Bytes& b, std::size_t at)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | b[at + static_cast<std::size_t>(i)];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The 16-bit sum of bytes 2 .. n-5 matches bytes n-4, n-3, and the length
// byte says n - 7.
inline bool FramedAndSummed(const std::uint8_t* p, std::size_t n)
{
    if (n < 9 || p[0] != 0x10 || p[n - 2] != 0x10 || p[n - 1] != 0x03 || p[n - 5] != static_cast<std::uint8_t>(n - 7))
        return false;
    unsigned sum = 0;
    for (std::size_t i = 2; i + 4 < n; ++i)
        sum += p[i];
    return p[n - 4] == ((sum >> 8) & 0xff) && p[n - 3] == (sum & 0xff);
}

} // namespace SteeringTest

#endif
