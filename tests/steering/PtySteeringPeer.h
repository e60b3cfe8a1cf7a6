#ifndef TESTS_PLUGINS_STEERLINE_PTYSTEERINGPEER_H
#define TESTS_PLUGINS_STEERLINE_PTYSTEERINGPEER_H

// The scripted steering controller at the far end of a pseudo-terminal: a
// thread of its own reads what the display wrote and hands it to the
// controller; the controller's answers are written back to the line.

#include "PtyPeer.h"
#include "ScriptedSteeringController.h"

#include <atomic>
#include <thread>

namespace SteeringTest {

class CPtySteeringPeer
{
public:
    CPtySteeringPeer(PtyPeer& pty, CScriptedSteeringController& controller) : m_pty(pty), m_controller(controller)
    {
        m_controller.SetSink([this](const Bytes& bytes) {
            m_pty.WriteAll(std::string(bytes.begin(), bytes.end()));
        });
    }
    ~CPtySteeringPeer()
    {
        Stop();
        m_controller.SetSink(nullptr);
    }
    CPtySteeringPeer(const CPtySteeringPeer&) = delete;
    CPtySteeringPeer& operator=(const CPtySteeringPeer&) = delete;

    void Start()
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const std::string got = m_pty.Read(1, 5);
                if (!got.empty())
                    m_controller.OnDisplayBytes(reinterpret_cast<const std::uint8_t*>(got.data()), got.size());
            }
        });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    PtyPeer& m_pty;
    CScriptedSteeringController& m_controller;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace SteeringTest

#endif
