#include "plugins/PDControl/SeedChannelTestDialog.h"

#include <QCoreApplication>

CSeedChannelTestDialog::CSeedChannelTestDialog(QWidget* parent, const char* name, bool modal)
    : CPlainCalibrationForm(parent, name ? name : "CSeedChannelTestDialog", modal,
                            QCoreApplication::translate("CSeedChannelTestDialog", "Seed Channel Test"))
{
}
