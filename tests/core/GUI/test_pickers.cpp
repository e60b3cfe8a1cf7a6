// The colour and item pickers: the grid of colour squares, the narrow and
// wide item layouts, a long item list that stays on the screen, and what a
// touch or Cancel returns.

#include "core/GUI/SelectDialogs.h"

#include "GuiHarness.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <gtest/gtest.h>

using GuiHarness::GuiTest;

namespace {

// Labels count from 1 while button ids count from 0, so the button with id 2 reads "Rate 3".
QStringList Items(int n)
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << QStringLiteral("Rate %1").arg(i + 1);
    return items;
}

// Static storage, so all zero until ColourSquaresFillAFourByFourGrid fills it. The touch test
// checks only the index it gets back and holds with either content.
QRgb kColours[16];

} // namespace

TEST_F(GuiTest, ColourSquaresFillAFourByFourGrid)
{
    // i * 16 ends at 240 and 255 - i * 16 at 15, so both channels stay within 0 to 255 and no two
    // squares share a colour.
    for (int i = 0; i < 16; ++i)
        kColours[i] = qRgb(i * 16, 255 - i * 16, 100);
    CColourSelectDialog dialog(kColours, 16);
    EXPECT_EQ(dialog.geometry(), QRect(184, 92, 272, 304));
    QButtonGroup* group = dialog.GetColourGroup();
    ASSERT_EQ(group->buttons().size(), 16);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Ids run along the rows: id 6 gives column 6 % 4 = 2 and row 6 / 4 = 1, so its square
        // starts at (128, 64).
        EXPECT_EQ(group->button(i)->geometry(), QRect((i % 4) * 64, (i / 4) * 64, 64, 64));
        EXPECT_EQ(group->button(i)->palette().color(QPalette::Button), QColor(kColours[i]));
    }
    CColourSelectDialog five(kColours, 5);
    EXPECT_EQ(five.GetColourGroup()->buttons().size(), 5);
    // The fifth colour opens the second row: 4 % 4 = 0 and 4 / 4 = 1.
    EXPECT_EQ(five.GetColourGroup()->button(4)->geometry(), QRect(0, 64, 64, 64));
    EXPECT_EQ(five.GetSelectedColour(), -1);
}

TEST_F(GuiTest, TouchedColourIsReturned)
{
    CColourSelectDialog dialog(kColours, 16);
    // The touch has to be arranged before exec(), which does not return until the dialog ends.
    GuiHarness::WhenModal([&dialog](QWidget*) { GuiHarness::PostClick(dialog.GetColourGroup()->button(6)); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedColour(), 6);
}

TEST_F(GuiTest, ItemPickerLayouts)
{
    CItemSelectDialog four(QStringLiteral("Select Rate"), Items(4));
    EXPECT_EQ(four.geometry(), QRect(128, 96, 384, 288));
    EXPECT_EQ(four.GetItemArea()->geometry(), QRect(96, 48, 192, 184));
    // Cancel is centred in both layouts: (384 - 128) / 2 = 128 here and (454 - 128) / 2 = 163 in
    // the wide one.
    EXPECT_EQ(four.GetCancelButton()->geometry(), QRect(128, 240, 128, 40));
    // Rows are 48 pixels apart and 36 high, so the fourth starts at 3 * 48 = 144 and ends at 180,
    // inside the area's 184.
    EXPECT_EQ(four.GetItemGroup()->button(3)->geometry(), QRect(0, 144, 192, 36));

    CItemSelectDialog five(QStringLiteral("Select Rate"), Items(5));
    EXPECT_EQ(five.geometry(), QRect(128, 96, 454, 288));
    EXPECT_EQ(five.GetItemArea()->geometry(), QRect(26, 48, 403, 184));
    EXPECT_EQ(five.GetCancelButton()->geometry(), QRect(163, 240, 128, 40));
    // A fifth item starts a second column at the top instead of a fifth row, which is what widens
    // the dialog.
    EXPECT_EQ(five.GetItemGroup()->button(4)->geometry(), QRect(212, 0, 192, 36));
}

// Beyond eight items every button still lies inside the item area, the area
// inside the dialog, and the dialog on the 640 x 480 screen.
TEST_F(GuiTest, LongItemListStaysOnTheScreen)
{
    // Nine is the first count past eight; 16 and 17 lie on either side of a multiple of eight.
    for (int n : {9, 12, 16, 17, 30}) {
        SCOPED_TRACE(n);
        CItemSelectDialog dialog(QStringLiteral("Select Rate"), Items(n));
        EXPECT_TRUE(QRect(0, 0, 640, 480).contains(dialog.geometry()));
        const QRect area = dialog.GetItemArea()->geometry();
        EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(area));
        EXPECT_FALSE(area.intersects(dialog.GetCancelButton()->geometry()));
        for (QAbstractButton* button : dialog.GetItemGroup()->buttons()) {
            // Button geometry is relative to the item area, so the area is compared from (0, 0)
            // and not from its place in the dialog.
            EXPECT_TRUE(QRect(QPoint(0, 0), area.size()).contains(button->geometry()));
            EXPECT_GE(button->height(), 36);
            EXPECT_GE(button->width(), 100);
        }
    }
}

TEST_F(GuiTest, ItemPickerReturnsTheTouchedItemOrMinusOne)
{
    {
        CItemSelectDialog dialog(QStringLiteral("Select Rate"), Items(5));
        GuiHarness::WhenModal([&dialog](QWidget*) { GuiHarness::PostClick(dialog.GetItemGroup()->button(2)); });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetSelectedItem(), 2);
    }
    CItemSelectDialog dialog(QStringLiteral("Select Rate"), Items(3));
    GuiHarness::WhenModal([&dialog](QWidget*) { GuiHarness::PostClick(dialog.GetCancelButton()); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.GetSelectedItem(), -1);
}
