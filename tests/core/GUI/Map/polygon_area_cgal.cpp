// Test helper: exact polygon areas with CGAL, the reference the canvas
// oracle compares filled pixel counts with.
//
// Input on stdin, one polygon a line: the vertex count, then x y pairs.
// Output, one line a polygon: the absolute area and 1 when the polygon is
// simple (0 otherwise).

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Polygon = CGAL::Polygon_2<Kernel>;

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        long n = 0;
        if (!(in >> n) || n < 0)
            return 2;
        Polygon polygon;
        for (long i = 0; i < n; ++i) {
            double x = 0, y = 0;
            if (!(in >> x >> y))
                return 2;
            polygon.push_back(Kernel::Point_2(x, y));
        }
        const double area = std::fabs(CGAL::to_double(polygon.area()));
        std::printf("%.17g %d\n", area, polygon.is_simple() ? 1 : 0);
    }
    return 0;
}
