// DCX framing out of a serial byte stream, and GSR records out of DCX packets.

#include "core/Receiver/DCXPacket.h"
#include "core/Receiver/GSRParser.h"
#include "../../libs/records/ReceiverTestPackets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Received
{
    int type;
    Bytes bytes;
};

class RecordingListener : public IDCXPacketListener
{
public:
    void OnDCXPacket(const CDCXPacket& packet, CDCXFramer*) override
    {
        packets.push_back({packet.GetType(), Bytes(packet.GetBytes(), packet.GetBytes() + packet.GetSize())});
    }
    void OnDCXAcknowledge(int flag, CDCXFramer*) override { acks.push_back(flag); }

    std::vector<Received> packets;
    std::vector<int> acks;
};

using ReceiverTest::DCXFrame;

void Feed(CDCXFramer& framer, const Bytes& b)
{
    framer.ReceiveData(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

void PutU32(Bytes& b, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}
void PutFloat(Bytes& b, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, v);
}
void PutDouble(Bytes& b, double d)
{
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    PutU32(b, static_cast<std::uint32_t>(v >> 32));
    PutU32(b, static_cast<std::uint32_t>(v));
}
void AddRecord(Bytes& payload, std::uint8_t type, const Bytes& data)
{
    payload.push_back(type);
    payload.push_back(static_cast<std::uint8_t>(data.size()));
    payload.insert(payload.end(), data.begin(), data.end());
}
Bytes PositionTime(std::uint32_t towMs, std::uint16_t week, std::uint8_t sats, std::uint8_t f1, std::uint8_t f2)
{
    Bytes d;
    PutU32(d, towMs);
    d.push_back(static_cast<std::uint8_t>(week >> 8));
    d.push_back(static_cast<std::uint8_t>(week));
    d.push_back(sats);
    d.push_back(f1);
    d.push_back(f2);
    d.push_back(0);
    return d;
}
// A GSR packet: page header 0, 0, 0 and then the records.
Bytes GSRFrame(const Bytes& records)
{
    Bytes data{0x01, 0x00, 0x00};
    data.insert(data.end(), records.begin(), records.end());
    return DCXFrame(0x40, data);
}

class RecordCollector : public IGSRRecordListener
{
public:
    void OnGSRRecord(const CGSRRecord& record, CGSRParser*) override { records.emplace_back(record); }
    std::vector<CGSRRecord> records;
};

} // namespace

TEST(DCXFramer, FramesValidPacketsAndRejectsBadChecksumLengthAndOverflow)
{
    RecordingListener listener;
    CDCXFramer framer(&listener);
    const Bytes valid{0x02, 0x00, 0x40, 0x03, 0xAA, 0xBB, 0xCC, 0x74, 0x03};
    Feed(framer, valid);
    ASSERT_EQ(listener.packets.size(), 1u);
    EXPECT_EQ(listener.packets[0].bytes, valid);

    Bytes badSum = valid;
    badSum[7] = 0x75;
    Feed(framer, badSum);
    EXPECT_EQ(listener.packets.size(), 1u);
    EXPECT_EQ(framer.LastError(), CDCXFramer::eBadChecksum);

    Feed(framer, {0x02, 0x00, 0x20, 0x02, 0x01, 0x02, 0x25, 0x04});
    EXPECT_EQ(framer.LastError(), CDCXFramer::eBadLength);

    // Length byte 251: never completes within the buffer.
    Bytes overflow{0x02, 0x00, 0x20, 251};
    overflow.resize(300, 0x55);
    Feed(framer, overflow);
    EXPECT_EQ(framer.LastError(), CDCXFramer::eOverflow);
    EXPECT_EQ(listener.packets.size(), 1u);

    // After each fault reception starts again at the next STX.
    Feed(framer, DCXFrame(0x77, {1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(listener.packets.size(), 2u);
    EXPECT_EQ(listener.packets[1].type, 0x77);
}

TEST(DCXFramer, AckAndNakBetweenPacketsAreToldApartAndSplitsDoNotMatter)
{
    RecordingListener listener;
    CDCXFramer framer(&listener);
    Bytes stream{0x06, 0x41};
    const Bytes a = DCXFrame(0x40, {0, 0, 0, 0x10, 0x06, 0x15});
    stream.insert(stream.end(), a.begin(), a.end());
    stream.push_back(0x15);
    const Bytes b = DCXFrame(0x6E, {0x02});
    stream.insert(stream.end(), b.begin(), b.end());
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        listener = RecordingListener();
        framer.Reset();
        Feed(framer, Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)));
        Feed(framer, Bytes(stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.end()));
        ASSERT_EQ(listener.packets.size(), 2u) << cut;
        EXPECT_EQ(listener.packets[0].bytes, a);
        EXPECT_EQ(listener.packets[1].bytes, b);
        // The 0x06 and 0x15 inside the packet are data, not replies.
        EXPECT_EQ(listener.acks, (std::vector<int>{1, 0})) << cut;
    }
    CDCXFramer alone;
    Feed(alone, stream); // no listener: framed and dropped
    EXPECT_EQ(alone.PacketCount(), 2);
}

