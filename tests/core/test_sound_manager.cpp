/*
 * Checks which plays make a sound and which ask for the buzzer. Each test gets a fresh root
 * holding the three sound files, a created system and a subscriber whose queue collects the buzzer
 * messages. A test loads the sounds, notes a play counter, calls Play, then compares the counter
 * and the sub-types taken from the queue. The sounds can outlive a single test in the same
 * process, so counters are compared with a starting value and not with fixed totals.
 */
#include "utilities/SoundManager.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "core/System.h"
#include "TempRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The sound files of the repository (made by scripts/make-sounds).
std::string RepositorySounds()
{
    return (fs::path(PELVAN_SOURCE_DIR) / "data" / "sounds").string();
}

// The record keeps plain pointers to the queue and mutex of this fixture, so the subscription has
// to end in TearDown, before these members are destroyed.
class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string etc = m_root.path("/opt/Dravolt/Velcora/etc");
        fs::create_directories(etc);
        for (const char* name : {"alarm.wav", "warning.wav", "track_log_beep.wav"}) {
            // With the error code the copy does not throw, so a failure is reported with the name
            // of the file.
            std::error_code ec;
            fs::copy_file(RepositorySounds() + "/" + name, etc + "/" + name,
                          fs::copy_options::overwrite_existing, ec);
            ASSERT_FALSE(ec) << name << ": " << ec.message();
        }
        CSystem::create();
        ASSERT_NE(g_pPreferences, nullptr);

        m_record.m_pQueue = &m_queue;
        m_record.m_pMutex = &m_mutex;
        m_record.m_Name = "buzzer test";
        ASSERT_TRUE(g_Dispatcher.Subscribe(CSoundManager::kExternalAlarmMessageType, &m_record, true));
        g_Dispatcher.AddThreadUser();
    }
    void TearDown() override
    {
        // Unsubscribing comes first, while the queue and mutex still exist and before the system
        // is destroyed.
        g_Dispatcher.UnSubAll(&m_record);
        g_Dispatcher.RemoveThreadUser(5000);
        CSystem::destroy();
    }

    // The sub-types of the buzzer requests that arrive within the time.
    std::vector<int> Requests(int expected, int waitMs = 2000)
    {
        // Too many messages end the wait at once. The exact number ends it only after 200 ms, so
        // that a surplus message still has time to show up. Too few use up the whole waitMs.
        // Requests(1) with a message after 20 ms therefore keeps polling until 200 ms have passed,
        // and Requests(0, 300) on a quiet bus returns soon after 200 ms, not 300.
        QElapsedTimer timer;
        timer.start();
        std::vector<int> subTypes;
        while (timer.elapsed() < waitMs) {
            {
                // The lock covers only the draining; holding it through the sleep below would keep
                // the delivering side out of the queue.
                QMutexLocker lock(&m_mutex);
                while (!m_queue.empty()) {
                    EXPECT_EQ(m_queue.front()->m_Type, CSoundManager::kExternalAlarmMessageType);
                    subTypes.push_back(m_queue.front()->m_SubType);
                    m_queue.pop_front();
                }
            }
            if (static_cast<int>(subTypes.size()) > expected)
                break;
            if (static_cast<int>(subTypes.size()) == expected && timer.elapsed() > 200)
                break;
            QCoreApplication::processEvents();
            CThreadUtils::msleep(5);
        }
        return subTypes;
    }

    // Gives -1 for a sound that is not loaded, which differs from a loaded sound with no plays
    // yet.
    static int Played(int type)
    {
        CSound* sound = CSoundManager::Instance().GetSound(type);
        return sound ? sound->playRequests() : -1;
    }

    std::string Log() const { return TempRoot::ReadFile(m_root.logPath()); }

    LoggedTempRoot m_root;
    std::deque<SThreadedMessagePtr> m_queue;
    QMutex m_mutex;
    SSubscriberRecord m_record;
};

} // namespace

TEST_F(SoundManagerTest, PlayBeforeLoadingStillRequestsTheBuzzer)
{
    // Loaded sounds stay for the rest of the process, so the unloaded state can only be tested if
    // no earlier test called LoadSounds.
    if (CSoundManager::Instance().GetSound(CSoundManager::eAlarm))
        GTEST_SKIP() << "the sounds of this process are loaded already";
    CSoundManager::Play(CSoundManager::eAlarm, true);
    EXPECT_EQ(Requests(1), std::vector<int>{'*'});
}

// The defaults: no sound plays unless forced, both buzzers are on.
TEST_F(SoundManagerTest, DefaultsPlayOnlyWhenForcedAndAlwaysBuzz)
{
    CSoundManager::LoadSounds();
    const int alarm = Played(CSoundManager::eAlarm);
    const int warning = Played(CSoundManager::eWarning);
    // Without this check a missing alarm would give -1 before and after, and the "unchanged"
    // comparison below would pass without testing anything.
    ASSERT_GE(alarm, 0);

    CSoundManager::Play(CSoundManager::eAlarm, false);
    EXPECT_EQ(Played(CSoundManager::eAlarm), alarm);
    // Also empties the queue, so the next check sees only the request of its own play.
    EXPECT_EQ(Requests(1), std::vector<int>{'*'});

    CSoundManager::Play(CSoundManager::eAlarm, true);
    EXPECT_EQ(Played(CSoundManager::eAlarm), alarm + 1);
    EXPECT_EQ(Requests(1), std::vector<int>{'*'});

    CSoundManager::Play(CSoundManager::eWarning, false);
    EXPECT_EQ(Played(CSoundManager::eWarning), warning);
    EXPECT_EQ(Requests(1), std::vector<int>{'+'});
}

