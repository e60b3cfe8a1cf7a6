// Test helper: checks a triangulation with CGAL's exact predicates, the
// independent reference of the survey triangulation tests.
//
// Input on stdin: "P n", then n lines "x y" (the points put in), then "T m",
// then m lines "x0 y0 x1 y1 x2 y2" (the triangles kept).
// Output, one line: the counts of triangles that do not turn left, of
// directed edges used more than once, of points strictly inside a kept
// triangle's circle (beyond the tolerance given as the first argument, in
// metres) and of triangle corners that are not input points.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;

int main(int argc, char** argv)
{
    const double tolerance = argc > 1 ? std::atof(argv[1]) : 1e-6;
    std::string tag;
    long n = 0;
    if (!(std::cin >> tag >> n) || tag != "P" || n < 0)
        return 2;
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(n));
    std::set<std::pair<double, double>> known;
    for (long i = 0; i < n; ++i) {
        double x, y;
        if (!(std::cin >> x >> y))
            return 2;
        points.emplace_back(x, y);
        known.insert({x, y});
    }
    long m = 0;
    if (!(std::cin >> tag >> m) || tag != "T" || m < 0)
        return 2;
    // Buckets of points, 4 m wide, for the circle queries.
    const double cell = 4.0;
    std::unordered_map<long long, std::vector<std::size_t>> buckets;
    const auto key = [](long long i, long long j) { return i * 4000037LL + j; };
    for (std::size_t i = 0; i < points.size(); ++i)
        buckets[key(static_cast<long long>(std::floor(points[i].x() / cell)),
                    static_cast<long long>(std::floor(points[i].y() / cell)))]
            .push_back(i);

    long notLeft = 0, repeatedEdges = 0, inCircle = 0, strangers = 0;
    std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, int> edges;
    for (long t = 0; t < m; ++t) {
        double c[6];
        for (double& v : c) {
            if (!(std::cin >> v))
                return 2;
        }
        const Point p(c[0], c[1]), q(c[2], c[3]), r(c[4], c[5]);
        for (int k = 0; k < 3; ++k) {
            if (!known.count({c[2 * k], c[2 * k + 1]}))
                ++strangers;
            const int e = (k + 1) % 3;
            if (++edges[{{c[2 * k], c[2 * k + 1]}, {c[2 * e], c[2 * e + 1]}}] == 2)
                ++repeatedEdges;
        }
        if (CGAL::orientation(p, q, r) != CGAL::LEFT_TURN) {
            ++notLeft;
            continue;
        }
        const Point centre = CGAL::circumcenter(p, q, r);
        const double radius = std::sqrt(CGAL::to_double(CGAL::squared_distance(centre, p)));
        const long long i0 = static_cast<long long>(std::floor((centre.x() - radius) / cell));
        const long long i1 = static_cast<long long>(std::floor((centre.x() + radius) / cell));
        const long long j0 = static_cast<long long>(std::floor((centre.y() - radius) / cell));
        const long long j1 = static_cast<long long>(std::floor((centre.y() + radius) / cell));
        for (long long i = i0; i <= i1; ++i) {
            for (long long j = j0; j <= j1; ++j) {
                const auto it = buckets.find(key(i, j));
                if (it == buckets.end())
                    continue;
                for (std::size_t index : it->second) {
                    const Point& s = points[index];
                    if (CGAL::side_of_bounded_circle(p, q, r, s) != CGAL::ON_BOUNDED_SIDE)
                        continue;
                    // Nearly cocircular points are let through.
                    const double d = std::sqrt(CGAL::to_double(CGAL::squared_distance(centre, s)));
                    if (radius - d > tolerance)
                        ++inCircle;
                }
            }
        }
    }
    std::printf("%ld %ld %ld %ld\n", notLeft, repeatedEdges, inCircle, strangers);
    return 0;
}
