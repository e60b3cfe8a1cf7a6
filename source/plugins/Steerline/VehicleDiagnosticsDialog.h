#ifndef PLUGINS_STEERLINE_VEHICLEDIAGNOSTICSDIALOG_H
#define PLUGINS_STEERLINE_VEHICLEDIAGNOSTICSDIALOG_H

// The live diagnostics window of one steering controller (selector 1 the
// vehicle's, 4 the implement's). Three pages share one area: "Guidance",
// "Steering" and "Details"; beside them the controller's fault and warning
// numbers as coloured buttons. The form talks to the controller only
// through the bus: it asks for the controller's configurations when its
// selector is set, mirrors the status reports in two engage buttons (one on
// the guidance page, one on the steering page) and sends engage and
// disengage as operator commands. Opened by the steering plugin, the two
// follow the run screen's engage button instead: they show what it shows,
// and a press on them is a press on it. Which page is shown is kept in class-wide
// atomic flags that the steering manager's thread reads to decide which
// extra readings it asks the controller for.
//
// Nothing is published before the selector is set, so no command of this
// form reaches a manager it was not meant for.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/SteeringDialog.h"
#include "core/Bus/SteerlineMessages.h"

#include <QPixmap>

#include <atomic>

class CEngageButton;
class CLightbarWidget;
class CReadOnlyDial;
class CReadOnlySlider;
struct SSX_GuidanceInfo;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

class CVehicleDiagnosticsDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CVehicleDiagnosticsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true,
                                       Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~CVehicleDiagnosticsDialog() override;

    // Stores the selector, sets the caption, subscribes to the steering
    // information, fixes and navigation data and asks the controller for its
    // platform (8/40), hardware (8/37), software (8/36) and safety (8/39)
    // configurations. Only the first call subscribes and asks.
    void SetController(int controller) override;

    virtual void OnSXEvent(SThreadedMessagePtr message);
    virtual void OnGPSData(SThreadedMessagePtr message);
    virtual void OnNavData(SThreadedMessagePtr message);

    // Disable: both engage buttons are disabled and keep their pictures;
    // otherwise both are enabled and show the state for the system state.
    // While they follow the run screen's button, they show what it shows.
    virtual void SetEngageState(int systemState, bool disable, int noAuto);
    // Both engage buttons show what the run screen's engage button shows
    // and a press on them is a press on it, so its plugin engages and
    // disengages as from the run screen. Null: they follow the status
    // reports on their own.
    void FollowEngageButton(CEngageButton* runScreenButton);
    virtual void SetFaultNumber(int number);
    virtual void SetWarningNumber(int number);
    virtual void EnableGuidanceControls(bool enable);
    // The steering command override of the steering page: on, the
    // controller steers to the slider's angle (8/88); off, it is told so
    // (8/89). Nothing goes out while the selector is unset.
    virtual void EnableOverride(bool enable);
    virtual void SetOverrideAngle(int degrees, bool updateSlider);
    virtual void SendOverrideAngle(int degrees);
    virtual void SendOverrideOff();
    int GetOverrideAngle() const { return m_nOverrideAngle; }
    // The override's range from the controller's angle limit: its integer
    // part to the nearest multiple of 5, both ways.
    static int OverrideLimitLow(float limit);
    static int OverrideLimitHigh(float limit);

    virtual void SetSpeed(float metresPerSecond);
    virtual void SetHeading(float degrees);
    // The heading error's dial and readout follow only while enabled (the
    // controller steers); the roll always follows.
    virtual void SetHeadingError(float degrees);
    virtual void EnableHeadingError(bool enable);
    virtual void SetRoll(float degrees);
    // The cross-track error's readout and the lightbar, each only while
    // enabled.
    virtual void SetXTE(float metres);
    virtual void EnableXTE(bool enable);
    // The fix quality's long text and the satellite count.
    virtual void SetGPSStatus(int quality, int count);
    virtual void SetPPSLed(bool on);
    // 1 forward, 2 stopped, 3 reverse; anything else is unknown.
    virtual void SetVehicleDirection(int direction);
    // The steering page's valve outputs: the two PWMs with the turn
    // direction they give, and the desired and measured valve pressures.
    virtual void SetPWM(float pwm1, float pwm2);
    // Desired and measured steering angle (degrees) or, for turn-rate
    // steering, turn rate (degrees per second).
    virtual void SetDesired(float value);
    virtual void SetActual(float value);
    virtual void SetDesiredPressures(float left, float right);
    virtual void SetActualPressures(float left, float right);
    // Shows one sensor item of the controller in a detail box's labels; false
    // for an item the details page does not show (or whose sensor is off).
    virtual bool SetDetailItem(int item, QLabel* rawCaption, QLabel* scaledCaption, QLabel* rawValue,
                               QLabel* scaledValue);
    // The inertial sensor's readings (volts, g, degrees per second) and the
    // supply voltage.
    virtual void SetAccelerometerVoltages(float x, float y, float z);
    virtual void SetAccelerations(float x, float y, float z);
    virtual void SetGyroVoltages(float x, float y, float z);
    virtual void SetTurnRates(float x, float y, float z);
    virtual void SetVehicleVoltage(float volts);
    static constexpr int kDetailSlots = 8;
    static constexpr int kDetailItems = 35;
    // The name of a sensor item (empty for an item without one).
    static QString DetailItemName(int item);
    // Shows the aggressiveness (0 smooth .. 1 fast) on the slider without
    // storing or announcing it: only the operator's moves do that.
    virtual void SetAggressiveness(float aggressiveness);
    virtual void SendNudgeIncrement(double metres);
    virtual void UpdateNudgeButtons();
    // The cross-track error history: the last 30 errors (metres), redrawn
    // after every third one while the guidance controls are on, scaled to
    // the largest of the newest ten but never under 5 inches either way.
    virtual void AddXTEHistory(float metres);
    // The scale labels under the history for an error of `metres` each way.
    virtual void SetXTEHistoryScale(float metres);
    static constexpr int kXTEHistorySize = 30;
    // The picture the history button shows (null before the form is built).
    const QPixmap& GetXTEHistoryPicture() const { return m_XTEHistoryPicture; }
    float GetNudgeIncrement() const { return m_fNudgeIncrement; }

    int GetLastFaultNumber() const { return m_nLastFault; }
    int GetLastWarningNumber() const { return m_nLastWarning; }
    int GetSteeringSystemType() const { return m_nSteeringSystemType; }
    bool AreGuidanceControlsEnabled() const { return m_bGuidanceControls; }
    CEngageButton* GetGuidanceEngageButton() const { return m_pEngageGuidance; }
    CEngageButton* GetSteeringEngageButton() const { return m_pEngageSteering; }

    // Which page a form shows (class-wide: the last form that set them).
    static bool IsGuidancePageShown() { return s_bGuidancePage.load(); }
    static bool IsSteeringPageShown() { return s_bSteeringPage.load(); }
    static bool IsDetailsPageShown() { return s_bDetailsPage.load(); }
    static bool IsAnyPageShown() { return IsGuidancePageShown() || IsSteeringPageShown() || IsDetailsPageShown(); }

    // Builds the form for the controller, runs it modally at the corner of
    // the parent's window, its engage buttons following the run screen's
    // (when given); QDialog::Accepted or Rejected.
    static int Run(QWidget* parent, int selector, CEngageButton* runScreenButton = nullptr);

