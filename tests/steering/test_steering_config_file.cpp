// The configuration-file transfer between a steering controller and the
// card: downloads and uploads of every size class against the scripted
// controller's file store, byte for byte; the faults of a link (parts seen
// twice, cut short, out of order, a cancel, silence) shown as failures with
// no reset and no damaged file; the reset after an upload; the
// advanced-configuration backup's name and its rotation.

#include "SteeringTestSupport.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace SteeringTest;

namespace {

// The i >> 8 term keeps the pattern from repeating every 256 bytes, because 256 * 31 is a multiple
// of 256. With seed 1, byte 0 is 7, byte 1 is 38 and byte 256 is 8, not 7 again. Blocks that are
// swapped, repeated or shifted by a part therefore show up in a comparison, and a new seed tells
// one case's file from the last one's.
Bytes Pattern(std::size_t size, unsigned seed)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>((i * 31u + seed * 7u + (i >> 8)) & 0xff);
    return out;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here. A test that cares about the difference has to ask QFile::exists as well.
Bytes ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return Bytes(data.begin(), data.end());
}

// The assertion needs a function returning void, and a failure leaves this helper but not the
// calling test. Truncate drops the tail of a longer file left by an earlier case.
void WriteBytes(const QString& path, const Bytes& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

class ConfigFileFixture : public SteeringManagerFixture
{
protected:
    // A manager whose controller answers only the file packets (no setup
    // runs beside the transfer).
    CWiredManager& Start(int purpose = 1)
    {
        m_manager.reset(); // the old manager lets go of the controller first
        m_controller.answerHeartbeats = false;
        CWiredManager& m = Make(purpose);
        m.cardReady = true;
        // Packets recorded so far are forgotten, so a test that loops over cases and calls Start
        // for each one counts packets from zero.
        m_controller.ClearSent();
        return m;
    }
    QString CardPath(const char* name) const
    {
        // The folder is made on demand, and mkpath is content when it already exists. The file
        // itself is not created, so a path from here may well name nothing yet.
        const QString folder = Platform::Path(QString("/mnt/cardext/Tillnav/"));
        QDir().mkpath(folder);
        return folder + name;
    }
    // Runs tasks until no transfer is held (or the limit).
    bool RunTransfer(CWiredManager& m, int limit = 200)
    {
        // True means that the transfer has ended, not that it succeeded: a failed one is no longer
        // active either. Callers look at the box, the result or the file for the outcome. The
        // limit counts tasks, and the tests reckon 10 ms to a task.
        Tasks(1);
        return TasksUntil([&] { return !m.IsConfigTransferActive(); }, limit);
    }
    // Headings of the boxes published so far.
    std::vector<QString> Boxes()
    {
        std::vector<QString> out;
        // Type and subtype are both checked before the static_cast, which is what makes the cast
        // valid. Boxes are listed in the order they were recorded.
        for (const SThreadedMessagePtr& msg : m_recorder->Messages())
            if (msg->m_Type == kMessageBoxMessage && msg->m_SubType == SMessageBoxDataMessage::eShow)
                out.push_back(static_cast<const SMessageBoxDataMessage&>(*msg).m_pRequest->m_Heading);
        return out;
    }
    bool BoxShown(const char* heading)
    {
        // Waits for the heading, as a box may not have reached the recorder when the tasks return.
        // Loops over Boxes() that check for the absence of a heading do not wait, so they are
        // placed after a BoxShown that has already let the messages arrive.
        return WaitFor([&] {
            for (const QString& h : Boxes())
                if (h == heading)
                    return true;
            return false;
        });
    }
    // The cancels the display sent the controller (command 4 on the page).
    std::vector<int> CancelPages() const
    {
        std::vector<int> out;
        // The length and the sum are tested along with the command, so a malformed cancel does not
        // count and the expected page goes missing from the list.
        for (const SSentPacket& p : m_controller.ConfigFilePackets())
            if (p.command() == 4 && p.bytes.size() == 12 && p.sumOK)
                out.push_back(p.page());
        return out;
    }
    // The transfer results told to the forms, in order: 'D' done, 'F' failed.
    std::string Results(int page, bool download)
    {
        // Gives one letter per result for this page and direction. Comparing with "D" therefore
        // demands exactly one result, a good one; a failure reported after a success would read
        // "DF".
        std::string out;
        for (const SThreadedMessagePtr& msg : m_recorder->Messages()) {
            if (msg->m_Type != kSteeringInfoMessage || msg->m_SubType != eSX_ConfigFileTransferResult)
                continue;
            const auto& r = *static_cast<const SSX_ConfigFileTransferResultMessage&>(*msg).m_pRecord;
            if (r.m_nPage == page && r.m_bDownload == download)
                out += r.m_bDone ? 'D' : 'F';
        }
        return out;
    }
    std::string ResultsOnceDelivered(int page, bool download, std::size_t count)
    {
        // Waits for at least count results but returns all that are there, so a surplus result
        // makes the string too long. If the wait runs out, the short string is returned and shows
        // in the failure text.
        WaitFor([&] { return Results(page, download).size() >= count; });
        return Results(page, download);
    }
    std::vector<std::uint16_t> UploadPartNumbers() const
    {
        std::vector<std::uint16_t> out;
        // 240 bytes are the 12 of a request packet plus 228 of file data. The part number lies in
        // bytes 5 and 6, high byte first: 0x01 0x02 would be part 258, and 0xFF 0xFF is the final
        // part.
        for (const SSentPacket& p : m_controller.ConfigFilePackets())
            if (p.command() == 1 && p.bytes.size() == 240 && p.sumOK)
                out.push_back(static_cast<std::uint16_t>((p.bytes[5] << 8) | p.bytes[6]));
        return out;
    }
};

// ---- downloads -------------------------------------------------------------------

struct SDownloadCase
{
    // The size of the file on the controller, whether its final part goes out under 0xFFFF, and
    // the part numbers the display must ask for, in order. 1000 bytes are four parts of 228 and
    // one of 88, hence requests 1 to 5. An empty file still takes one request.
    std::size_t size;
    bool finalAsLastPart;
    std::vector<std::uint16_t> requests;
};

TEST_F(ConfigFileFixture, DownloadsOfEverySizeMatchTheControllersFileByteForByte)
{
    const SDownloadCase cases[] = {
        {0, true, {1}},
        {100, true, {1}},
        {228, false, {1}},
        {300, true, {1, 2}},
        {300, false, {1, 2}},
        {456, true, {1, 2}},
        {1000, false, {1, 2, 3, 4, 5}},
    };
    unsigned seed = 0;
    for (const SDownloadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " final 0xFFFF " << c.finalAsLastPart);
        // A new store clears the requests and fault settings of the case before, and clearing the
        // recorder below stops an earlier "Complete" box from satisfying this case.
        m_controller.configFiles = SConfigFileStore();
        m_controller.configFiles.finalAsLastPart = c.finalAsLastPart;
        m_controller.configFiles.files[5] = Pattern(c.size, ++seed);
        m_recorder->Clear();
        CWiredManager& m = Start();
        const QString path = CardPath("download.cfg");
        // Without this the previous case's download would still lie at the same path, and a
        // transfer that wrote nothing could be taken for one that wrote a file.
        QFile::remove(path);
        ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, path, true, false));
        ASSERT_TRUE(RunTransfer(m));
        EXPECT_EQ(ReadBytes(path), m_controller.configFiles.files[5]);
        // Needed for the case of 0 bytes, where the comparison above would also hold if no file
        // had been written.
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(m_controller.configFiles.partRequests, c.requests);
        EXPECT_TRUE(BoxShown("File Download Complete"));
        EXPECT_TRUE(m_controller.ResetCommands().empty());
    }
}

