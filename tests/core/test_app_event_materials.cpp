// The open event's materials as the application wires them: a section
// layout's row material joins the event, the materials store refreshes the
// event's record of it at the close, the reopened event names the current
// implement, and reloaded coverage records find their material again.
#include "core/Field/Field.h"
#include "core/Field/Files/DbaseTable.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "core/PelvanApp.h"
#include "core/System.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <filesystem>

namespace {

// Successive calls differ only in the north value, so fixes with growing values make a straight
// pass along east 0, and heading 0 agrees with that direction of travel.
SGPSData Fix(double north)
{
    SGPSData fix;
    fix.m_Position.SetENU(0.0, north, 0.0);
    fix.m_Heading = 0.0;
    fix.m_GPSQuality = 2;
    return fix;
}

// Follows one material through a whole visit: it is set on the layout's rows, logged with a strip,
// edited in the store, written at the close and found again after reopening. Each stage relies on
// the one before, so the checks that later steps depend on are ASSERTs.
TEST(EventMaterialsAppTest, RowMaterialsReachTheEventTheTableAndTheReload)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    ASSERT_NE(app, nullptr);
    // The card is mounted and its data folder made before the implements are loaded or a field is
    // opened, as those steps work with the card's files.
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    std::filesystem::create_directories(Platform::Path(std::string("/mnt/cardext/Tillnav/Data")));
    InitDbfFieldDefinitions();
    CCoverageLayer::NoteStateRequest(2);
    app->LoadImplements();
    const CImplement* implement = app->GetCurrentImplement();
    ASSERT_NE(implement, nullptr);

    CVarietyList* store = CSystem::getMaterials();
    ASSERT_NE(store, nullptr);
    // The store is given the pointer by Add; the test keeps using it for the rows and the later
    // edit and never deletes it.
    auto* corn = new CVariety();
    corn->SetName("Corn A");
    corn->SetColour(qRgb(0, 200, 0));
    // A first value that must not survive: it becomes "Late" before the close, so finding "Early"
    // in the table would mean the record was not refreshed.
    corn->GetAttributes().SetSeedVariety("Early");
    store->Add(corn);

    CField* field = CSystem::getField();
    ASSERT_TRUE(field->Open("C", "F", "North", "Spring"));
    // The field has no origin file: the plane's origin is set here.
    const LLAPoint origin{-33.86, 151.20, 40.0};
    FPL_ltp_set_origin(origin);
    CSectionLayout layout;
    layout.SetSectionCount(1);
    layout.SetSectionWidth(0, 6.0);
    layout.SetRowCount(2);
    // The mask has one bit per section; 1 sets bit 0, the single 6 m section, so the section
    // counts as on for every fix below.
    layout.SetSectionOnMask(1);
    layout.SetRowVariety(0, corn);
    layout.SetRowVariety(1, corn);
    // Runs with the event already open and both rows set. Afterwards the zone's variety has an
    // index in the event, 0 for the first material, and that index is what the strip stores.
    layout.RefreshVarieties();
    CVariety* own = layout.GetZoneVariety(0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetIndex(), 0);

    // A strip of the event's material: its record carries MaterialID 0.
    CImplement boom;
    boom.setSectionCount(1);
    boom.setApplicationWidth(6.0);
    CCoverageHistory history;
    {
        // The layer keeps to its own scope inside that of the layout, boom and history it is given
        // by pointer, so it is gone before the field closes while they are still alive.
        CCoverageLayer layer;
        layer.SetIndex(0);
        layer.SetSource(&layout);
        layer.SetImplement(&boom);
        layer.SetCoverageHistory(&history);
        layer.LoadAllExistingCoverage();
        // 21 fixes, 0.5 m apart, run from north 0 to north 10 without a gap, which gives one strip
        // rather than several.
        for (int i = 0; i <= 20; ++i)
            layer.OnFix(Fix(i * 0.5));
        // Ends the strip that is still open after the last fix; without a closed strip there would
        // be nothing to reload later.
        layer.CloseStrips();
        ASSERT_EQ(layer.GetCoverageStore()->GetCount(), 1);
    }
    // Changed in the store during the visit: the close writes the new text.
    corn->GetAttributes().SetSeedVariety("Late");
    field->Close();
    // The layout also serves the reloaded layer, so its rows are emptied first: a material found
    // on the reloaded strip must then come from the event's record and not from the layout.
    layout.ClearRowVarieties();
    const QString materials = field->DataRoot() + "/C/F/North/Spring/Materials.dbf";
    {
        CDbaseTable table;
        ASSERT_TRUE(table.Read(QFileInfo(materials)));
        // Two rows carry the same variety, yet the event holds one record for it.
        ASSERT_EQ(table.GetRecordCount(), 1);
        // Text in a dBase field is padded with blanks to the field's width, so it is trimmed
        // before comparing.
        EXPECT_EQ(table.GetRecord(0)->FindValue("Seed Var")->GetText().trimmed(), QString("Late"));
    }

