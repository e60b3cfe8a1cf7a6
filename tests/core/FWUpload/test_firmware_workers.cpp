// The S-record side of the upload window's workers: the manager's load and
// its reader, and the scan of the card's files with its cache.

#include "core/FWUpload/FirmwareWorkers.h"
#include "core/FWUpload/SRecordFile.h"

#include "FirmwareTools.h"
#include "TempRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>

#include <gtest/gtest.h>

using namespace FirmwareTools;

namespace {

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
    bool WaitFor(int type, int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            if (std::count(types.begin(), types.end(), type) > 0)
                return true;
        }
        return false;
    }
};

std::uint8_t Bcd(int v)
{
    return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}

// Header with the hardware id, then data; the last data line carries the
// version as decimal digits in its bytes 16 (minor) and 17 (major).
std::string Firmware(const char* hwid, int major, int minor, const char* kind = " WSMT")
{
    const std::string h = std::string("HWID=") + hwid + kind;
    std::string text = Record(0, 0, std::vector<std::uint8_t>(h.begin(), h.end())) + "\n";
    // Long enough that header mode looks for the version at the tail.
    for (int i = 0; i < 8; ++i)
        text += Record(2, 0x10000 + 32 * i, Pattern(32, i)) + "\n";
    auto last = Pattern(20, 6);
    last[16] = Bcd(minor);
    last[17] = Bcd(major);
    text += Record(2, 0x10100, last) + "\n";
    text += "S804000000FB\n";
    return text;
}

} // namespace

class FirmwareWorkers : public ::testing::Test
{
protected:
    std::string Folder() { return root.dir() + "/"; }
    LoggedTempRoot root{14};
};

TEST_F(FirmwareWorkers, TheManagerLoadsAndKeepsItsReader)
{
    WriteBytes(Folder() + "a.s28", Firmware("0112", 1, 2));
    WriteBytes(Folder() + "bad.s28", "hello\n");
    CEcuFirmwareManager m;
    EXPECT_EQ(0, m.GetHardwareId());
    EXPECT_EQ(0, m.GetBlockCount());
    std::uint16_t major = 9, minor = 9;
    EXPECT_FALSE(m.GetVersion(major, minor));
    ASSERT_TRUE(m.Load(QString::fromStdString(Folder() + "a.s28"), true));
    EXPECT_EQ(0x112, m.GetHardwareId());
    EXPECT_EQ(1, m.GetBlockCount());
    // An empty path changes nothing.
    EXPECT_FALSE(m.Load(QString(), true));
    EXPECT_EQ(0x112, m.GetHardwareId());
    // A file that fails leaves its text and no reader.
    EXPECT_FALSE(m.Load(QString::fromStdString(Folder() + "bad.s28"), true));
    EXPECT_FALSE(m.GetErrorText().isEmpty());
    EXPECT_EQ(0, m.GetHardwareId());
    EXPECT_FALSE(m.IsUploadSuccessful());
    EXPECT_TRUE(m.GetUploadErrorText().isEmpty());
}

TEST_F(FirmwareWorkers, TheScanReadsWhatItHasNotSeen)
{
    CFirmwareInfoThread scan;
    CEventLog log;
    scan.SetReceiver(&log);
    scan.SetFolder(QString::fromStdString(Folder()));
    WriteBytes(Folder() + "a.s28", Firmware("0112", 1, 2));
    WriteBytes(Folder() + "b.S28", Firmware("0400", 3, 4));
    WriteBytes(Folder() + "c.s28", Firmware("0114", 0, 7));
    WriteBytes(Folder() + "bad.s28", "hello\n");

    scan.SetFileList({"a.s28"});
    scan.start();
    ASSERT_TRUE(log.WaitFor(eUploadInfoDoneEvent));
    EXPECT_EQ(1, scan.FilesRead());

    log.types.clear();
    scan.SetFileList({"a.s28", "b.S28", "c.s28", "bad.s28"});
    scan.start();
    ASSERT_TRUE(log.WaitFor(eUploadInfoDoneEvent));
    EXPECT_EQ((std::vector<int>{2005, 2005, 2005, 2005, 2006}), log.types);
    EXPECT_EQ(1 + 3, scan.FilesRead()); // a.s28 came from the cache
    const auto map = scan.GetInfoMap();
    ASSERT_EQ(3u, map.size());
    EXPECT_EQ(0x112, map.at("a.s28").hardwareId);
    EXPECT_EQ(1, map.at("a.s28").major);
    EXPECT_EQ(2, map.at("a.s28").minor);
    EXPECT_EQ(0x400, map.at("b.S28").hardwareId);
    EXPECT_EQ(3, map.at("b.S28").major);
    EXPECT_EQ(0, map.count("bad.s28"));

    // A file replaced under the same name is read again.
    WriteBytes(Folder() + "a.s28", Firmware("0114", 2, 10, " WSMT MA"));
    log.types.clear();
    scan.SetFileList({"a.s28", "b.S28"});
    scan.start();
    ASSERT_TRUE(log.WaitFor(eUploadInfoDoneEvent));
    EXPECT_EQ(1 + 3 + 1, scan.FilesRead());
    EXPECT_EQ(0x114, scan.GetInfoMap().at("a.s28").hardwareId);
    EXPECT_EQ(10, scan.GetInfoMap().at("a.s28").minor);
}

