// The calibration forms that edit values the hub hands them: controller
// orientation, manual override sensitivity, line acquisition, antenna
// compensation, engine speed sensor, DiviDozor and track spacing. Each is
// driven offscreen as the operator drives it (buttons, sliders, keypads) and
// fed steering information on the real bus; its widgets, captions and the
// value it hands back are checked.

#include "CalibrationFormDriving.h"
#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestTime.h"
#include "../../core/GUI/InputTestSupport.h"
#include "../../screens/TextChecks.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/DisplayStyle.h"
#include "core/GUI/Pictures.h"
#include "core/Bus/SteeringInfo.h"
#include "plugins/Steerline/SteerlineCalAntennaCompDialog.h"
#include "plugins/Steerline/SteerlineCalDividozorDialog.h"
#include "plugins/Steerline/SteerlineCalEngineSpeedDialog.h"
#include "plugins/Steerline/SteerlineCalLineAcquisition.h"
#include "plugins/Steerline/SteerlineCalManualOverride.h"
#include "plugins/Steerline/SteerlineCalOrientationDialog.h"
#include "plugins/Steerline/SteerlineCalTrackWidthDialog.h"
#include "core/Bus/SteerlineMessages.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>

using namespace GuiHarness;
using SteeringTest::InspectKeypad;
using SteeringTest::TypeInto;

namespace {

// A std::string prints as readable text when a gtest comparison fails, so captions and field texts
// are converted here before they are compared.
std::string S(const QString& text)
{
    return text.toStdString();
}

// The lookup is by object name and searches the whole widget tree below the form. A missing child
// records a failure but does not stop the test: the null pointer is still returned, so a caller
// that dereferences it straight away relies on the name being present.
template <class T> T* Child(QWidget& form, const char* name)
{
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A missing label yields an empty string, so the caller's comparison fails instead of
// dereferencing null.
QString Text(QWidget& form, const char* name)
{
    QLabel* label = Child<QLabel>(form, name);
    return label ? label->text() : QString();
}

// Ends the modal run of a form started later in the test with a click on
// one of its buttons, and hands back the result.
int RunAndPress(QDialog& form, const char* button)
{
    // The click has to be scheduled before exec(), which blocks in its own event loop until the
    // dialog finishes; the zero timer then fires inside that loop. With the form as context object
    // the timer is dropped if the form is destroyed first. A button that does not end the dialog
    // would leave exec() running.
    QTimer::singleShot(0, &form, [&form, button] { PostClick(form.findChild<QPushButton*>(button)); });
    return form.exec();
}

// The three digits are yaw, pitch and roll in quarter turns, so ilvar_3_0_0.png is a yaw of 270.
// The list holds the 16 yaw and pitch pairs at roll 0, four yaws at roll 1 and four at roll 3: 24
// right-angled mountings, plus one picture for the rest. A combination such as 0_1_3 has no file
// under its own digits.
const QStringList kOrientationPictures = {
    "ilvar_0_0_0.png", "ilvar_2_0_0.png", "ilvar_1_0_0.png", "ilvar_3_0_0.png", "ilvar_0_2_0.png",
    "ilvar_2_2_0.png", "ilvar_1_2_0.png", "ilvar_3_2_0.png", "ilvar_0_1_0.png", "ilvar_2_1_0.png",
    "ilvar_1_1_0.png", "ilvar_3_1_0.png", "ilvar_0_3_0.png", "ilvar_2_3_0.png", "ilvar_1_3_0.png",
    "ilvar_3_3_0.png", "ilvar_0_0_1.png", "ilvar_2_0_1.png", "ilvar_1_0_1.png", "ilvar_3_0_1.png",
    "ilvar_0_0_3.png", "ilvar_2_0_3.png", "ilvar_1_0_3.png", "ilvar_3_0_3.png", "non_orthogonal.png"};

// gtest builds this fixture anew for each test, so the temporary root, the preferences and the
// installed pictures are set up again before every body runs. The members exist before SetUp is
// called.
class ValueFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first. A fatal failure in the assertion after it keeps the test
        // body from running, so no orientation test starts without its pictures.
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures(kOrientationPictures));
    }
    LoggedTempRoot root;
    // Units system 0 gives the metres and kph expected below. Tests that need decimal feet switch
    // this object to 2, and must do so before they build the form whose texts they check.
    CInputTestPreferences preferences{0};
};

// Wraps a record in the message type that matches it, so the caller's id and record type must
// belong together. The source is the controller number that the forms filter on: 1 and 4 are used
// in these tests.
template <class Record> SThreadedMessagePtr Info(int type, int id, int source, const Record& record)
{
    return std::make_shared<SSteeringInfoMessage<Record>>(type, id, source, record);
}

// A status change travels as a notice, unlike the two sensor readings below, which travel as info
// messages. In the override test, warning 8 turns the label to active and 3 to inactive.
SThreadedMessagePtr Status(int source, int warning)
{
    SSX_StatusInfo s;
    s.m_WarningNumber = warning;
    return Info(kSteeringNoticeMessage, eSX_StatusInfoChanged, source, s);
}

// Just the override voltage is filled in; the rest of the record keeps its defaults.
SThreadedMessagePtr Raw(int source, float overrideVolts)
{
    SSX_RawSensorInfo r;
    r.m_ManualOverride = overrideVolts;
    return Info(kSteeringInfoMessage, eSX_RawSensorInfo, source, r);
}

// The scaled field deliberately carries the raw speed too. A form that shows "0" for 1500 at a
// factor of 0 must therefore have multiplied the raw speed by its own factor, not copied the
// scaled one.
SThreadedMessagePtr EngineSpeed(int source, float raw)
{
    SSX_CalibrationEngineSpeedInfo r;
    r.m_RawRPM = raw;
    r.m_ScaledRPM = raw;
    return Info(kSteeringInfoMessage, eSX_CalibrationEngineSpeedInfo, source, r);
}

// ---- controller orientation ---------------------------------------------------

struct SOrientationForm
{
    // The form must stay the first member: the pointers below are initialised from it in
    // declaration order. They belong to the form and are null if a name is not found.
    CSteerlineCalOrientationDialog form;
    // The angle fields carry their keypad prompt as object name, so changing the prompt in the
    // dialog breaks these lookups as well as the title checks.
    CLineEditX* yaw = form.findChild<CLineEditX*>("Enter Yaw Angle");
    CLineEditX* pitch = form.findChild<CLineEditX*>("Enter Pitch Angle");
    CLineEditX* roll = form.findChild<CLineEditX*>("Enter Roll Angle");
    QPushButton* toggle = form.findChild<QPushButton*>("pushButtonDirectEntryEnable");
    QWidget* rotation = form.findChild<QGroupBox*>("groupBoxRotationControls");
    QWidget* direct = form.findChild<QGroupBox*>("groupBoxDirectEntry");

