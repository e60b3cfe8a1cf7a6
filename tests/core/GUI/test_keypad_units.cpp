// The keypad's unit keys: a distance opened in feet and inches or decimal
// feet, typed in feet and inches, a temperature switched between scales, a
// custom unit, the range converted with the unit shown, and every unit
// factor checked for its direction against GNU units.

#include "core/GUI/NumberKeyboard.h"

#include "core/GUI/DialogEntryUnits.h"
#include "InputTestSupport.h"
#include "utilities/UnitsConverter.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The survey foot of the display's converter.
const double kFeetPerMetre = 3.28083333333;

// Converting to std::string lets a failed EXPECT_EQ print readable text beside the literal it was
// compared with.
std::string S(const QString& text)
{
    return text.toStdString();
}

// Every test starts from units system 1 and a keypad already on screen. The preferences are
// declared before the keypad, so they exist before it is built and outlive it on destruction; keep
// that order.
class KeypadUnitsTest : public GuiHarness::GuiTest
{
protected:
    void SetUp() override
    {
        GuiHarness::GuiTest::SetUp();
        GuiHarness::ShowFrameless(&m_keypad);
    }

    // The lookup goes by Qt object name and yields null when no such button exists. The tests use
    // the result at once, so renaming a key in the keypad crashes them here instead of failing an
    // expectation.
    QPushButton* Key(const char* name) const { return m_keypad.findChild<QPushButton*>(name); }
    // Accepts only digits and the point: any other character would be turned into a digit index
    // outside 0 to 9.
    void Type(const std::string& digits)
    {
        for (char c : digits) {
            if (c == '.')
                Click(m_keypad.GetPointKey());
            else
                Click(m_keypad.GetDigitKey(c - '0'));
        }
    }
    std::string Feet() const { return S(m_keypad.GetEntryLine()->text()); }
    std::string Inches() const { return S(m_keypad.GetInchesLine()->text()); }

    CInputTestPreferences m_preferences{1};
    NumberKeyboard m_keypad;
};

} // namespace

TEST_F(KeypadUnitsTest, DistanceOpensInFeetAndInchesAndMetricShowsTheStoredValue)
{
    // 1 m is 3.28083 ft; the whole 3 goes to the feet line and 0.28083 * 12 = 3.37 to the inches
    // line.
    m_keypad.SetDouble(1.0, eDistance, 0);
    EXPECT_EQ(Feet(), "3");
    EXPECT_EQ(Inches(), "3.37");
    EXPECT_TRUE(Key("buttonFeetAndInches")->isChecked());
    EXPECT_FALSE(m_keypad.GetInchesLine()->isHidden());
    EXPECT_EQ(m_keypad.GetUnitsSystem(), 1);

    Click(Key("buttonMetric"));
    EXPECT_EQ(Feet(), "1");
    EXPECT_TRUE(m_keypad.GetInchesLine()->isHidden());
    EXPECT_EQ(S(m_keypad.GetUnitTag()->text()), "Meters");
    EXPECT_EQ(m_keypad.GetUnitsSystem(), 0);

    // The key that is already on changes nothing.
    Click(Key("buttonMetric"));
    EXPECT_TRUE(Key("buttonMetric")->isChecked());
    EXPECT_EQ(Feet(), "1");
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), 1.0);
    // Switching units alters only the display, so it must not count as an edit.
    EXPECT_FALSE(m_keypad.IsChanged());
}

TEST_F(KeypadUnitsTest, DecimalFeetReturnTheValueExactlyWhenNothingIsTyped)
{
    // The units system is set before SetDouble, and the keypad is then expected to open in it.
    m_preferences.SetUnitsSystem(2);
    m_keypad.SetDouble(0.5, eDistance, 0);
    // 0.5 m is 1.640417 ft, shown rounded to 1.6404. Reading that text back would give about
    // 0.499995 m, so the exact comparison below fails if an untouched value is ever recomputed
    // from the display.
    EXPECT_EQ(Feet(), "1.6404");
    EXPECT_TRUE(Key("pushButtonDecimalFeet")->isChecked());
    EXPECT_EQ(S(m_keypad.GetUnitTag()->text()), "Decimal Feet");
    EXPECT_EQ(m_keypad.GetDouble(), 0.5);
    EXPECT_FALSE(m_keypad.IsChanged());

    // The first key typed replaces the opening figure: the result is 2 ft, not 1.6404 with a 2
    // added.
    Type("2");
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), 2.0 / kFeetPerMetre);
}

