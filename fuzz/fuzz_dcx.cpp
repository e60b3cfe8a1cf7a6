// Bad input for the DCX framer and, on the same bytes, the GGA framer, as a
// levelling receiver's port mixes both: pieces of sizes taken from the input;
// every packet handed on must be whole and checksum-valid.

#include "core/Receiver/DCXPacket.h"
#include "core/Receiver/NMEAPacket.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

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

class Sink : public IDCXPacketListener, public INMEASentenceListener
{
public:
    void OnDCXPacket(const CDCXPacket& packet, CDCXFramer*) override
    {
        if (packet.GetSize() < 6 || packet.GetSize() > 261 || !packet.IsChecksumValid()
            || packet.GetSize() != packet.GetBytes()[3] + 6)
            std::abort();
        const uint8_t* d = packet.GetData();
        for (int i = 0; i < packet.GetDataLength(); ++i)
            sum += d[i];
    }
    void OnDCXAcknowledge(int flag, CDCXFramer*) override { sum += flag; }
    void OnNMEASentence(const CNMEAPacket& packet) override
    {
        char field[16];
        for (int i = 0; i < 16; ++i)
            packet.GetField(i, field, sizeof field);
        sum += packet.GetFieldAsFloat(9) > 0;
    }
    unsigned sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const int count = static_cast<int>(size > (1u << 16) ? (1u << 16) : size);
    Sink sink;
    CDCXFramer framer(&sink);
    CNMEAGGAFramer gga;
    gga.SetListener(&sink);
    const char* bytes = reinterpret_cast<const char*>(data);
    for (int at = 0; at < count;) {
        const int piece = 1 + (data[at] & 63);
        const int n = piece < count - at ? piece : count - at;
        framer.ReceiveData(bytes + at, n);
        gga.ReceiveData(bytes + at, n);
        at += n;
    }
    return 0;
}
