// Bad input for what coverage recording reads back from the card. The first
// byte picks the reader:
//   0: the coverage history; whatever parses must save and load back to the
//      same periods;
//   1: the row assignments (a configuration group file) applied to layouts
//      of several row counts: no row outside the layout gets a material;
//   2: a coverage group (".shp" from the first half, ".dbf" from the second)
//      reloaded into a layer: every stored polygon has an area above 0 and
//      the loaded area is the sum of theirs.

#include "core/ConfigGroups/ConfigStore.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/Configuration.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<ConfigItem> g_Root;

struct Setup {
    Setup() : folder(FuzzSupport::ScratchFolder("fuzz-coverage"))
    {
        FuzzSupport::Silence();
        g_Root = std::make_unique<ConfigItem>("root");
        ConfigStore::SHooks hooks;
        hooks.root = [] { return g_Root.get(); };
        hooks.saveGroup = [](const char*) {};
        ConfigStore::Install(hooks);
        FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
        CCoverageLayer::SEventAccess access;
        const QString event = QString::fromStdString(folder);
        access.eventFolder = [event] { return event; };
        CCoverageLayer::SetEventAccess(access);
        CCoverageLayer::NoteStateRequest(2);
        for (int i = 0; i < 4; ++i) {
            CVariety* v = new CVariety();
            v->SetName(QString("M%1").arg(i));
            materials.Add(v);
        }
    }
    std::string folder;
    CVarietyList materials;
};

void FuzzHistory(const Setup& setup, const uint8_t* data, size_t size)
{
    std::vector<CCoverageHistory::Period> periods;
    if (!CCoverageHistory::Parse(reinterpret_cast<const char*>(data), size, periods))
        return;
    const std::string path = setup.folder + "/CoverageHistory.xml";
    FuzzSupport::WriteFile(path, data, size);
    CCoverageHistory history;
    history.SetFileName(QString::fromStdString(path));
    if (!history.Load())
        std::abort(); // parsed from memory, so it must load from the file
    history.AddArea(1, 2, 3.0);
    if (!history.Save())
        return;
    CCoverageHistory again;
    again.SetFileName(QString::fromStdString(path));
    if (!again.Load() || again.GetPeriods().size() != periods.size() + 1)
        std::abort();
}

void FuzzRows(Setup& setup, const uint8_t* data, size_t size)
{
    const std::string path = setup.folder + "/rowAssignments.xml";
    FuzzSupport::WriteFile(path, data, size);
    std::unique_ptr<ConfigItem> group;
    if (ConfigItem::loadFile(path, group) != ConfigLoadResult::Loaded || !group)
        return;
    g_Root->removeChild(std::string("rowAssignments"));
    group->setName("rowAssignments");
    g_Root->addChild(group.release());
    const int rowCounts[] = {0, 1, 8, 16, 214};
    for (int rows : rowCounts) {
        CSectionLayout layout;
        layout.SetRowCount(rows);
        setup.materials.LoadRowAssignments(&layout);
        for (int r = rows; r < CSectionLayout::kMaxRows; ++r) {
            if (layout.GetRowVariety(r))
                std::abort();
        }
    }
}

void FuzzCoverageGroup(const Setup& setup, const uint8_t* data, size_t size)
{
    const size_t half = size / 2;
    const QDir dir(QString::fromStdString(setup.folder));
    FuzzSupport::WriteFile(dir.filePath("Coverage.shp"), data, half);
    FuzzSupport::WriteFile(dir.filePath("Coverage.dbf"), data + half, size - half);
    // An index that claims as many records as the shapes could hold.
    std::string shx(100, '\0');
    shx[2] = '\x27';
    shx[3] = '\x0a';
    for (size_t i = 0; i < half / 8 && i < 4096; ++i)
        shx.append(8, '\0');
    FuzzSupport::WriteFile(dir.filePath("Coverage.shx"), reinterpret_cast<const uint8_t*>(shx.data()), shx.size());
    CImplement implement;
    CSectionLayout layout;
    CCoverageLayer layer;
    layer.SetIndex(0);
    layer.SetSource(&layout);
    layer.SetImplement(&implement);
    layer.LoadAllExistingCoverage();
    CCoverageStore* store = layer.GetCoverageStore();
    double sum = 0.0;
    for (int i = 0; i < store->GetCount(); ++i) {
        const double area = store->Get(i)->GetArea();
        if (!(area > 0.0))
            std::abort();
        if (area < 1e38)
            sum += area;
    }
    if (std::isfinite(sum) && std::fabs(sum - layer.GetLoadedArea()) > 1e-6 * (1.0 + sum))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup; // one scratch folder and material list for the run
    if (size < 1)
        return 0;
    switch (data[0] % 3) {
    case 0:
        FuzzHistory(setup, data + 1, size - 1);
        break;
    case 1:
        FuzzRows(setup, data + 1, size - 1);
        break;
    default:
        FuzzCoverageGroup(setup, data + 1, size - 1);
        break;
    }
    return 0;
}