TEST_F(ConfigFileFixture, TheTransferRequestAndPartRequestsAreFramedAsTheControllerReadsThem)
{
    // 300 bytes make two parts, 228 and 72, so three packets are expected in all: one request and
    // two part requests.
    m_controller.configFiles.files[6] = Pattern(300, 3);
    CWiredManager& m = Start();
    ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(6, CardPath("adv.cfg"), true, false));
    ASSERT_TRUE(RunTransfer(m));
    const std::vector<SSentPacket> sent = m_controller.ConfigFilePackets();
    ASSERT_EQ(sent.size(), 3u);
    // request of page 6, then part requests on page 5, every sum right
    EXPECT_EQ(sent[0].bytes, (Bytes{0x10, 0xBE, 0x41, 0x06, 0x02, 0x00, 0x00, 0x05, 0x00, 0x4E, 0x10, 0x03}));
    // The sum is the low byte of the total from 0x41 up to the byte before it: 41 + 05 + 03 + 00 +
    // 01 + 05 + 00 = 4F in hex. The next part number raises it to 50.
    EXPECT_EQ(sent[1].bytes, (Bytes{0x10, 0xBE, 0x41, 0x05, 0x03, 0x00, 0x01, 0x05, 0x00, 0x4F, 0x10, 0x03}));
    EXPECT_EQ(sent[2].bytes, (Bytes{0x10, 0xBE, 0x41, 0x05, 0x03, 0x00, 0x02, 0x05, 0x00, 0x50, 0x10, 0x03}));
}

