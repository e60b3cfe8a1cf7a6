// The tab panels: the icon tab panel's tabs, pages and their colours, and
// the toggle panel's stepping, automatic cycling and page marks.
#include "core/GUI/Pictures.h"
#include "core/GUI/TabPanels.h"

#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace GuiHarness;

namespace {

const QColor kPageColour(102, 153, 153);
const QColor kUsedTabColour(51, 102, 102);
const QColor kEmptyTabColour(102, 102, 102);

TEST_F(GuiTest, IconTabPanelPlacesTabsAndStackByOrientation)
{
    struct Case
    {
        bool alongTop;
        int tabs;
        QSize size;
        QRect secondTab;
        QRect stack;
    };
    const Case cases[] = {
        {true, 5, {240, 256}, {48, 0, 48, 48}, {1, 48, 238, 207}},
        {false, 2, {392, 96}, {0, 48, 48, 48}, {48, 1, 343, 94}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alongTop ? "along the top" : "down the left edge");
        CIconTabPanel panel(nullptr, c.tabs, c.alongTop);
        panel.resize(c.size);
        ShowFrameless(&panel);
        ASSERT_NE(panel.Tab(1), nullptr);
        EXPECT_EQ(panel.Tab(1)->geometry(), c.secondTab);
        EXPECT_EQ(panel.Stack()->geometry(), c.stack);
        for (int i = 0; i < c.tabs; ++i)
            EXPECT_FALSE(panel.Tab(i)->isEnabled()) << i;
        EXPECT_EQ(panel.Tab(c.tabs), nullptr);
    }
}

TEST_F(GuiTest, IconTabPanelTakesOnePagePerTab)
{
    CIconTabPanel panel(nullptr, 5, true);
    panel.resize(240, 256);
    ShowFrameless(&panel);
    QPixmap icon(48, 48);
    icon.fill(QColor(10, 20, 30));
    std::vector<std::unique_ptr<QWidget>> extra;
    std::vector<QWidget*> pages;
    for (int i = 0; i < 6; ++i) {
        QWidget* page = new QWidget;
        pages.push_back(page);
        panel.AddPage(&icon, page);
        if (i >= 5)
            extra.emplace_back(page); // not taken: still ours
    }
    EXPECT_EQ(panel.PageCount(), 5);
    EXPECT_EQ(panel.Stack()->count(), 5);
    EXPECT_EQ(panel.Stack()->indexOf(pages[5]), -1);
    // The page added last is current and its tab is on.
    EXPECT_EQ(panel.Stack()->currentWidget(), pages[4]);
    EXPECT_TRUE(panel.Tab(4)->isChecked());
    EXPECT_FALSE(panel.Tab(0)->isChecked());

    // A tap on a tab raises its page.
    Click(panel.Tab(1));
    EXPECT_EQ(panel.Stack()->currentWidget(), pages[1]);
    EXPECT_TRUE(panel.Tab(1)->isChecked());

    // The page takes the page colour; the tab shows the icon over its face.
    ProcessEvents(20);
    const QImage image = Grab(&panel);
    EXPECT_EQ(image.pixelColor(120, 150), kPageColour);
    EXPECT_EQ(image.pixelColor(48 + 20, 20), QColor(10, 20, 30));
}

TEST_F(GuiTest, IconTabFacesShowOnUsedAndEmptyTabs)
{
    CIconTabPanel panel(nullptr, 3, true);
    panel.resize(144, 120);
    ShowFrameless(&panel);
    QPixmap icon(24, 24); // covers only the top left of the tab
    icon.fill(QColor(10, 20, 30));
    QWidget* first = new QWidget;
    QWidget* second = new QWidget;
    panel.AddPage(&icon, first);
    panel.AddPage(&icon, second);
    Click(panel.Tab(1));
    ProcessEvents(20);
    QImage image = Grab(&panel);
    // On: the page colour; off with an icon: darker; empty: grey.
    EXPECT_EQ(image.pixelColor(48 + 40, 40), kPageColour);
    EXPECT_EQ(image.pixelColor(40, 40), kUsedTabColour);
    EXPECT_EQ(image.pixelColor(96 + 40, 40), kEmptyTabColour);

    // A hidden page's tab loses its icon and goes out of use; shown again it
    // comes back with the id it had.
    panel.HidePage(first);
    EXPECT_FALSE(panel.Tab(0)->isEnabled());
    EXPECT_EQ(panel.Tab(0)->Icon(), nullptr);
    panel.ShowPage(&icon, first);
    EXPECT_TRUE(panel.Tab(0)->isEnabled());
    EXPECT_EQ(panel.Tab(0)->Icon(), &icon);
    EXPECT_EQ(panel.Stack()->indexOf(first), 0);

    // Removing every page empties the tabs; pages are then the caller's.
    panel.RemoveAllPages();
    EXPECT_EQ(panel.PageCount(), 0);
    EXPECT_EQ(panel.Stack()->count(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(panel.Tab(i)->isEnabled());
        EXPECT_EQ(panel.Tab(i)->Icon(), nullptr);
    }
    EXPECT_EQ(first->parent(), nullptr);
    delete first;
    delete second;
    // The tabs fill again from the first.
    QWidget* again = new QWidget;
    panel.AddPage(&icon, again);
    EXPECT_EQ(panel.Stack()->indexOf(again), 0);
    EXPECT_TRUE(panel.Tab(0)->isEnabled());
}

class ToggleTabTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"toggle_tab_inactive.png", "toggle_tab_active.png"}));
        ASSERT_TRUE(InstallPictures({"right_arrow.png"}));
        panel = std::make_unique<CToggleTabPanel>(nullptr, "toggle");
        panel->resize(240, 96);
    }
    void TearDown() override
    {
        panel.reset();
        // Pages taken out of the panel are the test's to delete.
        for (const QPointer<QWidget>& page : pages)
            delete page.data();
        GuiTest::TearDown();
    }
    void AddPages(int n)
    {
        for (int i = 0; i < n; ++i) {
            pages.emplace_back(new QWidget);
            panel->AddPage(pages.back());
        }
    }

    std::vector<QPointer<QWidget>> pages;

    TempRoot root;
    std::unique_ptr<CToggleTabPanel> panel;
};

