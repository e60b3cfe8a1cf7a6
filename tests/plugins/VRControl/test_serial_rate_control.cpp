// Serial rate control in the running system: Manual Guidance reads an NMEA
// receiver on P4 and "Serial Rate Control" drives a DICKEY-john controller
// (a persona on a pseudo-terminal) on P5. Only the receiver counts as a GPS
// receiver, so every fix gives a guidance record; a field opens with a
// prescription grid, the replayed fixes cross its zones and the persona
// receives each zone's rate as it changes (or the default rate off the
// grid), again every 500 ms while it stays; the controller's switch turns
// the coverage logging on and off under lock bit 2, and the run-screen
// items show the controller's values.

#include "DickeyJohnPersona.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/ControllerManager.h"
#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/PortThread.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/System.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/Position.h"
#include "platform/Paths.h"
#include "platform/SerialLine.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/VRControl/LegacyVRPlugin.h"
#include "ratecontrol/LegacyVRProcessor.h"
#include "ratecontrol/RateControlServices.h"
#include "utilities/Configuration.h"
#include "utilities/Geometry.h"
#include "utilities/UnitsConverter.h"

#include "../../core/Receiver/ReceiverTestSupport.h"
#include "GuiHarness.h"
#include "TempRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using DickeyJohnTest::Bytes;
using DickeyJohnTest::CDickeyJohnPersona;

namespace {

const double kOriginLatitude = -33.86;
const double kOriginLongitude = 151.20;

SThreadedMessagePtr State(int state)
{
    return std::make_shared<SThreadedMessage>(kAppStateMessage, state);
}

// The target text a rate (L/ha) travels as: US gallons per square foot, "%f".
std::string WireText(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%f", rate / 407458.33505555894);
    return text;
}

// "ddmm.mmmmm" of a degree value (without its sign).
std::string Minutes(double degrees, int width)
{
    degrees = std::fabs(degrees);
    const int whole = static_cast<int>(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%08.5f", width, whole, (degrees - whole) * 60.0);
    return text;
}

class SerialRateControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        std::filesystem::create_directories(m_root.path("/dev"));
        Platform::SerialLine::ResetHostState();
        ASSERT_TRUE(m_gps.Open());
        ASSERT_TRUE(m_vrc.Open());
        // P4 is "dev/ttyS1", P5 "dev/ttyS0".
        std::filesystem::create_symlink(m_gps.SlavePath(), m_root.path("/dev/ttyS1"));
        std::filesystem::create_symlink(m_vrc.SlavePath(), m_root.path("/dev/ttyS0"));
        ReceiverPluginServices::Install();
        RateControlServices::Install();
        CSystem::create();
        g_pPreferences->m_steerline.Set(false);
        g_pPreferences->m_globalSettingsUnits.Set(0);
        PreferenceAccess::ApplyUnitsPreference(*CSystem::getUnitsConverter());
        g_pPreferences->m_auxController.Set("Dickey John");
        g_pPreferences->m_defaultRate.Set(130.0);
        ConfigItem* plugins = CSystem::getConfigRoot()->getItem("plugins", true);
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins())
            plugins->getItem(plugin->name(0).toStdString(), true)
                ->setBool("active", plugin->type() == 2 || plugin->type() == CLegacyVRPlugin::kPluginType);
        ConfigItem* gps = plugins->getItem("Manual Guidance", true)->getItem("gps", true);
        gps->setInt("selected_receiver_type", 2);
        gps->setInt("port", 0);

