// The levelling diagnostics files: their records byte for byte (read back
// by Python's struct where it is installed), rotation and continuation.

#include "LevellingBench.h"

#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDLogFile.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstring>

namespace {

// A file that cannot be opened gives an empty array, so a missing file fails the size checks just
// as an empty one does.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The QFile closes when the function returns, so the bytes are on disk before a log opens the same
// file. It returns void because ASSERT_TRUE requires that.
void WriteBytes(const QString& path, int size, char fill)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(size, fill));
}

// Each test gets its own root with the card mounted and the log folder made, since the log does
// not create a missing folder itself.
class GDLogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
        ASSERT_TRUE(QDir().mkpath(CGDLogFile::Folder()));
    }
    void TearDown() override { Platform::Shell::Umount("/mnt/cardext", false); }
    // The name is appended directly, so Folder() has to end with a separator.
    QString Path(const QString& name) const { return CGDLogFile::Folder() + name; }
    LoggedTempRoot root{14};
};

TEST_F(GDLogFileTest, AnOperatingRecordIsSixLittleEndianFloats)
{
    {
        // The inner scope destroys the log, which closes both files before they are read.
        CGDLogFile log;
        const float fields[] = {0.0f, 10.0f, 20.0f, 100.5f, 40.0f, 100.45f};
        ASSERT_TRUE(log.Write(true, fields, 0));
        const float cal[] = {5.0f, 1.0f, 2.0f, 3.0f, -4.0f};
        ASSERT_TRUE(log.Write(false, cal, 5));
    }
    const QByteArray data = ReadAll(Path("GDdata.bin"));
    // Each group of four bytes is one float, low byte first: 00002041 is 0x41200000, which is 10.
    EXPECT_EQ(QByteArray::fromHex("00000000" "00002041" "0000a041" "0000c942" "00002042" "66e6c842"), data);
    EXPECT_EQ(20, ReadAll(Path("GDCalData.bin")).size());
    QProcess python;
    python.start("python3", {"-c", "import struct,sys; print('%g %g %g %g %g %.2f' % struct.unpack('<6f', "
                                   "open(sys.argv[1],'rb').read()))",
                             Path("GDdata.bin")});
    // The byte comparison above has already run, so a machine without Python skips only the second
    // reading.
    if (!python.waitForFinished(ScaledTimeoutMs(10000)) || python.exitCode() != 0)
        GTEST_SKIP() << "no python3 to read the record back";
    EXPECT_EQ(QString("0 10 20 100.5 40 100.45"), QString::fromLatin1(python.readAllStandardOutput()).trimmed());
}

TEST_F(GDLogFileTest, ALargeFileIsKeptAsTheNewestOldGenerationAndASmallOneContinued)
{
    WriteBytes(Path("GDdata.bin"), 12000, 'a');
    WriteBytes(Path("GDdata.bin.old"), 100, 'b');
    WriteBytes(Path("GDdata.bin.old2"), 100, 'c');
    WriteBytes(Path("GDdata.bin.old3"), 100, 'd');
    const float fields[6] = {1, 2, 3, 4, 5, 6};
    {
        CGDLogFile log;
        ASSERT_TRUE(log.Write(true, fields, 0));
    }
    EXPECT_EQ(24, ReadAll(Path("GDdata.bin")).size());
    // The generations move up by one: the current file becomes old, old becomes old2 and old2
    // becomes old3. The former old3 is dropped.
    EXPECT_EQ(QByteArray(12000, 'a'), ReadAll(Path("GDdata.bin.old")));
    EXPECT_EQ(QByteArray(100, 'b'), ReadAll(Path("GDdata.bin.old2")));
    EXPECT_EQ(QByteArray(100, 'c'), ReadAll(Path("GDdata.bin.old3")));
    // A small file is continued, cut back to whole records.
    WriteBytes(Path("GDdata.bin"), 8000 + 5, 'e');
    {
        CGDLogFile log;
        ASSERT_TRUE(log.Write(true, fields, 0));
    }
    const QByteArray data = ReadAll(Path("GDdata.bin"));
    // Of the 8005 bytes, 333 whole records or 7992 bytes are kept and 13 are cut. The new record
    // makes 8016, so later records stay aligned to 24 bytes.
    EXPECT_EQ(8000 - 8000 % 24 + 24, data.size());
    EXPECT_EQ(QByteArray(12000, 'a'), ReadAll(Path("GDdata.bin.old")));
}

