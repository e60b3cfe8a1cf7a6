#ifndef PLUGINS_VRCONTROL_NALVEPLUGIN_H
#define PLUGINS_VRCONTROL_NALVEPLUGIN_H

// The Swiftarm boom-controller plugin (type 7): makes the driver when it
// starts, hands it to the controller manager, gives it the current
// implement and the speed source, receives its events, and shows its
// status row.

#include "plugins/PluginManager/Plugin.h"

#include <QPointer>

class INalveDriver;
class CImplement;

class CNalvePlugin : public CPlugin
{
public:
    static constexpr int kType = 7;
    // Makes the driver (null when there is none); installed by the rate
    // control services, which sit above the plugins.
    using DriverMaker = INalveDriver* (*)(CImplement* implement);
    static void SetDriverMaker(DriverMaker maker);

    CNalvePlugin();

    void start() override;
    void stop() override;
    void fieldOpened() override;
    void fieldClosing() override;
    QString statusRow() override;
    QString unavailableReason(int page) override;
    bool hasSetup(int page) override;
    bool hasCalibration(int page) override;
    bool hasDiagnostics(int page) override;
    bool isReady() override;

    bool event(QEvent* event) override;

    // "Swiftarm (CAN VRC)" only; null for any other name or without a maker.
    INalveDriver* CreateController(const QString& name);
    INalveDriver* GetDriver() const { return m_driver; }

private:
    INalveDriver* m_driver = nullptr;
    bool m_fieldOpened = false;
};

#endif
