// The levelling receiver link: identification text, port settings, fixes
// built from GSR records and GGA altitudes, and the whole sequence against a
// scripted DCX receiver on a pseudo-terminal (break, identification,
// application file, port command, radio product and network id, then a
// stream of GSR packets and GGA sentences).

#include "core/Receiver/Vorbel.h"

#include "core/Receiver/ReceiverComponents.h"
#include "ReceiverSystemFixture.h"
#include "../../libs/records/ReceiverTestPackets.h"

#include "utilities/Configuration.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Bus/ReceiverMessages.h"
#include "core/Receiver/TimeSetupDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

using namespace ReceiverTest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The packets carry latitude and longitude in radians, while the script holds degrees.
const double kPi = 3.14159265358979323846;

// Writes the lowest width bytes of the value, highest byte first: 2000 in two bytes becomes 07 D0.
void PutBE(Bytes& out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// The bits are copied with memcpy, as reading a float through an integer pointer is undefined.
// 10.0f is 0x41200000 and goes out as 41 20 00 00.
void PutFloat(Bytes& out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutBE(out, bits, 4);
}
void PutDouble(Bytes& out, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    PutBE(out, bits, 8);
}

// What the scripted receiver reports in every GSR packet.
struct SFixScript
{
    // The week starts on Sunday, so one day leads to Monday, and twelve hours to noon. GPS time
    // runs 18 seconds ahead of UTC, hence the 18. The sum, 129618500 ms, is expected back as
    // 43200.5 seconds of the UTC day.
    std::uint32_t towMs = (86400u + 12u * 3600u + 18u) * 1000u + 500u; // Monday 12:00:00.5 UTC
    int week = 2000;
    int satellites = 14;
    int fixType = 7; // RTK fixed
    double latitude = 48.1173;
    double longitude = 11.5167;
    // With the GGA's geoid separation of -30.00 this gives 70.2 + 30.0 = 100.2 m above sea level,
    // 0.2 m off the GGA altitude of 100.00.
    double ellipsoidHeight = 70.2;
    bool velocityValid = true;
    float speed = 10.0f; // m/s
    float heading = 1.25f;
    float pdop = 1.5f, hdop = 0.8f, vdop = 1.2f;
    float sigmaUp = 0.04f;
    // The scale runs to 255, so 128 is reported as 50 percent and 255 as 100.
    int level = 128;
};

// A record is its type, the length of its body in one byte, and the body. The body must stay below
// 256 bytes; the longest one built here has 38.
Bytes Record(int type, const Bytes& body)
{
    Bytes out{static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A type-0x40 packet with the page header and records 1, 2, 9, 12, 28 and 8.
Bytes GSRPacket(const SFixScript& s)
{
    // The three bytes of the page header come before the first record.
    Bytes payload{0, 0, 0};
    Bytes r1;
    PutBE(r1, s.towMs, 4);
    PutBE(r1, static_cast<std::uint64_t>(s.week), 2);
    r1.push_back(static_cast<std::uint8_t>(s.satellites));
    r1.push_back(1); // position valid
    r1.push_back(static_cast<std::uint8_t>(s.fixType));
    r1.push_back(0);
    Bytes r2;
    // Position record: two angles in radians and a height in metres, each an eight-byte double.
    PutDouble(r2, s.latitude * kPi / 180.0);
    PutDouble(r2, s.longitude * kPi / 180.0);
    PutDouble(r2, s.ellipsoidHeight);
    Bytes r9;
    PutFloat(r9, s.pdop);
    PutFloat(r9, s.hdop);
    PutFloat(r9, s.vdop);
    PutFloat(r9, 1.0f);
    // Sixteen zero bytes put the vertical sigma at offset 16; the record is then filled up to 38
    // bytes.
    Bytes r12(16, 0);
    PutFloat(r12, s.sigmaUp);
    r12.resize(38, 0);
    // Six zero bytes put the level at offset 6, in a record of 18 bytes.
    Bytes r28(6, 0);
    r28.push_back(static_cast<std::uint8_t>(s.level));
    r28.resize(18, 0);
    Bytes r8;
    // The first byte says whether the speed and heading after it count. The test that clears it
    // still sends both figures, which the link then has to ignore.
    r8.push_back(s.velocityValid ? 1 : 0);
    PutFloat(r8, s.speed);
    PutFloat(r8, s.heading);
    PutFloat(r8, 0.0f);
    // With their headers the six records take 12, 26, 18, 40, 20 and 15 bytes, 134 together with
    // the page header, so the packet's one-byte length holds them.
    for (const Bytes& r : {Record(1, r1), Record(2, r2), Record(9, r9), Record(12, r12), Record(28, r28),
                           Record(8, r8)})
        payload.insert(payload.end(), r.begin(), r.end());
    return DCXFrame(0x40, payload);
}

std::string AsString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The text has exactly seven fields, each closed by ';', because the link takes the seventh ';' as
// its end. The port field can be replaced.
std::string Identification(const char* port = "PORT,1,38400,38400,8,1,N,F")
{
    return std::string("PRODUCT,Grade_Rx_300,DCX;") + port + ";VERSION,2.10,B7;SERIAL,SN4711;OPT,1;RTK,ON;END;";
}

// The far end: answers the break with its identification, the application
// file and the port command with ACK or NAK, the radio queries, and once
// the network id was read streams a GGA sentence and a GSR packet every
// 100 ms (real time: the receiver's own pace).
class ScriptedDCXReceiver : public ScriptedPeer
{
public:
    std::atomic<int> fileNaks{0};   // this many files are refused first
    std::atomic<int> portNaks{0};
    std::atomic<bool> refuseFiles{false};
    std::atomic<bool> silent{false};
    std::atomic<bool> silentRadio{false};
    std::atomic<bool> stream{true};
    std::atomic<int> radioID{9};
    std::atomic<bool> emptyAge{false};
    std::string radioProduct = "QRM900I";
    std::string identification = Identification();
    SFixScript fix;

    // The stream is sent from OnBytes, so reads have to come back well within its period of 100
    // ms.
    explicit ScriptedDCXReceiver(PtyPeer& peer) : ScriptedPeer(peer) { m_readTimeoutMs = 5; }
    // The peer's thread calls the overrides below and uses this class's members. It must end here,
    // before they are destroyed; the base's destructor would be too late.
    ~ScriptedDCXReceiver() override { Stop(); }

    // Byte 2 of a packet is its type; the comparison adds 1 or 0 to the count.
    int CountType(int type)
    {
        int n = 0;
        for (const Bytes& p : Received())
            n += p.size() > 2 && p[2] == type;
        return n;
    }
    // Returns the bare data of each radio packet: four bytes of header are skipped in front and
    // two, checksum and end byte, behind. More than 6 bytes in all means at least one byte of
    // data.
    std::vector<Bytes> RadioCommands()
    {
        std::vector<Bytes> out;
        for (const Bytes& p : Received())
            if (p.size() > 6 && p[2] == 119)
                out.emplace_back(p.begin() + 4, p.end() - 2);
        return out;
    }
    bool Streaming() const { return m_streaming.load(); }

private:
    bool Silent() override { return silent; }
    // A break starts the conversation over, so half a packet and a running stream are forgotten.
    // The text is sent with other characters on both sides, and the link has to find its start and
    // its end by itself.
    void OnBreak() override
    {
        m_buffer.clear();
        m_streaming = false;
        Send("noise" + identification + "tail after the text");
    }
    void OnBytes(const std::string& got) override
    {
        m_buffer.insert(m_buffer.end(), got.begin(), got.end());
        while (!m_buffer.empty()) {
            // Anything in front of a start byte is dropped one byte at a time until a packet can
            // begin.
            if (m_buffer[0] != 0x02) {
                m_buffer.erase(m_buffer.begin());
                continue;
            }
            // The length is the fourth byte, so nothing can be said about the packet's size before
            // that.
            if (m_buffer.size() < 4)
                break;
            // The length counts the data only; start, status, type, length, checksum and end byte
            // add six. A packet that is still incomplete stays in the buffer for the next call.
            const std::size_t total = m_buffer[3] + 6u;
            if (m_buffer.size() < total)
                break;
            const Bytes packet(m_buffer.begin(), m_buffer.begin() + static_cast<long>(total));
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(total));
            if (packet.back() == 0x03)
                Answer(packet);
        }
        // The first block goes out only after the network id was read, as Answer sets the flag
        // then. A test can hold the stream back by clearing stream.
        if (m_streaming && stream && Clock::now() - m_last > std::chrono::milliseconds(100)) {
            m_last = Clock::now();
            // The GGA goes in front of the GSR packet in the same block, because the link needs
            // its altitude and separation to turn the packet's ellipsoid height into one above sea
            // level.
            const std::string gga = WithChecksum(std::string("GPGGA,120000.50,4807.038,N,01131.000,E,4,14,0.8,")
                                                 + "100.00,M,-30.00,M," + (emptyAge ? "" : "1.5") + ",0007")
                                    + "\r\n";
            Send(gga + AsString(GSRPacket(fix)));
        }
    }
    void Answer(const Bytes& p)
    {
        // This is the base class's Record, which logs the packet for the test; the function of
        // that name above, which builds GSR records, is hidden inside the class.
        Record(p);
        const int type = p[2];
        if (type == 0x64) {
            // fetch_sub gives the value before the subtraction: starting from 1, the first file
            // sees 1 and is refused, the next sees 0 and is accepted, and later ones see negative
            // numbers. With refuseFiles set the counter is not touched.
            const bool nak = refuseFiles || fileNaks.fetch_sub(1) > 0;
            Send(nak ? "\x15" : "\x06");
        } else if (type == 132) {
            Send(portNaks.fetch_sub(1) > 0 ? "\x15" : "\x06");
        } else if (type == 119 && p.size() > 6 && !silentRadio) {
            // The first data byte is the command. '4' and '5' write and read the network id
            // itself; 14 and 13 do the same with the channel, which is the id minus 1.
            const std::uint8_t c = p[4];
            if (c == '0') {
                // The reply's own byte 160 comes first, so the word PRODUCT starts at the second
                // byte. The blank before the ';' is not part of the product code the tests expect.
                Bytes reply{160};
                const std::string text = "PRODUCT," + radioProduct + " ;FW,1.0;";
                reply.insert(reply.end(), text.begin(), text.end());
                Send(AsString(DCXFrame(119, reply)));
            } else if (c == '4' && p.size() > 7) {
                // A written id is only stored. The link learns of it when it reads the id back.
                radioID = p[5];
            } else if (c == 14 && p.size() > 7) {
                radioID = p[5] + 1;
            } else if (c == '5') {
                Send(AsString(DCXFrame(119, {160, '5', static_cast<std::uint8_t>(radioID.load())})));
                m_streaming = true;
            } else if (c == 13) {
                Send(AsString(DCXFrame(119, {160, 13, static_cast<std::uint8_t>(radioID.load() - 1)})));
                m_streaming = true;
            }
        }
    }

    // Set on the peer's thread and read by the test through Streaming, hence atomic.
    std::atomic<bool> m_streaming{false};
    // The peer's thread only.
    Bytes m_buffer;
    Clock::time_point m_last = Clock::now();
};

// The radio commands other than the product query.
std::vector<Bytes> NetworkCommands(const std::vector<Bytes>& radio)
{
    // The product query may have been repeated, so its number is not fixed. Without it, the first
    // network commands stand at fixed places in the list.
    std::vector<Bytes> out;
    for (const Bytes& c : radio)
        if (c != Bytes{'0'})
            out.push_back(c);
    return out;
}

// Steps the link every 10 ms as the controller manager does. The link's
// settling time after the identification is passed at once: the stepper
// moves the test clock past it whenever the link settles.
class Stepper
{
public:
    // The thread starts inside the initializer list. m_thread is declared last, so the stop flag
    // and the step counter are ready before Run uses them.
    Stepper(CVorbel& link, CTestPortClock* clock) : m_link(link), m_clock(clock), m_thread([this] { Run(); }) {}
    ~Stepper() { Stop(); }
    // May be called more than once: after the first join the thread is no longer joinable. It has
    // to come before the link is destroyed, because the thread keeps calling the link.
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    long long Steps() const { return m_steps.load(); }
    // Waits until the link has been stepped count more times.
    bool Pass(int count)
    {
        // A step already under way counts as the first one, so a count of 3 leaves at least two
        // steps that began after the call.
        const long long until = Steps() + count;
        return WaitFor([&] { return Steps() >= until; }, 5000);
    }

private:
    void Run()
    {
        while (!m_stop) {
            m_link.Update();
            ++m_steps;
            // One millisecond beyond the settling time ends the wait. Without a clock the link is
            // left to settle by itself.
            if (m_clock != nullptr && m_link.GetState() == CVorbel::eSettling)
                m_clock->Advance(CVorbel::kSettleMs + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    CVorbel& m_link;
    CTestPortClock* m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_steps{0};
    std::thread m_thread;
};

class VorbelTest : public ReceiverSystemFixture
{
protected:
    // Set in the constructor because the base's SetUp already needs to know which clock to use.
    VorbelTest() { m_useTestClock = true; }

    void SetUp() override
    {
        ReceiverSystemFixture::SetUp();
        m_subscriber->Subscribe(kNoticeMessage);
        m_subscriber->Subscribe(kMessageBoxMessage);
        m_subscriber->Subscribe(kDisplayAlarmMessage);
        m_config = std::make_unique<CGPSConfig>(CSystem::getConfigRoot()->getItem("plugins.levelling.gps", true));
        // The link is configured from these settings; the expected reports give the same 8 as
        // receiver model and 9 as available corrections.
        m_config->SetSelectedReceiverType(eDCX_RECEIVER);
        m_config->SetSelectedCorrectionType(8);
        ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
        // The path is the key under which the serial line counts breaks, and the scripted receiver
        // is started with it.
        m_device = m_port->GetDevicePath().toStdString();
    }
    void TearDown() override
    {
        // The script's thread works on the fixture's peer, so it goes before the base takes that
        // down.
        m_script.reset();
        ReceiverSystemFixture::TearDown();
    }
    // The script is created at first use but not started, so a test can set its refusals and
    // silences before calling Start.
    ScriptedDCXReceiver& Script()
    {
        if (!m_script)
            m_script = std::make_unique<ScriptedDCXReceiver>(m_peer);
        return *m_script;
    }
    // The type and subtype are checked before the cast, which has no check of its own. The reports
    // are copied out, so they stay as they were while more messages arrive.
    std::vector<SGPSConfigurationInfo> Reports()
    {
        std::vector<SGPSConfigurationInfo> out;
        for (const SThreadedMessagePtr& m : m_subscriber->Messages())
            if (m->m_Type == 5 && m->m_SubType == 0)
                out.push_back(*std::static_pointer_cast<SGPSConfigurationInfoMessage>(m)->m_pInfo);
        return out;
    }
    int Breaks() const { return Platform::SerialLine::Record(m_device).breakCount; }
    void Feed(CVorbel& link, const std::string& text) { link.ReceiveData(text.data(), static_cast<int>(text.size())); }
    // Waits until the link is in the state with its state clock restarted
    // since the last call, then moves the clock past the time-out.
    ::testing::AssertionResult TimeOut(const CVorbel& link, int state, int timeoutMs)
    {
        // The state alone is not enough: after the clock was moved the link may still be in the
        // old wait. Asking for a newer restart makes sure each call uses up a wait of its own.
        if (!WaitFor([&] { return link.GetState() == state && link.GetStateRestarts() > m_restartsSeen; }, 10000))
            return ::testing::AssertionFailure() << "the link does not wait in state " << state << "\n" << Log();
        // Noted before the clock moves, so that the restart caused by this very time-out counts as
        // new for the next call.
        m_restartsSeen = link.GetStateRestarts();
        Advance(timeoutMs + 1);
        return ::testing::AssertionSuccess();
    }
    long long m_restartsSeen = 0;

    std::unique_ptr<CGPSConfig> m_config;
    std::unique_ptr<ScriptedDCXReceiver> m_script;
    std::string m_device;
};

// The link fed by hand, without a port: the framers and listeners only.
class VorbelOffline : public VorbelTest
{
protected:
    // Hands the packet straight to the listener, without the serial framer. The data and its
    // checksum come ready made from DCXFrame.
    void Packet(CVorbel& link, const Bytes& frame)
    {
        CDCXPacket packet(static_cast<int>(frame.size()), frame.data());
        link.OnDCXPacket(packet, nullptr);
    }
    void GGA(CVorbel& link, const std::string& body)
    {
        const std::string s = WithChecksum(body);
        link.OnNMEASentence(CNMEAPacket(static_cast<int>(s.size()), s.data()));
    }
};

} // namespace

TEST(VorbelCodes, PortSettingsAndQualityCodes)
{
    struct Case { int baud, data, stop; char parity; BaudRateType b; DataBitsType d; StopBitsType s; ParityType p; };
    const Case cases[] = {
        {38400, 8, 1, 'N', BAUD38400, DATA_8, STOP_1, PAR_NONE},
        {115200, 7, 2, 'E', BAUD115200, DATA_7, STOP_2, PAR_EVEN},
        {2400, 5, 1, 'O', BAUD2400, DATA_5, STOP_1, PAR_ODD},
        {19200, 6, 1, 'O', BAUD19200, DATA_6, STOP_1, PAR_ODD},
        {14400, 9, 3, 'X', BAUD9600, DATA_8, STOP_1, PAR_NONE}, // every value invalid: the defaults
        {1200, 4, 0, 'e', BAUD9600, DATA_8, STOP_1, PAR_NONE},  // a port rate no receiver states; lower case
    };
    for (const Case& c : cases) {
        const PortSettings s = CVorbel::MakePortSettings(c.baud, c.data, c.stop, c.parity);
        EXPECT_EQ(s.BaudRate, c.b) << c.baud;
        EXPECT_EQ(s.DataBits, c.d) << c.data;
        EXPECT_EQ(s.StopBits, c.s) << c.stop;
        EXPECT_EQ(s.Parity, c.p) << c.parity;
        EXPECT_EQ(s.FlowControl, FLOW_OFF);
        EXPECT_EQ(s.Timeout_Sec, 0);
        EXPECT_EQ(s.Timeout_Millisec, 0);
    }
    // On the right are the GGA quality digits: 4 is RTK fixed, 5 RTK float, 2 differential and 1 a
    // plain fix. Codes without a counterpart, such as 3 and 7, become 0, no fix.
    const std::pair<int, int> quality[] = {{2, 4}, {5, 2}, {6, 5}, {11, 1}, {0, 0}, {3, 0}, {7, 0}};
    for (const auto& q : quality)
        EXPECT_EQ(CVorbel::GGAQualityFromQualityCode(q.first), q.second) << q.first;
}

TEST_F(VorbelOffline, IdentificationTextIsCollectedBoundedAndJudged)
{
    // Without a port the link sends nothing and only takes what the test feeds it. The 6 is the
    // purpose, which comes back as the data source of fixes and in the reports.
    CVorbel link(nullptr, 6, m_config.get());
    EXPECT_EQ(link.GetStatusText(), "Connecting to Receiver ...");
    EXPECT_TRUE(link.GetPortSettingsFromIdentification().BaudRate == BAUD9600);

    // A false start empties the buffer; the text after it is taken whole and
    // ends at the seventh ';', the bytes after it dropped.
    Feed(link, "PRODUX");
    // In the doubled P the second one breaks the match and must itself count as a new start. The
    // block also ends in the middle of VERSION, so the text has to survive being split.
    Feed(link, "PPRODUCT,Grade_Rx_300,dcx;PORT,1,38400,38400,8,1,N,F;VER");
    EXPECT_FALSE(link.IsIdentified());
    Feed(link, "SION,2.10,B7;SERIAL,SN4711 EXPIRED;A;B;C;trailing bytes");
    // The fields PRODUCT, PORT, VERSION, SERIAL, A, B and C make seven; the bytes after the last
    // ';' are gone.
    ASSERT_TRUE(link.IsIdentified());
    EXPECT_EQ(link.GetIdentificationText().toStdString(),
              "PRODUCT,Grade_Rx_300,dcx;PORT,1,38400,38400,8,1,N,F;VERSION,2.10,B7;SERIAL,SN4711 EXPIRED;A;B;C;");
    const PortSettings s = link.GetPortSettingsFromIdentification();
    EXPECT_EQ(s.BaudRate, BAUD38400);
    EXPECT_EQ(s.DataBits, DATA_8);
    EXPECT_EQ(s.StopBits, STOP_1);
    EXPECT_EQ(s.Parity, PAR_NONE);
    EXPECT_EQ(link.GetReceiverPort(), 1);
    EXPECT_TRUE(WaitFor([&] { return m_subscriber->Count(kNoticeMessage, eReceiverStatusNotice) == 1; }, 2000));

    // Underscores in the receiver's name are shown as blanks.
    EXPECT_EQ(link.GetProductName(), "Grade Rx 300");
    const QString description = link.GetStatusText();
    // The first EXPIRED is the receiver's own text in the serial field; the second, with the
    // exclamation mark, is added by the link because it found that word.
    EXPECT_TRUE(description.startsWith("Grade Rx 300<br>Version: 2.10 (B7)<br>Serial Number: SN4711 EXPIRED EXPIRED!<br>"))
        << description.toStdString();
    EXPECT_TRUE(description.endsWith("Corrections: RTK (n/a)")) << description.toStdString();
}

TEST_F(VorbelOffline, TheReceiversOwnTextIsEscapedInTheDescription)
{
    CVorbel link(nullptr, 6, m_config.get());
    Feed(link, "PRODUCT,Grade<b>_Rx,DCX;PORT,1,38400,38400,8,1,N,F;VERSION,2.10,B&7;SERIAL,<SN>;A;B;C;");
    ASSERT_TRUE(link.IsIdentified());
    EXPECT_EQ(link.GetProductName(), "Grade<b> Rx"); // the name itself as the receiver gave it
    const QString description = link.GetStatusText();
    // The description is rich text with <br> between its lines, so each part that came from the
    // receiver is escaped, while the link's own breaks stay.
    EXPECT_TRUE(description.startsWith("Grade&lt;b&gt; Rx<br>Version: 2.10 (B&amp;7)<br>Serial Number: &lt;SN&gt;<br>"))
        << description.toStdString();
    EXPECT_FALSE(description.contains("<b>"));
}

TEST_F(VorbelOffline, AnOverlongTextOrAnotherReceiverIsNotTaken)
{
    CVorbel link(nullptr, 6, m_config.get());
    // 600 characters without the seventh ';': the 256-byte buffer is never
    // overrun, the text is dropped and the next one is read normally.
    Feed(link, "PRODUCT,DCX;" + std::string(600, 'y'));
    EXPECT_FALSE(link.IsIdentified());
    // One byte of the buffer is kept for the terminator, so the text may reach 255 characters at
    // most.
    EXPECT_LE(link.GetIdentificationText().size(), CVorbel::kIdentificationSize - 1);
    Feed(link, ";;;;;;;"); // the remains of the long text end without "PRODUCT" at its start
    EXPECT_FALSE(link.IsIdentified());

    // Seven complete fields, but no DCX among them: the text is read to its end and then turned
    // down, with a box and a warning in the log.
    Feed(link, "PRODUCT,Other,GPS;PORT,1,9600;a;b;c;d;e;");
    EXPECT_FALSE(link.IsIdentified());
    ASSERT_TRUE(WaitFor([&] { return !Boxes(57428).empty(); }, 2000));
    EXPECT_EQ(Boxes(57428).front(), "The connected receiver is not Gradeon compatible.");
    EXPECT_NE(Log().find("WARNING: The connected receiver is not Gradeon compatible."), std::string::npos);

    // Port fields too short or with an unknown baud rate fall back to 9600.
    Feed(link, "PRODUCT,X,DCX;PORT,2,14400,14400,8,1,N;a;b;c;d;e;");
    // Turning down one receiver does not stop the link from reading the next text.
    ASSERT_TRUE(link.IsIdentified());
    PortSettings s = link.GetPortSettingsFromIdentification();
    EXPECT_EQ(s.BaudRate, BAUD9600);
    EXPECT_EQ(s.DataBits, DATA_8);
    // The port number is taken even though the remaining port fields were not usable.
    EXPECT_EQ(link.GetReceiverPort(), 2);
}

TEST_F(VorbelOffline, FixesComeFromGSRRecordsAndGGAAltitudes)
{
    CVorbel link(nullptr, 6, m_config.get());
    SFixScript script;

    // Before any GGA: quality 0 and the ellipsoid height unchanged.
    Packet(link, GSRPacket(script));
    // Fixes travel over the bus to the subscriber's thread, so their number is awaited before one
    // is read.
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() == 1; }, 2000));
    SGPSData f = m_subscriber->Fixes().back();
    EXPECT_EQ(f.m_GPSQuality, 0);
    EXPECT_EQ(f.m_NMEAQuality, 0);
    EXPECT_NEAR(f.m_Position.GetLLA().altitude, 70.2, 1e-9);

    GGA(link, "GPGGA,120000.50,4807.038,N,01131.000,E,4,14,0.8,100.00,M,-30.00,M,1.5,0007");
    Packet(link, GSRPacket(script));
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() == 2; }, 2000));
    f = m_subscriber->Fixes().back();
    // The packet's fix type 7 becomes quality 2 and, through the quality mapping, GGA quality 4.
    EXPECT_EQ(f.m_GPSQuality, 2);
    EXPECT_EQ(f.m_NMEAQuality, 4);
    EXPECT_EQ(f.m_NumSatellites, 14);
    // Noon and half a second, 12 * 3600 + 0.5: the day of the week and the 18 seconds between GPS
    // time and UTC are taken off.
    EXPECT_NEAR(f.m_Time, 43200.5, 1e-6);
    EXPECT_NEAR(f.m_Position.GetLLA().latitude, script.latitude, 1e-9);
    EXPECT_NEAR(f.m_Position.GetLLA().longitude, script.longitude, 1e-9);
    // The height is 70.2 - (-30.0) = 100.2: the precise ellipsoid height corrected by the
    // separation, not the GGA's own 100.00.
    EXPECT_NEAR(f.m_Position.GetLLA().altitude, 100.2, 1e-6);
    // 10 m/s times 3.6 gives km/h.
    EXPECT_NEAR(f.m_Speed, 36.0, 1e-4);
    EXPECT_NEAR(f.m_Heading, 1.25, 1e-6);
    EXPECT_NEAR(f.m_PDOP, 1.5, 1e-6);
    EXPECT_NEAR(f.m_HDOP, 0.8, 1e-6);
    EXPECT_NEAR(f.m_VDOP, 1.2, 1e-6);
    EXPECT_NEAR(f.m_VerticalSigma, 0.04, 1e-6);
    EXPECT_EQ(f.m_Percentage, 50);
    EXPECT_NEAR(f.m_GeoidSeparation, -30.0, 1e-6);
    EXPECT_NEAR(f.m_CorrectionAge, 1.5, 1e-6);
    EXPECT_EQ(f.m_DataSource, 6);
    // 100.2 against 100.00 is a difference of 0.2 m, too small to be reported.
    EXPECT_EQ(Log().find("MSL height differs"), std::string::npos);

    // Half a metre off the GGA altitude is reported; the antenna offset
    // lowers the height. A clear velocity flag leaves speed and heading
    // unknown; an empty age is no age.
    script.ellipsoidHeight = 70.6;
    script.velocityValid = false;
    script.level = 255;
    link.SetAntennaHeightOffset(2.5);
    GGA(link, "GPGGA,120001.50,4807.038,N,01131.000,E,4,14,0.8,100.00,M,-30.00,M,,0007");
    Packet(link, GSRPacket(script));
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() == 3; }, 2000));
    f = m_subscriber->Fixes().back();
    // 70.6 + 30.0 = 100.6 above sea level, less the antenna's 2.5, gives 98.1.
    EXPECT_NEAR(f.m_Position.GetLLA().altitude, 98.1, 1e-6);
    // An unknown value is marked by a very large number, so the test is for at or above that limit
    // and not for zero.
    EXPECT_GE(f.m_Speed, kFPLNullDouble);
    EXPECT_GE(f.m_Heading, kFPLNullDouble);
    EXPECT_GE(f.m_CorrectionAge, kFPLNullDouble);
    EXPECT_EQ(f.m_Percentage, 100);
    // 100.00 - 100.60 = -0.60: the comparison is made before the antenna offset is taken off, or
    // it would be wrong by 2.5 m.
    EXPECT_NE(Log().find("MSL height differs from geoidal height by -0.60m"), std::string::npos) << Log();
    EXPECT_NE(f.m_FixCounter, m_subscriber->Fixes()[1].m_FixCounter);
}

