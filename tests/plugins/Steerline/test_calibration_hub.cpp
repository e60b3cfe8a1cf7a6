// The "Vehicle Calibration" hub against steering responders on the real
// bus: what it asks on opening, which controller's information it takes,
// the list it builds from the controller's menu, the forms it opens and
// what it writes after them, the procedures it refuses while the controller
// reports faults, the NoAuto codes it keeps per controller, and the
// calibration report it asks the manager for.

#include "CalibrationHubSupport.h"
#include "GuiHarness.h"
#include "SteeringResponder.h"
#include "TempRoot.h"

#include "core/GUI/GuiServices.h"
#include "core/GUI/Pictures.h"
#include "plugins/Steerline/CalibrationProcedures.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalAntennaCompDialog.h"
#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"
#include "plugins/Steerline/SteerlineCalDividozorDialog.h"
#include "plugins/Steerline/SteerlineCalEngineSpeedDialog.h"
#include "plugins/Steerline/SteerlineCalHydIntGainDialog.h"
#include "plugins/Steerline/SteerlineCalHydPumpKneesDialog.h"
#include "plugins/Steerline/SteerlineCalLineAcquisition.h"
#include "plugins/Steerline/SteerlineCalMTSteeringDialog.h"
#include "plugins/Steerline/SteerlineCalManualOverride.h"
#include "plugins/Steerline/SteerlineCalOrientationDialog.h"
#include "plugins/Steerline/SteerlineCalPGainDialog.h"
#include "plugins/Steerline/SteerlineCalTrackWidthDialog.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

using namespace GuiHarness;
using SteeringTest::CModalRunner;
using SteeringTest::DateStamp;

namespace {

// The type under which the tests read a write command back. Its m_pData holds a whole calibration
// record, so a write can be compared field by field instead of just being counted.
typedef SSX_CommandMessage<SSX_CalibrationConfigurationInfo> SWriteMessage;

// The record most cases start from. Paired fields hold different numbers (gains 25 and 17.75,
// deadzones 3.5 and 4.5, integral pair 6 and 7, offsets 1.5, 2.25 and -3.125), so a form that
// reads or writes the wrong one of a pair fails its check. m_bComplete is 1 because the hub keeps
// its old copy when a record arrives incomplete.
SSX_CalibrationConfigurationInfo BaseRecord()
{
    SSX_CalibrationConfigurationInfo r;
    r.m_alx = 1.5f;
    r.m_aly = 2.25f;
    r.m_alz = -3.125f;
    r.m_iay = 90.0f;
    r.m_iap = 0.0f;
    r.m_iar = 180.0f;
    r.m_rod = 0.5f;
    r.m_trw = 1.8f;
    r.m_orv = 2.5f;
    r.m_sfm = 1.1f;
    r.m_pgr = 25.0f;
    r.m_pgl = 17.75f;
    r.m_Deadzone0 = 3.5f;
    r.m_Deadzone1 = 4.5f;
    r.m_igr = 6.0f;
    r.m_igl = 7.0f;
    r.m_swl = 0;
    r.m_gud = 1;
    r.m_bComplete = 1;
    r.m_var = 55.0f;
    return r;
}

// Every field, by name, for messages that say which one differs.
std::vector<std::pair<const char*, double>> Fields(const SSX_CalibrationConfigurationInfo& r)
{
    // ExpectRecord and SameRecord both compare through this list, so a field added to the record
    // has to be added here too, or a difference in it goes unnoticed. Widening a float to double
    // is exact, so two entries are equal exactly when the original values are.
    return {{"alx", r.m_alx}, {"aly", r.m_aly}, {"alz", r.m_alz}, {"iay", r.m_iay}, {"iap", r.m_iap},
            {"iar", r.m_iar}, {"rod", r.m_rod}, {"trw", r.m_trw}, {"orv", r.m_orv}, {"sfm", r.m_sfm},
            {"pgr", r.m_pgr}, {"pgl", r.m_pgl}, {"dz0", r.m_Deadzone0}, {"dz1", r.m_Deadzone1}, {"igr", r.m_igr},
            {"igl", r.m_igl}, {"swl", r.m_swl}, {"gud", r.m_gud}, {"complete", r.m_bComplete}, {"var", r.m_var}};
}

// Checks with EXPECT, so one call reports every field that differs and not just the first. Both
// lists come from Fields and have the same length, which keeps the index valid for the second one.
void ExpectRecord(const SSX_CalibrationConfigurationInfo& got, const SSX_CalibrationConfigurationInfo& wanted,
                  const std::string& what)
{
    const auto a = Fields(got), b = Fields(wanted);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].second, b[i].second) << what << ": field " << a[i].first;
}

// The quiet counterpart of ExpectRecord: it records no failure, so ProcessUntil can call it again
// and again until the hub's copy has caught up.
bool SameRecord(const SSX_CalibrationConfigurationInfo& x, const SSX_CalibrationConfigurationInfo& y)
{
    return Fields(x) == Fields(y);
}

