// The root window: the window itself and its screens, the side-bar keys and
// their debounce, the key commands on the bus, the backlight, screenshots,
// the card state it reports at start and the shut-down request.
#include "RootWindowTestSupport.h"
#include "TestTime.h"

#include "core/Field/Field.h"
#include "core/GUI/BaseDialog.h"
#include "core/GUI/ConfigScreen.h"
#include "core/Forms/FieldManagement.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/MessageBox.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "core/GUI/RunScreen.h"
#include "core/UploadFirmwareWindow.h"

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace GuiHarness;

namespace {

class RootWindowTest : public RootWindowFixture
{
protected:
    // Posts the key to the root window and lets it act.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes straight to the root window, whichever window is active. No test time
        // passes here, so a test that sends several keys has to advance the clock itself to get
        // past the debounce.
        Key(window.get(), key, modifiers);
    }
};

} // namespace

TEST_F(RootWindowTest, IsTheFramelessFixedMainWidget)
{
    CRootWindow& root = MakeRoot();
    EXPECT_EQ(CRootWindow::Instance(), &root);
    EXPECT_EQ(root.objectName(), "Pelvan");
    EXPECT_TRUE(root.isWindow());
    EXPECT_TRUE(root.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(root.geometry(), QRect(0, 0, 640, 480));
    // With the minimum equal to the maximum, no layout or window manager can resize the window.
    EXPECT_EQ(root.minimumSize(), QSize(640, 480));
    EXPECT_EQ(root.maximumSize(), QSize(640, 480));
    EXPECT_TRUE(root.IsReady());
}

TEST_F(RootWindowTest, ScreensAreMadeHiddenAndShownOneAtATime)
{
    // Made here and not with MakeRoot(), so that the state before the first ShowWindow() can be
    // seen.
    CRootWindow root;
    ShowFrameless(&root);
    root.CreateWindows(nullptr);
    // The screens exist only from CreateWindows() on, so the pointers are collected after that
    // call.
    const std::vector<CMainWindow*> screens {root.GetHomeWindow(), root.GetConfigScreen(), root.GetRunScreen(),
                                             root.GetUploadWindow(), root.GetFieldManagement()};
    for (CMainWindow* screen : screens) {
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->parentWidget(), &root);
        EXPECT_FALSE(screen->isVisible());
    }
    // Making the screens shows none of them: there is no current window until ShowWindow() names
    // one.
    EXPECT_EQ(root.GetCurrentWindow(), nullptr);
    for (CMainWindow* screen : screens) {
        root.ShowWindow(screen);
        EXPECT_EQ(root.GetCurrentWindow(), screen);
        EXPECT_EQ(screen->geometry(), QRect(0, 0, 640, 480));
        // All five are checked in each round, so a screen left visible under the new one is found
        // as well.
        for (CMainWindow* other : screens)
            EXPECT_EQ(other->isVisible(), other == screen) << other->objectName().toStdString();
    }
    // Null is a valid argument and hides every screen; the shut-down ends in the same state, with
    // no current window.
    root.ShowWindow(nullptr);
    for (CMainWindow* screen : screens)
        EXPECT_FALSE(screen->isVisible());
}

TEST_F(RootWindowTest, ScreensCarryTheirTitles)
{
    // In place before the windows are made, so a title set during construction is tagged too. A
    // title that bypassed translation would come out without the tag and fail.
    TaggingTranslator tagging;
    CRootWindow root;
    root.CreateWindows(nullptr);
    EXPECT_EQ(root.GetHomeWindow()->GetTitleLabel(), nullptr) << "the home screen has no title bar";
    EXPECT_EQ(root.GetConfigScreen()->GetTitleLabel()->text(), Tagged("Configuration"));
    EXPECT_EQ(root.GetUploadWindow()->GetTitleLabel()->text(), Tagged("Upload Firmware"));
    EXPECT_EQ(root.GetFieldManagement()->GetTitleLabel()->text(), Tagged("Data Management"));
    // The window title and the title bar differ on this screen: "Field Management" against "Data
    // Management".
    EXPECT_EQ(root.GetFieldManagement()->windowTitle(), Tagged("Field Management"));
}

