// The run screen's panels and the home screen as the program shows them at
// 640 x 480, in metric and in imperial units: the root window is made and
// the system started as the program does it, with the plugins of one
// configuration the plugin selection allows, and the devices of the cab
// answering on its ports and bus (the binary receivers on the ports their
// setups name, the steering controllers of the tractor and the implement,
// the planter master, the boom controller, the serial rate controller and
// the blades' valve module); a GPS fix of
// every quality on a guidance line is fed in, pictured as an RTK receiver
// gives it at work, and the run screen is checked with each of its
// side and bottom tab pages (and their own pages) shown in turn, with the
// lightbar, the status panels and the run buttons (the checks of
// ScreenChecks.h). So are the information dialogs of the GPS status panels,
// the home screen with the plugins' status rows and their pictures, and the
// items of the information overlay and bar, whose texts the map draws.
#include "core/Bus/MessagingProtocol.h"
#include "core/Field/FeatureDictionary.h"
#include "core/Field/Field.h"
#include "core/Forms/DisplaySetup.h"
#include "core/Field/FieldDirectory.h"
#include "core/GUI/ConfigScreen.h"
#include "core/GUI/EngageButton.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Map/InfoOverlay.h"
#include "core/GUI/Panels/GPSStatusPanel.h"
#include "core/GUI/RootWindow.h"
#include "core/GUI/Map/MessageOverlay.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/TabPanels.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/SectionLayout.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "core/SystemConfigHost.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "core/GUI/Map/MapItem.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapTransform.h"
#include "core/GUI/Map/MapWidget.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/SystemPlugin.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"
#include "utilities/Configuration.h"
#include "utilities/UnitsConverter.h"

#include "EntryChecks.h"
#include "GuiHarness.h"
#include "PtyPeer.h"
#include "ScreenChecks.h"
#include "ScreenSetUp.h"
#include "ScreenRigs.h"
#include "TextChecks.h"
#include "UseChecks.h"
#include "ValueChecks.h"
#include "EyeChecksB.h"
#include "PtySteeringPeer.h"
#include "../core/Receiver/ScriptedKOLPPeer.h"
#include "CanHub.h"
#include "../plugins/GDControl/ValvePersona.h"
#include "../ratecontrol/DickeyJohnPersona.h"
#include "plugins/Mapping/FeatureSelectForms.h"
#include "plugins/VRControl/LegacyVRPlugin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace ScreenChecks;
using namespace ScreenSetUp;

// A plugin's binary GPS receiver and the port its receiver setup names for
// it (0 is P4, 1 is P5).
struct SReceiverOnPort
{
    const char* plugin;
    int port;
};

// The plugins of one display, besides System and Mapping (always active),
// as the plugin selection lets them be chosen together: at most two on the
// serial ports, one rate controller, no rate control beside levelling.
// The configurations with steering have the tractor's steering controller
// answering on P4; product control has its planter master on the CAN bus;
// the guidance and levelling plugins without steering have their binary
// receivers on the ports their setups name.
struct SConfiguration
{
    std::string name;
    std::vector<const char*> plugins;
    bool steering = false;
    bool productMaster = false;
    std::vector<SReceiverOnPort> receivers;
    // The name the driver gave the implement at work, where the rig keeps
    // the display's first implement (none: the rig makes its own current).
    const char* implement = nullptr;
};

const SConfiguration kConfigurations[] = {
    {"SteeringAndRemoteOutput", {"Steerline", "Yawguard", "Remote Output"}, true, false, {}, "Tine seeder"},
    {"ProductControl", {"Steerline", "Multi-Application Control"}, true, true, {}, "Planter 24 row"},
    {"ManualGuidanceBoomControlAndProductivity",
     {"Manual Guidance", "Swiftarm", "Productivity Monitoring"},
     false,
     false,
     {{"Manual Guidance", 0}}},
    {"Levelling",
     {"Gradeon", "Tandem/Dual", "Gradeon Survey/Design"},
     false,
     false,
     {{"Gradeon", 0}, {"Tandem/Dual", 1}},
     "Tandem scraper"},
    {"ImplementGuidanceAndSerialRateControl",
     {"Implement Guidance", "Serial Rate Control"},
     false,
     false,
     {{"Implement Guidance", 0}},
     "Front fold bar 48 row"},
    {"SteeringAndSerialDataInput", {"Steerline", "Serial Data Input"}, true, false, {}, "Air seeder"},
};

// The receivers' serial numbers, as their options reports carry them: one
// per port.
const char* const kReceiverSerials[2] = {"4417A02215", "4417A03561"};

// The configuration has the plugin active.
bool Has(const SConfiguration& configuration, const char* plugin)
{
    return std::any_of(configuration.plugins.begin(), configuration.plugins.end(),
                       [plugin](const char* name) { return std::strcmp(name, plugin) == 0; });
}

// What a plugin's status row reads while its device in the cab has not
// answered (or none is chosen): none of them is shown once the device is
// there.
struct SDeviceWait
{
    const char* plugin;
    const char* text;
};
const SDeviceWait kDeviceWaits[] = {
    {"Yawguard", "Connecting to Implement Steerline"},
    {"Swiftarm", "Connecting to Tillnav Swiftarm"},
    {"Serial Rate Control", "no controller selected"},
    {"Serial Rate Control", "Connecting to Dickey John"},
    {"Gradeon", "Looking for valve module"},
    {"Gradeon", "No valve module"},
    {"Gradeon", "Valve module not confirmed"},
};

// The home screen's texts of the plugins with a device in the cab: each
// receiver on its port named as it identified itself (its model and serial
// number), none still connecting, nor the steering controller or the
// planter master of a configuration that has them.
QStringList HomeReceiverFaults(const QWidget& home, const SConfiguration& configuration)
{
    QString shown;
    for (const QLabel* label : home.findChildren<QLabel*>())
        if (label->isVisibleTo(&home))
            shown += label->text() + "\n";
    QStringList faults;
    if (shown.contains(QLatin1String("Connecting to Receiver")))
        faults << "the home screen still reads \"Connecting to Receiver\"";
    // The steering controller and the planter master, where the cab has
    // them, named as connected.
    if (configuration.steering && shown.contains(QLatin1String("Connecting to Steerline")))
        faults << "the home screen still reads \"Connecting to Steerline\"";
    if (configuration.productMaster && shown.contains(QLatin1String("Connecting to Multi-Application Control")))
        faults << "the home screen still reads \"Connecting to Multi-Application Control\"";
    // The implement's steering controller, the boom controller, the serial
    // rate controller and the valve module likewise.
    for (const SDeviceWait& wait : kDeviceWaits)
        if (Has(configuration, wait.plugin) && shown.contains(QLatin1String(wait.text)))
            faults << QString::fromLatin1(wait.plugin) + ": the home screen still reads \"" + wait.text + "\"";
    // Nor a reading the devices have not given yet.
    if (shown.contains(QLatin1String("n/a"), Qt::CaseInsensitive))
        faults << "the home screen reads \"n/a\" where a device has not answered";
    const ReceiverTest::SKOLPScript script;
    const QString model = CGPSReceiver::GetModelName(script.machineId, script.productId);
    if (shown.count(model) != static_cast<int>(configuration.receivers.size()))
        faults << "the home screen names " + QString::number(shown.count(model)) + " receivers \"" + model +
                      "\" of the " + QString::number(configuration.receivers.size()) + " on the ports";
    for (const SReceiverOnPort& receiver : configuration.receivers) {
        const QString serial = QStringLiteral("Serial Number: ") + kReceiverSerials[receiver.port];
        if (!shown.contains(serial))
            faults << QString::fromLatin1(receiver.plugin) + "'s receiver on port " + QString::number(receiver.port) +
                          " is not read as \"" + serial + "\"";
    }
    return faults;
}

// A configuration in each units system (0 metric, 1 feet and inches), each
// in a program of its own as the display starts in one.
using SConfigurationInUnits = std::tuple<SConfiguration, int>;

std::string ConfigurationName(const ::testing::TestParamInfo<SConfigurationInUnits>& info)
{
    return std::get<0>(info.param).name + (std::get<1>(info.param) == 0 ? "_metric" : "_imperial");
}

// Texts a driver reads as the system fixes them, allowed here for good,
// each with the reason it stays.
const std::vector<SKnownFault> kKnownFaults = {
    // A label table's rows share its height, each overlapping the next by
    // a pixel: a cell as tall as its font's line would lie over the next
    // (the channel's info table, the row sensors' overview).
    {"ProductControl-run", "cut by its room of rows 1 to 17 (17 high, its font's line 23)",
     "the label table's rows, fixed by the table's height"},
    {"ProductControl-run", "cut by its room of rows 1 to 18 (18 high, its font's line 23)",
     "the label table's rows, fixed by the table's height"},
    {"ProductControl-run-paused", "cut by its room of rows 1 to 18 (18 high, its font's line 23)",
     "the label table's rows, fixed by the table's height"},
    // The channel's target rate, the set point the driver steps with the
    // keys beside it, is in the unit of the "App Rate" row right above it on
    // the same panel, which names it: the box holds the number alone, at the
    // size read at a glance while driving.
    {"ProductControl-run-paused", "QLabel targetValue ", "the unit named by the App Rate row above it"},
    // The map's message stands in the map's bottom rows, clear of the
    // vehicle, the pause icon and the benchmark it points the driver at;
    // with both blades' grade indicators in the lower corners no run of the
    // message's width is left between them, and it lies over them until the
    // driver taps it away (anywhere higher it would hide the vehicle).
    // So for any message there, such as the box of a port whose device has
    // not answered yet on a slow machine.
    {"Levelling-run", "is drawn over its CGDGradeIndicator", "the message's rows at the map's bottom"},
    {"Levelling-run-paused", "is drawn over its CGDGradeIndicator", "the message's rows at the map's bottom"},
    {"Levelling-run-benchmark", "is drawn over its CGDGradeIndicator", "the message's rows at the map's bottom"},
};

// The count of decimals a reading is written with (none without a point).
int DecimalsOf(const QString& text)
{
    static const QRegularExpression decimals(QStringLiteral("\\.(\\d+)"));
    const QRegularExpressionMatch match = decimals.match(text);
    return match.hasMatch() ? static_cast<int>(match.captured(1).size()) : 0;
}

// The plugins' "active" switches for the configuration, as the plugin
// selection stores them.
void Activate(const SConfiguration& configuration)
{
    ConfigItem* root = CSystem::getConfigRoot();
    CPluginManager* manager = CSystem::getPluginManager();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(manager, nullptr);
    for (CPlugin* plugin : manager->getPlugins()) {
        const QString name = plugin->name(0);
        bool active = false;
        for (const char* wanted : configuration.plugins)
            active = active || name == QLatin1String(wanted);
        root->setBool("plugins." + name.toStdString() + ".active", active);
    }
}

// A fix as an RTK receiver gives it at work, the fix the pictures show: the
// day's fix of the walk (RTK fixed, 14 satellites, HDOP 0.8, VDOP 1.2, a
// 1.2 s old correction) with the quality its GGA sentence carried.
SGPSData AtWork()
{
    SGPSData fix = TypicalFix();
    fix.m_NMEAQuality = 4; // GGA: RTK fixed
    // As the guidance grades an RTK fix.
    fix.m_QualityLevel = eGPSLevelGood;
    return fix;
}
// The vehicle's cross-track error at work, twelve centimetres left of the
// line (the walk's other records stand far off it for the longest texts).
constexpr double kWorkingCrossTrack = -0.12;

// The implement receiver of the rig, behind the tractor, and the panels reading it.
// The configuration's implement receiver: on an implement behind the
// tractor (the implement's steering controller's, the implement guidance's
// own), on the fix itself (the levelling blade's, its rig's first), or none
// (the implement on its hitch behind the tractor's receiver).
EImplementReceiver ImplementReceiverIn(const SConfiguration& configuration)
{
    if (Has(configuration, "Yawguard") || Has(configuration, "Implement Guidance"))
        return EImplementReceiver::eBehindTheTractor;
    return Has(configuration, "Gradeon") ? EImplementReceiver::eAtTheFix : EImplementReceiver::eOnTheHitch;
}
// The record of the rig's receivers of the configuration at the fix.
std::shared_ptr<SNavDataMessage> RigRecord(const SConfiguration& configuration, const SGPSData& fix,
                                           double crossTrack)
{
    return Record(fix, crossTrack, ImplementReceiverIn(configuration));
}
// The fix of the receiver the GPS status panel of the name reads, in the
// configuration's rig at the fix: the tandem's second blade beside it, the
// implement's receiver behind the tractor, the implement on its hitch, or
// the fix's own receiver.
SGPSData PanelFixOf(const QString& panelName, const SConfiguration& configuration, const SGPSData& fix)
{
    if (panelName.startsWith(QLatin1String("tandemDual")))
        return SecondBladeOf(fix);
    const bool guidancePanel = panelName == QLatin1String("gpsStatusPanel") && Has(configuration, "Implement Guidance");
    const bool implementPanel = panelName == QLatin1String("implementGPSStatusPanel") || guidancePanel;
    return implementPanel ? ImplementFixOf(fix, ImplementReceiverIn(configuration)) : fix;
}

// The GPS status panels shown on the run screen against the rig's fix they
// were last given: each reads its own receiver's age of correction as the
// units write it, and its satellites.
QStringList GPSPanelReadingFaults(const QWidget& root, const SConfiguration& configuration, const SGPSData& rigFix)
{
    QStringList faults;
    CUnitsConverter units;
    PreferenceAccess::ApplyUnitsPreference(units);
    int panels = 0;
    for (QFrame* frame : root.findChildren<QFrame*>()) {
        auto* panel = dynamic_cast<CGPSStatusPanel*>(frame);
        if (!panel || !panel->isVisibleTo(&root))
            continue;
        ++panels;
        const SGPSData fix = PanelFixOf(panel->objectName(), configuration, rigFix);
        const QString age = units.FormatDuration(fix.m_CorrectionAge, 3);
        const auto* shown = panel->findChild<QLabel*>(QStringLiteral("ageLabel"));
        if (!shown || shown->text() != age)
            faults << panel->objectName() + " reads the age of correction \"" + (shown ? shown->text() : QString()) +
                          "\" where the receiver gave " + age;
        const QString satellites = QString::number(fix.m_NumSatellites);
        const auto* count = panel->findChild<QLabel*>(QStringLiteral("satelliteCount"));
        if (!count || count->text() != satellites)
            faults << panel->objectName() + " reads " + (count ? count->text() : QString()) +
                          " satellites where the receiver saw " + satellites;
    }
    if (panels == 0)
        faults << "no GPS status panel is shown";
    return faults;
}

