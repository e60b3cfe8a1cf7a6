#ifndef PLUGINS_PLUGINMANAGER_RECEIVERFORMSERVICES_H
#define PLUGINS_PLUGINMANAGER_RECEIVERFORMSERVICES_H

// The receiver forms the plugins open (the receiver settings and the GPS
// status form). They live with the receivers, above the plugins: the
// program installs the calls that run them at start-up (with the other
// receiver services); while none is installed a call runs nothing and
// answers -1.

#include <QString>

#include <functional>

class CAbstractController;
class ConfigItem;

struct SReceiverSettingsFormRequest
{
    // The plugin's "gps" node.
    ConfigItem* m_pGPSNode = nullptr;
    int m_Purpose = 1;
    // The title's prefix: 2 "Steerline", 3 "Yawguard", 4 "Blade", 5 none,
    // others "Manual".
    int m_CaptionKind = 1;
    bool m_bPortSelection = true;
    // The radio's highest channel (0: the form's own default).
    int m_MaxRadioChannels = 0;
    bool m_bNmeaOutputButton = false;
    bool m_bSteerlineReceiverType = false;
};

struct SGPSStatusFormRequest
{
    // The plugin's name, before the title and the description.
    QString m_CaptionPrefix;
    // The component whose description the form shows (may be null).
    CAbstractController* m_pController = nullptr;
    // The purpose code of the fix to show.
    int m_PositionSource = 1;
};

namespace ReceiverFormServices {

// The form's exec() result, -1 while none is installed.
int RunReceiverSettings(const SReceiverSettingsFormRequest& request);
int RunGPSStatus(const SGPSStatusFormRequest& request);

void SetReceiverSettingsRunner(std::function<int(const SReceiverSettingsFormRequest&)> runner);
void SetGPSStatusRunner(std::function<int(const SGPSStatusFormRequest&)> runner);

} // namespace ReceiverFormServices

#endif
