// The layer information panel and the legends: the themes it offers and
// shares with both maps, the "Prescription" entry, which legend shows, the
// bus messages it follows, and how the legend bar and list are painted.
#include "core/GUI/Panels/LayerInfoPanel.h"
#include "core/GUI/Panels/LegendWidgets.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/Field.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageTheme.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

// All three have a qGray below 128, so InkSpan would count a bar as text. Bands passed to it must
// stay clear of the bar's rows.
const QRgb kRed = qRgb(200, 0, 0);
const QRgb kGreen = qRgb(0, 160, 0);
const QRgb kBlue = qRgb(0, 0, 200);

class LegendTest : public GuiTest
{
protected:
    // A legend of the size with the colours and, for each non-null text, a label.
    template <class TLegend>
    std::unique_ptr<TLegend> Make(QSize size, std::vector<QRgb> colours, std::vector<const char*> labels = {})
    {
        // Without a parent the legend is a window of its own, owned by the returned pointer; the
        // caller must keep that while it grabs pictures.
        auto legend = std::make_unique<TLegend>(nullptr, "legend");
        legend->resize(size);
        QPalette palette = legend->palette();
        // A white background gives the pixel checks a known colour around the bars and lets
        // InkSpan separate dark text from it.
        palette.setColor(QPalette::Window, Qt::white);
        legend->setPalette(palette);
        legend->SetColours(colours.data(), static_cast<int>(colours.size()));
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i])
                legend->SetLabel(static_cast<int>(i), labels[i]);
        ShowFrameless(legend.get());
        return legend;
    }
    // The alpha byte is forced to opaque because the qRgb constants carry 255 there, and a grabbed
    // image without an alpha channel need not.
    static QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }
    // The leftmost and rightmost dark pixel in a band of rows, or -1.
    static std::pair<int, int> InkSpan(const QImage& image, int top, int bottom)
    {
        // Both ends stay -1 when the band has no dark pixel, so callers assert on the first before
        // trusting the second.
        int left = -1;
        int right = -1;
        for (int y = top; y <= bottom && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    if (left < 0 || x < left)
                        left = x;
                    right = std::max(right, x);
                }
        return {left, right};
    }
};

