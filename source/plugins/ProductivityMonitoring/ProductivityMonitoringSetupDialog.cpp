/*
 * Shows the plugin's settings for editing and runs the logger's log download. setConfig copies the
 * settings into members and controls; the members then stay as the loaded baseline, and onOkay
 * compares the controls with them to decide what to write back. The CCT button switches between
 * two sets of controls: those for the outside logger and those for detecting stops locally. A
 * download is started on the link and then watched by a one-second timer, which locks the main
 * buttons until it reports an outcome. setConfig should run before the form is shown, since it
 * supplies both the settings and the link.
 */
#include "plugins/ProductivityMonitoring/ProductivityMonitoringSetupDialog.h"

#include "core/Field/DataDictionary.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "plugins/ProductivityMonitoring/CodeNumberKeyboard.h"
#include "plugins/ProductivityMonitoring/ProductivityLink.h"
#include "utilities/Configuration.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cmath>

// Lays the form out at fixed positions; the dialog is the Qt parent of the widgets and deletes
// them. The order near the end matters: languageChange writes to the buttons, so they must exist
// by then, and SetTitle copies the window title that languageChange has just set.
CProductivityMonitoringSetupDialog::CProductivityMonitoringSetupDialog(QWidget* parent)
    : CBaseDialog(parent, "CProductivityMonitoringSetupDialog", true)
{
    setFixedSize(640, 480);
    QFont font = this->font();
    font.setPixelSize(18);
    setFont(font);
    // A caption too long for one line beside its field wraps onto two,
    // centred on the field's row.
    struct SLabel { const char* name; const char* text; QRect place; bool wrap = false; };
    const SLabel labels[] = {
        {"portLabel", QT_TR_NOOP("Port"), QRect(530, 42, 70, 35)},
        {"textLabelBaudRate", QT_TR_NOOP("Baud rate"), QRect(455, 142, 80, 35)},
        {"textLabelParity", QT_TR_NOOP("Parity"), QRect(455, 182, 80, 35)},
        {"textLabelDataBits", QT_TR_NOOP("Data bits"), QRect(455, 222, 80, 35)},
        {"textLabelStopBits", QT_TR_NOOP("Stop bits"), QRect(455, 262, 80, 35)},
        {"textLabelLogFieldOpen", QT_TR_NOOP("Logging Rate While Field Open"), QRect(10, 140, 264, 35)},
        {"textLabelLogFieldClosed", QT_TR_NOOP("Logging Rate While Field Closed"), QRect(10, 182, 250, 52), true},
        {"textLabelMinimumOperatingSpeed", QT_TR_NOOP("Minimum Operating Speed"), QRect(10, 240, 264, 35)},
        {"textLabelMaximumStoppageTime", QT_TR_NOOP("Maximum Stoppage Time"), QRect(10, 290, 264, 35)},
        {"textLabelProductiveWhen", QT_TR_NOOP("Productive When"), QRect(10, 340, 264, 35)},
    };
    for (const SLabel& l : labels) {
        auto* label = new QLabel(tr(l.text), this);
        label->setObjectName(QLatin1String(l.name));
        label->setGeometry(l.place);
        label->setWordWrap(l.wrap);
        // The object name decides which labels are greyed out together with the local detection
        // controls. Five match: the two logging rates, minimum speed, maximum stoppage and
        // "Productive When". A new label whose name starts with "textLabelM" or "textLabelLog"
        // would join them, while the port and serial labels stay enabled.
        if (QByteArray(l.name).startsWith("textLabelLog") || QByteArray(l.name).startsWith("textLabelM") ||
            QByteArray(l.name) == "textLabelProductiveWhen")
            m_localDetection << label;
    }
    m_pPort = Combo("portNumber", {tr("P4 Controller"), tr("P5 Extension")}, QRect(490, 82, 140, 35));
    // The settings store the position in this list, not the rate: 2 means 9600. Inserting or
    // reordering entries here, or in the other serial lists, would change the meaning of settings
    // already saved and of the numbers the plugin passes to the port.
    m_pBaud = Combo("comboBoxBaudRate", {"2400", "4800", "9600", "19200", "38400", "57600"}, QRect(545, 142, 80, 35));
    m_pParity = Combo("comboBoxParity", {tr("None"), tr("Odd"), tr("Even")}, QRect(545, 182, 80, 35));
    m_pDataBits = Combo("comboBoxDataBits", {"5", "6", "7", "8"}, QRect(545, 222, 80, 35));
    m_pStopBits = Combo("comboBoxStopBits", {"1", "1.5", "2"}, QRect(545, 262, 80, 35));
    // The positions must match the plugin's OnGuidanceData: 1 watches logging, 2 guidance
    // engagement and 3 the minimum speed. Position 0, "None", matches no branch there, so nothing
    // is detected locally.
    m_pProductiveWhen = Combo("comboBoxProductiveWhen",
                              {tr("None"), tr("Logging"), tr("SX Engaged"), tr("Minimum Speed")},
                              QRect(276, 340, 160, 35));
    m_localDetection << m_pProductiveWhen;
    m_pCct = Toggle("buttonEnableVerdalCCT", QRect(20, 40, 110, 90));
    m_pRequest = Toggle("buttonRequestLog", QRect(140, 40, 113, 90));
    m_pGga = Toggle("buttonEnableGGA", QRect(276, 40, 144, 40));
    m_pVtg = Toggle("buttonEnableVTG", QRect(276, 90, 144, 40));
    m_pRateOpen = Value("lineEditLoggingRateWhileFieldOpen", tr("Enter Rate While Field Open"),
                        QRect(276, 140, 144, 36), eSeconds, 300);
    m_pRateClosed = Value("lineEditLoggingRateWhileFieldClosed", tr("Enter Rate While Field Closed"),
                          QRect(276, 190, 144, 36), eSeconds, 300);
    m_pMinimumSpeed = Value("lineEditMinimumOperatingSpeed", tr("Enter Minimum Operating Speed"),
                            QRect(276, 240, 144, 35), eSpeed, 100);
    m_pMaximumStoppage = Value("lineEditMaximumStoppageTime", tr("Enter Maximum Stoppage Time"),
                               QRect(276, 290, 144, 36), eSeconds, 1800);
    m_pCancel = new QPushButton(this);
    m_pCancel->setObjectName(QStringLiteral("buttonCancel"));
    m_pCancel->setGeometry(10, 420, 128, 48);
    m_pTestUI = new QPushButton(this);
    m_pTestUI->setObjectName(QStringLiteral("buttonTestUI"));
    // On the line of Cancel and OK.
    m_pTestUI->setGeometry(271, 420, 130, 48);
    m_pOk = new QPushButton(this);
    m_pOk->setObjectName(QStringLiteral("buttonOK"));
    m_pOk->setGeometry(500, 420, 128, 48);
    m_pOk->setDefault(true);
    m_pTimer = new QTimer(this);
    connect(m_pOk, &QPushButton::clicked, this, &CProductivityMonitoringSetupDialog::onOkay);
    connect(m_pCancel, &QPushButton::clicked, this, &CProductivityMonitoringSetupDialog::onCancel);
    connect(m_pCct, &QPushButton::toggled, this, &CProductivityMonitoringSetupDialog::buttonEnableVerdalCCT_toggled);
    connect(m_pTestUI, &QPushButton::clicked, this, &CProductivityMonitoringSetupDialog::buttonTestUI_clicked);
    connect(m_pRequest, &QPushButton::toggled, this, &CProductivityMonitoringSetupDialog::buttonRequest_toggled);
    connect(m_pTimer, &QTimer::timeout, this, &CProductivityMonitoringSetupDialog::timerTick);
    languageChange();
    SetTitle(windowTitle());
    // Each field shows a value with its unit from the start: the values
    // settings without these entries get.
    m_pRateOpen->SetDouble(m_rateOpen, 2);
    m_pRateClosed->SetDouble(m_rateClosed, 2);
    m_pMinimumSpeed->SetDouble(m_minimumSpeed, 2);
    m_pMaximumStoppage->SetDouble(m_maximumStoppage, 2);
}

