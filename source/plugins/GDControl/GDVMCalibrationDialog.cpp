/*
 * Lays out the calibration form, then drives the blade controller's automatic run from a repeating
 * timer while the operator may also edit the manual values. Nothing runs until setGDController
 * binds a controller and a settings node; it loads the fields, enters calibration mode and starts
 * the timer. From then on each tick steps the controller and copies its progress and status to the
 * form, and a run that ends is stored and read back into the fields. OK writes the fields to the
 * node before it leaves calibration mode, while Cancel only leaves it. The start button merely
 * switches a run on and off within that mode.
 */
#include "plugins/GDControl/GDVMCalibrationDialog.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GDFormLayout.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using GDFormLayout::Placed;

namespace {

constexpr int kWarningIcon = 2;

QLabel* Text(QWidget* parent, const char* name, const QRect& geometry, bool formFont = false)
{
    QLabel* label = Placed(new QLabel(parent), name, geometry, formFont);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A plain line edit that marks the place and size of a field; the constructor later attaches a
// CLineEditX to it, and values are read and set through that one.
QLineEdit* Holder(QWidget* parent, const char* name, const QRect& geometry)
{
    return Placed(new QLineEdit(parent), name, geometry, false);
}

} // namespace

CGDVMCalibrationDialog::CGDVMCalibrationDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    resize(640, 480);
    move(0, 0);
    const int top = kTitleHeight + 6;
    groupBox1 = Placed(new QGroupBox(this), "groupBox1", QRect(10, top, 620, 150), false);
    StartStopCal = Placed(new QPushButton(groupBox1), "StartStopCal", QRect(10, 30, 150, 48));
    statusLabel = Text(groupBox1, "statusLabel", QRect(175, 30, 80, 48), true);
    status = Text(groupBox1, "status", QRect(255, 30, 355, 48), true);
    status->setWordWrap(true);
    progressBarCal = Placed(new QProgressBar(groupBox1), "progressBarCal", QRect(10, 95, 600, 36), false);
    progressBarCal->setRange(0, 100);
    progressBarCal->setValue(0);

    groupBox2 = Placed(new QGroupBox(this), "groupBox2", QRect(10, top + 160, 620, 200), false);
    textLabel1 = Text(groupBox2, "textLabel1", QRect(10, 27, 190, 46));
    Pgainraise = Holder(groupBox2, "Pgainraise", QRect(205, 30, 100, 40));
    textLabel1_2 = Text(groupBox2, "textLabel1_2", QRect(320, 27, 190, 46));
    PgainLower = Holder(groupBox2, "PgainLower", QRect(510, 30, 100, 40));
    textLabel1_3 = Text(groupBox2, "textLabel1_3", QRect(10, 100, 190, 44));
    Deadzone = Holder(groupBox2, "Deadzone", QRect(205, 102, 100, 40));
    textLabel1_3_2 = Text(groupBox2, "textLabel1_3_2", QRect(320, 100, 180, 44));
    setDefaultValveTableButton =
        Placed(new QPushButton(groupBox2), "setDefaultValveTableButton", QRect(510, 98, 100, 48));
    setDefaultValveTableButton->setCheckable(true);

    cancelButton = Placed(new QPushButton(this), "cancelButton", QRect(10, 422, 128, 48));
    doneButton = Placed(new QPushButton(this), "doneButton", QRect(502, 422, 128, 48));

    // Must come before the title and status lines below: SetTitle reads the window title set here,
    // and the "n/a" and "Restart Cal" texts it writes are replaced by those of a form not yet
    // started.
    languageChange();
    connect(doneButton, &QPushButton::clicked, this, &CGDVMCalibrationDialog::onDoneClick);
    connect(StartStopCal, &QPushButton::clicked, this, &CGDVMCalibrationDialog::onStartStopCal);
    connect(cancelButton, &QPushButton::clicked, this, &CGDVMCalibrationDialog::onCancelClick);
    connect(setDefaultValveTableButton, &QPushButton::clicked, this, &CGDVMCalibrationDialog::onSetDefaultValveTable);

    // Lays the form over the active window's top left corner; with no active window it stays at
    // the screen origin.
    if (QWidget* main = QApplication::activeWindow())
        move(main->mapToGlobal(QPoint(0, 0)));
    // The blue bar from the start; the settings handed over name it.
    SetTitle(windowTitle());
    status->setText(tr("none"));
    StartStopCal->setText(tr("Start"));
    m_running = false;
    // The placeholders sit in the group box: the fields are placed there.
    m_pGainRaise = new CLineEditX(groupBox2, "Enter Gain Raise 25-150");
    m_pGainRaise->Attach(Pgainraise, eDecimal, 0, 3);
    m_pGainRaise->SetRange(25.0, 150.0);
    m_pGainLower = new CLineEditX(groupBox2, "Enter Gain lower 25-150");
    m_pGainLower->Attach(PgainLower, eDecimal, 0, 3);
    m_pGainLower->SetRange(25.0, 150.0);
    m_pDeadBand = new CLineEditX(groupBox2, "Enter DeadBand");
    m_pDeadBand->Attach(Deadzone, eDistance, 0, 3);
    m_pDeadBand->SetRange(0.0, 0.05);
    // Zero is a filler until LoadSettings shows the stored values. A form that was never bound has
    // no node, so SaveSettings writes none of it.
    for (CLineEditX* field : {m_pGainRaise, m_pGainLower, m_pDeadBand})
        field->SetDouble(0.0, 2);
    // Only prepared here; setGDController starts it once there is something to step.
    m_timer.setInterval(kTickMs);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &CGDVMCalibrationDialog::onTimerTick);
}