TEST_F(VorbelOffline, RadioRepliesAreBoundedAndParsed)
{
    CVorbel link(nullptr, 6, m_config.get());
    // Replies too short for what they claim to hold change nothing.
    Packet(link, DCXFrame(119, {160, '5'}));
    Packet(link, DCXFrame(119, {160}));
    Packet(link, DCXFrame(119, {}));
    // -1 means that no id has been read; a reply that ends before its id byte must leave it so.
    EXPECT_EQ(link.GetNetworkID(), -1);

    // The rows run in order on the same link: where a reply is not taken, the code expected is the
    // one the row before left behind.
    struct Case { std::string text; std::string code; };
    const Case cases[] = {
        {"xPRODUCT,RADIO7;", "RADIO7"},
        {"xPRODUCT,BRV450I ;", "BRV450I"},
        {"xPRODUCT,QRM900I", "BRV450I"},                   // no ';': unchanged
        {"xPRODUCT,ABCDEFGHIJKLMNOPQRSTUVWXYZ;", "ABCDEFGHIJK"}, // cut to 11 characters
        {"PRODUCT,NOTFROMBYTE0;", "ABCDEFGHIJK"},          // the word must start after the first byte
    };
    for (const Case& c : cases) {
        CDCXPacket p(static_cast<int>(DCXFrame(119, Bytes(c.text.begin(), c.text.end())).size()),
                     DCXFrame(119, Bytes(c.text.begin(), c.text.end())).data());
        link.ParseRadioProduct(p);
        EXPECT_EQ(link.GetRadioProductCode().toStdString(), c.code) << c.text;
    }

    // BRV450I replies channel minus 1; the id reaches the link and the system.
    Packet(link, DCXFrame(119, {160, 13, 2}));
    // The reply's command 13 alone tells that a channel follows: 2 + 1 = 3. The product code left
    // by the table above is not BRV450I.
    EXPECT_EQ(link.GetNetworkID(), 3);
    EXPECT_EQ(CGPSConfig::GetRTKNetworkID(), 3);
    ASSERT_TRUE(WaitFor([&] { return !Reports().empty(); }, 2000));
    EXPECT_EQ(Reports().back().m_RTKNetworkID, 3);
    EXPECT_EQ(Reports().back().m_ReceiverModel, 8);
    EXPECT_EQ(Reports().back().m_AvailableCorrectionTypes, 9);
    EXPECT_EQ(Reports().back().m_Purpose, 6);
    // An id outside 1 to 250 is the link's but not the system's.
    Packet(link, DCXFrame(119, {160, '5', 0}));
    // The link keeps what the radio said, even 0, while the stored id, shared by the whole system,
    // stays at 3.
    EXPECT_EQ(link.GetNetworkID(), 0);
    EXPECT_EQ(CGPSConfig::GetRTKNetworkID(), 3);
}

