// The product-control setup hub as a dealer reaches it: the configuration
// screen's Setup of the Multi-Application Control plugin in administration
// mode, with the plugin's manager connected to the master persona on the CAN
// test hub. Covered: which buttons a working set allows, OK's configuration
// check with its Retry/Ignore question and the calibration reminder, the
// implement's sections against the modules' outputs (asked once per
// manager), the master switch settings OK writes, the saved files and the
// restart decided from their digests, the accumulator reset, a master reset
// in the module form and the implement forms' section check.
#include "GuiHarness.h"
#include "KeltoBoxAnswerer.h"
#include "KeltoBoxRecorder.h"
#include "KeltoCanSteps.h"
#include "KeltoTestFixtures.h"
#include "KeltoTree.h"

#include "CanHub.h"
#include "TestTime.h"
#include "WsmPersona.h"
#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/GUI/ConfigHost.h"
#include "core/GUI/ConfigScreen.h"
#include "core/GUI/GuiServices.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/AccessorySensorSetupDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "plugins/PDControl/ModuleSetupDialog.h"
#include "plugins/PluginManager/PluginServices.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using keltoboxes::CBoxRecorder;

namespace {

// The type number the host, isPluginActive and the configuration screen use for this plugin. The
// product controller finder in SetUp answers to a different number, 6, so the two must not be
// merged.
constexpr int kPluginType = 10;
// Compared as a whole string together with kRetryTail, so a change of wording in the dialog has to
// be repeated here character for character.
const char* const kNoModulesText =
    "No modules have been detected. Further configuration requires connection to the WSMT. Ensure the system is "
    "properly connected and then try and do an auto-config from the Module Setup screen.";
// Follows each problem text that can be answered with Retry or Ignore. One test also recognises
// such a question by its last words, "IGNORE to continue.", and answers Retry to it.
const char* const kRetryTail = "\n\nPress RETRY to return to setup or IGNORE to continue.";
const char* const kCalibrationReminder = "Please remember to do calibration for your granular materials.";

// A free function, so that its address can be handed to the plugin as its time source. The cast
// turns the clock's value into the signed 64-bit type of this signature.
std::int64_t CanMs()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

// The system's configuration host as the screen sees it, with the real
// plugin behind type 10.
class CPluginHost : public IConfigHost
{
public:
    // Keeps a reference, so the plugin has to outlive the host; the fixture declares the plugin
    // first for that reason.
    explicit CPluginHost(CKeltoPlugin& plugin) : m_plugin(plugin) {}

    std::vector<int> ActivePluginTypes() override { return {kPluginType}; }
    bool HasPlugin(int type) override { return type == kPluginType; }
    bool IsPluginActive(int type) override { return type == kPluginType; }
    QString PageName(int, int) override { return "Multi-Application Control"; }
    QPixmap PageIcon(int, int) override { return QPixmap(); }
    int SubPageCount(int) override { return 0; }
    // Follows the plugin's own CanSetup(), which may still be false just after start().
    // StartPlugin waits for it, because RunSetup requires an enabled Setup button.
    bool HasSetup(int type, int) override { return type == kPluginType && m_plugin.CanSetup(); }
    void Setup(int type, bool noFieldOpen, int page) override
    {
        if (type == kPluginType)
            m_plugin.runSetup(noFieldOpen, page);
    }
    bool HasCalibration(int, int) override { return false; }
    void Calibrate(int, int) override {}
    bool HasDiagnostics(int, int) override { return false; }
    void Diagnostics(int, int) override {}
    QString StatusText(int, int) override { return QString(); }
    // Passes on what the plugin decided in its last setup visit. The decision is the plugin's; the
    // host adds nothing but the type check.
    bool RestartAfterSetup(int type) override { return type == kPluginType && m_plugin.needsRestart(); }
    bool IsSteeringCalibrationAllowed(int) override { return false; }
    bool IsSteeringConnected(int) override { return false; }
    bool IsImplementEditAllowed() override { return true; }
    // Counts instead of restarting, so a test can go on after the screen has asked for a restart
    // and compare the number of requests.
    void RestartSystem() override { ++restarts; }
    void SaveConfiguration() override {}
    // Grants administration mode each time and counts the request. RunSetup uses the count to
    // prove that one press of Setup asks exactly once.
    bool RequestAdminMode(const QString&) override
    {
        ++adminRequests;
        return true;
    }
    QString ImplementDescription() override { return QString(); }
    void RunDisplaySetup() override {}
    void RunPluginSelection() override {}
    void RunImplementEdit() override {}

    int restarts = 0;
    int adminRequests = 0;

private:
    CKeltoPlugin& m_plugin;
};

// The MD5 of a file as md5sum prints it; empty when it cannot be read.
std::string Md5Sum(const std::string& path)
{
    QProcess md5;
    md5.start("md5sum", QStringList() << QString::fromStdString(path));
    // A program that cannot be started, runs longer than 30 seconds or exits with an error gives
    // the empty result.
    if (!md5.waitForFinished(30000) || md5.exitCode() != 0)
        return std::string();
    // md5sum prints the digest, then blanks, then the path. Taking the part before the first blank
    // turns a line such as "abc123  /tmp/x" into "abc123".
    return QString::fromUtf8(md5.readAllStandardOutput()).section(' ', 0, 0).toStdString();
}

// The shell's "command -v" exits with 0 when it finds the program. Where it does not, the digest
// comparisons are left out and the rest of the test still runs.
bool HaveMd5Sum()
{
    return std::system("command -v md5sum >/dev/null 2>&1") == 0;
}

// Joins a saved configuration tree, a simulated master persona on the CAN test hub and the real
// plugin behind a recording host. A test usually arranges the tree, calls StartPlugin, then goes
// through RunSetup one or more times; the implement, the save count and the host's counters show
// what a visit did.
class SetupHub : public KeltoTree
{
protected:
    // The initialisers depend on the member order: the persona needs a constructed hub and the
    // host a constructed plugin.
    SetupHub() : persona(hub, 1), plugin(&CanMs), host(plugin) {}