// A GPS information dialog's rows against the fix it was given: the
// satellites, HDOP, VDOP and age the receiver's sentences carried.
QStringList GPSDialogReadingFaults(const CGPSInfoDialog& dialog, const SGPSData& fix)
{
    CUnitsConverter units;
    PreferenceAccess::ApplyUnitsPreference(units);
    const std::pair<int, QString> rows[] = {
        {CGPSInfoDialog::eSatellites, QString::number(fix.m_NumSatellites)},
        {CGPSInfoDialog::eHDOP, QString::number(static_cast<double>(fix.m_HDOP), 'f', 1)},
        {CGPSInfoDialog::eVDOP, QString::number(static_cast<double>(fix.m_VDOP), 'f', 1)},
        {CGPSInfoDialog::eAge, units.FormatDuration(fix.m_CorrectionAge, 3)},
    };
    QStringList faults;
    for (const auto& [row, expected] : rows) {
        const QLabel* shown = dialog.ValueLabel(row);
        if (!shown || shown->text() != expected)
            faults << dialog.objectName() + "'s row " + QString::number(row) + " reads \"" +
                          (shown ? shown->text() : QString()) + "\" where the receiver gave " + expected;
    }
    // The longitude and latitude are the receiver's own: their degrees,
    // minutes, seconds and hemisphere are those of its position, each on
    // its own row (a latitude north or south, a longitude east or west).
    auto figures = [](const QString& text) {
        QString kept;
        for (const QChar c : text)
            if (c.isDigit() || c == QLatin1Char('.') || QStringLiteral("NSEW").contains(c))
                kept += c;
        return kept;
    };
    const QString position = figures(QString::fromStdString(fix.m_Position.ToDMSString()));
    for (const int row : {CGPSInfoDialog::eLongitude, CGPSInfoDialog::eLatitude}) {
        const QLabel* shown = dialog.ValueLabel(row);
        const QString read = shown ? figures(shown->text()) : QString();
        const QString hemispheres = row == CGPSInfoDialog::eLatitude ? QStringLiteral("NS") : QStringLiteral("EW");
        if (read.isEmpty() || !position.contains(read) || !hemispheres.contains(read.back()))
            faults << dialog.objectName() + "'s row " + QString::number(row) + " reads \"" +
                          (shown ? shown->text() : QString()) + "\" where the receiver stood at " +
                          QString::fromStdString(fix.m_Position.ToDMSString());
    }
    return faults;
}

// An information item's texts against the room the overlay and the bar
// give them: each must show whole, in its own font or a smaller one of the
// display's fonts.
QStringList InfoItemFaults(const CInfoItem& item, const QString& owner)
{
    QStringList faults;
    auto check = [&](const QString& text, const QFont& font, int room, const char* where) {
        QFont used = font;
        if (CInfoOverlay::FitText(text, room, used) != text)
            faults << owner + "'s item \"" + item.GetName() + "\": \"" + text + "\" is " +
                          QString::number(QFontMetrics(used).horizontalAdvance(text)) + " wide at " +
                          QString::number(used.pixelSize()) + " pixels in a room of " + QString::number(room) +
                          " (" + where + ")";
    };
    // The overlay writes from a fixed x to its panel's right edge; the bar's
    // narrowest slot is its second.
    check(item.GetName(), CInfoOverlay::CaptionFont(), -CInfoOverlay::kCaptionLeft, "overlay caption");
    check(item.GetValue(), CInfoOverlay::ValueFont(), -CInfoOverlay::kValueLeft, "overlay value");
    check(item.GetName(), CInfoOverlay::CaptionFont(), CInfoBarOverlay::CaptionRect(1).width(), "bar caption");
    check(item.GetValue(), CInfoBarOverlay::SmallValueFont(), CInfoBarOverlay::ValueRect(1).width(), "bar value");
    check(item.GetName(), CInfoOverlay::CaptionFont(), CInfoBarOverlay::LargeCaptionRect().width(),
          "bar caption shown large");
    check(item.GetValue(), CInfoBarOverlay::LargeValueFont(), CInfoBarOverlay::LargeValueRect().width(),
          "bar value shown large");
    return faults;
}

// The rate panels of the run screen ("VRate", the boom controller's or the
// serial rate controller's) with their controller answering: the rate and
// offset it gives, none read "n/a".
QStringList RatePanelFaults(const QWidget& root)
{
    QStringList faults;
    for (const QWidget* panel : root.findChildren<QWidget*>(QStringLiteral("VRate")))
        for (const QLabel* label : panel->findChildren<QLabel*>())
            if (label->isVisibleTo(panel) && label->text().contains(QLatin1String("n/a"), Qt::CaseInsensitive))
                faults << "the rate panel's " + label->objectName() + " reads \"" + label->text() + "\"";
    return faults;
}

// Every tab that raises a page shows its owner's icon.
QStringList TabFaults(const QWidget& root)
{
    QStringList faults;
    for (const CIconTabPanel* tabs : root.findChildren<CIconTabPanel*>())
        for (int i = 0; i < tabs->PageCount(); ++i) {
            const CIconTabButton* tab = tabs->Tab(i);
            const QWidget* page = tabs->Stack()->widget(i);
            if (!tab->Icon() || tab->Icon()->isNull())
                faults << tabs->objectName() + "'s tab " + QString::number(i) + " (" +
                              (page ? page->objectName() : QString()) + ") has no icon";
        }
    return faults;
}

// Every item an information slot may be set to: those of the active
// plugins, with their values in the units of the picture.
QStringList InfoDisplayFaults(const char* unitsName)
{
    const bool metric = QLatin1String(unitsName) == QLatin1String("metric");
    QStringList faults;
    for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins()) {
        if (!plugin->isActive())
            continue;
        CInfoItemList& items = plugin->infoItems();
        for (int i = 0; i < items.Count(); ++i)
            if (const CInfoItem* item = items.GetItem(i)) {
                faults << InfoItemFaults(*item, plugin->name(0));
                const QStringList foreign = ForeignUnits(item->GetValue(), metric);
                if (!foreign.isEmpty())
                    faults << plugin->name(0) + "'s item \"" + item->GetName() + "\": \"" + item->GetValue() +
                                  "\" shows units of the other system (" + foreign.join(", ") + ") in a " +
                                  unitsName + " picture";
            }
    }
    return faults;
}

// What a quantity item shows, and the units each system writes it in
// (after a number; "a" is the acre of the coverage areas and rates).
enum EQuantity { eLength, eArea, eSpeed, eVolume, eMass, eRate, eFlow, ePressure };
struct SQuantityUnits
{
    const char* metric;
    const char* imperial;
};
const SQuantityUnits kQuantityUnits[] = {
    {R"re(\d\s*(m|cm|mm|km)(?![A-Za-z/]))re", R"re(\d\s*('|"|ft|in|mi)(?![A-Za-z/]))re"},
    {R"re(\d\s*ha(?![A-Za-z/]))re", R"re(\d\s*(a|ac)(?![A-Za-z/]))re"},
    {R"re(\d\s*(kph|km/h)(?![A-Za-z/]))re", R"re(\d\s*mph(?![A-Za-z/]))re"},
    {R"re(\d\s*L(?![A-Za-z/]))re", R"re(\d\s*gal(?![A-Za-z/]))re"},
    {R"re(\d\s*kg(?![A-Za-z/]))re", R"re(\d\s*lbs?(?![A-Za-z/]))re"},
    {R"re(\d\s*L/ha(?![A-Za-z/]))re", R"re(\d\s*gal/ac?(?![A-Za-z/]))re"},
    {R"re(\d\s*L/min(?![A-Za-z/]))re", R"re(\d\s*gal/min(?![A-Za-z/]))re"},
    {R"re(\d\s*kPa(?![A-Za-z/]))re", R"re(\d\s*psi(?![A-Za-z/]))re"},
};

// The information items that show a quantity, by their plugin's name and
// their own (without the receiver's prefix). Those of an active plugin are
// made from the fixes, the field and the controllers the units test gives
// them; each shows a value there. (The items left out show none in these
// configurations: a field area needs a boundary, a feature distance a point
// feature, a swath length a swath, the serial rate items their controller.)
struct SQuantityItem
{
    const char* plugin;
    const char* item;
    EQuantity quantity;
};
const SQuantityItem kQuantityItems[] = {
    {"System", "Session Coverage Area", eArea},
    {"System", "Session Coverage Dist", eLength},
    {"System", "Event Coverage Area", eArea},
    {"System", "Event Coverage Distance", eLength},
    {"System", "Implement Width", eLength},
    {"System", "Implement L/R Offset", eLength},
    {"System", "Implement F/B Offset", eLength},
    {"Mapping", "Dist to Pause", eLength},
    {"Steerline", "Altitude", eLength},
    {"Steerline", "East", eLength},
    {"Steerline", "North", eLength},
    {"Steerline", "Up", eLength},
    {"Steerline", "H Error", eLength},
    {"Steerline", "Speed", eSpeed},
    {"Steerline", "Offline Dist", eLength},
    {"Steerline", "Nudge/Trim", eLength},
    {"Yawguard", "Altitude", eLength},
    {"Yawguard", "East", eLength},
    {"Yawguard", "North", eLength},
    {"Yawguard", "Up", eLength},
    {"Yawguard", "H Error", eLength},
    {"Yawguard", "Speed", eSpeed},
    {"Yawguard", "Offline Dist", eLength},
    {"Yawguard", "Nudge/Trim", eLength},
    {"Manual Guidance", "Altitude", eLength},
    {"Manual Guidance", "East", eLength},
    {"Manual Guidance", "North", eLength},
    {"Manual Guidance", "Up", eLength},
    {"Manual Guidance", "H Error", eLength},
    {"Manual Guidance", "Speed", eSpeed},
    {"Manual Guidance", "Offline Dist", eLength},
    {"Implement Guidance", "Altitude", eLength},
    {"Implement Guidance", "East", eLength},
    {"Implement Guidance", "North", eLength},
    {"Implement Guidance", "Up", eLength},
    {"Implement Guidance", "H Error", eLength},
    {"Implement Guidance", "Speed", eSpeed},
    {"Implement Guidance", "Offline Dist", eLength},
    {"Gradeon", "Altitude", eLength},
    {"Gradeon", "East", eLength},
    {"Gradeon", "North", eLength},
    {"Gradeon", "Up", eLength},
    {"Gradeon", "H Error", eLength},
    {"Gradeon", "Speed", eSpeed},
    {"Gradeon", "Blade Height", eLength},
    {"Gradeon", "Distance Traveled", eLength},
    {"Gradeon", "Offset", eLength},
    {"Gradeon", "Vertical Error Estimate", eLength},
    {"Tandem/Dual", "Altitude", eLength},
    {"Tandem/Dual", "East", eLength},
    {"Tandem/Dual", "North", eLength},
    {"Tandem/Dual", "Up", eLength},
    {"Tandem/Dual", "H Error", eLength},
    {"Tandem/Dual", "Speed", eSpeed},
    {"Tandem/Dual", "Blade Height", eLength},
    {"Tandem/Dual", "Distance Traveled", eLength},
    {"Tandem/Dual", "Offset", eLength},
    {"Tandem/Dual", "Vertical Error Estimate", eLength},
    {"Gradeon Survey/Design", "Blade Height", eLength},
    {"Gradeon Survey/Design", "Vertical Error Estimate", eLength},
    {"Multi-Application Control", "Control Speed", eSpeed},
    {"Multi-Application Control", "Ch2 Product Level", eVolume},
    {"Multi-Application Control", "Ch3 Product Level", eMass},
    {"Multi-Application Control", "Ch4 Product Level", eMass},
    {"Swiftarm", "Applied Rate", eRate},
    {"Swiftarm", "Total Vol Applied", eVolume},
    {"Swiftarm", "Current Flow", eFlow},
    {"Swiftarm", "Tank Level", eVolume},
    {"Swiftarm", "Pressure", ePressure},
    {"Swiftarm", "Secondary Pressure", ePressure},
};

