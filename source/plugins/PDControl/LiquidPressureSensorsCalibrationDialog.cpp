#include "plugins/PDControl/LiquidPressureSensorsCalibrationDialog.h"

#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferenceAccess.h"
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

using CalibrationForm::Button;
using CalibrationForm::Label;

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CLiquidPressureSensorsCalibrationDialog", text);
}

QString PressureText(double pascals)
{
    const double kiloPascals = std::abs(pascals) / 1000.0;
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    const QString magnitude = units ? units->FormatPressure(kiloPascals, 1) : QString::number(kiloPascals, 'f', 1);
    return pascals < 0 ? "-" + magnitude : magnitude;
}

} // namespace

CLiquidPressureSensorsCalibrationDialog::CLiquidPressureSensorsCalibrationDialog(QWidget* parent, const char* name,
                                                                                 bool modal)
    : CBaseCalibrationDialog(parent, name ? name : "CLiquidPressureSensorsCalibrationDialog", modal)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight;
    m_pInstructions = CalibrationForm::Instructions(this, QRect(10, top + 5, 620, 80));
    auto* box = new QGroupBox(this);
    box->setObjectName("boxPressureSensors");
    box->setGeometry(10, top + 90, 620, 285);
    box->setTitle(Tr("Liquid Pressure Sensors"));
    for (int i = 0; i < kSensors; ++i) {
        const int y = 25 + i * 62;
        const QString n = QString::number(i + 1);
        m_captions[i] = Label(box, ("labelSensor" + n).toLatin1().constData(), QRect(10, y, 90, 50));
        m_pressures[i] = Label(box, ("labelCurrentPressure" + n).toLatin1().constData(), QRect(100, y, 130, 50));
        m_pressures[i]->setAlignment(Qt::AlignCenter);
        m_pressures[i]->setText("value");
        m_zeroButtons[i] = Button(box, ("buttonZeroPressure" + n).toLatin1().constData(), QRect(240, y, 150, 50));
        m_calibrationCaptions[i] = Label(box, ("labelCalibration" + n).toLatin1().constData(), QRect(400, y, 100, 50));
        m_calibrationFields[i] = new CNumberEdit(box, ("editCalibration" + n).toLatin1().constData());
        m_calibrationFields[i]->setGeometry(500, y, 110, 50);
        connect(m_zeroButtons[i], &QPushButton::clicked, this, [this, i] { ZeroSensor(i); });
        connect(m_calibrationFields[i], &CNumberEdit::valueChanged, this, [this, i] { SendCalibration(i); });
    }
    m_pParameters = Button(this, "parametersButton", QRect(10, 415, 170, 55));
    m_pOk = Button(this, "okButton", QRect(490, 415, 140, 55));
    languageChange();
    connect(m_pOk, &QPushButton::clicked, this, &CLiquidPressureSensorsCalibrationDialog::onOKClick);
    connect(m_pParameters, &QPushButton::clicked, this, &CLiquidPressureSensorsCalibrationDialog::onParametersClick);

    // init
    for (CNumberEdit* field : m_calibrationFields)
        field->SetRange(0.0, 3.999);
    SetTitle(Tr("Liquid Pressure Sensors Calibration"));
    m_pInstructions->setText(Tr("- Release the product from the system to get the sensor to zero point.") + "\n" +
                             Tr("- Then press the \"Zero Pressure\" button to set the pressure offset.") + "\n");
    m_pKelto = CalibrationForm::FindKelto();
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CLiquidPressureSensorsCalibrationDialog::onTimerUpdate);
    m_pTimer->start(kRefreshMs);
    onTimerUpdate();
    RequestCalibrations();
    m_parametersShown = false;
    CKeltoConfig config;
    for (int i = 0; i < kSensors; ++i) {
        ShowCalibration(i, false);
        m_calibrationFields[i]->SetKeypadTitle(Tr("Calibration Zero Pressure Point"));
        m_calibrationFields[i]->SetDecimals(3);
        if (config.GetLiquidPressureSensorSettings(i).range == kNotInstalled)
            m_zeroButtons[i]->hide();
    }
}

