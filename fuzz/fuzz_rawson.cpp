// Bad input for the Rawson receive parser: the bytes go in blocks whose
// sizes the input chooses. Whatever arrives, the actual rate is unset, 0
// (drive off) or one of the 32 steps around the nominal rate, and only a
// byte with bits 6 and 7 clear is ever taken.

#include "FuzzSupport.h"
#include "ratecontrol/VRRawson.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (FuzzSupport::Silence(), true);
    (void)quiet;
    if (size == 0)
        return 0;
    CVRRawson driver(nullptr);
    driver.Start();
    const std::size_t block = 1 + data[0] % 17;
    const char* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 1; at < size; at += block) {
        const std::size_t n = std::min(block, size - at);
        const float before = driver.GetActualRate();
        const int r = driver.ParseBytes(bytes + at, static_cast<int>(n));
        // The last byte of the block with bits 6 and 7 clear decides.
        int last = -1;
        for (std::size_t i = at; i < at + n; ++i) {
            if ((data[i] & 0xC0) == 0)
                last = data[i];
        }
        const float rate = driver.GetActualRate();
        if ((last < 0) != (r == 30) || (last < 0 && rate != before))
            std::abort();
        if (last >= 0) {
            const bool on = (last & 0x20) == 0;
            const float expected = on ? 130.0f + static_cast<float>(16 - (last & 0x1F)) * 4.0f * 130.0f / 100.0f : 0.0f;
            if (driver.IsDriveOn() != on || std::fabs(rate - expected) > 1e-3f)
                std::abort();
        }
        if (!std::isfinite(rate) || (rate != -1.0f && (rate < 0.0f || rate > 213.21f)))
            std::abort();
    }
    driver.Stop();
    return 0;
}
