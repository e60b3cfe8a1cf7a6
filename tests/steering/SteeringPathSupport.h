#ifndef TESTS_PLUGINS_STEERLINE_STEERINGPATHSUPPORT_H
#define TESTS_PLUGINS_STEERLINE_STEERINGPATHSUPPORT_H

// A ready steering controller for the path and field-computer tests: the
// setup sequence is off, a field is open, the scripted controller answers
// heartbeats with system state 2 and stamps the path packets it reads with
// the test clock. Records reach the manager as the bus would hand them over.

#include "SteeringTestSupport.h"

#include "core/Guidance/SwathRecords.h"
#include "libs/records/SteeringPacket.h"

#include "../libs/records/SwathRecordBuilders.h"

namespace SteeringTest {

class SteeringPathFixture : public SteeringManagerFixture
{
protected:
    CWiredManager& Ready(int purpose = eSteeringPurposeVehicle)
    {
        m_manager.reset(); // the old manager lets go of the controller first
        m_controller.systemState = 2;
        m_controller.answerHeartbeats = true;
        m_controller.ackPath = true;
        m_controller.answerEngage = true;
        m_controller.dropEvery = 0;
        m_controller.nackSections = 0;
        m_controller.missyncSections = 0;
        m_controller.clock = [this] { return static_cast<long long>(m_clock.NowMs()); };
        CWiredManager& m = Make(purpose);
        m.SetInitialisationEnabled(false);
        m.SetFieldOpen(true);
        m.SetControllerVersion(2.6f);
        EXPECT_TRUE(TasksUntil([&] { return m.ControlState() == 2; }, 20)) << "the controller reports ready";
        m_controller.ClearSent();
        m_controller.ClearPathSends();
        return m;
    }
    void Give(const SSwathBySwathInit& s)
    {
        m_manager->OnSbySData(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathBySwathInit>(s)));
    }
    void Give(const SSwathSectionDefinition& s)
    {
        m_manager->OnSbySData(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathSectionDefinition>(s)));
    }
    void Give(const SPivotPatternDefinition& s)
    {
        m_manager->OnSbySData(std::make_shared<SSbySDataMessage>(std::make_shared<const SPivotPatternDefinition>(s)));
    }
    // A controller packet on page 1, read by the manager in the next task.
    void FromController(std::uint8_t command, const Bytes& data)
    {
        m_controller.SendPacket(CScriptedSteeringController::FieldComputerPacket(command, data));
        Tasks(1);
    }
    std::size_t Engages(std::uint8_t on) const
    {
        std::size_t count = 0;
        for (const Bytes& b : m_controller.FieldComputerSends(0x0B))
            if (b.size() == 11 && b[5] == on)
                ++count;
        return count;
    }
};

} // namespace SteeringTest

#endif
