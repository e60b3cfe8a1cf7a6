// One drive through the running display, with the files checked by the
// reference readers: the root window's Run opens a new field (the driver's
// pick of client, farm, field and event), an NMEA receiver on P4 (a
// pseudo-terminal fed a receiver log written here from the GGA format) and
// a DICKEY-john rate controller on P5 (a persona whose switch is on before
// the field opens) drive three 100 m passes with a planter whose rows carry
// one material, and the field is closed from Home with its summary. From
// the first pass's 30th metre to its end the receiver sends a GSA after
// every GGA. The event history, the materials table, the coverage
// shapefile, the coverage history, the track log and the summary pages
// then agree with each other and with dbfdump, ogrinfo and shapely.
#include "../ratecontrol/DickeyJohnPersona.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/DisplayMain.h"
#include "core/Field/Field.h"
#include "core/Field/Files/DbaseTable.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/PindleDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MainWindow.h"
#include "core/GUI/RootWindow.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/System.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"
#include "platform/SerialLine.h"
#include "platform/Shell.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/VRControl/LegacyVRPlugin.h"
#include "ratecontrol/LegacyVRProcessor.h"
#include "ratecontrol/RateControlServices.h"
#include "utilities/Configuration.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include "PtyPeer.h"
#include "ShellCommand.h"
#include "GuiHarness.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

using DickeyJohnTest::CDickeyJohnPersona;
using testtools::DbfRecords;
using testtools::HaveTool;
using testtools::RunCommand;

using GuiHarness::ProcessUntil;

namespace {

const double kLatitude = -33.8600;
const double kLongitude = 151.2000;
const double kMetresPerDegree = 111320.0; // of latitude; enough to lay out the drive

std::string LogTail()
{
    const std::string log = TempRoot::ReadFile(Platform::Path(std::string("/var/log/ProgramLog.txt")));
    return log.size() > 12000 ? log.substr(log.size() - 12000) : log;
}

// "$" + body + "*" + the XOR of the body's characters, as NMEA 0183 has it.
std::string Sentence(const std::string& body)
{
    unsigned sum = 0;
    for (unsigned char c : body)
        sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFF);
    return "$" + body + tail;
}

