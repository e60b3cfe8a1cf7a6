#ifndef PLUGINS_PDCONTROL_LIQUIDPRESSURESENSORSCALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_LIQUIDPRESSURESENSORSCALIBRATIONDIALOG_H

// The working-set master's four liquid pressure sensors: each one's live
// pressure once a second ("Disabled" when not installed, "Inactive" when not
// reporting), its zeroing, and, on request, its zero-point calibration value
// to edit.

#include "plugins/PDControl/BaseCalibrationDialog.h"

#include <array>

class CKelto;
class CNumberEdit;
class QLabel;
class QPushButton;
class QTimer;

class CLiquidPressureSensorsCalibrationDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    static constexpr int kSensors = 4;
    static constexpr int kRefreshMs = 1000;
    static constexpr int kNotInstalled = 253;

    explicit CLiquidPressureSensorsCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr,
                                                     bool modal = true);
    ~CLiquidPressureSensorsCalibrationDialog() override;

    void ShowStatus(const QString& text) override { (void)text; }

    void Refresh();
    void RequestCalibrations();
    void ZeroSensor(int sensor);
    void SendCalibration(int sensor);

public slots:
    void onTimerUpdate();
    void onOKClick();
    void onParametersClick();
    void languageChange();

private:
    void ShowCalibration(int sensor, bool show);

    CKelto* m_pKelto = nullptr;
    bool m_parametersShown = false;
    QTimer* m_pTimer = nullptr;
    std::array<QLabel*, kSensors> m_captions{};
    std::array<QLabel*, kSensors> m_pressures{};
    std::array<QPushButton*, kSensors> m_zeroButtons{};
    std::array<QLabel*, kSensors> m_calibrationCaptions{};
    std::array<CNumberEdit*, kSensors> m_calibrationFields{};
    QLabel* m_pInstructions = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pParameters = nullptr;
};

#endif