public slots:
    void onButtonGuidance();
    void onButtonSteering();
    void onButtonDetails();
    void onButtonOK();
    void onTimer() {}
    void onButtonAckWarning();
    void onButtonViewFaultLog();
    void onButtonEngage();
    void onButtonEnableOverride();
    void onSliderAggrValueChanged(int value);
    void onButtonNudgeLeft();
    void onButtonNudgeRight();
    void onButtonNudgeDistance1();
    void onButtonNudgeDistance2();
    void onButtonXTEHistory();
    void onButtonCreateAPlusLine();
    void onButtonResetOverrideSteeringAngle();
    void onSteeringSliderOverrideAngleValueChanged(int value);
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    void SetNudgeDistance(bool large);
    void ShowPage(QPushButton* button, QGroupBox* box, const QString& name);
    void OnStatus(const SSX_StatusInfo& status);
    void OnPlatform(const SSX_PlatformConfigurationInfo& platform);
    void OnGuidance(const SSX_GuidanceInfo& guidance);
    // Steering system types 2, 3 and 7 steer by turn rate, the rest by angle.
    bool IsTurnRateSteering() const;
    // A steering angle or a turn rate (as IsTurnRateSteering) with its unit.
    QString AngleOrTurnRate(float value) const;
    void OnPPSCount(int count);
    void DrawXTEHistory();
    void FillDetails();
    void RefreshDetails();
    static void SetPageFlags(bool guidance, bool steering, bool details);

    QGroupBox* groupBoxGuidance = nullptr;
    QGroupBox* groupBoxSteering = nullptr;
    QGroupBox* groupBoxDetails = nullptr;
    QGroupBox* groupBoxSelectDiagnostics = nullptr;
    QGroupBox* groupBoxAngleYawRate = nullptr;
    QGroupBox* groupBoxPressure = nullptr;
    QLabel* textLabelTurnDirection = nullptr;
    QLabel* textLabel1_2 = nullptr;
    QLabel* textLabel2 = nullptr;
    QProgressBar* progressBarPWM1 = nullptr;
    QProgressBar* progressBarPWM2 = nullptr;
    QProgressBar* progressBarCmdPressure1 = nullptr;
    QProgressBar* progressBarCmdPressure2 = nullptr;
    QProgressBar* progressBarMeasPressure1 = nullptr;
    QProgressBar* progressBarMeasPressure2 = nullptr;
    QLabel* textLabelCmdPressure1 = nullptr;
    QLabel* textLabelCmdPressure2 = nullptr;
    QLabel* textLabelMeasPressure1 = nullptr;
    QLabel* textLabelMeasPressure2 = nullptr;
    QPushButton* pushButtonGuidance = nullptr;
    QPushButton* pushButtonSteering = nullptr;
    QPushButton* pushButtonDetails = nullptr;
    QPushButton* pushButtonViewFaultLog = nullptr;
    QPushButton* pushButtonAckWarning = nullptr;
    QPushButton* buttonOK = nullptr;
    QSlider* sliderOverrideSteeringAngle = nullptr;
    QSlider* sliderSteeringAggressiveness = nullptr;
    QLabel* textLabel3 = nullptr;
    QLabel* textLabelAggrValue = nullptr;
    QLabel* textLabel8 = nullptr;
    QLabel* textLabelSpeed = nullptr;
    QLabel* textLabelNudgeIncrement = nullptr;
    QPushButton* pushButtonNudgeLeft = nullptr;
    QPushButton* pushButtonNudgeRight = nullptr;
    QPushButton* pushButtonNudgeDistance1 = nullptr;
    QPushButton* pushButtonNudgeDistance2 = nullptr;
    QLabel* textLabelXTEHistory = nullptr;
    QPushButton* pushButtonXTEHistory = nullptr;
    QLabel* textLabelXTEHistoryMin = nullptr;
    QLabel* textLabelXTEHistoryMid = nullptr;
    QLabel* textLabelXTEHistoryMax = nullptr;
    QPushButton* pushButtonCreateABLine = nullptr;
    // Oldest first from the write index on; the form's own, rebuilt by init.
    float m_XTEHistory[kXTEHistorySize] = {};
    int m_nXTEHistoryIndex = 0;
    QPixmap m_XTEHistoryPicture;
    QPushButton* pushButtonEnableOverride = nullptr;
    QPushButton* pushButtonResetOverrideAngle = nullptr;
    QLabel* textLabelSteeringAngleOverride = nullptr;
    QLabel* textLabelCmdOverride = nullptr;
    QLabel* textLabel6 = nullptr;
    QLabel* textLabel6_3 = nullptr;
    QLabel* textLabel7_3 = nullptr;
    QLabel* textLabelXTELabel = nullptr;
    QLabel* textLabelXTE = nullptr;
    CLightbarWidget* m_pLightbar = nullptr;
    float m_fLightbarScale = 0.0f;
    QLabel* textLabelHeadingErrorLabel = nullptr;
    QLabel* textLabelHeadingError = nullptr;
    QLabel* textLabelRoll = nullptr;
    CReadOnlyDial* m_pHeadingErrorDial = nullptr;
    CReadOnlyDial* m_pRollDial = nullptr;
    QLabel* textLabelGPSStatus = nullptr;
    QLabel* textLabelPPSLED = nullptr;
    QLabel* textLabelPPSActive = nullptr;
    QPixmap m_GreyLed;
    QPixmap m_GreenLed;
    int m_nLastPPSCount = 0;
    bool m_bPPSBlink = false;
    QLabel* textLabel10 = nullptr;
    QLabel* textLabelHeading = nullptr;
    QLabel* textLabelVehicleDirection = nullptr;
    QLabel* textLabel7 = nullptr;
    // The captions of the valve pressure rows.
    QLabel* textLabel6_2 = nullptr;
    QLabel* textLabel7_2 = nullptr;
    QLabel* textLabelCmdAngleYawRate = nullptr;
    QLabel* textLabelMeasAngleYawRate = nullptr;
    CReadOnlySlider* m_pDesiredSlider = nullptr;
    CReadOnlySlider* m_pActualSlider = nullptr;

    QPushButton* m_pCurrentButton = nullptr;
    QGroupBox* m_pCurrentBox = nullptr;
    CEngageButton* m_pEngageGuidance = nullptr;
    CEngageButton* m_pEngageSteering = nullptr;
    QString m_Caption;
    int m_nLastControllerState = 0;
    int m_nLastSystemState = 0;
    int m_nLastFault = -1;
    int m_nLastWarning = -1;
    bool m_bGuidanceControls = false;
    bool m_bEngagePending = false;
    bool m_bEngageFollows = false;
    bool m_bSubscribed = false;
    int m_nOverrideAngle = 0;
    float m_fNudgeIncrement = 1.0f;
    int m_nSteeringSystemType = 0;
    SSX_PlatformConfigurationInfo m_Platform;
    SSX_SensorHydraulicsInfo m_Hydraulics;
    SSX_RawSensorInfo m_RawSensors;
    struct SDetailSlot
    {
        int item = 0;
        QGroupBox* box = nullptr;
        QLabel* rawCaption = nullptr;
        QLabel* scaledCaption = nullptr;
        QLabel* rawValue = nullptr;
        QLabel* scaledValue = nullptr;
    };
    SDetailSlot m_Details[kDetailSlots];
    QGroupBox* groupBoxSystem = nullptr;
    // Raw and scaled value labels of Acc X, Y, Z and Gyro X, Y, Z.
    QLabel* m_pImuRaw[6] = {};
    QLabel* m_pImuScaled[6] = {};
    QLabel* textLabelVehicleVoltageRaw = nullptr;

    static std::atomic<bool> s_bGuidancePage;
    static std::atomic<bool> s_bSteeringPage;
    static std::atomic<bool> s_bDetailsPage;
};

#endif
