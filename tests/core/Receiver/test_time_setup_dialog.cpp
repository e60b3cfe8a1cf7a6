// The time setup form: the hour offset one step at a time within -13..13,
// the clock set from the receiver's last date and time (through the platform
// clock, never the machine's), and the receivers kept from raising their
// data time-out while the form is open.
#include "core/Receiver/TimeSetupDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSDateTime.h"
#include "core/Receiver/NMEAController.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "core/Bus/ReceiverMessages.h"
#include "core/System.h"
#include "platform/Shell.h"

#include "GuiHarness.h"
#include "ReceiverSystemFixture.h"
#include "ReceiverTestSupport.h"
#include "TempRoot.h"
#include "TestPortClock.h"
#include "TestTime.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace GuiHarness;
using ReceiverTest::RecordingSubscriber;
using ReceiverTest::WaitFor;
using ReceiverTest::WithChecksum;

namespace {

// The receiver's date and the shell's host state are global and outlive the system, so both are
// cleared before it starts and again after it has gone.
class TimeSetupTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Platform::Shell::ResetHostState();
        g_GPSDateTime.Clear();
        CSystem::create();
        // The preferences are there once the system has been created, and every test on this
        // fixture may use them without a check.
        ASSERT_NE(g_pPreferences, nullptr);
    }
    void TearDown() override
    {
        CloseModals();
        CSystem::destroy();
        g_GPSDateTime.Clear();
        Platform::Shell::ResetHostState();
        GuiTest::TearDown();
    }

    LoggedTempRoot m_root{8};
};

TEST_F(TimeSetupTest, PlusAndMinusMoveTheOffsetWithinThirteenHours)
{
    g_pPreferences->m_timeZone.Set(0);
    TimeSetupDialog form;
    EXPECT_EQ(form.GetTitleLabel()->text(), "Setup Time");
    QPushButton* plus = form.GetIncrementButton();
    QPushButton* minus = form.GetDecrementButton();
    // Plus moves local time later, which lowers the stored value: after i clicks it is -i. Up to
    // twelve clicks both keys stay enabled; the thirteenth reaches the limit and disables plus.
    for (int i = 1; i <= 12; ++i) {
        plus->click();
        EXPECT_EQ(g_pPreferences->m_timeZone.Get(), -i);
        EXPECT_TRUE(plus->isEnabled()) << i;
        EXPECT_TRUE(minus->isEnabled()) << i;
    }
    plus->click();
    EXPECT_EQ(g_pPreferences->m_timeZone.Get(), -13);
    EXPECT_FALSE(plus->isEnabled());
    // Local time is UTC less the offset: 13 hours later than UTC now.
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(Platform::Shell::Now(), Qt::UTC);
    const QString shown = form.GetLocalTimeLabel()->text();
    // The label may have been written just before the minute turned and the expected time taken
    // just after, so the text of one minute earlier is accepted too.
    EXPECT_TRUE(shown == utc.addSecs(13 * 3600).toString("d MMM yy hh:mm") ||
                shown == utc.addSecs(13 * 3600 - 60).toString("d MMM yy hh:mm"))
        << shown.toStdString();
    minus->click();
    EXPECT_EQ(g_pPreferences->m_timeZone.Get(), -12);
    EXPECT_TRUE(plus->isEnabled());
}

TEST_F(TimeSetupTest, OpeningAtTheEndsOffersOnlyTheWayBack)
{
    struct SCase
    {
        int offset;
        bool minus;
        bool plus;
    };
    // A stored 13 is the limit for minus and -13 the limit for plus; 12 is one step inside, where
    // both keys work.
    for (const SCase& c : {SCase{13, false, true}, SCase{-13, true, false}, SCase{12, true, true}}) {
        g_pPreferences->m_timeZone.Set(c.offset);
        TimeSetupDialog form;
        EXPECT_EQ(form.GetDecrementButton()->isEnabled(), c.minus) << c.offset;
        EXPECT_EQ(form.GetIncrementButton()->isEnabled(), c.plus) << c.offset;
    }
}

TEST_F(TimeSetupTest, TheFormIsActiveOnlyWhileItExists)
{
    EXPECT_FALSE(TimeSetupDialog::IsActive());
    {
        TimeSetupDialog form;
        EXPECT_TRUE(TimeSetupDialog::IsActive());
        // The fixture cleared the receiver's date, so there is nothing to synchronize to yet.
        EXPECT_FALSE(form.GetSyncButton()->isEnabled()) << "no receiver date yet";
    }
    EXPECT_FALSE(TimeSetupDialog::IsActive());
}