        m_persona = std::make_unique<CDickeyJohnPersona>(m_vrc);
        m_persona->AnswerLikeAController();
        m_persona->Start();
        CSystem::start();
        m_plugin = static_cast<CLegacyVRPlugin*>(CSystem::getPlugin(CLegacyVRPlugin::kPluginType));
    }
    void TearDown() override
    {
        CPrescriptionStore::SetPrescriptionChooser(nullptr);
        FieldFiles::SetCardReadyQuery(nullptr);
        CSystem::stop();
        m_persona.reset();
        CSystem::destroy();
        RateControlServices::Uninstall();
        ReceiverPluginServices::Uninstall();
        FPL_ltp_clear_origin();
    }

    static void Publish(const SThreadedMessagePtr& m) { g_Dispatcher.Publish(m); }
    bool Until(const std::function<bool()>& condition, int ms)
    {
        return ReceiverTest::WaitFor(condition, ms, true);
    }

    // A field whose origin is the grid's north-west corner, its prescription
    // chosen after it is defined, as the root window opens one.
    void OpenFieldWithPrescription()
    {
        const QString card = Platform::Path(QStringLiteral("/mnt/cardext/Tillnav/Prescriptions/"));
        QDir().mkpath(card);
        QFile grid(card + "zones.gdx");
        ASSERT_TRUE(grid.open(QIODevice::WriteOnly));
        // 10 m cells east of the corner; the north row (0 to 10 m south of
        // it) first.
        grid.write("ncols 4\nnrows 2\nxllcorner 151.2\nyllcorner -33.86\ncellsize 10\nnodata_value -9999\n"
                   "5 5 6 6\n7 7 7 7\n");
        grid.close();
        FieldFiles::SetCardReadyQuery([] { return true; });
        CPrescriptionStore::SetPrescriptionChooser([](const QStringList&, SPrescriptionChoice& choice) {
            choice.m_FileName = "zones.gdx";
            choice.m_Columns = QStringList() << "Prescription";
            choice.m_LeadTime = 0.0; // the rate where the fix is, not ahead of it
            return true;
        });
        CPosition origin;
        origin.SetLLA(kOriginLatitude, kOriginLongitude, 40.0, false);
        const std::string folder = m_root.path("/fields/zones");
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + CField::OriginFileName(origin).toStdString()).close();
        CField* field = CSystem::getField();
        ASSERT_TRUE(field->Open(QString::fromStdString(folder)));
        Publish(State(eCreatingField));
        Publish(State(eFieldDefined));
        ASSERT_TRUE(Until([&] { return CSystem::getGuidanceManager()->GetGuidanceThread()->IsFieldDefined(); },
                          5000));
        // The ground the field covers so far: the prescription lies on it.
        CBoundingRect ground;
        ground.Set(-50, -50, 50, 50);
        field->ExtendExtents(ground);
        field->ImportPrescriptions();
        ASSERT_TRUE(field->GetPrescriptionStore()->IsImported()) << m_root.logText();
        m_plugin->fieldOpened();
    }

    // One GGA fix at local east/north metres of the plane, a tenth of a
    // second after the last.
    void Fix(double east, double north)
    {
        CPosition local(ENUPoint{east, north, 0.0});
        local.UpdateLLA();
        const LLAPoint lla = local.GetLLA();
        m_seconds += 0.1;
        const int whole = static_cast<int>(m_seconds);
        char time[32];
        std::snprintf(time, sizeof time, "12%02d%02d.%02d", (whole / 60) % 60, whole % 60,
                      static_cast<int>(std::lround((m_seconds - whole) * 100.0)) % 100);
        const std::string body = std::string("GPGGA,") + time + "," + Minutes(lla.latitude, 2) + "," +
                                 (lla.latitude < 0 ? "S" : "N") + "," + Minutes(lla.longitude, 3) + "," +
                                 (lla.longitude < 0 ? "W" : "E") + ",1,08,0.9,40.0,M,0.0,M,,";
        ASSERT_TRUE(m_gps.WriteAll(ReceiverTest::WithChecksum(body) + "\r\n"));
        GuiHarness::ProcessEvents(100);
    }

    // The target texts the persona has received, in order.
    std::vector<std::string> Targets()
    {
        std::vector<std::string> out;
        for (const Bytes& p : m_persona->Of(0xF1, Bytes("\x01", 1)))
            out.push_back(p.substr(4, p.size() - 5));
        return out;
    }
    size_t CountOf(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& t : Targets())
            n += t == text ? 1 : 0;
        return n;
    }

    LoggedTempRoot m_root{8, 4 * 1048576, 8192};
    ReceiverTest::PtyPeer m_gps;
    ReceiverTest::PtyPeer m_vrc;
    std::unique_ptr<CDickeyJohnPersona> m_persona;
    CLegacyVRPlugin* m_plugin = nullptr;
    double m_seconds = 0.0;
};