    void SetUp() override
    {
        GuiHarness::Init();
        ASSERT_TRUE(hub.IsListening());
        // Both waits must succeed before the persona claims its address, so that its first
        // messages find listeners on the hub.
        ASSERT_TRUE(hub.WaitForClients(0, 1));
        ASSERT_TRUE(hub.WaitForClients(1, 1));
        CKelto::SetCanManager(&manager);
        persona.SetModel(0, 0);
        persona.SetModuleCount(1);
        // The persona's module carries the same 0x012345 and the same 8 as the working set and its
        // row_count below. Change one side and the bus no longer agrees with the saved
        // configuration.
        persona.SetModule(1, 0, 0x012345, 8);
        persona.Claim();

        set = addCurrentWorkingSet(0x012345, 0);
        addModule(set, 0, 1)->setInt("row_count", 8);
        ConfigItem* corn = addMaterial("Corn", 0);
        setPresets(corn, {30000.0, 32000.0}, 1);
        addChannel(set, 0);

        SGuiServices services;
        // Reads the member at each call, so a test that assigns state changes what the GUI sees
        // without installing the services again.
        services.appState = [this] { return state; };
        services.isAdminMode = [] { return true; };
        services.isPluginActive = [](int type) { return type == kPluginType; };
        GuiServices::Install(services);
        ConfigHost::Install(&host);
        // Yields null for other types and while the plugin has no manager. The implement forms'
        // section check can therefore reach a controller only between start() and stop().
        PluginServices::SetProductControllerFinder(
            [this](int type) -> CPDController* { return type == 6 && plugin.HasManager() ? &plugin.Kelto() : nullptr; });
        SImplementServices implements;
        // Hands out the address of the fixture's own implement, the same object the operations
        // manager gets below. An edit made by a form is thus visible to the tests directly.
        implements.current = [this] { return &implement; };
        implements.save = [this] { ++implementSaves; };
        ImplementForms::Install(implements);
        COperationsManager::SetImplementSource([this] { return &implement; });
        // Eight rows and eight sections of 1.0 make a width of 8.0. Tests about a mismatch replace
        // this implement before they start the plugin.
        SetImplement(8, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
    }
    void TearDown() override
    {
        // Counts the dialogs still open at the end: anything but 0 means that a test left a modal
        // behind.
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        // The plugin stops while the CAN manager and the services are still installed. These are
        // removed afterwards, before the members go, because the installed lambdas capture this
        // fixture and the host is installed by address.
        plugin.stop();
        CKelto::SetCanManager(nullptr);
        COperationsManager::SetImplementSource(nullptr);
        ImplementForms::Uninstall();
        PluginServices::SetProductControllerFinder(nullptr);
        ConfigHost::Install(nullptr);
        GuiServices::Uninstall();
        KeltoTree::TearDown();
    }

    // Replaces the implement's contents but not the object, so pointers already handed out stay
    // valid. Everything set earlier is lost, which is why fence sections have to be set after this
    // call. The total width is the sum of the sections: {1, 2, 3, 4} gives four sections and 10.0.
    void SetImplement(int rows, const std::vector<double>& widths)
    {
        implement = CImplement();
        implement.setRows(rows);
        implement.setSectionCount(static_cast<int>(widths.size()));
        double total = 0.0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            implement.setSectionWidth(static_cast<int>(i), widths[i]);
            total += widths[i];
        }
        implement.setWidth(total);
    }
    // One round for the CAN manager, the hub and the controller together. It reaches for the
    // plugin's controller, so the plugin has to be started first.
    void Step() { KeltoStep(manager, hub, plugin.Kelto()); }
    bool StepUntil(const std::function<bool()>& done, int limitMs = 60000)
    {
        return KeltoStepUntil([this] { Step(); }, done, limitMs);
    }
    // The plugin started and stepped until the configuration screen offers
    // its Setup.
    void StartPlugin()
    {
        // A failed ASSERT leaves this helper but not the calling test, which then goes on to its
        // next line with the failure recorded.
        plugin.start();
        ASSERT_TRUE(plugin.HasManager());
        ASSERT_TRUE(StepUntil([this] { return plugin.Kelto().IsCommsActive(); }));
        // Active communication is not enough: the configuration screen enables its Setup button
        // from CanSetup(), so that is waited for separately.
        ASSERT_TRUE(StepUntil([this] { return plugin.CanSetup(); }));
    }
    // The dealer's way in: the configuration screen, the plugin selected,
    // Setup pressed; act runs on the hub once it is up.
    void RunSetup(const std::function<void(KeltoSetupDialog*)>& act)
    {
        CConfigScreen screen(nullptr);
        // Builds a new screen for each visit. The handler for the hub is registered before the
        // click, because the click returns only when the modal hub has closed. act must therefore
        // see to it that the hub closes, usually with PressOk.
        GuiHarness::ShowFrameless(&screen);
        ASSERT_TRUE(screen.Select(kPluginType, 0));
        screen.onPluginSelect();
        ASSERT_TRUE(screen.GetSetupButton()->isEnabled());
        // Without this flag a hub that never opened would skip act and all its checks, and the
        // test would pass.
        bool reached = false;
        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                auto* hubForm = qobject_cast<KeltoSetupDialog*>(widget);
                ASSERT_NE(hubForm, nullptr);
                reached = true;
                act(hubForm);
            },
            "KeltoSetupDialog");
        // The host's counter runs through the whole test, so a visit is judged by its increase and
        // not by its value.
        const int asked = host.adminRequests;
        GuiHarness::Click(screen.GetSetupButton());
        EXPECT_TRUE(reached);
        EXPECT_EQ(host.adminRequests, asked + 1);
    }
    static QPushButton* Button(QWidget* form, const char* name)
    {
        auto* button = form->findChild<QPushButton*>(name);
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    // Presses OK on the hub from the event loop (its boxes run modally).
    static void PressOk(KeltoSetupDialog* hubForm) { GuiHarness::PostClick(Button(hubForm, "okButton")); }
    // Reads the file OK has written, not the tree in memory. The keys are paths with an index on
    // each element, as in "switchStatus[0]". Reading needs Python, so callers check HavePython()
    // first.
    std::map<std::string, std::string> SavedWorkingSets() { return ReadBack(groupFile("VRWorkingSets")); }

    // Members are destroyed in reverse order, so the host goes before the plugin, and the plugin
    // before the persona, the CAN manager and the hub. Keep this order when adding a member that
    // refers to another one.
    SFakeCanClock fakeClock;
    CCanHub hub;
    CanManager manager;
    CWsmPersona persona;
    CKeltoPlugin plugin;
    CPluginHost host;
    CImplement implement;
    int implementSaves = 0;
    int state = eNoField;
    // Points to the working set SetUp adds to the configuration tree; tests change the
    // configuration through it before or between visits.
    ConfigItem* set = nullptr;
    GuiHarness::ModalWatchdog watchdog{ScaledTimeoutMs(60000)};
};

