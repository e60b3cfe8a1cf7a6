/*
 * Edits the calibration numbers of one channel and sends them to the master. setChannelInfo comes
 * first: it picks one of three parameter sets from the drive type and builds a row for each
 * parameter in it. The numbers come from the manager's report, which a timer polls for if it is
 * not there yet. Edits stay in the fields until OK, which lays them over the numbers held, sends
 * the whole and asks for the values again. A parameter's id is its index in both the table and the
 * field array.
 */
#include "plugins/PDControl/CalibrationParameters.h"

#include "core/GUI/NumberEdit.h"
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/Kelto.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CCalibrationParameters", text);
}

// How one parameter is shown and where it is kept. The pointer to member lets the same loop fill
// or read back whichever parameter an id names; the lower limit is 0 for all.
struct SParameter
{
    const char* caption;
    double SCalibrationParameters::*field;
    double maximum;
    int decimals;
    const CUnit* unit; // the field's unit: percent, seconds or none
};

// By parameter id. The master keeps the start cycles, the start delay (in
// seconds) and the delay cycles as whole numbers of a byte each.
const SParameter kParameters[CCalibrationParameters::kParameterCount] = {
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "System Gain"), &SCalibrationParameters::systemGain, 999.999, 3, &kUnitNone},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Offset"), &SCalibrationParameters::offset, 99.0, 1, &kUnitPercent},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Max PWM"), &SCalibrationParameters::maxPWM, 100.0, 1, &kUnitPercent},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Min PWM"), &SCalibrationParameters::minPWM, 100.0, 1, &kUnitPercent},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "PWM Ramp"), &SCalibrationParameters::PWMRamp, 99.9, 1, &kUnitPercent},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Prop Gain (Boost)"), &SCalibrationParameters::propGain, 999.999, 3, &kUnitNone},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Int Gain (Response)"), &SCalibrationParameters::intGain, 999.999, 3, &kUnitNone},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Filter Gain"), &SCalibrationParameters::filterGain, 999.999, 3, &kUnitNone},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Pulse Gain"), &SCalibrationParameters::pulseGain, 999.999, 3, &kUnitNone},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Start Cycles"), &SCalibrationParameters::startCycles, 99.0, 0, &kUnitNone},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Start Delay"), &SCalibrationParameters::startDelay, 99.0, 0, &kUnitSeconds},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Delay Cycles"), &SCalibrationParameters::delayCycles, 99.0, 0, &kUnitNone},
    {QT_TRANSLATE_NOOP("CCalibrationParameters", "Time Constant"), &SCalibrationParameters::timeConstant, 999.999, 3, &kUnitNone},
};

// Parameter ids in the order of the rows from top to bottom. An id left out gets no row, and OK
// sends it as m_values holds it: the Offset, id 1, is only in the first set.
const std::vector<int> kSets[3] = {
    {0, 1, 2, 5, 6, 7, 4},
    {0, 2, 5, 6, 9, 10, 11, 4, 3},
    {0, 2, 8, 5, 6, 7, 9, 10, 11, 3, 12},
};

// Rows are 40 high, so 5 pixels part them. The 7 rows of the first set need 325 pixels and fit the
// area's 360; the 11 of the last need 505 and scroll.
constexpr int kRowPitch = 45;
constexpr int kReportPollMs = 100;

} // namespace

CCalibrationParameters::CCalibrationParameters(QWidget* parent, const char* name, bool modal)
    : CBaseDialog(parent, name ? name : "CCalibrationParameters", modal)
{
    setFixedSize(640, 480);
    m_pArea = new QScrollArea(this);
    m_pArea->setObjectName("parameterArea");
    m_pArea->setGeometry(10, kTitleHeight + 8, 620, 360);
    m_pArea->setFrameShape(QFrame::StyledPanel);
    m_pArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The captions and values in black on the page's colour: the display's
    // yellow stands out under 3:1 from it, black over 6:1.
    m_pArea->setStyleSheet("background-color: rgb(102, 153, 153); color: black;");
    m_pCancel = CalibrationForm::Button(this, "cancelButton", QRect(10, 415, 140, 55));
    m_pOk = CalibrationForm::Button(this, "okButton", QRect(490, 415, 140, 55));
    connect(m_pOk, &QPushButton::clicked, this, &CCalibrationParameters::onOkClick);
    connect(m_pCancel, &QPushButton::clicked, this, &CCalibrationParameters::onCancelClick);
    // Only after both buttons exist, since it sets their texts.
    languageChange();
    SetTitle(Tr("Edit calibration parameters"));
}

CCalibrationParameters::~CCalibrationParameters() = default;

void CCalibrationParameters::languageChange()
{
    setWindowTitle(Tr("Control Channel Calibration Parameters"));
    m_pOk->setText(Tr("OK"));
    m_pCancel->setText(Tr("Cancel"));
}

int CCalibrationParameters::SetForDriveType(int driveType)
{
    // The result is an index into kSets: drive type 0 gives set 1, types 1 and 2 give set 2, and
    // other numbers, negative ones too, give set 0.
    if (driveType == 0)
        return 1;
    if (driveType == 1 || driveType == 2)
        return 2;
    return 0;
}

