// The on-screen keyboard driven by posted key clicks: both layouts, the caps
// key and the number row, the length limit, OK with and without an empty
// text, Cancel, the backslash key, the password echo and suggestions.

#include "core/GUI/Keyboard.h"

#include "InputTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Builds a keyboard in each test, clicks its keys as a user would and checks the text, key states
// and dialog result that follow. The fixture finds keys by caption and holds the preferences,
// which choose the layout, so a test that needs a given layout sets it before building its
// keyboard. Tests that run the dialog with exec register their clicks first, because exec returns
// only when the dialog closes.
std::string S(const QString& text)
{
    return text.toStdString();
}

class KeyboardTest : public GuiHarness::GuiTest
{
protected:
    // The letter key with this caption (any case).
    QPushButton* Letter(Keyboard& k, QChar c)
    {
        // The caps key changes the captions between "a" and "A", so the search ignores case. A
        // character with no letter key, such as a digit, gives nullptr.
        for (int i = 0; i < Keyboard::kLetterKeyCount; ++i) {
            if (k.GetLetterKey(i)->text().compare(QString(c), Qt::CaseInsensitive) == 0)
                return k.GetLetterKey(i);
        }
        return nullptr;
    }
    // The case typed follows the caps key, not the string. The space has its own key outside the
    // letter keys, so it is picked out here. Only letters, the backslash and spaces can be typed
    // this way.
    void Type(Keyboard& k, const std::string& letters)
    {
        for (char c : letters)
            Click(c == ' ' ? k.GetSpaceKey() : Letter(k, QLatin1Char(c)));
    }
    // True only if all number and letter keys are in the asked state. With a mixture both calls
    // give false, so a test for "all disabled" must pass false rather than negate the call with
    // true. The space key is not covered and is checked apart.
    bool CharacterKeysEnabled(Keyboard& k, bool enabled)
    {
        for (int i = 0; i < Keyboard::kNumberKeyCount; ++i) {
            if (k.GetNumberKey(i)->isEnabled() != enabled)
                return false;
        }
        for (int i = 0; i < Keyboard::kLetterKeyCount; ++i) {
            if (k.GetLetterKey(i)->isEnabled() != enabled)
                return false;
        }
        return true;
    }

    CInputTestPreferences m_preferences{1};
};

// Keys per row (by their y) and the character order of the letter keys.
std::map<int, int> KeysPerRow(Keyboard& k, std::string& order)
{
    // Keys with the same y count as one row, and the map sorts the rows from top to bottom. The
    // captions are joined in index order, in capitals so that the caps state does not matter.
    std::map<int, int> rows;
    order.clear();
    for (int i = 0; i < Keyboard::kLetterKeyCount; ++i) {
        rows[k.GetLetterKey(i)->y()]++;
        order += S(k.GetLetterKey(i)->text().toUpper());
    }
    return rows;
}

} // namespace

