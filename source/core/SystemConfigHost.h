#ifndef CORE_SYSTEMCONFIGHOST_H
#define CORE_SYSTEMCONFIGHOST_H

// The configuration host of the running program: the plugin manager's
// plugins, the system object and the application object. The forms of other
// subsystems (display setup, plugin choice, implement editing) are handed in
// as calls by whoever builds them.

#include "core/GUI/ConfigHost.h"

#include <functional>

class CPlugin;

class CSystemConfigHost : public IConfigHost
{
public:
    std::vector<int> ActivePluginTypes() override;
    bool HasPlugin(int type) override;
    bool IsPluginActive(int type) override;
    QString PageName(int type, int page) override;
    QPixmap PageIcon(int type, int page) override;
    int SubPageCount(int type) override;
    bool HasSetup(int type, int page) override;
    void Setup(int type, bool noFieldOpen, int page) override;
    bool HasCalibration(int type, int page) override;
    void Calibrate(int type, int page) override;
    bool HasDiagnostics(int type, int page) override;
    void Diagnostics(int type, int page) override;
    QString StatusText(int type, int page) override;
    bool RestartAfterSetup(int type) override;
    bool IsSteeringCalibrationAllowed(int type) override;
    bool IsSteeringConnected(int type) override;
    bool IsImplementEditAllowed() override;
    void RestartSystem() override;
    void SaveConfiguration() override;
    bool RequestAdminMode(const QString& prompt) override;
    QString ImplementDescription() override;
    void RunDisplaySetup() override;
    void RunPluginSelection() override;
    void RunImplementEdit() override;

    // The forms, installed by the layers that build them.
    std::function<void()> runDisplaySetup;
    std::function<void()> runPluginSelection;
    std::function<void()> runImplementEdit;

private:
    static CPlugin* Find(int type);
};

#endif
