// The serial data input thread: delimiter texts, the record cutter on exact
// blocks, records through a pseudo-terminal on P5 (samples, the kept bytes
// of a long record, the overflow), and the event folder's log (header, rows
// with and without a fix, the interval, the bus message of each row).

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/SectionLayout.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/AccessoryPortServices.h"
#include "utilities/RecordCutter.h"
#include "core/Receiver/RemoteInputThread.h"
#include "platform/Card.h"
#include "platform/Shell.h"
#include "plugins/SerialDataInput/SerialDataInputPlugin.h"
#include "utilities/Configuration.h"

#include "ReceiverSystemFixture.h"
#include "TestTime.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(timeoutMs));
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

std::string Decode(const std::string& text)
{
    std::uint8_t out[CRecordCutter::kDelimiterSize];
    const int n = CRecordCutter::DecodeDelimiter(text.data(), static_cast<int>(text.size()), out, sizeof out);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

struct SCollector : CRecordCutter::ISink
{
    void OnRecord(const char* bytes, int length) override { records.emplace_back(bytes, static_cast<std::size_t>(length)); }
    std::vector<std::string> records;
};

std::string Numbered(int size)
{
    std::string s;
    for (int i = 0; i < size; ++i)
        s += static_cast<char>('A' + i % 26);
    return s;
}

} // namespace

TEST(RemoteInputDelimiters, EscapesDecodeToTheirBytesAndAStrayBackslashEndsTheText)
{
    struct SCase { std::string text; std::string bytes; };
    const SCase cases[] = {
        {"\\0D\\0A", "\r\n"},     {"\\0d\\0a", "\r\n"},  {"$", "$"},         {"ab\\41c", "abAc"},
        {"x\\zz\\0A", "x"},        {"\\0", ""},           {"1\\", "1"},        {"\\00", std::string(1, '\0')},
        {"", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(c.text), c.bytes);
    }
    // More than the buffer holds: cut, and said so.
    const std::string longText(300, '#');
    std::uint8_t out[CRecordCutter::kDelimiterSize];
    bool truncated = false;
    EXPECT_EQ(CRecordCutter::DecodeDelimiter(longText.data(), 300, out, sizeof out, &truncated), 256);
    EXPECT_TRUE(truncated);
}

