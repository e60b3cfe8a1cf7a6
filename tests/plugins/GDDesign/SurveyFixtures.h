#ifndef TESTS_PLUGINS_GDDESIGN_SURVEYFIXTURES_H
#define TESTS_PLUGINS_GDDESIGN_SURVEYFIXTURES_H

// Surveys built in code: a square field of side metres whose ground is
// base + a·x + b·y plus a round bump of the given height at its centre.

#include "core/Operations/SurveyMesh.h"

#include <cmath>
#include <deque>

struct SGround {
    double a = 0.0, b = 0.0, base = 1.0;
    double bump = 0.0, bumpRadius = 8.0;
    double side = 40.0;
    double Height(double x, double y) const
    {
        const double c = side / 2.0;
        const double r = std::hypot(x - c, y - c);
        const double lift = r < bumpRadius ? bump * (1.0 - r / bumpRadius) : 0.0;
        return base + a * x + b * y + lift;
    }
};

// withMaster: the site origin inside the field (a site brings its own).
inline void AddGround(CSurveyMesh& mesh, const SGround& g, double spacing = 2.0, bool triangulate = true,
                      bool withMaster = true)
{
    const int n = static_cast<int>(g.side / spacing);
    const double mx = g.side / 2.0 + 0.37, my = g.side / 2.0 + 0.41;
    if (withMaster) {
        // A mesh never owns its master (the site holds it): the fixture's
        // masters live as long as the test program.
        static std::deque<CBenchmark> masters;
        masters.emplace_back(0, mx, my, g.Height(mx, my));
        mesh.AddPoint(&masters.back());
    }
    // The boundary counter-clockwise from the south-west corner.
    for (int edge = 0; edge < 4; ++edge)
        for (int i = 0; i < n; ++i) {
            const double t = i * spacing;
            const double x = edge == 0 ? t : edge == 1 ? g.side : edge == 2 ? g.side - t : 0.0;
            const double y = edge == 0 ? 0.0 : edge == 1 ? t : edge == 2 ? g.side : g.side - t;
            mesh.AddPoint(new CSurveyPoint(eBOUNDARY, x, y, g.Height(x, y)));
        }
    for (int i = 1; i < n; ++i)
        for (int j = 1; j < n; ++j) {
            // A slight stagger keeps the triangulation away from ties.
            const double x = i * spacing + 0.013 * ((i * 7 + j * 3) % 5);
            const double y = j * spacing + 0.011 * ((i * 5 + j * 11) % 7);
            mesh.AddPoint(new CSurveyPoint(eSURVEY, x, y, g.Height(x, y)));
        }
    if (triangulate)
        mesh.Triangulate(nullptr);
}

#endif
