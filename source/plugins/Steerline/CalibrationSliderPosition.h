#ifndef PLUGINS_STEERLINE_CALIBRATIONSLIDERPOSITION_H
#define PLUGINS_STEERLINE_CALIBRATIONSLIDERPOSITION_H

// A slider or bar position from a value computed in double: held to the
// range before it becomes an int, so that an infinite quotient or a huge
// reading cannot overflow the conversion. A value that is not a number
// takes `fallback` (itself held to the range).

#include <cmath>

namespace CalibrationForm {

inline int ClampedPosition(double value, int lowest, int highest, int fallback)
{
    if (std::isnan(value))
        value = fallback;
    if (value <= lowest)
        return lowest;
    if (value >= highest)
        return highest;
    return static_cast<int>(value);
}

} // namespace CalibrationForm

#endif
