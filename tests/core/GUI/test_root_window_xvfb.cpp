// The root window's keys on a private X server with no window manager, as on
// the board: the keys are pressed with xdotool (real X input through the xcb
// platform), right after a message box was closed with a real click. Nothing
// makes any window active again then; the side-bar keys must work all the
// same. The application object is made on that server before the tests run.
#include "RootWindowTestSupport.h"

#include "core/Forms/FieldManagement.h"
#include "core/GUI/ConfigScreen.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RunScreen.h"

#include "../../popnote/PopnoteProcess.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace GuiHarness;
using popnote_test::CXvfb;

namespace {

char g_programName[] = "root_window_xvfb";
char* g_argv[] = {g_programName, nullptr};
int g_argc = 1;

// The X server and the application object on it, for the whole run. The
// tests skip when the X tools are missing or the server does not start.
class XEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_missing = CXvfb::MissingTools();
        if (m_missing.empty() && m_x.Start()) {
            for (const auto& [name, value] : m_x.ClientEnvironment()) {
                if (value)
                    qputenv(name.c_str(), QByteArray::fromStdString(*value));
                else
                    qunsetenv(name.c_str());
            }
            m_started = true;
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        m_app = std::make_unique<QApplication>(g_argc, g_argv);
    }
    void TearDown() override
    {
        m_app.reset();
        m_x.Stop();
    }

    bool Started() const { return m_started; }
    const std::string& Missing() const { return m_missing; }
    CXvfb& X() { return m_x; }

private:
    CXvfb m_x;
    std::string m_missing;
    bool m_started = false;
    std::unique_ptr<QApplication> m_app;
};

XEnvironment* const g_environment =
    static_cast<XEnvironment*>(::testing::AddGlobalTestEnvironment(new XEnvironment));

class RootWindowXTest : public RootWindowFixture
{
protected:
    void SetUp() override
    {
        if (!g_environment->Started()) {
            GTEST_SKIP() << "the X tests need Xvfb, xdotool, xwd and xprop (Debian packages xvfb, xdotool, "
                            "x11-apps, x11-utils); "
                         << (g_environment->Missing().empty() ? std::string("Xvfb did not start")
                                                              : "not found: " + g_environment->Missing());
        }
        RootWindowFixture::SetUp();
    }

    bool Tool(const std::vector<std::string>& argv)
    {
        const popnote_test::SCommandResult result = g_environment->X().Tool(argv);
        return result.ended && result.exitCode == 0;
    }
    // A key pressed and released on the X keyboard.
    bool PressOnX(const char* keysym) { return Tool({"xdotool", "key", keysym}); }
    // A click at the middle of a widget, with the X pointer.
    bool ClickOnX(QWidget* widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        return Tool({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click",
                     "1"});
    }

    // Shows the "Data card is not ready." box with F5 and closes it with a
    // click on its button; true once it is gone.
    bool ShowAndCloseACardBox()
    {
        services.cardReady = false;
        QPointer<QWidget> shown;
        bool seen = false;
        WhenModal(
            [&](QWidget* modal) {
                shown = modal;
                seen = true;
                ProcessUntil([modal] { return modal->isVisible() && modal->windowHandle() &&
                                              modal->windowHandle()->isExposed(); },
                             3000);
                EXPECT_TRUE(ClickOnX(static_cast<CMessageBox*>(modal)->GetButton(0)));
            },
            "CMessageBox");
        Advance(3000);
        if (!PressOnX("F5"))
            return false;
        // The box is deleted once it has closed.
        const bool closed = ProcessUntil([&] { return seen && (!shown || !shown->isVisible()); }, 5000);
        services.cardReady = true;
        return closed;
    }
};

} // namespace

