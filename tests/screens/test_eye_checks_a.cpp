// The forms walk's caption checks (CaptionGapFaults of ValueChecks.h and
// EyeChecksA.h) on small forms: a caption beside an entry field, its text
// ending closer to the field than a blank of its font, fails; the same
// caption two blanks away, wrapped onto two lines, on another row or with
// its room (not its text) running up to the field passes. A caption whose
// text stands well above or below its field's middle fails; one level with
// it, or wrapped and centred on the row, passes.
#include "EyeChecksA.h"
#include "GuiHarness.h"

#include "core/GUI/NumberEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ScreenChecks;

enum EField { eNumber, eDropDown };

struct SCaptionCase
{
    const char* name;
    Qt::Alignment alignment;
    bool wrap;
    int roomWidth;  // the caption's room, 0: as wide as its text on one line
    int gapBlanks;  // blanks of the caption's font between its room and the field
    int gapPixels;  // and pixels (negative: the field starts inside the room)
    int rowOffset;  // the field's row below the caption's
    EField field;
    bool fault;
};

class CaptionGapCheck : public ::testing::Test
{
protected:
    void SetUp() override { GuiHarness::Init(); }

    // A fresh form for each case.
    void NewForm()
    {
        m_form = std::make_unique<QWidget>();
        m_form->resize(400, 200);
        QPalette palette = m_form->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        m_form->setPalette(palette);
    }

    std::unique_ptr<QWidget> m_form;
};

TEST_F(CaptionGapCheck, ACaptionCloserToItsFieldThanItsWordGapFails)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const SCaptionCase cases[] = {
        {"text one pixel before a number field", left, false, 0, 0, 1, 0, eNumber, true},
        {"text two blanks before a number field", left, false, 0, 2, 0, 0, eNumber, false},
        {"text one pixel before a drop-down", left, false, 0, 0, 1, 0, eDropDown, true},
        {"text into the field", left, false, 0, 0, -8, 0, eNumber, true},
        {"right-aligned text at the end of its room", right, false, 200, 0, 1, 0, eNumber, true},
        {"left-aligned text in a room running up to the field", left, false, 200, 0, 1, 0, eNumber, false},
        {"wrapped onto two lines clear of the field", left, true, 90, 0, 1, 0, eNumber, false},
        {"on the row below the field", left, false, 0, 0, 1, 60, eNumber, false},
    };
    for (const SCaptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewForm();
        auto* caption = new QLabel("Test Target Rate", m_form.get());
        caption->setAlignment(c.alignment);
        caption->setWordWrap(c.wrap);
        const QFontMetrics metrics = caption->fontMetrics();
        const int roomWidth = c.roomWidth > 0 ? c.roomWidth : metrics.horizontalAdvance(caption->text());
        caption->setGeometry(10, 20, roomWidth, 46);
        const int gap = c.gapBlanks * metrics.horizontalAdvance(' ') + c.gapPixels;
        const QRect place(10 + roomWidth + gap, 23 + c.rowOffset, 120, 40);
        QWidget* field = nullptr;
        if (c.field == eNumber)
            field = new CNumberEdit(m_form.get(), "targetRateEdit");
        else
            field = new QComboBox(m_form.get());
        field->setGeometry(place);
        GuiHarness::ShowFrameless(m_form.get());
        GuiHarness::ProcessEvents(20);
        const QStringList faults = CaptionGapFaults(m_form.get());
        EXPECT_EQ(!faults.isEmpty(), c.fault) << faults.join('\n').toStdString();
        if (c.fault && !faults.isEmpty()) {
            EXPECT_TRUE(faults[0].contains("\"Test Target Rate\"")) << faults[0].toStdString();
        }
    }
}

struct SLevelCase
{
    const char* name;
    int captionTop; // the caption's room, 24 high (46 when wrapped), against the field at 20 .. 59
    bool wrap;
    bool fault;
};

TEST_F(CaptionGapCheck, ACaptionAboveOrBelowItsFieldsRowFails)
{
    const SLevelCase cases[] = {
        {"level with the field", 28, false, false},
        {"three pixels lower", 31, false, false},
        {"ten pixels lower", 38, false, true},
        {"ten pixels higher", 18, false, true},
        {"two lines centred on the row", 17, true, false},
    };
    for (const SLevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewForm();
        auto* caption = new QLabel("Zero Flow Offset", m_form.get());
        caption->setWordWrap(c.wrap);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const int wrapWidth = caption->fontMetrics().horizontalAdvance("Zero Flow") + 4;
        caption->setGeometry(10, c.captionTop, c.wrap ? wrapWidth : 160, c.wrap ? 46 : 24);
        auto* field = new CNumberEdit(m_form.get(), "zeroFlowOffset");
        field->setGeometry(200, 20, 110, 40);
        GuiHarness::ShowFrameless(m_form.get());
        GuiHarness::ProcessEvents(20);
        const QStringList faults = CaptionLevelFaults(m_form.get());
        EXPECT_EQ(!faults.isEmpty(), c.fault) << faults.join('\n').toStdString();
        const QStringList gaps = CaptionGapFaults(m_form.get());
        EXPECT_TRUE(gaps.isEmpty()) << gaps.join('\n').toStdString();
    }
}

} // namespace
