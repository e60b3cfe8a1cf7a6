#ifndef PLUGINS_STEERLINE_STEERLINECALPGAINDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALPGAINDIALOG_H

// The calibration form of the steering gain; the hub hands it the values it edits and reads them back after OK.
// For now it shows its caption and closes with OK (Accepted) or Cancel (Rejected); the form's own pages come
// with its own work.

#include "core/GUI/SteeringDialog.h"

class CSteerlineCalPGainDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalPGainDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void setCurrentGain(float value) { m_CurrentGain = value; }
    float currentGain() const { return m_CurrentGain; }

private:
    float m_CurrentGain = 0.0f;
};

#endif
