// The forms walk's column check (ColumnChecks.h) on small forms: a value
// label a few pixels right of the one above it fails; labels starting at
// one edge, a column of its own further right, rows far apart,
// right-aligned texts, a heading in a larger font and a framed cell pass.
#include "ColumnChecks.h"
#include "GuiHarness.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ScreenChecks;

struct SColumnCase
{
    const char* name;
    int secondX;          // the second label's left, the first's at 100
    int secondY;          // its top, the first's at 40 (both 30 high)
    Qt::Alignment second; // its alignment
    int pointSize;        // its font's size, 0: the first's
    bool framed;          // it draws a box of its own
    bool fault;
};

class ColumnCheck : public ::testing::Test
{
protected:
    void SetUp() override { GuiHarness::Init(); }
};

TEST_F(ColumnCheck, AValueAFewPixelsOffTheColumnAboveFails)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const SColumnCase cases[] = {
        {"on the next row, 4 px right", 104, 72, left, 0, false, true},
        {"on the next row, 1 px left", 99, 72, left, 0, false, true},
        {"on the next row, at the same edge", 100, 72, left, 0, false, false},
        {"on the next row, a column of its own", 140, 72, left, 0, false, false},
        {"three lines further down, 4 px right", 104, 160, left, 0, false, false},
        {"on the next row, right-aligned", 104, 72, right, 0, false, false},
        {"a heading in a larger font, 4 px right", 104, 72, left, 24, false, false},
        {"a framed cell, 4 px right", 104, 72, left, 0, true, false},
    };
    for (const SColumnCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = std::make_unique<QWidget>();
        form->resize(400, 240);
        auto* first = new QLabel("Flushing.", form.get());
        first->setObjectName("status");
        first->setGeometry(100, 40, 200, 30);
        auto* second = new QLabel("n/a", form.get());
        second->setObjectName("errorCode");
        second->setAlignment(c.second);
        if (c.pointSize > 0) {
            QFont font = second->font();
            font.setPointSize(c.pointSize);
            second->setFont(font);
        }
        if (c.framed)
            second->setFrameShape(QFrame::Box);
        second->setGeometry(c.secondX, c.secondY, 200, 30);
        const QStringList faults = ColumnLineFaults(form.get());
        EXPECT_EQ(!faults.isEmpty(), c.fault) << faults.join("\n").toStdString();
        if (c.fault) {
            ASSERT_EQ(faults.size(), 1);
            // The one further right is named as out of the other's column.
            const QString further = c.secondX > 100 ? "errorCode" : "status";
            EXPECT_TRUE(faults.front().startsWith("QLabel " + further)) << faults.front().toStdString();
        }
    }
}

} // namespace