bool CCalibrationParameters::IsParameterUsed(int id, int set)
{
    if (set < 0 || set > 2)
        return false;
    for (int used : kSets[set])
        if (used == id)
            return true;
    return false;
}

CNumberEdit* CCalibrationParameters::Field(int id) const
{
    return id >= 0 && id < kParameterCount ? m_fields[id] : nullptr;
}

void CCalibrationParameters::setChannelInfo(int channelIndex, int channelType, int driveType)
{
    (void)channelType;
    // Set before the rows are built, because building them asks for this channel's report.
    m_channel = channelIndex;
    CreateParameterRows(SetForDriveType(driveType));
    // OK stays off until a field changes, so an untouched dialog cannot send.
    m_pOk->setEnabled(false);
}

void CCalibrationParameters::CreateParameterRows(int set)
{
    m_set = set;
    if (m_rowsBuilt)
        return;
    m_rowsBuilt = true;
    CKelto* kelto = CalibrationForm::FindKelto();
    if (kelto && !kelto->GetReportedCalibration(m_channel, m_values)) {
        // Opened before the master's answer: the rows fill in when it comes,
        // rather than standing at zero as if the channel were set so.
        CProgramLog::Log(eLogInfo, "CalParams: channel %d not reported yet; waiting for the master", m_channel);
        m_pWait = new QTimer(this);
        m_pWait->setInterval(kReportPollMs);
        connect(m_pWait, &QTimer::timeout, this, &CCalibrationParameters::onWaitForReport);
        m_pWait->start();
    }
    auto* rows = new QWidget;
    rows->setObjectName("parameterRows");
    int y = 5;
    for (int id : kSets[set]) {
        const SParameter& p = kParameters[id];
        auto* caption = new QLabel(Tr(p.caption), rows);
        caption->setObjectName(QString("caption%1").arg(id));
        caption->setGeometry(10, y, 330, 40);
        auto* field = new CNumberEdit(rows, QString("parameter%1").arg(id).toLatin1().constData());
        field->setGeometry(350, y, 230, 40);
        field->SetKeypadTitle(Tr("Enter Value"));
        field->SetRange(0.0, p.maximum);
        field->SetDecimals(p.decimals);
        field->SetValue(m_values.*(p.field), *p.unit, p.decimals);
        // Connected after SetValue, so the first fill cannot count as an edit.
        connect(field, &CNumberEdit::valueChanged, this, &CCalibrationParameters::onParameterValueChanged);
        m_fields[id] = field;
        y += kRowPitch;
    }
    // No layout sizes this widget, so its height is set from the rows; 600 of the area's 620
    // pixels leave room for the vertical scroll bar. setWidget then takes ownership of it.
    rows->setFixedSize(600, y + 5);
    m_pArea->setWidget(rows);
}

SCalibrationParameters CCalibrationParameters::FieldValues(const SCalibrationParameters& base) const
{
    // The caller's base decides what parameters without a row hold: onOkClick passes m_values so
    // that they are sent along, while the check for zero passes a default set so that they do not
    // count.
    SCalibrationParameters values = base;
    for (int id = 0; id < kParameterCount; ++id)
        if (IsParameterUsed(id, m_set) && m_fields[id])
            values.*(kParameters[id].field) = m_fields[id]->GetValue();
    return values;
}

void CCalibrationParameters::onWaitForReport()
{
    CKelto* kelto = CalibrationForm::FindKelto();
    SCalibrationParameters reported;
    if (!kelto || !kelto->AreCalibrationValuesReceived(m_channel) || !kelto->GetReportedCalibration(m_channel, reported))
        return;
    // Reached only once a report is there; the earlier return leaves the timer running for another
    // try. Stopping comes before the edit check, so the wait ends even when the operator has
    // already typed and the report is not shown over it.
    m_pWait->stop();
    if (m_edited)
        return;
    m_values = reported;
    for (int id = 0; id < kParameterCount; ++id) {
        if (!m_fields[id])
            continue;
        // Without this, a change signal from the refill would set m_edited and could enable OK as
        // if the operator had typed.
        const QSignalBlocker quiet(m_fields[id]);
        m_fields[id]->SetValue(m_values.*(kParameters[id].field), *kParameters[id].unit, kParameters[id].decimals);
    }
}

void CCalibrationParameters::onParameterValueChanged()
{
    m_edited = true;
    // Tests only the numbers on show: a reported Offset of 12 that has no row does not keep OK
    // enabled.
    const bool zero = CKelto::IsCalibrationParametersEmpty(FieldValues(SCalibrationParameters()));
    m_pOk->setEnabled(!zero);
}

void CCalibrationParameters::onOkClick()
{
    const SCalibrationParameters values = FieldValues(m_values);
    if (CKelto* kelto = CalibrationForm::FindKelto()) {
        CProgramLog::Log(eLogTrace4, "CalParams: send channel %d", m_channel);
        kelto->SendCalibrationParameters(m_channel, values);
        // Asked for after the send, so that the answer can show what the master took.
        kelto->RequestCalibrationValues(m_channel);
    }
    accept();
}

void CCalibrationParameters::onCancelClick()
{
    // Nothing needs undoing, since the edits were only in the fields.
    reject();
}
