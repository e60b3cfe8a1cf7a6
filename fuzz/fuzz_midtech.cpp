// Bad input for the MID-TECH receive side: the bytes go in blocks whose
// sizes the input chooses, each followed by parse passes as the poll makes
// them. Whatever arrives, the getters give finite values or "none", and a
// well-formed status frame after enough filler is still read exactly.

#include "ratecontrol/VRMidtech.h"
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

std::string Frame(int type, const std::string& payload)
{
    std::string f = "$";
    f += static_cast<char>(type);
    f += static_cast<char>(payload.size());
    f += static_cast<char>(static_cast<std::uint8_t>('$' + type + payload.size()));
    f += payload;
    unsigned sum = 0;
    for (unsigned char c : payload)
        sum += c;
    f += static_cast<char>(static_cast<std::uint8_t>(sum));
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (FuzzSupport::Silence(), true);
    (void)silenced;
    if (size == 0)
        return 0;
    CVRMidTech driver(nullptr);
    const std::size_t block = 1 + data[0] % 211;
    const char* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 1; at < size; at += block) {
        const std::size_t n = std::min(block, size - at);
        driver.ReceiveData(bytes + at, static_cast<int>(n));
        for (std::size_t pass = 0; pass < n && driver.ParseQueued() != 30; ++pass) {
        }
        float v = 0.0f;
        for (int j = 0; j < CVRMidTech::kChannels; ++j) {
            if (driver.GetChannelRate(j, &v, 0) == 0)
                CheckFinite(v);
            if (driver.GetChannelVolumeIncrement(j, &v) == 0)
                CheckFinite(v);
        }
        int sections = 0;
        if (driver.GetNumberBoomSections(&sections) == 0) {
            if (sections < 1 || sections > CVRMidTech::kMaxSections)
                std::abort();
            for (int i = 0; i < sections; ++i) {
                if (driver.GetBoomSectionWidth(i, &v) == 0)
                    CheckFinite(v);
            }
        }
        if (driver.GetActiveBoomWidth(0.0f, &v) == 0)
            CheckFinite(v);
        if (driver.GetActiveBoomOffset(10.0f, &v) == 0)
            CheckFinite(v);
        std::uint8_t frame[CVRMidTech::kRateFrameSize];
        driver.BuildRateFrame(frame);
    }
    // A frame under way holds at most 260 bytes: filler without '$' ends
    // it, then a status frame with channel 0 at 12.5 is read.
    const std::string filler(CVRMidTech::kMaxFrame + 1, 'x');
    driver.ReceiveData(filler.data(), static_cast<int>(filler.size()));
    while (driver.ParseQueued() != 30) {
    }
    std::string payload(150, '\0');
    payload[4] = 125;
    const std::string status = Frame(2, payload);
    driver.ReceiveData(status.data(), static_cast<int>(status.size()));
    float rate = 0.0f;
    const int r = driver.ParseQueued();
    if ((r != 0 && r != 101) || (r == 0 && (driver.GetChannelRate(0, &rate, 0) != 0 || rate != 12.5f)))
        std::abort();
    return 0;
}