TEST(DCXPacket, PayloadFollowsThePageHeaderOnlyForPagedTypes)
{
    struct Case { int type; int offset; int length; };
    const Case cases[] = {{0x40, 7, 3}, {0x64, 7, 3}, {0x67, 7, 3}, {0x77, 4, 6}};
    for (const Case& c : cases) {
        CDCXPacket packet(6);
        packet.GetBytes()[2] = static_cast<std::uint8_t>(c.type);
        for (int i = 0; i < 6; ++i)
            packet.GetBytes()[4 + i] = static_cast<std::uint8_t>(i + 1);
        packet.SetLength();
        packet.SetChecksum();
        EXPECT_EQ(packet.GetSize(), 12);
        EXPECT_TRUE(packet.IsChecksumValid());
        EXPECT_EQ(packet.GetDataLength(), c.length) << c.type;
        EXPECT_EQ(packet.GetData(), packet.GetBytes() + c.offset) << c.type;
    }
    const std::uint8_t tiny[5] = {0x02, 0, 0x40, 0, 0x03};
    CDCXPacket cut(5, tiny);
    EXPECT_EQ(cut.GetDataLength(), 0);
    EXPECT_EQ(cut.GetData(), nullptr);
}

TEST(GSRParser, ReadsEveryTakenRecordType)
{
    Bytes records;
    AddRecord(records, 1, PositionTime(345600500, 1500, 11, 0x01, 0x07));
    Bytes llh;
    PutDouble(llh, 0.8);
    PutDouble(llh, -1.6);
    PutDouble(llh, 123.25);
    AddRecord(records, 2, llh);
    Bytes vel{0x01};
    PutFloat(vel, 2.5f);
    PutFloat(vel, 1.25f);
    vel.resize(13, 0);
    AddRecord(records, 8, vel);
    Bytes dop;
    PutFloat(dop, 1.5f);
    PutFloat(dop, 0.75f);
    PutFloat(dop, 2.25f);
    PutFloat(dop, 9.0f);
    AddRecord(records, 9, dop);
    Bytes sigma(16, 0);
    PutFloat(sigma, 0.125f);
    sigma.resize(38, 0);
    AddRecord(records, 12, sigma);
    Bytes level(18, 0);
    level[6] = 128;
    AddRecord(records, 28, level);

    RecordCollector collector;
    CGSRParser parser(&collector);
    CDCXFramer framer(&parser);
    Feed(framer, GSRFrame(records));
    ASSERT_EQ(collector.records.size(), 6u);
    const auto& r = collector.records;
    EXPECT_EQ(r[0].GetSatelliteCount(), 11);
    EXPECT_EQ(r[0].GetQualityCode(), 2);
    EXPECT_NEAR(r[1].GetLatitude(), 45.836623610465864, 1e-12);
    EXPECT_NEAR(r[1].GetLongitude(), -1.6 * 180.0 / M_PI, 1e-12);
    EXPECT_DOUBLE_EQ(r[1].GetHeight(), 123.25);
    EXPECT_TRUE(r[2].IsVelocityValid());
    EXPECT_FLOAT_EQ(r[2].GetSpeedKmh(), 9.0f);
    EXPECT_FLOAT_EQ(r[2].GetHeading(), 1.25f);
    EXPECT_FLOAT_EQ(r[3].GetPDOP(), 1.5f);
    EXPECT_FLOAT_EQ(r[3].GetHDOP(), 0.75f);
    EXPECT_FLOAT_EQ(r[3].GetVDOP(), 2.25f);
    EXPECT_FLOAT_EQ(r[4].GetSigmaUp(), 0.125f);
    EXPECT_EQ(r[5].GetPercent(), 50);
}

