// A driver's day on the display, as one script: Run opens a field from the
// home screen and the run screen shows it; the card is pulled with the field
// open and put back; a close from Home answered Yes writes the summary and
// returns home; a SIGTERM that comes while the next field is being picked is
// carried out once that field is open.
#include "FieldLifeSupport.h"

#include "core/GUI/HomeWindow.h"
#include "core/GUI/RunScreen.h"
#include "core/SignalThread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

using namespace GuiHarness;

namespace {

class DriversDayTest : public FieldLifeFixture
{
protected:
    // The application's part of a close: the field ends in no field.
    void FieldClosed() { services.state = eNoField; }
};

} // namespace

TEST_F(DriversDayTest, OpenPullTheCardCloseAndStopBySignal)
{
    services.opensField = true;
    CRootWindow& root = MakeRoot();
    ASSERT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());

    // Morning: Run opens the field; a second press within 3 s does nothing.
    Advance(3000);
    Press(Qt::Key_F6);
    ASSERT_EQ(services.stateChanges, (std::vector<int>{eCreatingField, eFieldDefined}));
    EXPECT_EQ(root.GetCurrentWindow(), root.GetRunScreen());
    EXPECT_EQ(root.GetRunScreen()->GetField(), &field);
    EXPECT_TRUE(root.IsReady());
    Advance(1500);
    Press(Qt::Key_F6);
    EXPECT_EQ(services.stateChanges.size(), 2u);
    EXPECT_EQ(ScreenshotCount(), 0) << "the second press is not a screenshot either";

    // Midday: the card is pulled with the field open. The door question
    // names the field's closing; Yes closes the field, then the card is
    // flushed, unmounted and ejected.
    BusProbe boxes({kMessageBoxMessage});
    services.doorOpen = true;
    services.cardReady = false;
    std::size_t commandsAtClose = 99;
    services.afterStateChange = [&commandsAtClose](int state) {
        if (state == eClosingField)
            commandsAtClose = Commands().size();
    };
    AnswerNextBox(0);
    PublishAndProcess(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareCardDoorOpened), 50);
    ASSERT_TRUE(WaitForDataCardBox("It is now safe to remove the Data Card"));
    EXPECT_EQ(commandsAtClose, 0u) << "the field closes before the card is touched";
    EXPECT_EQ(Commands(), (std::vector<std::string>{"sync", "umount -r /mnt/cardext", "cardctl eject 1"}));
    EXPECT_TRUE(summaries.empty()) << "a removal closes the field without a summary";
    EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
    FieldClosed();
    services.afterStateChange = nullptr;
    // The question was asked with the field-closing sentence.
    bool askedWithClosing = false;
    for (const auto& received : boxes.Of(kMessageBoxMessage, SMessageBoxDataMessage::eShow)) {
        const auto* data = static_cast<const SMessageBoxDataMessage*>(received.message.get());
        if (data->m_pRequest && data->m_pRequest->m_nRequestId == CRootWindow::kDataCardDoorQuestionId)
            askedWithClosing = data->m_pRequest->m_Heading.contains("The current field will be closed");
    }
    EXPECT_TRUE(askedWithClosing);

    // The card out, back in, the door shut: mounted again and prepared.
    services.cardPresent = false;
    services.cardWritable = false;
    PublishAndProcess(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareCardAbsent), 50);
    ASSERT_TRUE(WaitForDataCardBox("Data Card has been removed!"));
    services.cardPresent = true;
    PublishAndProcess(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareCardPresent), 50);
    ASSERT_TRUE(WaitForDataCardBox("Please shut the door!"));
    services.doorOpen = false;
    const int prepared = services.prepareCalls;
    PublishAndProcess(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareCardDoorClosed), 50);
    ASSERT_TRUE(WaitForCommands(4));
    EXPECT_EQ(Commands().back(), "mount /dev/hdc1 /mnt/cardext");
    EXPECT_TRUE(Platform::Shell::IsCardMounted());
    EXPECT_GT(services.prepareCalls, prepared);
    EXPECT_TRUE(ProcessUntil([this] { return DataCardBoxText().isEmpty(); }));
    services.cardWritable = true;
    services.cardReady = true;
    ASSERT_TRUE(ProcessUntil([&root] { return QApplication::activeWindow() == &root; }));

    // Afternoon: the field again, closed from Home with Yes: the summary is
    // written while the field is still defined, and home is shown.
    Advance(3000);
    Press(Qt::Key_F6);
    ASSERT_EQ(services.state, eFieldDefined);
    ASSERT_EQ(root.GetCurrentWindow(), root.GetRunScreen());
    Advance(3000);
    AnswerNextBox(0);
    Press(Qt::Key_F1);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].field, &field);
    EXPECT_EQ(summaries[0].state, eFieldDefined);
    EXPECT_EQ(services.state, eClosingField);
    EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
    EXPECT_EQ(root.GetRunScreen()->GetField(), nullptr);
    FieldClosed();

    // Evening: SIGTERM reaches the signal thread while the next field is
    // being picked. The request waits until the field is open, then the
    // display closes it without questions or summary and stops.
    ox_kestro_initialize();
    CSignalThread signalThread;
    ASSERT_TRUE(signalThread.Start());
    BusProbe hardware({kHardwareEventMessage});
    bool stillUpAfterPick = false;
    services.duringSelection = [&] {
        syscall(SYS_tgkill, getpid(), signalThread.ThreadId(), SIGTERM);
        // The request arrives and is put back at least once meanwhile.
        EXPECT_TRUE(ProcessUntil([&] { return hardware.Count(kHardwareEventMessage, eHardwareShutdownRequest) >= 2; }));
        stillUpAfterPick = root.isVisible() && !root.IsReady();
    };
    services.stateChanges.clear();
    Advance(3000);
    Press(Qt::Key_F6);
    EXPECT_TRUE(stillUpAfterPick);
    ASSERT_TRUE(ProcessUntil([&root] { return !root.isVisible(); }, 5000));
    EXPECT_EQ(services.stateChanges, (std::vector<int>{eCreatingField, eFieldDefined, eClosingField, eShuttingDown}));
    EXPECT_EQ(summaries.size(), 1u) << "a shut-down writes no summary";
    EXPECT_TRUE(signalThread.wait(QDeadlineTimer(5000)));
    EXPECT_TRUE(signalThread.ShutdownRequested());
    EXPECT_TRUE(KestroHost::GetOutputs().out0Low);
}
