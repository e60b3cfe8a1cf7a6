// The Manual and Implement Guidance plugins' GPS information items, filled
// from guidance records and receiver configuration events, and the plugins
// on the run screen: the status panel, the listeners and the status row.
#include "core/Bus/NavDataMessage.h"
#include "core/GUI/GUISubscriber.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Guidance/GPSData.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLTypes.h"
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/PluginManager/PluginServices.h"
#include "core/ControllerManager.h"
#include "utilities/Configuration.h"
#include "utilities/UnitsConverter.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace GuiHarness;

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kNA = QStringLiteral("n/a");
// The degree sign is written as its two UTF-8 bytes, so the comparison does not depend on the
// encoding the compiler assumes for the source.
const QString kDegree = QString::fromUtf8("\xc2\xb0");

// Builds a fix that is valid but unremarkable: tests start from it and change only what they
// check. Its position gives "10.000 m" for East and "20.000 m" for North. The source number
// decides which plugin accepts the fix: 1 for the vehicle's, 4 for the implement's.
SGPSData Fix(int source)
{
    SGPSData fix;
    fix.m_DataSource = source;
    fix.m_Position.SetENU(10.0, 20.0, 1.0);
    return fix;
}

// Fills only the two cross-track fields and leaves the rest of the block zero. The vehicle's
// plugin takes LookAheadXTE and the implement's takes Spare0, so a test can give each a different
// value and see which one was read.
std::shared_ptr<FPL_GuidanceInfo> Nav(double vehicle, double implement)
{
    auto nav = std::make_shared<FPL_GuidanceInfo>();
    *nav = FPL_GuidanceInfo{};
    nav->LookAheadXTE = vehicle;
    nav->Spare0 = implement;
    return nav;
}

// Passing null leaves that slot of the record unset. The fixes are copied into storage the record
// owns, so callers may pass locals, while the navigation block is shared rather than copied.
// Callers that hand on .get() rely on the temporary record living until the end of the full
// expression.
std::shared_ptr<SNavDataMessage> Record(const SGPSData* vehicle, const SGPSData* implement,
                                        std::shared_ptr<FPL_GuidanceInfo> nav)
{
    auto record = std::make_shared<SNavDataMessage>();
    if (vehicle)
        record->m_pVehicleGPSData = std::make_shared<SGPSData>(*vehicle);
    if (implement)
        record->m_pImplementGPSData = std::make_shared<SGPSData>(*implement);
    record->m_pNavParam = std::move(nav);
    return record;
}

// Drives both plugins by calling their handlers directly, without start(), a run screen or the
// bus, so each result is there as soon as the call returns. The plugins are declared last and so
// are destroyed first, while the preferences and the temporary root still exist.
class ManualGuidanceItemsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The origin is set through a free function and outlives the fixture, so it has to be in
        // place before a test builds a position, and TearDown clears it again.
        FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
        PreferenceAccess::SetUnitsConverter(&metric);
        // A plugin skips items that are not visible, so without this loop the value checks would
        // meet empty texts.
        for (ManualGuidancePlugin* plugin : {&vehicle, &implement})
            for (int i = 0; i < ManualGuidancePlugin::eItemCount; ++i)
                plugin->infoItems().GetItem(i)->SetVisible(true);
    }
    void TearDown() override
    {
        // PreferenceAccess holds only a pointer to this fixture's converter. It is withdrawn here,
        // before the member it points to is destroyed.
        PreferenceAccess::SetUnitsConverter(nullptr);
        FPL_ltp_clear_origin();
        GuiTest::TearDown();
    }
    // The item number is one of the plugin's own enumerators. The text stays empty until a record
    // or event first fills the item, and tests use that to tell "never computed" from "n/a".
    QString Value(ManualGuidancePlugin& plugin, int item) const
    {
        return plugin.infoItems().GetItem(item)->GetValue();
    }

    TempRoot root;
    CPreferences preferences;
    CUnitsConverter metric{0};
    // The constructor takes the plugin type, which is not the same number as its kind: type 2 has
    // kind 1, while type 4 has kind 4.
    ManualGuidancePlugin vehicle{2};
    ManualGuidancePlugin implement{4};
};

