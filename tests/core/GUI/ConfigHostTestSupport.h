/*
 * Answers the configuration interface from memory, so that a screen can be driven without real
 * plugins. A test fills the host through Add, then reads back the counters and the recorded pairs
 * once the screen has made its calls. Queries look the plugin up afresh on each call, so a field
 * changed halfway through a test shows in the next answer. An unknown type gets false, zero or an
 * empty text.
 */
#ifndef TESTS_CORE_GUI_CONFIGHOSTTESTSUPPORT_H
#define TESTS_CORE_GUI_CONFIGHOSTTESTSUPPORT_H

// A configuration host of fake plugins for the configuration screen and the
// steering setup page: each plugin's answers are plain fields a test sets;
// the calls the screens make are recorded.

#include "core/GUI/ConfigHost.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

struct SFakePlugin
{
    // The default argument is needed because plugins[type] in Add first creates an empty entry.
    // Being explicit, it keeps a bare page count from passing as a plugin.
    explicit SFakePlugin(int pages = 0) : subPages(pages) {}
    int subPages;
    bool active = true;
    bool setup = true;
    bool calibration = true;
    bool diagnostics = true;
    QString status;
    bool restartAfterSetup = false;
    bool steeringCalibration = true;
    bool connected = true;
};

class CFakeHost : public IConfigHost
{
public:
    // Holds the types in the order they were added, which the map would lose by sorting: adding 7
    // and then 3 lists 7 first.
    std::vector<int> order;
    std::map<int, SFakePlugin> plugins;
    bool admin = true;
    int restarts = 0;
    int saves = 0;
    // Pairs of type and page, in call order.
    std::vector<std::pair<int, int>> setups;
    std::vector<std::pair<int, int>> diagnostics;
    std::function<void()> onPluginSelection;

    SFakePlugin* Plugin(int type)
    {
        // Uses find because operator[] would create the plugin being asked about, and HasPlugin
        // would then report it as present. The pointer stays valid when more plugins are added, as
        // map entries do not move.
        auto it = plugins.find(type);
        return it == plugins.end() ? nullptr : &it->second;
    }
    void Add(int type, SFakePlugin plugin)
    {
        // Add each type once: a second call replaces the plugin but lists its type twice.
        order.push_back(type);
        plugins[type] = plugin;
    }

    std::vector<int> ActivePluginTypes() override
    {
        std::vector<int> types;
        for (int type : order)
            if (Plugin(type) && Plugin(type)->active)
                types.push_back(type);
        return types;
    }
    bool HasPlugin(int type) override { return Plugin(type) != nullptr; }
    bool IsPluginActive(int type) override { return Plugin(type) && Plugin(type)->active; }
    QString PageName(int type, int page) override { return QString("Plugin %1 page %2").arg(type).arg(page); }
    QPixmap PageIcon(int, int) override { return QPixmap(); }
    int SubPageCount(int type) override { return Plugin(type) ? Plugin(type)->subPages : 0; }
    bool HasSetup(int type, int) override { return Plugin(type) && Plugin(type)->setup; }
    void Setup(int type, bool, int page) override { setups.emplace_back(type, page); }
    bool HasCalibration(int type, int) override { return Plugin(type) && Plugin(type)->calibration; }
    void Calibrate(int, int) override {}
    bool HasDiagnostics(int type, int) override { return Plugin(type) && Plugin(type)->diagnostics; }
    void Diagnostics(int type, int page) override { diagnostics.emplace_back(type, page); }
    QString StatusText(int type, int) override { return Plugin(type) ? Plugin(type)->status : QString(); }
    bool RestartAfterSetup(int type) override { return Plugin(type) && Plugin(type)->restartAfterSetup; }
    bool IsSteeringCalibrationAllowed(int type) override { return Plugin(type) && Plugin(type)->steeringCalibration; }
    bool IsSteeringConnected(int type) override { return Plugin(type) && Plugin(type)->connected; }
    bool IsImplementEditAllowed() override { return true; }
    void RestartSystem() override { ++restarts; }
    void SaveConfiguration() override { ++saves; }
    bool RequestAdminMode(const QString&) override { return admin; }
    QString ImplementDescription() override { return "<b>Test implement</b>"; }
    void RunDisplaySetup() override {}
    void RunPluginSelection() override
    {
        // Calling an empty std::function throws, so a test that sets no callback gets a selection
        // that changes nothing.
        if (onPluginSelection)
            onPluginSelection();
    }
    void RunImplementEdit() override {}
};

#endif