class RunScreen : public ::testing::TestWithParam<SConfigurationInUnits>
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        PrepareAsTheProgramDoes();
        UseTheDisplaysColours();
        // The product-control settings made afresh for this test.
        ProductControlMade() = false;
        ASSERT_TRUE(GuiHarness::InstallPictures());
        ASSERT_NE(g_pPreferences, nullptr);
        // Both serial ports have a line behind them (silent), as on the
        // board: the plugins that use them open them without a box.
        std::filesystem::create_directories(Platform::Path(std::string("/dev")));
        for (const auto& [peer, device] : {std::pair<PtyPeer*, const char*>{&m_ports[0], "/dev/ttyS0"},
                                          {&m_ports[1], "/dev/ttyS1"}}) {
            ASSERT_TRUE(peer->Open());
            const std::string path = Platform::Path(std::string(device));
            std::filesystem::remove(path);
            std::filesystem::create_symlink(peer->SlavePath(), path);
        }
        // The field's origin, a few kilometres from the fixes.
        FPL_ltp_set_origin(WalkOrigin());
    }
    void TearDown() override
    {
        // A test that ended early still leaves the program stopped, and the
        // levelling plugin on its own clock.
        StopTheProgram();
        if (m_benchClockStepped)
            CGradeonPlugin::SetClockForTest(nullptr);
        GuiHarness::CloseModals();
        FPL_ltp_clear_origin();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Fail(const QStringList& faults)
    {
        for (const QString& fault : faults)
            if (!m_seen.contains(fault)) {
                m_seen.insert(fault);
                if (const SKnownFault* known = KnownFault(kKnownFaults, m_screen, fault))
                    std::printf("Allowed (%s) [%s]: %s\n", known->until, qPrintable(m_screen), qPrintable(fault));
                else
                    ADD_FAILURE() << "[" << m_screen.toStdString() << "] " << fault.toStdString();
            }
    }

    // The screens of the configuration in the units.
    void Check(const SConfiguration& configuration, int units, const char* unitsName)
    {
        SCOPED_TRACE(unitsName);
        m_seen.clear();
        m_screen = QString::fromStdString(configuration.name);
        m_checks = [layout = WithDisabledContrast(EveryCheck(units == 0))](QWidget* shown) {
            return layout(shown) << ValueFaults(shown) << OneCountFaults(shown)
                                 << MeasureWithoutUnitFaults(shown);
        };
        m_wholeCab = true;
        StartTheProgram(configuration, units);
        Walk(configuration, *m_root, unitsName);
        StopTheProgram();
    }

    // The program as it starts with the configuration's plugins, in the
    // units: the root window with its screens, the home screen, then the
    // system with its plugins, with the controllers there before it.
    void StartTheProgram(const SConfiguration& configuration, int units)
    {
        // As the display setup form switches them (the system's converter
        // follows the preference when the system starts).
        DisplaySetup::SetDisplayUnits(units);
        // A dialog still open two minutes after the start is one that
        // nothing closes (the walk keeps dialogs of its own open while it
        // checks them: on the board's emulator the GPS dialogs of a
        // levelling walk are still open a minute after the start); still
        // inside the test's own time limit, so that it is named.
        m_watchdog = std::make_unique<GuiHarness::ModalWatchdog>(ScaledTimeoutMs(120000));
        // The program's own boxes are no screens this walk judges, and on a
        // loaded machine they come where a quick start has none: a port's
        // peer found late ("No Device is connected to the port"), or the
        // pause notice shown as a box while another box is up, where the
        // walk expects it on the map.
        m_programBoxes = TapTheProgramsBoxes();
        Activate(configuration);
        // The receivers, the implement's steering controller, the serial
        // rate controller, the boom controller and the valve module answer
        // on the walk of the screens, whose home screens and panels name
        // them, and on the levelling tests of single items (see
        // PublishStandingBlade); the other tests of single items keep to the
        // fixes they publish themselves.
        if (m_wholeCab) {
            ASSERT_NO_FATAL_FAILURE(ReceiversOnTheirPorts(configuration));
        }

        // The root window's key and Run times follow a stepped clock.
        // The controllers there before the program, as in the cab.
        if (configuration.productMaster) {
            ScreenSetUp::ProductControlChannels();
            m_master = std::make_unique<ScreenRigs::CPlanterMasterOnTheBus>();
        }
        if (configuration.steering) {
            ScriptedAtWork(m_controller, "\"4417A04410\"");
            CSystem::getConfigRoot()->setInt("plugins.Steerline.gps.selected_correction_type", eCorrectionRTK);
            // The display set up for the farm's base, the network the
            // controllers' receivers are on: it writes that to each.
            CSystem::getConfigRoot()->setInt("plugins.rtk_network_id", 42);
            // The driver's nudge step of five centimetres.
            g_pPreferences->m_nudgeIncrement.Set(0.05);
            m_steering = std::make_unique<SteeringTest::CPtySteeringPeer>(m_ports[1], m_controller);
            m_steering->Start();
        }
        // The implement's own steering controller, with its receiver, on
        // the other port, the one Yawguard's setup names.
        if (m_wholeCab && Has(configuration, "Yawguard")) {
            ScriptedAtWork(m_implementController, "\"4417A04587\"");
            // Its own serial number, and the implement it steers.
            m_implementController.values["OptionsSerialNum"] = "\"4321-81\"";
            m_implementController.values["vms"] = "\"Tine seeder\"";
            CSystem::getConfigRoot()->setInt("plugins.Yawguard.gps.selected_correction_type", eCorrectionRTK);
            m_implementSteering = std::make_unique<SteeringTest::CPtySteeringPeer>(
                LineOf(CSystem::getConfigRoot()->getItem("plugins.Yawguard", true)->getInt("port", 1)),
                m_implementController);
            m_implementSteering->Start();
        }
        // The serial rate controller the driver chose, on the port the
        // plugin's setup names, with its switch on and applying its rate.
        if (m_wholeCab && Has(configuration, "Serial Rate Control")) {
            m_rateControllerBefore = g_pPreferences->m_auxController.ToQString();
            g_pPreferences->m_auxController.Set("Dickey John");
            m_rateController = std::make_unique<DickeyJohnTest::CDickeyJohnPersona>(
                LineOf(CSystem::getConfigRoot()
                           ->getItem("plugins.Serial Rate Control", true)
                           ->getInt("port", CLegacyVRPlugin::kDefaultPort)));
            m_rateController->AnswerLikeAController();
            m_rateController->switchOn = true;
            m_rateController->Start();
        }
        // The boom controller and the blades' valve module on the CAN bus
        // (the module the driver confirmed when it was fitted, its NAME
        // kept in each blade's setup).
        // The implement named as the driver named it when it was set up.
        if (configuration.implement) {
            CPelvanApplication* app = CPelvanApplication::Instance();
            ASSERT_TRUE(app && app->GetCurrentImplement());
            app->GetCurrentImplement()->setName(QString::fromLatin1(configuration.implement));
        }
        const bool boomController = m_wholeCab && Has(configuration, "Swiftarm");
        const bool valveModule = m_wholeCab && Has(configuration, "Gradeon");
        if (boomController)
            SprayerBoomCurrent();
        if (boomController || valveModule) {
            m_hub = std::make_unique<CCanHub>();
            if (boomController) {
                m_boomController = std::make_unique<ScreenRigs::CSwiftarmNode>(*m_hub);
                // The driver sprays: the master switch on the switch box is
                // on, with every boom switch.
                m_boomController->SwitchMasterOn(true);
            }
            if (valveModule) {
                m_valveModule = std::make_unique<CValvePersona>(*m_hub, 0, 0x80, CValvePersona::Settings{});
                for (const char* blade : {"Gradeon", "Tandem/Dual"})
                    if (Has(configuration, blade))
                        CSystem::getConfigRoot()
                            ->getItem("plugins." + std::string(blade), true)
                            ->setString(CGDController::kConfirmedNameKey, QString::number(CanTestName(4711, 77, 129), 16));
            }
        }
        m_now = 5000000;
        CRootWindow::SetClock([this] { return m_now; });
        m_root = std::make_unique<CRootWindow>();
        m_root->move(0, 0);
        GuiHarness::ShowFrameless(m_root.get());
        m_root->CreateWindows(CSystem::getGUISubscriber());
        StartScreensAndSystem(*CPelvanApplication::Instance(), *m_root);
        if (m_master) {
            EXPECT_TRUE(m_master->Claim()) << "the program's CAN manager did not reach the test hub";
        }
        if (m_hub) {
            const int bus = m_valveModule ? 0 : 1;
            EXPECT_TRUE(m_hub->IsListening() && m_hub->WaitForClients(bus, 1))
                << "the program's CAN manager did not reach the test hub";
            if (m_valveModule)
                m_valveModule->Claim();
            if (m_boomController) {
                m_boomController->Claim();
                // It reports as the sprayer runs, on the program's clock.
                m_boomReports = std::make_unique<QTimer>();
                QObject::connect(m_boomReports.get(), &QTimer::timeout, [this] {
                    m_boomController->Report(Platform::CanClock::NowMs());
                });
                m_boomReports->start(10);
            }
        }
        GuiHarness::ProcessEvents(200);
        m_now += 3000; // Run counts from three seconds after the start
    }

    // Each plugin's binary receiver on the port its setup names, as the
    // receiver setup stores it, answering the display as the receiver does
    // (its identification, options with its serial number, RTK corrections
    // and network id). Its NMEA output is off: the walk gives the display
    // its fixes as the guidance's records, of every quality, on its own
    // line, and the home screen reads only what the receiver says of itself.
    void ReceiversOnTheirPorts(const SConfiguration& configuration)
    {
        ConfigItem* root = CSystem::getConfigRoot();
        ASSERT_NE(root, nullptr);
        for (const SReceiverOnPort& receiver : configuration.receivers) {
            ASSERT_TRUE(receiver.port == 0 || receiver.port == 1) << receiver.plugin;
            const std::string gps = "plugins." + std::string(receiver.plugin) + ".gps.";
            root->setInt(gps + "selected_receiver_type", 0);
            root->setInt(gps + "port", receiver.port);
            root->setInt(gps + "selected_correction_type", eCorrectionRTK);
            const std::string device = GetPortDeviceName(receiver.port).toStdString();
            PtyPeer& line = LineOf(receiver.port);
            auto peer = std::make_unique<ReceiverTest::ScriptedKOLPPeer>(line);
            // An RTK receiver with the OmniSTAR services on offer besides
            // (its options report then carries its serial number).
            ReceiverTest::SKOLPScript script;
            script.serial = kReceiverSerials[receiver.port];
            script.omniByte = 0;
            script.rtkByte = 1;
            script.correctionSource = 6; // RTK
            script.streamsFixes = false;
            peer->SetScript(script);
            peer->Start(Platform::Path(device));
            m_receivers.push_back(std::move(peer));
        }
    }

    // A steering controller as the walk's cab has it (its software's date
    // and its own RTK receiver on the farm's network, as the rig scripts
    // them), its receiver of the serial number.
    static void ScriptedAtWork(SteeringTest::CScriptedSteeringController& controller, const char* receiverSerial)
    {
        ScreenRigs::CSteeringRig::Script(controller);
        controller.values["RORcvrSerialNumberString"] = receiverSerial;
    }

    // The line behind the serial port of the number (0 is P4, 1 is P5).
    PtyPeer& LineOf(int port) { return m_ports[GetPortDeviceName(port) == QLatin1String("/dev/ttyS0") ? 0 : 1]; }

    // Closed without its summary, as a removed card closes it; the system
    // stops with no field open. Nothing for a program not started.
    void StopTheProgram()
    {
        if (!m_root)
            return;
        // (The product-control plugin asks for the master switch off as
        // the field closes: the driver answers its box.)
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->inherits("CMasterSwitchDialog"))
                GuiHarness::CloseModals();
        });
        answer.start(20);
        if (GuiServices::AppState() == eFieldDefined)
            m_root->CloseField(false);
        GuiHarness::ProcessUntil([] { return GuiServices::AppState() == eNoField; }, 10000);
        CSystem::stop();
        GuiHarness::ProcessEvents(50);
        m_steering.reset();
        m_implementSteering.reset();
        m_receivers.clear();
        m_master.reset();
        m_boomReports.reset();
        m_boomController.reset();
        CGuidanceThread::SetFixes(SGPSData(), SGPSData());
        m_valveModule.reset();
        m_hub.reset();
        if (m_rateController) {
            m_rateController.reset();
            g_pPreferences->m_auxController.Set(m_rateControllerBefore);
        }
        m_root.reset();
        CRootWindow::SetClock(nullptr);
        GuiHarness::CloseModals();
        m_programBoxes.reset();
        m_watchdog.reset();
    }

    // Run, as the driver presses it, opens a field: the one the field
    // selection is answered with (product control lets a field open once
    // its master's working set is up).
    void OpenTheField(const SConfiguration& configuration, CRootWindow& root)
    {
        if (configuration.productMaster) {
            CPlugin* plugin = CSystem::getPlugin(TypeOf("Multi-Application Control"));
            ASSERT_NE(plugin, nullptr);
            ASSERT_TRUE(GuiHarness::ProcessUntil([plugin] { return plugin->isReady(); }, ScaledTimeoutMs(60000)))
                << "the product-control working set did not get ready: " << plugin->unavailableReason(0).toStdString();
        }
        const CField::FieldChooser chooser = CField::GetFieldChooser();
        CField::SetFieldChooser([](SFieldSelection& selection) {
            selection.m_chosenClient = QString::fromUtf8(kWalkFarm.client);
            selection.m_chosenFarm = QString::fromUtf8(kWalkFarm.farm);
            selection.m_chosenField = QString::fromUtf8(kWalkFarm.field);
            selection.m_chosenEvent = QString::fromUtf8(kWalkFarm.event);
            return true;
        });
        root.onRunClick();
        CField::SetFieldChooser(chooser);
        ASSERT_TRUE(GuiHarness::ProcessUntil(
            [&root] { return root.GetCurrentWindow() == root.GetRunScreen() && root.IsReady(); },
            ScaledTimeoutMs(20000)));
        GuiHarness::ProcessEvents(100);
    }

    // The program started in the units and Run pressed: the run screen up
    // with its field open.
    void StartWithTheFieldOpen(const SConfiguration& configuration, int units)
    {
        StartTheProgram(configuration, units);
        ASSERT_NO_FATAL_FAILURE(OpenTheField(configuration, *m_root));
    }

    // The levelling plugin of the name: the primary blade's, or the
    // tandem's second blade.
    static CGradeonPlugin* Levelling(const char* name = "Gradeon")
    {
        return dynamic_cast<CGradeonPlugin*>(CSystem::getPlugin(TypeOf(name)));
    }
    // The blade standing at the height, as its receiver gives it at work
    // (RTK fixed, its HDOP and age of correction) at the good level, from
    // the blade's receiver.
    static std::shared_ptr<SNavDataMessage> StandingBlade(double height, int counter = 0)
    {
        SGPSData blade = AtWork();
        const LLAPoint at = blade.m_Position.GetLLA();
        blade.m_Position = CPosition(LLAPoint{at.latitude, at.longitude, height}, true);
        blade.m_QualityLevel = 3;
        blade.m_DataSource = 2;
        blade.m_Speed = 0.0;
        blade.m_FixCounter = counter;
        return Record(blade, 0.0);
    }
    // Bench pressed on the levelling panel, the plugin's clock stepped by
    // the test from then on (TearDown gives the plugin its own again): each
    // StepTheBench is a tenth of a second more of the blade standing at the
    // field's height. Null, with a failure, when the panel has no Bench.
    QPushButton* PressBench()
    {
        CGradeonPlugin* plugin = Levelling();
        QPushButton* bench = plugin && plugin->GetControlPanel()
                                 ? plugin->GetControlPanel()->findChild<QPushButton*>("gdBenchButton")
                                 : nullptr;
        if (!bench) {
            ADD_FAILURE() << "the levelling panel has no Bench";
            return nullptr;
        }
        CGradeonPlugin::SetClockForTest([] { return s_benchClock; });
        m_benchClockStepped = true;
        bench->click();
        return bench;
    }
    void StepTheBench()
    {
        s_benchClock += 100;
        PublishStandingBlade(76.5, ++m_benchFixes, 2);
    }
    // The blade standing at the height as the display takes it in: the
    // guidance's record of it on the bus, after (in the tests of single
    // items) the fixes the blades' receivers give the guidance. The walk's
    // receivers answer with their NMEA off, and with two receivers connected
    // the guidance watches both from the field's opening and reports a
    // silent one a second and a half on as "No GPS", its record without a
    // position (once, until a receiver gives a fix again: the walk's bench
    // comes long after that).
    void PublishStandingBlade(double height, int counter, int ms)
    {
        const std::shared_ptr<SNavDataMessage> record = StandingBlade(height, counter);
        if (m_bladeReceiverGivesFixes) {
            // The front blade's receiver (of kind 2), then the second
            // blade's (kind 8).
            SGPSData fix = *record->m_pImplementGPSData;
            fix.m_DataSource = 2;
            g_Dispatcher.Publish(MakeThreadedMessage<SGPSDataMessage>(fix));
            fix = *record->m_pSecondImplementGPSData;
            fix.m_DataSource = 8;
            g_Dispatcher.Publish(MakeThreadedMessage<SGPSDataMessage>(fix));
        }
        GuiHarness::PublishAndProcess(record, ms);
    }

    // The home screen, Run, the run screen with its data and the panels'
    // dialogs, with the system started.
    void Walk(const SConfiguration& configuration, CRootWindow& root, const char* unitsName)
    {
        const QString name = QString::fromStdString(configuration.name);
        for (const char* plugin : configuration.plugins)
            EXPECT_TRUE(CSystem::isActive(TypeOf(plugin))) << plugin << " is not active";

        // The home screen with the status rows of the running plugins: it
        // reads them each time it is shown.
        // The devices on the ports and the bus have answered once their rows
        // name them and the receivers have been configured (the display
        // connects to each in a few seconds), as the driver finds the home
        // screen after starting the display.
        m_screen = name + "-home";
        root.ShowWindow(root.GetRunScreen());
        root.ShowWindow(root.GetHomeWindow());
        QWidget* home = root.GetHomeWindow();
        ASSERT_NE(home, nullptr);
        auto answered = [&] {
            for (const auto& receiver : m_receivers)
                if (!receiver->configured)
                    return false;
            return HomeReceiverFaults(*home, configuration).isEmpty();
        };
        EXPECT_TRUE(GuiHarness::ProcessUntil(answered, ScaledTimeoutMs(30000)));
        root.ShowWindow(root.GetRunScreen());
        root.ShowWindow(root.GetHomeWindow());
        GuiHarness::ProcessEvents(50);
        Fail(HomeReceiverFaults(*home, configuration));
        Fail(FaultsOnEveryPage(&root, m_checks));
        WritePicture(&root, name + "-home", unitsName);

        // Run opens a field, with the feature buttons the driver chose.
        FeaturesOnTheButtons();
        HitchTheImplement(configuration);
        ASSERT_NO_FATAL_FAILURE(OpenTheField(configuration, root));
        m_screen = name + "-run";
        // The first fix in the field, at the work: the field's plane takes
        // its origin from it (a field whose first line lies more than 500 m
        // from it asks to be opened again).
        GuiHarness::PublishAndProcess(RigRecord(configuration, AtWork(), kWorkingCrossTrack), 100);

        // The run screen with every quality of fix, at the field's height
        // and at the longest, on the guidance line.
        for (const double altitude : {76.5, -1234.567}) {
            for (int quality = 0; quality < kQualityCodes; ++quality) {
                GuiHarness::PublishAndProcess(RigRecord(configuration, LongFix(quality, altitude), -9.87), 100);
                Fail(FaultsOnEveryPage(&root, m_checks));
                Fail(InfoDisplayFaults(unitsName));
            }
        }
        Fail(TabFaults(root));
        // The A-B line the driver sets on the way to the work, as the
        // mapping toolbar sets it.
        if (VisibleKey(root, "Swaths ...")) {
            ASSERT_NO_FATAL_FAILURE(DriverSetsTheLine(root, configuration));
        }
        // Levelling: the blades at work on the field's design.
        if (CSystem::isActive(TypeOf("Gradeon"))) {
            ASSERT_NO_FATAL_FAILURE(BladesOnTheFieldsPlane());
        }
        // The picture with the fix a receiver gives at work: the GPS panels
        // read its age of correction.
        GuiHarness::PublishAndProcess(RigRecord(configuration, AtWork(), kWorkingCrossTrack), 100);
        Fail(GPSPanelReadingFaults(root, configuration, AtWork()));
        Fail(ImplementPlaceFaults(root, configuration));
        // (The map draws the line the guidance makes of it with the next
        // fixes, which come as the receiver gives them.)
        if (m_lineSet) {
            GuiHarness::ProcessUntil(
                [&] {
                    GuiHarness::PublishAndProcess(RigRecord(configuration, AtWork(), kWorkingCrossTrack), 100);
                    return GuidanceLineFaults(root).isEmpty();
                },
                ScaledTimeoutMs(5000));
            Fail(GuidanceLineFaults(root));
        }
        // The rate controller's readings have come to its panel.
        GuiHarness::ProcessUntil([&root] { return RatePanelFaults(root).isEmpty(); }, ScaledTimeoutMs(10000));
        Fail(RatePanelFaults(root));
        // The boom controller's sections spray as the driver drives on.
        if (m_boomController) {
            SprayerDrivesOn(root, configuration);
            Fail(BoomFaults(root));
        }
        if (m_boomController || m_master)
            Fail(CoverageFaults(root, false));
        WritePicture(&root, name + "-run", unitsName);
        // And each page of the run screen's tabs as the driver's tap on its
        // tab shows it (the tab highlighted with it), one picture each.
        for (CIconTabPanel* tabs : root.findChildren<CIconTabPanel*>()) {
            QStackedWidget* stack = tabs->Stack();
            if (!tabs->isVisibleTo(&root) || !stack)
                continue;
            CIconTabButton* shown = nullptr;
            for (int id = 0; id < tabs->TabCount(); ++id)
                if (CIconTabButton* tab = tabs->Tab(id); tab && tab->isChecked())
                    shown = tab;
            for (int id = 0; id < tabs->TabCount(); ++id) {
                CIconTabButton* tab = tabs->Tab(id);
                if (!tab || !tab->Icon() || !tab->isVisibleTo(&root))
                    continue;
                tab->click();
                GuiHarness::ProcessEvents(20);
                QWidget* content = stack->currentWidget();
                if (!content || content->objectName().isEmpty())
                    continue;
                EXPECT_TRUE(tab->isChecked()) << "the tab tapped for " << content->objectName().toStdString()
                                              << " is not the one highlighted";
                WritePicture(&root, name + "-run-" + content->objectName(), unitsName);
            }
            if (shown)
                shown->click();
            GuiHarness::ProcessEvents(20);
        }
        // Product control: each further page of the bottom strip (the rows'
        // bars) as its arrow shows it, then the first again.
        if (auto* bottom = configuration.productMaster ? root.findChild<CToggleTabPanel*>("keltoBottomPages") : nullptr) {
            for (int page = 1; page < bottom->PageCount(); ++page) {
                bottom->ToggleButton()->click();
                GuiHarness::ProcessEvents(20);
                EXPECT_EQ(bottom->CurrentPage(), page) << "the arrow did not show the next page";
                Fail(FaultsOnEveryPage(&root, m_checks));
                WritePicture(&root, name + "-run-keltoBottomPages-" + QString::number(page), unitsName);
            }
            bottom->SetCurrentPage(0);
            GuiHarness::ProcessEvents(20);
        }

        // The GPS status panels' information dialogs, as their buttons open
        // them, with the last fix (of an RTK float quality: every row set).
        // (The panel has no meta-object of its own: found by its C++ type.)
        QSet<QString> panelNames;
        for (QFrame* frame : root.findChildren<QFrame*>()) {
            auto* panel = dynamic_cast<CGPSStatusPanel*>(frame);
            if (!panel || !panel->isVisibleTo(&root))
                continue;
            // Each panel's picture in a file of its own.
            EXPECT_FALSE(panelNames.contains(panel->objectName()))
                << "two GPS status panels are named " << panel->objectName().toStdString();
            panelNames.insert(panel->objectName());
            CGPSInfoDialog* dialog = panel->Dialog();
            ASSERT_NE(dialog, nullptr);
            m_screen = name + "-" + panel->objectName();
            // Each panel reads its own receiver: the tandem's the second
            // blade's, the implement's the one behind the tractor.
            auto ownFix = [&](const SGPSData& fix) { return PanelFixOf(panel->objectName(), configuration, fix); };
            dialog->show();
            for (const double altitude : {76.5, -1234.567}) {
                const auto record = RigRecord(configuration, LongFix(eGPSQualityRTKFloat, altitude), -9.87);
                panel->OnGuidanceData(record.get());
                GuiHarness::ProcessEvents(20);
                Fail(FaultsOnEveryPage(dialog, m_checks));
                // In the units now chosen, however long the dialog has lived.
                CUnitsConverter units;
                PreferenceAccess::ApplyUnitsPreference(units);
                const double shown = ownFix(LongFix(eGPSQualityRTKFloat, altitude)).m_Position.GetLLA().altitude;
                EXPECT_EQ(dialog->ValueLabel(CGPSInfoDialog::eAltitude)->text(), units.FormatLength(shown, 2, true));
            }
            // Pictured with the fix of a receiver at work: its GGA's
            // satellites, HDOP and age and its GSA's VDOP as it gave them.
            const SGPSData atWork = AtWork();
            panel->OnGuidanceData(RigRecord(configuration, atWork, kWorkingCrossTrack).get());
            GuiHarness::ProcessEvents(20);
            Fail(FaultsOnEveryPage(dialog, m_checks));
            Fail(GPSDialogReadingFaults(*dialog, ownFix(atWork)));
            WritePicture(dialog, name + "-" + panel->objectName(), unitsName);
            dialog->hide();
        }

        // Levelling: the driver benches on the spot and the map shows the
        // benchmark the blade stands on.
        if (CSystem::isActive(TypeOf("Gradeon")))
            BenchAndShowTheBenchmark(root, name, unitsName);

        // The home screen with the field open, as the driver goes back to it.
        GuiHarness::PublishAndProcess(RigRecord(configuration, AtWork(), kWorkingCrossTrack), 100);
        m_screen = name + "-home-field";
        root.ShowWindow(root.GetHomeWindow());
        GuiHarness::ProcessEvents(50);
        Fail(HomeReceiverFaults(*home, configuration));
        Fail(FaultsOnEveryPage(&root, m_checks));
        WritePicture(&root, name + "-home-field", unitsName);
        // And as a dealer sees it, in administration mode.
        if (CPelvanApplication* app = CPelvanApplication::Instance()) {
            m_screen = name + "-home-admin";
            app->SetAdminMode(true);
            root.ShowWindow(root.GetRunScreen());
            root.ShowWindow(root.GetHomeWindow());
            GuiHarness::ProcessEvents(50);
            Fail(HomeReceiverFaults(*home, configuration));
            Fail(FaultsOnEveryPage(&root, m_checks));
            WritePicture(&root, name + "-home-admin", unitsName);
            app->SetAdminMode(false);
        }
        root.ShowWindow(root.GetRunScreen());
        GuiHarness::ProcessEvents(50);

        // The field's event attributes, as the home screen's button opens
        // them, with what the driver entered for the event.
        m_screen = name + "-event-attributes";
        AttributesAsTheDriverEnteredThem();
        bool attributes = false;
        GuiHarness::WhenModal(
            [&](QWidget* form) {
                attributes = true;
                GuiHarness::ProcessEvents(50);
                Fail(FaultsOnEveryPage(form, m_checks));
                WritePicture(form, name + "-event-attributes", unitsName);
                static_cast<QDialog*>(form)->reject();
            },
            "CRecordKeepingEventAttributes", ScaledTimeoutMs(20000));
        GuiServices::EditEventAttributes();
        EXPECT_TRUE(attributes) << "the event attributes did not open";

        // Paused, as the driver pauses at the line (the guidance page of
        // the mapping toolbar) and drives on to refill, and on again.
        if (QAbstractButton* pause = VisiblePause(root)) {
            m_screen = name + "-run-paused";
            GuiHarness::PublishAndProcess(RigRecord(configuration, AtWork(), kWorkingCrossTrack), 100);
            GuiHarness::Click(pause);
            GuiHarness::ProcessUntil([pause] { return Plain(pause->text()) != QLatin1String("Pause"); },
                                     ScaledTimeoutMs(5000));
            DriveOnAfterThePause(root, configuration);
            Fail(PauseIconFaults(root));
            if (m_boomController || m_master)
                Fail(CoverageFaults(root, true));
            GuiHarness::ProcessEvents(50);
            Fail(FaultsOnEveryPage(&root, m_checks));
            Fail(PagesOffTheirTabs(root));
            WritePicture(&root, name + "-run-paused", unitsName);
            GuiHarness::CloseModals();
            GuiHarness::Click(pause);
            if (m_boomController)
                m_boomController->SwitchMasterOn(true);
            if (m_master)
                m_master->LiftTheImplement(false);
            GuiHarness::ProcessEvents(50);
        }
    }

    // The field's plane design as the plane key leaves it (level, 15 cm
    // under the front blade as the fix at work puts it), and the blades'
    // fixes of that epoch as the guidance hands them to their controllers:
    // the front blade above grade, the second (20 cm lower) 5 cm under the
    // plane, within the indicator's tolerance, as each blade's grade
    // indicator then shows it.
    void BladesOnTheFieldsPlane()
    {
        SGPSData front = AtWork();
        front.m_QualityLevel = 3;
        SGPSData second = SecondBladeOf(front);
        // (Each blade's controller holds the design the field opened with.)
        for (const char* blade : {"Gradeon", "Tandem/Dual"}) {
            CGradeonPlugin* plugin = Levelling(blade);
            ASSERT_TRUE(plugin && plugin->GetController()) << blade;
            auto* plane = dynamic_cast<CPlaneSurface*>(plugin->GetController()->GetDesignSurface().get());
            ASSERT_NE(plane, nullptr) << "the field's design is not a plane";
            plane->SetPlane(0.0, 0.0, front.m_Position.GetENU().up - 0.15);
        }
        // The epoch after the guidance's last.
        front.m_FixCounter = CGuidanceThread::GetImplementGPSData().m_FixCounter + 1;
        second.m_FixCounter = CGuidanceThread::GetAuxiliaryGPSData().m_FixCounter + 1;
        CGuidanceThread::SetFixes(front, second);
        auto errorsOf = [](const char* blade) {
            CGradeonPlugin* plugin = Levelling(blade);
            return plugin && plugin->GetController() ? plugin->GetController()->GetHeightError() : kFPLNullDouble;
        };
        EXPECT_TRUE(GuiHarness::ProcessUntil(
            [&] { return errorsOf("Gradeon") < 1.0 && errorsOf("Tandem/Dual") < 1.0; }, ScaledTimeoutMs(5000)))
            << "the blades' controllers have no height error: " << errorsOf("Gradeon") << ", "
            << errorsOf("Tandem/Dual");
        // Above grade at the front (to cut), a little under it behind.
        EXPECT_GT(errorsOf("Gradeon"), 0.1);
        EXPECT_LT(errorsOf("Tandem/Dual"), 0.0);
    }

    // Bench as the levelling panel's Bench does it: the blade steady for
    // thirty seconds of the plugin's clock (stepped) at one spot; then the
    // bench's result is dismissed as the driver taps it and the run screen
    // shows the notice of the master benchmark there.
    void BenchAndShowTheBenchmark(CRootWindow& root, const QString& name, const char* unitsName)
    {
        QPushButton* bench = PressBench();
        ASSERT_NE(bench, nullptr);
        for (int tenth = 0; tenth < 320 && bench->isChecked(); ++tenth)
            StepTheBench();
        EXPECT_FALSE(bench->isChecked()) << "the bench did not end";
        IRunScreenMap* map = root.GetRunScreen()->GetMainMap();
        IMessageOverlay* message = map ? map->MessageOverlay() : nullptr;
        ASSERT_NE(message, nullptr);
        // The result on top: tapped away, the notice under it comes up. The
        // notice may reach the map before the result does, and the bench's
        // own boxes (its count, the point being set) may still come first on
        // a loaded machine: the result is waited for, then whatever box is up
        // is tapped away, as the driver would, until the notice shows (a tap
        // that reaches the boxes before the result does brings it back; on a
        // slow machine the boxes of ports whose devices have not answered yet
        // come in between too).
        auto notice = [message] {
            return message->IsShown() && message->GetHeading().startsWith("Close To Bench Mark");
        };
        auto result = [message, &notice] { return message->IsShown() && !notice(); };
        EXPECT_TRUE(GuiHarness::ProcessUntil(result, ScaledTimeoutMs(5000))) << "the bench's result did not come";
        for (int taps = 0; taps < 20 && !notice(); ++taps) {
            if (auto* item = dynamic_cast<CMapItem*>(message); item && result())
                item->clicked();
            GuiHarness::ProcessUntil(notice, ScaledTimeoutMs(5000));
        }
        EXPECT_TRUE(message->GetHeading().startsWith("Close To Bench Mark")) << message->GetHeading().toStdString();
        GuiHarness::ProcessEvents(100);
        m_screen = name + "-run-benchmark";
        Fail(FaultsOnEveryPage(&root, m_checks));
        WritePicture(&root, name + "-run-benchmark", unitsName);
    }

    // The units switched as the driver switches them: Display Setup's
    // list, then OK.
    static void SwitchOnDisplaySetup(int units)
    {
        {
            DisplaySetup form;
            form.show();
            GuiHarness::ProcessEvents(20);
            auto* list = form.findChild<QListWidget*>("displayUnits");
            ASSERT_NE(list, nullptr);
            list->setCurrentRow(units);
            form.OkButton()->click();
        }
        ASSERT_EQ(g_pPreferences->m_globalSettingsUnits.Get(), units);
    }

    // Each shown tab panel's page under its highlighted tab.
    static QStringList PagesOffTheirTabs(QWidget& root)
    {
        QStringList faults;
        for (CIconTabPanel* tabs : root.findChildren<CIconTabPanel*>()) {
            QStackedWidget* stack = tabs->Stack();
            CIconTabButton* tab = stack && tabs->isVisibleTo(&root) ? tabs->Tab(stack->currentIndex()) : nullptr;
            if (tab && !tab->isChecked())
                faults << "the page " + stack->currentWidget()->objectName() + " is not under its highlighted tab";
        }
        return faults;
    }

    // The pages holding a widget raised as the driver raises them: a tab
    // panel's page by a tap on its tab (the tab then highlighted with it),
    // any other page by its stack.
    static void RaiseItsPages(QWidget* widget, QWidget& root, bool otherPagesToo = true)
    {
        for (QWidget* up = widget->parentWidget(); up && up != &root; up = up->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(up->parentWidget())) {
                CIconTabButton* tab = nullptr;
                for (CIconTabPanel* tabs : root.findChildren<CIconTabPanel*>())
                    if (tabs->Stack() == stack)
                        tab = tabs->Tab(stack->indexOf(up));
                if (tab)
                    tab->click();
                else if (otherPagesToo)
                    stack->setCurrentWidget(up);
            }
        GuiHarness::ProcessEvents(20);
    }

    // The mapping toolbar's Pause, on its guidance page (shown for it).
    static QAbstractButton* VisiblePause(CRootWindow& root) { return VisibleKey(root, "Pause"); }
    // The run screen's key of the caption (its lines joined by a space),
    // its page shown for it.
    static QAbstractButton* VisibleKey(CRootWindow& root, const char* caption)
    {
        if (QAbstractButton* shown = ShownKey(root, caption))
            return shown;
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
            if (Plain(button->text()).replace('\n', ' ') != QLatin1String(caption))
                continue;
            // A tab's page raised by a tap on its tab, as the driver raises
            // it (the tab highlighted with it); the toolbar's own pages as
            // the plugin raises them.
            RaiseItsPages(button, root);
            if (button->isVisibleTo(&root) && button->isEnabled())
                return button;
        }
        return nullptr;
    }

    // The key on the toolbar's page shown, its tab tapped (a toolbar's
    // page is the plugin's to raise: a key of the same caption on another
    // page is not the driver's to press).
    static QAbstractButton* ShownKey(CRootWindow& root, const char* caption)
    {
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
            if (Plain(button->text()).replace('\n', ' ') != QLatin1String(caption))
                continue;
            RaiseItsPages(button, root, false);
            if (button->isVisibleTo(&root))
                return button;
        }
        return nullptr;
    }

    // A fix near the field's origin, the metres given east of the first:
    // the vehicle's receiver's and the implement's.
    static SGPSData Fix(double east)
    {
        SGPSData fix = TypicalFix();
        const LLAPoint lla = fix.m_Position.GetLLA();
        // A metre east is about 1.08e-5 degrees of longitude here.
        fix.m_Position = CPosition(LLAPoint{lla.latitude, lla.longitude + east * 1.0816e-5, lla.altitude}, true);
        fix.m_FixCounter = 1;
        return fix;
    }
    // The record of the fix as the receivers' sources give it: the
    // vehicle's, the implement's and the second implement's.
    static std::shared_ptr<SNavDataMessage> SourcedRecord(const SGPSData& fix, double crossTrack)
    {
        auto record = Record(fix, crossTrack);
        auto source = [&fix](int purpose) {
            auto copy = std::make_shared<SGPSData>(fix);
            copy->m_DataSource = purpose;
            return copy;
        };
        record->m_pVehicleGPSData = source(ePurpose_VehicleReceiver);
        record->m_pImplementGPSData = source(ePurpose_ImplementController);
        record->m_pSecondImplementGPSData = source(ePurpose_SecondImplement);
        return record;
    }

    // Every information item of the active plugins, with its owner's name.
    static std::vector<std::pair<QString, CInfoItem*>> ItemsOfTheActivePlugins()
    {
        std::vector<std::pair<QString, CInfoItem*>> found;
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins()) {
            if (!plugin->isActive())
                continue;
            CInfoItemList& items = plugin->infoItems();
            for (int i = 0; i < items.Count(); ++i)
                if (CInfoItem* item = items.GetItem(i))
                    found.emplace_back(plugin->name(0), item);
        }
        return found;
    }

    struct SQuantityShown
    {
        QString owner;
        CInfoItem* item;
        EQuantity quantity;
    };
    // The items of the table (kQuantityItems) whose plugins the
    // configuration has.
    static std::vector<SQuantityShown> QuantityItems(const SConfiguration& configuration)
    {
        std::vector<SQuantityShown> found;
        for (const auto& [owner, item] : ItemsOfTheActivePlugins())
            for (const SQuantityItem& entry : kQuantityItems)
                if (owner == QLatin1String(entry.plugin) && Unprefixed(item->GetName()) == QLatin1String(entry.item))
                    found.push_back({owner, item, entry.quantity});
        EXPECT_FALSE(found.empty()) << configuration.name;
        return found;
    }
    // A levelling or implement item's name without its receiver's prefix.
    static QString Unprefixed(const QString& name)
    {
        for (const char* prefix : {"P ", "S ", "Impl. "})
            if (name.startsWith(QLatin1String(prefix)))
                return name.mid(static_cast<int>(std::strlen(prefix)));
        return name;
    }
    // The quantity shown in the units system's units, and in none of the
    // other's.
    static bool InUnits(const SQuantityShown& shown, int units)
    {
        const bool metric = units == 0;
        const QString text = shown.item->GetValue();
        const SQuantityUnits& written = kQuantityUnits[shown.quantity];
        const QRegularExpression own(QString::fromUtf8(metric ? written.metric : written.imperial));
        return own.match(text).hasMatch() && NotInUnits(shown, metric ? 1 : 0);
    }
    // No unit of the units system (the other's, "n/a" or a word).
    static bool NotInUnits(const SQuantityShown& shown, int units)
    {
        const bool metric = units == 0;
        const QString text = shown.item->GetValue();
        const SQuantityUnits& written = kQuantityUnits[shown.quantity];
        const QRegularExpression other(QString::fromUtf8(metric ? written.metric : written.imperial));
        return !other.match(text).hasMatch() && ForeignUnits(text, !metric).isEmpty();
    }
    // The item in the units (held: it had a value before the switch), or
    // at least in none of the others.
    static void Judge(const SQuantityShown& shown, bool held, int units, const char* when)
    {
        if (held)
            EXPECT_TRUE(InUnits(shown, units)) << Describe(shown) << " " << when << " " << UnitsName(units) << " units";
        else
            EXPECT_TRUE(NotInUnits(shown, units == 0 ? 1 : 0))
                << Describe(shown) << " " << when << " " << UnitsName(units) << " units";
    }
    static std::string Describe(const SQuantityShown& shown)
    {
        return shown.owner.toStdString() + "'s \"" + shown.item->GetName().toStdString() + "\" reads \"" +
               shown.item->GetValue().toStdString() + "\"";
    }

    static void FeaturesOnTheButtons();
    static void SprayerBoomCurrent();
    static QStringList BoomFaults(const QWidget& root);
    static void SprayerDrivesOn(const QWidget& root, const SConfiguration& configuration);
    static void HitchTheImplement(const SConfiguration& configuration);
    static QStringList ImplementPlaceFaults(const CRootWindow& root, const SConfiguration& configuration);
    static void AttributesAsTheDriverEnteredThem();
    static SGPSData OnTheWay(double ahead, double right);
    void DriverSetsTheLine(CRootWindow& root, const SConfiguration& configuration);
    static const CMapView2D* RunMapDrawn(const CRootWindow& root);
    static QStringList GuidanceLineFaults(const CRootWindow& root);
    void DriveOnAfterThePause(const CRootWindow& root, const SConfiguration& configuration);
    static QStringList PauseIconFaults(const CRootWindow& root);
    static QStringList CoverageFaults(const CRootWindow& root, bool paused);
    static QStringList ImplementOffFaults(const QWidget& root);

    static int TypeOf(const char* pluginName)
    {
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins())
            if (plugin->name(0) == QLatin1String(pluginName))
                return plugin->type();
        return -1;
    }

    QSet<QString> m_seen;
    QString m_screen;
    FormChecks m_checks;
    PtyPeer m_ports[2];
    // The program started, with what runs beside it.
    std::unique_ptr<GuiHarness::ModalWatchdog> m_watchdog;
    std::unique_ptr<QTimer> m_programBoxes;
    std::unique_ptr<ScreenRigs::CPlanterMasterOnTheBus> m_master;
    SteeringTest::CScriptedSteeringController m_controller;
    std::unique_ptr<SteeringTest::CPtySteeringPeer> m_steering;
    SteeringTest::CScriptedSteeringController m_implementController;
    std::unique_ptr<SteeringTest::CPtySteeringPeer> m_implementSteering;
    std::unique_ptr<DickeyJohnTest::CDickeyJohnPersona> m_rateController;
    QString m_rateControllerBefore;
    std::unique_ptr<CCanHub> m_hub;
    std::unique_ptr<ScreenRigs::CSwiftarmNode> m_boomController;
    std::unique_ptr<QTimer> m_boomReports;
    std::unique_ptr<CValvePersona> m_valveModule;
    // Every device of the cab answering, as the walk of the screens has
    // them (see StartTheProgram).
    bool m_wholeCab = false;
    std::vector<std::unique_ptr<ReceiverTest::ScriptedKOLPPeer>> m_receivers;
    std::unique_ptr<CRootWindow> m_root;
    qint64 m_now = 5000000;
    // The levelling plugin's clock while the test steps it (from one
    // bench to the next, never back).
    static inline qint64 s_benchClock = 0;
    bool m_benchClockStepped = false;
    int m_benchFixes = 0;
    // The blades' receivers give the guidance their fixes too.
    bool m_bladeReceiverGivesFixes = false;
    // The driver has set the A-B line the vehicle works on.
    bool m_lineSet = false;
};

