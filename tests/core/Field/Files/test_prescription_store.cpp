// The prescription store's rate lookup: look-ahead, nesting, leaving the
// zones, the off-prescription behaviours, change reporting, the ring test and
// the rate range; and lookups on a controller thread while the GUI thread
// reloads the map.

#include "PrescriptionTestSupport.h"
#include "TempRoot.h"

#include "core/Field/Files/PrescriptionStore.h"
#include "core/Bus/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class PrescriptionStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_ltp_set_origin({-33.5, 147.2, 200.0});
        SetPrescriptionServices(SPrescriptionServices());
        Choose(0.0, 1);
    }
    void TearDown() override
    {
        SetPrescriptionServices(SPrescriptionServices());
        FPL_ltp_clear_origin();
    }
    void Choose(double lead, int behaviour, double multiplier = 1.0)
    {
        SPrescriptionChoice choice;
        choice.m_Columns = QStringList() << "Rate";
        choice.m_LeadTime = lead;
        for (int c = 0; c < 4; ++c) {
            choice.m_Multipliers[c] = multiplier;
            choice.m_OffBehaviours[c] = behaviour;
        }
        store.ApplyRateChoice(choice);
    }
    void Organize(std::initializer_list<SPrescriptionTraitsPtr> polygons)
    {
        for (const auto& p : polygons)
            store.AddImportPolygon(p);
        ASSERT_TRUE(store.Organize());
    }
    double Rate(const SGPSData& fix, double previous = kFPLNullDouble, bool* changed = nullptr, int channel = 0)
    {
        double rate = -12345.0;
        const bool c = store.GetPrescriptionRate(fix, previous, rate, channel);
        if (changed)
            *changed = c;
        return rate;
    }

    LoggedTempRoot root;
    CPrescriptionStore store;
};

TEST_F(PrescriptionStoreTest, LookAheadProjectsAlongTheHeading)
{
    Organize({Polygon(Rect(0, 0, 10, 10), {5.0f}), Polygon(Rect(20, 0, 30, 10), {7.0f})});
    // 36 km/h is 10 m/s: 2 s ahead eastward is 20 m on.
    struct Case { double lead; double heading; double expected; } cases[] = {
        {0.0, kFPLHalfPi, 5.0},
        {2.0, kFPLHalfPi, 7.0},
        {2.0, 0.0, 130.0},  // 20 m north leaves both zones: the default rate
    };
    for (const Case& c : cases) {
        Choose(c.lead, 1);
        EXPECT_DOUBLE_EQ(Rate(Fix(5, 5, 36.0, c.heading)), c.expected) << "lead " << c.lead << " heading " << c.heading;
    }
}

TEST_F(PrescriptionStoreTest, NestedZonesGiveTheInnermostRate)
{
    Organize({Polygon(Rect(40, 40, 60, 60), {20.0f}), Polygon(Rect(0, 0, 100, 100), {10.0f})});
    struct Case { double e, n, rate; } walk[] = {
        {50, 50, 20.0}, {30, 50, 10.0}, {55, 55, 20.0}, {61, 50, 10.0},
        // Straight out of both from the inner zone: off the prescription at
        // once, not the outer zone's rate.
        {50, 50, 20.0}, {150, 50, 130.0}, {50, 50, 20.0},
    };
    for (const Case& c : walk)
        EXPECT_DOUBLE_EQ(Rate(Fix(c.e, c.n)), c.rate) << c.e << ", " << c.n;
}

