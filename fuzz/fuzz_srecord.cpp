// Bad input for the ECU firmware file reader: the bytes are written to a
// file and read in header mode and in image mode; every block the image
// mode reports is then copied out (past its length as well).

#include "core/FWUpload/SRecordFile.h"
#include "FuzzSupport.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Setup {
    Setup() : path(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-srecord") + "/fw.s28"))
    {
        FuzzSupport::Silence();
    }
    QString path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    FuzzSupport::WriteFile(setup.path, data, size);
    {
        CSRecordFile header(setup.path, false);
        std::uint16_t major = 0, minor = 0;
        header.GetVersion(major, minor);
        if (header.GetBlockCount() != 0)
            std::abort(); // header mode reads no blocks
    }
    CSRecordFile image(setup.path, true);
    if (image.HasError() && image.GetErrorText().isEmpty())
        std::abort(); // a failure the window could not show
    std::uint8_t out[1100];
    for (std::uint16_t i = 0; i <= image.GetBlockCount(); ++i) {
        const std::uint16_t n = image.SelectBlock(i);
        if (n > CSRecordFile::kBlockSize || (i == image.GetBlockCount() && n != 0))
            std::abort();
        image.CopyBlockBytes(out, 0, sizeof(out));
        for (std::size_t k = n; k < sizeof(out); ++k)
            if (out[k] != 0xFF)
                std::abort();
    }
    return 0;
}
