/*
 * Puts the application's state machine through its changes and compares what StateChange reports
 * with a model kept here: a Qt message handler collects warnings, ChecksPrinted picks out those
 * naming PelvanApp.cpp, and Checks predicts them from the two states. Further tests follow the
 * published state messages, the wait for the guidance thread, and the alarms, time zone and
 * language. The collected list is global and outlives a single request, so it is cleared just
 * before each one whose output is compared. Except for the last, the tests call
 * CheckSettingsVersion first, which takes the application from eStartingUp to eNoField.
 */
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/PelvanApp.h"
#include "utilities/ProgramLog.h"
#include "core/System.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Warnings come from every thread (the port threads report ports they cannot
// open while the test runs): the list is kept under a lock.
std::mutex g_warningsLock;
std::vector<std::string> g_warnings;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Other message types are dropped here, not passed on to the previous handler.
    if (type != QtWarningMsg)
        return;
    const std::lock_guard<std::mutex> lock(g_warningsLock);
    g_warnings.push_back(message.toStdString());
}

void ClearWarnings()
{
    const std::lock_guard<std::mutex> lock(g_warningsLock);
    g_warnings.clear();
}

// The consistency checks StateChange prints for one request.
std::vector<std::string> Checks(int from, int to)
{
    // The conditions are independent and their order counts, since the result is compared as a
    // whole vector. eFieldDefined to eFieldDefined, for example, gives "m_AppState != NewState"
    // and then "m_AppState == eCreatingField".
    std::vector<std::string> checks;
    if (from == to)
        checks.push_back("m_AppState != NewState");
    if (to == eStartingUp)
        checks.push_back("NewState != eStartingUp");
    if (to == eCreatingField && from != eNoField)
        checks.push_back("m_AppState == eNoField");
    if (to == eFieldDefined && from != eCreatingField)
        checks.push_back("m_AppState == eCreatingField");
    if (to == eClosingField && from != eFieldDefined)
        checks.push_back("m_AppState == eFieldDefined");
    return checks;
}

// The checks StateChange itself printed. The worker threads a field starts
// may print checks of their own meanwhile (there is no implement in this
// process), as they get to run: those are not the state machine's.
std::vector<std::string> ChecksPrinted()
{
    std::vector<std::string> checks;
    const std::lock_guard<std::mutex> lock(g_warningsLock);
    for (const std::string& w : g_warnings) {
        // The prefix is 9 characters long, hence the offsets below: with it at 0 and the 22
        // characters of "m_AppState != NewState" after it, the closing quote is at 31 and
        // substr(9, 22) returns the bare expression.
        const std::size_t open = w.find("ASSERT: \"");
        if (open == std::string::npos)
            continue;
        const std::size_t close = w.find("\" in ", open + 9);
        // Searched from the closing quote on, so that the file name has to come after the
        // expression.
        if (close == std::string::npos || w.find("PelvanApp.cpp", close) == std::string::npos)
            continue;
        checks.push_back(w.substr(open + 9, close - open - 9));
    }
    return checks;
}

// Takes the lock itself, and std::mutex is not recursive: a caller must not already hold it.
std::string AllWarnings()
{
    std::string all;
    const std::lock_guard<std::mutex> lock(g_warningsLock);
    for (const std::string& w : g_warnings)
        all += w + "\n";
    return all;
}

class AppStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app = CPelvanApplication::Instance();
        ASSERT_NE(m_app, nullptr);
        m_previous = qInstallMessageHandler(&CollectWarnings);
        ClearWarnings();
    }
    // Runs even if SetUp stops at its assertion; m_previous is then still null, which restores
    // Qt's default handler.
    void TearDown() override { qInstallMessageHandler(m_previous); }

    CPelvanApplication* m_app = nullptr;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(AppStateTest, EveryTransitionOfTheTable)
{
    // Needs an application that is still starting up, and leaves it shutting down, which no later
    // request undoes.
    ASSERT_TRUE(m_app->inState(eStartingUp));
    m_app->CheckSettingsVersion();
    EXPECT_TRUE(m_app->inState(eNoField));
    EXPECT_TRUE(ChecksPrinted().empty()) << AllWarnings();

    const int states[] = {eStartingUp, eNoField, eCreatingField, eFieldDefined, eClosingField};
    const int stable[] = {eNoField, eCreatingField, eFieldDefined}; // eClosingField ends in eNoField
    for (int from : stable) {
        for (int to : states) {
            // Getting back to the start state may itself break a rule, as eStartingUp to
            // eFieldDefined does, so the warnings are cleared after this step.
            if (m_app->GetState() != from)
                m_app->StateChange(from);
            ASSERT_EQ(m_app->GetState(), from);
            ClearWarnings();
            m_app->StateChange(to);
            SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to));
            EXPECT_EQ(ChecksPrinted(), Checks(from, to)) << AllWarnings();
            // A failed check does not refuse the change: eNoField to eFieldDefined prints one and
            // still arrives.
            EXPECT_EQ(m_app->GetState(), to == eClosingField ? static_cast<int>(eNoField) : to);
        }
    }

    // Once shutting down, no request changes the state again.
    m_app->StateChange(eShuttingDown);
    ASSERT_TRUE(m_app->inState(eShuttingDown));
    for (int to : {eStartingUp, eNoField, eCreatingField, eFieldDefined, eClosingField, eShuttingDown}) {
        ClearWarnings();
        m_app->StateChange(to);
        EXPECT_TRUE(m_app->inState(eShuttingDown)) << to;
        // The other four requests print one check each, though the state stays put.
        const bool allowed = to == eShuttingDown || to == eNoField;
        EXPECT_EQ(ChecksPrinted().size(), allowed ? 0u : 1u) << to << "\n" << AllWarnings();
    }
}

