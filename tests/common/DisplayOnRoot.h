#ifndef TESTS_COMMON_DISPLAYONROOT_H
#define TESTS_COMMON_DISPLAYONROOT_H

// The display program put together in the test's process, on the root and
// with the system and application objects its test entry made
// (tests/core/AppTestMain.cpp, tests/plugins/RunCommands/RunCommandsMain.cpp),
// as RunDisplay puts it together; for the tests that drive the whole
// program.
//
//   class DisplayTest            gtest fixture. A test (or its SetUp) calls
//     PrepareProgram()           the application, the harness's look, the
//                                root's /dev, the card mounted, the receiver
//                                services;
//     ...                        then its own services, peers and settings;
//     MakeRootWindow(choice)     the root window as the program makes it,
//                                with the field selection answered by the
//                                choice (the demo field unless told);
//     AnswerBoxes(answers)       when the driver is to answer every box;
//     StartScreensAndSystem(...) itself, when its peers are ready.
//   Then PressRun() opens the field, SaveAndCloseField() closes it, and
//   TearDown() (CloseDisplay()) ends the program as on a SIGTERM: the open
//   field saved and closed, the receiver's feed and the test's own peers
//   (StopPeers()) stopped, the system stopped, the windows and services
//   gone. A fixture with services of its own removes them after it.
//   EpochFeed                    sentences sent at a receiver's pace from a
//                                thread of its own (the fixture has one).
//   ConnectAtPort(peer, device)  a pseudo-terminal at a port's device below
//                                the root ("/dev/ttyS1" is P4, "/dev/ttyS0"
//                                P5).
//   WriteDemoField()             the card as the run commands leave it
//                                (demo-field: the demo field and its line).
//   ManualGuidanceOnP4()         scripts/run's plugins: Manual Guidance with
//                                an NMEA receiver on P4.
//
// It uses the core library, which the test support library stands below:
// a header for the tests that link it, as RunScreenTestSupport.h is.

#include "GuiHarness.h"
#include "NmeaLogText.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "TestTime.h"

#include "core/DisplayMain.h"
#include "core/Field/Field.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/RootWindow.h"
#include "core/GUI/RunScreen.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/PelvanApp.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/System.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "utilities/Configuration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace DisplayOnRoot {

// The demo drive's sentences (scripts/make-demo-drive), one epoch (from a
// GGA on) each.
inline std::vector<std::string> DemoDriveEpochs()
{
    return NmeaLogText::LogEpochTexts(PELVAN_DEMO_DRIVE);
}

// Epochs sent one a period, as a receiver sends them, from a thread of its
// own: from the one given to the last, or until Stop().
class EpochFeed
{
public:
    EpochFeed() = default;
    EpochFeed(const EpochFeed&) = delete;
    EpochFeed& operator=(const EpochFeed&) = delete;
    ~EpochFeed() { Stop(); }

    void Start(std::vector<std::string> epochs, std::size_t from, std::function<void(const std::string&)> send,
               int periodMs = 200)
    {
        Stop();
        m_stop = false;
        m_sent = -1;
        m_epochs = std::move(epochs);
        m_thread = std::thread([this, from, send = std::move(send), periodMs] {
            auto next = std::chrono::steady_clock::now();
            for (std::size_t i = from; i < m_epochs.size(); ++i) {
                send(m_epochs[i]);
                m_sent = static_cast<long>(i);
                next += std::chrono::milliseconds(periodMs);
                std::unique_lock<std::mutex> lock(m_lock);
                if (m_wake.wait_until(lock, next, [this] { return m_stop; }))
                    return;
            }
        });
    }
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // The index of the last epoch sent; -1 before the first.
    long Sent() const { return m_sent.load(); }

private:
    std::vector<std::string> m_epochs;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<long> m_sent{-1};
};

// The peer opened and its line linked at the port's device below the root
// (an earlier link replaced); false when either failed.
inline bool ConnectAtPort(PtyPeer& peer, const std::string& device)
{
    if (!peer.Open())
        return false;
    const std::string link = Platform::Path(device);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(link).parent_path(), error);
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(peer.SlavePath(), link, error);
    return !error;
}

#ifdef DEMO_FIELD_PROGRAM
// demo-field on the root, as the run commands call it: the demo field with
// the demo drive's line on the card. Its exit status.
inline int WriteDemoField()
{
    const std::string command =
        "PELVAN_ROOT='" + Platform::Root() + "' '" DEMO_FIELD_PROGRAM "' '" PELVAN_DEMO_DRIVE "' >/dev/null";
    return std::system(command.c_str());
}
#endif

// scripts/run's plugins in the configuration: Manual Guidance (and the
// system's own plugin) on, every other off, its receiver NMEA on P4.
inline void ManualGuidanceOnP4()
{
    const int manualGuidance = 2;
    ConfigItem* plugins = CSystem::getConfigRoot()->getItem("plugins", true);
    for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins())
        plugins->getItem(plugin->name(0).toStdString(), true)
            ->setBool("active", plugin->type() == 0 || plugin->type() == manualGuidance);
    ConfigItem* gps = plugins->getItem("Manual Guidance", true)->getItem("gps", true);
    gps->setInt("selected_receiver_type", 2);
    gps->setInt("port", 0);
}

// What the driver picks on the field selection at Run.
struct SFieldChoice {
    QString client = "Demo Client";
    QString farm = "Demo Farm";
    QString field = "Demo Field";
    QString event = "Demo Event";
};