TEST_F(VorbelTest, IdentifiesConfiguresReadsTheRadioAndDeliversFixes)
{
    // Set before the link starts, as this is the id the link writes to the radio. The script's
    // radio starts with 9, so reading 5 back proves the write.
    CGPSConfig::SetRTKNetworkID(5);
    Script().Start(m_device);
    CVorbel link(m_port, 6, m_config.get());
    link.SetAntennaHeightOffset(LevellingAntennaHeightOffset(nullptr));
    Stepper stepper(link, m_clock.get());

    ASSERT_TRUE(WaitFor([&] { return link.GetState() == CVorbel::eRunning; }, 20000)) << Log();
    EXPECT_TRUE(link.IsIdentified());
    EXPECT_EQ(link.GetReceiverPort(), 1);
    EXPECT_EQ(link.GetRadioProductCode(), "QRM900I");
    EXPECT_EQ(link.GetNetworkID(), 5);
    // The receiver stated 38400 in its text; the port command moves both ends to the higher rate.
    EXPECT_EQ(m_port->GetPortSettings().BaudRate, BAUD115200);

    // One application file: 180 bytes, checksum closing it, outputs on the
    // receiver's port 1, RTK baud code on the second port record.
    const std::vector<Bytes> sent = Script().Received();
    ASSERT_FALSE(sent.empty());
    const Bytes& file = sent.front();
    // 174 bytes of data and the six bytes around them.
    ASSERT_EQ(file.size(), 180u);
    EXPECT_EQ(file[2], 0x64);
    // The sum covers bytes 1 to 177. The start byte 0, the checksum itself at 178 and the end byte
    // 179 are left out, and only the low eight bits are kept.
    unsigned sum = 0;
    for (std::size_t i = 1; i + 2 < file.size(); ++i)
        sum += file[i];
    EXPECT_EQ(file[178], sum & 0xff);
    EXPECT_EQ(file[7], 3);                // file format version
    EXPECT_EQ(std::string(file.begin() + 13, file.begin() + 21), "KVD     ");
    // 7 + 4 + 15 + 24 = 50 is where the serial port records start, so the second record's port is
    // byte 58 and its rate 59. The output records follow at 62.
    const std::size_t ports = 7 + 4 + 15 + 24;
    EXPECT_EQ(file[ports + 8], 2);        // second serial record: port 2
    EXPECT_EQ(file[ports + 9], 7);        // RTK corrections in at the high rate
    const std::size_t outputs = ports + 12;
    EXPECT_EQ(file[outputs + 3], 1);      // output port P
    EXPECT_EQ(file[outputs + 6], 1);      // GSR record 1 first

    int portCommands = 0;
    for (const Bytes& p : sent) {
        if (p[2] == 132) {
            ++portCommands;
            ASSERT_EQ(p.size(), 8u);
            // The receiver's port plus one with the top bit set: port 1 gives 0x82.
            EXPECT_EQ(p[4], (1 + 1) | 0x80);
            EXPECT_EQ(p[5], 132);
        }
    }
    EXPECT_GE(portCommands, 1);
    // After the product query(s): the system's id is written, then read back.
    const std::vector<Bytes> radio = Script().RadioCommands();
    ASSERT_FALSE(radio.empty());
    EXPECT_EQ(radio[0], Bytes{'0'});
    const std::vector<Bytes> network = NetworkCommands(radio);
    ASSERT_GE(network.size(), 2u);
    // The new id 5 follows the write command; the read command comes directly after, as the write
    // gets no answer.
    EXPECT_EQ(network[0], (Bytes{'4', 5, 1}));
    EXPECT_EQ(network[1], Bytes{'5'});

    // Fixes with the GGA altitude once running.
    ASSERT_TRUE(WaitFor([&] {
        // One copy of the list is taken for each check, because new fixes keep arriving on another
        // thread.
        const auto fixes = m_subscriber->Fixes();
        return !fixes.empty() && fixes.back().m_GPSQuality == 2;
    }, 5000)) << Log();
    const SGPSData f = m_subscriber->Fixes().back();
    EXPECT_EQ(f.m_NMEAQuality, 4);
    // The whole path at once: 70.2 + 30.0 from the geoid, less the 2.5 m of the antenna offset set
    // above.
    EXPECT_NEAR(f.m_Position.GetLLA().altitude, 100.2 - 2.5, 1e-6);
    EXPECT_NEAR(f.m_Position.GetLLA().latitude, 48.1173, 1e-9);
    EXPECT_NEAR(f.m_Speed, 36.0, 1e-4);
    EXPECT_NEAR(f.m_CorrectionAge, 1.5, 1e-6);
    EXPECT_EQ(f.m_DataSource, 6);

    // The plugin's network id change goes to the radio and is read back.
    CLevellingReceiverBus bus(m_config.get());
    bus.SetLink(&link);
    SGPSConfigurationInfo wanted;
    wanted.m_RTKNetworkID = 42;
    EXPECT_TRUE(bus.HandleConfigurationMessage(MakeThreadedMessage<SGPSConfigurationInfoMessage>(3, wanted)));
    // The message only leaves a wish with the link; writing and reading back happen in its next
    // steps, so the result is awaited.
    ASSERT_TRUE(WaitFor([&] { return link.GetNetworkID() == 42; }, 5000)) << Log();
    EXPECT_EQ(Script().radioID.load(), 42);
    // Stored system-wide by the port thread right after the link took it.
    EXPECT_TRUE(WaitFor([&] { return CGPSConfig::GetRTKNetworkID() == 42; }, 2000));
    ASSERT_TRUE(WaitFor([&] { return !Reports().empty() && Reports().back().m_RTKNetworkID == 42; }, 2000));
    EXPECT_EQ(Reports().back().m_Purpose, 6);
    ASSERT_TRUE(WaitFor([&] { return link.GetState() == CVorbel::eRunning; }, 2000));
    EXPECT_TRUE(link.GetStatusText().endsWith("RTK (Network ID:42)")) << link.GetStatusText().toStdString();
    // The stepper's thread uses the link and is stopped before the test's objects go out of scope.
    stepper.Stop();
}

