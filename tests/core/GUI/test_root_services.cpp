// The root window's own services: screenshots (a burst takes one, only with
// a ready card, numbers reused in turn), display alarm boxes under one id
// each, the RTK network id questions when a field opens and the hopper test.
#include "RootWindowTestSupport.h"
#include "TestTime.h"

#include "core/Field/Field.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RootWindowServices.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Bus/SteeringInfo.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Bus/ReceiverMessages.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTime>
#include <QTimer>
#include <QPointer>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <array>

using namespace GuiHarness;

namespace {

// Alarm flags and the receiver's radio as the application object and the
// receiver configuration would answer.
struct SFakeRootServices
{
    // One flag for each alarm number, 0 for off and 1 for on. A test can set a flag directly to
    // start with an alarm already on.
    std::array<int, 4> alarms {{0, 0, 0, 0}};
    int radioId = 7;
    bool rtk = true;
    int restarts = 0;
    int timeSetups = 0;

    // The lambdas hold this object's address, so the services must be uninstalled before it is
    // destroyed; RootServicesTest::TearDown does that.
    void Install()
    {
        SRootServices services;
        // A number outside 0 to 3 answers -1, neither on nor off, so number 7 can be told from an
        // alarm that is off.
        services.displayAlarmState = [this](int n) { return n >= 0 && n < 4 ? alarms[n] : -1; };
        // Numbers outside the array are dropped here, which keeps a stray alarm message from
        // writing past the four flags.
        services.setDisplayAlarm = [this](int n, bool on) {
            if (n >= 0 && n < 4)
                alarms[n] = on ? 1 : 0;
        };
        services.displayAlarmText = [](int n) { return QString("Alarm text %1").arg(n); };
        services.radioNetworkId = [this] { return radioId; };
        services.isRTKSelected = [this] { return rtk; };
        services.restartSystem = [this] { ++restarts; };
        services.runTimeSetup = [this] { ++timeSetups; };
        RootServices::Install(services);
    }
};

class RootServicesTest : public RootWindowFixture
{
protected:
    void SetUp() override
    {
        RootWindowFixture::SetUp();
        rootServices.Install();
    }
    // The services go last: the base fixture is taken down while they still answer, and they are
    // gone before rootServices, which their lambdas point to, is destroyed with the fixture.
    void TearDown() override
    {
        RootWindowFixture::TearDown();
        RootServices::Uninstall();
    }

    // Declared before the preferences, so it is constructed before them and destroyed after them.
    ScopedConfiguration configuration;
    CPreferences preferences;
    SFakeRootServices rootServices;
};

// Swallows the hopper test's posted taps and counts them.
class CTapCounter : public QObject
{
public:
    // A filter on the application object sees an event before the object it was sent to, so taps
    // are counted wherever they land.
    CTapCounter() { qApp->installEventFilter(this); }
    ~CTapCounter() override { qApp->removeEventFilter(this); }

    int presses = 0;
    int releases = 0;
    int keys = 0;

protected:
    // Returning true stops the event there, so a tap presses no button and switches no screen
    // during the test. Timers, paints and other keys pass through, which keeps the event loop
    // working.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: ++presses; return true;
        case QEvent::MouseButtonRelease: ++releases; return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt numbers the function keys consecutively, so this range takes F1 to F6 and leaves
            // F7 alone.
            if (key >= Qt::Key_F1 && key <= Qt::Key_F6) {
                ++keys;
                return true;
            }
            return false;
        }
        default: return false;
        }
    }
};

// Only the network id is set in the record; the rest keeps its defaults. The caller picks the sub
// type, which says what the message is about.
SThreadedMessagePtr FieldNetworkIdMessage(int subType, int fieldId)
{
    SGPSConfigurationInfo record;
    record.m_RTKNetworkID = fieldId;
    return MakeThreadedMessage<SGPSConfigurationInfoMessage>(subType, record);
}

} // namespace