std::string Angle(double degrees, int width)
{
    degrees = std::fabs(degrees);
    const int whole = static_cast<int>(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%09.6f", width, whole, (degrees - whole) * 60.0);
    return text;
}

// A GGA fix of the receiver log at metres east and north of the field's
// corner, at a UTC time of day.
std::string Gga(double east, double north, double utcSeconds)
{
    const double latitude = kLatitude + north / kMetresPerDegree;
    const double longitude = kLongitude + east / (kMetresPerDegree * std::cos(kLatitude * M_PI / 180.0));
    // Rounded to hundredths as a whole, so that a time just below a second
    // (21600.9999) is the next second, not the start of its own again.
    const long long hundredths = std::llround(utcSeconds * 100.0);
    const int whole = static_cast<int>(hundredths / 100);
    char time[32];
    std::snprintf(time, sizeof time, "%02d%02d%02d.%02d", whole / 3600, (whole / 60) % 60, whole % 60,
                  static_cast<int>(hundredths % 100));
    return Sentence(std::string("GPGGA,") + time + "," + Angle(latitude, 2) + "," + (latitude < 0 ? "S" : "N") + "," +
                    Angle(longitude, 3) + "," + (longitude < 0 ? "W" : "E") + ",1,09,0.9,40.0,M,0.0,M,,");
}

class RecordedDriveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app = CPelvanApplication::Instance();
        ASSERT_NE(m_app, nullptr);
        // The whole drive's log in one file (the program rolls it at 1 MB).
        static const std::string logPath = Platform::Path(std::string("/var/log/ProgramLog.txt"));
        CProgramLog::Init(logPath.c_str(), 256 * 1048576, 8192);
        CProgramLog::SetLogLevel(8);
        std::filesystem::create_directories(Platform::Path(std::string("/dev")));
        ASSERT_TRUE(m_gps.Open());
        ASSERT_TRUE(m_vrc.Open());
        // P4 is "dev/ttyS1", P5 "dev/ttyS0".
        std::filesystem::create_symlink(m_gps.SlavePath(), Platform::Path(std::string("/dev/ttyS1")));
        std::filesystem::create_symlink(m_vrc.SlavePath(), Platform::Path(std::string("/dev/ttyS0")));
        ReceiverPluginServices::Install();
        RateControlServices::Install();
        Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
        std::filesystem::create_directories(Platform::Path(std::string("/mnt/cardext/Tillnav/Data")));
        // The title picture as the installation has it.
        const std::string images = Platform::Path(std::string("/opt/Dravolt/Velcora/bin/images"));
        std::filesystem::create_directories(images);
        std::filesystem::copy_file(PELVAN_SOURCE_DIR "/data/images/event_summary_title.jpeg",
                                   images + "/event_summary_title.jpeg");

        g_pPreferences->m_steerline.Set(false);
        g_pPreferences->m_globalSettingsUnits.Set(0);
        PreferenceAccess::ApplyUnitsPreference(*CSystem::getUnitsConverter());
        SetNumberFormatUnits(0); // the run screen's formats, as Display Setup's OK sets them
        g_pPreferences->m_auxController.Set("Dickey John");
        g_pPreferences->m_defaultRate.Set(130.0);
        g_pPreferences->m_trackLoggingDistance.Set(10.0);
        g_pPreferences->m_trackLoggingTime.Set(0.5);
        ConfigItem* plugins = CSystem::getConfigRoot()->getItem("plugins", true);
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins())
            plugins->getItem(plugin->name(0).toStdString(), true)
                ->setBool("active", plugin->type() == 0 || plugin->type() == 2 ||
                                        plugin->type() == CLegacyVRPlugin::kPluginType);
        ConfigItem* gps = plugins->getItem("Manual Guidance", true)->getItem("gps", true);
        gps->setInt("selected_receiver_type", 2);
        gps->setInt("port", 0);

        // A planter of 4 rows on two 3 m sections, all rows sowing "Corn A".
        m_app->LoadImplements();
        CImplement* implement = m_app->GetCurrentImplement();
        ASSERT_NE(implement, nullptr);
        implement->setRows(4);
        implement->setSectionCount(2);
        implement->setSectionWidth(0, 3.0);
        implement->setSectionWidth(1, 3.0);
        implement->setWidth(6.0);
        implement->setApplicationWidth(6.0);
        auto* corn = new CVariety();
        corn->SetName("Corn A");
        corn->SetColour(qRgb(0, 200, 0));
        corn->GetAttributes().SetSeedVariety("Early");
        corn->GetAttributes().SetSeedRate(32000.0);
        CSystem::getMaterials()->Add(corn);
        ConfigItem* group = CSystem::getConfigRoot()
                                ->getItem("rowAssignments", true)
                                ->getItem("layer", true)
                                ->getItem("materials", true)
                                ->getItem("variety_group", true);
        group->setInt("group_id", CSystem::getMaterials()->GetCount() - 1);
        group->setInt("group_start_row", 1);
        group->setInt("group_end_row", 4);

        CField::SetFieldChooser([](SFieldSelection& selection) {
            selection.m_chosenClient = "Client";
            selection.m_chosenFarm = "Farm";
            selection.m_chosenField = "North";
            selection.m_chosenEvent = "Spring";
            return true;
        });
        GuiServices::Install(MakeGuiServices(*m_app));
        InstallPrescriptionServices();
        // The root window's clock, stepped: the driver's Run comes later
        // than the 3 s the root window ignores it after it starts.
        CRootWindow::SetClock([this] { return m_rootClockMs.load(); });
        m_root = new CRootWindow();
        m_root->CreateWindows(CSystem::getGUISubscriber());
        InitDbfFieldDefinitions();
        InitLayerDbfFieldDefinitions();
        m_app->CheckSettingsVersion();

        m_persona = std::make_unique<CDickeyJohnPersona>(m_vrc);
        m_persona->AnswerLikeAController();
        m_persona->Start();
        CSystem::start();
    }
    void TearDown() override
    {
        CSystem::stop();
        m_persona.reset();
        delete m_root;
        CRootWindow::SetClock(nullptr);
        GuiServices::Uninstall();
        CField::SetFieldChooser(nullptr);
        RateControlServices::Uninstall();
        ReceiverPluginServices::Uninstall();
    }

    // The receiver's next fix, with its GSA (VDOP 1.4) after it while the
    // receiver sends one; the display's event loop runs 20 ms.
    void Fix(double east, double north)
    {
        m_utc += 0.1;
        std::string text = Gga(east, north, m_utc);
        if (m_sendGsa)
            text += Sentence("GNGSA,A,3,03,06,11,19,22,24,,,,,,,1.9,0.9,1.4");
        ASSERT_TRUE(m_gps.WriteAll(text));
        GuiHarness::ProcessEvents(20);
    }

    static QString FieldFolder() { return CField::DataRoot() + "/Client/Farm/North"; }
    static QString EventFolder() { return FieldFolder() + "/Spring"; }

    CPelvanApplication* m_app = nullptr;
    PtyPeer m_gps;
    PtyPeer m_vrc;
    std::unique_ptr<CDickeyJohnPersona> m_persona;
    CRootWindow* m_root = nullptr;
    double m_utc = 6 * 3600.0; // the receiver's log starts at 06:00:00 UTC
    bool m_sendGsa = false;
    std::atomic<qint64> m_rootClockMs{1000000};
};

