// The Swiftarm forms against the controller persona on the CAN test hub:
// what the controller receives while the flush and diagnostics forms tick
// (each step under the controller lock runner), what stays commanded when
// the ticks stop, and what the setup form stores.

#include "NalveBench.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/Operations/SectionStatusEvent.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PluginManager/PluginServices.h"
#include "ratecontrol/NalveFlushDialog.h"
#include "ratecontrol/NalveTestDialog.h"
#include "ratecontrol/VRNalveSetup.h"
#include "utilities/FaultLogFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <atomic>

using namespace NalveProtocol;
using NalveBytes::V;

namespace {

// Puts the GUI and a counting lock runner on top of the bench. A form that steps the driver
// through PluginServices raises lockedSteps, while a direct driver->Update() from Run leaves it
// alone, so a test can tell which of the two did the stepping.
class NalveForms : public NalveBench
{
protected:
    void SetUp() override
    {
        NalveBench::SetUp();
        GuiHarness::Init();
        // The runner makes the call at once on the calling thread and takes no real lock, so the
        // count is exact as soon as a tick returns.
        PluginServices::SetControllersLockRunner([this](const std::function<void()>& call) {
            ++lockedSteps;
            call();
        });
    }
    void TearDown() override
    {
        // The runner holds a pointer to this fixture, so it is taken out before the fixture goes.
        // TearDown undoes the steps of SetUp in reverse order, the bench last.
        PluginServices::SetControllersLockRunner(nullptr);
        GuiHarness::CloseModals();
        NalveBench::TearDown();
    }
    // The controller stays talking; the form (when given) ticks after each
    // step of the clock, the driver is stepped as the controller thread
    // would otherwise.
    void Run(int ms, int tickMs, const std::function<void()>& tick)
    {
        // Each round is one step of the clock and one tick, so Run(600, 100, tick) ticks six
        // times. A length that is no multiple of the tick gets one round more than the division
        // gives.
        for (int t = 0; t < ms; t += tickMs) {
            // True when this round reaches or passes a multiple of 500 ms: with 100 ms ticks at t
            // = 400, since 400 / 500 is 0 and 500 / 500 is 1. Comparing quotients also works for
            // ticks that step over the multiple. The count starts anew in each call, so a Run of
            // 200 or 300 ms broadcasts nothing.
            if ((t / 500) != ((t + tickMs) / 500))
                Broadcast(kRateSwitchPgn, V({0x00}));
            Step(tickMs);
            if (tick)
                tick();
            else
                driver->Update();
            hub->Settle();
        }
    }
    // Gives an empty vector when no such command was received, so an EXPECT_EQ against a real
    // command fails instead of reading the end of an empty list. An EXPECT_NE would pass on it, so
    // it needs an earlier check that the command did arrive.
    std::vector<std::uint8_t> LastCommand(int code)
    {
        const auto all = Commands(code);
        return all.empty() ? std::vector<std::uint8_t>() : all.back();
    }
    // Counts over all that Commands returns for the code. To look at one stretch of time, take the
    // count before and after it and compare the difference.
    std::size_t CountOf(int code, const std::vector<std::uint8_t>& data)
    {
        std::size_t n = 0;
        for (const auto& c : Commands(code))
            n += c == data ? 1 : 0;
        return n;
    }

    // Declared before the preferences, so the temporary root is there when they are built and
    // outlives them.
    TempRoot root;
    CPreferences preferences;
    // Tests set this to 0 once a form is connected, which leaves out whatever ran under the runner
    // during the setup.
    std::atomic<int> lockedSteps{0};
};

} // namespace