TEST_F(VorbelTest, ARefusedStepIsSentAgainAndTheSequenceGoesOn)
{
    Script().fileNaks = 1;
    Script().portNaks = 1;
    Script().Start(m_device);
    CVorbel link(m_port, 6, m_config.get());
    Stepper stepper(link, m_clock.get());
    ASSERT_TRUE(WaitFor([&] { return link.GetState() == CVorbel::eRunning; }, 20000)) << Log();
    // Each refusal is answered by the step once more (no time-out passes).
    EXPECT_EQ(Script().CountType(0x64), 2);
    // One refused and one accepted command make two. The refusals are answered by sending again,
    // and neither counts as a failure of the whole sequence.
    EXPECT_EQ(Script().CountType(132), 2);
    EXPECT_EQ(link.GetFailureCount(), 0);
    EXPECT_TRUE(Boxes(57428).empty());
    stepper.Stop();
}

TEST_F(VorbelTest, AnAlwaysRefusedFileGivesUpShowsTheFailureAndBacksOff)
{
    Script().refuseFiles = true;
    Script().Start(m_device);
    // Held by pointer so that the test can destroy the link itself and time how long that takes.
    auto link = std::make_unique<CVorbel>(m_port, 6, m_config.get());
    Stepper stepper(*link, m_clock.get());
    ASSERT_TRUE(WaitFor([&] { return !Boxes(57428).empty(); }, 20000)) << Log();
    EXPECT_EQ(Boxes(57428).front(), "GPS Configuration failed");
    EXPECT_EQ(link->GetState(), CVorbel::eBackingOff);
    EXPECT_EQ(link->GetFailureCount(), 1);
    // The first attempt and kMaxRetries repeats; then the link gives up without reaching the port
    // command.
    EXPECT_EQ(Script().CountType(0x64), CVorbel::kMaxRetries + 1);
    EXPECT_EQ(Script().CountType(132), 0);
    // Backing off: nothing sent until the back-off is over, then a new start.
    const int breaks = Breaks();
    // At exactly the back-off time the link still waits, and a single millisecond more starts it
    // again. The steps in between give it the chance to send something too early.
    Advance(CVorbel::kBackoffMs);
    ASSERT_TRUE(stepper.Pass(3));
    EXPECT_EQ(Script().CountType(0x64), CVorbel::kMaxRetries + 1);
    EXPECT_EQ(Breaks(), breaks);
    EXPECT_EQ(link->GetState(), CVorbel::eBackingOff);
    Advance(1);
    ASSERT_TRUE(WaitFor([&] { return Breaks() == breaks + 1; }, 5000));
    // The stepper holds a reference to the link, so it must have ended before the link is
    // destroyed.
    stepper.Stop();
    const auto start = Clock::now();
    link.reset();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), ScaledTimeoutMs(1000));
    // The link has taken itself off the port, which would otherwise pass data on to an object that
    // is gone.
    EXPECT_EQ(m_port->GetDataReceiver(), nullptr);
}

