// A whole boom-controller upload through the display's CAN stack to the
// boom-controller persona on the test hub: the services in order, their
// frames, negative responses, resends, time-outs and retries, and replies
// that are no replies. The test steps the upload as its thread will.

#include "core/FWUpload/NalveFile.h"

#include "CanTestBench.h"
#include "FirmwareTools.h"
#include "NalvePersona.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <memory>

using namespace FirmwareTools;

namespace {

// Made up for the tests: not any controller's rule or fingerprint.
std::uint8_t TestKey(std::uint8_t seed)
{
    return static_cast<std::uint8_t>(((seed * 7) + 0x5A) ^ 0x3C);
}
const std::array<std::uint8_t, 8> kFingerprint = {'T', 'E', 'S', 'T', 'P', 'R', 'N', 'T'};
constexpr std::uint8_t kSeed = 0x9D;

bool IsToController(const CanHubFrame& f)
{
    return f.id == 0x18DAE4BBu;
}

class NalveUpload : public CanBench
{
protected:
    void SetUp() override
    {
        CanBench::SetUp();
        persona = std::make_unique<CNalvePersona>(*hub, 0, TestKey, kFingerprint, kSeed);
        ClaimBoth();
        persona->Claim();
        Step();
        device = manager->FindDevice(0xE4);
        ASSERT_NE(nullptr, device);
    }
    void TearDown() override
    {
        file.reset();
        persona.reset();
        CanBench::TearDown();
    }

    // The blocks of the default image: 256 data bytes (a 262-byte transfer),
    // 2 bytes (8 service bytes: still segmented) and 1 byte (a single frame).
    std::string DefaultImage()
    {
        std::string image = Record(0, 0, {'b', 'o', 'o', 'm'}) + "\n";
        const auto data = Pattern(256, 1);
        for (int i = 0; i < 256; i += 32)
            image += Record(2, 0x10000 + i, std::vector<std::uint8_t>(data.begin() + i, data.begin() + i + 32)) + "\n";
        image += Record(2, 0x20000, {0xA1, 0xA2}) + "\n";
        image += Record(2, 0x30000, {0xB1}) + "\n";
        image += "S804000000FB\n";
        return image;
    }
    void Prepare(const std::string& image, bool secure = true)
    {
        const std::string path = root.dir() + "/boom.fw2";
        WriteBytes(path, Fw2(image));
        file = std::make_unique<CNalveFile>(QString::fromStdString(path));
        file->SetStatusCallback([this](const SNalveStatusEvent& e) { events.push_back(e); });
        if (secure) {
            SNalveSecurity security;
            security.key = TestKey;
            security.fingerprint = kFingerprint;
            security.hasFingerprint = true;
            file->SetSecurity(security);
        }
        file->SetClock([] { return QDateTime(QDate(2008, 3, 5), QTime(14, 7, 30)); });
        file->SetDevice(device);
        file->Load();
        ASSERT_EQ(CNalveFile::ePreparing, file->GetState());
        ASSERT_EQ(1u, events.size());
        events.clear();
    }
    // One pass of the upload thread, then 10 ms of the bus.
    void Pass()
    {
        file->TakeReplies();
        file->Step();
        Step(10);
    }
    bool Ended() const
    {
        return std::any_of(events.begin(), events.end(), [](const SNalveStatusEvent& e) { return e.kind == 11; });
    }
    // Runs the upload until it has ended, up to limitMs on the CAN clock.
    bool RunUpload(int limitMs = 10000)
    {
        for (int t = 0; t < limitMs && !Ended(); t += 10)
            Pass();
        return Ended();
    }
    std::vector<std::pair<int, int>> Events() const
    {
        std::vector<std::pair<int, int>> v;
        for (const SNalveStatusEvent& e : events)
            v.emplace_back(e.kind, e.value);
        return v;
    }
    void ExpectImageArrived()
    {
        std::vector<std::uint8_t> first = persona->Image(0x10000, 256);
        EXPECT_EQ(Pattern(256, 1), first);
        EXPECT_EQ((std::vector<std::uint8_t>{0xA1, 0xA2}), persona->Image(0x20000, 2));
        EXPECT_EQ((std::vector<std::uint8_t>{0xB1}), persona->Image(0x30000, 1));
        EXPECT_TRUE(persona->FingerprintWritten());
        EXPECT_TRUE(persona->Exited());
    }