TEST_F(RootWindowXTest, SideBarKeysWorkRightAfterAMessageBoxCloses)
{
    services.state = eFieldDefined; // Run shows the run screen of an open field
    CRootWindow& root = MakeRoot();
    struct SCase
    {
        const char* keysym;
        QWidget* screen;
        bool asks; // Home from an open field asks whether it is finished (No: home all the same)
    };
    const SCase cases[] = {
        {"F2", root.GetConfigScreen(), false},
        {"F6", root.GetRunScreen(), false},
        {"F1", root.GetHomeWindow(), true},
        {"F5", root.GetFieldManagement(), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.keysym);
        ASSERT_TRUE(ShowAndCloseACardBox());
        bool asked = false;
        if (c.asks) {
            WhenModal(
                [&asked](QWidget* modal) {
                    asked = true;
                    PostClick(static_cast<CMessageBox*>(modal)->GetButton(1));
                },
                "CMessageBox");
        }
        Advance(3000);
        ASSERT_TRUE(PressOnX(c.keysym));
        if (c.asks) {
            EXPECT_TRUE(ProcessUntil([&] { return asked; }, 3000)) << "the key did nothing after the box closed";
        }
        EXPECT_TRUE(ProcessUntil([&] { return root.GetCurrentWindow() == c.screen; }, 3000))
            << "the key did nothing after the box closed";
    }
}

TEST_F(RootWindowXTest, AfterTheFinishedBoxTheRunScreenHasTheFocusAndTheKeysWork)
{
    // On the run screen of an open field, Home (F1) asks whether the driver
    // has finished with it; "No" is clicked with the X pointer. The window
    // under the box takes the X input focus back, so the keys reach the
    // display wherever the pointer is left (here off its window: with the
    // focus on the screen's root window X would give them to no one).
    services.state = eFieldDefined;
    CRootWindow& root = MakeRoot();
    const std::string rootWindow = std::to_string(root.winId());
    const auto focus = [] {
        std::string out = g_environment->X().Tool({"xdotool", "getwindowfocus"}).out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    };
    const auto pointerOffTheDisplay = [this] { return Tool({"xdotool", "mousemove", "1000", "740"}); };
    ASSERT_TRUE(ShowAndCloseACardBox());
    Advance(3000);
    ASSERT_TRUE(PressOnX("F6"));
    ASSERT_TRUE(ProcessUntil([&] { return root.GetCurrentWindow() == root.GetRunScreen(); }, 3000));
    EXPECT_EQ(focus(), rootWindow) << "the card box gave the focus back";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QPointer<QWidget> box;
        WhenModal(
            [&](QWidget* modal) {
                box = modal;
                ProcessUntil([modal] { return modal->isVisible() && modal->windowHandle() &&
                                              modal->windowHandle()->isExposed(); },
                             3000);
                EXPECT_EQ(modal->objectName(), "finishedWithFieldBox");
                EXPECT_TRUE(ClickOnX(static_cast<CMessageBox*>(modal)->GetButton(1))); // "No"
            },
            "CMessageBox");
        Advance(3000);
        ASSERT_TRUE(PressOnX("F1"));
        ASSERT_TRUE(ProcessUntil([&] { return root.GetCurrentWindow() == root.GetHomeWindow(); }, 5000))
            << "Home did not ask or the answer did not come";
        ASSERT_TRUE(ProcessUntil([&] { return !box || !box->isVisible(); }, 3000));
        ProcessUntil([&] { return focus() == rootWindow; }, 2000);
        EXPECT_EQ(focus(), rootWindow) << "the focus stayed with the screen's root window after the box";

        // F6 with the pointer off the display's window: the run screen.
        ASSERT_TRUE(pointerOffTheDisplay());
        Advance(3000);
        ASSERT_TRUE(PressOnX("F6"));
        EXPECT_TRUE(ProcessUntil([&] { return root.GetCurrentWindow() == root.GetRunScreen(); }, 3000))
            << "F6 got no answer after the box";
        if (round == 0 && std::getenv("PELVAN_SCREENSHOT_DIR")) {
            ProcessEvents(300);
            Tool({"sh", "-c", std::string("xwd -root -silent > '") + std::getenv("PELVAN_SCREENSHOT_DIR") +
                                  "/run_screen_after_box.xwd'"});
        }
    }
}

TEST_F(RootWindowXTest, KeyCommandsArePublishedRightAfterAMessageBoxCloses)
{
    MakeRoot();
    BusProbe probe({kKeyCommandMessage});
    ASSERT_TRUE(ShowAndCloseACardBox());
    Advance(3000);
    ASSERT_TRUE(PressOnX("Up"));
    EXPECT_TRUE(probe.WaitFor(kKeyCommandMessage, eKeyCommandUp, 1, 3000));
}