// Runs the hub against two responders, selector 1 for the vehicle and 4 for the implement, both on
// the bus at once so that a test can tell whose answers were taken. The hub itself is built by
// Open, not by SetUp. The hub's last system state and warning number are static and SetUp does not
// reset them, so a test that leaves another system state behind sends state 2 at its end.
class CalibrationHubTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"camera_1.png"}));
        // The tracker is static and keeps its codes from one test to the next. Without the reset,
        // a controller that reported earlier in the same process would already count as known.
        CNoAutoTracker::Reset();
        SGuiServices services;
        // The lambda reads cardReady at the time of the call, so a test can change the flag after
        // the services are installed. It holds a pointer to the fixture, which is why TearDown has
        // to uninstall the services before the fixture goes.
        services.externalCardReady = [this] { return cardReady; };
        GuiServices::Install(services);
        SSX_HardwareConfigurationInfo hardware;
        hardware.m_SerialNumber = "4321-56";
        vehicle.SetHardware(hardware);
        hardware.m_SerialNumber = "IMP-9";
        implement.SetHardware(hardware);
        SSX_PlatformConfigurationInfo platform;
        platform.m_VehicleModel = "Tractor 8.2";
        // These numbers select the rows of the hub's list, in this order: 3 is "Steering Sensor",
        // 5 "Steering Gain" and 21 "Line Acquisition".
        platform.m_CalScreenIds = {3, 5, 21};
        platform.m_NumCalScreens = 3;
        platform.m_bComplete = true;
        vehicle.SetPlatform(platform);
        platform.m_VehicleModel = "Planter";
        platform.m_CalScreenIds = {19, 20};
        implement.SetPlatform(platform);
        vehicle.SetCalibration(BaseRecord());
        // The implement's record differs from the vehicle's in this one field, so a hub showing 99
        // took the implement's answer and one showing 1.5 the vehicle's.
        SSX_CalibrationConfigurationInfo other = BaseRecord();
        other.m_alx = 99.0f;
        implement.SetCalibration(other);
        // The responders answer from their own threads once started, so their records are filled
        // in before this point. The hub is built later still and finds them ready for its opening
        // requests.
        vehicle.Start(QThread::NormalPriority);
        implement.Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        // The hub goes first, while the services and the base fixture it was built under are still
        // in place.
        hub.reset();
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    // A hub for the controller, with its list enabled.
    CSteerlineCalibrationDialog& Open(int controller)
    {
        // The new hub is built before the assignment destroys the previous one, so both exist for
        // a moment when a test calls Open in a loop. A reference returned by an earlier call is
        // dangling afterwards.
        hub = std::make_unique<CSteerlineCalibrationDialog>();
        hub->SetController(controller);
        // The list becomes enabled once the platform and calibration records are in, so a test may
        // rely on those two after Open. The hardware record can still be missing. EXPECT is used
        // because ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(ProcessUntil([&] { return hub->GetList()->isEnabled(); })) << "the list is enabled";
        return *hub;
    }
    // Runs events until the responder saw n commands of the id.
    bool Commands(CSteeringResponder& r, int id, std::size_t n, int type = kSteeringCommandMessage)
    {
        // Waits for at least n and so says nothing about extra commands. Tests that need an exact
        // number call Count afterwards, usually after running events a little longer.
        return ProcessUntil([&] { return r.Count(type, id) >= n; });
    }
    // The hub's copy is back at the record the responder holds, and no
    // record is still on its way to it: a marked one goes first.
    void Settle(const SSX_CalibrationConfigurationInfo& record)
    {
        // The marked record differs from the wanted one in m_sfm alone, with a value no other
        // record here uses. Seeing -12345 in the hub's copy therefore proves that this record
        // arrived and not an older one.
        SSX_CalibrationConfigurationInfo marked = record;
        marked.m_sfm = -12345.0f;
        // The responder answers the hub from its own thread, so an answer to
        // the hub's opening request may still land after the marked record
        // and replace it: send the marked one again until it holds.
        bool seen = false;
        for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
            vehicle.SendCalibration(marked);
            seen = ProcessUntil([&] { return hub->CalibrationConfiguration().m_sfm == marked.m_sfm; }, 2000);
        }
        // A failed ASSERT leaves this helper but not the calling test, which goes on with an
        // unsettled hub. The failure reported here is then the first one to look at.
        ASSERT_TRUE(seen);
        // The responder's stored record is set before the same one is sent, so a request answered
        // at any later time brings the same values. The final Clear lets the caller count commands
        // from zero.
        vehicle.SetCalibration(record);
        vehicle.SendCalibration(record);
        ASSERT_TRUE(ProcessUntil([&] { return SameRecord(hub->CalibrationConfiguration(), record); }));
        vehicle.Clear();
    }

    // Members are destroyed in reverse order, so the temporary root and cardReady outlive the
    // responders and the hub that are declared after them.
    LoggedTempRoot root;
    bool cardReady = true;
    CSteeringResponder vehicle{1};
    CSteeringResponder implement{4};
    std::unique_ptr<CSteerlineCalibrationDialog> hub;
};

// The three requests a hub makes for one selector, as (id, value) pairs in the form Sequence
// returns. Their order matters, because the whole sequence is compared.
std::vector<std::pair<int, int>> Requests(int value)
{
    return {{eSX_RequestHardwareConfigurationInfo, value},
            {eSX_RequestPlatformConfigurationInfo, value},
            {eSX_RequestCalibrationConfigurationInfo, value}};
}

} // namespace

