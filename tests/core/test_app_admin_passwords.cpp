// The administration password prompt with its wrong-password and
// new-password forms, as the application runs them, and the growing wait
// after repeated wrong passwords.
#include "core/Forms/WrongPwdDialog.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/LineEditX.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferencesEntry.h"

#include "GuiHarness.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

using namespace GuiHarness;

namespace {

class AdminPasswordTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_NE(g_pPreferences, nullptr);
        ASSERT_NE(CPelvanApplication::Instance(), nullptr);
        ASSERT_TRUE(CPreferences::SetPassword(g_pPreferences->m_admin, "field day"));
        ASSERT_TRUE(CPreferences::SetPassword(g_pPreferences->m_master, "Dealer Only"));
        CPelvanApplication::Instance()->SetAdminMode(false);
        CPasswordAttempts::Instance().Reset();
        CPasswordAttempts::Instance().SetClock([this] { return m_nowMs; });
    }
    void TearDown() override
    {
        CPasswordAttempts::Instance().SetClock(nullptr);
        CPasswordAttempts::Instance().Reset();
        GuiTest::TearDown();
    }

    // Types the text on the keyboard that is open and presses OK.
    static void Type(QWidget* modal, const QString& text)
    {
        auto* keyboard = qobject_cast<Keyboard*>(modal);
        ASSERT_NE(keyboard, nullptr);
        keyboard->SetText(text);
        keyboard->okButton_clicked();
    }

    static void Press(QWidget* form, const char* name)
    {
        auto* button = form->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    qint64 m_nowMs = 1000;
};

TEST_F(AdminPasswordTest, TheRightPasswordEntersAdministrationMode)
{
    ModalWatchdog watchdog;
    WhenModal([](QWidget* modal) { Type(modal, "field day"); }, "Keyboard");
    EXPECT_TRUE(CPelvanApplication::Instance()->RequestAdminMode("Enter Administration Password", false));
    EXPECT_TRUE(CPelvanApplication::Instance()->IsAdminMode());
}

TEST_F(AdminPasswordTest, TryingAgainBringsTheKeyboardBackAndCancelGivesUp)
{
    ModalWatchdog watchdog;
    int keyboards = 0;
    // Wrong, "Enter Administration Password" (4), wrong again, Cancel (0).
    WhenModal(
        [&](QWidget* modal) {
            ++keyboards;
            WhenModal(
                [&](QWidget* wrong) {
                    EXPECT_STREQ(wrong->metaObject()->className(), "WrongPwdDialog");
                    EXPECT_EQ(wrong->findChild<QLabel*>("textLabel2")->text(), "Password Incorrect");
                    WhenModal(
                        [&](QWidget* again) {
                            ++keyboards;
                            WhenModal([](QWidget* second) { Press(second, "pushButtonCancel"); },
                                      "WrongPwdDialog");
                            Type(again, "Field Day");
                        },
                        "Keyboard");
                    Press(wrong, "pushButtonEnterAdminPwd");
                },
                "WrongPwdDialog");
            Type(modal, "field");
        },
        "Keyboard");
    EXPECT_FALSE(CPelvanApplication::Instance()->RequestAdminMode("Enter Administration Password", false));
    EXPECT_EQ(keyboards, 2);
    EXPECT_FALSE(CPelvanApplication::Instance()->IsAdminMode());
}