struct SDownloadFault
{
    const char* name;
    // Applied to a fresh store before the manager is made, so the fault is in place from the first
    // packet.
    std::function<void(SConfigFileStore&)> script;
    bool completes; // the fault is harmless: the file arrives whole
    bool displayCancels = false; // the display gives up and tells the controller
};

TEST_F(ConfigFileFixture, ADownloadThatGoesWrongIsShownAsFailedAndLeavesTheOldFileAlone)
{
    // The file has 1000 bytes, so part 2 is a full one and part 5 the final one of 88 bytes; the
    // two cuts cover both kinds. In the "cancelled" case the controller ends the transfer itself,
    // and the display must not answer with a cancel of its own.
    const SDownloadFault faults[] = {
        {"part sent twice", [](SConfigFileStore& s) { s.repeatPart = 2; }, true},
        {"part cut short", [](SConfigFileStore& s) { s.cutPart = 2; }, false, true},
        {"final part cut short", [](SConfigFileStore& s) { s.cutPart = 5; }, false, true},
        {"part out of order", [](SConfigFileStore& s) { s.skipPart = 2; }, false, true},
        {"cancelled", [](SConfigFileStore& s) { s.cancelAfter = 2; }, false, false},
        {"silent", [](SConfigFileStore& s) { s.silentAfter = 3; }, false, true},
    };
    // Old contents with another size and seed than the download, so even a partial overwrite would
    // be seen.
    const Bytes before = Pattern(50, 99);
    for (const SDownloadFault& f : faults) {
        SCOPED_TRACE(f.name);
        m_controller.configFiles = SConfigFileStore();
        m_controller.configFiles.files[5] = Pattern(1000, 4);
        f.script(m_controller.configFiles);
        m_recorder->Clear();
        CWiredManager& m = Start();
        const QString path = CardPath("kept.cfg");
        WriteBytes(path, before);
        // Reset requested: it must not follow a failure.
        ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, path, true, true));
        // The silent case ends by the time limit, which takes far more tasks than the default
        // limit of RunTransfer is meant for.
        ASSERT_TRUE(RunTransfer(m, ScaledTimeoutMs(1000)));
        // These further tasks give a reset time to be sent: both steps, 2 and then 0, after a
        // success, and a wrongly scheduled one after a failure, which the checks below would then
        // find.
        Tasks(200);
        if (f.completes) {
            EXPECT_EQ(ReadBytes(path), m_controller.configFiles.files[5]);
            EXPECT_TRUE(BoxShown("File Download Complete"));
            EXPECT_EQ(m_controller.ResetCommands(), (std::vector<int>{2, 0}));
            EXPECT_TRUE(CancelPages().empty());
            EXPECT_EQ(ResultsOnceDelivered(5, true, 1), "D");
            continue;
        }
        EXPECT_EQ(CancelPages(), f.displayCancels ? std::vector<int>{5} : std::vector<int>{});
        EXPECT_EQ(ResultsOnceDelivered(5, true, 1), "F");
        EXPECT_EQ(ReadBytes(path), before) << "the file on the card is untouched";
        EXPECT_TRUE(BoxShown("File Download Failed"));
        for (const QString& h : Boxes())
            EXPECT_NE(h, QString("File Download Complete"));
        EXPECT_TRUE(m_controller.ResetCommands().empty());
        // The listing is compared whole, so the test must use a single file name for all its
        // cases. Subfolders do not count, because QDir::Files leaves them out.
        EXPECT_EQ(QDir(Platform::Path(QString("/mnt/cardext/Tillnav/"))).entryList(QDir::Files),
                  QStringList{"kept.cfg"})
            << "no temporary file is left";
    }
}