TEST_F(ManualGuidanceItemsTest, IdentityAndItemsInListOrder)
{
    // The position in this array is the item's index in the list, so adding, removing or moving an
    // item means the same change here.
    const char* const captions[] = {"Altitude", "CMR Percent", "Correction Age", "Correction Type", "East",
                                    "GPS Status", "HDOP", "Heading", "H Error", "Latitude", "Longitude",
                                    "Network ID", "North", "Satellites", "Speed", "Up", "Offline Dist"};
    struct Row { ManualGuidancePlugin* plugin; int type; int kind; const char* name; bool vehicleSetup; };
    const Row rows[] = {{&vehicle, 2, 1, "Manual Guidance", true}, {&implement, 4, 4, "Implement Guidance", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.plugin->type(), row.type);
        EXPECT_EQ(row.plugin->kind(), row.kind);
        EXPECT_EQ(row.plugin->name(0), row.name);
        // Page 0 belongs to the plugin itself and page 1 to its receiver. That is why name, setup
        // and diagnostics are each asked twice, and why both plugins give the same answers for
        // page 1.
        EXPECT_EQ(row.plugin->name(1), "GPS Receiver");
        EXPECT_EQ(row.plugin->hasSetup(0), row.vehicleSetup);
        EXPECT_TRUE(row.plugin->hasSetup(1));
        EXPECT_FALSE(row.plugin->hasDiagnostics(0));
        EXPECT_TRUE(row.plugin->hasDiagnostics(1));
        EXPECT_FALSE(row.plugin->hiddenFromSelection());
        // A fatal check, because the loop below runs to the list's own count and would read past
        // the end of captions if the list were longer.
        ASSERT_EQ(row.plugin->infoItems().Count(), static_cast<int>(std::size(captions)));
        for (int i = 0; i < row.plugin->infoItems().Count(); ++i)
            EXPECT_EQ(row.plugin->infoItems().GetItem(i)->GetName(), captions[i]) << i;
    }
}

