// The accessory-sensor tile, the row-sensor touch grid and the row status
// display, drawn offscreen and checked by text, state and sampled pixels;
// then the product-control run pages fed the manager's events, and the
// plugin handing them to the run screen.
#include "GuiHarness.h"
#include "KeltoBoxAnswerer.h"
#include "TestTime.h"
#include "KeltoRowPages.h"
#include "KeltoTree.h"

#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/TabPanels.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PDControl/AccessorySensorTile.h"
#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/KeltoRunPage.h"
#include "plugins/PDControl/RowSensorConfigPanel.h"
#include "plugins/PDControl/RowSensorSetupDialog.h"
#include "plugins/PDControl/RowStatusDisplay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ProductPanels : public KeltoTree
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        preferences = std::make_unique<CPreferences>();
        g_pPreferences->m_globalSettingsUnits.Set(0);
        PreferenceAccess::ApplyUnitsPreference(converter);
        PreferenceAccess::SetUnitsConverter(&converter);
    }
    void TearDown() override
    {
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        PreferenceAccess::SetUnitsConverter(nullptr);
        preferences.reset();
        KeltoTree::TearDown();
    }
    static QRgb Pixel(QWidget* w, int x, int y) { return GuiHarness::PixelAt(w, QPoint(x, y)).rgb(); }

    std::unique_ptr<CPreferences> preferences;
    CUnitsConverter converter;
};

// ----- Accessory-sensor tile ----------------------------------------------

TEST_F(ProductPanels, TileTextsAndColoursFollowTheReading)
{
    struct SCase { int kind; int noValue; double value; int number; const char* text; QRgb background; };
    const QRgb normal = CAccessorySensorTile::kNormalColour;
    const QRgb alarm = CAccessorySensorTile::kAlarmColour;
    const SCase cases[] = {
        {CAccessorySensorTile::eHopper, 0, 100.0, 3, "3 - OK", normal},
        {CAccessorySensorTile::eHopper, 0, 0.0, 3, "3 - Empty", normal},
        {CAccessorySensorTile::eHopper, 1, 100.0, 3, "", alarm},
        {CAccessorySensorTile::eFlowRate, 0, 60.0, 1, "60 %", normal},
        {CAccessorySensorTile::eFlowRate, 0, 110.9, 1, "110 %", alarm},
        {CAccessorySensorTile::eFlowRate, 0, 30.0, 1, "30 %", CAccessorySensorTile::kLowFlowColour},
        {CAccessorySensorTile::eFlowRate, 0, 0.0, 1, "0 %", normal},
        {CAccessorySensorTile::eFlowRate, 0, 105.0, 1, "105 %", normal},
        {CAccessorySensorTile::eFlowRate, 0, 1e300, 1, "1000000000 %", alarm}, // no overflow
        {CAccessorySensorTile::eShaftRpm, 0, 1234.5, 1, "1234 rpm", normal},
        {CAccessorySensorTile::eFanRpm, 0, 45.25, 1, "45.25 rpm", normal},
        {CAccessorySensorTile::ePressure, 0, 20000.0, 1, "20.000 kPa", normal},
        {CAccessorySensorTile::eLiquidPressure, 0, 200000.0, 1, "200.0 kPa", normal},
        {CAccessorySensorTile::eNone, 0, 5.0, 1, "", CAccessorySensorTile::kBlankColour},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        CAccessorySensorTile tile;
        tile.SetKind(c.kind);
        tile.SetNoValue(c.noValue);
        tile.SetValue(c.value, c.number);
        EXPECT_EQ(tile.GetTextLabel()->text().toStdString(), c.text);
        EXPECT_EQ(tile.GetBackground(), c.background);
        GuiHarness::ShowFrameless(&tile);
        // Beside the text, inside the frame.
        EXPECT_EQ(Pixel(&tile, 26, 12), c.background);
    }
}

