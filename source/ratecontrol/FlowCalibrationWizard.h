/*
 * Declares three dialogs that pass a flow figure from one step to the next. The setup dialog hands
 * out its three edit fields. The test dialog holds a CVRNalve, a timer and a queue of flow
 * samples, and gives out an averaged and a calculated flow. The result dialog takes an averaged
 * flow through SetAveragedFlow and holds the field for the measured value. The dialogs do not
 * refer to each other here, so their caller must carry the values across.
 */
#ifndef RATECONTROL_FLOWCALIBRATIONWIZARD_H
#define RATECONTROL_FLOWCALIBRATIONWIZARD_H

// The three steps of the boom flowmeter check: the test's rate, speed and
// nozzle count; the test itself (the boom sprays at that rate and speed
// with every section open while the controller's flow is averaged); and the
// flow per nozzle the operator measured.

#include "core/GUI/BaseDialog.h"

#include <deque>

// Forward declarations are enough because only pointers are held here; code that calls through the
// returned pointers needs the full headers.
class CLineEditX;
class CVRNalve;
class QLabel;
class QPushButton;
class QTimer;

class CFlowCalibrationSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CFlowCalibrationSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);

    CLineEditX* GetRateField() const { return m_rate; }
    CLineEditX* GetSpeedField() const { return m_speed; }
    CLineEditX* GetNozzleField() const { return m_nozzles; }

public slots:
    void onCancel();
    void buttonNext_clicked();
    void languageChange();

private:
    CLineEditX* m_rate = nullptr;
    CLineEditX* m_speed = nullptr;
    CLineEditX* m_nozzles = nullptr;
    // These label and button pointers have no default, unlike the fields above, so they must be
    // assigned before anything reads them.
    QLabel* m_labels[3];
    QPushButton* buttonCancel;
    QPushButton* buttonNext;
};

class CFlowCalibrationTestDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 10;
    static constexpr int kWindow = 20;
    static constexpr int kDisplayEvery = 10;

    explicit CFlowCalibrationTestDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CFlowCalibrationTestDialog() override;

    void setVRController(CVRNalve* nalve);
    // Returns m_average, not the separate field m_averagedFlow.
    double GetAveragedFlow() const { return m_average; }
    double GetCalculatedFlow() const { return m_calculatedFlow; }
    double AddFlowSample(double sample);
    void ResetAverage(int window);
    void UpdateDisplay();
    void StopTest();
    bool IsFlowing() const { return m_flowing; }
    QTimer* GetTimer() const { return m_timer; }

    // L/min from m/s, L/ha and metres of boom.
    static double CalculatedFlow(double metresPerSecond, double litresPerHectare, double widthMetres);

public slots:
    void TimerTick();
    void buttonStartFlow_clicked();
    void buttonCancel_clicked();
    void buttonNext_clicked();
    void languageChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Stays null until a controller is handed over, so a use before that must allow for null.
    CVRNalve* m_nalve = nullptr;
    QTimer* m_timer = nullptr;
    bool m_flowing = false;
    int m_ticks = 0;
    // For the units of CalculatedFlow: 2 m/s over 12 m covers 1440 m2, or 0.144 ha, in a minute,
    // which at 100 L/ha makes 14.4 L/min.
    double m_calculatedFlow = 0.0;
    double m_averagedFlow = 0.0;
    std::deque<double> m_samples;
    // Starts at zero, not at kWindow, so the window has to be set before an average over it has a
    // meaning.
    int m_window = 0;
    double m_average = 0.0;

    QLabel* textLabelAdvice;
    QLabel* textLabelSetRate1;
    QPushButton* buttonStartFlow;
    QLabel* currentRateLabel;
    QLabel* currentRate;
    QLabel* textLabelAveragedFlow;
    QLabel* textextLabelAveragedFlowValue;
    QLabel* textLabelCalculatedFlow;
    QLabel* textLabelCalculatedFlowValue;
    QLabel* textLabel_Status;
    QPushButton* buttonCancel;
    QPushButton* buttonNext;
};

class CFlowCalibrationResultDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CFlowCalibrationResultDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void SetAveragedFlow(double litresPerMinute);
    double GetMeasuredTotalFlow() const;
    void UpdateDifference();
    CLineEditX* GetMeasuredField() const { return m_measured; }

public slots:
    void buttonOK_clicked();
    void buttonCancel_clicked();
    void MeasuredFlowChanged();
    void languageChange();

private:
    double m_calculatedPerNozzle = 0.0;
    CLineEditX* m_measured = nullptr;
    QLabel* textLabelMeasuredFlow;
    QLabel* textLabelAveragedFlow;
    QLabel* textLabelCalculatedFlowValue;
    QLabel* textLabelDifference;
    QLabel* textLabeDifferenceValue;
    QPushButton* buttonCancel;
    QPushButton* buttonOK;
};

#endif
