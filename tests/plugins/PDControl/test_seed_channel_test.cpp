// The seed channel test as the operator runs it: the plugin's Calibrate
// opens the menu, a touch under a seed channel opens the test, and the form
// talks to the working-set master persona on the CAN hub through the
// plugin's manager. The persona reports the calibration states and the row
// seed counts; the form's start time-out runs on a clock the test sets.
//
// The planter has two seed channels: channel 1 with rows 1 to 16 and a
// default rate, channel 2 with rows 17 to 24 and no default rate. Rows 17
// and 18 carry population sensors, row 19 a blockage sensor.
#include "GuiHarness.h"
#include "KeltoBoxRecorder.h"
#include "KeltoCalibrationSession.h"

#include "core/GUI/NumberEdit.h"
#include "core/GUI/NumberKeyboard.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoCalibrationDialog.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/SeedChannelTestDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace keltocalibration;

constexpr int kPlanterModel = 0;
// Channel 1's default preset, kS/ha, and what goes on the wire
// (thousandths of a seed per square metre).
constexpr double kDefaultRate = 82.5;
constexpr std::uint32_t kDefaultRateOnWire = 8250;
constexpr int kRateDdiOfSeed = 11;
// 0xE20E, the calibration command of a channel.
constexpr int kCalibrationCommand = 0xE20E;
constexpr std::uint32_t kChannelOn = 0xFF010001;
constexpr std::uint32_t kChannelOff = 0xFF000001;
// The measurement interval command of the process data.
constexpr int kTimeInterval = 4;

QLabel* LabelOf(QWidget* form, const char* name)
{
    return form->findChild<QLabel*>(name);
}

CNumberEdit* Field(QWidget* form, const char* name)
{
    return form->findChild<CNumberEdit*>(name);
}

int CancelBoxes(const keltoboxes::CBoxRecorder& boxes)
{
    return static_cast<int>(std::count_if(boxes.m_shown.begin(), boxes.m_shown.end(), [](const keltoboxes::SShownBox& box) {
        return box.heading == "The test has been cancelled";
    }));
}

// A whole number entered on the keypad: the value and its change signal.
void EnterInt(CNumberEdit* field, int value)
{
    ASSERT_NE(field, nullptr);
    field->SetInt(value);
    emit field->valueChanged();
}

class SeedTestSession : public CalibrationSession
{
protected:
    void SetUp() override
    {
        CalibrationSession::SetUp();
        ConfigItem* maize = addMaterial("Dent Corn Lot 7", 0);
        setPresets(maize, {70.0, kDefaultRate, 90.0}, 1);
        addMaterial("Test Beans", 0); // no presets
        rows_ = 24;
        AddSet(kPlanterModel);
        ConfigItem* first = addChannel(set, 0);
        first->setBool("config_complete", true);
        first->setInt("number_of_rows", 16);
        second = addChannel(set, 1);
        second->setBool("config_complete", true);
        second->setInt("number_of_rows", 8);
        CKeltoConfig config;
        config.GetSensorsNode(true)->setString("row_sensors.boom_pattern", "PPPPPPPPPPPPPPPPPPBDDDDD");
    }
    // The session with both channels off.
    void Start()
    {
        Begin();
        plugin.Kelto().SetChannelOn(0, false);
        plugin.Kelto().SetChannelOn(1, false);
        ASSERT_TRUE(Wait([&] { return Contains(persona.SetsOf(2, 2, 0xE21F), kChannelOff); }));
        persona.ClearRecords();
    }
    // Steps the bus for this much of the CAN clock, handing the GUI what came.
    void StepFor(int canMs)
    {
        for (int t = 0; t < canMs; t += 10)
            Step();
        Deliver();
    }
    // The manager's events reach the form through the plugin and the menu,
    // each passing them on.
    static void Deliver()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // The intervals the display asked for on one value (0: stopped).
    std::vector<std::uint32_t> IntervalsOf(int element, int sub, int ddi)
    {
        std::vector<std::uint32_t> values;
        for (const SWsmMessage& m : persona.Received(kTimeInterval))
            if (m.element == element && m.subElement == sub && m.ddi == ddi)
                values.push_back(m.value);
        return values;
    }
    // Every channel back to idle with no rates: the manager's stop of a test.
    bool AllChannelsStopped()
    {
        for (int sub = 1; sub <= 4; ++sub) {
            if (!Contains(persona.SetsOf(2, sub, kCalibrationCommand), 1000))
                return false;
            for (int ddi : {11, 6, 1})
                if (!Contains(persona.SetsOf(2, sub, ddi), 0))
                    return false;
        }
        return true;
    }
    // Opens the seed test of one channel from the plugin's Calibrate menu.
    void RunSeedTest(int channel, const std::function<void(CSeedChannelTestDialog*)>& inForm)
    {
        RunMenu([&](KeltoCalibrationDialog* menu) {
            RunItem<CSeedChannelTestDialog>(menu, "Seed Channel Test", inForm, "CSeedChannelTestDialog",
                                            QString("Channel %1:").arg(channel + 1));
        });
    }

