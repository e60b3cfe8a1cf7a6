// The productivity link against a recording port: framing, the sentences
// either way, the log download into its file, the watchdogs on a test clock
// and the receive side's resynchronisation.

#include "core/Bus/GPSFix.h"
#include "plugins/ProductivityMonitoring/ProductivityLink.h"

#include "RecordingPort.h"
#include "ShellCommand.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh link over a port that keeps what is sent, with both of the link's clocks
// held by the fixture. A test puts bytes in with Receive or ReceiveSentence, calls Service or
// Process so that the link works them off, then takes the answers from the port and reads the
// flags. File writes may still be pending at that point, so FlushFiles has to succeed before a
// test reads a file below the root.
class ProductivityLinkTest : public ::testing::Test
{
protected:
    void SetUp() override { Make(true, true); }
    // Also called within a test to restart the link or to switch the GGA and VTG sentences off.
    void Make(bool gga, bool vtg)
    {
        // The old link has to be gone before the new one is built, since both work on the same
        // files; plain assignment would build the new one first.
        link.reset();
        // The clocks are passed as functions reading the fixture's members, so a test that changes
        // nowMs or local moves the link's time without rebuilding it.
        link = std::make_unique<CProductivityLink>(
            &port, gga, vtg, [this] { return nowMs; }, [this] { return local; });
        // Counts of sent sentences start from zero after a restart, whatever went out before.
        port.sent.clear();
    }
    void Receive(const std::string& bytes) { link->ReceiveData(bytes.data(), static_cast<int>(bytes.size())); }
    // Adds the '$', the right checksum and CR LF; a test that needs a wrong or cut sentence uses
    // Receive with the raw bytes.
    void ReceiveSentence(const std::string& body) { Receive(CProductivityLink::Frame(body)); }
    std::string TakeSent() { return port.TakeSent(); }

    LoggedTempRoot root;
    CRecordingPort port;
    // Milliseconds for the watchdogs; adding to it replaces waiting.
    qint64 nowMs = 1000;
    // Wall clock for KVCLOCK, the traffic log's stamps and the download's file name. It does not
    // move with nowMs.
    QDateTime local{QDate(2008, 9, 17), QTime(14, 3, 22)};
    // Declared last and so destroyed first, while the port, the clocks and the folder it uses
    // still exist.
    std::unique_ptr<CProductivityLink> link;
};

// A fix whose fields come out as recognisable text: 3725.678 s is 01:02:05.678, half a degree is
// 30 minutes, a quarter turn is 90 degrees and 18 km/h is 5 m/s. The correction age is left null
// to show what an absent value prints as.
SGPSData SampleFix()
{
    SGPSData fix;
    fix.m_Time = 3725.678;
    fix.m_Position.SetLLA(-27.5, 153.021, 45.123, false);
    fix.m_NMEAQuality = 4;
    fix.m_NumSatellites = 12;
    fix.m_HDOP = 0.9f;
    fix.m_GeoidSeparation = 0.0;
    fix.m_CorrectionAge = kFPLNullDouble;
    fix.m_StationID = -2;
    fix.m_Heading = M_PI / 2;
    fix.m_Speed = 18.0;
    return fix;
}

} // namespace

