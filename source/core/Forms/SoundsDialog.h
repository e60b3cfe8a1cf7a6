#ifndef CORE_FORMS_SOUNDSDIALOG_H
#define CORE_FORMS_SOUNDSDIALOG_H

// Where the alarm and warning sounds go (the display's speaker, the steering
// controller's Sonalert, or nowhere), whether track logging beeps and whether
// touches click. Choosing an entry plays a sample at once; the Sonalert
// choices are stored at once too (Cancel puts back the values of the
// opening), the speaker choices on OK.

#include "core/GUI/BaseDialog.h"

class QComboBox;
class QLabel;
class QPushButton;

class SoundsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // The entries of the boxes, in their order.
    enum EChoice { eOff = 0, eKvdSound = 1, eSxSonalert = 2 };
    // The operation events (type 11) that sound the steering controller's
    // Sonalert alarm and warning.
    static constexpr int kSonalertAlarmEvent = 42;
    static constexpr int kSonalertWarningEvent = 43;

    explicit SoundsDialog(QWidget* parent = nullptr, const char* name = "SoundsDialog");

    QComboBox* GetAlarmBox() const { return m_pAlarm; }
    QComboBox* GetWarningBox() const { return m_pWarning; }
    QComboBox* GetTrackLoggingBox() const { return m_pTrackLogging; }
    QComboBox* GetTouchScreenBox() const { return m_pTouchScreen; }


public slots:
    void pushButtonOK_clicked();
    void pushButtonCancel_clicked();
    void onSelectAlarmChanged(int index);
    void onSelectWarningChanged(int index);
    void onSelectTrackLoggingChanged(int index);
    void languageChange();

private:
    bool m_openedAlarmSonAlert = true;
    bool m_openedWarningSonAlert = true;
    bool m_openedTouchScreenSound = true;
    QLabel* m_pAlarmLabel;
    QComboBox* m_pAlarm;
    QLabel* m_pWarningLabel;
    QComboBox* m_pWarning;
    QLabel* m_pTrackLoggingLabel;
    QComboBox* m_pTrackLogging;
    QLabel* m_pTouchScreenLabel;
    QComboBox* m_pTouchScreen;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

#endif
