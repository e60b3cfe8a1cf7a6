// The numeric keypad driven by posted key clicks: what the first key does to
// the value shown, the point and backspace rules, the sign keys, the live
// range check with its digit-key probe, and the result handed back.

#include "core/GUI/NumberKeyboard.h"

#include "core/GUI/DialogEntryUnits.h"
#include "InputTestSupport.h"
#include "utilities/NullValue.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

namespace {

// Hands a value to a numeric keypad, clicks its keys and checks the entry line, the key states and
// the result read back. The fixture shows one keypad per test, and the table tests reuse it,
// calling SetDouble at the start of each case to begin a new entry. The entry line holds only the
// magnitude, while the sign lives in the plus and minus keys, so tests of signed values read the
// result rather than the text. Where a range is used, it is set after the value.
std::string S(const QString& text)
{
    return text.toStdString();
}

class KeypadTest : public GuiHarness::GuiTest
{
protected:
    void SetUp() override
    {
        GuiHarness::GuiTest::SetUp();
        GuiHarness::ShowFrameless(&m_keypad);
    }

    // Presses the keys of a text: digits, "." for the point, "<" backspace,
    // "C" clear.
    void Type(const std::string& keys)
    {
        // Any character other than the three special ones is taken as a digit and turned into an
        // index, so the text may hold nothing else.
        for (char c : keys) {
            if (c == '.')
                Click(m_keypad.GetPointKey());
            else if (c == '<')
                Click(m_keypad.findChild<QPushButton*>("buttonBackSpace"));
            else if (c == 'C')
                Click(m_keypad.findChild<QPushButton*>("buttonClear"));
            else
                Click(m_keypad.GetDigitKey(c - '0'));
        }
    }
    std::string Shown() const { return S(m_keypad.GetEntryLine()->text()); }
    // Looks at the ten digit keys only; the point key may be in either state.
    bool DigitsEnabled() const
    {
        for (int d = 0; d < 10; ++d) {
            if (!m_keypad.GetDigitKey(d)->isEnabled())
                return false;
        }
        return true;
    }
    // Not the opposite of DigitsEnabled: all ten digits and the point must be off, so a mixture
    // makes both false.
    bool DigitsDisabled() const
    {
        for (int d = 0; d < 10; ++d) {
            if (m_keypad.GetDigitKey(d)->isEnabled())
                return false;
        }
        return !m_keypad.GetPointKey()->isEnabled();
    }

    // Declared before the keypad, so the preferences exist when it is built and outlive it.
    CInputTestPreferences m_preferences{0};
    NumberKeyboard m_keypad;
};

} // namespace

// A first digit replaces the value shown, while a first point or backspace edits it: 12.5 then "7"
// gives "7", but 12.5 then "<" gives "12.". A second point is ignored, a leading zero is dropped,
// and deleting the last digit leaves "0" rather than an empty line.
TEST_F(KeypadTest, FirstKeyReplacesOrExtendsTheValueShown)
{
    struct Case
    {
        double value;
        std::string keys;
        std::string shown;
    };
    const Case cases[] = {
        {12.5, "7", "7"},     {12.0, ".", "12."},  {0.0, "5", "5"},     {0.0, ".", "0."},
        {0.0, ".5.", "0.5"},  {12.0, "..3", "12.3"}, {4.0, "<", "0"},  {12.5, "7<", "0"},
        {12.5, "<", "12."},   {3.0, "C5", "5"},   {3.0, "C.25", "0.25"}, {0.0, "05", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " then " + c.keys);
        m_keypad.SetDouble(c.value, eDecimal, 0);
        Type(c.keys);
        EXPECT_EQ(Shown(), c.shown);
    }
}

// With no sign keys to hold it, the sign is lost: -5 handed in comes back as 5.
TEST_F(KeypadTest, ModeZeroEntersTheMagnitude)
{
    m_keypad.SetDouble(-5.0, eDecimal, 0);
    EXPECT_EQ(Shown(), "5");
    EXPECT_TRUE(m_keypad.GetPlusKey()->isHidden());
    EXPECT_TRUE(m_keypad.GetMinusKey()->isHidden());
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), 5.0);
}

