#ifndef PLUGINS_STEERLINE_STEERLINECALLINEACQUISITION_H
#define PLUGINS_STEERLINE_STEERLINECALLINEACQUISITION_H

// The calibration form of the line acquisition aggressiveness; the hub hands it the values it edits and reads
// them back after OK. For now it shows its caption and closes with OK (Accepted) or Cancel (Rejected); the
// form's own pages come with its own work.

#include "core/GUI/SteeringDialog.h"

class CSteerlineCalLineAcquisition : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalLineAcquisition(QWidget* parent = nullptr, const char* name = nullptr);

    void setLineAcquisition(float value) { m_LineAcquisition = value; }
    float lineAcquisition() const { return m_LineAcquisition; }

private:
    float m_LineAcquisition = 0.0f;
};

#endif