// The card's listing: a file that ends in blank lines is listed; one that
// does not read is left out with its reason, and listed once it reads.
TEST_F(FirmwareWorkers, TheScanKeepsWhyAFileIsNotListed)
{
    CFirmwareInfoThread scan;
    CEventLog log;
    scan.SetReceiver(&log);
    scan.SetFolder(QString::fromStdString(Folder()));
    const std::string good = Firmware("0112", 2, 5);
    WriteBytes(Folder() + "blank.s28", good + "\n");
    WriteBytes(Folder() + "blanks.s28", good + "\r\n\r\n");
    std::string joined = good;
    joined.erase(joined.find('\n', joined.find('\n') + 1), 1); // records 1 and 2 on one line
    WriteBytes(Folder() + "joined.s28", joined);
    scan.SetFileList({"blank.s28", "blanks.s28", "joined.s28"});
    scan.start();
    ASSERT_TRUE(log.WaitFor(eUploadInfoDoneEvent));
    auto map = scan.GetInfoMap();
    ASSERT_EQ(1u, map.count("blank.s28"));
    EXPECT_EQ(2, map.at("blank.s28").major);
    EXPECT_EQ(5, map.at("blank.s28").minor);
    EXPECT_EQ(1u, map.count("blanks.s28"));
    EXPECT_EQ(0u, map.count("joined.s28"));
    auto failures = scan.GetFailures();
    ASSERT_EQ(1u, failures.size());
    EXPECT_EQ(QString("Invalid S-Record: Characters after the checksum on line 2"), failures["joined.s28"]);
    EXPECT_NE(std::string::npos, root.logText().find("Firmware file joined.s28 not listed: Invalid S-Record: "
                                                     "Characters after the checksum on line 2"));

    // Mended, it is read again and listed.
    WriteBytes(Folder() + "joined.s28", good);
    log.types.clear();
    scan.start();
    ASSERT_TRUE(log.WaitFor(eUploadInfoDoneEvent));
    EXPECT_EQ(1u, scan.GetInfoMap().count("joined.s28"));
    EXPECT_TRUE(scan.GetFailures().empty());
}

TEST_F(FirmwareWorkers, CancelEndsTheScanAfterTheCurrentFile)
{
    CFirmwareInfoThread scan;
    CEventLog log;
    scan.SetReceiver(&log);
    scan.SetFolder(QString::fromStdString(Folder()));
    QStringList names;
    for (int i = 0; i < 50; ++i) {
        const std::string n = "f" + std::to_string(i) + ".s28";
        WriteBytes(Folder() + n, Firmware("0112", 1, i));
        names << QString::fromStdString(n);
    }
    scan.SetFileList(names);
    scan.start();
    ASSERT_TRUE(log.WaitFor(eUploadInfoStepEvent));
    scan.RequestCancel();
    ASSERT_TRUE(log.WaitFor(eUploadInfoDoneEvent));
    const auto steps = std::count(log.types.begin(), log.types.end(), eUploadInfoStepEvent);
    EXPECT_LT(steps, 50);
    EXPECT_EQ(steps, scan.FilesRead());
    EXPECT_EQ(eUploadInfoDoneEvent, log.types.back());
}