    ASSERT_TRUE(field->Open("C", "F", "North", "Spring"));
    // The same origin is set again before the coverage is loaded, so that the strip's positions
    // refer to the same local plane as when it was logged.
    FPL_ltp_set_origin(origin);
    ASSERT_EQ(field->GetEventRecord().GetMaterialCount(), 1);
    EXPECT_EQ(field->GetEventRecord().GetMaterial(0)->m_implement, implement->getName());
    // This layer gets no fixes, so whatever its store holds was read from the event's files.
    CCoverageLayer reloaded;
    reloaded.SetIndex(0);
    reloaded.SetSource(&layout);
    reloaded.SetImplement(&boom);
    reloaded.LoadAllExistingCoverage();
    ASSERT_EQ(reloaded.GetCoverageStore()->GetCount(), 1);
    const CCoveragePolygon* strip = reloaded.GetCoverageStore()->Get(0);
    EXPECT_EQ(strip->GetMaterialId(), 0);
    ASSERT_NE(strip->GetVariety(), nullptr) << "the reloaded strip is drawn in its material's colour";
    // Compares pointers, not contents: the strip refers to the event's own variety object and not
    // to a copy of it.
    EXPECT_EQ(strip->GetVariety(), field->GetEventRecord().GetVariety(0));
    EXPECT_EQ(strip->GetVariety()->GetName(), QString("Corn A"));
    // The strip points at a variety belonging to the event's record, so the layer is reset before
    // the field closes.
    reloaded.Reset();
    field->Close();
    // The origin is set through free functions and outlives the test's objects, so it is cleared
    // for whatever test runs next.
    FPL_ltp_clear_origin();
}

// A strip without a material is written with the event's "Material" text
// (as the event attributes form sets it) and MaterialID -1.
TEST(EventMaterialsAppTest, AStripWithoutMaterialTakesTheEventsMaterialText)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    ASSERT_NE(app, nullptr);
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    std::filesystem::create_directories(Platform::Path(std::string("/mnt/cardext/Tillnav/Data")));
    InitDbfFieldDefinitions();
    CCoverageLayer::NoteStateRequest(2);
    app->LoadImplements();

    CField* field = CSystem::getField();
    // Uses another field and event than the test above, so the folder searched at the end holds
    // only this event's tables.
    ASSERT_TRUE(field->Open("C", "F", "South", "Autumn"));
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    SEventInfo info;
    // The attributes are read, changed in one member and written back, which keeps the others as
    // they were.
    field->GetEventAttributes(info);
    info.m_Material = "Barley";
    field->SetEventAttributes(info);
    EXPECT_EQ(field->GetEventRecord().GetMaterialText(), QString("Barley"));

    // No row variety is set on this layout; that is what leaves the strip without a material and
    // leads to MaterialID -1.
    CSectionLayout layout;
    layout.SetSectionCount(1);
    layout.SetSectionWidth(0, 6.0);
    layout.SetSectionOnMask(1);
    CImplement boom;
    boom.setSectionCount(1);
    boom.setApplicationWidth(6.0);
    {
        CCoverageLayer layer;
        layer.SetIndex(0);
        layer.SetSource(&layout);
        layer.SetImplement(&boom);
        layer.LoadAllExistingCoverage();
        for (int i = 0; i <= 20; ++i)
            layer.OnFix(Fix(i * 0.5));
        layer.CloseStrips();
        ASSERT_EQ(layer.GetCoverageStore()->GetCount(), 1);
    }
    const std::string folder = (field->DataRoot() + "/C/F/South/Autumn").toStdString();
    field->Close();
    FPL_ltp_clear_origin();

    // Counts the tables that were checked, since the loop would otherwise pass without having
    // compared anything.
    int coverageTables = 0;
    // The coverage table is recognised by its MaterialID column, not by its file name. The two
    // other tables known by name are passed over first.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".dbf" || name == "Materials.dbf" || name == "EventHistory.dbf")
            continue;
        CDbaseTable table;
        // The order matters: a record is asked for only after a successful read, and a field only
        // when record 0 exists, so an empty table is skipped and not dereferenced.
        if (!table.Read(QFileInfo(QString::fromStdString(entry.path().string()))) ||
            !table.GetRecord(0) || !table.GetRecord(0)->FindValue("MaterialID"))
            continue;
        ++coverageTables;
        ASSERT_EQ(table.GetRecordCount(), 1) << name;
        EXPECT_EQ(table.GetRecord(0)->FindValue("Material")->GetText().trimmed(), QString("Barley")) << name;
        EXPECT_EQ(table.GetRecord(0)->FindValue("MaterialID")->GetText().trimmed(), QString("-1")) << name;
    }
    EXPECT_EQ(coverageTables, 1) << "one coverage table in " << folder;
}

} // namespace
