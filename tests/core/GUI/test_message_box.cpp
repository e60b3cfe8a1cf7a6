// The display's message box: its fixed geometry and colours, the icon and
// the text, the button layout for one to three buttons, the id and caption
// variants of the static functions, and the bus message of a press.
#include "core/GUI/MessageBox.h"

#include "core/Bus/BusMessageTypes.h"
#include "GuiHarness.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

using namespace GuiHarness;

namespace {

class MessageBoxTest : public GuiTest
{
};

// Gives the left edges in button order, so one comparison checks both how many buttons there are
// and where each one lies.
std::vector<int> ButtonXs(const CMessageBox& box)
{
    std::vector<int> xs;
    for (int i = 0; i < box.GetButtonCount(); ++i)
        xs.push_back(box.GetButton(i)->geometry().x());
    return xs;
}

// Presses the button at this position of the next box shown.
void PressWhenShown(int index)
{
    // The handler has to be set before the static function is called, because that call blocks in
    // the box's own event loop until a button is pressed.
    WhenModal(
        [index](QWidget* modal) {
            auto* box = qobject_cast<CMessageBox*>(modal);
            // A failed ASSERT leaves only the lambda, not the test, so the box is then not pressed
            // by this handler.
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->GetButton(index), nullptr);
            PostClick(box->GetButton(index));
        },
        "CMessageBox");
}

} // namespace

TEST_F(MessageBoxTest, FixedBoxInTheMiddleOfTheScreen)
{
    CMessageBox box(nullptr, "Text", CMessageBox::eWarning, CMessageBox::eOk);
    ShowFrameless(&box);
    EXPECT_EQ(box.geometry(), QRect(128, 128, 384, 256));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.isModal());
    EXPECT_EQ(PixelAt(&box, QPoint(8, 100)), QColor(16, 64, 128));
    ASSERT_NE(box.GetIconLabel(), nullptr);
    EXPECT_EQ(box.GetIconLabel()->geometry(), QRect(16, 16, 32, 32));
    EXPECT_FALSE(box.GetIconLabel()->pixmap().isNull());
    // The text starts 16 pixels right of the icon: 16 + 32 + 16 = 64. Its width leaves a margin of
    // 16 in the 384 wide box: 384 - 64 - 16 = 304. Its height ends at the button row: 16 + 192 =
    // 208.
    EXPECT_EQ(box.GetTextLabel()->geometry(), QRect(64, 16, 304, 192));
    EXPECT_TRUE(box.GetTextLabel()->wordWrap());
    EXPECT_EQ(box.GetTextLabel()->font().pixelSize(), 16);
    EXPECT_EQ(box.GetButton(0)->size(), QSize(96, 40));
    EXPECT_EQ(box.GetButton(0)->geometry().y(), 208);
}

TEST_F(MessageBoxTest, WithoutIconTheTextTakesTheWidth)
{
    CMessageBox box(nullptr, "Text", CMessageBox::eNoIcon, CMessageBox::eOk);
    EXPECT_EQ(box.GetIconLabel(), nullptr);
    // Without an icon the text starts at the left margin and gains the 48 pixels of icon and gap:
    // 384 - 2 * 16 = 352.
    EXPECT_EQ(box.GetTextLabel()->geometry(), QRect(16, 16, 352, 192));
}

TEST_F(MessageBoxTest, IconKindsAboveFourShowAnEmptyPicture)
{
    // An unknown kind differs from eNoIcon: the label is created and keeps its place, only its
    // pixmap is null. With eNoIcon there is no label at all.
    CMessageBox box(nullptr, "Text", 5, CMessageBox::eOk);
    ASSERT_NE(box.GetIconLabel(), nullptr);
    EXPECT_TRUE(box.GetIconLabel()->pixmap().isNull());
}

