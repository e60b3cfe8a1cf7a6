#ifndef TESTS_PLUGINS_GDCONTROL_VALVEPERSONA_H
#define TESTS_PLUGINS_GDCONTROL_VALVEPERSONA_H

// A levelling valve module on the CAN test hub: answers the type query with
// its model's code, acknowledges set-up commands, keeps the valve commands
// it was sent and sends feedback when told. With no type code and no
// acknowledgements it is a module that never answers.

#include "CanPersonas.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CValvePersona : public CCanGenericNode
{
public:
    // Type reply codes of the three models.
    static constexpr int kRX655 = 0x35;
    static constexpr int kRX650 = 0x18;
    static constexpr int kRX660 = 0x1D;

    struct Settings {
        int typeCode = kRX650; // < 0: no reply
        bool acknowledge = true;
        // Parameter 15 answered with its own echo, else like parameter 14.
        bool echoParameter15 = true;
    };
    struct Command {
        int valve;
        int magnitude;
        int code; // direction code (low nibble of byte 2)
        int upper; // high nibble of byte 2
        std::uint32_t id;
    };

    CValvePersona(CCanHub& hub, int bus, std::uint8_t address, Settings settings, std::uint32_t function = 129,
                  std::uint32_t identity = 4711)
        : CCanGenericNode(hub, bus, CanTestName(identity, 77, function), address), m_settings(settings)
    {
    }
    ~CValvePersona() override { m_hub.Detach(m_number); }

    void OnFrame(CCanHub& hub, const CanHubFrame& frame) override
    {
        CCanGenericNode::OnFrame(hub, frame);
        if (frame.Source() == Address())
            return;
        const int pgn = static_cast<int>(frame.Pgn());
        const std::uint8_t* d = frame.data;
        if (pgn == 0xFFCA && frame.length >= 1 && d[0] == 34) {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_typeQueries;
            if (m_settings.typeCode >= 0)
                Frame(0xFFCA, 255, {34, static_cast<std::uint8_t>(m_settings.typeCode), 255, 255, 255, 255, 255, 255});
        } else if (pgn == 0xEF00 && frame.Destination() == Address() && frame.length >= 4 && d[0] == 210) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_setup.push_back({d[0], d[1], d[2], d[3]});
            if (m_settings.acknowledge) {
                const std::uint8_t parameter = (d[1] == 15 && !m_settings.echoParameter15) ? 14 : d[1];
                Frame(0xEF00, frame.Source(), {210, parameter, 0, 0, 255, 255, 255, 255});
            }
        } else if (pgn >= 0xFE31 && pgn <= 0xFE33 && frame.length >= 3) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_commands.push_back({pgn - 0xFE31, d[0], d[2] & 0x0F, d[2] >> 4, frame.id});
        }
    }

    void SendFeedback(std::uint8_t a, std::uint8_t b) { Frame(0xFE21, 255, {a, b, 255, 255, 255, 255, 255, 255}); }

    std::vector<std::vector<std::uint8_t>> Setup()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_setup;
    }
    std::vector<Command> Commands()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }
    // The newest command of a valve channel; false when none came.
    bool LastCommand(int valve, Command& out)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (std::size_t i = m_commands.size(); i-- > 0;)
            if (m_commands[i].valve == valve) {
                out = m_commands[i];
                return true;
            }
        return false;
    }
    int TypeQueries()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_typeQueries;
    }

private:
    std::mutex m_lock;
    Settings m_settings;
    std::vector<std::vector<std::uint8_t>> m_setup;
    std::vector<Command> m_commands;
    int m_typeQueries = 0;
};

#endif