TEST_F(VorbelTest, ASilentRadioGivesUpAfterBoundedQueries)
{
    Script().silentRadio = true;
    Script().Start(m_device);
    CVorbel link(m_port, 6, m_config.get());
    Stepper stepper(link, m_clock.get());
    // Each product query goes unanswered until the clock passes its time.
    for (int query = 0; query <= CVorbel::kMaxRetries; ++query) {
        // The next query has to be out before its time is allowed to run off; exactly one query
        // may belong to each wait.
        ASSERT_TRUE(WaitFor([&] { return static_cast<int>(Script().RadioCommands().size()) == query + 1; }, 5000));
        ASSERT_TRUE(TimeOut(link, CVorbel::eAwaitRadioProduct, CVorbel::kRadioTimeoutMs));
    }
    ASSERT_TRUE(WaitFor([&] { return !Boxes(57428).empty(); }, 5000)) << Log();
    EXPECT_EQ(link.GetState(), CVorbel::eBackingOff);
    // One query and kMaxRetries repeats; nothing more is sent once the link backs off.
    EXPECT_EQ(static_cast<int>(Script().RadioCommands().size()), CVorbel::kMaxRetries + 1);
    stepper.Stop();
}

TEST_F(VorbelTest, ASilentPeerGetsBreaksAtAnEvenPaceAndNeverHoldsUpTheShutDown)
{
    Script().silent = true;
    Script().Start(m_device);
    auto link = std::make_unique<CVorbel>(m_port, 6, m_config.get());
    Stepper stepper(*link, m_clock.get());
    // No text within the identification time: the next break.
    ASSERT_TRUE(TimeOut(*link, CVorbel::eIdentifying, CVorbel::kIdentifyTimeoutMs));
    // The first break came when the link started, the second after the time for the identification
    // had passed.
    ASSERT_TRUE(WaitFor([&] { return Breaks() == 2; }, 5000));
    // The clock stands still during these steps, so a third break would mean that the link does
    // not keep to its time.
    ASSERT_TRUE(stepper.Pass(3));
    EXPECT_EQ(Breaks(), 2);
    EXPECT_FALSE(link->IsIdentified());
    EXPECT_LE(link->GetState(), CVorbel::eIdentifying);
    stepper.Stop();
    const auto start = Clock::now();
    link.reset();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), ScaledTimeoutMs(1000));
    EXPECT_EQ(m_port->GetDataReceiver(), nullptr);
}

