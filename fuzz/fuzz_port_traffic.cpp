// Bad input for the comms diagnostics' line making and the remote screen's
// text: port bytes arrive in pieces (sizes from the input) in two 1024-byte
// rings that are drained now and then, in text or hex mode; every line
// handed on is within its limit, and every byte written is accounted for
// (taken, or dropped as the oldest of a full ring). Screen lines of any bytes
// come out as exactly 16 characters.

#include "FuzzSupport.h"
#include "core/Receiver/ReceiverFormText.h"
#include "utilities/RingBuffer.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRing = 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (FuzzSupport::Silence(), true);
    (void)silenced;
    const size_t count = size > (1u << 16) ? (1u << 16) : size;
    CRingBuffer rings[2] = {CRingBuffer(kRing), CRingBuffer(kRing)};
    QString lines[2];
    bool hex = false;
    long long written[2] = {0, 0};
    long long taken[2] = {0, 0};
    const auto check = [](const QString& line) {
        // A text line ends at 80 characters, a hex line at 27 bytes.
        if (line.size() > ReceiverFormText::kTrafficLineLimit + 3)
            std::abort();
    };
    for (size_t at = 0; at < count;) {
        const uint8_t control = data[at++];
        const int which = control & 1;
        if (control & 2)
            hex = !hex;
        const size_t piece = static_cast<size_t>(control >> 2) * 9;
        const size_t n = piece < count - at ? piece : count - at;
        if (n > 0) {
            rings[which].Write(reinterpret_cast<const char*>(data + at), static_cast<int>(n));
            written[which] += static_cast<long long>(n);
            // A screen line: at most 16 bytes of the piece, zero-terminated.
            char screen[17] = {};
            std::memcpy(screen, data + at, n < 16 ? n : 16);
            if (ReceiverFormText::ScreenLineText(screen).size() != ReceiverFormText::kScreenLineLength)
                std::abort();
            ReceiverFormText::MapScreenCharacter(data[at]);
            at += n;
        }
        if (rings[which].GetCount() > kRing || rings[which].GetCount() < 0)
            std::abort();
        if (control & 0x80) {
            for (int r = 0; r < 2; ++r) {
                taken[r] += ReceiverFormText::DrainTraffic(rings[r], lines[r], hex, check);
                if (lines[r].size() > ReceiverFormText::kTrafficLineLimit + 3)
                    std::abort();
            }
        }
    }
    for (int r = 0; r < 2; ++r) {
        taken[r] += ReceiverFormText::DrainTraffic(rings[r], lines[r], hex, check);
        if (rings[r].GetCount() != 0 || taken[r] > written[r])
            std::abort();
    }
    return 0;
}