TEST_F(ProductPanels, TileKindPicksThePictureOrABlankTile)
{
    ASSERT_TRUE(GuiHarness::InstallPictures({"fan_rpm_icon.png"}));
    CAccessorySensorTile tile;
    tile.SetKind(CAccessorySensorTile::eFanRpm);
    GuiHarness::ShowFrameless(&tile);
    EXPECT_TRUE(tile.GetIconLabel()->isVisible());
    EXPECT_EQ(Pictures::NameOf(tile.GetIconLabel()->pixmap()), "fan_rpm_icon.png");
    EXPECT_EQ(Pixel(&tile, 12, 12), GuiHarness::PicturePixel("fan_rpm_icon.png", QPoint(11, 11)).rgb()) << "inside the frame";
    tile.SetKind(0);
    EXPECT_FALSE(tile.GetIconLabel()->isVisible());
    EXPECT_EQ(tile.GetBackground(), CAccessorySensorTile::kBlankColour);
    EXPECT_EQ(CAccessorySensorTile::PictureOf(7), QString());
}

// ----- Row-sensor touch grid ----------------------------------------------

class RowGrid : public ProductPanels
{
protected:
    void SetUp() override
    {
        ProductPanels::SetUp();
        ASSERT_TRUE(GuiHarness::InstallPictures(kPictures));
        grid = std::make_unique<CRowSensorConfigPanel>();
        grid->resize(8 + 4 * 32, 8 + 2 * 48); // four columns, two lines
        QObject::connect(grid.get(), &CRowSensorConfigPanel::valueChanged, [this] { ++changes; });
        GuiHarness::ShowFrameless(grid.get());
    }
    void Touch(int position)
    {
        GuiHarness::Click(grid.get(), grid->CellRect(position).center());
    }
    QRgb Drawn(int position) { return Pixel(grid.get(), grid->CellRect(position).x() + 16, grid->CellRect(position).y() + 10); }
    // The picture's own pixel at the sampled place (opaque there in all four).
    static QRgb Colour(const char* name) { return GuiHarness::PicturePixel(name, QPoint(16, 10)).rgb(); }

    inline static const QStringList kPictures = {"population_seed_sensor.png", "blockage_seed_sensor.png",
                                                 "no_seed_sensor.png", "disabled_seed_sensor.png"};
    std::unique_ptr<CRowSensorConfigPanel> grid;
    int changes = 0;
};

TEST_F(RowGrid, NewRowsArePopulationSensorsNumberedFromTheFirstRow)
{
    grid->SetRows(6, 1);
    GuiHarness::ProcessEvents(20);
    EXPECT_EQ(grid->Columns(), 4);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid->GetRowState(i), CRowSensorConfigPanel::ePopulation);
        EXPECT_EQ(Drawn(i), Colour("population_seed_sensor.png"));
    }
    // Row 5 sits at the start of the second line.
    EXPECT_EQ(grid->CellRect(4).topLeft(), QPoint(4, 52));
    // Past the rows the panel's own colour.
    EXPECT_EQ(Drawn(6), CRowSensorConfigPanel::kBackground);
    // Raising the count keeps the kinds set so far.
    grid->SetRowState(2, CRowSensorConfigPanel::eBlockage);
    grid->SetRows(8, 1);
    EXPECT_EQ(grid->GetRowState(2), CRowSensorConfigPanel::eBlockage);
    EXPECT_EQ(grid->GetRowState(6), CRowSensorConfigPanel::ePopulation);
    EXPECT_EQ(grid->GetRowState(7), CRowSensorConfigPanel::ePopulation);
    // Lowering it keeps the kinds beyond it (raising it again makes them
    // population sensors afresh).
    grid->SetRows(2, 1);
    EXPECT_EQ(grid->GetRowState(2), CRowSensorConfigPanel::eBlockage);
    grid->SetRows(8, 1);
    EXPECT_EQ(grid->GetRowState(2), CRowSensorConfigPanel::ePopulation);
}