TEST_F(MessageBoxTest, BarBreaksTheLine)
{
    CMessageBox plain(nullptr, "First|Second", CMessageBox::eInformation, CMessageBox::eOk);
    // Plain text gets a newline for the bar. Rich text gets a br tag instead, because a newline in
    // HTML counts as mere white space and would not break the line.
    EXPECT_EQ(plain.GetTextLabel()->text(), "First\nSecond");
    CMessageBox rich(nullptr, "<b>Head</b>|Body", CMessageBox::eInformation, CMessageBox::eOk);
    EXPECT_EQ(rich.GetTextLabel()->text(), "<b>Head</b><br>Body");
}

TEST_F(MessageBoxTest, ButtonsAreCentredByCount)
{
    struct SCase
    {
        int ids[3];
        std::vector<int> xs;
    };
    // Buttons are 96 wide and 16 apart, and the row is centred in 384. One: (384 - 96) / 2 = 144.
    // Two: (384 - 208) / 2 = 88, the next at 88 + 112 = 200. Three: (384 - 320) / 2 = 32, then 144
    // and 256. An id of 0 makes no button and leaves no gap, so 3, 0, 4 lies like 3, 4, 0.
    const SCase cases[] = {
        {{1, 0, 0}, {144}},
        {{3, 4, 0}, {88, 200}},
        {{3, 0, 4}, {88, 200}},
        {{1, 2, 6}, {32, 144, 256}},
        {{0, 0, 0}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ids[0] << " " << c.ids[1] << " " << c.ids[2]);
        CMessageBox box(nullptr, "Text", CMessageBox::eQuestion, c.ids[0], c.ids[1], c.ids[2]);
        EXPECT_EQ(ButtonXs(box), c.xs);
    }
}

TEST_F(MessageBoxTest, CaptionsAreTranslated)
{
    TaggingTranslator tagging;
    const char* const captions[] = {"OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore", "Yes to All", "No to All"};
    // Ids count from 1 and the array from 0, so id 3 must show captions[2], "Yes".
    for (int id = 1; id <= 9; ++id) {
        CMessageBox box(nullptr, "Text", CMessageBox::eQuestion, id);
        // The tagging translator marks what passes through it, so a caption set without
        // translation would not match.
        EXPECT_EQ(box.GetButton(0)->text(), Tagged(captions[id - 1]));
        EXPECT_EQ(box.GetButton(0)->font().pixelSize(), 16);
    }
    // Two buttons share id 3 here: SetButtonText goes by id and changes both. The new caption
    // appears untagged although the translator is still installed, so it is taken as given.
    CMessageBox box(nullptr, "Text", CMessageBox::eQuestion, 3, 3);
    box.SetButtonText(3, "Both");
    EXPECT_EQ(box.GetButton(0)->text(), "Both");
    EXPECT_EQ(box.GetButton(1)->text(), "Both");
}

TEST_F(MessageBoxTest, WarningWithYesAndNoReturnsThePressedId)
{
    TaggingTranslator tagging;
    for (int pressed : {0, 1}) {
        WhenModal(
            [pressed](QWidget* modal) {
                auto* box = qobject_cast<CMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->GetIconKind(), CMessageBox::eWarning);
                ASSERT_EQ(box->GetButtonCount(), 2);
                EXPECT_EQ(box->GetButton(0)->text(), Tagged("Yes"));
                EXPECT_EQ(box->GetButton(1)->text(), Tagged("No"));
                PostClick(box->GetButton(pressed));
            },
            "CMessageBox");
        // The id variants return the id of the pressed button, not its position: button 0 gives 3
        // and button 1 gives 4.
        EXPECT_EQ(CMessageBox::Warning(nullptr, "Sure?", 3, 4, 0), pressed == 0 ? 3 : 4);
    }
}