TEST_F(VorbelTest, StoppedDataRaisesTheAlarmAndStartsOver)
{
    Script().Start(m_device);
    CVorbel link(m_port, 6, m_config.get());
    Stepper stepper(link, m_clock.get());
    // A fix is awaited as well as the state, so that data had really been flowing before it stops.
    ASSERT_TRUE(WaitFor([&] { return link.GetState() == CVorbel::eRunning && !m_subscriber->Fixes().empty(); }, 20000))
        << Log();
    const int breaks = Breaks();
    // Clearing drops the notices and fixes from the start-up, so whatever is counted below was
    // caused by the silence.
    m_subscriber->Clear();
    Script().stream = false;
    // A record still on its way restarts the data clock: the clock is moved
    // on until the silence is noticed.
    bool alarm = false;
    for (int tries = 0; tries < 10 && !alarm; ++tries) {
        Advance(CVorbel::kDataTimeoutMs + 1);
        // 300 ms of real time are room for many steps of the link. The short wait keeps the loop
        // going when a late record restarted the data clock.
        alarm = WaitFor([&] { return m_subscriber->Count(kDisplayAlarmMessage, eDisplayAlarmOn) >= 1; }, 300);
    }
    ASSERT_TRUE(alarm) << Log();
    EXPECT_EQ(m_subscriber->Count(kDisplayAlarmMessage, eDisplayAlarmOn), 1u);
    EXPECT_TRUE(WaitFor([&] { return m_subscriber->Count(kNoticeMessage, eReceiverStatusNotice) >= 1; }, 2000));
    // A new break shows that the link begins again from the identification instead of just waiting
    // for data.
    EXPECT_TRUE(WaitFor([&] { return Breaks() > breaks; }, 2000));
    stepper.Stop();
}