TEST_F(RootServicesTest, ABurstOfCameraPressesTakesOneValidPicture)
{
    CRootWindow& root = MakeRoot();
    Advance(3000);
    // The presses come at 0, 600 and 1200 ms, all inside the two seconds that count as one burst.
    for (int i = 0; i < 3; ++i) {
        root.TakeScreenshot();
        Advance(600);
    }
    EXPECT_EQ(ScreenshotCount(), 1);
    const QString path = ScreenshotFolder() + "/screenshot_00.png";
    const QImage shot(path);
    EXPECT_EQ(shot.size(), QSize(640, 480));
    // The preference holds the number the next picture will get, so it is 1 after screenshot_00.
    EXPECT_EQ(preferences.m_snapNumber.Get(), 1);

    const QString pngcheck = QStandardPaths::findExecutable("pngcheck");
    // The skip stands behind the checks on count, size and number, so those run even where the
    // tool is not installed.
    if (pngcheck.isEmpty())
        GTEST_SKIP() << "pngcheck is not installed (scripts/install-deps)";
    QProcess check;
    check.start(pngcheck, {"-q", path});
    ASSERT_TRUE(check.waitForFinished(ScaledTimeoutMs(10000)));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

TEST_F(RootServicesTest, NoScreenshotWithoutAReadyCard)
{
    CRootWindow& root = MakeRoot();
    Advance(3000);
    // Taken away only after the window is made, so the refusal comes from the request itself and
    // not from the start.
    services.cardReady = false;
    root.TakeScreenshot();
    EXPECT_FALSE(QDir(ScreenshotFolder()).exists()) << "nothing is made on the bare mount point";
    EXPECT_EQ(preferences.m_snapNumber.Get(), 0);
    EXPECT_NE(tempRoot.logText().find("Screenshot not taken"), std::string::npos);

    // The refused request still counts for the burst.
    services.cardReady = true;
    // 1000 ms after the refused request: the card is ready now, and only the burst rule can still
    // hold the picture back.
    Advance(1000);
    root.TakeScreenshot();
    EXPECT_EQ(ScreenshotCount(), 0);
    // This is 2001 ms after the last request and 3001 ms after the refused one, so the burst is
    // over counted from either.
    Advance(2001);
    root.TakeScreenshot();
    EXPECT_EQ(ScreenshotCount(), 1);
}

TEST_F(RootServicesTest, TheHundredAndFirstScreenshotOverwritesNumberZero)
{
    CRootWindow& root = MakeRoot();
    for (int i = 0; i < 100; ++i) {
        // 2001 ms is just past the burst limit; with a shorter step some requests would be ignored
        // and the count would not reach 100.
        Advance(2001);
        root.TakeScreenshot();
    }
    EXPECT_EQ(ScreenshotCount(), 100);
    const QString first = ScreenshotFolder() + "/screenshot_00.png";
    // With the old file gone, its presence afterwards proves that request 101 wrote number 0
    // again, and the count goes from 99 back to 100.
    ASSERT_TRUE(QFile::remove(first));
    Advance(2001);
    root.TakeScreenshot();
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_EQ(ScreenshotCount(), 100);
    EXPECT_EQ(preferences.m_snapNumber.Get(), 1);
}

// Each alarm's box carries its own id, so its off message closes it; the
// answered alarm 1 then off closes 58438.
TEST_F(RootServicesTest, EachAlarmBoxOpensAndClosesUnderItsOwnId)
{
    CRootWindow& root = MakeRoot();
    ModalWatchdog watchdog;
    // The probe is made before anything is published, so that it also sees the first message.
    BusProbe probe({kMessageBoxMessage, kImplementSteeringInfoMessage});
    QString shownId;
    QString heading;
    int icon = -1;
    WhenModal([&](QWidget* modal) {
        // The id is read while the box is up, because the request is over once the box has been
        // answered.
        shownId = root.GetCurrentRequestId();
        auto* box = qobject_cast<CMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        icon = box->GetIconKind();
        heading = box->GetTextLabel()->text();
        Click(box->GetButton(0));
    });
    g_Dispatcher.Publish(MakeThreadedMessage<SSetAlarmOnMessage>(1));
    // Both conditions are needed: before the box opens there is no current box either, so the
    // second one alone would end the wait at once.
    ASSERT_TRUE(ProcessUntil([&] { return !shownId.isEmpty() && root.GetCurrentBox() == nullptr; }, 5000));
    EXPECT_EQ(shownId, "58438");
    EXPECT_EQ(icon, CMessageBox::eCritical);
    EXPECT_NE(heading.indexOf("Alarm text 1"), -1) << heading.toStdString();
    // Answering the box does not clear the alarm; only the off message does, as the check at the
    // end of the test shows.
    EXPECT_EQ(rootServices.alarms[1], 1);
    EXPECT_EQ(probe.Count(kImplementSteeringInfoMessage), 0) << "only steering alarms reset the status";

    // Forgets the messages from opening and answering the box, so the close request found next
    // belongs to the alarm going off.
    probe.Clear();
    g_Dispatcher.Publish(MakeThreadedMessage<SSetAlarmOffMessage>(1));
    ASSERT_TRUE(probe.WaitFor(kMessageBoxMessage, SMessageBoxDataMessage::eClose));
    const auto* close = static_cast<const SMessageBoxDataMessage*>(probe.Of(kMessageBoxMessage, 1)[0].message.get());
    ASSERT_TRUE(close->m_pCloseRequest);
    EXPECT_EQ(close->m_pCloseRequest->m_IdText, "58438");
    EXPECT_EQ(rootServices.alarms[1], 0);
}

TEST_F(RootServicesTest, AnAlarmOffClosesItsWaitingBoxAndSteeringAlarmsResetTheStatus)
{
    CRootWindow& root = MakeRoot();
    ModalWatchdog watchdog;
    BusProbe probe({kMessageBoxMessage, kImplementSteeringInfoMessage});
    bool shown = false;
    // No button is pressed here. The off message published from inside the modal loop has to close
    // the box, otherwise the wait for eEnded fails.
    WhenModal([&](QWidget*) {
        shown = true;
        // The id follows the alarm number: 58438 for alarm 1 and 58439 for alarm 2.
        EXPECT_EQ(root.GetCurrentRequestId(), "58439");
        g_Dispatcher.Publish(MakeThreadedMessage<SSetAlarmOffMessage>(2));
    });
    g_Dispatcher.Publish(MakeThreadedMessage<SSetAlarmOnMessage>(2));
    ASSERT_TRUE(probe.WaitFor(kMessageBoxMessage, SMessageBoxDataMessage::eEnded));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ProcessUntil([&] { return root.GetCurrentBox() == nullptr && root.GetRequestCount() == 0; }, 5000));
    // Alarm 2 counts as a steering alarm and so sends a status with its words and fault number at
    // zero; alarm 1 in the test above sends none.
    ASSERT_TRUE(probe.WaitFor(kImplementSteeringInfoMessage, 1));
    const auto* status =
        static_cast<const SSX_StatusInfoMessage*>(probe.Of(kImplementSteeringInfoMessage, 1)[0].message.get());
    EXPECT_EQ(status->m_pRecord->m_StatusWord0, 0);
    EXPECT_EQ(status->m_pRecord->m_StatusWord1, 0);
    EXPECT_EQ(status->m_pRecord->m_FaultNumber, 0);

    // An alarm already on, or a number outside 0 to 3, shows nothing.
    probe.Clear();
    rootServices.alarms[3] = 1;
    g_Dispatcher.Publish(MakeThreadedMessage<SSetAlarmOnMessage>(3));
    g_Dispatcher.Publish(MakeThreadedMessage<SSetAlarmOnMessage>(7));
    // To show that nothing happens, the bus is flushed first and the window then gets time to act;
    // a zero count before that would prove nothing.
    ASSERT_TRUE(probe.Flush());
    ProcessEvents(50);
    EXPECT_EQ(root.GetRequestCount(), 0);
    EXPECT_EQ(probe.Count(kImplementSteeringInfoMessage), 0);
}

