// An ECU upload over the raw bus to the working-set master and tractor ECU
// personas on the test hub: the frames, the whole image against srec_cat,
// the clear-to-send windows and holds, the write length the unit allows,
// and every way an upload fails. The loop is turned by hand on the fake
// CAN clock; one test runs the real thread on the real clock.

#include "core/FWUpload/EcuUpload.h"
#include "core/FWUpload/EcuUploadThread.h"
#include "core/FWUpload/SRecordFile.h"
#include "libs/j1939/CanFrame.h"

#include "CanTestBench.h"
#include "EcuPersona.h"
#include "FirmwareTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>

#include <memory>

using namespace FirmwareTools;

namespace {

// Made up for the tests: not any unit's rule.
std::uint16_t TestKey(std::uint16_t seed)
{
    return static_cast<std::uint16_t>((seed ^ 0xA55A) * 3 + 0x0101);
}

class CEventLog : public QObject
{
public:
    std::vector<int> types;
    bool event(QEvent* e) override
    {
        if (e->type() >= 2000 && e->type() <= 2006) {
            types.push_back(e->type());
            return true;
        }
        return QObject::event(e);
    }
};

std::string Hex(const std::uint8_t* d, int n)
{
    std::string s;
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", d[i]);
        s += b;
    }
    return s;
}

// An S-record file: header "HWID=xxxx WSMT", S2 records of 32 bytes from
// start, nBytes of pattern (a gap of 100 bytes after the first kilobyte and
// a half when gap is set).
std::string MakeImage(std::uint16_t hwid, std::uint32_t start, std::size_t nBytes, bool gap = false)
{
    char header[32];
    std::snprintf(header, sizeof header, "HWID=%04X WSMT", hwid);
    std::string text = Record(0, 0, std::vector<std::uint8_t>(header, header + std::strlen(header))) + "\n";
    const auto data = Pattern(nBytes, 3);
    std::uint32_t address = start;
    for (std::size_t i = 0; i < nBytes; i += 32) {
        if (gap && i == 1536)
            address += 100;
        const std::size_t n = std::min<std::size_t>(32, nBytes - i);
        text += Record(2, address, std::vector<std::uint8_t>(data.begin() + i, data.begin() + i + n)) + "\n";
        address += static_cast<std::uint32_t>(n);
    }
    text += "S804000000FB\n";
    return text;
}

} // namespace

class EcuUpload : public CanBench
{
protected:
    void TearDown() override
    {
        thread.reset();
        file.reset();
        personas.clear();
        CanBench::TearDown();
    }
    CEcuPersona& AddPersona(CEcuPersona::Settings s)
    {
        if (!s.keyRule)
            s.keyRule = TestKey;
        personas.push_back(std::make_unique<CEcuPersona>(*hub, 0, s));
        return *personas.back();
    }
    void Prepare(const std::string& text, EcuKeyRule rule = TestKey)
    {
        path = root.dir() + "/a.s28";
        WriteBytes(path, text);
        file = std::make_unique<CSRecordFile>(QString::fromStdString(path), true);
        ASSERT_FALSE(file->HasError()) << file->GetErrorText().toStdString();
        thread = std::make_unique<CEcuUploadThread>(&log, 0, file.get(), rule);
        from = hub->Frames().size();
    }
    // Turns the loop, 1 ms of the CAN clock each, until it ends or limitMs.
    bool Run(int limitMs = 60000)
    {
        for (int t = 0; t < limitMs; ++t) {
            hub->Settle();
            if (thread->Turn())
                return true;
            Platform::CanClock::Advance(1);
        }
        return false;
    }
    // Ends a case of a table: the upload and its units go, and the bus is
    // left with nothing of theirs waiting.
    void NextCase()
    {
        thread.reset();
        personas.clear();
        Step(3000);
        CanData drain;
        while (CanReadFrame(&drain)) {
            drain = CanData();
        }
    }
    std::vector<CanHubFrame> Sent()
    {
        std::vector<CanHubFrame> v;
        const auto all = hub->Frames();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].origin == -1 && all[i].bus == 0)
                v.push_back(all[i]);
        return v;
    }
    std::vector<std::uint8_t> Oracle()
    {
        const QString out = QString::fromStdString(root.dir() + "/oracle.bin");
        const QString in = QString::fromStdString(path);
        // The image from its first address, gaps filled: what the unit holds.
        if (!RunTool("srec_cat", {"(", in, "-fill", "0xFF", "-over", in, ")", "-offset",
                                  QString("-0x%1").arg(file->GetStartAddress(), 0, 16), "-o", out, "-binary"}))
            return {};
        const std::string b = ReadBytes(out.toStdString());
        return std::vector<std::uint8_t>(b.begin(), b.end());
    }

    CEventLog log;
    std::string path;
    std::unique_ptr<CSRecordFile> file;
    std::unique_ptr<CEcuUploadThread> thread;
    std::vector<std::unique_ptr<CEcuPersona>> personas;
    std::size_t from = 0;
};

