// The value forms as the hub runs them against a steering responder: a
// table of controller records, each opened in its form, operated or left
// alone and closed with OK, and what the hub then writes (or does not).

#include "CalibrationHubSupport.h"
#include "GuiHarness.h"
#include "SteeringResponder.h"
#include "TempRoot.h"
#include "../../core/GUI/InputTestSupport.h"

#include "core/GUI/GuiServices.h"
#include "core/GUI/Pictures.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace GuiHarness;
using SteeringTest::CModalRunner;

namespace {

// The form in which the responder hands back a write, with the whole record in m_pData.
typedef SSX_CommandMessage<SSX_CalibrationConfigurationInfo> SWriteMessage;
typedef SSX_CalibrationConfigurationInfo Rec;

// Every value of a record but its completion flag.
auto Fields(const Rec& r)
{
    // A tuple lets two records be compared member by member with ==. The floats must match
    // exactly, so a record differing in any listed value counts as another record.
    return std::make_tuple(r.m_alx, r.m_aly, r.m_alz, r.m_iay, r.m_iap, r.m_iar, r.m_rod, r.m_trw, r.m_orv, r.m_sfm,
                           r.m_pgr, r.m_pgl, r.m_Deadzone0, r.m_Deadzone1, r.m_igr, r.m_igl, r.m_swl, r.m_gud, r.m_var);
}

void Press(QDialog* d, const char* name)
{
    Click(d->findChild<QPushButton*>(QString::fromLatin1(name)));
}

// Here a responder plays controller 1 and keeps the messages it receives, so the tests can inspect
// the record the hub sends, not the labels that result from it.
class ValueFormsHubTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"camera_1.png"}));
        // This state is static and would otherwise carry over from an earlier test.
        CNoAutoTracker::Reset();
        SGuiServices services;
        services.externalCardReady = [] { return true; };
        GuiServices::Install(services);
        SSX_PlatformConfigurationInfo platform;
        platform.m_VehicleModel = "Tractor 8.2";
        // The count below must agree with this list. The test also runs procedures 6, 7, 10 and
        // 15, which are not in it, by calling RunCalibration() directly.
        platform.m_CalScreenIds = {1, 2, 21};
        platform.m_NumCalScreens = 3;
        platform.m_bComplete = true;
        // The platform is set before the responder's thread starts, so the first request already
        // finds it.
        vehicle.SetPlatform(platform);
        vehicle.Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }

    LoggedTempRoot root;
    CInputTestPreferences preferences{0};
    CSteeringResponder vehicle{1};
};

} // namespace

