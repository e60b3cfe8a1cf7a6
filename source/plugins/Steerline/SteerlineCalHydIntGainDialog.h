#ifndef PLUGINS_STEERLINE_STEERLINECALHYDINTGAINDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALHYDINTGAINDIALOG_H

// The calibration form of the right and left pump gains; the hub hands it the values it edits and reads them
// back after OK. For now it shows its caption and closes with OK (Accepted) or Cancel (Rejected); the form's own
// pages come with its own work.

#include "core/GUI/BaseDialog.h"

class CSteerlineCalHydIntGainDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalHydIntGainDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void setGains(float right, float left)
    {
        m_RightGain = right;
        m_LeftGain = left;
    }
    float rightGain() const { return m_RightGain; }
    float leftGain() const { return m_LeftGain; }

private:
    float m_RightGain = 0.0f;
    float m_LeftGain = 0.0f;
};

#endif
