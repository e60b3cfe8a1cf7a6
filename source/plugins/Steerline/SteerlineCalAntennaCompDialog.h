#ifndef PLUGINS_STEERLINE_STEERLINECALANTENNACOMPDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALANTENNACOMPDIALOG_H

// The calibration form of where the antenna sits (height above ground, distance from the fixed axle or the
// centreline, metres) and the roll offset; the hub hands it the values it edits and reads them back after OK.
// For now it shows its caption and closes with OK (Accepted) or Cancel (Rejected); the form's own pages come
// with its own work.

#include "core/GUI/SteeringDialog.h"

class CSteerlineCalAntennaCompDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalAntennaCompDialog(QWidget* parent = nullptr, const char* name = nullptr);

    // The antenna's distance is from the fixed axle on the vehicle's
    // controller, from the centreline on the implement's.
    void SetController(int controller) override;
    bool IsImplement() const { return m_bImplement; }
    void setAntennaHeight(float value) { m_AntennaHeight = value; }
    float getAntennaHeight() const { return m_AntennaHeight; }
    void setAntennaDistance(float value) { m_AntennaDistance = value; }
    float getAntennaDistance() const { return m_AntennaDistance; }
    void setRollOffset(float value) { m_RollOffset = value; }
    float getRollOffset() const { return m_RollOffset; }

private:
    float m_AntennaHeight = 0.0f;
    float m_AntennaDistance = 0.0f;
    float m_RollOffset = 0.0f;
    bool m_bImplement = false;
};

#endif
