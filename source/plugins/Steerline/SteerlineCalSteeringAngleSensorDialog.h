#ifndef PLUGINS_STEERLINE_STEERLINECALSTEERINGANGLESENSORDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALSTEERINGANGLESENSORDIALOG_H

// The calibration form of the steering angle sensor calibration, which runs in the controller. For now it shows
// its caption and closes with OK (Accepted) or Cancel (Rejected); the form's own pages come with its own work.

#include "core/GUI/SteeringDialog.h"

class CSteerlineCalSteeringAngleSensorDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalSteeringAngleSensorDialog(QWidget* parent = nullptr, const char* name = nullptr);
};

#endif
