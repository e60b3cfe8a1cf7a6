// Tolerant comparison of doubles with the null value.

#include "utilities/AreEqual.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One comparison and the answer it must give. a and b are passed in the order listed, so a pair
// that must hold both ways takes two rows.
struct SCase {
    double a, b, tolerance;
    bool equal;
};

TEST(AreEqual, ToleranceAndNullRule)
{
    const double null = 1e308;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Null is decided before the tolerance. Two nulls are equal even at -5.0, and null against 5.0
    // stays unequal at an infinite tolerance, where a plain |a - b| < tolerance would say equal.
    const SCase cases[] = {
        {1.0, 1.005, 0.01, true},
        {1.005, 1.0, 0.01, true},
        {1.0, 1.02, 0.01, false},
        {1.02, 1.0, 0.01, false},
        {1.0, 1.0, 0.0, false},  // strict: a tolerance of 0 never gives equality
        {1.0, 1.0, -1.0, false},
        {1.0, 1.0, 1e-12, true},
        {0.0, 0.25, 0.25, false}, // the difference must be below the tolerance
        {-3.0, -3.1, 0.2, true},
        {null, null, 0.0, true},
        {null, null, -5.0, true},
        {null, 5.0, inf, false},
        {5.0, null, inf, false},
        {null, 9.9e307, 1e308, false},
        {nan, nan, 1.0, false},
        {nan, 1.0, 1e308, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b << " within " << c.tolerance);
        EXPECT_EQ(AreEqual(c.a, c.b, c.tolerance), c.equal);
    }
}

TEST(AreEqual, NullTestIsExact)
{
    EXPECT_TRUE(IsNullDouble(1e308));
    EXPECT_TRUE(IsNullDouble(kFPLNullDouble));
    EXPECT_FALSE(IsNullDouble(1e38));
    // 9.99e307 is only 0.1 percent from the null value, so a null test with even that much slack
    // fails here.
    EXPECT_FALSE(IsNullDouble(9.99e307));
    EXPECT_FALSE(IsNullDouble(-1e308));
    EXPECT_FALSE(IsNullDouble(0.0));
}

} // namespace