    ConfigItem* second = nullptr;
};

// ---- Settings and rows ---------------------------------------------------------

TEST_F(SeedTestSession, ASavedRowOutsideTheChannelBecomesItsFirstRowAndNoPresetGivesTheLeastRate)
{
    {
        CKeltoConfig config;
        config.SetSeedChannelTestSettings(1, {12.5, 9, 30});
    }
    Start();
    RunSeedTest(1, [&](CSeedChannelTestDialog* form) {
        EXPECT_EQ(form->size(), QSize(640, 480));
        EXPECT_EQ(Text(form, "descriptionLabel"), "Channel 2: Test Beans");
        ASSERT_NE(form->GetTitleLabel(), nullptr);
        EXPECT_EQ(form->GetTitleLabel()->text(), "Seed Channel Test");
        EXPECT_EQ(Field(form, "rowToMonitorEdit")->GetInt(), 17);
        EXPECT_EQ(form->MonitoredRow(), 17);
        EXPECT_EQ(Field(form, "numRevsEdit")->GetInt(), 9);
        EXPECT_DOUBLE_EQ(Field(form, "groundSpeedEdit")->GetValue(), 12.5);
        EXPECT_DOUBLE_EQ(Field(form, "targetRateEdit")->GetValue(), 1.0);
        // The field holds the channel's rows only.
        EnterInt(Field(form, "rowToMonitorEdit"), 30);
        EXPECT_EQ(form->MonitoredRow(), 24);
        EnterInt(Field(form, "rowToMonitorEdit"), 3);
        EXPECT_EQ(form->MonitoredRow(), 17);
        EXPECT_TRUE(Button(form, "startButton")->isEnabled());
        persona.ClearRecords();
    });
    // OK without a test still stops every channel and the reports.
    EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
    EXPECT_TRUE(Wait([&] { return Contains(IntervalsOf(2, 2, kCalibrationCommand), 0); }));
    EXPECT_TRUE(Wait([&] { return Contains(IntervalsOf(3, 17, 82), 0); }));
    // Nothing was started: the saved settings stand.
    const SSeedChannelTestSettings saved = CKeltoConfig().GetSeedChannelTestSettings(1);
    EXPECT_EQ(saved.rowToMonitor, 30);
    EXPECT_EQ(saved.numRevs, 9);
}

TEST_F(SeedTestSession, KeypadTitlesAndRangesOfTheFields)
{
    struct SCase
    {
        const char* field;
        const char* title;
        const char* range;
    };
    const SCase cases[] = {
        {"numRevsEdit", "Enter the number of revolutions of the seed meters to run for the test", "1 ... 999"},
        {"groundSpeedEdit", "Enter the ground speed for the test", "0.00 kph ... 199.99 kph"},
        {"rowToMonitorEdit", "Enter the row number to monitor during the test", "17 ... 24"},
        {"targetRateEdit", "Enter the target rate for the test", "1.00 kS/ha ... 999.00 kS/ha"},
    };
    Start();
    RunSeedTest(1, [&](CSeedChannelTestDialog* form) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.field);
            bool seen = false;
            GuiHarness::WhenModal(
                [&](QWidget* modal) {
                    seen = true;
                    auto* keypad = static_cast<NumberKeyboard*>(modal);
                    ASSERT_NE(keypad->GetTitleLabel(), nullptr);
                    EXPECT_EQ(keypad->GetTitleLabel()->text(), c.title);
                    EXPECT_EQ(keypad->GetRangeLabel()->text(), QString("Range: ") + c.range);
                    // No sign keys: none of the fields takes a negative value.
                    EXPECT_FALSE(keypad->GetMinusKey()->isVisible());
                    GuiHarness::PostClick(GuiHarness::FindButton(keypad, "Cancel"));
                },
                "NumberKeyboard");
            GuiHarness::PostClick(Field(form, c.field));
            EXPECT_TRUE(GuiHarness::ProcessUntil([&] { return seen; }));
            GuiHarness::ProcessUntil([] { return QApplication::activeModalWidget() &&
                                                 QApplication::activeModalWidget()->objectName() ==
                                                     "CSeedChannelTestDialog"; });
        }
    });
}

