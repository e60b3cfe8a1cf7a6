#ifndef CORE_RECEIVER_TIMESETUPDIALOG_H
#define CORE_RECEIVER_TIMESETUPDIALOG_H

// The display's local time: the clock runs in UTC and the local time is UTC
// less the stored hour offset (Display.TimeZone, -13..13, hours west of UTC).
// "+" and "-" move the offset an hour at a time, applied and stored at once;
// "Sync to GPS" sets the system clock (through the platform clock layer) to
// the date, hour and minute the receiver last reported.
//
// While a form is open the receivers and the steering link raise no data
// time-out alarm (the clock may jump): IsActive() is read on their threads.

#include "core/GUI/BaseDialog.h"

#include <QDateTime>

class QLabel;
class QPushButton;

class TimeSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kLargestOffset = 13;
    // How long "Synchronizing..." stays before the new time shows.
    static constexpr int kSyncNoticeMs = 1000;

    explicit TimeSetupDialog(QWidget* parent = nullptr, const char* name = "TimeSetupDialog");
    ~TimeSetupDialog() override;

    // Whether a form is open (any thread).
    static bool IsActive();
    static void SetActive(bool active);
    // The receiver's last UTC date and time (invalid until one came).
    static QDateTime GetGPSTime();

    // The local time as the form shows it, at the platform clock.
    static QString LocalTimeText();

    QLabel* GetLocalTimeLabel() const { return m_pCurrent; }
    QPushButton* GetDecrementButton() const { return m_pDecrement; }
    QPushButton* GetIncrementButton() const { return m_pIncrement; }
    QPushButton* GetSyncButton() const { return m_pSync; }

public slots:
    void onTimeIncrementClick();
    void onTimeDecrementClick();
    void onSyncToGPSClick();
    void onOkClick();
    void languageChange();

private:
    void ApplyOffset(int offset);
    void ShowLocalTime();

    int m_offset = 0;
    QLabel* m_pLocalTimeLabel;
    QLabel* m_pCurrent;
    QPushButton* m_pDecrement;
    QPushButton* m_pIncrement;
    QPushButton* m_pSync;
    QPushButton* m_pOk;
};

#endif
