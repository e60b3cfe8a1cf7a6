// The home screen: its layout over the splash picture, the information text
// (version, serial number, card space, open field), the plugins' status,
// the button states from the bus, the Lock Configuration button and the
// autoseed warning.
#include "CaptionRoom.h"
#include "LineContrast.h"
#include "RootWindowTestSupport.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "utilities/GPSStatusAssociation.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/GUI/ProgramVersion.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace GuiHarness;

namespace {

const std::uint64_t kMegabyte = 1048576;

class HomeWindowTest : public RootWindowFixture
{
protected:
    // Goes through MakeRoot() on each call, so a test calls it once, after its settings are made,
    // and keeps the reference.
    CHomeWindow& Home() { return *MakeRoot().GetHomeWindow(); }
    // Needs a window built by Home() or MakeRoot(). It asks for the text anew and so does not
    // depend on when the label was last refreshed.
    QString Information() { return window->GetHomeWindow()->InformationText(); }
};

} // namespace

TEST_F(HomeWindowTest, LayoutOverTheSplashPicture)
{
    // Installed before the window is built, so the texts set during construction carry the tags.
    TaggingTranslator tagging;
    CHomeWindow& home = Home();
    EXPECT_EQ(home.objectName(), "CHomeWindow");
    EXPECT_EQ(home.geometry(), QRect(0, 0, 640, 480));
    EXPECT_TRUE(home.isVisible());
    // The buttons are 104 wide with gaps of 8: 20 + 104 + 8 = 132 and 132 + 104 + 8 = 244. The
    // last one ends at 348, just left of the status room at 350.
    EXPECT_EQ(home.GetShutdownButton()->geometry(), QRect(20, 364, 104, 52));
    EXPECT_EQ(home.GetUpgradeButton()->geometry(), QRect(132, 364, 104, 52));
    EXPECT_EQ(home.GetLockButton()->geometry(), QRect(244, 364, 104, 52));
    // The buttons' row ends left of the status rows' room, which reaches
    // down past it.
    for (const QPushButton* button : {home.GetShutdownButton(), home.GetUpgradeButton(), home.GetLockButton()})
        EXPECT_FALSE(button->geometry().intersects(QRect(350, 90, 290, 330))) << button->text().toStdString();
    // Each text as large as it needs, from the corner of its room.
    for (const auto& [label, room] : {std::pair<QLabel*, QRect>{home.GetInformationLabel(), QRect(10, 90, 330, 250)},
                                      {home.GetStatusLabel(), QRect(350, 90, 290, 330)}}) {
        // A label may be smaller than its room, but it must start at the room's corner and stay
        // inside.
        EXPECT_EQ(label->geometry().topLeft(), room.topLeft());
        EXPECT_TRUE(room.contains(label->geometry())) << label->geometry().width() << " x " << label->geometry().height();
    }
    EXPECT_EQ(home.GetInformationLabel()->font().pixelSize(), 12);
    EXPECT_EQ(home.GetInformationLabel()->alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(home.GetShutdownButton()->font().pixelSize(), 16);
    EXPECT_EQ(home.GetShutdownButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(home.GetLockButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(home.GetShutdownButton()->text(), Tagged("Shutdown"));
    EXPECT_EQ(home.GetUpgradeButton()->text(), Tagged("Upgrade"));
    // The translated source marks the line break with '|', which the button shows as a real
    // newline.
    EXPECT_EQ(home.GetLockButton()->text(), QString(Tagged("Lock|Configuration")).replace('|', '\n'));
    EXPECT_EQ(home.GetStatusLabel()->text(),
              "<html><table cellspacing=\"0\" cellpadding=\"4\"><tr><td>Plugin</td></tr></table></html>")
        << "the system's rows as they stand, spaced";
    // Building and showing the window together must prepare the services exactly once.
    EXPECT_EQ(services.prepareCalls, 1);

    // The splash shows everywhere the labels and buttons leave free.
    EXPECT_EQ(Pictures::NameOf(home.GetSplashLabel()->pixmap()), "PelvanSplash.png");
    // The first point lies above both text rooms, the second inside the information room and the
    // third inside the status room.
    for (const QPoint at : {QPoint(5, 5), QPoint(330, 330), QPoint(630, 410)}) {
        SCOPED_TRACE(at.x());
        EXPECT_EQ(PixelAt(window.get(), at), PicturePixel("PelvanSplash.png", at)) << "through the labels";
    }
    // The centre of the Shutdown button, 20 + 52 and 364 + 26. This guards the checks above: it
    // shows that the pixels come from the window with its children and not from the bare picture.
    EXPECT_NE(PixelAt(window.get(), QPoint(72, 390)), PicturePixel("PelvanSplash.png", QPoint(72, 390)))
        << "the Shutdown button";
}

TEST_F(HomeWindowTest, InformationNamesVersionAndSerialNumber)
{
    // The gate outlives the window, so it is reset at the end. The checks in between are EXPECTs,
    // so a failing one still reaches the reset.
    SetBoardIdentityGate([] { return true; });
    TaggingTranslator tagging;
    Home();
    const QString text = Information();
    EXPECT_TRUE(text.startsWith("<p><strong>" + Tagged("Version") + ": 5.20.52766  (")) << text.toStdString();
    EXPECT_TRUE(text.contains("<br>" + Tagged("Serial Number") + ": 0<br>")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("</p></strong>"));
    SetBoardIdentityGate(nullptr);
}

TEST_F(HomeWindowTest, CardLineFollowsTheCard)
{
    TaggingTranslator tagging;
    struct SCase
    {
        bool present;
        bool doorOpen;
        // Whether the card's mount folder exists below the temporary root.
        bool folder;
        std::uint64_t freeBytes;
        QString line; // empty: no card line
    };
    // Two hours are shown for each free megabyte: 5.0 MB gives 10 hours and 0.5 MB gives 1. A card
    // without free space is "Not available", an open door counts as no card even with one
    // inserted, and a missing folder drops the line altogether.
    const SCase cases[] = {
        {true, false, true, 5 * kMegabyte, "<br>Data Card: 5.0 MB available (10 hours)<br>"},
        {true, false, true, kMegabyte / 2, "<br>Data Card: 0.5 MB available (1 hours)<br>"},
        {true, false, true, 0, "<br>" + Tagged("Data Card: Not available") + "<br>"},
        {true, true, true, 5 * kMegabyte, "<br>" + Tagged("Data Card: Not Present") + "<br>"},
        {false, false, true, 5 * kMegabyte, "<br>" + Tagged("Data Card: Not Present") + "<br>"},
        {true, false, false, 5 * kMegabyte, QString()},
    };
    // One window serves all the cases; each case changes the surroundings and asks for the text
    // again.
    Home();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        services.cardPresent = c.present;
        services.doorOpen = c.doorOpen;
        const QString folder = QString::fromStdString(tempRoot.path("/mnt/cardext"));
        if (c.folder)
            QDir().mkpath(folder);
        else
            QDir(folder).removeRecursively();
        // The total stays at 64 MB, so only the free space can change the line.
        Platform::SystemInfo::Host::SetDiskSpace(64 * kMegabyte, c.freeBytes);
        const QString text = Information();
        // An empty string is contained in any text, so the case without a line needs its own check
        // for absence.
        if (c.line.isEmpty()) {
            EXPECT_FALSE(text.contains("Data Card"));
        } else {
            EXPECT_TRUE(text.contains(c.line)) << text.toStdString();
        }
    }
}

TEST_F(HomeWindowTest, OpenFieldNamesShowAsText)
{
    TaggingTranslator tagging;
    Home();
    // No field is open by default, so the heading must be missing before one is set.
    EXPECT_FALSE(Information().contains(Tagged("Field Open:")));
    // The names hold characters with a meaning in HTML. They must come out escaped, '&' as &amp;
    // and '<' as &lt;, or the label would render the farm's name in bold.
    services.field = {true, "Smith & Sons", "North <b>farm</b>", "Top", "Spring 2"};
    const QString text = Information();
    // Each level is indented by one more space than the one above, from three for the client to
    // six for the last entry.
    EXPECT_TRUE(text.contains("<br><b>" + Tagged("Field Open:") + "</b><p>   Smith &amp; Sons<br>    North "
                              "&lt;b&gt;farm&lt;/b&gt;<br>     Top<br>      Spring 2</p></strong>"))
        << text.toStdString();
}

TEST_F(HomeWindowTest, NoticeOfTheReceiverRefreshesTheLabels)
{
    // Set before the window is built, so the label starts with 5.0 MB and the later 7.0 MB can
    // come only from a refresh.
    Platform::SystemInfo::Host::SetDiskSpace(64 * kMegabyte, 5 * kMegabyte);
    CHomeWindow& home = Home();
    ASSERT_TRUE(home.GetInformationLabel()->text().contains("5.0 MB"));
    Platform::SystemInfo::Host::SetDiskSpace(64 * kMegabyte, 7 * kMegabyte);
    services.statusHtml = "<html><table><tr><td>Other</td></tr></table></html>";
    // Listens to the same type as the notices below, so Flush() can be used to wait until they
    // have been delivered.
    BusProbe probe({kNoticeMessage});
    // The same message type with another value: the label must keep its old figure although the
    // disk space has already changed.
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kNoticeMessage, 16));
    ASSERT_TRUE(probe.Flush());
    EXPECT_TRUE(home.GetInformationLabel()->text().contains("5.0 MB")) << "another notice changes nothing";
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
    ASSERT_TRUE(probe.Flush());
    EXPECT_TRUE(home.GetInformationLabel()->text().contains("7.0 MB available (14 hours)"));
    // The service returned a bare <table>; the window adds the cell spacing and padding itself on
    // every refresh checked here.
    EXPECT_EQ(home.GetStatusLabel()->text(),
              "<html><table cellspacing=\"0\" cellpadding=\"4\"><tr><td>Other</td></tr></table></html>");
}

