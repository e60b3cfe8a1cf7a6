/*
 * Limits password guessing and leads the user from a wrong password to a new one.
 * CPasswordAttempts is a single shared counter, so its waits outlast the form that caused them.
 * WrongPwdDialog ends with a result code for its caller, or takes the master password through the
 * counter and then opens NewAdminPwdDialog. That second form stores the new administration
 * password once both entries agree, and its Accepted result closes the first form too.
 */
#include "core/Forms/WrongPwdDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------
// CPasswordAttempts

CPasswordAttempts& CPasswordAttempts::Instance()
{
    static CPasswordAttempts attempts;
    return attempts;
}

void CPasswordAttempts::SetClock(std::function<qint64()> clock)
{
    // An empty function brings back the built-in timer. m_blockedUntil is a time on whichever
    // clock is in use, so a pending wait is measured against the new one.
    m_clock = std::move(clock);
}

void CPasswordAttempts::Reset()
{
    m_failures = 0;
    m_blockedUntil = 0;
}

qint64 CPasswordAttempts::Now() const
{
    if (m_clock)
        return m_clock();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Never 0, so a wait set at the first call is seen.
    return timer.elapsed() + 1;
}

qint64 CPasswordAttempts::WaitMs() const
{
    // With m_blockedUntil at 5000 and the clock at 3200 the result is 1800. Once the time has
    // passed, or after Reset, the difference is negative and becomes 0.
    return std::max<qint64>(0, m_blockedUntil - Now());
}

// During a wait even the right password is refused, and the try is neither compared nor counted. A
// match clears the count and the wait. The count does not fall when a wait runs out, so the next
// wrong entry brings a longer one, up to the limit.
bool CPasswordAttempts::Check(CPreferencesEntry<std::string>& entry, const QString& typed)
{
    if (WaitMs() > 0)
        return false;
    if (CPreferences::CheckPassword(entry, typed)) {
        Reset();
        return true;
    }
    ++m_failures;
    if (m_failures >= kFreeFailures) {
        // The failure that reaches kFreeFailures shifts by 0 and waits kFirstDelayMs; the next
        // doubles that, and the one after makes it four times as long. Capping the shift at 20
        // keeps it in range however many failures follow, and kLongestDelayMs then bounds the
        // result.
        const int doublings = std::min(m_failures - kFreeFailures, 20);
        const qint64 delay = std::min(kLongestDelayMs, kFirstDelayMs << doublings);
        m_blockedUntil = Now() + delay;
        CProgramLog::Log(eLogWarning, "%d wrong passwords in a row: the next check waits %lld s", m_failures,
                         static_cast<long long>(delay / 1000));
    }
    return false;
}

// ---------------------------------------------------------------------------
// WrongPwdDialog

WrongPwdDialog::WrongPwdDialog(QWidget* parent) : CBaseDialog(parent, "WrongPwdDialog", true)
{
    m_pMessage = FormWidgets::Label(this, QString(), "textLabel2", QRect(30, 75, 570, 60));
    QFont big = kFontHelvetica16;
    big.setPixelSize(22);
    m_pMessage->setFont(big);
    m_pMessage->setAlignment(Qt::AlignCenter);
    m_pWait = FormWidgets::Label(this, QString(), "textLabelWait", QRect(30, 135, 570, 30));
    m_pWait->setAlignment(Qt::AlignCenter);
    m_pAdmin = FormWidgets::Button(this, QString(), "pushButtonEnterAdminPwd", QRect(85, 170, 440, 75));
    m_pMaster = FormWidgets::Button(this, QString(), "pushButtonEnterMasterPwd", QRect(85, 285, 440, 75));
    m_pCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 128, 48));
    m_pCancel->setFixedSize(128, 48);
    // Has to follow the creation of the widgets it writes to, and precede SetTitle, which takes
    // the window title set there.
    languageChange();
    SetTitle(windowTitle());
    ShowWait();
    connect(m_pCancel, &QPushButton::clicked, this, &WrongPwdDialog::pushButtonCancel_clicked);
    connect(m_pAdmin, &QPushButton::clicked, this, &WrongPwdDialog::pushButtonEnterAdminPwd_clicked);
    connect(m_pMaster, &QPushButton::clicked, this, &WrongPwdDialog::pushButtonEnterMasterPwd_clicked);
}

void WrongPwdDialog::languageChange()
{
    // Without a stored administration password nothing typed can match: the
    // form says so rather than blaming the typing.
    const bool none = g_pPreferences && g_pPreferences->m_admin.Get().empty();
    const QString message = none ? tr("No administration password is set") : tr("Password Incorrect");
    setWindowTitle(message);
    m_pMessage->setText(message);
    m_pAdmin->setText(tr("Enter Administration Password"));
    m_pMaster->setText(tr("Enter Master Password"));
    m_pCancel->setText(tr("Cancel"));
}

// Shows the wait as it stands at the moment of the call. Seconds are rounded up, so 1800 ms reads
// as 2 s and 1 ms as 1 s, and a remaining wait is never shown as 0.
void WrongPwdDialog::ShowWait()
{
    const qint64 wait = CPasswordAttempts::Instance().WaitMs();
    m_pWait->setText(wait > 0 ? tr("Too many wrong passwords: wait %1 s before the next try.")
                                    .arg((wait + 999) / 1000)
                              : QString());
    m_pWait->setVisible(wait > 0);
}

void WrongPwdDialog::pushButtonCancel_clicked()
{
    done(eCancelled);
}