TEST_F(RowGrid, TouchesStepTheRowKind)
{
    struct SCase { bool noSeed; int cycleLimit; int position; std::vector<int> kinds; };
    using K = CRowSensorConfigPanel;
    const SCase cases[] = {
        {true, 8, 0, {K::eBlockage, K::eDisabled, K::eNoSeed, K::ePopulation}},
        {false, 8, 0, {K::eBlockage, K::eDisabled, K::ePopulation, K::eBlockage}},
        // At or past the cycle limit a blockage row stays one.
        {true, 2, 2, {K::eBlockage, K::eBlockage, K::eBlockage}},
        {true, 2, 1, {K::eBlockage, K::eDisabled}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.position);
        grid->SetRows(0, 1);
        grid->SetRows(8, 1);
        grid->SetNoSeedAllowed(c.noSeed);
        grid->SetCycleLimit(c.cycleLimit);
        const int before = changes;
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            Touch(c.position);
            EXPECT_EQ(grid->GetRowState(c.position), c.kinds[i]) << "touch " << i + 1;
        }
        EXPECT_EQ(changes - before, static_cast<int>(c.kinds.size()));
    }
    // The drawn picture follows the kind.
    grid->SetRowState(0, K::eDisabled);
    grid->SetRowState(1, K::eNoSeed);
    grid->SetRowState(3, K::eNoSeedDrawn);
    GuiHarness::ProcessEvents(20);
    EXPECT_EQ(Drawn(0), Colour("disabled_seed_sensor.png"));
    EXPECT_EQ(Drawn(1), Colour("no_seed_sensor.png"));
    EXPECT_EQ(Drawn(3), Colour("no_seed_sensor.png"));
    // An unknown kind steps to disabled.
    grid->SetRowState(5, 9);
    Touch(5);
    EXPECT_EQ(grid->GetRowState(5), K::eDisabled);
}

TEST_F(RowGrid, TouchesOutsideTheRowsChangeNothing)
{
    grid->SetRows(5, 1);
    const int before = changes;
    Touch(6);                                            // a cell past the rows
    GuiHarness::Click(grid.get(), QPoint(1, 1));          // the margin
    GuiHarness::Click(grid.get(), QPoint(grid->width() - 2, 30));
    EXPECT_EQ(changes, before);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(grid->GetRowState(i), CRowSensorConfigPanel::ePopulation);
    // Rows off the grid's positions read as disabled and are never written.
    grid->SetRowState(-5, 2);
    grid->SetRowState(400, 2);
    EXPECT_EQ(grid->GetRowState(400), CRowSensorConfigPanel::eDisabled);
    // A first row number of 9 addresses positions from row 8 on.
    grid->SetRows(5, 9);
    grid->SetRowState(8, CRowSensorConfigPanel::eNoSeed);
    EXPECT_EQ(grid->GetRowState(8), CRowSensorConfigPanel::eNoSeed);
    // Too narrow a panel still has one column.
    grid->resize(20, 100);
    EXPECT_EQ(grid->Columns(), 1);
    GuiHarness::ProcessEvents(20);
}

// The plugin's setup opens the hub; its Row Sensors button opens the form,
// on which form acts; the hub is then closed with OK.
void RunRowSetup(CKeltoPlugin& plugin, const std::function<void(CRowSensorSetupDialog*)>& act)
{
    // The working set has no materials: OK's question is ignored.
    CKeltoBoxAnswerer answers([](const QString&) { return QString("Ignore"); });
    GuiHarness::WhenModal(
        [&](QWidget* hub) {
            GuiHarness::WhenModal(
                [&](QWidget* w) {
                    auto* form = dynamic_cast<CRowSensorSetupDialog*>(w);
                    ASSERT_NE(form, nullptr);
                    GuiHarness::WhenModal(
                        [](QWidget* again) {
                            GuiHarness::Click(again->findChild<QPushButton*>("okButton"));
                        },
                        "KeltoSetupDialog");
                    act(form);
                },
                "CRowSensorSetupDialog");
            GuiHarness::PostClick(hub->findChild<QPushButton*>("rowSensorSetupButton"));
        },
        "KeltoSetupDialog");
    plugin.runSetup(true, 0);
}