// Exactly one of the two keys is on. Zero has no sign of its own, so the mode decides: mode 3
// starts on "Back", mode 2 on "Right". Showing a value must not count as a change, even zero with
// the minus key on.
TEST_F(KeypadTest, SignKeysHoldTheSignAndNameTheDirection)
{
    struct Case
    {
        double value;
        int mode;
        const char* plus;
        const char* minus;
        bool minusOn;
    };
    const Case cases[] = {
        {2.0, 1, "Plus", "Minus", false},   {-2.0, 2, "Right", "Left", true},
        {0.0, 3, "Forward", "Back", true},  {0.0, 2, "Right", "Left", false},
        {-1.0, 4, "Down", "Up", true},      {1.0, 5, "Out", "In", false},
        {1.0, 6, "Overlap", "Skip", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        m_keypad.SetDouble(c.value, eDecimal, c.mode);
        EXPECT_EQ(S(m_keypad.GetPlusKey()->text()), c.plus);
        EXPECT_EQ(S(m_keypad.GetMinusKey()->text()), c.minus);
        EXPECT_EQ(m_keypad.GetMinusKey()->isChecked(), c.minusOn);
        EXPECT_EQ(m_keypad.GetPlusKey()->isChecked(), !c.minusOn);
        EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), c.value);
        EXPECT_FALSE(m_keypad.IsChanged());
    }
}

TEST_F(KeypadTest, PressingTheSignKeyThatIsOnChangesNothing)
{
    m_keypad.SetDouble(3.0, eDecimal, 1);
    // Plus is already on for 3.0, and pressing it must not turn it off, or neither sign would be
    // chosen.
    Click(m_keypad.GetPlusKey());
    EXPECT_TRUE(m_keypad.GetPlusKey()->isChecked());
    Click(m_keypad.GetMinusKey());
    EXPECT_TRUE(m_keypad.GetMinusKey()->isChecked());
    EXPECT_FALSE(m_keypad.GetPlusKey()->isChecked());
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), -3.0);
    EXPECT_TRUE(m_keypad.IsChanged());
}

// The result is compared with the value handed in, sign and all: a flipped
// sign is a change, a negative value retyped as it was is none.
TEST_F(KeypadTest, ChangedFlagComparesSignedValues)
{
    // The typed 5 replaces the entry but leaves the plus key on, so the result is 5 against the -5
    // handed in. Comparing magnitudes alone would miss this change.
    m_keypad.SetDouble(-5.0, eDecimal, 1);
    Click(m_keypad.GetPlusKey());
    Type("5");
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), 5.0);
    EXPECT_TRUE(m_keypad.IsChanged());

    m_keypad.SetDouble(-5.0, eDecimal, 1);
    // The minus key is still on from the value handed in, so typing "5" gives -5 again.
    Type("5");
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), -5.0);
    EXPECT_FALSE(m_keypad.IsChanged());

    // A sign pressed away and back leaves the value as it was.
    m_keypad.SetDouble(2.0, eDecimal, 1);
    Click(m_keypad.GetMinusKey());
    Click(m_keypad.GetPlusKey());
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), 2.0);
    EXPECT_FALSE(m_keypad.IsChanged());
}

TEST_F(KeypadTest, AcceptingUntouchedReturnsTheValueHandedIn)
{
    // The many decimals matter: a result read back from rounded text would differ from the value
    // handed in.
    m_keypad.SetDouble(12.345678, eDecimal, 1);
    m_keypad.SetRange(0.0, 100.0);
    Click(m_keypad.GetOkKey());
    EXPECT_EQ(m_keypad.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), 12.345678);
    EXPECT_FALSE(m_keypad.IsChanged());
}