    void Press(const char* button) { Click(form.findChild<QPushButton*>(button)); }
    std::vector<float> Angles() const
    {
        // The form keeps its angles within [0, 360), so a -1 left over in the result shows that
        // GetAngles did not write that angle.
        float y = -1, p = -1, r = -1;
        form.GetAngles(y, p, r);
        return {y, p, r};
    }
    // The picture shown in the frame, by the name it was loaded under.
    QString Shown() { return Pictures::NameOf(form.findChild<QLabel*>("pixmapController")->pixmap()); }
};

TEST_F(ValueFormTest, OrientationOpensAtTheIdentityInRotationMode)
{
    SOrientationForm o;
    // The form has to be on screen first, because isVisible() is false for a child of a hidden
    // window, whatever mode the form is in.
    ShowFrameless(&o.form);
    // This is fatal on purpose: the pointers are dereferenced from here on, and a null one would
    // crash the run instead of failing the test.
    ASSERT_TRUE(o.yaw && o.pitch && o.roll && o.toggle && o.rotation && o.direct);
    EXPECT_EQ(o.form.objectName(), "CSteerlineCalOrientationDialog");
    EXPECT_EQ(o.form.size(), QSize(640, 480));
    EXPECT_EQ(S(o.form.GetTitleLabel()->text()), "Steerline Controller Orientation");
    // The name the form reports and the pixmap really in the frame are checked separately, so a
    // form that updates one without the other is caught.
    EXPECT_EQ(S(o.form.ShownPicture()), "ilvar_0_0_0.png");
    EXPECT_EQ(o.Shown(), "ilvar_0_0_0.png");
    for (CLineEditX* f : {o.yaw, o.pitch, o.roll})
        EXPECT_EQ(S(f->text()), "0.00");
    EXPECT_TRUE(o.rotation->isVisible());
    EXPECT_FALSE(o.direct->isVisible());
    EXPECT_TRUE(o.toggle->isCheckable());
    EXPECT_FALSE(o.toggle->isChecked());
    EXPECT_TRUE(o.toggle->isEnabled());
    EXPECT_TRUE(Text(o.form, "textLabelInstructions").startsWith("Rotate the image to match"));
    EXPECT_EQ(o.form.findChild<QPushButton*>("pushButtonClose")->geometry(), QRect(380, 420, 110, 48));
    EXPECT_EQ(o.form.findChild<QPushButton*>("pushButtonOK")->geometry(), QRect(510, 420, 110, 48));
    // The toggle swaps two group boxes, of which one is visible at a time; the second press below
    // must bring the rotation controls back.
    o.Press("pushButtonDirectEntryEnable");
    EXPECT_FALSE(o.rotation->isVisible());
    EXPECT_TRUE(o.direct->isVisible());
    o.Press("pushButtonDirectEntryEnable");
    EXPECT_TRUE(o.rotation->isVisible());
}

// The instructions under the picture read at arm's length: 13 px or more,
// whole within their box, which stays clear of the keys' column.
TEST_F(ValueFormTest, OrientationInstructionsFitTheirBoxInALegibleFont)
{
    SOrientationForm o;
    ShowFrameless(&o.form);
    const auto* text = o.form.findChild<QLabel*>("textLabelInstructions");
    ASSERT_NE(text, nullptr);
    EXPECT_GE(text->font().pixelSize(), 13) << "the instructions are too small to read";
    const QRect room(0, 0, text->width(), text->height());
    // The text is measured wrapped at the label's own width, which gives the height it needs; that
    // height must not exceed the height the label has.
    EXPECT_LE(text->fontMetrics()
                  .boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text->text())
                  .height(),
              room.height())
        << "the instructions run out of their box";
    EXPECT_LT(text->geometry().right(), o.form.findChild<QPushButton*>("pushButtonClose")->x());
}