TEST_F(CalibrationHubTest, OpeningAsksOnceForTheControllerAndTakesOnlyItsInformation)
{
    struct SCase
    {
        int controller;
        const char* title;
        const char* model;
        const char* serial;
        float alx;
    } cases[] = {{1, "Vehicle Controller Setup", "Tractor 8.2", "4321-56", 1.5f},
                 {4, "Implement Controller Setup", "Planter", "IMP-9", 99.0f}};
    // The expected sequence is read from the vehicle's responder in both cases, since it also sees
    // commands meant for the other controller. For controller 4 that makes six commands: the three
    // requests with value 1 from construction, then the same three with value 4.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.controller);
        vehicle.Clear();
        implement.Clear();
        CSteerlineCalibrationDialog& h = Open(c.controller);
        // The hardware record, which carries the serial number, is answered
        // apart from the two that enable the list.
        EXPECT_TRUE(ProcessUntil([&] { return !h.SerialNumber().isEmpty(); })) << "the serial number arrives";
        EXPECT_EQ(h.objectName(), "CSteerlineCalibrationDialog");
        EXPECT_EQ(h.GetController(), c.controller);
        EXPECT_EQ(h.GetTitleLabel()->text(), c.title);
        EXPECT_EQ(h.windowTitle(), c.title);
        EXPECT_EQ(h.VehicleModel(), c.model);
        EXPECT_EQ(h.SerialNumber(), c.serial);
        EXPECT_EQ(h.CalibrationConfiguration().m_alx, c.alx);
        EXPECT_FALSE(h.findChild<QWidget*>("groupBoxVehicleImplement")->isVisibleTo(&h));
        EXPECT_EQ(h.size(), QSize(640, 480));
        EXPECT_EQ(h.GetCloseButton()->geometry(), QRect(500, 420, 128, 48));
        // Construction asks with 1, the controller's selection once more
        // with its own selector (once, however the toggles call each other).
        std::vector<std::pair<int, int>> wanted = Requests(1);
        for (const auto& r : Requests(c.controller))
            wanted.push_back(r);
        // The last requests may still be on their way through the bus when
        // the form is up; what arrives must be these, in this order.
        ProcessUntil([&] { return vehicle.Sequence(kSteeringCommandMessage).size() >= wanted.size(); });
        EXPECT_EQ(vehicle.Sequence(kSteeringCommandMessage), wanted);
    }
    // An implement hub ignores information of the vehicle's controller and
    // takes that of "any" controller.
    SSX_CalibrationConfigurationInfo record = BaseRecord();
    record.m_alx = 7.0f;
    vehicle.SendCalibration(record);
    // This status is sent after the vehicle's record and serves as the sign that the record has
    // had its turn. Without it, a copy still at 99 could simply mean that the record had not
    // arrived yet.
    implement.SendStatus(2);
    ASSERT_TRUE(ProcessUntil([] { return CNoAutoTracker::IsKnown(4); }));
    EXPECT_EQ(hub->CalibrationConfiguration().m_alx, 99.0f) << "value 1 is not this hub's";
    auto any = std::make_shared<SSX_CalibrationConfigurationInfoMessage>(
        kSteeringInfoMessage, eSX_CalibrationConfigurationInfo, eSteeringPurposeAny, record);
    PublishAndWait(any, [&] { return hub->CalibrationConfiguration().m_alx == 7.0f; });
    EXPECT_EQ(hub->CalibrationConfiguration().m_alx, 7.0f) << "value 0 is";
}