QComboBox* CProductivityMonitoringSetupDialog::Combo(const char* name, const QStringList& items, const QRect& place)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    combo->setGeometry(place);
    return combo;
}

QPushButton* CProductivityMonitoringSetupDialog::Toggle(const char* name, const QRect& place)
{
    auto* button = new QPushButton(this);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setGeometry(place);
    return button;
}

// Makes a numeric field limited to 0 up to the given upper value, such as 300 for the logging
// rates. The placeholder widget carries the rectangle that Attach is given. The field also joins
// the local detection group, so it is disabled while CCT is on.
CLineEditX* CProductivityMonitoringSetupDialog::Value(const char* name, const QString& prompt, const QRect& place,
                                                      int units, double upper)
{
    auto* placeholder = new QWidget(this);
    placeholder->setGeometry(place);
    auto* edit = new CLineEditX(this, name, prompt);
    edit->Attach(placeholder, units, 0, 2);
    edit->SetRange(0.0, upper);
    m_localDetection << edit;
    return edit;
}

// Needs the buttons to exist already. The request button's caption set here is also the one
// timerTick puts back after using the button as a progress display.
void CProductivityMonitoringSetupDialog::languageChange()
{
    setWindowTitle(tr("Productivity Monitoring Setup"));
    m_pCct->setText(tr("Verdal CCT"));
    m_pRequest->setText(tr("Request\nDownload"));
    m_pGga->setText(tr("Output GGA"));
    m_pVtg->setText(tr("Output VTG"));
    m_pCancel->setText(tr("Cancel"));
    m_pTestUI->setText(tr("Test UI"));
    m_pOk->setText(tr("OK"));
}

