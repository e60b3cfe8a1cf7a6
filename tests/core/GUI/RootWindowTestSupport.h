#ifndef TESTS_CORE_GUI_ROOTWINDOWTESTSUPPORT_H
#define TESTS_CORE_GUI_ROOTWINDOWTESTSUPPORT_H

// The ground of the root-window and home-screen tests: a temporary root with
// the program log, the data card's folder, the board's host state reset, a
// stepped clock for the root window's times and fake services of the layers
// above the windows (state, administration mode, card, field), all of which a
// test can change.

#include "core/Bus/BusMessageTypes.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "GuiHarness.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RootWindow.h"
#include "platform/SystemInfo.h"
#include "TempRoot.h"
#include "platform/kestro_util.h"

#include <QApplication>
#include <QDir>

#include <memory>
#include <vector>

struct SFakeServices
{
    int state = eNoField;
    std::vector<int> stateChanges;
    bool adminMode = false;
    std::vector<bool> adminChanges;
    int prepareCalls = 0;
    bool powerOn = true;
    bool cardPresent = true;
    bool doorOpen = false;
    bool cardWritable = true;
    bool cardReady = true;
    std::vector<QString> cardWarnings;
    SOpenField field;
    QString statusHtml = "<html><table><tr><td>Plugin</td></tr></table></html>";
    // Run opens a field; whether its folder holds an origin file; how many
    // state changes came before each prescription import.
    bool opensField = false;
    bool originFile = true;
    // Runs while the driver picks the field (the pick's own event loop).
    std::function<void()> duringSelection;
    // The working set refuses a field, with its state text.
    bool workingSetRefuses = false;
    QString workingSetText;
    // Told of each state change after it is noted.
    std::function<void(int)> afterStateChange;
    std::vector<size_t> importsAfter;
    // The field object and the summary writer the root window is given.
    CField* fieldObject = nullptr;
    std::function<std::unique_ptr<ISummaryWriter>()> makeSummaryWriter;

    void Install()
    {
        SGuiServices services;
        services.appState = [this] { return state; };
        services.stateChange = [this](int s) {
            stateChanges.push_back(s);
            state = s;
            if (afterStateChange)
                afterStateChange(s);
        };
        services.isAdminMode = [this] { return adminMode; };
        services.setAdminMode = [this](bool on) {
            adminChanges.push_back(on);
            adminMode = on;
        };
        services.prepareDataCard = [this] { ++prepareCalls; };
        services.isPowerOn = [this] { return powerOn; };
        services.isCardPresent = [this] { return cardPresent; };
        services.isCardDoorOpen = [this] { return doorOpen; };
        services.isCardWritable = [this] { return cardWritable; };
        services.externalCardReady = [this] { return cardReady; };
        services.warnCardNotReady = [this](const QString& text) { cardWarnings.push_back(text); };
        services.openField = [this] { return field; };
        services.activePluginsStatusHtml = [this] { return statusHtml; };
        services.selectAndOpenField = [this] {
            if (duringSelection)
                duringSelection();
            return opensField;
        };
        services.fieldHasOriginFile = [this] { return originFile; };
        services.importPrescriptions = [this] { importsAfter.push_back(stateChanges.size()); };
        services.field = [this] { return fieldObject; };
        services.workingSetRefusesField = [this](QString* text) {
            if (workingSetRefuses && text)
                *text = workingSetText;
            return workingSetRefuses;
        };
        services.makeSummaryWriter = [this] {
            return makeSummaryWriter ? makeSummaryWriter() : std::unique_ptr<ISummaryWriter>();
        };
        GuiServices::Install(services);
    }
};

inline ConfigItem*& TestConfigRootPointer()
{
    static ConfigItem* root = nullptr;
    return root;
}
inline ConfigItem* TestConfigRoot()
{
    return TestConfigRootPointer();
}

// A configuration tree (what the preferences and the autoseed check read),
// installed as the configuration root while it lives.
class ScopedConfiguration
{
public:
    ScopedConfiguration() : m_root("root")
    {
        TestConfigRootPointer() = &m_root;
        ConfigStore::SHooks hooks;
        hooks.root = &TestConfigRoot;
        ConfigStore::Install(hooks);
    }
    ~ScopedConfiguration()
    {
        ConfigStore::Uninstall();
        TestConfigRootPointer() = nullptr;
    }
    ConfigItem& Root() { return m_root; }

private:
    ConfigItem m_root;
};

class RootWindowFixture : public GuiHarness::GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        KestroHost::Reset();
        Platform::SystemInfo::Host::Reset();
        QDir().mkpath(QString::fromStdString(tempRoot.path("/mnt/cardext")));
        GuiHarness::InstallPictures({"camera_1.png"});
        GuiHarness::InstallPictures({"PelvanSplash.png"});
        CRootWindow::SetClock([this] { return now; });
        services.Install();
    }

    void TearDown() override
    {
        window.reset();
        GuiTest::TearDown();
        GuiServices::Uninstall();
        CRootWindow::SetClock(nullptr);
        Platform::SystemInfo::Host::Reset();
        KestroHost::Reset();
    }

    // The root window as the program makes it: shown, its screens made, the
    // home screen current, active; the clock then a second on.
    CRootWindow& MakeRoot()
    {
        window = std::make_unique<CRootWindow>();
        GuiHarness::ShowFrameless(window.get());
        window->CreateWindows(nullptr);
        window->onHomeClick();
        window->activateWindow();
        GuiHarness::ProcessUntil([this] { return QApplication::activeWindow() == window.get(); }, 2000);
        Advance(1000);
        return *window;
    }

    void Advance(qint64 ms) { now += ms; }

    QString ScreenshotFolder() const
    {
        return QString::fromStdString(tempRoot.path("/mnt/cardext/Tillnav/Diagnostics/Screenshots"));
    }
    int ScreenshotCount() const
    {
        return static_cast<int>(QDir(ScreenshotFolder()).entryList({"screenshot_*.png"}, QDir::Files).size());
    }

    LoggedTempRoot tempRoot {9};
    qint64 now = 5000000;
    SFakeServices services;
    std::unique_ptr<CRootWindow> window;
};

#endif
