#ifndef CORE_GUI_CONFIGHOST_H
#define CORE_GUI_CONFIGHOST_H

// What the configuration screen and the steering setup page ask of the
// plugins and of the system object above the windows. The core installs its
// host once at start-up (ConfigHost::Install); tests install their own.
// Pages are numbered 0 for the plugin itself and n for its n-th sub-page.
// GUI thread only.

#include <QPixmap>
#include <QString>

#include <vector>

class IConfigHost
{
public:
    virtual ~IConfigHost();

    // The types of the active plugins, in the plugin manager's order.
    virtual std::vector<int> ActivePluginTypes() = 0;
    // A plugin of the type exists / is active.
    virtual bool HasPlugin(int type) = 0;
    virtual bool IsPluginActive(int type) = 0;
    virtual QString PageName(int type, int page) = 0;
    virtual QPixmap PageIcon(int type, int page) = 0;
    virtual int SubPageCount(int type) = 0;
    virtual bool HasSetup(int type, int page) = 0;
    virtual void Setup(int type, bool noFieldOpen, int page) = 0;
    virtual bool HasCalibration(int type, int page) = 0;
    virtual void Calibrate(int type, int page) = 0;
    virtual bool HasDiagnostics(int type, int page) = 0;
    virtual void Diagnostics(int type, int page) = 0;
    // Why the page's actions are not offered, empty when the plugin says nothing.
    virtual QString StatusText(int type, int page) = 0;
    virtual bool RestartAfterSetup(int type) = 0;
    // The steering plugins (types 3 and 5): their controller allows its
    // calibration now / its link reports it connected.
    virtual bool IsSteeringCalibrationAllowed(int type) = 0;
    virtual bool IsSteeringConnected(int type) = 0;
    // The multi-application control plugin lets the implement be edited now.
    virtual bool IsImplementEditAllowed() = 0;

    // The system object and its forms.
    virtual void RestartSystem() = 0;
    virtual void SaveConfiguration() = 0;
    // Administration mode, asking for the password with the prompt when it is off.
    virtual bool RequestAdminMode(const QString& prompt) = 0;
    virtual QString ImplementDescription() = 0;
    virtual void RunDisplaySetup() = 0;
    virtual void RunPluginSelection() = 0;
    virtual void RunImplementEdit() = 0;
};

namespace ConfigHost {

// The host the screens use (not owned), or null while none is installed.
void Install(IConfigHost* host);
IConfigHost* Get();

} // namespace ConfigHost

#endif
