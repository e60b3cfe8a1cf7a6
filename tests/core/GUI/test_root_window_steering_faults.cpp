// The root window and a steering manager's request to show its controller's
// faults: the installed form runs for that controller with its serial-number
// text (or the controller's word when the controller sent none), only an
// accepted form clears, and it clears that controller alone.

#include "RootWindowTestSupport.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/RootWindow.h"
#include "core/Bus/SteeringInfo.h"

#include <QDialog>

using namespace GuiHarness;

namespace {

constexpr int kShowFaults = 6;
constexpr int kClearAllFaults = 48;

struct SFormRun
{
    int controller;
    QString serial;
};
// Shared by the fake form and the tests, because the form is installed as a plain function pointer
// and can carry no state of its own. SetUp empties g_runs but leaves g_result as it was, so a test
// sets it before each notice.
std::vector<SFormRun> g_runs;
int g_result = QDialog::Rejected;

// Records the call and returns the preset answer at once, with no dialog to open or close.
int FakeFaultForm(int controller, const QString& serial)
{
    g_runs.push_back({controller, serial});
    return g_result;
}

class RootSteeringFaultsTest : public RootWindowFixture
{
protected:
    void SetUp() override
    {
        RootWindowFixture::SetUp();
        g_runs.clear();
        CRootWindow::SetSteeringFaultForm(&FakeFaultForm);
    }
    void TearDown() override
    {
        // The form is set through the class, not on one window, so it would stay installed for
        // later tests.
        CRootWindow::SetSteeringFaultForm(nullptr);
        RootWindowFixture::TearDown();
    }
};

} // namespace

TEST_F(RootSteeringFaultsTest, TheFormRunsForTheAskingControllerAndAnAcceptedOneClearsItAlone)
{
    MakeRoot();
    BusProbe probe {kSteeringCommandMessage};
    struct SCase
    {
        int controller;
        const char* serial;
        int result;
        // An empty serial gives the controller's word: 4 shows "Implement", 1 shows "Vehicle".
        const char* shownSerial;
    } cases[] = {
        {1, "SN100", QDialog::Accepted, "SN100"},
        {4, "SN200", QDialog::Rejected, "SN200"},
        {4, "", QDialog::Accepted, "Implement"},
        {1, "", QDialog::Rejected, "Vehicle"},
    };
    // Ends as {1, 4}: the first and third cases are accepted, in that order.
    std::vector<int> clearedExpected;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.shownSerial);
        g_result = c.result;
        // Taken before publishing, so the wait below ends on a new run and not on one from an
        // earlier case.
        const std::size_t before = g_runs.size();
        g_Dispatcher.Publish(std::make_shared<SSteeringInfoMessage<QString>>(kSteeringNoticeMessage, kShowFaults,
                                                                             c.controller, QString(c.serial)));
        ASSERT_TRUE(ProcessUntil([&] { return g_runs.size() > before; }));
        EXPECT_EQ(g_runs.back().controller, c.controller);
        EXPECT_EQ(g_runs.back().serial, QString(c.shownSerial));
        if (c.result == QDialog::Accepted)
            clearedExpected.push_back(c.controller);
    }
    ASSERT_TRUE(probe.Flush());
    std::vector<int> cleared;
    for (const auto& r : probe.Of(kSteeringCommandMessage, kClearAllFaults))
        cleared.push_back(static_cast<const SSingleIntMessage&>(*r.message).m_nValue);
    EXPECT_EQ(cleared, clearedExpected);
    // Together with the list above, this shows that the rejected forms sent no steering command of
    // another kind.
    EXPECT_EQ(probe.Count(kSteeringCommandMessage), static_cast<int>(clearedExpected.size()));
    // Other notices of the type open nothing.
    g_Dispatcher.Publish(std::make_shared<SSteeringInfoBase>(kSteeringNoticeMessage, 8, 1));
    ASSERT_TRUE(probe.Flush());
    // Gives a form opened by mistake time to be recorded before the count is compared.
    ProcessEvents(20);
    EXPECT_EQ(g_runs.size(), std::size(cases));
}
