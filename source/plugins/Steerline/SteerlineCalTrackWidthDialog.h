#ifndef PLUGINS_STEERLINE_STEERLINECALTRACKWIDTHDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALTRACKWIDTHDIALOG_H

// The calibration form of the track spacing (metres); the hub hands it the values it edits and reads them back
// after OK. For now it shows its caption and closes with OK (Accepted) or Cancel (Rejected); the form's own
// pages come with its own work.

#include "core/GUI/BaseDialog.h"

class CSteerlineCalTrackWidthDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalTrackWidthDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void setTrackSpacing(float value) { m_TrackSpacing = value; }
    float trackSpacing() const { return m_TrackSpacing; }

private:
    float m_TrackSpacing = 0.0f;
};

#endif
