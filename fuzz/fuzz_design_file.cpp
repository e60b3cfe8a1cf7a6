// Bad input for the levelling design file reader: the bytes are a ".gps"
// file, read for its extent and then loaded whole (header, design and
// display grids, section and hinge line chains, survey points). A failed
// load leaves the grid without cells and nothing collected; a good one
// never holds more cells, lines or points than the file has bytes for.

#include "core/Field/Files/DesignGrid.h"
#include "core/Field/Files/GpsDesignFile.h"
#include "FuzzSupport.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

struct Setup {
    Setup() : path(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-design-file")) + "/design.gps")
    {
        FuzzSupport::Silence();
    }
    QString path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    FPL_ltp_set_origin({-34.2, 146.1, 0.0});
    FuzzSupport::WriteFile(setup.path, data, size);
    CRectExtent extent;
    const int listed = CGpsDesignFile(setup.path).ReadExtent(extent);
    if (listed < 0 || listed > 14)
        std::abort();

    CGpsDesignFile file(setup.path);
    CDesignGrid grid;
    const int code = file.LoadDesign(grid, nullptr, true);
    if (code != 0) {
        if (grid.HasArrays() || !file.GetLines().empty() || !file.GetSurveyPoints().empty())
            std::abort(); // a failed load left something behind
        return 0;
    }
    if (listed != 0)
        std::abort(); // the load passed a header the listing refused
    const std::uint64_t cells = static_cast<std::uint64_t>(grid.GetColumns()) * grid.GetRows();
    if (cells * 2 > size)
        std::abort(); // more cells than the file holds heights
    std::uint64_t points = 0;
    for (const SDesignLine& line : file.GetLines())
        points += line.m_Points.size();
    if (file.GetLines().size() * 24 > size || points * 6 > size || file.GetSurveyPoints().size() * 52 > size)
        std::abort(); // more records than the file has bytes for
    grid.BuildImage();
    const double size2 = grid.GetColumns() * grid.GetCellSize();
    for (int i = 0; i < 32; ++i) {
        CPosition p;
        p.SetENU((i * 37 % 41) * size2 / 20.0 - size2, (i * 53 % 43) * size2 / 20.0 - size2, 0.0);
        grid.HeightAt(p);
    }
    return 0;
}
