/*
 * Sets up the main-window frame and its translated title.
 */
#include "core/Forms/UploadFirmwareWindow.h"

CUploadFirmwareWindow::CUploadFirmwareWindow(QWidget* parent) : CMainWindow(parent, "CUploadFirmwareWindow")
{
    SetTitle(tr("Upload Firmware"));
}
