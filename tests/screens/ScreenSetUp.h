#ifndef TESTS_SCREENS_SCREENSETUP_H
#define TESTS_SCREENS_SCREENSETUP_H

// What the screens walks set up before they open anything, as the program
// does at start-up, and the GPS data they feed the screens with.

#include "core/Bus/NavDataMessage.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "core/DeviceThread.h"
#include "core/DisplayMain.h"
#include "core/DisplayStyle.h"
#include "core/Field/FeatureDictionary.h"
#include "core/GUI/MessageBox.h"
#include "core/Guidance/GPSData.h"
#include "core/Operations/Implement.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/ProgramServices.h"
#include "libs/fpl/base/FPLTypes.h"
#include "platform/BoardIdentity.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "plugins/Mapping/FeatureSelectForms.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/Material.h"
#include "utilities/Configuration.h"
#include "utilities/Geometry.h"

#include "GuiHarness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace ScreenSetUp {

// What the program sets up before its first window: the services of the
// layers above the plugins, those the forms ask the application for (the
// implement list among them) and the data card in its slot, mounted and
// ready.
inline void PrepareAsTheProgramDoes()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    InstallProgramServices();
    // The program's own style, as it sets it at start-up.
    QApplication::setStyle(new CDisplayStyle());
    if (CPelvanApplication* app = CPelvanApplication::Instance())
        InstallWindowServices(*app);
    // The display's own board, as a display in use reports it (the host's
    // default is an unprogrammed board, serial number 0).
    SBoardIdentity board{};
    std::snprintf(board.productId, sizeof board.productId, "%s", "DISPLAY-640");
    board.serialNumber = 40213377u;
    std::snprintf(board.hardwareId, sizeof board.hardwareId, "%s", "MAINBOARD-B");
    const uint8_t revision[4] = {2, 1, 0, 4};
    std::memcpy(board.hardwareRevision, revision, sizeof revision);
    BoardIdentityHost::Set(board);
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    QDir().mkpath(Platform::Path("/mnt/cardext/Tillnav"));
    GuiHarness::ProcessUntil([] { return CDeviceThread::externalCardReady(); }, 5000);
}

// What every form a walk opens needs: the harness, the program's services
// and style, its pictures and, where no program made them, preferences of
// the test's own (kept in `own`). False when the pictures could not be
// installed.
inline bool PrepareForForms(std::unique_ptr<CPreferences>& own)
{
    GuiHarness::Init();
    PrepareAsTheProgramDoes();
    if (!GuiHarness::InstallPictures())
        return false;
    if (!g_pPreferences)
        own = std::make_unique<CPreferences>();
    return true;
}

// The program's own message boxes, tapped away as the driver would (its
// first button), whenever one comes while the returned timer lives, so that
// none holds a walk in its loop. A box without buttons, such as the one
// shown while a field opens, goes by itself: the driver cannot tap it.
inline std::unique_ptr<QTimer> TapTheProgramsBoxes()
{
    auto taps = std::make_unique<QTimer>();
    QObject::connect(taps.get(), &QTimer::timeout, [] {
        auto* box = qobject_cast<CMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->GetButtonCount() == 0 || !box->GetButton(0))
            return;
        std::printf("Tapped \"%s\" on the program's box: %s\n", qPrintable(box->GetButton(0)->text()),
                    qPrintable(box->GetTextLabel() ? box->GetTextLabel()->text() : QString()));
        box->GetButton(0)->click();
    });
    taps->start(200);
    return taps;
}

