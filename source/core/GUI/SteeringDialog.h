#ifndef CORE_GUI_STEERINGDIALOG_H
#define CORE_GUI_STEERINGDIALOG_H

// A form that talks to one steering controller: the dialog base plus the
// controller's selector (1 the vehicle's, 4 the implement's, 0 until it is
// set). The form sends the selector as the value of its steering commands
// and takes only steering information that carries it.

#include "core/GUI/BaseDialog.h"

class CSteeringDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteeringDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags flags = Qt::FramelessWindowHint);

    // Stores the selector; a form that adapts itself to its controller
    // overrides this and calls the base.
    virtual void SetController(int controller) { m_nController = controller; }
    int GetController() const { return m_nController; }

private:
    int m_nController = 0;
};

#endif
