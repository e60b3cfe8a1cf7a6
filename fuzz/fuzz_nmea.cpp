// Bad input for the NMEA sentence cutter and parser and for the GGA framer:
// the bytes go through the cutter in pieces whose sizes come from the input
// itself, through the framer, and each line is parsed as one sentence and
// read field by field as a packet. Nothing may crash, read out of bounds or
// grow without bound.

#include "core/Receiver/NMEAPacket.h"
#include "core/Receiver/NMEASentenceParser.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

class Sink : public INMEAParserListener, public INMEASentenceListener
{
public:
    void OnGGAFix(const SGPSData& fix) override { last = fix.m_Time + fix.m_NumSatellites; }
    void OnZDA(int hours) override { last += hours; }
    void OnNMEASentence(const CNMEAPacket& packet) override
    {
        char field[16];
        for (int i = 0; i < 20; ++i) {
            packet.GetField(i, field, sizeof field);
            last += packet.GetFieldAsFloat(i);
        }
    }
    double last = 0;
};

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
    const char* bytes = reinterpret_cast<const char*>(data);
    // Longer inputs add nothing the sentence limits do not already cut off.
    const int count = static_cast<int>(size > 1 << 16 ? 1 << 16 : size);

    Sink sink;
    CNMEASentenceParser parser;
    parser.SetListener(&sink);
    parser.SetAltitudeOffset(size ? data[0] / 10.0 : 0.0);
    CNMEAGGAFramer framer;
    framer.SetListener(&sink);

    // Pieces of 1 to 64 bytes, the sizes taken from the data.
    for (int at = 0; at < count;) {
        const int piece = 1 + (data[at] & 63);
        const int n = piece < count - at ? piece : count - at;
        parser.Feed(bytes + at, n);
        framer.ReceiveData(bytes + at, n);
        at += n;
    }
    parser.Feed("\r\n", 2);

    // Each line on its own, straight into the sentence parser and a packet.
    int start = 0;
    for (int i = 0; i <= count; ++i) {
        if (i == count || bytes[i] == '\n') {
            const int length = i - start < 1024 ? i - start : 1024;
            parser.ParseSentence(bytes + start, length);
            const CNMEAPacket packet(length, bytes + start);
            packet.IsChecksumValid();
            sink.OnNMEASentence(packet);
            start = i + 1;
        }
    }
    QTime time;
    CNMEASentenceParser::ParseUTCTime(bytes ? std::string(bytes, static_cast<size_t>(count > 64 ? 64 : count)).c_str() : "", time);
    return 0;
}
