// Bad input for the DICKEY-john receive parser: the bytes go in blocks
// whose sizes the input chooses. Whatever arrives, the applied rate stays
// unset or a finite number, the switch a plain state, and a well-formed
// packet after a resynchronising '$'-free gap is still read.

#include "ratecontrol/VRDickeyJohn.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Setup {
    Setup()
    {
        CProgramLog::SetLogLevel(-1);
        qInstallMessageHandler(&Quiet);
    }
};

std::string Packet(std::uint8_t type, const std::string& payload)
{
    std::string p = "$";
    p += static_cast<char>(type);
    p += static_cast<char>(payload.size());
    p += payload;
    p += static_cast<char>(CVRDickeyJohn::Checksum(p.data(), static_cast<int>(p.size())));
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    (void)setup;
    if (size == 0)
        return 0;
    CVRDickeyJohn driver(nullptr);
    const std::size_t block = 1 + data[0] % 97;
    const char* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 1; at < size; at += block) {
        const std::size_t n = std::min(block, size - at);
        driver.ParseBytes(bytes + at, static_cast<int>(n));
        const double rate = driver.GetAppliedRate();
        if (rate != 1e308 && !std::isfinite(rate))
            std::abort();
    }
    // More than a full packet of filler without '$' ends any packet under
    // way; then a rate report must be read exactly.
    const std::string filler(CVRDickeyJohn::kBufferSize + 2, 'x');
    driver.ParseBytes(filler.data(), static_cast<int>(filler.size()));
    const std::string report = Packet(0xF2, std::string("\x02", 1) + "0.000500");
    driver.ParseBytes(report.data(), static_cast<int>(report.size()));
    if (std::fabs(driver.GetAppliedRate() - 0.0005 * CVRDickeyJohn::kWireScale) > 1e-6)
        std::abort();
    return 0;
}