TEST_F(RootWindowTest, FunctionKeysSwitchScreens)
{
    services.state = eFieldDefined; // Run shows the run screen of an open field
    CRootWindow& root = MakeRoot();
    struct SCase
    {
        int key;
        CMainWindow* screen;
    };
    const SCase cases[] = {
        {Qt::Key_F2, root.GetConfigScreen()}, {Qt::Key_F5, root.GetFieldManagement()},
        {Qt::Key_F6, root.GetRunScreen()},    {Qt::Key_F1, root.GetHomeWindow()},
        {Qt::Key_F6, root.GetRunScreen()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.screen->objectName().toStdString());
        // Three seconds get past both the one-second key debounce and the time in which a second
        // Run is ignored.
        Advance(3000);
        // Home from the run screen asks whether the field is finished: No.
        const bool asks = c.key == Qt::Key_F1;
        // The answer is arranged before the key is sent, because the question's modal loop runs
        // inside the key's handling.
        if (asks)
            WhenModal([](QWidget* modal) { PostClick(static_cast<CMessageBox*>(modal)->GetButton(1)); }, "CMessageBox");
        Press(c.key);
        if (asks) {
            // The window server makes the root window active again.
            root.activateWindow();
            // The next key is sent only once the root window is active again, since the window
            // that is active decides whether keys are taken.
            ASSERT_TRUE(ProcessUntil([&root] { return QApplication::activeWindow() == &root; }));
        }
        EXPECT_EQ(root.GetCurrentWindow(), c.screen);
        EXPECT_TRUE(c.screen->isVisible());
    }
    const std::string log = tempRoot.logText();
    EXPECT_NE(log.find("SideBar: Config"), std::string::npos);
    EXPECT_NE(log.find("SideBar: Data Management"), std::string::npos);
    EXPECT_NE(log.find("SideBar: Run"), std::string::npos);
}

TEST_F(RootWindowTest, KeysPublishHardwareEventsAndKeyCommands)
{
    // No card: the door keys show the card box and ask nothing.
    services.cardPresent = false;
    services.cardWritable = false;
    CRootWindow& root = MakeRoot();
    struct SCase
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int type; // -1: nothing
        int subType;
    };
    // Delete needs a modifier to count. Up ignores its modifiers, while Down and PageDown become a
    // different command with one. Letters and F9 publish nothing.
    const SCase cases[] = {
        {Qt::Key_F7, Qt::NoModifier, kHardwareEventMessage, eHardwareCardDoorOpened},
        {Qt::Key_F8, Qt::NoModifier, kHardwareEventMessage, eHardwareCardDoorClosed},
        {Qt::Key_Delete, Qt::ShiftModifier, kKeyCommandMessage, eKeyCommandDelete},
        {Qt::Key_Delete, Qt::AltModifier, kKeyCommandMessage, eKeyCommandDelete},
        {Qt::Key_Delete, Qt::NoModifier, -1, 0},
        {Qt::Key_Left, Qt::ControlModifier, kKeyCommandMessage, eKeyCommandLeft},
        {Qt::Key_Up, Qt::NoModifier, kKeyCommandMessage, eKeyCommandUp},
        {Qt::Key_PageUp, Qt::ShiftModifier, kKeyCommandMessage, eKeyCommandUp},
        {Qt::Key_Right, Qt::NoModifier, kKeyCommandMessage, eKeyCommandRight},
        {Qt::Key_Down, Qt::NoModifier, kKeyCommandMessage, eKeyCommandDown},
        {Qt::Key_PageDown, Qt::NoModifier, kKeyCommandMessage, eKeyCommandDown},
        {Qt::Key_Down, Qt::ShiftModifier, kKeyCommandMessage, eKeyCommandShiftDown},
        {Qt::Key_PageDown, Qt::ControlModifier, kKeyCommandMessage, eKeyCommandShiftDown},
        {Qt::Key_A, Qt::NoModifier, -1, 0},
        {Qt::Key_F9, Qt::NoModifier, -1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers);
        // A new probe for each key, so the single message expected can only come from that key.
        BusProbe probe({kHardwareEventMessage, kKeyCommandMessage});
        // Exactly the shortest gap at which the next key is accepted.
        Advance(1000);
        Press(c.key, c.modifiers);
        // Without the flush an empty list could just mean that the message had not been delivered
        // yet.
        ASSERT_TRUE(probe.Flush());
        if (c.type < 0) {
            EXPECT_TRUE(probe.Messages().empty());
        } else {
            ASSERT_EQ(probe.Messages().size(), 1u);
            EXPECT_EQ(probe.Messages()[0].type, c.type);
            EXPECT_EQ(probe.Messages()[0].subType, c.subType);
        }
    }
    EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
}

