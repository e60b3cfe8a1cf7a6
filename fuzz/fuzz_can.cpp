// Fuzzed records from the CAN devices of both buses, read by the display's
// stacks stepped on the fake CAN clock, with sends of fuzzed lengths among
// them: no crash, no over-read, and the transfers, node tables, devices and
// queues stay within their bounds.

#include "platform/CanDevice.h"
#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "libs/j1939/J1939Nodes.h"
#include "platform/Paths.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Plays the device end of both buses: it listens on a socket at each device path, and the
// manager's stacks talk to those sockets instead of hardware. Time moves only through Step, so a
// run depends on its input and on what earlier inputs left behind, not on the real clock.
struct Bench {
    int listener[2] = {-1, -1};
    int peer[2] = {-1, -1};
    CanManager* manager = nullptr;

    Bench()
    {
        Platform::SetRoot(FuzzSupport::ScratchFolder("pelvan-fuzz-can"));
        Platform::CanClock::UseFake(1000);
        for (int bus = 0; bus < 2; ++bus) {
            const std::string path = Platform::Path(Platform::CanDevice::FixedPath(bus));
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            // SOCK_SEQPACKET keeps record boundaries, so each send from the harness arrives as one
            // record, even a short one.
            sockaddr_un address;
            std::memset(&address, 0, sizeof(address));
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
            listener[bus] = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            ::bind(listener[bus], reinterpret_cast<sockaddr*>(&address), sizeof(address));
            ::listen(listener[bus], 2);
        }
        // The fake clock and both listeners must be in place before the manager exists.
        // SOCK_NONBLOCK covers only the accepted socket; the accept itself waits until a
        // connection arrives.
        manager = new CanManager();
        for (int bus = 0; bus < 2; ++bus)
            peer[bus] = ::accept4(listener[bus], nullptr, nullptr, SOCK_NONBLOCK);
        // Both stacks claim their addresses.
        for (int i = 0; i < 30; ++i)
            Step(10);
    }

    // Discards what the stacks sent; unread records would otherwise pile up in the socket buffers
    // over a long run.
    void Drain()
    {
        std::uint8_t sink[64];
        for (int bus = 0; bus < 2; ++bus)
            while (::recv(peer[bus], sink, sizeof(sink), MSG_DONTWAIT) > 0) {
            }
    }

    void Step(int ms)
    {
        Platform::CanClock::Advance(static_cast<std::uint64_t>(ms));
        manager->PollOnce();
        Drain();
    }
};

Bench& TheBench()
{
    // Never deleted: node tables and open transfers carry over from one input to the next.
    static Bench* bench = new Bench();
    return *bench;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bench& bench = TheBench();
    std::size_t at = 0;
    while (at < size) {
        // Bit 0 is the bus, bits 1 and 2 the operation, and the upper five bits the length for
        // operation 2: 0x2D gives bus 1, operation 2, 5 bytes.
        const std::uint8_t control = data[at++];
        const int bus = control & 1;
        const int op = (control >> 1) & 3;
        if (op == 3) {
            // A send of a fuzzed length and PGN from the application side.
            if (at + 4 > size)
                break;
            const int pgn = data[at] | (data[at + 1] << 8);
            // The remainder stays within 0 to 1799, so the length never exceeds the payload
            // buffer; 1800 itself becomes 0.
            const std::uint16_t length = static_cast<std::uint16_t>((data[at + 2] | (data[at + 3] << 8)) % 1800);
            at += 4;
            static std::uint8_t payload[1800];
            J1939_Send(bus, pgn, 6, payload, length);
            bench.Drain();
            continue;
        }
        // A record of 0 to 31 bytes; most are whole 26-byte frames.
        std::uint8_t record[32];
        int length = op == 2 ? (control >> 3) : 26;
        if (at + static_cast<std::size_t>(length) > size)
            length = static_cast<int>(size - at);
        std::memcpy(record, data + at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
        // Operation 2 and frames cut short by the end of the input go out unaltered, so malformed
        // records still reach the stacks.
        if (op != 2 && length == 26) {
            record[0] = 4; // mostly valid flags
            record[1] = 0;
            record[14] %= 9;
        }
        ::send(bench.peer[bus], record, static_cast<std::size_t>(length), MSG_DONTWAIT);
        // Operation 1 jumps 400 ms, so ten such records cover 4 s of bus time without waiting.
        bench.Step(op == 1 ? 400 : 1);
    }
    for (int bus = 0; bus < 2; ++bus) {
        if (J1939_TpInUse() > kJ1939TransferCount || J1939_ListNodes(bus, nullptr, nullptr) > kJ1939NodeCount)
            std::abort();
        CanPort* port = bench.manager->GetPort(bus);
        if (port->GetDevices().size() > 256)
            std::abort();
        for (CanRemoteDevice* device : port->GetDevices())
            if (device->QueuedCount() > CanRemoteDevice::kQueueLimit)
                std::abort();
    }
    return 0;
}
