#ifndef PLUGINS_DEBUG_DEBUGPLUGIN_H
#define PLUGINS_DEBUG_DEBUGPLUGIN_H

// The debug plugin, an engineering aid: one run-screen item with the
// distance between two fixes at five fixes a second, an echo of everything
// its serial port receives, and the debug form (hopper test, font test) as
// its diagnostics page. A stop lets go of the port and the guidance
// listener, so the port's next owner finds it free.

#include "core/GUI/GUIListeners.h"
#include "platform/PortListeners.h"
#include "plugins/PluginManager/AccessoryServices.h"
#include "plugins/PluginManager/Plugin.h"

#include <memory>

class CDebugPlugin : public CPlugin, public CPortDataReceiver, public IGuidanceListener
{
public:
    static constexpr int kPluginType = 16;
    static constexpr int kDefaultPort = 1;

    CDebugPlugin();
    ~CDebugPlugin() override;

    bool hasDiagnostics(int) override { return true; }
    void runDiagnostics(int page) override;
    bool usesSerialPort() override { return true; }
    void start() override;
    void stop() override;

    // Port thread: the block goes straight back out.
    void ReceiveData(const char* data, int count) override;
    // GUI thread.
    void OnGuidanceData(const SNavDataMessage* navData) override;

    // Metres between two fixes at five a second.
    static double Spacing(double speedKmh);
    bool HasPort() const { return m_pPort != nullptr; }
    CInfoItem* SpacingItem() const { return m_pSpacing; }

private:
    std::unique_ptr<IAccessoryPort> m_pPort;
    CInfoItem* m_pSpacing = nullptr;
    bool m_listening = false;
};

#endif
