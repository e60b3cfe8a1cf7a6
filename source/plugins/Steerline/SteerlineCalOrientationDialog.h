#ifndef PLUGINS_STEERLINE_STEERLINECALORIENTATIONDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALORIENTATIONDIALOG_H

// The calibration form of the controller's mounting orientation (installation yaw, pitch and roll, degrees); the
// hub hands it the values it edits and reads them back after OK. For now it shows its caption and closes with OK
// (Accepted) or Cancel (Rejected); the form's own pages come with its own work.

#include "core/GUI/BaseDialog.h"

class CSteerlineCalOrientationDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalOrientationDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void SetAngles(float yaw, float pitch, float roll)
    {
        m_Yaw = yaw;
        m_Pitch = pitch;
        m_Roll = roll;
    }
    void GetAngles(float& yaw, float& pitch, float& roll) const
    {
        yaw = m_Yaw;
        pitch = m_Pitch;
        roll = m_Roll;
    }

private:
    float m_Yaw = 0.0f;
    float m_Pitch = 0.0f;
    float m_Roll = 0.0f;
};

#endif