TEST_F(HomeWindowTest, ButtonStateMessagesGreyShutdownAndLockOnly)
{
    services.adminMode = true;
    CHomeWindow& home = Home();
    BusProbe probe({kButtonStateMessage});
    struct SCase
    {
        int value;
        bool enabled;
    };
    // 0 and 5 grey the buttons, 1 and 2 enable them. Going back to 0 and then 1 shows that the
    // latest message decides and that neither state sticks.
    const SCase cases[] = {{0, false}, {5, false}, {1, true}, {2, true}, {0, false}, {1, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kButtonStateMessage, c.value));
        ASSERT_TRUE(probe.Flush());
        EXPECT_EQ(home.GetShutdownButton()->isEnabled(), c.enabled);
        EXPECT_EQ(home.GetLockButton()->isEnabled(), c.enabled);
        // Checked in each case, since Upgrade must stay usable while the other two are greyed.
        EXPECT_TRUE(home.GetUpgradeButton()->isEnabled());
    }
}

TEST_F(HomeWindowTest, LockConfigurationShowsOnlyInAdministrationMode)
{
    // Set before the window is built, because the button's visibility is checked right after the
    // first show.
    services.adminMode = true;
    CRootWindow& root = MakeRoot();
    CHomeWindow& home = *root.GetHomeWindow();
    EXPECT_TRUE(home.GetLockButton()->isVisible());
    Click(home.GetLockButton());
    // Comparing the whole list proves that one click makes exactly one change, to off.
    EXPECT_EQ(services.adminChanges, (std::vector<bool> {false}));
    EXPECT_FALSE(home.GetLockButton()->isVisible());
    EXPECT_NE(tempRoot.logText().find("<<< Exited Admin mode"), std::string::npos);

    Advance(3000);
    // Leaving for the configuration page and coming back shows the home window again, which is
    // when the button's visibility is decided anew.
    root.onConfigClick();
    Advance(3000);
    root.onHomeClick();
    EXPECT_FALSE(home.GetLockButton()->isVisible()) << "stays hidden until the mode is on again";
    // Turning the mode on does not bring the button back by itself here; the test again goes to
    // the other page and back before it looks.
    services.adminMode = true;
    Advance(3000);
    root.onConfigClick();
    Advance(3000);
    root.onHomeClick();
    EXPECT_TRUE(home.GetLockButton()->isVisible());
}

