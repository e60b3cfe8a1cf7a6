// The value fields: CLineEditX with its stored units, range rule, placement
// and the keyboard or keypad it opens; CNumberEdit with the kind its units
// give, its rounding and the shared keypad; CStringEdit.

#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/StringEdit.h"

#include "core/GUI/DialogEntryUnits.h"
#include "InputTestSupport.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/NumberKeyboard.h"
#include "utilities/Unit.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

namespace {

// Gives UTF-8 text, so the checks compare against plain literals, and a sign outside ASCII is
// written as its bytes, such as \xC2\xB0 for the degree sign.
std::string S(const QString& text)
{
    return text.toStdString();
}

// The fields hang on one form that is not shown until a test needs clicks or final geometry. Tests
// that only set and read values work on the hidden form.
class ValueFieldTest : public GuiHarness::GuiTest
{
protected:
    // Builds a field the way a form does: a placeholder gives the place, then Attach sets the
    // kind, signage and decimals. The placeholder belongs to m_form and the field is given the
    // same parent, so callers keep a plain pointer and must not delete it.
    CLineEditX* Field(int kind, int signage = 0, int decimals = 2)
    {
        auto* placeholder = new QWidget(&m_form);
        placeholder->setGeometry(40, 60, 120, 30);
        auto* field = new CLineEditX(&m_form, "Width");
        field->Attach(placeholder, kind, signage, decimals);
        return field;
    }

    // Stands before m_form, so it is constructed first and destroyed last. The fields, which go
    // with the form, have the preferences for their whole life.
    CInputTestPreferences m_preferences{0};
    QWidget m_form;
};

} // namespace

// SetDouble and GetDouble work in seconds while the text is in minutes: 5400 / 60 = 90.
TEST_F(ValueFieldTest, MinutesAreShownRoundedAndReturnedInSeconds)
{
    CLineEditX* field = Field(eMinutes);
    field->SetDouble(5400.0, 0);
    EXPECT_EQ(S(field->text()), "90 min");
    EXPECT_DOUBLE_EQ(field->GetDouble(), 5400.0);
    // The limits are in the shown unit, not in seconds. The upper one is 60 min, so the 5400 s
    // already held becomes 60 * 60 = 3600 s, and the text follows without another SetDouble.
    field->SetRange(0.0, 60.0);
    EXPECT_DOUBLE_EQ(field->GetDouble(), 3600.0);
    EXPECT_EQ(S(field->text()), "60 min");
}

// The caller's side is in seconds here too: 0.25 is shown as 0.25 * 1000 = 250 ms and comes back
// as 0.25.
TEST_F(ValueFieldTest, MillisecondsAreStoredAsMilliseconds)
{
    CLineEditX* field = Field(eMilliseconds);
    field->SetDouble(0.25, 0);
    EXPECT_EQ(S(field->text()), "250 ms");
    EXPECT_DOUBLE_EQ(field->GetDouble(), 0.25);
}

TEST_F(ValueFieldTest, RangeRule)
{
    // Degrees carry an upper limit of 360 without a call to SetRange. The value is clamped, not
    // wrapped: 400 gives 360 and not 40.
    CLineEditX* degrees = Field(eDegrees, 0, 1);
    degrees->SetDouble(400.0, 1);
    EXPECT_DOUBLE_EQ(degrees->GetDouble(), 360.0);

    // A decimal field with no range set has no such limit, and signage 0 does not keep a negative
    // value from being set by code.
    CLineEditX* free = Field(eDecimal);
    free->SetDouble(-123456.0, 0);
    EXPECT_DOUBLE_EQ(free->GetDouble(), -123456.0);

    // Equal limits go to the keypad as a range but clamp nothing here.
    CLineEditX* equal = Field(eDecimal);
    equal->SetRange(5.0, 5.0);
    equal->SetDouble(7.0, 0);
    EXPECT_DOUBLE_EQ(equal->GetDouble(), 7.0);

    // A fractional limit on a whole-number field is cut, not rounded: 50 against 12.9 ends at 12,
    // since 13 would lie outside the range.
    CLineEditX* count = Field(eIntegerOnly);
    count->SetInt(50);
    count->SetRange(0.0, 12.9);
    EXPECT_EQ(count->GetInt(), 12);
}

