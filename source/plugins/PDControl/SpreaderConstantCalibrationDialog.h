#ifndef PLUGINS_PDCONTROL_SPREADERCONSTANTCALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_SPREADERCONSTANTCALIBRATIONDIALOG_H

// The catch test of a granular channel's meter: the working-set master turns
// the meter a set number of revolutions at a set shaft speed while the
// operator catches the product; the weighed catch goes to the master, which
// works out the new spreader constant (meter pulses per litre) from its
// pulse count, the mass and the density and reports it; Save stores it in
// the channel's material and sends it back. The form does no arithmetic of
// its own beyond unit scaling.
//
// However the form is left (OK, Escape, or its destruction) every channel's
// calibration is stopped on the master, the calibration reports end, and a
// channel the form switched on is switched off again.

#include "plugins/PDControl/BaseCalibrationDialog.h"

class CKelto;
class CNumberEdit;
class QLabel;
class QPushButton;
class QStackedWidget;

class CSpreaderConstantCalibrationDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    static constexpr int kScreenMode = 4;

    explicit CSpreaderConstantCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr,
                                                bool modal = false);
    ~CSpreaderConstantCalibrationDialog() override;

    bool HandleEvent(QEvent* event) override;
    void SetChannel(int channel) override;
    void StartCalibration() override;
    void StopCalibration() override;
    void CompleteCalibration() override;
    void FailCalibration() override;
    void CancelCalibration() override;
    void ShowStatus(const QString& text) override;

    bool IsTesting() const { return m_calRunning; }
    double NewSpreaderConstant() const { return m_newSpreaderConstant; }
    // A constant in pulses per litre as the form shows it: unchanged in
    // metric units, in pulses per cubic foot otherwise.
    static QString FormatConstant(double pulsesPerLitre);

public slots:
    void onStartClick();
    void onRestartClick();
    void onStopClick();
    void onOKClick();
    void onContinueClick();
    void onSaveClick();
    void onMasterButtonToggled(bool on);
    void onDiscFillClick();
    void onAmountEdited();
    void languageChange();
    void reject() override;

private:
    void init();
    void UpdateMasterButton();
    void SetInstructions(const QString& text);
    // Switches the channel off again when the form switched it on.
    void RestoreChannel();
    // Every way out: reports off, every calibration stopped, channel back.
    void Leave();

    CKelto* m_pKelto = nullptr;
    bool m_calRunning = false;
    bool m_switchedChannelOn = false;
    bool m_left = false;
    double m_newSpreaderConstant = 0.0;

    QLabel* m_pIcon = nullptr;
    QLabel* m_pDescription = nullptr;
    QLabel* m_pOldCaption = nullptr;
    QLabel* m_pOld = nullptr;
    QLabel* m_pPulsesCaption = nullptr;
    QLabel* m_pPulses = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    QPushButton* m_pRestart = nullptr;
    QPushButton* m_pMaster = nullptr;
    QLabel* m_pCaution = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QWidget* m_pSettingsPage = nullptr;
    QWidget* m_pAmountPage = nullptr;
    QWidget* m_pSavePage = nullptr;
    QLabel* m_pDensityCaption = nullptr;
    CNumberEdit* m_pDensity = nullptr;
    QLabel* m_pRpmCaption = nullptr;
    CNumberEdit* m_pRpm = nullptr;
    QLabel* m_pRevsCaption = nullptr;
    CNumberEdit* m_pRevs = nullptr;
    QLabel* m_pAmountCaption = nullptr;
    CNumberEdit* m_pAmount = nullptr;
    QPushButton* m_pContinue = nullptr;
    QLabel* m_pNewCaption = nullptr;
    QLabel* m_pNew = nullptr;
    QPushButton* m_pSave = nullptr;
    QLabel* m_pInstructions = nullptr;
    QPushButton* m_pDiscFill = nullptr;
    QPushButton* m_pOk = nullptr;
};

#endif
