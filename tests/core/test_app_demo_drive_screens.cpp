// The demo drive on the running display as the driver sees it: the demo
// field as the run commands put it on the card (demo-field, with the A-B
// line of the drive's passes), the Manual Guidance plugin's NMEA receiver on
// P4 (a pseudo-terminal fed the built demo drive, five epochs a second), the
// root window's Run with the demo field chosen, the run screen with its
// lightbar, the plugin's GPS status panel and the message overlay, and the
// home screen.
//
// The loss of fix on the third pass: before the gap the vehicle is on the
// line, the lightbar's centre lit green, the panel "RTK: Fixed". In the 3 s
// without a position the lightbar is dark, the panel says "No fix" with the
// age of the last position counting up, and the "Degraded GPS" warning is
// up, at this first loss of the run already. With the fix back the lightbar
// and the panel show it again and the warning goes. With
// PELVAN_SCREENSHOT_DIR set the run screen is saved there in the gap (under
// Xvfb the screen itself too).
//
// Home with the field kept open ("No" to whether it is finished): the home
// screen names the open field's client, farm, field and event.
//
// Swaths ... on the guidance tab: a line deleted there leaves the list at
// once and is never loaded; the line guiding when it is deleted (still in
// use after "New" was cancelled) leaves guidance without a line. With
// PELVAN_SCREENSHOT_DIR set the list after the delete is saved there. The
// line in use renamed "DELETED" leaves no entry chosen: neither an edit nor
// Load is offered until the driver picks one, and Load loads that one.
//
// Skip on the guidance tab, accepted with a distance, moves the line and
// logs no error (the guidance library's lock is taken once). An entry of
// "Right" or "Left" moves the line that way as the driver faces, and the
// "To-Here" offered puts it under the vehicle, heading with the line's
// direction and against it. With PELVAN_SCREENSHOT_DIR set the run screen
// after To-Here and after a Right entry is saved there.
#include "core/Bus/MessagingProtocol.h"
#include "core/DisplayMain.h"
#include "core/Field/Field.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/RootWindow.h"
#include "core/GUI/RunScreen.h"
#include "core/PelvanApp.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/System.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "utilities/ProgramLog.h"

#include "DisplayOnRoot.h"
#include "GuiHarness.h"
#include "PtyPeer.h"
#include "TestTime.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <cmath>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using GuiHarness::ProcessUntil;

namespace {

const int kLeds = 35;
const int kMapping = 1;
const int kManualGuidance = 2;

// An epoch without a position: a GGA of quality 0 with empty latitude.
bool WithoutFix(const std::string& epoch)
{
    return epoch.find("GGA,") != std::string::npos && epoch.find(",,,,,0,") != std::string::npos;
}

// What the driver sees at one moment: the LEDs ('.' grey, 'G' green, 'R'
// red, 'O' orange), the GPS panel's two text lines and the map's message.
struct SSeen
{
    std::string leds;
    std::string quality;
    std::string age;
    std::string message; // empty: no message shown