// The placeholder sits inside a group while the field is a child of the form, so its position has
// to be mapped: 100 + 10 across and 200 + 20 down give (110, 220), with the size unchanged.
TEST_F(ValueFieldTest, FieldTakesThePlaceOfItsPlaceholder)
{
    auto* group = new QWidget(&m_form);
    group->setGeometry(100, 200, 300, 200);
    auto* placeholder = new QWidget(group);
    placeholder->setGeometry(10, 20, 120, 30);
    // On the stack although it has a parent: it is destroyed at the end of the test body, before
    // m_form, and so leaves the form's child list before the form deletes its children.
    CLineEditX field(&m_form, "Offset");
    field.Attach(placeholder, eDecimal, 0, 1);
    field.SetDouble(1.5, 1);
    // Showing a form also shows its children except those hidden explicitly. The check after this
    // call therefore proves that the placeholder was really hidden, not merely that it had not
    // been shown yet.
    GuiHarness::ShowFrameless(&m_form);
    EXPECT_EQ(field.geometry(), QRect(110, 220, 120, 30));
    EXPECT_TRUE(placeholder->isHidden());
}

TEST_F(ValueFieldTest, TouchOpensTheKeypadAndAnnouncesTheChange)
{
    CLineEditX* field = Field(eDistance, 0, 2);
    field->SetDouble(2.0, 2);
    field->SetRange(0.0, 10.0);
    GuiHarness::ShowFrameless(&m_form);
    int changed = 0;
    QObject::connect(field, &CLineEditX::ValueChanged, [&changed] { ++changed; });
    // The handler is registered before the click because it runs while the keypad is open. It
    // posts the click on OK rather than making it directly, so that it can return before the
    // keypad closes.
    GuiHarness::WhenModal(
        [](QWidget* modal) {
            auto* keypad = static_cast<NumberKeyboard*>(modal);
            // The range text takes the unit and the two decimals from the field, so 0 and 10 read
            // 0.00 m and 10.00 m.
            EXPECT_EQ(S(keypad->GetRangeLabel()->text()), "Range: 0.00 m ... 10.00 m");
            // The first digit replaces the value the keypad opened with: 7 on a field holding 2.00
            // gives 7.00.
            GuiHarness::Click(keypad->GetDigitKey(7));
            GuiHarness::PostClick(keypad->GetOkKey());
        },
        "NumberKeyboard");
    GuiHarness::PostClick(field);
    // Waiting on the signal lets the posted clicks run. The count must then be exactly one, which
    // catches a change announced twice.
    GuiHarness::ProcessUntil([&changed] { return changed > 0; });
    EXPECT_EQ(changed, 1);
    EXPECT_DOUBLE_EQ(field->GetDouble(), 7.0);
    EXPECT_EQ(S(field->text()), "7.00 m");
    EXPECT_TRUE(field->IsChanged());
}

