/*
 * Runs the seed meters of one channel for a set number of revolutions and shows the seeds counted
 * on one row. The constructor builds the form and finds the manager; SetChannel must follow, as it
 * loads the channel's saved settings and rows and turns its reports on. Start passes the fields to
 * the manager, and the manager's events then bring the count and the running state back.
 * m_endPending records that reports or meters may still need ending, and OK, Escape and the
 * destructor all end them through EndTestAndReports.
 */
#include "plugins/PDControl/SeedChannelTestDialog.h"

#include "core/GUI/NumberEdit.h"
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/Material.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/Unit.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using CalibrationForm::Button;
using CalibrationForm::Label;

namespace {

// Free functions have no tr of their own, so the context is given by hand and has to match the
// class name.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CSeedChannelTestDialog", text);
}

// Each line is a text of its own for the translators; the line breaks are added outside the
// translated parts.
QString InstructionText()
{
    return Tr("- Ensure implement is raised") + "\n" +
           Tr("- With brakes locked and transmission in PARK position, start engine") + "\n" +
           Tr("- Engage hydraulics and run engine at normal speed until hydraulic fluid is at operating temperature") +
           "\n" + Tr("- Press Start button") + "\n" + Tr("- Press and hold Remote Test button");
}

CNumberEdit* Number(QWidget* parent, const char* name, const QRect& place)
{
    auto* field = new CNumberEdit(parent, name);
    field->setGeometry(place);
    return field;
}

} // namespace

// languageChange runs before init because it writes a placeholder into the seed count, which init
// then clears.
CSeedChannelTestDialog::CSeedChannelTestDialog(QWidget* parent, const char* name)
    : CBaseCalibrationDialog(parent, name ? name : "CSeedChannelTestDialog", false, Qt::WindowFlags())
{
    setFixedSize(640, 480);
    const int top = kTitleHeight;
    const int captionX = 380;
    const int fieldX = 500;
    // The captions end well short of their fields: a longer one wraps onto
    // a second line rather than running into the field beside it, each
    // caption centred on its field's row.
    const int captionWidth = 110;
    const int captionHeight = 46;
    // The caption is 6 pixels taller than its field, so it starts 3 higher: for a field from 60 to
    // 100 it runs from 57 to 103, and both are centred on 80.
    const int captionRaise = (captionHeight - 40) / 2;
    auto caption = [&](const char* name, int row) {
        return Label(this, name, QRect(captionX, row - captionRaise, captionWidth, captionHeight));
    };
    channelMaterialIcon = Label(this, "channelMaterialIcon", QRect(10, top + 5, 50, 50));
    channelMaterialIcon->setScaledContents(true);
    descriptionLabel = Label(this, "descriptionLabel", QRect(70, top + 5, 560, 50), 16);

    numRevsLabel = caption("numRevsLabel", top + 60);
    numRevsEdit = Number(this, "numRevsEdit", QRect(fieldX, top + 60, 130, 40));
    groundSpeedLabel = caption("groundSpeedLabel", top + 105);
    groundSpeedEdit = Number(this, "groundSpeedEdit", QRect(fieldX, top + 105, 130, 40));
    rowToMonitorLabel = caption("rowToMonitorLabel", top + 150);
    rowToMonitorEdit = Number(this, "rowToMonitorEdit", QRect(fieldX, top + 150, 130, 40));
    targetRateLabel = caption("targetRateLabel", top + 195);
    targetRateEdit = Number(this, "targetRateEdit", QRect(fieldX, top + 195, 130, 40));
    for (QLabel* label : {numRevsLabel, groundSpeedLabel, rowToMonitorLabel, targetRateLabel})
        label->setWordWrap(true);

    seedCountLabel = Label(this, "seedCountLabel", QRect(captionX, top + 245, 120, 30));
    seedCountValue = Label(this, "seedCountValue", QRect(fieldX, top + 245, 130, 30));
    seedCountValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Lies over the count and its caption. onRowToMonitorChanged shows either this note or those
    // two, never both.
    seedCountUnavailableLabel = Label(this, "seedCountUnavailableLabel", QRect(captionX, top + 240, 250, 75));
    seedCountUnavailableLabel->setWordWrap(true);

    instructionsBodyLabel = CalibrationForm::Instructions(this, QRect(10, top + 60, 360, 310));
    // The cast gives null if the body's parent is not a group box, which is why the group is
    // tested here and in languageChange.
    instructionsGroup = qobject_cast<QGroupBox*>(instructionsBodyLabel->parentWidget());
    if (instructionsGroup) {
        QFont font = instructionsGroup->font();
        font.setBold(true);
        instructionsGroup->setFont(font);
    }

    // Start is made after Cancel Cal and covers it.
    stopButton = Button(this, "stopButton", QRect(captionX, top + 320, 140, 55));
    startButton = Button(this, "startButton", QRect(captionX, top + 320, 140, 55));
    okButton = Button(this, "okButton", QRect(490, 415, 140, 55));

    languageChange();
    connect(startButton, &QPushButton::clicked, this, &CSeedChannelTestDialog::onStartClick);
    connect(stopButton, &QPushButton::clicked, this, &CSeedChannelTestDialog::onStopClick);
    connect(okButton, &QPushButton::clicked, this, &CSeedChannelTestDialog::onOKClick);
    init();
}

