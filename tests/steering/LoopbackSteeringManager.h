#ifndef TESTS_PLUGINS_STEERLINE_LOOPBACKSTEERINGMANAGER_H
#define TESTS_PLUGINS_STEERLINE_LOOPBACKSTEERINGMANAGER_H

// For the benchmarks: a steering manager whose packets go framed as on the
// wire straight to a scripted controller, whose answers land in the
// manager's receive buffer, both directions counted; and a port clock the
// run moves itself (a pause on it passes at once).

#include "ScriptedSteeringController.h"

#include "core/PortClock.h"
#include "libs/records/KOLPPacket.h"
#include "steering/SteerlineManager.h"
#include "libs/records/KOLPPacket.h"

#include <functional>

namespace SteeringTest {

class CSteppedClock : public IPortClock
{
public:
    qint64 NowMs() override { return m_now; }
    void SleepMs(int ms) override { m_now += ms > 0 ? ms : 0; }
    qint64 m_now = 1000000;
};

class CLoopbackManager : public CSteerlineManager
{
public:
    CLoopbackManager(int purpose, CPortThread* port, CScriptedSteeringController& controller)
        : CSteerlineManager(purpose, port, nullptr), m_controller(controller)
    {
        controller.SetSink([this](const Bytes& bytes) {
            received += bytes.size();
            ReceiveData(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        });
    }
    ~CLoopbackManager() override { m_controller.SetSink(nullptr); }
    std::size_t sent = 0;
    std::size_t received = 0;
    // Sees every packet before it is framed (null: none).
    std::function<void(const std::uint8_t*, std::size_t)> onTransmit;

protected:
    void Transmit(const std::uint8_t* packet, std::size_t size) override
    {
        if (onTransmit)
            onTransmit(packet, size);
        KOLP::Frame(packet, size, m_wire);
        sent += m_wire.size();
        m_controller.OnDisplayBytes(m_wire.data(), m_wire.size());
    }
    bool DisplayAlarmActive(int) const override { return false; }
    bool SilenceAlarmHeld() const override { return false; }

private:
    CScriptedSteeringController& m_controller;
    std::vector<std::uint8_t> m_wire;
};

} // namespace SteeringTest

#endif