// The card's data dictionary as an outside logger's set-up leaves it: the
// operators and stoppage reasons of "LDL.XML" (the walk's own, neutral
// names), read into the application's dictionary as the program reads it
// when the card comes in.
inline void StoppageReasonsOnTheCard()
{
    const QString folder = Platform::Path("/mnt/cardext/Tillnav/Data Dictionary");
    QDir().mkpath(folder);
    QFile ldl(folder + "/LDL.XML");
    if (!ldl.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    ldl.write("<modeloVerdal><l><n>Opcoes</n></l>"
              "<l><n>Motivos de Parada</n>"
              "<i><c>11</c><n>Refuel</n></i><i><c>12</c><n>Rain</n></i><i><c>13</c><n>Blocked row</n></i>"
              "<i><c>21</c><n>Refill seed</n></i><i><c>22</c><n>Operator break</n></i></l>"
              "<l><n>Operadores</n><i><c>7</c><n>Driver one</n></i><i><c>8</c><n>Driver two</n></i></l>"
              "</modeloVerdal>");
    ldl.close();
    if (CPelvanApplication* app = CPelvanApplication::Instance())
        app->ReloadDataDictionary();
}

// The farm the walks' driver works (the walk's own, neutral names): the
// client, farm and field of the season's planting the run screens open and
// the field forms, the card's data dictionary and its prescriptions are of,
// with the client's other farms and fields beside it.
struct SWalkFarm
{
    const char* client;
    const char* farm;
    const char* field;
    const char* event;
};
inline constexpr SWalkFarm kWalkFarm{"Hillcrest Grain", "Home Farm", "Creek Paddock", "2026-04-16 Planting"};
inline constexpr const char* kWalkFarmsOtherFields[] = {"North 40", "Flats 3"};
inline constexpr const char* kWalkClientsOtherFarm = "River Block";

// The name of a units system (0 metric, 1 feet and inches) in the pictures'
// file names and the tests' traces.
inline const char* UnitsName(int units)
{
    return units == 0 ? "metric" : "imperial";
}

// An implement of the walks' set-up as its dealer sets it up: its name, its
// whole width, the antenna's offset across it, its rows and its sections,
// all of one width.
inline void SetUpImplement(CImplement* implement, const QString& name, double width, double antennaOffset, int rows,
                           int sections)
{
    implement->setName(name);
    implement->setWidth(width);
    implement->setAntennaLeftRightOffset(antennaOffset);
    implement->setRows(rows);
    implement->setSectionCount(sections);
    implement->setSectionWidth(-1, width / sections);
}

// The implement list as the program keeps it: the "New implement" every
// display starts with; a wide implement whose width, rows and description
// are as long as the forms show them (its antenna on the tractor's middle,
// as on most rigs: no side offset); and the planter of the
// product-control set-up below, 24 rows 0.762 m apart. Each is set up
// again whenever it is made current, whatever a form changed in it before.
constexpr int kWideImplement = 1;
constexpr int kPlanterImplement = 2;
constexpr int kPlanterRows = 24;
constexpr double kPlanterRowSpacing = 0.762;

inline CImplement* ImplementCurrent(int index)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    if (!app)
        return nullptr;
    while (app->GetImplementCount() <= kPlanterImplement)
        app->AddImplement();
    // 48 rows 0.762 m (30 in) apart: the bar's whole width.
    SetUpImplement(app->GetImplement(kWideImplement), QStringLiteral("Front fold bar 48 row"), 36.576, 0.0, 48, 32);
    SetUpImplement(app->GetImplement(kPlanterImplement), QStringLiteral("Planter 24 row"),
                   kPlanterRows * kPlanterRowSpacing, 0.0, kPlanterRows, 1);
    app->SelectImplement(index);
    return app->GetCurrentImplement();
}

// The wide implement, the current one (null without the application).
inline CImplement* WideImplementCurrent()
{
    return ImplementCurrent(kWideImplement);
}

// The planter the product-control forms are set up for, the current one.
inline CImplement* PlanterImplementCurrent()
{
    return ImplementCurrent(kPlanterImplement);
}

// The palette the display's style gives the program, in place of the
// harness's fixed one (which would otherwise stay the application's): the
// walks judge the screens in the colours the driver sees.
inline void UseTheDisplaysColours()
{
    QApplication::setPalette(CDisplayStyle::DisplayPalette());
}

// The product-control channels as a driver sets them up on a four-channel
// planter master (model 0, which takes seed) for the 24-row planter: the
// master module with its 16 row sensors and a row module with the other 8
// (each with its serial number, as the master reports them); seed on the
// 24 rows (channel 1), liquid (2), granular fertiliser (3) and granular
// seed (4), each with its product (named as drivers name them: short, for
// the drop-downs that list them) and the values its rate form stores: the
// rates within the product's limits (as the store keeps them: seeds in
// thousands a hectare; the second preset the default), the step of the
// rate keys, the liquid's flow limits and the density, each channel across
// the planter's width with its drive's latencies; a population sensor
// on every row; the ground speed from a frequency sensor.
enum EProductChannel { eSeedChannel = 0, eLiquidChannel = 1, eGranularChannel = 2, eGranularSeedChannel = 3 };