TEST_F(RowGrid, SetupFormEditsTheStoredPattern)
{
    ConfigItem* set = addCurrentWorkingSet(5, 2);
    addModule(set, 0, 1)->setInt("row_count", 4);
    set->setString("sensors.row_sensors.boom_pattern", "PB_D");
    set->setDouble("sensors.seed_spacing", 1.0);
    CImplement implement;
    implement.setRows(4);
    implement.setWidth(3.0);
    COperationsManager::SetImplementSource([&implement] { return &implement; });
    CKeltoPlugin plugin;
    plugin.Kelto();
    GuiHarness::ModalWatchdog watchdog(ScaledTimeoutMs(20000));
    QString loaded;
    RunRowSetup(plugin, [&](CRowSensorSetupDialog* form) {
        loaded = form->RowString();
        CRowSensorConfigPanel* page = form->getPanelForRow(0);
        ASSERT_NE(page, nullptr);
        // Row 1 population -> blockage; row 3 no sensor -> population.
        GuiHarness::Click(page, page->CellRect(0).center());
        GuiHarness::Click(page, page->CellRect(2).center());
        GuiHarness::Click(form->findChild<QPushButton*>("okButton"));
    });
    EXPECT_EQ(loaded, QString("PB_D"));
    EXPECT_EQ(set->getString("sensors.row_sensors.boom_pattern", ""), std::string("BBPD"));
    // A new pattern needs a restart.
    EXPECT_TRUE(plugin.needsRestart());
    // The same pattern again: no restart.
    RunRowSetup(plugin, [](CRowSensorSetupDialog* form) {
        GuiHarness::Click(form->findChild<QPushButton*>("okButton"));
    });
    EXPECT_EQ(set->getString("sensors.row_sensors.boom_pattern", ""), std::string("BBPD"));
    EXPECT_FALSE(plugin.needsRestart());
    COperationsManager::SetImplementSource(nullptr);
}

// ----- Row status display ---------------------------------------------------

SKeltoRow Row(std::uint32_t status, std::uint32_t channel, std::uint32_t bar)
{
    SKeltoRow row;
    row.m_values[0] = status;
    row.m_values[1] = channel;
    row.m_values[4] = bar;
    return row;
}

TEST_F(ProductPanels, BarViewDrawsBarsCrossesAndReferenceLines)
{
    CRowStatusDisplay bars(nullptr, CRowStatusDisplay::eBarView);
    // Four rows, 40 pixels each: W = 160, H = 112 - 8 - 16 = 88.
    bars.resize(168, 112);
    bars.SetRowRange(1, 4);
    for (int i = 0; i < 4; ++i)
        bars.SetRowSensorType(i, 1);
    bars.SetRowSensorType(2, 0);
    bars.SetLowPopulationAlarm(0, 10.0);
    bars.SetHighPopulationAlarm(0, 30.0);
    EXPECT_TRUE(bars.SetRowData(0, Row(2, 1, 50)));   // high: a red bar 3/4 high
    EXPECT_TRUE(bars.SetRowData(1, Row(1, 2, 100)));  // a green bar at 100/200 + 1/4
    EXPECT_TRUE(bars.SetRowData(2, Row(1, 1, 100)));  // disabled sensor: a cross
    EXPECT_FALSE(bars.SetRowData(3, Row(255, 1, 0))); // never reported: only the number
    EXPECT_FALSE(bars.SetRowData(3, Row(255, 3, 0))); // nothing drawn changed
    GuiHarness::ShowFrameless(&bars);
    const int H = 88;
    EXPECT_DOUBLE_EQ(bars.GetReferenceHeight(0), H / 2 * 10.0 / 40.0 + H * 0.25);
    EXPECT_DOUBLE_EQ(bars.GetReferenceHeight(1), H / 2);
    // Painter offset (4, 4); row i starts at x0 = i * 40 + 2.
    auto at = [&](int i, int x, int y) { return Pixel(&bars, 4 + i * 40 + 2 + x, 4 + y); };
    const QRgb red = qRgb(255, 0, 0);
    const QRgb green = qRgb(204, 255, 0);
    const QRgb grey = qRgb(153, 153, 153);
    // Row 1: filled from the bottom up to 3/4 of H.
    EXPECT_EQ(at(0, 10, H - 10), red);
    EXPECT_EQ(at(0, 10, H - 60), red);
    EXPECT_EQ(at(0, 10, H - 70), grey);
    // Row 2: 100 * 88 / 200 + 22 = 66 high.
    EXPECT_EQ(at(1, 10, H - 60), green);
    EXPECT_EQ(at(1, 10, H - 70), grey);
    // Row 2's reference line (channel 2: the half) in red above the grey.
    EXPECT_EQ(at(1, 20, H - H / 2), red);
    // Row 3: a cross on the frame's colour, no grey box.
    EXPECT_NE(at(2, 10, 20), grey);
    // Row 4: nothing but its number.
    EXPECT_NE(at(3, 10, 20), grey);
}

