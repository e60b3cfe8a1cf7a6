// Bad answers from a unit being reprogrammed: the input is a run of frames
// (4 identifier bytes, a length, 8 data bytes, a clock step) handed to the
// uploader between its steps, after a fitting master has claimed 0x81 and
// the node finder is ready. Nothing may crash, a failure always has a text,
// and the uploader never leaves its states.

#include "core/FWUpload/EcuUpload.h"
#include "core/FWUpload/SRecordFile.h"
#include "FuzzSupport.h"
#include "platform/CanDevice.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// One S-record line of type 0 or 2 (3-byte address).
std::string Rec(int type, std::uint32_t address, const std::uint8_t* bytes, int n)
{
    const int addressBytes = type == 0 ? 2 : 3;
    std::uint8_t all[300];
    int k = 0;
    all[k++] = static_cast<std::uint8_t>(addressBytes + n + 1);
    for (int a = addressBytes - 1; a >= 0; --a)
        all[k++] = static_cast<std::uint8_t>(address >> (8 * a));
    for (int b = 0; b < n; ++b)
        all[k++] = bytes[b];
    unsigned sum = 0;
    for (int b = 0; b < k; ++b)
        sum += all[b];
    all[k++] = static_cast<std::uint8_t>(~sum);
    std::string line = "S" + std::to_string(type);
    char hex[3];
    for (int b = 0; b < k; ++b) {
        std::snprintf(hex, sizeof hex, "%02X", all[b]);
        line += hex;
    }
    return line + "\n";
}

struct Setup {
    Setup()
    {
        FuzzSupport::Silence();
        Platform::CanClock::UseFake(1000);
        path = QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-ecu") + "/a.s28");
        // Two whole blocks and a short third one.
        const char header[] = "HWID=0112 WSMT";
        std::string text = Rec(0, 0, reinterpret_cast<const std::uint8_t*>(header), 14);
        std::uint8_t bytes[32];
        for (int i = 0; i < 80; ++i) {
            for (int k = 0; k < 32; ++k)
                bytes[k] = static_cast<std::uint8_t>(i + k);
            text += Rec(2, 0x10000 + 32u * i, bytes, 32);
        }
        text += "S804000000FB\n";
        FuzzSupport::WriteFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    QString path;
};

SJ1939Frame Claim()
{
    SJ1939Frame f = SJ1939Frame::FromIdentifier(0x18EEFF81u);
    f.length = 8;
    const std::uint64_t name = (128ull << 40) | (5ull << 49);
    for (int i = 0; i < 8; ++i)
        f.data[i] = static_cast<std::uint8_t>(name >> (8 * i));
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    CSRecordFile file(setup.path, true);
    if (file.HasError())
        std::abort(); // the fixture itself must load
    CKeltoUploader uploader(nullptr, [](std::uint16_t seed) { return static_cast<std::uint16_t>(seed ^ 0x1234); });
    CUploadFrameLink link(0, &uploader);
    CTargetNodeManager nodes(nullptr, &link);
    nodes.SetHardwareId(file.GetHardwareId());
    uploader.Step(&nodes, &link, &file);
    uploader.OnFrame(Claim());
    for (int i = 0; i < 8 && !nodes.IsReady(); ++i) {
        Platform::CanClock::Advance(1300);
        nodes.Step();
    }
    for (std::size_t at = 0; at + 14 <= size; at += 14) {
        const std::uint8_t* p = data + at;
        const std::uint32_t id = static_cast<std::uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) |
                                 (static_cast<std::uint32_t>(p[3]) << 24);
        SJ1939Frame f = SJ1939Frame::FromIdentifier(id);
        f.length = static_cast<std::uint8_t>(p[4] % 9);
        for (int k = 0; k < 8; ++k)
            f.data[k] = p[5 + k];
        uploader.OnFrame(f);
        Platform::CanClock::Advance(p[13] % 64);
        nodes.Step();
        uploader.Step(&nodes, &link, &file);
        if (uploader.HasError() && uploader.GetErrorText().isEmpty())
            std::abort();
        if (nodes.HasError() && nodes.GetErrorText().isEmpty())
            std::abort();
        if (uploader.GetState() < 0 || uploader.GetState() > 18)
            std::abort();
        if (uploader.HasError() || nodes.HasError())
            break;
    }
    return 0;
}