constexpr int kMasterSerial = 41230;
constexpr int kMasterModuleRows = 16;
constexpr int kRowModuleSerial = 41231;
constexpr int kRowModuleRows = kPlanterRows - kMasterModuleRows;
constexpr int kMasterHoppers = 3;
constexpr int kMasterRpmSensors = 2;

// Made once in each test, afresh: whatever an earlier test of the program
// left in the store (a form's OK, the reads of a manager that ran) is gone.
inline bool& ProductControlMade()
{
    static bool made = false;
    return made;
}

inline void ProductControlChannels()
{
    ConfigItem* root = ConfigStore::Root();
    if (ProductControlMade() || !root)
        return;
    ProductControlMade() = true;
    // Whatever the product-control settings held before.
    root->getItem("VRMaterials", true)->removeChild(std::string("material"));
    root->getItem("VRWorkingSets", true)->removeChild(std::string("workingSet"));
    ConfigItem* plugin = root->getItem("plugins.Multi-Application Control", true);
    plugin->setInt("current_WSMT_serial", kMasterSerial);
    plugin->setInt("current_WSMT_model", 0);
    ConfigItem* materials = root->getItem("VRMaterials", true);
    auto* set = new ConfigItem("workingSet");
    set->setInt("WSMT_serial", kMasterSerial);
    set->setInt("WSMT_model", 0);
    root->getItem("VRWorkingSets", true)->addChild(set);
    const struct
    {
        int type;
        int serial;
        int rows;
    } modules[] = {{0, kMasterSerial, kMasterModuleRows}, {1, kRowModuleSerial, kRowModuleRows}};
    int address = 1;
    for (const auto& kind : modules) {
        auto* module = new ConfigItem("module");
        module->setInt("type", kind.type);
        module->setInt("address", address++);
        module->setInt("serial", kind.serial);
        module->setInt("row_count", kind.rows);
        set->getItem("modules", true)->addChild(module);
    }
    set->setString("sensors.row_sensors.boom_pattern", std::string(kPlanterRows, 'P'));
    ConfigItem* speed = set->getItem("sensors.ground_speed_sensors.ground_speed_sensor.primary", true);
    speed->setInt("speedSource", 2); // "Digital Freq"
    speed->setInt("groundSpeedConstant", 7620);
    const struct
    {
        const char* name;
        int type;
        double presets[2];
        double limits[2];
        double density;
        int rows;
        double levelAlarm; // what is left in the hopper or tank (kS, L or kg)
    } products[] = {
        {"Corn 2210", CMaterial::eSeed, {78.0, 84.0}, {60.0, 100.0}, 0.0, kPlanterRows, 80.0},
        {"Starter", CMaterial::eLiquid, {93.5, 140.3}, {45.0, 190.0}, 1.2, 0, 150.0},
        {"Blend 11-52", CMaterial::eGranularFertilizer, {112.0, 168.1}, {56.0, 224.0}, 0.98, 0, 250.0},
        {"Cover mix", CMaterial::eGranularSeed, {22.4, 33.6}, {11.2, 56.0}, 0.45, 0, 50.0},
    };
    int index = 0;
    for (const auto& product : products) {
        auto* material = new ConfigItem("material");
        material->setString("name", product.name);
        material->setInt("type", product.type);
        material->setDouble("density", product.density);
        material->setDouble("rates.min_rate", product.limits[0]);
        material->setDouble("rates.max_rate", product.limits[1]);
        material->setDouble("rates.rate_inc_dec", 5.0);
        material->setDouble("rates.product_level_alarm", product.levelAlarm);
        if (product.type == CMaterial::eLiquid) {
            material->setDouble("low_flow_limit", 4.0);
            material->setDouble("high_flow_limit", 45.0);
        }
        ConfigItem* presets = material->getItem("rates.presets", true);
        for (const double rate : product.presets) {
            auto* preset = new ConfigItem("preset");
            preset->setType(ConfigItem::eFloat);
            preset->setDoubleValue(rate);
            presets->addChild(preset);
        }
        material->setInt("rates.defaultPreset", 1);
        materials->addChild(material);
        auto* channel = new ConfigItem("channel");
        channel->setInt("material", index++);
        channel->setInt("control_mode", 0);
        channel->setBool("channel_on", true);
        channel->setBool("config_complete", true);
        if (product.rows > 0)
            channel->setInt("number_of_rows", product.rows);
        // Every product goes on across the planter's width, its drive
        // switching a little after the row units (the clutches' latency).
        channel->setDouble("channel_width", kPlanterRows * kPlanterRowSpacing);
        channel->setDouble("off_delay", 0.4);
        channel->setDouble("on_delay", 0.6);
        set->getItem("channels", true)->addChild(channel);
    }
}

