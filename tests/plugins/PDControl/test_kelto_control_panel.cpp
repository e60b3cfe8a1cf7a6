// The product-control side tab: the channel status rows (controlled,
// monitor-only, disabled and empty), the row-population overview with its
// units, the implement picture, the channel pages in the stack and the copy
// of target rates and run states between virtual channels.
#include "GuiHarness.h"
#include "KeltoTestFixtures.h"
#include "KeltoTree.h"

#include "core/GUI/LabelTable.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoControlPanel.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/Material.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The three backgrounds a status row can take: grey with no channel bound, beige for a shown
// channel, red on an alarm state. qRgb builds opaque values, so they compare equal to the rgb() of
// a grabbed pixel.
constexpr QRgb kGrey = qRgb(102, 102, 102);
constexpr QRgb kBeige = qRgb(204, 204, 153);
constexpr QRgb kRed = qRgb(204, 102, 102);

// Each test fills two places that have to agree: the settings tree of the base class and the
// manager's own channel records. AddChannel writes both; a test that fills only one of them does
// so on purpose.
class ControlPanel : public KeltoTree
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        units = std::make_unique<SKeltoMetricUnits>();
        set = addCurrentWorkingSet(77, FourChannelModel());
        // FourChannelModel falls back to 0 when no code has four channels, and this line catches
        // that. A fatal failure in SetUp makes gtest skip the test body, while TearDown still
        // runs.
        ASSERT_EQ(CKelto::GetModelChannelCount(FourChannelModel()), 4);
        kelto.SetSystemModel(FourChannelModel());
        CKeltoModule* module = kelto.GetModuleRecord(0);
        ASSERT_NE(module, nullptr);
        module->SetType(1);
        // The row count gives the average row its "1-24" range once the panel is bound, and it
        // makes 23 the last valid 0-based row index.
        module->SetRowCount(24);
    }
    void TearDown() override
    {
        // A modal box still open at the end fails the test here, so a test that expects one has to
        // close it itself.
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        units.reset();
        KeltoTree::TearDown();
    }
    static int FourChannelModel()
    {
        // The lowest code with four channels wins, which keeps the tests free of a fixed model
        // number.
        for (int code = 0; code < 255; ++code)
            if (CKelto::GetModelChannelCount(code) == 4)
                return code;
        return 0;
    }
    // A channel in the settings and in the manager's record.
    ConfigItem* AddChannel(int index, const char* material, int type, int controlMode, const QString& name)
    {
        // The material goes in before the channel that refers to it. The index given to addChannel
        // is the material's, so channels must be added in the order 0, 1, 2 on an empty tree for
        // material and channel numbers to match.
        ConfigItem* node = addMaterial(material, type);
        addChannel(set, index, controlMode);
        CPDChannel* record = kelto.GetChannel(index);
        record->SetType(type);
        record->SetMaterial(CMaterial(type));
        record->m_controlMode = controlMode;
        record->SetName(name);
        // The material's node is handed back so that a caller can hang presets on it, as the
        // virtual channel test does.
        return node;
    }

    std::unique_ptr<SKeltoMetricUnits> units;
    ConfigItem* set = nullptr;
    // The clock stands at 0 for the whole test, so nothing falls due by time; what the panel shows
    // comes from the records and from the events a test hands over.
    CKelto kelto{nullptr, [] { return std::int64_t(0); }};
};