TEST_F(VorbelTest, ABRV450IRadioIsSetByChannelAndReadBack)
{
    CGPSConfig::SetRTKNetworkID(3);
    Script().radioProduct = "BRV450I";
    // A value that neither the system nor the test expects, so the 3 read back can only come from
    // the link's write.
    Script().radioID = 77;
    Script().Start(m_device);
    CVorbel link(m_port, 6, m_config.get());
    Stepper stepper(link, m_clock.get());
    ASSERT_TRUE(WaitFor([&] { return link.GetState() == CVorbel::eRunning; }, 20000)) << Log();
    EXPECT_EQ(link.GetRadioProductCode(), "BRV450I");
    const std::vector<Bytes> network = NetworkCommands(Script().RadioCommands());
    ASSERT_GE(network.size(), 2u);
    // Id 3 is written as channel 2, and the answer 2 to the read command becomes 3 again.
    EXPECT_EQ(network[0], (Bytes{14, 2}));
    EXPECT_EQ(network[1], Bytes{13});
    EXPECT_EQ(link.GetNetworkID(), 3);
    stepper.Stop();
}

TEST_F(VorbelTest, AnUnknownRadioIsNeverSentNetworkPacketsAndTheCycleIsBounded)
{
    Script().radioProduct = "XR5";
    Script().Start(m_device);
    CVorbel link(m_port, 6, m_config.get());
    Stepper stepper(link, m_clock.get());
    // The network id never comes: each wait for it ends with the clock.
    for (int query = 0; query <= CVorbel::kMaxRetries; ++query)
        ASSERT_TRUE(TimeOut(link, CVorbel::eAwaitNetworkID, CVorbel::kRadioTimeoutMs));
    ASSERT_TRUE(WaitFor([&] { return !Boxes(57428).empty(); }, 5000)) << Log();
    EXPECT_EQ(link.GetState(), CVorbel::eBackingOff);
    EXPECT_EQ(link.GetRadioProductCode(), "XR5");
    // The link has no network command for a product it does not know, so the radio only ever sees
    // the product query, once per attempt.
    for (const Bytes& command : Script().RadioCommands())
        EXPECT_EQ(command, Bytes{'0'});
    EXPECT_EQ(static_cast<int>(Script().RadioCommands().size()), CVorbel::kMaxRetries + 1);
    stepper.Stop();
}

