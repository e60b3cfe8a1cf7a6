/*
 * Feeds short sample runs to a moving average and to an FIR filter with mirrored coefficients, and
 * compares each output with a value worked out by hand or by a plain window. Fill presets the
 * whole history, so the tests call it where they need a known start.
 */
#include "utilities/Filter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MovingAverageFilter, AveragesTheLastNSamples)
{
    CMovingAverageFilter filter(10);
    // A new filter's history is zero: 10 / 10 taps = 1.
    EXPECT_FLOAT_EQ(filter.Apply(10.0f), 1.0f);
    filter.Fill(5.0f);
    // Nine samples of 5 and one of 15 make 60, so the average is 6.
    EXPECT_FLOAT_EQ(filter.Apply(15.0f), 6.0f);

    // Odd tap count: the middle coefficient is used too.
    CMovingAverageFilter odd(5);
    odd.Fill(0.0f);
    const float inputs[] = {5, 10, 15, 20, 25, 30, 35};
    // The reference is the sum of the last five inputs over 5, even while fewer have come in; the
    // missing ones count as the zeros from Fill.
    std::vector<float> window;
    for (float x : inputs) {
        window.push_back(x);
        if (window.size() > 5)
            window.erase(window.begin());
        float sum = 0;
        for (float w : window)
            sum += w;
        EXPECT_NEAR(odd.Apply(x), sum / 5.0f, 1e-4f);
    }
}

TEST(FIRFilter, ASingleMiddleCoefficientDelays)
{
    struct Case {
        int taps;
        int middle;
        int delay;
    };
    // With one middle coefficient of 1, the output is the input from taps / 2 samples ago: for 5
    // taps, input 3 gives 1.
    for (const Case& c : {Case{3, 1, 1}, Case{5, 2, 2}}) {
        SCOPED_TRACE(c.taps);
        CFIRFilter filter(c.taps);
        filter.SetCoefficient(c.middle, 1.0f);
        filter.Fill(0.0f);
        for (int i = 1; i <= 8; ++i)
            EXPECT_FLOAT_EQ(filter.Apply(static_cast<float>(i)), static_cast<float>(i > c.delay ? i - c.delay : 0));
    }
}

TEST(FIRFilter, OuterCoefficientsWeightTheNewestAndOldestTogether)
{
    // Taps 4, coefficients (a, b): a × (newest + oldest) + b × (1 old + 2 old).
    CFIRFilter filter(4);
    filter.SetCoefficient(0, 0.5f);
    filter.SetCoefficient(1, 0.25f);
    filter.Fill(0.0f);
    filter.Apply(1.0f);
    filter.Apply(2.0f);
    filter.Apply(4.0f);
    // The history is 8, 4, 2, 1, so 4.5 + 1.5 = 6.
    EXPECT_FLOAT_EQ(filter.Apply(8.0f), 0.5f * (8.0f + 1.0f) + 0.25f * (4.0f + 2.0f));
    EXPECT_FLOAT_EQ(filter.Apply(16.0f), 0.5f * (16.0f + 2.0f) + 0.25f * (8.0f + 4.0f));
}

TEST(FIRFilter, BadIndexesAndTapCountsAreSafe)
{
    CFIRFilter filter(3);
    filter.SetCoefficient(3, 9.0f);
    filter.SetCoefficient(-1, 9.0f);
    EXPECT_FLOAT_EQ(filter.GetCoefficient(3), 0.0f);
    filter.Fill(1.0f);
    // Both writes were out of range and must have stored nothing, so all coefficients are still 0.
    EXPECT_FLOAT_EQ(filter.Apply(1.0f), 0.0f);

    CMovingAverageFilter none(0); // reported; one tap
    EXPECT_EQ(none.GetTapCount(), 1);
    EXPECT_FLOAT_EQ(none.Apply(3.0f), 3.0f);
}

} // namespace