TEST_F(SeedTestSession, AChannelWithoutRowsCannotStartAndSaysWhy)
{
    second->setInt("number_of_rows", 0);
    keltoboxes::CBoxRecorder boxes;
    Start();
    RunSeedTest(1, [&](CSeedChannelTestDialog* form) {
        EXPECT_FALSE(Button(form, "startButton")->isEnabled());
        EXPECT_EQ(Field(form, "rowToMonitorEdit")->GetInt(), 0);
        EXPECT_TRUE(LabelOf(form, "seedCountUnavailableLabel")->isVisible());
        boxes.Drain();
        ASSERT_EQ(boxes.m_shown.size(), 1u);
        EXPECT_EQ(boxes.m_shown[0].icon, 2);
        EXPECT_EQ(boxes.m_shown[0].heading, "There are no rows assigned to this channel");
        EXPECT_EQ(boxes.m_shown[0].text,
                  "The Seed Channel Test cannot be run on this channel because no rows have been assigned to it. "
                  "Please go to the Channel Configuration screen to assign rows to the channel.");
        // The channel's reports are asked for; no row's seed count is.
        EXPECT_TRUE(Wait([&] { return Contains(IntervalsOf(2, 2, kCalibrationCommand), 500); }));
        StepFor(100);
        for (const SWsmMessage& m : persona.Received(kTimeInterval))
            EXPECT_NE(m.element, 3) << "a seed count was asked of row " << m.subElement;
    });
}

// ---- Seed counts -----------------------------------------------------------------

TEST_F(SeedTestSession, OnlyThePopulationRowMonitoredShowsItsCount)
{
    persona.SetValue(3, 17, 82, 1234);
    persona.SetValue(3, 18, 82, 555);
    persona.SetValue(3, 19, 82, 66);
    Start();
    RunSeedTest(1, [&](CSeedChannelTestDialog* form) {
        QLabel* count = LabelOf(form, "seedCountValue");
        EXPECT_TRUE(LabelOf(form, "seedCountLabel")->isVisible());
        EXPECT_FALSE(LabelOf(form, "seedCountUnavailableLabel")->isVisible());
        // Row 17 counts seeds: asked for twice a second and shown.
        EXPECT_TRUE(Wait([&] { return Contains(IntervalsOf(3, 17, 82), 500); }));
        EXPECT_TRUE(Wait([&] {
            QCoreApplication::processEvents();
            return count->text() == "1234";
        }));
        // A negative count and another row's count change nothing (row 17
        // reports only negative counts from now on, so nothing would put
        // the count back).
        persona.SetValue(3, 17, 82, 0xFFFFFFFFu);
        StepFor(1200);
        EXPECT_EQ(count->text(), "1234");
        Report(3, 18, 82, 777);
        Deliver();
        EXPECT_EQ(count->text(), "1234");

        // Row 19 has a blockage sensor: the note, and row 17's reports end.
        persona.ClearRecords();
        EnterInt(Field(form, "rowToMonitorEdit"), 19);
        EXPECT_TRUE(Wait([&] { return Contains(IntervalsOf(3, 17, 82), 0); }));
        EXPECT_FALSE(count->isVisible());
        EXPECT_FALSE(LabelOf(form, "seedCountLabel")->isVisible());
        EXPECT_TRUE(LabelOf(form, "seedCountUnavailableLabel")->isVisible());
        StepFor(600);
        EXPECT_TRUE(IntervalsOf(3, 19, 82).empty());
        Report(3, 19, 82, 66);
        Deliver();
        EXPECT_FALSE(count->isVisible());

        // Row 18 counts seeds again: empty until its first report.
        EnterInt(Field(form, "rowToMonitorEdit"), 18);
        EXPECT_TRUE(count->isVisible());
        EXPECT_TRUE(count->text().isEmpty());
        EXPECT_TRUE(Wait([&] {
            QCoreApplication::processEvents();
            return count->text() == "555";
        }));
    });
}

// ---- Runs ------------------------------------------------------------------------

