#ifndef CORE_RECEIVER_KOLPREPORTS_H
#define CORE_RECEIVER_KOLPREPORTS_H

// What the binary receiver's reports say, read out of a complete report (the
// in-memory form of KOLPPacket.h) without threads, locks or the bus, so that
// they can be tested and fuzzed on their own. No reader looks past the end
// of a report's data: a field beyond it reads as 0 (or, where it says so, as
// missing).

#include <cstdint>
#include <string>
#include <vector>

namespace KOLP {

using Report = std::vector<std::uint8_t>;

// The correction sources of the DGPS report and command (byte 3) and of the
// correction report and command (byte 7).
enum ECorrectionSource {
    eSourceBeacon = 0,
    eSourceOmniSTARVBS = 1,
    eSourceWAAS = 3,
    eSourceExternalRTCM = 4,
    eSourceOmniSTARHPXP = 5,
    eSourceRTK = 6,
};

// The four bytes from the offset, high byte first; 0 (with the consistency
// warning) when the report does not hold more than offset + 4 bytes.
int ReadBigEndianInt32(const Report& report, int offset);

// Report 0x45: the receiver's identification. It counts only when the
// packet image it embeds (from byte 20, byte 21 + 6 bytes long) lies inside
// the report and passes the checksum test.
bool IsReceiverInformationIntact(const Report& report);
struct SReceiverInformation
{
    double firmwareVersion = 0.0; // major + minor / 100
    int machineId = 0;
    int rateCapability = 0; // the maximum position rate code
    int productId = 0;
};
SReceiverInformation ReadReceiverInformation(const Report& report);

// Report 0x8F/0x7F: the receiver's options. Byte 30 chooses the layout.
struct SReceiverOptions
{
    int beacon = 0, omni = 0xFF, waas = 0, rtk = 0; // the bytes as reported
    int options = 0;   // the available corrections (EAvailableCorrection bits)
    std::string name;  // at most 17 characters; empty when the layout has none
    bool hasSerial = false;
    std::string serial; // zero-terminated in the report, at most 32 characters
    bool hasOmniSTARId = false;
    int omniSTARId = 0;
};
// hpxpCapable: the receiver's model can use OmniSTAR HP/XP (its OmniSTAR
// byte is then a set of bits, and the layout may carry a serial number and
// an OmniSTAR id).
SReceiverOptions ReadOptionsReport(const Report& report, bool hpxpCapable);

// The correction type (ECorrectionType) of the receiver's source: the DGPS
// report 0x8F/0x89 (byte 3) of the older family, and the correction report
// 0x8F/0x9E (byte 7) of the HP/XP family, where a VBS source while the
// display's choice is Auto stays Auto, and HP/XP with bytes 3 = 2 and
// 10 = 1 is HP/XP - VBS.
int CorrectionFromDGPSReport(const Report& report);
int CorrectionFromCorrectionReport(const Report& report, int selectedCorrection);
// The correction type of a source code of either report.
int CorrectionFromSource(int source, bool hpxpFamily);

// Report 0x8F/0x8B: the VBS subscription's deactivation date (bytes 31, 32
// and 33 + 1900); and whether byte 3 names OmniSTAR (4).
struct SDate
{
    int year = 0, month = 0, day = 0;
};
SDate ReadVBSDeactivation(const Report& report);
bool IsOmniSTARVBSReport(const Report& report);

// Report 0x8F/0xA3 with byte 3 = 1: an HP/XP subscription (type 0 HP,
// 1 XP; start and end in seconds from the GPS epoch).
bool IsHPXPSubscriptionReport(const Report& report);
struct SHPXPSubscription
{
    int start = 0, end = 0, type = 0;
};
SHPXPSubscription ReadHPXPSubscription(const Report& report);

// The network id of a DCX reply to the network id request (0x1A/0x02 whose
// frame holds a leading byte, the command 0x35 and the id as its first data
// bytes); false for a broken frame, another command or an id no network can
// have (outside 1 to 250).
bool ReadDCXNetworkId(const Report& report, int& id);

// Report 0x89/0x33: the RTK link value, byte 8; false for a report too
// short to hold it as data.
bool ReadRTKLink(const Report& report, int& value);

} // namespace KOLP

#endif
