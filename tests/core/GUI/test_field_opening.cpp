// Opening a field with Run and closing it from Home or by closing the
// display: the low-space question, the working-set refusal, the fixed boxes
// cleared before a field opens, the close question and the power-off close.
#include "FieldLifeSupport.h"

#include "core/GUI/HomeWindow.h"
#include "core/GUI/RunScreen.h"

#include <gtest/gtest.h>

using namespace GuiHarness;

namespace {

class FieldOpeningTest : public FieldLifeFixture
{
protected:
    // Runs Run and notes the text of any box it asks with, answered No.
    QString RunAnsweringNo()
    {
        BoxWatch watch(1);
        Advance(3000);
        Press(Qt::Key_F6);
        return watch.Texts().empty() ? QString() : watch.Texts().front();
    }
};

constexpr std::uint64_t kMegabyte = 1048576;

} // namespace

// Below 1 MB free, Run asks with the megabytes and the hours they last (two
// an MB, truncated); No opens nothing. Sizes are 64-bit: a card of 4 GiB and
// more is not taken for a nearly full one.
TEST_F(FieldOpeningTest, LowSpaceQuestionFollowsTheFreeSpace)
{
    services.opensField = true;
    MakeRoot();
    struct SCase
    {
        std::uint64_t freeBytes;
        const char* asked; // null: no question, the field opens
    };
    const SCase cases[] = {
        {kMegabyte / 2 - 1000, "(0 hours)"},
        {kMegabyte * 6 / 10, "(1 hours)"},
        {kMegabyte, nullptr},
        {(std::uint64_t(4) << 30) + 1000, nullptr},
        {(std::uint64_t(8) << 30) + kMegabyte / 10, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        services.state = eNoField;
        window->onHomeClick(); // the field of the case before was closed elsewhere
        services.stateChanges.clear();
        Platform::SystemInfo::Host::SetDiskSpace(std::uint64_t(16) << 30, c.freeBytes);
        const QString asked = RunAnsweringNo();
        if (c.asked) {
            EXPECT_TRUE(asked.startsWith("Data Card low disk space: ")) << asked.toStdString();
            EXPECT_TRUE(asked.contains(c.asked)) << asked.toStdString();
            EXPECT_TRUE(services.stateChanges.empty()) << "No opens nothing";
        } else {
            EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
            EXPECT_EQ(services.stateChanges, (std::vector<int>{eCreatingField, eFieldDefined}));
        }
    }
}

// A working set that refuses a field gets its box (id 58445) and nothing
// opens; otherwise every fixed box from 57406 to 58445 is closed, in rising
// order, before the field opens.
TEST_F(FieldOpeningTest, WorkingSetRefusalOrClearedFixedBoxesBeforeTheOpen)
{
    services.opensField = true;
    CRootWindow& root = MakeRoot();
    for (const bool refuses : {true, false}) {
        SCOPED_TRACE(refuses);
        services.state = eNoField;
        services.stateChanges.clear();
        services.workingSetRefuses = refuses;
        services.workingSetText = "Implement not ready";
        BusProbe boxes({kMessageBoxMessage});
        BoxWatch watch(0);
        Advance(3000);
        Press(Qt::Key_F6);
        // The boxes go out from the opening's own steps, which may still be
        // running when a first flush comes back: wait for the refusal, or
        // for the field to be open, then take what has arrived.
        if (refuses)
            ProcessUntil([&] {
                for (const auto& received : boxes.Messages()) {
                    const auto* data = static_cast<const SMessageBoxDataMessage*>(received.message.get());
                    if (received.subType == SMessageBoxDataMessage::eShow && data->m_pRequest &&
                        data->m_pRequest->m_nRequestId == CRootWindow::kWorkingSetRefusalId)
                        return true;
                }
                return false;
            });
        else
            ProcessUntil([&] { return services.stateChanges.size() >= 2; });
        ASSERT_TRUE(boxes.Flush());
        std::vector<int> closed;
        bool refusalShown = false;
        for (const auto& received : boxes.Messages()) {
            const auto* data = static_cast<const SMessageBoxDataMessage*>(received.message.get());
            if (received.subType == SMessageBoxDataMessage::eClose && data->m_pCloseRequest)
                closed.push_back(data->m_pCloseRequest->m_IdText.toInt());
            if (received.subType == SMessageBoxDataMessage::eShow && data->m_pRequest &&
                data->m_pRequest->m_nRequestId == CRootWindow::kWorkingSetRefusalId) {
                refusalShown = data->m_pRequest->m_Heading == "Unable to open field due to the Working Set state." &&
                               data->m_pRequest->m_Text == "Implement not ready" &&
                               data->m_pRequest->m_IconKind == CMessageBox::eWarning;
            }
        }
        if (refuses) {
            EXPECT_TRUE(refusalShown);
            EXPECT_TRUE(closed.empty());
            EXPECT_TRUE(services.stateChanges.empty());
            EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
        } else {
            EXPECT_FALSE(refusalShown);
            ASSERT_EQ(closed.size(), 1040u);
            EXPECT_EQ(closed.front(), 57406);
            EXPECT_EQ(closed.back(), 58445);
            EXPECT_TRUE(std::is_sorted(closed.begin(), closed.end()));
            EXPECT_EQ(services.stateChanges, (std::vector<int>{eCreatingField, eFieldDefined}));
            EXPECT_EQ(root.GetCurrentWindow(), root.GetRunScreen());
        }
    }
}

// Home from the run screen asks whether the field is finished: Yes writes
// the summary and closes the field, No leaves it open; both show home.
TEST_F(FieldOpeningTest, HomeClosesTheFieldOnlyAfterYes)
{
    services.opensField = true;
    CRootWindow& root = MakeRoot();
    struct SCase
    {
        int button;
        std::size_t summaries;
        std::vector<int> changes;
    };
    const SCase cases[] = {{1, 0, {}}, {0, 1, {eClosingField}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.button);
        services.state = eNoField;
        Advance(3000);
        Press(Qt::Key_F6);
        ASSERT_EQ(root.GetCurrentWindow(), root.GetRunScreen());
        services.stateChanges.clear();
        summaries.clear();
        QString asked;
        WhenModal(
            [&asked, &c](QWidget* modal) {
                auto* box = static_cast<CMessageBox*>(modal);
                asked = box->GetTextLabel()->text();
                PostClick(box->GetButton(c.button));
            },
            "CMessageBox");
        Advance(3000);
        Press(Qt::Key_F1);
        EXPECT_TRUE(asked.contains("Have you finished working")) << asked.toStdString();
        EXPECT_EQ(summaries.size(), c.summaries);
        EXPECT_EQ(services.stateChanges, c.changes);
        EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
        EXPECT_TRUE(root.IsReady());
    }
}

// Closing the display with a field open: with the power on it asks (No keeps
// the window, Yes saves with the summary); a power-off close writes no
// summary and shows no box.
TEST_F(FieldOpeningTest, PowerOffCloseWritesNoSummaryAndShowsNoBox)
{
    struct SCase
    {
        bool powerOn;
        int button; // -1: no box expected
        bool closes;
        std::size_t summaries;
    };
    const SCase cases[] = {{true, 1, false, 0}, {true, 0, true, 1}, {false, -1, true, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.powerOn << " " << c.button);
        services.state = eFieldDefined;
        services.stateChanges.clear();
        services.powerOn = c.powerOn;
        summaries.clear();
        CRootWindow& root = MakeRoot();
        BoxWatch watch(c.button < 0 ? 0 : c.button);
        root.close();
        EXPECT_EQ(watch.Texts().size(), c.button < 0 ? 0u : 1u);
        EXPECT_EQ(summaries.size(), c.summaries);
        EXPECT_EQ(root.isVisible(), !c.closes);
        EXPECT_EQ(services.stateChanges,
                  c.closes ? (std::vector<int>{eClosingField, eShuttingDown}) : std::vector<int>{});
        window.reset();
    }
}