TEST_F(RootWindowTest, SecondKeyWithinASecondIsIgnoredButOnlyAcceptedKeysCount)
{
    CRootWindow& root = MakeRoot();
    BusProbe probe({kKeyCommandMessage});
    Press(Qt::Key_Up);     // accepted
    Advance(600);
    Press(Qt::Key_Up);     // 600 ms after the accepted one: ignored
    Advance(600);
    Press(Qt::Key_Up);     // 1200 ms after the accepted one: accepted
    Advance(999);
    Press(Qt::Key_Up);     // 999 ms: still ignored
    Advance(1);
    Press(Qt::Key_Up);     // 1000 ms: accepted
    ASSERT_TRUE(probe.Flush());
    // The accepted keys are those at 0, 1200 and 2200 ms. Had the ignored key at 600 ms restarted
    // the interval, the one at 1200 ms would have been refused as well.
    EXPECT_EQ(probe.Count(kKeyCommandMessage), 3);
    EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
}

TEST_F(RootWindowTest, BrightnessKeysRepeatAndStayInRange)
{
    MakeRoot();
    struct SCase
    {
        int level;
        int key;
        int expected;
    };
    // One press moves the level by 13: 128 goes to 141 or 115. At the ends it is held in range:
    // 250 + 13 = 263 becomes 255, and 5 - 13 = -8 becomes 0.
    const SCase cases[] = {
        {250, Qt::Key_F3, 255}, {5, Qt::Key_F4, 0}, {128, Qt::Key_F3, 141}, {128, Qt::Key_F4, 115},
        {255, Qt::Key_F3, 255}, {0, Qt::Key_F4, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " key " << c.key);
        KestroHost::SetBacklightLevel(c.level);
        Press(c.key); // no time passes: the brightness keys repeat
        EXPECT_EQ(KestroHost::GetBacklightLevel(), c.expected);
    }
    KestroHost::SetBacklightLevel(100);
    Press(Qt::Key_F3);
    Press(Qt::Key_F3);
    Press(Qt::Key_F3);
    // Three presses with no time between them all count: 100 + 3 * 13 = 139.
    EXPECT_EQ(KestroHost::GetBacklightLevel(), 139);
}