    bool operator==(const SSeen& o) const
    {
        return leds == o.leds && quality == o.quality && age == o.age && message == o.message;
    }
    std::string Text() const { return "[" + leds + "] \"" + quality + "\" \"" + age + "\" \"" + message + "\""; }
};

std::string LitAtCentre()
{
    std::string leds(kLeds, '.');
    for (int i = kLeds / 2 - 1; i <= kLeds / 2 + 1; ++i)
        leds[static_cast<std::size_t>(i)] = 'G';
    return leds;
}

// The seconds of an age text ("2.4 sec"), -1 when it is none.
double Seconds(const std::string& age)
{
    if (age.empty() || (age[0] < '0' || age[0] > '9'))
        return -1.0;
    return std::atof(age.c_str());
}

class DemoDriveScreensTest : public DisplayOnRoot::DisplayTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareProgram());
        ASSERT_TRUE(GuiHarness::InstallPictures());
        // P4 is "dev/ttyS1".
        ASSERT_TRUE(DisplayOnRoot::ConnectAtPort(m_gps, "/dev/ttyS1"));
        // The card as the run commands leave it: the demo field with its line.
        ASSERT_EQ(0, DisplayOnRoot::WriteDemoField());
        DisplayOnRoot::ManualGuidanceOnP4();
        ASSERT_NO_FATAL_FAILURE(MakeRootWindow(DisplayOnRoot::SFieldChoice(), true));
    }
    void TearDown() override
    {
        m_feed.Stop();
        CloseDisplay();
    }

    // The drive fed from the epoch on, five epochs a second, as the
    // receiver sends it.
    void Feed(std::size_t from)
    {
        m_feed.Start(m_epochs, from, [this](const std::string& epoch) { m_gps.WriteAll(epoch, 1000); });
    }

    SSeen Seen() const
    {
        SSeen seen;
        CLightbarWidget* bar = Screen()->GetLightbar();
        for (int i = 0; i < kLeds; ++i) {
            const std::string name = bar->LedPictureName(i);
            seen.leds += name == "green_led.png"    ? 'G'
                         : name == "red_led.png"    ? 'R'
                         : name == "orange_led.png" ? 'O'
                         : name == "grey_led.png"   ? '.'
                                                    : '?';
        }
        if (QWidget* panel = Screen()->GetStatusPanel(0)) {
            if (auto* quality = panel->findChild<QLabel*>("qualityLabel"))
                seen.quality = quality->isVisibleTo(panel) ? quality->text().toStdString() : "(hidden)";
            if (auto* age = panel->findChild<QLabel*>("ageLabel"))
                seen.age = age->isVisibleTo(panel) ? age->text().toStdString() : "(hidden)";
            if (auto* noGps = panel->findChild<QLabel*>("noGPSLabel"); noGps && noGps->isVisibleTo(panel))
                seen.quality = "No GPS face";
        }
        IRunScreenMap* map = Screen()->GetMainMap();
        IMessageOverlay* overlay = map ? map->MessageOverlay() : nullptr;
        if (overlay && overlay->IsShown())
            seen.message = overlay->GetHeading().toStdString();
        return seen;
    }
    void Shot(const char* name, QWidget* widget = nullptr)
    {
        if (const char* folder = std::getenv("PELVAN_SCREENSHOT_DIR")) {
            GuiHarness::Grab(widget ? widget : m_root).save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
            // The screen shows what the server has drawn by now.
            GuiHarness::ProcessEvents(300);
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QString::fromLocal8Bit(folder) + "/" + name + "_screen.png");
        }
    }

    // Start, the drive fed from its first epoch, Run with the demo field:
    // the run screen.
    void RunFromTheStart()
    {
        StartScreensAndSystem(*m_app, *m_root);
        Feed(0);
        ASSERT_NO_FATAL_FAILURE(PressRun());
        ASSERT_TRUE(ProcessUntil([this] { return m_root->GetCurrentWindow() == Screen(); }, ScaledTimeoutMs(10000)));
    }
    // The same, guiding along the demo line.
    void RunOnTheLine()
    {
        RunFromTheStart();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ProcessUntil([this] { return Seen().leds == LitAtCentre(); }, ScaledTimeoutMs(20000)))
            << Seen().Text() << "\n" << LogTail();
    }
    // A button of the Mapping plugin's guidance toolbar: its page, its kind.
    static QPushButton* ToolbarButton(int page, int kind)
    {
        auto* mapping = dynamic_cast<CMappingPlugin*>(CSystem::getPlugin(kMapping));
        if (!mapping || !mapping->Toolbar())
            return nullptr;
        return mapping->Toolbar()->findChild<QPushButton*>(QStringLiteral("ToolbarButton%1_%2").arg(page).arg(kind));
    }
    // "Swaths ..." pressed; the form, once up, is handed to the action.
    void WithSwathsForm(const std::function<void(QWidget*)>& action)
    {
        QPushButton* swaths = ToolbarButton(0, 0);
        ASSERT_NE(swaths, nullptr);
        ASSERT_TRUE(ProcessUntil([swaths] { return swaths->isVisible() && swaths->isEnabled(); }, ScaledTimeoutMs(5000)));
        bool shown = false;
        GuiHarness::WhenModal([&](QWidget* form) {
            shown = true;
            action(form);
            if (form->isVisible())
                static_cast<QDialog*>(form)->reject();
        }, "CSwathSetup");
        GuiHarness::Click(swaths);
        ASSERT_TRUE(shown);
    }
    static std::vector<std::string> Entries(QWidget* form)
    {
        std::vector<std::string> texts;
        if (auto* list = form->findChild<QListWidget*>("SwathsListBox"))
            for (int i = 0; i < list->count(); ++i)
                texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }
    static std::string Joined(const std::vector<std::string>& texts)
    {
        std::string all;
        for (const std::string& t : texts)
            all += "\"" + t + "\" ";
        return all;
    }
    // Clicks the entry whose text starts with the prefix; false when none does.
    static bool PickEntry(QWidget* form, const std::string& prefix)
    {
        auto* list = form->findChild<QListWidget*>("SwathsListBox");
        for (int i = 0; list && i < list->count(); ++i) {
            if (list->item(i)->text().toStdString().rfind(prefix, 0) == 0) {
                GuiHarness::Click(list->viewport(), list->visualItemRect(list->item(i)).center());
                return list->currentRow() == i && list->item(i)->isSelected();
            }
        }
        return false;
    }
    static QPushButton* FormButton(QWidget* form, const char* name) { return form->findChild<QPushButton*>(name); }
    // Types the keys on the next keypad and presses its OK.
    static void TypeOnNextKeypad(const QString& keys)
    {
        GuiHarness::WhenModal([keys](QWidget* widget) {
            auto* keypad = static_cast<NumberKeyboard*>(widget);
            keypad->onButtonClear();
            for (QChar ch : keys)
                keypad->AddCharacter(QString(ch));
            keypad->GetOkKey()->click();
        }, "NumberKeyboard");
    }
    // The entry picked, Delete, "Yes, Delete" on the question.
    static void DeletePicked(QWidget* form)
    {
        QPushButton* remove = FormButton(form, "btnDelete");
        ASSERT_NE(remove, nullptr);
        ASSERT_TRUE(remove->isEnabled());
        bool asked = false;
        GuiHarness::WhenModal([&asked](QWidget* box) {
            asked = true;
            if (QAbstractButton* yes = GuiHarness::FindButton(box, "Yes, Delete"))
                yes->click();
        }, "CMessageBox");
        GuiHarness::Click(remove);
        ASSERT_TRUE(asked);
    }
    static bool PatternDefined()
    {
        FPL_ScopedLock lock;
        return _fpl_Field.PatternDefined;
    }

    PtyPeer m_gps;
    std::vector<std::string> m_epochs = DisplayOnRoot::DemoDriveEpochs();
};

