#ifndef CORE_GUI_VEHICLEFORMS_H
#define CORE_GUI_VEHICLEFORMS_H

// The steering controller's vehicle forms that the vehicle setup page opens:
// the vehicle settings and the TAP parameter form; the profile choice is
// CEditVehicleDialog. Each is built without parent and run modally.

#include "core/GUI/BaseDialog.h"
#include "core/GUI/EditVehicleDialog.h"
#include "core/GUI/SteeringDialog.h"
#include "core/Bus/SteerlineMessages.h"

#include <QStringList>

class CLineEditX;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

// The steering settings of the display (nudge/trim increment, end-of-row
// warning, operator alert time-out, smoothing turn radius, coverage logging
// on engage, two-stage engage), stored as preferences on OK, and the
// controller's sensor choice (wheel speed, gear lever, DiviDozor), which
// travels as its platform configuration record. The form asks for the
// record when it is made and writes it back on OK only once one came:
// without it OK would send a made-up record. A record arriving after the
// operator changed a sensor button leaves the buttons as the operator set
// them.
class CVehicleSettingsDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CVehicleSettingsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true,
                                    Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~CVehicleSettingsDialog() override;

    virtual void EnableDividozor(bool enable);
    virtual void EnableWheelSpeed(bool enable);
    virtual void EnableGearLever(bool enable);
    // 1 the vehicle's controller, 4 the implement's (DiviDozor only).
    void SetController(int controller) override;
    virtual void OnSXEvent(SThreadedMessagePtr message);

    bool HasPlatformRecord() const { return m_bHavePlatform; }
    bool IsCoverageLogRowShown() const { return m_bShowCoverageLog; }
    // The note shown once DiviDozor is newly in use.
    static QString CalibrationNote();

public slots:
    void onOkay();
    void onCancel();
    void onButtonUseWheelSpeed();
    void onButtonUseGearLever();
    void onButtonUseDividozor();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    void ShowPlatform();

    QLabel* textLabelNudgeTrimIncrement = nullptr;
    QWidget* lineEditNudgeTrimIncrement = nullptr;
    QLabel* textLabelEORWarning = nullptr;
    QWidget* lineEditEORdistance = nullptr;
    QLabel* textLabelOperatorAlertTimeout = nullptr;
    QWidget* lineEditOperatorAlertTimeout = nullptr;
    QLabel* swathSmoothingLabel = nullptr;
    QWidget* smoothingTurnRadius = nullptr;
    QLabel* controlCoverageLogLabel = nullptr;
    QComboBox* controlCoverageLog = nullptr;
    QLabel* swathChangeoverLabel = nullptr;
    QComboBox* swathChangeoverPoint = nullptr;
    QLabel* twoStageEngageLabel = nullptr;
    QComboBox* twoStageEngage = nullptr;
    QGroupBox* groupBoxSensors = nullptr;
    QPushButton* useWheelSpeedButton = nullptr;
    QPushButton* useGearLeverButton = nullptr;
    QPushButton* useDividozorButton = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonOK = nullptr;

    CLineEditX* m_pNudge = nullptr;
    CLineEditX* m_pEndOfRow = nullptr;
    CLineEditX* m_pTimeout = nullptr;
    CLineEditX* m_pSmoothing = nullptr;
    SSX_PlatformConfigurationInfo m_Platform;
    bool m_bHavePlatform = false;
    bool m_bSensorsEdited = false;
    bool m_bShowCoverageLog = true;
};

// Reads and writes one controller parameter at a time by its label. A new
// label is read at once; "set value" writes "label: value text". Only the
// answer of the form's controller for the label asked for is shown; the
// form's own requests, which the bus brings back, are not answers. Labels
// and values that hold a ':' or a line break would name a further parameter
// on the controller's link and are refused.
class SteerlineTAPdialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit SteerlineTAPdialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true,
                                Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~SteerlineTAPdialog() override;

    static constexpr int kTimeoutMs = 1000;
    // Labels entered in any opening, for the keyboard's suggestions.
    static const QStringList& Suggestions() { return s_Suggestions; }
    // False for a text that the controller's link would split.
    static bool IsSafeText(const QString& text);
    bool WasValueWritten() const { return m_bWritten; }
    virtual void OnTAPMessage(SThreadedMessagePtr message);

public slots:
    void LabelChanged();
    void ValueChanged();
    void onGetTAPValue();
    void onSetTAPValue();
    void onbuttonOkay();
    void onButtonCancel();
    void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    void StartRequest(int code, const QString& value);

    QLabel* textLabel1 = nullptr;
    QLabel* textLabel1_2 = nullptr;
    QLabel* rawTap = nullptr;
    QWidget* lineEditTAPLabel = nullptr;
    QWidget* lineEditTAPValue = nullptr;
    QPushButton* buttonGetValue = nullptr;
    QPushButton* buttonSetValue = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;
    CLineEditX* m_pLabel = nullptr;
    CLineEditX* m_pValue = nullptr;
    QTimer* m_pTimer = nullptr;
    QString m_PendingLabel;
    bool m_bWritten = false;

    static QStringList s_Suggestions;
};

#endif