// The planter at work in the cab has its master module's hopper level
// sensors (seed, fertiliser and cover seed) and its shaft and vacuum fan
// speed sensors set up, as the master reports them (ScreenRigs'
// SetUpPlanterSensors).
inline void PlanterSensorsFitted()
{
    ConfigItem* root = ConfigStore::Root();
    ConfigItem* set = root ? root->getItem("VRWorkingSets", true)->getItem("workingSet", false) : nullptr;
    ConfigItem* modules = set ? set->getItem("modules", false) : nullptr;
    for (int i = 0; modules && i < modules->getChildCount(); ++i) {
        ConfigItem* module = modules->getChild(i);
        if (!module || module->getInt("type", 255) != 0)
            continue;
        module->setInt("hopper_count", kMasterHoppers);
        module->setInt("first_hopper", 1);
        module->setInt("rpm_count", kMasterRpmSensors);
        module->setInt("first_rpm", 1);
    }
}

// What a walk's test sets up again before it opens anything: the
// product-control settings (made afresh on first use) and the implement
// the display starts with as the current one.
inline void StartAfresh()
{
    ProductControlMade() = false;
    if (CPelvanApplication* app = CPelvanApplication::Instance(); app && app->GetImplementCount() > 0)
        app->SelectImplement(0);
}

// A feature of the walks' feature dictionaries: its entry, its kind
// (SelectFeature::ePoint, eLine, eArea) and the active-feature button it
// is on (1 to 4; 0 none).
struct SWalkFeature
{
    const SFeatureDictionaryEntry* entry;
    int kind;
    int button;
};

// The feature dictionaries holding these features alone, each in the
// dictionary of its kind in the order given, and each button's feature on
// it as the active-feature form's OK stores the button: the feature's name,
// id and kind.
inline void FeaturesOnTheButtons(std::initializer_list<SWalkFeature> features)
{
    ASSERT_NE(g_pPreferences, nullptr);
    CreateFeatureDictionaries();
    CFeatureDictionary* const dictionaries[] = {g_pPointDictionary, g_pLineDictionary, g_pAreaDictionary};
    for (CFeatureDictionary* dictionary : dictionaries)
        dictionary->Clear();
    struct SButton
    {
        CPreferencesEntry<std::string> CPreferences::*name;
        CPreferencesEntry<int> CPreferences::*id;
        CPreferencesEntry<int> CPreferences::*kind;
    };
    static const SButton buttons[] = {
        {&CPreferences::m_activeFeatureName1, &CPreferences::m_activeFeatureId1, &CPreferences::m_activeFeatureIType1},
        {&CPreferences::m_activeFeatureName2, &CPreferences::m_activeFeatureId2, &CPreferences::m_activeFeatureIType2},
        {&CPreferences::m_activeFeatureName3, &CPreferences::m_activeFeatureId3, &CPreferences::m_activeFeatureIType3},
        {&CPreferences::m_activeFeatureName4, &CPreferences::m_activeFeatureId4, &CPreferences::m_activeFeatureIType4},
    };
    for (const SWalkFeature& feature : features) {
        ASSERT_TRUE(feature.kind >= SelectFeature::ePoint && feature.kind <= SelectFeature::eArea);
        EXPECT_TRUE(dictionaries[feature.kind]->AppendEntry(*feature.entry)) << "the walk's feature is refused";
        if (feature.button < 1 || feature.button > 4)
            continue;
        const SButton& button = buttons[feature.button - 1];
        (g_pPreferences->*button.name).Set(feature.entry->m_name.toStdString());
        (g_pPreferences->*button.id).Set(feature.entry->m_id);
        (g_pPreferences->*button.kind).Set(feature.kind);
    }
}

