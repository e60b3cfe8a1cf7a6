#ifndef PLUGINS_PDCONTROL_GROUNDSPEEDCALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_GROUNDSPEEDCALIBRATIONDIALOG_H

// The ground speed sensor calibration: the operator drives a measured
// distance (100 m, or 400 ft in imperial units) while the working-set master
// counts the sensor's pulses and the display measures the distance by GPS;
// the count becomes the sensor's constant in pulses per 100 m. The run ends
// at the distance, or fails on too many, too few or no pulses, on a vehicle
// that stopped, and on GPS that is poor or silent for over a second (a timer
// watches the fixes' age, so a silent receiver ends the run by itself).
//
// However the form ends the master stops counting and the speed source it
// locked is unlocked.

#include "plugins/PDControl/BaseCalibrationDialog.h"

#include "libs/fpl/base/Position.h"

class CKelto;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

class CGroundSpeedCalibrationDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    static constexpr qint64 kFixAgeLimitMs = 1000;
    static constexpr int kGoodQuality = 3;
    static constexpr int kMaxConstant = 25000;
    static constexpr int kMinConstant = 100;
    static constexpr double kNoPulsesDistance = 10.0;
    static constexpr double kMovingSpeed = 1.0;

    explicit CGroundSpeedCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr,
                                           bool modal = true);
    ~CGroundSpeedCalibrationDialog() override;

    bool HandleEvent(QEvent* event) override;
    void OnPosition(const SGPSData& fix) override;
    void StartCalibration() override;
    void StopCalibration() override;
    void ShowStatus(const QString& text) override;

    // 1 primary, 2 secondary.
    void SetSensor(int sensor);
    void ShowSensorFailure(const QString& reason);
    void ShowNotMovingFailure();
    void ShowNoGPSFailure();
    void UpdatePulseCount(int pulses);
    void UpdateGPSQuality(int level);

    bool IsCalibrating() const { return m_running; }
    int NewConstant() const { return m_newConstant; }
    double TargetDistance() const { return m_targetDistance; }
    double DistanceTravelled() const { return m_distanceTravelled; }

public slots:
    void onStartClick();
    void onCancelClick();
    void onOKClick();
    void onSaveClick();
    void languageChange();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowFailure(const QStringList& lines);
    void CheckFixAge();
    // Stops the count and unlocks the source (once).
    void Release();

    CKelto* m_pKelto = nullptr;
    int m_sensor = 0;
    qint64 m_lastGPSMs = 0;
    int m_gpsQuality = 0;
    double m_targetDistance = 100.0;
    CPosition m_lastPosition;
    bool m_running = false;
    bool m_released = false;
    double m_distanceTravelled = 0.0;
    int m_newConstant = 0;
    QString m_instructions;
    QTimer* m_pFixWatch = nullptr;

    QLabel* m_pInstructions = nullptr;
    QLabel* m_pIcon = nullptr;
    QLabel* m_pDescription = nullptr;
    QLabel* m_pOldCaption = nullptr;
    QLabel* m_pOld = nullptr;
    QLabel* m_pPulsesCaption = nullptr;
    QLabel* m_pPulses = nullptr;
    QLabel* m_pToGoCaption = nullptr;
    QLabel* m_pToGo = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QWidget* m_pSavePage = nullptr;
    QWidget* m_pBlankPage = nullptr;
    QPushButton* m_pSave = nullptr;
    QLabel* m_pNewCaption = nullptr;
    QLabel* m_pNew = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pOk = nullptr;
};

#endif
