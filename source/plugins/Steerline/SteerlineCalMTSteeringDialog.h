#ifndef PLUGINS_STEERLINE_STEERLINECALMTSTEERINGDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALMTSTEERINGDIALOG_H

// The calibration form of the track steering deadband and track spacing (metres); the hub hands it the values it
// edits and reads them back after OK. For now it shows its caption and closes with OK (Accepted) or Cancel
// (Rejected); the form's own pages come with its own work.

#include "core/GUI/SteeringDialog.h"

class CSteerlineCalMTSteeringDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalMTSteeringDialog(QWidget* parent = nullptr, const char* name = nullptr);

    void setDeadband(float value) { m_Deadband = value; }
    float deadband() const { return m_Deadband; }
    void setTrackSpacing(float value) { m_TrackSpacing = value; }
    float trackSpacing() const { return m_TrackSpacing; }

private:
    float m_Deadband = 0.0f;
    float m_TrackSpacing = 0.0f;
};

#endif
