// The data-card door and card events against the card commands they run:
// the door question and the removal it starts, the boxes that tell the driver
// what to do, the remount when the card comes back and its spaced retries,
// and the low-space warning.
#include "FieldLifeSupport.h"

#include "TestTime.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace GuiHarness;

namespace {

class CardEventsTest : public FieldLifeFixture
{
protected:
    void Event(int subType)
    {
        PublishAndProcess(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, subType), 30);
    }

    // The door questions published, by their headings.
    static std::vector<QString> DoorQuestions(const BusProbe& probe)
    {
        std::vector<QString> headings;
        for (const auto& received : probe.Of(kMessageBoxMessage, SMessageBoxDataMessage::eShow)) {
            const auto* data = static_cast<const SMessageBoxDataMessage*>(received.message.get());
            if (data->m_pRequest && data->m_pRequest->m_nRequestId == CRootWindow::kDataCardDoorQuestionId)
                headings.push_back(data->m_pRequest->m_Heading);
        }
        return headings;
    }
    static int DoorQuestionCloses(const BusProbe& probe)
    {
        int closes = 0;
        for (const auto& received : probe.Of(kMessageBoxMessage, SMessageBoxDataMessage::eClose)) {
            const auto* data = static_cast<const SMessageBoxDataMessage*>(received.message.get());
            closes += data->m_pCloseRequest &&
                      data->m_pCloseRequest->m_IdText == QString::number(CRootWindow::kDataCardDoorQuestionId);
        }
        return closes;
    }
};

const char* const kSync = "sync";
const char* const kUmount = "umount -r /mnt/cardext";
const char* const kEject = "cardctl eject 1";
const char* const kInsert = "cardctl insert 1";
const char* const kMount = "mount /dev/hdc1 /mnt/cardext";

} // namespace

