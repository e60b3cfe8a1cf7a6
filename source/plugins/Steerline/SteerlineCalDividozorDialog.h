#ifndef PLUGINS_STEERLINE_STEERLINECALDIVIDOZORDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALDIVIDOZORDIALOG_H

// The calibration form of how the DiviDozor wheel sensor is mounted (wheel and label side); the hub hands it the
// values it edits and reads them back after OK. For now it shows its caption and closes with OK (Accepted) or
// Cancel (Rejected); the form's own pages come with its own work.

#include "core/GUI/BaseDialog.h"

class CSteerlineCalDividozorDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalDividozorDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void setLeftWheel(bool value) { m_bLeftWheel = value; }
    bool isLeftWheel() const { return m_bLeftWheel; }
    void setLabelUp(bool value) { m_bLabelUp = value; }
    bool isLabelUp() const { return m_bLabelUp; }

private:
    bool m_bLeftWheel = false;
    bool m_bLabelUp = false;
};

#endif