CGDVMCalibrationDialog::~CGDVMCalibrationDialog()
{
    // Does nothing to the controller after OK or Cancel, as m_calibrating is already false then.
    // Otherwise the controller is still called here, so it must outlive the form.
    EndCalibration();
}

void CGDVMCalibrationDialog::languageChange()
{
    setWindowTitle(tr("Gradeon Calibration"));
    groupBox1->setTitle(tr("AutoCal"));
    StartStopCal->setText(tr("Restart Cal"));
    statusLabel->setText(tr("Status:"));
    status->setText(tr("n/a"));
    groupBox2->setTitle(tr("Manual Calibration"));
    textLabel1->setText(tr("Valve Speed Raise") + "\n" + tr("Range 25-150 %"));
    textLabel1_2->setText(tr("Valve Speed Lower") + "\n" + tr("Range 25-150 %"));
    textLabel1_3->setText(tr("Control DeadBand"));
    textLabel1_3_2->setText(tr("Valve Table"));
    setDefaultValveTableButton->setText(tr("Default"));
    doneButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
}

bool CGDVMCalibrationDialog::setGDController(CGDController* controller, ConfigItem* config)
{
    if (!controller || !config) {
        CProgramLog::Log(eLogWarning, "Levelling calibration: no blade controller or settings to calibrate");
        return false;
    }
    // Both pointers are kept but not owned, and are set only after the null check, so a refused
    // call leaves the form as it was.
    m_controller = controller;
    m_config = config;
    SetTitle(QString::fromStdString(config->getName()) + tr(" Calibration"));
    LoadSettings();
    // The warning does not stop the binding: the manual values can still be edited and saved
    // without a module.
    if (m_controller->GetValveModuleType() == 0) {
        SMessageBoxRequest request(kWarningIcon, tr("No Gradeon valve module detected on CAN bus."), QString(),
                                   QString(), QString(), QString(), 0, -1);
        request.SetID(kBoxNoValveModule);
        Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
    }
    // The result gates the ticks, the start button and the later DeleteCalibration. When it is
    // false the timer still runs, but each tick returns at once.
    m_calibrating = m_controller->CreateCalibration();
    m_timer.start();
    return true;
}

void CGDVMCalibrationDialog::LoadSettings()
{
    if (m_config) {
        // A stored gain of 1.0, which is also the default, shows as 50, and 2.0 shows as 100. The
        // field range of 25 to 150 thus stands for stored gains of 0.5 to 3.0.
        m_pGainRaise->SetDouble(m_config->getDouble("PGainRaise", 1.0) * kGainScale, 2);
        m_pGainLower->SetDouble(m_config->getDouble("PGainLower", 1.0) * kGainScale, 2);
        m_pDeadBand->SetDouble(m_config->getDouble("DeadBand", 0.0), 2);
    }
    // Every load releases the toggle, so the default table is written only if the operator presses
    // it after the last load.
    setDefaultValveTableButton->setChecked(false);
}

void CGDVMCalibrationDialog::SaveSettings()
{
    if (!m_config)
        return;
    // The inverse of LoadSettings: 75 in the field is stored as 75 / 50 = 1.5. Both must use the
    // same scale, or the gains would shift with each OK.
    m_config->setDouble("PGainRaise", m_pGainRaise->GetDouble() / kGainScale);
    m_config->setDouble("PGainLower", m_pGainLower->GetDouble() / kGainScale);
    m_config->setDouble("DeadBand", m_pDeadBand->GetDouble());
    if (setDefaultValveTableButton->isChecked() && m_controller)
        m_controller->SetDefaultValveTable(m_config);
    GDFormLayout::SavePluginSettings();
}

void CGDVMCalibrationDialog::onTimerTick()
{
    if (!m_controller || !m_calibrating)
        return;
    // False means that the run is over. The fields are loaded after the result is stored so that
    // they show it; unsaved manual entries are replaced at that moment.
    if (!m_controller->StepCalibration()) {
        // The run ended: what it found is kept at once.
        if (m_controller->SaveCalibration(m_config))
            GDFormLayout::SavePluginSettings();
        StartStopCal->setText(tr("Restart"));
        LoadSettings();
        m_running = false;
    }
    // Read after the end of a run too, so the bar and the status show its final state.
    progressBarCal->setValue(m_controller->GetCalibrationProgress());
    status->setText(m_controller->GetCalibrationStatus());
}

void CGDVMCalibrationDialog::onStartStopCal()
{
    if (!m_controller || !m_calibrating)
        return;
    if (!m_running) {
        m_controller->StartCalibration();
        StartStopCal->setText(tr("Stop"));
        m_running = true;
        // A default table chosen before the run must not replace the run's result on OK; the
        // operator has to choose it again afterwards.
        setDefaultValveTableButton->setChecked(false);
    } else {
        // Stops the run but not the calibration mode or the timer, so the next click can start
        // again.
        m_controller->StopCalibration();
        StartStopCal->setText(tr("Restart"));
        m_running = false;
    }
}

void CGDVMCalibrationDialog::onSetDefaultValveTable()
{
    // The toggle's state is read when the form is accepted.
}

void CGDVMCalibrationDialog::EndCalibration()
{
    // The timer goes first so that no tick steps a calibration that has been deleted. The cleared
    // flags make a second call harmless.
    m_timer.stop();
    if (m_controller && m_calibrating)
        m_controller->DeleteCalibration();
    m_calibrating = false;
    m_running = false;
}

void CGDVMCalibrationDialog::onDoneClick()
{
    // Saved while the controller is still in calibration mode; EndCalibration follows, and accept
    // closes the form last.
    SaveSettings();
    EndCalibration();
    accept();
}

void CGDVMCalibrationDialog::onCancelClick()
{
    // Drops the manual entries, but the result of a run that has already ended was stored by
    // onTimerTick and stays.
    EndCalibration();
    reject();
}
