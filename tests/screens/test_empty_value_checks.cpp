// The screens walks' check of captions with their values left empty
// (EmptyValueFaults, part of the placeholder check of ValueChecks.h) on
// small forms: a caption ending in ":" with nothing beside it (an empty
// label, a box showing nothing, nothing at all) fails, and on a form in use
// an empty label right of any caption on its row fails too; a label
// showing its value, one beside no caption (another row, too far away),
// one left of the caption and one drawing a box of its own pass. A caption
// and its empty label are one fault.
#include "GuiHarness.h"
#include "ValueChecks.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace ScreenChecks;

struct SEmptyValueCase
{
    const char* name;
    const char* caption; // the caption's text, at 70 (90 wide)
    const char* value;   // the value label's text
    int x;               // its left
    int y;               // its top, the caption's at 150 (both 30 high)
    bool framed;         // it draws a box of its own
    const char* inUse;   // how the one fault found on a form in use starts, or null
    const char* bare;    // the same on a form not yet in use
};

constexpr const char* kLabelFault = "QLabel textLabelAngleRaw beside QLabel textLabelVolts";
constexpr const char* kCaptionFault = "QLabel textLabelVolts \"Volts:\" is a caption with no value beside it";

class EmptyValueCheck : public ::testing::Test
{
protected:
    void SetUp() override { GuiHarness::Init(); }
};

TEST_F(EmptyValueCheck, ACaptionWithNothingBesideItFails)
{
    const SEmptyValueCase cases[] = {
        {"empty, beside the caption", "Volts", "", 190, 150, false, kLabelFault, nullptr},
        {"showing its value", "Volts", "2.31", 190, 150, false, nullptr, nullptr},
        {"empty, on the row below", "Volts", "", 190, 195, false, nullptr, nullptr},
        {"empty, far right of the caption", "Volts", "", 400, 150, false, nullptr, nullptr},
        {"empty, left of the caption", "Volts", "", 0, 150, false, nullptr, nullptr},
        {"empty, a box of its own", "Volts", "", 190, 150, true, nullptr, nullptr},
        {"empty, beside the caption with its colon", "Volts:", "", 190, 150, false, kLabelFault, kCaptionFault},
        {"showing its value beside the colon", "Volts:", "2.31", 190, 150, false, nullptr, nullptr},
        {"empty, far right of the colon", "Volts:", "", 400, 150, false, kCaptionFault, kCaptionFault},
        {"empty, under the colon's row", "Volts:", "", 190, 195, false, kCaptionFault, kCaptionFault},
        {"an empty box beside the colon", "Volts:", "", 190, 150, true, kCaptionFault, kCaptionFault},
    };
    for (const SEmptyValueCase& c : cases)
        for (const bool inUse : {true, false}) {
            SCOPED_TRACE(std::string(c.caption) + ": " + c.name + (inUse ? ", in use" : ", not in use"));
            const char* expected = inUse ? c.inUse : c.bare;
            auto form = std::make_unique<QWidget>();
            form->resize(640, 300);
            auto* caption = new QLabel(c.caption, form.get());
            caption->setObjectName("textLabelVolts");
            caption->setGeometry(70, 150, 90, 30);
            auto* value = new QLabel(c.value, form.get());
            value->setObjectName("textLabelAngleRaw");
            value->setGeometry(c.x, c.y, c.x == 0 ? 60 : 160, 30);
            if (c.framed)
                value->setFrameShape(QFrame::Box);
            const QStringList faults = EmptyValueFaults(form.get(), inUse);
            EXPECT_EQ(!faults.isEmpty(), expected != nullptr) << faults.join("\n").toStdString();
            if (expected) {
                ASSERT_EQ(faults.size(), 1) << faults.join("\n").toStdString();
                EXPECT_TRUE(faults.front().startsWith(expected)) << faults.front().toStdString();
            }
            // The walks find it through the placeholder check.
            const QStringList placeholders = PlaceholderFaults(form.get(), inUse);
            for (const QString& fault : faults)
                EXPECT_TRUE(placeholders.contains(fault)) << placeholders.join("\n").toStdString();
        }
}

} // namespace