TEST_F(ConfigFileFixture, ASilentControllerFailsTheTransferAfterTheTimeLimitNotBefore)
{
    m_controller.configFiles.files[5] = Pattern(1000, 5);
    // The controller answers for part 1 and then falls silent, so the wait for part 2 is what runs
    // into the limit.
    m_controller.configFiles.silentAfter = 1;
    CWiredManager& m = Start();
    ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, CardPath("slow.cfg"), true, false));
    Tasks(2); // part 1 in, part 2 asked for
    // The two checks bracket the limit: five tasks short of it the transfer must still be held,
    // and ten tasks later it must be gone.
    Tasks(CSteerlineManager::kConfigTimeoutMs / 10 - 5);
    EXPECT_TRUE(m.IsConfigTransferActive());
    Tasks(10);
    EXPECT_FALSE(m.IsConfigTransferActive());
    EXPECT_TRUE(BoxShown("File Download Failed"));
    EXPECT_NE(Log().find("transfer timed out"), std::string::npos);
}

TEST_F(ConfigFileFixture, PacketsWithoutATransferOrTooShortAreDroppedWithALogLine)
{
    CWiredManager& m = Start();
    // No transfer has been started, so this data has no file to go to, and the manager must refuse
    // it without opening one.
    const Bytes stray = ControllerPacket(0xBF, {0x41, 0x05, 0x03, 0x00, 0x00, 0x01, 0xAA});
    EXPECT_FALSE(m.OnConfigFilePacket(stray));
    EXPECT_NE(Log().find("file not available"), std::string::npos);

    m_controller.configFiles.files[5] = Pattern(300, 6);
    // The controller gives no answers here, so the packets handed straight to OnConfigFilePacket
    // are the ones that decide what happens.
    m_controller.silent = true;
    const QString path = CardPath("short.cfg");
    ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, path, true, false));
    // A download start without its size, then a data part without its number.
    EXPECT_FALSE(m.OnConfigFilePacket(ControllerPacket(0xBF, {0x41, 0x05, 0x02, 0x00})));
    EXPECT_FALSE(m.IsConfigTransferActive());
    // The short start packet has ended the first transfer, so a second one is needed to bring the
    // short data part to a transfer that is waiting.
    ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, path, true, false));
    EXPECT_FALSE(m.OnConfigFilePacket(ControllerPacket(0xBF, {0x41, 0x05, 0x03})));
    EXPECT_FALSE(m.OnConfigFilePacket(ControllerPacket(0xBF, {0x41})));
}

// ---- uploads ---------------------------------------------------------------------

struct SUploadCase
{
    std::size_t size;
    // The final part has the number 0xFFFF, whatever its place. Only a part with less than 228
    // bytes of data can be final, so 227 bytes go out as one part, while 228 need part 1 and then
    // a final part without data. An empty file is a final part alone.
    std::vector<std::uint16_t> parts;
};

TEST_F(ConfigFileFixture, UploadsOfEverySizeReachTheControllerWhole)
{
    const SUploadCase cases[] = {
        {0, {0xFFFF}},
        {100, {0xFFFF}},
        {227, {0xFFFF}},
        {228, {1, 0xFFFF}},
        {456, {1, 2, 0xFFFF}},
        {500, {1, 2, 0xFFFF}},
        {1000, {1, 2, 3, 4, 0xFFFF}},
    };
    unsigned seed = 10;
    for (const SUploadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        m_controller.configFiles = SConfigFileStore();
        m_recorder->Clear();
        CWiredManager& m = Start();
        const QString path = CardPath("upload.cfg");
        const Bytes file = Pattern(c.size, ++seed);
        WriteBytes(path, file);
        ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, path, false, false));
        ASSERT_TRUE(RunTransfer(m));
        EXPECT_EQ(m_controller.configFiles.uploadPage, 5);
        EXPECT_EQ(UploadPartNumbers(), c.parts);
        EXPECT_EQ(m_controller.configFiles.Uploaded(c.size), file);
        // The bytes after the data of the final part are zero.
        ASSERT_FALSE(m_controller.configFiles.received.empty());
        // Calling back() on an empty vector is undefined, so the assertion above has to stop the
        // test first.
        const Bytes& last = m_controller.configFiles.received.back().second;
        // The number of file bytes in the final part: 44 for a file of 500, and 0 for one of 456,
        // where the whole part must then be zero.
        const std::size_t used = c.size % 228 == 0 && c.size > 0 ? 0 : c.size % 228;
        for (std::size_t i = used; i < last.size(); ++i)
            ASSERT_EQ(last[i], 0) << "byte " << i;
        EXPECT_TRUE(BoxShown("File Upload Complete"));
    }
}

