// Bad input for the KOLP packet assembler: the bytes arrive in pieces whose
// sizes come from the input itself; every packet assembled stays within the
// packet limit, its checksum test stays inside it, and a packet that passes
// is framed again and must assemble back to itself.

#include "libs/records/KOLPPacket.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Setup {
    Setup()
    {
        CProgramLog::SetLogLevel(-1);
        qInstallMessageHandler(&Quiet);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const size_t count = size > (1u << 17) ? (1u << 17) : size;
    KOLP::CPacketAssembler assembler;
    std::vector<uint8_t> frame;
    std::vector<std::string> log;
    for (size_t at = 0; at < count;) {
        const size_t piece = 1 + (data[at] & 127);
        const size_t n = piece < count - at ? piece : count - at;
        assembler.Append(data + at, n);
        at += n;
        while (assembler.Assemble()) {
            const std::vector<uint8_t> packet = assembler.Packet();
            if (packet.size() > KOLP::kMaxPacketSize || assembler.PendingCount() > KOLP::kMaxPendingBytes)
                std::abort();
            log = KOLP::FormatPacketLog(packet.data(), packet.size(), "fuzz");
            if (!KOLP::IsChecksumValid(packet.data(), packet.size()))
                continue;
            if (!KOLP::Frame(packet.data(), packet.size(), frame))
                continue;
            KOLP::CPacketAssembler again;
            again.Append(frame.data(), frame.size());
            if (!again.Assemble() || again.Packet() != packet)
                std::abort();
        }
    }
    return 0;
}