TEST_F(LegendTest, BarHeightsAndLabelPlaces)
{
    struct Case
    {
        int height;
        int barBottom; // last row of the bar, its outline
        bool firstLabelBelow;
    };
    // In both heights the bar starts at row 20. At 32 pixels it runs to the last row; at 50 it
    // ends at row 29, which leaves room for a line of text underneath.
    const Case cases[] = {{32, 31, false}, {50, 29, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        auto legend = Make<CLegendBar>(QSize(284, c.height), {kRed, kGreen, kBlue}, {"Low", nullptr, "High"});
        const QImage image = Grab(legend.get());
        const int x = 60; // inside the first bar
        EXPECT_EQ(At(image, x, 19), qRgb(255, 255, 255));
        EXPECT_EQ(At(image, x, 20), qRgb(0, 0, 0));
        EXPECT_EQ(At(image, x, 21), kRed);
        EXPECT_EQ(At(image, x, c.barBottom - 1), kRed);
        EXPECT_EQ(At(image, x, c.barBottom), qRgb(0, 0, 0));
        if (c.barBottom + 1 < c.height) {
            EXPECT_EQ(At(image, x, c.barBottom + 1), qRgb(255, 255, 255));
        }

        // Three items: the first label left-aligned, the last right-aligned.
        const int barWidth = (284 - 32) / 3;
        // Each bar is (284 - 32) / 3 = 84 wide after a margin of 16, so the last one spans 184 to
        // 268. Text above the bars must end between 258 and 268 to count as right-aligned.
        const auto top = InkSpan(image, 0, 19);
        ASSERT_GE(top.first, 0);
        EXPECT_GE(top.second, 16 + 2 * barWidth + barWidth - 10);
        EXPECT_LE(top.second, 16 + 3 * barWidth);
        if (c.firstLabelBelow) {
            // Two labels over more than two bars at 50 pixels: the first below.
            EXPECT_GT(top.first, 16 + barWidth);
            // Rows 40 to 49 lie below the bar's outline at row 29, so dark pixels found here can
            // only be label text.
            const auto below = InkSpan(image, 40, 49);
            ASSERT_GE(below.first, 0);
            EXPECT_LE(below.first, 16 + 6);
        } else {
            EXPECT_LE(top.first, 16 + 6);
        }
    }
}

TEST_F(LegendTest, BarWidthsSpreadTheRemainderAndAnEmptyRangeUsesTheFirstColour)
{
    // 252 pixels over 10 bars: 26, 26, then 25 each.
    std::vector<QRgb> colours;
    // Each bar gets its own red value, from 10 to 190, so a bar drawn in its neighbour's colour is
    // noticed.
    for (int i = 0; i < 10; ++i)
        colours.push_back(qRgb(20 * i + 10, 100, 100));
    auto legend = Make<CLegendBar>(QSize(284, 32), colours);
    QImage image = Grab(legend.get());
    // Running sums of the widths: 16, then +26, +26, +25, +25. The left column of each bar is its
    // black outline and the fill starts one pixel further in.
    const int lefts[] = {16, 42, 68, 93, 118};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(At(image, lefts[i], 25), qRgb(0, 0, 0)) << i;
        EXPECT_EQ(At(image, lefts[i] + 1, 25), colours[static_cast<size_t>(i)]) << i;
    }
    // Column 41 is the right outline of the first bar and 42 the left outline of the second:
    // neighbours each draw their own edge instead of sharing one.
    EXPECT_EQ(At(image, 41, 25), qRgb(0, 0, 0));
    EXPECT_EQ(At(image, 40, 25), colours[0]);

    // With equal limits there is no span to divide the colours over, and each bar sampled here
    // falls back to the first colour.
    legend->SetRange(5.0, 5.0);
    image = Grab(legend.get());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(At(image, lefts[i] + 3, 25), colours[0]) << i;
}

