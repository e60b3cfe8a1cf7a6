#include "NalvePersona.h"

#include <algorithm>

CNalvePersona::CNalvePersona(CCanHub& hub, int bus, KeyRule rule, const std::array<std::uint8_t, 8>& fingerprint,
                             std::uint8_t seed)
    : CCanGenericNode(hub, bus, CanTestName(77, 500, 135, 2), 0xE4), m_rule(std::move(rule)),
      m_fingerprint(fingerprint), m_seed(seed)
{
}

CNalvePersona::~CNalvePersona()
{
    m_hub.Detach(m_number); // off the bus before the members go
}

void CNalvePersona::Refuse(std::uint8_t service, std::uint8_t code, int times)
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    for (int i = 0; i < times; ++i)
        m_refusals[service].push_back(code);
}

void CNalvePersona::Ignore(std::uint8_t service, int times)
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    m_ignores[service] += times;
}

void CNalvePersona::CorruptTransfer(int n)
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    m_corruptTransfer = n;
}

void CNalvePersona::AnswerTwice(bool twice)
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    m_twice = twice;
}

std::vector<std::uint8_t> CNalvePersona::Services()
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    return m_services;
}

std::vector<std::vector<std::uint8_t>> CNalvePersona::TimeDates()
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    return m_timeDates;
}

std::uint32_t CNalvePersona::AnnouncedSize()
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    return m_announced;
}

int CNalvePersona::BadXorCount()
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    return m_badXor;
}

int CNalvePersona::KeyFailures()
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    return m_keyFailures;
}

int CNalvePersona::TransfersReceived()
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    return m_transfers;
}

bool CNalvePersona::FingerprintWritten()
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    return m_fingerprintWritten;
}

bool CNalvePersona::Exited()
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    return m_exited;
}

std::vector<std::uint8_t> CNalvePersona::Image(std::uint32_t low, std::uint32_t size, std::uint8_t fill)
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    std::vector<std::uint8_t> image(size, fill);
    for (const auto& [address, bytes] : m_blocks)
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::uint64_t a = std::uint64_t(address) + i;
            if (a >= low && a < std::uint64_t(low) + size)
                image[static_cast<std::size_t>(a - low)] = bytes[i];
        }
    return image;
}

std::pair<std::uint32_t, std::uint32_t> CNalvePersona::Extent()
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    std::uint32_t low = 0xFFFFFFFF;
    std::uint32_t high = 0;
    for (const auto& [address, bytes] : m_blocks) {
        if (bytes.empty())
            continue;
        low = std::min(low, address);
        high = std::max(high, static_cast<std::uint32_t>(address + bytes.size()));
    }
    return low > high ? std::make_pair(0u, 0u) : std::make_pair(low, high);
}

void CNalvePersona::OnStored(const CanPersonaMessage& message)
{
    std::lock_guard<std::mutex> guard(m_personaLock);
    m_pending.push_back(message);
}

void CNalvePersona::OnFrame(CCanHub& hub, const CanHubFrame& frame)
{
    CCanGenericNode::OnFrame(hub, frame);
    std::vector<CanPersonaMessage> pending;
    {
        std::lock_guard<std::mutex> guard(m_personaLock);
        pending.swap(m_pending);
    }
    for (const CanPersonaMessage& m : pending) {
        if (m.pgn == 0xFEE6) {
            std::lock_guard<std::mutex> guard(m_personaLock);
            m_timeDates.push_back(m.data);
            continue;
        }
        if (m.pgn != 0xDA00 || m.way != 3 || m.data.empty())
            continue;
        std::vector<std::uint8_t> answer;
        bool twice = false;
        {
            std::lock_guard<std::mutex> guard(m_personaLock);
            answer = Answer(m.data);
            twice = m_twice && !answer.empty() && answer[0] != 0x7F;
        }
        if (answer.empty())
            continue;
        SendMessage(0xDA00, m.source, answer);
        if (twice)
            SendMessage(0xDA00, m.source, answer);
    }
}

// The answer to one request (empty: none), with the persona's lock held.
std::vector<std::uint8_t> CNalvePersona::Answer(const std::vector<std::uint8_t>& r)
{
    const std::uint8_t service = r[0];
    m_services.push_back(service);
    std::vector<std::uint8_t> transfer = r;
    if (service == 0x36) {
        ++m_transfers;
        if (m_transfers == m_corruptTransfer && transfer.size() > 1)
            transfer[1] ^= 0x10;
    }
    auto ignore = m_ignores.find(service);
    if (ignore != m_ignores.end() && ignore->second > 0) {
        --ignore->second;
        return {};
    }
    auto refusal = m_refusals.find(service);
    if (refusal != m_refusals.end() && !refusal->second.empty()) {
        const std::uint8_t code = refusal->second.front();
        refusal->second.erase(refusal->second.begin());
        return {0x7F, service, code};
    }
    switch (service) {
    case 0x27:
        if (r.size() == 2 && r[1] == 0x03)
            return {0x67, 0x03, m_seed};
        if (r.size() == 3 && r[1] == 0x04) {
            if (r[2] == m_rule(m_seed))
                return {0x67, 0x04};
            ++m_keyFailures;
            return {0x7F, 0x27, 0x35};
        }
        return {0x7F, 0x27, 0x12};
    case 0x10:
        return r.size() == 2 && r[1] == 0x85 ? std::vector<std::uint8_t>{0x50, 0x85}
                                             : std::vector<std::uint8_t>{0x7F, 0x10, 0x12};
    case 0x11:
        return {0x51};
    case 0x34:
        if (r.size() != 6 || r[1] != 0x02)
            return {0x7F, 0x34, 0x13};
        m_announced = (std::uint32_t(r[2]) << 24) | (std::uint32_t(r[3]) << 16) | (std::uint32_t(r[4]) << 8) | r[5];
        return {0x74, 0x20};
    case 0x36: {
        // 36, address (4), data, XOR of address and data.
        if (transfer.size() < 6)
            return {0x7F, 0x36, 0x13};
        std::uint8_t x = 0;
        for (std::size_t i = 1; i + 1 < transfer.size(); ++i)
            x ^= transfer[i];
        if (x != transfer.back()) {
            ++m_badXor;
            return {0x7F, 0x36, 0x43};
        }
        const std::uint32_t address = (std::uint32_t(transfer[1]) << 24) | (std::uint32_t(transfer[2]) << 16)
            | (std::uint32_t(transfer[3]) << 8) | transfer[4];
        m_blocks[address].assign(transfer.begin() + 5, transfer.end() - 1);
        return {0x76};
    }
    case 0x2E:
        if (r.size() == 11 && r[1] == 0x80 && r[2] == 0x12
            && std::equal(m_fingerprint.begin(), m_fingerprint.end(), r.begin() + 3)) {
            m_fingerprintWritten = true;
            return {0x6E, 0x80, 0x12};
        }
        return {0x7F, 0x2E, 0x31};
    case 0x37:
        m_exited = true;
        return {0x77};
    default:
        return {0x7F, service, 0x11};
    }
}