TEST_F(CalibrationHubTest, TheListFollowsTheControllersMenu)
{
    CSteerlineCalibrationDialog& h = Open(1);
    EXPECT_EQ(h.ListedProcedures(), (std::vector<int>{3, 5, 21}));
    QStringList names;
    for (int row = 0; row < h.GetList()->count(); ++row)
        names << h.GetList()->item(row)->text();
    EXPECT_EQ(names, (QStringList{"Steering Sensor", "Steering Gain", "Line Acquisition"}));

    // In `order` the index is the procedure number and the value its place in the list, 0 meaning
    // not offered. In {0, 5, 0, 1} procedure 3 has place 1 and procedure 1 place 5, so the rows
    // are 3 and 1 with nothing for places 2 to 4. Procedure 21 is then added at the end unless the
    // menu has already placed it.
    struct SCase
    {
        const char* what;
        std::vector<int> order; // by procedure number
        std::vector<int> listed;
    } cases[] = {
        {"nothing offered", {}, {21}},
        {"all zero", {0, 0, 0, 0}, {21}},
        {"two at one position: the lower number", {0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {3, 1, 21}},
        {"a gap leaves no row", {0, 5, 0, 1}, {3, 1, 21}},
        {"line acquisition in the menu stays in its place", {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 1},
         {21, 2}},
        {"a number the table does not know", std::vector<int>(23, 0), {21}},
    };
    // The vector starts with 23 zeros, indexes 0 to 22, so the value appended lands at index 23:
    // an unknown procedure in first place. The expected list is 23 followed by the added 21.
    cases[5].order.push_back(1);
    cases[5].listed = {23, 21};
    for (const SCase& c : cases) {
        h.FillCalibrationList(c.order);
        EXPECT_EQ(h.ListedProcedures(), c.listed) << c.what;
    }
    // Reads the list as the loop's last case left it, so that case has to stay last.
    EXPECT_EQ(h.GetList()->item(0)->text(), "Unknown Cal Proc #23");

    // From the controller's screen ids: a procedure listed twice keeps its
    // first position.
    EXPECT_EQ(CSteerlineCalibrationDialog::ProcedureOrder({3, 5, 21}),
              (std::vector<int>{0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(CSteerlineCalibrationDialog::ProcedureOrder({17, 17}).at(17), 1);
    EXPECT_TRUE(CSteerlineCalibrationDialog::ProcedureOrder({}).size() == 1);
}

TEST_F(CalibrationHubTest, PickingRunsTheProcedureOfTheRowAndAClickOnEmptySpaceRunsItAgain)
{
    CSteerlineCalibrationDialog& h = Open(1);
    // The clicks below are aimed at item rectangles in the list's viewport, so the hub has to be
    // shown and laid out first.
    ShowFrameless(&h);
    ModalWatchdog watchdog;
    // 2 and 11 read alike but for a trailing blank; 23 has no form. The
    // controller offers them, so an answer to the hub's opening request
    // that comes late carries them too; once the list shows them no older
    // platform record is still on its way.
    SSX_PlatformConfigurationInfo platform;
    platform.m_VehicleModel = "Tractor 8.2";
    platform.m_CalScreenIds = {2, 11, 23};
    platform.m_NumCalScreens = 3;
    platform.m_bComplete = true;
    vehicle.SetPlatform(platform);
    vehicle.SendPlatform();
    // 21 was not sent; the hub adds it. The rows are therefore 0 for procedure 2, 1 for 11, 2 for
    // 23 and 3 for 21, which the cases and the last click rely on.
    ASSERT_TRUE(ProcessUntil([&] { return h.ListedProcedures() == std::vector<int>{2, 11, 23, 21}; }));
    struct SCase
    {
        int row;
        const char* form; // null: none opens
    } cases[] = {{0, "CSteerlineCalManualOverride"}, {1, "CSteerlineCalELCManualOverrideDialog"}, {2, nullptr}};
    QListWidget* list = h.GetList();
    for (const SCase& c : cases) {
        CModalRunner runner;
        list->setCurrentRow(c.row);
        // Cleared just before the click, so that commands from the form of the previous case do
        // not count for this one.
        vehicle.Clear();
        const QRect row = list->visualItemRect(list->item(c.row));
        PostClick(list->viewport(), row.center());
        if (c.form) {
            ASSERT_TRUE(ProcessUntil([&] { return !runner.opened.empty(); })) << c.row;
            EXPECT_EQ(runner.opened.front(), c.form);
            // After the form the record is read again.
            EXPECT_TRUE(Commands(vehicle, eSX_ReadCalibrationConfigurationInfo, 1));
        } else {
            // Something that must not happen cannot be waited for, so events run for a fixed time
            // before the counts are checked.
            ProcessEvents(100);
            EXPECT_TRUE(runner.opened.empty());
            EXPECT_EQ(vehicle.Count(kSteeringCommandMessage), 0u) << "an unknown procedure sends nothing";
        }
    }
    // Below the last row: the current item's procedure again.
    CModalRunner runner;
    // Row 1 is made current while the last row holds procedure 21. A click 40 pixels below that
    // last row must open the form of procedure 11; if the hub took the nearest row instead, the
    // line acquisition form would open and the check would fail.
    list->setCurrentRow(1);
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    PostClick(list->viewport(), QPoint(last.center().x(), last.bottom() + 40));
    ASSERT_TRUE(ProcessUntil([&] { return !runner.opened.empty(); }));
    EXPECT_EQ(runner.opened.front(), "CSteerlineCalELCManualOverrideDialog");
}

TEST_F(CalibrationHubTest, WarningTwentyFourDisablesTheListAndAnIncompleteRecordLeavesTheCopy)
{
    CSteerlineCalibrationDialog& h = Open(1);
    // A late answer to the opening requests may enable the list again
    // within the same pass of events: what counts is that the warning
    // disabled it.
    struct SDisabledWatch : QObject
    {
        bool disabled = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Qt sends EnabledChange after the state has changed, so isEnabled already gives the
            // new value. The flag is never set back, so a short disabled moment is remembered, and
            // returning false lets the list handle the event as usual.
            if (event->type() == QEvent::EnabledChange && !static_cast<QWidget*>(watched)->isEnabled())
                disabled = true;
            return false;
        }
    } watch;
    h.GetList()->installEventFilter(&watch);
    vehicle.SendStatus(2, 24);
    ASSERT_TRUE(ProcessUntil([&] { return watch.disabled; }));
    h.GetList()->removeEventFilter(&watch);
    EXPECT_EQ(CSteerlineCalibrationDialog::LastWarningNumber(), 24);
    // Still 24: nothing new; the next configuration sets the state again.
    vehicle.SendPlatform();
    // An enabled list is the required starting point for the next check: were it still disabled, a
    // repeated 24 that wrongly disables it could not be told from the first.
    ASSERT_TRUE(ProcessUntil([&] { return h.GetList()->isEnabled(); }));
    vehicle.SendStatus(2, 24);
    // The 0 is sent after the repeated 24 to mark the end: once it shows as the last warning, the
    // 24 before it has been handled and the list's state can be judged.
    vehicle.SendStatus(2, 0);
    ASSERT_TRUE(ProcessUntil([] { return CSteerlineCalibrationDialog::LastWarningNumber() == 0; }));
    EXPECT_TRUE(h.GetList()->isEnabled()) << "a warning that stays 24 is not new";

    // The changed gain makes a wrongly taken record visible: the copy would show 1 instead of 25.
    // The list being disabled tells that the record was processed, so the check does not run too
    // early.
    SSX_CalibrationConfigurationInfo partial = BaseRecord();
    partial.m_bComplete = 0;
    partial.m_pgr = 1.0f;
    vehicle.SendCalibration(partial);
    ASSERT_TRUE(ProcessUntil([&] { return !h.GetList()->isEnabled(); }));
    EXPECT_EQ(h.CalibrationConfiguration().m_pgr, 25.0f) << "the copy is kept";
}

TEST_F(CalibrationHubTest, WithActiveFaultsTheProceduresThatMoveTheSteeringShowTheBoxInstead)
{
    CSteerlineCalibrationDialog& h = Open(1);
    vehicle.SendStatus(4);
    // RunCalibration decides by the last state received, so the loop may not start before the 4
    // has arrived.
    ASSERT_TRUE(ProcessUntil([] { return CSteerlineCalibrationDialog::LastSystemState() == 4; }));
    ModalWatchdog watchdog;
    // Goes one past 22, the highest number with a form, to include an unknown procedure.
    for (int n = 0; n <= 23; ++n) {
        SCOPED_TRACE(n);
        vehicle.Clear();
        CModalRunner runner;
        h.RunCalibration(n);
        const bool blocked = CSteerlineCalibrationDialog::IsBlocked(n);
        // Three outcomes follow from the two flags. Procedure 3 has a form and is not blocked, so
        // one form opens; 5 has a form but is blocked, so the box comes instead; 4 has no form and
        // is not blocked, so neither appears.
        const bool hasForm = n != 0 && n != 4 && n != 14 && n != 17 && n != 18 && n <= 22;
        EXPECT_EQ(blocked, n == 5 || n == 8 || n == 9 || n == 12 || n == 13 || n == 16 || n == 20);
        EXPECT_EQ(runner.opened.size(), hasForm && !blocked ? 1u : 0u);
        if (blocked) {
            ASSERT_TRUE(ProcessUntil([&] { return !vehicle.Boxes().empty(); }));
            const auto box = vehicle.Boxes().front();
            EXPECT_EQ(box->m_nRequestId, 112);
            EXPECT_EQ(box->m_IconKind, 1);
            EXPECT_EQ(box->m_Heading, "There are active system warnings or faults. These must be cleared to proceed "
                                      "with calibration procedure.");
            EXPECT_EQ(box->m_Button0Label, "OK");
            EXPECT_TRUE(box->m_Button1Label.isEmpty());
        }
    }
    ProcessEvents(50);
    EXPECT_EQ(vehicle.Count(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite), 0u);
    // The state outlives the hub (for a run of every case in one process).
    vehicle.SendStatus(2);
    EXPECT_TRUE(ProcessUntil([] { return CSteerlineCalibrationDialog::LastSystemState() == 2; }));
}

TEST_F(CalibrationHubTest, AnAcceptedFormWritesItsValuesOntoTheFreshRecordOnce)
{
    CSteerlineCalibrationDialog& h = Open(1);
    typedef SSX_CalibrationConfigurationInfo Rec;
    // `operate` works on the open form and `change` makes the same edit on the expected record.
    // Fields that `change` leaves alone must come out as the controller held them. The casts in
    // `operate` rely on the procedure number opening exactly that form class.
    struct SCase
    {
        int procedure;
        std::function<void(QDialog*)> operate; // as the driver would, then OK
        std::function<void(Rec&)> change;
    } cases[] = {
        {1,
         [](QDialog* d) {
             auto* f = static_cast<CSteerlineCalOrientationDialog*>(d);
             float y = 0, p = 0, r = 0;
             f->GetAngles(y, p, r);
             EXPECT_EQ(y, 90.0f);
             EXPECT_EQ(r, 180.0f);
             f->SetAngles(270.0f, 90.0f, 0.0f);
         },
         [](Rec& r) {
             r.m_iay = 270.0f;
             r.m_iap = 90.0f;
             r.m_iar = 0.0f;
         }},
        {2, [](QDialog* d) { static_cast<CSteerlineCalManualOverride*>(d)->setThreshold(3.75f); },
         [](Rec& r) { r.m_orv = 3.75f; }},
        {5,
         [](QDialog* d) {
             auto* f = static_cast<CSteerlineCalPGainDialog*>(d);
             EXPECT_EQ(f->currentGain(), 25.0f);
             EXPECT_EQ(f->GetController(), 1);
             f->setCurrentGain(31.5f);
         },
         [](Rec& r) { r.m_pgr = 31.5f; }},
        {6,
         [](QDialog* d) {
             auto* f = static_cast<CSteerlineCalAntennaCompDialog*>(d);
             EXPECT_EQ(f->getAntennaHeight(), 3.125f) << "the height is the negative of the vertical offset";
             EXPECT_EQ(f->getAntennaDistance(), 1.5f) << "the vehicle's distance is the fore-aft offset";
             EXPECT_FALSE(f->IsImplement());
             f->setAntennaHeight(2.0f);
             f->setAntennaDistance(0.75f);
             f->setRollOffset(0.125f);
         },
         [](Rec& r) {
             // The form shows the height as a positive number while the record stores it negated:
             // a height of 2 is written as -2, just as the stored -3.125 was shown as 3.125.
             r.m_alz = -2.0f;
             r.m_alx = 0.75f;
             r.m_rod = 0.125f;
         }},
        {7, [](QDialog* d) { static_cast<CSteerlineCalTrackWidthDialog*>(d)->setTrackSpacing(2.0f); },
         [](Rec& r) { r.m_trw = 2.0f; }},
        {8, [](QDialog* d) { static_cast<CSteerlineCalHydPumpKneesDialog*>(d)->setKnees(11.0f, 12.0f); },
         [](Rec& r) {
             r.m_Deadzone0 = 11.0f;
             r.m_Deadzone1 = 12.0f;
         }},
        {9, [](QDialog* d) { static_cast<CSteerlineCalHydIntGainDialog*>(d)->setGains(8.0f, 9.0f); },
         [](Rec& r) {
             r.m_igr = 8.0f;
             r.m_igl = 9.0f;
         }},
        {10, [](QDialog* d) { static_cast<CSteerlineCalEngineSpeedDialog*>(d)->SetRPMScaleFactor(1.25f); },
         [](Rec& r) { r.m_sfm = 1.25f; }},
        {13,
         [](QDialog* d) {
             auto* f = static_cast<CSteerlineCalMTSteeringDialog*>(d);
             // This form has one deadband for both sides. It is filled from m_Deadzone0, 3.5 here
             // and not the 4.5 of the other side, and on OK the value goes into both fields.
             EXPECT_EQ(f->deadband(), 3.5f);
             f->setDeadband(0.375f);
             f->setTrackSpacing(2.25f);
         },
         [](Rec& r) {
             r.m_Deadzone0 = 0.375f;
             r.m_Deadzone1 = 0.375f;
             r.m_trw = 2.25f;
         }},
        {15,
         [](QDialog* d) {
             auto* f = static_cast<CSteerlineCalDividozorDialog*>(d);
             EXPECT_FALSE(f->isLeftWheel());
             EXPECT_FALSE(f->isLabelUp()) << "gud 1: label down";
             f->setLeftWheel(true);
             f->setLabelUp(true);
         },
         [](Rec& r) {
             r.m_swl = 1;
             // The flag runs opposite to the form's wording: label up is stored as 0 and label
             // down as 1.
             r.m_gud = 0;
         }},
        {21, [](QDialog* d) { static_cast<CSteerlineCalLineAcquisition*>(d)->setLineAcquisition(70.0f); },
         [](Rec& r) { r.m_var = 70.0f; }},
    };
    ModalWatchdog watchdog;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.procedure);
        Settle(BaseRecord());
        // The controller's record moved while the form ran (a value the
        // form wrote live): the write must carry it, not the old copy.
        Rec live = BaseRecord();
        live.m_pgl = 18.25f;
        // Stored in the responder but not sent, so the hub's copy still has 17.75 when the form
        // opens. The 18.25 can reach the write only through the read that follows the form.
        vehicle.SetCalibration(live);
        CModalRunner runner([&](QDialog* d) {
            c.operate(d);
            d->accept();
        });
        h.RunCalibration(c.procedure);
        ASSERT_TRUE(Commands(vehicle, eSX_CalibrationConfigurationWrite, 1));
        // The hub's opening requests go out through the dispatcher's thread
        // and, on a loaded machine, may reach the controller only after the
        // records were cleared: the write's own sequence is what counts.
        auto sequence = vehicle.Sequence(kSteeringCommandMessage);
        sequence.erase(std::remove_if(sequence.begin(), sequence.end(),
                                      [](const std::pair<int, int>& command) {
                                          return command.first == eSX_RequestHardwareConfigurationInfo ||
                                                 command.first == eSX_RequestPlatformConfigurationInfo ||
                                                 command.first == eSX_RequestCalibrationConfigurationInfo;
                                      }),
                       sequence.end());
        // ASSERT, because the next two lines index the first two entries. Their order is the
        // point: the read has to come before the write, or the write would carry the old copy.
        ASSERT_GE(sequence.size(), 2u);
        EXPECT_EQ(sequence[0], std::make_pair(int(eSX_ReadCalibrationConfigurationInfo), 1));
        EXPECT_EQ(sequence[1], std::make_pair(int(eSX_CalibrationConfigurationWrite), 1));
        Rec wanted = live;
        c.change(wanted);
        ExpectRecord(*vehicle.Last<SWriteMessage>(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite)->m_pData,
                     wanted, std::to_string(c.procedure));
        ASSERT_TRUE(ProcessUntil([&] { return SameRecord(h.CalibrationConfiguration(), wanted); }));
        // Gives a second write time to arrive, since the wait above ended with the first one.
        ProcessEvents(20);
        EXPECT_EQ(vehicle.Count(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite), 1u);
        EXPECT_FALSE(h.IsWritePending());
    }
    // Cancel: the record is read again, nothing is written.
    Settle(BaseRecord());
    CModalRunner runner;
    h.RunCalibration(5);
    ASSERT_TRUE(Commands(vehicle, eSX_ReadCalibrationConfigurationInfo, 1));
    ProcessEvents(50);
    EXPECT_EQ(vehicle.Count(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite), 0u);
    // The state outlives the hub (for a run of every case in one process).
    vehicle.SendStatus(2);
    EXPECT_TRUE(ProcessUntil([] { return CSteerlineCalibrationDialog::LastSystemState() == 2; }));
}

TEST_F(CalibrationHubTest, AntennaCompensationOnTheImplementChangesOnlyItsThreeOffsets)
{
    // Replaces the record whose m_alx is 99 before the hub opens. The distance the form shows can
    // then be traced to its field: 2.25 is m_aly, while 1.5 would be m_alx.
    implement.SetCalibration(BaseRecord());
    CSteerlineCalibrationDialog& h = Open(4);
    ModalWatchdog watchdog;
    CModalRunner runner([](QDialog* d) {
        auto* f = static_cast<CSteerlineCalAntennaCompDialog*>(d);
        EXPECT_TRUE(f->IsImplement());
        EXPECT_EQ(f->getAntennaDistance(), 2.25f) << "the implement's distance is the lateral offset";
        f->setAntennaDistance(-0.5f);
        f->setAntennaHeight(1.0f);
        f->setRollOffset(0.25f);
        d->accept();
    });
    h.RunCalibration(6);
    ASSERT_TRUE(Commands(implement, eSX_CalibrationConfigurationWrite, 1));
    // m_alx keeps its 1.5, because on the implement the distance goes to m_aly. On the vehicle the
    // same form writes it to m_alx.
    SSX_CalibrationConfigurationInfo wanted = BaseRecord();
    wanted.m_aly = -0.5f;
    wanted.m_alz = -1.0f;
    wanted.m_rod = 0.25f;
    const auto write = implement.Last<SWriteMessage>(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite);
    EXPECT_EQ(write->m_nValue, 4);
    ExpectRecord(*write->m_pData, wanted, "implement antenna");
    EXPECT_TRUE(Commands(vehicle, eSX_CalibrationConfigurationWrite, 1)) << "the vehicle's responder sees it too";
    const auto seen = vehicle.Commands(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().value, 4);
    EXPECT_FALSE(seen.front().addressed) << "but it is not addressed to the vehicle's controller";
}

TEST_F(CalibrationHubTest, ClosingASteeringSensorFormAsksForTheSafetyConfiguration)
{
    // `value` is the selector expected in the safety request. Procedure 3 asks with the hub's own
    // controller, 1 or 4, while 19 asks with 0 on either hub. Accepting and cancelling are both
    // listed, since the request has to follow however the form was closed.
    struct SCase
    {
        int controller;
        int procedure;
        bool accept;
        int value;
    } cases[] = {{1, 3, true, 1}, {1, 3, false, 1}, {4, 3, false, 4}, {4, 19, true, 0}, {1, 19, false, 0}};
    ModalWatchdog watchdog;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.procedure);
        CSteerlineCalibrationDialog& h = Open(c.controller);
        // Has to come after Open, so that what the opening sent before this point is not counted
        // with the procedure's commands.
        vehicle.Clear();
        CModalRunner runner([&](QDialog* d) { c.accept ? d->accept() : d->reject(); });
        h.RunCalibration(c.procedure);
        ASSERT_TRUE(Commands(vehicle, eSX_ReadSafetyConfigurationInfo, 1));
        EXPECT_EQ(vehicle.Commands(kSteeringCommandMessage, eSX_ReadSafetyConfigurationInfo).front().value, c.value);
        EXPECT_EQ(vehicle.Count(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite), 0u);
    }
}