TEST_F(SeedTestSession, StartSendsTheTestAndACompleteRunLeavesTheChannelAsItWas)
{
    {
        CKeltoConfig config;
        config.SetSeedChannelTestSettings(0, {5 * 1.6093472186960724, 5, 5});
    }
    Start();
    RunSeedTest(0, [&](CSeedChannelTestDialog* form) {
        EXPECT_EQ(Text(form, "descriptionLabel"), "Channel 1: Dent Corn Lot 7");
        EXPECT_DOUBLE_EQ(Field(form, "targetRateEdit")->GetValue(), kDefaultRate);
        EXPECT_EQ(Field(form, "rowToMonitorEdit")->GetInt(), 5);
        EXPECT_TRUE(Button(form, "startButton")->isVisible());
        EXPECT_FALSE(Button(form, "stopButton")->isVisible());
        persona.ClearRecords();

        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(WaitSet(2, 1, kCalibrationCommand, 0x000503EAu));
        EXPECT_EQ(persona.SetsOf(2, 1, 0xE21F), std::vector<std::uint32_t>{kChannelOn});
        EXPECT_EQ(persona.SetsOf(2, 1, kRateDdiOfSeed), std::vector<std::uint32_t>{kDefaultRateOnWire});
        EXPECT_EQ(persona.SetsOf(3, 0, 82), std::vector<std::uint32_t>{0});
        EXPECT_EQ(persona.SetsOf(0, 19, 0xF00B), std::vector<std::uint32_t>{0xFF0508BBu});
        EXPECT_TRUE(Button(form, "stopButton")->isVisible());
        EXPECT_FALSE(Button(form, "startButton")->isVisible());
        EXPECT_TRUE(form->IsTesting());
        EXPECT_TRUE(plugin.Kelto().IsSeedTestRunning());

        Report(2, 1, kCalibrationCommand, 21);
        EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
        EXPECT_EQ(Text(form, "instructionsBodyLabel"),
                  "- Running\n- Please wait for selected number of revolutions to complete");
        persona.ClearRecords();
        Report(2, 1, kCalibrationCommand, 22);
        EXPECT_TRUE(Wait([&] { return Text(form, "instructionsBodyLabel") == "Seed channel test complete"; }));
        EXPECT_TRUE(Button(form, "startButton")->isVisible());
        EXPECT_FALSE(Button(form, "stopButton")->isVisible());
        // The channel was off before the test: off again.
        EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOff));

        // Start again with what the fields hold now.
        EnterInt(Field(form, "numRevsEdit"), 7);
        EnterInt(Field(form, "rowToMonitorEdit"), 2);
        persona.ClearRecords();
        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(WaitSet(2, 1, kCalibrationCommand, (7u << 16) | 1002u));
        EXPECT_EQ(persona.SetsOf(0, 19, 0xF00B), std::vector<std::uint32_t>{0xFF0208BBu});
        const SSeedChannelTestSettings saved = CKeltoConfig().GetSeedChannelTestSettings(0);
        EXPECT_EQ(saved.numRevs, 7);
        EXPECT_EQ(saved.rowToMonitor, 2);
        // Stored in single precision.
        EXPECT_NEAR(saved.targetGroundSpeed, 8.046736093480362, 1e-6);
        persona.ClearRecords();
    });
    EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
    EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOff));
    EXPECT_FALSE(plugin.Kelto().IsSeedTestRunning());
}

TEST_F(SeedTestSession, CancelBeforeAnyStatusStopsTheTestWithItsBox)
{
    keltoboxes::CBoxRecorder boxes;
    Start();
    RunSeedTest(0, [&](CSeedChannelTestDialog* form) {
        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(WaitSet(2, 1, kCalibrationCommand, 0x000503EAu));
        persona.ClearRecords();
        GuiHarness::Click(Button(form, "stopButton"));
        EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
        EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOff));
        EXPECT_EQ(Text(form, "instructionsBodyLabel"), "The test has been cancelled");
        EXPECT_TRUE(Button(form, "startButton")->isVisible());
        EXPECT_FALSE(form->IsTesting());
        boxes.Drain();
        ASSERT_EQ(CancelBoxes(boxes), 1);
        for (const keltoboxes::SShownBox& box : boxes.m_shown) {
            if (box.heading != "The test has been cancelled")
                continue;
            EXPECT_EQ(box.icon, 2);
            EXPECT_TRUE(box.text.isEmpty());
        }

        // Status reports after the end show nothing more and raise no box.
        Report(2, 1, kCalibrationCommand, 9);
        EXPECT_FALSE(form->IsRunning());
        Report(2, 1, 0xE20F, 1u << 20);
        EXPECT_EQ(Text(form, "instructionsBodyLabel"), "The test has been cancelled");
        boxes.Drain();
        EXPECT_EQ(CancelBoxes(boxes), 1);
    });
}

