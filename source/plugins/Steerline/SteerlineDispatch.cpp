// The steering manager's routing of controller packets: by sub-id, and for
// the debug, calibration and field-computer sub-ids by page, to the handler
// that reads them. The routing keeps no state; the handlers check the
// lengths they need.

#include "plugins/Steerline/SteerlineManager.h"

#include "plugins/Steerline/SteeringPacket.h"
#include "utilities/ProgramLog.h"

namespace {

// These are values of byte 2 of a packet, except the last, which is a value of byte 3.
const std::uint8_t kSubConfig = 0x40;
const std::uint8_t kSubTraining = 0x43;
const std::uint8_t kSubNT = 0x48;
const std::uint8_t kSubIgnored = 0x4D;
const std::uint8_t kPageUserField = 0x19;

} // namespace

// First level of the routing, by the sub-id in byte 2. The handlers get the whole packet and not a
// payload, so their offsets count from the packet's start. Sub-ids 0x43 and 0x4D are dropped
// without a log entry; an unknown one is logged at debug level and dropped.
void CSteerlineManager::processKOLPPacket(const std::vector<std::uint8_t>& packet)
{
    // ProcessPacket hands on complete packets only (at least 8 bytes).
    if (packet.size() < Steering::kMinAcceptedSize)
        return;
    const std::uint8_t sub = packet[2];
    const std::uint8_t page = packet[3];
    // The command byte counts only in a packet of at least 10 bytes. A shorter one reads as
    // command 0, which the parameter page below accepts, so it still reaches ProcessTAPReply.
    const std::uint8_t command = packet.size() > 9 ? packet[4] : 0;
    switch (sub) {
    case kSubConfig:
        if (page != Steering::kPageParameters) {
            CProgramLog::Log(eLogWarning, "Unknown or unexpected SUB_ID_CONFIG packet Page-ID 0x%02X", page);
        } else if (command == 0 || command == 1) {
            // The parameter page under the field-computer sub-id ends in the same reader, with the
            // same limit to commands 0 and 1; a change to the accepted commands concerns both
            // places.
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
    case Steering::kSubCalibration:
        processCalibrationPacket(packet);
        return;
    case Steering::kSubFieldComputer:
        processFieldComputerPacket(packet);
        return;
    default:
        CProgramLog::Log(eLogDebug, "CSteerlineManager::processKOLPPacket(unknown 0x%02X %s", sub,
                         m_purpose == eSteeringPurposeVehicle ? "Vehicle" : "Implement");
        return;
    }
}

// Second level for the debug sub-id, by the page in byte 3. It indexes the packet without a length
// test of its own and relies on the one in processKOLPPacket. An unknown page is logged as a
// warning and reaches the assertion, so a new page needs its case here before a controller sends
// it.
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
    // Read for the warning below alone; the page handlers get the packet, not this value.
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

// Unlike the debug and calibration routers, this one drops an unknown page with no log entry and
// no assertion. The user field page is logged and otherwise ignored.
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