class DisplayTest : public ::testing::Test
{
protected:
    // The application object of the test entry in the harness's look, the
    // root's device folder, the card mounted and the receiver services:
    // these first, as they replace the plugins' services whole (a test's
    // steering or levelling services add to them).
    void PrepareProgram()
    {
        GuiHarness::Init();
        m_app = CPelvanApplication::Instance();
        ASSERT_NE(m_app, nullptr);
        std::filesystem::create_directories(Platform::Path(std::string("/dev")));
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
        ReceiverPluginServices::Install();
    }
    // The windows' services, the root window on the test's clock (which
    // Run and Home read) with its windows, and the implements; the field
    // selection answers with the choice. Shown: the root window frameless
    // at the screen's corner before its windows are made (for what reads
    // the screen).
    void MakeRootWindow(const SFieldChoice& choice = SFieldChoice(), bool shown = false)
    {
        m_choice = choice;
        CField::SetFieldChooser([this](SFieldSelection& selection) {
            selection.m_chosenClient = m_choice.client;
            selection.m_chosenFarm = m_choice.farm;
            selection.m_chosenField = m_choice.field;
            selection.m_chosenEvent = m_choice.event;
            return true;
        });
        GuiServices::Install(MakeGuiServices(*m_app));
        CRootWindow::SetClock([this] { return m_rootClockMs.load(); });
        m_root = new CRootWindow();
        if (shown) {
            m_root->move(0, 0);
            GuiHarness::ShowFrameless(m_root);
        }
        m_root->CreateWindows(CSystem::getGUISubscriber());
        m_app->LoadImplements();
    }
    // From now on the driver answers every box the program shows with the
    // first of the answers it offers, or else closes it; each box's text is
    // kept. m_answerer->stop() pauses it while a step drives a form itself.
    void AnswerBoxes(const QStringList& answers)
    {
        m_answerer = new QTimer(QCoreApplication::instance());
        m_answerer->setInterval(50);
        QObject::connect(m_answerer, &QTimer::timeout, [this, answers] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            QString text;
            for (QLabel* label : modal->findChildren<QLabel*>())
                text += label->text() + " ";
            m_boxes.push_back(text.toStdString());
            QAbstractButton* answer = nullptr;
            for (const QString& name : answers)
                answer = answer ? answer : GuiHarness::FindButton(modal, name);
            if (answer)
                answer->click();
            else
                modal->close();
        });
        m_answerer->start();
    }
    // The boxes answered so far, one a line.
    std::string Boxes() const
    {
        std::string text;
        for (const std::string& box : m_boxes)
            text += "box: " + box + "\n";
        return text;
    }
    // The demo drive fed to the receiver's line from its first epoch.
    void FeedDemoDrive(std::function<void(const std::string&)> send)
    {
        std::vector<std::string> epochs = DemoDriveEpochs();
        ASSERT_GT(epochs.size(), 1000u);
        m_feed.Start(std::move(epochs), 0, std::move(send));
    }
    // Run (F6), a while after the last key, and OK on the field selection:
    // the field opens.
    void PressRun()
    {
        m_rootClockMs += 10000;
        m_root->onRunClick();
        ASSERT_TRUE(GuiHarness::ProcessUntil([this] { return m_app->inState(eFieldDefined); }, ScaledTimeoutMs(20000)))
            << "the field did not open\n" << LogTail();
    }
    // Home's save and close, "No" to whether the field is finished; false
    // when it is still open after the wait.
    bool SaveAndCloseField()
    {
        m_root->SaveAndCloseField(false);
        return GuiHarness::ProcessUntil([this] { return m_app->inState(eNoField); }, ScaledTimeoutMs(20000));
    }
    CCoverageLoggingThread* Coverage() const { return m_app->GetOperationsManager().GetCoverageLoggingThread(); }
    CRunScreen* Screen() const { return m_root->GetRunScreen(); }
    static std::string Log() { return TempRoot::ReadFile(Platform::Path(std::string("/var/log/ProgramLog.txt"))); }
    static std::string LogTail()
    {
        const std::string log = Log();
        return log.size() > 6000 ? log.substr(log.size() - 6000) : log;
    }

    void TearDown() override { CloseDisplay(); }
    // The program's end as on a SIGTERM (nothing when it never started):
    // the boxes it showed printed when the test failed, the open field
    // saved and closed, the feed and the test's peers stopped, the system
    // stopped, the root window and the services gone.
    void CloseDisplay()
    {
        if (!m_app)
            return;
        if (HasFailure() && !m_boxes.empty())
            std::printf("%s", Boxes().c_str());
        delete m_answerer;
        m_answerer = nullptr;
        GuiHarness::CloseModals();
        if (m_root && m_app->inState(eFieldDefined))
            SaveAndCloseField();
        m_feed.Stop();
        StopPeers();
        CSystem::stop();
        delete m_root;
        m_root = nullptr;
        CRootWindow::SetClock(nullptr);
        GuiServices::Uninstall();
        CField::SetFieldChooser(nullptr);
        ReceiverPluginServices::Uninstall();
        // The card, the clock offset and the commands as a new start finds
        // them, for the next test in this process.
        Platform::Shell::ResetHostState();
        m_app = nullptr;
    }
    // The test's own peers, stopped before the system is.
    virtual void StopPeers() {}

    CPelvanApplication* m_app = nullptr;
    CRootWindow* m_root = nullptr;
    QTimer* m_answerer = nullptr;
    std::vector<std::string> m_boxes;
    SFieldChoice m_choice;
    std::atomic<qint64> m_rootClockMs{1000000};
    EpochFeed m_feed;
};

} // namespace DisplayOnRoot

#endif
