#ifndef TESTS_CORE_FWUPLOAD_NALVEPERSONA_H
#define TESTS_CORE_FWUPLOAD_NALVEPERSONA_H

// A boom controller on the test hub at 0xE4: it answers every diagnostic
// service of a firmware upload (seed and key with a made-up key rule,
// programming session, reset, request download, transfer data, the
// fingerprint write, transfer exit), checks each block's XOR (asking for a
// bad one again with 7F 36 43), keeps the image it was sent, and on demand
// answers a service negatively or not at all.
//
// It runs on the hub's thread; a test sets and reads it from its own.

#include "CanPersonas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class CNalvePersona : public CCanGenericNode
{
public:
    using KeyRule = std::function<std::uint8_t(std::uint8_t)>;

    CNalvePersona(CCanHub& hub, int bus, KeyRule rule, const std::array<std::uint8_t, 8>& fingerprint,
                  std::uint8_t seed);
    ~CNalvePersona() override;

    // The next times requests of service answer 7F service code.
    void Refuse(std::uint8_t service, std::uint8_t code, int times = 1);
    // The next times requests of service get no answer.
    void Ignore(std::uint8_t service, int times = 1);
    // The transfer-data request number n (from 1) arrives with a flipped bit.
    void CorruptTransfer(int n);
    // Each positive answer goes twice.
    void AnswerTwice(bool twice);

    // Service identifiers of the requests received, in order.
    std::vector<std::uint8_t> Services();
    // Bytes of each Time/Date group received.
    std::vector<std::vector<std::uint8_t>> TimeDates();
    std::uint32_t AnnouncedSize();
    int BadXorCount();
    int KeyFailures();
    int TransfersReceived();
    bool FingerprintWritten();
    bool Exited();
    // The image sent: bytes from low to low + size - 1, gaps filled.
    std::vector<std::uint8_t> Image(std::uint32_t low, std::uint32_t size, std::uint8_t fill = 0xFF);
    // Lowest and one past the highest address written (0, 0 when none).
    std::pair<std::uint32_t, std::uint32_t> Extent();

    void OnFrame(CCanHub& hub, const CanHubFrame& frame) override;

protected:
    void OnStored(const CanPersonaMessage& message) override;

private:
    std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& request);

    std::mutex m_personaLock;
    KeyRule m_rule;
    std::array<std::uint8_t, 8> m_fingerprint;
    std::uint8_t m_seed;
    std::vector<CanPersonaMessage> m_pending; // stored, not yet answered
    std::map<std::uint8_t, std::vector<std::uint8_t>> m_refusals; // service: codes to answer
    std::map<std::uint8_t, int> m_ignores;
    int m_corruptTransfer = 0;
    bool m_twice = false;
    std::vector<std::uint8_t> m_services;
    std::vector<std::vector<std::uint8_t>> m_timeDates;
    std::uint32_t m_announced = 0;
    int m_badXor = 0;
    int m_keyFailures = 0;
    int m_transfers = 0;
    bool m_fingerprintWritten = false;
    bool m_exited = false;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_blocks; // by address; a resend replaces
};

#endif
