#ifndef PLUGINS_STEERLINE_STEERLINECALJDSTEERINGDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALJDSTEERINGDIALOG_H

// The calibration form of the valve steering calibration, which runs in the controller. For now it shows its
// caption and closes with OK (Accepted) or Cancel (Rejected); the form's own pages come with its own work.

#include "core/GUI/SteeringDialog.h"

class CSteerlineCalJDSteeringDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalJDSteeringDialog(QWidget* parent = nullptr, const char* name = nullptr);
};

#endif