TEST_F(RootServicesTest, LoggingOnShowsTheLastingSteeringAlarmFirst)
{
    CRootWindow& root = MakeRoot();
    ModalWatchdog watchdog;
    BusProbe probe({kImplementSteeringInfoMessage});
    // Both alarms are on, and the lower number is not the one shown first: the box that comes up
    // is that of alarm 2.
    rootServices.alarms[1] = 1;
    rootServices.alarms[2] = 1;
    QString shownId;
    WhenModal([&](QWidget* modal) {
        shownId = root.GetCurrentRequestId();
        static_cast<CMessageBox*>(modal)->GetButton(0)->click();
    });
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kCoreUIMessage, 3));
    ASSERT_TRUE(ProcessUntil([&] { return !shownId.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(shownId, "58439");
    EXPECT_TRUE(probe.WaitFor(kImplementSteeringInfoMessage, 1));
}

TEST_F(RootServicesTest, TheTimeZoneNoticeOffersTheTimeSetup)
{
    MakeRoot();
    ModalWatchdog watchdog;
    // Button 0 only closes the notice and button 1, "Edit", runs the time setup.
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        QString text;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<CMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->GetTextLabel()->text();
            EXPECT_EQ(box->GetButton(1)->text(), "Edit");
            box->GetButton(button)->click();
        });
        g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kCoreUIMessage, eTimeZoneChanged));
        ASSERT_TRUE(ProcessUntil([&] { return !text.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
        EXPECT_NE(text.indexOf("Your timezone appears to be incorrect."), -1) << text.toStdString();
        EXPECT_NE(text.indexOf(QTime::currentTime().toString("hh:")), -1) << text.toStdString();
        // The counter is not reset between the rounds: 0 after the first button and 1 after
        // "Edit", which happen to equal the button's number.
        EXPECT_EQ(rootServices.timeSetups, button);
    }
}

TEST_F(RootServicesTest, SettingChangeTenRestartsTheSystem)
{
    MakeRoot();
    BusProbe probe({kSettingChangeMessage});
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kSettingChangeMessage, 10));
    // Published behind the 10, so once both have gone through, a count of one shows that 9
    // restarts nothing.
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kSettingChangeMessage, 9));
    ASSERT_TRUE(probe.WaitFor(kSettingChangeMessage, -1, 2));
    ProcessEvents(20);
    EXPECT_EQ(rootServices.restarts, 1);
}

