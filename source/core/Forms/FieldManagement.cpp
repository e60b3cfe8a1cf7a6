#include "core/Forms/FieldManagement.h"

FieldManagement::FieldManagement(QWidget* parent) : CMainWindow(parent, "FieldManagement")
{
    setWindowTitle(tr("Field Management"));
    SetTitle(tr("Data Management"));
}

void FieldManagement::updateButtonLocks() {}
