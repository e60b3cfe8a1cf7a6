// What the track logging thread's tests share: a card with an event folder,
// a configuration tree with the preferences, a guidance clock the test moves
// itself, a wall clock, the board's host state, and a thread that is never
// started: the test hands it messages and runs its task, and collects what it
// publishes.
#ifndef TESTS_CORE_OPERATIONS_TRACKTESTSUPPORT_H
#define TESTS_CORE_OPERATIONS_TRACKTESTSUPPORT_H

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "core/Bus/GPSFix.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Card.h"
#include "platform/Shell.h"
#include "platform/kestro_util.h"
#include "ShellCommand.h"
#include "TempRoot.h"
#include "utilities/Configuration.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTimeZone>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace TrackTest {

using testtools::RunCommand;
using testtools::HaveTool;

const LLAPoint kOrigin{-33.86, 151.20, 40.0};

class CManualClock : public IGuidanceClock
{
public:
    qint64 NowMs() override { return m_now.load(); }
    void Advance(qint64 ms) { m_now.fetch_add(ms); }

private:
    std::atomic<qint64> m_now{5000000};
};

inline ConfigItem*& ConfigRootPointer()
{
    static ConfigItem* root = nullptr;
    return root;
}
inline ConfigItem* ConfigRoot()
{
    return ConfigRootPointer();
}

// One fix of the vehicle and the implement (the same receiver here).
struct SFixSpec
{
    double east = 0.0;
    double north = 0.0;
    double utc = 0.0;        // seconds since midnight
    int date = 0;            // the receiver's date, yyyymmdd (0: none)
    double speedKmh = 0.0;
    float vdop = 1.0f;
    bool vehicleSteer = false;
    bool implementSteer = false;
    double crossTrack = 0.0;
    int swath = 0;
    double antennaHAE = kFPLNullDouble; // the receiver's altitude plus geoid separation
};

inline std::shared_ptr<SNavDataMessage> MakeNav(const SFixSpec& spec)
{
    auto fix = std::make_shared<SGPSData>();
    fix->m_Time = spec.utc;
    fix->m_Date = spec.date;
    fix->m_Position.SetENU(spec.east, spec.north, 0.0);
    fix->m_Position.UpdateLLA();
    fix->m_NMEAQuality = 4;
    fix->m_GPSQuality = 2;
    fix->m_QualityLevel = 3;
    fix->m_NumSatellites = 12;
    fix->m_HDOP = 0.8f;
    fix->m_VDOP = spec.vdop;
    fix->m_CorrectionAge = 1.0;
    fix->m_Speed = spec.speedKmh;
    fix->m_Heading = 0.5;
    fix->m_AntennaHAE = spec.antennaHAE;
    auto nav = std::make_shared<SNavDataMessage>();
    nav->m_pVehicleGPSData = fix;
    nav->m_pImplementGPSData = fix;
    nav->m_pSecondImplementGPSData = fix;
    nav->m_bVehicleGuidanceActive = spec.vehicleSteer;
    nav->m_bImplementGuidanceActive = spec.implementSteer;
    nav->m_CrossTrackError = spec.crossTrack;
    nav->m_CurrentSwathNumber = spec.swath;
    return nav;
}

inline SThreadedMessagePtr State(int state)
{
    return std::make_shared<SThreadedMessage>(kAppStateMessage, state);
}

inline SThreadedMessagePtr Command(int id)
{
    return std::make_shared<SThreadedMessage>(kCoreUIMessage, id);
}

class TrackFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::make_unique<LoggedTempRoot>(14);
        Platform::Shell::ResetHostState();
        Platform::Card::ResetHostState();
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
        m_folder = QString::fromStdString(Platform::Card::MountPoint() + "/Tillnav/Data/Client/Farm/Field/Event");
        QDir().mkpath(m_folder);
        InitDbfFieldDefinitions();
        FPL_HeapInit();
        FPL_ltp_set_origin(kOrigin);
        CCoverageLayer::SEventAccess access;
        const QString folder = m_folder;
        access.eventFolder = [folder] { return folder; };
        CCoverageLayer::SetEventAccess(access);
        SetWallClock(QDateTime(QDate(2026, 5, 4), QTime(14, 15, 30), Qt::OffsetFromUTC, 0));
        SetGuidanceClock(&m_clock);
        ConfigRootPointer() = &m_config;
        ConfigStore::SHooks hooks;
        hooks.root = &ConfigRoot;
        ConfigStore::Install(hooks);
        m_preferences = std::make_unique<CPreferences>();
        // The pin low and the board's record of it fresh.
        CTrackLoggingThread::SetRemoteOutput(false);
        KestroHost::Reset();
        CTrackLoggingThread::ForgetTrackHistory();
        // The quality names as the guidance thread gives them.
        CGPSStatusAssociation::SetTextSource(&m_texts);
    }

    void TearDown() override
    {
        m_thread.reset();
        CGPSStatusAssociation::SetTextSource(nullptr);
        m_preferences.reset();
        ConfigStore::Uninstall();
        ConfigRootPointer() = nullptr;
        SetGuidanceClock(nullptr);
        SetCoverageWallClock(nullptr);
        CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
        FPL_ltp_clear_origin();
        Platform::Card::ResetHostState();
        Platform::Shell::ResetHostState();
        m_root.reset();
    }

    void SetWallClock(const QDateTime& time)
    {
        m_wall = time;
        SetCoverageWallClock([this] { return m_wall.addMSecs(m_clock.NowMs() - m_wallBase); });
        m_wallBase = m_clock.NowMs();
    }

    // Makes the thread (after the preferences are set) and takes it through
    // field creation and definition.
    CTrackLoggingThread& StartField()
    {
        if (!m_thread) {
            m_thread = std::make_unique<CTrackLoggingThread>(nullptr, 10);
            m_thread->SetPublishObserver([this](const SThreadedMessagePtr& m) { m_published.push_back(m); });
        }
        m_thread->HandleMessage(State(eCreatingField));
        m_thread->HandleMessage(State(eFieldDefined));
        return *m_thread;
    }

    void EndField()
    {
        m_thread->HandleMessage(State(eClosingField));
        m_thread->HandleMessage(State(eNoField));
    }

    // One fix handed to the thread, then one task period.
    void Feed(const SFixSpec& spec)
    {
        m_thread->HandleMessage(MakeNav(spec));
        m_thread->RunTask();
    }

    // The texts of the boxes the thread asked for, with their ids.
    std::vector<std::pair<int, QString>> Boxes() const
    {
        std::vector<std::pair<int, QString>> boxes;
        for (const SThreadedMessagePtr& m : m_published) {
            if (m->m_Type != kMessageBoxMessage)
                continue;
            const SMessageBoxDataMessage* box = static_cast<const SMessageBoxDataMessage*>(m.get());
            if (box->m_pRequest)
                boxes.emplace_back(box->m_pRequest->m_nRequestId, box->m_pRequest->m_Heading);
        }
        return boxes;
    }

    std::string Log() const { return m_root->logText(); }

    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<LoggedTempRoot> m_root;
    QString m_folder;
    CManualClock m_clock;
    QDateTime m_wall;
    qint64 m_wallBase = 0;
    ConfigItem m_config{"root"};
    std::unique_ptr<CPreferences> m_preferences;
    std::unique_ptr<CTrackLoggingThread> m_thread;
    std::vector<SThreadedMessagePtr> m_published;
    CGPSQualityTexts m_texts;
};

} // namespace TrackTest

#endif