TEST_F(ManualGuidanceItemsTest, FixItemsAndTheirLimits)
{
    struct Case
    {
        const char* what;
        // Applied to a new Fix(1) in each pass, so a case differs from a good fix in one respect
        // only.
        std::function<void(SGPSData&)> change;
        int item;
        QString expected; // empty: any text but "n/a"
    };
    // The plane's limit is exclusive and works on the magnitude: 99999.99 still gives a text,
    // while 100000.0 and -100000.0 give "n/a". For the CMR percentage only 255 is shown to mean no
    // value, as 254 still gives a text. The speed's number passes through unscaled, 12.345
    // becoming "12.35 kph" with two decimals, while Up has three.
    const Case cases[] = {
        {"east inside the plane", [](SGPSData& f) { f.m_Position.SetENU(99999.99, 0.0, 0.0); }, ManualGuidancePlugin::eEast, {}},
        {"east at the plane's edge", [](SGPSData& f) { f.m_Position.SetENU(100000.0, 0.0, 0.0); }, ManualGuidancePlugin::eEast, kNA},
        {"north beyond the edge", [](SGPSData& f) { f.m_Position.SetENU(0.0, -100000.0, 0.0); }, ManualGuidancePlugin::eNorth, kNA},
        {"up", [](SGPSData& f) { f.m_Position.SetENU(0.0, 0.0, 2.5); }, ManualGuidancePlugin::eUp, "2.500 m"},
        {"no position: altitude", [](SGPSData& f) { f.m_Position.Clear(); }, ManualGuidancePlugin::eAltitude, kNA},
        {"no position: latitude", [](SGPSData& f) { f.m_Position.Clear(); }, ManualGuidancePlugin::eLatitude, kNA},
        {"CMR percent 255", [](SGPSData& f) { f.m_Percentage = 255; }, ManualGuidancePlugin::eCMRPercent, kNA},
        {"CMR percent 254", [](SGPSData& f) { f.m_Percentage = 254; }, ManualGuidancePlugin::eCMRPercent, {}},
        {"no correction age", [](SGPSData& f) { f.m_CorrectionAge = kFPLNullDouble; }, ManualGuidancePlugin::eCorrectionAge, kNA},
        {"no heading", [](SGPSData& f) { f.m_Heading = kFPLNullDouble; }, ManualGuidancePlugin::eHeading, kNA},
        {"no speed", [](SGPSData& f) { f.m_Speed = kFPLNullDouble; }, ManualGuidancePlugin::eSpeed, kNA},
        {"speed", [](SGPSData& f) { f.m_Speed = 12.345; }, ManualGuidancePlugin::eSpeed, "12.35 kph"},
        {"no accuracy", [](SGPSData& f) { f.m_HorizontalError = kFPLNullDouble; }, ManualGuidancePlugin::eHError, kNA},
        {"HDOP", [](SGPSData& f) { f.m_HDOP = 1.3f; }, ManualGuidancePlugin::eHDOP, "1.3"},
        {"satellites", [](SGPSData& f) { f.m_NumSatellites = 11; }, ManualGuidancePlugin::eSatellites, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SGPSData fix = Fix(1);
        c.change(fix);
        // The same plugin serves all cases, so an "n/a" may have to replace the text of the case
        // before. East, for example, holds a distance after the first case and must lose it in the
        // second.
        vehicle.OnGuidanceData(Record(&fix, nullptr, Nav(0.0, 0.0)).get());
        const QString value = Value(vehicle, c.item);
        if (c.expected.isEmpty()) {
            // Both checks are needed: an item that was never filled has an empty text, which also
            // differs from "n/a".
            EXPECT_FALSE(value.isEmpty());
            EXPECT_NE(value, kNA);
        } else {
            EXPECT_EQ(value, c.expected);
        }
    }
}

TEST_F(ManualGuidanceItemsTest, LatitudeAndLongitudeComeFromTheDegreesText)
{
    SGPSData fix = Fix(1);
    // Seven minutes: the degrees text pads them with a blank, which goes.
    fix.m_Position.SetLLA(-33.125, 151.25, 40.0, true);
    // No navigation block is passed, so this also shows that the position items are filled without
    // one.
    vehicle.OnGuidanceData(Record(&fix, nullptr, nullptr).get());
    const QString latitude = Value(vehicle, ManualGuidancePlugin::eLatitude);
    const QString longitude = Value(vehicle, ManualGuidancePlugin::eLongitude);
    // The fraction of 33.125 degrees is 0.125 * 60 = 7.5 minutes, hence 7'30.00", and the negative
    // sign turns into S. The longitude's 0.25 degrees makes exactly 15 minutes, and its positive
    // sign gives E.
    EXPECT_TRUE(latitude.contains("33" + kDegree + "7'30.00\"S")) << latitude.toStdString();
    EXPECT_TRUE(longitude.contains("151" + kDegree + "15'0.00\"E")) << longitude.toStdString();
    EXPECT_FALSE(latitude.contains(',')) << latitude.toStdString();
    EXPECT_FALSE(longitude.contains(',') || longitude.contains('m')) << longitude.toStdString();
}

TEST_F(ManualGuidanceItemsTest, OfflineDistanceAndItsArrow)
{
    struct Case
    {
        double crossTrack;
        int correctionMode;
        QString expected;
    };
    // Mode 0 shows ">" for a positive distance and "<" for a negative one, and mode 1 swaps them.
    // The arrow replaces the sign, so 2.5 and -2.5 differ only in the arrow. Below a magnitude of
    // 0.001 there is no arrow and the sign stays, as in "-0.00 m". The upper limit is exclusive:
    // -99998.0 is shown, but 99999.0 and -99999.0 give "n/a".
    const Case cases[] = {
        {-0.0009, 0, "-0.00 m"}, {0.0009, 1, "0.00 m"},   {-0.0010, 0, "< 0.00 m"}, {-0.0010, 1, "> 0.00 m"},
        {2.5, 0, "> 2.50 m"},    {2.5, 1, "< 2.50 m"},    {-99998.0, 0, "< 99998.00 m"},
        {99999.0, 0, kNA},       {-99999.0, 1, kNA},      {kFPLNullDouble, 0, kNA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.crossTrack << " mode " << c.correctionMode);
        preferences.m_correctionMode.Set(c.correctionMode);
        // The plugin keeps the arrow's sense itself and takes it from the preference on setting
        // change 1, so the preference must be set before this call.
        vehicle.OnSettingChange(1);
        implement.OnSettingChange(1);
        EXPECT_EQ(vehicle.arrowTowardsLine(), c.correctionMode == 0);
        // The vehicle's plugin reads the first cross-track value, the
        // implement's the second.
        vehicle.OnGuidanceData(Record(nullptr, nullptr, Nav(c.crossTrack, 7.0)).get());
        // The 7.0 sits in the field this plugin must not read. If the two were mixed up, mode 0
        // would show "> 7.00 m" in place of the expected text.
        implement.OnGuidanceData(Record(nullptr, nullptr, Nav(7.0, c.crossTrack)).get());
        EXPECT_EQ(Value(vehicle, ManualGuidancePlugin::eOfflineDist), c.expected);
        EXPECT_EQ(Value(implement, ManualGuidancePlugin::eOfflineDist), c.expected);
    }
    // A setting change of another kind leaves the arrow's sense.
    ASSERT_TRUE(vehicle.arrowTowardsLine());
    // The last case ran in mode 0, so the preference now disagrees with what the plugin holds. Had
    // change 4 caused a reload, the check below would see false.
    preferences.m_correctionMode.Set(1);
    vehicle.OnSettingChange(4);
    EXPECT_TRUE(vehicle.arrowTowardsLine());
}

TEST_F(ManualGuidanceItemsTest, EachPluginTakesOnlyItsOwnReceiversFix)
{
    // Source 4 marks the fix as the implement's, and its position differs from the one Fix()
    // gives, so "5.000 m" can come from this fix only.
    const SGPSData implementFix = [] {
        SGPSData f = Fix(4);
        f.m_Position.SetENU(5.0, 6.0, 0.0);
        return f;
    }();
    // The vehicle's record slot holding a fix of the implement's receiver.
    vehicle.OnGuidanceData(Record(&implementFix, &implementFix, Nav(1.5, 0.0)).get());
    // The fix is refused because of its source, although it lies in the vehicle's slot. The
    // navigation part of the same record is judged separately, so the distance is still filled.
    EXPECT_TRUE(Value(vehicle, ManualGuidancePlugin::eEast).isEmpty());
    EXPECT_EQ(Value(vehicle, ManualGuidancePlugin::eOfflineDist), "> 1.50 m");

    implement.OnGuidanceData(Record(nullptr, &implementFix, Nav(0.0, -3.0)).get());
    EXPECT_EQ(Value(implement, ManualGuidancePlugin::eEast), "5.000 m");
    EXPECT_EQ(Value(implement, ManualGuidancePlugin::eOfflineDist), "< 3.00 m");

    // Without navigation the distance stays as it was.
    implement.OnGuidanceData(Record(nullptr, &implementFix, nullptr).get());
    EXPECT_EQ(Value(implement, ManualGuidancePlugin::eOfflineDist), "< 3.00 m");
}

TEST_F(ManualGuidanceItemsTest, NetworkIdFromReceiverConfiguration)
{
    struct Case
    {
        int purpose;
        int correction;
        int id;
        QString expected; // the item afterwards
    };
    // Ids from 1 to 250 are shown, while 0, 251 and negative ones give "n/a". The order of the
    // rows counts, because the plugin is shared: the two rows that leave the item alone follow one
    // that set it to "n/a", so their expected text is left over from before.
    const Case cases[] = {
        {1, 8, 250, "250"}, {1, 8, 251, kNA}, {1, 8, 1, "1"}, {1, 8, 0, kNA},
        {1, 8, -2, kNA},    {4, 8, 17, kNA},  // another receiver's: the item stays
        {1, 4, 33, kNA},    // not RTK: the item stays
        {1, 8, 33, "33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.purpose << "/" << c.correction << "/" << c.id);
        SGPSConfigurationInfo info;
        info.m_Purpose = c.purpose;
        info.m_SelectedCorrectionType = static_cast<std::uint8_t>(c.correction);
        info.m_RTKNetworkID = c.id;
        auto message = std::make_shared<SGPSConfigurationInfoMessage>(0, info);
        vehicle.OnGPSEvent(SGPSEvent(0, message));
        // The stored id follows the message in every row, even where the item does not. After the
        // row for purpose 4 it is 17 while the item still reads "n/a".
        EXPECT_EQ(vehicle.rtkNetworkId(), c.id);
        EXPECT_EQ(Value(vehicle, ManualGuidancePlugin::eNetworkID), c.expected);
    }
    // Other events and an empty configuration change nothing.
    vehicle.OnGPSEvent(SGPSEvent(7, nullptr));
    // This is the event type that normally carries a configuration, so the handler has to cope
    // with a null message as well as with types it does not use.
    vehicle.OnGPSEvent(SGPSEvent(0, nullptr));
    EXPECT_EQ(vehicle.rtkNetworkId(), 33);
}

TEST_F(ManualGuidanceItemsTest, ItemsNotShownAreNotComputed)
{
    vehicle.infoItems().GetItem(ManualGuidancePlugin::eEast)->SetVisible(false);
    vehicle.infoItems().GetItem(ManualGuidancePlugin::eOfflineDist)->SetVisible(false);
    SGPSData fix = Fix(1);
    vehicle.OnGuidanceData(Record(&fix, nullptr, Nav(2.0, 0.0)).get());
    EXPECT_TRUE(Value(vehicle, ManualGuidancePlugin::eEast).isEmpty());
    EXPECT_TRUE(Value(vehicle, ManualGuidancePlugin::eOfflineDist).isEmpty());
    // North is the control: it was left visible, and its value proves that the record was
    // processed and the two empty items were really skipped.
    EXPECT_EQ(Value(vehicle, ManualGuidancePlugin::eNorth), "20.000 m");
}

TEST(ManualGuidanceStatusRow, ReceiverTextKeepsItsLineBreaksAndLosesOtherMarkup)
{
    struct Case { const char* text; const char* expected; };
    // Only the line break survives as markup; other tags have their angle brackets escaped and so
    // appear as text. An entity already in the input is not escaped a second time: "&amp;" stays
    // as it is and does not become "&amp;amp;".
    const Case cases[] = {
        {"NMEA GPS Receiver<br>P4 Controller 38400", "NMEA GPS Receiver<br>P4 Controller 38400"},
        {"Model <b>X</b><br>Serial: <img src=x>", "Model &lt;b&gt;X&lt;/b&gt;<br>Serial: &lt;img src=x&gt;"},
        {"A &amp; B", "A &amp; B"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManualGuidancePlugin::SafeRichText(c.text), c.expected) << c.text;
}

// Every port free; the receiver made is the given component (the test
// keeps it).
SPluginServices FreePortServices(CAbstractController* component)
{
    SPluginServices services;
    // The pointer is captured by value, because the callback is called long after this function
    // and its parameter are gone.
    services.makeReceiver = [component](const SReceiverRequest&) {
        SReceiverResult result;
        result.m_bPortAvailable = true;
        result.m_pComponent = component;
        return result;
    };
    // The component is accepted and then ignored, so nothing here takes it over from the test.
    services.addController = [](CAbstractController*) {};
    return services;
}

class ManualGuidanceScreenTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
        PreferenceAccess::SetUnitsConverter(&metric);
        // A free port; a receiver type without a component.
        PluginServices::Install(FreePortServices(nullptr));
        subscriber->Start();
    }
    void TearDown() override
    {
        // The order matters. Listeners go first so that no bus record can reach a plugin being
        // destroyed, and the plugin goes before the services it was started with and before the
        // screen that shows its panel.
        subscriber->RemoveAllListeners();
        vehicle.reset();
        PluginServices::Uninstall();
        PreferenceAccess::SetUnitsConverter(nullptr);
        delete screen;
        FPL_ltp_clear_origin();
        GuiTest::TearDown();
    }

    TempRoot root;
    CPreferences preferences;
    CUnitsConverter metric{0};
    CField field;
    std::unique_ptr<CGUISubscriber> subscriber;
    // A plain pointer that the fixture has to delete itself, which TearDown does. The map is not
    // deleted separately.
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
    std::unique_ptr<ManualGuidancePlugin> vehicle;
};

TEST_F(ManualGuidanceScreenTest, StartPutsThePanelOnTheScreenAndRecordsOnTheBusReachTheItems)
{
    vehicle = std::make_unique<ManualGuidancePlugin>(2);
    // Screen and subscriber must be set before start(), which puts the panel on the one and
    // registers the listeners with the other.
    vehicle->setRunScreen(screen);
    vehicle->setGUISubscriber(subscriber.get());
    vehicle->start();
    // A free port is enough for a successful start, even though the installed service returned no
    // component for it.
    EXPECT_FALSE(vehicle->needsRestart());
    ASSERT_NE(vehicle->statusPanel(), nullptr);
    EXPECT_EQ(screen->GetStatusPanel(0), vehicle->statusPanel());
    EXPECT_EQ(vehicle->statusRow(),
              "<tr><td><img src=\"manual_guidance_icon.png\"></td><td valign=\"middle\">GPS<br>Connecting...</td></tr>");

    CInfoItem* offline = vehicle->infoItems().GetItem(ManualGuidancePlugin::eOfflineDist);
    CInfoItem* east = vehicle->infoItems().GetItem(ManualGuidancePlugin::eEast);
    // Must come before the record is published, since a hidden item would stay empty and the wait
    // below would run into its timeout.
    offline->SetVisible(true);
    east->SetVisible(true);
    SGPSData fix = Fix(1);
    // The record arrives by way of the bus and not by a direct call, so the test has to wait for
    // it. Only the distance is watched, as the same record also carries the position for East.
    ASSERT_TRUE(PublishAndWait(Record(&fix, nullptr, Nav(-0.25, 0.0)),
                               [&] { return !offline->GetValue().isEmpty(); }, ScaledTimeoutMs(5000)));
    EXPECT_EQ(offline->GetValue(), "< 0.25 m");
    EXPECT_EQ(east->GetValue(), "10.000 m");
}

TEST_F(ManualGuidanceScreenTest, APortInUseLeavesNoReceiverNoPanelAndNoListeners)
{
    // With no services installed there is nothing to report a free port, and start() takes the
    // path for a port in use. TearDown's own Uninstall then simply runs again.
    PluginServices::Uninstall();
    vehicle = std::make_unique<ManualGuidancePlugin>(2);
    vehicle->setRunScreen(screen);
    vehicle->setGUISubscriber(subscriber.get());
    // Compared with a count taken beforehand and not with zero, so listeners registered by others
    // do not matter.
    const int before = subscriber->GuidanceListenerCount();
    vehicle->start();
    EXPECT_EQ(vehicle->receiver(), nullptr);
    EXPECT_EQ(vehicle->statusPanel(), nullptr);
    EXPECT_EQ(subscriber->GuidanceListenerCount(), before);
    EXPECT_TRUE(vehicle->needsRestart());
    CloseModals();
}

// A receiver component that only has a name.
class CFakeReceiver : public CAbstractController
{
public:
    CFakeReceiver() : CAbstractController(1) {}
    int GetType() override { return 0; }
    QString GetName() override { return "Fake receiver"; }
    bool IsReady() override { return true; }
};

TEST_F(ManualGuidanceScreenTest, ReceiverEventsAndPortChangesGoToTheReceiverComponent)
{
    CFakeReceiver receiver;
    // Has an equality operator so that whole vectors can be compared, which checks the number,
    // order and contents of the requests at once.
    struct SRequest
    {
        int request;
        int value;
        bool operator==(const SRequest& o) const { return request == o.request && value == o.value; }
    };
    std::vector<SRequest> requests;
    SPluginServices services = FreePortServices(&receiver);
    services.receiverRequest = [&](CAbstractController* component, int request, int value) {
        EXPECT_EQ(component, &receiver);
        requests.push_back({request, value});
        return true;
    };
    // Replaces the services from SetUp, and must do so before start(), which asks them for the
    // receiver.
    PluginServices::Install(services);
    ConfigItem node("Manual Guidance");
    vehicle = std::make_unique<ManualGuidancePlugin>(2);
    vehicle->setConfiguration(&node);
    vehicle->setGUISubscriber(subscriber.get());
    vehicle->start();
    ASSERT_EQ(vehicle->receiver(), &receiver);

    struct Case
    {
        const char* what;
        int correction; // the plugin's configured correction type
        std::function<void()> act;
        std::vector<SRequest> expected;
    };
    // Sets nothing but the network id, so the decision whether RTK is in use cannot come from the
    // message; it rests on the plugin's configuration node.
    auto event = [this](int type, int id) {
        SGPSConfigurationInfo info;
        info.m_RTKNetworkID = id;
        vehicle->OnGPSEvent(SGPSEvent(type, std::make_shared<SGPSConfigurationInfoMessage>(type, info)));
    };
    // Event types 3 and 13 pass the id on only while the configured correction is 8. Type 12 does
    // not pass it on even then, nor does type 0, where the id came from the receiver itself. The
    // requests to publish and to reconnect do not need RTK.
    const Case cases[] = {
        {"form's network id with RTK", 8, [&] { event(3, 42); }, {{eReceiverSetNetworkId, 42}}},
        {"root window's network id with RTK", 8, [&] { event(13, 7); }, {{eReceiverSetNetworkId, 7}}},
        {"network id without RTK", 4, [&] { event(3, 42); }, {}},
        {"field's network id", 8, [&] { event(12, 42); }, {}},
        {"reports wanted", 4, [&] { vehicle->OnGPSEvent(SGPSEvent(7, nullptr)); }, {{eReceiverPublishConfiguration, 0}}},
        {"receiver's own report", 8, [&] { event(0, 42); }, {}},
        {"port settings changed", 4, [&] { vehicle->OnSettingChange(5); }, {{eReceiverReconnectPort, 0}}},
        {"lightbar settings changed", 4, [&] { vehicle->OnSettingChange(1); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written to the node after start() and without a setting event, so the plugin has to look
        // the correction type up when the event arrives.
        node.setInt("gps.selected_correction_type", c.correction);
        requests.clear();
        c.act();
        EXPECT_TRUE(requests == c.expected) << requests.size() << " requests";
    }
}

} // namespace