TEST_F(HomeWindowTest, ShutdownButtonAsksTheRootWindow)
{
    CHomeWindow& home = Home();
    BusProbe probe({kHardwareEventMessage});
    // The request is handled as the program does: the window closes.
    home.onShutdownButton();
    // The caption changes within the call, before the request has been seen on the bus.
    EXPECT_EQ(home.GetShutdownButton()->text(), "...");
    // The request travels as a hardware event, so the test has to wait for it and cannot check
    // straight after the call.
    ASSERT_TRUE(probe.WaitFor(kHardwareEventMessage, eHardwareShutdownRequest));
    EXPECT_NE(tempRoot.logText().find("Button: Shutdown"), std::string::npos);
}

TEST_F(HomeWindowTest, DeviceDescriptionIsConnectingUntilTheReceiverSaysOtherwise)
{
    ScopedConfiguration configuration;
    CPreferences preferences; // the program's preferences while it lives
    TaggingTranslator tagging;
    Home();
    EXPECT_EQ(QString::fromStdString(preferences.m_deviceDescription.Get()), Tagged("Connecting") + "...");
    // Closes the window while the preferences and the configuration still exist. Both are locals
    // and would otherwise be gone before the fixture releases the window.
    window.reset();
}

TEST(AutoseedTest, PendingOnlyForAnActivePluginWithAutoseedUnderWay)
{
    struct SCase
    {
        const char* name;
        bool active;
        bool hasGps;
        // -1 leaves the entry out, which is a different case from 0, where the entry exists and
        // says off.
        int autoseed; // -1: no entry
        int correction; // -1: no entry (9)
        int model;      // -1: no entry (5)
        bool pending;
    };
    // Each row that is not pending breaks one condition of the first row. Corrections 7 and 9
    // qualify and 8 does not; models 5, 7 and 10 qualify and 6 does not. A missing correction or
    // model falls back to the value noted beside its field and so qualifies, but a missing
    // autoseed entry counts as off.
    const SCase cases[] = {
        {"defaults", true, true, 1, -1, -1, true},
        {"HP/XP and model 7", true, true, 1, 7, 7, true},
        {"model 10", true, true, 1, 9, 10, true},
        {"inactive plugin", false, true, 1, -1, -1, false},
        {"autoseed off", true, true, 0, -1, -1, false},
        {"no autoseed entry", true, true, -1, -1, -1, false},
        {"RTK correction", true, true, 1, 8, -1, false},
        {"other model", true, true, 1, -1, 6, false},
        {"no receiver settings", true, false, 1, -1, -1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigItem plugins("plugins");
        // The second argument asks for the item to be created, since the tree starts empty.
        ConfigItem* plugin = plugins.getItem("Steerline", true);
        plugin->setBool("active", c.active);
        // Without this branch the plugin has no "gps" child at all, and the check must answer
        // false without creating one.
        if (c.hasGps) {
            ConfigItem* gps = plugin->getItem("gps", true);
            if (c.autoseed >= 0)
                gps->setBool("omnistar_autoseed_enabled", c.autoseed == 1);
            if (c.correction >= 0)
                gps->setInt("selected_correction_type", c.correction);
            if (c.model >= 0)
                gps->setInt("last_connected_receiver_model", c.model);
        }
        // Taken after the case's entries are written, so a lookup that created a missing item
        // under the plugin would raise the count.
        const int before = plugin->getChildCount();
        EXPECT_EQ(IsAutoseedPending(&plugins), c.pending);
        EXPECT_EQ(plugin->getChildCount(), before) << "the check adds nothing to the tree";
    }
    // A missing tree is valid input and means that nothing is pending.
    EXPECT_FALSE(IsAutoseedPending(nullptr));
}

TEST_F(HomeWindowTest, AutoseedWarningComesOnceOnTheFirstShow)
{
    TaggingTranslator tagging;
    ScopedConfiguration configuration;
    // The dotted path creates the levels between the root and the plugin.
    ConfigItem* plugin = configuration.Root().getItem("plugins.Steerline", true);
    plugin->setBool("active", true);
    plugin->setBool("gps.omnistar_autoseed_enabled", true);
    int boxes = 0;
    QString text;
    // Registered before MakeRoot(), because the box opens during the window's first show and has
    // to be answered before that call can return.
    WhenModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<CMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            ++boxes;
            text = box->GetTextLabel()->text();
            EXPECT_EQ(box->GetIconKind(), CMessageBox::eCritical);
            // Posted, so the box's own event loop handles the click after this action has
            // returned.
            PostClick(box->GetButton(0));
        },
        "CMessageBox");
    CRootWindow& root = MakeRoot();
    // Already 1 when MakeRoot() has returned: the warning belongs to the show itself and not to a
    // later event.
    EXPECT_EQ(boxes, 1);
    // Two '|' in a row become an empty line between the two sentences.
    EXPECT_EQ(text, QString(Tagged("Autoseed in progress.||Do not move the vehicle until it completes."))
                        .replace('|', '\n'));
    EXPECT_TRUE(root.GetHomeWindow()->isVisible());

    // Later shows bring no box: a box now would stay open and fail the test.
    Advance(3000);
    // Going to the configuration page and back shows the home window a second time.
    root.onConfigClick();
    Advance(3000);
    root.onHomeClick();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(boxes, 1);
}