void WrongPwdDialog::pushButtonEnterAdminPwd_clicked()
{
    // This form does not ask for the administration password itself; the result code leaves that
    // to the caller.
    done(eTryAgain);
}

void WrongPwdDialog::pushButtonEnterMasterPwd_clicked()
{
    Keyboard keyboard(nullptr);
    keyboard.SetPasswordMode(true);
    keyboard.SetText(QString());
    keyboard.SetTitle(tr("Enter Master Password"));
    const bool typed = keyboard.exec() == QDialog::Accepted;
    // The order of the tests matters: a cancelled keyboard or absent preferences stop before
    // Check, so neither counts as a wrong password.
    const bool master = typed && g_pPreferences &&
                        CPasswordAttempts::Instance().Check(g_pPreferences->m_master, keyboard.GetText());
    // The typed password is wiped from the keyboard as soon as it has been checked.
    keyboard.SetText(QString());
    // Comes before the early return because the failure just counted may have started a wait. The
    // form stays open after a wrong entry.
    ShowWait();
    if (!master)
        return;
    CProgramLog::Log(eLogDetail, "!!! Entered MASTER password");
    NewAdminPwdDialog form(nullptr);
    // If the new password form is cancelled, this one stays open and nothing has changed.
    if (form.exec() == NewAdminPwdDialog::Accepted)
        done(eNewPasswordStored);
}

// ---------------------------------------------------------------------------
// NewAdminPwdDialog

NewAdminPwdDialog::NewAdminPwdDialog(QWidget* parent) : CBaseDialog(parent, "NewAdminPwdDialog", true)
{
    m_pNewLabel = FormWidgets::Label(this, QString(), "textLabel3", QRect(40, 160, 190, 26));
    m_pNewLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* newPlace = new QLineEdit(this);
    newPlace->setObjectName("lineEditAdminPwd");
    newPlace->setGeometry(240, 150, 320, 40);
    newPlace->setEchoMode(QLineEdit::Password);
    m_pConfirmLabel = FormWidgets::Label(this, QString(), "textLabel3_2", QRect(20, 250, 210, 26));
    m_pConfirmLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* confirmPlace = new QLineEdit(this);
    confirmPlace->setObjectName("lineEditAdminPwdConfirm");
    confirmPlace->setGeometry(240, 240, 320, 40);
    confirmPlace->setEchoMode(QLineEdit::Password);
    m_pNotMatch = FormWidgets::Label(this, QString(), "textLabelNotMatch", QRect(80, 300, 400, 31));
    m_pCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 128, 48));
    // Touches only the labels and the button, so it can run before the two CLineEditX fields
    // exist.
    languageChange();
    SetTitle(windowTitle());

    m_pNew = new CLineEditX(this, QT_TR_NOOP("New Password"));
    m_pNew->setObjectName("newPasswordField");
    m_pNew->Attach(newPlace, ePassword, 0, 0);
    m_pConfirm = new CLineEditX(this, QT_TR_NOOP("Confirm Password"));
    m_pConfirm->setObjectName("confirmPasswordField");
    m_pConfirm->Attach(confirmPlace, ePassword, 0, 0);
    // Empty has to be a permitted value, as MatchCheck blanks both fields.
    for (CLineEditX* field : {m_pNew, m_pConfirm})
        field->SetAllowEmpty(true);
    connect(m_pNew, &CLineEditX::ValueChanged, this, &NewAdminPwdDialog::OnNewPassword);
    connect(m_pConfirm, &CLineEditX::ValueChanged, this, &NewAdminPwdDialog::ConfirmPassword);
    connect(m_pCancel, &QPushButton::clicked, this, &NewAdminPwdDialog::pushButtonCancel_clicked);
    m_pNotMatch->hide();
    m_pNew->setFocus();
}

void NewAdminPwdDialog::languageChange()
{
    setWindowTitle(tr("Change Administration Password"));
    m_pNewLabel->setText(tr("New Password"));
    m_pConfirmLabel->setText(tr("Confirm Password"));
    m_pNotMatch->setText(tr("Passwords do not match"));
    m_pCancel->setText(tr("Cancel"));
}

// Together with ConfirmPassword this lets the fields be filled in either order: the comparison
// waits until the other one has text. Going back to change the first entry while the second is
// filled compares again.
void NewAdminPwdDialog::OnNewPassword()
{
    if (!m_pConfirm->GetString().isEmpty())
        MatchCheck();
}

void NewAdminPwdDialog::ConfirmPassword()
{
    if (!m_pNew->GetString().isEmpty())
        MatchCheck();
}

void NewAdminPwdDialog::MatchCheck()
{
    const QString entered = m_pNew->GetString();
    // Two empty fields are equal but do not count as a match, so an empty password cannot be
    // stored from here.
    if (!entered.isEmpty() && entered == m_pConfirm->GetString()) {
        CProgramLog::Log(eLogDetail, "!!! New Admin mode password entered!");
        if (g_pPreferences && CPreferences::SetPassword(g_pPreferences->m_admin, entered)) {
            m_pNew->SetString(QString());
            m_pConfirm->SetString(QString());
            done(Accepted);
            // done() does not leave the function; without the return the mismatch message below
            // would be shown as well.
            return;
        }
        CProgramLog::Log(eLogError, "The new administration password could not be stored");
    }
    m_pNotMatch->show();
    // Both fields are cleared, so the password must be entered twice again.
    m_pNew->SetString(QString());
    m_pConfirm->SetString(QString());
}

void NewAdminPwdDialog::pushButtonCancel_clicked()
{
    done(Rejected);
}
