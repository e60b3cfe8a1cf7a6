#ifndef PLUGINS_STEERLINE_STEERLINECALENGINESPEEDDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALENGINESPEEDDIALOG_H

// The calibration form of the engine speed sensor factor; the hub hands it the values it edits and reads them
// back after OK. For now it shows its caption and closes with OK (Accepted) or Cancel (Rejected); the form's own
// pages come with its own work.

#include "core/GUI/SteeringDialog.h"

class CSteerlineCalEngineSpeedDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalEngineSpeedDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void SetRPMScaleFactor(float value) { m_RPMScaleFactor = value; }
    float GetRPMScaleFactor() const { return m_RPMScaleFactor; }

private:
    float m_RPMScaleFactor = 0.0f;
};

#endif