TEST_F(AppStateTest, EachChangeIsPublishedInOrder)
{
    struct CRecorder : QObject {
        std::vector<int> states;
        bool event(QEvent* e) override
        {
            // The message type is carried as an offset from QEvent::User; the cast below relies on
            // this test.
            if (e->type() == static_cast<QEvent::Type>(QEvent::User + kAppStateMessage)) {
                states.push_back(static_cast<CThreadedMessageEvent*>(e)->Message()->m_SubType);
                return true;
            }
            return QObject::event(e);
        }
    } recorder;
    SSubscriberRecord record;
    record.m_pReceiver = &recorder;
    g_Dispatcher.AddThreadUser();
    g_Dispatcher.Subscribe(kAppStateMessage, &record, true);

    m_app->CheckSettingsVersion();
    m_app->StateChange(eCreatingField);
    m_app->StateChange(eFieldDefined);
    m_app->StateChange(eClosingField);
    QElapsedTimer waited;
    waited.start();
    // Four calls give five states, because closing goes on to eNoField. Events reach the recorder
    // only while this loop runs them, and the time limit turns a lost message into a failed
    // comparison instead of a hang.
    while (recorder.states.size() < 5 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Both the record and the recorder are locals, so the subscription must end before they go out
    // of scope.
    g_Dispatcher.UnSubAll(&record);
    g_Dispatcher.RemoveThreadUser(5000);

    const std::vector<int> expected = {eNoField, eCreatingField, eFieldDefined, eClosingField, eNoField};
    EXPECT_EQ(recorder.states, expected);
}

TEST_F(AppStateTest, WaitForTheGuidanceThreadIsBounded)
{
    m_app->CheckSettingsVersion();
    CGuidanceManager* guidance = CSystem::getGuidanceManager();
    guidance->StartMain();
    m_app->StateChange(eCreatingField);

    // A running guidance thread takes up the field at once.
    QElapsedTimer timer;
    timer.start();
    m_app->StateChange(eFieldDefined);
    // Read straight after StateChange with no waiting here, so the call itself must not return
    // before the thread has the field.
    EXPECT_TRUE(guidance->GetGuidanceThread()->IsFieldDefined());
    EXPECT_LT(timer.elapsed(), 5000);

    // One that no longer answers: the display gives up after the limit.
    guidance->GetGuidanceThread()->Stop(5000);
    // Set well below the 3000 ms allowed, so that giving up is told apart from a long wait.
    CPelvanApplication::SetGuidanceWaitLimit(300);
    timer.restart();
    m_app->StateChange(eClosingField);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(m_app->inState(eNoField));
    guidance->StopAll();
}

TEST_F(AppStateTest, AlarmsLanguageAndTimeZone)
{
    EXPECT_EQ(m_app->IsDisplayAlarmActive(4), -1);
    m_app->SetDisplayAlarm(4, true);
    m_app->SetDisplayAlarm(1, true);
    // Before any alarm was set the answer was -1; now a set alarm gives 1 and an unset one 0.
    EXPECT_EQ(m_app->IsDisplayAlarmActive(1), 1);
    EXPECT_EQ(m_app->IsDisplayAlarmActive(2), 0);
    EXPECT_EQ(m_app->GetDisplayAlarmText(1), "No positions received from GPS source");
    EXPECT_EQ(m_app->GetDisplayAlarmText(3), "[Imp] No communication received from Implement controller");
    EXPECT_EQ(m_app->GetDisplayAlarmText(7), "Undefined Display Alarm #7");

    // Zero adds no number, and a positive offset gets no plus sign.
    for (const auto& zone : {std::make_pair(0, "UTC"), std::make_pair(-5, "UTC-5"), std::make_pair(3, "UTC3")}) {
        CPelvanApplication::SetTimeZone(zone.first);
        EXPECT_EQ(qgetenv("TZ").toStdString(), zone.second);
    }

    // Gives a known starting value, so that 11 is a change whatever was stored before.
    m_app->SetLanguage(0);
    EXPECT_TRUE(m_app->SetLanguage(11)) << "the stored language changed";
    EXPECT_EQ(m_app->GetLanguageName(), "English");
    EXPECT_TRUE(m_app->SetLanguage(3));
    EXPECT_EQ(m_app->GetLanguageName(), "French");
}

} // namespace