    std::unique_ptr<CNalvePersona> persona;
    CanRemoteDevice* device = nullptr;
    std::unique_ptr<CNalveFile> file;
    std::vector<SNalveStatusEvent> events;
    using Services = std::vector<std::uint8_t>;
    const Services kWhole = {0x27, 0x27, 0x10, 0x11, 0x34, 0x36, 0x36, 0x36, 0x2E, 0x37};
};

} // namespace

TEST_F(NalveUpload, AWholeUpload)
{
    Prepare(DefaultImage());
    ASSERT_EQ(3, file->GetBlockCount());
    const std::size_t mark = hub->Frames().size();

    // The download is requested only when the reset is 3 s old.
    ASSERT_TRUE(StepUntil(
        [&] {
            file->TakeReplies();
            file->Step();
            const Services s = persona->Services();
            return std::find(s.begin(), s.end(), 0x11) != s.end();
        },
        1000));
    for (int t = 0; t < 2900; t += 10) {
        Pass();
        const Services s = persona->Services();
        ASSERT_EQ(s.end(), std::find(s.begin(), s.end(), 0x34)) << t;
    }
    ASSERT_TRUE(RunUpload());

    EXPECT_EQ(kWhole, persona->Services());
    EXPECT_EQ(0, persona->KeyFailures());
    EXPECT_EQ(0, persona->BadXorCount());
    EXPECT_EQ(786u, persona->AnnouncedSize());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 1}, {10, 2}, {10, 3}, {11, 0}}), Events());
    EXPECT_EQ(CNalveFile::eEnded, file->GetState());
    ExpectImageArrived();
    ASSERT_EQ(1u, persona->TimeDates().size());
    EXPECT_EQ((std::vector<std::uint8_t>{0x78, 0x07, 0x0E, 0x03, 0x14, 0x17, 0xFF, 0xFF}), persona->TimeDates()[0]);

    // The frames: single frames padded with 0xFF, the 262-byte transfer as a
    // first frame and 37 consecutive frames, the 8-byte one segmented too.
    std::vector<std::vector<std::uint8_t>> sent;
    const auto frames = hub->Frames();
    for (std::size_t i = mark; i < frames.size(); ++i)
        if (IsToController(frames[i]))
            sent.emplace_back(frames[i].data, frames[i].data + frames[i].length);
    using Bytes = std::vector<std::uint8_t>;
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ((Bytes{0x02, 0x27, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), sent[0]);
    EXPECT_EQ((Bytes{0x03, 0x27, 0x04, TestKey(kSeed), 0xFF, 0xFF, 0xFF, 0xFF}), sent[1]);
    EXPECT_EQ((Bytes{0x02, 0x10, 0x85, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), sent[2]);
    EXPECT_EQ((Bytes{0x01, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), sent[3]);
    EXPECT_EQ((Bytes{0x06, 0x34, 0x02, 0x00, 0x00, 0x03, 0x12, 0xFF}), sent[4]);
    ASSERT_GE(sent.size(), 6u + 37u);
    EXPECT_EQ((Bytes{0x11, 0x06, 0x36, 0x00, 0x01, 0x00, 0x00, Pattern(256, 1)[0]}), sent[5]);
    for (int i = 1; i <= 37; ++i)
        EXPECT_EQ(0x20 | (i & 0x0F), sent[5 + static_cast<std::size_t>(i)][0]) << i;
    EXPECT_EQ((Bytes{0x10, 0x08, 0x36, 0x00, 0x02, 0x00, 0x00, 0xA1}), sent[43]);
    EXPECT_EQ(0x21, sent[44][0]);
    // 36, address 00 03 00 00, B1, XOR: seven service bytes, one frame.
    EXPECT_EQ((Bytes{0x07, 0x36, 0x00, 0x03, 0x00, 0x00, 0xB1, 0xB2}), sent[45]);
    EXPECT_EQ((Bytes{0x10, 0x0B, 0x2E, 0x80, 0x12, 'T', 'E', 'S'}), sent[46]);
    EXPECT_EQ((Bytes{0x01, 0x37, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), sent.back());
}

TEST_F(NalveUpload, TheImageSrecCatMadeArrives)
{
    if (!HaveSrecord())
        GTEST_SKIP() << "srec_cat is missing (scripts/install-deps installs srecord)";
    std::string bytes(5000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + 17) & 0xFF);
    const std::string bin = root.dir() + "/image.bin";
    const std::string image = root.dir() + "/image.s19";
    WriteBytes(bin, bytes);
    ASSERT_TRUE(RunTool("srec_cat", {QString::fromStdString(bin), "-binary", "-offset", "0x8000",
                                     QString::fromStdString(bin), "-binary", "-offset", "0xA000", "-o",
                                     QString::fromStdString(image), "-address-length=3", "-obs=64",
                                     "-line-termination=crlf"}));
    Prepare(ReadBytes(image));
    ASSERT_TRUE(RunUpload(30000));
    EXPECT_EQ((std::pair<int, int>{11, 0}), Events().back());
    const std::string filled = root.dir() + "/filled.bin";
    ASSERT_TRUE(RunTool("srec_cat", {QString::fromStdString(image), "-fill", "0xFF", "0x8000", "0xB388", "-offset",
                                     "-0x8000", "-o", QString::fromStdString(filled), "-binary"}));
    const std::string expected = ReadBytes(filled);
    ASSERT_EQ(0xB388u - 0x8000u, expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(expected.begin(), expected.end()), persona->Image(0x8000, 0x3388));
    EXPECT_EQ((std::pair<std::uint32_t, std::uint32_t>{0x8000, 0xB388}), persona->Extent());
}

TEST_F(NalveUpload, NegativeResponsesThatGoOn)
{
    struct Case {
        const char* name;
        std::uint8_t service;
        std::uint8_t code;
        int times;
        std::vector<std::uint8_t> services;
    } cases[] = {
        // No security access: reset and reprogram without the key.
        {"seed not supported", 0x27, 0x11, 1, {0x27, 0x11, 0x34, 0x36, 0x36, 0x36, 0x2E, 0x37}},
        // Refused key or seed: reset and reprogram all the same.
        {"access denied", 0x27, 0x33, 1, {0x27, 0x11, 0x34, 0x36, 0x36, 0x36, 0x2E, 0x37}},
        // The block is sent again.
        {"resend", 0x36, 0x43, 2, {0x27, 0x27, 0x10, 0x11, 0x34, 0x36, 0x36, 0x36, 0x36, 0x36, 0x2E, 0x37}},
        // Any other refusal: the whole sequence again from the seed.
        {"retry", 0x10, 0x22, 1, {0x27, 0x27, 0x10, 0x27, 0x27, 0x10, 0x11, 0x34, 0x36, 0x36, 0x36, 0x2E, 0x37}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
            events.clear();
            if (HasFatalFailure())
                return;
        }
        first = false;
        persona->Refuse(c.service, c.code, c.times);
        Prepare(DefaultImage());
        ASSERT_TRUE(RunUpload());
        EXPECT_EQ(c.services, persona->Services());
        EXPECT_EQ((std::pair<int, int>{11, 0}), Events().back());
        ExpectImageArrived();
        if (c.code == 0x43) {
            EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 1}, {10, 1}, {10, 1}, {10, 2}, {10, 3}, {11, 0}}),
                      Events());
        }
    }
}

