#ifndef PLUGINS_STEERLINE_STEERLINECALJDXX30TINTERFACEDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALJDXX30TINTERFACEDIALOG_H

// The calibration form of the steering interface calibration, which runs in the controller. For now it shows its
// caption and closes with OK (Accepted) or Cancel (Rejected); the form's own pages come with its own work.

#include "core/GUI/SteeringDialog.h"

class cSteerlineCalJDxx30TInterfaceDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit cSteerlineCalJDxx30TInterfaceDialog(QWidget* parent = nullptr, const char* name = nullptr);
};

#endif
