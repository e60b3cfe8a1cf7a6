// The binary receiver's corrections: reading the receiver's correction
// source, writing the display's choice (source, OmniSTAR autoseed) into it,
// and the RTK network id, which the receiver keeps behind its DCX interface.

#include "core/Receiver/GPSReceiver.h"

#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/KOLPReports.h"
#include "utilities/ProgramLog.h"

#include <cstring>

namespace {

using namespace KOLP;

// The source a correction type is written as; -1 for a type that has none.
int SourceFromCorrection(int correction, bool hpxpFamily)
{
    switch (correction) {
    // The automatic choice has no source of its own and is written as OmniSTAR VBS.
    case eCorrectionAuto:
    case eCorrectionOmniSTARVBS: return eSourceOmniSTARVBS;
    case eCorrectionWAAS: return eSourceWAAS;
    case eCorrectionBeacon: return eSourceBeacon;
    // These three exist for the HP/XP family alone; for the DGPS family they give -1 and the
    // caller sends no command.
    case eCorrectionExternalRTCM: return hpxpFamily ? eSourceExternalRTCM : -1;
    case eCorrectionOmniSTARHPXP: return hpxpFamily ? eSourceOmniSTARHPXP : -1;
    case eCorrectionRTK: return hpxpFamily ? eSourceRTK : -1;
    default: return -1;
    }
}

// The DCX frame inside packet 0x1A: STX, status 0, type 0x77, length, data,
// the low 8 bits of the sum of status, type, length and data, ETX.
const std::uint8_t kDCXSetNetworkId = 0x34;
const std::uint8_t kDCXReadNetworkId = 0x35;
// Negative, so it cannot be taken for a network id, which SetCorrectionType accepts from 1 to 250.
const int kNetworkIdChangedNotRead = -4;

} // namespace

// Sorts the codes from GetModelCode by the correction report they use: 0x89 for the DGPS group,
// 0x9E for the HP/XP group. Model 0, the unknown product, falls in neither.
CGPSReceiver::EModelGroup CGPSReceiver::ModelGroupOf(int model)
{
    if (model == 1 || model == 3 || model == 4 || model == 6)
        return eDGPSGroup;
    if (model == 5 || model == 7 || model == 10)
        return eHPXPGroup;
    return eNoCorrectionGroup;
}

CGPSReceiver::EModelGroup CGPSReceiver::ModelGroup() const
{
    return ModelGroupOf(m_pConfigurationInfo ? m_pConfigurationInfo->m_ReceiverModel : 0);
}

void CGPSReceiver::RequestCorrectionConfiguration(EModelGroup group)
{
    if (group == eDGPSGroup)
        SendRequest(0x8E, {0x89}, true, nullptr);
    else
        SendRequest(0x8E, {0x9E}, true, "Request Receiver Correction Config");
}

// Reads the correction source and chooses the next state of the sequence. "next" is set only when
// the result is true. With "adopt" false the display's selected type is left alone, though the
// network id is still reset.
bool CGPSReceiver::ReadCorrectionConfiguration(bool adopt, int& next)
{
    CProgramLog::Log(eLogDebug, "eWaitingForCorrectionConfiguration");
    const EModelGroup group = ModelGroup();
    if (group == eNoCorrectionGroup)
        return false;
    int correction;
    if (group == eDGPSGroup) {
        if (!WaitForReport(0x8F, 0x89, kReplyTimeoutMs))
            return false;
        const std::vector<std::uint8_t> r = CurrentPacket();
        correction = KOLP::CorrectionFromDGPSReport(r);
        LogPacket(r, "Receiver Correction Configuration");
    } else {
        if (!WaitForReport(0x8F, 0x9E, kReplyTimeoutMs))
            return false;
        const std::vector<std::uint8_t> r = CurrentPacket();
        correction = KOLP::CorrectionFromCorrectionReport(r, ConfigurationInfo().m_SelectedCorrectionType);
        CProgramLog::Log(eLogDebug, "Receiver Correction Source %d", correction);
        LogPacket(r, "Receiver Correction Configuration");
    }
    {
        QMutexLocker receive(&m_receiveMutex);
        // Reset before the id is asked for, so a request without an answer leaves 0 and not an id
        // read earlier.
        m_pConfigurationInfo->m_RTKNetworkID = 0;
    }
    if (correction == eCorrectionOmniSTARVBS || (group == eHPXPGroup && correction == eCorrectionOmniSTARHPXP)) {
        next = eRequestVBSSubscription;
    } else {
        if (correction == eCorrectionRTK)
            RequestDCXNetworkID();
        next = eSettingPositionRate;
    }
    ClearCurrentPacket();
    if (adopt) {
        // Locked a second time because RequestDCXNetworkID takes this lock itself in between.
        QMutexLocker receive(&m_receiveMutex);
        m_pConfigurationInfo->m_SelectedCorrectionType = static_cast<std::uint8_t>(correction);
    }
    return true;
}

