#ifndef PLUGINS_SERIALDATAINPUT_SERIALDATAINPUTPLUGIN_H
#define PLUGINS_SERIALDATAINPUT_SERIALDATAINPUTPLUGIN_H

// The serial data input plugin: owns the serial data input thread on P4 or
// P5 (started for each open field) and a product layer whose applied rate
// is the number at the start of each record, unless a rate-control plugin
// owns the layers.

#include "core/Operations/SectionLayout.h"
#include "plugins/PluginManager/AccessoryServices.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/System/SystemPlugin.h"

#include <memory>

class CSerialDataInputPlugin : public CPlugin, public ISystemPluginListener
{
public:
    static constexpr int kPluginType = 12;
    static constexpr int kMaterialType = 5;
    static constexpr int kAppliedRateTheme = 3;

    CSerialDataInputPlugin();
    ~CSerialDataInputPlugin() override;

    bool isReady() override { return true; }
    bool hasSetup(int) override { return true; }
    void runSetup(bool noFieldOpen, int page) override;
    bool usesSerialPort() override { return true; }
    QString statusRow() override;
    void fieldOpened() override;
    void fieldClosing() override;
    void start() override;
    void stop() override;
    bool needsRestart() override { return m_setupChanged; }
    void LoggingChanged(bool logging) override;

    ISerialDataInput* Thread() const { return m_pThread.get(); }
    CSectionLayout* Layout() { return &m_layout; }
    bool LayerRegistered() const { return m_layerRegistered; }

private:
    std::unique_ptr<ISerialDataInput> m_pThread;
    CSectionLayout m_layout;
    bool m_setupChanged = false;
    bool m_layerRegistered = false;
};

#endif