TEST_F(PrescriptionStoreTest, MovingIntoTheNextZoneGivesItsRateAtOnce)
{
    Organize({Polygon(Rect(0, 0, 10, 10), {1.0f}), Polygon(Rect(10, 0, 20, 10), {2.0f}),
              Polygon(Rect(20, 0, 30, 10), {3.0f})});
    const double expected[] = {1, 1, 2, 2, 3, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(Rate(Fix(2.5 + i * 5.0, 5)), expected[i]) << i;
}

TEST_F(PrescriptionStoreTest, OffPrescriptionBehaviours)
{
    Organize({Polygon(Rect(0, 0, 10, 10), {5.0f})});
    struct Case { int behaviour; double previous; double expected; bool changed; } cases[] = {
        {0, kFPLNullDouble, 130.0, true},
        {0, 12.5, 12.5, false},
        {1, 12.5, 130.0, true},
        {2, 12.5, 0.0, true},
        {7, 12.5, 0.0, true},
    };
    for (const Case& c : cases) {
        Choose(0.0, c.behaviour);
        bool changed = false;
        EXPECT_DOUBLE_EQ(Rate(Fix(50, 50), c.previous, &changed), c.expected) << c.behaviour;
        EXPECT_EQ(changed, c.changed) << c.behaviour;
    }
    EXPECT_NE(root.logText().find("Unknown off prescription behavior"), std::string::npos);
}

TEST_F(PrescriptionStoreTest, ChangesAreReportedBeyondTheTolerance)
{
    SPrescriptionServices services;
    services.productControlRates = [](double rates[4]) {
        for (int c = 0; c < 4; ++c)
            rates[c] = kFPLNullDouble;
        return true;
    };
    SetPrescriptionServices(services);
    Choose(0.0, 1);
    Organize({Polygon(Rect(0, 0, 10, 10), {5.0f})});
    bool changed = true;
    EXPECT_DOUBLE_EQ(Rate(Fix(5, 5), 5.00005, &changed), 5.0);
    EXPECT_FALSE(changed) << "less than 0.0001 apart";
    Rate(Fix(5, 5), 5.0002, &changed);
    EXPECT_TRUE(changed);
    Rate(Fix(5, 5), kFPLNullDouble, &changed);
    EXPECT_TRUE(changed) << "null to a number";
    EXPECT_EQ(Rate(Fix(50, 50), 5.0, &changed), kFPLNullDouble);
    EXPECT_TRUE(changed) << "a number to null";
    EXPECT_EQ(Rate(Fix(50, 50), kFPLNullDouble, &changed), kFPLNullDouble);
    EXPECT_FALSE(changed) << "null to null";
}

TEST_F(PrescriptionStoreTest, AnEmptyStoreLeavesTheRateAlone)
{
    double rate = 42.0;
    EXPECT_FALSE(store.GetPrescriptionRate(Fix(5, 5), 1.0, rate));
    EXPECT_EQ(rate, 42.0);
    double low = 0.0;
    double high = 0.0;
    store.GetRateRange(0, low, high);
    EXPECT_EQ(low, static_cast<double>(1e38f));
    EXPECT_EQ(high, static_cast<double>(1e38f));
}

TEST_F(PrescriptionStoreTest, ChannelsWithoutAColumnOrPastTheRates)
{
    Choose(0.0, 1, 2.5);
    Organize({Polygon(Rect(0, 0, 10, 10), {4.0f, -1.0f})});
    EXPECT_DOUBLE_EQ(Rate(Fix(5, 5), kFPLNullDouble, nullptr, 0), 10.0);
    EXPECT_DOUBLE_EQ(Rate(Fix(5, 5), kFPLNullDouble, nullptr, 1), -2.5) << "-1 times the multiplier";
    // Channel 2 has no entry: no rate, so its off-prescription rate (0).
    EXPECT_DOUBLE_EQ(Rate(Fix(5, 5), kFPLNullDouble, nullptr, 2), 0.0);
    double rate = 3.0;
    EXPECT_FALSE(store.GetPrescriptionRate(Fix(5, 5), 1.0, rate, 4));
    EXPECT_EQ(rate, 3.0);
}

TEST_F(PrescriptionStoreTest, ABlankRateIsOffPrescription)
{
    Organize({Polygon(Rect(0, 0, 10, 10), {kPrescriptionNullRate})});
    EXPECT_DOUBLE_EQ(Rate(Fix(5, 5)), 130.0);
}

TEST_F(PrescriptionStoreTest, SkippedSearchWhileNothingIsSelected)
{
    Organize({Polygon(Rect(0, 0, 10, 10), {5.0f})});
    store.SetSkipUnselectedSearch(true);
    EXPECT_DOUBLE_EQ(Rate(Fix(5, 5)), 130.0) << "no search for this lookup";
    EXPECT_DOUBLE_EQ(Rate(Fix(5, 5)), 5.0) << "the flag lasts one lookup";
    store.SetSkipUnselectedSearch(true);
    EXPECT_DOUBLE_EQ(Rate(Fix(5, 6)), 5.0) << "a selected zone is still tested";
}

TEST_F(PrescriptionStoreTest, BoxesHoldTheWholeRing)
{
    // Rounding the bounds to the nearest metre would cut 0.6..1 and 10..10.4
    // off this zone.
    Organize({Polygon(Rect(0.6, 0.6, 10.4, 10.4), {5.0f})});
    const double points[][2] = {{0.7, 5}, {10.3, 5}, {5, 0.7}, {5, 10.3}};
    for (const auto& p : points) {
        store.Clear();
        Organize({Polygon(Rect(0.6, 0.6, 10.4, 10.4), {5.0f})});
        EXPECT_DOUBLE_EQ(Rate(Fix(p[0], p[1])), 5.0) << p[0] << ", " << p[1];
    }
    const auto polygon = store.GetPolygon(0);
    ASSERT_TRUE(polygon);
    EXPECT_EQ(polygon->m_MinEast, 0);
    EXPECT_EQ(polygon->m_MaxEast, 11);
    EXPECT_EQ(polygon->m_MinNorth, 0);
    EXPECT_EQ(polygon->m_MaxNorth, 11);
}

TEST(PrescriptionRing, CrossingTest)
{
    const ENUPoint inside = {5, 5, 0};
    EXPECT_TRUE(CPrescriptionStore::IsPointInPolygon(inside, Rect(0, 0, 10, 10)));
    EXPECT_FALSE(CPrescriptionStore::IsPointInPolygon({15, 5, 0}, Rect(0, 0, 10, 10)));
    const ENUPointVector triangle = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    EXPECT_FALSE(CPrescriptionStore::IsPointInPolygon({1, 1, 0}, triangle)) << "three points";
    const ENUPointVector open = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    EXPECT_FALSE(CPrescriptionStore::IsPointInPolygon(inside, open)) << "not closed";
    // The ray from the point passes a vertex whose two edges both lie above
    // it: the vertex touches the ray without crossing it.
    const ENUPointVector vee = {{0, 5, 0}, {10, 0, 0}, {20, 5, 0}, {20, 10, 0}, {0, 10, 0}, {0, 5, 0}};
    EXPECT_FALSE(CPrescriptionStore::IsPointInPolygon({5, 0, 0}, vee));
    EXPECT_TRUE(CPrescriptionStore::IsPointInPolygon({10, 5, 0}, vee));
    // The boundary passes through a vertex at the point's north: one
    // crossing, so a point in the notch is outside and one past it inside.
    const ENUPointVector arrow = {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}, {10, 5, 0}, {0, 0, 0}};
    EXPECT_TRUE(CPrescriptionStore::IsPointInPolygon({15, 5, 0}, arrow));
    EXPECT_FALSE(CPrescriptionStore::IsPointInPolygon({5, 5, 0}, arrow));
}