// Every case gets a new hub, so no form state or pending write passes from one case to the next.
TEST_F(ValueFormsHubTest, EachRecordOpensItsFormAndOnlyAChangeIsWritten)
{
    // Builds a complete record from common values and applies the edit last, so a case states only
    // what differs. An empty edit leaves orv 1.2, var 2.5, trw 1.8 and swl 1.
    const auto record = [](const std::function<void(Rec&)>& edit) {
        Rec r;
        r.m_bComplete = 1;
        r.m_orv = 1.2f;
        r.m_var = 2.5f;
        r.m_trw = 1.8f;
        r.m_swl = 1;
        edit(r);
        return r;
    };
    const struct
    {
        const char* what;
        int procedure;
        Rec given;
        // May be null, in which case the form is opened and closed with OK untouched.
        std::function<void(QDialog*)> operate; // before OK
        // Whether a write must follow. An untouched form must not write even when its slider
        // cannot show the value exactly, as with orv 2.6 above the range; otherwise merely looking
        // at a form would alter the calibration.
        bool written;
        // Called only when a write is expected, so the other cases leave it null. In the threshold
        // case orv 1.23 lies between two steps, and moving the slider to 13 writes a plain 1.3.
        std::function<void(const Rec&)> check; // of the record written
    } cases[] = {
        {"a mounting outside one turn is written within it", 1, record([](Rec& r) {
             // Within one turn these angles are 270, 0 and 90. The clockwise quarter then takes
             // yaw from 270 to 360, which is written as 0, while roll stays at 90.
             r.m_iay = -90.0f;
             r.m_iap = 360.0f;
             r.m_iar = 450.0f;
         }),
         [](QDialog* d) {
             Press(d, "pushButtonClockwise");
         },
         true,
         [](const Rec& r) {
             EXPECT_EQ(r.m_iay, 0.0f) << "270 turned a quarter clockwise";
             EXPECT_EQ(r.m_iap, 0.0f);
             EXPECT_EQ(r.m_iar, 90.0f);
         }},
        {"an untouched threshold above the voltage range", 2, record([](Rec& r) { r.m_orv = 2.6f; }), nullptr, false,
         nullptr},
        {"a threshold moved a step", 2, record([](Rec& r) { r.m_orv = 1.23f; }),
         [](QDialog* d) { d->findChild<QSlider*>("sliderSensitivity")->setValue(13); }, true,
         [](const Rec& r) { EXPECT_EQ(r.m_orv, 1.3f); }},
        {"line acquisition moved off and back", 21, record([](Rec& r) { r.m_var = 2.4f; }),
         [](QDialog* d) {
             // 50 / 2.4 is 20.83, so the slider opens at 21. Moving it away and back still counts
             // as a change, and what is written is 50 / 21, about 2.381, not the 2.4 that was
             // read.
             auto* s = d->findChild<QSlider*>("sliderSensitivity");
             s->setValue(30);
             s->setValue(21);
         },
         true, [](const Rec& r) { EXPECT_EQ(r.m_var, static_cast<float>(50.0 / 21)); }},
        {"line acquisition untouched", 21, record([](Rec&) {}), nullptr, false, nullptr},
        {"an untouched antenna form", 6, record([](Rec& r) { r.m_rod = -0.15f; }), nullptr, false, nullptr},
        {"the roll side turned", 6, record([](Rec& r) {
             r.m_rod = 0.2f;
             r.m_alz = -3.0f;
         }),
         [](QDialog* d) { Press(d, "pushButtonRight"); }, true,
         [](const Rec& r) {
             // Only the sign of rod changes. The height was not touched and must come back exactly
             // as given.
             EXPECT_EQ(r.m_rod, -0.2f);
             EXPECT_EQ(r.m_alz, -3.0f);
         }},
        {"DiviDozor right wheel, label down, untouched", 15, record([](Rec& r) {
             r.m_swl = 0;
             r.m_gud = 1;
         }),
         [](QDialog* d) {
             // Checking the buttons changes nothing, so this case also shows that opening on swl 0
             // and gud 1 leads to no write.
             EXPECT_TRUE(d->findChild<QPushButton*>("pushButtonRightWheel")->isChecked());
             EXPECT_TRUE(d->findChild<QPushButton*>("pushButtonLabelDown")->isChecked());
         },
         false, nullptr},
        {"DiviDozor left wheel pressed", 15, record([](Rec& r) { r.m_gud = 0; }),
         [](QDialog* d) { Press(d, "pushButtonLeftWheel"); }, true,
         [](const Rec& r) {
             // swl was 1 already, from the common values. Pressing the wheel that is already
             // chosen still counts as a change, so the record is written with the same values.
             EXPECT_EQ(r.m_swl, 1);
             EXPECT_EQ(r.m_gud, 0);
         }},
        {"an untouched track spacing", 7, record([](Rec&) {}), nullptr, false, nullptr},
        {"engine speed closed before any Accept RPM", 10, record([](Rec&) {}),
         [](QDialog* d) { Press(d, "pushButtonNext"); }, false, nullptr},
    };
    ModalWatchdog watchdog(60000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The responder must hold this case's record before the new hub asks for it.
        vehicle.SetCalibration(c.given);
        CSteerlineCalibrationDialog hub;
        hub.SetController(1);
        // A reply to the previous hub's last read may still be on its way:
        // the forms must open on this case's record.
        ASSERT_TRUE(ProcessUntil(
            [&] { return hub.GetList()->isEnabled() && Fields(hub.CalibrationConfiguration()) == Fields(c.given); }));
        // Forgets the read made while the hub was opening; otherwise it would satisfy the wait for
        // the read that follows the form.
        vehicle.Clear();
        CModalRunner runner([&](QDialog* d) {
            if (c.operate)
                c.operate(d);
            Press(d, "pushButtonOK");
        });
        hub.RunCalibration(c.procedure);
        // The callback refers to this loop's case, so it must have finished before the loop moves
        // on.
        ASSERT_TRUE(ProcessUntil([&] { return runner.done(); }));
        // The hub reads the record again after every form; a write follows
        // that read only after a change.
        ASSERT_TRUE(ProcessUntil([&] {
            return vehicle.Count(kSteeringCommandMessage, eSX_ReadCalibrationConfigurationInfo) >= 1;
        }));
        if (c.written) {
            ASSERT_TRUE(ProcessUntil(
                [&] { return vehicle.Count(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite) >= 1; }));
            c.check(*vehicle.Last<SWriteMessage>(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite)->m_pData);
        } else {
            ASSERT_TRUE(ProcessUntil([&] { return !hub.IsWritePending(); }));
            // The count below must be zero, so messages already published are flushed through
            // first. A write still on its way would otherwise be missed and the case would pass
            // wrongly.
            BusProbe probe({kSteeringCommandMessage});
            ASSERT_TRUE(probe.Flush());
            EXPECT_EQ(vehicle.Count(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite), 0u);
        }
    }
}
