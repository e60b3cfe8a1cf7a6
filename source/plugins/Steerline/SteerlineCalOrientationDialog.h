#ifndef PLUGINS_STEERLINE_STEERLINECALORIENTATIONDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALORIENTATIONDIALOG_H

// The form of how the steering controller is mounted in the cab: a picture
// of the controller seen from above, turned a quarter at a time by six
// buttons through the 24 right-angle mountings, or the installation yaw,
// pitch and roll (degrees) typed in directly. The hub hands the stored
// angles in with SetAngles and reads them back with GetAngles after OK.
// Every angle is kept in [0, 360): a value of any other turn is taken as
// the same angle within one turn; a value that is not a number is ignored.

#include "core/GUI/BaseDialog.h"
#include "plugins/Steerline/ControllerOrientation.h"

class CLineEditX;
class QGroupBox;
class QLabel;
class QPushButton;

class CSteerlineCalOrientationDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalOrientationDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalOrientationDialog() override;

    virtual void SetAngles(float yaw, float pitch, float roll);
    virtual void GetAngles(float& yaw, float& pitch, float& roll) const;
    virtual void ShowAngles(float yaw, float pitch, float roll);
    virtual void ShowRotationControls(bool rightAngle);

    // The name of the picture now shown.
    const QString& ShownPicture() const { return m_ShownPicture; }

public slots:
    void onButtonUp();
    void onButtonLeft();
    void onButtonRight();
    void onButtonDown();
    void onButtonRotateAnticlockwise();
    void onButtonRotateClockwise();
    void onButtonClose();
    void onButtonDirectEntry();
    void onButtonOK();
    void onEditYawValueChanged();
    void onEditRollValueChanged();
    void onEditPitchValueChanged();
    virtual void languageChange();

private:
    void init();
    void RefreshPicture();
    void AfterTurn(void (CControllerOrientation::*turn)());
    void AfterEntry();

    float m_Yaw = 0.0f;
    float m_Pitch = 0.0f;
    float m_Roll = 0.0f;
    CControllerOrientation m_Orientation;
    QString m_ShownPicture;

    QLabel* pixmapController = nullptr;
    QGroupBox* groupBoxRotationControls = nullptr;
    QPushButton* pushButtonUp = nullptr;
    QPushButton* pushButtonLeft = nullptr;
    QPushButton* pushButtonRight = nullptr;
    QPushButton* pushButtonDown = nullptr;
    QPushButton* pushButtonAntiClockwise = nullptr;
    QPushButton* pushButtonClockwise = nullptr;
    QGroupBox* groupBoxDirectEntry = nullptr;
    QLabel* textLabel2 = nullptr;
    QLabel* textLabel3 = nullptr;
    QLabel* textLabel3_2 = nullptr;
    QWidget* lineEditYaw = nullptr;
    QWidget* lineEditPitch = nullptr;
    QWidget* lineEditRoll = nullptr;
    CLineEditX* m_YawEdit = nullptr;
    CLineEditX* m_PitchEdit = nullptr;
    CLineEditX* m_RollEdit = nullptr;
    QLabel* textLabelInstructions = nullptr;
    QPushButton* pushButtonDirectEntryEnable = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QPushButton* pushButtonOK = nullptr;
};

#endif
