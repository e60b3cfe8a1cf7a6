#ifndef CORE_FORMS_WRONGPWDDIALOG_H
#define CORE_FORMS_WRONGPWDDIALOG_H

// The forms behind a wrong administration password.
//
// WrongPwdDialog: exec() gives 4 when the operator wants to type the
// administration password again, 0 when the attempt is given up, and 1 when
// the master password was given and a new administration password stored
// (the caller then enters administration mode).
//
// NewAdminPwdDialog: two password fields; equal entries store the new
// administration password (hashed) and close the form with 1 at once,
// differing ones show "Passwords do not match" and empty both.
//
// Every password check goes through CPasswordAttempts: after a few wrong
// passwords in a row each further check waits for a delay that doubles with
// every failure, so passwords cannot be tried at speed.

#include "core/GUI/BaseDialog.h"

#include <QtGlobal>

#include <functional>
#include <string>

class CLineEditX;
class QLabel;
class QPushButton;
class QString;
template <typename T> class CPreferencesEntry;

class CPasswordAttempts
{
public:
    // Failures that cost nothing; the next one starts the delay.
    static constexpr int kFreeFailures = 3;
    static constexpr qint64 kFirstDelayMs = 2000;
    static constexpr qint64 kLongestDelayMs = 5 * 60 * 1000;

    // The attempts of the display (both passwords count together).
    static CPasswordAttempts& Instance();

    // Milliseconds of a monotonic clock; tests give their own.
    void SetClock(std::function<qint64()> clock);
    void Reset();

    // How long a check must still wait (0: a check may run now).
    qint64 WaitMs() const;
    // Checks the typed text against the password entry. While a wait runs the
    // text is not checked and the answer is false. A failure lengthens the
    // next wait; a match clears the count.
    bool Check(CPreferencesEntry<std::string>& entry, const QString& typed);
    int Failures() const { return m_failures; }

private:
    qint64 Now() const;

    std::function<qint64()> m_clock;
    int m_failures = 0;
    qint64 m_blockedUntil = 0;
};

class WrongPwdDialog : public CBaseDialog
{
    Q_OBJECT

public:
    enum { eCancelled = 0, eNewPasswordStored = 1, eTryAgain = 4 };

    explicit WrongPwdDialog(QWidget* parent = nullptr);

    QLabel* GetMessageLabel() const { return m_pMessage; }
    QLabel* GetWaitLabel() const { return m_pWait; }

public slots:
    void pushButtonCancel_clicked();
    void pushButtonEnterAdminPwd_clicked();
    void pushButtonEnterMasterPwd_clicked();
    void languageChange();

private:
    void ShowWait();

    QLabel* m_pMessage;
    QLabel* m_pWait;
    QPushButton* m_pAdmin;
    QPushButton* m_pMaster;
    QPushButton* m_pCancel;
};

class NewAdminPwdDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit NewAdminPwdDialog(QWidget* parent = nullptr);

    CLineEditX* GetNewField() const { return m_pNew; }
    CLineEditX* GetConfirmField() const { return m_pConfirm; }
    QLabel* GetNotMatchLabel() const { return m_pNotMatch; }

public slots:
    void pushButtonCancel_clicked();
    void OnNewPassword();
    void ConfirmPassword();
    void languageChange();

private:
    void MatchCheck();

    QLabel* m_pNewLabel;
    QLabel* m_pConfirmLabel;
    QLabel* m_pNotMatch;
    CLineEditX* m_pNew;
    CLineEditX* m_pConfirm;
    QPushButton* m_pCancel;
};

#endif
