// Bad input for the steering controller's packet assembly: the bytes go in
// blocks whose sizes the input chooses; every packet that comes out must be
// whole (DLE first, DLE ETX last, within the size limit), and sorting it,
// reading it as a parameter reply and as a relayed sentence must stay
// inside it.

#include "libs/records/KOLPPacket.h"
#include "libs/records/SteeringPacket.h"
#include "libs/records/KOLPPacket.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    (void)setup;
    if (size == 0)
        return 0;
    KOLP::CPacketAssembler assembler;
    std::size_t at = 1;
    const std::size_t block = 1 + data[0] % 64;
    unsigned sink = 0;
    while (at < size) {
        const std::size_t n = std::min(block, size - at);
        assembler.Append(data + at, n);
        at += n;
        while (assembler.Assemble()) {
            const std::vector<std::uint8_t>& p = assembler.Packet();
            if (p.size() < 2 || p.size() > KOLP::kMaxPacketSize || p[0] != KOLP::kDLE ||
                p[p.size() - 2] != KOLP::kDLE || p.back() != KOLP::kETX)
                std::abort();
            const Steering::EPacketKind kind = Steering::ClassifyPacket(p.data(), p.size());
            sink += static_cast<unsigned>(kind);
            if (kind == Steering::ePacketController && Steering::IsTAPPacket(p.data(), p.size())) {
                Steering::STAPReply reply;
                if (Steering::ParseTAPReply(p.data(), p.size(), reply)) {
                    if (reply.m_Label.size() + reply.m_Value.size() > p.size())
                        std::abort();
                    sink += static_cast<unsigned>(reply.m_Label.size());
                }
            }
            if (kind == Steering::ePacketRelayedNMEA) {
                int satellites = 0;
                if (Steering::RelayedGGASatellites(p.data(), p.size(), satellites))
                    sink += static_cast<unsigned>(satellites);
            }
            assembler.ClearPacket();
        }
    }
    return sink == 0xFFFFFFFFu ? 1 : 0;
}