TEST_F(ConfigFileFixture, AnUploadWithResetResetsTheControllerASecondAfterTheLastAcknowledgement)
{
    CWiredManager& m = Start();
    const QString path = CardPath("reset.cfg");
    WriteBytes(path, Pattern(500, 1));
    ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, path, false, true));
    ASSERT_TRUE(RunTransfer(m));
    EXPECT_TRUE(BoxShown("File Upload Complete"));
    // The transfer is over and its box shown while the reset is still pending. The reset thus
    // depends on tasks that run after the transfer, and a caller must keep them running.
    EXPECT_TRUE(m_controller.ResetCommands().empty());
    // The checks stand two tasks before the delay has passed and one task after it, so a reset
    // that comes early or late by more than that fails.
    Tasks(CSteerlineManager::kResetAfterUploadMs / 10 - 2);
    EXPECT_TRUE(m_controller.ResetCommands().empty()) << "not before the second has passed";
    Tasks(3);
    EXPECT_EQ(m_controller.ResetCommands(), (std::vector<int>{2}));
    Tasks(CSteerlineManager::kResetStepMs / 10 + 1);
    EXPECT_EQ(m_controller.ResetCommands(), (std::vector<int>{2, 0}));
    // The reset packet: 10 BE 46 00 02 03 sum.
    for (const SSentPacket& p : m_controller.Sent())
        if (p.sub() == 0x46) {
            // The first packet with 0x46 is the one compared, which is the command 2; the command
            // 0 that follows would differ. Its sum is 46 + 00 + 02 + 03 + 00 = 4B in hex.
            EXPECT_EQ(p.bytes, (Bytes{0x10, 0xBE, 0x46, 0x00, 0x02, 0x03, 0x00, 0x4B, 0x10, 0x03}));
            break;
        }
}

struct SUploadFault
{
    const char* name;
    std::function<void(SConfigFileStore&)> script;
    bool completes;
    bool displayCancels = false; // the display gives up and tells the controller
};

TEST_F(ConfigFileFixture, AnUploadThatGoesWrongIsShownAsFailedAndNeverResets)
{
    // A repeated acknowledgement must not push the upload on by a part, so that case still has to
    // deliver the file whole. Where the controller cancels or refuses, it already knows the end,
    // and no cancel from the display is expected; after a wrong acknowledgement or silence the
    // display has to send one.
    const SUploadFault faults[] = {
        {"acknowledged twice", [](SConfigFileStore& s) { s.repeatAck = 2; }, true},
        {"wrong acknowledgement", [](SConfigFileStore& s) { s.wrongAck = 2; }, false, true},
        {"cancelled", [](SConfigFileStore& s) { s.cancelAfter = 2; }, false, false},
        {"refused at once", [](SConfigFileStore& s) { s.refuseUpload = true; }, false, false},
        {"silent", [](SConfigFileStore& s) { s.silentAfter = 2; }, false, true},
    };
    for (const SUploadFault& f : faults) {
        SCOPED_TRACE(f.name);
        m_controller.configFiles = SConfigFileStore();
        f.script(m_controller.configFiles);
        m_recorder->Clear();
        CWiredManager& m = Start();
        const QString path = CardPath("up.cfg");
        const Bytes file = Pattern(1000, 2);
        WriteBytes(path, file);
        // The reset is asked for in all the cases, so its absence after a failure is a decision of
        // the manager and not of this call.
        ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, path, false, true));
        ASSERT_TRUE(RunTransfer(m, ScaledTimeoutMs(1000)));
        Tasks(200);
        if (f.completes) {
            EXPECT_EQ(m_controller.configFiles.Uploaded(file.size()), file);
            EXPECT_TRUE(BoxShown("File Upload Complete"));
            EXPECT_EQ(m_controller.ResetCommands(), (std::vector<int>{2, 0}));
            EXPECT_TRUE(CancelPages().empty());
            EXPECT_EQ(ResultsOnceDelivered(5, false, 1), "D");
            continue;
        }
        EXPECT_EQ(CancelPages(), f.displayCancels ? std::vector<int>{5} : std::vector<int>{});
        EXPECT_EQ(ResultsOnceDelivered(5, false, 1), "F");
        EXPECT_TRUE(BoxShown("File Upload Failed"));
        for (const QString& h : Boxes())
            EXPECT_NE(h, QString("File Upload Complete"));
        EXPECT_TRUE(m_controller.ResetCommands().empty());
    }
}

