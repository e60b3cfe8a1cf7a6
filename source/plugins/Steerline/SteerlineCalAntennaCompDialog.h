#ifndef PLUGINS_STEERLINE_STEERLINECALANTENNACOMPDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALANTENNACOMPDIALOG_H

// The form of where the antenna sits (height above ground, distance from the
// fixed axle on the vehicle's controller or from the centreline on the
// implement's, metres) and of the roll offset, entered as twice its size
// with the side of the line the vehicle was found on. The hub hands the
// values in and reads them back after OK; OK with nothing touched ends as
// Rejected. A roll offset distance above the antenna height becomes 0, with
// a warning box.

#include "core/GUI/SteeringDialog.h"

class CLineEditX;
class QGroupBox;
class QLabel;
class QPushButton;

class CSteerlineCalAntennaCompDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalAntennaCompDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalAntennaCompDialog() override;

    void SetController(int controller) override;
    bool IsImplement() const { return GetController() == 4; }
    virtual void setAntennaHeight(float value);
    virtual void setAntennaDistance(float value);
    virtual void setRollOffset(float value);
    virtual float getAntennaHeight() const { return m_AntennaHeight; }
    virtual float getAntennaDistance() const { return m_AntennaDistance; }
    virtual float getRollOffset() const;
    virtual void showRollDirection(bool right);

    // The request id of the last warning box, or -1.
    int LastWarningRequest() const { return m_LastWarningRequest; }

public slots:
    void onButtonOK();
    void onButtonCancel();
    void onButtonLeft();
    void onButtonRight();
    virtual void languageChange();

private:
    void init();
    void destroy();
    void AttachDistance(bool implement);
    void ShowValue(CLineEditX* field, float metres) const;

    QGroupBox* groupBox3 = nullptr;
    QLabel* textLabel7 = nullptr;
    QWidget* lineEditAntHeight = nullptr;
    QLabel* textLabel7_2 = nullptr;
    QWidget* lineEditAntForward = nullptr;
    QGroupBox* groupBox4 = nullptr;
    QLabel* textLabel8 = nullptr;
    QWidget* lineEditRollOffset = nullptr;
    QLabel* textLabel2 = nullptr;
    QPushButton* pushButtonRight = nullptr;
    QLabel* textLabel2_2 = nullptr;
    QPushButton* pushButtonLeft = nullptr;
    QPushButton* pushButtonOK = nullptr;
    QPushButton* pushButtonCancel = nullptr;

    float m_AntennaHeight = 0.0f;
    float m_AntennaDistance = 0.0f;
    float m_RollOffsetDistance = 0.0f;
    bool m_RollRight = true;
    bool m_DirectionChanged = false;
    int m_LastWarningRequest = -1;
    CLineEditX* m_HeightEdit = nullptr;
    CLineEditX* m_DistanceEdit = nullptr;
    CLineEditX* m_RollOffsetEdit = nullptr;
};

#endif