TEST_F(KeypadUnitsTest, FeetAndInchesTyped)
{
    m_keypad.SetDouble(0.0, eDistance, 0);
    Type("10");
    Click(Key("pushButtonInches"));
    Type("6");
    EXPECT_EQ(Feet(), "10");
    EXPECT_EQ(Inches(), "6");
    // Inches count as twelfths of a foot: 10 ft 6 in is 10.5 ft, or about 3.2004 m.
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), (10.0 + 6.0 / 12.0) / kFeetPerMetre);
    EXPECT_TRUE(m_keypad.IsChanged());

    // The feet tag sends the keys back to the feet line.
    Click(Key("pushButtonFeet"));
    // Returning to the feet line continues the entry, so the 2 is appended to 10; only the first
    // key after opening starts afresh.
    Type("2");
    EXPECT_EQ(Feet(), "102");
}

TEST_F(KeypadUnitsTest, FeetAndInchesRetypedAsMetresConvertTheTypedText)
{
    // No value but the typed one can explain the results: the keypad opens at 0, and 3 / 3.28083 =
    // 0.9144 m, which converts back to 3 ft.
    m_keypad.SetDouble(0.0, eDistance, 0);
    Type("3");
    Click(Key("buttonMetric"));
    EXPECT_EQ(Feet(), "0.9144");
    Click(Key("pushButtonDecimalFeet"));
    EXPECT_EQ(Feet(), "3");
}

TEST_F(KeypadUnitsTest, TemperatureSwitchedToCelsiusTurnsTheSign)
{
    // SetDouble takes Celsius whichever scale is shown, so 20 F is passed as (20 - 32) * 5 / 9 =
    // -6.667.
    const double twentyFahrenheit = (20.0 - 32.0) * 5.0 / 9.0;
    m_keypad.SetDouble(twentyFahrenheit, eTemperature, 1);
    EXPECT_EQ(Feet(), "20");
    EXPECT_TRUE(m_keypad.GetPlusKey()->isChecked());

    Click(Key("buttonMetric"));
    // The entry line holds the magnitude alone and the plus and minus keys carry the sign.
    // Crossing zero between scales therefore has to move the checked key as well as change the
    // digits.
    EXPECT_EQ(Feet(), "6.667");
    EXPECT_TRUE(m_keypad.GetMinusKey()->isChecked());
    EXPECT_FALSE(m_keypad.GetPlusKey()->isChecked());
    // The displayed 6.667 is about 0.0003 away from the true magnitude, so the tolerance leaves
    // room for a value read back from the text.
    EXPECT_NEAR(m_keypad.GetDouble(), twentyFahrenheit, 1e-3);

    // For kinds without feet and inches this same button is the imperial key, here Fahrenheit.
    Click(Key("buttonFeetAndInches"));
    EXPECT_EQ(Feet(), "20");
    EXPECT_TRUE(m_keypad.GetPlusKey()->isChecked());
}