TEST_F(ConfigFileFixture, AFileThatShrinksDuringTheUploadFailsWithoutAReset)
{
    CWiredManager& m = Start();
    const QString path = CardPath("shrinks.cfg");
    WriteBytes(path, Pattern(1000, 8));
    m_controller.glue = true; // each answer waits for Flush
    ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, path, false, true));
    // Releases the answer to the upload request, upon which the next task sends part 1.
    m_controller.Flush();
    Tasks(1); // part 1 is out, its acknowledgement held
    ASSERT_EQ(UploadPartNumbers(), (std::vector<std::uint16_t>{1}));
    // Part 2 would be bytes 228 to 455, but only 72 of them are left. The manager learned the size
    // of 1000 before this, so the short read has to be taken as an error and not as the end of the
    // file.
    QFile::resize(path, 300);
    // Releases the acknowledgement of part 1, which makes the manager go on to part 2 and meet the
    // shortened file.
    m_controller.Flush();
    ASSERT_TRUE(RunTransfer(m));
    Tasks(200);
    EXPECT_NE(Log().find("Error reading steerline configuration file"), std::string::npos);
    EXPECT_TRUE(BoxShown("File Upload Failed"));
    EXPECT_TRUE(m_controller.ResetCommands().empty());
}

TEST_F(ConfigFileFixture, AFileLargerThanThePartNumbersCarryIsRefusedBeforeTheControllerIsAsked)
{
    // Parts 1 to 65534 of 228 bytes: 14,941,752 bytes, the one limit of both
    // directions. Sparse files: nothing is sent here but the request.
    EXPECT_EQ(14941752u, CSteerlineManager::kConfigMaxBytes);
    struct SCase
    {
        // The first size is the limit itself, the second one byte more, and the third well above
        // it, so an off-by-one in the comparison fails one of the first two.
        std::uint32_t size;
        bool starts;
    };
    const SCase cases[] = {{CSteerlineManager::kConfigMaxBytes, true},
                           {CSteerlineManager::kConfigMaxBytes + 1, false},
                           {16u * 1024u * 1024u, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.size);
        m_controller.configFiles = SConfigFileStore();
        // An accepted upload must stop at its request, or the case at the limit would go on to
        // send 65534 parts. That is also why the transfer is still active at the end of that case;
        // the next Start drops it with its manager.
        m_controller.silent = true;
        m_recorder->Clear();
        CWiredManager& m = Start();
        const QString path = CardPath("large.cfg");
        {
            // The inner block closes the file before the manager opens it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(c.size));
        }
        EXPECT_EQ(m.InitiateSteerlineConfigFileTransfer(5, path, false, true), c.starts);
        const std::vector<SSentPacket> sent = m_controller.ConfigFilePackets();
        if (c.starts) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].command(), 0);
            EXPECT_TRUE(m.IsConfigTransferActive());
            continue;
        }
        EXPECT_TRUE(sent.empty()) << "the controller is not asked";
        EXPECT_FALSE(m.IsConfigTransferActive());
        EXPECT_TRUE(BoxShown("File Upload Failed"));
        // A refusal is reported to the forms like any other failure, although no packet was sent,
        // so a form waiting for a result does not wait in vain.
        EXPECT_EQ(ResultsOnceDelivered(5, false, 1), "F");
    }
    EXPECT_NE(Log().find("of 14941753 bytes refused: at most 14941752"), std::string::npos);
}

TEST_F(ConfigFileFixture, NothingStartsWhileTheCardIsNotReadyOrTheFileIsMissing)
{
    CWiredManager& m = Start();
    // The download is refused because of the card and the upload because of the missing file, each
    // with the box of its own direction. The card is made ready again in between so that the
    // second refusal has the file as its cause.
    m.cardReady = false;
    EXPECT_FALSE(m.InitiateSteerlineConfigFileTransfer(5, CardPath("x.cfg"), true, false));
    m.cardReady = true;
    EXPECT_FALSE(m.InitiateSteerlineConfigFileTransfer(5, CardPath("missing.cfg"), false, true));
    EXPECT_FALSE(m.IsConfigTransferActive());
    EXPECT_TRUE(m_controller.ConfigFilePackets().empty());
    EXPECT_TRUE(BoxShown("File Upload Failed"));
    EXPECT_TRUE(BoxShown("File Download Failed"));
}

// ---- requests from the bus -----------------------------------------------------