TEST_F(ToggleTabTest, ButtonAppearsWithTheSecondPageAndSteps)
{
    ShowFrameless(panel.get());
    // No page: a press does nothing.
    panel->toggleTabClicked();
    EXPECT_EQ(panel->CurrentPage(), -1);
    AddPages(1);
    EXPECT_TRUE(panel->ToggleButton()->isHidden());
    AddPages(2);
    EXPECT_FALSE(panel->ToggleButton()->isHidden());
    EXPECT_EQ(panel->ToggleButton()->geometry(), QRect(200, 0, 40, 96));
    EXPECT_EQ(panel->Stack()->geometry(), QRect(0, 0, 200, 96));
    EXPECT_EQ(panel->CurrentPage(), 2);
    const int expected[] = {0, 1, 2, 0};
    for (int page : expected) {
        Click(panel->ToggleButton());
        EXPECT_EQ(panel->CurrentPage(), page);
        EXPECT_EQ(panel->Stack()->currentIndex(), page);
    }
    EXPECT_FALSE(panel->IsAutoToggling());
}

TEST_F(ToggleTabTest, PageMarksSitByPageCount)
{
    AddPages(3);
    panel->SetCurrentPage(1);
    const QImage marks = panel->Indicator().toImage();
    // The middle of each 8 x 8 mark is opaque: the screen shows the
    // picture's own pixel there.
    const QColor active = PicturePixel("toggle_tab_active.png", QPoint(4, 4));
    const QColor inactive = PicturePixel("toggle_tab_inactive.png", QPoint(4, 4));
    ASSERT_NE(active, inactive);
    // With 3 pages the marks stand at x 0, 10 and 20, 8 above the bottom.
    EXPECT_EQ(marks.pixelColor(4, 60), inactive);
    EXPECT_EQ(marks.pixelColor(14, 60), active);
    EXPECT_EQ(marks.pixelColor(24, 60), inactive);
    // The arrow at (4, 16).
    EXPECT_EQ(marks.pixelColor(14, 32), PicturePixel("right_arrow.png", QPoint(10, 16)));
}

TEST_F(ToggleTabTest, RangeIsCycledAfterAPressLandsInIt)
{
    ShowFrameless(panel.get());
    AddPages(4);
    panel->SetAutoToggleRange(1, 2);
    panel->SetCurrentPage(0);
    Click(panel->ToggleButton());
    EXPECT_EQ(panel->CurrentPage(), 1);
    EXPECT_TRUE(panel->IsAutoToggling());
    // The timer cycles 1, 2, 1, 2 (its period is 5 s; its ticks are called here).
    const int cycle[] = {2, 1, 2, 1};
    for (int page : cycle) {
        panel->autoToggleTimeout();
        EXPECT_EQ(panel->CurrentPage(), page);
    }
    panel->autoToggleTimeout();
    EXPECT_EQ(panel->CurrentPage(), 2);
    // A press on page 2 leaves the range and stops the cycling.
    Click(panel->ToggleButton());
    EXPECT_EQ(panel->CurrentPage(), 3);
    EXPECT_FALSE(panel->IsAutoToggling());
}

TEST_F(ToggleTabTest, TimerFiresEveryFiveSecondsOnlyWhileVisible)
{
    ShowFrameless(panel.get());
    AddPages(3);
    panel->SetAutoToggleRange(0, 1);
    panel->SetCurrentPage(2);
    Click(panel->ToggleButton());
    ASSERT_EQ(panel->CurrentPage(), 0);
    ASSERT_TRUE(panel->IsAutoToggling());
    // One real period moves the page on.
    EXPECT_TRUE(ProcessUntil([&] { return panel->CurrentPage() == 1; }, ScaledTimeoutMs(8000)));
    // Hidden, the tick changes nothing.
    panel->hide();
    panel->autoToggleTimeout();
    EXPECT_EQ(panel->CurrentPage(), 1);
}

TEST_F(ToggleTabTest, RemovingPagesKeepsTheCurrentNumberUntilTheNextPage)
{
    AddPages(3);
    panel->SetCurrentPage(1);
    panel->RemoveAllPages();
    EXPECT_EQ(panel->PageCount(), 0);
    EXPECT_EQ(panel->CurrentPage(), 1);
    EXPECT_TRUE(panel->ToggleButton()->isHidden());
    AddPages(1);
    EXPECT_EQ(panel->CurrentPage(), 0);
}

} // namespace