CLiquidPressureSensorsCalibrationDialog::~CLiquidPressureSensorsCalibrationDialog() = default;

void CLiquidPressureSensorsCalibrationDialog::languageChange()
{
    setWindowTitle(Tr("Liquid Pressure Sensors Calibration"));
    for (int i = 0; i < kSensors; ++i) {
        m_captions[i]->setText(Tr("Sensor %1:").arg(i + 1));
        m_zeroButtons[i]->setText(Tr("Zero Pressure"));
        m_calibrationCaptions[i]->setText(Tr("Calibration:"));
    }
    m_pOk->setText(Tr("OK"));
    m_pParameters->setText(m_parametersShown ? Tr("Hide Parameters") : Tr("Show Parameters"));
}

void CLiquidPressureSensorsCalibrationDialog::ShowCalibration(int sensor, bool show)
{
    m_calibrationCaptions[sensor]->setVisible(show);
    m_calibrationFields[sensor]->setVisible(show);
}

void CLiquidPressureSensorsCalibrationDialog::onTimerUpdate()
{
    Refresh();
}

void CLiquidPressureSensorsCalibrationDialog::Refresh()
{
    int present = 0;
    for (int i = 0; i < kSensors; ++i) {
        const CLiquidPressureSensor record = m_pKelto ? m_pKelto->GetLiquidPressureCopy(i) : CLiquidPressureSensor();
        if (!record.IsPresent()) {
            m_pressures[i]->setText(Tr("Disabled"));
            m_zeroButtons[i]->hide();
            ShowCalibration(i, false);
            continue;
        }
        m_pKelto->RequestLiquidPressureZero(i);
        if (!record.m_assigned) {
            m_pressures[i]->setText(Tr("Inactive"));
            m_zeroButtons[i]->hide();
            ShowCalibration(i, false);
            continue;
        }
        ++present;
        m_captions[i]->show();
        m_pressures[i]->show();
        m_zeroButtons[i]->show();
        m_pressures[i]->setText(PressureText(record.m_value));
        // The field takes the value itself, not only its text: entering the
        // same value again is then no change and sends nothing twice, and a
        // different one is sent.
        m_calibrationFields[i]->SetValue(record.m_lastE229 / 1000.0);
    }
    m_pParameters->setEnabled(present > 0);
}

void CLiquidPressureSensorsCalibrationDialog::RequestCalibrations()
{
    if (!m_pKelto)
        return;
    for (int i = 0; i < kSensors; ++i)
        if (m_pKelto->GetLiquidPressureCopy(i).IsPresent())
            m_pKelto->RequestLiquidPressureCalibration(i);
}

void CLiquidPressureSensorsCalibrationDialog::ZeroSensor(int sensor)
{
    CProgramLog::Log(eLogTrace4, "LPCal: zero sensor %d", sensor + 1);
    if (m_pKelto)
        m_pKelto->ZeroLiquidPressureSensor(sensor);
}

void CLiquidPressureSensorsCalibrationDialog::SendCalibration(int sensor)
{
    if (m_pKelto)
        m_pKelto->SetLiquidPressureCalibration(sensor, m_calibrationFields[sensor]->GetValue());
}

void CLiquidPressureSensorsCalibrationDialog::onParametersClick()
{
    for (int i = 0; i < kSensors; ++i) {
        const bool enabled = m_pKelto && m_pKelto->GetLiquidPressureCopy(i).IsPresent();
        ShowCalibration(i, !m_parametersShown && enabled);
    }
    m_parametersShown = !m_parametersShown;
    m_pParameters->setText(m_parametersShown ? Tr("Hide Parameters") : Tr("Show Parameters"));
}

void CLiquidPressureSensorsCalibrationDialog::onOKClick()
{
    m_pTimer->stop();
    accept();
}