TEST_F(RootWindowTest, FailedBacklightCallsAreLogged)
{
    CRootWindow& root = MakeRoot();
    // From here on both the reading and the setting call report 5.
    KestroHost::SetBacklightError(5);
    // The failed reading does not stop the change: the new level is still worked out as 128 + 13 =
    // 141 and the set call is made, so two errors are logged.
    root.changeBacklightLevel(13);
    const std::string log = tempRoot.logText();
    EXPECT_NE(log.find("ERROR: ox_kestro_backlight_level_get returned 5 with level = 128"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: ox_kestro_backlight_level_set returned 5 with level = 141"), std::string::npos) << log;
}

TEST_F(RootWindowTest, KeyOfTheScreenShownTakesAScreenshot)
{
    CRootWindow& root = MakeRoot();
    Advance(3000);
    Press(Qt::Key_F1); // home is shown
    EXPECT_EQ(ScreenshotCount(), 1);
    const QImage shot(ScreenshotFolder() + "/screenshot_00.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(640, 480));
    // The size alone would also fit a blank picture, so one pixel is compared with the same point
    // of the splash picture.
    EXPECT_EQ(shot.pixelColor(600, 20), PicturePixel("PelvanSplash.png", QPoint(600, 20)))
        << "the home screen is in the picture";
    EXPECT_NE(tempRoot.logText().find("Recording screenshot_00.png"), std::string::npos);

    // A burst within two seconds takes one picture.
    Advance(1000);
    // One second is enough for the key debounce, so the key itself is accepted and it is the burst
    // rule that refuses the picture.
    Press(Qt::Key_F1);
    Advance(1000);
    // The home screen's camera button comes under the same burst rule as the key; it is pressed
    // 2000 ms after the picture and still takes none.
    root.GetHomeWindow()->onCameraClick();
    EXPECT_EQ(ScreenshotCount(), 1);
    EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());

    Advance(2500);
    // From the home screen this F2 only switches to the configuration; the next F2 finds it
    // already shown and takes the picture.
    Press(Qt::Key_F2);
    Advance(2500);
    Press(Qt::Key_F2); // configuration is shown: a screenshot again
    EXPECT_EQ(root.GetCurrentWindow(), root.GetConfigScreen());
    EXPECT_GE(ScreenshotCount(), 1);
    EXPECT_NE(tempRoot.logText().find("Snapshot save time:"), std::string::npos);
}

TEST_F(RootWindowTest, ScreenshotNumbersComeRoundAfter99)
{
    ScopedConfiguration configuration;
    CPreferences preferences;
    // Starts two short of the wrap, so three pictures get the numbers 98, 99 and 0 and leave 1 as
    // the next.
    preferences.m_snapNumber.Set(98);
    CRootWindow& root = MakeRoot();
    for (int i = 0; i < 3; ++i) {
        // Beyond the two-second burst limit, so none of the three requests is dropped.
        Advance(2001);
        root.TakeScreenshot();
    }
    for (const char* name : {"screenshot_98.png", "screenshot_99.png", "screenshot_00.png"})
        EXPECT_TRUE(QFile::exists(ScreenshotFolder() + "/" + name)) << name;
    EXPECT_EQ(preferences.m_snapNumber.Get(), 1);
    // The preferences are locals of this test and would be destroyed before the fixture's window,
    // so the window is let go first.
    window.reset();
}

TEST_F(RootWindowTest, CameraButtonOfAFormTakesAScreenshot)
{
    MakeRoot();
    Advance(3000);
    // The form has no parent, so its camera button reaches the root window's screenshot without
    // being one of its children.
    CBaseDialog form;
    form.SetTitle("Form");
    Click(form.GetCameraButton());
    EXPECT_EQ(ScreenshotCount(), 1);
}

TEST_F(RootWindowTest, KeysDoNothingWhileAnOutsideDialogIsActive)
{
    CRootWindow& root = MakeRoot();
    BusProbe probe({kKeyCommandMessage});
    QDialog outside;
    outside.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    WhenModal([&](QWidget* modal) {
        // The keys are judged by the active window, so they are sent only after the dialog has
        // really become active.
        ProcessUntil([modal] { return QApplication::activeWindow() == modal; }, 2000);
        EXPECT_EQ(QApplication::activeWindow(), modal);
        // Rules out the debounce: with three seconds before each key, only the dialog can be the
        // reason that nothing happens.
        Advance(3000);
        Press(Qt::Key_F2);
        Advance(3000);
        Press(Qt::Key_Up);
        // Ends the dialog's loop; without it exec() below would not return.
        static_cast<QDialog*>(modal)->accept();
    });
    outside.exec();
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
    EXPECT_EQ(probe.Count(kKeyCommandMessage), 0);

    // A dialog that is a direct child of the root window lets keys through.
    QDialog child(&root, Qt::Dialog | Qt::FramelessWindowHint);
    // The same steps as for the outside dialog. What differs is the parent, and this time F2
    // switches the screen.
    WhenModal([&](QWidget* modal) {
        ProcessUntil([modal] { return QApplication::activeWindow() == modal; }, 2000);
        Advance(3000);
        Press(Qt::Key_F2);
        static_cast<QDialog*>(modal)->accept();
    });
    child.exec();
    EXPECT_EQ(root.GetCurrentWindow(), root.GetConfigScreen());
}

TEST_F(RootWindowTest, DataManagementNeedsAReadyCard)
{
    TaggingTranslator tagging;
    services.cardReady = false;
    CRootWindow& root = MakeRoot();
    QString shown;
    // Has to stand before the key is pressed, since the handling of F5 does not return until the
    // box is closed.
    WhenModal(
        [&shown](QWidget* modal) {
            auto* box = qobject_cast<CMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            // The text is copied while the box exists; it is compared only after the box has
            // closed.
            shown = box->GetTextLabel()->text();
            PostClick(box->GetButton(0));
        },
        "CMessageBox");
    Advance(3000);
    Press(Qt::Key_F5);
    EXPECT_EQ(shown, Tagged("Data card is not ready."));
    // A refused switch leaves the screen as it was.
    EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
}

// On the board no window manager makes the root window active again when a
// message box closes: the box gives the focus back itself, and were no
// window active the keys would be the screens' all the same. A modal box
// that was never made active still holds them.
TEST_F(RootWindowTest, KeysWorkRightAfterAMessageBoxCloses)
{
    services.state = eFieldDefined; // Run shows the run screen of an open field
    CRootWindow& root = MakeRoot();
    BusProbe probe({kKeyCommandMessage});
    struct SCase
    {
        int key;
        QWidget* screen;
    };
    const SCase cases[] = {
        {Qt::Key_F2, root.GetConfigScreen()},
        {Qt::Key_F6, root.GetRunScreen()},
        {Qt::Key_F5, root.GetFieldManagement()},
        {Qt::Key_Up, root.GetConfigScreen()}, // after the box from the configuration screen
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.key);
        // The "Data card is not ready." box, from Data Management (F5)
        // while no card is ready, closed with its button.
        services.cardReady = false;
        // On the Data Management screen itself F5 would take a screenshot and not ask for the
        // card, so the configuration is shown first. That is why the last case expects the
        // configuration screen after Up.
        if (root.GetCurrentWindow() == root.GetFieldManagement())
            root.onConfigClick();
        WhenModal([](QWidget* modal) { PostClick(static_cast<CMessageBox*>(modal)->GetButton(0)); }, "CMessageBox");
        Advance(3000);
        Press(Qt::Key_F5);
        // Ready again before the key under test, because F5 and F6 would otherwise be turned down
        // for the card and not for the focus.
        services.cardReady = true;
        EXPECT_EQ(QApplication::activeWindow(), &root) << "the closing box gives the focus back";
        // And when nothing is active all the same, the keys still work.
        QApplication::setActiveWindow(nullptr);
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
        Advance(3000);
        Press(c.key);
        EXPECT_EQ(root.GetCurrentWindow(), c.screen);
    }
    ASSERT_TRUE(probe.Flush());
    // Up is the one key among the cases that publishes a command, and it must arrive exactly once.
    EXPECT_EQ(probe.Count(kKeyCommandMessage, eKeyCommandUp), 1);

    // A modal dialog outside the root window that nothing made active.
    QDialog outside;
    outside.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    WhenModal([&](QWidget* modal) {
        // As in the loop above no window is active, but now a modal dialog is open, and this alone
        // must hold the key back.
        QApplication::setActiveWindow(nullptr);
        Advance(3000);
        Press(Qt::Key_F5);
        static_cast<QDialog*>(modal)->accept();
    });
    outside.exec();
    EXPECT_EQ(root.GetCurrentWindow(), root.GetConfigScreen());
}

TEST_F(RootWindowTest, RunWarnsWhenTheCardIsNotReady)
{
    TaggingTranslator tagging;
    services.cardReady = false;
    services.state = eFieldDefined;
    CRootWindow& root = MakeRoot();
    Advance(3000);
    Press(Qt::Key_F6);
    // The warning goes through the card service and not through a message box, so no modal answer
    // has to be arranged.
    ASSERT_EQ(services.cardWarnings.size(), 1u);
    EXPECT_EQ(services.cardWarnings[0], Tagged("A field cannot be created or selected."));
    EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
    // A second Run within three seconds does nothing.
    Advance(1500);
    Press(Qt::Key_F6);
    EXPECT_EQ(services.cardWarnings.size(), 1u);
}

TEST_F(RootWindowTest, UpgradeIsRefusedWhileAFieldIsOpen)
{
    CRootWindow& root = MakeRoot();
    services.field.m_bOpen = true;
    bool refused = false;
    WhenModal(
        [&refused](QWidget* modal) {
            refused = true;
            PostClick(static_cast<CMessageBox*>(modal)->GetButton(0));
        },
        "CMessageBox");
    // Returns only after the box has been answered, so the flag can be checked on the next line.
    root.onUpgrade();
    EXPECT_TRUE(refused);
    EXPECT_EQ(root.GetCurrentWindow(), root.GetHomeWindow());
    // The same call with the field closed: the refusal depended on the open field alone.
    services.field.m_bOpen = false;
    root.onUpgrade();
    EXPECT_EQ(root.GetCurrentWindow(), root.GetUploadWindow());
}

TEST_F(RootWindowTest, StartReportsTheCardState)
{
    struct SCase
    {
        bool doorOpen;
        bool writable;
        int expected; // -1: nothing
    };
    // An open door is reported whether or not the card can be written. With the door closed, a
    // card that cannot be written is reported as absent, and a writable one is not reported.
    const SCase cases[] = {
        {true, true, eHardwareCardDoorOpened},
        {true, false, eHardwareCardDoorOpened},
        {false, false, eHardwareCardAbsent},
        {false, true, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "door " << c.doorOpen << " writable " << c.writable);
        services.doorOpen = c.doorOpen;
        services.cardWritable = c.writable;
        // Must be listening before the window is made, since the constructor itself sends the
        // report.
        BusProbe probe({kHardwareEventMessage});
        CRootWindow root;
        ASSERT_TRUE(probe.Flush());
        if (c.expected < 0) {
            EXPECT_TRUE(probe.Messages().empty());
        } else {
            ASSERT_EQ(probe.Messages().size(), 1u);
            EXPECT_EQ(probe.Messages()[0].subType, c.expected);
        }
    }
}

TEST_F(RootWindowTest, ShutdownRequestClosesInOrder)
{
    CRootWindow& root = MakeRoot();
    // Sets the outputs up first, so that finding them not initialised at the end shows the
    // shut-down has released them.
    ox_kestro_initialize();
    BusProbe probe({kHardwareEventMessage});
    root.GetHomeWindow()->onShutdownButton();
    ASSERT_TRUE(probe.WaitFor(kHardwareEventMessage, eHardwareShutdownRequest));
    ASSERT_TRUE(ProcessUntil([&root] { return !root.isVisible(); }, 5000));
    // Exactly one state change, although both the request and the closing of the window are
    // involved.
    EXPECT_EQ(services.stateChanges, (std::vector<int> {eShuttingDown}));
    EXPECT_EQ(root.GetCurrentWindow(), nullptr);
    EXPECT_FALSE(root.GetHomeWindow()->isVisible());
    const KestroHost::Outputs outputs = KestroHost::GetOutputs();
    EXPECT_TRUE(outputs.out0Low);
    EXPECT_FALSE(outputs.initialised);
    const std::string log = tempRoot.logText();
    EXPECT_NE(log.find("Button: Shutdown"), std::string::npos);
    const std::size_t closing = log.find("closeEvent()");
    // Searches on from one character past the first match, so a second closing would be found and
    // fail the test.
    ASSERT_NE(closing, std::string::npos);
    EXPECT_EQ(log.find("closeEvent()", closing + 1), std::string::npos) << "the window closes once";
}

// A stop request that comes while the driver has windows open: each modal
// loop returns first (one opened while they close included), and only then,
// back in the loop they were opened from, does the root window close.
TEST_F(RootWindowTest, ShutdownRequestEndsEveryModalLoopBeforeTheWindowCloses)
{
    struct SCase {
        const char* name;
        bool boxFromTheForm; // a box opened from the form, over it
        bool boxAfterTheForm; // a box the form's caller opens once it has closed
        // The window titles in the order the log must name them: the innermost open window first,
        // and a box opened later after the form.
        std::vector<const char*> closed;
    };
    const SCase cases[] = {
        {"a form", false, false, {"Test Form"}},
        {"a box from a form", true, false, {"CMessageBox", "Test Form"}},
        {"a box opened as the form closes", false, true, {"Test Form", "CMessageBox"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRootWindow& root = MakeRoot();
        // How many modal loops the driver code below has entered and not yet left. It is raised
        // before each exec() and lowered after it.
        int depth = 0;
        int depthAtClose = -1;
        bool finished = false;
        // The depth of modal loops when the root window goes.
        struct SHideWatch : QObject {
            std::function<void()> onHide;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Hide)
                    onHide();
                // The filter only watches; the window still handles its own hide event.
                return false;
            }
        } watch;
        watch.onHide = [&] {
            // Keeps the first hide only; -1 stands for a window that has not been hidden yet.
            if (depthAtClose < 0)
                depthAtClose = depth;
        };
        root.installEventFilter(&watch);
        // Used both for a box over the form and for a box after it, so the depth is counted the
        // same way in either case.
        auto showBox = [&depth] {
            ++depth;
            CMessageBox box(nullptr, "Box", CMessageBox::eInformation, CMessageBox::eOk);
            box.exec();
            --depth;
        };
        // Started from a timer, so the form's loop runs nested inside ProcessUntil() below, while
        // the test's own timers go on firing.
        QTimer::singleShot(0, &root, [&] {
            QDialog form;
            form.setWindowTitle("Test Form");
            form.setModal(true);
            // The timer cannot fire before an event loop runs, and the next one is the form's own,
            // so the box opens over the form.
            if (c.boxFromTheForm)
                QTimer::singleShot(0, &form, showBox);
            ++depth;
            form.exec();
            --depth;
            if (c.boxAfterTheForm)
                showBox();
            // Reached only when every loop above has returned, so it shows that the driver's code
            // was able to finish.
            finished = true;
        });
        // The loops run inside this test's own processing of events: the
        // request goes from a timer once the innermost window is up, and a
        // guard presses the driver's Cancel on whatever is still open after
        // the limit, so that a failing case ends.
        const int wanted = c.boxFromTheForm ? 2 : 1;
        bool requested = false;
        bool guardPressed = false;
        QTimer request;
        QObject::connect(&request, &QTimer::timeout, &root, [&] {
            // The depth is raised just before exec(), when the window is not up yet, so an active
            // modal widget is required as well. The flag keeps later ticks from asking twice.
            if (!requested && depth == wanted && QApplication::activeModalWidget()) {
                requested = true;
                root.onShutdown();
            }
        });
        request.start(5);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &root, [&] {
            guardPressed = true;
            // Hiding a dialog ends its exec(). The loop repeats because a form may still be open
            // under a box.
            while (QWidget* open = QApplication::activeModalWidget())
                open->hide();
        });
        guard.start(ScaledTimeoutMs(5000));
        // The limit is longer than the guard's, so a case that hangs is first released by the
        // guard and can then report what went wrong.
        ASSERT_TRUE(ProcessUntil([&] { return finished && !root.isVisible(); }, 10000))
            << "modal loops left: " << depth;
        EXPECT_TRUE(requested);
        EXPECT_FALSE(guardPressed) << "the windows stayed open until the driver's Cancel";
        // 0 means that the window went only after the last modal loop had returned; 1 or 2 would
        // mean that it went inside one.
        EXPECT_EQ(depthAtClose, 0) << "the root window closed inside a modal loop";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const std::string log = tempRoot.logText();
        std::size_t at = log.find("Shutdown: closing the open windows");
        ASSERT_NE(at, std::string::npos) << log;
        for (const char* window : c.closed) {
            // Each search starts where the previous match was found, so the names have to appear
            // in the listed order and not just somewhere in the log.
            at = log.find(std::string("Shutdown closes \"") + window + "\"", at);
            ASSERT_NE(at, std::string::npos) << window << "\n" << log;
        }
        // The watch belongs to this round and is about to be destroyed, so it is taken off the
        // window before that.
        root.removeEventFilter(&watch);
    }
}