TEST_F(AdminPasswordTest, TheMasterPasswordSetsANewAdministrationPassword)
{
    ModalWatchdog watchdog;
    bool newFormSeen = false;
    WhenModal(
        [&](QWidget* first) {
            WhenModal(
                [&](QWidget* wrong) {
                    WhenModal(
                        [&](QWidget* master) {
                            auto* keyboard = qobject_cast<CBaseDialog*>(master);
                            ASSERT_NE(keyboard, nullptr);
                            ASSERT_NE(keyboard->GetTitleLabel(), nullptr);
                            EXPECT_EQ(keyboard->GetTitleLabel()->text(), "Enter Master Password");
                            WhenModal(
                                [&](QWidget* modal) {
                                    auto* form = qobject_cast<NewAdminPwdDialog*>(modal);
                                    ASSERT_NE(form, nullptr);
                                    newFormSeen = true;
                                    EXPECT_FALSE(form->GetNotMatchLabel()->isVisible());
                                    form->GetConfirmField()->SetString("harvest");
                                    form->ConfirmPassword();
                                    EXPECT_TRUE(form->isVisible()) << "the first field is still empty";
                                    form->GetNewField()->SetString("harvest");
                                    form->OnNewPassword();
                                },
                                "NewAdminPwdDialog");
                            Type(master, "Dealer Only");
                        },
                        "Keyboard");
                    Press(wrong, "pushButtonEnterMasterPwd");
                },
                "WrongPwdDialog");
            Type(first, "guess");
        },
        "Keyboard");
    EXPECT_TRUE(CPelvanApplication::Instance()->RequestAdminMode("Enter Administration Password", false));
    EXPECT_TRUE(newFormSeen);
    EXPECT_TRUE(CPelvanApplication::Instance()->IsAdminMode());
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_admin, "harvest"));
    EXPECT_FALSE(CPreferences::CheckPassword(g_pPreferences->m_admin, "field day"));
    const std::string stored = g_pPreferences->m_admin.Get();
    EXPECT_EQ(stored.find("harvest"), std::string::npos) << "stored hashed, never in clear";
}

TEST_F(AdminPasswordTest, AWrongMasterPasswordOrACancelledNewPasswordLeavesTheFormOpen)
{
    ModalWatchdog watchdog;
    WrongPwdDialog form;
    WhenModal([](QWidget* master) { Type(master, "dealer only"); }, "Keyboard");
    form.pushButtonEnterMasterPwd_clicked();
    EXPECT_EQ(form.result(), 0);

    WhenModal(
        [](QWidget* master) {
            WhenModal([](QWidget* fresh) { Press(fresh, "pushButtonCancel"); }, "NewAdminPwdDialog");
            Type(master, "Dealer Only");
        },
        "Keyboard");
    form.pushButtonEnterMasterPwd_clicked();
    EXPECT_EQ(form.result(), 0);
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_admin, "field day"));
    EXPECT_FALSE(CPelvanApplication::Instance()->IsAdminMode());
}

TEST_F(AdminPasswordTest, DifferingEntriesEmptyBothFieldsAndStoreNothing)
{
    NewAdminPwdDialog form;
    EXPECT_EQ(form.GetTitleLabel()->text(), "Change Administration Password");
    form.GetConfirmField()->SetString("abc");
    form.ConfirmPassword();
    EXPECT_FALSE(form.GetNotMatchLabel()->isVisibleTo(&form));
    form.GetNewField()->SetString("abd");
    form.OnNewPassword();
    EXPECT_TRUE(form.GetNotMatchLabel()->isVisibleTo(&form));
    EXPECT_EQ(form.GetNewField()->GetString(), "");
    EXPECT_EQ(form.GetConfirmField()->GetString(), "");

    // One field emptied while the other holds text is a mismatch too.
    form.GetNotMatchLabel()->hide();
    form.GetConfirmField()->SetString("abc");
    form.ConfirmPassword();
    EXPECT_FALSE(form.GetNotMatchLabel()->isVisibleTo(&form));
    form.GetNewField()->SetString("");
    form.OnNewPassword();
    EXPECT_TRUE(form.GetNotMatchLabel()->isVisibleTo(&form));
    EXPECT_EQ(form.GetConfirmField()->GetString(), "");
    EXPECT_EQ(form.result(), 0);
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_admin, "field day"));

    // The same password again is stored the same way.
    form.GetNewField()->SetString("field day");
    form.GetConfirmField()->SetString("field day");
    form.ConfirmPassword();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(CPreferences::CheckPassword(g_pPreferences->m_admin, "field day"));
}