// Opposite buttons work on the same angle in opposite directions: clockwise goes 0, 90, 180, 270,
// 0 and anticlockwise 0, 270, 180, 90, 0. Quarter turns are exact in a float, so the angle vectors
// can be compared with plain equality.
TEST_F(ValueFormTest, EachRotationButtonTurnsAQuarterAndFourTurnsComeBack)
{
    const struct
    {
        const char* button;
        std::vector<float> angles;
        const char* picture;
    } cases[] = {
        {"pushButtonClockwise", {90, 0, 0}, "ilvar_1_0_0.png"},
        {"pushButtonAntiClockwise", {270, 0, 0}, "ilvar_3_0_0.png"},
        {"pushButtonDown", {0, 90, 0}, "ilvar_0_1_0.png"},
        {"pushButtonUp", {0, 270, 0}, "ilvar_0_3_0.png"},
        {"pushButtonRight", {0, 0, 90}, "ilvar_0_0_1.png"},
        {"pushButtonLeft", {0, 0, 270}, "ilvar_0_0_3.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A new form per button keeps the turns of one case out of the next, since each case
        // expects to start from 0, 0, 0.
        SOrientationForm o;
        ShowFrameless(&o.form);
        o.Press(c.button);
        EXPECT_EQ(o.Angles(), c.angles);
        EXPECT_EQ(S(o.form.ShownPicture()), c.picture);
        EXPECT_EQ(o.Shown(), c.picture);
        EXPECT_EQ(S(o.yaw->text()), S(QString::number(c.angles[0], 'f', 2)));
        EXPECT_EQ(S(o.pitch->text()), S(QString::number(c.angles[1], 'f', 2)));
        EXPECT_EQ(S(o.roll->text()), S(QString::number(c.angles[2], 'f', 2)));
        // Three more presses complete the turn begun above. The last must wrap to exactly 0, not
        // 360, and bring back the first picture.
        for (int i = 0; i < 3; ++i)
            o.Press(c.button);
        EXPECT_EQ(o.Angles(), (std::vector<float>{0, 0, 0}));
        EXPECT_EQ(S(o.form.ShownPicture()), "ilvar_0_0_0.png");
    }
    // This form is not shown at all: the angles and the picture name follow the presses without it
    // being visible.
    SOrientationForm o;
    o.Press("pushButtonClockwise");
    o.Press("pushButtonClockwise");
    EXPECT_EQ(o.Angles(), (std::vector<float>{180, 0, 0}));
    EXPECT_EQ(S(o.form.ShownPicture()), "ilvar_2_0_0.png");
}

TEST_F(ValueFormTest, HandedAnglesAreTakenWithinOneTurnAndANonRightAngleLocksDirectEntry)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The kept angles are the given ones brought into [0, 360): 450 - 360 = 90, -270 + 360 = 90,
    // and 720 is two whole turns, so 0. NaN and infinity become 0, leaving the other angles as
    // given. A null picture means that the list above has no file with those digits, so the name
    // is not pinned down.
    const struct
    {
        float yaw, pitch, roll;
        std::vector<float> kept;
        const char* picture;
        bool rotationMode;
    } cases[] = {
        {45, 0, 0, {45, 0, 0}, "non_orthogonal.png", false},
        // A full turn is no turn, and -90 is 270: nothing of the controller's
        // mounting is lost to a value outside [0, 360).
        {360, 90, -90, {0, 90, 270}, nullptr, true},
        {450, -270, 720, {90, 90, 0}, "ilvar_1_1_0.png", true},
        {nan, 180, std::numeric_limits<float>::infinity(), {0, 180, 0}, "ilvar_0_2_0.png", true},
        {270, 0, 180, {270, 0, 180}, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        SOrientationForm o;
        ShowFrameless(&o.form);
        o.form.SetAngles(c.yaw, c.pitch, c.roll);
        EXPECT_EQ(o.Angles(), c.kept);
        if (c.picture) {
            EXPECT_EQ(S(o.form.ShownPicture()), c.picture);
        }
        // Two booleans are compared for being different: a form in rotation mode must not show the
        // non-orthogonal picture, and a form locked in direct entry must show it.
        EXPECT_NE(S(o.form.ShownPicture()) == "non_orthogonal.png", c.rotationMode);
        EXPECT_EQ(S(o.yaw->text()), S(QString::number(c.kept[0], 'f', 2)));
        EXPECT_EQ(o.rotation->isVisible(), c.rotationMode);
        EXPECT_EQ(o.direct->isVisible(), !c.rotationMode);
        // For a non-right angle such as 45 the toggle is both checked and disabled, so the
        // operator sees direct entry and cannot leave it. For right angles it stays unchecked and
        // enabled.
        EXPECT_EQ(o.toggle->isChecked(), !c.rotationMode);
        EXPECT_EQ(o.toggle->isEnabled(), c.rotationMode);
        // A non-right-angle mounting stays one under every turn.
        o.Press("pushButtonClockwise");
        // The press before this reaches the rotation button although its group box is hidden, so
        // the form itself has to ignore the turn: 45 must stay 45 and not become 135.
        if (!c.rotationMode) {
            EXPECT_EQ(o.Angles(), c.kept);
            EXPECT_EQ(S(o.form.ShownPicture()), "non_orthogonal.png");
        }
    }
}

TEST_F(ValueFormTest, TypedAnglesSnapWithinTheToleranceAndStayLocked)
{
    // The snapping concerns the picture and not the value: 89.5 is half a degree from 90 and gets
    // the right-angle picture, yet is kept and shown as 89.50. 89.4 is 0.6 away and counts as
    // non-orthogonal. 450 is reduced by one turn to 90.
    const struct
    {
        const char* typed;
        const char* field;
        float kept;
        const char* picture;
    } cases[] = {
        {"89.5", "89.50", 89.5f, "ilvar_1_0_0.png"},
        {"89.4", "89.40", 89.4f, "non_orthogonal.png"},
        {"450", "90.00", 90.0f, "ilvar_1_0_0.png"},
        {"180", "180.00", 180.0f, "ilvar_2_0_0.png"},
    };
    ModalWatchdog watchdog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SOrientationForm o;
        ShowFrameless(&o.form);
        // The angle fields sit in the direct entry box, which is hidden until this press.
        o.Press("pushButtonDirectEntryEnable");
        // The callback runs with the keypad that opened for the field, so the title is checked
        // before the value is entered.
        ASSERT_TRUE(TypeInto(o.yaw, c.typed, [](NumberKeyboard* k) {
            EXPECT_EQ(S(k->GetTitleLabel()->text()), "Enter Yaw Angle");
        }));
        EXPECT_EQ(o.Angles()[0], c.kept);
        EXPECT_EQ(S(o.yaw->text()), c.field);
        EXPECT_EQ(S(o.form.ShownPicture()), c.picture);
        EXPECT_TRUE(o.direct->isVisible()) << "typing keeps the mode";
        // Unlike an angle passed to SetAngles, a typed non-right angle such as 89.4 does not
        // disable the toggle.
        EXPECT_TRUE(o.toggle->isEnabled());
    }
    // Locked by a non-right-angle mounting handed in: right angles typed
    // later change the picture but not the lock.
    SOrientationForm o;
    ShowFrameless(&o.form);
    // The lock is decided here, by the handed-in angle. Typing 90 afterwards makes the mounting
    // 90, 0, 0 and changes the picture, but rotation mode stays out of reach for the life of this
    // form's values.
    o.form.SetAngles(45, 0, 0);
    ASSERT_TRUE(TypeInto(o.yaw, "90"));
    EXPECT_EQ(S(o.form.ShownPicture()), "ilvar_1_0_0.png");
    EXPECT_FALSE(o.toggle->isEnabled());
    EXPECT_FALSE(o.rotation->isVisible());
}

TEST_F(ValueFormTest, OrientationPicturesAreReadOnceAndCancelIsRejected)
{
    SOrientationForm o;
    ShowFrameless(&o.form);
    // Once read, the pictures no longer need their files.
    std::filesystem::remove_all(Pictures::PathOf(QString()).toStdString());
    // With the files gone, a picture that appears now must come from memory. Both a turned picture
    // and the non-orthogonal one are asked for, neither of which had been shown before.
    o.Press("pushButtonClockwise");
    EXPECT_EQ(o.Shown(), "ilvar_1_0_0.png");
    o.form.SetAngles(45, 0, 0);
    EXPECT_EQ(o.Shown(), "non_orthogonal.png");
    EXPECT_EQ(RunAndPress(o.form, "pushButtonClose"), QDialog::Rejected);
    // This form is built after the picture files were removed, so just its result is checked and
    // not its picture.
    SOrientationForm accepted;
    EXPECT_EQ(RunAndPress(accepted.form, "pushButtonOK"), QDialog::Accepted);
}

// ---- manual override sensitivity -------------------------------------------------

