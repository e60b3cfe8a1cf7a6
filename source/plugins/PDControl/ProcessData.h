#ifndef PLUGINS_PDCONTROL_PROCESSDATA_H
#define PLUGINS_PDCONTROL_PROCESSDATA_H

// One ISO 11783-10 process-data message as the product-control manager
// exchanges it with the working-set master, with its resend bookkeeping.
//
// Wire layout (8 bytes): byte 0 command (bits 0-3) and the low nibble of the
// sub-element (bits 4-7); byte 1 the high nibble of the sub-element (bits
// 0-3) and the element kind (bits 4-7); bytes 2-3 the DDI and 4-7 the value,
// little-endian.

#include <cstdint>

struct SProcessDataMessage
{
    enum ECommand { eRequestValue = 2, eValue = 3, eTimeInterval = 4, eChangeThreshold = 8,
                    eAcknowledge = 13, eHeartbeat = 14 };
    // Element kinds.
    enum EElement { eSystemElement = 0, eMaterialElement = 1, eChannelElement = 2, eRowElement = 3,
                    eModuleElement = 4, eHopperElement = 5, eAccessoryElement = 6, eRpmElement = 7,
                    ePressureElement = 8, eDrySectionElement = 10, eWetSectionElement = 12,
                    eLiquidPressureElement = 13 };

    SProcessDataMessage() = default;
    SProcessDataMessage(int command, int element, int subElement, int ddi, std::uint32_t value)
        : m_command(command), m_element(element), m_subElement(subElement), m_ddi(ddi), m_value(value)
    {
    }

    void Encode(std::uint8_t data[8]) const;
    // Reads 8 bytes back (a shorter buffer is the caller's to refuse).
    static SProcessDataMessage Decode(const std::uint8_t data[8]);

    // Same command, element, sub-element and DDI.
    bool SameTarget(const SProcessDataMessage& other) const
    {
        return m_command == other.m_command && m_element == other.m_element
               && m_subElement == other.m_subElement && m_ddi == other.m_ddi;
    }

    int m_command = 0;
    int m_element = 0;
    int m_subElement = 0;
    int m_ddi = 0;
    std::uint32_t m_value = 0;
    // Time-outs handled so far (sends and value requests).
    int m_attempts = 0;
    // Manager clock (ms) when the message was created, last timed out, or
    // had its timer restarted by a configuration phase.
    std::int64_t m_sentTime = 0;
    // A value report for the target came with another value.
    bool m_mismatch = false;
    std::uint32_t m_receivedValue = 0;
};

#endif