// Follows one long visit: OK, Retry, the module form opened and rejected, the same hub again, OK,
// Ignore. The boxes are answered by text, the forms by handlers that each register the next one.
TEST_F(SetupHub, WithoutModulesOnlyMaterialsAndModulesAreOfferedAndRetryOpensTheModuleSetup)
{
    StartPlugin();
    // Taken out after the start, since StartPlugin needs a set with which the plugin offers its
    // Setup.
    set->removeChild(set->getItem("modules", false));
    int asked = 0;
    CKeltoBoxAnswerer boxes([&asked](const QString& text) {
        if (!text.startsWith("No modules"))
            return QString();
        // The first question gets Retry and the second Ignore. Answering Retry each time would
        // send the visit round again without an end.
        return QString(++asked == 1 ? "Retry" : "Ignore");
    });
    bool moduleFormOpened = false;
    bool hubStayedOpen = false;
    RunSetup([&](KeltoSetupDialog* hubForm) {
        struct SCase
        {
            const char* name;
            bool enabled;
        };
        for (const SCase& c : {SCase{"rowSensorSetupButton", false}, SCase{"otherSensorSetupButton", false},
                               SCase{"channelSetupButton", false}, SCase{"accumulatorsButton", false},
                               SCase{"materialSetupButton", true}, SCase{"moduleSetupButton", true}})
            EXPECT_EQ(Button(hubForm, c.name)->isEnabled(), c.enabled) << c.name;

        GuiHarness::WhenModal(
            [&, hubForm](QWidget* form) {
                moduleFormOpened = qobject_cast<ModuleSetupDialog*>(form) != nullptr;
                // Back on the hub once the module form closes: Ignore lets it go.
                GuiHarness::WhenModal(
                    [&, hubForm](QWidget* again) {
                        // Comparing the pointers shows that Retry returned to the same dialog and
                        // did not open a second hub.
                        hubStayedOpen = again == hubForm && hubForm->isVisible();
                        PressOk(hubForm);
                    },
                    "KeltoSetupDialog");
                static_cast<QDialog*>(form)->reject();
            },
            "ModuleSetupDialog");
        PressOk(hubForm);
    });
    // The first OK asked and, on Retry, opened the module setup; the second
    // asked again, and the answer Ignore closed the hub.
    ASSERT_EQ(boxes.m_texts.size(), 2u);
    EXPECT_EQ(boxes.m_texts[0], QString(kNoModulesText) + kRetryTail);
    EXPECT_TRUE(moduleFormOpened);
    EXPECT_TRUE(hubStayedOpen);
}