TEST(GSRParser, QualityCodesAndLevelPercent)
{
    struct Case { std::uint8_t f1, f2; int quality; };
    const Case cases[] = {{1, 7, 2}, {1, 3, 6}, {1, 0, 11}, {1, 1, 5}, {1, 4, 5},
                          {1, 2, 0}, {1, 5, 0}, {1, 6, 0}, {0, 7, 0}, {1, 0x0F, 2}};
    for (const Case& c : cases) {
        const Bytes d = PositionTime(0, 0, 0, c.f1, c.f2);
        const CGSRRecord rec(1, 10, d.data());
        EXPECT_EQ(rec.GetQualityCode(), c.quality) << int(c.f1) << " " << int(c.f2);
    }
    const std::pair<int, int> levels[] = {{0, 0}, {128, 50}, {255, 100}};
    for (const auto& l : levels) {
        Bytes d(18, 0);
        d[6] = static_cast<std::uint8_t>(l.first);
        EXPECT_EQ(CGSRRecord(28, 18, d.data()).GetPercent(), l.second);
    }
    // A record too short for its fields reads zeros, never past its data.
    const CGSRRecord shortRecord(2, 3, Bytes{1, 2, 3}.data());
    EXPECT_EQ(shortRecord.GetHeight(), 0.0);
}

TEST(GSRParser, TimeIsUTCUsingTheReceiversOffsetWhenItSendsOne)
{
    // Week 1500, 345600.5 s: GPS 2008-10-09 00:00:00.500; UTC is 14 s
    // earlier (GPS-UTC then), and 18 s is assumed when the receiver sends none.
    Bytes utc;
    PutU32(utc, 345600500);
    utc.push_back(0x05);
    utc.push_back(0xDC);
    utc.push_back(0);
    utc.push_back(14);
    utc.push_back(0x03);
    Bytes records;
    AddRecord(records, 1, PositionTime(345600500, 1500, 8, 1, 0));
    AddRecord(records, 16, utc);

    RecordCollector collector;
    CGSRParser parser(&collector);
    CDCXFramer framer(&parser);
    Bytes noOffset;
    AddRecord(noOffset, 1, PositionTime(345600500, 1500, 8, 1, 0));
    Feed(framer, GSRFrame(noOffset));
    Feed(framer, GSRFrame(records));
    ASSERT_EQ(collector.records.size(), 2u);
    const QDateTime gps(QDate(2008, 10, 9), QTime(0, 0, 0, 500), Qt::UTC);
    EXPECT_EQ(collector.records[0].GetGPSDateTime(), gps.addSecs(-18));
    EXPECT_EQ(collector.records[1].GetGPSDateTime(), gps.addSecs(-14));
    EXPECT_EQ(collector.records[1].GetGPSDateTime().timeSpec(), Qt::UTC);
}

TEST(GSRParser, MalformedPayloadsStopWithoutLoopingOrReadingPastThePacket)
{
    struct Case { const char* what; Bytes records; int expected; };
    Bytes goodLevel(18, 0);
    goodLevel[6] = 255;
    Bytes good;
    AddRecord(good, 28, goodLevel);
    std::vector<Case> cases;
    {
        Bytes r;
        AddRecord(r, 2, Bytes(20, 0)); // first record, wrong length: stop
        r.insert(r.end(), good.begin(), good.end());
        cases.push_back({"invalid first", r, 0});
    }
    {
        Bytes r{0x63, 0x00}; // unknown type, length 0: must advance
        r.insert(r.end(), good.begin(), good.end());
        r.push_back(0x09);
        r.push_back(0x00); // known type with length 0 after an accepted one
        r.insert(r.end(), good.begin(), good.end());
        cases.push_back({"zero lengths", r, 2});
    }
    {
        Bytes r = good;
        r.push_back(28);
        r.push_back(200); // runs past the payload
        r.insert(r.end(), goodLevel.begin(), goodLevel.end());
        cases.push_back({"overrun", r, 1});
    }
    {
        Bytes r = good;
        r.push_back(1); // lone type byte without its length
        cases.push_back({"header cut", r, 1});
    }
    for (const Case& c : cases) {
        RecordCollector collector;
        CGSRParser parser(&collector);
        CDCXFramer framer(&parser);
        Feed(framer, GSRFrame(c.records));
        EXPECT_EQ(framer.PacketCount(), 1) << c.what;
        EXPECT_EQ(static_cast<int>(collector.records.size()), c.expected) << c.what;
    }
    // Not a GSR packet: nothing handed on.
    RecordCollector collector;
    CGSRParser parser(&collector);
    CDCXFramer framer(&parser);
    Feed(framer, DCXFrame(0x64, Bytes{0, 0, 0, 28, 18, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(framer.PacketCount(), 1);
    EXPECT_TRUE(collector.records.empty());
}