// Call before exec. With no node the members keep their present values and the controls show
// those, and OK then writes nothing. The link may be null; the download button then starts
// nothing.
void CProductivityMonitoringSetupDialog::setConfig(ConfigItem* node, CProductivityLink* link)
{
    m_pNode = node;
    m_pLink = link;
    if (node) {
        m_port = node->getInt("port", 1);
        m_minimumSpeed = node->getDouble("Minimum Operating Speed", 1.4);
        m_maximumStoppage = node->getDouble("Maximum Stoppage Time", 15.0);
        m_rateOpen = node->getDouble("Rate Field Open", 2.0);
        m_rateClosed = node->getDouble("Rate Field Closed", 10.0);
        m_baud = node->getInt("Baud rate", 2);
        m_dataBits = node->getInt("Data bits", 3);
        m_parity = node->getInt("Parity", 0);
        m_stopBits = node->getInt("Stop bits", 0);
        m_productiveWhen = node->getInt("Productive When", 1);
        m_cct = node->getBool("Enable Verdal CCT", true);
        m_gga = node->getBool("Enable GGA", true);
        m_vtg = node->getBool("Enable VTG", true);
    }
    m_pPort->setCurrentIndex(m_port);
    m_pBaud->setCurrentIndex(m_baud);
    m_pDataBits->setCurrentIndex(m_dataBits);
    m_pParity->setCurrentIndex(m_parity);
    m_pStopBits->setCurrentIndex(m_stopBits);
    m_pProductiveWhen->setCurrentIndex(m_productiveWhen);
    m_pRateOpen->SetDouble(m_rateOpen, 2);
    m_pRateClosed->SetDouble(m_rateClosed, 2);
    m_pMinimumSpeed->SetDouble(m_minimumSpeed, 2);
    m_pMaximumStoppage->SetDouble(m_maximumStoppage, 2);
    m_pGga->setChecked(m_gga);
    m_pVtg->setChecked(m_vtg);
    m_pCct->setChecked(m_cct);
    // setChecked emits toggled only when the state really changes. If CCT is off in the settings
    // and the button is already unchecked, no signal comes, so the enabling is applied here
    // directly in either case.
    buttonEnableVerdalCCT_toggled(m_cct);
}