TEST_F(ControlPanel, UnboundPanelShowsFourEmptyRowsAndDashes)
{
    CKeltoControlPanel panel;
    EXPECT_EQ(panel.GetStack()->count(), 1);
    EXPECT_EQ(panel.GetStack()->geometry(), QRect(0, 0, 238, 207));
    EXPECT_EQ(panel.GetRowTable()->geometry(), QRect(4, 4, 172, 56));
    EXPECT_EQ(panel.GetImplementLabel()->geometry(), QRect(180, 4, 56, 56));
    EXPECT_FALSE(panel.IsImplementShownDown());
    // The average row has an empty range, not a dash: its cell is filled only when a manager is
    // bound, while the high and low rows show a dash until a row is known.
    const char* expected[3][3] = {{"High", "-", "-"}, {"Avg", "", "-"}, {"Low", "-", "-"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(panel.GetRowCellText(row, column), QString(expected[row][column])) << row << "," << column;
    // Qt reports a child as not visible while its window is hidden, so the panel has to be shown
    // before the visibility checks below mean anything.
    GuiHarness::ShowFrameless(&panel);
    for (int i = 0; i < 4; ++i) {
        CChannelStatusFrame* frame = panel.GetStatusFrame(i);
        // Rows are 32 high with a gap of 4, so they start at 64, 100, 136 and 172; the last one
        // ends at 204, inside the page height of 207.
        EXPECT_EQ(frame->geometry(), QRect(4, 64 + 36 * i, 232, 32));
        EXPECT_EQ(frame->GetChannel(), -1);
        EXPECT_EQ(frame->GetBackground(), kGrey);
        EXPECT_FALSE(frame->GetNameLabel()->isVisible());
        EXPECT_FALSE(frame->GetValueLabel()->isVisible());
        EXPECT_FALSE(frame->GetMoreButton()->isVisible());
    }
    // GetBackground tells what the frame holds; this pixel tells what is really painted.
    EXPECT_EQ(GuiHarness::PixelAt(panel.GetStatusFrame(0), QPoint(150, 16)).rgb(), kGrey);
}

TEST_F(ControlPanel, StatusRowsShowControlledMonitorAndDisabledChannels)
{
    // Channel 0 controlled, 1 the configured monitor channel, 2 a second
    // monitor channel, 3 without material. A name with markup stays text.
    AddChannel(0, "Corn <b>A</b>", 0, 0, "<i>Seed</i>");
    AddChannel(1, "Starter", 1, 3, "2: Starter");
    // Same type and control mode as channel 1, yet only one monitor channel gets a row, so this
    // one must come out as "Disabled".
    AddChannel(2, "Other", 1, 3, "3: Other");
    // Only the record's name is set: no material and no channel in the settings, which must give a
    // disabled row although the name is there.
    kelto.GetChannel(3)->SetName("4");
    // This sensor entry is what makes the row table visible; the test without a population sensor
    // leaves it out and finds the table hidden.
    kelto.GetModuleRecord(0)->SetRowSensorType(5, 1);

    CKeltoControlPanel panel;
    panel.SetKelto(&kelto);
    GuiHarness::ShowFrameless(&panel);
    ASSERT_EQ(panel.GetChannelCount(), 4);
    // The overview plus one page per channel, the disabled ones included. The page of channel n is
    // therefore at stack index n + 1.
    EXPECT_EQ(panel.GetStack()->count(), 5);
    EXPECT_EQ(panel.GetMonitorChannel(), 1);
    EXPECT_TRUE(panel.GetRowTable()->isVisible());
    EXPECT_EQ(panel.GetRowCellText(1, 1), "1-24");

    CChannelStatusFrame* seed = panel.GetStatusFrame(0);
    EXPECT_EQ(seed->GetChannel(), 0);
    EXPECT_EQ(seed->GetNameLabel()->text(), "<i>Seed</i>");
    EXPECT_EQ(seed->GetNameLabel()->textFormat(), Qt::PlainText);
    // Before the first status event the row shows a bare number; the unit arrives with the rate.
    EXPECT_EQ(seed->GetValueLabel()->text(), "0.0");
    // The value ends at 186 here to leave room for the arrow. Disabled rows have no arrow, so
    // their label runs on to 224 of the frame's 232.
    EXPECT_EQ(seed->GetValueLabel()->geometry(), QRect(104, 1, 82, 30));
    EXPECT_TRUE(seed->GetMoreButton()->isVisible());
    EXPECT_EQ(seed->GetBackground(), kBeige);

    CChannelStatusFrame* monitor = panel.GetStatusFrame(1);
    EXPECT_EQ(monitor->GetChannel(), 1);
    // A monitor row uses its labels differently: the name label holds the fixed word and the value
    // label the material, not the record's name "2: Starter".
    EXPECT_EQ(monitor->GetNameLabel()->text(), "Monitor");
    EXPECT_EQ(monitor->GetValueLabel()->text(), "Starter");
    EXPECT_FALSE(monitor->GetMoreButton()->isVisible());
    EXPECT_EQ(monitor->GetBackground(), kBeige);

    for (int i : {2, 3}) {
        CChannelStatusFrame* frame = panel.GetStatusFrame(i);
        EXPECT_EQ(frame->GetChannel(), -1) << i;
        EXPECT_EQ(frame->GetValueLabel()->text(), "Disabled") << i;
        EXPECT_EQ(frame->GetValueLabel()->geometry(), QRect(104, 1, 120, 30)) << i;
        EXPECT_FALSE(frame->GetMoreButton()->isVisible()) << i;
        EXPECT_EQ(frame->GetBackground(), kGrey) << i;
    }

    // The arrow opens the channel's page, its back button the overview.
    seed->GetMoreButton()->click();
    EXPECT_EQ(panel.GetStack()->currentIndex(), 1);
    EXPECT_EQ(panel.GetStack()->currentWidget(), panel.GetChannelPanel(0));
    panel.GetChannelPanel(0)->GetBackButton()->click();
    EXPECT_EQ(panel.GetStack()->currentIndex(), 0);

    // The monitor channel's rate and flow leave its row alone; level asks
    // of a page that exists.
    panel.SetAppliedRate(1, 55.0);
    panel.SetFlow(1, 3.0);
    EXPECT_EQ(monitor->GetValueLabel()->text(), "Starter");
    // Page 2 was sent nothing, so equal text shows that the flow did not reach page 1 either.
    EXPECT_EQ(panel.GetChannelPanel(1)->GetCellText(1), panel.GetChannelPanel(2)->GetCellText(1));
    // Valid channels are 0 to 3; an index on either side of that range is answered with text and
    // touches no page.
    EXPECT_EQ(panel.SetLevel(7, 10.0), "n/a");
    EXPECT_EQ(panel.SetLevel(-1, 10.0), "n/a");

    // The controlled channel's applied rate reaches its row; bits 24-25 = 1
    // turn the row red and the page's state text shows instead.
    CChannelStatusEvent normal(0, 1, 31.5, 2.0, 30.0, 12000.0, 1e308, 0);
    EXPECT_TRUE(panel.HandleEvent(&normal));
    EXPECT_EQ(seed->GetValueLabel()->text(), "31.5 kS/ha");
    EXPECT_EQ(seed->GetBackground(), kBeige);
    CChannelStatusEvent fullOpen(0, 1 << 24, 31.5, 2.0, 30.0, 12000.0, 1e308, 0);
    panel.HandleEvent(&fullOpen);
    EXPECT_EQ(seed->GetBackground(), kRed);
    EXPECT_EQ(seed->GetValueLabel()->text(), panel.GetChannelPanel(0)->GetCellText(0));
    // Without this check the comparison above would also pass if row and page both went on showing
    // the rate.
    EXPECT_NE(seed->GetValueLabel()->text(), "31.5 kS/ha");
    // Red is not latched: the next event without the bits brings beige back.
    panel.HandleEvent(&normal);
    EXPECT_EQ(seed->GetBackground(), kBeige);

    // Unbinding leaves the empty overview.
    panel.SetKelto(nullptr);
    // The status frames belong to the panel and outlive the binding, so seed may still be used.
    // The channel pages are removed, so a page pointer must not be kept across SetKelto.
    EXPECT_EQ(panel.GetChannelCount(), 0);
    EXPECT_EQ(panel.GetStack()->count(), 1);
    EXPECT_EQ(panel.GetChannelPanel(0), nullptr);
    EXPECT_EQ(seed->GetChannel(), -1);
    EXPECT_FALSE(seed->GetMoreButton()->isVisible());
}

TEST_F(ControlPanel, NoPopulationSensorHidesTheRowTable)
{
    AddChannel(0, "Corn", 0, 0, "1: Corn");
    CKeltoControlPanel panel;
    panel.SetKelto(&kelto);
    GuiHarness::ShowFrameless(&panel);
    EXPECT_FALSE(panel.GetRowTable()->isVisible());
    // Without an implement switch the picture is hidden.
    EXPECT_EQ(kelto.GetImplementSwitchState(), 2);
    EXPECT_FALSE(panel.GetImplementLabel()->isVisible());
    CWorkStateEvent down(true);
    EXPECT_TRUE(panel.HandleEvent(&down));
    EXPECT_TRUE(panel.IsImplementShownDown());
}

TEST_F(ControlPanel, RowOverviewFormatsPopulationsInTheDisplayUnit)
{
    struct SCase
    {
        int units;
        double population;
        const char* highRowText; // row 5, 0-based
        const char* lowRowText;  // row 11
        const char* valueText;
    };
    // Zero is a real population and is shown; a negative one means no value and dashes the row
    // numbers too, although rows 5 and 11 are valid. 12345.6 is cut to 12340, not rounded up to
    // 12350. In imperial units 80.0 per hectare is divided by about 2.471 acres, giving 32.4.
    const SCase cases[] = {
        {0, 34.56, "6", "12", "34.6 kS/ha"}, {0, 0.0, "6", "12", "0.0 kS/ha"},
        {0, 12345.6, "6", "12", "12340 kS/ha"}, {0, -1.0, "-", "-", "-"},
        {1, 80.0, "6", "12", "32.4 kS/a"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.population << (c.units == 0 ? " metric" : " imperial"));
        g_pPreferences->m_globalSettingsUnits.Set(c.units);
        CKeltoControlPanel panel;
        panel.RefreshUnits();
        // One population is passed three times, so these cases cannot tell a mixed-up order; the
        // event further down uses three different values for that.
        panel.UpdateRowOverview(5, 11, c.population, c.population, c.population);
        EXPECT_EQ(panel.GetRowCellText(0, 1), c.highRowText);
        EXPECT_EQ(panel.GetRowCellText(0, 2), c.valueText);
        EXPECT_EQ(panel.GetRowCellText(1, 2), c.valueText);
        EXPECT_EQ(panel.GetRowCellText(2, 1), c.lowRowText);
        EXPECT_EQ(panel.GetRowCellText(2, 2), c.valueText);
        EXPECT_EQ(panel.GetRowCellText(1, 1), "") << "the average row's range is the binding's";
    }
    // The population event fills the table.
    g_pPreferences->m_globalSettingsUnits.Set(0);
    CKeltoControlPanel panel;
    // The average comes first, then the highest and lowest rows, then their populations. Rows are
    // 0-based, so 2 and 9 show as "3" and "10".
    CPopulationEvent population(34.56, 2, 9, 38.2, 30.04);
    EXPECT_TRUE(panel.HandleEvent(&population));
    EXPECT_EQ(panel.GetRowCellText(0, 1), "3");
    EXPECT_EQ(panel.GetRowCellText(0, 2), "38.2 kS/ha");
    EXPECT_EQ(panel.GetRowCellText(1, 2), "34.6 kS/ha");
    EXPECT_EQ(panel.GetRowCellText(2, 1), "10");
    EXPECT_EQ(panel.GetRowCellText(2, 2), "30.0 kS/ha");
}

// The first column of the picture with a dark (text) pixel, -1 for none.
int FirstTextColumn(QWidget* label)
{
    // The scan goes column by column, so the first hit is the leftmost one. Two pixels at each
    // edge are skipped to keep a border from counting as text, and the limit of 60 lies below the
    // grey value of all three row backgrounds.
    const QImage picture = label->grab().toImage();
    for (int x = 2; x < picture.width() - 2; ++x)
        for (int y = 2; y < picture.height() - 2; ++y)
            if (qGray(picture.pixel(x, y)) < 60)
                return x;
    return -1;
}

TEST_F(ControlPanel, ChannelNamesStartAtOneLeftEdge)
{
    // Short and long names, as a planter's four products are named.
    AddChannel(0, "Corn 2210", 0, 0, "1: Corn 2210");
    AddChannel(1, "Starter", 2, 0, "2: Starter");
    AddChannel(2, "Blend 11-52", 4, 0, "3: Blend 11-52");
    AddChannel(3, "Cover mix", 1, 0, "4: Cover mix");
    CKeltoControlPanel panel;
    panel.SetKelto(&kelto);
    GuiHarness::ShowFrameless(&panel);
    GuiHarness::ProcessEvents(20);
    const int first = FirstTextColumn(panel.GetStatusFrame(0)->GetNameLabel());
    // Blank labels would all give -1 and agree with each other below, so text has to be found
    // first.
    ASSERT_GT(first, 0);
    EXPECT_LT(first, 8) << "the name starts near the label's left edge";
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        QLabel* name = panel.GetStatusFrame(i)->GetNameLabel();
        // One pixel of play allows for the different shapes of the leading digits; centred text
        // would shift far more with the length of the name.
        EXPECT_NEAR(FirstTextColumn(name), first, 1) << name->text().toStdString();
    }
}

TEST_F(ControlPanel, ChannelRowsShowTheWholeRateWithItsUnit)
{
    // A planter's four products at their rates, in both units systems: the
    // row shows the page's rate text whole, inside the room left of the arrow,
    // its number a blank before the rate unit of the channel's type in the
    // driver's system (type 0 seed, kS/ha or kS/a; 2 liquid, L/ha or gal/a;
    // 1 and 4 mass, kg/ha or lbs/a).
    const struct
    {
        const char* material;
        int type;
        const char* name;
        double rate;
        const char* unit[2]; // metric, imperial
    } channels[] = {
        {"Corn 2210", 0, "1: Corn 2210", 83.6, {"kS/ha", "kS/a"}},
        {"Starter", 2, "2: Starter", 139.8, {"L/ha", "gal/a"}},
        {"Blend 11-52", 4, "3: Blend 11-52", 167.5, {"kg/ha", "lbs/a"}},
        {"Cover mix", 1, "4: Cover mix", 33.4, {"kg/ha", "lbs/a"}},
    };
    for (int channel = 0; channel < 4; ++channel)
        AddChannel(channel, channels[channel].material, channels[channel].type, 0, channels[channel].name);
    for (int units : {0, 1}) {
        SCOPED_TRACE(units);
        g_pPreferences->m_globalSettingsUnits.Set(units);
        // A new panel for each units system, made and bound after the preference is set; the
        // manager and its records are kept for both passes.
        CKeltoControlPanel panel;
        panel.SetKelto(&kelto);
        GuiHarness::ShowFrameless(&panel);
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE(channels[channel].name);
            const double rate = channels[channel].rate;
            CChannelStatusEvent status(channel, 1, rate, 2.0, rate, 1000.0, 1e308, 0);
            EXPECT_TRUE(panel.HandleEvent(&status));
            QLabel* value = panel.GetStatusFrame(channel)->GetValueLabel();
            const QString shown = panel.GetChannelPanel(channel)->GetCellText(0);
            const QString unit = QLatin1String(channels[channel].unit[units]);
            EXPECT_TRUE(shown.endsWith(' ' + unit)) << "a number and its unit " << unit.toStdString() << ": "
                                                    << shown.toStdString();
            bool number = false;
            // Takes off the unit and its blank: "83.6 kS/ha" has 10 characters, less 5 and 1
            // leaves "83.6".
            shown.left(shown.size() - unit.size() - 1).toDouble(&number);
            EXPECT_TRUE(number) << "the unit follows a number: " << shown.toStdString();
            EXPECT_EQ(value->text(), shown);
            EXPECT_LE(value->fontMetrics().horizontalAdvance(value->text()), value->contentsRect().width())
                << shown.toStdString();
            // Keeps the width check honest: text could also be made to fit by shrinking the font
            // until nobody can read it.
            EXPECT_GE(value->font().pixelSize(), 11) << shown.toStdString();
        }
    }
    // The preference is global and the last pass left it imperial.
    g_pPreferences->m_globalSettingsUnits.Set(0);
}

