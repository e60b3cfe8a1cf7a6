// The small shared widgets: the label table's layout with and without its
// title, the read-only slider, the focus-toggling entry line and the list
// entries that carry an id.

#include "core/GUI/FocusToggleLineEdit.h"
#include "core/GUI/IdListItems.h"
#include "core/GUI/LabelTable.h"
#include "core/GUI/ReadOnlyDial.h"
#include "core/GUI/ReadOnlySlider.h"

#include "GuiHarness.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using GuiHarness::GuiTest;

TEST_F(GuiTest, LabelTableRowsFillTheHeight)
{
    struct Case
    {
        bool title;
        int rows;
        QSize size;
        QRect titleRect;
        std::vector<QRect> rowRects; // first cell of each row
    };
    // Neighbouring rows share one pixel line, so each starts one pixel before the last one ends.
    // At height 61 without a title, two rows of 31 start at 0 and 30 and end at 61. With a title
    // the step is 60 / 3 = 20. At height 50 with four strips, 49 leaves one pixel over after steps
    // of 12, and the title takes it: 14 high against 13 for the rows.
    const Case cases[] = {
        {true, 2, {100, 61}, {0, 0, 100, 21}, {{0, 20, 50, 21}, {0, 40, 50, 21}}},
        {false, 2, {100, 61}, {}, {{0, 0, 50, 31}, {0, 30, 50, 31}}},
        {true, 3, {90, 50}, {0, 0, 90, 14}, {{0, 13, 45, 13}, {0, 25, 45, 13}, {0, 37, 45, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.title ? " rows with title" : " rows"));
        CLabelTable table(nullptr, c.rows, 2);
        table.ShowTitle(c.title);
        table.resize(c.size);
        // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is
        // read only after this.
        GuiHarness::ShowFrameless(&table);
        if (c.title)
            EXPECT_EQ(table.GetTitle()->geometry(), c.titleRect);
        else
            EXPECT_TRUE(table.GetTitle()->isHidden());
        for (int r = 0; r < c.rows; ++r) {
            EXPECT_EQ(table.GetRow(r)->GetCell(0)->geometry(), c.rowRects[static_cast<size_t>(r)]);
            // Columns do not overlap as the rows do: the second cell starts exactly where the
            // first one ends.
            EXPECT_EQ(table.GetRow(r)->GetCell(1)->x(), c.rowRects[static_cast<size_t>(r)].width());
        }
        // The last row ends on the bottom edge.
        const QRect last = table.GetRow(c.rows - 1)->GetCell(0)->geometry();
        // Adds y and height because QRect::bottom() would give one less.
        EXPECT_EQ(last.y() + last.height(), c.size.height());
    }
}

TEST_F(GuiTest, LabelRowTextAndColours)
{
    CLabelTable table(nullptr, 1, 3);
    CLabelRow* row = table.GetRow(0);
    row->SetText(1, QStringLiteral("12.5"));
    EXPECT_EQ(row->GetCell(1)->text(), QStringLiteral("12.5"));
    // The row has three columns, so 7 is out of range; the call has to return without doing
    // anything.
    row->SetText(7, QStringLiteral("ignored"));
    table.SetColumnColour(2, qRgb(255, 0, 0));
    EXPECT_EQ(row->GetCell(2)->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Colouring column 2 must leave the other cells at their default.
    EXPECT_EQ(row->GetCell(0)->palette().color(QPalette::Window), QColor(204, 204, 153));
    EXPECT_EQ(table.GetTitle()->palette().color(QPalette::Window), QColor(153, 204, 0));
    // A row colour set later replaces the column colour set before.
    row->SetColour(qRgb(0, 0, 255));
    EXPECT_EQ(row->GetCell(2)->palette().color(QPalette::Window), QColor(0, 0, 255));
    // An index past the last row gives null, so callers have to check it.
    EXPECT_EQ(table.GetRow(1), nullptr);
}

TEST_F(GuiTest, ReadOnlySliderAndDialIgnoreADrag)
{
    // Each widget with a press and a drag that would change its value.
    struct Case
    {
        const char* name;
        std::function<QAbstractSlider*(bool readOnly)> make;
        QPointF from, to;
    };
    const Case cases[] = {
        {"slider",
         [](bool readOnly) {
             // Starts at 50 of 0 to 100 on a width of 200, so the press at x 100 is around the
             // handle and the move to 190 pulls it towards the upper end.
             auto* slider = new CReadOnlySlider(0, 100, 10, 50, Qt::Horizontal, nullptr, "slider");
             slider->resize(200, 30);
             slider->SetReadOnly(readOnly);
             return slider;
         },
         {100, 15},
         {190, 15}},
        {"dial",
         [](bool readOnly) {
             auto* dial = new CReadOnlyDial(0, 100, 10, 50, nullptr, "dial");
             dial->resize(100, 100);
             dial->SetReadOnly(readOnly);
             return dial;
         },
         {10, 50},
         {90, 50}},
    };
    // The writable run is the control: it proves that the same drag does change the value, without
    // which an unchanged read-only widget would say little.
    for (const Case& c : cases)
        for (bool readOnly : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? " read-only" : " writable"));
            std::unique_ptr<QAbstractSlider> widget(c.make(readOnly));
            GuiHarness::ShowFrameless(widget.get());
            // postEvent takes ownership, so the events are made with new and not deleted here.
            // They stay queued, in this order, until ProcessEvents runs.
            QCoreApplication::postEvent(widget.get(), new QMouseEvent(QEvent::MouseButtonPress, c.from,
                                                                      widget->mapToGlobal(c.from), Qt::LeftButton,
                                                                      Qt::LeftButton, Qt::NoModifier));
            // A move has no button of its own; the held left button goes in the second button
            // argument, which makes it a drag.
            QCoreApplication::postEvent(widget.get(), new QMouseEvent(QEvent::MouseMove, c.to, widget->mapToGlobal(c.to),
                                                                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(widget.get(), new QMouseEvent(QEvent::MouseButtonRelease, c.to,
                                                                      widget->mapToGlobal(c.to), Qt::LeftButton,
                                                                      Qt::NoButton, Qt::NoModifier));
            GuiHarness::ProcessEvents(20);
            if (readOnly) {
                EXPECT_EQ(widget->value(), 50);
                EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
            } else {
                EXPECT_NE(widget->value(), 50);
            }
            // Read-only stops the user, not the program: setValue has to work in both modes.
            widget->setValue(20);
            EXPECT_EQ(widget->value(), 20);
        }
}

TEST_F(GuiTest, FocusToggleLineMarksItsButtons)
{
    QWidget form;
    auto* feet = new QPushButton(&form);
    auto* inches = new QPushButton(&form);
    feet->setCheckable(true);
    inches->setCheckable(true);
    auto* line = new CFocusToggleLineEdit(&form);
    line->SetButtons(feet, inches);
    int toggles = 0;
    QObject::connect(feet, &QPushButton::toggled, [&toggles] { ++toggles; });
    QObject::connect(inches, &QPushButton::toggled, [&toggles] { ++toggles; });
    inches->setChecked(true);
    // Checking inches has already raised the counter, so it starts again from zero for the focus
    // change.
    toggles = 0;
    line->setFocus();
    EXPECT_TRUE(feet->isChecked());
    EXPECT_FALSE(inches->isChecked());
    // One signal for feet going on and one for inches going off.
    EXPECT_EQ(toggles, 2);
    line->setFocus();
    // Feet is already checked, and Qt sends toggled only on a change, so a repeated setFocus adds
    // nothing.
    EXPECT_EQ(toggles, 2);
}

TEST_F(GuiTest, ListEntriesCarryTheirIds)
{
    QListWidget list;
    // Each entry is handed its list or tree on construction and is deleted along with it, so the
    // test frees none of them.
    auto* text = new CIdListBoxText(&list, QStringLiteral("Client A"), 17);
    // Negative ids are kept as they are.
    auto* picture = new CIdListBoxPixmap(&list, QPixmap(8, 8), QStringLiteral("Farm"), -4);
    EXPECT_EQ(text->GetId(), 17);
    EXPECT_EQ(picture->GetId(), -4);
    EXPECT_EQ(list.count(), 2);
    QTreeWidget tree;
    auto* top = new CIdListViewItem(&tree, QStringLiteral("Field"), 3);
    auto* child = new CIdListViewItem(top, QStringLiteral("Event"), 4);
    // The item has eight columns although only the first one is given a text.
    EXPECT_EQ(top->columnCount(), 8);
    EXPECT_EQ(top->text(0), QStringLiteral("Field"));
    EXPECT_EQ(child->parent(), top);
    EXPECT_EQ(child->GetId(), 4);
}
