// The calibration file reader under any text: no crash, a divisor never 0,
// the identity whenever the text holds no seven coefficients, and the
// transform of every raw corner free of overflow (the sanitizers watch it).

#include "core/GUI/TouchPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    STouchCalibration calibration;
    const bool ok = calibration.Parse(text);
    if (ok != calibration.calibrated || calibration.s == 0)
        std::abort();
    if (!ok && (calibration.xa != 1 || calibration.xb != 0 || calibration.xc != 0 || calibration.ya != 0
                || calibration.yb != 1 || calibration.yc != 0 || calibration.s != 1))
        std::abort();
    for (int r1 : {0, 1, 2048, 4095, -5, 100000}) {
        for (int r2 : {0, 4095, 77}) {
            int x = 0;
            int y = 0;
            calibration.Transform(r1, r2, x, y);
        }
    }
    return 0;
}
