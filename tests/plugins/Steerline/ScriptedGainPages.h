#ifndef TESTS_PLUGINS_STEERLINE_SCRIPTEDGAINPAGES_H
#define TESTS_PLUGINS_STEERLINE_SCRIPTEDGAINPAGES_H

// The scripted controller's steering gain page (0x0C) and pump response
// page (0x07), as state machines for CScriptedSteeringController's
// calibrationPages. A turn or response test starts with status 2 and its
// progress rises poll by poll until it ends with status 1 and results that
// follow from the gains under test:
//   gain page:  slew time 1000 + 10 x gain ms, overshoot gain / 10 %
//   pump page:  rise time 100 + 5 x gain ms, overshoot gain / 4 % per pump
// Every command the pages took is kept, in order.
//
//   CScriptedGainPages pages;
//   pages.Install(controller);

#include "ScriptedSteeringController.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace SteeringTest {

class CScriptedGainPages
{
public:
    static constexpr std::uint8_t kGainPage = 0x0C;
    static constexpr std::uint8_t kPumpPage = 0x07;
    // Polls a test lasts (each poll adds total / pollsPerTest of progress).
    int pollsPerTest = 4;
    float progressTotal = 100.0f;

    void Install(CScriptedSteeringController& controller)
    {
        controller.calibrationPages.push_back(
            [this](const SSentPacket& request, std::vector<Bytes>& answers) { return Answer(request, answers); });
    }

    struct SCommand
    {
        int page;
        int command;
        float first;
        float second;
    };
    std::vector<SCommand> Commands() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_commands;
    }
    // Commands other than the polls, by page.
    std::vector<int> CodesOf(int page) const
    {
        std::vector<int> out;
        for (const SCommand& c : Commands())
            if (c.page == page && !IsPoll(c.page, c.command))
                out.push_back(c.command);
        return out;
    }
    // The statuses the pages answered, in order, without repeats.
    std::vector<int> StatusesOf(int page) const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return page == kGainPage ? m_gainStatuses : m_pumpStatuses;
    }
    float TestGain() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_testGain;
    }

    // When the last turn and the last response test ended (status back to 1).
    typedef std::chrono::steady_clock::time_point TTime;
    TTime GainEndedAt() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_gainEndedAt;
    }
    TTime PumpEndedAt() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_pumpEndedAt;
    }

    static float SlewTimeOf(float gain) { return 1000.0f + 10.0f * gain; }
    static float GainOvershootOf(float gain) { return gain / 10.0f; }
    static std::int32_t RiseTimeOf(float gain) { return 100 + static_cast<std::int32_t>(5.0f * gain); }
    static float PumpOvershootOf(float gain) { return gain / 4.0f; }

private:
    static bool IsPoll(int page, int command)
    {
        return (page == kGainPage && (command == 0 || command == 8)) || (page == kPumpPage && command == 5);
    }
    static float FloatAt(const Bytes& p, std::size_t at)
    {
        if (p.size() < at + 4 + 5)
            return 0.0f;
        const std::uint32_t bits = std::uint32_t(p[at]) << 24 | std::uint32_t(p[at + 1]) << 16 |
                                   std::uint32_t(p[at + 2]) << 8 | std::uint32_t(p[at + 3]);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    static void Note(std::vector<int>& statuses, int status)
    {
        if (statuses.empty() || statuses.back() != status)
            statuses.push_back(status);
    }

    bool Answer(const SSentPacket& request, std::vector<Bytes>& answers)
    {
        const int page = request.page(), command = request.command();
        if (page != kGainPage && page != kPumpPage)
            return false;
        std::lock_guard<std::mutex> g(m_lock);
        m_commands.push_back({page, command, FloatAt(request.bytes, 5), FloatAt(request.bytes, 9)});
        if (page == kGainPage)
            GainPage(command, request, answers);
        else
            PumpPage(command, request, answers);
        return true;
    }

    void GainPage(int command, const SSentPacket& request, std::vector<Bytes>& answers)
    {
        switch (command) {
        case 0: { // the page's values
            Bytes body{0x4A, kGainPage, 0x00};
            const float values[7] = {m_testGain, 0.0f, 0.0f, progressTotal, m_gainDone, m_slew, m_gainOvershoot};
            for (float v : values)
                CScriptedSteeringController::PutFloatBE(body, v);
            answers.push_back(body);
            return;
        }
        case 8: // the status, then the running turn moves on
            answers.push_back(Bytes{0x4A, kGainPage, 0x08, static_cast<std::uint8_t>(m_gainStatus)});
            Note(m_gainStatuses, m_gainStatus);
            if (m_gainStatus == 2) {
                m_gainDone += progressTotal / static_cast<float>(pollsPerTest);
                if (m_gainDone >= progressTotal) {
                    m_gainStatus = 1;
                    m_gainEndedAt = std::chrono::steady_clock::now();
                    m_slew = SlewTimeOf(m_testGain);
                    m_gainOvershoot = GainOvershootOf(m_testGain);
                }
            }
            return;
        case 5: // left turn
        case 6: // right turn
            m_gainStatus = 2;
            m_gainDone = 0.0f;
            return;
        case 9: // the test gain
            m_testGain = FloatAt(request.bytes, 5);
            return;
        default: // start and end of the calibration
            return;
        }
    }

    void PumpPage(int command, const SSentPacket& request, std::vector<Bytes>& answers)
    {
        switch (command) {
        case 5: {
            Bytes body{0x4A, kPumpPage, 0x05, static_cast<std::uint8_t>(m_pumpStatus)};
            for (int side = 0; side < 2; ++side) {
                CScriptedSteeringController::PutU32BE(body, static_cast<std::uint32_t>(m_rise[side]));
                CScriptedSteeringController::PutFloatBE(body, m_pumpOvershoot[side]);
                CScriptedSteeringController::PutFloatBE(body, 0.0f);
            }
            answers.push_back(body);
            Note(m_pumpStatuses, m_pumpStatus);
            if (m_pumpStatus == 2 && ++m_pumpPolls >= pollsPerTest) {
                m_pumpStatus = 1;
                m_pumpEndedAt = std::chrono::steady_clock::now();
                for (int side = 0; side < 2; ++side) {
                    m_rise[side] = RiseTimeOf(m_pumpGains[side]);
                    m_pumpOvershoot[side] = PumpOvershootOf(m_pumpGains[side]);
                }
            }
            return;
        }
        case 2: // right, then left gain
            m_pumpGains[0] = FloatAt(request.bytes, 5);
            m_pumpGains[1] = FloatAt(request.bytes, 9);
            return;
        case 4: // run the response test
            m_pumpStatus = 2;
            m_pumpPolls = 0;
            return;
        default: // start and end of the calibration
            return;
        }
    }

    mutable std::mutex m_lock;
    std::vector<SCommand> m_commands;
    TTime m_gainEndedAt, m_pumpEndedAt;
    int m_gainStatus = 1;
    float m_testGain = 0.0f, m_gainDone = 0.0f, m_slew = 0.0f, m_gainOvershoot = 0.0f;
    std::vector<int> m_gainStatuses, m_pumpStatuses;
    int m_pumpStatus = 1;
    int m_pumpPolls = 0;
    float m_pumpGains[2] = {0.0f, 0.0f};
    std::int32_t m_rise[2] = {0, 0};
    float m_pumpOvershoot[2] = {0.0f, 0.0f};
};

} // namespace SteeringTest

#endif
