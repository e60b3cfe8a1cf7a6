// Coverage polygons and the coverage store.

#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A pair across a zone of width w at (east, north) for a vehicle heading
// north: left edge to the west.
SCoverageEdgePair NorthPair(double east, double north, double width, double up = 0.0)
{
    SCoverageEdgePair p;
    p.m_CentreEast = east;
    p.m_CentreNorth = north;
    p.m_CentreUp = up;
    p.m_Heading = 0.0;
    p.m_LeftEast = east - width / 2;
    p.m_LeftNorth = north;
    p.m_LeftUp = up;
    p.m_RightEast = east + width / 2;
    p.m_RightNorth = north;
    p.m_RightUp = up;
    return p;
}

std::unique_ptr<CCoveragePolygon> Strip(double east, double north0, double north1, double width, double rate = 0.0)
{
    auto strip = std::make_unique<CCoveragePolygon>();
    strip->AddPair(NorthPair(east, north0, width), false);
    strip->AddPair(NorthPair(east, north1, width), false);
    strip->SetRate(rate);
    return strip;
}

} // namespace

TEST(CoveragePolygon, AreaLengthAndRing)
{
    auto strip = Strip(100.0, 0.0, 20.0, 21.0);
    EXPECT_NEAR(strip->GetArea(), 420.0, 1e-9);
    EXPECT_NEAR(strip->GetLength(), 20.0, 1e-12);
    ASSERT_EQ(strip->GetVertexCount(), 4);
    // Left edge forward, right edge back, then the first vertex again.
    const ENUPoint expected[] = {{89.5, 0, 0}, {89.5, 20, 0}, {110.5, 20, 0}, {110.5, 0, 0}, {89.5, 0, 0}};
    for (int i = 0; i <= 4; ++i) {
        EXPECT_DOUBLE_EQ(strip->GetVertex(i).east, expected[i].east) << i;
        EXPECT_DOUBLE_EQ(strip->GetVertex(i).north, expected[i].north) << i;
    }
    // Clockwise in east/north: the shoelace sum is negative.
    double twice = 0.0;
    for (int i = 0; i < 4; ++i) {
        const ENUPoint a = strip->GetVertex(i);
        const ENUPoint b = strip->GetVertex(i + 1);
        twice += a.east * b.north - b.east * a.north;
    }
    EXPECT_LT(twice, 0.0);
    EXPECT_TRUE(strip->IsInside(100.0, 10.0));
    EXPECT_FALSE(strip->IsInside(111.0, 10.0));
    EXPECT_FALSE(strip->IsInside(100.0, 21.0));
    EXPECT_EQ(strip->GetRect().GetMinX(), 89);
    EXPECT_EQ(strip->GetRect().GetMaxX(), 110);
}

TEST(CoveragePolygon, HeadingZeroPutsTheEdgesEastAndWest)
{
    // The layer's formula with heading 0 and offsets -W/2 and +W/2.
    const double w = 21.0;
    const double theta = 0.0 + M_PI / 2;
    const double leftEast = 500.0 + (-w / 2) * std::sin(theta);
    const double leftNorth = 800.0 + (-w / 2) * std::cos(theta);
    EXPECT_NEAR(leftEast, 489.5, 1e-12);
    EXPECT_NEAR(leftNorth, 800.0, 1e-12);
}

TEST(CoveragePolygon, ReductionReplacesCollinearMiddlePairs)
{
    CCoveragePolygon strip;
    strip.AddPair(NorthPair(0, 0, 4), true);
    strip.AddPair(NorthPair(0, 1, 4), true); // the second pair is always kept
    EXPECT_EQ(strip.GetPairCount(), 2);
    strip.AddPair(NorthPair(0, 2, 4), true); // collinear: replaces pair 1
    EXPECT_EQ(strip.GetPairCount(), 2);
    EXPECT_DOUBLE_EQ(strip.GetPair(1).m_CentreNorth, 2.0);
    // A clear bend (deviation of 6 m²) is kept.
    strip.AddPair(NorthPair(3, 4, 4), true);
    EXPECT_EQ(strip.GetPairCount(), 3);
    // Without reduction every pair is kept.
    CCoveragePolygon plain;
    for (int i = 0; i < 5; ++i)
        plain.AddPair(NorthPair(0, i, 4), false);
    EXPECT_EQ(plain.GetPairCount(), 5);
}

