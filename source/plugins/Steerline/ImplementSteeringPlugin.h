#ifndef PLUGINS_STEERLINE_IMPLEMENTSTEERINGPLUGIN_H
#define PLUGINS_STEERLINE_IMPLEMENTSTEERINGPLUGIN_H

// The implement-steering plugin (type 5, "Yawguard"): the steering plugin
// for a second controller that steers the implement (purpose 4, port 1
// unless set), with its own manager, receiver settings, control panel and
// GPS status panel. It borrows the steering plugin's engage button (which
// must start first) and can engage the implement alone first ("Two Stage
// Engage"): a press then asks for AutoguideImplement on (type 0, value 4).

#include "plugins/Steerline/SteerlinePlugin.h"

class CImplementSteeringPlugin : public CSteerlinePlugin
{
public:
    static constexpr int kPluginType = 5;
    // The implement's engaged clock must show this long before its
    // disengage report disengages the vehicle too.
    static constexpr qint64 kImplementGraceMs = 2000;

    CImplementSteeringPlugin();
    ~CImplementSteeringPlugin() override;

    void stop() override;
    void OnSteerlineEvent(SThreadedMessagePtr message) override;
    void OnSettingChange(int value) override;
    void OnCoreUIEvent(int value) override;

protected:
    void CreateEngageButton() override;
    void onEngageClick() override;
};

#endif
