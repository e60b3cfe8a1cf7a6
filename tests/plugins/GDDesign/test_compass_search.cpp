// The compass search: its probing order, tie rule, step schedule, number of
// evaluations and progress reports.

#include "plugins/GDDesign/CompassSearch.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class CFunction : public IObjectiveFunction
{
public:
    explicit CFunction(std::function<double(double, double)> f) : m_f(std::move(f)) {}
    double Evaluate(double x, double y) override
    {
        ++evaluations;
        return m_f(x, y);
    }
    int evaluations = 0;

private:
    std::function<double(double, double)> m_f;
};

class CRecorder : public ISearchListener
{
public:
    void OnImprovement(const CPoint3D& point, double value) override
    {
        moves.push_back(point);
        values.push_back(value);
    }
    void OnProgress(int percent) override { progress.push_back(percent); }
    std::vector<CPoint3D> moves;
    std::vector<double> values;
    std::vector<int> progress;
};

} // namespace

TEST(CompassSearch, StepCountsAndEvaluationsFollowTheSchedule)
{
    struct Case {
        double initial, minimum;
        int evaluations;
        std::vector<int> progress; // empty: only the bounds are checked
    };
    const Case cases[] = {
        // Not above the minimum: the start alone.
        {0.00001, 0.00001, 1, {1, 100}},
        {0.000001, 0.00001, 1, {1, 100}},
        // Four failed cycles: 0.0001, 0.00005, 0.000025, 0.0000125.
        // The total grows after the fourth cycle, so the percentage falls.
        {0.0001, 0.00001, 17, {1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 41, 100}},
    };
    for (const Case& c : cases) {
        CFunction bowl([](double x, double y) { return x * x + y * y; });
        CRecorder recorder;
        CCompassSearch search(c.initial, c.minimum, &recorder);
        CPoint3D point(0.0, 0.0, 7.0);
        search.Run(bowl, point);
        EXPECT_EQ(c.evaluations, bowl.evaluations) << c.initial;
        EXPECT_TRUE(recorder.moves.empty());
        EXPECT_EQ(0.0, point.x);
        EXPECT_EQ(0.0, point.y);
        EXPECT_EQ(0.0, search.GetBestValue());
        if (!c.progress.empty()) {
            EXPECT_EQ(c.progress, recorder.progress);
        }
        ASSERT_FALSE(recorder.progress.empty());
        EXPECT_EQ(1, recorder.progress.front());
        EXPECT_EQ(100, recorder.progress.back());
    }
}

TEST(CompassSearch, MovesTowardTheSmallestNeighbourAndTakesTheLaterOnATie)
{
    const double s = static_cast<double>(static_cast<float>(0.1));
    {
        // (x - 1)^2 + y^2 from the origin: the east neighbour first.
        CFunction f([](double x, double y) { return (x - 1) * (x - 1) + y * y; });
        CRecorder recorder;
        CCompassSearch search(0.1, 0.001, &recorder);
        CPoint3D start(0.0, 0.0, 0.0);
        search.Run(f, start);
        ASSERT_FALSE(recorder.moves.empty());
        EXPECT_DOUBLE_EQ(s, recorder.moves.front().x);
        EXPECT_DOUBLE_EQ(0.0, recorder.moves.front().y);
        EXPECT_NEAR(1.0, start.x, 0.002);
        EXPECT_NEAR(0.0, start.y, 0.002);
        EXPECT_LT(recorder.values.back(), recorder.values.front());
    }
    {
        // North and south equal and smallest: the second (south) is taken.
        CFunction f([](double x, double y) { return 10 * x * x + (y * y - 0.01) * (y * y - 0.01); });
        CRecorder recorder;
        CCompassSearch search(0.1, 0.09, &recorder);
        CPoint3D point(0.0, 0.0, 0.0);
        search.Run(f, point);
        ASSERT_FALSE(recorder.moves.empty());
        EXPECT_DOUBLE_EQ(0.0, recorder.moves.front().x);
        EXPECT_DOUBLE_EQ(-s, recorder.moves.front().y);
    }
    {
        // A neighbour equal to the best is no move.
        CFunction flat([](double, double) { return 3.0; });
        CRecorder recorder;
        CCompassSearch search(0.1, 0.01, &recorder);
        CPoint3D point(2.0, 3.0, 0.0);
        search.Run(flat, point);
        EXPECT_TRUE(recorder.moves.empty());
        EXPECT_EQ(2.0, point.x);
        EXPECT_EQ(3.0, point.y);
    }
}

TEST(CompassSearch, ProgressStaysInRangeAndEndsAtHundredOverLongRuns)
{
    for (double target : {0.5, 3.0, 40.0}) {
        CFunction f([target](double x, double y) { return (x - target) * (x - target) + (y + 1) * (y + 1); });
        CRecorder recorder;
        CCompassSearch search(0.01, 0.0001, &recorder);
        CPoint3D point(0.0, 0.0, 0.0);
        search.Run(f, point);
        EXPECT_NEAR(target, point.x, 0.001);
        EXPECT_NEAR(-1.0, point.y, 0.001);
        ASSERT_GE(recorder.progress.size(), 3u);
        EXPECT_EQ(1, recorder.progress.front());
        EXPECT_EQ(100, recorder.progress.back());
        for (size_t i = 0; i + 1 < recorder.progress.size(); ++i) {
            EXPECT_GE(recorder.progress[i], 0);
            EXPECT_LT(recorder.progress[i], 100) << i;
        }
        // Every evaluation after the first is one report, plus the first
        // and last and one per growth of the total.
        EXPECT_GE(static_cast<int>(recorder.progress.size()), f.evaluations + 1);
    }
}