TEST(CoveragePolygon, OnePairHasNoAreaAndTheMeanHeightIsOfTheCentres)
{
    CCoveragePolygon strip;
    strip.AddPair(NorthPair(0, 0, 4, 10.0), false);
    EXPECT_DOUBLE_EQ(strip.GetArea(), 0.0);
    strip.AddPair(NorthPair(0, 5, 4, 20.0), false);
    EXPECT_DOUBLE_EQ(strip.GetMeanHeight(), 15.0);
}

TEST(CoveragePolygon, QualityClasses)
{
    const int classes[][2] = {{2, 4}, {3, 4}, {4, 4}, {1, 3}, {6, 3}, {7, 3}, {8, 3}, {5, 2},
                              {9, 2}, {10, 2}, {11, 1}, {12, 0}, {0, 0}, {13, 0}, {99, 0}};
    for (const auto& c : classes)
        EXPECT_EQ(CCoveragePolygon::GetQualityClass(c[0]), c[1]) << c[0];
}

TEST(CoverageStore, RefusesEmptyStripsAndKeepsSums)
{
    CCoverageStore store;
    double low = -1.0;
    double high = -2.0;
    EXPECT_FALSE(store.GetRect().IsValid());
    EXPECT_EQ(store.GetMeanRate(), 1e308);
    store.GetRateRange(low, high);
    EXPECT_EQ(low, -1.0);
    EXPECT_EQ(high, -2.0);

    CCoveragePolygon flat; // all pairs on one line
    flat.AddPair(NorthPair(0, 0, 0), false);
    flat.AddPair(NorthPair(0, 10, 0), false);
    EXPECT_FALSE(store.Add(&flat));
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_FALSE(store.GetRect().IsValid());

    ASSERT_TRUE(store.Add(Strip(0, 0, 10, 2, 10.0).release()));
    // One polygon: the spread's weights are undefined; it reads 0, not NaN.
    EXPECT_EQ(store.GetRateSpread(), 0.0);
    store.GetRateRange(low, high);
    EXPECT_DOUBLE_EQ(low, 10.0);
    EXPECT_DOUBLE_EQ(high, 10.0);

    ASSERT_TRUE(store.Add(Strip(10, 0, 10, 2, 30.0).release()));
    EXPECT_DOUBLE_EQ(store.GetMeanRate(), 20.0);
    const double spread = store.GetRateSpread();
    EXPECT_TRUE(std::isfinite(spread));
    EXPECT_GT(spread, 0.0);
    store.GetRateRange(low, high);
    EXPECT_GE(low, 0.0);
    EXPECT_LE(low, 20.0);
    const CBoundingRect rect = store.GetRect();
    EXPECT_EQ(rect.GetMinX(), -1);
    EXPECT_EQ(rect.GetMaxX(), 11);
    EXPECT_EQ(store.Get(-1), nullptr);
    EXPECT_EQ(store.Get(2), nullptr);
    EXPECT_NE(store.Get(1), nullptr);
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.GetMeanRate(), 1e308);
}

TEST(CoverageStore, QueryPagesReachTheNewestPolygons)
{
    CCoverageStore store;
    const int total = 2500;
    for (int i = 0; i < total; ++i)
        ASSERT_TRUE(store.Add(Strip(i * 3.0, 0, 10, 2).release()));
    CBoundingRect view;
    view.Extend(-10, -10);
    view.Extend(total * 3 + 10, 20);
    std::vector<CCoveragePolygon*> page(1024);
    // One page holds the oldest 1024 in order.
    EXPECT_EQ(store.Query(view, page.data(), 1024), 1024);
    EXPECT_EQ(page[0], store.Get(0));
    // Paged, every polygon is reached, the newest last.
    int resume = 0;
    int seen = 0;
    CCoveragePolygon* last = nullptr;
    while (resume < store.GetCount()) {
        const int found = store.Query(view, page.data(), 1024, &resume);
        if (found == 0)
            break;
        seen += found;
        last = page[static_cast<size_t>(found - 1)];
    }
    EXPECT_EQ(seen, total);
    EXPECT_EQ(last, store.Get(total - 1));
    // A view over a few strips finds only those.
    CBoundingRect small;
    small.Extend(29, 1);
    small.Extend(31, 2);
    resume = 0;
    const int found = store.Query(small, page.data(), 1024, &resume);
    EXPECT_GE(found, 1);
    EXPECT_LE(found, 3);
    EXPECT_EQ(resume, store.GetCount());
}
