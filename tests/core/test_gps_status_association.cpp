// Status texts: GPS quality texts from the guidance thread's tables, the
// radio text, and the board identity.

#include "utilities/GPSStatusAssociation.h"

#include "core/Guidance/GPSQuality.h"

#include "platform/BoardIdentity.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "platform/Shell.h"
#include "core/System.h"
#include "TempRoot.h"
#include "platform/kestro_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Qt may call the message handler from whichever thread logs, so every access to g_messages takes
// this lock.
std::mutex g_messagesLock;
// Nothing here empties the list between tests, so MessageSeen searches the messages of all tests
// run so far in the process.
std::vector<std::string> g_messages;

// Replaces the installed handler without passing the text on: while a test runs, Qt's messages end
// up only in g_messages.
void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard<std::mutex> guard(g_messagesLock);
    g_messages.push_back(text.toStdString());
}

bool MessageSeen(const std::string& part)
{
    std::lock_guard<std::mutex> guard(g_messagesLock);
    for (const std::string& m : g_messages) {
        if (m.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Stands in for the guidance thread: each text names the table and the value.
class CFakeTexts : public IGPSStatusTextSource
{
public:
    // The prefix differs from method to method, so a text fetched from the wrong table fails the
    // comparison: quality 2 gives "long 2" here and "short 2" below.
    QString GPSQualityName(int q) const override { return QString("long %1").arg(q); }
    QString GPSQualityShortName(int q) const override { return QString("short %1").arg(q); }
    QString GPSCorrectionSourceName(int q) const override { return QString("source %1").arg(q); }
    QString GPSSolutionName(int q) const override { return QString("solution %1").arg(q); }
};

// Resets the process-wide host state before each test and unhooks afterwards what a test may have
// installed: the text source, the gate, the system and the message handler.
class StatusTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KestroHost::Reset();
        Platform::Shell::ResetHostState();
        // Tests compare QueryCount with exact numbers, so each has to start from a fresh board.
        BoardIdentityHost::Reset();
        m_logPath = m_root.logPath();
        m_previousHandler = qInstallMessageHandler(CaptureMessage);
    }
    void TearDown() override
    {
        // The sources are local objects of the test bodies and are gone by now. The tests clear
        // the pointer themselves; this covers one that left early.
        CGPSStatusAssociation::SetTextSource(nullptr);
        SetBoardIdentityGate(nullptr);
        // Runs after every test, though only RadioTexts creates the system.
        CSystem::destroy();
        // Restored last, so that messages logged during the steps above are still captured.
        qInstallMessageHandler(m_previousHandler);
    }
    // Reads the file afresh on each call, so a copy taken earlier does not show later log lines.
    std::string LogText() const { return TempRoot::ReadFile(m_logPath); }

    LoggedTempRoot m_root{14, 0, 8192};
    std::string m_logPath;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(StatusTextsTest, GpsTextsComeFromTheGuidanceThreadsTables)
{
    CGPSStatusAssociation association;
    QString text = "unchanged";
    association.GetQualityText(2, text);
    EXPECT_EQ(text, QString("unchanged")); // no guidance thread yet

    CFakeTexts texts;
    CGPSStatusAssociation::SetTextSource(&texts);
    association.GetQualityText(2, text);
    EXPECT_EQ(text, QString("long 2"));
    association.GetQualityShortText(6, text);
    EXPECT_EQ(text, QString("short 6"));
    association.GetCorrectionSourceText(11, text);
    EXPECT_EQ(text, QString("source 11"));
    association.GetSolutionText(14, text);
    EXPECT_EQ(text, QString("solution 14"));
    // Has to stand before the call with 15: captured messages stay in the list, and that call adds
    // this very text.
    EXPECT_FALSE(MessageSeen("Enumeration < eLastGPSQuality"));

    // Out of the enumeration: reported, and the table's answer is still used.
    association.GetQualityText(15, text);
    EXPECT_EQ(text, QString("long 15"));
    EXPECT_TRUE(MessageSeen("ASSERT: \"Enumeration < eLastGPSQuality\""));

    CGPSStatusAssociation::SetTextSource(nullptr);
    // Overwrites the last answer, so that an untouched argument can be told from a text fetched
    // again.
    text = "kept";
    association.GetSolutionText(3, text);
    EXPECT_EQ(text, QString("kept"));
}

// A quality named in a column of 8: the long name when it fits, else the
// short one, never a long name cut ("RTK Fixe", "No Corre").
TEST_F(StatusTextsTest, AQualityNameFitsItsColumnWhole)
{
    struct SCase {
        int code;
        const char* text;
    };
    const SCase cases[] = {
        {0, "n/a"},      {1, "Military"}, {2, "RTK Fix"},  {3, "HP Cnvgd"}, {5, "DGPS"},    {6, "RTK Flt"},
        {7, "HP Uncon"}, {9, "VBS"},      {10, "RTK DGPS"}, {11, "No Crtns"}, {12, "No Pos"}, {13, "Bad GPS"},
        {14, "No GPS"},
    };
    CGPSStatusAssociation association;
    QString text = "unchanged";
    association.GetQualityTextWithin(2, 8, text);
    EXPECT_EQ(text, QString("unchanged")); // no guidance thread yet
    // The program's own texts this time, because the expected names depend on their real lengths.
    CGPSQualityTexts texts;
    CGPSStatusAssociation::SetTextSource(&texts);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        association.GetQualityTextWithin(c.code, 8, text);
        EXPECT_EQ(text.toStdString(), c.text);
    }
    // A short name longer than the column still: cut to it.
    CFakeTexts fake;
    CGPSStatusAssociation::SetTextSource(&fake);
    // "long 2" has exactly 6 characters, so a name as long as the column still counts as fitting.
    association.GetQualityTextWithin(2, 6, text);
    EXPECT_EQ(text, QString("long 2"));
    // At 5 the long name no longer fits, and "short 2" with its 7 characters is cut to "short".
    association.GetQualityTextWithin(2, 5, text);
    EXPECT_EQ(text, QString("short"));
    // Must come before the two local sources go out of scope, since the association holds only a
    // pointer to the one set last.
    CGPSStatusAssociation::SetTextSource(nullptr);
}

TEST_F(StatusTextsTest, RadioTexts)
{
    CSystem::create();
    struct SCase {
        int id, controller;
        const char* text;
    };
    // With sharing on, ids such as 1, 17 and 250 show as numbers whatever the controller. The rest
    // depend on it: under controller 1, -1 to -5 give their status texts and 0, 251 and -6 give
    // "n/a", while -2 under 0 and 251 under 2 give "Shared".
    const SCase sharedOn[] = {
        {1, 1, "1"},   {250, 0, "250"},          {251, 1, "n/a"},         {0, 1, "n/a"},
        {-1, 1, "Old radio fw"}, {-2, 1, "Connect error"}, {-3, 1, "Invalid ID"}, {-4, 1, "Configuring"},
        {-5, 1, "Unknown Radio"}, {-6, 1, "n/a"}, {-2, 0, "Shared"}, {251, 2, "Shared"}, {17, 2, "17"},
    };
    ASSERT_TRUE(g_pPreferences->m_sharedRadio.Get()); // its default
    for (const SCase& c : sharedOn) {
        SCOPED_TRACE(::testing::Message() << c.id << "/" << c.controller);
        QString text;
        GetRadioIdText(c.id, c.controller, text);
        EXPECT_EQ(text, QString(c.text));
    }
    // With sharing off the controller no longer hides the state: -2 under controller 0, "Shared"
    // above, now gives its own text.
    g_pPreferences->m_sharedRadio.Set(false);
    QString text;
    GetRadioIdText(-2, 0, text);
    EXPECT_EQ(text, QString("Connect error"));
    GetRadioIdText(300, 2, text);
    EXPECT_EQ(text, QString("n/a"));
}

// The gate's two answers: with true GetBoardIdentity queries the board, with false it returns
// "n/a" without asking.
bool Running()
{
    return true;
}
bool NotRunning()
{
    return false;
}

// Copies at most 16 bytes of each text and no terminator. The zero fill ends a shorter text; one
// of 16 or more fills all 16 bytes, so the reader has to stop by length.
void SetBoard(const char* product, uint32_t serial, const char* hardware, const uint8_t rev[4])
{
    SBoardIdentity identity;
    std::memset(&identity, 0, sizeof(identity));
    std::memcpy(identity.productId, product, std::min<size_t>(std::strlen(product), 16));
    std::memcpy(identity.hardwareId, hardware, std::min<size_t>(std::strlen(hardware), 16));
    identity.serialNumber = serial;
    std::memcpy(identity.hardwareRevision, rev, 4);
    BoardIdentityHost::Set(identity);
}

TEST_F(StatusTextsTest, BoardIdentityIsNotAskedDuringStartUp)
{
    const uint8_t rev[4] = {3, 1, 0, 12};
    SetBoard("CD-1200", 123456, "KST4", rev);
    // Filled beforehand, so the loop below proves that all four parts are overwritten.
    QString identity[4] = {"x", "x", "x", "x"};
    // No application state yet: starting up.
    EXPECT_EQ(GetBoardIdentity(identity), QString("n/a"));
    SetBoardIdentityGate(NotRunning);
    EXPECT_EQ(GetBoardIdentity(identity), QString("n/a"));
    for (const QString& part : identity)
        EXPECT_EQ(part, QString("n/a"));
    // Neither refused call above reached the board.
    EXPECT_EQ(BoardIdentityHost::QueryCount(), 0);

    // The verbose flag survived: the first real read logs.
    SetBoardIdentityGate(Running);
    EXPECT_EQ(GetBoardIdentity(identity), QString("123456"));
    EXPECT_NE(LogText().find("Product Id: CD-1200"), std::string::npos);
}

TEST_F(StatusTextsTest, BoardIdentityTextsAndTheirFirstLog)
{
    SetBoardIdentityGate(Running);
    const uint8_t rev[4] = {1, 2, 255, 0};
    // Both texts are 19 characters long, to be cut at 16, and the serial is the largest 32-bit
    // value, which would show as -1 if it were treated as signed.
    SetBoard("ABCDEFGHIJKLMNOPQRS", 4294967295u, "0123456789abcdefXYZ", rev);
    QString identity[4];
    EXPECT_EQ(GetBoardIdentity(identity), QString("4294967295"));
    EXPECT_EQ(identity[0], QString("ABCDEFGHIJKLMNOP")); // at most 16 characters
    EXPECT_EQ(identity[1], QString("4294967295"));
    EXPECT_EQ(identity[2], QString("0123456789abcdef"));
    EXPECT_EQ(identity[3], QString("1.2.255.0"));

    const std::string log = LogText();
    const size_t product = log.find("Product Id: ABCDEFGHIJKLMNOP");
    const size_t serial = log.find("Serial Number: 4294967295");
    const size_t hardware = log.find("Hardware Id: 0123456789abcdef");
    const size_t revision = log.find("Hardware Rev: 1.2.255.0");
    ASSERT_NE(product, std::string::npos) << log;
    // npos is the largest size_t, so a missing revision line would pass the last order check
    // below; a missing serial or hardware line fails one by itself.
    ASSERT_NE(revision, std::string::npos) << log;
    EXPECT_LT(product, serial);
    EXPECT_LT(serial, hardware);
    EXPECT_LT(hardware, revision);

    // Later reads are not logged again.
    SetBoard("OTHER", 7, "HW", rev);
    // The new serial shows that the board is read again on each call; only the logging happens
    // once.
    EXPECT_EQ(GetBoardIdentity(identity), QString("7"));
    EXPECT_EQ(LogText().find("Product Id: OTHER"), std::string::npos);
}

TEST_F(StatusTextsTest, BoardIdentityErrorLeavesNotAvailable)
{
    SetBoardIdentityGate(Running);
    BoardIdentityHost::SetError(-42);
    QString identity[4] = {"a", "b", "c", "d"};
    EXPECT_EQ(GetBoardIdentity(identity), QString("n/a"));
    for (const QString& part : identity)
        EXPECT_EQ(part, QString("n/a"));
    EXPECT_NE(LogText().find("-42"), std::string::npos);
    // The failed read was made once and not repeated within the call.
    EXPECT_EQ(BoardIdentityHost::QueryCount(), 1);
}

} // namespace
