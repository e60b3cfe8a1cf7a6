#ifndef CORE_RECEIVER_DIAGNOSTICSDIALOG_H
#define CORE_RECEIVER_DIAGNOSTICSDIALOG_H

// The base of the forms that watch a serial port's traffic: a form that the
// port threads call as their monitor (on the port thread, with the port
// lock held). A derived form clears the port's monitor before the data the
// calls write into goes.

#include "core/GUI/BaseDialog.h"
#include "core/PortThread.h"

class CDiagnosticsDialog : public CBaseDialog, public IPortMonitor
{
    Q_OBJECT

public:
    explicit CDiagnosticsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true)
        : CBaseDialog(parent, name, modal)
    {
    }
};

#endif