TEST_F(EcuUpload, TheImageArrivesAsSrecCatReadsIt)
{
    if (!HaveSrecord())
        GTEST_SKIP() << "srec_cat not installed";
    CEcuPersona& ecu = AddPersona({});
    Prepare(MakeImage(0x112, 0x10000, 3 * 1024 + 700, true));
    ASSERT_TRUE(Run());
    EXPECT_TRUE(thread->IsSuccessful()) << thread->GetErrorText().toStdString();
    EXPECT_TRUE(ecu.Verified());
    EXPECT_TRUE(ecu.Completed());
    const auto oracle = Oracle();
    ASSERT_FALSE(oracle.empty());
    EXPECT_EQ(oracle, ecu.Image());
    EXPECT_EQ(4, ecu.Writes());
    QCoreApplication::processEvents();
    ASSERT_GE(log.types.size(), 3u);
    EXPECT_EQ(eTargetConnectedEvent, log.types[0]);
    EXPECT_EQ(eTargetVerifiedEvent, log.types[1]);
    EXPECT_EQ(eUploadProgressEvent, log.types[2]);
    for (std::size_t i = 2; i < log.types.size(); ++i)
        EXPECT_EQ(eUploadProgressEvent, log.types[i]);
}

TEST_F(EcuUpload, TheFramesOfAnUpload)
{
    AddPersona({});
    Prepare(MakeImage(0x112, 0x10000, 4 * 1024 + 10));
    ASSERT_TRUE(Run());
    ASSERT_TRUE(thread->IsSuccessful()) << thread->GetErrorText().toStdString();
    const auto sent = Sent();
    ASSERT_GE(sent.size(), 4u);
    // The request for claims from the null address, then the tool's claim.
    EXPECT_EQ(0x18EAFFFEu, sent[0].id);
    EXPECT_EQ("00 EE 00", Hex(sent[0].data, sent[0].length));
    EXPECT_EQ(0x18EEFFFAu, sent[1].id);
    const unsigned m = PELVAN_J1939_MANUFACTURER_CODE;
    std::uint8_t name[8] = {0x34, 0x12, static_cast<std::uint8_t>((m & 7) << 5), static_cast<std::uint8_t>(m >> 3),
                            0x00, 0x81, 0x00, 0x00};
    EXPECT_EQ(Hex(name, 8), Hex(sent[1].data, 8));
    std::vector<std::string> dm14;
    std::vector<std::string> rts;
    for (const CanHubFrame& f : sent) {
        if (f.id == 0x18D981FAu)
            dm14.push_back(Hex(f.data, 8));
        if (f.id == 0x18EC81FAu)
            rts.push_back(Hex(f.data, 8));
    }
    ASSERT_EQ(2u + 5u + 2u, dm14.size());
    EXPECT_EQ("00 1C 00 00 00 00 12 01", dm14[0]);
    EXPECT_EQ("00 1C 00 00 00 00", dm14[1].substr(0, 17));
    const std::uint16_t key = TestKey(0x4D21);
    EXPECT_EQ(Hex(reinterpret_cast<const std::uint8_t*>("\x00\x1C\x00\x00\x00\x00"), 6) + " " +
                  Hex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8)}.data(), 2),
              dm14[1]);
    EXPECT_EQ("00 84 00 00 01 00 FF FF", dm14[2]);
    EXPECT_EQ("00 84 00 0C 01 00 FF FF", dm14[5]);
    EXPECT_EQ("0A 04 00 10 01 00 FF FF", dm14[6]);
    EXPECT_EQ("00 0E 00 00 01 00 FF FF", dm14[7]);
    EXPECT_EQ("00 08 00 00 00 00 FF FF", dm14[8]);
    ASSERT_EQ(5u, rts.size());
    EXPECT_EQ("10 01 04 93 FF 00 D7 00", rts[0]);
    EXPECT_EQ("10 0B 00 02 FF 00 D7 00", rts[4]);
    // The last block's packets: 0xFF lead and ten bytes, padded with 0xFF.
    std::vector<CanHubFrame> dt;
    for (const CanHubFrame& f : sent)
        if (f.id == 0x18EB81FAu)
            dt.push_back(f);
    ASSERT_EQ(4u * 147u + 2u, dt.size());
    const auto data = Pattern(4 * 1024 + 10, 3);
    EXPECT_EQ(0x01, dt[588].data[0]);
    EXPECT_EQ(0xFF, dt[588].data[1]);
    EXPECT_EQ(data[4096], dt[588].data[2]);
    EXPECT_EQ(0x02, dt[589].data[0]);
    EXPECT_EQ(data[4096 + 9], dt[589].data[4]);
    EXPECT_EQ(0xFF, dt[589].data[5]);
    EXPECT_EQ(0xFF, dt[589].data[7]);
}