// The two groups exclude each other: with CCT on, the GGA, VTG, download and test buttons work and
// the local detection fields are greyed out; with it off, the reverse. The port and serial lists
// are left alone, and greyed fields keep their values.
void CProductivityMonitoringSetupDialog::buttonEnableVerdalCCT_toggled(bool on)
{
    m_pGga->setEnabled(on);
    m_pVtg->setEnabled(on);
    m_pRequest->setEnabled(on);
    m_pTestUI->setEnabled(on);
    for (QWidget* w : m_localDetection)
        w->setEnabled(!on);
    m_pRateOpen->setEnabled(!on);
    m_pRateClosed->setEnabled(!on);
    m_pMinimumSpeed->setEnabled(!on);
    m_pMaximumStoppage->setEnabled(!on);
}

// Writes back only the groups that differ from what setConfig loaded: the port, the serial
// parameters, and the rest. Within a group, one difference writes the whole group, so switching
// GGA alone also rewrites the rates and the speed with their current values.
void CProductivityMonitoringSetupDialog::onOkay()
{
    if (!m_pNode) {
        accept();
        return;
    }
    bool changed = false;
    if (m_pPort->currentIndex() != m_port) {
        m_pNode->setInt("port", m_pPort->currentIndex());
        changed = true;
    }
    if (m_pBaud->currentIndex() != m_baud || m_pDataBits->currentIndex() != m_dataBits ||
        m_pParity->currentIndex() != m_parity || m_pStopBits->currentIndex() != m_stopBits) {
        m_pNode->setInt("Baud rate", m_pBaud->currentIndex());
        m_pNode->setInt("Data bits", m_pDataBits->currentIndex());
        m_pNode->setInt("Parity", m_pParity->currentIndex());
        m_pNode->setInt("Stop bits", m_pStopBits->currentIndex());
        changed = true;
    }
    // Loaded and edited values are compared with a small tolerance, so rounding noise is not taken
    // for an edit: 1.4 against 1.4000000001 counts as equal, 1.4 against 1.41 as changed.
    auto differs = [](double a, double b) { return std::fabs(a - b) > 1e-9; };
    if (differs(m_pMaximumStoppage->GetDouble(), m_maximumStoppage) ||
        differs(m_pMinimumSpeed->GetDouble(), m_minimumSpeed) || differs(m_pRateOpen->GetDouble(), m_rateOpen) ||
        differs(m_pRateClosed->GetDouble(), m_rateClosed) || m_pProductiveWhen->currentIndex() != m_productiveWhen ||
        m_pCct->isChecked() != m_cct || m_pGga->isChecked() != m_gga || m_pVtg->isChecked() != m_vtg) {
        m_pNode->setDouble("Maximum Stoppage Time", m_pMaximumStoppage->GetDouble());
        m_pNode->setDouble("Minimum Operating Speed", m_pMinimumSpeed->GetDouble());
        m_pNode->setDouble("Rate Field Open", m_pRateOpen->GetDouble());
        m_pNode->setDouble("Rate Field Closed", m_pRateClosed->GetDouble());
        m_pNode->setInt("Productive When", m_pProductiveWhen->currentIndex());
        m_pNode->setBool("Enable Verdal CCT", m_pCct->isChecked());
        m_pNode->setBool("Enable GGA", m_pGga->isChecked());
        m_pNode->setBool("Enable VTG", m_pVtg->isChecked());
        changed = true;
    }
    // The plugin reads this through settingsChanged after the form closes and reports it as the
    // need for a restart.
    m_changed = changed;
    accept();
}

// Drops the edits in the controls. An operator chosen through the test keypad is kept, because
// that is stored at once and not on OK.
void CProductivityMonitoringSetupDialog::onCancel()
{
    reject();
}

// Opens the same stoppage-reason keypad as a real event, but sends nothing to the logger. The
// chosen reason is dropped; the operator is stored straight away, without marking the settings as
// changed.
void CProductivityMonitoringSetupDialog::buttonTestUI_clicked()
{
    CodeNumberKeyboard keyboard(nullptr, "CodeNumberKeyboard");
    keyboard.SetCategory(CDataDictionary::eStoppageReason);
    keyboard.SetOperator(m_pNode ? QString::fromStdString(m_pNode->getString("Operator ID", "")) : QString());
    if (keyboard.exec() == QDialog::Accepted && m_pNode)
        m_pNode->setString("Operator ID", keyboard.GetOperator());
}