TEST_F(VorbelTest, NoAlarmWhileTheTimeSetupFormIsOpen)
{
    Script().Start(m_device);
    CVorbel link(m_port, 6, m_config.get());
    Stepper stepper(link, m_clock.get());
    ASSERT_TRUE(WaitFor([&] { return link.GetState() == CVorbel::eRunning && !m_subscriber->Fixes().empty(); }, 20000))
        << Log();
    // The flag is set by hand, without a form. It is static and shared by all tests, so it is
    // cleared again at the end.
    TimeSetupDialog::SetActive(true);
    const int breaks = Breaks();
    Script().stream = false;
    Advance(CVorbel::kDataTimeoutMs + 1000);
    // The data time-out has passed on the clock, and the steps give the link the chance to notice.
    // State, alarm and breaks unchanged show that it holds still.
    ASSERT_TRUE(stepper.Pass(3));
    EXPECT_EQ(m_subscriber->Count(kDisplayAlarmMessage, eDisplayAlarmOn), 0u);
    EXPECT_EQ(link.GetState(), CVorbel::eRunning);
    EXPECT_EQ(Breaks(), breaks);
    TimeSetupDialog::SetActive(false);
    stepper.Stop();
}

TEST_F(VorbelOffline, GarbledInputNeverReadsOrWritesPastItsBuffers)
{
    auto link = std::make_unique<CVorbel>(nullptr, 6, m_config.get());
    int identified = 0;
    // The fixed seed makes every run feed the same bytes, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps by definition. The upper bits are used, masked to 15, so the
        // result is never negative and can be taken modulo a size.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7fff);
    };
    // The letters of PRODUCT and dcx, the separators, the frame bytes and the reply's first byte:
    // garble that often comes close to something valid. The terminator is left out through the -1
    // below.
    const char alphabet[] = "PRODUCT;,dcxD5 \x02\x03\xa0";
    for (int round = 0; round < 2000; ++round) {
        // An identified link is counted and replaced by a new one, so that the reading of the text
        // is exercised again and not only what follows it.
        if (round % 50 == 0) {
            identified += link->IsIdentified();
            link = std::make_unique<CVorbel>(nullptr, 6, m_config.get());
        }
        // Up to 299 bytes, enough to pass the 256 of the buffer in one block.
        std::string block(static_cast<std::size_t>(next() % 300), '\0');
        for (char& c : block)
            c = alphabet[next() % (sizeof alphabet - 1)];
        // Every third block starts like a real DCX text. Pure chance would hardly ever spell the
        // whole word, and the checks on identified links would never run.
        if (round % 3 == 0)
            block = "PRODUCT,dcx," + block;
        Feed(*link, block);
        EXPECT_LE(link->GetIdentificationText().size(), CVorbel::kIdentificationSize - 1);

        // Sizes from 0 to 39 include the empty packet. About half of the others get 160 in front,
        // so they pass as replies and reach the parsing of the product and the id.
        Bytes data(static_cast<std::size_t>(next() % 40));
        for (std::uint8_t& b : data)
            b = static_cast<std::uint8_t>(alphabet[next() % (sizeof alphabet - 1)]);
        if (!data.empty() && next() % 2)
            data[0] = 160;
        Packet(*link, DCXFrame(119, data));
        EXPECT_LE(link->GetRadioProductCode().size(), CVorbel::kProductCodeSize - 1);
        if (link->IsIdentified()) {
            EXPECT_TRUE(link->GetStatusText().startsWith(link->GetProductName()));
            const PortSettings settings = link->GetPortSettingsFromIdentification();
            EXPECT_TRUE(IsValidPortSettings(settings));
            // The port command sends the port plus one beside the top bit: 126 gives 127, the
            // largest number that fits in the seven bits below it.
            EXPECT_LE(link->GetReceiverPort(), 126);
        }
    }
    EXPECT_GT(identified, 0); // the garble did reach the identified texts
}