TEST_F(DemoDriveScreensTest, WithoutAFixTheLightbarIsDarkThePanelSaysSoAndTheWarningIsUp)
{
    ASSERT_GT(m_epochs.size(), 1000u);
    std::size_t gap = 0;
    while (gap < m_epochs.size() && !WithoutFix(m_epochs[gap]))
        ++gap;
    ASSERT_LT(gap, m_epochs.size()) << "the demo drive has no loss of fix";
    std::size_t gapEnd = gap;
    while (gapEnd < m_epochs.size() && WithoutFix(m_epochs[gapEnd]))
        ++gapEnd;
    ASSERT_EQ(gapEnd - gap, 15u) << "3 s at five epochs a second";

    // The program's start, then the receiver 30 s before the gap, Run and OK.
    StartScreensAndSystem(*m_app, *m_root);
    ASSERT_TRUE(CSystem::isActive(kManualGuidance));
    Feed(gap - 150);
    ASSERT_NO_FATAL_FAILURE(PressRun());
    ASSERT_TRUE(ProcessUntil([this] { return m_root->GetCurrentWindow() == Screen(); }, ScaledTimeoutMs(10000)));
    ASSERT_NE(Screen()->GetStatusPanel(0), nullptr) << "the plugin's GPS panel";

    // Before the gap: on the line, RTK fixed, no message.
    ASSERT_TRUE(ProcessUntil([this] { return Seen().leds == LitAtCentre() && Seen().quality == "RTK: Fixed"; },
                             ScaledTimeoutMs(20000)))
        << Seen().Text() << "\n" << LogTail();
    ASSERT_LT(m_feed.Sent(), static_cast<long>(gap) - 10) << "the field took too long to open";
    EXPECT_EQ(Seen().message, "") << "a message before the fix was lost";

    // Everything shown from here to well after the gap, once each.
    std::vector<SSeen> shown{Seen()};
    bool shot = false;
    ProcessUntil([&] {
        const SSeen now = Seen();
        if (!(now == shown.back()))
            shown.push_back(now);
        if (!shot && now.leds == std::string(kLeds, '.') && Seconds(now.age) >= 1.5) {
            shot = true;
            Shot("loss_of_fix");
        }
        return m_feed.Sent() >= static_cast<long>(gapEnd) + 25;
    }, ScaledTimeoutMs(60000));
    ASSERT_GE(m_feed.Sent(), static_cast<long>(gapEnd) + 25) << "the feed stalled";
    std::string timeline;
    for (const SSeen& s : shown)
        timeline += s.Text() + "\n";
    SCOPED_TRACE(timeline);

    // In order: lit on the line; dark with "No fix", the age counting up
    // past 2 s and the warning up; lit on the line again without it.
    std::size_t i = 0;
    while (i < shown.size() && shown[i].leds == LitAtCentre() && shown[i].quality == "RTK: Fixed")
        ++i;
    ASSERT_GT(i, 0u);
    ASSERT_LT(i, shown.size()) << "nothing changed in the gap";
    const std::size_t darkFrom = i;
    double lastAge = -1.0;
    bool warned = false;
    while (i < shown.size() && shown[i].leds != LitAtCentre()) {
        SCOPED_TRACE(shown[i].Text());
        EXPECT_EQ(shown[i].leds, std::string(kLeds, '.')) << "the lightbar is lit without a fix";
        EXPECT_EQ(shown[i].quality, "No fix");
        const double age = Seconds(shown[i].age);
        EXPECT_GE(age, lastAge) << "the age of the last position goes back";
        lastAge = std::max(lastAge, age);
        warned = warned || shown[i].message.rfind("Degraded GPS", 0) == 0;
        ++i;
    }
    EXPECT_GT(i - darkFrom, 3u) << "the gap shows as a few frames";
    EXPECT_GE(lastAge, 2.0) << "the age of the last position counts up through the 3 s";
    // (A loaded machine may show a record late, never early.)
    EXPECT_LE(lastAge, 3.0 + ScaledTimeoutMs(1500) / 1000.0);
    EXPECT_TRUE(warned) << "no \"Degraded GPS\" warning at the first loss\n" << LogTail();
    ASSERT_LT(i, shown.size()) << "the lightbar never came back";
    const SSeen& back = shown.back();
    EXPECT_EQ(back.leds, LitAtCentre());
    EXPECT_EQ(back.quality, "RTK: Fixed");
    EXPECT_EQ(back.age, "1.0 sec");
    EXPECT_EQ(back.message, "") << "the warning stays after the fix came back";
}