TEST_F(ControlPanel, RowOverviewLeavesRowsTheMasterHasNotNamedOpen)
{
    // The planter's average population comes before the master has named
    // its highest and lowest rows (the record's rows still -1): a row not
    // named shows neither a number nor a population, whatever population
    // the record holds for it (nothing yet, or one the master has measured).
    g_pPreferences->m_globalSettingsUnits.Set(0);
    struct SCase
    {
        int highRow, lowRow;
        double highPopulation, lowPopulation;
        const char* high[2];
        const char* low[2];
    };
    // Each end is judged by its own row index, so one may be open while the other is filled. Index
    // 0 is a named row and must show as "1"; only -1 leaves it open.
    const SCase cases[] = {
        {-1, -1, 0.0, 0.0, {"-", "-"}, {"-", "-"}},
        {-1, -1, 86.1, 81.2, {"-", "-"}, {"-", "-"}},
        {6, -1, 86.1, 0.0, {"7", "86.1 kS/ha"}, {"-", "-"}},
        {-1, 18, 0.0, 81.2, {"-", "-"}, {"19", "81.2 kS/ha"}},
        {0, 23, 86.1, 81.2, {"1", "86.1 kS/ha"}, {"24", "81.2 kS/ha"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.highRow << " " << c.lowRow << " " << c.highPopulation);
        CKeltoControlPanel panel;
        CPopulationEvent population(83.6, c.highRow, c.lowRow, c.highPopulation, c.lowPopulation);
        EXPECT_TRUE(panel.HandleEvent(&population));
        EXPECT_EQ(panel.GetRowCellText(0, 1), c.high[0]);
        EXPECT_EQ(panel.GetRowCellText(0, 2), c.high[1]);
        EXPECT_EQ(panel.GetRowCellText(2, 1), c.low[0]);
        EXPECT_EQ(panel.GetRowCellText(2, 2), c.low[1]);
        EXPECT_EQ(panel.GetRowCellText(1, 2), "83.6 kS/ha");
    }
}

TEST_F(ControlPanel, VirtualChannelsShareTargetRateAndRunState)
{
    for (bool virtualChannels : {true, false}) {
        SCOPED_TRACE(virtualChannels);
        // The first pass and SetUp have left nodes behind. Clearing them invalidates the old set
        // pointer, so it is assigned anew before AddChannel uses it.
        workingSets()->removeAllChildren();
        materials()->removeAllChildren();
        set = addCurrentWorkingSet(77, FourChannelModel());
        set->getItem("channels", true)->setBool("use_virtual_channels", virtualChannels);
        AddChannel(0, "Beans", 0, 0, "1");
        setPresets(AddChannel(1, "Corn", 0, 0, "2"), {30.0, 35.0}, 0);
        AddChannel(2, "Wheat", 0, 0, "3");
        // Channel 3 holds the same material as channel 1 (material 1).
        addChannel(set, 1, 0);
        // The record is filled by hand because AddChannel would create a fourth material, and
        // channel 3 has to share material 1.
        CPDChannel* record = kelto.GetChannel(3);
        record->SetType(0);
        record->SetMaterial(CMaterial(0));
        record->SetName("4");

        CKeltoControlPanel panel;
        panel.SetKelto(&kelto);
        ASSERT_EQ(panel.GetChannelCount(), 4);
        panel.SetTargetRate(2, 20.0);
        // The manager outlives the pass, and in the first one channel 3 takes the raised rate;
        // setting 10.0 again gives the second pass a known start.
        panel.SetTargetRate(3, 10.0);
        panel.GetStatusFrame(1)->GetMoreButton()->click();
        panel.GetChannelPanel(1)->GetIncreaseButton()->click();
        // The new rate is read back from the page, so the test does not depend on the size of one
        // step.
        const double raised = panel.GetChannelPanel(1)->GetTargetRate();
        ASSERT_GT(raised, 0.0);
        EXPECT_DOUBLE_EQ(panel.GetChannelPanel(3)->GetTargetRate(), virtualChannels ? raised : 10.0);
        // The copy has to reach the manager's record as well as the page, or the display and the
        // controlled rate would differ.
        EXPECT_DOUBLE_EQ(kelto.GetChannel(3)->GetTargetRate(), virtualChannels ? raised : 10.0);
        // Channel 2 holds another material and keeps its 20.0 in both passes.
        EXPECT_DOUBLE_EQ(panel.GetChannelPanel(2)->GetTargetRate(), 20.0);
        panel.SetKelto(nullptr);
    }
}

} // namespace