TEST_F(LegendTest, ListColumnsAndRows)
{
    struct Case
    {
        int count;
        int columns;
        int rows;
        // Items fill a column from top to bottom before the next one starts. With 5 items in 3
        // rows, index 3 therefore heads the second column at x 142; with 7, index 6 heads the
        // third at x 188. Two items leave gaps of (51 - 30) / 3 = 7, which puts the second box at
        // row 7 + 15 + 7 = 29.
        int probeIndex;   // an item whose box is sampled
        QPoint probe;     // inside that box
    };
    // 284 x 51: column width 284 / columns; gap (51 - 15 rows) / (rows + 1).
    const Case cases[] = {
        {2, 1, 2, 1, QPoint(7, 7 + 15 + 7 + 7)},
        {5, 2, 3, 3, QPoint(142 + 7, 1 + 7)},
        {7, 3, 3, 6, QPoint(188 + 7, 1 + 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(CLegendWidget::ColumnsFor(c.count), c.columns);
        EXPECT_EQ(CLegendWidget::RowsFor(c.count, 51), c.rows);
        std::vector<QRgb> colours(static_cast<size_t>(c.count), kGreen);
        // Only the probed item is blue, so filling row by row or miscounting the gaps would hit
        // green or the background.
        colours[static_cast<size_t>(c.probeIndex)] = kBlue;
        auto legend = Make<CLegendWidget>(QSize(284, 51), colours);
        EXPECT_EQ(At(Grab(legend.get()), c.probe.x(), c.probe.y()), kBlue);
    }
    // The rows are cut to the height.
    EXPECT_EQ(CLegendWidget::RowsFor(30, 51), 3);
}

// ---------------------------------------------------------------------------

class LayerPanelTest : public GuiTest
{
protected:
    // Connects one field and coverage layer to the top-down map, and the panel to both maps.
    // Clearing the themes last gives each test an empty choice, so the indexes it uses are those
    // of the themes it adds.
    void SetUp() override
    {
        GuiTest::SetUp();
        layer.SetIndex(0);
        topDown.SetField(&field);
        topDown.SetCoverageLayer(&layer);
        panel = std::make_unique<CLayerInfoPanel>();
        panel->SetMaps(&topDown, &perspective);
        panel->SetLayer(&layer);
        panel->ClearThemes();
    }
    void TearDown() override
    {
        // The panel goes first, while the maps, layer and field it was given still exist.
        panel.reset();
        GuiTest::TearDown();
    }
    // setCurrentIndex does not emit the signal Qt reserves for a user's choice, and changes
    // nothing when the index is already current. Calling the slot directly makes the choice take
    // effect in both cases, as for Choose(0) right after the first theme was added.
    void Choose(int index)
    {
        panel->ThemeBox()->setCurrentIndex(index);
        panel->onThemeSelect(index);
    }
    QStringList Entries() const
    {
        QStringList entries;
        for (int i = 0; i < panel->ThemeBox()->count(); ++i)
            entries << panel->ThemeBox()->itemText(i);
        return entries;
    }
    // Sends one bus message and returns once it has been delivered, so a test can read the panel
    // straight afterwards.
    void Publish(int type, int subType)
    {
        // A probe subscribed after the panel gets the message after it.
        BusProbe probe({type});
        probe.Flush();
        PublishAndWait(MakeThreadedMessage<SThreadedMessage>(type, subType),
                       [&] { return probe.Count(type, subType) > 0; });
        ProcessEvents(0);
    }

    // Members are destroyed in reverse order: the panel before the maps, the maps before the
    // widgets, layer and field they point to, and the temporary root last.
    TempRoot root;
    CField field;
    CCoverageLayer layer;
    CMapWidget widget2D{nullptr};
    CMapWidget widget3D{nullptr};
    CMapView2D topDown{nullptr, &widget2D};
    CMapView3D perspective{nullptr, &widget3D};
    std::unique_ptr<CLayerInfoPanel> panel;
};

TEST_F(LayerPanelTest, ThemesInTheOrderAdded)
{
    EXPECT_EQ(panel->ThemeBox()->geometry(), QRect(166, 8, 122, 32));
    EXPECT_EQ(panel->LegendBar()->geometry(), QRect(4, 48, 284, 32));
    EXPECT_EQ(panel->LegendList()->geometry(), QRect(4, 43, 284, 51));
    EXPECT_EQ(panel->AttributesButton()->geometry(), QRect(88, 8, 76, 32));
    // The kinds are added out of numerical order so that position and kind differ. Position 1
    // holds kind 0, which shows that GetTheme looks up by kind while GetThemeAt goes by position.
    for (int kind : {3, 0, 1, 2, 4, 5})
        EXPECT_TRUE(panel->AddTheme(kind)) << kind;
    EXPECT_EQ(Entries(), (QStringList{"Applied Rate", "Overlap", "Height", "GPS Quality", "Cut/Fill", "Variety"}));
    EXPECT_EQ(panel->GetTheme(1)->GetKind(), 1);
    EXPECT_EQ(panel->GetThemeAt(0)->GetKind(), 3);
    EXPECT_EQ(panel->GetThemeAt(6), nullptr);
    // Kinds run from 0 to 5; a refused one adds no entry, so the loop below still starts from a
    // count of six.
    EXPECT_FALSE(panel->AddTheme(6));
    EXPECT_FALSE(panel->AddTheme(-1));
    // Repeating kind 0 is accepted each time: duplicates are allowed and only the limit stops a
    // further theme.
    for (int i = panel->ThemeCount(); i < CLayerInfoPanel::kMaxThemes; ++i)
        EXPECT_TRUE(panel->AddTheme(0));
    EXPECT_FALSE(panel->AddTheme(0));
    EXPECT_EQ(panel->ThemeCount(), CLayerInfoPanel::kMaxThemes);
}

// The theme choice shows only while it offers something: not empty before
// the first theme or after the themes are cleared.
TEST_F(LayerPanelTest, TheThemeChoiceShowsOnlyWithThemes)
{
    // isVisible is true only if the parents are visible too, so the panel has to be on screen
    // before the combo box can be tested.
    ShowFrameless(panel.get());
    EXPECT_FALSE(panel->ThemeBox()->isVisible());
    ASSERT_TRUE(panel->AddTheme(0));
    EXPECT_TRUE(panel->ThemeBox()->isVisible());
    panel->ClearThemes();
    EXPECT_FALSE(panel->ThemeBox()->isVisible());
    panel->SetLayer(&layer);
    EXPECT_FALSE(panel->ThemeBox()->isVisible()) << "no prescription: still nothing to choose";
}

TEST_F(LayerPanelTest, ChoosingAThemeColoursBothMapsAndPicksTheLegend)
{
    panel->AddTheme(0);
    panel->AddTheme(5);
    ShowFrameless(panel.get());
    struct Case
    {
        int index;
        bool list;
    };
    // The list theme comes first and the bar theme second, so the second pass has to undo what the
    // first showed. It also leaves the overlap legend up for the checks after the loop.
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.index);
        Choose(c.index);
        EXPECT_EQ(topDown.Theme(), panel->GetThemeAt(c.index));
        EXPECT_EQ(perspective.Theme(), panel->GetThemeAt(c.index));
        EXPECT_TRUE(topDown.IsCoverageVisible());
        EXPECT_TRUE(perspective.IsCoverageVisible());
        EXPECT_EQ(panel->LegendList()->isVisible(), c.list);
        EXPECT_EQ(panel->AttributesButton()->isVisible(), c.list);
        EXPECT_EQ(panel->LegendBar()->isVisible(), !c.list);
    }
    // The overlap legend: covered and overlap, each bar in its own colour.
    EXPECT_EQ(panel->LegendBar()->GetCount(), 2);
    EXPECT_EQ(panel->LegendBar()->GetColour(0), COverlapTheme::kOverlapColours[0]);
    const QImage bar = Grab(panel->LegendBar());
    // Two bars share 252 pixels, 126 each: x 40 lies in the first (16 to 141) and x 250 in the
    // second (142 to 267). Setting alpha on both sides limits the comparison to the colour itself.
    EXPECT_EQ(bar.pixel(40, 25) | 0xff000000u, COverlapTheme::kOverlapColours[0] | 0xff000000u);
    EXPECT_EQ(bar.pixel(250, 25) | 0xff000000u, COverlapTheme::kOverlapColours[1] | 0xff000000u);
}