// The field's features and event attributes as a driver's card has them.
// The farm's point, line and area features in the card's dictionaries, as
// the active-feature form leaves the four buttons: two points, a line and
// an area, each named, so that the driver tells the buttons apart.
void RunScreen::FeaturesOnTheButtons()
{
    // Each feature with its number and its name alone.
    const auto named = [](auto feature, int id, const char* name) {
        feature.m_id = id;
        feature.m_name = QString::fromLatin1(name);
        return feature;
    };
    const SPointFeatureEntry rocks = named(SPointFeatureEntry{}, 3001, "Rocks");
    const SLineFeatureEntry fence = named(SLineFeatureEntry{}, 1001, "Fence");
    const SAreaFeatureEntry wet = named(SAreaFeatureEntry{}, 2001, "Wet area");
    const SPointFeatureEntry trough = named(SPointFeatureEntry{}, 3002, "Trough");
    ScreenSetUp::FeaturesOnTheButtons({{&rocks, SelectFeature::ePoint, 1},
                                       {&trough, SelectFeature::ePoint, 4},
                                       {&fence, SelectFeature::eLine, 2},
                                       {&wet, SelectFeature::eArea, 3}});
}

// The sprayer's boom the boom controller switches, the current implement:
// 24 m in four sections of 6 m (the most its solenoid valves may draw).
void RunScreen::SprayerBoomCurrent()
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    ASSERT_NE(app, nullptr);
    const QString name = QStringLiteral("Trailed boom sprayer");
    int index = 0;
    while (index < app->GetImplementCount() && app->GetImplement(index)->getName() != name)
        ++index;
    CImplement* boom = index < app->GetImplementCount() ? app->GetImplement(index) : app->AddImplement();
    ASSERT_NE(boom, nullptr);
    // A boom has no rows of its own: it keeps those it was made with.
    SetUpImplement(boom, name, 24.0, 0.0, boom->getRows(), 4);
    app->SelectImplement(index);
}

