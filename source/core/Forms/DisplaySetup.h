#ifndef CORE_FORMS_DISPLAYSETUP_H
#define CORE_FORMS_DISPLAYSETUP_H

// The display's own settings page, opened modally by the System plugin's
// Setup. For now it holds its frame, title and the Cancel and OK buttons;
// the settings it edits come with their own pages.

#include "core/GUI/BaseDialog.h"

class QPushButton;

class DisplaySetup : public CBaseDialog
{
public:
    explicit DisplaySetup(QWidget* parent = nullptr);

    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

private:
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

#endif