TEST_F(KeypadUnitsTest, CustomUnitShowsRows)
{
    m_preferences.SetUnitsSystem(0);
    // The second argument is the length of one unit in metres, so 7.6 m comes to 7.6 / 0.76 = 10
    // rows.
    m_keypad.SetCustomUnit(QStringLiteral("Rows"), 0.76);
    m_keypad.SetDouble(7.6, eDistance, 0);
    EXPECT_FALSE(Key("buttonCustomUnit1")->isHidden());
    EXPECT_EQ(S(Key("buttonCustomUnit1")->text()), "Rows");

    Click(Key("buttonCustomUnit1"));
    EXPECT_EQ(Feet(), "10");
    // rfind with position 0 matches only at the very start, which makes this a prefix test. The
    // text between the factor and the closing bracket is left open.
    EXPECT_EQ(S(m_keypad.GetUnitTag()->text()).rfind("Rows (0.76", 0), 0u)
        << S(m_keypad.GetUnitTag()->text());
    EXPECT_EQ(S(m_keypad.GetUnitTag()->text()).back(), ')');
    EXPECT_NEAR(m_keypad.GetDouble(), 7.6, 1e-12);

    m_keypad.SetDouble(0.0, eDistance, 0);
    Click(Key("buttonCustomUnit1"));
    Type("12");
    EXPECT_NEAR(m_keypad.GetDouble(), 12 * 0.76, 1e-12);
}

TEST_F(KeypadUnitsTest, RangeFollowsTheUnitShown)
{
    m_preferences.SetUnitsSystem(0);
    m_keypad.SetDouble(2.0, eDistance, 0);
    // Limits are given in the stored unit, metres, like the value; only the label and the entered
    // text change with the unit key.
    m_keypad.SetRange(1.0, 3.0);
    EXPECT_EQ(S(m_keypad.GetRangeLabel()->text()), "Range: 1.0 m ... 3.0 m");

    Click(Key("pushButtonDecimalFeet"));
    EXPECT_EQ(S(m_keypad.GetRangeLabel()->text()), "Range: 3.28083' ... 9.84250'");
    EXPECT_TRUE(m_keypad.GetOkKey()->isEnabled());
    Type("11");
    EXPECT_FALSE(m_keypad.GetOkKey()->isEnabled()); // 11 ft is beyond 3 m
    // setText bypasses the keys, so the OK key has to follow the line's text itself. 9 ft is about
    // 2.74 m, back within the range.
    m_keypad.GetEntryLine()->setText("9");
    EXPECT_TRUE(m_keypad.GetOkKey()->isEnabled());
}

TEST_F(KeypadUnitsTest, PulsesPerDistanceRangeIsWrittenInTheUnitShown)
{
    // The stored figure is pulses per 100 m and the imperial one pulses per 400 ft, which is
    // 121.92 m. So 100 becomes 121.92, shown as 122, and the limits 50 and 200 become 61 and 244.
    m_keypad.SetDouble(100.0, ePulsesPerDistance, 0);
    m_keypad.SetRange(50.0, 200.0);
    EXPECT_EQ(Feet(), "122");
    EXPECT_EQ(S(m_keypad.GetRangeLabel()->text()), "61 ... 244 pul/400ft");
    Click(Key("buttonMetric"));
    EXPECT_EQ(Feet(), "100");
    EXPECT_EQ(S(m_keypad.GetRangeLabel()->text()), "50 ... 200 pul/100m");
}

TEST_F(KeypadUnitsTest, UnitKeyCaptionsOfTheKind)
{
    struct Case
    {
        int kind;
        const char* metric;
        const char* imperial;
    };
    const Case cases[] = {
        {eArea, "hectares", "acres"},   {eVolume, "Litres", "US Gallons"},
        {eSpeed, "kph", "mph"},         {ePressure, "kPa", "psi"},
        {eVolumePerMinute, "L/min", "gal/min"}, {ePulsesPerVolume, "pul/L", "pul/gal"},
        {eMass, "kg", "lbs"},
    };
    // One keypad serves all the kinds in turn, so each SetDouble must replace the captions left by
    // the kind before.
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        m_keypad.SetDouble(1.0, c.kind, 0);
        EXPECT_EQ(S(Key("buttonMetric")->text()), c.metric);
        EXPECT_EQ(S(Key("buttonFeetAndInches")->text()), c.imperial);
        EXPECT_TRUE(Key("pushButtonDecimalFeet")->isHidden());
    }
    // A plain number has no unit to switch, so both keys disappear; this runs last, after they
    // have been in use.
    m_keypad.SetDouble(1.0, eDecimal, 0);
    EXPECT_TRUE(Key("buttonMetric")->isHidden());
    EXPECT_TRUE(Key("buttonFeetAndInches")->isHidden());
}