// The open event's attributes as the driver entered them on the form at
// the start of the day: the operator, the vehicle and the implement at work.
void RunScreen::AttributesAsTheDriverEnteredThem()
{
    CField* field = CSystem::getField();
    ASSERT_NE(field, nullptr);
    SEventInfo attributes;
    field->GetEventAttributes(attributes);
    attributes.m_operator = QStringLiteral("Driver one");
    attributes.m_Vehicle = QString::fromLatin1(ScreenRigs::CSteeringRig::kModel);
    if (CPelvanApplication* app = CPelvanApplication::Instance(); app && app->GetCurrentImplement())
        attributes.m_Implement = app->GetCurrentImplement()->getName();
    field->SetEventAttributes(attributes);
}

// ---- the sprayer at work ------------------------------------------------------
// Each boom bar shown on the run screen against the sprayer at work: lit by
// the master switch, every section of the current implement applying.
QStringList RunScreen::BoomFaults(const QWidget& root)
{
    QStringList faults;
    CPelvanApplication* app = CPelvanApplication::Instance();
    const CImplement* implement = app ? app->GetCurrentImplement() : nullptr;
    const int sections = implement ? implement->getSectionCount() : 0;
    int bars = 0;
    // (The bar has no meta-object of its own: found by its C++ type.)
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        const auto* bar = dynamic_cast<const CSectionStatusBar*>(widget);
        if (!bar || !bar->isVisibleTo(&root))
            continue;
        ++bars;
        if (!bar->IsActive())
            faults << bar->objectName() + " is shown off, as with the master switch off";
        for (int i = 0; i < sections; ++i)
            if (bar->SectionState(i) != 1)
                faults << bar->objectName() + "'s section " + QString::number(i + 1) + " is not applying (state " +
                              QString::number(bar->SectionState(i)) + ")";
    }
    if (sections == 0)
        faults << "no implement with sections is current";
    if (bars == 0)
        faults << "no boom bar is shown";
    return faults;
}

