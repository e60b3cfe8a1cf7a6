#ifndef PLUGINS_STEERLINE_STEERLINECALHYDPUMPKNEESDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALHYDPUMPKNEESDIALOG_H

// The calibration form of the right and left steering pump knees; the hub hands it the values it edits and reads
// them back after OK. For now it shows its caption and closes with OK (Accepted) or Cancel (Rejected); the
// form's own pages come with its own work.

#include "core/GUI/BaseDialog.h"

class CSteerlineCalHydPumpKneesDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalHydPumpKneesDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void setKnees(float right, float left)
    {
        m_RightSavedKnee = right;
        m_LeftSavedKnee = left;
    }
    float rightKnee() const { return m_RightSavedKnee; }
    float leftKnee() const { return m_LeftSavedKnee; }

private:
    float m_RightSavedKnee = 0.0f;
    float m_LeftSavedKnee = 0.0f;
};

#endif
