#ifndef UTILITIES_AREEQUAL_H
#define UTILITIES_AREEQUAL_H

// Equality of two doubles within a tolerance, the one comparison the whole
// system uses. The null value kFPLNullDouble (an unset coordinate or
// measurement) equals only another null value.

#include "utilities/NullValue.h"

// The value is the null value (exactly).
inline bool IsNullDouble(double value)
{
    return value == kFPLNullDouble;
}

// True when |a - b| < tolerance (strictly: a tolerance of 0 or less never
// gives equality), or when both are null; a null and a non-null value are
// never equal. A not-a-number is equal to nothing.
inline bool AreEqual(double a, double b, double tolerance)
{
    const bool nullA = IsNullDouble(a);
    const bool nullB = IsNullDouble(b);
    if (nullA || nullB)
        return nullA && nullB;
    return a >= b ? (a - b) < tolerance : (b - a) < tolerance;
}

#endif