// The sprayer at work along the line at the working speed: the guidance
// hands each new fix to the rate controllers, as it does from its receiver
// (the walk's records reach the screens only), 25 m back until its boom
// sprays (at most ten seconds), then on, a metre a fix, to the day's fix,
// the boom spraying the ground behind it.
void RunScreen::SprayerDrivesOn(const QWidget& root, const SConfiguration& configuration)
{
    constexpr double kWorkStretch = 25.0;
    auto counter = AtWork().m_FixCounter;
    auto drive = [&](double ahead) {
        SGPSData fix = OnTheWay(ahead, kWorkingCrossTrack);
        fix.m_FixCounter = ++counter;
        CGuidanceThread::SetFixes(fix, SGPSData());
        GuiHarness::PublishAndProcess(RigRecord(configuration, fix, kWorkingCrossTrack), 20);
    };
    GuiHarness::ProcessUntil(
        [&] {
            drive(-kWorkStretch);
            return BoomFaults(root).isEmpty();
        },
        ScaledTimeoutMs(10000));
    for (double ahead = 1.0 - kWorkStretch; ahead <= 0.0; ahead += 1.0)
        drive(ahead);
}

// The implement on its hitch where no receiver is on it.
// The current implement of a rig whose only receiver is on the tractor, as
// the driver set it up: towed on the drawbar, its middle 4.5 m behind the
// antenna ("Implement F/B Offset" 4.5 m back), none to the side.
void RunScreen::HitchTheImplement(const SConfiguration& configuration)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    CImplement* implement = app ? app->GetCurrentImplement() : nullptr;
    if (!implement || ImplementReceiverIn(configuration) != EImplementReceiver::eOnTheHitch)
        return;
    implement->setMountType(CImplement::eTowedMount);
    implement->setAntennaFrontBackOffset(-kImplementBehindTheAntenna);
}

// Where the run map draws the implement against the tractor: behind it on
// its line (its receiver's mast or its hitch 4.5 m back), none on the
// antenna, but for the levelling blade carrying the rig's receiver.
QStringList RunScreen::ImplementPlaceFaults(const CRootWindow& root, const SConfiguration& configuration)
{
    QStringList faults;
    const CRunScreen* run = root.GetRunScreen();
    const IRunScreenMap* map = run ? run->GetMainMap() : nullptr;
    const CAbstractMap* view = map ? map->TopDownView() : nullptr;
    if (!view)
        return {QStringLiteral("no top-down map on the run screen")};
    if (ImplementReceiverIn(configuration) == EImplementReceiver::eAtTheFix)
        return faults;
    const ENUPoint vehicle = view->VehiclePosition();
    const ENUPoint implement = view->ChainPoint(0);
    const double heading = view->VehicleHeading();
    const double east = implement.east - vehicle.east;
    const double north = implement.north - vehicle.north;
    const double ahead = east * std::sin(heading) + north * std::cos(heading);
    const double right = east * std::cos(heading) - north * std::sin(heading);
    if (!(std::fabs(ahead + kImplementBehindTheAntenna) < 0.1) || !(std::fabs(right) < 0.1))
        faults << QStringLiteral("the implement is drawn %1 m ahead of the antenna and %2 m right, not %3 m behind")
                      .arg(ahead, 0, 'f', 2)
                      .arg(right, 0, 'f', 2)
                      .arg(kImplementBehindTheAntenna, 0, 'f', 1);
    return faults;
}

// ---- the steering controller's vehicle setup, from the configuration screen ----
// The configurations whose tractor has its steering controller.
std::vector<SConfiguration> SteeringConfigurations()
{
    std::vector<SConfiguration> found;
    for (const SConfiguration& configuration : kConfigurations)
        if (configuration.steering)
            found.push_back(configuration);
    return found;
}

// The program's configuration host, given its forms and installed as the
// program installs it before its root window, for as long as this lives.
class CProgramsConfigHost
{
public:
    CProgramsConfigHost() { InstallConfigHost(m_host); }
    ~CProgramsConfigHost() { ConfigHost::Install(nullptr); }
    CProgramsConfigHost(const CProgramsConfigHost&) = delete;
    CProgramsConfigHost& operator=(const CProgramsConfigHost&) = delete;
    CSystemConfigHost& Host() { return m_host; }

private:
    CSystemConfigHost m_host;
};

// The plugin's row of the configuration screen (by the name the list shows)
// tapped as the driver taps it: selected once tapped.
bool TapPluginRow(CConfigScreen& screen, const QString& name)
{
    QTreeWidget* list = screen.GetPluginList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (row->text(0) != name)
            continue;
        list->scrollToItem(row);
        GuiHarness::Click(list->viewport(), list->visualItemRect(row).center());
        GuiHarness::ProcessEvents(20);
        return row->isSelected();
    }
    ADD_FAILURE() << "the configuration screen has no row " << name.toStdString();
    return false;
}

// The vehicle controller's setup with its controller answering: the model
// the controller runs as the current selection, no wait for the controller
// in the port settings, and the steering settings shown, their keys and
// the model's Edit ready to use.
QStringList VehicleSetupFaults(const QWidget& form, const QString& model)
{
    QStringList faults;
    const auto* selection = form.findChild<QLabel*>("selectionValue");
    if (!selection || selection->text() != model)
        faults << "the current selection reads \"" + (selection ? selection->text() : QString()) +
                      "\", not the controller's model \"" + model + "\"";
    const auto* status = form.findChild<QLabel*>("connectionStatusLabel");
    if (status && !status->text().isEmpty())
        faults << "the port settings read \"" + status->text() + "\" with the controller answering";
    const auto* steering = form.findChild<QWidget*>("steeringGroup");
    if (!steering || !steering->isVisibleTo(&form))
        faults << QStringLiteral("the steering settings are hidden");
    for (const char* name : {"editButton", "settingsButton", "tapButton"}) {
        const auto* key = form.findChild<QPushButton*>(name);
        if (!key || !key->isVisibleTo(&form) || !key->isEnabled())
            faults << QString::fromLatin1(name) + " is not there to use with the controller answering";
    }
    return faults;
}

// The A-B line the driver sets and works on, and the pause the driver drives on from.
// How far the driver drives on after pausing, to refill (metres).
constexpr double kDrivenOnAfterThePause = 25.0;

// The at-work fix moved so many metres ahead along its heading (behind:
// negative), at the cross-track error from the driver's A-B line (metres,
// negative to the left): the line runs along the heading through the
// point right of the working fix by its error.
SGPSData RunScreen::OnTheWay(double ahead, double crossTrack)
{
    const SGPSData fix = AtWork();
    const double right = crossTrack - kWorkingCrossTrack;
    const double north = ahead * std::cos(fix.m_Heading) - right * std::sin(fix.m_Heading);
    const double east = ahead * std::sin(fix.m_Heading) + right * std::cos(fix.m_Heading);
    return ReceiverOff(fix, {north, east});
}

// Swaths ... as the driver taps it, a new straight line on its form, then
// Set A, 70 m on along the way to the work Set B, and Done: the line the
// vehicle then works on, 12 cm left of it.
void RunScreen::DriverSetsTheLine(CRootWindow& root, const SConfiguration& configuration)
{
    bool chosen = false;
    GuiHarness::WhenModal(
        [&chosen](QWidget* form) {
            auto* straight = form->findChild<QPushButton*>("btnStraight");
            auto* newSwath = form->findChild<QPushButton*>("btnNewSwath");
            if (!straight || !newSwath)
                return;
            GuiHarness::Click(straight);
            chosen = true;
            GuiHarness::Click(newSwath);
        },
        "CSwathSetup", ScaledTimeoutMs(10000));
    // The side pages the driver works with, to go back to after.
    std::vector<CIconTabButton*> working;
    for (CIconTabPanel* tabs : root.findChildren<CIconTabPanel*>())
        for (int id = 0; id < tabs->TabCount(); ++id)
            if (CIconTabButton* tab = tabs->Tab(id); tab && tab->isChecked() && tab->isVisibleTo(&root))
                working.push_back(tab);
    QAbstractButton* swaths = VisibleKey(root, "Swaths ...");
    ASSERT_NE(swaths, nullptr);
    GuiHarness::Click(swaths);
    ASSERT_TRUE(chosen) << "the swath form did not open on Swaths ...";
    auto drive = [&](double ahead) {
        GuiHarness::PublishAndProcess(RigRecord(configuration, OnTheWay(ahead, 0.0), 0.0), 50);
    };
    // The keys the screen shows, to name in a failure ("(off)" when greyed).
    auto shownKeys = [&root] {
        QStringList shown;
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
            if (button->isVisibleTo(&root) && !button->text().isEmpty())
                shown << Plain(button->text()) + (button->isEnabled() ? "" : " (off)");
        return shown.join(", ").toStdString();
    };
    auto tap = [&](const char* caption, const std::function<bool(QAbstractButton*)>& ready) {
        // The toolbar turns its page once the guidance has taken the last
        // key: the next key comes with it.
        QAbstractButton* key = nullptr;
        GuiHarness::ProcessUntil([&] { return (key = ShownKey(root, caption)) != nullptr; }, ScaledTimeoutMs(5000));
        ASSERT_NE(key, nullptr) << "no key \"" << caption << "\" on the run screen";
        // (The guidance takes the receiver's fixes queued before it: on a
        // loaded machine it may be some seconds behind them.)
        EXPECT_TRUE(GuiHarness::ProcessUntil([&] { return ready(key); }, ScaledTimeoutMs(20000)))
            << "\"" << caption << "\" is not ready; keys: " << shownKeys();
        GuiHarness::Click(key);
        GuiHarness::ProcessEvents(50);
    };
    auto enabled = [](QAbstractButton* key) { return key->isEnabled(); };
    drive(-95.0);
    drive(-90.0);
    ASSERT_NO_FATAL_FAILURE(tap("Set A", enabled));
    // The B key offers A+ until the vehicle is far enough from A.
    EXPECT_TRUE(GuiHarness::ProcessUntil(
        [&] {
            QAbstractButton* aPlus = ShownKey(root, "Use A+");
            return aPlus && aPlus->isEnabled();
        },
        ScaledTimeoutMs(5000)))
        << "the B key does not offer A+ once A is set";
    for (double ahead = -85.0; ahead <= -20.0; ahead += 5.0)
        drive(ahead);
    // Set B once the key offers it with the receiver's next fixes too (it
    // offers A+ until the guidance has the vehicle far enough from A), then
    // Done, the receiver giving its fixes on meanwhile. The walk drives its
    // 70 m in about a second: a guidance still behind the fixes from before
    // A can take A up after B was tapped, and the key offers A+ again with
    // B gone; the driver then taps B again once it is offered.
    bool lineDone = false;
    for (int tapped = 0; tapped < 3 && !lineDone; ++tapped) {
        int offered = 0;
        QAbstractButton* setB = nullptr;
        if (!GuiHarness::ProcessUntil(
                [&] {
                    drive(-20.0);
                    setB = ShownKey(root, "Set B");
                    offered = setB && setB->isEnabled() ? offered + 1 : 0;
                    return offered >= 3;
                },
                ScaledTimeoutMs(10000)))
            break;
        GuiHarness::Click(setB);
        GuiHarness::ProcessEvents(50);
        QAbstractButton* doneKey = nullptr;
        lineDone = GuiHarness::ProcessUntil(
            [&] {
                drive(-20.0);
                doneKey = ShownKey(root, "Done");
                return doneKey && doneKey->isEnabled();
            },
            ScaledTimeoutMs(10000));
        if (lineDone) {
            GuiHarness::Click(doneKey);
            GuiHarness::ProcessEvents(50);
        }
    }
    ASSERT_TRUE(lineDone) << "the A-B line was not done; keys: " << shownKeys();
    for (CIconTabButton* tab : working)
        if (!tab->isChecked())
            tab->click();
    // On to the work: the steering's engage key comes back five seconds
    // after a new line (red until then).
    auto engageBack = [&root] {
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
            if (auto* engage = dynamic_cast<CEngageButton*>(button);
                engage && engage->isVisibleTo(&root) && !engage->IsAvailable())
                return false;
        return true;
    };
    double ahead = -15.0;
    EXPECT_TRUE(GuiHarness::ProcessUntil(
        [&] {
            ahead = std::min(ahead + 0.25, -0.5);
            drive(ahead);
            return engageBack();
        },
        ScaledTimeoutMs(20000)))
        << "the engage key did not come back after the line";
    m_lineSet = true;
}

