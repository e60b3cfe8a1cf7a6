/*
 * Packs a process-data message into its 8 wire bytes and unpacks it again; the resend bookkeeping
 * stays off the wire, so a decoded message starts with its defaults.
 */
#include "plugins/PDControl/ProcessData.h"

void SProcessDataMessage::Encode(std::uint8_t data[8]) const
{
    data[0] = static_cast<std::uint8_t>((m_command & 0x0F) | ((m_subElement & 0x0F) << 4));
    data[1] = static_cast<std::uint8_t>(((m_subElement >> 4) & 0x0F) | ((m_element << 4) & 0xF0));
    data[2] = static_cast<std::uint8_t>(m_ddi & 0xFF);
    data[3] = static_cast<std::uint8_t>((m_ddi >> 8) & 0xFF);
    for (int i = 0; i < 4; ++i)
        data[4 + i] = static_cast<std::uint8_t>((m_value >> (8 * i)) & 0xFF);
}

SProcessDataMessage SProcessDataMessage::Decode(const std::uint8_t data[8])
{
    SProcessDataMessage m;
    m.m_command = data[0] & 0x0F;
    m.m_element = data[1] >> 4;
    // Sub-element 0x35 of element 2 with command 3 travels as 0x53, 0x23; the mask drops the
    // element kind shifted above bit 7.
    m.m_subElement = ((data[1] << 4) & 0xFF) | (data[0] >> 4);
    m.m_ddi = data[2] | (data[3] << 8);
    m.m_value = static_cast<std::uint32_t>(data[4]) | (static_cast<std::uint32_t>(data[5]) << 8)
                | (static_cast<std::uint32_t>(data[6]) << 16) | (static_cast<std::uint32_t>(data[7]) << 24);
    return m;
}
