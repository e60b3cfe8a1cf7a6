#ifndef CORE_FORMS_FIELDMANAGEMENT_H
#define CORE_FORMS_FIELDMANAGEMENT_H

// The data management screen: the clients, farms, fields and events on the
// data card and in the display. So far its frame and titles; the two trees
// and their buttons come with the data management forms.

#include "core/GUI/MainWindow.h"

class FieldManagement : public CMainWindow
{
    Q_OBJECT

public:
    explicit FieldManagement(QWidget* parent);

    // Locks the buttons the driver may not use now (after the screen is shown).
    void updateButtonLocks();
};

#endif
