/*
 * Runs a flush of the boom through a driver handed in by the caller. The constructor builds the
 * labels and starts the timer, but ticks do nothing until setVRController supplies a driver. From
 * then on a tick steps the driver and, once the link is up, commands speed, rate and sections and
 * shows volume, flow and errors. The destructor takes back the speed source and the sections with
 * one last step, so the driver must outlive the form.
 */
#include "ratecontrol/NalveFlushDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/NalveForms.h"
#include "ratecontrol/VRNalve.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kConnected = 4;
constexpr int kExternalSpeed = 2;
constexpr double kDefaultRate = 187080.0;
// Used when there are no preferences: 16.09344 km/h / 3.6 commands 4.4704 m/s, and the default
// rate 187080 / 1000 commands 187.08.
constexpr double kDefaultSpeedKph = 16.09344;

} // namespace

CNalveFlushDialog::CNalveFlushDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CNalveFlushDialog", true)
{
    resize(640, 480);
    textLabel2 = FormWidgets::Label(this, QString(), "textLabel2", QRect(200, 144, 97, 30));
    status = FormWidgets::Label(this, QString(), "status", QRect(324, 144, 250, 30));
    textLabel2_3 = FormWidgets::Label(this, QString(), "textLabel2_3", QRect(200, 176, 97, 30));
    errorCode = FormWidgets::Label(this, QString(), "errorCode", QRect(324, 176, 250, 30));
    labelTankVolume = FormWidgets::Label(this, QString(), "labelTankVolume", QRect(200, 244, 101, 30));
    textTankVolume = FormWidgets::Label(this, QString(), "textTankVolume", QRect(324, 244, 250, 30));
    labelCurrentFlow = FormWidgets::Label(this, QString(), "labelCurrentFlow", QRect(200, 274, 97, 30));
    textCurrentFlow = FormWidgets::Label(this, QString(), "textCurrentFlow", QRect(324, 274, 250, 30));
    doneButton = FormWidgets::Button(this, QString(), "doneButton", QRect(480, 409, 113, 56));
    languageChange();
    connect(doneButton, &QPushButton::clicked, this, &CNalveFlushDialog::onDoneClick);
    // Last, because init replaces the status text and the button geometry set above.
    init();
}

CNalveFlushDialog::~CNalveFlushDialog()
{
    destroy();
}

void CNalveFlushDialog::languageChange()
{
    setWindowTitle(tr("Form1"));
    textLabel2->setText(tr("Status:"));
    status->setText(tr("n/a"));
    textLabel2_3->setText(tr("Error Code:"));
    errorCode->setText(tr("n/a"));
    labelTankVolume->setText(tr("Tank Volume:"));
    textTankVolume->setText(tr("n/a"));
    labelCurrentFlow->setText(tr("Current Flow:"));
    textCurrentFlow->setText(tr("n/a"));
    doneButton->setText(tr("OK"));
}

void CNalveFlushDialog::init()
{
    SetTitle(tr("Swiftarm Flush"));
    doneButton->setGeometry(500, 420, 128, 48);
    status->setText(tr("none"));
    connect(&m_timer, &QTimer::timeout, this, &CNalveFlushDialog::onTimerTick);
    m_timer.start(kTickMs);
}

void CNalveFlushDialog::destroy()
{
    m_timer.stop();
    if (!m_nalve)
        return;
    // Only the external source is put back to 0. A driver that came with another source was not
    // switched by setVRController and keeps it here.
    if (m_nalve->GetSpeedSource() == kExternalSpeed)
        m_nalve->SetSpeedSource(0);
    m_nalve->SetSectionOnMask(0);
    // The mask is cleared before this step so that the driver's Update runs once with the sections
    // off; the timer is already stopped, so no later tick would do it.
    NalveForms::StepLocked(m_nalve);
    m_nalve = nullptr;
}

bool CNalveFlushDialog::ConfirmStart(QWidget* parent)
{
    return CMessageBox::Question(parent,
                                 tr("Flushing sprays through every boom section.\n\nStart the flush?"),
                                 CMessageBox::eYes, CMessageBox::eNo) == CMessageBox::eYes;
}

void CNalveFlushDialog::setVRController(CVRNalve* pNalve)
{
    m_nalve = pNalve;
    if (m_nalve && m_nalve->GetSpeedSource() == 0)
        m_nalve->SetSpeedSource(kExternalSpeed);
}

void CNalveFlushDialog::onDoneClick()
{
    if (m_nalve && g_pPreferences)
        g_pPreferences->m_currentTankVolume.Set(m_nalve->GetTankVolume());
    accept();
}

void CNalveFlushDialog::onTimerTick()
{
    if (!m_nalve)
        return;
    NalveForms::StepLocked(m_nalve);
    // Until the link is up no speed, rate or section command is given, and the other readings keep
    // their last text.
    if (m_nalve->GetCommsState() != kConnected) {
        status->setText(tr("Connecting"));
        return;
    }
    const double speedKph = g_pPreferences ? g_pPreferences->m_flowCalSpeed.Get() : kDefaultSpeedKph;
    const double rate = g_pPreferences ? g_pPreferences->m_flowCalRate.Get() : kDefaultRate;
    m_nalve->SetGroundSpeed(speedKph / 3.6);
    m_nalve->SetTestRate(rate / 1000.0);
    // -1 has all bits set, so every section is on whatever their number. The commands follow the
    // step above, so the next tick's step is the first of this form's to run with them.
    m_nalve->SetSectionOnMask(-1);
    status->setText(tr("Flushing."));
    const SNalveError error = m_nalve->TakeLastError();
    if (error.code != 0)
        errorCode->setText(CVRNalve::GetErrorText(error.code, error.reason, error.data));
    CUnitsTranslation units;
    textTankVolume->setText(units.FormatValue(m_nalve->GetTankVolume(), eVolume, 2));
    textCurrentFlow->setText(units.FormatValue(m_nalve->GetFlowRate(), eVolumePerMinute, 2));
}