// With a field open, as the administrator sees it: every line of the texts
// over the splash picture stands out from the sky or the ground behind it,
// and Lock Configuration shows both its lines whole.
TEST_F(HomeWindowTest, TextsStandOutFromTheSplashAndTheKeysShowTheirCaptionsWhole)
{
    // Administration mode brings up the Lock button, and the open field adds its names to the
    // information text, so both are there to be measured.
    services.adminMode = true;
    services.field = {true, "Demo Client", "Demo Farm", "North Paddock", "Spring Sowing"};
    // A steering controller's row, as long as the display's: its last
    // lines lie on the pale sky near the horizon.
    services.statusHtml = "<table><tr><td>Steerline Controller<br>Version: 2.60<br>Serial Number: SN100<br>"
                          "Vehicle: Row crop tractor 240<br><br>Receiver: 0<br>Corrections: None<br>"
                          "Omni* ID: 0</td></tr></table>";
    CHomeWindow& home = Home();
    // Lets pending events run before lines and captions are measured.
    ProcessEvents(20);
    ASSERT_TRUE(home.GetLockButton()->isVisible());
    ASSERT_TRUE(home.GetInformationLabel()->text().contains("Demo Client"));
    for (QLabel* label : {home.GetInformationLabel(), home.GetStatusLabel()}) {
        SCOPED_TRACE(label == home.GetInformationLabel() ? "information" : "status");
        const std::vector<LineContrast::SLine> lines = LineContrast::Lines(&home, label);
        // Guards the loop below: if no lines were found there might be no faults either, and the
        // test would pass without having measured anything.
        EXPECT_GE(lines.size(), 4u) << "a line each";
        // ADD_FAILURE does not stop the test, so all the faults of both labels are reported in one
        // run.
        for (const QString& fault : LineContrast::Faults(&home, label))
            ADD_FAILURE() << fault.toStdString();
    }
    for (QPushButton* key : {home.GetShutdownButton(), home.GetUpgradeButton(), home.GetLockButton()})
        for (const QString& fault : CaptionRoom::Faults(key))
            ADD_FAILURE() << fault.toStdString();
}