TEST_F(ProductPanels, BarLabelsThinOutBeyondEighteenRows)
{
    // The labelled rows of a 24-row display: 1..10, then the even ones.
    std::vector<int> labelled;
    for (int n = 1; n <= 24; ++n)
        if (24 < 19 || n < 11 || n % 2 == 0)
            labelled.push_back(n);
    const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 22, 24};
    EXPECT_EQ(labelled, expected);
    // Drawn: a label leaves dark pixels in its cell under the bars, an
    // unlabelled row none.
    CRowStatusDisplay bars(nullptr, CRowStatusDisplay::eBarView);
    bars.resize(8 + 24 * 14, 100);
    bars.SetRowRange(1, 24);
    GuiHarness::ShowFrameless(&bars);
    const QImage image = GuiHarness::Grab(&bars);
    const int H = 100 - 8 - 16;
    auto dark = [&](int i) {
        int count = 0;
        for (int x = 4 + i * 14 + 2; x < 4 + (i + 1) * 14 + 2; ++x)
            for (int y = 4 + H + 2; y < 4 + H + 14; ++y)
                if (qGray(image.pixel(x, y)) < 80)
                    ++count;
        return count;
    };
    EXPECT_GT(dark(9), 0);   // row 10
    EXPECT_EQ(dark(10), 0);  // row 11
    EXPECT_GT(dark(11), 0);  // row 12
    EXPECT_EQ(dark(12), 0);  // row 13
}

TEST_F(ProductPanels, EmptyDisplaysAndStrayRowsAreHarmless)
{
    for (int view : {int(CRowStatusDisplay::eBarView), int(CRowStatusDisplay::eStripView)}) {
        CRowStatusDisplay display(nullptr, view);
        display.resize(100, 60);
        GuiHarness::ShowFrameless(&display);
        display.repaint();
        EXPECT_GE(display.GetPaintCount(), 1);
        // Rows outside the range are neither stored nor drawn.
        EXPECT_FALSE(display.SetRowData(3, Row(1, 1, 10)));
        display.SetRowSensorType(-1, 1);
        EXPECT_EQ(display.GetRowData(3).m_values[0], 255u);
        // A channel number past four takes no reference line of its own.
        display.SetRowRange(1, CRowStatusDisplay::kMaxRows + 50);
        EXPECT_EQ(display.GetRowCount(), CRowStatusDisplay::kMaxRows);
        display.SetRowSensorType(0, 1);
        EXPECT_TRUE(display.SetRowData(0, Row(1, 9, 10)));
        display.repaint();
    }
}

TEST_F(ProductPanels, StripViewColoursCellsAndCaptionsTheChannelRuns)
{
    CRowStatusDisplay strip(nullptr, CRowStatusDisplay::eStripView);
    strip.resize(102, 40);
    strip.SetRowRange(1, 5);
    const std::uint32_t channels[5] = {1, 1, 2, 2, 2};
    const std::uint32_t statuses[5] = {1, 2, 12, 0, 4};
    for (int i = 0; i < 5; ++i)
        strip.SetRowData(i, Row(statuses[i], channels[i], 0));
    GuiHarness::ShowFrameless(&strip);
    // Cells 20 wide from x = 1, H = 22.
    EXPECT_EQ(Pixel(&strip, 10, 10), qRgb(204, 255, 0));
    EXPECT_EQ(Pixel(&strip, 30, 10), qRgb(255, 0, 0));
    EXPECT_EQ(Pixel(&strip, 50, 10), qRgb(255, 0, 0)); // 12 counts as 10
    EXPECT_EQ(Pixel(&strip, 70, 10), qRgb(204, 204, 204));
    EXPECT_EQ(Pixel(&strip, 90, 10), qRgb(204, 255, 0));
    // Captions under the cells: a frame ends each channel's run.
    const QImage image = GuiHarness::Grab(&strip);
    const int y = 22 + 2 + 7;
    EXPECT_EQ(QColor(image.pixel(2, y)).rgb(), qRgb(255, 255, 0));
    int frames = 0;
    for (int x = 1; x < strip.width() - 1; ++x)
        if (qGray(image.pixel(x, y + 6)) < 60 && qGray(image.pixel(x, y - 6)) < 60)
            ++frames;
    EXPECT_GE(frames, 2); // the run boundaries of "1" and "2"
}