TEST_F(DemoDriveScreensTest, HomeWithTheFieldKeptOpenNamesItsClientFarmFieldAndEvent)
{
    RunFromTheStart();
    if (HasFatalFailure())
        return;

    // Home (F1): "No" to whether the driver has finished with the field.
    bool asked = false;
    GuiHarness::WhenModal([&asked](QWidget* box) {
        asked = true;
        if (QAbstractButton* no = GuiHarness::FindButton(box, "No"))
            no->click();
    }, "CMessageBox");
    m_rootClockMs += 10000;
    m_root->onHomeClick();
    ASSERT_TRUE(asked);
    ASSERT_TRUE(ProcessUntil([this] { return m_root->GetCurrentWindow() == m_root->GetHomeWindow(); },
                             ScaledTimeoutMs(10000)));
    ASSERT_TRUE(m_app->inState(eFieldDefined)) << "the field is kept open";
    const std::string text = m_root->GetHomeWindow()->GetInformationLabel()->text().toStdString();
    const std::size_t open = text.find("Field Open:");
    ASSERT_NE(open, std::string::npos) << text;
    std::size_t at = open;
    for (const char* name : {"Demo Client", "Demo Farm", "Demo Field", "Demo Event"}) {
        SCOPED_TRACE(name);
        const std::size_t found = text.find(name, at);
        ASSERT_NE(found, std::string::npos) << "not shown, or out of order: " << text;
        at = found;
    }
}

