// The key goes off with a field open: the board's power-down request (the
// host board's switch) makes the device thread close the field as the
// orderly stop does and flush the card before it ends, within the board's
// hold-up time, with an event of 50000 coverage strips loaded. Afterwards
// the card holds the visit's coverage, its history and its closed record.
#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/DeviceThread.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/PelvanApp.h"
#include "core/System.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/kestro_util.h"
#include "plugins/System/SystemPlugin.h"
#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

using GuiHarness::ProcessUntil;

namespace {

const LLAPoint kOrigin{-33.86, 151.20, 40.0};
const int kStoredStrips = 50000;

// An earlier visit's coverage: strips of 6 m by 20 m in rows of 500.
void WriteStoredCoverage(const QString& eventFolder)
{
    CCoverageDbfFile table;
    CShapeFileGroup group(eShapePolygon, &table);
    ASSERT_TRUE(group.Open(eventFolder + "/Coverage", CShapeFileGroup::eRead | CShapeFileGroup::eWrite));
    const QDateTime closed(QDate(2026, 5, 3), QTime(9, 0, 0));
    for (int i = 0; i < kStoredStrips; ++i) {
        const double east = 6.0 * (i % 500);
        const double north = 1000.0 + 20.0 * (i / 500);
        C2DPositionVector ring;
        for (const ENUPoint& corner :
             {ENUPoint{east, north, 0}, ENUPoint{east, north + 20, 0}, ENUPoint{east + 6, north + 20, 0},
              ENUPoint{east + 6, north, 0}, ENUPoint{east, north, 0}}) {
            const LLAPoint lla = FPL_ltp_enu_to_lla(corner);
            ring.emplace_back(lla.longitude, lla.latitude);
        }
        table.ClearRecordBuffer();
        table.SetString(eCovVersion, "5.20");
        table.SetInt(eCovGpsStatus, 2);
        table.SetDate(eCovDateClosed, closed);
        table.SetTime(eCovTimeClosed, closed, 1, 0);
        table.SetDouble(eCovAppliedRate, 0.0);
        table.SetInt(eCovMaterialId, -1);
        ASSERT_TRUE(group.WriteShape(&ring, true, nullptr));
    }
    ASSERT_TRUE(group.WritePendingHeaders());
    group.Close();
}

void PublishFix(double east, double north)
{
    auto fix = std::make_shared<SGPSData>();
    fix->m_Position.SetENU(east, north, 0.0);
    fix->m_Position.UpdateLLA();
    fix->m_Heading = 0.0;
    fix->m_GPSQuality = 2;
    fix->m_NMEAQuality = 4;
    auto nav = std::make_shared<SNavDataMessage>();
    nav->m_pImplementGPSData = fix;
    nav->m_pVehicleGPSData = fix;
    g_Dispatcher.Publish(nav);
}

TEST(PowerDownAppTest, TheKeyOffClosesTheFieldAndFlushesTheCardInTime)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->GetDeviceThread(), nullptr);
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    std::filesystem::create_directories(Platform::Path(std::string("/mnt/cardext/Tillnav/Data")));
    InitDbfFieldDefinitions();
    app->LoadImplements();
    app->CheckSettingsVersion();
    ASSERT_TRUE(app->inState(eNoField));
    // The plugins, the guidance thread and the controllers, as the program starts them.
    CSystem::start();

    // The field, its origin file and an event holding 50000 strips.
    const QString fieldFolder = CField::DataRoot() + "/C/F/North";
    const QString eventFolder = fieldFolder + "/Spring";
    QDir().mkpath(eventFolder);
    CPosition origin;
    origin.SetLLA(kOrigin.latitude, kOrigin.longitude, kOrigin.altitude, false);
    QFile(fieldFolder + "/" + CField::OriginFileName(origin)).open(QIODevice::WriteOnly);
    FPL_ltp_set_origin(kOrigin);
    WriteStoredCoverage(eventFolder);
    FPL_ltp_clear_origin();

    CField* field = CSystem::getField();
    ASSERT_TRUE(field->Open("C", "F", "North", "Spring"));
    ASSERT_TRUE(FPL_ltp_origin_is_set());
    app->StateChange(eCreatingField);
    CCoverageLoggingThread* coverage = app->GetOperationsManager().GetCoverageLoggingThread();
    ASSERT_NE(coverage, nullptr);
    ASSERT_GE(coverage->GetLayerCount(), 1);
    ASSERT_TRUE(ProcessUntil([&] { return coverage->GetLayer(0)->GetLoadState() == 2; }, 120000));
    ASSERT_EQ(coverage->GetLayer(0)->GetCoverageStore()->GetCount(), kStoredStrips);
    app->StateChange(eFieldDefined);
    ASSERT_TRUE(app->inState(eFieldDefined));
    // The coverage thread takes fixes once it has taken up the field.
    ASSERT_TRUE(ProcessUntil([&] { return coverage->IsFieldActive(); }, 10000));

    // This visit: 30 m with the sections on; the last strip is still open
    // when the key goes off.
    CSystemPlugin* system = CSystemPlugin::Instance();
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->SetLogging(true));
    for (int i = 0; i <= 60; ++i)
        PublishFix(-50.0, i * 0.5);
    ASSERT_TRUE(ProcessUntil([&] { return coverage->GetLayer(0)->GetStripCount() > 0 &&
                                          coverage->GetLayer(0)->GetLoggedArea() > 0.0; }, 10000));
    ASSERT_TRUE(ProcessUntil([&] { return coverage->GetLoggingDistance() >= 29.9; }, 10000));
    Platform::Shell::Host::ClearCommands();

    KestroHost::SetPowerDownRequested(true);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetDeviceThread()->isFinished(); }, 10000));
    KestroHost::SetPowerDownRequested(false);
    EXPECT_TRUE(app->inState(eNoField));
    const std::vector<std::string> commands = Platform::Shell::Host::Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "sync"), commands.end());

    // The measured time from the request's handling to the flushed card.
    const std::string log = TempRoot::ReadFile(Platform::Path(std::string("/var/log/ProgramLog.txt")));
    const std::size_t at = log.find("Power-down: field closed and card flushed in ");
    ASSERT_NE(at, std::string::npos) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    const long taken = std::strtol(log.c_str() + at + std::strlen("Power-down: field closed and card flushed in "),
                                   nullptr, 10);
    std::fprintf(stderr, "power-down close and flush with %d stored strips: %ld ms\n", kStoredStrips, taken);
    // Inside the board's hold-up time (stretched for the sanitizers' builds).
    EXPECT_LT(taken, ScaledTimeoutMs(1000));
    if (TestTimeScale() == 1) {
        EXPECT_EQ(log.find("Power-down: the field was not closed within"), std::string::npos);
    }

    // The card: every strip of this visit, the history and the closed record.
    EXPECT_EQ(CShapeFileGroup::RecordCountFromIndex(eventFolder + "/Coverage"), kStoredStrips + 2);
    const std::string history = TempRoot::ReadFile((eventFolder + "/CoverageHistory.xml").toStdString());
    EXPECT_NE(history.find("<area>"), std::string::npos) << history;
    CEventHistoryDbfFile table;
    ASSERT_TRUE(table.Open(fieldFolder + "/EventHistory.dbf", CDbfFile::eRead));
    ASSERT_EQ(table.GetRecordCount(), 1);
    ASSERT_TRUE(table.ReadRecord(0));
    double area = 0.0;
    double distance = 0.0;
    ASSERT_TRUE(table.GetDouble(CEventHistoryDbfFile::eCoverArea, area));
    ASSERT_TRUE(table.GetDouble(CEventHistoryDbfFile::eCoverDist, distance));
    EXPECT_GT(area, 100.0);
    EXPECT_NEAR(distance, 30.0, 0.01);
    table.Close(true);
}

} // namespace