TEST_F(SeedTestSession, TheMasterSwitchTurnedOffDuringTheRunCancelsIt)
{
    keltoboxes::CBoxRecorder boxes;
    Start();
    RunSeedTest(0, [&](CSeedChannelTestDialog* form) {
        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(WaitSet(2, 1, kCalibrationCommand, 0x000503EAu));
        Report(2, 1, kCalibrationCommand, 21);
        EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
        Report(0, 29, 0xF010, 0x0101);
        EXPECT_TRUE(Wait([&] { return plugin.Kelto().IsMasterSwitchOn(); }));
        EXPECT_TRUE(form->IsTesting());
        persona.ClearRecords();
        Report(0, 29, 0xF010, 0x0001);
        EXPECT_TRUE(Wait([&] { return Text(form, "instructionsBodyLabel") == "The test has been cancelled"; }));
        EXPECT_FALSE(form->IsTesting());
        EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
        EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOff));
        boxes.Drain();
        EXPECT_EQ(CancelBoxes(boxes), 1);
    });
}

TEST_F(SeedTestSession, AStartTheMasterNeverRunsAndAnAlarmFailTheTest)
{
    struct SCase
    {
        const char* name;
        bool seenRunning;
        std::function<void()> fault;
    };
    const SCase cases[] = {
        {"a press-start state after the wait", false,
         [this] {
             nowMs += 1500;
             Report(2, 1, kCalibrationCommand, 0);
         }},
        {"an alarm on the channel", true, [this] { Report(2, 1, 0xE20F, 1u << 20); }},
    };
    Start();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeedTest(0, [&](CSeedChannelTestDialog* form) {
            GuiHarness::Click(Button(form, "startButton"));
            EXPECT_TRUE(WaitSet(2, 1, kCalibrationCommand, 0x000503EAu));
            if (c.seenRunning) {
                Report(2, 1, kCalibrationCommand, 21);
                EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
            }
            persona.ClearRecords();
            c.fault();
            EXPECT_TRUE(Wait([&] { return Text(form, "instructionsBodyLabel") == "Seed channel test failed"; }));
            EXPECT_FALSE(form->IsTesting());
            EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
            EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOff));
        });
    }
}

TEST_F(SeedTestSession, EscapeOrADroppedFormStopsTheTestAndTheReports)
{
    Start();
    // Escape on the form the menu opened.
    RunSeedTest(1, [&](CSeedChannelTestDialog* form) {
        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(WaitSet(2, 2, kCalibrationCommand, 0x000503EAu));
        Report(2, 2, kCalibrationCommand, 21);
        EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
        persona.ClearRecords();
        GuiHarness::Key(form, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
    });
    EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
    EXPECT_TRUE(WaitSet(2, 2, 0xE21F, kChannelOff));
    EXPECT_TRUE(Wait([&] { return Contains(IntervalsOf(2, 2, kCalibrationCommand), 0); }));
    EXPECT_TRUE(Wait([&] { return Contains(IntervalsOf(3, 17, 82), 0); }));
    EXPECT_FALSE(plugin.Kelto().IsSeedTestRunning());

    // A form destroyed while its test runs, with no OK and no Escape.
    auto form = std::make_unique<CSeedChannelTestDialog>();
    form->SetClock([this] { return nowMs; });
    form->SetChannel(1);
    GuiHarness::Click(Button(form.get(), "startButton"));
    EXPECT_TRUE(WaitSet(2, 2, 0xE21F, kChannelOn));
    persona.ClearRecords();
    form.reset();
    EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
    EXPECT_TRUE(WaitSet(2, 2, 0xE21F, kChannelOff));
    EXPECT_TRUE(Wait([&] { return Contains(IntervalsOf(3, 17, 82), 0); }));
    EXPECT_FALSE(plugin.Kelto().IsSeedTestRunning());
}

TEST_F(SeedTestSession, AChannelAlreadyOnStaysOnAfterTheTest)
{
    Start();
    plugin.Kelto().SetChannelOn(0, true);
    ASSERT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOn));
    persona.ClearRecords();
    RunSeedTest(0, [&](CSeedChannelTestDialog* form) {
        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(WaitSet(2, 1, kCalibrationCommand, 0x000503EAu));
        GuiHarness::Click(Button(form, "stopButton"));
    });
    EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
    EXPECT_TRUE(persona.SetsOf(2, 1, 0xE21F).empty());
    EXPECT_TRUE(plugin.Kelto().IsChannelOn(0));
}

} // namespace