// Digits go off when more of them cannot help: 25 is already over 20, and "9." can never reach 10.
// They stay on for "5", since another digit takes it past the minimum, though 50 would be too
// large. So enabled digits do not promise that the next one gives a valid value. For "205<" the
// backspace must still work while the digits are off.
TEST_F(KeypadTest, LiveRangeCheck)
{
    struct Case
    {
        std::string keys;
        bool ok;
        bool digits; // digit keys enabled (or, false, point and digits disabled)
    };
    const Case cases[] = {
        {"5", false, true},   {"25", false, false}, {"9.", false, false}, {"15", true, true},
        {"1", false, true},   {"10", true, true},   {"20.", true, true},  {"205<", true, true},
        {"2", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed " + c.keys);
        // Starts from 12, which is in range, so digits turned off by the case before are on again
        // for typing.
        m_keypad.SetDouble(12.0, eDecimal, 0);
        m_keypad.SetRange(10.0, 20.0);
        Type(c.keys);
        EXPECT_EQ(m_keypad.GetOkKey()->isEnabled(), c.ok);
        EXPECT_EQ(S(m_keypad.GetWarningLabel()->text()), c.ok ? "" : "Out of range !");
        if (c.digits)
            EXPECT_TRUE(DigitsEnabled());
        else
            EXPECT_TRUE(DigitsDisabled());
    }
}

TEST_F(KeypadTest, DisabledDigitsIgnoreTouches)
{
    m_keypad.SetDouble(12.0, eDecimal, 0);
    m_keypad.SetRange(10.0, 20.0);
    // 25 is over the maximum, so the 7 that follows meets a disabled key. Backspace leaves "2",
    // which can still grow into the range, and the digits come back.
    Type("25");
    Type("7");
    EXPECT_EQ(Shown(), "25");
    Type("<");
    EXPECT_TRUE(DigitsEnabled());
}

TEST_F(KeypadTest, RangeTextNamesTheLimits)
{
    m_keypad.SetDouble(12.0, eDecimal, 0);
    // The limits are written with these decimals, so 10.5 reads "10.50".
    m_keypad.SetDecimals(2);
    m_keypad.SetRange(10.5, 20.0);
    EXPECT_EQ(S(m_keypad.GetRangeLabel()->text()), "Range: 10.50 ... 20.00");
}

TEST_F(KeypadTest, ResultIsClampedOnlyIntoAUsableRange)
{
    m_keypad.SetDouble(12.0, eDecimal, 0);
    m_keypad.SetRange(10.0, 20.0);
    Type("25");
    // OK is off for 25, but the result can still be read and is held to the maximum.
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), 20.0);

    // A minimum above the maximum is no range at all.
    m_keypad.SetDouble(12.0, eDecimal, 0);
    m_keypad.SetRange(30.0, 20.0);
    // With 30 above 20 no value could pass, so the check is dropped: OK stays on and 5 is returned
    // as typed.
    EXPECT_TRUE(m_keypad.GetOkKey()->isEnabled());
    Type("5");
    EXPECT_DOUBLE_EQ(m_keypad.GetDouble(), 5.0);
    EXPECT_TRUE(m_keypad.IsChanged());
}

TEST_F(KeypadTest, IntegersHideThePointAndKeepTheirSign)
{
    m_keypad.SetInt(-42, eIntegerOnly, 1);
    EXPECT_EQ(Shown(), "42");
    EXPECT_TRUE(m_keypad.GetPointKey()->isHidden());
    EXPECT_TRUE(m_keypad.GetMinusKey()->isChecked());
    EXPECT_EQ(m_keypad.GetInt(), -42);
    EXPECT_FALSE(m_keypad.IsChanged());
    // The point key is hidden, so its click does nothing and the 7 is the first key, replacing 42.
    // The minus key stays on, giving -7.
    Type(".7");
    EXPECT_EQ(Shown(), "7");
    EXPECT_EQ(m_keypad.GetInt(), -7);
    EXPECT_TRUE(m_keypad.IsChanged());
}

// The 9 typed differs from the 1 handed in, yet after Cancel the keypad must report no change.
TEST_F(KeypadTest, CancelKeepsNothing)
{
    m_keypad.SetDouble(1.0, eDecimal, 0);
    Type("9");
    Click(m_keypad.findChild<QPushButton*>("buttonCancel"));
    EXPECT_EQ(m_keypad.result(), QDialog::Rejected);
    EXPECT_FALSE(m_keypad.IsChanged());
}

TEST_F(KeypadTest, HintTakesThePlaceOfTheSignKeys)
{
    // Given before the value, so this also checks that SetDouble leaves the hint in place. Mode 0
    // hides the sign keys.
    m_keypad.SetHint(QStringLiteral("Width of one pass"), Qt::AlignLeft);
    m_keypad.SetDouble(1.0, eDecimal, 0);
    auto* hint = m_keypad.findChild<QLabel*>("hintLabel");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->geometry(), QRect(12, 180, 200, 200));
    EXPECT_EQ(S(hint->text()), "Width of one pass");
}
