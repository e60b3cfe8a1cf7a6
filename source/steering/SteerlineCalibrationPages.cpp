// The steering manager's decoders of the controller's calibration answers
// (sub-id 0x4A): each fills its calibration record and publishes it, as a
// steering information message, to the form that asked. Commands the display
// itself uses for the procedure steps are ignored; others are rejected with
// a log line. An answer too short for its fields is dropped with a log line.

#include "steering/SteerlineManager.h"

#include "steering/EndianStorage.h"
#include "utilities/ProgramLog.h"

using EndianStorage::HasData;
using EndianStorage::ReadBigEndianFloat;
using EndianStorage::ReadBigEndianInt32;

namespace {

// Floats at from, from+4, ... into values.
void ReadFloats(const std::vector<std::uint8_t>& packet, std::size_t from, float* values, int count)
{
    // Packs values with no gaps: with from = 6 and count = 7 the last float starts at 6 + 4 * 6 =
    // 30 and ends at byte 33. Neither the packet nor the array is checked here, so callers run
    // HasFields first and pass an array with room for count values.
    for (int i = 0; i < count; ++i)
        values[i] = ReadBigEndianFloat(packet, from + 4 * static_cast<std::size_t>(i));
}

// The page's command byte, and whether the answer holds `dataBytes` bytes
// after it; logs and refuses a short one.
bool HasFields(const std::vector<std::uint8_t>& packet, std::size_t dataBytes, int purpose)
{
    // Data begins at byte 5, right after the page at 3 and the command at 4. So dataBytes counts
    // from the first data byte, not from the start of the packet.
    if (HasData(packet, 5, dataBytes))
        return true;
    // Each index is guarded by the size, so a packet that ends before its page or command byte
    // logs -1 instead of being read past its end.
    CProgramLog::Log(eLogWarning, "%d Steerline calibration answer page %d command %d too short (%d bytes): dropped",
                     purpose, packet.size() > 3 ? packet[3] : -1, packet.size() > 4 ? packet[4] : -1,
                     static_cast<int>(packet.size()));
    return false;
}

// The page and command bytes; false (logged) for a packet without them.
bool ReadCommand(const std::vector<std::uint8_t>& packet, int purpose, int& page, int& command)
{
    // One byte at index 4 implies that index 3 exists too, so this single check covers both reads
    // below.
    if (!HasData(packet, 4, 1)) {
        CProgramLog::Log(eLogWarning, "%d Steerline calibration answer of %d bytes: dropped", purpose,
                         static_cast<int>(packet.size()));
        return false;
    }
    // page and command are written only on success. Callers must return on false, or they would
    // act on the zeros they started with, and 0 is a real command on some pages.
    page = packet[3];
    command = packet[4];
    return true;
}

} // namespace

void CSteerlineManager::RejectCalibrationCommand(int page, int command)
{
    CProgramLog::Log(eLogWarning, "Unknown or unexpected Calibration Packet Page-ID 0x%02X Command ID 0x%02X ", page,
                     command);
    // __LINE__ and __FILE__ name this function, not the decoder that called it. The page and
    // command in the log line above are what tell rejections apart.
    CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "false");
}

// One result arrives in two answers, so it is gathered in the member m_CalELCSteering: command 6
// brings the state and values 0 to 6, command 11 brings values 7 to 10 and publishes the whole.
// Other commands below 11 fall through silently.
void CSteerlineManager::processELCSteeringPage(const std::vector<std::uint8_t>& packet)
{
    int page = 0, command = 0;
    if (!ReadCommand(packet, m_purpose, page, command))
        return;
    if (command == 6) {
        // One state byte plus seven floats: 1 + 7 * 4 = 29.
        if (!HasFields(packet, 29, m_purpose))
            return;
        m_CalELCSteering.m_State = packet[5];
        ReadFloats(packet, 6, m_CalELCSteering.m_Value, 7);
    } else if (command == 11) {
        if (!HasFields(packet, 16, m_purpose))
            return;
        // The offset of 7 continues where command 6 stopped, so m_Value needs at least 11
        // elements. There is no state byte in this answer, hence the floats start at 5 and not at
        // 6.
        ReadFloats(packet, 5, m_CalELCSteering.m_Value + 7, 4);
        // Posted from the second answer only. State and the first seven values are those the
        // record kept from the latest accepted command 6.
        Post(std::make_shared<SSX_CalibrationELCSteeringInfoMessage>(kSteeringInfoMessage, eSX_CalibrationELCSteeringInfo,
                                                                     m_purpose, m_CalELCSteering));
    } else if (command > 11) {
        RejectCalibrationCommand(page, command);
    }
}