TEST_F(SoundManagerTest, TrackLoggingBeepNeverBuzzes)
{
    CSoundManager::LoadSounds();
    const int beep = Played(CSoundManager::eTrackLogBeep);
    CSoundManager::Play(CSoundManager::eTrackLogBeep, false);
    EXPECT_EQ(Played(CSoundManager::eTrackLogBeep), beep);
    CSoundManager::Play(CSoundManager::eTrackLogBeep, true);
    EXPECT_EQ(Played(CSoundManager::eTrackLogBeep), beep + 1);
    g_pPreferences->m_trackLoggingSound.Set(true);
    CSoundManager::Play(CSoundManager::eTrackLogBeep, false);
    EXPECT_EQ(Played(CSoundManager::eTrackLogBeep), beep + 2);
    // Nothing was drained earlier in this test, so this one check covers all three plays above.
    EXPECT_TRUE(Requests(0, 300).empty());
}

TEST_F(SoundManagerTest, PreferencesAllowAndForbidEachSound)
{
    CSoundManager::LoadSounds();
    g_pPreferences->m_warningSound.Set(true);
    // Sound and buzzer have separate preferences: here the warning is heard without being forced,
    // yet sends no request.
    g_pPreferences->m_warningSonAlert.Set(false);
    const int warning = Played(CSoundManager::eWarning);
    const int alarm = Played(CSoundManager::eAlarm);
    CSoundManager::Play(CSoundManager::eWarning, false);
    EXPECT_EQ(Played(CSoundManager::eWarning), warning + 1);
    EXPECT_EQ(Played(CSoundManager::eAlarm), alarm);
    EXPECT_TRUE(Requests(0, 300).empty());

    g_pPreferences->m_alarmSound.Set(true);
    g_pPreferences->m_alarmSonAlert.Set(false);
    CSoundManager::Play(CSoundManager::eAlarm, false);
    EXPECT_EQ(Played(CSoundManager::eAlarm), alarm + 1);
    EXPECT_TRUE(Requests(0, 300).empty());

    // A type that is no sound plays nothing and publishes nothing.
    CSoundManager::Play(3, true);
    CSoundManager::Play(-1, true);
    EXPECT_EQ(Played(CSoundManager::eAlarm), alarm + 1);
    EXPECT_EQ(Played(CSoundManager::eWarning), warning + 1);
    EXPECT_TRUE(Requests(0, 300).empty());
}

// The track-logging thread plays its beep from its own thread.
TEST_F(SoundManagerTest, PlaysFromOtherThreads)
{
    CSoundManager::LoadSounds();
    const int beep = Played(CSoundManager::eTrackLogBeep);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Four threads with 25 plays each make the 100 expected below; a lost increment would
            // leave the counter short.
            for (int i = 0; i < 25; ++i)
                CSoundManager::Play(CSoundManager::eTrackLogBeep, true);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Runs after the joins, so events the plays may have queued for this thread are handled before
    // the counter is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Played(CSoundManager::eTrackLogBeep), beep + 100);
}

// Without a sound device (as on CI), or without a file, every sound stays
// silent with one log line, however often it is played.
TEST_F(SoundManagerTest, SilentWithOneLogLine)
{
    // Removed before LoadSounds, so that loading already finds the file missing.
    fs::remove(m_root.path("/opt/Dravolt/Velcora/etc/warning.wav"));
    CSoundManager::LoadSounds();
    for (int i = 0; i < 50; ++i) {
        CSoundManager::Play(CSoundManager::eAlarm, true);
        CSoundManager::Play(CSoundManager::eWarning, true);
    }
    QCoreApplication::processEvents();
    // The 50 rounds force two sounds each, hence 100 requests. The result is dropped: the call
    // drains the queue and lets time pass before the log is read.
    Requests(100, 500);
    const std::string log = Log();
    auto count = [&log](const std::string& text) {
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    // The device is looked for once per process: its line is in this
    // test's log only when this test runs alone (as under CTest).
    const bool alone = ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
    if (!CSound::DeviceAvailable()) {
        // When other tests run too, the count is compared with itself and always passes; the limit
        // of one line is then kept by the next check.
        EXPECT_EQ(count("No sound output device"), alone ? 1 : count("No sound output device"))
            << log;
        EXPECT_LE(count("No sound output device"), 1) << log;
        EXPECT_FALSE(CSoundManager::Instance().GetSound(CSoundManager::eAlarm)->isAudible());
    } else {
        EXPECT_EQ(count("warning.wav is missing"), 1) << log;
        EXPECT_FALSE(CSoundManager::Instance().GetSound(CSoundManager::eWarning)->isAudible());
    }
    // The limit stays at three although 100 plays were made, so a line per play would fail here.
    EXPECT_LE(count("cannot be played"), 3) << log;
}