// The receiver on port 0's pseudo-terminal, read by the NMEA component.
class TimeSyncTest : public ReceiverSystemFixture
{
protected:
    // This fixture does not derive from GuiTest, so it prepares the GUI itself, and does so before
    // the base starts the system.
    void SetUp() override
    {
        GuiHarness::Init();
        Platform::Shell::ResetHostState();
        g_GPSDateTime.Clear();
        ReceiverSystemFixture::SetUp();
    }
    void TearDown() override
    {
        CloseModals();
        ReceiverSystemFixture::TearDown();
        g_GPSDateTime.Clear();
        Platform::Shell::ResetHostState();
    }
};

TEST_F(TimeSyncTest, SyncSetsThePlatformClockToTheReceiversDateHourAndMinute)
{
    g_pPreferences->m_timeZone.Set(0);
    NMEAController controller(m_port, 1);
    ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
    // The GGA sentence carries only a time of day; the ZDA sentence sent next brings the date, 4
    // July 2002, that makes the date and time complete.
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPGGA,201500.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                                "\r\n"));
    ASSERT_TRUE(m_peer.WriteAll(WithChecksum("GPZDA,201537.00,04,07,2002,00,00") + "\r\n"));
    ASSERT_TRUE(WaitFor([] { return g_GPSDateTime.IsValid(); }, 5000));
    EXPECT_EQ(TimeSetupDialog::GetGPSTime(), QDateTime(QDate(2002, 7, 4), QTime(20, 15, 37), Qt::UTC));

    TimeSetupDialog form;
    ASSERT_TRUE(form.GetSyncButton()->isEnabled());
    form.GetSyncButton()->click();
    // The receiver said 20:15:37, but the clock is set in whole minutes, so 20:15:00 is expected.
    // It runs on from there, hence the range of a minute instead of one value.
    const qint64 set = QDateTime(QDate(2002, 7, 4), QTime(20, 15, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 now = static_cast<qint64>(Platform::Shell::Now());
    EXPECT_GE(now, set);
    EXPECT_LT(now, set + 60) << "seconds start at 0";
    // The click itself only puts up this text; the time comes back once events are processed.
    EXPECT_EQ(form.GetLocalTimeLabel()->text(), "Synchronizing...");
    EXPECT_TRUE(ProcessUntil([&] { return form.GetLocalTimeLabel()->text() != "Synchronizing..."; },
                             ScaledTimeoutMs(5000)));
    // With offset 0 local time equals UTC. The last digit of the minute is left open because the
    // clock keeps running.
    EXPECT_TRUE(form.GetLocalTimeLabel()->text().startsWith("4 Jul 02 20:1"))
        << form.GetLocalTimeLabel()->text().toStdString();
    // The argument is month, day, hour, minute and two-digit year: 07 04 20 15 02.
    EXPECT_NE(Log().find("Setting system date with: date -u 0704201502"), std::string::npos);
}

TEST_F(TimeSetupTest, ASilentReceiverRaisesNoTimeOutWhileTheFormIsOpen)
{
    // The time-outs follow this clock, which moves only through Advance. It is declared first so
    // that it outlives the processor reading it.
    CTestPortClock clock;
    RecordingSubscriber subscriber;
    subscriber.Subscribe(kDisplayAlarmMessage);
    subscriber.Start(QThread::NormalPriority);
    auto form = std::make_unique<TimeSetupDialog>();
    CNMEAProcessingThread processor(1);
    processor.SetPositionsViaSteeringController(false);
    processor.SetDataTimeouts(60, 40);
    processor.StartProcessing();
    // Waits until the processor has gone through its task count more times. That gives the absence
    // of an alarm its meaning: the processor has looked at the new time and still raised none.
    auto runs = [&](int count) {
        const long long until = processor.GetTaskRuns() + count;
        return WaitFor([&] { return processor.GetTaskRuns() >= until; }, 5000);
    };
    ASSERT_TRUE(runs(2));
    // 61 is past both limits set above, 60 and 40.
    clock.Advance(61);
    ASSERT_TRUE(runs(3));
    EXPECT_EQ(subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOn), 0u);

    // Once it has gone the alarm may come.
    form.reset();
    // The same step of 61 as before, now without a form, so the form is the only difference
    // between the two outcomes.
    clock.Advance(61);
    EXPECT_TRUE(WaitFor([&] { return subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOn) > 0; }, 5000));
    processor.EndProcessing();
}

} // namespace