TEST_F(KeyboardTest, LayoutsFromThePreference)
{
    std::string order;
    {
        Keyboard k;
        const std::map<int, int> rows = KeysPerRow(k, order);
        EXPECT_EQ(rows, (std::map<int, int>{{0, 9}, {56, 9}, {112, 9}}));
        EXPECT_EQ(order, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\\");
        EXPECT_EQ(k.GetLetterKey(0)->geometry(), QRect(24, 0, 48, 48));
    }
    // Set before the second keyboard is built; the first one is already gone with its block.
    m_preferences.SetQwerty(true);
    Keyboard k;
    const std::map<int, int> rows = KeysPerRow(k, order);
    EXPECT_EQ(rows, (std::map<int, int>{{0, 10}, {56, 9}, {112, 8}}));
    EXPECT_EQ(order, "QWERTYUIOPASDFGHJKLZXCVBNM\\");
    // Index 10 is the first key after the ten of the top row, and 19 = 10 + 9 starts the third
    // row. Both pin the indent of their row.
    EXPECT_EQ(k.GetLetterKey(10)->geometry(), QRect(16, 56, 48, 48));
    EXPECT_EQ(k.GetLetterKey(19)->geometry(), QRect(32, 112, 48, 48));
}

// Number keys count from 0 but start at the digit 1, so index 1 types "2" and index 9 types "0".
// With caps on the same two type "&" and "]". Caps stays on until it is pressed again, which is
// why the last letter is still "A" after two other keys.
TEST_F(KeyboardTest, CapsTurnsTheNumberRowIntoPunctuation)
{
    Keyboard k;
    GuiHarness::ShowFrameless(&k);
    Click(k.GetNumberKey(1));
    Click(k.GetNumberKey(9));
    Click(Letter(k, 'a'));
    Click(k.GetShiftKey());
    EXPECT_TRUE(k.GetShiftKey()->isChecked());
    Click(k.GetNumberKey(1));
    Click(k.GetNumberKey(9));
    Click(Letter(k, 'a'));
    EXPECT_EQ(S(k.GetText()), "20a&]A");
    EXPECT_EQ(S(k.GetLetterKey(0)->text()), "A");
    Click(k.GetShiftKey());
    EXPECT_EQ(S(k.GetLetterKey(0)->text()), "a");
    EXPECT_EQ(S(k.GetNumberKey(9)->text()), "0");
}

TEST_F(KeyboardTest, LengthLimitDisablesTheCharacterKeys)
{
    Keyboard k;
    GuiHarness::ShowFrameless(&k);
    k.SetMaxLength(3);
    Type(k, "abc");
    EXPECT_TRUE(CharacterKeysEnabled(k, false));
    EXPECT_FALSE(k.GetSpaceKey()->isEnabled());
    EXPECT_TRUE(k.GetOkKey()->isEnabled());
    // The key is found though it is disabled, and its click must leave the text alone.
    Type(k, "d");
    EXPECT_EQ(S(k.GetText()), "abc");
    Click(k.GetBackspaceKey());
    EXPECT_TRUE(CharacterKeysEnabled(k, true));
    EXPECT_TRUE(k.GetSpaceKey()->isEnabled());
}

TEST_F(KeyboardTest, AtMostThirtyTwoCharactersByDefault)
{
    Keyboard k;
    GuiHarness::ShowFrameless(&k);
    // The first 32 clicks fill the text and the last 8 must add nothing.
    for (int i = 0; i < 40; ++i)
        Click(k.GetNumberKey(i % 10));
    EXPECT_EQ(k.GetText().size(), 32);
    EXPECT_TRUE(CharacterKeysEnabled(k, false));
}

TEST_F(KeyboardTest, SpaceNeverStartsTheText)
{
    Keyboard k;
    GuiHarness::ShowFrameless(&k);
    Type(k, "a");
    Click(k.GetClearKey());
    EXPECT_FALSE(k.GetSpaceKey()->isEnabled());
    EXPECT_FALSE(k.GetOkKey()->isEnabled());
    // The letter before it brings the space key back, so a space inside the text works.
    Type(k, "a b");
    EXPECT_EQ(S(k.GetText()), "a b");
}

TEST_F(KeyboardTest, AllowEmptyKeepsOkEnabled)
{
    Keyboard k;
    GuiHarness::ShowFrameless(&k);
    k.SetAllowEmpty(true);
    k.SetText(QStringLiteral("x"));
    // Without the setting, clearing the text would turn OK off.
    Click(k.GetClearKey());
    EXPECT_TRUE(k.GetOkKey()->isEnabled());
}

TEST_F(KeyboardTest, CancelRestoresTheStartingText)
{
    Keyboard k;
    k.SetText(QStringLiteral("North"));
    // Runs while exec below is waiting. "North" loses its last letter and number key 0 adds "1",
    // giving "Nort1", so there is an edit for Cancel to undo.
    GuiHarness::WhenModal([&k](QWidget*) {
        GuiHarness::Click(k.GetBackspaceKey());
        GuiHarness::Click(k.GetNumberKey(0));
        EXPECT_EQ(k.GetText().toStdString(), "Nort1");
        GuiHarness::PostClick(k.GetCancelKey());
    });
    EXPECT_EQ(k.exec(), 0);
    EXPECT_EQ(S(k.GetText()), "North");
    EXPECT_FALSE(k.IsChanged());
}

TEST_F(KeyboardTest, OkAcceptsTheTypedText)
{
    Keyboard k;
    k.SetText(QStringLiteral("Field"));
    GuiHarness::WhenModal([this, &k](QWidget*) {
        Click(k.GetNumberKey(6));
        GuiHarness::PostClick(k.GetOkKey());
    });
    EXPECT_EQ(k.exec(), 1);
    EXPECT_EQ(S(k.GetText()), "Field7");
    EXPECT_TRUE(k.IsChanged());
}

TEST_F(KeyboardTest, BackslashKeyEndsTheThirdRow)
{
    for (bool qwerty : {false, true}) {
        SCOPED_TRACE(qwerty ? "QWERTY" : "alphabetical");
        m_preferences.SetQwerty(qwerty);
        Keyboard k;
        GuiHarness::ShowFrameless(&k);
        QPushButton* backslash = k.GetLetterKey(Keyboard::kLetterKeyCount - 1);
        EXPECT_TRUE(backslash->isHidden());
        k.ShowBackslashKey(true);
        EXPECT_FALSE(backslash->isHidden());
        QPushButton* last = Letter(k, qwerty ? 'M' : 'Z');
        // The step of 56 is a key's width of 48 and a gap of 8, so the backslash sits right after
        // the last letter of either layout.
        EXPECT_EQ(backslash->geometry(), last->geometry().translated(56, 0));
        Click(backslash);
        EXPECT_EQ(S(k.GetText()), "\\");
    }
}

TEST_F(KeyboardTest, PasswordModeMasksTheEntry)
{
    Keyboard k;
    k.SetPasswordMode(true);
    EXPECT_EQ(k.GetEntryLine()->echoMode(), QLineEdit::Password);
    k.SetPasswordMode(false);
    EXPECT_EQ(k.GetEntryLine()->echoMode(), QLineEdit::Normal);
}

TEST_F(KeyboardTest, SuggestionsReplaceTheEntryLine)
{
    Keyboard k;
    GuiHarness::ShowFrameless(&k);
    // An empty list counts as no suggestions, so the entry line stays.
    const QStringList none;
    k.setSuggestions(&none);
    EXPECT_FALSE(k.IsSuggestionMode());
    EXPECT_FALSE(k.GetEntryLine()->isHidden());

    const QStringList names{QStringLiteral("Lower Meadow"), QStringLiteral("Hill")};
    k.setSuggestions(&names);
    EXPECT_TRUE(k.IsSuggestionMode());
    EXPECT_TRUE(k.GetEntryLine()->isHidden());
    EXPECT_EQ(k.GetSuggestionBox()->count(), 2);
    // Text set and typed while the box is shown must still be there once a null list brings the
    // entry line back.
    k.SetText(QStringLiteral("Hi"));
    Type(k, "l");
    EXPECT_EQ(S(k.GetText()), "Hil");
    k.setSuggestions(nullptr);
    EXPECT_FALSE(k.IsSuggestionMode());
    EXPECT_EQ(S(k.GetText()), "Hil");
}