TEST_F(DemoDriveScreensTest, ADeletedLineLeavesTheSwathsListAtOnceAndTheLineInUseLeavesGuidance)
{
    RunOnTheLine();
    if (HasFatalFailure())
        return;
    const std::size_t logStart = Log().size();
    // The driver entered administration mode before (Delete asks for it).
    m_app->SetAdminMode(true);

    // A copy of the demo line 20 m to the right, loaded: it guides.
    WithSwathsForm([](QWidget* form) {
        ASSERT_EQ(Entries(form), (std::vector<std::string>{"AB Line 1 - Straight (Current)"}));
        ASSERT_TRUE(PickEntry(form, "AB Line 1"));
        EXPECT_FALSE(FormButton(form, "btnDelete")->isEnabled()) << "the line in use can be deleted";
        TypeOnNextKeypad(QStringLiteral("20"));
        GuiHarness::Click(FormButton(form, "btnShift"));
        const std::vector<std::string> entries = Entries(form);
        ASSERT_EQ(entries.size(), 2u) << Joined(entries);
        ASSERT_TRUE(PickEntry(form, "AB Line 1, Shifted")) << Joined(entries);
        GuiHarness::Click(FormButton(form, "btnOK"));
    });
    CField* field = CSystem::getField();
    ASSERT_TRUE(ProcessUntil([field] { return field->GetActiveSwathIndex() == 1; }, ScaledTimeoutMs(5000)))
        << LogTail();

    // The demo line, no longer in use, deleted: gone from the list at once,
    // the copy guiding on.
    WithSwathsForm([this](QWidget* form) {
        ASSERT_TRUE(PickEntry(form, "AB Line 1 - Straight")) << Joined(Entries(form));
        DeletePicked(form);
        const std::vector<std::string> entries = Entries(form);
        ASSERT_EQ(entries.size(), 1u) << Joined(entries);
        // A long name is cut in its middle to fit the list, its kind and
        // the current mark whole.
        EXPECT_EQ(entries[0].rfind("AB Line 1, S", 0), 0u) << entries[0];
        EXPECT_NE(entries[0].find("(Current)"), std::string::npos) << entries[0];
        Shot("swaths_after_delete", form);
    });
    ASSERT_EQ(field->GetSwathList().size(), 1u);
    EXPECT_TRUE(field->GetSwathList()[0].name.startsWith(QLatin1String("AB Line 1, Shifted")))
        << field->GetSwathList()[0].name.toStdString();
    EXPECT_EQ(field->GetActiveSwathIndex(), 0);
    EXPECT_TRUE(PatternDefined()) << "deleting a line not in use ended guidance";

    // "New", then Cancel on the A-B page: the copy guides on, though no
    // entry is current; deleted, it leaves guidance without a line.
    WithSwathsForm([](QWidget* form) { GuiHarness::Click(FormButton(form, "btnNewSwath")); });
    QPushButton* cancel = ToolbarButton(1, 3);
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(ProcessUntil([cancel] { return cancel->isVisible() && cancel->isEnabled(); }, ScaledTimeoutMs(5000)));
    GuiHarness::Click(cancel);
    ASSERT_TRUE(PatternDefined());
    WithSwathsForm([](QWidget* form) {
        const std::vector<std::string> entries = Entries(form);
        ASSERT_EQ(entries.size(), 1u) << Joined(entries);
        EXPECT_EQ(entries[0].find("(Current)"), std::string::npos) << entries[0];
        ASSERT_TRUE(PickEntry(form, "AB Line 1, S")) << Joined(entries);
        DeletePicked(form);
        EXPECT_TRUE(Entries(form).empty()) << Joined(Entries(form));
        EXPECT_FALSE(FormButton(form, "btnOK")->isEnabled()) << "Load offered with nothing to load";
    });
    EXPECT_TRUE(field->GetSwathList().empty());
    EXPECT_FALSE(field->SelectSwath(0));
    ASSERT_TRUE(ProcessUntil([] { return !PatternDefined(); }, ScaledTimeoutMs(5000)))
        << "guidance kept the deleted line\n" << LogTail();
    // The lightbar goes dark, as in a field without a line, and stays dark
    // over the next records while the vehicle drives where the line was.
    ASSERT_TRUE(ProcessUntil([this] { return Seen().leds == std::string(kLeds, '.'); }, ScaledTimeoutMs(10000)))
        << "the lightbar guides without a line: " << Seen().Text() << "\n" << LogTail();
    const long sent = m_feed.Sent();
    std::string seen;
    ProcessUntil([&] {
        const SSeen now = Seen();
        if (now.leds != std::string(kLeds, '.'))
            seen += now.leds + "\n";
        return m_feed.Sent() >= sent + 10;
    }, ScaledTimeoutMs(20000));
    EXPECT_GE(m_feed.Sent(), sent + 10) << "the feed stalled";
    EXPECT_TRUE(seen.empty()) << "the lightbar lit again without a line:\n" << seen;
    const std::string log = Log().substr(logStart);
    EXPECT_EQ(log.find("Loading swath \"DELETED"), std::string::npos) << log;
}