TEST(ProductivityFraming, SentencesAreFramedWithTheirChecksum)
{
    struct SCase { const char* body; const char* framed; };
    const SCase cases[] = {
        {"KVCLOCK,17.09.08 14:03:22", "$KVCLOCK,17.09.08 14:03:22*58\r\n"},
        {"KVGETLOG,1", "$KVGETLOG,1*12\r\n"},
        {"KVSTATE,1,0,1", "$KVSTATE,1,0,1*56\r\n"},
        {"KVREASON,12 - Rain", "$KVREASON,12 - Rain*2F\r\n"},
        {"KVDNAK,CDEVENT,1*00", "$KVDNAK,CDEVENT,1*00*4D\r\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(CProductivityLink::Frame(c.body), c.framed);
    }
}

TEST(ProductivityFraming, PositionSentencesCarryTheFix)
{
    const SGPSData fix = SampleFix();
    // The seconds are cut, not rounded: 5.678 gives 05.67. Longitude 153.021 is 153 degrees and
    // 0.021 * 60 = 1.26 minutes, hence 15301.26000, and the sign of the latitude becomes S. The
    // null correction age prints as 0.00.
    EXPECT_EQ(CProductivityLink::Frame(CProductivityLink::FormatGGA(fix)),
              "$GPGGA,010205.67,2730.00000,S,15301.26000,E,4,12,0.90,45.123,M,0.000,M,0.00,-2*4D\r\n");
    // 18 km/h / 1.852 = 9.719 knots.
    EXPECT_EQ(CProductivityLink::Frame(CProductivityLink::FormatVTG(fix)), "$GPVTG,90.00,T,,,9.719,N,18.000,K*1B\r\n");
}

// gpsdecode (gpsd's own NMEA parser) checks the checksums itself and reads
// the fields back: the position, altitude, course and speed it decodes are
// those of the fix.
TEST(ProductivityFraming, GpsdecodeReadsThePositionSentencesBack)
{
    if (!testtools::HaveTool("gpsdecode")) {
        std::fprintf(stderr, "gpsdecode not installed (gpsd-clients): the decoding check is skipped\n");
        GTEST_SKIP();
    }
    LoggedTempRoot root;
    const SGPSData fix = SampleFix();
    const std::string good = root.path("/sentences.nmea");
    TempRoot::WriteFile(good, CProductivityLink::Frame(CProductivityLink::FormatGGA(fix)) +
                                  CProductivityLink::Frame(CProductivityLink::FormatVTG(fix)));
    // The lines searched for below are the tool's debug output, so the level is raised and stderr
    // is folded into the result.
    const std::string decoded = testtools::RunCommand("gpsdecode -D 6 < '" + good + "' 2>&1");
    EXPECT_NE(decoded.find("GGA: hhmmss=010205.67 lat=-27.50 lon=153.02 altMSL=45.12 mode=3"), std::string::npos)
        << decoded;
    EXPECT_NE(decoded.find("VTG: course(T)=90.00"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("speed=5.00"), std::string::npos) << decoded; // 18 km/h in m/s
    EXPECT_EQ(decoded.find("bad checksum"), std::string::npos) << decoded;
    // The same tool refuses a sentence whose checksum is one off.
    std::string framed = CProductivityLink::Frame(CProductivityLink::FormatGGA(fix));
    // The third character from the end is the second checksum digit, as CR LF follows it. Swapping
    // D for E, and anything else for D, changes the digit whatever it was: here 4D becomes 4E.
    framed[framed.size() - 3] = framed[framed.size() - 3] == 'D' ? 'E' : 'D';
    const std::string bad = root.path("/bad.nmea");
    TempRoot::WriteFile(bad, framed);
    EXPECT_NE(testtools::RunCommand("gpsdecode -D 6 < '" + bad + "' 2>&1").find("bad checksum"), std::string::npos);
}

// Python's XOR over the body is the oracle for every sentence the link frames.
TEST(ProductivityFraming, ChecksumsAgreeWithAnIndependentXor)
{
    if (!testtools::HaveTool("python3"))
        GTEST_SKIP() << "python3 not installed";
    LoggedTempRoot root;
    const SGPSData fix = SampleFix();
    // The last body has 245 characters, the longest the link sends. The script reads one body per
    // line, so none may contain a line break.
    const std::vector<std::string> bodies = {"KVCLOCK,17.09.08 14:03:22", "KVUSER,Ana_B", "KVSTATE,0,1,0",
                                             CProductivityLink::FormatGGA(fix), CProductivityLink::FormatVTG(fix),
                                             std::string(245, 'z')};
    std::string lines, expected;
    for (const std::string& body : bodies) {
        lines += body + "\n";
        const std::string framed = CProductivityLink::Frame(body);
        // The two checksum digits stand just before CR LF.
        expected += framed.substr(framed.size() - 4, 2) + "\n";
    }
    const std::string file = root.path("/bodies.txt");
    TempRoot::WriteFile(file, lines);
    // The XOR starts from 0 and prints as two upper-case hexadecimal digits, the form Frame uses.
    const std::string script = "import functools,sys\n"
                               "for l in open(sys.argv[1]).read().splitlines():\n"
                               "    print('%02X' % functools.reduce(lambda a, c: a ^ ord(c), l, 0))\n";
    const std::string scriptFile = root.path("/xor.py");
    TempRoot::WriteFile(scriptFile, script);
    EXPECT_EQ(testtools::RunCommand("python3 '" + scriptFile + "' '" + file + "'"), expected);
}

TEST(ProductivityFraming, MinutesRoundIntoTheDegreesAndQualityIsMapped)
{
    SGPSData fix = SampleFix();
    // 0.9999999999 of a degree is 59.999999994 minutes, which rounds to 60.00000 at five decimals.
    // The carry has to reach the degrees, giving 4800.00000 and not 4760.00000.
    fix.m_Position.SetLLA(47.9999999999, -0.5, 0.0, false);
    fix.m_NMEAQuality = kNMEAQualityInvalid;
    // A negative satellite count is sent as 0, and the null speed and heading below become zeros
    // as well.
    fix.m_NumSatellites = -7;
    fix.m_Speed = kFPLNullDouble;
    fix.m_Heading = kFPLNullDouble;
    const std::string gga = CProductivityLink::FormatGGA(fix);
    EXPECT_NE(gga.find(",4800.00000,N,00030.00000,W,0,0,"), std::string::npos) << gga;
    EXPECT_EQ(gga.find("60.00000"), std::string::npos) << gga;
    EXPECT_EQ(CProductivityLink::FormatVTG(fix), "GPVTG,0.00,T,,,0.000,N,0.000,K");
}

TEST(ProductivityFraming, NamesCannotRewriteTheFields)
{
    // Comma, '*', '$', CR and LF would end or split a field or sentence, so each becomes one
    // underscore; CR LF therefore leaves two. Blanks and '&' pass unchanged.
    EXPECT_EQ(CProductivityLink::FieldText(QStringLiteral("A,b*c$d\r\ne")), "A_b_c_d__e");
    EXPECT_EQ(CProductivityLink::FieldText(QStringLiteral("Smith & Sons")), "Smith & Sons");
}

TEST_F(ProductivityLinkTest, AnswersTheClockARepeatAndABadChecksum)
{
    ReceiveSentence("CDCLOCK");
    link->Service();
    EXPECT_EQ(TakeSent(), "$KVCLOCK,17.09.08 14:03:22*58\r\n");
    // CDREQUEST asks for the last sentence again, here the clock.
    ReceiveSentence("CDREQUEST");
    link->Service();
    EXPECT_EQ(TakeSent(), "$KVCLOCK,17.09.08 14:03:22*58\r\n");
    // The right checksum of CDEVENT,1 is 56, so 00 is refused: the answer quotes the body with the
    // checksum as received, and no event is raised.
    Receive("$CDEVENT,1*00\r\n");
    link->Service();
    EXPECT_EQ(TakeSent(), "$KVDNAK,CDEVENT,1*00*4D\r\n");
    EXPECT_FALSE(link->TakeEvent());
    // Lower-case digits are read as hexadecimal.
    Receive("$KVREASON,12 - Rain*2f\r\n$CDEVENT,1*56\r\n");
    link->Service();
    EXPECT_EQ(TakeSent(), "");
    EXPECT_TRUE(link->TakeEvent());
    // Taking the event clears it, so one sentence is reported once.
    EXPECT_FALSE(link->TakeEvent());
}

TEST_F(ProductivityLinkTest, EveryWaitingSentenceIsAnsweredAndASplitOneWaitsForItsEnd)
{
    // Two whole sentences and the start of a third arrive in one piece. The third is completed
    // over two more calls, split once inside its name and once between the '*' and the digits.
    Receive(CProductivityLink::Frame("CDCLOCK") + CProductivityLink::Frame("CDCLOCK") + "$CDCLO");
    link->Service();
    EXPECT_EQ(port.sent.size(), 2u);
    Receive("CK*");
    link->Service();
    EXPECT_EQ(port.sent.size(), 2u);
    Receive("4F\r\n");
    link->Service();
    EXPECT_EQ(port.sent.size(), 3u);
}

TEST_F(ProductivityLinkTest, ALongOrCutSentenceIsDroppedAndTheNextIsRead)
{
    // A body longer than the receive buffer, then a sentence cut by a new '$'.
    Receive("$" + std::string(600, 'A') + "*00\r\n$CDCL$");
    ReceiveSentence("CDCLOCK");
    link->Service();
    // One clock answer and nothing else: the overlong and the cut sentence bring no KVDNAK.
    EXPECT_EQ(TakeSent(), "$KVCLOCK,17.09.08 14:03:22*58\r\n");
}

TEST_F(ProductivityLinkTest, ABodyOf245CharactersIsSentAnd246IsNot)
{
    // The first argument fills KVREASON, which goes out second; the empty second argument leaves a
    // bare KVUSER sentence ahead of it.
    link->SendOperatorAndReason(QString(236, 'r'), QString());
    // "KVREASON," is 9 characters: 236 + 9 = 245.
    ASSERT_EQ(port.sent.size(), 2u);
    // The frame adds six characters to the 245: '$', '*', two digits, CR and LF.
    EXPECT_EQ(port.sent[1].size(), 251u);
    port.sent.clear();
    // One character more makes the KVREASON body 246 long. It is held back while KVUSER still goes
    // out, so KVUSER stays the last body sent.
    link->SendOperatorAndReason(QString(237, 'r'), QString());
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(link->LastSentBody(), "KVUSER,");
}

TEST_F(ProductivityLinkTest, PositionsGoOutOnEveryStepAndARepeatIsTheLastOne)
{
    const SGPSData fix = SampleFix();
    EXPECT_FALSE(link->Process(&fix));
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[0].substr(0, 7), "$GPGGA,");
    EXPECT_EQ(port.sent[1], "$GPVTG,90.00,T,,,9.719,N,18.000,K*1B\r\n");
    port.sent.clear();
    ReceiveSentence("CDREQUEST");
    link->Service();
    // GGA goes out before VTG, so the repeat is the VTG sentence alone.
    EXPECT_EQ(TakeSent(), "$GPVTG,90.00,T,,,9.719,N,18.000,K*1B\r\n");
    // With both sentences switched off a step sends nothing, even with a valid fix.
    Make(false, false);
    link->Process(&fix);
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(ProductivityLinkTest, SilenceRaisesConnectionLostEveryThirtySeconds)
{
    // Exactly 30000 ms of silence is still within the limit; the next millisecond is over it.
    nowMs += 30000;
    link->Service();
    EXPECT_FALSE(link->TakeConnectionLost());
    nowMs += 1;
    link->Service();
    EXPECT_TRUE(link->TakeConnectionLost());
    EXPECT_FALSE(link->TakeConnectionLost());
    // An event with value 0 restarts the watchdog without an event.
    nowMs += 20000;
    ReceiveSentence("CDEVENT,0");
    link->Service();
    EXPECT_FALSE(link->TakeEvent());
    // 40 s have passed since the loss was raised but 20 s since CDEVENT,0, so the watchdog must
    // have restarted at the event.
    nowMs += 20000;
    link->Service();
    EXPECT_FALSE(link->TakeConnectionLost());
    // "CDEVENT" alone restarts nothing.
    ReceiveSentence("CDEVENT");
    // Now 30001 ms after CDEVENT,0 but 10001 ms after the bare CDEVENT. The loss shows that the
    // bare one did not count.
    nowMs += 10001;
    link->Service();
    EXPECT_TRUE(link->TakeConnectionLost());
}

TEST_F(ProductivityLinkTest, ADownloadWritesTheExpectedPagesAndEndsOnEmptyData)
{
    // The unit's own CDFULLMEM starts the download, just as StartLogDownload does in the tests
    // below.
    ReceiveSentence("CDFULLMEM");
    link->Service();
    EXPECT_EQ(TakeSent(), "$KVGETLOG,1*12\r\n");
    EXPECT_FALSE(link->IsLogDownloadIdle());
    const QString path = link->DownloadPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/mnt/cardext/Tillnav/Productivity/Prod_17Sep08_1403.xml"))) << path.toStdString();
    ReceiveSentence("CDLOGDATA,1,<log><a>1</a>");
    // Page 2 is awaited, so page 3 is thrown away and page 2 is asked for again.
    ReceiveSentence("CDLOGDATA,3,<wrong/>");
    // The data field ends at the next comma; what follows it does not reach the file.
    ReceiveSentence("CDLOGDATA,2,<b>2</b></log>,ignored");
    link->Service();
    EXPECT_EQ(TakeSent(), CProductivityLink::Frame("KVGETLOG,2") + CProductivityLink::Frame("KVGETLOG,2") +
                              CProductivityLink::Frame("KVGETLOG,3"));
    // An empty page marks the end of the log. The link answers with page 0 and asks for nothing
    // further.
    ReceiveSentence("CDLOGDATA,3,");
    link->Service();
    EXPECT_EQ(TakeSent(), CProductivityLink::Frame("KVGETLOG,0"));
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_TRUE(link->IsLogDownloadIdle());
    EXPECT_FALSE(link->IsLogDownloadFailed());
    EXPECT_EQ(TempRoot::ReadFile(path.toStdString()), "<log><a>1</a><b>2</b></log>");
    if (testtools::HaveTool("xmllint")) {
        EXPECT_EQ(testtools::RunCommand("xmllint --xpath 'string(/log/b)' '" + path.toStdString() + "'"), "2\n");
    }
    const std::string traffic = TempRoot::ReadFile(root.path("/mnt/cardext/Tillnav/Productivity/SerialTraffic.txt"));
    EXPECT_NE(traffic.find("<Received 17.09.08 14:03:22> $CDFULLMEM*"), std::string::npos) << traffic;
    EXPECT_NE(traffic.find("<Sent     17.09.08 14:03:22> $KVGETLOG,1*12\r\n"), std::string::npos) << traffic;
}

TEST_F(ProductivityLinkTest, ATimedOutDownloadRestartsInANewFile)
{
    link->StartLogDownload();
    ReceiveSentence("CDLOGDATA,1,<first/>");
    link->Service();
    // Just over ten seconds without a page ends the download; what had arrived stays in its file.
    nowMs += 10001;
    link->Service();
    EXPECT_TRUE(link->IsLogDownloadTimedOut());
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_TRUE(link->IsLogDownloadIdle());
    const QString first = link->DownloadPath();
    // The file name goes down to the minute, so two minutes on it changes from 1403 to 1405.
    local = local.addSecs(120);
    port.sent.clear();
    link->StartLogDownload();
    EXPECT_EQ(TakeSent(), "$KVGETLOG,1*12\r\n");
    EXPECT_FALSE(link->IsLogDownloadTimedOut());
    EXPECT_NE(link->DownloadPath(), first);
    ReceiveSentence("CDLOGDATA,1,<second/>");
    ReceiveSentence("CDLOGDATA,2,");
    link->Service();
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_EQ(TempRoot::ReadFile(first.toStdString()), "<first/>");
    EXPECT_EQ(TempRoot::ReadFile(link->DownloadPath().toStdString()), "<second/>");
    // A cancelled download asks for nothing more.
    link->StartLogDownload();
    link->CancelLogDownload();
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_TRUE(link->IsLogDownloadIdle());
    EXPECT_EQ(link->GetLogPage(), 0);
}

TEST_F(ProductivityLinkTest, AFailedPageWriteEndsTheDownloadAsFailed)
{
    // The write function may run on another thread than the test, so the flag it reads is guarded.
    std::mutex mutex;
    bool cardPulled = false;
    link->SetWriteFunction([&](QFile& file, const char* data, qint64 length) {
        std::lock_guard<std::mutex> lock(mutex);
        // Writes to the download fail while the traffic log, a .txt file, is still written.
        if (cardPulled && file.fileName().endsWith(QStringLiteral(".xml")))
            return false;
        return file.write(data, length) == length && file.flush();
    });
    link->StartLogDownload();
    ReceiveSentence("CDLOGDATA,1,<log>");
    link->Service();
    // Page 1 must be on the card before the flag is set, or its write could fail as well and the
    // file would not hold the first page.
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    {
        std::lock_guard<std::mutex> lock(mutex);
        cardPulled = true;
    }
    ReceiveSentence("CDLOGDATA,2,</log>");
    ReceiveSentence("CDLOGDATA,3,");
    link->Service();
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_TRUE(link->IsLogDownloadIdle());
    EXPECT_TRUE(link->IsLogDownloadFailed());
    EXPECT_EQ(TempRoot::ReadFile(link->DownloadPath().toStdString()), "<log>");
    // The traffic log is still written, and a new download starts clean.
    const std::string traffic = TempRoot::ReadFile(root.path("/mnt/cardext/Tillnav/Productivity/SerialTraffic.txt"));
    EXPECT_NE(traffic.find("$CDLOGDATA,2,</log>*"), std::string::npos) << traffic;
    {
        std::lock_guard<std::mutex> lock(mutex);
        cardPulled = false;
    }
    link->StartLogDownload();
    ReceiveSentence("CDLOGDATA,1,<ok/>");
    ReceiveSentence("CDLOGDATA,2,");
    link->Service();
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_FALSE(link->IsLogDownloadFailed());
}

TEST_F(ProductivityLinkTest, TheTrafficLogMovesToOldWhenFullAndAtEachStart)
{
    const std::string path = root.path("/mnt/cardext/Tillnav/Productivity/SerialTraffic.txt");
    const SGPSData fix = SampleFix();
    // Two position sentences a step, under 200 bytes with their stamps.
    const int steps = static_cast<int>(CProductivityLink::kTrafficLogLimit / 150);
    for (int i = 0; i < steps; ++i)
        link->Process(&fix);
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(20000)));
    const std::string old = TempRoot::ReadFile(path + ".old");
    const std::string current = TempRoot::ReadFile(path);
    EXPECT_LE(static_cast<qint64>(old.size()), CProductivityLink::kTrafficLogLimit);
    // The file is moved when the next line would no longer fit, so it falls short of the limit by
    // less than one line, here at most 112 bytes.
    EXPECT_GT(static_cast<qint64>(old.size()), CProductivityLink::kTrafficLogLimit - 200);
    EXPECT_FALSE(current.empty());
    // Whole lines only: each file starts with a stamp and ends with CR LF.
    EXPECT_EQ(old.rfind("<Sent     ", 0), 0u);
    EXPECT_EQ(current.rfind("<Sent     ", 0), 0u);
    EXPECT_EQ(old.substr(old.size() - 2), "\r\n");
    Make(true, true);
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    // The restart replaces the earlier .old file with the log that was current until then.
    EXPECT_EQ(TempRoot::ReadFile(path + ".old"), current);
}