// Every imperial figure the keypad shows, against GNU units: 1000 base units
// of each kind shown in the imperial unit. The survey foot and mile of the
// display differ from the international ones by a few parts per million, so
// the tolerance checks the factor and its direction, not the last digit.
TEST_F(KeypadUnitsTest, ImperialFiguresAgreeWithGnuUnits)
{
    const QString units = QStandardPaths::findExecutable(QStringLiteral("units"));
    // Skipping here also leaves out the decimal feet check at the end, which needs the same
    // program.
    if (units.isEmpty())
        GTEST_SKIP() << "GNU units is not installed";
    struct Case
    {
        int kind;
        // Given in the keypad's stored unit, which need not be the one on the metric key: area is
        // stored in square metres although that key says hectares.
        double base;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {eArea, 1e6, "1e6 m^2", "acre"},
        {eVolume, 1000, "1000 L", "usgallon"},
        {eVolumePerArea, 1000, "1000 L/hectare", "usgallon/acre"},
        {ePressure, 1000, "1000 kPa", "psi"},
        {eSpeed, 1000, "1000 km/hr", "mph"},
        {eTemperature, 100, "tempC(100)", "tempF"},
        {eVolumePerMinute, 1000, "1000 L/min", "usgallon/min"},
        {ePulsesPerVolume, 1000, "1000 / L", "1 / usgallon"},
        {eMillivoltsPerPressure, 1000, "1000 mV/kPa", "mV/psi"},
        {ePerVolume, 1000, "1000 / L", "1 / usgallon"},
        {eSeedRate, 1000, "1000 / hectare", "1 / acre"},
        {eMassPerArea, 1000, "1000 kg/hectare", "lb/acre"},
        {eMass, 1000, "1000 kg", "lb"},
        {eMassPerHour, 1000, "1000 kg/hr", "lb/hr"},
        {eDensity, 1000, "1000 kg/L", "lb/ft^3"},
        {ePulsesPerDistance, 1000, "1000 / (100 m)", "1 / (400 ft)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " in " + c.to);
        QProcess process;
        process.start(units, {QStringLiteral("-t"), QString::fromLatin1(c.from), QString::fromLatin1(c.to)});
        ASSERT_TRUE(process.waitForFinished(10000));
        bool ok = false;
        const double expected = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toDouble(&ok);
        ASSERT_TRUE(ok);
        m_keypad.SetDouble(c.base, c.kind, 0);
        const double shown = m_keypad.GetEntryLine()->text().toDouble();
        // Pulses per distance are shown as whole numbers, hence half a unit of rounding; the
        // others get half a unit in the third decimal.
        const double tolerance = c.kind == ePulsesPerDistance ? 0.5 : 5e-4;
        // For 1000 kPa the expected 145.04 psi allows about 0.0034 either way, while an inverted
        // factor would show about 6895.
        EXPECT_NEAR(shown, expected, std::fabs(expected) * 2e-5 + tolerance);
    }
    // Decimal feet.
    m_preferences.SetUnitsSystem(2);
    QProcess process;
    process.start(units, {QStringLiteral("-t"), QStringLiteral("1000 m"), QStringLiteral("surveyfoot")});
    ASSERT_TRUE(process.waitForFinished(10000));
    const double feet = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toDouble();
    m_keypad.SetDouble(1000.0, eDistance, 0);
    // 1000 m is 3280.833 survey feet but 3280.840 international feet. The gap of 0.007 exceeds the
    // tolerance, so this check does tell the two feet apart.
    EXPECT_NEAR(m_keypad.GetEntryLine()->text().toDouble(), feet, 1e-3);
}