// The whole result fits one answer, so a local record is enough and nothing carries over between
// packets.
void CSteerlineManager::processHydIntGainPage(const std::vector<std::uint8_t>& packet)
{
    int page = 0, command = 0;
    if (!ReadCommand(packet, m_purpose, page, command))
        return;
    if (command == 5) {
        // One state byte plus two sets of an integer and two floats: 1 + 2 * 12 = 25.
        if (!HasFields(packet, 25, m_purpose))
            return;
        SSX_CalibrationHydIntGainInfo r;
        r.m_State = packet[5];
        for (int set = 0; set < 2; ++set) {
            // Set 0 starts at byte 6 and set 1 at 18. The last float of set 1 ends at byte 29, the
            // last of the 25 bytes checked above.
            const std::size_t at = 6 + 12 * static_cast<std::size_t>(set);
            r.m_Count[set] = ReadBigEndianInt32(packet, at);
            r.m_First[set] = ReadBigEndianFloat(packet, at + 4);
            r.m_Second[set] = ReadBigEndianFloat(packet, at + 8);
        }
        Post(std::make_shared<SSX_CalibrationHydIntGainInfoMessage>(kSteeringInfoMessage, eSX_CalibrationHydIntGainInfo,
                                                                    m_purpose, r));
    } else if (command > 5) {
        RejectCalibrationCommand(page, command);
    }
}

void CSteerlineManager::processPumpKneesPage(const std::vector<std::uint8_t>& packet)
{
    int page = 0, command = 0;
    if (!ReadCommand(packet, m_purpose, page, command))
        return;
    if (command == 13) {
        if (!HasFields(packet, 13, m_purpose))
            return;
        SSX_CalibrationHydPumpKneesInfo r;
        r.m_State = packet[5];
        ReadFloats(packet, 6, r.m_Value, 3);
        Post(std::make_shared<SSX_CalibrationHydPumpKneesInfoMessage>(kSteeringInfoMessage,
                                                                      eSX_CalibrationHydPumpKneesInfo, m_purpose, r));
    } else if ((command >= 2 && command <= 10) || command > 15) {
        // The ignored commands are not one range here: 0, 1, 11, 12, 14 and 15 pass silently.
        // Command 12 is the one OnSteeringCommand sends with a pair of values, so it must stay out
        // of the rejected range.
        RejectCalibrationCommand(page, command);
    }
}

void CSteerlineManager::processELCManualOverridePage(const std::vector<std::uint8_t>& packet)
{
    int page = 0, command = 0;
    if (!ReadCommand(packet, m_purpose, page, command))
        return;
    if (command == 4) {
        if (!HasFields(packet, 12, m_purpose))
            return;
        SSX_CalibrationELCManualOverrideInfo r;
        ReadFloats(packet, 5, r.m_Value, 2);
        // The state comes last on this page and is a 32-bit integer, not a leading byte: floats at
        // 5 and 9, state at 13 to 16, which makes the 12 bytes checked.
        r.m_State = ReadBigEndianInt32(packet, 13);
        Post(std::make_shared<SSX_CalibrationELCManualOverrideInfoMessage>(
            kSteeringInfoMessage, eSX_CalibrationELCManualOverrideInfo, m_purpose, r));
    } else if (command > 4) {
        RejectCalibrationCommand(page, command);
    }
}

// Commands 0 and 1 each publish a message of their own type, and no command is ignored: from 2
// upwards all are rejected.
void CSteerlineManager::processSteeringAnglePage(const std::vector<std::uint8_t>& packet)
{
    int page = 0, command = 0;
    if (!ReadCommand(packet, m_purpose, page, command))
        return;
    if (command == 0) {
        if (!HasFields(packet, 8, m_purpose))
            return;
        SSX_CalibrationSteeringAngleInfo r;
        ReadFloats(packet, 5, r.m_Value, 2);
        Post(std::make_shared<SSX_CalibrationSteeringAngleInfoMessage>(kSteeringInfoMessage,
                                                                       eSX_CalibrationSteeringAngleInfo, m_purpose, r));
    } else if (command == 1) {
        if (!HasFields(packet, 1, m_purpose))
            return;
        SSX_CalibrationSteeringAngleResponse r;
        // Any nonzero byte becomes 1, so a byte of 0x80 and a byte of 0x01 reach the form as the
        // same flag.
        r.m_Flag = packet[5] != 0 ? 1u : 0u;
        Post(std::make_shared<SSX_CalibrationSteeringAngleResponseMessage>(
            kSteeringInfoMessage, eSX_CalibrationSteeringAngleResponse, m_purpose, r));
    } else {
        RejectCalibrationCommand(page, command);
    }
}

// Gathers two answers in m_CalPGain, in the opposite order to the ELC steering page: command 0
// stores the seven values without publishing, then command 8 adds the state and posts the record.
// Commands 1 to 7 and 9 are ignored.
void CSteerlineManager::processPGainPage(const std::vector<std::uint8_t>& packet)
{
    int page = 0, command = 0;
    if (!ReadCommand(packet, m_purpose, page, command))
        return;
    if (command == 0) {
        if (!HasFields(packet, 28, m_purpose))
            return;
        ReadFloats(packet, 5, m_CalPGain.m_Value, 7);
    } else if (command == 8) {
        if (!HasFields(packet, 1, m_purpose))
            return;
        m_CalPGain.m_State = packet[5];
        Post(std::make_shared<SSX_CalibrationPGainInfoMessage>(kSteeringInfoMessage, eSX_CalibrationPGainInfo, m_purpose,
                                                               m_CalPGain));
    } else if (command >= 10) {
        RejectCalibrationCommand(page, command);
    }
}