TEST_F(CalibrationHubTest, TheNoAutoCodeIsKeptPerControllerAndUnknownUntilItsFirstStatus)
{
    Open(1);
    EXPECT_FALSE(CNoAutoTracker::IsKnown(1));
    // Starts at -1 to show that MayMove fills in the code even when it refuses: for a controller
    // without a status it becomes 0. A code of 0 alone therefore does not mean that movement is
    // allowed; the return value decides.
    int code = -1;
    EXPECT_FALSE(CNoAutoTracker::MayMove(1, &code)) << "no status yet: no movement";
    EXPECT_EQ(code, 0);
    vehicle.SendStatus(2, 0, 0);
    ASSERT_TRUE(ProcessUntil([] { return CNoAutoTracker::IsKnown(1); }));
    EXPECT_TRUE(CNoAutoTracker::MayMove(1));
    EXPECT_FALSE(CNoAutoTracker::IsKnown(4)) << "the implement's controller has not reported";
    // The open hub belongs to controller 1, yet the implement's status is recorded as well. The
    // tracker keeps codes by sender, whichever controller the hub is showing.
    implement.SendStatus(2, 0, 417);
    ASSERT_TRUE(ProcessUntil([] { return CNoAutoTracker::IsKnown(4); }));
    EXPECT_FALSE(CNoAutoTracker::MayMove(4, &code));
    EXPECT_EQ(code, 417);
    EXPECT_TRUE(CNoAutoTracker::MayMove(1)) << "the implement's code is not the vehicle's";
    // Selector 0 gives the code of whichever controller reported last. The vehicle sent 0 first
    // and the implement 417 after it, so the answer is 417.
    EXPECT_EQ(CNoAutoTracker::Code(0), 417) << "the forms without a selector take the last of any";
    EXPECT_FALSE(CNoAutoTracker::IsKnown(7));
}

