// The two stand-alone levelling forms: the plane from a reference point and
// two slopes (gradient texts, arrows, the heights OK gives the points, reset
// and cancel), and the signed point-to-slope entry of the "Slope"
// preference.

#include "../../core/Field/SwathTestSupport.h"
#include "../Steerline/CalibrationFormDriving.h"

#include "GuiHarness.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Operations/LevellingDesign.h"
#include "plugins/GDControl/GDPlaneForms.h"
#include "utilities/UnitsConverter.h"

#include <QLabel>
#include <QPushButton>

using namespace GuiHarness;
using SteeringTest::TypeInto;

namespace {

// Drives the two dialogs as an operator would: the tests load points or a preference, type into
// fields found by their titles, press a button and check what the form hands back. The fixture
// supplies metric preferences, three points and a flat design surface whose height differs from
// A's own. Slopes go in through one signed-typing helper, and results come back through GetPoints
// or the stored preference. Arrows can be read only once the form is shown, because the helper
// asks for real visibility.
constexpr const char* kMainSlope = "Enter main slope";
constexpr const char* kCrossSlope = "Enter cross slope";
constexpr const char* kHeightA = "Enter point A height";
constexpr const char* kHeading = "Enter Heading in degrees";

// Types a signed value: the minus key first when it is negative.
bool TypeSigned(CLineEditX* field, double value)
{
    // The digits carry no sign: -2.0 is typed as "2" and the callback presses the minus key. Zero
    // and positive values leave that key alone.
    const QString digits = QString::number(std::fabs(value));
    return TypeInto(field, digits, [value](NumberKeyboard* keypad) {
        if (value < 0.0)
            Click(keypad->GetMinusKey());
    });
}

// A flat design at a fixed height.
class CFlatDesign : public CLevellingDesign
{
public:
    explicit CFlatDesign(double height) : m_height(height) {}
    double GetDesignHeight(double, double, double) const override { return m_height; }

private:
    double m_height;
};

// GoogleTest builds a new fixture for each test, so the points and the surface start from the same
// values whatever an earlier test did.
class GDPlaneFormsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Set explicitly because the gradient texts depend on the unit system; the gradient test
        // overrides it for its feet cases.
        prefs().m_globalSettingsUnits.Set(0);
    }
    CPreferences& prefs() { return *m_preferences.preferences; }
    // Finds a widget by type and object name. A miss records a failure with the name and returns
    // null, since a fatal assertion cannot be used in a function that returns a value.
    template <class T> T* Child(QWidget& form, const char* name)
    {
        T* child = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(nullptr, child) << name;
        return child;
    }
    // The shown arrows, as "U", "D", "L", "R" in that order.
    std::string Arrows(QWidget& form)
    {
        std::string shown;
        const std::pair<const char*, char> arrows[] = {
            {"textLabelGDUp", 'U'}, {"textLabelGDDown", 'D'}, {"textLabelGDLeft", 'L'}, {"textLabelGDRight", 'R'}};
        // isVisible is true only when the parents are shown too, so calling this before the form
        // is shown gives "" whatever the slopes are.
        for (const auto& a : arrows)
            if (Child<QLabel>(form, a.first)->isVisible())
                shown += a.second;
        return shown;
    }

    SwathTest::ScopedPreferences m_preferences;
    // One metre above A's own 9.0, so a test can tell whether a form used the design height or the
    // point's height.
    CFlatDesign surface{10.0};
    CPoint3D a{0.0, 0.0, 9.0};
    CPoint3D b{0.0, 50.0, 12.0};
    // Due east of A and so square to AB, 30 m away: a cross slope of 2 percent is 0.6 m here.
    CPoint3D c{30.0, 0.0, 5.0};
};