// ----- The run pages and the plugin ---------------------------------------

class RunPages : public ProductPanels
{
protected:
    void SetUp() override
    {
        ProductPanels::SetUp();
        set = addCurrentWorkingSet(77, 2);
        ConfigItem* seed = addMaterial("Mat A", 0);
        setPresets(seed, {30.0, 35.0}, 0);
        addChannel(set, 0);
        kelto.SetSystemModel(ModelWithChannels());
        kelto.GetChannel(0)->SetType(0);
        kelto.GetChannel(0)->SetMaterial(CMaterial(0));
        CKeltoModule* module = kelto.GetModuleRecord(0);
        ASSERT_NE(module, nullptr);
        module->SetType(1);
        module->SetRowCount(30);
    }
    // A system model with at least one channel.
    static int ModelWithChannels()
    {
        for (int code = 0; code < 255; ++code)
            if (CKelto::GetModelChannelCount(code) >= 1)
                return code;
        return 0;
    }

    ConfigItem* set = nullptr;
    CKelto kelto{nullptr, [] { return std::int64_t(0); }};
};

TEST_F(RunPages, EventsReachTheChannelPanelTheTilesAndTheRows)
{
    CKeltoRunPage page;
    page.Configure(&kelto);
    GuiHarness::ShowFrameless(&page);
    EXPECT_TRUE(page.GetChannelButton(0)->isEnabled());
    EXPECT_FALSE(page.GetChannelButton(3)->isEnabled());
    EXPECT_EQ(page.GetRowStrip()->GetRowCount(), 30);
    // The channel's button opens its panel; back returns.
    page.GetChannelButton(0)->click();
    CChannelControlPanel* panel = page.GetChannelPanel(0);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(page.GetOverview()->isVisible());
    CChannelStatusEvent status(0, 1, 31.5, 2.0, 30.0, 12000.0, 1e308, 0);
    EXPECT_TRUE(page.HandleEvent(&status));
    EXPECT_EQ(panel->GetCellText(0), QString("31.5 kS/ha"));
    EXPECT_EQ(panel->GetCellText(3), QString("n/a"));
    EXPECT_EQ(panel->GetCellText(2), QString("12.0 kS"));
    CChannelStatusEvent stray(9, 1, 1.0, 1.0, 1.0, 1.0, 1.0, 0);
    EXPECT_FALSE(page.HandleEvent(&stray));
    panel->GetBackButton()->click();
    EXPECT_TRUE(page.GetOverview()->isVisible());
    EXPECT_FALSE(panel->isVisible());

    // A row of the strip's range changes its cell.
    CRowDataEvent row(4, Row(2, 1, 0));
    EXPECT_TRUE(page.HandleEvent(&row));
    EXPECT_EQ(page.GetRowStrip()->GetRowData(4).m_values[0], 2u);

    // No hopper fitted: no tile takes the reading.
    CSensorValueEvent hopper(0, 0, 100.0, 0);
    EXPECT_FALSE(page.HandleEvent(&hopper));
    EXPECT_EQ(page.TileOf(0, 0), -1);
    for (int i = 0; i < CKeltoRunPage::kMaxTiles; ++i)
        EXPECT_EQ(page.GetTile(i)->GetKind(), CAccessorySensorTile::eNone);
}

