#ifndef CORE_FORMS_UPLOADFIRMWAREWINDOW_H
#define CORE_FORMS_UPLOADFIRMWAREWINDOW_H

// The firmware upload screen, opened by the home screen's Upgrade. So far its
// frame and title; the controller list and the upload come with the firmware
// upload work.

#include "core/GUI/MainWindow.h"

class CUploadFirmwareWindow : public CMainWindow
{
    Q_OBJECT

public:
    explicit CUploadFirmwareWindow(QWidget* parent);
};

#endif
