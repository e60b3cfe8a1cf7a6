/*
 * Puts a channel's title and running status text into the two labels of a prebuilt form; the base
 * class keeps its own channel handling.
 */
#include "plugins/PDControl/PlainCalibrationForm.h"

#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/KeltoConfig.h"

#include <QLabel>

CPlainCalibrationForm::CPlainCalibrationForm(QWidget* parent, const char* name, bool modal, const QString& title)
    : CBaseCalibrationDialog(parent, name, modal)
{
    // Sets both label pointers, which SetChannel and ShowStatus dereference without a check.
    CalibrationForm::BuildPlainForm(this, title, m_pDescription, m_pInstructions);
}

CPlainCalibrationForm::~CPlainCalibrationForm() = default;

void CPlainCalibrationForm::SetChannel(int channel)
{
    CBaseCalibrationDialog::SetChannel(channel);
    CKeltoConfig config;
    m_pDescription->setText(config.GetChannelTitle(channel));
}

void CPlainCalibrationForm::ShowStatus(const QString& text)
{
    m_pInstructions->setText(text);
}