// A field opening: (RTK in use, field id, radio id) -> the questions asked
// and the answers given.
struct SNetworkCase
{
    // Becomes the end of the test's name, for which GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    bool rtk;
    int fieldId;
    int radioId;
    // Also the index of the button pressed on the first box. It has no effect in the cases that
    // expect no question.
    int firstAnswer;     // 0 the field's id, 1 the radio's
    int expectQuestions; // boxes shown
    bool expectSwitch;   // the receiver is told to use the field's id
};

class RootNetworkIdTest : public RootServicesTest, public ::testing::WithParamInterface<SNetworkCase>
{
};

TEST_P(RootNetworkIdTest, FieldOpeningAsksOnlyWhenTheIdsDiffer)
{
    const SNetworkCase& c = GetParam();
    rootServices.rtk = c.rtk;
    rootServices.radioId = c.radioId;
    CField field;
    // Set before the root window is made, so the window finds an open field whose flag can be
    // checked at the end.
    services.fieldObject = &field;
    MakeRoot();
    ModalWatchdog watchdog;
    BusProbe probe({kGPSEventMessage});
    // Answers each box as it comes: the first offers the two ids, the
    // second Yes and No.
    int questions = 0;
    QStringList texts;
    // A QPointer turns null when its box is destroyed, so a second box that happens to get the
    // same address is not taken for the first.
    QPointer<QWidget> last;
    QTimer answerer;
    // The timer also fires inside a box's own modal loop, which is what allows one handler to
    // answer two boxes in a row.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<CMessageBox*>(QApplication::activeModalWidget());
        // Passes over a tick with no box, a box not yet visible, and the box answered on an
        // earlier tick that has not gone yet.
        if (!box || box == last.data() || !box->isVisible())
            return;
        last = box;
        texts << box->GetTextLabel()->text();
        ++questions;
        // The count was raised just above, so 1 means the first box. The second is always answered
        // with button 0, Yes.
        box->GetButton(questions == 1 ? c.firstAnswer : 0)->click();
    });
    answerer.start(5);
    g_Dispatcher.Publish(FieldNetworkIdMessage(eGPSFieldNetworkId, c.fieldId));
    ASSERT_TRUE(probe.WaitFor(kGPSEventMessage, eGPSFieldNetworkId));
    ASSERT_TRUE(probe.Flush());
    if (c.expectQuestions > 0) {
        EXPECT_TRUE(ProcessUntil([&] { return questions >= c.expectQuestions && !QApplication::activeModalWidget(); },
                                 5000));
    }
    // Time for a question too many to appear; without it an unexpected box could come after the
    // count was checked.
    ProcessEvents(100);
    EXPECT_EQ(questions, c.expectQuestions) << texts.join(" / ").toStdString();
    if (c.expectQuestions > 0) {
        EXPECT_NE(texts[0].indexOf(QString("(%1)").arg(c.fieldId)), -1) << texts[0].toStdString();
    }
    EXPECT_EQ(probe.Count(kGPSEventMessage, eGPSRootWindowNetworkId), c.expectSwitch ? 1 : 0);
    if (c.expectSwitch) {
        const auto* chosen =
            static_cast<const SGPSConfigurationInfoMessage*>(probe.Of(kGPSEventMessage, 13)[0].message.get());
        EXPECT_EQ(chosen->m_pInfo->m_RTKNetworkID, c.fieldId);
    }
    // Two questions means that the update was offered and answered Yes. In the other cases the
    // flag has to stay clear.
    EXPECT_EQ(field.GetUseReceiverRTKNetId(), c.expectQuestions == 2) << "Yes on the update question sets the flag";
}