TEST_F(EcuUpload, WindowsHoldsAndAShorterWriteLength)
{
    struct Case {
        const char* what;
        int window;
        bool hold;
        std::uint16_t allow;
        std::size_t bytes;
    } cases[] = {
        {"windows of 16 after a hold", 16, true, 0, 2 * 1024 + 7},
        {"windows of one packet", 1, false, 0, 1030},
        {"the unit allows 300 bytes a write", 0, false, 300, 2 * 1024 + 6},
        {"a 1024-byte image ends on an empty block", 0, false, 0, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEcuPersona::Settings s;
        s.ctsWindow = c.window;
        s.holdFirst = c.hold;
        s.allowLength = c.allow;
        CEcuPersona& ecu = AddPersona(s);
        Prepare(MakeImage(0x112, 0x20000, c.bytes));
        ASSERT_TRUE(Run());
        EXPECT_TRUE(thread->IsSuccessful()) << thread->GetErrorText().toStdString();
        const auto data = Pattern(c.bytes, 3);
        EXPECT_EQ(data, ecu.Image());
        if (c.allow) {
            // Every write asks for what is left of its block, and no transfer
            // carries more than the unit allowed (the image check above).
            const auto lengths = ecu.WriteLengths();
            ASSERT_GE(lengths.size(), 4u);
            EXPECT_EQ(1024, lengths[0]);
            EXPECT_EQ(724, lengths[1]);
            EXPECT_EQ(424, lengths[2]);
            EXPECT_EQ(124, lengths[3]);
        }
        NextCase();
    }
}

TEST_F(EcuUpload, FailuresEndTheUploadWithTheirText)
{
    struct Case {
        const char* what;
        std::function<void(CEcuPersona::Settings&)> set;
        std::uint16_t hwid;
        std::string text;
        bool rule = true;
    } cases[] = {
        {"no unit answers", [](CEcuPersona::Settings& s) { s.silent = true; }, 0x112,
         "No programmable unit -- Start unit first"},
        {"no unit fits hardware id 0x200", [](CEcuPersona::Settings&) {}, 0x200,
         "No programmable unit -- Start unit first"},
        {"a tractor ECU is not a master", [](CEcuPersona::Settings& s) { s.function = 134; s.vehicleSystem = 0; }, 0x112,
         "No programmable unit -- Start unit first"},
        {"the program ID is refused",
         [](CEcuPersona::Settings& s) {
             s.refuseCommand = 6;
             s.refuseStatus = 0;
             s.refuseIndicator = 0x1002;
             s.refuseExt = 6;
         },
         0x112, "Program ID Error\n    Invalid Program ID, Software not compatible with Hardware\n"},
        {"the program ID fails", [](CEcuPersona::Settings& s) { s.hardwareId = 0x114; }, 0x112,
         "Program ID Error:\n    Status: Failed\n    Invalid Program ID, Software not compatible with Hardware\n"},
        {"no seed", [](CEcuPersona::Settings& s) { s.seed = 0xFFFE; }, 0x112,
         "No Security Seed Supplied by ECU, Not supported"},
        {"a long seed", [](CEcuPersona::Settings& s) { s.seed = 0x0000; }, 0x112,
         "Long Security Seed Expected by ECU, Not supported"},
        {"a wrong key", [](CEcuPersona::Settings& s) { s.keyRule = [](std::uint16_t v) { return static_cast<std::uint16_t>(v + 1); }; },
         0x112, "Security Seed failed to Verify:\n    Status: Failed\n    Invalid Security Key\n"},
        {"a write refused without a code",
         [](CEcuPersona::Settings& s) {
             s.refuseCommand = 2;
             s.refuseExt = 0x1A;
         },
         0x112, "Memory Write Message Response Error:\n    Status: Failed\n    Error = No Code Provided\n    ErrExt = 0x1A\n"},
        {"the checksum fails",
         [](CEcuPersona::Settings& s) {
             s.refuseCommand = 7;
             s.refuseIndicator = 0x20;
         },
         0x112,
         "Checksum Verification Error:\n    Status = Failed\n    Error  = Program Verification Checksum Error\n    ErrExt = 0x06\n"},
        {"the checksum is never answered", [](CEcuPersona::Settings& s) { s.noChecksumAnswer = true; }, 0x112,
         "Timeout Waiting for Checksum Verification"},
        {"an end acknowledgement one byte short", [](CEcuPersona::Settings& s) { s.endAckOneShort = true; }, 0x112,
         "Timeout Waiting for Block Ack: Block 0\n"},
        {"a tractor ECU without a key rule", [](CEcuPersona::Settings& s) { s.function = 134; s.vehicleSystem = 0; s.hardwareId = 0x400; },
         0x400, "No security key rule for this unit\nUpload not possible", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEcuPersona::Settings s;
        c.set(s);
        CEcuPersona& ecu = AddPersona(s);
        Prepare(MakeImage(c.hwid, 0x10000, 1500), c.rule ? EcuKeyRule(TestKey) : EcuKeyRule());
        const std::uint64_t started = Platform::CanClock::NowMs();
        ASSERT_TRUE(Run());
        EXPECT_FALSE(thread->IsSuccessful());
        EXPECT_EQ(c.text, thread->GetErrorText().toStdString());
        EXPECT_FALSE(ecu.Completed());
        if (c.text.rfind("No programmable", 0) == 0) {
            const std::uint64_t took = Platform::CanClock::NowMs() - started;
            EXPECT_GE(took, 1750u);
            EXPECT_LE(took, 1800u);
        }
        if (c.text.rfind("Timeout Waiting for Checksum", 0) == 0) {
            EXPECT_NE(std::string::npos, root.logText().find("Timeout Waiting for Checksum Verification"));
        }
        NextCase();
    }
}

TEST_F(EcuUpload, ASecondMasterIsFoundInEveryUpload)
{
    CEcuPersona::Settings a;
    CEcuPersona::Settings b;
    b.address = 0x82;
    b.vehicleSystem = 4;
    CEcuPersona& first = AddPersona(a);
    Prepare(MakeImage(0x112, 0x10000, 100));
    // The second master claims only once the first upload is under way.
    while (thread->Nodes().GetState() != 4 || !thread->Nodes().IsReady()) {
        hub->Settle();
        ASSERT_FALSE(thread->Turn());
        Platform::CanClock::Advance(1);
    }
    CEcuPersona& second = AddPersona(b);
    second.Claim();
    ASSERT_TRUE(Run());
    EXPECT_TRUE(thread->IsSuccessful()) << thread->GetErrorText().toStdString();
    EXPECT_TRUE(first.Completed());

    // The next upload hears both: the earlier upload's sighting does not hide one.
    Prepare(MakeImage(0x112, 0x10000, 100));
    ASSERT_TRUE(Run());
    EXPECT_FALSE(thread->IsSuccessful());
    EXPECT_EQ("Multiple Nodes Claimed Addresses\n- Single Node Support Only", thread->GetErrorText().toStdString());
    EXPECT_NE(std::string::npos, root.logText().find("Multiple Nodes Claimed Addresses - Single Node Support Only"));
}

TEST_F(EcuUpload, ACancelAbortsTheOpenTransfer)
{
    CEcuPersona::Settings s;
    s.ctsWindow = 4;
    AddPersona(s);
    Prepare(MakeImage(0x112, 0x10000, 8 * 1024));
    while (thread->Uploader().GetBlockIndex() < 2) {
        hub->Settle();
        ASSERT_FALSE(thread->Turn());
        Platform::CanClock::Advance(1);
    }
    while (thread->Uploader().GetState() != 12) {
        hub->Settle();
        ASSERT_FALSE(thread->Turn());
    }
    thread->RequestCancel();
    EXPECT_TRUE(thread->Turn());
    EXPECT_FALSE(thread->IsSuccessful());
    EXPECT_EQ("Upload canceled", thread->GetErrorText().toStdString());
    hub->Settle();
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(0x18EC81FAu, sent.back().id);
    EXPECT_EQ("FF FF FF FF FF 00 D7 00", Hex(sent.back().data, 8));
}

TEST(EcuUploadTexts, StatusAndErrorCodes)
{
    const std::pair<unsigned, const char*> statuses[] = {{0, "Proceed"}, {1, "Busy"}, {2, "Undefined"}, {3, "Undefined"},
                                                         {4, "Completed"}, {5, "Failed"}, {6, "Undefined"}, {12, "Completed"}};
    for (const auto& [status, text] : statuses)
        EXPECT_EQ(text, CKeltoUploader::GetStatusText(status).toStdString()) << status;
    const std::pair<std::uint32_t, const char*> codes[] = {
        {0, "No Error"},
        {0x20, "Program Verification Checksum Error"},
        {0x1007, "Not Stationary, Cannot program while operating."},
        {0x10000, "Data transfer abort by Programming Node"},
        {0x1005, "Error Number: 4101 (see J1939/81(DM15))"},
        {0x21, "Error Number: 33 (see J1939/81(DM15))"},
        {0x20000, "Error Number: 131072 (see J1939/81(DM15))"},
        {0xFFFFFF, "Error Number: 16777215 (see J1939/81(DM15))"},
        {0xFF000020, "Program Verification Checksum Error"},
    };
    for (const auto& [code, text] : codes)
        EXPECT_EQ(text, CKeltoUploader::GetErrorCodeText(code).toStdString()) << code;
}

TEST(EcuUploadFrames, IdentifiersPackAndUnpack)
{
    SJ1939Frame f;
    f.priority = 6;
    f.pduFormat = 0xEA;
    f.pduSpecific = 0xFF;
    f.source = 0xFE;
    EXPECT_EQ(0x18EAFFFEu, f.Identifier());
    const SJ1939Frame g = SJ1939Frame::FromIdentifier(0x1BD981FAu);
    EXPECT_EQ(6, g.priority);
    EXPECT_EQ(1, g.dataPage);
    EXPECT_EQ(0xD9, g.pduFormat);
    EXPECT_EQ(0x81, g.pduSpecific);
    EXPECT_EQ(0xFA, g.source);
}

// The thread itself, on the real clock: events in order, the last one 2001.
class EcuUploadThreadRun : public ::testing::Test
{
protected:
    LoggedTempRoot root{14};
};

TEST_F(EcuUploadThreadRun, EventsArriveInOrder)
{
    Platform::CanClock::UseReal();
    CCanHub hub;
    ASSERT_TRUE(hub.IsListening());
    CanManager manager; // its thread is not started: the upload owns the bus
    ASSERT_TRUE(hub.WaitForClients(0, 1));
    CEcuPersona::Settings s;
    s.keyRule = TestKey;
    CEcuPersona ecu(hub, 0, s);
    const std::string path = root.dir() + "/a.s28";
    WriteBytes(path, MakeImage(0x112, 0x10000, 60 * 1024));
    CSRecordFile file(QString::fromStdString(path), true);
    ASSERT_FALSE(file.HasError());
    CEventLog log;
    CEcuUploadThread thread(&log, 0, &file, TestKey);
    QElapsedTimer timer;
    timer.start();
    thread.start();
    while ((log.types.empty() || log.types.back() != eUploadFinishedEvent) && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_FALSE(log.types.empty());
    EXPECT_EQ(eUploadFinishedEvent, log.types.back());
    EXPECT_TRUE(thread.IsSuccessful()) << thread.GetErrorText().toStdString();
    ASSERT_GE(log.types.size(), 5u);
    EXPECT_EQ(eTargetConnectedEvent, log.types[0]);
    EXPECT_EQ(eTargetVerifiedEvent, log.types[1]);
    EXPECT_EQ(eUploadProgressEvent, log.types[2]); // block 0
    EXPECT_EQ(eUploadProgressEvent, log.types[3]); // block 50
    EXPECT_EQ(Pattern(60 * 1024, 3), ecu.Image());
}

TEST_F(EcuUploadThreadRun, CancelEndsAThreadThatFindsNoUnit)
{
    Platform::CanClock::UseReal();
    CCanHub hub;
    CanManager manager;
    ASSERT_TRUE(hub.WaitForClients(0, 1));
    const std::string path = root.dir() + "/a.s28";
    WriteBytes(path, MakeImage(0x112, 0x10000, 100));
    CSRecordFile file(QString::fromStdString(path), true);
    CEventLog log;
    CEcuUploadThread thread(&log, 0, &file, TestKey);
    thread.start();
    thread.RequestCancel();
    ASSERT_TRUE(thread.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(thread.IsSuccessful());
    EXPECT_EQ("Upload canceled", thread.GetErrorText().toStdString());
    ASSERT_EQ(1u, log.types.size());
    EXPECT_EQ(eUploadFinishedEvent, log.types[0]);
}
