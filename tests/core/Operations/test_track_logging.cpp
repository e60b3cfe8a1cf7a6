// The track logging thread on the bus, made, started and stopped by the
// operations manager: one coverage thread for the run, a fresh track thread
// a field, messages of the field only once it is defined, and no track
// buffer left behind between fields.

#include "TrackTestSupport.h"

#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Field/Files/ShapeFile.h"
#include "TestTime.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>

using namespace TrackTest;

namespace {

bool WaitFor(const std::function<bool()>& condition, int limitMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ScaledTimeoutMs(limitMs))
            return false;
        QThread::msleep(2);
    }
    return true;
}

QStringList TrackGroups(const QString& folder)
{
    return QDir(folder).entryList(QStringList() << "Track3D_*.shp", QDir::Files);
}

} // namespace

class TrackLoggingTest : public TrackFixture
{
};

TEST_F(TrackLoggingTest, TheManagerKeepsOneTrackThreadAFieldAndOneCoverageThread)
{
    COperationsManager manager;
    CCoverageLoggingThread* coverage = manager.GetCoverageLoggingThread();
    EXPECT_EQ(manager.GetTrackLoggingThread(), nullptr);
    manager.StopAllThreads(); // with none: only its log line
    EXPECT_EQ(manager.GetTrackLoggingThread(), nullptr);

    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        manager.StartAllThreads();
        CTrackLoggingThread* track = manager.GetTrackLoggingThread();
        ASSERT_NE(track, nullptr);
        EXPECT_TRUE(WaitFor([track] { return track->isRunning(); }));
        {
            QMutexLocker guard(&g_TrackLock);
            EXPECT_NE(g_pTrackPoints, nullptr);
        }
        manager.StartAllThreads(); // again, no stop between: the same thread
        EXPECT_EQ(manager.GetTrackLoggingThread(), track);
        EXPECT_EQ(manager.GetCoverageLoggingThread(), coverage);
        manager.StopAllThreads();
        EXPECT_EQ(manager.GetTrackLoggingThread(), nullptr);
        QMutexLocker guard(&g_TrackLock);
        EXPECT_EQ(g_pTrackPoints, nullptr); // nothing points into a deleted thread
    }
    EXPECT_EQ(Count(Log(), "Starting all Operations threads"), 6);
    EXPECT_EQ(Count(Log(), "Stopping all Operations threads"), 4);
}

TEST_F(TrackLoggingTest, AFieldOnTheBusGetsItsTrackLogAndItsPoints)
{
    COperationsManager manager;
    manager.StartAllThreads();
    CTrackLoggingThread* track = manager.GetTrackLoggingThread();
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(WaitFor([track] { return track->isRunning(); }));

    g_Dispatcher.Publish(State(eCreatingField));
    ASSERT_TRUE(WaitFor([this] { return TrackGroups(m_folder).size() == 1; }));
    const QString base = m_folder + "/" + TrackGroups(m_folder).front().chopped(4);

    // Before the field is defined, fixes are not delivered.
    SFixSpec spec;
    spec.utc = 100.0;
    spec.vehicleSteer = true;
    g_Dispatcher.Publish(MakeNav(spec));
    g_Dispatcher.Publish(State(eFieldDefined));
    ASSERT_TRUE(WaitFor([track] { return track->IsActive(); }));
    QThread::msleep(30);
    EXPECT_EQ(track->GetTrackCount(), 0);

    // A steering change writes a point at once.
    spec.utc = 100.1;
    g_Dispatcher.Publish(MakeNav(spec));
    ASSERT_TRUE(WaitFor([track] { return track->GetTrackCount() == 1; }));
    spec.utc = 100.2;
    spec.vehicleSteer = false;
    spec.implementSteer = true;
    g_Dispatcher.Publish(MakeNav(spec));
    ASSERT_TRUE(WaitFor([track] { return track->GetTrackCount() == 2; }));

    g_Dispatcher.Publish(State(eClosingField));
    g_Dispatcher.Publish(State(eNoField));
    ASSERT_TRUE(WaitFor([track] { return !track->isRunning(); }));
    EXPECT_EQ(track->GetTrackCount(), 0); // emptied when logging ended
    manager.StopAllThreads();
    EXPECT_EQ(manager.GetTrackLoggingThread(), nullptr);
    EXPECT_EQ(CShapeFileGroup::RecordCountFromIndex(base), 2);
}

TEST_F(TrackLoggingTest, ALongQueueIsLoggedOnceAndHandledWhole)
{
    CTrackLoggingThread thread(nullptr, 10);
    ASSERT_TRUE(thread.Subscribe(kAppStateMessage, true));
    ASSERT_TRUE(thread.Subscribe(kOperationEventMessage, true));
    // Never started: the messages wait in its queue. The last one opens the
    // track log, so the drain has handled it when the group is there.
    for (int i = 0; i < 24; ++i)
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kOperationEventMessage, 99));
    g_Dispatcher.Publish(State(eCreatingField));
    ASSERT_TRUE(WaitFor([&thread] { return thread.PendingMessageCount() == 25; }));
    thread.DrainQueue();
    EXPECT_EQ(thread.PendingMessageCount(), 0);
    EXPECT_EQ(Count(Log(), "Long Queue:  25"), 1);
    EXPECT_EQ(TrackGroups(m_folder).size(), 1);
    thread.UnSubAll();
}
