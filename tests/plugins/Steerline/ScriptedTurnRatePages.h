#ifndef TESTS_PLUGINS_STEERLINE_SCRIPTEDTURNRATEPAGES_H
#define TESTS_PLUGINS_STEERLINE_SCRIPTEDTURNRATEPAGES_H

// The scripted controller's turn-test calibration pages: page 6 (valve and
// track steering) and page 8 (pump knees), each a small state machine over
// a vehicle model. The gyro calibration and the gyro bias run for a number
// of polls, then report idle; a turn runs for a number of polls and leaves
// its measured rate behind. Page 6 reports back the centre voltage it was
// last sent; its turn rates grow as the centre moves from the vehicle's
// balance point to the side of the turn. Page 8's turn rate is zero while
// the turning side's knee is at or below the vehicle's real knee.
//
//   CScriptedSteeringPage steering; steering.Install(controller);
//   ... steering.Centre(), steering.Commands() ...

#include "ScriptedSteeringController.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace SteeringTest {

inline float FloatAt(const Bytes& b, std::size_t at)
{
    if (b.size() < at + 4)
        return 0.0f;
    const std::uint32_t bits = (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
                               (std::uint32_t(b[at + 2]) << 8) | std::uint32_t(b[at + 3]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// What both pages share: the requests seen and the countdown of a running
// gyro calibration or turn.
class CScriptedTurnPage
{
public:
    struct SRequest
    {
        int command = 0;
        float first = 0.0f;
        float second = 0.0f;
    };
    int pollsPerPhase = 2; // polls a gyro calibration or turn lasts

    std::vector<SRequest> Commands() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }
    // The commands but the page's poll, in order.
    std::vector<int> CommandCodes() const
    {
        std::vector<int> out;
        for (const SRequest& r : Commands())
            out.push_back(r.command);
        return out;
    }
    std::size_t Polls() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_polls;
    }

protected:
    mutable std::mutex m_lock;
    std::vector<SRequest> m_requests;
    std::size_t m_polls = 0;
    int m_status = 1;
    int m_left = 0; // polls until the phase ends
};

class CScriptedSteeringPage : public CScriptedTurnPage
{
public:
    float balance = 2.55f;      // the centre at which both turns match (V)
    float baseRate = 3.0f;      // deg/s of a turn at the balance
    float ratePerVolt = 20.0f;  // deg/s more on the one side per volt off the balance
    float speed = 0.6f;         // m/s
    float lowestSpeed = 0.45f, highestSpeed = 0.9f;
    float lowestRate = -2.0f, highestRate = 8.0f;

    explicit CScriptedSteeringPage(float centre = 2.5f) : m_centre(centre) {}

    void Install(CScriptedSteeringController& controller)
    {
        controller.calibrationPages.push_back(
            [this](const SSentPacket& sent, std::vector<Bytes>& answers) { return Take(sent, answers); });
    }
    float Centre() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_centre;
    }
    void SetCentre(float volts)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_centre = volts;
    }

private:
    bool Take(const SSentPacket& sent, std::vector<Bytes>& answers)
    {
        if (sent.page() != 0x06)
            return false;
        std::lock_guard<std::mutex> g(m_lock);
        const int command = sent.command();
        if (command == 6) {
            ++m_polls;
            Step();
            Bytes body{0x4A, 0x06, 0x06, static_cast<std::uint8_t>(m_status)};
            for (float v : {speed, 0.0f, m_right, m_leftRate, 0.0f, 0.0f, m_centre})
                CScriptedSteeringController::PutFloatBE(body, v);
            answers.push_back(body);
            return true;
        }
        if (command == 11) {
            Bytes body{0x4A, 0x06, 0x0B};
            for (float v : {lowestSpeed, highestSpeed, lowestRate, highestRate})
                CScriptedSteeringController::PutFloatBE(body, v);
            answers.push_back(body);
            return true;
        }
        SRequest r;
        r.command = command;
        r.first = FloatAt(sent.bytes, 5);
        m_requests.push_back(r);
        switch (command) {
        case 2:
            m_centre = r.first;
            break;
        case 7:
            m_status = 4;
            m_left = pollsPerPhase;
            break;
        case 4:
        case 5:
            m_status = command == 4 ? 2 : 3;
            m_turn = command;
            m_left = pollsPerPhase;
            break;
        default:
            break;
        }
        return true;
    }
    // One poll of the running phase: its status shows for pollsPerPhase
    // polls, a turn's rates from its first.
    void Step()
    {
        if (m_status == 2 || m_status == 3) {
            const float off = (balance - m_centre) * ratePerVolt;
            if (m_turn == 4)
                m_right = baseRate + off;
            else
                m_leftRate = -(baseRate - off);
        }
        if (m_status != 1 && m_left-- <= 0)
            m_status = 1;
    }

    float m_centre;
    float m_right = 0.0f;
    float m_leftRate = 0.0f;
    int m_turn = 0;
};

class CScriptedKneesPage : public CScriptedTurnPage
{
public:
    float rightKnee = 31.0f, leftKnee = 29.0f; // the vehicle's real knees
    float ratePerKnee = 0.5f;                  // deg/s per unit above the knee

    void Install(CScriptedSteeringController& controller)
    {
        controller.calibrationPages.push_back(
            [this](const SSentPacket& sent, std::vector<Bytes>& answers) { return Take(sent, answers); });
    }
    // The knees last sent (right, left).
    std::pair<float, float> Knees() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return {m_right, m_leftKnee};
    }

private:
    bool Take(const SSentPacket& sent, std::vector<Bytes>& answers)
    {
        if (sent.page() != 0x08)
            return false;
        std::lock_guard<std::mutex> g(m_lock);
        const int command = sent.command();
        if (command == 13) {
            ++m_polls;
            if (m_status == 2 && m_left-- <= 0)
                m_status = 1;
            float rate = 0.0f;
            if (m_turn == 14)
                rate = m_right > rightKnee ? (m_right - rightKnee) * ratePerKnee : 0.0f;
            else if (m_turn == 15)
                rate = m_leftKnee > leftKnee ? -(m_leftKnee - leftKnee) * ratePerKnee : 0.0f;
            Bytes body{0x4A, 0x08, 0x0D, static_cast<std::uint8_t>(m_status)};
            for (float v : {0.0f, rate, 0.0f})
                CScriptedSteeringController::PutFloatBE(body, v);
            answers.push_back(body);
            return true;
        }
        SRequest r;
        r.command = command;
        // On the wire the left knee comes first.
        r.second = FloatAt(sent.bytes, 5);
        r.first = FloatAt(sent.bytes, 9);
        m_requests.push_back(r);
        switch (command) {
        case 12:
            m_right = r.first;
            m_leftKnee = r.second;
            break;
        case 11:
            m_status = 2;
            m_left = pollsPerPhase;
            break;
        case 14:
        case 15:
            // A second press of the same side stops the turn; a running
            // turn reports status 3.
            m_turn = m_turn == command ? 0 : command;
            m_status = m_turn ? 3 : 1;
            break;
        default:
            break;
        }
        return true;
    }

    float m_right = 0.0f;
    float m_leftKnee = 0.0f;
    int m_turn = 0;
};

} // namespace SteeringTest

#endif