// Goes through three visits with six section outputs against four implement sections: Yes and
// Undo, then no question from the same manager, then Yes and Confirm after a restart of the
// plugin.
TEST_F(SetupHub, MoreSectionOutputsThanImplementSectionsAreOfferedOncePerManager)
{
    addModule(set, 5, 5)->setInt("boom_sections", 6);
    SetImplement(12, {1.0, 2.0, 3.0, 4.0});
    implement.setFenceSections(true, false);
    StartPlugin();
    CBoxRecorder notices;
    notices.Drain();
    // Drops what the start published, so that the search for the notice at the end sees only what
    // the visits produced.
    notices.m_shown.clear();

    // Yes, then Undo: the implement is as it was, its width spread equally.
    auto boxes = std::make_unique<CKeltoBoxAnswerer>([](const QString& text) {
        if (text.startsWith("The number of section outputs"))
            return QString("Yes");
        if (text.startsWith("The implement now has"))
            return QString("Undo");
        return QString();
    });
    RunSetup([&](KeltoSetupDialog* hubForm) { PressOk(hubForm); });
    ASSERT_GE(boxes->m_texts.size(), 2u);
    EXPECT_EQ(boxes->m_texts[0], "The number of section outputs (6) does not match the number of implement sections "
                                "(4).<br><br>Would you like to update the implement?");
    EXPECT_TRUE(boxes->m_texts[1].startsWith("The implement now has the following settings:<br>6 sections<br>12 rows<br>"))
        << boxes->m_texts[1].toStdString();
    EXPECT_EQ(implement.getSectionCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(implement.getSectionWidth(i), 2.5) << i;
    EXPECT_TRUE(implement.hasLeftFenceSection());
    EXPECT_FALSE(implement.hasRightFenceSection());
    EXPECT_EQ(implementSaves, 0);
    // The setting holds the number of outputs as a negative value, here -6, although Undo left the
    // implement with four sections. With one output the next test finds -1.
    EXPECT_EQ(KeltoTree::plugin()->getInt("section_control", 0), -6);

    // The same manager does not ask again.
    boxes->m_texts.clear();
    RunSetup([&](KeltoSetupDialog* hubForm) { PressOk(hubForm); });
    // Six outputs still face four sections, so the silence comes from the check being done once
    // and not from a mismatch that has gone.
    EXPECT_TRUE(boxes->m_texts.empty());
    EXPECT_EQ(implement.getSectionCount(), 4);
    boxes.reset();

    // A new manager asks again; Yes and Confirm keep six sections, save the
    // implements and publish the notice.
    plugin.stop();
    StartPlugin();
    CKeltoBoxAnswerer confirm([](const QString& text) {
        if (text.startsWith("The number of section outputs"))
            return QString("Yes");
        return text.startsWith("The implement now has") ? QString("Confirm") : QString();
    });
    RunSetup([&](KeltoSetupDialog* hubForm) { PressOk(hubForm); });
    ASSERT_FALSE(confirm.m_texts.empty());
    EXPECT_EQ(implement.getSectionCount(), 6);
    // Undo kept the left fence section; confirming the new section count drops it.
    EXPECT_FALSE(implement.hasLeftFenceSection());
    EXPECT_EQ(implementSaves, 1);
    notices.Drain();
    std::vector<keltoboxes::SShownBox> changed;
    // Other notices may have been published as well, so they are filtered by heading, and exactly
    // one must remain.
    for (const keltoboxes::SShownBox& shown : notices.m_shown)
        if (shown.heading == "Section count changed!")
            changed.push_back(shown);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].icon, 2);
    EXPECT_EQ(changed[0].text, "You may need to review the sections and/or application width in the "
                               "Implement Setup.");
}

// One output against eight sections is a mismatch too, yet no question appears. The check also
// stays marked as not done, so this visit does not use up the manager's single question.
TEST_F(SetupHub, OneSectionOutputLeavesTheImplementToTheRowsCheck)
{
    addModule(set, 5, 5)->setInt("boom_sections", 1);
    StartPlugin();
    CKeltoBoxAnswerer boxes;
    RunSetup([&](KeltoSetupDialog* hubForm) { PressOk(hubForm); });
    EXPECT_TRUE(boxes.m_texts.empty());
    EXPECT_EQ(implement.getSectionCount(), 8);
    EXPECT_FALSE(plugin.Kelto().IsSectionOutputCheckDone());
    EXPECT_EQ(KeltoTree::plugin()->getInt("section_control", 0), -1);
}

// The hub's keys read whole with room beside their captions: a caption
// running to its key's edge reads as cut.
TEST_F(SetupHub, EveryKeyLeavesRoomBesideItsCaption)
{
    StartPlugin();
    RunSetup([&](KeltoSetupDialog* hubForm) {
        for (QPushButton* key : hubForm->findChildren<QPushButton*>()) {
            // Keys without a caption have nothing to cut, and hidden ones need not have their
            // final size.
            if (key->text().isEmpty() || !key->isVisible())
                continue;
            SCOPED_TRACE(key->objectName().toStdString());
            const QFontMetrics metrics(key->font());
            // Asks for 8 pixels on each side, measured in the key's own font: a caption 100 pixels
            // wide needs a key of at least 116.
            EXPECT_LE(metrics.horizontalAdvance(key->text()) + 2 * 8, key->width()) << key->text().toStdString();
        }
        PressOk(hubForm);
    });
}