TEST_F(RootWindowTest, ClosingTheWindowSetsShuttingDown)
{
    CRootWindow& root = MakeRoot();
    // Closing the window directly, without a shut-down request, has to end in the same state
    // change and with no current screen.
    root.close();
    EXPECT_EQ(services.stateChanges, (std::vector<int> {eShuttingDown}));
    EXPECT_EQ(root.GetCurrentWindow(), nullptr);
    EXPECT_NE(tempRoot.logText().find("closeEvent()"), std::string::npos);
}

TEST_F(RootWindowTest, UnwritableProgramLogIsReported)
{
    CRootWindow& root = MakeRoot();
    // The file must exist first: the case under test is a log that is there but cannot be written,
    // not one that is missing.
    ASSERT_TRUE(CProgramLog::LogFileExists());
    QFile::setPermissions(QString::fromStdString(tempRoot.logPath()), QFile::ReadOwner);
    // Makes sure the permission change has taken effect; where it has none, the box would have no
    // reason to appear.
    ASSERT_FALSE(CProgramLog::IsLogFileWritable());
    int shown = 0;
    WhenModal(
        [&shown](QWidget* modal) {
            ++shown;
            PostClick(static_cast<CMessageBox*>(modal)->GetButton(0));
        },
        "CMessageBox");
    root.CheckProgramLogWritable();
    // A counter and not a flag, so that a box shown twice would fail as well.
    EXPECT_EQ(shown, 1);
}