// Starts a download when the button goes down; the toggle back up is ignored, and so is a press
// while the timer still runs. The five buttons are locked so that the form can't be confirmed,
// cancelled or switched out of CCT halfway through.
void CProductivityMonitoringSetupDialog::buttonRequest_toggled(bool on)
{
    if (!on || !m_pLink || m_pTimer->isActive())
        return;
    for (QWidget* w : {static_cast<QWidget*>(m_pRequest), static_cast<QWidget*>(m_pCancel),
                       static_cast<QWidget*>(m_pOk), static_cast<QWidget*>(m_pCct),
                       static_cast<QWidget*>(m_pTestUI)})
        w->setEnabled(false);
    m_pTimer->start(1000);
    m_pLink->StartLogDownload();
    // Counted in timer ticks of one second, and refilled whenever the page number changes, so it
    // limits the silence between pages and not the length of the whole download.
    m_countdown = kCountdown;
    m_lastPage = 0;
    m_pagesSeen = 0;
}

// Polls the link once a second and ends the wait in one of three ways: the link is idle, its own
// watchdog has timed out, or the countdown has run out. Idle also means that the file has been
// written and closed, so success is not announced while data is still on its way to the card.
void CProductivityMonitoringSetupDialog::timerTick()
{
    if (!m_pLink) {
        m_pTimer->stop();
        return;
    }
    // Both answers are taken before CancelLogDownload, which ends the download and could change
    // them; the message below has to describe how the wait really ended.
    const bool idle = m_pLink->IsLogDownloadIdle();
    const bool timedOut = m_pLink->IsLogDownloadTimedOut();
    if (idle || timedOut || m_countdown <= 0) {
        // Stopped before the outcome box opens: the box runs its own event loop, and a timer still
        // running there would tick again and bring up a second box.
        m_pTimer->stop();
        // A download that failed is ended, so the logger is asked nothing more.
        if (!idle)
            m_pLink->CancelLogDownload();
        // Enabling the request and test buttons without looking at CCT fits, because the download
        // could only be requested with CCT on, and the CCT button has been locked since.
        for (QWidget* w : {static_cast<QWidget*>(m_pRequest), static_cast<QWidget*>(m_pCancel),
                           static_cast<QWidget*>(m_pOk), static_cast<QWidget*>(m_pCct),
                           static_cast<QWidget*>(m_pTestUI)})
            w->setEnabled(true);
        // With signals blocked, releasing the button does not call buttonRequest_toggled again.
        m_pRequest->blockSignals(true);
        m_pRequest->setChecked(false);
        m_pRequest->blockSignals(false);
        m_pRequest->setText(tr("Request\nDownload"));
        m_pagesSeen = 0;
        // The timeout is checked first, so it is reported as an interruption even if the link is
        // idle by now. "Finished" needs an idle link and a file written in full. "Failed" covers
        // the rest: an idle link whose file could not be opened or written, and a countdown that
        // ran out while the download was still busy.
        if (timedOut)
            ShowOutcome(true, tr("Log Download Interrupted."));
        else if (idle && !m_pLink->IsLogDownloadFailed())
            ShowOutcome(false, tr("Log Download Finished."));
        else
            ShowOutcome(true, tr("Log Download Failed."));
        return;
    }
    // Another page number than at the last tick counts as progress and refills the countdown,
    // which this same tick then lowers by one. The wait therefore ends kCountdown ticks after the
    // last change seen. Pages that arrive between two ticks count as one change.
    if (m_pLink->GetLogPage() != m_lastPage) {
        m_pRequest->setText(QString::number(m_pagesSeen++));
        m_lastPage = m_pLink->GetLogPage();
        m_countdown = kCountdown;
    }
    --m_countdown;
}

// Called with the timer stopped and the buttons unlocked, so the form is ready for use once the
// box is closed.
void CProductivityMonitoringSetupDialog::ShowOutcome(bool warning, const QString& text)
{
    if (warning)
        CMessageBox::WarningCustom(this, text, tr("OK"));
    else
        CMessageBox::InformationCustom(this, text, tr("OK"));
}