TEST_F(GDLogFileTest, AnOpenFileIsRotatedWhenLargeAndFlushedOnTime)
{
    CGDLogFile log;
    const float fields[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(log.Write(true, fields, 0));
    // Flushed once the flush interval has passed, while still open.
    ASSERT_TRUE(log.Write(true, fields, CGDLogFile::kFlushMs));
    // The file is read through a second handle while the log is open, so the 48 bytes show that
    // both records were flushed.
    EXPECT_EQ(48, ReadAll(Path("GDdata.bin")).size());
    // One record more than fit into the limit, so the file must reach it. The loop starts at 2
    // because two records are already written.
    const qint64 records = CGDLogFile::kRotateOpenBytes / 24 + 1;
    for (qint64 i = 2; i < records; ++i)
        log.Write(true, fields, CGDLogFile::kFlushMs);
    log.Close();
    EXPECT_GE(ReadAll(Path("GDdata.bin.old")).size(), CGDLogFile::kRotateOpenBytes);
    // After the rotation at most two records may have gone into the new file.
    EXPECT_LT(ReadAll(Path("GDdata.bin")).size(), 48 + 1);
}

TEST_F(GDLogFileTest, WithoutTheFolderRecordsFailQuietly)
{
    QDir(CGDLogFile::Folder()).removeRecursively();
    CGDLogFile log;
    const float fields[6] = {};
    EXPECT_FALSE(log.Write(true, fields, 0));
    // The second attempt checks that a failed open leaves the log in a state where further writes
    // simply return false.
    EXPECT_FALSE(log.Write(true, fields, 10));
    EXPECT_NE(std::string::npos, root.logText().find("GD log file \"GDdata.bin\" open = 0"));
}

class GDRecordTest : public LevellingBench
{
};

TEST_F(GDRecordTest, TheControllerWritesOneRecordPerControlledSampleWithItsCommandAndTarget)
{
    // The folder has to exist before the first controlled sample, otherwise the records are lost
    // without an error to the caller.
    ASSERT_TRUE(QDir().mkpath(CGDLogFile::Folder()));
    ClaimBoth();
    CValvePersona* module = AddModule({});
    ASSERT_TRUE(DetectPrimary());
    controller->SetDefaultValveTable(node.get());
    controller->Configure(node.get());
    controller->SetFieldOpen(true);
    auto plane = std::make_shared<CPlaneSurface>(true);
    plane->SetPlane(0.0, 0.0, 0.5);
    controller->SetDesignSurface(plane);
    // The offset adds to the plane: 0.5 and 0.05 give a target of 0.55, so the blade at 0.45 is
    // 0.1 too low.
    controller->SetOffset(0.05);
    controller->SetEngaged(true, false);
    double t = 100.0;
    for (int i = 0; i < 3; ++i) {
        controller->NewPosition(Fix(1.0 * i, 2.0, 0.45, t += 0.1));
        // Ten steps of 10 ms match the 0.1 s between the fixes.
        for (int s = 0; s < 10; ++s)
            Step();
    }
    ASSERT_GE(module->Commands().size(), 3u);
    controller.reset(); // closes the file
    const QByteArray data = ReadAll(CGDLogFile::Folder() + "GDdata.bin");
    ASSERT_EQ(3 * 24, data.size());
    float record[6];
    // The second record, at byte 24, is checked because its time and east differ from zero.
    // Copying avoids reading floats through a char pointer.
    std::memcpy(record, data.constData() + 24, sizeof record);
    // The time counts in milliseconds from the first record, which is why that one holds 0 and
    // this one 100.
    EXPECT_NEAR(100.0f, record[0], 0.5f);
    EXPECT_NEAR(1.0f, record[1], 1e-4f);
    EXPECT_NEAR(2.0f, record[2], 1e-4f);
    EXPECT_NEAR(40.45f, record[3], 0.01f);
    EXPECT_NEAR(100.0f, record[4], 0.05f); // 0.1 m below the target: 100 mm/s
    EXPECT_NEAR(40.55f, record[5], 0.01f);
    std::memcpy(record, data.constData(), sizeof record);
    EXPECT_EQ(0.0f, record[0]);
}

} // namespace