// With equal ids or without RTK nothing is asked. Choosing the radio's id leads to the update
// question for radio id 7 but not for 0 or 251, so those two cases end after one box.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootNetworkIdTest,
    ::testing::Values(SNetworkCase {"SameId", true, 7, 7, 0, 0, false},
                      SNetworkCase {"NoRTK", false, 3, 7, 0, 0, false},
                      SNetworkCase {"FieldIdChosen", true, 3, 7, 0, 1, true},
                      SNetworkCase {"RadioIdThenUpdate", true, 3, 7, 1, 2, false},
                      SNetworkCase {"RadioZeroNeverOffersUpdate", true, 3, 0, 1, 1, false},
                      SNetworkCase {"RadioAbove250NeverOffersUpdate", true, 3, 251, 1, 1, false}),
    [](const ::testing::TestParamInfo<SNetworkCase>& info) { return std::string(info.param.name); });

TEST_F(RootServicesTest, AOneMinuteHopperTestPostsAboutSixHundredTapsAndEnds)
{
    preferences.m_hopperTestDuration.Set(1);
    services.adminMode = true;
    CRootWindow& root = MakeRoot();
    BusProbe probe({kButtonStateMessage, kMessageBoxMessage});
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kButtonStateMessage, 0));
    ASSERT_TRUE(ProcessUntil([&] { return root.IsHopperTestRunning(); }, 5000));

    // The delay's end, then the ticks on the test clock.
    CTapCounter counter;
    // Called directly instead of waiting for the delay to run out, so that the ticks below run on
    // the test clock alone.
    root.startHopperTest();
    int ticks = 0;
    // The limit of 700 ends the loop even if the test never finishes by itself; the check for
    // exactly 600 ticks then fails.
    while (root.IsHopperTapping() && ticks < 700) {
        Advance(CRootWindow::kHopperTapPeriodMs);
        root.hopperTest();
        ++ticks;
    }
    // The end's box, answered with its button (the counter swallows mouse
    // presses).
    QString heading;
    int icon = -1;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<CMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        heading = box->GetTextLabel()->text();
        icon = box->GetIconKind();
        // click() works on the button directly and sends no mouse event, so the counter's filter
        // cannot swallow the answer.
        box->GetButton(0)->click();
    });
    ASSERT_TRUE(ProcessUntil([&] { return !heading.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(ticks, 600);
    // The taps fall short of the 600 ticks, because not every tick posts one; the range leaves
    // room for the ticks without a tap.
    EXPECT_GE(root.GetHopperTapCount(), 540);
    EXPECT_LE(root.GetHopperTapCount(), 599);
    // A tap is either a mouse press or a side-bar key, never both, so the two counts add up to the
    // window's own. It is checked after the events have run, when the posted taps have been
    // delivered.
    EXPECT_EQ(counter.presses + counter.keys, root.GetHopperTapCount()) << "each tap is posted";
    EXPECT_EQ(counter.presses, counter.releases);
    EXPECT_GT(counter.keys, 0) << "taps right of the screen are side-bar keys";
    EXPECT_NE(heading.indexOf("Hopper Test Complete."), -1) << heading.toStdString();
    EXPECT_EQ(icon, CMessageBox::eWarning);
    EXPECT_EQ(probe.Count(kButtonStateMessage, 1), 1);
    EXPECT_TRUE(ProcessUntil([&] { return !root.IsHopperTestRunning(); }, 5000));
}

TEST_F(RootServicesTest, TheHopperTestNeedsAdministrationMode)
{
    CRootWindow& root = MakeRoot();
    BusProbe probe({kButtonStateMessage});
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kButtonStateMessage, 0));
    ASSERT_TRUE(probe.WaitFor(kButtonStateMessage, 1)) << "the home buttons are given back";
    ProcessEvents(20);
    EXPECT_FALSE(root.IsHopperTestRunning());
    // The start and the tick are called directly too, to show that after the refusal they do not
    // tap either.
    root.startHopperTest();
    Advance(100);
    root.hopperTest();
    EXPECT_EQ(root.GetHopperTapCount(), 0);
    EXPECT_NE(tempRoot.logText().find("hopper test refused"), std::string::npos);
}