TEST_F(MessageBoxTest, QuestionCustomLeavesOutAnEmptyCaption)
{
    for (int pressed : {0, 1}) {
        WhenModal(
            [pressed](QWidget* modal) {
                auto* box = qobject_cast<CMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(ButtonXs(*box), (std::vector<int> {88, 200}));
                EXPECT_EQ(box->GetButton(0)->text(), "Keep");
                EXPECT_EQ(box->GetButton(1)->text(), "Drop");
                EXPECT_EQ(box->GetTextLabel()->text(), "Line one\nLine two");
                PostClick(box->GetButton(pressed));
            },
            "CMessageBox");
        // The custom variants return the caption's place among the arguments, not the button's
        // index. "Drop" is button 1 in the box but the third caption, so it answers 2: the empty
        // one makes no button but is still counted.
        EXPECT_EQ(CMessageBox::QuestionCustom(nullptr, "Line one|Line two", "Keep", "", "Drop"), pressed == 0 ? 0 : 2);
    }
}

TEST_F(MessageBoxTest, EmptyFirstCaptionIsOk)
{
    TaggingTranslator tagging;
    WhenModal(
        [](QWidget* modal) {
            auto* box = qobject_cast<CMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(box->GetButtonCount(), 1);
            EXPECT_EQ(box->GetButton(0)->text(), Tagged("OK"));
            EXPECT_EQ(box->GetButton(0)->geometry().x(), 144);
            PostClick(box->GetButton(0));
        },
        "CMessageBox");
    // The OK button that stands in for the empty first caption answers 0, the place of that
    // caption.
    EXPECT_EQ(CMessageBox::CriticalCustom(nullptr, "Text", QString()), 0);
}

TEST_F(MessageBoxTest, RejectedBoxGivesZeroOrMinusOne)
{
    WhenModal([](QWidget* modal) { Key(modal, Qt::Key_Escape); }, "CMessageBox");
    // Escape does not count as pressing the Cancel button offered here. The id variant answers 0,
    // which no button can have since an id of 0 makes none.
    EXPECT_EQ(CMessageBox::Information(nullptr, "Text", CMessageBox::eOk, CMessageBox::eCancel), 0);
    WhenModal([](QWidget* modal) { Key(modal, Qt::Key_Escape); }, "CMessageBox");
    // In the custom variant 0 is the answer of the first caption, so a rejected box needs another
    // value, -1.
    EXPECT_EQ(CMessageBox::InformationCustom(nullptr, "Text", "A", "B"), -1);
}

TEST_F(MessageBoxTest, StaticFunctionsUseTheirIcons)
{
    struct SCase
    {
        // A call through a function pointer has no default arguments, so the run below passes all
        // three ids itself.
        int (*run)(QWidget*, const QString&, int, int, int);
        int icon;
    };
    const SCase cases[] = {
        {&CMessageBox::Information, CMessageBox::eInformation},
        {&CMessageBox::Warning, CMessageBox::eWarning},
        {&CMessageBox::Critical, CMessageBox::eCritical},
        {&CMessageBox::Question, CMessageBox::eQuestion},
    };
    for (const SCase& c : cases) {
        // Stays -1 until the handler has run. The handler writes it by reference, which holds
        // because the call below returns only after the box has ended.
        int icon = -1;
        WhenModal(
            [&icon](QWidget* modal) {
                auto* box = qobject_cast<CMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                icon = box->GetIconKind();
                PostClick(box->GetButton(0));
            },
            "CMessageBox");
        EXPECT_EQ(c.run(nullptr, "Text", CMessageBox::eRetry, 0, 0), CMessageBox::eRetry);
        EXPECT_EQ(icon, c.icon);
    }
}

TEST_F(MessageBoxTest, PressPublishesOneOperationEventBeforeTheBoxEnds)
{
    // The probe is set up before the box opens, so that the press cannot be published before
    // anyone listens.
    BusProbe probe({kOperationEventMessage});
    PressWhenShown(1);
    EXPECT_EQ(CMessageBox::Question(nullptr, "Text", CMessageBox::eYes, CMessageBox::eNo), CMessageBox::eNo);
    ASSERT_TRUE(probe.Flush());
    // The two counts belong together: one operation event in all, and that one is the button
    // press, so no other event came with it.
    EXPECT_EQ(probe.Count(kOperationEventMessage), 1);
    EXPECT_EQ(probe.Count(kOperationEventMessage, kOperationBoxButtonPressed), 1);
}
