// The product-control pages of the run screen's bottom tab: the row pages
// sized from the rows, the six gauges in sensor order, the section bar with
// each boom channel's sections and the section-control mode page; then the
// plugin against the master persona on the CAN hub, whose row reports reach
// the pages and whose change of state reaches the status page's notice.
#include "CanHub.h"
#include "GuiHarness.h"
#include "KeltoCanSteps.h"
#include "KeltoTree.h"
#include "WsmPersona.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/GUI/RunScreen.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionStatusEvent.h"
#include "plugins/PDControl/AccessorySensorTile.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoBottomPages.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/RowStatusDisplay.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Drives the pages directly through Rebuild and HandleEvent, with no plugin between. The manager's
// counts are set by hand, so a test must call Rebuild after changing them before it looks at the
// pages.
class BottomPages : public KeltoTree
{
protected:
    void SetUp() override
    {
        // Qt widgets need the application object, so the harness is initialised before the pages
        // are made.
        GuiHarness::Init();
        implement.setSectionCount(9);
        implement.setApplicationWidth(9.0);
        // The source is static and the lambda captures this fixture, so TearDown has to clear it.
        // Otherwise a later test would call into a destroyed object.
        COperationsManager::SetImplementSource([this] { return &implement; });
        pages = std::make_unique<CKeltoBottomPages>();
        pages->resize(343, 94);
    }
    void TearDown() override
    {
        // The widgets go while the implement source, the manager and the tree are still in place;
        // the base class is torn down last.
        pages.reset();
        COperationsManager::SetImplementSource(nullptr);
        KeltoTree::TearDown();
    }
    void SetRows(int rows)
    {
        // All rows sit on the first module record, so the manager's total is simply the argument,
        // even for 192 or 214 rows.
        kelto.GetModuleRecord(0)->SetType(1);
        kelto.GetModuleRecord(0)->SetRowCount(rows);
    }
    // The pages on the stack, in order.
    std::vector<QWidget*> Stacked() const
    {
        std::vector<QWidget*> out;
        for (int i = 0; i < pages->Stack()->count(); ++i)
            out.push_back(pages->Stack()->widget(i));
        return out;
    }
    bool OnStack(QWidget* page) const
    {
        const std::vector<QWidget*> stacked = Stacked();
        return std::find(stacked.begin(), stacked.end(), page) != stacked.end();
    }
    // A current working set of two liquid channels with the given sections
    // and modules with the given boom sections and clutch outputs, and
    // section switches.
    void BoomChannels(int first, int second, int boomSections = 9, int clutchOutputs = 0)
    {
        // Each call adds to the tree and removes nothing. A test that calls this repeatedly must
        // clear the working sets and materials first.
        ConfigItem* set = addCurrentWorkingSet(0x4321, 0);
        addMaterial("Liquid A", 1);
        // The second argument is the material's index, so both channels use the liquid added just
        // above.
        addChannel(set, 0)->setInt("number_of_sections", first);
        addChannel(set, 0)->setInt("number_of_sections", second);
        addModule(set, 5, 2)->setInt("boom_sections", boomSections);
        addModule(set, 8, 3)->setInt("clutch_outputs", clutchOutputs);
        addModule(set, 6, 4)->setInt("boom_section_switches", 3);
        // Nothing loads the tree into the manager in this fixture, so its channels get the same
        // section counts as the tree by hand. The two have to agree.
        for (int c = 0; c < 2; ++c)
            kelto.GetChannel(c)->SetSectionCount(c == 0 ? first : second);
    }

    CImplement implement;
    // The clock stands at 0, so no result here depends on elapsed time.
    CKelto kelto{nullptr, [] { return std::int64_t(0); }};
    std::unique_ptr<CKeltoBottomPages> pages;
};