// Run opens a field and imports its prescription: before the field is set
// up when it has no origin file (the prescription gives it one), after it
// is defined otherwise.
TEST_F(RootWindowTest, RunImportsThePrescriptionOfTheOpenedField)
{
    services.opensField = true;
    CRootWindow& root = MakeRoot();
    struct SCase
    {
        bool originFile;
        // The number of state changes already made when the import runs: 0 is before
        // eCreatingField and 2 is after eFieldDefined.
        size_t importAfter;
    };
    const SCase cases[] = {{false, 0}, {true, 2}};
    for (const SCase& c : cases) {
        // Each round starts without a field, so Run has to open one, and with empty records, so
        // the checks see only this round.
        services.state = eNoField;
        services.stateChanges.clear();
        services.importsAfter.clear();
        services.originFile = c.originFile;
        Advance(3000);
        Press(Qt::Key_F6);
        // The order of the states is the same with and without an origin file; only the moment of
        // the import moves.
        ASSERT_EQ(services.stateChanges, (std::vector<int>{eCreatingField, eFieldDefined})) << c.originFile;
        EXPECT_EQ(services.importsAfter, std::vector<size_t>{c.importAfter}) << c.originFile;
        EXPECT_EQ(root.GetCurrentWindow(), root.GetRunScreen());
        services.state = eNoField; // closed elsewhere: Home asks nothing
        root.onHomeClick();
        root.activateWindow();
        // The next round sends a key again, and for that the root window has to be the active one.
        ASSERT_TRUE(ProcessUntil([&root] { return QApplication::activeWindow() == &root; }));
    }
}