CSeedChannelTestDialog::~CSeedChannelTestDialog()
{
    // A form dropped without OK or Escape must not leave the meters turning
    // or the reports running. The manager may be gone by now: only the one
    // still registered is told.
    if (m_endPending && m_pKelto && CalibrationForm::FindKelto() != m_pKelto) {
        CProgramLog::Log(eLogWarning, "Seed channel test: manager gone before the form, nothing stopped");
        // Without the pointer the calls to the manager are skipped, while the rest of the ending
        // still runs.
        m_pKelto = nullptr;
    }
    // The child widgets still exist at this point, as Qt deletes them only in the base destructor,
    // so StopCalibration can still hide and show the buttons.
    EndTestAndReports();
}

// The values put in here are only a starting point: SetChannel replaces speed, revolutions and row
// with the saved ones and fills in the target rate, which gets none here. Monitored row 0 means
// that no row is being reported.
void CSeedChannelTestDialog::init()
{
    SetTitle(Tr("Seed Channel Test"));
    m_running = false;
    m_pKelto = CalibrationForm::FindKelto();
    m_monitoredRow = 0;

    numRevsEdit->SetKeypadTitle(Tr("Enter the number of revolutions of the seed meters to run for the test"));
    numRevsEdit->SetAllowNegative(0);
    numRevsEdit->SetUnits(kUnitNone);
    numRevsEdit->SetIntRange(kMinRevolutions, kMaxRevolutions);
    numRevsEdit->SetInt(kDefaultRevolutions);

    groundSpeedEdit->SetKeypadTitle(Tr("Enter the ground speed for the test"));
    groundSpeedEdit->SetAllowNegative(0);
    groundSpeedEdit->SetUnits(kUnitKilometresPerHour);
    groundSpeedEdit->SetRange(0.0, kMaxGroundSpeedKmh);
    groundSpeedEdit->SetValue(kDefaultGroundSpeedKmh, kUnitKilometresPerHour);

    rowToMonitorEdit->SetKeypadTitle(Tr("Enter the row number to monitor during the test"));
    rowToMonitorEdit->SetAllowNegative(0);
    rowToMonitorEdit->SetUnits(kUnitNone);
    rowToMonitorEdit->SetIntRange(1, kMaxRow);
    rowToMonitorEdit->SetInt(1);

    targetRateEdit->SetKeypadTitle(Tr("Enter the target rate for the test"));
    targetRateEdit->SetAllowNegative(0);
    targetRateEdit->SetUnits(kUnitThousandSeedsPerHectare);
    targetRateEdit->SetRange(kMinTargetRate, kMaxTargetRate);

    seedCountValue->clear();
    seedCountUnavailableLabel->setFont(kFontHelvetica12Bold);
    instructionsBodyLabel->setFont(kFontHelvetica12Bold);
    SetInstructions(InstructionText());
    stopButton->hide();

    // Connected at the end, so that setting row 1 above does not ask for row reports before a
    // channel is known.
    connect(rowToMonitorEdit, &CNumberEdit::valueChanged, this, &CSeedChannelTestDialog::onRowToMonitorChanged);
}