// The rise shown is the slope's size without its sign; the sign appears only in the arrow.
// Positive main gives D and negative U, positive cross gives L and negative R, and zero gives
// none.
TEST_F(GDPlaneFormsTest, TheGradientTextsAndArrowsFollowTheSlopes)
{
    struct Case {
        int units;
        double main;
        double cross;
        double mainRise; // metres per reference length
        double crossRise;
        const char* arrows;
    };
    // Metres in one foot, about 0.3048. One percent over 100 feet is one foot, so the expected
    // rise in metres is the slope times this.
    const double foot = 1.0 / 3.28083333333;
    const Case cases[] = {{0, 1.0, 0.0, 1.0, 0.0, "D"},
                          {0, -1.0, 2.0, 1.0, 2.0, "UL"},
                          {0, 0.0, -3.0, 0.0, 3.0, "R"},
                          {1, 1.0, 0.0, foot, 0.0, "D"},
                          {0, 100.0, 0.0, 100.0, 0.0, "D"},
                          {1, 100.0, -100.0, 100.0 * foot, 100.0 * foot, "DR"}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.units << " " << t.main << " " << t.cross);
        prefs().m_globalSettingsUnits.Set(t.units);
        // A new form for each case, so slopes typed in the previous case cannot leave an arrow or
        // a text behind.
        GD2PointSlopePlaneDialog form;
        form.SetPoints(a, b, c, &surface);
        ShowFrameless(&form);
        EXPECT_EQ("", Arrows(form));
        // A zero slope is left untyped, so its expected text and missing arrow also check the
        // field's starting value.
        if (t.main != 0.0) {
            ASSERT_TRUE(TypeSigned(Child<CLineEditX>(form, kMainSlope), t.main));
        }
        if (t.cross != 0.0) {
            ASSERT_TRUE(TypeSigned(Child<CLineEditX>(form, kCrossSlope), t.cross));
        }
        EXPECT_EQ(t.arrows, Arrows(form));
        const QString per = t.units == 0 ? " per 100 m" : " per 100'";
        // The rise in the display's own units: metres beside "per 100 m".
        const CUnitsConverter units(t.units);
        const QString mainText = Child<QLabel>(form, "m_pGradientAB")->text();
        EXPECT_EQ(units.FormatDistance(t.mainRise, 3) + per, mainText);
        EXPECT_EQ(units.FormatDistance(t.crossRise, 3) + per, Child<QLabel>(form, "m_pGradientToC")->text());
        EXPECT_EQ(mainText.contains(QLatin1Char('\'')), t.units != 0) << mainText.toStdString();
        form.reject();
    }
}

// Only the horizontal distance counts: B is 50 m from A on the plan, so 10 percent gives 5 m, and
// the old heights of B and C play no part.
TEST_F(GDPlaneFormsTest, OkGivesThePointsTheRiseOverTheirHorizontalDistance)
{
    GD2PointSlopePlaneDialog form;
    EXPECT_EQ("Plane Leveling Setup", form.GetTitleLabel()->text());
    EXPECT_EQ("2 Points Plane Setup", form.windowTitle());
    form.SetPoints(a, b, c, &surface);
    ShowFrameless(&form);
    // The design height at A, and B straight north of it.
    EXPECT_DOUBLE_EQ(10.0, Child<CLineEditX>(form, kHeightA)->GetDouble());
    EXPECT_NEAR(0.0, Child<CLineEditX>(form, kHeading)->GetDouble(), 1e-9);
    EXPECT_FALSE(Child<CLineEditX>(form, "Enter point B height")->isVisible());
    // The entry opened at 10, so 11 is a correction of +1. That is added to A's own 9.0 and gives
    // 10.0, not 11.
    ASSERT_TRUE(TypeInto(Child<CLineEditX>(form, kHeightA), "11"));
    ASSERT_TRUE(TypeSigned(Child<CLineEditX>(form, kMainSlope), 10.0));
    ASSERT_TRUE(TypeSigned(Child<CLineEditX>(form, kCrossSlope), -2.0));
    Click(Child<QPushButton>(form, "pushButtonOK"));
    EXPECT_EQ(QDialog::Accepted, form.result());
    EXPECT_TRUE(form.WasChanged());
    EXPECT_FALSE(form.WasReset());
    CPoint3D ra, rb, rc;
    form.GetPoints(ra, rb, rc);
    // A moves by the operator's correction of its design height.
    EXPECT_DOUBLE_EQ(10.0, ra.z);
    EXPECT_NEAR(10.0 + 50.0 * 0.10, rb.z, 1e-9);
    EXPECT_NEAR(10.0 - 30.0 * 0.02, rc.z, 1e-9);
    EXPECT_DOUBLE_EQ(b.x, rb.x);
    EXPECT_DOUBLE_EQ(b.y, rb.y);
    EXPECT_DOUBLE_EQ(c.x, rc.x);
}