TEST_F(ValueFieldTest, CancelledKeypadLeavesTheField)
{
    CLineEditX* field = Field(eDecimal, 0, 1);
    field->SetDouble(2.5, 1);
    GuiHarness::ShowFrameless(&m_form);
    int changed = 0;
    QObject::connect(field, &CLineEditX::ValueChanged, [&changed] { ++changed; });
    bool seen = false;
    GuiHarness::WhenModal(
        [&seen](QWidget* modal) {
            seen = true;
            auto* keypad = static_cast<NumberKeyboard*>(modal);
            // A digit is typed before Cancel so that an entry leaking into the field would show as
            // 9 instead of 2.5.
            GuiHarness::Click(keypad->GetDigitKey(9));
            GuiHarness::PostClick(GuiHarness::FindButton(keypad, "Cancel"));
        },
        "NumberKeyboard");
    GuiHarness::PostClick(field);
    // No signal is expected, so there is none to wait for. The flag is set before the posted
    // Cancel is handled, and the extra event processing afterwards lets the keypad close and gives
    // a wrong late signal time to arrive.
    GuiHarness::ProcessUntil([&seen] { return seen; });
    GuiHarness::ProcessEvents(20);
    EXPECT_EQ(changed, 0);
    EXPECT_DOUBLE_EQ(field->GetDouble(), 2.5);
}