TEST_F(NalveUpload, ABlockWithABadXorIsSentAgain)
{
    persona->CorruptTransfer(2);
    Prepare(DefaultImage());
    ASSERT_TRUE(RunUpload());
    EXPECT_EQ(1, persona->BadXorCount());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 1}, {10, 2}, {10, 2}, {10, 3}, {11, 0}}), Events());
    ExpectImageArrived();
}

TEST_F(NalveUpload, RefusalsUseUpTheRetries)
{
    // Three retries; the fourth refusal gives up with events 13 and 14.
    persona->Refuse(0x10, 0x22, 4);
    Prepare(DefaultImage());
    ASSERT_TRUE(RunUpload());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{13, 0}, {14, 0}, {11, 1}}), Events());
    Services expected;
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {0x27, 0x27, 0x10});
    EXPECT_EQ(expected, persona->Services());
    // Nothing more goes out once it has ended.
    for (int i = 0; i < 400; ++i)
        Pass();
    EXPECT_EQ(expected, persona->Services());
    EXPECT_EQ(3u, events.size());
}

TEST_F(NalveUpload, ResendsHaveABudget)
{
    // A controller that asks for every block again: three resends, then the
    // request counts as a failure, which retries; the retries run out.
    persona->Refuse(0x36, 0x43, 1000);
    Prepare(DefaultImage());
    ASSERT_TRUE(RunUpload(60000));
    const auto e = Events();
    ASSERT_GE(e.size(), 3u);
    const std::vector<std::pair<int, int>> last(e.end() - 3, e.end());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{13, 0}, {14, 0}, {11, 1}}), last);
    EXPECT_EQ(4 * (1 + CNalveFile::kResendLimit), persona->TransfersReceived());
}