TEST_F(RecordedDriveTest, TheRecordsOfADriveAgreeWithEachOtherAndTheReaders)
{
    if (!HaveTool("dbfdump") || !HaveTool("ogrinfo") || !HaveTool("/usr/bin/python3"))
        GTEST_SKIP() << "dbfdump, ogrinfo or python3 (with shapely and GDAL) not installed";
    auto* plugin = dynamic_cast<CLegacyVRPlugin*>(CSystem::getPlugin(CLegacyVRPlugin::kPluginType));
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return plugin->Driver() && plugin->Driver()->IsConnected(); }, 15000))
        << "the rate controller did not connect";
    // The receiver's correction type "Auto": its fixes of quality 1 are good.
    SGPSConfigurationInfo automatic;
    automatic.m_SelectedCorrectionType = 1;
    g_Dispatcher.Publish(std::make_shared<SGPSConfigurationInfoMessage>(eGPSReceiverReport, automatic));
    for (int i = 8; i >= 3; --i) // onto the first pass, heading north
        Fix(0.0, -i);
    // The controller's switch is on before the field opens.
    m_persona->switchOn = true;
    ASSERT_TRUE(ProcessUntil([&] { return plugin->Driver()->IsLoggingOn(); }, 5000));

    m_rootClockMs += 10000;
    m_root->onRunClick();
    ASSERT_TRUE(ProcessUntil([&] { return m_app->inState(eFieldDefined); }, 5000)) << LogTail();
    CCoverageLoggingThread* coverage = m_app->GetOperationsManager().GetCoverageLoggingThread();
    ASSERT_TRUE(ProcessUntil([&] { return coverage->IsFieldActive(); }, 10000));
    CSystemPlugin* system = CSystemPlugin::Instance();
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return system->IsLogging(); }, 5000))
        << "logging follows the controller's switch from the field's open";

    // Three passes of 100 m, 6 m apart, 1 m a fix. On the headland the
    // controller's switch is off while the vehicle turns and lines up on
    // the next pass (10 m, so that the trailed implement is in line again);
    // it goes on again standing there.
    auto switchTo = [&](bool on, double east, double north) {
        m_persona->switchOn = on;
        for (int i = 0; i < 100 && system->IsLogging() != on; ++i)
            Fix(east, north); // standing while the switch is read
        ASSERT_EQ(system->IsLogging(), on);
    };
    int start = 0;
    double firstGsa = 0.0; // the receiver times of the first and the last GSA
    double lastGsa = 0.0;
    for (int pass = 0; pass < 3; ++pass) {
        const double east = 6.0 * pass;
        const bool up = pass % 2 == 0;
        for (int i = start; i <= 100; ++i) {
            if (pass == 0 && i == 30) {
                m_sendGsa = true;
                firstGsa = m_utc + 0.1;
            }
            Fix(east, up ? i : 100 - i);
        }
        if (m_sendGsa) {
            m_sendGsa = false;
            lastGsa = m_utc;
        }
        if (pass == 2)
            break;
        const double end = up ? 100.0 : 0.0;
        const double back = up ? -1.0 : 1.0;
        switchTo(false, east, end);
        for (int k = 1; k < 6; ++k) { // a half circle of 3 m onto the next pass
            const double angle = M_PI * k / 6.0;
            Fix(east + 3.0 - 3.0 * std::cos(angle), end - back * 3.0 * std::sin(angle));
        }
        start = 10;
        for (int k = 0; k <= start; ++k)
            Fix(east + 6.0, end + back * k);
        switchTo(true, east + 6.0, end + back * start);
    }
    ASSERT_TRUE(ProcessUntil([&] { return coverage->GetLoggingDistance() > 275.0; }, 10000))
        << coverage->GetLoggingDistance();

    // Home, "Yes, finished": the summary, then the close.
    m_root->SaveAndCloseField(true);
    ASSERT_TRUE(ProcessUntil([&] { return m_app->inState(eNoField); }, 20000));

    // --- The event history: one visit, read by dbfdump.
    const auto visits = DbfRecords((FieldFolder() + "/EventHistory.dbf").toStdString());
    ASSERT_EQ(visits.size(), 1u);
    const double coverArea = std::stod(visits[0].at("Cover_Area"));
    const double coverDist = std::stod(visits[0].at("Cover_Dist"));
    const double coverVol = std::stod(visits[0].at("Cover_Vol"));
    EXPECT_NEAR(coverDist, 280.0, 3.0) << "the three passes (the headlands with the switch off)";
    // The controller's boom decides the width: at least one of its 3 m sections.
    EXPECT_GT(coverArea, 800.0);
    EXPECT_GT(coverVol, 0.0) << "the controller's applied rate is stamped on the strips";

    // --- The materials table: the planter's material, record 0.
    const auto materials = DbfRecords((EventFolder() + "/Materials.dbf").toStdString());
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].at("Name"), "Corn A");
    EXPECT_EQ(materials[0].at("Seed Var"), "Early");

    // --- The coverage shapefile: every strip carries material 0; its ring
    // areas (shapely, in UTM 56 S) add up to the visit's area.
    const std::string shp = (EventFolder() + "/Coverage.shp").toStdString();
    const std::string info = RunCommand("ogrinfo -ro -al '" + shp + "' 2>&1");
    const int features = CShapeFileGroup::RecordCountFromIndex(EventFolder() + "/Coverage");
    ASSERT_GT(features, 10);
    EXPECT_NE(info.find("Feature Count: " + std::to_string(features)), std::string::npos) << info;
    const QString infoText = QString::fromStdString(info);
    EXPECT_EQ(infoText.count("MaterialID (Integer) = 0"), features) << info;
    EXPECT_EQ(infoText.count("Material (String) = Corn A"), features);
    const std::string script =
        "import sys\n"
        "from osgeo import ogr, osr\n"
        "from shapely import wkb\n"
        "src = osr.SpatialReference(); src.ImportFromEPSG(4326)\n"
        "src.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)\n"
        "dst = osr.SpatialReference(); dst.ImportFromEPSG(32756)\n"
        "move = osr.CoordinateTransformation(src, dst)\n"
        "source = ogr.Open(sys.argv[1])\n"
        "layer = source.GetLayer()\n"
        "total = 0.0; rates = 0.0\n"
        "for f in layer:\n"
        "    g = f.GetGeometryRef().Clone(); g.Transform(move)\n"
        "    shape = wkb.loads(bytes(g.ExportToWkb()))\n"
        "    total += shape.area; rates += shape.area * f.GetField('AppldRate') / 10000.0\n"
        "print('%.3f %.6f' % (total, rates))\n";
    TempRoot::WriteFile(Platform::Path(std::string("/areas.py")), script);
    const std::string areas =
        RunCommand("/usr/bin/python3 '" + Platform::Path(std::string("/areas.py")) + "' '" + shp + "' 2>&1");
    double shapelyArea = 0.0;
    double shapelyVolume = 0.0;
    ASSERT_EQ(std::sscanf(areas.c_str(), "%lf %lf", &shapelyArea, &shapelyVolume), 2) << areas;
    EXPECT_NEAR(shapelyArea, coverArea, coverArea * 0.005) << "the written strips and the visit's Cover_Area";
    EXPECT_NEAR(shapelyVolume, coverVol, coverVol * 0.01 + 0.001);

    // --- The coverage history holds the same area.
    CCoverageHistory history;
    history.SetFileName(EventFolder() + "/CoverageHistory.xml");
    ASSERT_TRUE(history.Load());
    double historyArea = 0.0;
    for (const auto& period : history.GetPeriods())
        for (const auto& entry : period)
            historyArea += entry.m_Area;
    EXPECT_NEAR(historyArea, coverArea, 0.01);

    // --- The track log: the receiver's times, dilutions that fit. The VDOP
    // of a point is the receiver's last GSA's while it is at most 10 s old
    // (receiver time): blank before the first, 1.4 after it, blank again
    // once the receiver has sent none for longer.
    const QStringList tracks = QDir(EventFolder()).entryList({"Track3D_*.dbf"});
    ASSERT_EQ(tracks.size(), 1);
    const auto points = DbfRecords((EventFolder() + "/" + tracks[0]).toStdString());
    ASSERT_GT(points.size(), 10u);
    const double hold = 10.0;
    int blankBefore = 0, given = 0, blankAfter = 0;
    for (const auto& point : points) {
        const std::string time = point.at("UTC_Time");
        EXPECT_EQ(time.substr(0, 4), "06:0") << time;
        int hours = 0, minutes = 0;
        double seconds = 0.0;
        ASSERT_EQ(std::sscanf(time.c_str(), "%d:%d:%lf", &hours, &minutes, &seconds), 3) << time;
        const double utc = hours * 3600.0 + minutes * 60.0 + seconds;
        const std::string vdop = point.at("VDOP");
        if (utc < firstGsa - 0.05) {
            ++blankBefore;
            EXPECT_EQ(vdop, "(NULL)") << time << ": no GSA yet";
        } else if (utc <= lastGsa + hold + 0.05) {
            ++given;
            EXPECT_EQ(vdop, "1.4") << time;
        } else {
            ++blankAfter;
            EXPECT_EQ(vdop, "(NULL)") << time << ": the last GSA is older than " << hold << " s";
        }
    }
    EXPECT_GT(blankBefore, 0);
    EXPECT_GT(given, 2);
    EXPECT_GT(blankAfter, 2);
    // The quality of the fixes (GGA 1 under the correction "Auto": "No
    // Corrections") named whole in the 8 characters of both files, by its
    // short name; each file keeps its code, the track log the receiver's
    // GGA quality, the coverage the display's quality code that its reload
    // and the GPS quality theme read back. The antenna's ellipsoidal height
    // is the GGA's 40.0 m plus its separation of 0.0 m.
    const auto stripRows = DbfRecords((EventFolder() + "/Coverage.dbf").toStdString());
    ASSERT_FALSE(stripRows.empty());
    for (const auto& point : points) {
        EXPECT_EQ(point.at("Status_Txt"), "No Crtns") << point.at("UTC_Time");
        EXPECT_EQ(point.at("Ant_HAE"), "40.000") << point.at("UTC_Time");
    }
    for (const auto& strip : stripRows)
        EXPECT_EQ(strip.at("Status_Txt"), "No Crtns");
    const std::string log = TempRoot::ReadFile(Platform::Path(std::string("/var/log/ProgramLog.txt")));
    EXPECT_EQ(log.find("does not fit column"), std::string::npos);

    // --- Both sets name their coordinate system: GDAL reads longitude and
    // latitude on WGS 84.
    QString track = tracks[0];
    track.replace(".dbf", ".shp");
    for (const QString& set : {QString("Coverage.shp"), track}) {
        const std::string summary = RunCommand("ogrinfo -ro -so -al '" + (EventFolder() + "/" + set).toStdString() + "' 2>&1");
        const std::size_t at = summary.find("Layer SRS WKT:");
        ASSERT_NE(at, std::string::npos) << summary;
        const std::string srs = summary.substr(at);
        EXPECT_EQ(srs.find("(unknown)"), std::string::npos) << srs;
        EXPECT_NE(srs.find("GEOGCRS[\"WGS 84\""), std::string::npos) << srs;
        EXPECT_NE(srs.find("ID[\"EPSG\",4326]"), std::string::npos) << srs;
        EXPECT_NE(srs.find("Data axis to CRS axis mapping: 2,1"), std::string::npos) << srs;
    }

    // --- The summary: the event page and the layer page state the visit's
    // area; the title picture is in the folder.
    const QString summary = QString::fromStdString(Platform::Path(std::string("/mnt/cardext/Tillnav/Summaries"))) +
                            "/Client_Farm_North_Spring";
    const CUnitsConverter* units = CSystem::getUnitsConverter();
    // The area as the run screen's coverage items give it: one decimal of
    // hectares.
    const QString areaText = kFormatArea1Dp.Format(coverArea / 10000.0);
    QFile eventPage(summary + "/index.html");
    ASSERT_TRUE(eventPage.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(eventPage.readAll());
    const QRegularExpression areaRow("<td>Coverage Area</td><td>([^<]*)</td>");
    const QRegularExpressionMatch onEventPage = areaRow.match(page);
    ASSERT_TRUE(onEventPage.hasMatch()) << page.toStdString();
    EXPECT_EQ(onEventPage.captured(1).toStdString(), areaText.toStdString()) << units->AreaToDisplay(coverArea);
    // The widths as the forms give them, the vehicle nobody named "n/a".
    const QRegularExpression widthRow("<td>Application Width</td><td>([^<]*)</td>");
    const QRegularExpression vehicleRow("<td width='30%'>Vehicle</td><td>([^<]*)</td>");
    const QString widthText = widthRow.match(page).captured(1);
    const QString vehicleText = vehicleRow.match(page).captured(1);
    EXPECT_EQ(widthText, units->FormatFieldLength(6.0));
    EXPECT_EQ(vehicleText, "n/a");
    const QStringList layerPages = QDir(summary).entryList({"layer 0 - *.html"});
    ASSERT_EQ(layerPages.size(), 1);
    QFile layerPage(summary + "/" + layerPages[0]);
    ASSERT_TRUE(layerPage.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch onLayerPage = areaRow.match(QString::fromUtf8(layerPage.readAll()));
    ASSERT_TRUE(onLayerPage.hasMatch());
    EXPECT_EQ(onLayerPage.captured(1), onEventPage.captured(1));
    EXPECT_TRUE(QFile::exists(summary + "/images/event_summary_title.jpeg"));
    std::fprintf(stderr,
                 "drive: GPS_Status %s in the track log and %s in the coverage for the same fixes, Status_Txt \"%s\" "
                 "and \"%s\", Ant_HAE %s, Cover_Area as written %s; summary: Application Width %s, Vehicle %s\n",
                 points[0].at("GPS_Status").c_str(), stripRows[0].at("GPS_Status").c_str(),
                 points[0].at("Status_Txt").c_str(), stripRows[0].at("Status_Txt").c_str(),
                 points[0].at("Ant_HAE").c_str(), visits[0].at("Cover_Area").c_str(), widthText.toUtf8().constData(),
                 vehicleText.toUtf8().constData());
    std::fprintf(stderr,
                 "drive: %d strips, Cover_Area %.3f m2, shapely %.3f m2, history %.3f m2, summary %s, "
                 "Cover_Dist %.3f m, Cover_Vol %.4f (shapely %.4f), %zu track points (VDOP: %d blank before the "
                 "first GSA, %d 1.4, %d blank after the last)\n",
                 features, coverArea, shapelyArea, historyArea, onEventPage.captured(1).toLatin1().constData(),
                 coverDist, coverVol, shapelyVolume, points.size(), blankBefore, given, blankAfter);
}

} // namespace