struct SFileRequestCase
{
    // The id picks the direction and the page, as 2 and 3 are the download and the upload of page
    // 5. The value picks the manager: Start makes one of purpose 1, and a request with value 4
    // must leave it alone. Ids 1 and 6 start nothing even with the right value.
    int id;
    int value;
    int page;     // -1: not this manager's
    int command;  // 2 download, 0 upload
};

TEST_F(ConfigFileFixture, FileRequestsOfThisControllerStartTheirTransfers)
{
    const SFileRequestCase cases[] = {
        {2, 1, 5, 2}, {3, 1, 5, 0}, {4, 1, 8, 2}, {5, 1, 6, 2}, {2, 4, -1, 0}, {6, 1, -1, 0}, {1, 1, -1, 0},
    };
    for (const SFileRequestCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " value " << c.value);
        m_controller.configFiles = SConfigFileStore();
        m_controller.silent = true;
        CWiredManager& m = Start();
        const QString path = CardPath("request.cfg");
        // The upload request needs a file that exists, as a missing one would be refused before
        // any packet is sent.
        WriteBytes(path, Pattern(10, 1));
        g_Dispatcher.Publish(std::make_shared<SIOFilePtrMessage>(kIOPortMessage, c.id, c.value, 0, path));
        // The message has to be in the manager's queue before Drain handles it. The wait matters
        // most for the cases that expect nothing, which would otherwise pass merely because the
        // message was late.
        ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() > 0; }));
        m.Drain();
        const std::vector<SSentPacket> sent = m_controller.ConfigFilePackets();
        if (c.page < 0) {
            EXPECT_TRUE(sent.empty());
            EXPECT_FALSE(m.IsConfigTransferActive());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].page(), c.page);
        EXPECT_EQ(sent[0].command(), c.command);
        EXPECT_TRUE(m.IsConfigTransferActive());
    }
}

// ---- the advanced-configuration backup -------------------------------------------

struct SNameCase
{
    const char* serial;
    const char* model;
    bool implement;
    const char* name;
};

TEST(SteeringBackupName, KeepsOnlySafeCharactersAndCapsEachPart)
{
    // Letters, digits, "_" and "-" of the serial stay, while spaces, dots, slashes and letters
    // outside ASCII go, so "../../etc" becomes "etc" and cannot lead out of the folder. The long
    // serial has 36 characters and is cut to 32, ending in 012345. Empty parts leave their
    // underscores standing, hence "SN__".
    const SNameCase cases[] = {
        {"1234", "Tractor A", false, "SN1234_TractorA_27Dec26_1830_adv.cfg"},
        {"12/34.5:6", "Model/X.2", true, "SN123456_ModelX2_27Dec26_1830_imp_adv.cfg"},
        {"../../etc", "a\\b*c?d|e\"f<g>h", false, "SNetc_abcdefgh_27Dec26_1830_adv.cfg"},
        {"", "", false, "SN__27Dec26_1830_adv.cfg"},
        {"x_y-z", "\xC3\xA9t\xC3\xA9 \xE2\x80\x94 1", false, "SNx_y-z_t1_27Dec26_1830_adv.cfg"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "m", false,
         "SNABCDEFGHIJKLMNOPQRSTUVWXYZ012345_m_27Dec26_1830_adv.cfg"},
    };
    // The serial and the model go through fromUtf8 so that the accented case arrives as real
    // characters. The date text is passed in, which keeps the expected names independent of the
    // clock.
    for (const SNameCase& c : cases)
        EXPECT_EQ(CSteerlineManager::AdvancedConfigBackupName(QString::fromUtf8(c.serial), QString::fromUtf8(c.model),
                                                              "27Dec26_1830", c.implement),
                  QString(c.name))
            << c.serial << " / " << c.model;
}

struct SOwnCase
{
    const char* name;
    bool implement;
    bool old;
    bool own;
};

