#include "plugins/PDControl/SeedChannelTestDialog.h"

#include "plugins/PDControl/CalibrationFormParts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

CSeedChannelTestDialog::CSeedChannelTestDialog(QWidget* parent, const char* name, bool modal)
    : CBaseCalibrationDialog(parent, name ? name : "CSeedChannelTestDialog", modal)
{
    const QString title = QCoreApplication::translate("CSeedChannelTestDialog", "Seed Channel Test");
    CalibrationForm::BuildPlainForm(this, title, m_pDescription, m_pInstructions);
}

CSeedChannelTestDialog::~CSeedChannelTestDialog() = default;

void CSeedChannelTestDialog::SetChannel(int channel)
{
    CBaseCalibrationDialog::SetChannel(channel);
    CalibrationForm::ShowChannelTitle(m_pDescription, channel);
}

void CSeedChannelTestDialog::ShowStatus(const QString& text)
{
    m_pInstructions->setText(text);
}
