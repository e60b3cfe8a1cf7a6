// Binary receiver traffic: packets per second through the KOLP packet
// assembler (frames with doubled DLEs, handed over in port-sized blocks), and
// through the DCX framer with GSR parsing (a levelling receiver's 10 Hz fix:
// position time, position, velocity and DOP records per packet). Every run
// checks that each packet was taken.

#include "core/Receiver/DCXPacket.h"
#include "core/Receiver/GSRParser.h"
#include "libs/records/KOLPPacket.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
const int kPackets = 1000;
const std::size_t kBlock = 512;

Bytes KOLPStream()
{
    Bytes stream;
    Bytes packet;
    Bytes frame;
    for (int i = 0; i < kPackets; ++i) {
        // The body has 58 bytes: two fixed ones and 56 that vary with packet and position. As 13
        // is odd, no value repeats within those 56, so they hold at most one 0x10. Packet 16 has
        // it at k = 32: 16 * 7 + 32 * 13 = 528, which the mask cuts to 0x10.
        Bytes body{0x8F, 0x20};
        for (int k = 0; k < 56; ++k)
            body.push_back(static_cast<std::uint8_t>((i * 7 + k * 13) & 0xff)); // some 0x10 among them
        KOLP::MakePacket(0x8F, body.data(), body.size(), packet);
        KOLP::Frame(packet.data(), packet.size(), frame);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

// Appends type, length and exactly length payload bytes, so the next record can follow directly.
// The mask clears the top bit of every payload byte, so an IEEE float or double read from them, in
// either byte order, can't be infinite or NaN.
void Record(Bytes& out, std::uint8_t type, std::uint8_t length, int seed)
{
    out.push_back(type);
    out.push_back(length);
    for (int k = 0; k < length; ++k)
        out.push_back(static_cast<std::uint8_t>((seed + k * 31) & 0x7f));
}

Bytes DCXStream()
{
    Bytes stream;
    for (int i = 0; i < kPackets; ++i) {
        Bytes data{0x01, 0x00, 0x00};
        Record(data, 1, 10, i);
        // Index 12 is the eighth payload byte of the first record, behind three lead bytes and the
        // record's own type and length. The offset holds only while this record comes first.
        data[3 + 2 + 7] = 1; // new position
        Record(data, 2, 24, i);
        Record(data, 8, 13, i);
        Record(data, 9, 16, i);
        CDCXPacket packet(static_cast<int>(data.size()));
        packet.GetBytes()[2] = 0x40;
        std::memcpy(packet.GetBytes() + 4, data.data(), data.size());
        // Type byte, data and length are in place before the checksum is set; a byte changed after
        // that would leave it stale.
        packet.SetLength();
        packet.SetChecksum();
        stream.insert(stream.end(), packet.GetBytes(), packet.GetBytes() + packet.GetSize());
    }
    return stream;
}

class Counter : public IGSRRecordListener
{
public:
    void OnGSRRecord(const CGSRRecord& record, CGSRParser*) override
    {
        ++records;
        sum += record.GetLatitude() + record.GetSpeedKmh() + record.GetQualityCode();
    }
    long records = 0;
    double sum = 0;
};

void BM_KOLPAssembler(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    const Bytes stream = KOLPStream();
    long packets = 0;
    for (auto _ : state) {
        KOLP::CPacketAssembler assembler;
        int count = 0;
        for (std::size_t at = 0; at < stream.size(); at += kBlock) {
            assembler.Append(stream.data() + at, std::min(kBlock, stream.size() - at));
            // One block can complete several packets and end inside another, so the assembler is
            // drained after each Append and carries the rest over. Packets with a wrong checksum
            // add nothing to the count.
            while (assembler.Assemble())
                count += KOLP::IsChecksumValid(assembler.Packet().data(), assembler.Packet().size());
        }
        if (count != kPackets)
            state.SkipWithError("KOLP packets lost");
        packets += count;
    }
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_KOLPAssembler)->Unit(benchmark::kMillisecond);

void BM_DCXFramerWithGSR(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    const Bytes stream = DCXStream();
    long packets = 0;
    for (auto _ : state) {
        // The chain is built from its far end: framer feeds parser, parser feeds counter, each
        // through a raw pointer, so this order lets the users be destroyed first.
        Counter counter;
        CGSRParser parser(&counter);
        CDCXFramer framer(&parser);
        for (std::size_t at = 0; at < stream.size(); at += kBlock)
            framer.ReceiveBytes(stream.data() + at, static_cast<int>(std::min(kBlock, stream.size() - at)));
        if (framer.PacketCount() != kPackets || counter.records != 4L * kPackets)
            state.SkipWithError("DCX packets or GSR records lost");
        packets += framer.PacketCount();
        benchmark::DoNotOptimize(counter.sum);
    }
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DCXFramerWithGSR)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