// The longest duration (10^9 minutes) does not wrap round to an at once
// finished test; stop ends a running one.
TEST_F(RootServicesTest, TheLongestHopperTestKeepsRunningUntilStopped)
{
    // 10^9 minutes are 6 * 10^13 ms, far more than the 2147483647 a 32-bit int can hold.
    preferences.m_hopperTestDuration.Set(1000000000);
    services.adminMode = true;
    CRootWindow& root = MakeRoot();
    CTapCounter counter;
    BusProbe probe({kButtonStateMessage, kMessageBoxMessage});
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kButtonStateMessage, 0));
    ASSERT_TRUE(ProcessUntil([&] { return root.IsHopperTestRunning(); }, 5000));
    root.startHopperTest();
    // Twenty ticks cover only 2000 ms; a duration that had wrapped to a small or negative value
    // would already have ended with a box.
    for (int i = 0; i < 20; ++i) {
        Advance(100);
        root.hopperTest();
    }
    EXPECT_EQ(probe.Count(kMessageBoxMessage), 0);
    EXPECT_GT(root.GetHopperTapCount(), 10);
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kButtonStateMessage, 1));
    ASSERT_TRUE(ProcessUntil([&] { return !root.IsHopperTestRunning(); }, 5000));
    const int taps = root.GetHopperTapCount();
    // One more tick after the stop: the count must not move, even though the tick function is
    // still called.
    Advance(100);
    root.hopperTest();
    EXPECT_EQ(root.GetHopperTapCount(), taps);
}
