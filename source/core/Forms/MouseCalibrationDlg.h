#ifndef CORE_FORMS_MOUSECALIBRATIONDLG_H
#define CORE_FORMS_MOUSECALIBRATIONDLG_H

// The full-screen touch calibration page, run modally by the System
// plugin's Calibrate. It switches the touch handler to raw values, shows
// nine cross-hairs one after the other, fits the affine map from the raw
// presses to the screen from five of them, checks it against the other
// four, and on a pass writes "/etc/pointercal" (and the marker
// "/var/config/save" when missing). The handler is left with the file's
// calibration however the form ends.

#include "core/GUI/BaseDialog.h"

#include <QPoint>

class QFrame;
class QLabel;
class QPushButton;

struct SCalibrationCoefficients
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    float e = 0.0f;
    float f = 0.0f;
};

// The exact affine map through three raw points onto three screen points
// (Cramer's rule in single precision). False, and out untouched, when the
// raw points are collinear.
bool ComputeCalibrationCoefficients(int X0, int Y0, int X1, int Y1, int X2, int Y2, int x0, int y0, int x1, int y1,
                                    int x2, int y2, SCalibrationCoefficients& out);

class CMouseCalibrationDlg : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kTargets = 9;
    // The first five targets feed the fit, the rest only the check.
    static constexpr int kFitTargets = 5;
    static constexpr double kMinSampleDistance = 50.0;
    static constexpr double kMaxMeanSeparation = 15.0;
    static constexpr int kDivisor = 2103210;
    static constexpr int kArm = 15;

    explicit CMouseCalibrationDlg(QWidget* parent = nullptr, const char* name = nullptr);
    ~CMouseCalibrationDlg() override;

    static QPoint Target(int index);
    int SampleCount() const { return m_count; }
    const SCalibrationCoefficients& Coefficients() const { return m_average; }
    double MeanSeparation() const { return m_meanSeparation; }
    // The text of the calibration file for these coefficients.
    static QByteArray PointercalText(const SCalibrationCoefficients& coefficients);

    // One press in the controller's raw units.
    void TakeSample(QPoint raw);

public slots:
    virtual void onOkay();
    virtual void onCancel();
    virtual void languageChange();

protected:
    // The fit, the check, the file and the result message.
    virtual void CalculateCalibration();
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // False when the file could not be written (the old one then stays).
    bool WriteCalibration();

    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    QFrame* m_pFrame;
    QLabel* m_pHeading;
    QLabel* m_pInstructions;
    QLabel* m_pWarning;
    QPoint m_raw[kTargets];
    int m_count = 0;
    SCalibrationCoefficients m_average;
    double m_meanSeparation = 0.0;
};

#endif