// Two controllers' status rows: the second block starts clearly lower
// under the first one's last line than the lines within a block follow
// one another, so a driver sees where one controller's lines end.
TEST_F(HomeWindowTest, EachControllersBlockStandsApartFromTheNext)
{
    services.statusHtml = "<html><table><tr><td>Vehicle Controller<br>Version: 2.60<br>Serial Number: 4321</td></tr>"
                          "<tr><td>Implement Controller<br>Version: 2.60<br>Serial Number: 4381</td></tr>"
                          "</table></html>";
    CHomeWindow& home = Home();
    ProcessEvents(20);
    const std::vector<LineContrast::SLine> lines = LineContrast::Lines(&home, home.GetStatusLabel());
    ASSERT_EQ(lines.size(), 6u) << "three lines a block";
    int widestWithin = 0;
    for (const int i : {1, 2, 4, 5})
        widestWithin = std::max(widestWithin, lines[i].place.top() - lines[i - 1].place.top());
    const int between = lines[3].place.top() - lines[2].place.top();
    // Distances run from top to top. If the lines within a block follow at 15 px, for example, the
    // second block must start at least 20 px below the first one's last line.
    EXPECT_GE(between, widestWithin + 5) << "within a block " << widestWithin << " px, between blocks " << between;
    // The extra room between the blocks must not push the label out of the area kept for it.
    EXPECT_TRUE(QRect(350, 90, 290, 330).contains(home.GetStatusLabel()->geometry()));
}
