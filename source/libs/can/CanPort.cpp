#include "libs/can/CanPort.h"

#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cstring>

CanMessage::CanMessage(std::uint16_t length) : m_data(length, 0)
{
}

CanMessage::CanMessage(const CanMessage& other)
    : m_source(other.m_source), m_pgn(other.m_pgn), m_data(other.m_data)
{
}

CanMessage::CanMessage(const J1939Event& event) : m_source(event.source)
{
    const J1939Message& m = event.message;
    switch (event.kind) {
    case eJ1939Frame:
    case eJ1939IsoTp:
        m_pgn = m.pgn;
        if (m.data && m.length)
            m_data.assign(m.data, m.data + m.length);
        break;
    case eJ1939SoftwareId: {
        m_pgn = 0xFEDA;
        const int n = std::min<int>(m.length, kJ1939MaxIdPayload);
        if (m.data && n)
            m_data.assign(m.data, m.data + n);
        break;
    }
    default:
        break;
    }
}

void CanMessage::SetData(const std::uint8_t* buffer)
{
    if (buffer && !m_data.empty())
        std::memcpy(m_data.data(), buffer, m_data.size());
}

int CanMessage::GetWirePgn() const
{
    if (J1939_PgnGetPf(m_pgn) < 240)
        return J1939_PgnSetPs(m_pgn, m_destination);
    return m_pgn;
}

CanRemoteDevice::CanRemoteDevice(CanPort* port, std::uint8_t address) : m_port(port), m_address(address)
{
}

CanRemoteDevice::CanRemoteDevice(CanPort* port, std::uint8_t address, std::uint64_t name)
    : m_port(port), m_address(address), m_name(name), m_online(true)
{
    // Made from its address claim: heard now.
    m_lastReceived.start();
}

CanRemoteDevice::~CanRemoteDevice()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.clear();
}

void CanRemoteDevice::OnMessage(const CanMessage& message)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_queue.size() >= kQueueLimit)
        m_queue.pop_front();
    m_queue.push_back(std::make_unique<CanMessage>(message));
    m_lastReceived.start();
}

CanMessage* CanRemoteDevice::TakeMessage()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_queue.empty())
        return nullptr;
    CanMessage* message = m_queue.front().release();
    m_queue.pop_front();
    return message;
}

bool CanRemoteDevice::HasMessages() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_queue.empty();
}

std::size_t CanRemoteDevice::QueuedCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

void CanRemoteDevice::NoteHeard()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastReceived.start();
}

long long CanRemoteDevice::MsSinceLastMessage() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastReceived.isValid() ? m_lastReceived.elapsed() : -1;
}

void CanRemoteDevice::Send(const CanMessage& message)
{
    m_port->Send(message);
}

void CanRemoteDevice::RequestPgn(int pgn)
{
    CanMessage request(3);
    request.SetPgn(0xEA00);
    request.SetPriority(6);
    request.SetDestination(m_address);
    std::uint8_t data[3];
    J1939_PutPgn(data, pgn);
    request.SetData(data);
    m_port->Send(request);
}

void CanRemoteDevice::RequestAddressClaim()
{
    RequestPgn(0xEE00);
}

void CanRemoteDevice::SetName(std::uint64_t name)
{
    m_name.store(name);
    m_online.store(true);
}

CanPort::CanPort(std::uint8_t ownAddress, int bus) : m_ownAddress(ownAddress), m_bus(bus)
{
}

CanPort::~CanPort()
{
    const int refused = m_refusedSends.exchange(0);
    if (refused > 0)
        CProgramLog::Log(eLogDetail, "CAN%d: %d CAN messages could not be sent", m_bus, refused);
}

void CanPort::NoteSend(bool sent)
{
    // A bus without a peer refuses every periodic message: the first refusal
    // of a spell is logged, and the send that ends the spell gives its count.
    if (!sent) {
        if (m_refusedSends.fetch_add(1) == 0)
            CProgramLog::Log(eLogDetail, "Error sending dv can message!");
        return;
    }
    const int refused = m_refusedSends.exchange(0);
    if (refused > 0)
        CProgramLog::Log(eLogDetail, "CAN%d: sending again after %d CAN messages could not be sent", m_bus, refused);
}

