// The receiver's remote screen: its two 16-character lines in the LCD
// font's code points, the blinking cursor, the purpose filter, the six keys
// on the bus as Qt key codes (which the binary receiver maps to its own),
// and the leave request when it closes.
#include "core/Receiver/RemoteDeviceInterface.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Receiver/KOLPDataProcessingThread.h"
#include "libs/records/KOLPPacket.h"
#include "core/Receiver/RemoteScreenMessages.h"
#include "core/System.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace GuiHarness;

namespace {

// The copy stops one byte short of the field, so text that is too long is cut and the last byte is
// left for the terminator.
SThreadedMessagePtr Line(int number, const char* text, int purpose, bool blink = false, int column = 0, int row = 0)
{
    SRDIScreenLine line;
    std::strncpy(line.m_Text, text, sizeof line.m_Text - 1);
    line.m_LineNumber = number;
    line.m_Purpose = purpose;
    line.m_Blink = blink;
    line.m_CursorColumn = column;
    line.m_CursorRow = row;
    return std::make_shared<SRDIScreenLineMessage>(line);
}

class RemoteScreenFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CSystem::create();
        m_form = new RemoteDeviceInterface(nullptr, "Remote Device Interface Dialog");
        ShowFrameless(m_form);
    }
    void TearDown() override
    {
        // The form may already have deleted itself on closing; the QPointer is null then and
        // deleting null does nothing. A form that still exists has to go before the system is
        // destroyed.
        delete m_form.data();
        CSystem::destroy();
        GuiTest::TearDown();
    }

    // As a member it is built before SetUp runs, so the temporary root is in place when
    // CSystem::create starts, and it goes only after TearDown.
    LoggedTempRoot m_root{8};
    QPointer<RemoteDeviceInterface> m_form;
};

