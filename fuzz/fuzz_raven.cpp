// Bad input for the Raven receive parser: the bytes go in blocks whose
// sizes the input chooses, the first byte of the input choosing too
// whether the controller's layout is known first. Whatever arrives, the
// stored values stay inside their tables and ranges, the rate command fits
// its buffer, and a well-formed line after the noise is still read.

#include "FuzzSupport.h"
#include "ratecontrol/VRRaven.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(CVRRaven& driver)
{
    const int model = driver.GetModel();
    if (model < -1 || model >= CVRRaven::kModelCount)
        std::abort();
    for (int i = 0; i < CVRRaven::kProducts; ++i) {
        const float rate = driver.GetActualRate(i);
        const int multiplier = driver.GetMultiplier(i);
        if (!std::isfinite(rate) || (rate < 0.0f && rate != -1.0f))
            std::abort();
        if (multiplier != -1 && (multiplier < 1 || multiplier > CVRRaven::kMaxMultiplier))
            std::abort();
    }
    int sections = 0;
    if (driver.GetNumberBoomSections(&sections) == 0) {
        if (sections < 1 || sections > CVRRaven::kSections)
            std::abort();
        float total = 0.0f;
        for (int j = 0; j < sections; ++j) {
            float share = 0.0f;
            if (driver.GetBoomSectionWidth(j, &share) != 0 || share < 0.0f || share > 1.0f)
                std::abort();
            total += share;
        }
        if (total > 1.001f)
            std::abort();
    }
    int channels = 0;
    driver.GetNumberChannels(&channels);
    for (int i = 0; i < channels; ++i)
        driver.SetChannelTargetRate(i, 1234.5f);
    char command[CVRRaven::kCommandSize + 8];
    const int length = driver.BuildRateCommand(command);
    if (length > CVRRaven::kCommandSize)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (FuzzSupport::Silence(), true);
    (void)quiet;
    if (size == 0)
        return 0;
    CVRRaven driver(nullptr);
    const std::size_t block = 1 + data[0] % 61;
    if (data[0] & 0x80) {
        const std::string layout = std::string("$R014x,C1,\x83,\x80,\x80,") + "1,2,3,4,5,6,7,8,9,10,\r\n";
        driver.ParseBytes(layout.data(), static_cast<int>(layout.size()));
    }
    const char* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 1; at < size; at += block) {
        const std::size_t n = std::min(block, size - at);
        driver.ParseBytes(bytes + at, static_cast<int>(n));
        Check(driver);
    }
    // A line break ends whatever line is under way; a good line is then read
    // exactly, by whichever model the noise chose (or by 035).
    const std::string end = "\n";
    driver.ParseBytes(end.data(), 1);
    if (driver.GetModel() < 0) {
        const std::string first = "$R035x,ZZ,\r\n";
        driver.ParseBytes(first.data(), static_cast<int>(first.size()));
    }
    const int model = driver.GetModel();
    if (model < 0)
        std::abort();
    std::string line = "$R";
    line.append(CVRRaven::kModels[model].code, 3);
    line += "x,AR,12.5";
    line += CVRRaven::kModels[model].products > 1 ? ",3\r\n" : "\r\n";
    if (driver.ParseBytes(line.data(), static_cast<int>(line.size())) != 0 || driver.GetActualRate(0) != 12.5f ||
        driver.GetMultiplier(0) != 10)
        std::abort();
    Check(driver);
    return 0;
}