void CSeedChannelTestDialog::languageChange()
{
    setWindowTitle(Tr("Seed Channel Test"));
    descriptionLabel->setText(Tr("Channel Description"));
    numRevsLabel->setText(Tr("Number of Revs"));
    groundSpeedLabel->setText(Tr("Ground Speed"));
    rowToMonitorLabel->setText(Tr("Row to Monitor"));
    targetRateLabel->setText(Tr("Test Target Rate"));
    seedCountLabel->setText(Tr("Seed Count"));
    seedCountValue->setText(Tr("value goes here"));
    seedCountUnavailableLabel->setText(
        Tr("Note: Seed count will only be available if system fitted with population sensors."));
    if (instructionsGroup)
        instructionsGroup->setTitle(Tr("Instructions"));
    startButton->setText(Tr("Start"));
    stopButton->setText(Tr("Cancel Cal"));
    okButton->setText(Tr("OK"));
}

void CSeedChannelTestDialog::SetInstructions(const QString& text)
{
    instructionsBodyLabel->setText(text);
}

// Channels count from 0 here and are shown from 1. A negative channel means none has been set yet.
void CSeedChannelTestDialog::SetChannel(int channel)
{
    // The old channel's reports must be stopped before the base class takes the new number, since
    // GetChannel gives the new one from then on.
    if (GetChannel() >= 0 && m_pKelto)
        m_pKelto->SetCalibrationReporting(GetChannel(), false);
    CBaseCalibrationDialog::SetChannel(channel);

    CKeltoConfig config;
    descriptionLabel->setText(config.GetChannelTitle(channel));
    channelMaterialIcon->setPixmap(CMaterial::GetTypeIcon(config.GetChannelMaterialType(channel)));

    const SSeedChannelTestSettings saved = config.GetSeedChannelTestSettings(channel);
    groundSpeedEdit->SetValue(saved.targetGroundSpeed, kUnitKilometresPerHour);
    numRevsEdit->SetInt(saved.numRevs);

    // Rows are numbered from 1 across the channels in channel order.
    const int count = config.GetChannelRowCount(channel);
    const int first = config.GetChannelFirstRow(channel);
    // With 12 rows on each of the first two channels, the second has rows 13 to 24, and a saved
    // row 5 is replaced by 13. A channel without rows gets a range of just its first row.
    const int last = count > 0 ? first + count - 1 : first;
    m_monitoredRow = saved.rowToMonitor;
    if (m_monitoredRow < first || m_monitoredRow > last) {
        CProgramLog::Log(eLogTrace4, "Seed channel test: saved row %d is not one of channel %d's rows %d..%d",
                         saved.rowToMonitor, channel + 1, first, last);
        m_monitoredRow = first;
    }
    rowToMonitorEdit->SetIntRange(first, last);
    rowToMonitorEdit->SetInt(m_monitoredRow);
    // Called directly because the sensor has to be looked up even when the row number in the field
    // did not change. If the field has signalled as well, the row's reports are simply turned off
    // and on again.
    onRowToMonitorChanged();

    if (count <= 0) {
        // Without rows there is nothing to turn, so the test cannot be started, but the form stays
        // open and the warning tells the operator where to assign rows.
        startButton->setEnabled(false);
        CalibrationForm::PublishWarning(
            Tr("There are no rows assigned to this channel"),
            Tr("The Seed Channel Test cannot be run on this channel because no rows have been assigned to it.") + " " +
                Tr("Please go to the Channel Configuration screen to assign rows to the channel."));
    }

    // No default preset reads -1.0, which the field's range lifts to its least.
    targetRateEdit->SetValue(config.GetChannelDefaultRate(channel), kUnitThousandSeedsPerHectare);

    if (m_pKelto)
        m_pKelto->SetCalibrationReporting(channel, true);
    // Set as soon as reports may be running, before any test, so that closing the form straight
    // away still turns them off.
    m_endPending = true;
}