// Goes through three endings: the ticks stop while the form is still open, the form is closed
// without OK, and a second form is closed with OK. The speed source and the stored tank volume are
// checked after the forms are gone.
TEST_F(NalveForms, FlushSpraysWhileItTicksAndStopsWhenTheTicksStop)
{
    g_pPreferences->m_flowCalRate.Set(100000.0); // 100 L/ha: not Rate 1's target
    g_pPreferences->m_currentTankVolume.Set(123.0);
    Connect();
    // Differs from the 123 in the preferences on purpose: if closing without OK stored the
    // driver's volume, the 123 expected further down would be lost.
    driver->SetTankVolume(80.0);
    ASSERT_EQ(driver->GetSpeedSource(), 0);
    {
        CNalveFlushDialog flush;
        flush.setVRController(driver.get());
        EXPECT_EQ(driver->GetSpeedSource(), 2);
        lockedSteps = 0;
        Run(1000, CNalveFlushDialog::kTickMs, [&] { flush.onTimerTick(); });
        // One locked call per tick. The quotient equals the number of rounds in Run as long as the
        // tick divides 1000 evenly.
        EXPECT_EQ(lockedSteps.load(), 1000 / CNalveFlushDialog::kTickMs);
        // 16.09344 km/h is 447 cm/s; every section on; the test rate.
        EXPECT_EQ(LastCommand(1), V(Speed(447)));
        // The rate is sent as it is stored, 100000 for 100 L/ha. Rate 1 stands at 187080 by
        // default, so the normal target cannot be taken for the test rate.
        EXPECT_EQ(LastCommand(0), V(TargetRate(100000)));
        EXPECT_EQ(LastCommand(10), V(Sections(0xFFFFFFFFu, driver->GetBoom())));
        EXPECT_EQ(flush.findChild<QLabel*>("status")->text(), "Flushing.");

        // The form stops ticking (a hung GUI): within about a second the
        // controller is sent no speed, no sections and no test rate.
        const std::size_t testRatesBefore = CountOf(0, V(TargetRate(100000)));
        // The form is still alive here and still attached, and the driver goes on being updated
        // every 10 ms. What drops the commands is therefore the missing ticks, not the closing of
        // the form.
        Run(1500, 10, nullptr);
        EXPECT_EQ(LastCommand(1), V(Speed(0)));
        EXPECT_EQ(LastCommand(10), V(Sections(0, driver->GetBoom())));
        EXPECT_NE(LastCommand(0), V(TargetRate(100000)));
        // A few more test rates may go out before the external commands lapse, so the growth of
        // the count is bounded and not expected to be 0.
        EXPECT_LE(CountOf(0, V(TargetRate(100000))) - testRatesBefore, 6u);
        EXPECT_FALSE(driver->AreExternalCommandsLive());
        // Closed without "OK": nothing stored.
    }
    EXPECT_EQ(driver->GetSpeedSource(), 0);
    EXPECT_EQ(driver->GetSectionOnMask(), 0);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_currentTankVolume.Get(), 123.0);

    // With "OK" the tank volume left is stored; a GPS speed source stays.
    driver->SetSpeedSource(1);
    {
        CNalveFlushDialog flush;
        flush.setVRController(driver.get());
        Run(200, CNalveFlushDialog::kTickMs, [&] { flush.onTimerTick(); });
        GuiHarness::Click(flush.findChild<QPushButton*>("doneButton"));
        EXPECT_EQ(flush.result(), QDialog::Accepted);
    }
    EXPECT_EQ(driver->GetSpeedSource(), 1);
    // The expected volume is read from the driver, as it may have moved from the 80 set above
    // while the form was flushing.
    EXPECT_DOUBLE_EQ(g_pPreferences->m_currentTankVolume.Get(), driver->GetTankVolume());
}