// The result speaks for the source alone; a failed autoseed or network id change does not show in
// it.
bool CGPSReceiver::SetCorrectionType(int correction, bool autoseed, int networkId)
{
    switch (ModelGroup()) {
    case eDGPSGroup:
        return SetDGPSCorrection(correction);
    case eHPXPGroup: {
        const bool result = SetHPXPCorrection(correction);
        if (correction == eCorrectionOmniSTARHPXP || correction == eCorrectionOmniSTARHPXPVBS)
            SetAutoseed(autoseed);
        // An id the receiver is known to hold is not written again, because SetDCXNetworkID ends
        // by resetting the receiver.
        if (correction == eCorrectionRTK && networkId >= 1 && networkId <= 250
            && networkId != ConfigurationInfo().m_RTKNetworkID)
            SetDCXNetworkID(networkId);
        return result;
    }
    default:
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "CAN'T CHANGE CORRECTIONS FOR THIS RECEIVER TYPE");
        return false;
    }
}

// The DGPS family is told its source with its own report sent back as a
// command; the receiver never confirms it.
bool CGPSReceiver::SetDGPSCorrection(int correction)
{
    SendRequest(0x8E, {0x89}, true, nullptr);
    Pause(50);
    if (!WaitForReport(0x8F, 0x89, kCorrectionReplyTimeoutMs))
        return false;
    std::vector<std::uint8_t> r = CurrentPacket();
    LogPacket(r, "DGPS Report");
    const int source = SourceFromCorrection(correction, false);
    if (source < 0)
        return false;
    // The report must hold the bytes changed below and fit into the send buffer it is copied to.
    if (r.size() < 6 || r.size() > sizeof m_sendBuffer)
        return false;
    // The report id 0x8F becomes the command id 0x8E and byte 3 takes the source; the other data
    // bytes go back as received.
    r[1] = 0x8E;
    r[3] = static_cast<std::uint8_t>(source);
    std::memcpy(m_sendBuffer, r.data(), r.size());
    // Cleared before sending, so the wait below cannot take the old report for the answer.
    ClearCurrentPacket();
    InsertChecksum(m_sendBuffer, static_cast<int>(r.size()));
    LogBytes(m_sendBuffer, static_cast<int>(r.size()), "Request Corrections (older)");
    SendKOLPPacket(m_sendBuffer, static_cast<int>(r.size()));
    Pause(50);
    if (WaitForReport(0x8F, 0x89, kCorrectionReplyTimeoutMs))
        LogPacket(CurrentPacket(), "DGPS Report");
    return false;
}

// The reports before and after the command are read for the log. True means that the command was
// sent, not that the receiver took it; false means that the type has no source.
bool CGPSReceiver::SetHPXPCorrection(int correction)
{
    SendRequest(0x8E, {0x9E}, true, "Request Receiver Correction Config");
    Pause(50);
    if (WaitForReport(0x8F, 0x9E, kCorrectionReplyTimeoutMs))
        LogPacket(CurrentPacket(), "Receiver Correction Config Report");
    ClearCurrentPacket();
    std::vector<std::uint8_t> command;
    // The combined type has no single source, so SourceFromCorrection does not know it. Its body
    // carries 2 in the second byte, not 1, and is three bytes longer: 11 against 8.
    if (correction == eCorrectionOmniSTARHPXPVBS) {
        const std::uint8_t body[] = {0x9E, 0x02, 0x00, 0x00, 0x00, KOLP::eSourceOmniSTARHPXP, 0x00, 0x00, 0x01, 0x00, 0x00};
        KOLP::MakePacket(0x8E, body, sizeof body, command);
    } else {
        const int source = SourceFromCorrection(correction, true);
        if (source >= 0) {
            const std::uint8_t body[] = {0x9E, 0x01, 0x00, 0x00, 0x00, std::uint8_t(source), 0x00, 0x00};
            KOLP::MakePacket(0x8E, body, sizeof body, command);
        }
    }
    if (command.empty())
        return false;
    LogPacket(command, "Set Receiver Correction Config");
    SendKOLPPacket(command);
    Pause(50);
    SendRequest(0x8E, {0x9E}, true, "Request Receiver Correction Config");
    Pause(50);
    if (WaitForReport(0x8F, 0x9E, kCorrectionReplyTimeoutMs))
        LogPacket(CurrentPacket(), "Receiver Correction Config Report");
    ClearCurrentPacket();
    return true;
}