TEST_F(LayerPanelTest, ClearedThemesLiveOnWhileAPictureUsesThem)
{
    panel->AddTheme(1);
    Choose(0);
    // What a picture being drawn holds: the map's theme at its start.
    std::shared_ptr<CCoverageTheme> drawing = topDown.Theme();
    std::weak_ptr<CCoverageTheme> watch = drawing;
    ASSERT_TRUE(drawing);
    panel->ClearThemes();
    EXPECT_EQ(panel->ThemeCount(), 0);
    EXPECT_EQ(panel->ThemeBox()->count(), 0);
    EXPECT_EQ(topDown.Theme(), nullptr);
    EXPECT_EQ(perspective.Theme(), nullptr);
    // Only the local pointer holds the theme now. Once it is released the watch must expire, which
    // proves that neither the panel nor a map kept a reference.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(drawing->GetTitle(), "Height");
    drawing.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(LayerPanelTest, PrescriptionEntryFollowsTheStore)
{
    panel->AddTheme(0);
    panel->AddTheme(2);
    CPrescriptionStore* store = field.GetPrescriptionStore();
    // The two zones carry different rates, 12.5 and 250, which are expected below as the labels at
    // the ends of the legend.
    ASSERT_TRUE(store->Add({12.5f}, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    ASSERT_TRUE(store->Add({250.0f}, {{20, 0, 0}, {30, 0, 0}, {30, 10, 0}}));
    store->SetHasPrescription(0, true);
    // Changing the store does not touch the combo box; this message makes the panel look at the
    // store again.
    Publish(kSettingChangeMessage, 9);
    EXPECT_EQ(Entries(), (QStringList{"Overlap", "GPS Quality", "Prescription"}));
    // Asked again, no second entry.
    panel->UpdatePrescriptionEntry();
    EXPECT_EQ(panel->ThemeBox()->count(), 3);

    ShowFrameless(panel.get());
    // A theme is chosen first so that the coverage is visible, and the next choice is seen to hide
    // it.
    Choose(1);
    Choose(2);
    EXPECT_FALSE(topDown.IsCoverageVisible());
    EXPECT_FALSE(perspective.IsCoverageVisible());
    EXPECT_TRUE(panel->LegendBar()->isVisible());
    EXPECT_FALSE(panel->LegendList()->isVisible());
    EXPECT_EQ(panel->LegendBar()->GetCount(), 10);
    EXPECT_EQ(panel->LegendBar()->GetColour(0), qRgb(51, 255, 255));
    EXPECT_EQ(panel->LegendBar()->GetColour(9), qRgb(255, 0, 255));
    EXPECT_EQ(panel->LegendBar()->GetLabel(0), "12.5");
    EXPECT_EQ(panel->LegendBar()->GetLabel(9), "250");
    // Only the two ends of the ten bars are checked for text; a bar between them has a null label.
    EXPECT_TRUE(panel->LegendBar()->GetLabel(4).isNull());

    // Removed while shown: the first entry is current, the maps unchanged.
    store->SetHasPrescription(0, false);
    Publish(kSettingChangeMessage, 9);
    EXPECT_EQ(Entries(), (QStringList{"Overlap", "GPS Quality"}));
    EXPECT_EQ(panel->ThemeBox()->currentIndex(), 0);
    // Falling back to the first entry is not a choice: the coverage stays hidden until a theme is
    // selected.
    EXPECT_FALSE(topDown.IsCoverageVisible());
    // Choosing a theme shows the coverage again.
    Choose(1);
    EXPECT_TRUE(topDown.IsCoverageVisible());
    EXPECT_TRUE(perspective.IsCoverageVisible());
    // Other setting changes leave the entries alone.
    store->SetHasPrescription(0, true);
    // The store does have a prescription again, so a third entry would appear if the panel reacted
    // to this subtype as it does to 9.
    Publish(kSettingChangeMessage, 8);
    EXPECT_EQ(panel->ThemeBox()->count(), 2);
}

TEST_F(LayerPanelTest, CoverageLoggingLocksTheAttributesAndTheTimerRunsWhileShown)
{
    // Kind 5 is used because its list legend is what brings the attributes button into view.
    panel->AddTheme(5);
    EXPECT_FALSE(panel->IsRefreshing());
    ShowFrameless(panel.get());
    EXPECT_TRUE(panel->IsRefreshing());
    Choose(0);
    ASSERT_TRUE(panel->AttributesButton()->isVisible());
    Publish(kCoreUIMessage, 1);
    EXPECT_FALSE(panel->AttributesButton()->isEnabled());
    EXPECT_TRUE(panel->AttributesButton()->isVisible());
    // Sent while the button is locked, this shows that subtype 3 does not release it; only the 2
    // that follows does.
    Publish(kCoreUIMessage, 3);
    EXPECT_FALSE(panel->AttributesButton()->isEnabled());
    Publish(kCoreUIMessage, 2);
    EXPECT_TRUE(panel->AttributesButton()->isEnabled());
    // Hiding the panel must stop the timer, so that a panel nobody sees does no refresh work.
    panel->hide();
    EXPECT_FALSE(panel->IsRefreshing());
}

} // namespace