// The page count is the rows divided by 24, rounded up, and each page takes the rows divided by
// the pages, again rounded up. With 49 rows that is 3 pages of at most 17: 17, 17 and the
// remaining 15. Fewer than two rows make no page.
TEST_F(BottomPages, RowPagesHoldAtMost24RowsSpreadEvenly)
{
    struct SCase
    {
        int rows;
        std::vector<std::pair<int, int>> ranges; // first row, count
    };
    // The order matters, because one pages object runs through all the cases: it grows to nine row
    // pages and then shrinks to one, which checks that a rebuild leaves nothing behind.
    const SCase cases[] = {
        {0, {}},
        {1, {}},
        {2, {{1, 2}}},
        {24, {{1, 24}}},
        {25, {{1, 13}, {14, 12}}},
        {49, {{1, 17}, {18, 17}, {35, 15}}},
        {192, {{1, 24}, {25, 24}, {49, 24}, {73, 24}, {97, 24}, {121, 24}, {145, 24}, {169, 24}}},
        // Past eight pages the ninth is made as well, not left empty.
        {214, {{1, 24}, {25, 24}, {49, 24}, {73, 24}, {97, 24}, {121, 24}, {145, 24}, {169, 24}, {193, 22}}},
        // Back to one page: the other panels stay made but leave the stack.
        {24, {{1, 24}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.rows);
        SetRows(c.rows);
        pages->Rebuild(&kelto);
        // This stops the test on a mismatch, since the count decides how the stack and the panels
        // are indexed below.
        ASSERT_EQ(pages->GetRowPageCount(), static_cast<int>(c.ranges.size()));
        const std::vector<QWidget*> stacked = Stacked();
        EXPECT_EQ(stacked.front(), pages->GetFirstPage());
        EXPECT_EQ(pages->GetFirstPage()->objectName(), "sectionControlPage");
        // Panel 0 is the strip on the first page and holds every row, even when no row page is
        // made. Row page k, counted from 0, is therefore panel k + 1.
        EXPECT_EQ(pages->GetRowPanel(0)->GetFirstRowNumber(), 1);
        EXPECT_EQ(pages->GetRowPanel(0)->GetRowCount(), c.rows);
        ASSERT_EQ(stacked.size(), c.ranges.size() + 1) << "no section bar or mode page without sections";
        for (std::size_t k = 0; k < c.ranges.size(); ++k) {
            CRowStatusDisplay* panel = pages->GetRowPanel(static_cast<int>(k) + 1);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(stacked[k + 1], panel);
            EXPECT_EQ(panel->objectName(), QString("rowPanel%1").arg(k + 1));
            EXPECT_EQ(panel->GetFirstRowNumber(), c.ranges[k].first);
            EXPECT_EQ(panel->GetRowCount(), c.ranges[k].second);
        }
        // After the step from 214 rows back to 24, panels 2 to 9 still exist and must hold no
        // rows, or they would go on taking row events.
        for (int k = static_cast<int>(c.ranges.size()) + 1; k < pages->GetRowPanelCount(); ++k)
            EXPECT_EQ(pages->GetRowPanel(k)->GetRowCount(), 0);
        EXPECT_EQ(pages->CurrentPage(), 0);
    }
}

TEST_F(BottomPages, RowEventsReachEveryPanelHoldingTheRow)
{
    // Thirty rows give two pages of 15, rows 1 to 15 and 16 to 30.
    SetRows(30);
    pages->Rebuild(&kelto);
    SKeltoRow row;
    row.m_values[0] = 1;
    row.m_values[1] = 7;
    CRowDataEvent event(20, row); // row 21: the strip and the second page
    EXPECT_TRUE(pages->HandleEvent(&event));
    // Events and GetRowData both use the row's index in the whole machine, counted from 0, not its
    // place on the panel. Index 20 is row 21, the sixth row of the second page, yet it is still
    // read as 20.
    EXPECT_EQ(pages->GetRowPanel(0)->GetRowData(20).m_values[1], 7u);
    EXPECT_EQ(pages->GetRowPanel(2)->GetRowData(20).m_values[1], 7u);
    EXPECT_EQ(pages->GetRowPanel(1)->GetRowData(20).m_values[1], 0u) << "rows 1 to 15 only";
}

TEST_F(BottomPages, GaugesFollowTheSensorKindsInOrder)
{
    // Seven sensors compete for six gauges. Hoppers come first, then rpm sensors, then pressure
    // sensors, so the second pressure sensor gets none. Among the rpm sensors, index 1 is the fan
    // and the others are shafts.
    kelto.SetHopperCount(2);
    kelto.SetRPMSensorCount(3);
    kelto.SetPressureSensorCount(2);
    pages->Rebuild(&kelto);
    const int kinds[] = {CAccessorySensorTile::eHopper,   CAccessorySensorTile::eHopper,
                         CAccessorySensorTile::eShaftRpm, CAccessorySensorTile::eFanRpm,
                         CAccessorySensorTile::eShaftRpm, CAccessorySensorTile::ePressure};
    for (int i = 0; i < CKeltoBottomPages::kGauges; ++i) {
        EXPECT_EQ(pages->GetGauge(i)->GetKind(), kinds[i]) << i;
        EXPECT_EQ(pages->GetGauge(i)->objectName(), QString("gauge%1").arg(i + 1));
        // The gauges form a grid of three columns and two rows. Gauge index 4 is in column 1, row
        // 1, so it lies at x = 12 + 94 = 106 and y = 8 + 28 = 36.
        EXPECT_EQ(pages->GetGauge(i)->geometry(), QRect(12 + 94 * (i % 3), 8 + 28 * (i / 3), 88, 24));
    }

    // Hopper 1 is the second gauge and shows its number.
    CSensorValueEvent hopper(0, 1, 1.0, 0);
    // The event's first argument is the sensor group (0 hopper, 1 rpm, 2 pressure) and the second
    // the index in it. The gauge is that index plus the sensors of the groups before, so rpm
    // sensor 1 lands on 2 + 1 = 3.
    EXPECT_TRUE(pages->HandleEvent(&hopper));
    EXPECT_EQ(pages->GetGauge(1)->GetTextLabel()->text(), "2 - OK");
    // Rpm sensor 1 is the fourth gauge.
    CSensorValueEvent rpm(1, 1, 1500.0, 0);
    pages->HandleEvent(&rpm);
    EXPECT_EQ(pages->GetGauge(3)->GetTextLabel()->text(), "1500 rpm");
    // Rpm sensor 0 has reported nothing yet, so its gauge shows no text; the value for sensor 1
    // must not spill into it.
    EXPECT_TRUE(pages->GetGauge(2)->GetTextLabel()->text().isEmpty());
    // Pressure sensor 1 would be the seventh: no gauge changes.
    std::vector<QString> before;
    for (int i = 0; i < CKeltoBottomPages::kGauges; ++i)
        before.push_back(pages->GetGauge(i)->GetTextLabel()->text());
    // Its gauge index would be 2 + 3 + 1 = 6, one past the last. The stray event after it has
    // group 7, which belongs to no gauge.
    CSensorValueEvent pressure(2, 1, 250000.0, 0);
    CSensorValueEvent stray(7, 0, 1.0, 0);
    pages->HandleEvent(&pressure);
    pages->HandleEvent(&stray);
    for (int i = 0; i < CKeltoBottomPages::kGauges; ++i)
        EXPECT_EQ(pages->GetGauge(i)->GetTextLabel()->text(), before[static_cast<std::size_t>(i)]) << i;

    // A rebuild without sensors blanks every gauge.
    CKelto empty{nullptr, [] { return std::int64_t(0); }};
    pages->Rebuild(&empty);
    for (int i = 0; i < CKeltoBottomPages::kGauges; ++i)
        EXPECT_EQ(pages->GetGauge(i)->GetKind(), CAccessorySensorTile::eNone) << i;
}

TEST_F(BottomPages, SectionBarShowsEachBoomChannelAfterTheOnesBefore)
{
    // The channels' 5 + 4 sections add up to the implement's nine, so the bar has one place for
    // each.
    BoomChannels(5, 4);
    SetRows(8);
    pages->Rebuild(&kelto);
    ASSERT_TRUE(pages->HasBoomSections());
    EXPECT_TRUE(OnStack(pages->GetSectionBarPage()));
    EXPECT_EQ(pages->GetSectionBar()->parentWidget(), pages->GetSectionBarPage());
    EXPECT_EQ(pages->GetSectionBar()->geometry(), QRect(12, 36, 276, 24));

    // The second channel's sections 0..3 are bar sections 5..8.
    CSectionStatusEvent second(0x5, 0x7, reinterpret_cast<void*>(std::intptr_t(1)), &implement);
    // The channel index travels as the event's pointer argument, here 1. Mask 0x5 marks the
    // applying sections and 0x7 those switched on: sections 0 and 2 apply (state 1), section 1 is
    // on but idle (0), and section 3 is off (2). Five sections come before this channel, so they
    // appear at 5 to 8.
    EXPECT_TRUE(pages->HandleEvent(&second));
    const int expected[] = {0, 0, 0, 0, 0, 1, 0, 1, 2};
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(pages->GetSectionBar()->SectionState(s), expected[s]) << s;
    // A channel past the model's channels changes nothing.
    CSectionStatusEvent stray(0x1FF, 0x1FF, reinterpret_cast<void*>(std::intptr_t(7)), &implement);
    // Every bit is set in both masks, so a wrongly accepted event would turn section 0 from 0 to
    // 1.
    pages->HandleEvent(&stray);
    EXPECT_EQ(pages->GetSectionBar()->SectionState(0), 0);

    // Drawn: an applying section green, one not applying grey, one
    // switched off red.
    pages->SetCurrentPage(pages->Stack()->indexOf(pages->GetSectionBarPage()));
    pages->show();
    GuiHarness::ProcessEvents(20);
    CSectionStatusBar* bar = pages->GetSectionBar();
    // The bar has a 4 pixel margin at each end, so at 276 pixels a section is 268 / 9, about 29.8
    // wide. The middle of section 5 is then x = 167.
    const double sectionPx = (bar->width() - 8) / 9.0;
    auto middle = [&](int s) { return QPoint(static_cast<int>(4 + sectionPx * s + sectionPx / 2), bar->height() - 7); };
    EXPECT_EQ(GuiHarness::PixelAt(bar, middle(5)), QColor(0, 255, 64));
    EXPECT_EQ(GuiHarness::PixelAt(bar, middle(6)), QColor(192, 192, 192));
    EXPECT_EQ(GuiHarness::PixelAt(bar, middle(8)), QColor(255, 0, 0));
}

TEST_F(BottomPages, SectionBarTakesTheStripsPlaceWithoutRows)
{
    // There is a single bar widget, which Rebuild moves between two parents. Without rows it goes
    // to the first page, below the gauges, and its own page leaves the stack.
    BoomChannels(5, 4);
    SetRows(0);
    pages->Rebuild(&kelto);
    EXPECT_EQ(pages->GetSectionBar()->parentWidget(), pages->GetFirstPage());
    EXPECT_EQ(pages->GetSectionBar()->geometry(), QRect(12, 68, 276, 24));
    EXPECT_FALSE(OnStack(pages->GetSectionBarPage()));
    // The window is never shown in this test, so isVisible would be false either way. isVisibleTo
    // tells whether the strip itself was hidden.
    EXPECT_FALSE(pages->GetRowPanel(0)->isVisibleTo(pages->GetFirstPage()));
    // Rows again: the bar goes back to its page, the strip comes back.
    SetRows(4);
    pages->Rebuild(&kelto);
    EXPECT_EQ(pages->GetSectionBar()->parentWidget(), pages->GetSectionBarPage());
    EXPECT_TRUE(OnStack(pages->GetSectionBarPage()));
    EXPECT_TRUE(pages->GetRowPanel(0)->isVisibleTo(pages->GetFirstPage()));
}

TEST_F(BottomPages, ModePageFollowsTheModulesOutputs)
{
    struct SCase
    {
        int boomSections;
        int clutchOutputs;
        bool onStack;
        bool rowEnabled;
        bool flowEnabled;
    };
    // Boom sections enable the flow choice and clutch outputs the row choice; either one is enough
    // to put the page on the stack.
    const SCase cases[] = {
        {4, 0, true, false, true},
        {0, 6, true, true, false},
        {3, 6, true, true, true},
        {0, 0, false, false, false},
    };
    for (const SCase& c : cases) {
        // The trace number packs both counts: 36 means 3 boom sections and 6 clutch outputs.
        SCOPED_TRACE(c.boomSections * 10 + c.clutchOutputs);
        workingSets()->removeAllChildren();
        materials()->removeAllChildren();
        // Both channels have no sections, so the modules' outputs alone decide about the page.
        BoomChannels(0, 0, c.boomSections, c.clutchOutputs);
        pages->Rebuild(&kelto);
        EXPECT_EQ(OnStack(pages->GetModePage()), c.onStack);
        EXPECT_EQ(pages->GetRowModeCombo()->isEnabled(), c.rowEnabled);
        EXPECT_EQ(pages->GetFlowModeCombo()->isEnabled(), c.flowEnabled);
        // The labels are checked in the last case too: the page and its widgets exist even while
        // off the stack.
        EXPECT_EQ(pages->GetModePage()->findChild<QLabel*>("rowModeLabel")->text(), "Row section control");
        EXPECT_EQ(pages->GetModePage()->findChild<QLabel*>("flowModeLabel")->text(), "Flow section control");
    }
    // The operator's choice goes to the manager; a field open sets both
    // back to automatic.
    QComboBox* row = pages->GetRowModeCombo();
    ASSERT_EQ(row->count(), 2);
    EXPECT_EQ(row->itemText(0), "Manual");
    EXPECT_EQ(row->itemText(1), "Auto");
    row->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself. Index 0, Manual, reaches the manager as mode 0.
    emit row->activated(0);
    pages->GetFlowModeCombo()->setCurrentIndex(0);
    emit pages->GetFlowModeCombo()->activated(0);
    EXPECT_EQ(kelto.GetDrySectionControlMode(), 0);
    EXPECT_EQ(kelto.GetWetSectionControlMode(), 0);
    pages->SetModesAuto();
    EXPECT_EQ(row->currentIndex(), 1);
    EXPECT_EQ(pages->GetFlowModeCombo()->currentIndex(), 1);
}

// ---------------------------------------------------------------------------

TEST(ProductLayers, LeadingLayerPrefersSeedThenGranularSeed)
{
    struct SCase
    {
        std::vector<int> kinds;
        int leading;
    };
    // The first layer of kind 0 wins, else the first of kind 2. Failing both, kind 1 still goes
    // before 5 and 6, as {5, 6, 1} gives index 2. With no candidate, or an empty list, the answer
    // is 0.
    const SCase cases[] = {
        {{1, 2, 0}, 2}, {{1, 3}, 0}, {{}, 0}, {{5, 6, 1}, 2}, {{2, 0, 0}, 1},
        {{3, 2, 2}, 1}, {{0, 2, 0}, 0}, {{5, 6}, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CKeltoPlugin::ChooseLeadingLayer(c.kinds.data(), static_cast<int>(c.kinds.size())), c.leading)
            << ::testing::PrintToString(c.kinds);
}

TEST(ProductLayers, ChannelsOfOneMaterialShareALayerUnlessOneAsksForItsOwn)
{
    CKelto kelto{nullptr, [] { return std::int64_t(0); }};
    // The arguments are the channel, its material type and whether it wants a layer of its own.
    // Layers are numbered in the order they are first needed, so type 1 takes layer 0 and type 0
    // takes layer 1.
    kelto.JoinChannelLayer(0, 1, false);
    kelto.JoinChannelLayer(1, 1, false);
    kelto.JoinChannelLayer(2, 0, false);
    // Type 1 already has layer 0, but the flag makes a new one, layer 2, instead of sharing.
    kelto.JoinChannelLayer(3, 1, true);
    EXPECT_EQ(kelto.GetChannelLayer(0), 0);
    EXPECT_EQ(kelto.GetChannelLayer(1), 0);
    EXPECT_EQ(kelto.GetChannelLayer(2), 1);
    EXPECT_EQ(kelto.GetChannelLayer(3), 2);
    EXPECT_EQ(kelto.GetLayerCount(), 3);
    EXPECT_EQ(kelto.GetLayerMaterialType(1), 0);
    EXPECT_EQ(kelto.GetLayerMaterialType(2), 1);
    EXPECT_EQ(kelto.GetLayerMaterialType(3), 6) << "unused";
    // A channel already on a layer stays there; a bad channel is refused.
    kelto.JoinChannelLayer(2, 1, false);
    kelto.JoinChannelLayer(4, 1, false);
    kelto.JoinChannelLayer(-1, 1, false);
    EXPECT_EQ(kelto.GetChannelLayer(2), 1);
    EXPECT_EQ(kelto.GetLayerCount(), 3);
}

// Here the plugin builds its own manager and pages from the stored tree, so a test fills the tree
// first and then calls start.
class PluginLayers : public KeltoTree
{
protected:
    void SetUp() override { GuiHarness::Init(); }
    void TearDown() override
    {
        // The plugin stops before the base class takes the tree down. Some tests have stopped it
        // already, so a second stop must do no harm.
        plugin.stop();
        KeltoTree::TearDown();
    }
    CKeltoPlugin plugin{[] { return std::int64_t(0); }};
};

TEST_F(PluginLayers, StartJoinsTheChannelsLayersAndChoosesTheLeadingOne)
{
    ConfigItem* set = addCurrentWorkingSet(0x4321, 0);
    addMaterial("Liquid A", 1);
    addMaterial("Grain B", 0);
    addChannel(set, 0)->setInt("number_of_sections", 2);
    addChannel(set, 0)->setInt("number_of_sections", 2);
    addChannel(set, 1)->setInt("number_of_rows", 8);
    // This setting on a channel is what asks for a separate layer, although its material is the
    // one channels 0 and 1 share.
    addChannel(set, 0)->setBool("new_toolbar", true);
    plugin.start();
    ASSERT_TRUE(plugin.HasManager());
    CKelto& kelto = plugin.Kelto();
    EXPECT_EQ(kelto.GetChannelLayer(0), 0);
    EXPECT_EQ(kelto.GetChannelLayer(1), 0) << "the same liquid shares the first channel's layer";
    EXPECT_EQ(kelto.GetChannelLayer(2), 1);
    EXPECT_EQ(kelto.GetChannelLayer(3), 2) << "a layer of its own";
    // The layers' material types are 1, 0, 1 in order, so the first of type 0 is at index 1.
    EXPECT_EQ(plugin.varietyLayer(), 1) << "the seed layer leads";
    EXPECT_EQ(plugin.GetMasterLayer(), kelto.GetLayerSource(1));
    // The reference taken above points at the plugin's manager, so it is not used after the stop.
    plugin.stop();
    EXPECT_EQ(plugin.GetMasterLayer(), nullptr);
}

TEST_F(PluginLayers, StoredModulesGiveThePagesTheirRowsAndSensorsAtStart)
{
    ConfigItem* set = addCurrentWorkingSet(0x4321, 0);
    // The last argument is the module's number, counted from 1. The row counts of modules 1 and 2
    // add up to 4 + 8 = 12.
    ConfigItem* master = addModule(set, 0, 1);
    master->setInt("row_count", 4);
    master->setInt("hopper_count", 2);
    master->setInt("rpm_count", 1);
    addModule(set, 1, 2)->setInt("row_count", 8);
    // No record for these: skipped, and the rest still loads.
    addModule(set, 1, 25)->setInt("row_count", 30);
    // Had either of these two been loaded, the total would be at least 42 instead of 12.
    addModule(set, 1, 0)->setInt("row_count", 30);
    plugin.start();
    EXPECT_EQ(plugin.Kelto().GetRowCount(), 12);
    EXPECT_EQ(plugin.Kelto().GetHopperCount(), 2);
    CKeltoBottomPages* pages = plugin.GetBottomPages();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->GetRowPanel(0)->GetRowCount(), 12);
    // Twelve rows fit on one page, so the strip and the only row page hold the same rows.
    ASSERT_EQ(pages->GetRowPageCount(), 1);
    EXPECT_EQ(pages->GetRowPanel(1)->GetRowCount(), 12);
    EXPECT_EQ(pages->GetGauge(0)->GetKind(), CAccessorySensorTile::eHopper);
    EXPECT_EQ(pages->GetGauge(1)->GetKind(), CAccessorySensorTile::eHopper);
    EXPECT_EQ(pages->GetGauge(2)->GetKind(), CAccessorySensorTile::eShaftRpm);
    EXPECT_EQ(pages->GetGauge(3)->GetKind(), CAccessorySensorTile::eNone);
}

TEST_F(PluginLayers, ChannelRolesAreFixedAtStart)
{
    struct SCase
    {
        std::vector<int> controlModes; // one seed channel each; -1: no material
        bool monitor;
        int monitorChannel;
        bool controlled;
    };
    // Mode 3 makes a channel the monitor channel and mode 0 a controlled one. A channel without a
    // material counts as neither: in the last case channel 0 has mode 0, yet nothing is
    // controlled.
    const SCase cases[] = {
        {{0, 3}, true, 1, true},
        {{3}, true, 0, false},
        {{0, 0}, false, -1, true},
        {{-1, 3}, true, 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.controlModes));
        // Each case starts from an empty tree, so channel indices begin at 0 again and match the
        // expected monitor channel.
        workingSets()->removeAllChildren();
        materials()->removeAllChildren();
        ConfigItem* set = addCurrentWorkingSet(0x4321, 0);
        addMaterial("Grain B", 0);
        for (int mode : c.controlModes)
            addChannel(set, mode < 0 ? -1 : 0, mode < 0 ? 0 : mode);
        plugin.start();
        EXPECT_EQ(plugin.Kelto().HasMonitorChannel(), c.monitor);
        EXPECT_EQ(plugin.Kelto().GetMonitorChannel(), c.monitorChannel);
        EXPECT_EQ(plugin.Kelto().HasControlledChannel(), c.controlled);
        // An edit after start waits for the next start.
        set->getItem("channels", true)->getChild(0)->setInt("control_mode", 3);
        EXPECT_EQ(plugin.Kelto().HasControlledChannel(), c.controlled);
        // Stopping here lets the next case's start read the new tree and fix the roles afresh.
        plugin.stop();
    }
}

} // namespace