// The flush form's four values (status, last error, tank, flow) read down
// one column, each right of its caption: none stands indented from the rest.
TEST_F(NalveForms, FlushValuesReadDownOneColumn)
{
    Connect();
    CNalveFlushDialog flush;
    flush.setVRController(driver.get());
    Run(200, CNalveFlushDialog::kTickMs, [&] { flush.onTimerTick(); });
    const struct {
        const char* caption;
        const char* value;
    } rows[] = {{"textLabel2", "status"},
                {"textLabel2_3", "errorCode"},
                {"labelTankVolume", "textTankVolume"},
                {"labelCurrentFlow", "textCurrentFlow"}};
    // The status value sets the column for the others. x() and y() are relative to the parent
    // widget, so the comparison needs the labels to share one.
    const auto* first = flush.findChild<QLabel*>("status");
    ASSERT_TRUE(first);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        const auto* caption = flush.findChild<QLabel*>(row.caption);
        const auto* value = flush.findChild<QLabel*>(row.value);
        ASSERT_TRUE(caption && value);
        EXPECT_FALSE(value->text().trimmed().isEmpty());
        EXPECT_EQ(value->x(), first->x());
        EXPECT_EQ(value->y(), caption->y());
        // Measures the caption's text as drawn, not the width of its label, which may be wider: a
        // caption at x = 10 with 90 px of text needs its value to start beyond 100.
        EXPECT_GT(value->x(), caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()));
    }
}

// Runs the form through Cancel, then OK, then "Manual Flush" answered with "No" and with "Yes".
// The order matters: the second form must open with the default of Rate 1, which shows that the
// cancelled entry was dropped.
TEST_F(NalveForms, SetupAsksBeforeTheFlushAndStoresOnOkOnly)
{
    GuiHarness::ModalWatchdog watchdog(30000);
    Connect();
    // Cancel stores nothing, whatever the fields hold.
    {
        CVRNalveSetup setup;
        setup.setVRController(driver.get());
        setup.GetField(CVRNalveSetup::eRate1)->SetDouble(300.0, 2);
        setup.GetSwitchingCombo()->setCurrentIndex(1);
        GuiHarness::Click(setup.findChild<QPushButton*>("cancelButton"));
        EXPECT_EQ(setup.result(), QDialog::Rejected);
    }
    // The field shows thousandths of the stored number: 187.08 on the form is 187080 here, and a
    // stored 300 would read 300000.
    EXPECT_DOUBLE_EQ(g_pPreferences->m_nalveRate1.Get(), 187080.0);
    EXPECT_TRUE(g_pPreferences->m_boomSwitchingEnabled.Get());

    // OK: each value stored in its unit, clamped into its range.
    struct Case {
        int field;
        double entered;
        // A function and not a value, because the table is filled before OK is clicked and the
        // preference has to be read afterwards.
        std::function<double()> stored;
        // In the unit of the preference, after the range is applied: 150.25 becomes 150250, 9000
        // ends at 5000000 (5000 on the form), a latency of 25 ends at 10 and a warning level of -5
        // at 0.
        double expected;
    } cases[] = {
        {CVRNalveSetup::eValveOn, 2.5, [] { return g_pPreferences->m_valveLatency.Get(); }, 2.5},
        {CVRNalveSetup::eValveOff, 25.0, [] { return g_pPreferences->m_valveLatencyOff.Get(); }, 10.0},
        {CVRNalveSetup::eRate1, 150.25, [] { return g_pPreferences->m_nalveRate1.Get(); }, 150250.0},
        {CVRNalveSetup::eRate2, 9000.0, [] { return g_pPreferences->m_nalveRate2.Get(); }, 5000000.0},
        {CVRNalveSetup::eRateIncrement, 4.5, [] { return g_pPreferences->m_nalveRateIncrement.Get(); }, 4500.0},
        {CVRNalveSetup::eCapacity, 1000.0, [] { return g_pPreferences->m_fullTankVolume.Get(); }, 1000.0},
        {CVRNalveSetup::eCurrent, 800.0, [] { return g_pPreferences->m_currentTankVolume.Get(); }, 800.0},
        {CVRNalveSetup::eWarning, -5.0, [] { return g_pPreferences->m_warningLevel.Get(); }, 0.0},
    };
    {
        CVRNalveSetup setup;
        setup.setVRController(driver.get());
        EXPECT_DOUBLE_EQ(setup.GetField(CVRNalveSetup::eRate1)->GetDouble(), 187.08);
        for (const Case& c : cases)
            setup.GetField(c.field)->SetDouble(c.entered, 2);
        // Entry 1 is the "off" choice in both combos; the two flags are expected false after OK.
        setup.GetSwitchingCombo()->setCurrentIndex(1);
        setup.GetTurnOffCombo()->setCurrentIndex(1);
        GuiHarness::Click(setup.findChild<QPushButton*>("okButton"));
        EXPECT_EQ(setup.result(), QDialog::Accepted);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_NEAR(c.stored(), c.expected, 1e-9);
    }
    EXPECT_FALSE(g_pPreferences->m_boomSwitchingEnabled.Get());
    EXPECT_FALSE(g_pPreferences->m_turnOffWhenStopped.Get());

    // "Manual Flush" asks first: "No" starts nothing.
    CVRNalveSetup setup;
    setup.setVRController(driver.get());
    GuiHarness::ShowFrameless(&setup);
    bool asked = false;
    // The answer is set up before the click, since the click does not return until the message box
    // has been closed.
    GuiHarness::WhenModal(
        [&](QWidget* box) {
            asked = true;
            GuiHarness::PostClick(GuiHarness::FindButton(box, CMessageBox::ButtonCaption(CMessageBox::eNo)));
        },
        "CMessageBox");
    GuiHarness::Click(setup.findChild<QPushButton*>("manualFlush"));
    // Without this check the next one would also pass if the button did nothing at all.
    EXPECT_TRUE(asked);
    EXPECT_EQ(driver->GetSpeedSource(), 0);

    // "Yes" runs the flush form on external speed; its OK stores the tank.
    bool flushed = false;
    // Not a speed source used in these tests, so a handler that never ran cannot pass for a real
    // reading.
    int sourceDuring = -1;
    GuiHarness::WhenModal(
        [&](QWidget* box) {
            // The wait for the flush form is set up inside the first handler, before "Yes" is
            // clicked: the form opens as a result of that click and blocks in its turn.
            GuiHarness::WhenModal(
                [&](QWidget* form) {
                    flushed = qobject_cast<CNalveFlushDialog*>(form) != nullptr;
                    // Has to be read while the flush form is open, as the source is back at 0 once
                    // it closes.
                    sourceDuring = driver->GetSpeedSource();
                    GuiHarness::PostClick(form->findChild<QPushButton*>("doneButton"));
                },
                "CNalveFlushDialog");
            GuiHarness::PostClick(GuiHarness::FindButton(box, CMessageBox::ButtonCaption(CMessageBox::eYes)));
        },
        "CMessageBox");
    GuiHarness::Click(setup.findChild<QPushButton*>("manualFlush"));
    EXPECT_TRUE(flushed);
    EXPECT_EQ(sourceDuring, 2);
    EXPECT_EQ(driver->GetSpeedSource(), 0);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_currentTankVolume.Get(), driver->GetTankVolume());
    // The setup form must take over the volume left by the flush. If its field kept the old
    // number, a later OK on this form would store that over the new one.
    EXPECT_DOUBLE_EQ(setup.GetField(CVRNalveSetup::eCurrent)->GetDouble(), driver->GetTankVolume());
}

