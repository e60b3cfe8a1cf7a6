// The forms walk's empty value check (EmptyValueChecks.h) on small forms: an
// empty label right of a caption on its row fails; one showing its value,
// one beside no caption (another row, too far away), one left of the
// caption and one drawing a box of its own pass.
#include "EmptyValueChecks.h"
#include "GuiHarness.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ScreenChecks;

struct SEmptyValueCase
{
    const char* name;
    const char* value; // the value label's text
    int x;             // its left, the caption "Volts" at 70 (90 wide)
    int y;             // its top, the caption's at 150 (both 30 high)
    bool framed;       // it draws a box of its own
    bool fault;
};

class EmptyValueCheck : public ::testing::Test
{
protected:
    void SetUp() override { GuiHarness::Init(); }
};

TEST_F(EmptyValueCheck, ACaptionWithNothingBesideItFails)
{
    const SEmptyValueCase cases[] = {
        {"empty, beside the caption", "", 190, 150, false, true},
        {"showing its value", "2.31", 190, 150, false, false},
        {"empty, on the row below", "", 190, 195, false, false},
        {"empty, far right of the caption", "", 400, 150, false, false},
        {"empty, left of the caption", "", 0, 150, false, false},
        {"empty, a box of its own", "", 190, 150, true, false},
    };
    for (const SEmptyValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = std::make_unique<QWidget>();
        form->resize(640, 300);
        auto* caption = new QLabel("Volts", form.get());
        caption->setObjectName("textLabelVolts");
        caption->setGeometry(70, 150, 90, 30);
        auto* value = new QLabel(c.value, form.get());
        value->setObjectName("textLabelAngleRaw");
        value->setGeometry(c.x, c.y, c.x == 0 ? 60 : 160, 30);
        if (c.framed)
            value->setFrameShape(QFrame::Box);
        const QStringList faults = EmptyValueFaults(form.get());
        EXPECT_EQ(!faults.isEmpty(), c.fault) << faults.join("\n").toStdString();
        if (c.fault) {
            ASSERT_EQ(faults.size(), 1);
            EXPECT_TRUE(faults.front().startsWith("QLabel textLabelAngleRaw beside QLabel textLabelVolts"))
                << faults.front().toStdString();
        }
    }
}

} // namespace
