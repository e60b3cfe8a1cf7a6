#include "EcuPersona.h"

#include <algorithm>

CEcuPersona::CEcuPersona(CCanHub& hub, int bus, const Settings& settings) : m_hub(hub), m_bus(bus), m_s(settings)
{
    m_number = m_hub.Attach(bus, this);
}

CEcuPersona::~CEcuPersona()
{
    m_hub.Detach(m_number);
}

void CEcuPersona::Send(std::uint8_t pf, std::uint8_t ps, const std::vector<std::uint8_t>& data)
{
    CanHubFrame f;
    f.bus = m_bus;
    f.id = (6u << 26) | (static_cast<std::uint32_t>(pf) << 16) | (static_cast<std::uint32_t>(ps) << 8) | m_s.address;
    f.length = static_cast<std::uint8_t>(std::min<std::size_t>(data.size(), 8));
    std::copy(data.begin(), data.begin() + f.length, f.data);
    f.origin = m_number;
    m_hub.Send(f);
}

void CEcuPersona::Claim()
{
    std::uint64_t name = 0x4321;
    name |= static_cast<std::uint64_t>(m_s.manufacturer & 0x7FF) << 21;
    name |= static_cast<std::uint64_t>(m_s.function) << 40;
    name |= static_cast<std::uint64_t>(m_s.vehicleSystem & 0x7F) << 49;
    std::vector<std::uint8_t> d(8);
    for (int i = 0; i < 8; ++i)
        d[i] = static_cast<std::uint8_t>(name >> (8 * i));
    Send(0xEE, 0xFF, d);
}

void CEcuPersona::Dm15(unsigned status, std::uint16_t length, std::uint32_t indicator, std::uint8_t ext,
                       std::uint16_t seed)
{
    Send(0xD8, 0xFA,
         {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(((length >> 8) << 5) | (status << 1)),
          static_cast<std::uint8_t>(indicator), static_cast<std::uint8_t>(indicator >> 8),
          static_cast<std::uint8_t>(indicator >> 16), ext, static_cast<std::uint8_t>(seed),
          static_cast<std::uint8_t>(seed >> 8)});
}

void CEcuPersona::Cts(std::uint8_t from)
{
    const int left = m_packets - from + 1;
    const int n = m_s.ctsWindow > 0 ? std::min(m_s.ctsWindow, left) : left;
    m_windowEnd = static_cast<std::uint8_t>(from + n - 1);
    Send(0xEC, 0xFA, {0x11, static_cast<std::uint8_t>(n), from, 0xFF, 0xFF, 0x00, 0xD7, 0x00});
}

void CEcuPersona::OnFrame(CCanHub&, const CanHubFrame& frame)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const std::uint8_t pf = static_cast<std::uint8_t>(frame.id >> 16);
    const std::uint8_t ps = static_cast<std::uint8_t>(frame.id >> 8);
    const std::uint8_t* d = frame.data;
    if (pf == 0xEA && (ps == 0xFF || ps == m_s.address) && frame.length >= 3 && d[0] == 0 && d[1] == 0xEE &&
        d[2] == 0) {
        if (!m_s.silent)
            Claim();
        return;
    }
    if (ps != m_s.address || frame.Source() != 0xFA || frame.length != 8)
        return;
    if (pf == 0xD9) {
        const std::uint16_t length = static_cast<std::uint16_t>(((d[1] >> 5) & 7) * 256 + d[0]);
        const int command = (d[1] >> 1) & 7;
        const std::uint32_t address = d[2] | (d[3] << 8) | (d[4] << 16) | (static_cast<std::uint32_t>(d[5]) << 24);
        const std::uint16_t key = static_cast<std::uint16_t>(d[6] | (d[7] << 8));
        if (command == m_s.refuseCommand && !(command == 6 && m_securityStep == 1)) {
            Dm15(m_s.refuseStatus, 0, m_s.refuseIndicator, m_s.refuseExt, 0xFFFF);
            return;
        }
        if (command == 6) {
            if (m_securityStep == 0) {
                m_securityStep = 1;
                if (key == m_s.hardwareId)
                    Dm15(0, 0, 0, 0xFF, m_s.seed);
                else
                    Dm15(5, 0, 0x1002, 6, 0xFFFF);
            } else {
                const bool good = m_s.keyRule && m_s.keyRule(m_s.seed) == key;
                Dm15(good ? 4 : 5, 0, good ? 0 : 0x1003, good ? 0xFF : 6, 0xFFFF);
            }
        } else if (command == 2) {
            m_writeAddress = address;
            m_writeLength = m_s.allowLength ? std::min(m_s.allowLength, length) : length;
            m_writeLengths.push_back(length);
            Dm15(0, m_writeLength, 0, 0xFF, 0xFFFF);
        } else if (command == 7) {
            if (!m_s.noChecksumAnswer) {
                m_verified = true;
                Dm15(4, 0, 0, 0xFF, 0xFFFF);
            }
        } else if (command == 4) {
            m_completed = true;
        }
        return;
    }
    if (pf == 0xEC && d[0] == 0x10) {
        m_size = static_cast<std::uint16_t>(d[1] | (d[2] << 8));
        m_packets = d[3];
        m_received = 0;
        m_message.assign(m_size, 0);
        if (m_s.holdFirst && !m_heldOnce) {
            m_heldOnce = true;
            Send(0xEC, 0xFA, {0x11, 0, 1, 0xFF, 0xFF, 0x00, 0xD7, 0x00});
        }
        Cts(1);
        return;
    }
    if (pf == 0xEB) {
        const int n = d[0];
        if (n < 1 || n > m_packets)
            return;
        for (int i = 0; i < 7; ++i) {
            const int k = 7 * (n - 1) + i;
            if (k < m_size)
                m_message[k] = d[1 + i];
        }
        m_received = static_cast<std::uint8_t>(n);
        if (n == m_packets) {
            // Byte 0 of the DM16 message is the 0xFF lead; the rest is data.
            for (int k = 1; k < m_size && k - 1 < m_writeLength; ++k)
                m_bytes[m_writeAddress + k - 1] = m_message[k];
            ++m_writes;
            const std::uint16_t size = m_s.endAckOneShort ? static_cast<std::uint16_t>(m_size - 1) : m_size;
            Send(0xEC, 0xFA, {0x13, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8), m_packets,
                              0xFF, 0x00, 0xD7, 0x00});
            Dm15(4, 0, 0, 0xFF, 0xFFFF);
        } else if (n == m_windowEnd) {
            Cts(static_cast<std::uint8_t>(n + 1));
        }
    }
}

std::vector<std::uint8_t> CEcuPersona::Image()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bytes.empty())
        return {};
    const std::uint32_t low = m_bytes.begin()->first;
    const std::uint32_t high = m_bytes.rbegin()->first;
    std::vector<std::uint8_t> v(high - low + 1, 0xFF);
    for (const auto& [a, b] : m_bytes)
        v[a - low] = b;
    return v;
}

int CEcuPersona::Writes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writes;
}

bool CEcuPersona::Completed()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_completed;
}

bool CEcuPersona::Verified()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_verified;
}

std::vector<std::uint16_t> CEcuPersona::WriteLengths()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writeLengths;
}