TEST_F(NalveForms, DiagnosticsDrivesTheBoomByHandAndReadsTheController)
{
    implement.setSectionCount(6);
    for (int i = 0; i < 6; ++i)
        implement.setSectionWidth(i, 2.0);
    implement.setLeftFenceSection(true);
    implement.setRightFenceSection(true);
    driver->SetImplement(&implement);
    Connect();
    driver->SetSpeedSource(2);

    CNalveTestDialog form;
    form.setImplement(&implement);
    // Buttons "2" to "7" stand for the six sections.
    for (int i = 0; i < CNalveTestDialog::kButtons; ++i) {
        SCOPED_TRACE(i);
        // isHidden() tells whether the button itself was hidden. The form has not been shown, so
        // isVisible() would be false for all buttons.
        EXPECT_EQ(!form.GetSectionButton(i)->isHidden(), i >= 1 && i <= 6);
    }
    EXPECT_EQ(form.GetSectionBar()->geometry(), QRect(98, 360, 361, 20));
    form.setVRController(driver.get(), false);
    EXPECT_FALSE(form.IsReadOnly());
    // The test ticks the form itself, on the fake clock.
    ASSERT_TRUE(form.GetTimer()->isActive());
    // Left running, the real timer would add ticks to those made by Run, and the count of locked
    // steps below would no longer be exact.
    form.GetTimer()->stop();

    // The form restarted the link; it steps the driver through it.
    EXPECT_EQ(driver->GetCommsState(), 0);
    const auto tick = [&] { form.onTimerTick(); };
    Run(3500, CNalveTestDialog::kTickMs, tick);
    ASSERT_EQ(driver->GetCommsState(), 4);
    EXPECT_EQ(form.findChild<QLabel*>("status")->text(), "OK.");
    lockedSteps = 0;
    // Button 1 is the first section and so bit 0 of the mask: a mask of 1, not 2.
    GuiHarness::Click(form.GetSectionButton(1));
    EXPECT_EQ(form.SectionMask(), 1);
    form.GetSpeedField()->SetDouble(9.0, 1);
    // The slot is called by hand to pass the entry on. 9.0 km/h is 2.5 m/s, so the controller is
    // expected to receive 250 cm/s.
    form.onSpeedEdit();
    // Sent before the ticks, so that the form has the flow to show by the end of the run. The
    // label is expected to read 18 / 3.785 = 4.755, rounded to 4.76.
    Broadcast(kFlowPgn, V({0xFF, 0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
    Run(600, CNalveTestDialog::kTickMs, tick);
    EXPECT_EQ(lockedSteps.load(), 6);
    EXPECT_EQ(LastCommand(10), V(Sections(1, driver->GetBoom())));
    EXPECT_EQ(LastCommand(1), V(Speed(250)));
    // 18 L/min in the default (US) units.
    EXPECT_EQ(form.findChild<QLabel*>("flowLabel")->text().toStdString(), "Flow\n(4.76 gal/min)");
    EXPECT_EQ(form.findChild<QLabel*>("nalveMode")->text(), "Rate 1");

    // Speed "-" never goes below 0.
    form.GetSpeedField()->SetDouble(0.5, 1);
    // The step is larger than the 0.5 left, so the result is held at 0. The driver still had the
    // speed of the earlier entry, which shows that the click itself passes the new one on.
    GuiHarness::Click(form.findChild<QPushButton*>("speedDecrement"));
    EXPECT_DOUBLE_EQ(driver->GetGroundSpeed(), 0.0);
    // Brings the speed back to 250 before the ticks stop. Otherwise the last speed command would
    // already be 0 and the check for the drop would prove nothing.
    form.GetSpeedField()->SetDouble(9.0, 1);
    form.onSpeedEdit();
    Run(300, CNalveTestDialog::kTickMs, tick);
    EXPECT_EQ(LastCommand(1), V(Speed(250)));

    // The ticks stop: speed and sections are dropped.
    Run(1500, 10, nullptr);
    EXPECT_EQ(LastCommand(1), V(Speed(0)));
    EXPECT_EQ(LastCommand(10), V(Sections(0, driver->GetBoom())));

    // The section events reach the bar, not the buttons.
    CSectionStatusEvent states(0x3, 0x3, nullptr, &implement);
    // sendEvent delivers before it returns, so the bar can be read on the next line and the event
    // may live on the stack.
    QCoreApplication::sendEvent(&form, &states);
    EXPECT_EQ(form.GetSectionBar()->SectionState(0), CSectionStatusEvent::eApplying);
    // Still checked from the click above, although the driver has dropped the sections and the bar
    // now shows other states: the button holds the operator's choice.
    EXPECT_TRUE(form.GetSectionButton(1)->isChecked());
}

// The same flow from the controller, read in metric and in US units: the
// flow dial's needle points the same way (as far round its scale) in both,
// its reading in the unit shown.
TEST_F(NalveForms, DiagnosticsFlowDialPointsTheSameWayInEitherUnitSystem)
{
    implement.setSectionCount(6);
    for (int i = 0; i < 6; ++i)
        implement.setSectionWidth(i, 2.0);
    driver->SetImplement(&implement);
    Connect();
    const struct
    {
        int units;
        const char* flowUnit;
    } cases[] = {{0, " L/min)"}, {1, " gal/min)"}};
    double turned[2] = {-1.0, -1.0};
    for (int i = 0; i < 2; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.units);
        // Set before the form is made, so that each pass builds its dial and label under its own
        // unit system.
        g_pPreferences->m_globalSettingsUnits.Set(c.units);
        CNalveTestDialog form;
        form.setImplement(&implement);
        form.setVRController(driver.get(), false);
        form.GetTimer()->stop();
        const auto tick = [&] { form.onTimerTick(); };
        Run(3500, CNalveTestDialog::kTickMs, tick);
        ASSERT_EQ(driver->GetCommsState(), 4);
        // About 70 L/min (18.5 gal/min).
        Broadcast(kFlowPgn, V({0xFF, 0x31, 0x0F, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
        Run(600, CNalveTestDialog::kTickMs, tick);
        EXPECT_TRUE(form.findChild<QLabel*>("flowLabel")->text().endsWith(QLatin1String(c.flowUnit)))
            << form.findChild<QLabel*>("flowLabel")->text().toStdString();
        const QDial* dial = form.findChild<QDial*>("flowDial");
        ASSERT_NE(dial, nullptr);
        // The share of the scale that the needle has covered, which does not depend on the unit:
        // 70 on a scale from 0 to 100 gives 0.7, and 18.5 gal/min on the US scale must come out
        // nearly the same.
        turned[i] = double(dial->value() - dial->minimum()) / double(dial->maximum() - dial->minimum());
        EXPECT_GT(turned[i], 0.5) << "70 L/min is past the middle of a 100 L/min scale";
        // Notches round the whole scale: the style draws those of the first
        // 1000 steps only.
        const int range = dial->maximum() - dial->minimum();
        EXPECT_LE(range, 1000) << "the notches stop short of the scale's end";
        EXPECT_GE(range / dial->notchSize(), 10) << "too few notches to read the needle by";
    }
    g_pPreferences->m_globalSettingsUnits.Set(0);
    // The dial holds whole numbers, so the two shares may differ by rounding. On a scale of 1000
    // steps the tolerance is five steps.
    EXPECT_NEAR(turned[1], turned[0], 0.005) << "the needle points another way in US units";
}

TEST_F(NalveForms, DiagnosticsOnlyWatchesWithAFieldOpenAndShowsTheFaultLog)
{
    GuiHarness::ModalWatchdog watchdog(30000);
    {
        CFaultLogFile log(CVRNalve::FaultLogPath());
        log.Add("first fault");
        log.Add("second fault");
    }
    Connect();
    driver->SetSpeedSource(1);
    CNalveTestDialog form;
    form.setImplement(&implement);
    form.setVRController(driver.get(), true);
    EXPECT_TRUE(form.IsReadOnly());
    for (int i = 0; i < CNalveTestDialog::kButtons; ++i)
        EXPECT_FALSE(form.GetSectionButton(i)->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton*>("speedIncrement")->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton*>("targetRateIncrement")->isEnabled());
    // Refilling stays open to a watching form as long as it has a driver; the form without one,
    // further down, has this button disabled too.
    EXPECT_TRUE(form.findChild<QPushButton*>("refilTank")->isEnabled());
    lockedSteps = 0;
    // As a tick is given, Run does not update the driver either. A count of 0 therefore means that
    // the form left it alone.
    Run(300, CNalveTestDialog::kTickMs, [&] { form.onTimerTick(); });
    EXPECT_EQ(lockedSteps.load(), 0); // the controller thread alone steps it

    QStringList lines;
    GuiHarness::WhenModal(
        [&](QWidget* history) {
            auto* list = history->findChild<QListWidget*>("errorHistoryList");
            // A missing list ends the loop at once and leaves lines empty, so the test fails on
            // the size check below and not on a null pointer.
            for (int i = 0; list && i < list->count(); ++i)
                lines << list->item(i)->text();
            GuiHarness::PostClick(history->findChild<QPushButton*>("doneButton"));
        },
        "NalveErrorHistory");
    GuiHarness::Click(form.findChild<QPushButton*>("viewFaultLogButton"));
    // An ASSERT, because the two lines below index into the list.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" - first fault"));
    EXPECT_TRUE(lines[1].endsWith(" - second fault"));

    // No driver: nothing to step, and a missing log opens an empty list.
    QFile::remove(CVRNalve::FaultLogPath());
    CNalveTestDialog empty;
    empty.setImplement(&implement);
    // The flag asks for a form that can be operated, but without a driver it is read-only all the
    // same.
    empty.setVRController(nullptr, false);
    EXPECT_TRUE(empty.IsReadOnly());
    EXPECT_FALSE(empty.findChild<QPushButton*>("refilTank")->isEnabled());
    empty.onTimerTick();
    EXPECT_EQ(empty.findChild<QLabel*>("status")->text(), "none");
    // Starts at -1 so that a history form that never opened is not taken for one with an empty
    // list.
    int count = -1;
    GuiHarness::WhenModal(
        [&](QWidget* history) {
            count = history->findChild<QListWidget*>("errorHistoryList")->count();
            GuiHarness::PostClick(history->findChild<QPushButton*>("doneButton"));
        },
        "NalveErrorHistory");
    GuiHarness::Click(empty.findChild<QPushButton*>("viewFaultLogButton"));
    EXPECT_EQ(count, 0);
}

TEST_F(NalveForms, SetupLowersTheVolumesToASmallerCapacity)
{
    GuiHarness::ModalWatchdog watchdog(30000);
    g_pPreferences->m_fullTankVolume.Set(2000.0);
    g_pPreferences->m_currentTankVolume.Set(1500.0);
    g_pPreferences->m_warningLevel.Set(1200.0);
    CVRNalveSetup setup;
    setup.setVRController(driver.get());
    QStringList boxes;
    // A std::function and not auto, because the handler passes itself on to wait for the second
    // box.
    std::function<void(QWidget*)> answer = [&](QWidget* box) {
        boxes << static_cast<CMessageBox*>(box)->GetTextLabel()->text();
        // Set up for the second box before the first is answered, as that one may open straight
        // after. On the second call the size is 2 and no further wait is left behind.
        if (boxes.size() == 1)
            GuiHarness::WhenModal(answer, "CMessageBox");
        GuiHarness::PostClick(GuiHarness::FindButton(box, "OK"));
    };
    GuiHarness::WhenModal(answer, "CMessageBox");
    setup.GetField(CVRNalveSetup::eCapacity)->SetDouble(1000.0, 2);
    // Returns after both boxes have been answered, since each of them blocks. Volume (1500) and
    // warning level (1200) both exceed the new 1000, hence two questions, the volume first.
    setup.TankVolumeChanged();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith("Tank Capacity is less than Current Volume."));
    EXPECT_TRUE(boxes[1].startsWith("Tank Capacity is less than Warning Level."));
    EXPECT_DOUBLE_EQ(setup.GetField(CVRNalveSetup::eCurrent)->GetDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(setup.GetField(CVRNalveSetup::eWarning)->GetDouble(), 1000.0);
    // The ranges end at the capacity now.
    setup.GetField(CVRNalveSetup::eCurrent)->SetDouble(1800.0, 2);
    EXPECT_DOUBLE_EQ(setup.GetField(CVRNalveSetup::eCurrent)->GetDouble(), 1000.0);
    // Nothing is stored before OK.
    EXPECT_DOUBLE_EQ(g_pPreferences->m_currentTankVolume.Get(), 1500.0);
}
