// The product-control plugin end to end, as the driver sees it: the plugin
// manager starts the active plugin 10 with a field, its new manager
// configures the master persona on the CAN hub, and the run screen's side
// tab shows the population overview, the status rows and the channels; a
// prescription rate reaches the master as the channel's target; a master
// alarm becomes its box and the answer clears it at the master; closing the
// field sends zero targets and asks for the master switch off.
//
// KELTO_RUN_SCREEN_PNG names a file the run screen is grabbed to once the
// panel shows the master's values (for a look under a real X server).
#include "GuiHarness.h"
#include "KeltoBoxRecorder.h"
#include "KeltoCanSteps.h"
#include "KeltoTestFixtures.h"
#include "KeltoTree.h"
#include "TestTime.h"

#include "CanHub.h"
#include "WsmPersona.h"
#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Field.h"
#include "core/Forms/EditImplement.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/LabelTable.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/TabPanels.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/can/CanManager.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoControlPanel.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/MasterSwitchDialog.h"
#include "plugins/PluginManager/PluginManager.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using keltoboxes::CBoxRecorder;

namespace {

std::int64_t CanMs()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

class RunScreenSession : public KeltoTree
{
protected:
    RunScreenSession() : persona(hub, 1) {}
    void SetUp() override
    {
        GuiHarness::Init();
        units = std::make_unique<SKeltoMetricUnits>();
        ASSERT_TRUE(hub.IsListening());
        ASSERT_TRUE(hub.WaitForClients(0, 1));
        ASSERT_TRUE(hub.WaitForClients(1, 1));
        CKelto::SetCanManager(&can);
        persona.SetModel(0, 0);
        persona.SetModuleCount(2);
        persona.SetModule(1, 0, 0x012345, 16);
        persona.SetModule(2, 1, 0x000777, 8);
        persona.Claim();
        ConfigItem* set = addCurrentWorkingSet(0x012345, 0);
        addModule(set, 0, 1)->setInt("row_count", 16);
        addModule(set, 1, 2)->setInt("row_count", 8);
        set->getItem("sensors", true)->setString("row_sensors.boom_pattern", "PPPPPPPPPPPPPPPPPPPPPPPP");
        setPresets(addMaterial("Corn", 0), {30.0, 35.0}, 0);
        addChannel(set, 0)->setInt("number_of_rows", 24);
        plugin()->setBool("active", true);

        plugins.setGUISubscriber(&subscriber);
        kelto = new CKeltoPlugin(&CanMs);
        plugins.addPlugin(kelto);
        screen = new CRunScreen(nullptr, &subscriber);
        screen->resize(640, 480);
    }
    void TearDown() override
    {
        plugins.stop();
        delete screen;
        CKelto::SetCanManager(nullptr);
        units.reset();
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        KeltoTree::TearDown();
    }
    // The master sends its interval values as it would on the bus.
    void Step()
    {
        persona.Tick();
        KeltoStep(can, hub, kelto->Kelto());
    }
    // Steps the manager and delivers its events until done.
    bool StepUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        return KeltoStepUntil(
            [this] {
                Step();
                QCoreApplication::sendPostedEvents();
            },
            done, limitMs);
    }
    // The master's value changes: it reports it now and at its intervals.
    void Send(int element, int sub, int ddi, std::uint32_t value)
    {
        persona.SetValue(element, sub, ddi, value);
        persona.SendValue(element, sub, ddi, value);
        for (int i = 0; i < 5; ++i)
            Step();
        QCoreApplication::sendPostedEvents();
    }

    SFakeCanClock fakeClock;
    CCanHub hub;
    CanManager can;
    CWsmPersona persona;
    std::unique_ptr<SKeltoMetricUnits> units;
    CGUISubscriber subscriber;
    CPluginManager plugins;
    CKeltoPlugin* kelto = nullptr; // owned by the plugin manager
    CRunScreen* screen = nullptr;
};

