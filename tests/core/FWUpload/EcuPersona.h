#ifndef TESTS_CORE_FWUPLOAD_ECUPERSONA_H
#define TESTS_CORE_FWUPLOAD_ECUPERSONA_H

// A product-control ECU on the test hub: it answers the request for address
// claims with its NAME, the program ID with a seed, the key with a made-up
// key rule, each write request with the length it allows, the block
// transfer with clear-to-send windows (a 0-packet hold first on demand) and
// the end-of-message acknowledgement, the checksum verification and the
// completion; it keeps every byte it was sent. Faults are set beforehand.
// Runs on the hub's thread; set and read from the test's thread.

#include "CanHub.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class CEcuPersona : public ICanHubNode
{
public:
    struct Settings {
        std::uint8_t vehicleSystem = 5;
        std::uint16_t manufacturer = 15; // the product-control maker's code
        std::uint8_t function = 128;
        std::uint8_t address = 0x81;
        std::uint16_t hardwareId = 0x112;
        std::uint16_t seed = 0x4D21;
        std::function<std::uint16_t(std::uint16_t)> keyRule;
        std::uint16_t allowLength = 0;   // 0: what is asked for
        int ctsWindow = 0;               // packets per clear-to-send (0: all)
        bool holdFirst = false;          // a 0-packet clear-to-send before the first window
        bool silent = false;             // no address claim
        // DM15 faults: state answered with status, indicator, extension.
        int refuseCommand = -1;          // 6 program ID, 7 checksum, 2 write
        std::uint8_t refuseStatus = 5;
        std::uint32_t refuseIndicator = 0;
        std::uint8_t refuseExt = 6;
        bool noChecksumAnswer = false;
        bool endAckOneShort = false;
    };

    CEcuPersona(CCanHub& hub, int bus, const Settings& settings);
    ~CEcuPersona() override;

    void Claim();
    void OnFrame(CCanHub& hub, const CanHubFrame& frame) override;

    // Bytes written, from the lowest to the highest address, gaps 0xFF.
    std::vector<std::uint8_t> Image();
    int Writes();
    bool Completed();
    bool Verified();
    std::vector<std::uint16_t> WriteLengths();

private:
    void Send(std::uint8_t pf, std::uint8_t ps, const std::vector<std::uint8_t>& data);
    void Dm15(unsigned status, std::uint16_t length, std::uint32_t indicator, std::uint8_t ext, std::uint16_t seed);
    void Cts(std::uint8_t from);

    CCanHub& m_hub;
    int m_bus;
    int m_number = -1;
    std::mutex m_lock;
    Settings m_s;
    int m_securityStep = 0;
    std::uint32_t m_writeAddress = 0;
    std::uint16_t m_writeLength = 0;
    std::uint16_t m_size = 0;
    std::uint8_t m_packets = 0;
    std::uint8_t m_received = 0;
    std::uint8_t m_windowEnd = 0;
    bool m_heldOnce = false;
    std::vector<std::uint8_t> m_message;
    std::map<std::uint32_t, std::uint8_t> m_bytes;
    int m_writes = 0;
    bool m_completed = false;
    bool m_verified = false;
    std::vector<std::uint16_t> m_writeLengths;
};

#endif
