// Bad input for the boom-controller firmware file: the bytes are taken as a
// whole ".fw2" file, and again as the image of a file whose header is right
// (so the fuzzer reaches the record checks and the block cutting without
// having to find the CRC). Every block must be whole: an address, at most
// 256 data bytes, and an XOR byte that matches.

#include "core/FWUpload/NalveFile.h"
#include "FuzzSupport.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Setup {
    Setup() : path(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-fw2") + "/boom.fw2"))
    {
        FuzzSupport::Silence();
    }
    QString path;
};

void Check(const QString& path)
{
    CNalveFile file(path);
    int finals = 0;
    file.SetStatusCallback([&finals](const SNalveStatusEvent& e) {
        if (e.kind == 11)
            ++finals;
    });
    file.Load();
    const int state = file.GetState();
    if (state != CNalveFile::ePreparing && state != CNalveFile::eEnded)
        std::abort();
    if (state == CNalveFile::ePreparing && file.GetBlocks().empty())
        std::abort();
    for (const SNalveBlock& b : file.GetBlocks()) {
        if (b.Length() < 1 || b.Length() > SNalveBlock::kMaxLength || (b.Length() > 1 && b.Length() < 5))
            std::abort();
        std::uint8_t x = 0;
        for (int i = 0; i + 1 < b.Length(); ++i)
            x ^= b.Data()[i];
        if (x != b.Data()[b.Length() - 1])
            std::abort();
    }
    if (state == CNalveFile::eEnded) {
        file.Step();
        file.Step();
        if (finals != 1)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    FuzzSupport::WriteFile(setup.path, data, size);
    Check(setup.path);

    std::vector<std::uint8_t> whole(340, 0);
    std::memcpy(whole.data() + 236, "VC SWIFTA 2010", 14);
    const std::uint16_t crc = NalveCrc16(data, size);
    whole[334] = static_cast<std::uint8_t>(crc >> 8);
    whole[335] = static_cast<std::uint8_t>(crc);
    for (int i = 0; i < 4; ++i)
        whole[336 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    whole.insert(whole.end(), data, data + size);
    FuzzSupport::WriteFile(setup.path, whole.data(), whole.size());
    Check(setup.path);
    return 0;
}