// The run screen's top-down map once its frame is drawn (none without it).
const CMapView2D* RunScreen::RunMapDrawn(const CRootWindow& root)
{
    const CRunScreen* run = root.GetRunScreen();
    const IRunScreenMap* map = run ? run->GetMainMap() : nullptr;
    const CMapView2D* view = map ? map->TopDownView() : nullptr;
    CMapWidget* widget = view ? view->MapWidget() : nullptr;
    if (!widget)
        return nullptr;
    widget->WaitForFrame();
    return view;
}

// The current guidance line on the run screen's top-down map where the
// driver set it: red through the points of the line ahead of the vehicle
// and behind it (its direction), and not across the vehicle's way to
// either side of it: within a pixel of where it lies, 12 cm right of the
// vehicle's antenna (half a pixel at the map's scale).
QStringList RunScreen::GuidanceLineFaults(const CRootWindow& root)
{
    const CMapView2D* view = RunMapDrawn(root);
    if (!view)
        return {QStringLiteral("no top-down map on the run screen")};
    const QImage picture = view->MapWidget()->grab().toImage();
    const CMapTransform transform = view->FrameTransform();
    const ENUPoint vehicle = view->VehiclePosition();
    const double heading = view->VehicleHeading();
    const double right = -kWorkingCrossTrack;
    // Red within a pixel of the point so far ahead and right of the vehicle.
    auto redAt = [&](double ahead, double side) {
        int x = 0;
        int y = 0;
        transform.WorldToScreen(vehicle.east + ahead * std::sin(heading) + side * std::cos(heading),
                                vehicle.north + ahead * std::cos(heading) - side * std::sin(heading), x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (picture.rect().contains(x + dx, y + dy)) {
                    const QRgb pixel = picture.pixel(x + dx, y + dy);
                    if (qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60)
                        return true;
                }
        return false;
    };
    QStringList faults;
    for (const double ahead : {-40.0, -25.0, 25.0, 40.0})
        if (!redAt(ahead, right))
            faults << QStringLiteral("the guidance line is not drawn %1 m %2 the vehicle on its way")
                          .arg(std::fabs(ahead))
                          .arg(ahead < 0.0 ? "behind" : "ahead of");
    for (const double side : {-30.0, 30.0})
        if (redAt(0.0, side))
            faults << QStringLiteral("a red line crosses the vehicle's way %1 m to its %2")
                          .arg(std::fabs(side))
                          .arg(side < 0.0 ? "left" : "right");
    return faults;
}

// On along the line from the pause, at the working error, to refill,
// the receiver giving its fixes there until the map shows the pause icon.
void RunScreen::DriveOnAfterThePause(const CRootWindow& root, const SConfiguration& configuration)
{
    // The sprayer's boom off on the way, as the driver switches it, and the
    // planter lifted: the display shows its implement off before it moves.
    if (m_boomController)
        m_boomController->SwitchMasterOn(false);
    if (m_master)
        m_master->LiftTheImplement(true);
    if (m_boomController || m_master) {
        GuiHarness::ProcessUntil([&root] { return ImplementOffFaults(root).isEmpty(); }, ScaledTimeoutMs(10000));
        Fail(ImplementOffFaults(root));
    }
    auto drive = [&](double ahead) {
        GuiHarness::PublishAndProcess(RigRecord(configuration, OnTheWay(ahead, kWorkingCrossTrack), kWorkingCrossTrack),
                                      100);
    };
    for (double ahead = 5.0; ahead < kDrivenOnAfterThePause; ahead += 5.0)
        drive(ahead);
    GuiHarness::ProcessUntil(
        [&] {
            drive(kDrivenOnAfterThePause);
            return PauseIconFaults(root).isEmpty();
        },
        ScaledTimeoutMs(5000));
}

// The pause icon where the driver paused, on the map and clear of the
// vehicle that has driven on from it.
QStringList RunScreen::PauseIconFaults(const CRootWindow& root)
{
    const CMapView2D* view = RunMapDrawn(root);
    if (!view)
        return {QStringLiteral("no top-down map on the run screen")};
    const CMapView2D::SDrawnMarks marks = view->DrawnMarks();
    const QRect pause = marks.pause.intersected(view->MapWidget()->rect());
    if (pause.isEmpty())
        return {QStringLiteral("no pause icon on the map")};
    if (pause.intersects(marks.vehicle))
        return {QStringLiteral("the pause icon lies under the vehicle")};
    return {};
}

// ---- the ground covered, as the run map draws it ------------------------------
// Whether the map's picture shows coverage (its yellow) within two pixels
// of the point (grid lines and anti-aliased edges aside).
static bool CoveredNear(const QImage& picture, int x, int y)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (picture.rect().contains(x + dx, y + dy)) {
                const QRgb pixel = picture.pixel(x + dx, y + dy);
                if (qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) < 80)
                    return true;
            }
    return false;
}

// The ground the implement covered as the top-down map draws it: at work,
// covered behind the implement (5 to 11 m back, 3 and 6 m to either side
// of its middle); paused and driven on with the implement off, nothing
// covered on the way from the pause icon to the implement (the middle half
// of it, 6 to 18 pixels to either side of it).
QStringList RunScreen::CoverageFaults(const CRootWindow& root, bool paused)
{
    const CMapView2D* view = RunMapDrawn(root);
    if (!view)
        return {QStringLiteral("no top-down map on the run screen")};
    const QImage picture = view->MapWidget()->grab().toImage();
    const CMapTransform transform = view->FrameTransform();
    const ENUPoint implement = view->ChainPoint(0);
    const double heading = view->ImplementHeading();
    int x = 0;
    int y = 0;
    QStringList faults;
    if (!paused) {
        int bare = 0;
        int samples = 0;
        for (const double behind : {5.0, 8.0, 11.0})
            for (const double side : {-6.0, -3.0, 3.0, 6.0}) {
                transform.WorldToScreen(implement.east - behind * std::sin(heading) + side * std::cos(heading),
                                        implement.north - behind * std::cos(heading) - side * std::sin(heading), x,
                                        y);
                ++samples;
                bare += CoveredNear(picture, x, y) ? 0 : 1;
            }
        if (bare > 0)
            faults << QStringLiteral("no coverage drawn behind the implement at work (%1 of %2 points bare)")
                          .arg(bare)
                          .arg(samples);
        return faults;
    }
    const QRect pause = view->DrawnMarks().pause;
    if (pause.isEmpty())
        return {QStringLiteral("no pause icon on the map")};
    transform.WorldToScreen(implement.east, implement.north, x, y);
    const QPointF from = pause.center();
    const QPointF to(x, y);
    const QPointF way = to - from;
    const double length = std::hypot(way.x(), way.y());
    if (length < 20.0)
        return {QStringLiteral("the implement is only %1 pixels on from the pause icon").arg(length)};
    const QPointF across(-way.y() / length, way.x() / length);
    int covered = 0;
    int samples = 0;
    for (double t = 0.25; t <= 0.75; t += 0.05)
        for (const double side : {-18.0, -12.0, -6.0, 6.0, 12.0, 18.0}) {
            const QPointF at = from + t * way + side * across;
            ++samples;
            covered += CoveredNear(picture, qRound(at.x()), qRound(at.y())) ? 1 : 0;
        }
    if (covered > 0)
        faults << QStringLiteral("coverage drawn on the way driven on after the pause, between the pause icon and "
                                 "the implement (%1 of %2 points)")
                      .arg(covered)
                      .arg(samples);
    return faults;
}

// The implement off as the display shows it for the way to refill: no
// section of any coverage layer on, and each boom bar shown off, none of
// its sections applying.
QStringList RunScreen::ImplementOffFaults(const QWidget& root)
{
    QStringList faults;
    if (CCoverageLoggingThread* coverage = CCoverageLoggingThread::GetInstance())
        for (int i = 0; i < coverage->GetLayerCount(); ++i) {
            const CCoverageLayer* layer = coverage->GetLayer(i);
            CSectionLayout* source = layer ? layer->GetSource() : nullptr;
            if (source && source->IsAnySectionOn())
                faults << QStringLiteral("coverage layer %1 has a section on").arg(i);
        }
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        const auto* bar = dynamic_cast<const CSectionStatusBar*>(widget);
        if (!bar || !bar->isVisibleTo(&root))
            continue;
        if (bar->IsActive())
            faults << bar->objectName() + " is shown on";
        for (int i = 0; i < CSectionStatusBar::kMaxSections; ++i)
            if (bar->SectionState(i) == 1)
                faults << bar->objectName() + "'s section " + QString::number(i + 1) + " shows applying";
    }
    return faults;
}

TEST_P(RunScreen, PanelsFitAt640x480)
{
    const int units = std::get<1>(GetParam());
    Check(std::get<0>(GetParam()), units, UnitsName(units));
}

// The units switch as the driver makes it, on Display Setup's OK, with a
// field open and the vehicle standing on the run screen: every information
// item of the configuration's plugins that shows a quantity shows it in the
// new units at once, with no new fix and no new coverage to make its text
// again; and so again after the switch back (the program's own
// SetDisplayUnits). The configuration starts in the parameter's units.
TEST_P(RunScreen, InfoItemsShowTheNewUnitsAtOnce)
{
    const SConfiguration& configuration = std::get<0>(GetParam());
    const int from = std::get<1>(GetParam());
    const int to = from == 0 ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(StartWithTheFieldOpen(configuration, from));

    // Paused, as the driver pauses at the line: the bar shows the distance
    // to the pause position.
    QAbstractButton* pause = VisiblePause(*m_root);
    ASSERT_NE(pause, nullptr);
    GuiHarness::PublishAndProcess(SourcedRecord(Fix(0.0), -0.25), 100);
    GuiHarness::Click(pause);
    ASSERT_TRUE(GuiHarness::ProcessUntil([pause] { return Plain(pause->text()) != QLatin1String("Pause"); },
                                         ScaledTimeoutMs(30000)));
    GuiHarness::CloseModals();

    // Every item shown, as if each were in a slot, so that each is made
    // from the fixes and the ticks; the vehicle some metres on from the
    // pause position.
    std::vector<std::pair<CInfoItem*, bool>> shown;
    for (const auto& [owner, item] : ItemsOfTheActivePlugins()) {
        shown.emplace_back(item, item->IsVisible());
        item->SetVisible(true);
    }
    const std::vector<SQuantityShown> quantities = QuantityItems(configuration);
    ASSERT_FALSE(quantities.empty());
    auto allIn = [&quantities](int units) {
        for (const SQuantityShown& q : quantities)
            if (!InUnits(q, units))
                return false;
        return true;
    };
    // The receiver goes on giving fixes until every item has its reading
    // (the guidance's cross-track follows the fixes, the System plugin's
    // items its refresh tick), however slowly the machine runs.
    QElapsedTimer waited;
    waited.start();
    while (!allIn(from) && waited.elapsed() < ScaledTimeoutMs(60000))
        GuiHarness::PublishAndWait(SourcedRecord(Fix(12.5), -0.25), [&] { return allIn(from); }, 100);
    for (const SQuantityShown& q : quantities)
        EXPECT_TRUE(InUnits(q, from)) << Describe(q) << " before the switch, not in " << UnitsName(from) << " units";

    // The switch on Display Setup's OK, the vehicle standing: the texts in
    // the new units when OK returns, before any fix, tick or message. (A
    // reading the program makes itself while the form opens may leave an
    // item without a value: those are judged as the others after it.)
    std::vector<bool> held;
    {
        DisplaySetup form;
        form.show();
        GuiHarness::ProcessEvents(20);
        auto* units = form.findChild<QListWidget*>("displayUnits");
        ASSERT_NE(units, nullptr);
        units->setCurrentRow(to);
        for (const SQuantityShown& q : quantities)
            held.push_back(InUnits(q, from));
        form.OkButton()->click();
    }
    ASSERT_EQ(g_pPreferences->m_globalSettingsUnits.Get(), to);
    // The session's coverage and the distance to the pause position always
    // have their values here.
    for (const char* name : {"Session Coverage Area", "Session Coverage Dist", "Dist to Pause"}) {
        bool found = false;
        for (std::size_t i = 0; i < quantities.size(); ++i)
            if (quantities[i].item->GetName() == QLatin1String(name)) {
                found = true;
                EXPECT_TRUE(held[i]) << Describe(quantities[i]) << " before the switch";
            }
        EXPECT_TRUE(found) << name;
    }
    QStringList checked;
    for (std::size_t i = 0; i < quantities.size(); ++i) {
        Judge(quantities[i], held[i], to, "at once after the switch to");
        if (held[i])
            checked << quantities[i].owner + ": " + quantities[i].item->GetName();
    }
    std::printf("The switch to %s units judged %d items at once: %s\n", UnitsName(to), static_cast<int>(checked.size()),
                qPrintable(checked.join(", ")));
    // None goes back to the old units with the events the switch brings
    // (its messages, a tick; a controller's reading may come too).
    GuiHarness::ProcessEvents(1200);
    for (std::size_t i = 0; i < quantities.size(); ++i) {
        Judge(quantities[i], false, to, "a moment after the switch to");
        held[i] = InUnits(quantities[i], to);
    }

    // Back, as the program switches them: every value shown, at once.
    DisplaySetup::SetDisplayUnits(from);
    for (std::size_t i = 0; i < quantities.size(); ++i)
        Judge(quantities[i], held[i], from, "at once after the switch back to");

    for (const auto& [item, visible] : shown)
        item->SetVisible(visible);
    GuiHarness::Click(pause);
    GuiHarness::ProcessEvents(50);
    StopTheProgram();
}