TEST_F(ValueFormTest, OverrideThresholdPicksItsRangeOnceAndOkAcceptsOnlyAChange)
{
    // A threshold up to 2.5 uses slider steps of a tenth (5 to 25 is 0.5 to 2.5); above that the
    // steps are whole units, 3 to 15. So 1.23 lands on 12 and reads "1.2", 2.6 reads "3.0" and 40
    // stops at 15. NaN takes the low range at its lowest step. Until the slider moves, the form
    // returns the value it was given: 2.6, not 3.0.
    const struct
    {
        float given;
        int lowest, highest, position;
        const char* label;
        int moveTo; // 0: untouched
        float returned;
        int result;
    } cases[] = {
        {2.5f, 5, 25, 25, "2.5", 0, 2.5f, QDialog::Rejected},
        {2.6f, 3, 15, 3, "3.0", 0, 2.6f, QDialog::Rejected},
        {1.23f, 5, 25, 12, "1.2", 13, 1.3f, QDialog::Accepted},
        {1.23f, 5, 25, 12, "1.2", 12, 1.2f, QDialog::Accepted},
        {1.2f, 5, 25, 12, "1.2", 12, 1.2f, QDialog::Rejected},
        {0.0f, 5, 25, 5, "0.5", 0, 0.0f, QDialog::Rejected},
        {40.0f, 3, 15, 15, "15.0", 0, 40.0f, QDialog::Rejected},
        {std::numeric_limits<float>::quiet_NaN(), 5, 25, 5, "0.5", 6, 0.6f, QDialog::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CSteerlineCalManualOverride form;
        // The controller is chosen first and the threshold second, and the checks on the slider
        // follow, because setThreshold is what picks the range.
        form.SetController(1);
        form.setThreshold(c.given);
        auto* slider = Child<QSlider>(form, "sliderSensitivity");
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->minimum(), c.lowest);
        EXPECT_EQ(slider->maximum(), c.highest);
        EXPECT_EQ(slider->value(), c.position);
        EXPECT_EQ(slider->pageStep(), 1);
        EXPECT_EQ(S(Text(form, "textLabelThresholdValue")), c.label);
        // QSlider emits no change when set to the value it already has, so a case that ends on its
        // starting position first steps one away: 12, 13, 12. That leaves 1.23 as 1.2, a change OK
        // accepts, while 1.2 comes back as 1.2 and OK rejects it.
        if (c.moveTo) {
            slider->setValue(c.moveTo == c.position ? c.position + 1 : c.moveTo);
            slider->setValue(c.moveTo);
        }
        EXPECT_EQ(RunAndPress(form, "pushButtonOK"), c.result);
        if (std::isnan(c.returned))
            continue;
        EXPECT_EQ(form.getThreshold(), c.returned);
    }
    // Cancel rejects even though the slider really moved, from 20 to 22.
    CSteerlineCalManualOverride moved;
    moved.setThreshold(2.0f);
    Child<QSlider>(moved, "sliderSensitivity")->setValue(22);
    EXPECT_EQ(RunAndPress(moved, "pushButtonCancel"), QDialog::Rejected);
}

TEST_F(ValueFormTest, OverrideStatusShowsItsControllersWarningAndVoltage)
{
    // In the display's colours, as the program draws its forms.
    const QPalette before = QApplication::palette();
    // The palette is application-wide, so it is put back by the destructor of the guard below.
    // That also covers an early return from a failed ASSERT, which would otherwise leak these
    // colours into later tests.
    QApplication::setPalette(CDisplayStyle::DisplayPalette());
    struct SRestore
    {
        QPalette palette;
        ~SRestore() { QApplication::setPalette(palette); }
    } restore{before};
    // Two forms listen to the same controller. The threshold of 1.5 puts one in the low range,
    // where the voltage is shown, and 6.0 puts the other in the high range, where it is not.
    CSteerlineCalManualOverride volts;
    volts.SetController(1);
    volts.setThreshold(1.5f);
    CSteerlineCalManualOverride high;
    high.SetController(1);
    high.setThreshold(6.0f);
    QLabel* label = Child<QLabel>(volts, "textLabelOverrideActive");
    EXPECT_EQ(S(label->text()), "Override Is Active");
    const auto background = [](QLabel* l) { return l->palette().color(QPalette::Window); };
    // Its text as it stands out from its face, as the screens ask of a text.
    const auto readable = [](QLabel* l) {
        // Text and face colours come from the label's own palette, so the check follows whichever
        // colours the form has given it for the current state.
        const QPalette& palette = l->palette();
        const QRgb face = palette.color(QPalette::Window).rgb();
        return ScreenChecks::Contrast(palette.color(QPalette::WindowText).rgb(), face) >= ScreenChecks::kLeastContrast;
    };
    QLabel* warning = Child<QLabel>(volts, "textLabelWarning");
    EXPECT_EQ(background(warning), QColor(255, 0, 0));
    EXPECT_TRUE(readable(warning)) << "the warning on its red face";

    // The voltage goes out before the status, because the wait below ends as soon as the label's
    // text changes. The other order could end that wait on a text without the 1.25.
    ASSERT_TRUE(PublishAndWait(Raw(1, 1.25f), [] { return true; }));
    ASSERT_TRUE(PublishAndWait(Status(1, 8), [&] { return label->text() != "Override Is Active"; }));
    EXPECT_EQ(S(label->text()), "Override Active - (1.25 V)");
    EXPECT_EQ(background(label), QColor(255, 0, 0));
    EXPECT_TRUE(readable(label)) << "the active override on its red face";
    QLabel* highLabel = Child<QLabel>(high, "textLabelOverrideActive");
    EXPECT_EQ(S(highLabel->text()), "Override Active") << "no voltage in the high range";

    // The other controller's status and raw values change nothing.
    ASSERT_TRUE(PublishAndWait(Raw(4, 2.0f), [] { return true; }));
    PublishAndProcess(Status(4, 0), 50);
    // There is no change to wait for when a message must be ignored. The bus is flushed instead,
    // so the label is read after the other controller's messages have gone through.
    BusProbe probe({kSteeringNoticeMessage});
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(S(label->text()), "Override Active - (1.25 V)");

    // The same order again: 0.50 V first, then the status that makes the label inactive.
    ASSERT_TRUE(PublishAndWait(Raw(1, 0.5f), [] { return true; }));
    ASSERT_TRUE(PublishAndWait(Status(1, 3), [&] { return label->text().startsWith("Override Inactive"); }));
    EXPECT_EQ(S(label->text()), "Override Inactive - (0.50 V)");
    EXPECT_EQ(background(label), QColor(50, 82, 143));
    EXPECT_TRUE(readable(label)) << "the inactive override on its blue face";
}

TEST_F(ValueFormTest, OverrideAndLineAcquisitionPollRawSensorsWithTheirSelectorUntilClosed)
{
    // The probe is created before the forms so that their first polls are recorded too.
    BusProbe probe({kSteeringCommandMessage});
    {
        // The inner scope closes the forms: both are destroyed at its end, and with them their
        // polling must stop.
        CSteerlineCalManualOverride overrideForm;
        overrideForm.SetController(4);
        CSteerlineCalLineAcquisition line;
        line.SetController(1);
        ASSERT_TRUE(probe.WaitFor(kSteeringCommandMessage, eSX_ReadRawSensorInfo, 2, ScaledTimeoutMs(3000)));
        // The number in the command is the controller the form was set to. A set is used because a
        // form may have polled more than once by now; what counts is that 1 and 4 both occur and
        // nothing else does.
        std::set<int> values;
        for (const auto& m : probe.Of(kSteeringCommandMessage, eSX_ReadRawSensorInfo))
            values.insert(static_cast<const SSingleIntMessage*>(m.message.get())->m_nValue);
        EXPECT_EQ(values, (std::set<int>{1, 4}));
    }
    // Polls sent while the forms were open are flushed out and cleared first, otherwise they would
    // be counted as coming from closed forms. Waiting three poll periods then gives a surviving
    // timer time to fire.
    ASSERT_TRUE(probe.Flush());
    probe.Clear();
    ProcessEvents(3 * CSteerlineCalLineAcquisition::kPollMs);
    EXPECT_EQ(probe.Count(kSteeringCommandMessage), 0) << "closed forms poll no more";
}