TEST(SteeringBackupName, RotationTakesOnlyThisControllersOwnBackups)
{
    // A model may contain underscores itself, as in "Tractor_A_x", so the date has to be found
    // from the end of the name and not by counting fields. The serial must end at an underscore:
    // "SN12345_" does not belong to 1234. Implement and .old must both match what is asked, and a
    // name without a date is not taken.
    const SOwnCase cases[] = {
        {"SN1234_TractorA_27Dec26_1830_adv.cfg", false, false, true},
        {"SN1234_Tractor_A_x_01Jan25_0000_adv.cfg", false, false, true},
        {"SN1234_TractorA_27Dec26_1830_adv.cfg.old", false, true, true},
        {"SN1234_TractorA_27Dec26_1830_adv.cfg.old", false, false, false},
        {"SN1234_TractorA_27Dec26_1830_imp_adv.cfg", false, false, false},
        {"SN1234_TractorA_27Dec26_1830_imp_adv.cfg", true, false, true},
        {"SN1234_TractorA_27Dec26_1830_imp_adv.cfg.old", false, true, false},
        {"SN1234_TractorA_27Dec26_1830_adv.cfg", true, false, false},
        {"SN12345_TractorA_27Dec26_1830_adv.cfg", false, false, false},
        {"SN999_TractorA_27Dec26_1830_adv.cfg", false, false, false},
        {"notes_adv.cfg", false, false, false},
        {"SN1234_TractorA_adv.cfg", false, false, false},
    };
    for (const SOwnCase& c : cases)
        EXPECT_EQ(CSteerlineManager::IsOwnAdvancedConfigBackup(c.name, "1234", c.implement, c.old), c.own)
            << c.name << " implement " << c.implement << " old " << c.old;
}

TEST_F(ConfigFileFixture, TheSetupKeepsABackupOfTheAdvancedConfigurationAndRotatesOnlyItsOwn)
{
    // The full setup: serial "SN100", model "Tractor A".
    ScriptFullController(m_controller);
    // 700 bytes are three full parts and one of 16, so the backup needs more than one part request
    // while the setup runs.
    m_controller.configFiles.files[6] = Pattern(700, 12);
    const QString folder = Platform::Path(QString("/mnt/cardext/Tillnav/Diagnostics/Steerline/"));
    QDir().mkpath(folder);
    // Files the rotation must leave alone: the same serial's implement backups, those of another
    // serial, and a file that is no backup. The doubled SN is the prefix of the name followed by
    // the serial "SN100".
    const QStringList others = {"SNSN100_TractorA_01Jan25_0000_imp_adv.cfg",
                                "SNSN100_TractorA_01Jan25_0000_imp_adv.cfg.old", "SN777_Other_01Jan25_0000_adv.cfg",
                                "SN777_Other_01Jan25_0000_adv.cfg.old", "readme.txt"};
    for (const QString& name : others)
        WriteBytes(folder + name, Pattern(5, 1));
    // The two files the rotation may touch: the current backup, which must become the .old one,
    // and the former .old one, which must go. The latter has another model, since ownership goes
    // by the serial and not by the model.
    WriteBytes(folder + "SNSN100_TractorA_02Jan25_0000_adv.cfg", Pattern(7, 2));
    WriteBytes(folder + "SNSN100_TractorB_01Jan25_0000_adv.cfg.old", Pattern(9, 3));

    // Make is called directly because Start turns the heartbeat answers off, and without them the
    // setup that takes the backup would not run.
    CWiredManager& m = Make(1);
    m.cardReady = true;
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady() && !m.IsConfigTransferActive(); }, 5000));

    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : others)
        EXPECT_TRUE(files.contains(name)) << name.toStdString();
    EXPECT_FALSE(files.contains("SNSN100_TractorB_01Jan25_0000_adv.cfg.old")) << "the former .old is gone";
    EXPECT_EQ(ReadBytes(folder + "SNSN100_TractorA_02Jan25_0000_adv.cfg.old"), Pattern(7, 2));
    QString backup;
    // The new name holds the time of the backup, which the test cannot know, so it is found with
    // the same rule the rotation uses.
    for (const QString& name : files)
        if (CSteerlineManager::IsOwnAdvancedConfigBackup(name, "SN100", false, false))
            backup = name;
    ASSERT_FALSE(backup.isEmpty()) << files.join(", ").toStdString();
    EXPECT_TRUE(backup.startsWith("SNSN100_TractorA_"));
    EXPECT_EQ(ReadBytes(folder + backup), m_controller.configFiles.files[6]);
    EXPECT_EQ(m_controller.configFiles.downloadRequests, (std::vector<int>{6}));
    // Two files besides the others: the new backup and the one that was renamed to .old. Another
    // count would mean that a leftover stayed or that a file was lost.
    EXPECT_EQ(files.size(), others.size() + 2);
    // Quiet: no box for the backup.
    for (const QString& h : Boxes())
        EXPECT_NE(h, QString("File Download Complete"));
}

} // namespace
