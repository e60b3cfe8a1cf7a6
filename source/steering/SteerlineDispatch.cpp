// The steering manager's routing of controller packets: by sub-id, and for
// the debug, calibration and field-computer sub-ids by page, to the handler
// that reads them. The routing keeps no state; the handlers check the
// lengths they need.

#include "steering/SteerlineManager.h"

#include "libs/records/SteeringPacket.h"
#include "utilities/ProgramLog.h"

#include <cstring>

namespace {

const std::uint8_t kSubConfig = 0x40;
const std::uint8_t kSubTraining = 0x43;
const std::uint8_t kSubNT = 0x48;
const std::uint8_t kSubIgnored = 0x4D;
const std::uint8_t kPageUserField = 0x19;

} // namespace

void CSteerlineManager::processKOLPPacket(const std::vector<std::uint8_t>& packet)
{
    // ProcessPacket hands on complete packets only (at least 8 bytes).
    if (packet.size() < Steering::kMinAcceptedSize)
        return;
    const std::uint8_t sub = packet[2];
    const std::uint8_t page = packet[3];
    const std::uint8_t command = packet.size() > 9 ? packet[4] : 0;
    switch (sub) {
    case kSubConfig:
        if (page != Steering::kPageParameters) {
            CProgramLog::Log(eLogWarning, "Unknown or unexpected SUB_ID_CONFIG packet Page-ID 0x%02X", page);
        } else if (command == 0 || command == 1) {
            ProcessTAPReply(packet);
        } else {
            CProgramLog::Log(eLogWarning, "Unknown or unexpected BF PARAM packet Command-ID 0x%02X", command);
        }
        return;
    case kSubConfigFile:
        OnConfigFilePacket(packet);
        return;
    case kSubTraining:
    case kSubIgnored:
        return;
    case kSubBootMonitor:
        CProgramLog::Log(eLogDebug, "CSteerlineManager::processKOLPPacket(SUB_ID_BOOT_MONITOR)");
        return;
    case Steering::kSubDebug:
        processDebugPacket(packet);
        return;
    case kSubNT:
        CProgramLog::Log(eLogDebug, "CSteerlineManager::processKOLPPacket(SUB_ID_NT)");
        return;
    case Steering::kSubRelay:
        // The relayed GNSS sentences ("$G...") went to the NMEA thread
        // before this; what is left here the display does not read.
        NoteUnusedRelayedSentence(packet);
        return;
    case Steering::kSubCalibration:
        processCalibrationPacket(packet);
        return;
    case Steering::kSubFieldComputer:
        processFieldComputerPacket(packet);
        return;
    default: {
        // Once per sub-id: a controller sends its packets over and over.
        std::uint64_t& word = m_LoggedUnknownSubs[sub >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (sub & 63);
        if ((word & bit) == 0) {
            word |= bit;
            CProgramLog::Log(eLogDebug, "CSteerlineManager::processKOLPPacket(unknown 0x%02X %s (not logged again)", sub,
                             m_purpose == eSteeringPurposeVehicle ? "Vehicle" : "Implement");
        }
        return;
    }
    }
}

void CSteerlineManager::NoteUnusedRelayedSentence(const std::vector<std::uint8_t>& packet)
{
    // Bytes 5 .. n-6 hold the sentence; its kind is the five characters
    // after the '$' (shorter, or printable characters only, as far as
    // they go).
    char kind[6] = {};
    const std::size_t end = packet.size() > 10 ? packet.size() - 5 : 5;
    std::size_t length = 0;
    for (std::size_t i = 6; i < end && length < 5; ++i) {
        const std::uint8_t c = packet[i];
        if (c < 0x21 || c > 0x7E || c == ',' || c == '*')
            break;
        kind[length++] = static_cast<char>(c);
    }
    for (std::size_t i = 0; i < m_nLoggedSentenceKinds; ++i)
        if (std::strcmp(m_LoggedSentenceKinds[i], kind) == 0)
            return;
    if (m_nLoggedSentenceKinds == kLoggedSentenceKinds)
        return; // enough kinds told: the rest go unlogged
    std::memcpy(m_LoggedSentenceKinds[m_nLoggedSentenceKinds++], kind, sizeof kind);
    CProgramLog::Log(eLogDebug, "%d Steerline relayed sentence \"%s\" is not read by the display (not logged again)",
                     m_purpose, kind);
}

void CSteerlineManager::processDebugPacket(const std::vector<std::uint8_t>& packet)
{
    const std::uint8_t page = packet[3];
    const std::uint8_t command = packet.size() > 9 ? packet[4] : 0;
    switch (page) {
    case 0x05:
        processDiagnosticsPage(packet);
        return;
    case 0x14:
        processVehicleDatabasePage(packet);
        return;
    case 0x1E:
        processIMUDataPage(packet);
        return;
    default:
        CProgramLog::Log(eLogWarning, "Unknown or unexpected Sub ID Debug Packet Page-ID 0x%02X Command ID 0x%02X ",
                         page, command);
        PELVAN_ASSERT(false);
        return;
    }
}

void CSteerlineManager::processCalibrationPacket(const std::vector<std::uint8_t>& packet)
{
    const std::uint8_t page = packet[3];
    const std::uint8_t command = packet.size() > 9 ? packet[4] : 0;
    switch (page) {
    case 0x06:
        processELCSteeringPage(packet);
        return;
    case 0x07:
        processHydIntGainPage(packet);
        return;
    case 0x08:
        processPumpKneesPage(packet);
        return;
    case 0x0A:
        processELCManualOverridePage(packet);
        return;
    case 0x0B:
        processSteeringAnglePage(packet);
        return;
    case 0x0C:
        processPGainPage(packet);
        return;
    default:
        CProgramLog::Log(eLogWarning,
                         "Unknown or unexpected Sub ID Calibration Packet Page-ID 0x%02X Command ID 0x%02X ", page,
                         command);
        PELVAN_ASSERT(false);
        return;
    }
}

void CSteerlineManager::processFieldComputerPacket(const std::vector<std::uint8_t>& packet)
{
    const std::uint8_t page = packet[3];
    const std::uint8_t command = packet.size() > 9 ? packet[4] : 0;
    switch (page) {
    case Steering::kPageParameters:
        CProgramLog::Log(eLogDebug, "BF PARAM PACKET COMMAND ID 0x%02X", command);
        if (command == 0 || command == 1)
            ProcessTAPReply(packet);
        else
            CProgramLog::Log(eLogWarning, "Unknown or unexpected BF PARAM packet Command-ID 0x%02X", command);
        return;
    case kPageUserField:
        CProgramLog::Log(eLogDebug, "PAGE_ID_USER_FIELD PACKET COMMAND ID 0x%02X", command);
        return;
    case Steering::kPageFieldComputer:
        ProcessFieldComputerCommand(packet);
        return;
    default:
        return;
    }
}