namespace {

// Files of this process open below the folder, as the card's unmount sees them.
int OpenFilesBelow(const std::string& folder)
{
    int count = 0;
    // The links in /proc hold resolved paths, so the folder is resolved too. The closing slash
    // keeps a neighbour such as cardext2 from matching.
    const std::string real = std::filesystem::weakly_canonical(folder).string() + "/";
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // A descriptor closed during the walk gives an error, not an exception, and is not
        // counted. The link is read before ec is tested.
        if (std::filesystem::read_symlink(fd.path(), ec).string().rfind(real, 0) == 0 && !ec)
            ++count;
    }
    return count;
}

} // namespace

TEST_F(ProductivityLinkTest, TheCardFilesCloseForTheUnmountAndTheTrafficLogGoesOnAfter)
{
    const std::string card = root.path("/mnt/cardext");
    const std::string traffic = root.path("/mnt/cardext/Tillnav/Productivity/SerialTraffic.txt");
    // A download in progress holds its file open beside the traffic log.
    ReceiveSentence("CDFULLMEM");
    link->Service();
    ReceiveSentence("CDLOGDATA,1,<log>");
    link->Service();
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_EQ(OpenFilesBelow(card), 2);

    // Success means that the files are closed on return, so the count can be taken at once.
    EXPECT_TRUE(link->CloseCardFiles(ScaledTimeoutMs(5000)));
    EXPECT_EQ(OpenFilesBelow(card), 0);
    EXPECT_FALSE(link->IsTrafficLogOpen());
    EXPECT_TRUE(link->IsLogDownloadIdle()) << "the download was cancelled";
    // Sentences while the card is away are not logged (and nothing reopens).
    link->SendState(true, false, false);
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_EQ(OpenFilesBelow(card), 0);
    EXPECT_EQ(TempRoot::ReadFile(traffic).find("KVSTATE"), std::string::npos);

    // The card came back empty: the log goes on in a new file.
    std::filesystem::remove_all(root.path("/mnt/cardext/Tillnav"));
    link->ReopenCardFiles();
    // A second call changes nothing: one file is open afterwards, not two.
    link->ReopenCardFiles();
    link->SendState(false, true, false);
    ASSERT_TRUE(link->FlushFiles(ScaledTimeoutMs(5000)));
    EXPECT_EQ(OpenFilesBelow(card), 1);
    const std::string text = TempRoot::ReadFile(traffic);
    EXPECT_NE(text.find(CProductivityLink::Frame("KVSTATE,0,1,0")), std::string::npos) << text;
    // The state sent while the card was away is not written later either; logging resumes with the
    // sentences that follow the reopening.
    EXPECT_EQ(text.find("KVSTATE,1"), std::string::npos) << text;
}
