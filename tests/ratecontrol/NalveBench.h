#ifndef TESTS_PLUGINS_VRCONTROL_NALVEBENCH_H
#define TESTS_PLUGINS_VRCONTROL_NALVEBENCH_H

// A Swiftarm driver against a controller persona on the CAN test hub,
// stepped on the fake CAN clock (which is also the driver's clock).

#include "../libs/can/CanTestBench.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Operations/Implement.h"
#include "ratecontrol/VRNalve.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace NalveBytes {

inline std::vector<std::uint8_t> V(std::initializer_list<int> bytes)
{
    std::vector<std::uint8_t> out;
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

template <std::size_t N> inline std::vector<std::uint8_t> V(const std::array<std::uint8_t, N>& a)
{
    return std::vector<std::uint8_t>(a.begin(), a.end());
}

} // namespace NalveBytes

class NalveBench : public CanBench
{
protected:
    void SetUp() override
    {
        CanBench::SetUp();
        ClaimBoth();
        implement.setSectionCount(4);
        for (int i = 0; i < 4; ++i)
            implement.setSectionWidth(i, 3.0);
        persona = std::make_unique<CCanGenericNode>(*hub, 1, CanTestName(54, 77, 140), NalveProtocol::kAddress);
        driver = std::make_unique<CVRNalve>(nullptr, &implement);
        driver->SetDeviceFinder([this] { return manager->FindDevice(NalveProtocol::kAddress); }, [this] { ++claimRequests; });
        driver->SetPublisher([this](const std::shared_ptr<SThreadedMessage>& m) {
            std::lock_guard<std::mutex> g(lock);
            published.push_back(m);
        });
    }
    void TearDown() override
    {
        driver.reset();
        persona.reset();
        CanBench::TearDown();
    }
    // Steps the fixture's driver, or the one given.
    void Tick(int ms = 10, CVRNalve* other = nullptr)
    {
        Step(ms);
        (other ? other : driver.get())->Update();
        hub->Settle();
    }
    // Claims the persona and steps d through its connection.
    bool ConnectDriver(CVRNalve& d)
    {
        persona->Claim();
        bool sent = false;
        for (int t = 0; t < 5000 && !d.IsConnected(); t += 10) {
            if (!sent && d.GetCommsState() >= 3) {
                Broadcast(NalveProtocol::kRateSwitchPgn, NalveBytes::V({0x00}));
                sent = true;
            }
            Tick(10, &d);
        }
        return d.IsConnected();
    }
    bool TickUntil(const std::function<bool()>& done, int limitMs)
    {
        for (int t = 0; t <= limitMs; t += 10) {
            if (done())
                return true;
            Tick();
        }
        return done();
    }
    // The controller's broadcast.
    void Broadcast(int pgn, const std::vector<std::uint8_t>& data) { persona->SendMessage(pgn, 255, data); }
    std::vector<std::vector<std::uint8_t>> Commands(int code)
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : persona->Received()) {
            if (m.pgn == NalveProtocol::kCommandPgn && m.data.size() == 8 && m.data[0] == 1 && m.data[1] == code)
                out.push_back(m.data);
        }
        return out;
    }
    std::vector<int> Events(int type)
    {
        std::lock_guard<std::mutex> g(lock);
        std::vector<int> out;
        for (const auto& m : published) {
            if (m->m_Type == type)
                out.push_back(m->m_SubType);
        }
        return out;
    }
    void Connect()
    {
        persona->Claim();
        ASSERT_TRUE(TickUntil([this] { return driver->GetCommsState() >= 3; }, 5000));
        Broadcast(NalveProtocol::kRateSwitchPgn, NalveBytes::V({0x00}));
        ASSERT_TRUE(TickUntil([this] { return driver->IsConnected(); }, 2000));
    }

    CImplement implement;
    std::unique_ptr<CCanGenericNode> persona;
    std::unique_ptr<CVRNalve> driver;
    int claimRequests = 0;
    std::mutex lock;
    std::vector<std::shared_ptr<SThreadedMessage>> published;
};

#endif