TEST_F(NalveUpload, TimeOutsUseUpTheRetries)
{
    persona->Ignore(0x10, 4);
    Prepare(DefaultImage());
    // Three retries 3 s apart, then the fourth silence ends it.
    for (int t = 0; t < 11500; t += 10)
        Pass();
    EXPECT_FALSE(Ended());
    ASSERT_TRUE(RunUpload(2000));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{11, 1}}), Events());
    Services expected;
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {0x27, 0x27, 0x10});
    EXPECT_EQ(expected, persona->Services());
    EXPECT_NE(std::string::npos, root.logText().find("Upload Nalve Timeout. At state 3"));
}

TEST_F(NalveUpload, OnlyTheControllersDiagnosticRepliesCount)
{
    // Before the upload: a stale refusal in the queue. During it: refusals
    // from another node and from the controller on another PGN, and a
    // refusal of a service not asked for. None of them is a reply: the
    // controller's own three refusals use up the retries, and the upload
    // still goes through.
    persona->Refuse(0x10, 0x22, 3);
    CCanGenericNode other(*hub, 0, CanTestName(9, 301, 129, 2), 0x91);
    other.Claim();
    Step();
    hub->Send(0, 0x18DABBE4u, {0x03, 0x7F, 0x27, 0x22});
    Step();
    Step();
    ASSERT_TRUE(device->HasMessages());
    Prepare(DefaultImage());
    for (int i = 0; i < 40; ++i) {
        hub->Send(0, 0x18DABB91u, {0x03, 0x7F, 0x10, 0x22, 0xFF, 0xFF, 0xFF, 0xFF});
        hub->Send(0, 0x18EFBBE4u, {0x03, 0x7F, 0x10, 0x22, 0xFF, 0xFF, 0xFF, 0xFF});
        hub->Send(0, 0x18DABBE4u, {0x03, 0x7F, 0x31, 0x22, 0xFF, 0xFF, 0xFF, 0xFF});
        Pass();
    }
    ASSERT_TRUE(RunUpload(20000));
    Services expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), {0x27, 0x27, 0x10});
    expected.insert(expected.end(), kWhole.begin(), kWhole.end());
    EXPECT_EQ(expected, persona->Services());
    EXPECT_EQ((std::pair<int, int>{11, 0}), Events().back());
    ExpectImageArrived();
}

TEST_F(NalveUpload, RepeatedRepliesChangeNothing)
{
    persona->AnswerTwice(true);
    Prepare(DefaultImage());
    ASSERT_TRUE(RunUpload());
    EXPECT_EQ(kWhole, persona->Services());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 1}, {10, 2}, {10, 3}, {11, 0}}), Events());
}

TEST_F(NalveUpload, WithoutTheKeyRuleNothingIsSent)
{
    Prepare(DefaultImage(), false);
    ASSERT_TRUE(RunUpload(200));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{11, 1}}), Events());
    EXPECT_TRUE(persona->Services().empty());
}