TEST_F(PrescriptionStoreTest, RateRangeOfAChannel)
{
    Organize({Polygon(Rect(0, 0, 10, 10), {4.0f, 40.0f}), Polygon(Rect(20, 0, 30, 10), {9.0f, -1.0f}),
              Polygon(Rect(40, 0, 50, 10), {6.0f, 25.0f})});
    double low = 0.0;
    double high = 0.0;
    // Without the multi-application plugin every layer's legend is channel 0's.
    for (int layer : {0, 1, 3}) {
        store.GetRateRange(layer, low, high);
        EXPECT_EQ(low, 4.0) << layer;
        EXPECT_EQ(high, 9.0) << layer;
    }
    // With it, the channel it gives the layer; the -1 of a polygon without
    // a column counts.
    SPrescriptionServices services;
    services.channelOfLayer = [](int layer, int& channel) {
        channel = layer == 2 ? 1 : layer == 1 ? 0 : -1;
        return true;
    };
    SetPrescriptionServices(services);
    store.GetRateRange(2, low, high);
    EXPECT_EQ(low, -1.0);
    EXPECT_EQ(high, 40.0);
    store.GetRateRange(1, low, high);
    EXPECT_EQ(low, 4.0);
    EXPECT_EQ(high, 9.0);
    store.GetRateRange(0, low, high);
    EXPECT_EQ(low, static_cast<double>(1e38f)) << "no channel uses the layer";
    EXPECT_EQ(high, static_cast<double>(1e38f));
}

// A test thread plays the controller: it looks rates up as fast as it can
// while the GUI thread imports new maps and clears the store. Every answer
// must come from a whole map (5 or 7 inside, the default rate outside).
TEST_F(PrescriptionStoreTest, LookupsRunWhileTheMapIsReplaced)
{
    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0};
    std::atomic<int> wrong{0};
    std::mutex lock;
    std::condition_variable_any started;
    bool running = false;
    std::thread controller([&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            running = true;
        }
        started.notify_all();
        int i = 0;
        while (!stop.load()) {
            double rate = 0.0;
            if (store.GetPrescriptionRate(Fix((i++ % 40) * 1.0, 5.0), 1.0, rate)) {
                if (rate != 5.0 && rate != 7.0 && rate != 130.0)
                    ++wrong;
            }
            ++lookups;
        }
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(started.wait_for(guard, std::chrono::seconds(30), [&] { return running; }));
    }
    // The replacements start once the controller is looking rates up, so a
    // thread scheduled late cannot leave the store unread.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (lookups.load() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    for (int round = 0; round < 200; ++round) {
        for (int k = 0; k < 20; ++k)
            store.AddImportPolygon(Polygon(Rect(k * 2.0, 0, k * 2.0 + 2.0, 10), {(round + k) % 2 ? 5.0f : 7.0f}));
        ASSERT_TRUE(store.Organize());
        if (round % 3 == 0)
            store.Clear();
    }
    stop = true;
    controller.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(lookups.load(), 0);
}

} // namespace