// Each case: the card's state, the events in order (the door question, when
// asked, answered with the button), the commands run, the box left showing.
TEST_F(CardEventsTest, DoorAndCardEventsRunTheirCommands)
{
    struct SCase
    {
        const char* name;
        bool cardMounted;
        bool fieldOpen;
        const char* failing; // a command that fails, or null
        int answer;          // button pressed on the boxes that ask
        std::vector<int> events;
        std::vector<std::string> commands;
        const char* boxLeft; // part of the data-card box's text; "" none
        int questions;       // door questions asked
        bool closingSentence;
        int questionCloses;
        const char* failureBox; // part of the failure box's text, or null
    };
    const SCase cases[] = {
        {"door open, no card mounted", false, false, nullptr, 0, {eHardwareCardDoorOpened}, {},
         "Please re-insert Data Card and shut the door to continue.", 0, false, 0, nullptr},
        {"door open with a field, Yes", true, true, nullptr, 0, {eHardwareCardDoorOpened}, {kSync, kUmount, kEject},
         "It is now safe to remove the Data Card", 1, true, 0, nullptr},
        {"door open, Yes, no field", true, false, nullptr, 0, {eHardwareCardDoorOpened}, {kSync, kUmount, kEject},
         "It is now safe to remove the Data Card", 1, false, 0, nullptr},
        {"door open, No, door shut", true, true, nullptr, 1, {eHardwareCardDoorOpened, eHardwareCardDoorClosed}, {},
         "", 1, true, 1, nullptr},
        {"door open, No", true, false, nullptr, 1, {eHardwareCardDoorOpened}, {},
         "Please shut the door to continue.", 1, false, 0, nullptr},
        {"flush fails", true, false, kSync, 0, {eHardwareCardDoorOpened}, {kSync},
         "Preparing card for removal...", 1, false, 0, "Data card cannot be removed now."},
        {"unmount fails three times", true, false, kUmount, 0, {eHardwareCardDoorOpened},
         {kSync, kUmount, kUmount, kUmount}, "Preparing card for removal...", 1, false, 0,
         "Data card cannot be removed now."},
        {"card removed, back, door shut", false, false, nullptr, 0,
         {eHardwareCardAbsent, eHardwareCardPresent, eHardwareCardDoorClosed}, {kMount}, "", 0, false, 1, nullptr},
        {"door shut over an unmounted card", false, false, nullptr, 0, {eHardwareCardDoorClosed}, {kInsert, kMount}, "",
         0, false, 1, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        services.state = c.fieldOpen ? eFieldDefined : eNoField;
        services.stateChanges.clear();
        services.cardWritable = true; // the start reports nothing
        services.doorOpen = false;
        Platform::Shell::ResetHostState();
        if (c.cardMounted) {
            ASSERT_EQ(Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"), 0);
        }
        Platform::Shell::Host::ClearCommands();
        if (c.failing)
            Platform::Shell::Host::SetResult(c.failing, 1);
        std::size_t commandsAtClose = 99;
        services.afterStateChange = [&commandsAtClose](int state) {
            if (state == eClosingField)
                commandsAtClose = Commands().size();
        };
        const int prepared = services.prepareCalls;
        MakeRoot();
        services.cardWritable = c.cardMounted;
        BusProbe probe({kMessageBoxMessage, kHardwareEventMessage});
        BoxWatch watch(c.answer);
        for (int event : c.events)
            Event(event);
        ASSERT_TRUE(WaitForCommands(c.commands.size()));
        if (c.failureBox) {
            EXPECT_TRUE(ProcessUntil([&] { return watch.Texts().size() >= 2; }));
        }
        ASSERT_TRUE(probe.Flush());
        ProcessUntil([] { return false; }, 100); // nothing more comes
        EXPECT_EQ(Commands(), c.commands);
        if (*c.boxLeft) {
            EXPECT_TRUE(DataCardBoxText().contains(c.boxLeft)) << DataCardBoxText().toStdString();
        } else {
            EXPECT_TRUE(DataCardBoxText().isEmpty()) << DataCardBoxText().toStdString();
        }
        const std::vector<QString> questions = DoorQuestions(probe);
        ASSERT_EQ(static_cast<int>(questions.size()), c.questions);
        if (c.questions) {
            EXPECT_TRUE(questions[0].startsWith("The data card door is open.")) << questions[0].toStdString();
            EXPECT_EQ(questions[0].contains("The current field will be closed if you choose to remove the data card."),
                      c.closingSentence);
        }
        EXPECT_EQ(DoorQuestionCloses(probe), c.questionCloses);
        // Yes with a field open closes it, without a summary, before the card
        // is touched; No leaves it open.
        const bool removes = c.questions && c.answer == 0;
        EXPECT_EQ(services.stateChanges, removes && c.fieldOpen ? std::vector<int>{eClosingField} : std::vector<int>{});
        if (removes && c.fieldOpen) {
            EXPECT_EQ(commandsAtClose, 0u);
        }
        EXPECT_TRUE(summaries.empty());
        if (c.failureBox) {
            ASSERT_GE(watch.Texts().size(), 2u);
            EXPECT_TRUE(watch.Texts().back().contains(c.failureBox));
        }
        if (std::find(c.commands.begin(), c.commands.end(), kMount) != c.commands.end()) {
            EXPECT_GT(services.prepareCalls, prepared);
        }
        // A No is never taken for a Yes later: no removal without one.
        if (c.answer != 0) {
            EXPECT_EQ(probe.Count(kHardwareEventMessage, eHardwareCardRemoveRequest), 0);
        }
        window.reset();
        services.afterStateChange = nullptr;
    }
}

// A card that will not mount is tried again through the bus five times,
// the attempts spaced by the retry time; the sixth failure in a row shows
// the box.
TEST_F(CardEventsTest, RemountRetriesAreSpacedAndEndInTheBox)
{
    services.cardWritable = false;
    Platform::Shell::ResetHostState();
    Platform::Shell::Host::SetResult(kMount, 32);
    MakeRoot();
    BusProbe probe({kHardwareEventMessage});
    BoxWatch watch(0);
    Event(eHardwareCardRemount);
    ASSERT_TRUE(ProcessUntil([&watch] { return !watch.Texts().empty(); }, ScaledTimeoutMs(5000)));
    EXPECT_TRUE(watch.Texts()[0].contains("The data card has not been correctly mounted."));
    EXPECT_EQ(Commands(), std::vector<std::string>(6, kMount));
    const auto remounts = probe.Of(kHardwareEventMessage, eHardwareCardRemount);
    ASSERT_EQ(remounts.size(), 6u);
    for (std::size_t i = 1; i < remounts.size(); ++i)
        EXPECT_GE(remounts[i].atMs - remounts[i - 1].atMs, kRemountRetryMs * 8 / 10) << i;
    // A mount that works again ends the retries.
    Platform::Shell::Host::SetResult(kMount, -1);
    Event(eHardwareCardRemount);
    ASSERT_TRUE(WaitForCommands(7));
    ProcessUntil([] { return false; }, kRemountRetryMs * 2);
    EXPECT_EQ(Commands().size(), 7u);
    EXPECT_EQ(watch.Texts().size(), 1u);
}

// The space warning: the megabytes with one decimal and the minutes they
// last; below a quarter MB the "when full" sentence, at exactly 0 the "disk
// is full" one. Sizes are 64-bit.
TEST_F(CardEventsTest, SpaceWarningSentences)
{
    struct SCase
    {
        std::uint64_t freeBytes;
        const char* text;
        bool whenFull;
        bool isFull;
    };
    const std::uint64_t mb = 1048576;
    const SCase cases[] = {
        {0, "You have only 0.0 MB (0 minutes) left on your data card.", false, true},
        {mb * 3 / 10, "You have only 0.3 MB (35 minutes) left on your data card.", false, false},
        {mb / 5, "You have only 0.2 MB (23 minutes) left on your data card.", true, false},
        {(std::uint64_t(4) << 30) + mb / 5, "You have only 4096.2 MB (491543 minutes) left on your data card.", false,
         false},
    };
    MakeRoot();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        Platform::SystemInfo::Host::SetDiskSpace(std::uint64_t(16) << 30, c.freeBytes);
        BusProbe probe({kMessageBoxMessage});
        BoxWatch watch(0);
        Event(eHardwareCardSpaceLow);
        ASSERT_TRUE(probe.WaitFor(kMessageBoxMessage, SMessageBoxDataMessage::eShow));
        const auto shown = probe.Of(kMessageBoxMessage, SMessageBoxDataMessage::eShow);
        const auto* data = static_cast<const SMessageBoxDataMessage*>(shown[0].message.get());
        ASSERT_NE(data->m_pRequest, nullptr);
        const QString heading = data->m_pRequest->m_Heading;
        EXPECT_TRUE(heading.startsWith(c.text)) << heading.toStdString();
        EXPECT_EQ(heading.contains("When there is no space left on the data card no data will be recorded."), c.whenFull);
        EXPECT_EQ(heading.contains("There is no space left on the data card - no data will be recorded."), c.isFull);
        EXPECT_EQ(data->m_pRequest->m_IconKind, CMessageBox::eCritical);
        ProcessUntil([&watch] { return !watch.Texts().empty(); }, 2000);
    }
}