TEST_F(ValueFormTest, OverrideTextsFollowTheLanguageLoadedWhenTheFormOpens)
{
    // The translator has to be in place before the form is built, since the expected texts are the
    // tagged ones the form picks up as it opens.
    TaggingTranslator translator;
    CSteerlineCalManualOverride form;
    EXPECT_EQ(Text(form, "textLabelInstructions"),
              Tagged("Move this control to adjust the sensitivity of the manual override feature. A higher value "
                     "makes the manual override less sensitive to steering wheel movement. "));
    EXPECT_TRUE(Text(form, "textLabelWarning").startsWith(Tagged("Warning: This calibration").left(5)));
    EXPECT_EQ(Text(form, "textLabelWarning"), Tagged("Warning: This calibration adjustment should only be made "
                                                     "by qualified personnel. Misadjustment of this calibration "
                                                     "setting could result in the failure of this critical safety "
                                                     "feature."));
}

// ---- line acquisition -------------------------------------------------------------

TEST_F(ValueFormTest, LineAcquisitionTiesSliderPercentageAndWarningSpeed)
{
    // The slider position is 50 divided by the value, rounded and held within 8 to 33: 50 / 2.4 =
    // 20.8 gives 21, 50 / 1 = 50 stops at 33, and 50 / -3 is below the range and gives 8. Zero and
    // NaN go to 33. The percentage rises by 4 per step from 50 at 8, so 21 reads 50 + 13 * 4 =
    // 102. The warning speed is the value in m/s times 3.6: 2.4 gives 8.6.
    const struct
    {
        float given;
        int position;
        const char* percent;
        const char* speed;
    } cases[] = {
        // The speed in the driver's units, here metric.
        {2.5f, 20, "98 %", "9.0"},
        {2.4f, 21, "102 %", "8.6"},
        {6.25f, 8, "50 %", "22.5"},
        {50.0f, 8, "50 %", "180.0"},
        {1.0f, 33, "150 %", "3.6"},
        {0.0f, 33, "150 %", "0.0"},
        {-3.0f, 8, "50 %", "-10.8"},
        {std::numeric_limits<float>::quiet_NaN(), 33, "150 %", "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CSteerlineCalLineAcquisition form;
        form.SetController(1);
        form.setLineAcquisition(c.given);
        auto* slider = Child<QSlider>(form, "sliderSensitivity");
        EXPECT_EQ(slider->minimum(), 8);
        EXPECT_EQ(slider->maximum(), 33);
        EXPECT_EQ(slider->value(), c.position);
        EXPECT_EQ(S(Text(form, "textLabelPercentageValue")), c.percent);
        // NaN is unequal to itself, so the comparison of the value handed back could not succeed;
        // for that case the slider and the percentage are what is checked.
        if (!std::isnan(c.given)) {
            EXPECT_EQ(S(Text(form, "textLabelWarning")), "Warning: Vehicle Stability needs to be checked at " +
                                                             std::string(c.speed) +
                                                             " kph or at maximum engagement speed.");
            EXPECT_EQ(form.lineAcquisition(), c.given) << "the value handed in, whatever the slider shows";
        }
    }
    // Once the slider moves, the value comes from its position: 50 / 8 = 6.25, and 50 / 33 =
    // 1.515, which is 5.5 kph. The division is done in double and then narrowed, as the equality
    // below is exact.
    const struct
    {
        int position;
        const char* percent;
        float value;
        const char* speed;
    } ends[] = {{8, "50 %", 6.25f, "22.5"}, {33, "150 %", static_cast<float>(50.0 / 33), "5.5"}};
    for (const auto& e : ends) {
        CSteerlineCalLineAcquisition form;
        // A start of 2.5 stands at position 20, so both ends are real moves that the slider
        // reports.
        form.setLineAcquisition(2.5f);
        Child<QSlider>(form, "sliderSensitivity")->setValue(e.position);
        EXPECT_EQ(S(Text(form, "textLabelPercentageValue")), e.percent);
        EXPECT_EQ(form.lineAcquisition(), e.value);
        EXPECT_TRUE(Text(form, "textLabelWarning").contains(QString(" %1 kph").arg(e.speed)));
    }
}

TEST_F(ValueFormTest, LineAcquisitionOkAcceptsOnlyAChangedValue)
{
    // 2.5 matches position 20 exactly, and without a move OK has nothing to accept.
    CSteerlineCalLineAcquisition untouched;
    untouched.setLineAcquisition(2.5f);
    EXPECT_EQ(RunAndPress(untouched, "pushButtonOK"), QDialog::Rejected);

    // 2.4 is shown at position 21, but that position stands for 50 / 21 = 2.381. Moving away and
    // back therefore leaves a different value from the one handed in, and OK accepts it although
    // the slider ends where it began.
    CSteerlineCalLineAcquisition back;
    back.setLineAcquisition(2.4f);
    auto* slider = Child<QSlider>(back, "sliderSensitivity");
    slider->setValue(22);
    slider->setValue(21);
    EXPECT_EQ(back.lineAcquisition(), static_cast<float>(50.0 / 21));
    EXPECT_EQ(RunAndPress(back, "pushButtonOK"), QDialog::Accepted);

    CSteerlineCalLineAcquisition cancelled;
    cancelled.setLineAcquisition(2.4f);
    Child<QSlider>(cancelled, "sliderSensitivity")->setValue(10);
    EXPECT_EQ(RunAndPress(cancelled, "pushButtonCancel"), QDialog::Rejected);
    EXPECT_EQ(S(cancelled.windowTitle()), "Steerline Line Acquisition");
}

// ---- antenna compensation ------------------------------------------------------

TEST_F(ValueFormTest, AntennaRollOffsetIsShownAsTwiceItsSizeWithItsSide)
{
    // A negative offset is on the right, and zero counts as right too. The field shows twice the
    // size, so -0.15 reads 0.30 m. A side button sets the sign: Right turns 0.2 into -0.2. Here a
    // press is itself a change: Left on 0.25 leaves 0.25, and OK still accepts, unlike in the
    // slider forms, which compare values.
    const struct
    {
        float given;
        const char* shown;
        bool right;
        const char* press; // then OK
        float returned;
        int result;
    } cases[] = {
        {-0.15f, "0.30 m", true, nullptr, -0.15f, QDialog::Rejected},
        {0.2f, "0.40 m", false, "pushButtonRight", -0.2f, QDialog::Accepted},
        {0.0f, "0.00 m", true, "pushButtonLeft", 0.0f, QDialog::Accepted},
        {-0.3f, "0.60 m", true, "pushButtonLeft", 0.3f, QDialog::Accepted},
        {0.25f, "0.50 m", false, "pushButtonLeft", 0.25f, QDialog::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CSteerlineCalAntennaCompDialog form;
        form.SetController(1);
        // The height is well above the largest distance in the table, 0.60 m, so the limit on the
        // roll offset does not come into play here.
        form.setAntennaHeight(3.2f);
        form.setRollOffset(c.given);
        auto* field = form.findChild<CLineEditX*>("Enter Roll Offset");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(S(field->text()), c.shown);
        EXPECT_EQ(Child<QPushButton>(form, "pushButtonRight")->isChecked(), c.right);
        EXPECT_EQ(Child<QPushButton>(form, "pushButtonLeft")->isChecked(), !c.right);
        if (c.press)
            Click(form.findChild<QPushButton*>(c.press));
        EXPECT_EQ(RunAndPress(form, "pushButtonOK"), c.result);
        EXPECT_EQ(form.getRollOffset(), c.returned);
    }
}

// Each caption of the antenna form reads on the line of the field or key it
// names: its middle level with the control's, all starting at one x.
TEST_F(ValueFormTest, AntennaCaptionsStandLevelWithTheirFieldsAndKeys)
{
    CSteerlineCalAntennaCompDialog form;
    form.SetController(1);
    ShowFrameless(&form);
    // The first name in each pair is the caption and the second the control beside it. Controls
    // are looked up as plain QWidget because the rows mix fields and buttons.
    const std::pair<const char*, const char*> rows[] = {
        {"textLabel7", "lineEditAntHeight"}, {"textLabel7_2", "lineEditAntForward"},
        {"textLabel8", "lineEditRollOffset"}, {"textLabel2", "pushButtonRight"},
        {"textLabel2_2", "pushButtonLeft"},
    };
    const QLabel* first = Child<QLabel>(form, rows[0].first);
    for (const auto& [captionName, controlName] : rows) {
        SCOPED_TRACE(captionName);
        const QLabel* caption = Child<QLabel>(form, captionName);
        const QWidget* control = Child<QWidget>(form, controlName);
        // Positions are mapped to the form because a caption and its control need not share a
        // parent; their own coordinates could not be compared. One pixel of difference is allowed
        // for centres that fall on a half pixel.
        const int captionMiddle = caption->mapTo(&form, caption->rect().center()).y();
        const int controlMiddle = control->mapTo(&form, control->rect().center()).y();
        EXPECT_LE(std::abs(captionMiddle - controlMiddle), 1) << captionMiddle << " / " << controlMiddle;
        EXPECT_EQ(caption->mapTo(&form, QPoint()).x(), first->mapTo(&form, QPoint()).x());
        EXPECT_GE(caption->height(), caption->fontMetrics().height()) << "its glyphs cut";
    }
}

TEST_F(ValueFormTest, AntennaRollOffsetAboveTheHeightBecomesZeroWithAWarningBox)
{
    ModalWatchdog watchdog;
    BusProbe boxes({SMessageBoxDataMessage::eMessageType});
    // The limit applies to the distance as typed, not to the halved offset: 3.5 exceeds the height
    // of 3.2 and becomes 0, although half of it would not. 3.2 itself is still allowed and gives
    // -1.6.
    const struct
    {
        const char* typed;
        float returned;
        bool box;
    } cases[] = {{"3.5", 0.0f, true}, {"3.2", -1.6f, false}, {"1", -0.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // One probe serves all the cases, so boxes from the previous one are dropped before the
        // next form opens.
        boxes.Clear();
        CSteerlineCalAntennaCompDialog form;
        form.SetController(1);
        form.setAntennaHeight(3.2f);
        // The starting offset of -0.1 puts the form on the right side. The typed distance has no
        // sign, so the results below are negative because that side is kept.
        form.setRollOffset(-0.1f);
        ShowFrameless(&form);
        ASSERT_TRUE(TypeInto(form.findChild<CLineEditX*>("Enter Roll Offset"), c.typed));
        // OK accepts in the too-large case as well; the zero is then the value the caller gets.
        EXPECT_EQ(RunAndPress(form, "pushButtonOK"), QDialog::Accepted);
        EXPECT_FLOAT_EQ(form.getRollOffset(), c.returned);
        // The box is sent over the bus, so the flush must come before the count, above all where
        // the count is expected to be 0.
        ASSERT_TRUE(boxes.Flush());
        if (!c.box) {
            EXPECT_EQ(boxes.Count(SMessageBoxDataMessage::eMessageType), 0);
            continue;
        }
        ASSERT_EQ(boxes.Count(SMessageBoxDataMessage::eMessageType), 1);
        const auto* box = static_cast<const SMessageBoxDataMessage*>(boxes.Messages()[0].message.get());
        ASSERT_TRUE(box->m_pRequest);
        EXPECT_EQ(box->m_pRequest->m_IconKind, 2);
        EXPECT_EQ(S(box->m_pRequest->m_Heading), "The specified roll offset distance is too large. It cannot "
                                                 "exceed the value of the antenna height. ");
        EXPECT_EQ(S(box->m_pRequest->m_Text), "The roll offset distance will now be set to zero. ");
        EXPECT_EQ(S(box->m_pRequest->m_Button0Label), "OK");
        // The id ties the box on the bus to this form's own request.
        EXPECT_EQ(box->m_pRequest->m_nRequestId, form.LastWarningRequest());
    }
}

TEST_F(ValueFormTest, AntennaFieldsFollowTheControllerAndTheUnits)
{
    ModalWatchdog watchdog;
    // The controller decides the wording: 1 measures along the vehicle, with Forward and Back, and
    // 4 across the implement, with Right and Left. The prompt doubles as the field's object name,
    // so finding the field already shows that the right prompt is in use.
    const struct
    {
        int controller;
        const char* prompt;
        const char* plus;
        const char* minus;
        const char* label;
        const char* right;
    } cases[] = {
        {1, "Enter Antenna Distance From Fixed Axle", "Forward", "Back", "Antenna Distance From Fixed Axle",
         "Vehicle is to the RIGHT of the line"},
        {4, "Enter Antenna Distance from centerline", "Right", "Left", "Antenna Distance from centerline",
         "Implement is to the RIGHT of the line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controller);
        CSteerlineCalAntennaCompDialog form;
        form.SetController(c.controller);
        form.setAntennaDistance(1.5f);
        ShowFrameless(&form);
        auto* distance = form.findChild<CLineEditX*>(c.prompt);
        ASSERT_NE(distance, nullptr);
        EXPECT_EQ(form.findChildren<CLineEditX*>().size(), 3);
        EXPECT_EQ(S(distance->text()), "1.50 m");
        EXPECT_EQ(S(Text(form, "textLabel7_2")), c.label);
        EXPECT_EQ(S(Text(form, "textLabel2")), c.right);
        // The signs of the distance have names on the keypad, so the plus and minus keys must
        // carry the direction words of the controller in use.
        InspectKeypad(distance, [&](NumberKeyboard* k) {
            EXPECT_EQ(S(k->GetTitleLabel()->text()), c.prompt);
            EXPECT_EQ(S(k->GetPlusKey()->text()), c.plus);
            EXPECT_EQ(S(k->GetMinusKey()->text()), c.minus);
        });
        // The height field's keypad hides the plus key, as a height above ground has no direction
        // to choose.
        InspectKeypad(form.findChild<CLineEditX*>("Enter Antenna Height Above Ground"),
                      [](NumberKeyboard* k) { EXPECT_FALSE(k->GetPlusKey()->isVisible()); });
        // Opening keypads just to look at them must not count as a change.
        EXPECT_EQ(RunAndPress(form, "pushButtonOK"), QDialog::Rejected) << "nothing touched";
    }
    // Two decimals in the other units (decimal feet here).
    preferences.SetUnitsSystem(2);
    // Built after the switch to feet: 1.0 m reads 3.28', and the offset of -0.25 m is doubled to
    // 0.5 m before conversion, giving 1.64'.
    CSteerlineCalAntennaCompDialog imperial;
    imperial.setAntennaHeight(1.0f);
    imperial.setRollOffset(-0.25f);
    EXPECT_EQ(S(imperial.findChild<CLineEditX*>("Enter Antenna Height Above Ground")->text()), "3.28'");
    EXPECT_EQ(S(imperial.findChild<CLineEditX*>("Enter Roll Offset")->text()), "1.64'");
}

// ---- engine speed sensor ---------------------------------------------------------

struct SEngineForm
{
    // The member initialisers find the field and the button before this body runs, so both
    // pointers are valid from construction on if their names exist.
    explicit SEngineForm(float factor, int controller = 1)
    {
        form.SetController(controller);
        form.SetRPMScaleFactor(factor);
    }
    CSteerlineCalEngineSpeedDialog form;
    CLineEditX* field = form.findChild<CLineEditX*>("Enter Engine RPM Reading From Vehicle Console");
    QPushButton* next = form.findChild<QPushButton*>("pushButtonNext");
    // Publishes one reading and reports whether the field reached the wanted text. For a reading
    // that should leave the text as it is, this proves nothing, so such cases flush the bus
    // instead.
    bool Receive(int source, float raw, const char* wanted)
    {
        return PublishAndWait(EngineSpeed(source, raw), [&] { return field->text() == wanted; });
    }
};

TEST_F(ValueFormTest, EngineSpeedShowsTheRoundedScaledSpeedOfItsController)
{
    SEngineForm e(1.0f);
    ASSERT_NE(e.field, nullptr);
    EXPECT_FALSE(e.field->isEnabled());
    EXPECT_EQ(e.field->palette().color(QPalette::Disabled, QPalette::Text), QColor(255, 255, 0));
    EXPECT_EQ(S(Text(e.form, "textLabelInstructions")), "Make sure that tractor is in Park and Press the Next button");
    EXPECT_EQ(S(e.next->text()), "Next >>");
    // The speed is rounded to the nearest whole number, halves upwards: 1800.4 gives 1800 and
    // 1800.5 gives 1801. 1e30 does not fit an int and is held at 2147483646, one below the largest
    // 32-bit value.
    const struct
    {
        float raw;
        const char* shown;
    } cases[] = {{1800.4f, "1800"}, {1800.5f, "1801"}, {0.0f, "0"}, {1e30f, "2147483646"}};
    for (const auto& c : cases)
        EXPECT_TRUE(e.Receive(1, c.raw, c.shown)) << c.raw << " shows " << S(e.field->text());
    // The implement's speed is not this form's.
    PublishAndProcess(EngineSpeed(4, 999.0f), 20);
    BusProbe probe({kSteeringInfoMessage});
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(S(e.field->text()), "2147483646");
    // With a factor of 0 the product is 0 whatever the raw speed is.
    SEngineForm zero(0.0f);
    EXPECT_TRUE(zero.Receive(1, 1500.0f, "0"));
}

TEST_F(ValueFormTest, EngineSpeedFactorIsTheTypedReadingOverTheRawSpeed)
{
    ModalWatchdog watchdog;
    // The new factor is the typed reading divided by the raw speed: 1650 / 1500 = 1.1. A typed 0
    // would give a factor that blanks the display for good, and the form keeps 1.0 instead.
    const struct
    {
        const char* typed;
        float factor;
    } cases[] = {{"1650", 1650.0f / 1500.0f}, {"0", 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SEngineForm e(1.0f);
        ShowFrameless(&e.form);
        // A raw speed must have arrived before the accept, since it is the divisor of the new
        // factor.
        ASSERT_TRUE(e.Receive(1, 1500.0f, "1500"));
        // One button walks through the steps, its caption naming the current one: "Next >>",
        // "Change RPM", "Accept RPM", then back to "Change RPM". The field can be edited only
        // during "Accept RPM".
        Click(e.next);
        EXPECT_EQ(S(e.next->text()), "Change RPM");
        EXPECT_TRUE(Text(e.form, "textLabelInstructions").startsWith("Vary the engine throttle"));
        EXPECT_FALSE(e.field->isEnabled());
        Click(e.next);
        EXPECT_EQ(S(e.next->text()), "Accept RPM");
        EXPECT_TRUE(e.field->isEnabled());
        // Frozen: a new reading no longer rewrites the field.
        PublishAndProcess(EngineSpeed(1, 1400.0f), 20);
        // The last raw speed before the accept is 1500 again, which is what the expected 1650 /
        // 1500 rests on.
        ASSERT_TRUE(PublishAndWait(EngineSpeed(1, 1500.0f), [] { return true; }));
        BusProbe probe({kSteeringInfoMessage});
        ASSERT_TRUE(probe.Flush());
        EXPECT_EQ(S(e.field->text()), "1500");
        ASSERT_TRUE(TypeInto(e.field, c.typed));
        Click(e.next);
        EXPECT_FLOAT_EQ(e.form.GetRPMScaleFactor(), c.factor);
        EXPECT_EQ(S(e.next->text()), "Change RPM");
        EXPECT_FALSE(e.field->isEnabled());
        // The same rounding as the form's: 1.1 * 1500 + 0.5 cut to an int is 1650. Receiving that
        // text also shows that the field follows the bus again after the accept.
        const std::string wanted = std::to_string(static_cast<int>(c.factor * 1500.0f + 0.5));
        EXPECT_TRUE(e.Receive(1, 1500.0f, wanted.c_str()));
        // An accept is enough for OK, even when the typed 0 left the factor at 1.0.
        EXPECT_EQ(RunAndPress(e.form, "pushButtonOK"), QDialog::Accepted);
    }
}

TEST_F(ValueFormTest, EngineSpeedOkBeforeAnyAcceptIsRejectedAndClosingStopsThePolls)
{
    BusProbe probe({kSteeringCommandMessage});
    {
        // Controller 4 is used here so that the number in the poll can be told from the helper's
        // default of 1.
        SEngineForm e(1.0f, 4);
        ASSERT_TRUE(
            probe.WaitFor(kSteeringCommandMessage, eSX_ReadCalibrationEngineSpeedInfo, 1, ScaledTimeoutMs(3000)));
        const auto* poll = static_cast<const SSingleIntMessage*>(
            probe.Of(kSteeringCommandMessage, eSX_ReadCalibrationEngineSpeedInfo)[0].message.get());
        EXPECT_EQ(poll->m_nValue, 4);
        // The same form is run repeatedly; its step and its record of an accept carry over from
        // one run to the next.
        EXPECT_EQ(RunAndPress(e.form, "pushButtonOK"), QDialog::Rejected);
        Click(e.next);
        EXPECT_EQ(RunAndPress(e.form, "pushButtonOK"), QDialog::Rejected) << "step 1, nothing accepted";
        Click(e.next);
        Click(e.next); // "Accept RPM" without a raw speed: the factor stays
        EXPECT_EQ(e.form.GetRPMScaleFactor(), 1.0f);
        EXPECT_EQ(RunAndPress(e.form, "pushButtonCancel"), QDialog::Rejected);
        // The accept without a raw speed left the factor at 1.0 but still counts as an accept, and
        // the Cancel in between does not undo it, so OK now succeeds.
        EXPECT_EQ(RunAndPress(e.form, "pushButtonOK"), QDialog::Accepted);
    }
    ASSERT_TRUE(probe.Flush());
    probe.Clear();
    ProcessEvents(3 * CSteerlineCalEngineSpeedDialog::kPollMs);
    EXPECT_EQ(probe.Count(kSteeringCommandMessage), 0);
}

// ---- DiviDozor and track spacing -------------------------------------------------

TEST_F(ValueFormTest, DividozorShowsTheMountingAndOkNeedsAPress)
{
    // OK looks at whether a button was pressed, not at whether the value changed: the second case
    // presses the wheel already chosen and is accepted with the same values. The wheel and label
    // pairs are independent, so a press in one leaves the other as it was.
    const struct
    {
        bool left, up;
        const char* press;
        int result;
        bool leftAfter, upAfter;
    } cases[] = {
        {false, false, nullptr, QDialog::Rejected, false, false},
        {false, false, "pushButtonRightWheel", QDialog::Accepted, false, false},
        {false, true, "pushButtonLeftWheel", QDialog::Accepted, true, true},
        {true, true, "pushButtonLabelDown", QDialog::Accepted, true, false},
        {true, false, "pushButtonLabelUp", QDialog::Accepted, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press ? c.press : "none");
        CSteerlineCalDividozorDialog form;
        form.setLeftWheel(c.left);
        form.setLabelUp(c.up);
        EXPECT_EQ(Child<QPushButton>(form, "pushButtonLeftWheel")->isChecked(), c.left);
        EXPECT_EQ(Child<QPushButton>(form, "pushButtonRightWheel")->isChecked(), !c.left);
        EXPECT_EQ(Child<QPushButton>(form, "pushButtonLabelUp")->isChecked(), c.up);
        EXPECT_EQ(Child<QPushButton>(form, "pushButtonLabelDown")->isChecked(), !c.up);
        if (c.press) {
            Click(form.findChild<QPushButton*>(c.press));
            // The pair stays a choice of one, also after a press on the one on.
            EXPECT_NE(Child<QPushButton>(form, "pushButtonLeftWheel")->isChecked(),
                      Child<QPushButton>(form, "pushButtonRightWheel")->isChecked());
        }
        EXPECT_EQ(RunAndPress(form, "pushButtonOK"), c.result);
        EXPECT_EQ(form.isLeftWheel(), c.leftAfter);
        EXPECT_EQ(form.isLabelUp(), c.upAfter);
    }
    // Without any setter called, the form starts with the left wheel and the label up.
    CSteerlineCalDividozorDialog fresh;
    EXPECT_TRUE(fresh.isLeftWheel());
    EXPECT_TRUE(fresh.isLabelUp());
    EXPECT_EQ(S(fresh.GetTitleLabel()->text()), "Steerline DiviDozor Calibration");
}

TEST_F(ValueFormTest, TrackSpacingIsEnteredInTheDisplayUnitAndReturnedInMetres)
{
    ModalWatchdog watchdog;
    {
        CSteerlineCalTrackWidthDialog form;
        form.setTrackSpacing(1.8f);
        auto* field = form.findChild<CLineEditX*>("Enter Distance Between Center Of Tracks");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(S(field->text()), "1.80 m");
        EXPECT_EQ(RunAndPress(form, "pushButtonOK"), QDialog::Rejected) << "nothing entered";
        // Exact equality holds because an untouched form hands back the number it was given, not
        // one read back from the two decimals in its field.
        EXPECT_EQ(form.trackSpacing(), 1.8f);
    }
    preferences.SetUnitsSystem(2); // decimal feet
    // 10 typed in feet is 10 * 0.3048 = 3.048 m. After Cancel the form still returns 1.8, so a
    // typed value takes effect through OK alone.
    const struct
    {
        const char* typed;
        const char* button;
        int result;
        float metres;
    } cases[] = {
        {"10", "pushButtonOK", QDialog::Accepted, 3.048f},
        {"10", "pushButtonCancel", QDialog::Rejected, 1.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        CSteerlineCalTrackWidthDialog form;
        form.setTrackSpacing(1.8f);
        ShowFrameless(&form);
        auto* field = form.findChild<CLineEditX*>("Enter Distance Between Center Of Tracks");
        // 1.8 m / 0.3048 is 5.9055, shown with two decimals.
        EXPECT_EQ(S(field->text()), "5.91'");
        ASSERT_TRUE(TypeInto(field, c.typed));
        EXPECT_EQ(RunAndPress(form, c.button), c.result);
        // A tolerance is needed here because the typed value has passed through a unit conversion.
        EXPECT_NEAR(form.trackSpacing(), c.metres, 1e-4);
    }
    // No spacing of 0: the keypad will not take it.
    preferences.SetUnitsSystem(0);
    CSteerlineCalTrackWidthDialog zero;
    zero.setTrackSpacing(1.8f);
    ShowFrameless(&zero);
    auto* field = zero.findChild<CLineEditX*>("Enter Distance Between Center Of Tracks");
    // Refusing a 0 may show in either of two ways: the OK key is disabled or the warning is
    // visible. The check fails only if the key is enabled and the warning hidden at once.
    InspectKeypad(field, [](NumberKeyboard* k) {
        Click(k->GetDigitKey(0));
        EXPECT_FALSE(k->GetOkKey()->isEnabled() && k->GetWarningLabel()->isHidden())
            << "0 is out of range";
    });
    // Since no spacing was taken over from the keypad, OK has no change to accept.
    EXPECT_EQ(RunAndPress(zero, "pushButtonOK"), QDialog::Rejected);
}

} // namespace
