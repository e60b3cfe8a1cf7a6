// Bad input for the levelling receiver's texts: the input, cut into pieces
// whose sizes come from the input itself, is collected as the identification
// text after a break; every text taken is read for its product name, port,
// version and serial number, and the input is read as a radio product reply.
// The text never grows past its buffer, and the product code never past its
// eleven characters.

#include "core/Receiver/LevellingIdentification.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Setup {
    Setup() { qInstallMessageHandler(&Quiet); }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const size_t count = size > (1u << 16) ? (1u << 16) : size;
    CLevellingIdentification identification;
    for (size_t at = 0; at < count;) {
        const size_t piece = 1 + (data[at] & 63);
        const size_t n = piece < count - at ? piece : count - at;
        const CLevellingIdentification::EVerdict verdict =
            identification.Collect(reinterpret_cast<const char*>(data + at), static_cast<int>(n));
        at += n;
        Check(identification.Length() >= 0 && identification.Length() < CLevellingIdentification::kSize);
        if (verdict == CLevellingIdentification::eCompatible) {
            const QString text = identification.Text();
            Check(text.startsWith(QLatin1String("PRODUCT")));
            CLevellingIdentification::ProductName(text);
            CLevellingIdentification::Piece(text, "VERSION", 2);
            CLevellingIdentification::Piece(text, "SERIAL", 1);
            const CLevellingIdentification::SPort port = CLevellingIdentification::PortOf(text);
            Check(!port.portValid || (port.port >= 0 && port.port <= 126));
            identification.Clear();
        }
    }
    char code[CLevellingIdentification::kProductCodeSize] = {};
    CLevellingIdentification::ParseRadioProduct(data, static_cast<int>(count), code);
    Check(code[CLevellingIdentification::kProductCodeSize - 1] == '\0');
    Check(std::strlen(code) < CLevellingIdentification::kProductCodeSize);
    return 0;
}
