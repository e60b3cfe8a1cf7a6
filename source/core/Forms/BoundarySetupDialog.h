#ifndef CORE_FORMS_BOUNDARYSETUPDIALOG_H
#define CORE_FORMS_BOUNDARYSETUPDIALOG_H

// "Boundary Setup": the form the swath management form opens for the
// field's boundary. For now it holds its caption and its two closing
// buttons; the boundary settings join it here. GUI thread.

#include "core/GUI/BaseDialog.h"

class QPushButton;

class CBoundarySetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CBoundarySetupDialog(QWidget* parent = nullptr, const char* name = nullptr);

public slots:
    void languageChange();

private:
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

#endif
