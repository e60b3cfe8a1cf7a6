#ifndef TESTS_PLUGINS_STEERLINE_SCRIPTEDSENSORWIZARDPAGES_H
#define TESTS_PLUGINS_STEERLINE_SCRIPTEDSENSORWIZARDPAGES_H

// Calibration pages of the scripted controller for the steering sensor and
// manual override bias wizards, each a small state machine:
// - page 11 (steering angle): command 0 answers the sensor voltage and the
//   scaled angle; command 1 with a point code accepts it, or refuses it
//   while `refusals` is above 0 (each refusal counts one down); the codes
//   taken are kept in order.
// - page 10 (manual override bias): command 4 answers the biases and the
//   state; start (0) moves the state to 0, measure (2) to 2, and after
//   `measureReads` answers the measurement ends with state 1 and the new
//   bias; keep (3) makes the new bias the current one; every command is
//   kept in order.

#include "ScriptedSteeringController.h"

#include <memory>
#include <vector>

namespace SteeringTest {

struct SSteeringAnglePage
{
    float volts = 2.5f, degrees = -1.5f;
    int refusals = 0;
    std::vector<int> codes; // every code asked, accepted or not

    bool operator()(const SSentPacket& request, std::vector<Bytes>& answers)
    {
        if (request.page() != 0x0B)
            return false;
        Bytes body{0x4A, 0x0B, request.command()};
        if (request.command() == 0) {
            CScriptedSteeringController::PutFloatBE(body, volts);
            CScriptedSteeringController::PutFloatBE(body, degrees);
        } else if (request.command() == 1 && request.bytes.size() > 5) {
            codes.push_back(request.bytes[5]);
            const bool refuse = refusals > 0;
            if (refuse)
                --refusals;
            body.push_back(refuse ? 0 : 1);
            if (!refuse && request.bytes[5] == 3)
                degrees = 0.3f; // the calibration computed
        } else {
            return true;
        }
        answers.push_back(body);
        return true;
    }
};

struct SBiasPage
{
    int state = 1;
    float current = 0.5f, measured = 0.75f, shown = 0.0f;
    int measureReads = 2;
    std::vector<int> commands;

    bool operator()(const SSentPacket& request, std::vector<Bytes>& answers)
    {
        if (request.page() != 0x0A)
            return false;
        const int command = request.command();
        if (command != 4) {
            commands.push_back(command);
            if (command == 0)
                state = 0;
            else if (command == 2)
                state = 2, m_reads = 0;
            else if (command == 3)
                current = shown;
            return true;
        }
        if (state == 2 && ++m_reads > measureReads) {
            state = 1;
            shown = measured;
        }
        Bytes body{0x4A, 0x0A, 0x04};
        CScriptedSteeringController::PutFloatBE(body, current);
        CScriptedSteeringController::PutFloatBE(body, shown);
        CScriptedSteeringController::PutU32BE(body, static_cast<std::uint32_t>(state));
        answers.push_back(body);
        return true;
    }

private:
    int m_reads = 0;
};

// Hands the controller a page that the test keeps and inspects.
template <class Page>
std::shared_ptr<Page> AddPage(CScriptedSteeringController& c)
{
    auto page = std::make_shared<Page>();
    c.calibrationPages.push_back([page](const SSentPacket& r, std::vector<Bytes>& a) { return (*page)(r, a); });
    return page;
}

} // namespace SteeringTest

#endif