TEST(RemoteInputCutter, RecordsComeOutOfExactBlocksWhateverTheSplit)
{
    struct SCase
    {
        const char* name;
        std::string prefix;
        std::string suffix;
        std::vector<std::string> blocks;
        std::vector<std::string> records;
        int overflows;
    };
    const std::string crlf = "\r\n";
    const SCase cases[] = {
        {"two records", "", crlf, {"12.5 kg\r\n13\r\n"}, {"12.5 kg", "13"}, 0},
        {"suffix split over blocks", "", crlf, {"12.5\r", "\n7", "\r", "\n"}, {"12.5", "7"}, 0},
        {"bytes before the prefix dropped", "$", "#", {"junk$7#more$8", "#"}, {"7", "8"}, 0},
        {"prefix split over blocks", "<<", ">>", {"xx<", "<5>", ">"}, {"5"}, 0},
        {"two suffixes: an empty record", "", crlf, {"7\r\n\r\n"}, {"7", ""}, 0},
        {"a false start of the suffix", "", "ab", {"xaab"}, {"xa"}, 0},
        {"no suffix: nothing is cut", "", "", {"1\r\n2\r\n"}, {}, 0},
        {"overflow, then on", "", crlf, {std::string(512, 'z'), std::string(512, 'z'), "zzzz", "9\r\n"}, {"9"}, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordCutter cutter;
        cutter.SetDelimiters(reinterpret_cast<const std::uint8_t*>(c.prefix.data()), static_cast<int>(c.prefix.size()),
                             reinterpret_cast<const std::uint8_t*>(c.suffix.data()), static_cast<int>(c.suffix.size()));
        SCollector sink;
        int overflows = 0;
        for (const std::string& block : c.blocks)
            overflows += cutter.Feed(block.data(), static_cast<int>(block.size()), sink) ? 0 : 1;
        EXPECT_EQ(sink.records, c.records);
        EXPECT_EQ(overflows, c.overflows);
        EXPECT_LT(cutter.FillCount(), CRecordCutter::kBufferSize);
    }
}

class RemoteInputTest : public ReceiverSystemFixture
{
protected:
    void SetUp() override
    {
        ReceiverSystemFixture::SetUp();
        // P5's device is "/dev/ttyS0".
        ASSERT_TRUE(m_p5.Open());
        std::filesystem::create_symlink(m_p5.SlavePath(), m_root.path("/dev/ttyS0"));
        m_p5Port = CSystem::getPortManager()->GetPortThread(1, false);
        ASSERT_NE(m_p5Port, nullptr);
        ASSERT_NE(g_pPreferences, nullptr);
        CRemoteInputThread::SetWallClock([] { return QDateTime(QDate(2008, 9, 17), QTime(14, 32, 5)); });
    }
    void TearDown() override
    {
        m_thread.reset();
        CRemoteInputThread::SetWallClock(nullptr);
        ReceiverSystemFixture::TearDown();
    }
    // The thread on P5 with the delimiters and interval given.
    void Make(const std::string& prefix, const std::string& suffix, int interval, bool target = true)
    {
        g_pPreferences->m_remoteInputPrefix.Set(prefix);
        g_pPreferences->m_remoteInputSuffix.Set(suffix);
        g_pPreferences->m_remoteInputInterval.Set(interval);
        m_thread = std::make_unique<CRemoteInputThread>();
        m_thread->Bind(m_p5Port, &m_node);
        if (target)
            m_thread->SetAppliedRateTarget(&m_layout);
        m_thread->StartProcessing();
        ASSERT_TRUE(WaitFor([&] { return m_p5Port->IsOpen(); }));
    }
    // Sends the text and waits until `records` records were cut in all.
    bool Send(const std::string& text, int records)
    {
        return m_p5.WriteAll(text) && WaitFor([&] { return m_thread->RecordsCut() >= records; });
    }
    double Stamp()
    {
        CCoveragePolygon strip;
        m_layout.StampAppliedRate(0, strip);
        return strip.GetRate();
    }

    PtyPeer m_p5;
    CPortThread* m_p5Port = nullptr;
    ConfigItem m_node{"Serial Data Input"};
    CSectionLayout m_layout;
    std::unique_ptr<CRemoteInputThread> m_thread;
};

TEST_F(RemoteInputTest, RecordsThroughTheP5PeerGiveTheirNumbersAndKeepAtMost255Bytes)
{
    Make("", "\\0D\\0A", 60);
    ASSERT_TRUE(Send("12.5 kg\r\n", 1));
    EXPECT_EQ(m_thread->CurrentRecord(), QByteArray("12.5 kg"));
    EXPECT_DOUBLE_EQ(Stamp(), 12.5);
    ASSERT_TRUE(Send("13\r\n", 2));
    EXPECT_DOUBLE_EQ(Stamp(), 13.0);
    // A short record after a long one is read alone.
    ASSERT_TRUE(Send("1234567\r\n4\r\n", 4));
    EXPECT_EQ(m_thread->CurrentRecord(), QByteArray("4"));
    EXPECT_DOUBLE_EQ(Stamp(), (1234567.0 + 4.0) / 2);
    // An empty record and a record without a number give no sample.
    ASSERT_TRUE(Send("7\r\n\r\nkg\r\n", 7));
    EXPECT_EQ(m_thread->CurrentRecord(), QByteArray("kg"));
    EXPECT_DOUBLE_EQ(Stamp(), 7.0);

    const std::string whole = Numbered(255);
    ASSERT_TRUE(Send(whole + "\r\n", 8));
    EXPECT_EQ(m_thread->CurrentRecord().toStdString(), whole);
    EXPECT_EQ(Log().find("Large data packet found"), std::string::npos);
    const std::string big = Numbered(300);
    ASSERT_TRUE(Send(big + "\r\n", 9));
    EXPECT_EQ(m_thread->CurrentRecord().toStdString(), big.substr(45));
    EXPECT_TRUE(WaitFor([&] { return Log().find("Large data packet found (> 255 bytes), Data discarded") != std::string::npos; }));
}

TEST_F(RemoteInputTest, BytesWithoutADelimiterOverflowOnceAndReceptionGoesOn)
{
    Make("", "\\0D\\0A", 60);
    ASSERT_TRUE(Send("5\r\n", 1));
    ASSERT_TRUE(m_p5.WriteAll(std::string(1028, 'q')));
    ASSERT_TRUE(WaitFor([&] { return m_thread->Overflows() == 1; }));
    EXPECT_TRUE(m_thread->CurrentRecord().isEmpty());
    EXPECT_TRUE(WaitFor([&] { return Log().find("CRemoteInputThread unprocessed data exceeds buffer size") != std::string::npos; }));
    ASSERT_TRUE(Send("6\r\n", 2));
    EXPECT_EQ(m_thread->CurrentRecord(), QByteArray("6"));
    EXPECT_EQ(m_thread->Overflows(), 1);
}

TEST_F(RemoteInputTest, APrefixDropsWhatComesBeforeIt)
{
    Make("$", "#", 60);
    ASSERT_TRUE(Send("noise$7#", 1));
    EXPECT_EQ(m_thread->CurrentRecord(), QByteArray("7"));
    ASSERT_TRUE(Send("#x$8#", 2));
    EXPECT_EQ(m_thread->CurrentRecord(), QByteArray("8"));
}

class RemoteInputLogTest : public RemoteInputTest
{
protected:
    RemoteInputLogTest() { m_useTestClock = true; }
    void SetUp() override
    {
        RemoteInputTest::SetUp();
        Platform::Shell::ResetHostState();
        Platform::Card::ResetHostState();
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
        Platform::Card::SetWritable(true);
        m_field = std::make_unique<CField>();
        ASSERT_TRUE(m_field->Open("C", "F", "North", "Spring"));
        m_probe = std::make_unique<ReceiverTest::RecordingSubscriber>();
        m_probe->Subscribe(kRemoteInputDataMessage);
        m_probe->Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        m_probe.reset();
        m_thread.reset();
        m_field.reset();
        Platform::Card::ResetHostState();
        Platform::Shell::ResetHostState();
        RemoteInputTest::TearDown();
    }
    QString LogFile() const { return m_field->GetEventFolderPath() + "/RemoteInput_17Sep08_1432.txt"; }
    QStringList Rows() const
    {
        QFile file(LogFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList rows = QString::fromLatin1(file.readAll()).split("\r\n");
        if (!rows.isEmpty() && rows.back().isEmpty())
            rows.pop_back();
        return rows;
    }
    std::vector<QString> Published()
    {
        std::vector<QString> texts;
        for (const SThreadedMessagePtr& m : m_probe->Messages()) {
            if (m->m_Type == kRemoteInputDataMessage && m->m_SubType == kRemoteInputDataMessage)
                texts.push_back(*static_cast<const SVoidPtrMessage*>(m.get())->Data<QString>());
        }
        return texts;
    }
    void PublishFix()
    {
        SGPSData fix;
        fix.m_Position = CPosition(LLAPoint{-27.5, 153.021, 45.123}, false);
        fix.m_GPSQuality = 2;
        fix.m_Speed = 18.0;
        fix.m_Heading = 90.0 / 57.29577951308232;
        auto nav = std::make_shared<SNavDataMessage>();
        nav->m_pVehicleGPSData = std::make_shared<SGPSData>(fix);
        g_Dispatcher.Publish(nav);
    }

    std::unique_ptr<CField> m_field;
    std::unique_ptr<ReceiverTest::RecordingSubscriber> m_probe;
};

TEST_F(RemoteInputLogTest, EveryRecordIsARowWithTheHeadersTenColumnsAndReachesTheBus)
{
    Make("", "\\0D\\0A", 0);
    m_thread->Start();
    ASSERT_EQ(m_thread->LogPath(), LogFile());
    // Before any fix: the six GPS cells stay empty.
    ASSERT_TRUE(Send("\r\n", 1));
    ASSERT_TRUE(WaitFor([&] { return m_thread->RowsWritten() == 1; }));
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kCoreUIMessage, 1));
    PublishFix();
    ASSERT_TRUE(WaitFor([&] { return m_probe->Messages().size() >= 1; }));
    // The fix and the logging switch are handled in order before the next
    // record's row: wait for the row to show them.
    for (int i = 0; i < 100 && !Rows().join("\n").contains("RTK"); ++i) {
        ASSERT_TRUE(Send("12.5 kg\r\n", 2 + i));
        ASSERT_TRUE(WaitFor([&] { return m_thread->RowsWritten() == 2 + i; }));
    }
    const QStringList rows = Rows();
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0], "YYYY-MM-DD, HH:MM:SS.sss, Logging, GPS, Latitude, Longitude, Height metres, Speed kmh, "
                       "Heading, Sensor Input");
    EXPECT_EQ(rows[1], "2008-09-17, 14:32:05, Off, , , , , , , No data");
    EXPECT_EQ(rows.back(), "2008-09-17, 14:32:05, On, RTK Fix, -27.50000000,  153.02100000,  45.123,   18.000,     "
                           "90.0, 12.5 kg");
    for (const QString& row : rows)
        EXPECT_EQ(row.count(','), 9) << row.toStdString();
    ASSERT_TRUE(WaitFor([&] { return static_cast<int>(Published().size()) == rows.size() - 1; }));
    const std::vector<QString> texts = Published();
    EXPECT_EQ(texts.front(), "No data");
    EXPECT_EQ(texts.back(), "12.5 kg");
    m_thread->Stop();
    EXPECT_TRUE(m_thread->LogPath().isEmpty());
}