TEST_F(AdminPasswordTest, RepeatedWrongPasswordsMakeEachFurtherCheckWaitLonger)
{
    CPasswordAttempts& attempts = CPasswordAttempts::Instance();
    for (int i = 0; i < CPasswordAttempts::kFreeFailures - 1; ++i) {
        EXPECT_FALSE(attempts.Check(g_pPreferences->m_admin, "nope"));
        EXPECT_EQ(attempts.WaitMs(), 0);
    }
    EXPECT_FALSE(attempts.Check(g_pPreferences->m_admin, "nope"));
    EXPECT_EQ(attempts.WaitMs(), CPasswordAttempts::kFirstDelayMs);
    // While the wait runs even the right password is not taken.
    EXPECT_FALSE(attempts.Check(g_pPreferences->m_admin, "field day"));
    EXPECT_EQ(attempts.Failures(), CPasswordAttempts::kFreeFailures);
    {
        WrongPwdDialog form;
        EXPECT_TRUE(form.GetWaitLabel()->isVisibleTo(&form));
        EXPECT_TRUE(form.GetWaitLabel()->text().contains("2 s")) << form.GetWaitLabel()->text().toStdString();
    }
    m_nowMs += CPasswordAttempts::kFirstDelayMs;
    EXPECT_FALSE(attempts.Check(g_pPreferences->m_master, "nope"));
    EXPECT_EQ(attempts.WaitMs(), 2 * CPasswordAttempts::kFirstDelayMs);
    m_nowMs += 2 * CPasswordAttempts::kFirstDelayMs;
    EXPECT_FALSE(attempts.Check(g_pPreferences->m_admin, "nope"));
    EXPECT_EQ(attempts.WaitMs(), 4 * CPasswordAttempts::kFirstDelayMs);
    for (int i = 0; i < 30; ++i) {
        m_nowMs += attempts.WaitMs();
        attempts.Check(g_pPreferences->m_admin, "nope");
    }
    EXPECT_EQ(attempts.WaitMs(), CPasswordAttempts::kLongestDelayMs);
    m_nowMs += attempts.WaitMs();
    EXPECT_TRUE(attempts.Check(g_pPreferences->m_admin, "field day"));
    EXPECT_EQ(attempts.Failures(), 0);
    EXPECT_EQ(attempts.WaitMs(), 0);
    {
        WrongPwdDialog form;
        EXPECT_FALSE(form.GetWaitLabel()->isVisibleTo(&form));
    }
}

// A display that never had an administration password: whatever is typed,
// the form that follows says that none is set, not that the typing was wrong.
TEST_F(AdminPasswordTest, WithoutAnAdministrationPasswordTheFormSaysNoneIsSet)
{
    g_pPreferences->m_admin.Set(std::string());
    ModalWatchdog watchdog;
    QString message;
    QString title;
    WhenModal(
        [&](QWidget* modal) {
            WhenModal(
                [&](QWidget* wrong) {
                    message = wrong->findChild<QLabel*>("textLabel2")->text();
                    if (auto* form = qobject_cast<CBaseDialog*>(wrong); form && form->GetTitleLabel())
                        title = form->GetTitleLabel()->text();
                    Press(wrong, "pushButtonCancel");
                },
                "WrongPwdDialog");
            Type(modal, "7318");
        },
        "Keyboard");
    EXPECT_FALSE(CPelvanApplication::Instance()->RequestAdminMode("Enter Administration Password", false));
    EXPECT_EQ(message.toStdString(), "No administration password is set");
    EXPECT_EQ(title.toStdString(), "No administration password is set");
    EXPECT_FALSE(CPelvanApplication::Instance()->IsAdminMode());
}

TEST_F(AdminPasswordTest, NoPasswordInstalledMatchesNothing)
{
    g_pPreferences->m_master.Set(std::string());
    EXPECT_FALSE(CPasswordAttempts::Instance().Check(g_pPreferences->m_master, ""));
    EXPECT_FALSE(CPasswordAttempts::Instance().Check(g_pPreferences->m_master, "Harnoke"));
}

} // namespace
