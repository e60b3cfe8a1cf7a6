#ifndef PLUGINS_STEERLINE_STEERLINECALMANUALOVERRIDE_H
#define PLUGINS_STEERLINE_STEERLINECALMANUALOVERRIDE_H

// The calibration form of the manual override threshold; the hub hands it the values it edits and reads them
// back after OK. For now it shows its caption and closes with OK (Accepted) or Cancel (Rejected); the form's own
// pages come with its own work.

#include "core/GUI/SteeringDialog.h"

class CSteerlineCalManualOverride : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalManualOverride(QWidget* parent = nullptr, const char* name = nullptr);

    void setThreshold(float value) { m_Threshold = value; }
    float getThreshold() const { return m_Threshold; }

private:
    float m_Threshold = 0.0f;
};

#endif
