// The forms walk's bar check (BarCaptionChecks.h) on small forms: a bar
// with a caption of words on its row just before it, or right above it,
// passes, and so does the one bar of a titled group box; a bar alone, one
// with only a reading above it, one whose caption stands too far away, and
// the bars of a titled box of several bars with no caption of their own
// fail.
#include "BarCaptionChecks.h"
#include "GuiHarness.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ScreenChecks;

enum ECaption { eNone, eBeside, eAbove, eReadingAbove };

struct SBarCase
{
    const char* name;
    ECaption caption;
    int gap;           // pixels between the caption and its bar
    const char* title; // the group box's title, nullptr: no group box
    int bars;          // bars in the form or box, side by side
    bool fault;
};

class BarCaptionCheck : public ::testing::Test
{
protected:
    void SetUp() override { GuiHarness::Init(); }

    // A form of the case's bars, each 90 x 20, the first at 150, 100, each
    // with the case's caption.
    void Build(const SBarCase& c)
    {
        m_form = std::make_unique<QWidget>();
        m_form->resize(400, 240);
        QWidget* parent = m_form.get();
        if (c.title) {
            auto* box = new QGroupBox(QString::fromLatin1(c.title), m_form.get());
            box->setGeometry(0, 0, 400, 240);
            parent = box;
        }
        for (int i = 0; i < c.bars; ++i) {
            const QRect place(150 + i * 120, 100, 90, 20);
            auto* bar = new QProgressBar(parent);
            bar->setObjectName(QStringLiteral("bar%1").arg(i + 1));
            bar->setGeometry(place);
            bar->setRange(0, 100);
            bar->setValue(40);
            if (c.caption == eNone)
                continue;
            auto* label = new QLabel(parent);
            if (c.caption == eBeside) {
                label->setText(QStringLiteral("PWM"));
                label->setGeometry(place.left() - c.gap - 50, place.top(), 50, 20);
            } else {
                label->setText(c.caption == eAbove ? QStringLiteral("Desired") : QStringLiteral("310.3 kPa"));
                label->setGeometry(place.left(), place.top() - c.gap - 20, 90, 20);
            }
        }
        m_form->show();
    }

    std::unique_ptr<QWidget> m_form;
};

TEST_F(BarCaptionCheck, ABarIsNamedByACaptionOnItsRowRightAboveItOrItsOwnBoxsTitle)
{
    const SBarCase cases[] = {
        {"alone", eNone, 0, nullptr, 1, true},
        {"caption just before it on its row", eBeside, 4, nullptr, 1, false},
        {"caption far before it on its row", eBeside, 100, nullptr, 1, true},
        {"caption right above it", eAbove, 2, nullptr, 1, false},
        {"caption well above it", eAbove, 30, nullptr, 1, true},
        {"only a reading above it", eReadingAbove, 2, nullptr, 1, true},
        {"the one bar of a titled box", eNone, 0, "Flow", 1, false},
        {"two bars of a titled box, no caption of their own", eNone, 0, "Valve Pressure", 2, true},
        {"two bars of a titled box, each under its caption", eAbove, 2, "Valve Pressure", 2, false},
        {"the one bar of a box without a title", eNone, 0, "", 1, true},
    };
    for (const SBarCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c);
        const QStringList faults = UncaptionedBarFaults(m_form.get());
        EXPECT_EQ(!faults.isEmpty(), c.fault) << faults.join('\n').toStdString();
        if (c.fault) {
            EXPECT_EQ(faults.size(), c.bars) << "every bar of the case is unnamed";
            EXPECT_TRUE(faults.first().contains(QStringLiteral("bar1"))) << faults.first().toStdString();
        }
    }
}

TEST_F(BarCaptionCheck, AHiddenBarIsNotJudgedAndDoesNotCountInItsBox)
{
    Build({"two bars of a titled box", eNone, 0, "Flow", 2, true});
    m_form->findChild<QProgressBar*>(QStringLiteral("bar2"))->hide();
    EXPECT_TRUE(UncaptionedBarFaults(m_form.get()).isEmpty()) << "the box's one shown bar is named by its title";
}

} // namespace