// m_monitoredRow still holds the previous row on entry. Its reports are stopped before the new
// number is read, so that one row at a time is reported.
void CSeedChannelTestDialog::onRowToMonitorChanged()
{
    if (m_monitoredRow > 0 && m_pKelto)
        m_pKelto->SetRowReporting(m_monitoredRow, false);
    m_monitoredRow = rowToMonitorEdit->GetInt();
    int kind = -1;
    if (m_monitoredRow > 0 && m_pKelto)
        kind = m_pKelto->GetRowSensorType(m_monitoredRow - 1);
    if (kind == kPopulationSensor) {
        // The count on show belongs to the previous row and is wiped before the new row reports.
        seedCountValue->clear();
        seedCountValue->show();
        seedCountLabel->show();
        seedCountUnavailableLabel->hide();
        m_pKelto->SetRowReporting(m_monitoredRow, true);
        m_endPending = true;
    } else {
        seedCountValue->hide();
        seedCountLabel->hide();
        seedCountUnavailableLabel->show();
    }
}

// The base class sees each event first, even a null one. Row totals and channel details then count
// as taken whatever it answered, also when they concern another row or channel; other events keep
// the base's answer.
bool CSeedChannelTestDialog::HandleEvent(QEvent* event)
{
    const bool taken = CBaseCalibrationDialog::HandleEvent(event);
    if (!event)
        return taken;
    switch (KeltoEventNumber(event->type())) {
    case eKeltoRowTotal: {
        const auto* counts = static_cast<const CRowTotalEvent*>(event);
        // A late report of the row watched before is dropped by the row number, and a negative
        // total leaves the last count standing.
        if (counts->m_row == m_monitoredRow && counts->m_total >= 0)
            seedCountValue->setText(QString::number(counts->m_total));
        return true;
    }
    case eKeltoChannelDetails: {
        const auto* details = static_cast<const CChannelDetailsEvent*>(event);
        if (details->m_channel == GetChannel() && details->m_calibrationCommand == kStateRunning)
            SetInstructions(Tr("- Running") + "\n" + Tr("- Please wait for selected number of revolutions to complete"));
        return true;
    }
    default: return taken;
    }
}

// Saves the settings even when there is no manager. The target rate is not among them: it goes to
// the manager only, and SetChannel fills it from the channel's default rate the next time.
void CSeedChannelTestDialog::StartCalibration()
{
    const int channel = GetChannel();
    // A channel that is off is switched on for the test and the fact remembered. One that was
    // already on leaves the flag alone, so it is not switched off afterwards.
    if (m_pKelto && !m_pKelto->IsChannelOn(channel)) {
        m_pKelto->SetChannelOn(channel, true);
        m_switchedChannelOn = true;
    }
    m_running = true;
    m_endPending = true;
    SSeedChannelTestSettings settings;
    settings.targetGroundSpeed = groundSpeedEdit->GetValue();
    settings.numRevs = numRevsEdit->GetInt();
    settings.rowToMonitor = rowToMonitorEdit->GetInt();
    CKeltoConfig().SetSeedChannelTestSettings(channel, settings);
    CBaseCalibrationDialog::StartCalibration();
    if (m_pKelto)
        m_pKelto->StartSeedChannelTest(channel, settings.rowToMonitor, settings.targetGroundSpeed,
                                       targetRateEdit->GetValue(), settings.numRevs);
    // Both buttons share one place with Start on top, so hiding Start brings Cancel Cal into view.
    startButton->hide();
    stopButton->show();
}