TEST_F(RemoteScreenFormTest, LinesShowSixteenCharactersAndOtherReceiversLinesStayOut)
{
    EXPECT_EQ(m_form->topLabel()->text(), "Connecting to");
    EXPECT_EQ(m_form->bottomLabel()->text(), "GPS Receiver ...");
    EXPECT_EQ(m_form->topLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(m_form->GetTitleLabel()->text(), "Panelink");

    // Nineteen characters, A to S, are sent and the first sixteen, A to P, are shown; the rest is
    // dropped.
    ASSERT_TRUE(PublishAndWait(Line(0, "ABCDEFGHIJKLMNOPQRS", 1),
                               [&] { return m_form->topLabel()->text() == "ABCDEFGHIJKLMNOP"; }));
    // Five characters are padded with eleven blanks, so a shorter line wipes what stood there
    // before.
    ASSERT_TRUE(PublishAndWait(Line(1, "Fixed", 1),
                               [&] { return m_form->bottomLabel()->text() == "Fixed           "; }));
    // A line of the second implement's receiver on the vehicle's form.
    BusProbe probe({kRemoteScreenMessage});
    // The probe shows that the line went over the bus, and the event processing after it gives the
    // form time to show it. Only then does an unchanged label prove that purpose 7 was filtered
    // out.
    g_Dispatcher.Publish(Line(0, "other receiver", 7));
    ASSERT_TRUE(probe.WaitFor(kRemoteScreenMessage, SSingleIntWithPurposeMessage::eScreenLine));
    ProcessEvents(10);
    EXPECT_EQ(m_form->topLabel()->text(), "ABCDEFGHIJKLMNOP");
    // Markup from the receiver stays text.
    m_form->screenLine(0, "<b>x</b>", false, 0, 0);
    // The markup counts as eight ordinary characters and is padded with eight blanks to sixteen.
    EXPECT_EQ(m_form->topLabel()->text(), "<b>x</b>        ");
}

TEST_F(RemoteScreenFormTest, ReceiverCharactersMapToTheLcdFont)
{
    // The pairs cover several kinds of mapping: a shift down by 0x30 (0xC1 to 0x91, 0xFF to 0xCF),
    // one by 0x20 (0xA5 to 0x85), single replacements such as '@' to 'k', two codes sharing one
    // glyph (175 and 223), and codes left as they are ('A', 0x9F).
    const struct
    {
        unsigned in;
        unsigned out;
    } cases[] = {{0xC1, 0x91}, {0xB5, ' '}, {0xA5, 0x85}, {'@', 'k'}, {1, 208}, {4, 211}, {5, 247},
                 {6, 248},     {7, 237},    {175, 232},  {223, 232}, {0xFF, 0xCF}, {'A', 'A'}, {0x9F, 0x9F}};
    for (const auto& c : cases)
        EXPECT_EQ(RemoteDeviceInterface::MapCharacter(static_cast<unsigned char>(c.in)), c.out) << c.in;
    // An array built from single characters gets no terminator of its own, so the 0 is written
    // out.
    const char text[] = {'\xC1', '@', '\xB5', 0};
    m_form->screenLine(1, text, false, 0, 0);
    const QString shown = m_form->bottomLabel()->text();
    ASSERT_EQ(shown.size(), 16);
    EXPECT_EQ(shown.at(0).unicode(), 0x91);
    EXPECT_EQ(shown.at(1), QChar('k'));
    EXPECT_EQ(shown.at(2), QChar(' '));
}

TEST_F(RemoteScreenFormTest, TheCursorBlinksOnTheBottomLineOnly)
{
    m_form->screenLine(0, "TOP LINE", false, 0, 0);
    m_form->screenLine(1, "BOTTOM", true, 3, 1);
    const QString top = m_form->topLabel()->text();
    const QString bottom = m_form->bottomLabel()->text();
    ASSERT_EQ(bottom, "BOTTOM          ");
    // A new line starts with the cursor hidden, so the first step shows it: phases 0 and 2 have
    // the glyph at index 3, over the second T of BOTTOM, and phases 1 and 3 show the letter again.
    for (int phase = 0; phase < 4; ++phase) {
        m_form->updateBlinkCursor();
        const bool on = phase % 2 == 0;
        QString expected = bottom;
        if (on)
            expected[3] = QChar(RemoteDeviceInterface::kCursorGlyph);
        EXPECT_EQ(m_form->bottomLabel()->text(), expected) << phase;
        EXPECT_EQ(m_form->topLabel()->text(), top);
    }
    // No cursor outside the line's columns.
    m_form->screenLine(1, "BOTTOM", true, 16, 1);
    // Sixteen characters have the indexes 0 to 15, so column 16 is the first one past the line.
    m_form->updateBlinkCursor();
    m_form->updateBlinkCursor();
    EXPECT_EQ(m_form->bottomLabel()->text(), bottom);
}

TEST_F(RemoteScreenFormTest, TheKeysGoOutAsQtKeyCodesTheReceiverUnderstands)
{
    m_form->setPurpose(4);
    BusProbe probe({kRemoteScreenMessage});
    // The order matters: the buttons are clicked in it, and the n-th message on the bus is
    // compared with the n-th entry. The return button sends Key_Enter, not Key_Return.
    const struct
    {
        const char* button;
        int key;
    } keys[] = {{"pushButtonUp", Qt::Key_Up},       {"pushButtonRight", Qt::Key_Right},
                {"pushButtonLeft", Qt::Key_Left},   {"pushButtonReturn", Qt::Key_Enter},
                {"pushButtonDown", Qt::Key_Down},   {"pushButtonEsc", Qt::Key_Escape}};
    for (const auto& k : keys) {
        auto* button = m_form->findChild<QPushButton*>(k.button);
        ASSERT_NE(button, nullptr) << k.button;
        PostClick(button);
    }
    // Waiting for all six keeps the loop below from passing on a shorter list.
    ASSERT_TRUE(probe.WaitFor(kRemoteScreenMessage, SSingleIntWithPurposeMessage::eKey, 6));
    const auto sent = probe.Of(kRemoteScreenMessage, SSingleIntWithPurposeMessage::eKey);
    for (size_t i = 0; i < sent.size(); ++i) {
        const auto key = std::static_pointer_cast<SSingleIntWithPurposeMessage>(sent[i].message);
        EXPECT_EQ(key->m_nValue, keys[i].key) << keys[i].button;
        EXPECT_EQ(key->m_Purpose, 4);
        // A key without a counterpart in the binary receiver's map would give a negative code
        // here.
        EXPECT_GE(KOLP::RemoteKeyCode(key->m_nValue), 0) << keys[i].button;
    }
}

TEST_F(RemoteScreenFormTest, ClosingDeletesTheFormAndLeavesTheRemoteScreen)
{
    m_form->setPurpose(1);
    BusProbe probe({kRemoteScreenMessage});
    m_form->updateDisplay();
    PostClick(m_form->findChild<QPushButton*>("pushButtonClose"));
    ASSERT_TRUE(probe.WaitFor(kRemoteScreenMessage, SSingleIntWithPurposeMessage::eLeave));
    // The one refresh belongs to updateDisplay; closing the form adds none.
    EXPECT_EQ(probe.Count(kRemoteScreenMessage, SSingleIntWithPurposeMessage::eRefresh), 1);
    // The form is not deleted within the click but while events are processed, so the pointer is
    // polled until it turns null. TearDown then has nothing left to delete.
    ASSERT_TRUE(ProcessUntil([&] { return m_form.isNull(); }));
}

} // namespace