TEST_F(CalibrationHubTest, TheReportFileNameKeepsWhatAFileNameMayHold)
{
    // The serial and the model lose blanks, dots, slashes and colons but keep hyphens, so "Tractor
    // 8.2" becomes "Tractor82" and "../../etc" becomes "etc". The long model is cut to 32
    // characters. Sequence 1 adds nothing to the name and 2 adds "_2". Empty parts still leave
    // their underscores, as in "SN__".
    struct SCase
    {
        const char* serial;
        const char* model;
        int sequence;
        const char* name;
    } cases[] = {
        {"4321-56", "Tractor 8.2", 1, "SN4321-56_Tractor82_19Dec25_0235_autoDZ.txt"},
        {"4321-56", "Tractor 8.2", 2, "SN4321-56_Tractor82_19Dec25_0235_2_autoDZ.txt"},
        {"../../etc", "a/b:c d", 1, "SNetc_abcd_19Dec25_0235_autoDZ.txt"},
        {"", "", 1, "SN__19Dec25_0235_autoDZ.txt"},
        {"X", "ModelNameFarLongerThanAnyControllerWouldSend", 1,
         "SNX_ModelNameFarLongerThanAnyControl_19Dec25_0235_autoDZ.txt"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CSteerlineCalibrationDialog::ReportFileName(c.serial, c.model, "19Dec25_0235", c.sequence).toStdString(),
                  c.name);
}

TEST_F(CalibrationHubTest, AnAcceptedAutomatedDeadzoneWritesThenAsksForTheReport)
{
    const std::filesystem::path folder = root.path("/mnt/cardext/Tillnav/Diagnostics/Steerline");
    std::filesystem::create_directories(folder);
    // `answer` is the index of the button the responder presses, 0 for Yes and 1 for No. `report`
    // is true in just one row, because the request needs an accepted form, a Yes and a ready card
    // together.
    struct SCase
    {
        const char* what;
        int procedure;
        bool accept;
        int answer; // button, -1 none
        bool card;
        bool report;
    } cases[] = {
        {"cancelled: no write, no question", 16, false, 0, true, false},
        {"yes", 16, true, 0, true, true},
        {"no", 20, true, 1, true, false},
        {"yes with the card door open", 16, true, 0, false, false},
    };
    CSteerlineCalibrationDialog& h = Open(1);
    ModalWatchdog watchdog;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Settle(BaseRecord());
        cardReady = c.card;
        // Set before the procedure runs, because the responder answers the box by itself as soon
        // as it sees it.
        vehicle.AnswerBox(111, c.answer);
        CModalRunner runner([&](QDialog* d) {
            static_cast<CSteerlineCalAutoDeadzoneDialog*>(d)->setDeadzones(1.5f, 2.5f);
            c.accept ? d->accept() : d->reject();
        });
        // The stamp in the file name is taken somewhere between this call and the one after the
        // request. The clock may move on to the next stamp in between, so the name is accepted
        // with either of the two.
        const std::string before = DateStamp();
        h.RunCalibration(c.procedure);
        ASSERT_TRUE(Commands(vehicle, eSX_ReadCalibrationConfigurationInfo, 1));
        // For a cancelled form the read above still goes out, so its arrival marks the point from
        // which a write or a question could follow. Neither may come.
        if (!c.accept) {
            ProcessEvents(100);
            EXPECT_EQ(vehicle.Count(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite), 0u);
            EXPECT_TRUE(vehicle.Boxes().empty());
            continue;
        }
        ASSERT_TRUE(ProcessUntil([&] { return !vehicle.Boxes().empty(); }));
        const auto box = vehicle.Boxes().front();
        EXPECT_EQ(box->m_nRequestId, 111);
        EXPECT_EQ(box->m_IconKind, 4);
        EXPECT_EQ(box->m_Heading, "Do you want to download a calibration report file?");
        EXPECT_EQ(box->m_Button0Label, "Yes");
        EXPECT_EQ(box->m_Button1Label, "No");
        // The write went out before the question.
        const auto writes = vehicle.Commands(kSteeringCommandMessage, eSX_CalibrationConfigurationWrite);
        ASSERT_EQ(writes.size(), 1u);
        if (c.report) {
            ASSERT_TRUE(Commands(vehicle, eSX_FileDownloadCalibrationReport, 1, kIOPortMessage));
            const auto request =
                vehicle.Last<SIOFilePtrMessage>(kIOPortMessage, eSX_FileDownloadCalibrationReport);
            const std::string after = DateStamp();
            EXPECT_EQ(request->m_nValue, 1) << "the hub's own controller";
            const std::string name = std::filesystem::path(request->m_FilePath.toStdString()).filename();
            EXPECT_TRUE(name == "SN4321-56_Tractor82_" + before + "_autoDZ.txt" ||
                        name == "SN4321-56_Tractor82_" + after + "_autoDZ.txt")
                << name;
            EXPECT_EQ(std::filesystem::path(request->m_FilePath.toStdString()).parent_path(), folder);
            EXPECT_FALSE(std::filesystem::exists(request->m_FilePath.toStdString()))
                << "the manager makes the file, not the hub";
        } else {
            ProcessEvents(100);
            EXPECT_EQ(vehicle.Count(kIOPortMessage), 0u);
        }
        if (!c.card) {
            EXPECT_NE(root.logText().find("Unable to open file to save Steerline Config file - card not ready"),
                      std::string::npos);
        }
        // Takes the automatic answer back, so that none is left over for a later box with the
        // number 111.
        vehicle.AnswerBox(111, -1);
    }
    // An answer with the number but to no question of this hub does nothing.
    vehicle.Clear();
    // With the card ready and button 0 meaning Yes, nothing but the missing question can hold the
    // report request back.
    cardReady = true;
    PublishAndProcess(std::make_shared<SMessageBoxResultMessage>(111, 0), 100);
    EXPECT_EQ(vehicle.Count(kIOPortMessage), 0u);
}
