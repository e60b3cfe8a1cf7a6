/*
 * Gives the plugin layer its serial ports by registering two factories with AccessoryServices: one
 * makes an input thread bound to a port, the other wraps a port for a plugin to hold. Both look
 * the port up through FindPort when they are called, not when Install runs, and answer null if
 * there is no such port.
 */
#include "core/Receiver/AccessoryPortServices.h"

#include "core/PortThread.h"
#include "core/Receiver/RemoteInputThread.h"
#include "core/System.h"
#include "plugins/PluginManager/AccessoryServices.h"

namespace {

class CAccessoryPort : public IAccessoryPort
{
public:
    explicit CAccessoryPort(CPortThread* port) : m_pPort(port) {}
    int PortNumber() const override { return m_pPort->GetPortNumber(); }
    bool SetSerialParameters(int baudCode, int dataBits, int parity, int stopBits) override
    {
        return m_pPort->SetSerialParameters(baudCode, dataBits, parity, stopBits);
    }
    CPortDataReceiver* DataReceiver() const override { return m_pPort->GetDataReceiver(); }
    void SetDataReceiver(CPortDataReceiver* receiver) override { m_pPort->SetDataReceiver(receiver); }
    bool Write(const char* data, int count) override { return m_pPort->Write(data, count); }

private:
    // Not owned: the port thread must outlive this wrapper.
    CPortThread* m_pPort;
};

CPortThread* FindPort(CPortManager* fixed, int port, bool acceptClaimed)
{
    // Without a fixed manager the system's is fetched afresh on each call, so Install may run
    // before the system has one.
    CPortManager* ports = fixed ? fixed : CSystem::getPortManager();
    return ports ? ports->GetPortThread(port, acceptClaimed) : nullptr;
}

} // namespace

namespace AccessoryPortServices {

void Install(CPortManager* ports)
{
    AccessoryServices::SetSerialDataInputMaker([ports](int port, ConfigItem* node) -> std::unique_ptr<ISerialDataInput> {
        // Passes false for acceptClaimed, whereas the claimer below hands on its caller's choice.
        CPortThread* thread = FindPort(ports, port, false);
        if (!thread)
            return nullptr;
        auto input = std::make_unique<CRemoteInputThread>();
        input->Bind(thread, node);
        return input;
    });
    AccessoryServices::SetPortClaimer([ports](int port, bool acceptClaimed) -> std::unique_ptr<IAccessoryPort> {
        CPortThread* thread = FindPort(ports, port, acceptClaimed);
        if (!thread)
            return nullptr;
        return std::make_unique<CAccessoryPort>(thread);
    });
}

void Uninstall()
{
    AccessoryServices::SetSerialDataInputMaker(nullptr);
    AccessoryServices::SetPortClaimer(nullptr);
}

} // namespace AccessoryPortServices