TEST_F(RunScreenSession, DriverSeesTheMastersValuesAndDrivesItFromTheRunScreen)
{
    // A prescription over the field for the seed channel.
    FPL_ltp_set_origin({-33.5, 147.2, 200.0});
    CField field;
    ASSERT_TRUE(AddSquarePrescription(field, 34.5f));

    // The system starts its active plugins: plugin 10 builds its manager
    // from the settings and puts the panel on the run screen.
    plugins.start(screen, &field);
    ASSERT_TRUE(plugins.isPluginActive(10));
    ASSERT_TRUE(kelto->HasManager());
    CKeltoControlPanel* panel = kelto->GetControlPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(screen->GetSideTabPanel()->Stack()->widget(0), panel);
    GuiHarness::ShowFrameless(screen);
    screen->GetSideTabPanel()->ShowPage(nullptr, panel);

    // The manager finds the persona and configures it; the panel follows
    // the connection with the model's channels.
    ASSERT_TRUE(StepUntil([&] { return kelto->Kelto().GetCommsState() == CKelto::eStateRunning; }));
    ASSERT_TRUE(StepUntil([&] { return panel->GetChannelCount() >= 1; }, 5000));
    // The rows carry the population sensors of the stored pattern from the
    // start alone: the panel shows their overview.
    {
        CKeltoLocker guard(kelto->Kelto().GetMutex());
        ASSERT_EQ(kelto->Kelto().GetRowCount(), 24);
        for (int row = 0; row < 24; ++row)
            ASSERT_EQ(kelto->Kelto().GetRowSensorType(row), 1) << row;
    }
    ASSERT_TRUE(StepUntil([&] { return panel->GetRowTable()->isVisible(); }, 5000));
    EXPECT_TRUE(panel->GetRowTable()->isVisible());
    EXPECT_EQ(panel->GetRowCellText(1, 1), "1-24");
    kelto->fieldOpened();
    ASSERT_TRUE(kelto->IsFieldOpen());

    // Population overview: rows 5 and 12 are the highest and lowest.
    Send(0, 204, 0xF201, (5u << 8) | 12u);
    Send(3, 5, 12, 3820);
    Send(3, 12, 12, 3004);
    Send(0, 200, 12, 3456);
    ASSERT_TRUE(StepUntil([&] { return panel->GetRowCellText(1, 2) == "34.6 kS/ha"; }, 5000))
        << panel->GetRowCellText(0, 2).toStdString() << " " << panel->GetRowCellText(1, 2).toStdString() << " "
        << panel->GetRowCellText(2, 2).toStdString() << " state " << kelto->Kelto().GetCommsState() << " at "
        << CanMs();
    EXPECT_EQ(panel->GetRowCellText(0, 0), "High");
    EXPECT_EQ(panel->GetRowCellText(0, 1), "5");
    EXPECT_EQ(panel->GetRowCellText(0, 2), "38.2 kS/ha");
    EXPECT_EQ(panel->GetRowCellText(1, 0), "Avg");
    EXPECT_EQ(panel->GetRowCellText(2, 0), "Low");
    EXPECT_EQ(panel->GetRowCellText(2, 1), "12");
    EXPECT_EQ(panel->GetRowCellText(2, 2), "30.0 kS/ha");

    // The seed channel's row: its name, an arrow, its applied rate.
    CChannelStatusFrame* seed = panel->GetStatusFrame(0);
    EXPECT_EQ(seed->GetChannel(), 0);
    EXPECT_EQ(seed->GetNameLabel()->text(), kelto->Kelto().GetChannel(0)->GetName());
    EXPECT_TRUE(seed->GetMoreButton()->isVisible());
    EXPECT_EQ(seed->GetBackground(), CChannelStatusFrame::kActiveColour);
    CChannelStatusFrame* second = panel->GetStatusFrame(1);
    if (panel->GetChannelCount() > 1) {
        EXPECT_EQ(second->GetValueLabel()->text(), "Disabled") << "no second channel is stored";
        EXPECT_FALSE(second->GetMoreButton()->isVisible());
    }

    // A prescription rate at the vehicle: the channel page shows it as the
    // target and the master receives it.
    const int ddi = kelto->Kelto().GetChannelRateDDI(0);
    std::uint32_t wire = 0;
    ASSERT_TRUE(CKelto::RateToWire(kelto->Kelto().GetChannel(0)->GetType(), 34.5, wire));
    persona.ClearRecords();
    SGPSData fix;
    fix.m_Position.SetENU(50.0, 50.0, 0.0);
    kelto->ApplyPrescriptionRates(fix);
    EXPECT_DOUBLE_EQ(panel->GetChannelPanel(0)->GetTargetRate(), 34.5);
    ASSERT_TRUE(StepUntil([&] { return !persona.SetsOf(2, 1, ddi).empty(); }, 5000));
    EXPECT_EQ(persona.SetsOf(2, 1, ddi).back(), wire);

    if (const QByteArray png = qgetenv("KELTO_RUN_SCREEN_PNG"); !png.isEmpty()) {
        GuiHarness::ProcessEvents(200);
        EXPECT_TRUE(screen->grab().save(QString::fromLocal8Bit(png), "PNG"));
    }

    // A master alarm becomes box 57437 + n; answering it clears alarm n at
    // the master.
    CBoxRecorder boxes;
    persona.ClearRecords();
    persona.SendAlarm(0x0000A0CD);
    ASSERT_TRUE(StepUntil([&] { return kelto->Kelto().IsAlarmBox(57437 + 0xCD); }, 5000));
    ASSERT_TRUE(boxes.WaitUntil([&] {
        return std::any_of(boxes.m_shown.begin(), boxes.m_shown.end(),
                           [](const keltoboxes::SShownBox& b) { return b.id == 57437 + 0xCD; });
    }));
    g_Dispatcher.Publish(std::make_shared<SMessageBoxResultMessage>(57437 + 0xCD, 0));
    ASSERT_TRUE(boxes.WaitUntil([&] {
        Step();
        return !persona.SetsOf(0, 1, 0xF000).empty();
    }));
    EXPECT_EQ(persona.SetsOf(0, 1, 0xF000).back(), 0xCDu);

    // The master switch is on when the field closes: targets 0, and the
    // driver is asked to turn it off; turning it off lets the field go.
    Send(0, 29, 0xF010, 0x0101);
    ASSERT_TRUE(kelto->Kelto().IsMasterSwitchOn());
    persona.ClearRecords();
    GuiHarness::ModalWatchdog watchdog(ScaledTimeoutMs(20000));
    int asked = 0;
    GuiHarness::WhenModal(
        [&](QWidget* box) {
            ++asked;
            EXPECT_EQ(box, CMasterSwitchDialog::Current());
            EXPECT_DOUBLE_EQ(kelto->Kelto().GetChannel(0)->GetTargetRate(), 0.0);
            Send(0, 29, 0xF010, 0x0001);
        },
        "CMessageBox");
    kelto->fieldClosing();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(kelto->IsFieldOpen());
    ASSERT_TRUE(StepUntil([&] { return !persona.SetsOf(2, 1, ddi).empty(); }, 5000));
    EXPECT_EQ(persona.SetsOf(2, 1, ddi).back(), 0u);

    plugins.stop();
    EXPECT_EQ(panel->GetChannelCount(), 0);
    FPL_ltp_clear_origin();
}