CanRemoteDevice* CanPort::FindDevice(std::uint8_t address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& d : m_devices)
        if (d->GetAddress() == address)
            return d.get();
    return nullptr;
}

CanRemoteDevice* CanPort::FindDeviceByName(std::uint64_t name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& d : m_devices) {
        const std::uint64_t n = d->GetName();
        if (J1939_NameGetManufacturer(n) == J1939_NameGetManufacturer(name)
            && J1939_NameGetFunction(n) == J1939_NameGetFunction(name)
            && J1939_NameGetVehicleSystem(n) == J1939_NameGetVehicleSystem(name))
            return d.get();
    }
    return nullptr;
}

CanRemoteDevice* CanPort::FindDeviceByName(std::uint32_t low, std::uint32_t high)
{
    return FindDeviceByName((static_cast<std::uint64_t>(high) << 32) | low);
}

CanRemoteDevice* CanPort::FindDeviceByFunction(std::uint32_t function)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& d : m_devices)
        if (d->GetFunction() == function)
            return d.get();
    return nullptr;
}

CanRemoteDevice* CanPort::GetOrCreateDevice(std::uint8_t address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& d : m_devices)
        if (d->GetAddress() == address)
            return d.get();
    m_devices.push_back(std::make_unique<CanRemoteDevice>(this, address));
    return m_devices.back().get();
}

std::vector<CanRemoteDevice*> CanPort::GetDevices()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<CanRemoteDevice*> list;
    list.reserve(m_devices.size());
    for (const auto& d : m_devices)
        list.push_back(d.get());
    return list;
}

void CanPort::AddListener(ICanPortListener* listener)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CanPort::RemoveListener(ICanPortListener* listener)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CanPort::OnStackMessage(const J1939Event& event)
{
    std::vector<ICanPortListener*> listeners;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        listeners = m_listeners;
    }
    for (ICanPortListener* l : listeners)
        l->OnStackEvent(event);

    if (event.kind == eJ1939TransferFailed) {
        ++m_transfersFailed;
        return;
    }
    if (event.kind == eJ1939TransferDone) {
        ++m_transfersDone;
        return;
    }
    const bool claim = event.kind == eJ1939Frame && event.message.pgn == 0xEE00;
    // A message is queued once: single ISO 15765 frames come again as frames,
    // and the other events carry what their frame carries.
    const bool queued = event.kind == eJ1939Frame || event.kind == eJ1939SoftwareId
        || (event.kind == eJ1939IsoTp && event.message.frames > 1);

    CanRemoteDevice* device = FindDevice(event.source);
    if (device) {
        device->NoteHeard();
        if (claim) {
            if (event.message.length >= 8 && event.message.data)
                device->SetName(J1939_GetName8(event.message.data));
        } else if (queued) {
            device->OnMessage(CanMessage(event));
        }
        return;
    }
    if (!claim || event.message.length < 8 || !event.message.data)
        return;
    CanRemoteDevice* added;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_devices.push_back(
            std::make_unique<CanRemoteDevice>(this, event.source, J1939_GetName8(event.message.data)));
        added = m_devices.back().get();
        listeners = m_listeners;
    }
    for (ICanPortListener* l : listeners)
        l->OnDeviceAdded(added);
}

bool CanPort::Send(const CanMessage& message)
{
    if (J1939_Send(m_bus, message.GetWirePgn(), message.GetPriority(), message.GetData(), message.GetLength())) {
        NoteSend(true);
        const int sent = ++m_sent;
        if (sent % 30 == 0)
            CProgramLog::Log(eLogTrace, "CAN%d: 30 CAN sent", m_bus);
        return true;
    }
    NoteSend(false);
    return false;
}

bool CanPort::RequestAddressClaims()
{
    const std::uint8_t data[3] = {0x00, 0xEE, 0x00};
    const bool sent = J1939_Send(m_bus, 0xEAFF, 6, data, 3);
    NoteSend(sent);
    return sent;
}

bool CanPort::IsAddressClaimed() const
{
    // State 2: the claim is through and the stack sends.
    return J1939_GetState(m_bus) == 2;
}
