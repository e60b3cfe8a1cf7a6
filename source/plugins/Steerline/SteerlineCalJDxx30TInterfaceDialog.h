#ifndef PLUGINS_STEERLINE_STEERLINECALJDXX30TINTERFACEDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALJDXX30TINTERFACEDIALOG_H

// The calibration form of the steering interface calibration, which runs in the controller.
// For now it shows its caption and closes with OK (Accepted) or Cancel
// (Rejected); the form's own pages come with its own work.

#include "core/GUI/SteeringDialog.h"

class QPushButton;

class cSteerlineCalJDxx30TInterfaceDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit cSteerlineCalJDxx30TInterfaceDialog(QWidget* parent = nullptr, const char* name = nullptr);

    QPushButton* GetOKButton() const { return m_pOKButton; }
    QPushButton* GetCancelButton() const { return m_pCancelButton; }

private:
    QPushButton* m_pOKButton;
    QPushButton* m_pCancelButton;
};

#endif