// The design height shown for A is 10 while A holds 9, so a form that wrote its displayed height
// back without an edit would fail here.
TEST_F(GDPlaneFormsTest, UnchangedOkResetAndCancelLeaveThePoints)
{
    struct Case {
        const char* press;
        bool edit;
        int result;
        bool reset;
    };
    // Reset also closes with Accepted, so a caller has to ask WasReset to tell it from OK; the
    // slope typed before it is dropped.
    const Case cases[] = {{"pushButtonOK", false, QDialog::Accepted, false},
                          {"pushButtonReset", true, QDialog::Accepted, true},
                          {"buttonCancel", true, QDialog::Rejected, false}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.press);
        GD2PointSlopePlaneDialog form;
        form.SetPoints(a, b, c, &surface);
        ShowFrameless(&form);
        if (t.edit) {
            ASSERT_TRUE(TypeSigned(Child<CLineEditX>(form, kMainSlope), 5.0));
        }
        Click(Child<QPushButton>(form, t.press));
        EXPECT_EQ(t.result, form.result());
        EXPECT_FALSE(form.WasChanged());
        EXPECT_EQ(t.reset, form.WasReset());
        CPoint3D ra, rb, rc;
        form.GetPoints(ra, rb, rc);
        EXPECT_DOUBLE_EQ(a.z, ra.z);
        EXPECT_DOUBLE_EQ(b.z, rb.z);
        EXPECT_DOUBLE_EQ(c.z, rc.z);
    }
}

TEST_F(GDPlaneFormsTest, TheHeadingIsTheBearingFromAToB)
{
    GD2PointSlopePlaneDialog east;
    // Equal y and larger x is due east, hence 90. The heading is ready straight after SetPoints,
    // without showing the form.
    east.SetPoints(a, CPoint3D(40.0, 0.0, 9.0), c, &surface);
    EXPECT_NEAR(90.0, east.GetHeading(), 1e-9);
    // One place: the bearing is unset and the entry holds its upper limit.
    GD2PointSlopePlaneDialog same;
    same.SetPoints(a, a, c, nullptr);
    EXPECT_DOUBLE_EQ(360.0, same.findChild<CLineEditX*>(kHeading)->GetDouble());
    // Without a height source A keeps its own height.
    EXPECT_DOUBLE_EQ(a.z, same.findChild<CLineEditX*>(kHeightA)->GetDouble());
}

TEST_F(GDPlaneFormsTest, ThePointToSlopeEntryIsSignedAndHeldToFortyFiveDegrees)
{
    struct Case {
        double stored;
        double typed; // 0: nothing typed
        const char* press;
        double after;
    };
    // Typing 50 is cut to 45 and -50 to -45. The untouched -10 shows that a stored negative slope
    // survives opening and OK.
    const Case cases[] = {{0.5, 50.0, "pushButtonOK", 45.0},
                          {0.5, 12.5, "buttonCancel", 0.5},
                          {-10.0, 0.0, "pushButtonOK", -10.0},
                          {3.0, -50.0, "pushButtonOK", -45.0}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.stored << " " << t.typed);
        // Stored before the form is constructed, because the entry is expected to open on this
        // value.
        prefs().m_slope.Set(t.stored);
        GDPointToSlopeDialog form;
        EXPECT_EQ("Gradeon Point To Slope Setup", form.GetTitleLabel()->text());
        ShowFrameless(&form);
        auto* entry = Child<CLineEditX>(form, "Enter Slope, in degrees");
        EXPECT_DOUBLE_EQ(t.stored, entry->GetDouble());
        if (t.typed != 0.0) {
            ASSERT_TRUE(TypeSigned(entry, t.typed));
        }
        Click(Child<QPushButton>(form, t.press));
        EXPECT_NEAR(t.after, prefs().m_slope.Get(), 1e-6);
    }
}

} // namespace
