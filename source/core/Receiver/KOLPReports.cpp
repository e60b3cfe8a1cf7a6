/*
 * Decodes receiver reports by fixed byte offsets, keeping no state between calls. The readers do
 * not check the report's id or sub-id, so the caller must choose the reader that fits the report.
 * Where a test such as IsReceiverInformationIntact or IsHPXPSubscriptionReport accompanies a
 * reader, it has to pass first, because the reader itself returns values either way. Source codes
 * from both correction reports go through CorrectionFromSource.
 */
#include "core/Receiver/KOLPReports.h"

#include "core/Receiver/GPSConfig.h"
#include "libs/records/KOLPPacket.h"
#include "utilities/ProgramLog.h"

namespace KOLP {

namespace {

const std::uint8_t kDCXReadNetworkId = 0x35;

} // namespace

// Offset 20 needs at least 25 bytes. Bytes 00 00 01 02 give 258; a first byte of 0x80 or more
// gives a negative number.
int ReadBigEndianInt32(const Report& report, int offset)
{
    if (offset < 0 || static_cast<int>(report.size()) <= offset + 4) {
        PELVAN_ASSERT((int)report.size() > offset + 4);
        return 0;
    }
    const std::size_t o = static_cast<std::size_t>(offset);
    return static_cast<int>((std::uint32_t(report[o]) << 24) | (std::uint32_t(report[o + 1]) << 16)
                            | (std::uint32_t(report[o + 2]) << 8) | std::uint32_t(report[o + 3]));
}

bool IsReceiverInformationIntact(const Report& report)
{
    if (report.size() < 22)
        return false;
    // With byte 21 = 10 the image is 16 bytes long, bytes 20 to 35, so the report needs at least
    // 36 bytes. The size test above makes byte 21 readable.
    const std::size_t length = static_cast<std::size_t>(report[21]) + 6;
    if (20 + length > report.size())
        return false;
    return IsChecksumValid(report.data() + 20, length);
}

SReceiverInformation ReadReceiverInformation(const Report& report)
{
    SReceiverInformation info;
    // Major 3 and minor 7 give 3.07, not 3.7.
    info.firmwareVersion = DataByte(report, 2) + DataByte(report, 3) / 100.0;
    info.machineId = DataByte(report, 20);
    info.rateCapability = DataByte(report, 25);
    info.productId = DataByte(report, 30);
    return info;
}

SReceiverOptions ReadOptionsReport(const Report& r, bool hpxpCapable)
{
    SReceiverOptions o;
    const std::size_t end = DataEnd(r);
    const int layout = DataByte(r, 30);
    // An offset of -1 marks a field the layout does not have; each use tests for it before
    // reading.
    int beaconAt, omniAt, waasAt, rtkAt = -1, nameAt = -1, serialAt = -1, idAt = -1;
    if (layout == 3 || layout == 4) {
        beaconAt = 95; omniAt = 101; waasAt = 108; rtkAt = 121; nameAt = 64; serialAt = 32; idAt = 50;
    } else if (layout == 2) {
        beaconAt = 94; omniAt = 100; waasAt = 107; nameAt = 63;
    } else {
        // Also taken for a report too short to hold byte 30, since that reads as 0.
        beaconAt = 94; omniAt = 106; waasAt = 117;
    }
    o.beacon = DataByte(r, beaconAt);
    o.waas = DataByte(r, waasAt);
    // A report too short to hold the OmniSTAR byte offers no OmniSTAR.
    o.omni = static_cast<std::size_t>(omniAt) < end ? r[omniAt] : 0xFF;
    o.rtk = rtkAt >= 0 ? DataByte(r, rtkAt) : 0;
    if (nameAt >= 0) {
        for (int i = 0; i < 17 && static_cast<std::size_t>(nameAt + i) < end && r[nameAt + i] != 0; ++i)
            o.name.push_back(static_cast<char>(r[nameAt + i]));
    }
    bool vbs = false, hp = false, xp = false;
    if (!hpxpCapable) {
        // For this family the byte is a plain code, and 0 and 2 are the values that offer VBS.
        vbs = o.omni == 0 || o.omni == 2;
    } else if (o.omni != 0xFF && (o.omni & 1) == 0) {
        // Here a clear bit means available, and bit 0 must be clear for anything to count.
        // Example: 0x0A has bits 1 and 3 set, so VBS and XP are available and HP is not.
        vbs = (o.omni & 4) == 0;
        hp = (o.omni & 8) == 0;
        xp = (o.omni & 16) == 0;
        // The limit of 32 characters from byte 32 ends at byte 63, just before the name at 64.
        if (serialAt >= 0 && static_cast<std::size_t>(serialAt) < end) {
            // Zero-terminated, and never past the report's data.
            o.hasSerial = true;
            for (std::size_t i = static_cast<std::size_t>(serialAt); i < end && r[i] != 0 && o.serial.size() < 32; ++i)
                o.serial.push_back(static_cast<char>(r[i]));
        }
        // The id at byte 50 counts only when bytes 48 and 49 are 0x00 and 0xC5 and the data
        // reaches through byte 53.
        if (idAt >= 0 && DataByte(r, idAt - 2) == 0x00 && DataByte(r, idAt - 1) == 0xC5
            && end >= static_cast<std::size_t>(idAt + 4)) {
            o.hasOmniSTARId = true;
            o.omniSTARId = ReadBigEndianInt32(r, idAt);
        }
    }
    // The reported bytes are shifted into place: beacon 1 and waas 1, with no OmniSTAR or RTK,
    // give 2 | 8 = 10.
    o.options = (o.beacon << 1) | ((hp || xp) ? eAvailableOmniSTARHPXP : 0) | (vbs ? eAvailableOmniSTARVBS : 0)
                | (o.waas << 3) | o.rtk;
    return o;
}

int CorrectionFromSource(int source, bool hpxpFamily)
{
    switch (source) {
    case eSourceBeacon: return eCorrectionBeacon;
    case eSourceOmniSTARVBS: return eCorrectionOmniSTARVBS;
    case eSourceWAAS: return eCorrectionWAAS;
    case eSourceExternalRTCM: return eCorrectionExternalRTCM;
    case eSourceOmniSTARHPXP: return hpxpFamily ? eCorrectionOmniSTARHPXP : eCorrectionAuto;
    case eSourceRTK: return eCorrectionRTK;
    // Codes without a case, such as 2, fall back to Auto.
    default: return eCorrectionAuto;
    }
}

int CorrectionFromDGPSReport(const Report& report)
{
    return CorrectionFromSource(DataByte(report, 3), false);
}

int CorrectionFromCorrectionReport(const Report& report, int selectedCorrection)
{
    int correction = CorrectionFromSource(DataByte(report, 7), true);
    // Without this, reading the receiver back would turn a choice of Auto into a fixed VBS.
    if (correction == eCorrectionOmniSTARVBS && selectedCorrection == eCorrectionAuto)
        correction = eCorrectionAuto;
    if (correction == eCorrectionOmniSTARHPXP && DataByte(report, 3) == 2 && DataByte(report, 10) == 1)
        correction = eCorrectionOmniSTARHPXPVBS;
    return correction;
}

SDate ReadVBSDeactivation(const Report& report)
{
    SDate date;
    date.month = DataByte(report, 31);
    date.day = DataByte(report, 32);
    // A byte of 107 gives 2007. A report without these bytes gives month 0 and day 0, which is no
    // calendar date.
    date.year = DataByte(report, 33) + 1900;
    return date;
}

bool IsOmniSTARVBSReport(const Report& report)
{
    return DataByte(report, 3) == 0x04;
}

bool IsHPXPSubscriptionReport(const Report& report)
{
    // More than 24 bytes is exactly what ReadBigEndianInt32 needs for the type at offset 20.
    return DataByte(report, 3) == 1 && report.size() > 24;
}

SHPXPSubscription ReadHPXPSubscription(const Report& report)
{
    SHPXPSubscription s;
    s.start = ReadBigEndianInt32(report, 4);
    s.end = ReadBigEndianInt32(report, 8);
    s.type = ReadBigEndianInt32(report, 20);
    return s;
}

bool ReadDCXNetworkId(const Report& report, int& id)
{
    // Byte 11 must be a data byte of a well-formed frame (not its sum, its
    // ETX or the packet's closing DLE ETX).
    std::size_t dataAt = 0;
    std::size_t dataLength = 0;
    // Data that starts at byte 9 must be at least 3 bytes long to include byte 11.
    if (!FindDCXFrame(report.data(), report.size(), dataAt, dataLength) || dataAt + dataLength <= 11)
        return false;
    if (report[10] != kDCXReadNetworkId || report[11] < 1 || report[11] > 250)
        return false;
    // Written only on success; after false the caller's id is unchanged.
    id = report[11];
    return true;
}

bool ReadRTKLink(const Report& report, int& value)
{
    // Byte 8 must be a data byte of the report, not its checksum or its
    // closing DLE ETX.
    if (report.size() < 8 + 1 + 4)
        return false;
    // The minimum of 13 bytes is byte 8 and all before it, plus two checksum bytes and DLE ETX. In
    // a 12-byte report byte 8 would already be checksum.
    value = report[8];
    return true;
}

} // namespace KOLP