// The levelling panels' blade offsets, as the driver reads them on their
// side tab: in the new units as soon as Display Setup's OK switches them
// (no step of the blade needed), and after ▲ the stepped offset whole in
// its label (no key over it, no character cut), above zero, at the
// precision zero was shown with.
using LevellingRunScreen = RunScreen;

TEST_P(LevellingRunScreen, OffsetsShowTheNewUnitsAtOnceAndWhole)
{
    const auto& [configuration, from] = GetParam();
    const int to = from == 0 ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(StartWithTheFieldOpen(configuration, from));
    GuiHarness::PublishAndProcess(Record(AtWork(), kWorkingCrossTrack), 100);

    // Each blade's offset and its up arrow, by the panels' own names.
    struct SOffsetCase
    {
        const char* plugin;
        const char* label;
        const char* up;
    };
    const SOffsetCase cases[] = {
        {"Gradeon", "gdOffsetLabel", "gdOffsetUp"},
        {"Tandem/Dual", "gdLeftOffsetLabel", "gdLeftOffsetUp"},
        {"Tandem/Dual", "gdRightOffsetLabel", "gdRightOffsetUp"},
    };
    const QRegularExpression inFrom(QString::fromUtf8(from == 0 ? kQuantityUnits[0].metric : kQuantityUnits[0].imperial));
    const QRegularExpression inTo(QString::fromUtf8(to == 0 ? kQuantityUnits[0].metric : kQuantityUnits[0].imperial));
    for (const SOffsetCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.plugin) + " " + entry.label);
        CGradeonPlugin* plugin = Levelling(entry.plugin);
        ASSERT_NE(plugin, nullptr);
        QWidget* panel = plugin->GetControlPanel();
        ASSERT_NE(panel, nullptr);
        auto* label = panel->findChild<QLabel*>(entry.label);
        auto* up = panel->findChild<QPushButton*>(entry.up);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(up, nullptr);
        // The panel's side tab open, as the driver opens it.
        RaiseItsPages(label, *m_root);
        Fail(PagesOffTheirTabs(*m_root));
        ASSERT_TRUE(label->isVisibleTo(m_root.get()));

        const QString before = label->text();
        EXPECT_TRUE(inFrom.match(before).hasMatch()) << before.toStdString() << " before the switch";
        ASSERT_NO_FATAL_FAILURE(SwitchOnDisplaySetup(to));
        const QString zero = label->text();
        EXPECT_TRUE(inTo.match(zero).hasMatch() && ForeignUnits(zero, to == 0).isEmpty())
            << zero.toStdString() << " at once after the switch to " << UnitsName(to) << " units";
        m_screen = QString::fromStdString(configuration.name) + "-run-" + QString::fromLatin1(entry.label);
        WritePicture(m_root.get(), m_screen + "-switched", UnitsName(to));

        GuiHarness::Click(up);
        GuiHarness::ProcessEvents(20);
        const QString stepped = label->text();
        WritePicture(m_root.get(), m_screen + "-raised", UnitsName(to));
        EXPECT_TRUE(inTo.match(stepped).hasMatch() && ForeignUnits(stepped, to == 0).isEmpty())
            << stepped.toStdString() << " after the step";
        EXPECT_NE(stepped, zero) << "the step did not move the offset";
        EXPECT_FALSE(stepped.contains(QLatin1Char('-'))) << stepped.toStdString() << ": the blade went up";
        EXPECT_EQ(DecimalsOf(stepped), DecimalsOf(zero)) << "\"" << zero.toStdString() << "\" and \""
                                                           << stepped.toStdString() << "\"";
        // Whole: the text within the label, no key of the panel over it.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(stepped), label->contentsRect().width())
            << "\"" << stepped.toStdString() << "\" in " << label->width() << " pixels";
        for (QAbstractButton* key : panel->findChildren<QAbstractButton*>()) {
            if (!key->isVisibleTo(panel))
                continue;
            const QRect place(key->mapTo(panel, QPoint(0, 0)), key->size());
            EXPECT_FALSE(place.intersects(label->geometry()))
                << ScreenChecks::Describe(key).toStdString() << " lies over the offset \"" << stepped.toStdString() << "\"";
        }
        Fail(LayoutFaults(panel));
        // Back, for the next blade.
        DisplaySetup::SetDisplayUnits(from);
    }
    StopTheProgram();
}

// The levelling plugin's heights each at one precision from one reading to
// the next, as the driver watches them in a slot: the blade's altitude at
// a whole metre and a few millimetres under it, the blade offset at zero
// and one step up (the blade's receiver giving the fixes).
TEST_P(LevellingRunScreen, HeightItemsReadAtOnePrecision)
{
    const auto& [configuration, units] = GetParam();
    m_wholeCab = true;
    m_bladeReceiverGivesFixes = true;
    ASSERT_NO_FATAL_FAILURE(StartWithTheFieldOpen(configuration, units));
    CGradeonPlugin* plugin = Levelling();
    ASSERT_NE(plugin, nullptr);
    auto itemNamed = [](const char* name) -> CInfoItem* {
        for (const auto& [owner, item] : ItemsOfTheActivePlugins())
            if (owner == QLatin1String("Gradeon") && Unprefixed(item->GetName()) == QLatin1String(name))
                return item;
        return nullptr;
    };
    CInfoItem* altitude = itemNamed("Altitude");
    CInfoItem* offset = itemNamed("Offset");
    ASSERT_NE(altitude, nullptr);
    ASSERT_NE(offset, nullptr);
    altitude->SetVisible(true);
    offset->SetVisible(true);
    QPushButton* up = plugin->GetControlPanel()->findChild<QPushButton*>("gdOffsetUp");
    ASSERT_NE(up, nullptr);
    struct SReading
    {
        CInfoItem* item;
        double height;
        bool step; // ▲ before the reading
    };
    const SReading readings[][2] = {
        {{altitude, 514.0, false}, {altitude, 513.992, false}},
        {{offset, 514.0, false}, {offset, 514.0, true}},
    };
    for (const auto& pair : readings) {
        QStringList texts;
        for (const SReading& reading : pair) {
            if (reading.step)
                GuiHarness::Click(up);
            for (int fix = 0; fix < 3; ++fix)
                PublishStandingBlade(reading.height, ++m_benchFixes, 50);
            texts << reading.item->GetValue();
        }
        SCOPED_TRACE(pair[0].item->GetName().toStdString() + ": \"" + texts.join("\", \"").toStdString() + "\"");
        EXPECT_NE(texts[0], texts[1]) << "the reading did not change";
        const QRegularExpression own(QString::fromUtf8(units == 0 ? kQuantityUnits[0].metric : kQuantityUnits[0].imperial));
        for (const QString& text : texts)
            EXPECT_TRUE(own.match(text).hasMatch()) << text.toStdString();
        EXPECT_EQ(DecimalsOf(texts[0]), DecimalsOf(texts[1]));
    }
    StopTheProgram();
}

// The bench's running count as the map's message shows it while the blade
// stands, past nine seconds: laid out as the message lays out its heading
// (bold, wrapped at words, its heading as drawn) in the width it was drawn
// in and at its narrowest (beside what the map keeps clear), no line holds
// the count alone.
TEST_P(LevellingRunScreen, TheBenchCountStaysWithItsCaption)
{
    const auto& [configuration, units] = GetParam();
    m_wholeCab = true;
    m_bladeReceiverGivesFixes = true;
    ASSERT_NO_FATAL_FAILURE(StartWithTheFieldOpen(configuration, units));
    IRunScreenMap* map = m_root->GetRunScreen()->GetMainMap();
    auto* message = map ? dynamic_cast<CMessageOverlay*>(map->MessageOverlay()) : nullptr;
    ASSERT_NE(message, nullptr);
    QPushButton* bench = PressBench();
    ASSERT_NE(bench, nullptr);
    const QRegularExpression count(QStringLiteral("Count: (\\d+)"));
    QString heading;
    for (int tenth = 0; tenth < 200 && bench->isChecked(); ++tenth) {
        StepTheBench();
        const QRegularExpressionMatch shown = count.match(message->GetHeading());
        if (message->IsShown() && shown.hasMatch() && shown.captured(1).toInt() >= 10) {
            heading = message->DrawnHeading();
            break;
        }
    }
    ASSERT_FALSE(heading.isEmpty()) << "no count of ten seconds shown: \"" << message->GetHeading().toStdString()
                                    << "\"";
    GuiHarness::ProcessEvents(20);
    WritePicture(m_root.get(), QString::fromStdString(configuration.name) + "-run-bench-count", UnitsName(units));
    QFont bold(QStringLiteral("helvetica"));
    bold.setPixelSize(16);
    bold.setBold(true);
    // The heading's room: the message as last drawn (its inner part) less
    // the icon, and the narrowest message less its margins and the icon.
    ASSERT_FALSE(message->Area().isEmpty()) << "the message was not drawn";
    const int icon = 40;
    const int margins = 2 * 8;
    // A line of a number alone.
    const QRegularExpression orphan(QStringLiteral("^\\d+$"));
    for (const int room : {message->Area().width() - icon, static_cast<int>(CMessageOverlay::kLeastWidth) - margins - icon}) {
        for (const QString& paragraph : heading.split(QLatin1Char('\n'))) {
            SCOPED_TRACE(room);
            QTextLayout layout(paragraph, bold);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QStringList lines;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(room);
                lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
            for (const QString& line : lines)
                EXPECT_FALSE(orphan.match(line).hasMatch())
                    << "a number alone on a line: \"" << lines.join("\" / \"").toStdString() << "\"";
        }
    }
    bench->click();
    GuiHarness::CloseModals();
    StopTheProgram();
}

// The steering controller's vehicle setup as the driver reaches it, the
// controller answering on its port: the Config key, the steering plugin's
// row of the configuration screen and its Setup (a dealer setting the
// tractor up, in administration mode), with no field open. The form reads
// the model the controller runs, which the display did not know before it
// connected (not the implement's controller's), and is pictured.
using SteeringRunScreen = RunScreen;

TEST_P(SteeringRunScreen, TheVehicleSetupReadsTheControllersModel)
{
    const auto& [configuration, units] = GetParam();
    const char* unitsName = UnitsName(units);
    m_seen.clear();
    m_screen = QString::fromStdString(configuration.name) + "-vehicle-setup";
    m_checks = [layout = WithDisabledContrast(EveryCheck(units == 0))](QWidget* shown) {
        return layout(shown) << ValueFaults(shown) << OneCountFaults(shown) << MeasureWithoutUnitFaults(shown);
    };
    m_wholeCab = true;
    // A display new to the tractor: the model it shows comes from the
    // controller once connected.
    g_pPreferences->m_steerlineControllerVehicleModel.Set("Not Available");
    CProgramsConfigHost host;
    ASSERT_NO_FATAL_FAILURE(StartTheProgram(configuration, units));
    const int steering = TypeOf("Steerline");
    EXPECT_TRUE(GuiHarness::ProcessUntil([&] { return host.Host().IsSteeringConnected(steering); },
                                         ScaledTimeoutMs(30000)))
        << "the steering controller did not connect";

    CPelvanApplication* app = CPelvanApplication::Instance();
    ASSERT_NE(app, nullptr);
    app->SetAdminMode(true);
    GuiHarness::Key(m_root.get(), Qt::Key_F2);
    CConfigScreen* screen = m_root->GetConfigScreen();
    ASSERT_TRUE(screen && m_root->GetCurrentWindow() == screen) << "Config did not show the configuration screen";
    ASSERT_TRUE(TapPluginRow(*screen, host.Host().PageName(steering, 0)));
    ASSERT_TRUE(screen->GetSetupButton()->isEnabled()) << "Setup is not offered on the steering plugin's row";
    bool opened = false;
    GuiHarness::WhenModal(
        [&](QWidget* form) {
            opened = true;
            // Its connection check once a second: the keys ready to use.
            const QString model = QString::fromLatin1(ScreenRigs::CSteeringRig::kModel);
            GuiHarness::ProcessUntil([&] { return VehicleSetupFaults(*form, model).isEmpty(); },
                                     ScaledTimeoutMs(5000));
            Fail(FaultsOnEveryPage(form, m_checks));
            Fail(VehicleSetupFaults(*form, model));
            WritePicture(form, m_screen, unitsName);
            if (QPushButton* ok = form->findChild<QPushButton*>("okButton"))
                GuiHarness::Click(ok);
            else
                ADD_FAILURE() << "the vehicle setup has no OK";
        },
        "CVehicleSetup", ScaledTimeoutMs(20000));
    GuiHarness::Click(screen->GetSetupButton());
    EXPECT_TRUE(opened) << "Setup did not open the vehicle setup";
    app->SetAdminMode(false);
    StopTheProgram();
}

INSTANTIATE_TEST_SUITE_P(Panels, RunScreen,
                         ::testing::Combine(::testing::ValuesIn(kConfigurations), ::testing::Values(0, 1)),
                         ConfigurationName);

// The configurations with levelling.
std::vector<SConfiguration> LevellingConfigurations()
{
    std::vector<SConfiguration> found;
    for (const SConfiguration& configuration : kConfigurations)
        if (std::find(configuration.plugins.begin(), configuration.plugins.end(), std::string("Gradeon")) !=
            configuration.plugins.end())
            found.push_back(configuration);
    return found;
}

INSTANTIATE_TEST_SUITE_P(Panels, LevellingRunScreen,
                         ::testing::Combine(::testing::ValuesIn(LevellingConfigurations()), ::testing::Values(0, 1)),
                         ConfigurationName);

INSTANTIATE_TEST_SUITE_P(Panels, SteeringRunScreen,
                         ::testing::Combine(::testing::ValuesIn(SteeringConfigurations()), ::testing::Values(0, 1)),
                         ConfigurationName);

} // namespace
