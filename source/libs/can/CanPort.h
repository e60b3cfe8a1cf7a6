#ifndef LIBS_CAN_CANPORT_H
#define LIBS_CAN_CANPORT_H

// The object face of one bus's stack: the messages (CanMessage), the nodes
// found on the bus (CanRemoteDevice, one per node that claimed an address)
// and the port that keeps them (CanPort).
//
// Devices are created on the CAN manager thread and never removed; the
// device list, each device's NAME, online flag and queue are guarded, so
// applications look them up and take messages from any thread.

#include "libs/j1939/J1939.h"

#include <QElapsedTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CanPort;

class CanMessage
{
public:
    explicit CanMessage(std::uint16_t length = 0);
    CanMessage(const CanMessage& other);
    explicit CanMessage(const J1939Event& event);
    CanMessage& operator=(const CanMessage&) = delete;
    virtual ~CanMessage() = default;

    void SetData(const std::uint8_t* buffer);
    void SetDestination(std::uint8_t v) { m_destination = v; }
    std::uint8_t GetDestination() const { return m_destination; }
    void SetSource(std::uint8_t v) { m_source = v; }
    std::uint8_t GetSource() const { return m_source; }
    void SetPgn(int v) { m_pgn = v; }
    int GetPgn() const { return m_pgn; }
    void SetPriority(std::uint8_t v) { m_priority = v; }
    std::uint8_t GetPriority() const { return m_priority; }
    std::uint16_t GetLength() const { return static_cast<std::uint16_t>(m_data.size()); }
    const std::uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    std::uint8_t* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    // The PGN as it goes on the wire: PS holds the destination below PF 240.
    int GetWirePgn() const;

private:
    std::uint8_t m_destination = 0;
    std::uint8_t m_source = 0;
    int m_pgn = 0;
    std::uint8_t m_priority = 0;
    std::vector<std::uint8_t> m_data;
};

class CanRemoteDevice
{
public:
    static constexpr std::size_t kQueueLimit = 101;

    CanRemoteDevice(CanPort* port, std::uint8_t address);
    CanRemoteDevice(CanPort* port, std::uint8_t address, std::uint64_t name);
    virtual ~CanRemoteDevice();
    CanRemoteDevice(const CanRemoteDevice&) = delete;
    CanRemoteDevice& operator=(const CanRemoteDevice&) = delete;

    // Queues a copy; beyond 101 messages the oldest goes.
    virtual void OnMessage(const CanMessage& message);
    // The oldest queued message (the caller owns it), or null.
    CanMessage* TakeMessage();
    bool HasMessages() const;
    std::size_t QueuedCount() const;
    // Milliseconds since the device was last heard (-1: never): any frame
    // from its address, its address claim too, not only queued messages.
    long long MsSinceLastMessage() const;
    // The device was heard now (the port calls it for each of its frames).
    void NoteHeard();

    void Send(const CanMessage& message);
    void RequestPgn(int pgn);
    void RequestAddressClaim();

    void SetName(std::uint64_t name);
    std::uint64_t GetName() const { return m_name.load(); }
    void SetOnline(bool online) { m_online.store(online); }
    bool IsOnline() const { return m_online.load(); }
    std::uint8_t GetAddress() const { return m_address; }
    CanPort* GetPort() const { return m_port; }
    std::uint32_t GetFunction() const { return J1939_NameGetFunction(GetName()); }
    std::uint32_t GetManufacturer() const { return J1939_NameGetManufacturer(GetName()); }
    std::uint32_t GetVehicleSystem() const { return J1939_NameGetVehicleSystem(GetName()); }

private:
    mutable std::mutex m_lock;
    CanPort* m_port;
    const std::uint8_t m_address;
    std::atomic<std::uint64_t> m_name{0};
    std::deque<std::unique_ptr<CanMessage>> m_queue;
    std::atomic<bool> m_online{false};
    QElapsedTimer m_lastReceived;
};

// Told about what happens on a port (on the CAN manager thread).
class ICanPortListener
{
public:
    virtual ~ICanPortListener() = default;
    virtual void OnDeviceAdded(CanRemoteDevice* device) = 0;
    // Every event of the stack, before the port handles it.
    virtual void OnStackEvent(const J1939Event& /*event*/) {}
};

class CanPort
{
public:
    CanPort(std::uint8_t ownAddress, int bus);
    virtual ~CanPort();
    CanPort(const CanPort&) = delete;
    CanPort& operator=(const CanPort&) = delete;

    CanRemoteDevice* FindDevice(std::uint8_t address);
    // Manufacturer code, function and vehicle system are compared.
    CanRemoteDevice* FindDeviceByName(std::uint64_t name);
    CanRemoteDevice* FindDeviceByName(std::uint32_t low, std::uint32_t high);
    CanRemoteDevice* FindDeviceByFunction(std::uint32_t function);
    CanRemoteDevice* GetOrCreateDevice(std::uint8_t address);
    // A snapshot of the device list (devices live as long as the port).
    std::vector<CanRemoteDevice*> GetDevices();
    std::uint8_t GetOwnAddress() const { return m_ownAddress; }
    int GetBus() const { return m_bus; }

    void AddListener(ICanPortListener* listener);
    void RemoveListener(ICanPortListener* listener);

    // The stack's receive callback for this bus.
    void OnStackMessage(const J1939Event& event);
    // True when the stack took the message.
    bool Send(const CanMessage& message);
    // The request for every node's address claim, to everyone; false (and
    // a log line) when the stack did not take it, as before the display's
    // own claim is through.
    bool RequestAddressClaims();
    // True once the display holds an address on this bus (its own claim
    // went through): only then does the stack send.
    bool IsAddressClaimed() const;

    int GetSentCount() const { return m_sent.load(); }
    int GetTransfersFailed() const { return m_transfersFailed.load(); }
    int GetTransfersDone() const { return m_transfersDone.load(); }

private:
    std::mutex m_lock; // devices and listeners
    std::vector<ICanPortListener*> m_listeners;
    std::vector<std::unique_ptr<CanRemoteDevice>> m_devices;
    const std::uint8_t m_ownAddress;
    const int m_bus;
    // Logs a refused send once per spell of refusals, and its count when
    // a send is taken again.
    void NoteSend(bool sent);

    std::atomic<int> m_sent{0};
    std::atomic<int> m_refusedSends{0};
    std::atomic<int> m_transfersFailed{0};
    std::atomic<int> m_transfersDone{0};
};

#endif