// The field's text() holds one star per character while GetString() returns the real text, so a
// caller that needs the password must use GetString().
TEST_F(ValueFieldTest, PasswordFieldShowsStarsAndKeepsItsText)
{
    CLineEditX* field = Field(ePassword);
    field->SetString(QStringLiteral("abc"));
    EXPECT_EQ(S(field->text()), "***");
    GuiHarness::ShowFrameless(&m_form);
    int changed = 0;
    QObject::connect(field, &CLineEditX::ValueChanged, [&changed] { ++changed; });
    // The first round types a character and the second presses OK on the untouched text. Together
    // they must give one ValueChanged, so accepting the same text is no change.
    for (int round = 0; round < 2; ++round) {
        bool done = false;
        GuiHarness::WhenModal(
            [round, &done](QWidget* modal) {
                auto* keyboard = static_cast<Keyboard*>(modal);
                EXPECT_EQ(keyboard->GetEntryLine()->echoMode(), QLineEdit::Password);
                // Number keys are counted from 0 along the row, so index 3 types "4" and "abc"
                // becomes "abc4". The keypad's GetDigitKey differs: it takes the digit itself.
                if (round == 0)
                    GuiHarness::Click(keyboard->GetNumberKey(3));
                done = true;
                GuiHarness::PostClick(keyboard->GetOkKey());
            },
            "Keyboard");
        GuiHarness::PostClick(field);
        GuiHarness::ProcessUntil([&done] { return done; });
        // The flag is set before the posted OK runs, so the keyboard may still be open here.
        // Further events let it close before the next round opens it again.
        GuiHarness::ProcessEvents(20);
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(S(field->GetString()), "abc4");
    EXPECT_EQ(S(field->text()), "****");
}

TEST_F(ValueFieldTest, NumberEditKindFromItsUnits)
{
    // The flag selects the setter: SetInt takes no unit and must give eIntegerOnly, while SetValue
    // derives the kind from the unit. That is why kUnitNone stands in the table twice with
    // different kinds.
    struct Case
    {
        CUnit units;
        bool integer;
        int kind;
    };
    const Case cases[] = {
        {kUnitDegrees, false, eDegrees},         {kUnitNone, true, eIntegerOnly},
        {kUnitNone, false, eDecimal},            {kUnitMinutes, false, eMinutes},
        {kUnitHectares, false, eArea},           {kUnitFeet, false, eDistance},
        {kUnitKilometresPerHour, false, eSpeed}, {kUnitLitres, false, eVolume},
        {kUnitPsi, false, ePressure},            {kUnitLitresPerMinute, false, eVolumePerMinute},
        {kUnitPulsesPerLitre, false, ePulsesPerVolume}, {kUnitThousandSeedsPerAcre, false, eSeedRate},
        {kUnitKilogramsPerHectare, false, eMassPerArea}, {kUnitRevolutionsPerMinute, false, eRpm},
        {kUnitPulsesPer100Metres, false, ePulsesPerDistance}, {kUnitPulsesPerRevolution, false, ePulsesPerRevolution},
        {kUnitPounds, false, eMass},             {kUnitKilogramsPerHour, false, eMassPerHour},
        {kUnitKilogramsPerLitre, false, eDensity}, {kUnitCelsius, false, eTemperature},
        {kUnitFahrenheit, false, eTemperature},  {kUnitLitresPerHectare, false, eVolumePerArea},
        {kUnitHertz, false, eFrequency},         {kUnitPercent, false, ePercent},
    };
    for (const Case& c : cases) {
        // Names the unit in a failure message, as the loop would otherwise not tell which row
        // failed.
        SCOPED_TRACE(c.units.GetName());
        CNumberEdit field;
        if (c.integer)
            field.SetInt(1);
        else
            field.SetValue(1.0, c.units, 1);
        EXPECT_EQ(field.EntryKind(), c.kind);
    }
    CNumberEdit degrees;
    // 12.25 is exact in binary, so this is a true half at one decimal. It must read 12.3, where
    // rounding halves to even would give 12.2.
    degrees.SetValue(12.25, kUnitDegrees, 1);
    EXPECT_EQ(S(degrees.text()), "12.3\xC2\xB0");
}

// GetInt rounds the stored double with the sign taken into account: -2.5 gives -3, where adding a
// half and rounding down would give -2.
TEST_F(ValueFieldTest, NumberEditRoundsHalvesAwayFromZero)
{
    CNumberEdit field;
    field.SetValue(-2.5, kUnitNone, 1);
    EXPECT_EQ(field.GetInt(), -3);
    field.SetValue(2.5, kUnitNone, 1);
    EXPECT_EQ(field.GetInt(), 3);
    // A range set later also applies to the value already held: 2.5 becomes 1.0, and both getters
    // report the clamped value.
    field.SetRange(-1.0, 1.0);
    EXPECT_EQ(field.GetInt(), 1);
    EXPECT_DOUBLE_EQ(field.GetValue(), 1.0);
}

TEST_F(ValueFieldTest, NumberEditOpensTheSharedKeypad)
{
    auto* field = new CNumberEdit(&m_form);
    field->setGeometry(10, 10, 100, 30);
    field->SetRange(0.0, 100.0);
    field->SetAllowNegative(1);
    field->SetValue(12.0, kUnitNone, 1);
    GuiHarness::ShowFrameless(&m_form);
    int changed = 0;
    QObject::connect(field, &CNumberEdit::valueChanged, [&changed] { ++changed; });
    GuiHarness::WhenModal(
        [](QWidget* modal) {
            auto* keypad = static_cast<NumberKeyboard*>(modal);
            // Compares pointers: the dialog that opened must be the very instance SharedKeypad()
            // returns, not a new keypad for this field.
            EXPECT_EQ(keypad, CNumberEdit::SharedKeypad());
            // A lower limit of 0: no sign keys whatever the mode.
            EXPECT_TRUE(keypad->GetPlusKey()->isHidden());
            // The entry opens without padding zeros, "12" and not "12.0", although the field has
            // one decimal. The first digit then replaces it and the second is appended, giving 42
            // and not 1242.
            EXPECT_EQ(S(keypad->GetEntryLine()->text()), "12");
            GuiHarness::Click(keypad->GetDigitKey(4));
            GuiHarness::Click(keypad->GetDigitKey(2));
            GuiHarness::PostClick(keypad->GetOkKey());
        },
        "NumberKeyboard");
    GuiHarness::PostClick(field);
    GuiHarness::ProcessUntil([&changed] { return changed > 0; });
    EXPECT_EQ(changed, 1);
    EXPECT_DOUBLE_EQ(field->GetValue(), 42.0);
}

TEST_F(ValueFieldTest, NumberEditIntRangeClampsWholeNumbersAndTheKeypad)
{
    auto* field = new CNumberEdit(&m_form);
    field->setGeometry(10, 10, 100, 30);
    // Only the integer mode is limited: a double range stays as it was.
    field->SetRange(-1000.0, 1000.0);
    // Both whole-number ends are tried below: 150 comes back as 99 and -5 as 0.
    field->SetIntRange(0, 99);
    field->SetInt(150);
    EXPECT_EQ(field->GetInt(), 99);
    EXPECT_EQ(S(field->text()), "99");
    field->SetInt(-5);
    EXPECT_EQ(field->GetInt(), 0);
    // SetValue takes the field out of the integer mode, so 500 passes the limit of 99 and is held
    // by the range of -1000 to 1000 alone. SetInt(7) then returns to the integer mode, which the
    // keypad check needs.
    field->SetValue(500.0, kUnitNone, 1);
    EXPECT_DOUBLE_EQ(field->GetValue(), 500.0);
    field->SetInt(7);
    GuiHarness::ShowFrameless(&m_form);
    std::string range;
    GuiHarness::WhenModal(
        [&range](QWidget* modal) {
            auto* keypad = static_cast<NumberKeyboard*>(modal);
            range = S(keypad->GetRangeLabel()->text());
            // Closes the keypad without accepting, so the last check can expect the 7 set before.
            keypad->reject();
        },
        "NumberKeyboard");
    // A direct click, not a posted one. The checks follow with no event loop of their own, so they
    // rely on this call returning after the keypad has closed.
    GuiHarness::Click(field);
    // The keypad offers the integer limits, not the double ones.
    EXPECT_NE(range.find("99"), std::string::npos) << range;
    EXPECT_EQ(range.find("1000"), std::string::npos) << range;
    EXPECT_EQ(field->GetInt(), 7);
}

TEST_F(ValueFieldTest, NumberEditSignTextsReplaceTheKeypadCaptions)
{
    auto* field = new CNumberEdit(&m_form);
    field->setGeometry(10, 10, 100, 30);
    field->SetRange(-10.0, 10.0);
    field->SetAllowNegative(1);
    field->SetSignTexts(QStringLiteral("Lower"), QStringLiteral("Raise"));
    field->SetValue(-3.0, kUnitNone, 1);
    GuiHarness::ShowFrameless(&m_form);
    bool seen = false;
    GuiHarness::WhenModal(
        [&seen](QWidget* modal) {
            auto* keypad = static_cast<NumberKeyboard*>(modal);
            EXPECT_EQ(S(keypad->GetMinusKey()->text()), "Lower");
            EXPECT_EQ(S(keypad->GetPlusKey()->text()), "Raise");
            // The sign of the value is carried by the checked key: -3 opens with the minus key
            // down, whatever its caption says.
            EXPECT_TRUE(keypad->GetMinusKey()->isChecked());
            seen = true;
            GuiHarness::PostClick(keypad->GetOkKey());
        },
        "NumberKeyboard");
    GuiHarness::PostClick(field);
    GuiHarness::ProcessUntil([&seen] { return seen; });
    GuiHarness::ProcessEvents(20);
    // OK on the untouched entry must rebuild -3 from the digits and the sign key, and must not
    // mark the field as changed.
    EXPECT_DOUBLE_EQ(field->GetValue(), -3.0);
    EXPECT_FALSE(field->IsChanged());
}

TEST_F(ValueFieldTest, StringEditAnnouncesAChange)
{
    auto* field = new CStringEdit(&m_form);
    field->setGeometry(10, 10, 200, 30);
    field->setText(QStringLiteral("Oats"));
    GuiHarness::ShowFrameless(&m_form);
    int text = 0;
    // Both signals are counted, and the wait below is on ValueChanged. By then stringChanged must
    // have come once too, so users of either signal learn of the edit.
    QObject::connect(field, &CStringEdit::stringChanged, [&text] { ++text; });
    int value = 0;
    QObject::connect(field, &CStringEdit::ValueChanged, [&value] { ++value; });
    GuiHarness::WhenModal(
        [field](QWidget* modal) {
            EXPECT_EQ(modal, field->GetKeyboard());
            // Index 1 is the key "2". Text typed here is appended, giving "Oats2", whereas the
            // first digit on the number keypad replaces the old entry.
            GuiHarness::Click(field->GetKeyboard()->GetNumberKey(1));
            GuiHarness::PostClick(field->GetKeyboard()->GetOkKey());
        },
        "Keyboard");
    GuiHarness::PostClick(field);
    GuiHarness::ProcessUntil([&value] { return value > 0; });
    ASSERT_EQ(text, 1);
    EXPECT_EQ(S(field->text()), "Oats2");
    EXPECT_EQ(value, 1);
}

// A length field's keypad (the shared one) reads the length as the field
// does: the value and the range in the unit shown at the field's precision,
// the range's ends figures within the range.
TEST_F(ValueFieldTest, NumberEditLengthKeypadReadsAtTheFieldsPrecision)
{
    struct SCase
    {
        const char* name;
        int units;
        std::string field;
        std::string entry;
        std::string inches; // "" where the inch line is hidden
        std::string range;
    };
    const std::string in = "\"";
    // The ends are rounded inwards. In decimal feet 0.05 m is 0.164, shown as 0.17 and not 0.16,
    // and 10 m is 32.808, shown as 32.80 and not 32.81. With inches, 0.4 m is 15.75 in, which is
    // 1' 3.7".
    const SCase cases[] = {
        {"metric", 0, "0.40 m", "0.4", "", "Range: 0.05 m ... 10.00 m"},
        {"feet and inches", 1, "1' 3.7" + in, "1", "3.7", "Range: 0' 2.0" + in + " ... 32' 9.7" + in},
        {"decimal feet", 2, "1.31'", "1.31", "", "Range: 0.17' ... 32.80'"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the form and field are built, so each round starts in its own unit system.
        m_preferences.SetUnitsSystem(c.units);
        QWidget form;
        auto* field = new CNumberEdit(&form);
        field->setGeometry(10, 10, 100, 30);
        field->SetKeypadTitle(QStringLiteral("Width"));
        field->SetRange(0.05, 10.0);
        field->SetValue(0.4, kUnitMetres, 2);
        GuiHarness::ShowFrameless(&form);
        EXPECT_EQ(S(field->text()), c.field);
        std::string entry;
        std::string inches;
        std::string range;
        bool seen = false;
        GuiHarness::WhenModal(
            [&](QWidget* modal) {
                auto* keypad = static_cast<NumberKeyboard*>(modal);
                entry = S(keypad->GetEntryLine()->text());
                // A hidden inch line is recorded as "", whatever text it may hold, to match the
                // table's rows without inches.
                inches = keypad->GetInchesLine()->isVisible() ? S(keypad->GetInchesLine()->text()) : "";
                range = S(keypad->GetRangeLabel()->text());
                EXPECT_TRUE(keypad->GetOkKey()->isEnabled());
                seen = true;
                GuiHarness::PostClick(keypad->GetOkKey());
            },
            "NumberKeyboard");
        GuiHarness::PostClick(field);
        ASSERT_TRUE(GuiHarness::ProcessUntil([&seen] { return seen; }));
        // The first wait ends while the keypad may still be open. This one waits until the shared
        // instance is hidden, so that the round does not destroy its form under it and the next
        // round finds it closed.
        ASSERT_TRUE(GuiHarness::ProcessUntil([] { return !CNumberEdit::SharedKeypad()->isVisible(); }));
        // Reading the shown figures back would lose length: 1.31' is about 0.3993 m, which the
        // check against 0.4 would catch.
        EXPECT_EQ(entry, c.entry);
        EXPECT_EQ(inches, c.inches);
        EXPECT_EQ(range, c.range);
        // OK on the untouched value keeps the length, not its rounding.
        EXPECT_DOUBLE_EQ(field->GetValue(), 0.4);
    }
}