// The walks' field origin, a few kilometres from their fixes: the local
// plane their guidance lines, designs and prescription grids are laid on.
constexpr double kWalkOriginLatitude = -33.86;
constexpr double kWalkOriginLongitude = 151.20;

inline LLAPoint WalkOrigin(double altitude = 0.0)
{
    return LLAPoint{kWalkOriginLatitude, kWalkOriginLongitude, altitude};
}

constexpr int kQualityCodes = 15; // the GPS quality codes 0 to 14

// A fix as long as its texts get: a position far south and west of
// Greenwich, the given height, two-digit satellites, the largest ages,
// speeds and errors the readouts format.
inline SGPSData LongFix(int quality, double altitude)
{
    SGPSData fix;
    fix.m_Position = CPosition(LLAPoint{-33.95, 151.31, altitude}, true);
    fix.m_GPSQuality = quality;
    fix.m_NumSatellites = 24;
    fix.m_HDOP = 99.9f;
    fix.m_VDOP = 99.9f;
    fix.m_CorrectionAge = 99.9;
    fix.m_Speed = 99.99;
    fix.m_Heading = 359.9 / 180.0 * M_PI;
    fix.m_HorizontalError = 99.999;
    return fix;
}

// A fix of a day's work near the field's origin: RTK fixed, 14
// satellites, a second-old correction, working speed on a heading, a
// centimetre's error.
inline SGPSData TypicalFix()
{
    SGPSData fix;
    fix.m_Position = CPosition(LLAPoint{-33.8652, 151.2064, 76.5}, true);
    fix.m_GPSQuality = 2; // RTK fixed
    fix.m_NumSatellites = 14;
    fix.m_HDOP = 0.8f;
    fix.m_VDOP = 1.2f;
    fix.m_CorrectionAge = 1.2;
    fix.m_Speed = 9.5;
    fix.m_Heading = 87.5 / 180.0 * M_PI;
    fix.m_HorizontalError = 0.021;
    return fix;
}

// How another receiver of the rig reads beside the one that gave the fix:
// its antenna so many metres north, east and up of that one's, and the
// satellites it sees fewer, the HDOP and VDOP it reads more and how much
// older its correction is (the longest readings the texts take stay so).
struct SReceiverOff
{
    double north = 0.0;
    double east = 0.0;
    double up = 0.0;
    int satellitesFewer = 0;
    float hdopMore = 0.0f;
    float vdopMore = 0.0f;
    double ageMore = 0.0;
};
inline SGPSData ReceiverOff(const SGPSData& fix, const SReceiverOff& off)
{
    SGPSData other = fix;
    if (!fix.m_Position.IsNull()) {
        const LLAPoint at = fix.m_Position.GetLLA();
        const double metresPerDegree = 111320.0;
        const double metresPerDegreeEast = metresPerDegree * std::cos(at.latitude * M_PI / 180.0);
        other.m_Position = CPosition(LLAPoint{at.latitude + off.north / metresPerDegree,
                                              at.longitude + off.east / metresPerDegreeEast, at.altitude + off.up},
                                     true);
    }
    if (other.m_NumSatellites - off.satellitesFewer >= 4)
        other.m_NumSatellites -= off.satellitesFewer;
    if (other.m_HDOP < 50.0f)
        other.m_HDOP += off.hdopMore;
    if (other.m_VDOP < 50.0f)
        other.m_VDOP += off.vdopMore;
    if (other.m_CorrectionAge < 50.0)
        other.m_CorrectionAge += off.ageMore;
    return other;
}

// The second blade's receiver beside the first: its mast 6 m to the right
// of the first's (heading east, so 6 m south), 20 cm lower on its blade, a
// satellite fewer and a tenth more HDOP, as two receivers side by side read.
inline SGPSData SecondBladeOf(const SGPSData& fix)
{
    return ReceiverOff(fix, {-6.0, 0.0, -0.2, 1, 0.1f, 0.0f, 0.0});
}

// How far behind the tractor's antenna the walks' implements work
// (metres): the drawbar of a towed planter or sprayer, its receiver's mast
// where it has one.
constexpr double kImplementBehindTheAntenna = 4.5;

