#ifndef PLUGINS_PLUGINMANAGER_ACCESSORYSERVICES_H
#define PLUGINS_PLUGINMANAGER_ACCESSORYSERVICES_H

// What the serial accessories (the serial data input and debug plugins)
// need of the port threads and the receiver layer above the plugins. The
// program installs the makers once at start-up; while none is installed a
// plugin finds no port and runs without one.

#include <functional>
#include <memory>

class CPortDataReceiver;
class ConfigItem;

// The serial data input thread as its plugin drives it (made above the
// plugins, bound to its port).
class ISerialDataInput
{
public:
    // Releases the port (its data receiver cleared, the port closed).
    virtual ~ISerialDataInput();
    // Sets the serial parameters of the node on the port and makes the
    // thread the port's data receiver again.
    virtual void Configure(ConfigItem* node) = 0;
    // Runs the thread's loop (records go to the program log and the bus).
    virtual void StartProcessing() = 0;
    // A field opened: messages handled, the event's log written.
    virtual void Start() = 0;
    // The field closes: the log closed, the loop stopped, the port no
    // longer feeds the thread.
    virtual void Stop() = 0;
};

// A serial port a plugin holds on its own (the debug plugin's echo).
class IAccessoryPort
{
public:
    virtual ~IAccessoryPort();
    virtual int PortNumber() const = 0;
    // The codes of the stored serial settings (the port is reopened).
    virtual bool SetSerialParameters(int baudCode, int dataBits, int parity, int stopBits) = 0;
    virtual CPortDataReceiver* DataReceiver() const = 0;
    virtual void SetDataReceiver(CPortDataReceiver* receiver) = 0;
    // Queues the bytes for sending; callable on the port thread itself.
    virtual bool Write(const char* data, int count) = 0;
};

namespace AccessoryServices {

// The serial data input thread on the port (0 P4, 1 P5); null when the
// port has no thread or already has a data receiver.
std::unique_ptr<ISerialDataInput> MakeSerialDataInput(int port, ConfigItem* node);
void SetSerialDataInputMaker(std::function<std::unique_ptr<ISerialDataInput>(int, ConfigItem*)> maker);
// The port, or null when it has no thread or (unless acceptClaimed) it
// already has a data receiver.
std::unique_ptr<IAccessoryPort> ClaimPort(int port, bool acceptClaimed);
void SetPortClaimer(std::function<std::unique_ptr<IAccessoryPort>(int, bool)> claimer);

} // namespace AccessoryServices

#endif
