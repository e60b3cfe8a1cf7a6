#ifndef TESTS_PLUGINS_VRCONTROL_SERIALDRIVERRIG_H
#define TESTS_PLUGINS_VRCONTROL_SERIALDRIVERRIG_H

// What the serial driver tests share: a driver that keeps its section
// events and bus messages for the test, and a fixture with the system, a
// temporary root whose port P5 device is a pseudo-terminal, the system's
// port thread for it, a persona at the far end and the driver. The test is
// the controller thread: it steps the driver itself on a port clock it
// moves, and waits only for bytes to cross the line.

#include "RateTestSupport.h"
#include "TempRoot.h"
#include "TestPortClock.h"
#include "TestTime.h"

#include "core/PortThread.h"
#include "core/System.h"
#include "platform/SerialLine.h"

#include <gtest/gtest.h>

#include <QEvent>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace RateTest {

template <class Driver>
class CObserved : public Driver
{
public:
    explicit CObserved(CPortThread* port) : Driver(port) { m_published.Attach(*this); }
    void PostEvent(QEvent* event) override
    {
        ++events;
        delete event;
    }
    std::vector<QString> Boxes() { return m_published.Boxes(); }
    std::vector<int> HardwareEvents() { return m_published.HardwareEvents(); }
    // The receive side alone: bytes in as the port thread hands them over.
    int Feed(const std::string& bytes)
    {
        this->ReceiveData(bytes.data(), static_cast<int>(bytes.size()));
        return this->ParseQueued();
    }
    // The port stops handing bytes over before the driver's destruction
    // begins (a call into an object being destroyed races its teardown).
    void Detach() { this->DetachPort(); }
    std::atomic<int> events{0};

private:
    CPublished m_published;
};

template <class Driver, class Persona>
class CSerialDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSystem::create();
        Prepare();
        ASSERT_TRUE(m_pty.Open());
        std::filesystem::create_directories(m_root.path("/dev"));
        std::filesystem::create_symlink(m_pty.SlavePath(), m_root.path("/dev/ttyS0"));
        Platform::SerialLine::ResetHostState();
        // The system's own thread of port P5, as the plugin takes it.
        m_port = CSystem::getPortManager()->GetPortThread(1, false);
        ASSERT_NE(nullptr, m_port);
        m_port->Start();
        // Requests reach the port thread once it runs; the driver opens the
        // port itself.
        ASSERT_TRUE(WaitUntil([&] { return m_port->OpenPort(); }, 5000));
        m_port->ClosePort();
        m_persona.Start();
        m_driver = std::make_unique<CObserved<Driver>>(m_port);
    }
    void TearDown() override
    {
        if (m_driver)
            m_driver->Detach();
        m_driver.reset();
        m_persona.Stop();
        CSystem::destroy();
    }
    // Preferences the driver reads when it is made.
    virtual void Prepare() {}

    // Steps the driver until the condition holds (false when it did not
    // within the limit).
    bool StepUntil(const std::function<bool()>& condition, int limitMs = 5000)
    {
        return WaitUntil([&] {
            m_driver->Update();
            return condition();
        }, limitMs);
    }
    void Connect()
    {
        ASSERT_TRUE(m_driver->Start());
        ASSERT_TRUE(StepUntil([&] { return m_driver->IsConnected(); }));
    }
    Platform::SerialLine::LineRecord LineRecord()
    {
        return Platform::SerialLine::Record(m_port->GetDevicePath().toStdString());
    }

    LoggedTempRoot m_root{8};
    CTestPortClock m_clock;
    PtyPeer m_pty;
    Persona m_persona{m_pty};
    CPortThread* m_port = nullptr;
    std::unique_ptr<CObserved<Driver>> m_driver;
};

} // namespace RateTest

#endif
