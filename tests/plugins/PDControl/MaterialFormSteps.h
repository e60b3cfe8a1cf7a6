#ifndef TESTS_PLUGINS_PDCONTROL_MATERIALFORMSTEPS_H
#define TESTS_PLUGINS_PDCONTROL_MATERIALFORMSTEPS_H

// Steps for driving the product-control setup forms: a fixture with the
// units preference, typing on the next keypad, answering the next message
// box or keyboard, and reading a form's widgets by object name.

#include "GuiHarness.h"
#include "KeltoTree.h"

#include "core/GUI/Keyboard.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/UnitsConverter.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <memory>
#include <string>

class SetupFormTest : public KeltoTree
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        preferences = std::make_unique<CPreferences>();
        SetUnitsSystem(0);
    }
    void TearDown() override
    {
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        PreferenceAccess::SetUnitsConverter(nullptr);
        preferences.reset();
        KeltoTree::TearDown();
    }
    void SetUnitsSystem(int system)
    {
        g_pPreferences->m_globalSettingsUnits.Set(system);
        PreferenceAccess::ApplyUnitsPreference(converter);
        PreferenceAccess::SetUnitsConverter(&converter);
    }

    // Types the text on the next keypad and presses its OK.
    static void TypeOnKeypad(const QString& text, double* offered = nullptr)
    {
        GuiHarness::WhenModal(
            [text, offered](QWidget* widget) {
                auto* keypad = static_cast<NumberKeyboard*>(widget);
                if (offered)
                    *offered = keypad->GetDouble();
                keypad->onButtonClear();
                for (QChar ch : text)
                    keypad->AddCharacter(QString(ch));
                keypad->GetOkKey()->click();
                if (keypad->isVisible())
                    keypad->reject();
            },
            "NumberKeyboard");
    }
    // Presses the button at position index of the next message box and
    // hands back its text.
    static void AnswerBox(int index, QString* text)
    {
        GuiHarness::WhenModal(
            [index, text](QWidget* widget) {
                auto* box = static_cast<CMessageBox*>(widget);
                if (text)
                    *text = box->GetTextLabel()->text();
                box->GetButton(index)->click();
            },
            "CMessageBox");
    }
    // Accepts the next keyboard with the text.
    static void TypeOnKeyboard(const QString& text)
    {
        GuiHarness::WhenModal(
            [text](QWidget* widget) {
                auto* keyboard = static_cast<Keyboard*>(widget);
                keyboard->SetText(text);
                keyboard->accept();
            },
            "Keyboard");
    }
    // Taps a number field and types on its keypad.
    static void Enter(CNumberEdit* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        TypeOnKeypad(text);
        GuiHarness::Click(field);
    }
    template <typename T = QWidget> static T* W(QWidget* form, const char* name)
    {
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static std::string Text(QWidget* form, const char* name)
    {
        auto* label = W<QLabel>(form, name);
        return label ? label->text().toStdString() : std::string();
    }
    static bool Enabled(QWidget* form, const char* name)
    {
        QWidget* widget = W(form, name);
        return widget && widget->isEnabled();
    }

    std::unique_ptr<CPreferences> preferences;
    CUnitsConverter converter;
};

#endif
