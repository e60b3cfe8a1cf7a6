#ifndef PLUGINS_STEERLINE_STEERLINECALELCMANUALOVERRIDEDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALELCMANUALOVERRIDEDIALOG_H

// The calibration form of the manual override bias, which the controller calibrates; the hub hands it the values
// it edits and reads them back after OK. For now it shows its caption and closes with OK (Accepted) or Cancel
// (Rejected); the form's own pages come with its own work.

#include "core/GUI/BaseDialog.h"

class CSteerlineCalELCManualOverrideDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalELCManualOverrideDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void setBias(float value) { m_Bias = value; }
    float getBias() const { return m_Bias; }

private:
    float m_Bias = 0.0f;
};

#endif
