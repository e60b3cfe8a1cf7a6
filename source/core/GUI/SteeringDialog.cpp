/*
 * Forwards its arguments to CBaseDialog; the selector keeps its initial 0.
 */
#include "core/GUI/SteeringDialog.h"

CSteeringDialog::CSteeringDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : CBaseDialog(parent, name, modal, flags)
{
}