TEST_F(SetupHub, OkAsksOnlyAboutProblemsThatHaveATextAndRemindsOfCalibrationFirst)
{
    StartPlugin();
    struct SCase
    {
        const char* name;
        std::function<void()> arrange;
        // Compared as a complete list, so an additional box fails the case just as an absent one
        // does.
        std::vector<QString> texts; // the boxes OK shows, in order
    };
    ConfigItem* seedChannel = set->getItem("channels", false)->getChild(0);
    // The cases build on each other, because nothing is put back in between: the third one still
    // has the material and the two channels added by the second.
    const SCase cases[] = {
        {"a valid configuration", [] {}, {}},
        // Anhydrous on the third channel of a model 0 system has no text.
        {"anhydrous on channel 3",
         [&] {
             setPresets(addMaterial("Ammonia", 4), {100.0}, 0);
             // A channel without a material fills the second place, so that the next one, with
             // material index 1, becomes the third channel.
             addChannel(set, -1);
             addChannel(set, 1);
         },
         {}},
        // Granular seed not calibrated, with a material lacking its rate.
        {"calibration and no default rate",
         [&] {
             ConfigItem* granular = addMaterial("Oats", 2);
             granular->setInt("rates.defaultPreset", -1);
             // The material just added is the last one: with Corn, Ammonia and Oats in the list
             // this is index 2.
             seedChannel->setInt("material", materials()->getChildCount() - 1);
         },
         {kCalibrationReminder}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        CKeltoBoxAnswerer boxes;
        bool closed = false;
        RunSetup([&](KeltoSetupDialog* hubForm) {
            PressOk(hubForm);
            // PressOk only posts the click, so events have to be processed here until the hub is
            // hidden; otherwise closed would be judged too early.
            closed = GuiHarness::ProcessUntil([hubForm] { return !hubForm->isVisible(); }, ScaledTimeoutMs(10000));
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(boxes.m_texts, c.texts);
    }
}

// Each case breaks one setting, lets OK find it, answers Retry and mends the setting while the
// offered form is open. The second OK then has to pass. The expected restarts run true, false,
// true, so the answer must belong to the latest visit and not be carried over.
TEST_F(SetupHub, RetryOpensTheFormThatMendsTheProblem)
{
    StartPlugin();
    ConfigItem* master = set->getItem("modules", false)->getChild(0);
    struct SCase
    {
        const char* name;
        std::function<void()> arrange;
        const char* text;
        const char* form;
        QString sensor; // the entry the sensor form opens on
        std::function<void()> mend;
        bool restart; // the saved working set differs from the visit's start
    };
    const SCase cases[] = {
        {"an RPM constant of 0",
         [&] {
             // Two sensors are counted, the first with a constant of 12.5 and the added one with
             // 0. The form must therefore open on "RPM Sensor 2", the entry at fault, and not on
             // the first. Setting the count to 0 mends it.
             master->setInt("rpm_count", 2);
             set->setDouble("sensors.rpm_sensors.rpm_sensor.constant", 12.5);
             auto* second = new ConfigItem("rpm_sensor");
             second->setDouble("constant", 0.0);
             set->getItem("sensors.rpm_sensors", false)->addChild(second);
         },
         "RPM Constant should not be 0.", "CAccessorySensorSetupDialog", "RPM Sensor 2",
         [&] { master->setInt("rpm_count", 0); }, true},
        {"a Monitor channel without the implement switch",
         [&] { set->getItem("channels", false)->getChild(0)->setInt("control_mode", 3); },
         "Monitor Only requires the implement switch to be enabled.", "CAccessorySensorSetupDialog",
         "Implement Lift Switch", [&] { set->getItem("channels", false)->getChild(0)->setInt("control_mode", 0); },
         false},
        {"a material without a default rate",
         [&] { materials()->getChild(0)->setInt("rates.defaultPreset", -1); },
         "One or more of the materials does not have a default target rate.", "CApplicationRateSetupDialog", "",
         [&] { materials()->getChild(0)->setInt("rates.defaultPreset", 0); }, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Answers Retry to any problem question, so a case whose mend did not help would be asked
        // again and again.
        CKeltoBoxAnswerer boxes([](const QString& text) { return text.endsWith("IGNORE to continue.") ? "Retry" : ""; });
        QString opened;
        QString selected;
        RunSetup([&](KeltoSetupDialog* hubForm) {
            GuiHarness::WhenModal(
                [&](QWidget* form) {
                    opened = form->metaObject()->className();
                    // Only a form with a sensor list fills this in; for the rate form, selected
                    // stays empty like the entry in its case.
                    if (auto* tree = form->findChild<QTreeWidget*>("sensorListView"))
                        selected = tree->currentItem() ? tree->currentItem()->text(0) : QString();
                    // Must happen before the form is rejected: closing it leads back to the hub,
                    // whose second OK repeats the check.
                    c.mend();
                    GuiHarness::WhenModal([](QWidget* again) { PressOk(static_cast<KeltoSetupDialog*>(again)); },
                                          "KeltoSetupDialog");
                    static_cast<QDialog*>(form)->reject();
                },
                c.form);
            PressOk(hubForm);
        });
        ASSERT_FALSE(boxes.m_texts.empty());
        // Only the first box is compared, so further boxes in the same visit do not fail the case.
        EXPECT_EQ(boxes.m_texts[0], QString(c.text) + kRetryTail);
        EXPECT_EQ(opened, c.form);
        EXPECT_EQ(selected, c.sensor);
        // The form opened from the question counts as a change of the visit.
        EXPECT_EQ(plugin.needsRestart(), c.restart);
    }
}

TEST_F(SetupHub, OkWritesTheMasterSwitchSettingsTheChannelsNeed)
{
    addMaterial("Ammonia", 4);
    setPresets(materials()->getChild(1), {100.0}, 0);
    StartPlugin();
    ConfigItem* channel = set->getItem("channels", false)->getChild(0);
    // Monitor Only is questioned when the lift switch is off. Enabling it here keeps the last case
    // free of boxes.
    set->setInt("sensors.external_switches.implement_lift_switch.switchStatus", 1);
    const std::string path = "workingSet[0]/sensors[0]/external_switches[0]/master_switch[0]/";
    struct SCase
    {
        const char* name;
        int material;
        int mode;
        double timeoutBefore;
        double timeoutAfter;
        int status;
    };
    // With an anhydrous channel OK lowers a timeout of 25 to 10 but leaves 4 as it is, so 10 is an
    // upper limit and not a fixed value. The material numbers are positions in the list: 0 is
    // Corn, 1 is Ammonia.
    const SCase cases[] = {
        {"anhydrous caps a long timeout", 1, 0, 25.0, 10.0, 1},
        {"anhydrous keeps a short timeout", 1, 0, 4.0, 4.0, 1},
        {"seed leaves the timeout", 0, 0, 25.0, 25.0, 1},
        {"only a Monitor channel", 0, 3, 25.0, 25.0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        channel->setInt("material", c.material);
        channel->setInt("control_mode", c.mode);
        set->setDouble("sensors.external_switches.master_switch.masterSwitchTimeout", c.timeoutBefore);
        // Starts from the opposite of the expected value, 0 for 1 and 1 for 0, so the comparison
        // holds only if OK really wrote the switch status.
        set->setInt("sensors.external_switches.master_switch.switchStatus", 1 - c.status);
        CKeltoBoxAnswerer boxes;
        RunSetup([&](KeltoSetupDialog* hubForm) { PressOk(hubForm); });
        EXPECT_TRUE(boxes.m_texts.empty());
        // Without Python the file cannot be read back, but the visit and the check that no box
        // appeared still count.
        if (!HavePython())
            continue;
        std::map<std::string, std::string> saved = SavedWorkingSets();
        EXPECT_TRUE(IsFloat(saved[path + "masterSwitchTimeout[0]"], c.timeoutAfter));
        EXPECT_EQ(saved[path + "switchStatus[0]"], Int(c.status));
    }
}

TEST_F(SetupHub, OkSavesBothGroupsAndRestartsOnlyWhenAFileChanged)
{
    StartPlugin();
    const std::string materialsFile = groupFile("VRMaterials");
    const std::string setsFile = groupFile("VRWorkingSets");
    // A first visit puts both files on the card.
    RunSetup([&](KeltoSetupDialog* hubForm) { PressOk(hubForm); });
    EXPECT_EQ(savesOf("VRMaterials"), 1);
    EXPECT_EQ(savesOf("VRWorkingSets"), 2) << "the plugin's start and the hub";
    // The visit wrote files, yet it asks for no restart: writing alone does not count when no form
    // was opened.
    EXPECT_FALSE(plugin.needsRestart()) << "no form was opened";
    EXPECT_EQ(host.restarts, 0);
    const bool md5 = HaveMd5Sum();
    // Taken after the first visit, when the file exists. Both cases below are compared with this
    // one digest.
    const std::string materialsBefore = md5 ? Md5Sum(materialsFile) : std::string();

    struct SCase
    {
        const char* name;
        std::function<void()> change; // after the material list closed
        bool restart;
    };
    // The order matters: the unchanged visit comes first, so host.restarts is still 0 after it and
    // reaches 1 with the renamed material. In the other order the first case would find the count
    // already raised.
    const SCase cases[] = {
        {"the list opened, nothing changed", [] {}, false},
        {"a material renamed", [&] { materials()->getChild(0)->setString("name", "Sweet Corn"); }, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup([&](KeltoSetupDialog* hubForm) {
            GuiHarness::WhenModal(
                [&](QWidget* form) {
                    // Waits for the hub to return after the material list's OK. Registering it
                    // before that click ensures that the hub does not come back without a handler.
                    GuiHarness::WhenModal(
                        [&](QWidget* again) {
                            c.change();
                            PressOk(static_cast<KeltoSetupDialog*>(again));
                        },
                        "KeltoSetupDialog");
                    Button(form, "okButton")->click();
                },
                "CMaterialSetupDialog");
            GuiHarness::PostClick(Button(hubForm, "materialSetupButton"));
        });
        EXPECT_EQ(plugin.needsRestart(), c.restart);
        EXPECT_EQ(host.restarts, c.restart ? 1 : 0);
        if (md5) {
            // The digest must differ exactly when a restart is expected, which ties the decision
            // to the file's content and not to the fact that it was saved again.
            EXPECT_EQ(Md5Sum(materialsFile) != materialsBefore, c.restart);
        }
    }
    if (HavePython()) {
        EXPECT_EQ(ReadBack(materialsFile)["material[0]/name[0]"], Str("Sweet Corn"));
    }
}

TEST_F(SetupHub, ResetAccumulatorsAsksFirstAndThenResetsEveryChannel)
{
    StartPlugin();
    // Forgets what the start sent to the persona, so the values found below come from the visits
    // alone.
    persona.ClearRecords();
    // No comes first and must leave no trace; after it the records are still empty, and what
    // follows can only come from Yes.
    for (const char* answer : {"No", "Yes"}) {
        SCOPED_TRACE(answer);
        CKeltoBoxAnswerer boxes([answer](const QString& text) {
            return text.startsWith("Are you sure") ? QString(answer) : QString();
        });
        RunSetup([&](KeltoSetupDialog* hubForm) {
            ASSERT_TRUE(Button(hubForm, "accumulatorsButton")->isEnabled());
            GuiHarness::Click(Button(hubForm, "accumulatorsButton"));
            // The question appears while events are processed, so the hub's state is checked only
            // once its text has been recorded.
            GuiHarness::ProcessUntil([&] { return !boxes.m_texts.empty(); }, ScaledTimeoutMs(10000));
            EXPECT_EQ(hubForm->isChanged(), QString(answer) == "Yes");
            PressOk(hubForm);
        });
        ASSERT_FALSE(boxes.m_texts.empty());
        EXPECT_EQ(boxes.m_texts[0], "Are you sure want to reset ALL accumulators?");
        // The answer is given in the GUI, but the message still has to travel from the manager
        // over the hub to the persona; ten rounds carry it there.
        for (int i = 0; i < 10; ++i)
            Step();
        const std::vector<std::uint32_t> sets = persona.SetsOf(2, 1, 82);
        if (QString(answer) == "No") {
            EXPECT_TRUE(sets.empty());
            EXPECT_FALSE(plugin.needsRestart());
        } else {
            // SetUp configures one channel, so one value is expected, and it is 0.
            EXPECT_EQ(sets, std::vector<std::uint32_t>{0u});
            EXPECT_TRUE(plugin.needsRestart());
        }
    }
}

TEST_F(SetupHub, AMasterResetInTheModuleSetupClosesTheHubAndRestartsTheSystem)
{
    StartPlugin();
    // The start may have saved already, so the count is compared with this value and not with 0.
    const int savesBefore = savesOf("VRMaterials");
    RunSetup([&](KeltoSetupDialog* hubForm) {
        GuiHarness::WhenModal(
            [&](QWidget* form) {
                // What the module form's confirmed reset leaves behind.
                plugin.Kelto().SetMasterResetFlag(true);
                static_cast<QDialog*>(form)->accept();
            },
            "ModuleSetupDialog");
        GuiHarness::PostClick(Button(hubForm, "moduleSetupButton"));
    });
    // The hub went without its OK (which would have saved), and the screen
    // restarted the system: no field is open.
    EXPECT_EQ(savesOf("VRMaterials"), savesBefore);
    EXPECT_TRUE(plugin.needsRestart());
    EXPECT_EQ(host.restarts, 1);
}

TEST_F(SetupHub, TheImplementFormsSectionCheckAsksWhileThePluginRuns)
{
    // Separate from the fixture's implement, as a form works on its own copy. Two sections over
    // 6.0 are 3.0 each, the section width that the enlarged implement keeps.
    CImplement edited;
    edited.setRows(8);
    edited.setSectionCount(2);
    edited.setApplicationWidth(6.0);
    {
        // Before the plugin runs nothing is asked.
        CKeltoBoxAnswerer boxes;
        ImplementForms::CheckProductSections("Implement Setup", edited, 4);
        // Gives a box that was merely queued the time to appear, so that the empty list means
        // something.
        GuiHarness::ProcessEvents(50);
        EXPECT_TRUE(boxes.m_texts.empty());
    }
    StartPlugin();
    CKeltoBoxAnswerer boxes([](const QString& text) {
        return text.startsWith("Implement Setup<br><br>The number") ? QString("Yes") : QString("Confirm");
    });
    ImplementForms::CheckProductSections("Implement Setup", edited, 4);
    // Both boxes have been answered by the time the call returns, so no events need processing
    // before the comparison.
    ASSERT_EQ(boxes.m_texts.size(), 2u);
    EXPECT_EQ(boxes.m_texts[0], "Implement Setup<br><br>The number of section outputs (4) does not match the number "
                                "of implement sections (2).<br><br>Would you like to update the implement?");
    EXPECT_TRUE(boxes.m_texts[1].startsWith("Implement Setup<br><br>The implement now has the following settings:<br>4 "
                                            "sections"));
    // The width is the form's own (none given): four sections of 3 m.
    EXPECT_EQ(edited.getSectionCount(), 4);
    EXPECT_DOUBLE_EQ(edited.getApplicationWidth(), 12.0);
    EXPECT_TRUE(plugin.Kelto().IsSectionOutputCheckDone());

    // Asked once for the manager; after the stop the check is gone.
    ImplementForms::CheckProductSections("Implement Setup", edited, 6);
    EXPECT_EQ(boxes.m_texts.size(), 2u);
    plugin.stop();
    // The same mismatch with the manager gone: the finder yields null and the edited implement
    // keeps its four sections.
    ImplementForms::CheckProductSections("Implement Setup", edited, 6);
    GuiHarness::ProcessEvents(50);
    EXPECT_EQ(boxes.m_texts.size(), 2u);
    EXPECT_EQ(edited.getSectionCount(), 4);
}

// The channel rows of the summary stand evenly, one under the other, though
// the material pictures differ in size (the seed picture is 32 px square,
// the others 24 px): laid out as the label lays out its text.
TEST_F(SetupHub, TheSummaryChannelRowsStandEvenlyWhateverTheirPictures)
{
    setPresets(addMaterial("Beans", 1), {50.0}, 0);
    addChannel(set, 1);
    StartPlugin();
    RunSetup([&](KeltoSetupDialog* hubForm) {
        // Posted first on purpose: the click is handled only after this function has returned, and
        // the hub still closes if an ASSERT below leaves early.
        PressOk(hubForm);
        auto* summary = hubForm->findChild<QLabel*>("channelSummary");
        ASSERT_NE(summary, nullptr);
        // Repeats the label's layout in a document of its own, with the same font, text and width,
        // because the label does not give access to the positions of its rows.
        QTextDocument document;
        document.setDefaultFont(summary->font());
        for (const auto& [name, side] : {std::pair<const char*, int>{"seed_icon.png", 32}, {"liquid_icon.png", 24},
                                         {"granular_fertalizer_icon.png", 24}, {"granular_seed_icon.png", 24},
                                         {"no_material_icon.png", 24}}) {
            // Stand for the real pictures under the names used in the summary. Their size is what
            // matters for the row heights; the colour has no effect on the result.
            QImage picture(side, side, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            document.addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(name)), picture);
        }
        document.setHtml(summary->text());
        document.setTextWidth(summary->width());
        std::vector<double> tops;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // The cells of the table are text blocks as well, those with the pictures included, so
            // the channel cells are picked by how their text begins.
            if (block.text().startsWith("Channel"))
                tops.push_back(document.documentLayout()->blockBoundingRect(block).top());
        }
        ASSERT_GE(tops.size(), 2u);
        // The first distance is the measure for the others, so comparing starts at the third row.
        // Tops of 0, 28 and 56 pass; 0, 36 and 64 differ by 8 and fail. With two rows there is
        // nothing to compare.
        for (std::size_t i = 2; i < tops.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(tops[i] - tops[i - 1], tops[1] - tops[0], 1.0);
        }
    });
}

TEST_F(SetupHub, TheSummaryListsTheModelsChannelsWithTheirMaterialIcons)
{
    // The name contains a tag so that the summary has to escape it: "<b>" must arrive as
    // "&lt;b&gt;" and not switch the label to bold.
    setPresets(addMaterial("Beans <b>", 1), {50.0}, 0);
    addChannel(set, 1);
    StartPlugin();
    RunSetup([&](KeltoSetupDialog* hubForm) {
        const QString name = CKelto::GetSystemModelName(0);
        EXPECT_EQ(hubForm->findChild<QLabel*>("systemSummary")->text(), name + " Controller");
        ASSERT_NE(hubForm->GetTitleLabel(), nullptr);
        EXPECT_EQ(hubForm->GetTitleLabel()->text(), name + " Setup");
        const QString html = hubForm->findChild<QLabel*>("channelSummary")->text();
        EXPECT_TRUE(html.startsWith("<html><table><tr><td><img src='seed_icon.png' width='24' height='24'></img></td>"
                                    "<td>Channel 1: Corn"))
            << html.toStdString();
        // indexOf gives -1 when the text is not found. Searching for picture and caption as one
        // piece shows that they stand in the same row.
        EXPECT_NE(html.indexOf("<img src='liquid_icon.png' width='24' height='24'></img></td>"
                               "<td>Channel 2: Beans &lt;b&gt;</td>"),
                  -1)
            << html.toStdString();
        EXPECT_NE(html.indexOf("no_material_icon.png"), -1) << html.toStdString();
        // At most four rows are shown: six channels would give four, three channels three.
        EXPECT_EQ(html.count("<tr>"), qMin(4, plugin.Kelto().GetChannelCount()));

        // The setup buttons stand in a column right of the summary frame,
        // Reset Accumulators above Backup Config, nothing overlapping.
        const QRect frame = hubForm->findChild<QWidget*>("frame3")->geometry();
        // One pixel above the frame, so the first button may start level with it. QRect::bottom()
        // is the last row inside the rectangle: a button from 40 to 79 lets the next one start at
        // 80 without overlapping.
        int above = frame.top() - 1;
        for (const char* name : {"materialSetupButton", "channelSetupButton", "rowSensorSetupButton",
                                 "otherSensorSetupButton", "moduleSetupButton"}) {
            const QRect button = Button(hubForm, name)->geometry();
            EXPECT_GT(button.left(), frame.right()) << name;
            EXPECT_GT(button.top(), above) << name;
            above = button.bottom();
        }
        const QRect accumulators = Button(hubForm, "accumulatorsButton")->geometry();
        const QRect backup = Button(hubForm, "backupConfigButton")->geometry();
        // Reset Accumulators has to fit between the frame's lower edge and the bottom row, whose
        // three buttons share one top line.
        EXPECT_GT(accumulators.top(), frame.bottom());
        EXPECT_LT(accumulators.bottom(), backup.top());
        for (const char* name : {"restoreConfigButton", "okButton"})
            EXPECT_EQ(Button(hubForm, name)->geometry().top(), backup.top()) << name;
        PressOk(hubForm);
    });
}

} // namespace