TEST_F(RunPages, RowPageSplitsTheRowsIntoDisplaysAndCyclesThem)
{
    CKeltoRowPage page;
    page.resize(343, 94);
    page.Configure(&kelto);
    GuiHarness::ShowFrameless(&page);
    ASSERT_EQ(page.GetDisplayCount(), 2);
    EXPECT_EQ(page.GetDisplay(0)->GetRowCount(), 24);
    EXPECT_EQ(page.GetDisplay(1)->GetRowCount(), 6);
    EXPECT_EQ(page.GetDisplay(1)->GetFirstRowNumber(), 25);
    EXPECT_EQ(page.GetShownDisplay(), 0);
    CRowDataEvent late(26, Row(1, 1, 80));
    EXPECT_TRUE(page.HandleEvent(&late));
    EXPECT_EQ(page.GetDisplay(1)->GetRowData(26).m_values[4], 80u);
    EXPECT_EQ(page.GetDisplay(0)->GetRowData(26).m_values[0], 255u);
    GuiHarness::Click(page.GetDisplay(0));
    EXPECT_EQ(page.GetShownDisplay(), 1);
    EXPECT_TRUE(page.GetDisplay(1)->isVisible());
    GuiHarness::Click(page.GetDisplay(1));
    EXPECT_EQ(page.GetShownDisplay(), 0);
    // Without a manager the rows are gone.
    page.Configure(nullptr);
    EXPECT_EQ(page.GetShownDisplay(), -1);
}

TEST_F(RunPages, ABurstOfRowReportsRepaintsEachDisplayOnce)
{
    SKeltoRowPages pages(kelto, CKelto::kRowCount);
    CKeltoRunPage& runPage = pages.runPage;
    CKeltoRowPage& rowPage = pages.rowPage;
    GuiHarness::ShowFrameless(&pages.top);
    ASSERT_EQ(rowPage.GetDisplayCount(), 9);
    CRowStatusDisplay* strip = runPage.GetRowStrip();
    CRowStatusDisplay* bars = rowPage.GetDisplay(0);
    ASSERT_TRUE(GuiHarness::ProcessUntil([&] { return strip->GetPaintCount() > 0 && bars->GetPaintCount() > 0; }));
    GuiHarness::ProcessEvents(50);
    const int stripBefore = strip->GetPaintCount();
    const int barsBefore = bars->GetPaintCount();
    for (int row = 0; row < CKelto::kRowCount; ++row) {
        CRowDataEvent event(row, Row(1 + row % 3, 1, row % 200));
        runPage.HandleEvent(&event);
        rowPage.HandleEvent(&event);
    }
    ASSERT_TRUE(GuiHarness::ProcessUntil([&] { return strip->GetPaintCount() > stripBefore; }));
    GuiHarness::ProcessEvents(50);
    EXPECT_EQ(strip->GetPaintCount() - stripBefore, 1);
    EXPECT_EQ(bars->GetPaintCount() - barsBefore, 1);
    // Hidden displays took the rows without painting.
    EXPECT_EQ(rowPage.GetDisplay(8)->GetRowData(213).m_values[0], 1u + 213 % 3);
    // The same burst again changes nothing drawn: no repaint at all.
    for (int row = 0; row < CKelto::kRowCount; ++row) {
        CRowDataEvent event(row, Row(1 + row % 3, 1, row % 200));
        runPage.HandleEvent(&event);
        rowPage.HandleEvent(&event);
    }
    GuiHarness::ProcessEvents(100);
    EXPECT_EQ(strip->GetPaintCount() - stripBefore, 1);
}

TEST_F(ProductPanels, PluginPutsItsPagesOnTheRunScreen)
{
    CGUISubscriber subscriber;
    auto* screen = new CRunScreen(nullptr, &subscriber);
    CKeltoPlugin plugin;
    plugin.setRunScreen(screen);
    plugin.start();
    ASSERT_NE(plugin.GetControlPanel(), nullptr);
    ASSERT_NE(plugin.GetBottomPages(), nullptr);
    EXPECT_EQ(screen->GetSideTabPanel()->PageCount(), 1);
    EXPECT_EQ(screen->GetSideTabPanel()->Stack()->widget(0), plugin.GetControlPanel());
    EXPECT_EQ(screen->GetBottomTabPanel()->Stack()->widget(0), plugin.GetBottomPages());
    // The plugin hands the manager's events on to the pages.
    CMasterSwitchEvent master(true, true);
    QCoreApplication::sendEvent(&plugin, &master);
    plugin.stop();
    delete screen;
}

} // namespace