// The flag is dropped in every case, so a second call does nothing. Otherwise OK after a completed
// test would switch off a channel that someone had turned on in the meantime.
void CSeedChannelTestDialog::RestoreChannelState()
{
    if (m_switchedChannelOn && m_pKelto && GetChannel() >= 0)
        m_pKelto->SetChannelOn(GetChannel(), false);
    m_switchedChannelOn = false;
}

// Also runs when no test was started, as on OK. The stop goes out before the channel is switched
// back off, and the buttons return to Start whether or not there is a manager.
void CSeedChannelTestDialog::StopCalibration()
{
    m_running = false;
    if (m_pKelto)
        m_pKelto->StopSeedChannelTest(GetChannel());
    EndCalibration();
    RestoreChannelState();
    stopButton->hide();
    startButton->show();
}

// Unlike StopCalibration this sends no stop. m_endPending stays set, so the stop still goes out
// when the form closes.
void CSeedChannelTestDialog::CompleteCalibration()
{
    if (!m_running)
        return;
    // The master has stopped the meters; the test stays marked on the
    // manager until OK or the next start, but the channel goes back as it was.
    EndCalibration();
    RestoreChannelState();
    stopButton->hide();
    startButton->show();
    SetInstructions(Tr("Seed channel test complete"));
}

// StopCalibration clears m_running, so a failure reported twice, or after a cancel, is ignored.
void CSeedChannelTestDialog::FailCalibration()
{
    if (!m_running)
        return;
    StopCalibration();
    // Set after the stop so that the outcome is the text left standing.
    SetInstructions(Tr("Seed channel test failed"));
}

// Does nothing unless a test is running, so no warning is published for a test that never began.
void CSeedChannelTestDialog::CancelCalibration()
{
    if (!m_running)
        return;
    StopCalibration();
    const QString text = Tr("The test has been cancelled");
    SetInstructions(text);
    CalibrationForm::PublishWarning(text, QString());
}

// A status that arrives before the start or after a stop is dropped, which keeps the instructions
// or the outcome readable.
void CSeedChannelTestDialog::ShowStatus(const QString& text)
{
    if (m_running)
        SetInstructions(text);
}

void CSeedChannelTestDialog::onStartClick()
{
    CProgramLog::Log(eLogTrace4, "Seed channel test: Start channel %d row %d", GetChannel() + 1,
                     rowToMonitorEdit->GetInt());
    StartCalibration();
}

void CSeedChannelTestDialog::onStopClick()
{
    CProgramLog::Log(eLogTrace4, "Seed channel test: Cancel Cal");
    CancelCalibration();
}

// Reports are turned off first and the test is stopped after that. StopCalibration is called even
// without a manager, so the base class and the buttons are brought back too.
void CSeedChannelTestDialog::EndTestAndReports()
{
    if (!m_endPending)
        return;
    // Cleared before the work, so each way of closing ends things once: after OK or Escape the
    // destructor finds nothing pending.
    m_endPending = false;
    if (m_pKelto) {
        if (GetChannel() >= 0)
            m_pKelto->SetCalibrationReporting(GetChannel(), false);
        if (m_monitoredRow > 0)
            m_pKelto->SetRowReporting(m_monitoredRow, false);
    }
    StopCalibration();
}

void CSeedChannelTestDialog::onOKClick()
{
    // OK always sends the stop, whether or not a test ran here.
    m_endPending = true;
    EndTestAndReports();
    accept();
}

// Escape sends the stop only if something is pending, and does so before the base class closes the
// form.
void CSeedChannelTestDialog::reject()
{
    EndTestAndReports();
    CBaseCalibrationDialog::reject();
}
