#include "plugins/PDControl/SpreaderConstantCalibrationDialog.h"

#include "plugins/PDControl/CalibrationFormParts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

CSpreaderConstantCalibrationDialog::CSpreaderConstantCalibrationDialog(QWidget* parent, const char* name, bool modal)
    : CBaseCalibrationDialog(parent, name ? name : "CSpreaderConstantCalibrationDialog", modal)
{
    const QString title = QCoreApplication::translate("CSpreaderConstantCalibrationDialog", "Spreader Constant Calibration");
    CalibrationForm::BuildPlainForm(this, title, m_pDescription, m_pInstructions);
}

CSpreaderConstantCalibrationDialog::~CSpreaderConstantCalibrationDialog() = default;

void CSpreaderConstantCalibrationDialog::SetChannel(int channel)
{
    CBaseCalibrationDialog::SetChannel(channel);
    CalibrationForm::ShowChannelTitle(m_pDescription, channel);
}

void CSpreaderConstantCalibrationDialog::ShowStatus(const QString& text)
{
    m_pInstructions->setText(text);
}