// The implement's receiver behind the tractor's: its mast on the drawbar
// 4.5 m back along the heading and 60 cm lower than the cab roof, the
// implement's frame hiding two satellites, its DOPs a little worse and
// its correction from the same base heard a little later.
inline SGPSData ImplementReceiverOf(const SGPSData& fix)
{
    const double north = -kImplementBehindTheAntenna * std::cos(fix.m_Heading);
    const double east = -kImplementBehindTheAntenna * std::sin(fix.m_Heading);
    return ReceiverOff(fix, {north, east, -0.6, 2, 0.3f, 0.4f, 0.4});
}

// Where the record's implement receiver stands: on the fix itself (the
// levelling blade's receiver, the only one of its rig), on an implement
// behind the tractor whose receiver gave the fix, or nowhere: the
// navigation then places the implement on its hitch from the fix.
enum class EImplementReceiver
{
    eAtTheFix,
    eBehindTheTractor,
    eOnTheHitch,
};

// The implement as the navigation places it from the fix when no receiver
// is on it: the current implement's antenna offsets (left/right, front/back)
// from the fix along the heading, by the navigation's own towed-implement
// model on a straight run (a course it cannot use counting as north, as
// there), with the fix's readings (the fix itself without the application
// or an implement).
inline SGPSData HitchedImplementOf(const SGPSData& fix)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    const CImplement* current = app ? app->GetCurrentImplement() : nullptr;
    if (!current)
        return fix;
    const bool usable = std::isfinite(fix.m_Heading) && fix.m_Heading < kFPLNullDouble;
    CTowedImplement hitch(current->getMountType() == CImplement::eTowedMount ? 1 : 0,
                          CVector2D(static_cast<float>(current->getAntennaLeftRightOffset()),
                                    static_cast<float>(current->getAntennaFrontBackOffset())));
    hitch.SetVehiclePose(0.0, 0.0, usable ? fix.m_Heading : 0.0);
    hitch.Reset();
    hitch.Update();
    SGPSData implement = ReceiverOff(fix, {hitch.GetImplementNorth(), hitch.GetImplementEast()});
    implement.m_Heading = hitch.GetImplementHeading();
    return implement;
}

// The implement's fix of the record for the receiver it has.
inline SGPSData ImplementFixOf(const SGPSData& fix, EImplementReceiver implement)
{
    switch (implement) {
    case EImplementReceiver::eBehindTheTractor:
        return ImplementReceiverOf(fix);
    case EImplementReceiver::eOnTheHitch:
        return HitchedImplementOf(fix);
    case EImplementReceiver::eAtTheFix:
        break;
    }
    return fix;
}

// The navigation record of the fix, as every receiver's (the implement's
// where the rig has it, the second blade's beside it), on a guidance line at the cross-track error (metres,
// negative to the left) with its far end a long way ahead and the highest
// swath number.
inline std::shared_ptr<SNavDataMessage> Record(const SGPSData& fix, double crossTrack,
                                               EImplementReceiver implement = EImplementReceiver::eAtTheFix)
{
    auto record = std::make_shared<SNavDataMessage>();
    record->m_pVehicleGPSData = std::make_shared<SGPSData>(fix);
    record->m_pImplementGPSData = std::make_shared<SGPSData>(ImplementFixOf(fix, implement));
    record->m_pSecondImplementGPSData = std::make_shared<SGPSData>(SecondBladeOf(fix));
    record->m_CrossTrackError = crossTrack;
    record->m_ImplementCrossTrackError = crossTrack;
    record->m_bVehicleGuidanceActive = true;
    record->m_bImplementGuidanceActive = true;
    record->m_CurrentSwathNumber = 65535;
    record->m_CurrentSwathKind = 1;
    auto guidance = std::make_shared<FPL_GuidanceInfo>();
    guidance->LookAheadXTE = crossTrack;
    guidance->Spare0 = crossTrack;
    guidance->XTE = crossTrack;
    guidance->AntennaLookAheadXTE = crossTrack;
    guidance->AntennaXTE = crossTrack;
    guidance->Direction = 1;
    guidance->OnSwath = true;
    guidance->InsideBoundary = true;
    guidance->SegmentLength = 9999.9;
    guidance->SegmentToGo = 9999.9;
    guidance->EndDist = 9999.9;
    record->m_pNavParam = guidance;
    return record;
}

inline void PublishRecord(const SGPSData& fix, double crossTrack = -9.87)
{
    GuiHarness::PublishAndProcess(Record(fix, crossTrack), 100);
}

} // namespace ScreenSetUp

#endif