// The setting changes published on the bus, delivered on the test's thread.
class CSettingRecorder : public QObject
{
public:
    CSettingRecorder()
    {
        g_Dispatcher.AddThreadUser();
        m_record.m_pReceiver = this;
        g_Dispatcher.Subscribe(kSettingChangeMessage, &m_record, true);
    }
    ~CSettingRecorder() override
    {
        g_Dispatcher.UnSubAll(&m_record);
        g_Dispatcher.RemoveThreadUser(5000);
    }
    bool WaitFor(int value)
    {
        auto seen = [&] { return std::count(m_values.begin(), m_values.end(), value) > 0; };
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(5000));
        while (!seen() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return seen();
    }
    std::vector<int> m_values;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Type(QEvent::User + kSettingChangeMessage))
            m_values.push_back(static_cast<CThreadedMessageEvent*>(event)->Message()->m_SubType);
    }

private:
    SSubscriberRecord m_record;
};

// OK in the implement list form reaches the started plugin through the GUI
// subscriber: with no field open it asks the product-control forms and
// panels to reload.
TEST_F(RunScreenSession, ImplementListOkMakesTheProductFormsReload)
{
    CImplement implement;
    implement.setName(QStringLiteral("Planter"));
    int saves = 0;
    SImplementServices services;
    services.count = [] { return 1; };
    services.implement = [&](int i) { return i == 0 ? &implement : nullptr; };
    services.current = [&] { return &implement; };
    services.save = [&] { ++saves; };
    ImplementForms::Install(services);

    CSettingRecorder settings;
    subscriber.Start();
    plugins.start(screen, nullptr);
    ASSERT_FALSE(kelto->IsFieldOpen());
    {
        EditImplement form;
        form.findChild<QPushButton*>("pushButtonOK")->click();
    }
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(settings.WaitFor(EditImplement::kImplementChanged));
    EXPECT_TRUE(settings.WaitFor(10)) << "the plugin did not take the implement change";
    const auto& values = settings.m_values;
    EXPECT_LT(std::find(values.begin(), values.end(), EditImplement::kImplementChanged) - values.begin(),
              std::find(values.begin(), values.end(), 10) - values.begin())
        << "the reload came before the implement change";
    plugins.stop();
    subscriber.Stop(5000);
    ImplementForms::Uninstall();
}

} // namespace