TEST_F(SerialRateControlTest, AReceiverAndTheControllerGiveGuidanceAndEachZonesRateReachesTheController)
{
    ASSERT_NE(m_plugin, nullptr);
    ASSERT_TRUE(m_plugin->isActive());
    auto* driver = dynamic_cast<CLegacyVRProcessor*>(m_plugin->Driver());
    ASSERT_NE(driver, nullptr) << m_root.logText();
    EXPECT_EQ(driver->GetName(), QString("Dickey John"));
    // The serial controller is no GPS receiver: one position per computation.
    EXPECT_EQ(CSystem::getControllerManager()->CountGPSReceivers(), 1);
    ASSERT_TRUE(Until([&] { return driver->IsConnected(); }, 10000)) << m_root.logText();
    ASSERT_TRUE(Until([&] { return !m_persona->Of(0xF0, Bytes("\x01", 1)).empty(); }, 5000)) << "connect";

    // The receiver's correction type "Auto": quality 1 is a good fix.
    SGPSConfigurationInfo automatic;
    automatic.m_SelectedCorrectionType = 1;
    Publish(std::make_shared<SGPSConfigurationInfoMessage>(eGPSReceiverReport, automatic));
    OpenFieldWithPrescription();
    ASSERT_TRUE(FPL_ltp_origin_is_set());
    CSystemPlugin* system = CSystemPlugin::Instance();
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->GetLoggingLock() & (1u << CLegacyVRPlugin::kLoggingLockBit), 0u);

    // The south row (7) for two seconds: once at the change, then every 500 ms.
    m_persona->ClearReceived();
    for (int i = 0; i < 20; ++i)
        Fix(5.0 + i * 1.5, -15.0);
    EXPECT_GE(CountOf(WireText(7.0)), 3u) << m_root.logText();
    EXPECT_LT(CountOf(WireText(7.0)), 12u) << "an unchanged rate keeps to the 500 ms pace, not one a fix";
    // Across the north row: 5, then 6, then off the grid the default rate.
    for (int i = 0; i < 6; ++i)
        Fix(5.0, -5.0);
    for (int i = 0; i < 6; ++i)
        Fix(25.0, -5.0);
    for (int i = 0; i < 6; ++i)
        Fix(60.0, -5.0);
    // From the first zone's rate on (the driver may still have sent the
    // default it starts with just before), each change in order.
    const std::vector<std::string> targets = Targets();
    std::vector<std::string> changes;
    const auto first = std::find(targets.begin(), targets.end(), WireText(7.0));
    for (auto t = first; t != targets.end(); ++t)
        if (changes.empty() || changes.back() != *t)
            changes.push_back(*t);
    const std::vector<std::string> expected = {WireText(7.0), WireText(5.0), WireText(6.0), WireText(130.0)};
    EXPECT_EQ(changes, expected) << m_root.logText();
    EXPECT_EQ(WireText(130.0), "0.000319");

    // The controller's switch decides the logging, held under bit 2.
    EXPECT_FALSE(system->IsLogging());
    m_persona->switchOn = true;
    EXPECT_TRUE(Until([&] { return system->IsLogging(); }, 5000));
    EXPECT_TRUE(m_plugin->SectionBar()->IsActive());
    m_persona->switchOn = false;
    EXPECT_TRUE(Until([&] { return !system->IsLogging(); }, 5000));

    // The four items, refreshed every second: the applied rate is the
    // persona's 0.000245 US gal/ft^2.
    EXPECT_TRUE(Until([&] { return m_plugin->infoItems().GetItem(1)->GetValue() == "99.83 L/ha"; }, 5000))
        << m_plugin->infoItems().GetItem(1)->GetValue().toStdString();
    EXPECT_EQ(m_plugin->infoItems().GetItem(0)->GetValue(), QString("130.00 L/ha"));

    m_plugin->fieldClosing();
    EXPECT_EQ(system->GetLoggingLock() & (1u << CLegacyVRPlugin::kLoggingLockBit), 0u);
}

// The controller's switch is on before the field opens: the plugin turns
// logging off as the field opens, and then on again from the switch's
// present state, without waiting for the switch to be cycled.
TEST_F(SerialRateControlTest, ASwitchAlreadyOnWhenTheFieldOpensTurnsLoggingOn)
{
    ASSERT_NE(m_plugin, nullptr);
    auto* driver = dynamic_cast<CLegacyVRProcessor*>(m_plugin->Driver());
    ASSERT_NE(driver, nullptr) << m_root.logText();
    ASSERT_TRUE(Until([&] { return driver->IsConnected(); }, 10000)) << m_root.logText();
    m_persona->switchOn = true;
    ASSERT_TRUE(Until([&] { return driver->IsLoggingOn(); }, 5000)) << m_root.logText();

    OpenFieldWithPrescription();
    CSystemPlugin* system = CSystemPlugin::Instance();
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->GetLoggingLock() & (1u << CLegacyVRPlugin::kLoggingLockBit), 0u);
    EXPECT_TRUE(system->IsLogging());
    EXPECT_TRUE(m_plugin->SectionBar()->IsActive());
    // Still the switch's: off turns logging off.
    m_persona->switchOn = false;
    EXPECT_TRUE(Until([&] { return !system->IsLogging(); }, 5000));
    m_plugin->fieldClosing();
}

} // namespace