namespace {

// Notes each summary it is asked for: the field, the application state and
// the text of the box shown meanwhile.
class NotingSummaryWriter : public ISummaryWriter
{
public:
    // One call of Write(), with what was true at that moment; the state and the box have changed
    // by the time the test looks.
    struct SCall
    {
        CField* field;
        int state;
        QString boxText;
    };
    // Takes bare pointers because the writer itself is given away in a unique_ptr; the test reads
    // the notes through the vector it keeps. Both objects must outlive any call of Write().
    explicit NotingSummaryWriter(std::vector<SCall>* calls, const SFakeServices* services)
        : m_calls(calls), m_services(services)
    {
    }
    void Write(CField* field) override
    {
        QString text;
        // The box is not passed to the writer, so it is looked up by name among the top-level
        // windows. Hidden ones are left out, so the text stays empty unless the box is really on
        // show.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "summaryBox" && widget->isVisible())
                for (QLabel* label : widget->findChildren<QLabel*>())
                    text += label->text();
        m_calls->push_back({field, m_services->state, text});
    }

private:
    std::vector<SCall>* m_calls;
    const SFakeServices* m_services;
};

} // namespace

// Closing a field writes the summary first (when asked) under a box naming
// the field, then asks for the closing state; with no field defined nothing
// happens.
TEST_F(RootWindowTest, ClosingAFieldWritesTheSummaryFirst)
{
    std::vector<NotingSummaryWriter::SCall> calls;
    // The factory has to be set before MakeRoot(), since the window already has its writer when
    // MakeRoot() returns.
    services.makeSummaryWriter = [&] { return std::make_unique<NotingSummaryWriter>(&calls, &services); };
    CField field;
    // Four different names, so that the box text shows each one in its own place, every level
    // indented one space more than the last.
    field.GetEventRecord().m_Client = "Hill";
    field.GetEventRecord().m_Farm = "East";
    field.GetEventRecord().m_Field = "Long";
    field.GetEventRecord().m_Event = "Spring";
    services.fieldObject = &field;
    CRootWindow& root = MakeRoot();
    ASSERT_NE(root.GetSummaryWriter(), nullptr);

    struct SCase
    {
        int state;
        bool writeSummary;
        size_t summaries;
        bool closes;
    };
    // The flag only decides on the summary: a defined field closes either way. A field still being
    // created counts as not defined, so it is neither written nor closed.
    const SCase cases[] = {
        {eFieldDefined, true, 1, true},
        {eFieldDefined, false, 0, true},
        {eNoField, true, 0, false},
        {eCreatingField, true, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.state);
        calls.clear();
        services.stateChanges.clear();
        services.state = c.state;
        root.CloseField(c.writeSummary);
        // Stops the test on a wrong count, so calls[0] below is read only when it exists.
        ASSERT_EQ(calls.size(), c.summaries);
        if (c.summaries) {
            EXPECT_EQ(calls[0].field, &field);
            EXPECT_EQ(calls[0].state, eFieldDefined) << "written while the field is still open";
            EXPECT_EQ(calls[0].boxText, "Saving Event Summary...\n\n Hill\n  East\n   Long\n    Spring\n\nPlease wait...");
        }
        // Without a defined field the list stays empty, so the call has asked for no state at all.
        EXPECT_EQ(services.stateChanges, c.closes ? std::vector<int>{eClosingField} : std::vector<int>{});
    }
}
