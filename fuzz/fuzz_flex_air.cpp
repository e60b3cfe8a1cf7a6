// Bad input for the Flex-Air receive parser: the bytes go in blocks whose
// sizes the input chooses, each followed by one parse pass as the poll
// makes it. Whatever arrives, the getters give finite values or "none",
// and a well-formed packet after a line end is still read exactly.

#include "ratecontrol/VRFlexAir.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckFinite(float v)
{
    if (!std::isfinite(v))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (FuzzSupport::Silence(), true);
    (void)silenced;
    if (size == 0)
        return 0;
    CVRFlexAir driver(nullptr);
    driver.Start();
    driver.SetVehicleSpeed(12.0f);
    const std::size_t block = 1 + data[0] % 61;
    const char* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 1; at < size; at += block) {
        const std::size_t n = std::min(block, size - at);
        driver.ReceiveData(bytes + at, static_cast<int>(n));
        // Up to one packet a pass, as many passes as the block could hold.
        for (std::size_t pass = 0; pass < n && driver.ParseQueued() != 30; ++pass) {
        }
        float v = 0.0f;
        for (int p = 0; p < CVRFlexAir::kProducts; ++p) {
            if (driver.GetChannelRate(p, &v, 0) == 0)
                CheckFinite(v);
            if (driver.GetChannelRate(p, &v, 1) == 0)
                CheckFinite(v);
            if (driver.GetChannelVolumeIncrement(p, &v) == 0)
                CheckFinite(v);
        }
        int sections = 0;
        if (driver.GetNumberBoomSections(&sections) == 0 && (sections < 1 || sections > CVRFlexAir::kMaxSections))
            std::abort();
        if (driver.GetActiveBoomWidth(0.0f, &v) == 0)
            CheckFinite(v);
        if (driver.GetActiveBoomOffset(10.0f, &v) == 0)
            CheckFinite(v);
    }
    // Whatever was under way ends at the next '$': a maxima packet is read.
    while (driver.ParseQueued() != 30) {
    }
    const std::string maxima = "$11,5,10,20,30,40,116\r";
    driver.ReceiveData(maxima.data(), static_cast<int>(maxima.size()));
    if (driver.ParseQueued() != 0 || driver.GetMaximumRate(3) != 4.0f)
        std::abort();
    return 0;
}