TEST_F(DemoDriveScreensTest, TheLineInUseRenamedDeletedLeavesNothingChosenAndLoadTakesTheLinePicked)
{
    RunOnTheLine();
    if (HasFatalFailure())
        return;
    m_app->SetAdminMode(true);
    CField* field = CSystem::getField();
    auto* mapping = dynamic_cast<CMappingPlugin*>(CSystem::getPlugin(kMapping));
    ASSERT_NE(mapping, nullptr);
    // The demo line, guiding ("AB Line 1" on a fresh card).
    ASSERT_EQ(field->GetSwathList().size(), 1u);
    const std::string demoLine = field->GetSwathList()[0].name.toStdString();

    // A copy of the demo line 20 m to the right, loaded: the line in use.
    WithSwathsForm([&demoLine](QWidget* form) {
        ASSERT_TRUE(PickEntry(form, demoLine)) << Joined(Entries(form));
        TypeOnNextKeypad(QStringLiteral("20"));
        GuiHarness::Click(FormButton(form, "btnShift"));
        ASSERT_TRUE(PickEntry(form, demoLine + ", S")) << Joined(Entries(form));
        GuiHarness::Click(FormButton(form, "btnOK"));
    });
    ASSERT_TRUE(ProcessUntil([field] { return field->GetActiveSwathIndex() == 1; }, ScaledTimeoutMs(5000)))
        << LogTail();

    // Renamed "DELETED": it leaves the list and nothing is chosen, so no
    // edit and no Load is offered; a press on Load keeps the form up. The
    // demo line picked then, Load loads it.
    bool stayedUp = false;
    WithSwathsForm([&stayedUp, &demoLine](QWidget* form) {
        ASSERT_TRUE(PickEntry(form, demoLine + ", S")) << Joined(Entries(form));
        GuiHarness::WhenModal([](QWidget* widget) {
            static_cast<Keyboard*>(widget)->SetText(QStringLiteral("DELETED"));
            static_cast<Keyboard*>(widget)->accept();
        }, "Keyboard");
        GuiHarness::Click(FormButton(form, "btnRename"));
        ASSERT_EQ(Entries(form), (std::vector<std::string>{demoLine + " - Straight"}));
        for (const char* name : {"btnShift", "btnRename", "btnDelete", "btnOK"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(FormButton(form, name)->isEnabled()) << "offered with nothing chosen";
        }
        GuiHarness::Click(FormButton(form, "btnOK"));
        stayedUp = form->isVisible();
        ASSERT_TRUE(PickEntry(form, demoLine + " - Straight")) << Joined(Entries(form));
        for (const char* name : {"btnShift", "btnRename", "btnOK"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(FormButton(form, name)->isEnabled()) << "not offered for the line picked";
        }
        GuiHarness::Click(FormButton(form, "btnOK"));
    });
    EXPECT_TRUE(stayedUp) << "Load with nothing chosen closed the form";
    ASSERT_EQ(field->GetSwathList().size(), 1u);
    EXPECT_EQ(field->GetSwathList()[0].name.toStdString(), demoLine);
    ASSERT_TRUE(ProcessUntil([field] { return field->GetActiveSwathIndex() == 0; }, ScaledTimeoutMs(5000)))
        << "the line picked was not loaded\n" << LogTail();
    EXPECT_TRUE(ProcessUntil([] { return PatternDefined(); }, ScaledTimeoutMs(5000))) << "no line guides\n" << LogTail();
    // Guiding along it, not defining a new line: the guidance page's
    // Swaths key is up, the A-B page's Cancel is not.
    QPushButton* swaths = ToolbarButton(0, 0);
    ASSERT_NE(swaths, nullptr);
    EXPECT_TRUE(ProcessUntil([swaths] { return swaths->isVisible(); }, ScaledTimeoutMs(5000)));
    QPushButton* cancel = ToolbarButton(1, 3);
    EXPECT_FALSE(cancel && cancel->isVisible()) << "a new A-B line was started";
    EXPECT_FALSE(mapping->m_bDefining.load());
}

TEST_F(DemoDriveScreensTest, SkipMovesTheLineToTheSideEnteredAndToHerePutsItUnderTheVehicleBothWays)
{
    // From 50 s into the first pass (north, along the line's direction)
    // through the turn into the second (south, against it).
    StartScreensAndSystem(*m_app, *m_root);
    Feed(250);
    ASSERT_NO_FATAL_FAILURE(PressRun());
    ASSERT_TRUE(ProcessUntil([this] { return m_root->GetCurrentWindow() == Screen(); }, ScaledTimeoutMs(10000)));
    auto* mapping = dynamic_cast<CMappingPlugin*>(CSystem::getPlugin(kMapping));
    ASSERT_NE(mapping, nullptr);
    QPushButton* skip = ToolbarButton(0, 1);
    ASSERT_NE(skip, nullptr);
    double width = 0.0;
    {
        FPL_ScopedLock lock;
        width = FPL_GetSwathWidth();
    }
    ASSERT_GT(width, 6.0);
    const std::size_t logStart = Log().size();

    // The line (A and B) and where a point lies off it, positive to the
    // right of A to B.
    struct SLine
    {
        ENUPoint a, b;
        double RightOf(const ENUPoint& p) const
        {
            const double de = b.east - a.east, dn = b.north - a.north;
            return ((p.east - a.east) * dn - (p.north - a.north) * de) / std::hypot(de, dn);
        }
        double Heading() const { return std::atan2(b.east - a.east, b.north - a.north); }
    };
    auto line = [] {
        FPL_ScopedLock lock;
        return SLine{_fpl_Field.PointA, _fpl_Field.PointB};
    };
    struct SEntry
    {
        const char* name;
        const char* typed; // none: the "To-Here" offered
        const char* key;
    };
    // 10 in the keypad's unit (feet or metres).
    const SEntry entries[] = {{"Right", "10", "Right"}, {"To-Here", nullptr, nullptr}, {"Left", "10", "Left"}};
    for (const bool against : {false, true}) {
        SCOPED_TRACE(against ? "against the line's direction" : "with the line's direction");
        // Driving that way along a swath, Skip offered.
        auto drivingThatWay = [&] {
            const double across = std::cos(mapping->GetHeading() - line().Heading());
            return (against ? across < -0.99 : across > 0.99) && skip->isVisible() && skip->isEnabled();
        };
        ASSERT_TRUE(ProcessUntil(drivingThatWay, ScaledTimeoutMs(60000)))
            << "not driving that way with Skip offered\n" << LogTail();
        Shot(against ? "skip_before_against" : "skip_before");
        for (const SEntry& e : entries) {
            SCOPED_TRACE(e.name);
            // The published cross-track (a mean of the last records) has
            // settled since the last skip.
            const long sent = m_feed.Sent();
            ASSERT_TRUE(ProcessUntil([&] { return m_feed.Sent() >= sent + 15 && drivingThatWay(); },
                                     ScaledTimeoutMs(20000)))
                << "the pass ended before the entries were made\n" << LogTail();
            const SLine before = line();
            double entered = 0.0;
            ENUPoint vehicle{};
            GuiHarness::WhenModal([&](QWidget* widget) {
                auto* keypad = static_cast<NumberKeyboard*>(widget);
                vehicle = mapping->GetVehicleENU();
                if (e.typed) {
                    keypad->onButtonClear();
                    for (QChar ch : QString::fromLatin1(e.typed))
                        keypad->AddCharacter(QString(ch));
                    for (const char* name : {"buttonPlus", "buttonMinus"})
                        if (auto* b = keypad->findChild<QPushButton*>(name); b && b->text() == QLatin1String(e.key))
                            b->click();
                }
                entered = keypad->GetDouble();
                keypad->GetOkKey()->click();
            }, "NumberKeyboard");
            GuiHarness::Click(skip);
            ASSERT_GT(std::fabs(entered), 0.5) << "no distance entered or offered";
            ASSERT_TRUE(ProcessUntil([&] { return std::fabs(before.RightOf(line().a)) > 0.5; }, ScaledTimeoutMs(5000)))
                << "the line did not move\n" << LogTail();
            const SLine after = line();
            // How far the line moved to the driver's right.
            const double moved = before.RightOf(after.a) * (against ? -1.0 : 1.0);
            if (e.typed) {
                EXPECT_EQ(entered > 0.0, std::string(e.key) == "Right") << entered;
                EXPECT_NEAR(moved, entered, 0.05);
            } else {
                // The vehicle's distance to its swath, one of the lines a
                // swath width apart from the moved one.
                const double off = after.RightOf(vehicle);
                EXPECT_NEAR(off - width * std::round(off / width), 0.0, 0.05) << "off " << off;
                EXPECT_NEAR(moved, entered, 0.05) << "To-Here moved the line the other way";
            }
            if (std::getenv("PELVAN_SCREENSHOT_DIR") && std::string(e.name) != "Left") {
                // The map as the next records have drawn it.
                const long now = m_feed.Sent();
                ProcessUntil([&] { return m_feed.Sent() >= now + 5; }, ScaledTimeoutMs(5000));
                Shot((std::string(e.typed ? "skip_right" : "skip_to_here") + (against ? "_against" : "")).c_str());
            }
        }
    }
    const std::string log = Log().substr(logStart);
    EXPECT_EQ(log.find("Skip refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("recursive lock"), std::string::npos) << log;
}

TEST_F(DemoDriveScreensTest, SkipMovesTheLineAndLogsNoError)
{
    RunOnTheLine();
    if (HasFatalFailure())
        return;
    QPushButton* skip = ToolbarButton(0, 1);
    ASSERT_NE(skip, nullptr);
    ASSERT_TRUE(ProcessUntil([skip] { return skip->isVisible() && skip->isEnabled(); }, ScaledTimeoutMs(20000)))
        << "Skip not offered on the line\n" << LogTail();
    ENUPoint before, beforeB;
    {
        FPL_ScopedLock lock;
        before = _fpl_Field.PointA;
        beforeB = _fpl_Field.PointB;
    }
    const std::size_t logStart = Log().size();
    // 10 in the keypad's unit (metres or rows): the distance it gives.
    double entered = 0.0;
    GuiHarness::WhenModal([&entered](QWidget* widget) {
        auto* keypad = static_cast<NumberKeyboard*>(widget);
        keypad->onButtonClear();
        for (QChar ch : QStringLiteral("10"))
            keypad->AddCharacter(QString(ch));
        entered = keypad->GetDouble();
        keypad->GetOkKey()->click();
    }, "NumberKeyboard");
    GuiHarness::Click(skip);
    ASSERT_GT(entered, 1.0);
    // The line moved sideways by the distance entered; the guidance goes
    // on along it.
    auto moved = [&before, &beforeB] {
        ENUPoint a;
        {
            FPL_ScopedLock lock;
            a = _fpl_Field.PointA;
        }
        const double de = beforeB.east - before.east, dn = beforeB.north - before.north;
        const double length = std::hypot(de, dn);
        return length > 0.0 ? std::fabs((a.east - before.east) * dn - (a.north - before.north) * de) / length : 0.0;
    };
    ASSERT_TRUE(ProcessUntil([&] { return moved() > entered / 2.0; }, ScaledTimeoutMs(5000))) << LogTail();
    EXPECT_NEAR(moved(), entered, 0.05);
    const long sent = m_feed.Sent();
    ASSERT_TRUE(ProcessUntil([&] { return m_feed.Sent() >= sent + 5 && Seen().leds != std::string(kLeds, '.'); },
                             ScaledTimeoutMs(20000)));
    const std::string log = Log().substr(logStart);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("recursive lock"), std::string::npos) << log;
}

} // namespace