// The autoseed flag goes in with the receiver's own HP/XP control report.
void CGPSReceiver::SetAutoseed(bool autoseed)
{
    SendRequest(0x8E, {0xA3, 0x05}, true, "Request HP/XP Control Data before setting Autoseed state");
    // The length check covers the 34 bytes copied below and the four that end the packet.
    auto accept = [](const std::vector<std::uint8_t>& r) { return KOLP::DataByte(r, 3) == 5 && r.size() >= 38; };
    if (WaitForReport(0x8F, 0xA3, kCorrectionReplyTimeoutMs, accept)) {
        const std::vector<std::uint8_t> r = CurrentPacket();
        // Bytes 0 to 33 are taken over, so byte 6, the flag, is the one control value that
        // changes. The packet is 38 bytes long with DLE ETX at 36 and 37.
        std::memcpy(m_sendBuffer, r.data(), 34);
        m_sendBuffer[1] = 0x8E;
        m_sendBuffer[6] = autoseed ? 1 : 0;
        m_sendBuffer[36] = KOLP::kDLE;
        m_sendBuffer[37] = KOLP::kETX;
        InsertChecksum(m_sendBuffer, 38);
        CProgramLog::Log(eLogDebug, "Set OmniSTAR Autoseed enabled == %d", autoseed ? 1 : 0);
        LogBytes(m_sendBuffer, 38, "Set HP/XP Control Data Autoseed state");
        SendKOLPPacket(m_sendBuffer, 38);
        QMutexLocker receive(&m_receiveMutex);
        // Stored only after the command went out; without a report from the receiver the old flag
        // stays.
        m_pConfigurationInfo->m_OmniSTARAutoSeed = autoseed ? 1 : 0;
    }
    ClearCurrentPacket();
}

// Opens each DCX exchange. The reply stays in the current packet, and the caller must clear it
// before its next request. A stop request counts as failure even when the reply arrived.
bool CGPSReceiver::OpenDCX()
{
    SendRequest(KOLP::kDCXPacketId, {0x02, 0x00, 0x02, KOLP::kDCXFrameType, 0x99}, false, "First DCX Packet Request");
    return WaitForReport(KOLP::kDCXPacketId, KOLP::kDCXSubId, kReplyTimeoutMs) && !m_stopFlag.load();
}

// Writes the id and then resets the receiver. The id must fit in one byte, which the range check
// in SetCorrectionType ensures. True means that both frames were sent.
bool CGPSReceiver::SetDCXNetworkID(int id)
{
    if (!OpenDCX())
        return false;
    ClearCurrentPacket();
    const std::uint8_t idByte = static_cast<std::uint8_t>(id);
    // The cast keeps the low 8 bits. The fixed bytes add up to 0xAF, so id 5 gives 0xB4 and id 250
    // gives 0x1A9, sent as 0xA9.
    const std::uint8_t sum = static_cast<std::uint8_t>(0x00 + KOLP::kDCXFrameType + 0x03 + kDCXSetNetworkId + idByte + 0x01);
    SendRequest(KOLP::kDCXPacketId,
                {0x02, 0x01, 0x09, KOLP::kDCXSTX, 0x00, KOLP::kDCXFrameType, 0x03, kDCXSetNetworkId, idByte, 0x01, sum,
                 KOLP::kDCXETX},
                false, "Send DCX Packet ID 34");
    {
        QMutexLocker receive(&m_receiveMutex);
        // The new id has not been read back yet, so the marker is published in its place.
        m_pConfigurationInfo->m_RTKNetworkID = kNetworkIdChangedNotRead;
    }
    PublishConfigurationInfo(eGPSReceiverReport);
    SendRequest(KOLP::kDCXPacketId,
                {0x02, 0x01, 0x07, KOLP::kDCXSTX, 0x00, KOLP::kDCXFrameType, 0x01, 0x09, 0x81, KOLP::kDCXETX}, false,
                "DCX Packet to reset the receiver");
    return true;
}

bool CGPSReceiver::RequestDCXNetworkID()
{
    if (!OpenDCX())
        return false;
    LogPacket(CurrentPacket(), "First DCX reply");
    // The second reply has the same packet id and sub id, so the first must be gone before the
    // next wait.
    ClearCurrentPacket();
    // The sum is a constant here because the frame does not vary: 0x77 + 0x01 + 0x35 = 0xAD.
    SendRequest(KOLP::kDCXPacketId,
                {0x02, 0x01, 0x07, KOLP::kDCXSTX, 0x00, KOLP::kDCXFrameType, 0x01, kDCXReadNetworkId, 0xAD, KOLP::kDCXETX},
                false, "Second DCX Request Network ID");
    // The network id is kept and saved only from a well-formed reply that
    // holds one a network can have.
    auto accept = [](const std::vector<std::uint8_t>& r) {
        int id = 0;
        return KOLP::ReadDCXNetworkId(r, id);
    };
    const bool ok = WaitForReport(KOLP::kDCXPacketId, KOLP::kDCXSubId, kReplyTimeoutMs, accept);
    if (ok) {
        const std::vector<std::uint8_t> r = CurrentPacket();
        int id = 0;
        // The accept check has no way to hand out the id it found, so the accepted packet is read
        // once more.
        KOLP::ReadDCXNetworkId(r, id);
        LogPacket(r, "Second DCX Request Network ID");
        {
            QMutexLocker receive(&m_receiveMutex);
            m_pConfigurationInfo->m_RTKNetworkID = id;
        }
        m_receiverNetworkId = id;
        CProgramLog::Log(eLogDetail, "RTK Network ID %d", m_receiverNetworkId.load());
        PublishConfigurationInfo(eGPSReceiverReport);
    }
    ClearCurrentPacket();
    return ok;
}