TEST_F(RemoteInputLogTest, AnIntervalOfTenSecondsWritesARowAboutEveryTenSeconds)
{
    Make("", "\\0D\\0A", 10);
    m_thread->Start();
    for (int second = 1; second <= 25; ++second) {
        ASSERT_TRUE(Send(std::to_string(second) + "\r\n", second));
        Advance(1000);
        // A whole task runs on the new time before the next record.
        const int tasks = m_thread->TasksRun();
        ASSERT_TRUE(WaitFor([&] { return m_thread->TasksRun() >= tasks + 2; }));
    }
    ASSERT_TRUE(WaitFor([&] { return m_thread->RowsWritten() >= 2; }));
    m_thread->Stop();
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 3); // the header and two rows
    for (int i = 1; i <= 2; ++i) {
        const int record = rows[i].section(", ", -1).toInt();
        EXPECT_EQ(record, 10 * i) << rows[i].toStdString();
    }
}

// The plugin with the program's services: its thread on P5, the event's log
// from the field's opening, and the port free again after its stop.
TEST_F(RemoteInputLogTest, ThePluginsThreadLogsTheFieldsRecordsAndItsStopFreesThePort)
{
    g_pPreferences->m_remoteInputPrefix.Set(std::string());
    g_pPreferences->m_remoteInputSuffix.Set(std::string("\\0D\\0A"));
    g_pPreferences->m_remoteInputInterval.Set(0);
    AccessoryPortServices::Install(CSystem::getPortManager());
    CSerialDataInputPlugin plugin;
    ConfigItem node("Serial Data Input");
    plugin.setConfiguration(&node);
    plugin.start();
    auto* thread = dynamic_cast<CRemoteInputThread*>(plugin.Thread());
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(m_p5Port->GetDataReceiver(), thread);
    plugin.fieldOpened();
    ASSERT_TRUE(WaitFor([&] { return m_p5Port->IsOpen(); }));
    EXPECT_EQ(thread->LogPath(), LogFile());
    ASSERT_TRUE(m_p5.WriteAll("3.5\r\n4.5\r\n"));
    ASSERT_TRUE(WaitFor([&] { return thread->RowsWritten() == 2; }));
    plugin.fieldClosing();
    EXPECT_EQ(m_p5Port->GetDataReceiver(), nullptr);
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].endsWith(", 3.5"));
    EXPECT_TRUE(rows[2].endsWith(", 4.5"));
    // The next field binds the port again and appends to the same log.
    plugin.fieldOpened();
    EXPECT_EQ(m_p5Port->GetDataReceiver(), thread);
    ASSERT_TRUE(m_p5.WriteAll("5.5\r\n"));
    ASSERT_TRUE(WaitFor([&] { return thread->RowsWritten() == 3; }));
    plugin.fieldClosing();
    EXPECT_TRUE(Rows().back().endsWith(", 5.5"));
    plugin.stop();
    EXPECT_EQ(plugin.Thread(), nullptr);
    EXPECT_NE(CSystem::getPortManager()->GetPortThread(1, false), nullptr);
    AccessoryPortServices::Uninstall();
}

TEST_F(RemoteInputLogTest, TheSamplesGoToTheSourceOfTheOnlyCoverageLayer)
{
    // The layers outlive the coverage thread, which lets go of them when it goes.
    CSectionLayout own;
    CSectionLayout second;
    CCoverageLoggingThread coverage(nullptr);
    ASSERT_TRUE(coverage.AddLayer(&own));
    Make("", "\\0D\\0A", 60, false);
    m_thread->Start();
    EXPECT_EQ(m_thread->AppliedRateTarget(), &own);
    ASSERT_TRUE(Send("8.25\r\n", 1));
    CCoveragePolygon strip;
    own.StampAppliedRate(0, strip);
    EXPECT_DOUBLE_EQ(strip.GetRate(), 8.25);
    m_thread->Stop();
    // Two layers: no single product, no target.
    ASSERT_TRUE(coverage.AddLayer(&second));
    Make("", "\\0D\\0A", 60, false);
    m_thread->Start();
    EXPECT_EQ(m_thread->AppliedRateTarget(), nullptr);
}
