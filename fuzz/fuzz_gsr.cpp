// Bad input for the GSR parser: the input is a GSR payload (after the page
// header), parsed directly and also wrapped in a DCX packet of type 0x40;
// every record handed on is read through all its accessors. No record may be
// read past the payload, and a zero record length must not loop.

#include "core/Receiver/GSRParser.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Setup {
    Setup()
    {
        CProgramLog::SetLogLevel(-1);
        qInstallMessageHandler(&Quiet);
    }
};

class Sink : public IGSRRecordListener
{
public:
    void OnGSRRecord(const CGSRRecord& r, CGSRParser*) override
    {
        if (r.GetLength() < 0 || r.GetLength() > 255)
            std::abort();
        value += r.GetLatitude() + r.GetLongitude() + r.GetHeight() + r.GetSpeedKmh() + r.GetHeading()
                 + r.GetPDOP() + r.GetHDOP() + r.GetVDOP() + r.GetSigmaUp() + r.GetSatelliteCount()
                 + r.GetQualityCode() + r.GetPercent() + r.IsVelocityValid();
        value += static_cast<double>(r.GetGPSDateTime().toMSecsSinceEpoch());
        ++records;
    }
    double value = 0;
    int records = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    Sink sink;
    CGSRParser parser(&sink);
    // Each record takes at least two bytes.
    const int length = static_cast<int>(size > 4096 ? 4096 : size);
    // A copy of exactly the payload, so that the sanitizer sees any read past it.
    std::vector<uint8_t> payload(data, data + length);
    parser.ParsePayload(payload.empty() ? nullptr : payload.data(), length);
    if (sink.records > length / 2 + 1)
        std::abort();

    const int pageLength = length > 252 ? 252 : length;
    CDCXPacket packet(pageLength + 3);
    packet.GetBytes()[2] = 0x40;
    for (int i = 0; i < pageLength; ++i)
        packet.GetBytes()[7 + i] = data[i];
    packet.SetLength();
    packet.SetChecksum();
    parser.OnDCXPacket(packet, nullptr);
    return 0;
}
