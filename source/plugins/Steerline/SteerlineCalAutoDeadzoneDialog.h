#ifndef PLUGINS_STEERLINE_STEERLINECALAUTODEADZONEDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALAUTODEADZONEDIALOG_H

// The calibration form of the right and left deadzones, which the controller measures in a sweep; the hub hands
// it the values it edits and reads them back after OK. For now it shows its caption and closes with OK
// (Accepted) or Cancel (Rejected); the form's own pages come with its own work.

#include "core/GUI/SteeringDialog.h"

class CSteerlineCalAutoDeadzoneDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalAutoDeadzoneDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void setDeadzones(float right, float left)
    {
        m_RightDeadzone = right;
        m_LeftDeadzone = left;
    }
    void getDeadzones(float& right, float& left) const
    {
        right = m_RightDeadzone;
        left = m_LeftDeadzone;
    }

private:
    float m_RightDeadzone = 0.0f;
    float m_LeftDeadzone = 0.0f;
};

#endif
