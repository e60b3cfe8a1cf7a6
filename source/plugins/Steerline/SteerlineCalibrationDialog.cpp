/*
 * Runs the hub dialog from which a controller's calibration procedures are started: it lists the
 * procedures the controller reports, opens the form of the one clicked and sends accepted values
 * back. Run builds the hub, SetController subscribes and requests the records, and OnSXEvent fills
 * the list and the held calibration record from the answers. RunCalibration seeds a form from that
 * record and hands its result to AfterForm as a deferred edit, which TakeCalibrationRecord applies
 * to a freshly read record before writing it. RecordsDue counts the calibration records still to
 * come for a controller, and an edit waits until that count is zero. The system state, last
 * warning and completeness flags are statics shared by successive hubs.
 */
#include "plugins/Steerline/SteerlineCalibrationDialog.h"

#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageMap.h"
#include "core/GUI/RootWindow.h"
#include "core/Preferences/PreferencesEntry.h"
#include "platform/Paths.h"
#include "plugins/Steerline/CalibrationProcedures.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalAntennaCompDialog.h"
#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"
#include "plugins/Steerline/SteerlineCalDividozorDialog.h"
#include "plugins/Steerline/SteerlineCalELCManualOverrideDialog.h"
#include "plugins/Steerline/SteerlineCalEngineSpeedDialog.h"
#include "plugins/Steerline/SteerlineCalHydIntGainDialog.h"
#include "plugins/Steerline/SteerlineCalHydPumpKneesDialog.h"
#include "plugins/Steerline/SteerlineCalImplSteeringAngleSensorDialog.h"
#include "plugins/Steerline/SteerlineCalJDSteeringDialog.h"
#include "plugins/Steerline/SteerlineCalJDxx30TInterfaceDialog.h"
#include "plugins/Steerline/SteerlineCalLineAcquisition.h"
#include "plugins/Steerline/SteerlineCalMTSteeringDialog.h"
#include "plugins/Steerline/SteerlineCalManualOverride.h"
#include "plugins/Steerline/SteerlineCalOrientationDialog.h"
#include "plugins/Steerline/SteerlineCalPGainDialog.h"
#include "plugins/Steerline/SteerlineCalSteeringAngleSensorDialog.h"
#include "plugins/Steerline/SteerlineCalTrackWidthDialog.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace
{

// The state of the last status any hub received, kept from one opening to
// the next; the completeness of the last records, reset by each hub.
int s_SystemState = 0;
int s_LastWarning = 0;
// Both flags must be true before the list accepts a click; see UpdateListEnabled.
bool s_PlatformComplete = false;
bool s_CalibrationComplete = false;

// Translated where it is shown, so the display language of the moment is
// used.
const char kActiveFaultsText[] = QT_TRANSLATE_NOOP("CSteerlineCalibrationDialog",
                                                   "There are active system warnings or faults. These must be cleared "
                                                   "to proceed with calibration procedure.");

// Compared with m_StatusWord1 as a whole value, not as a bit mask.
constexpr int kSystemStateActiveFaults = 4;
constexpr int kWarningCalibrationLock = 24;
// Sent with the report question and compared in OnMessageBoxResult, so that answers to other boxes
// are ignored.
constexpr int kReportQuestionId = 111;
constexpr int kActiveFaultsBoxId = 112;
// Item data role under which each row keeps its procedure number; onListBoxClick reads it back
// instead of parsing the row's text.
constexpr int kProcedureRole = Qt::UserRole + 1;
// FillCalibrationList offers this procedure even when the controller does not list it. The value
// must match the case label in RunCalibration.
constexpr int kLineAcquisition = 21;
constexpr int kReportNamePartMax = 32;
// Number of names tried for reports of one minute before saving is given up.
constexpr int kReportSequenceMax = 99;
const char kReportFolder[] = "/mnt/cardext/Tillnav/Diagnostics/Steerline/";

// Procedures that move the steering: not while the controller reports
// active warnings or faults.
constexpr int kBlocked[] = {5, 8, 9, 12, 13, 16, 20};

// Both steering types go to one handler, which tells them apart by m_Type because some records are
// accepted from only one of them.
const TMessageMapEntry<CSteerlineCalibrationDialog> kMessageMap[] = {
    {kSteeringInfoMessage, &CSteerlineCalibrationDialog::OnSXEvent},
    {kSteeringNoticeMessage, &CSteerlineCalibrationDialog::OnSXEvent},
    {kMessageBoxResultMessage, &CSteerlineCalibrationDialog::OnMessageBoxResult},
};

// The stored model name, shown until the controller reports its own. Any controller other than the
// vehicle's yields the implement's preference, and a fixed text stands in when there are no
// preferences.
QString ModelPreference(int controller)
{
    if (!g_pPreferences)
        return QStringLiteral("Not Available");
    return QString::fromStdString(controller == eSteeringPurposeVehicle
                                      ? g_pPreferences->m_steerlineControllerVehicleModel.Get()
                                      : g_pPreferences->m_implementControllerVehicleModel.Get());
}

// Top left corner of the parent's window, frame included; without a parent that of the root
// window, and (0, 0) when neither exists.
QPoint MainFrameCorner(QWidget* parent)
{
    QWidget* window = parent ? parent->window() : CRootWindow::Instance();
    return window ? window->frameGeometry().topLeft() : QPoint(0, 0);
}

} // namespace

CSteerlineCalibrationDialog::CSteerlineCalibrationDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name ? name : "CSteerlineCalibrationDialog")
{
    textLabel1 = new QLabel(this);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    textLabel1->setGeometry(10, 80, 70, 30);

    textLabelSelectedVehicleModel = new QLabel(this);
    textLabelSelectedVehicleModel->setObjectName(QStringLiteral("textLabelSelectedVehicleModel"));
    textLabelSelectedVehicleModel->setGeometry(100, 80, 280, 30);
    textLabelSelectedVehicleModel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    groupBoxVehicleImplement = new QGroupBox(this);
    groupBoxVehicleImplement->setObjectName(QStringLiteral("groupBoxVehicleImplement"));
    groupBoxVehicleImplement->setGeometry(420, 40, 200, 70);
    pushButtonVehicle = new QPushButton(groupBoxVehicleImplement);
    pushButtonVehicle->setObjectName(QStringLiteral("pushButtonVehicle"));
    pushButtonVehicle->setGeometry(10, 20, 80, 41);
    pushButtonVehicle->setCheckable(true);
    pushButtonImplement = new QPushButton(groupBoxVehicleImplement);
    pushButtonImplement->setObjectName(QStringLiteral("pushButtonImplement"));
    pushButtonImplement->setGeometry(110, 20, 80, 41);
    pushButtonImplement->setCheckable(true);

    listBoxCalibrationItems = new QListWidget(this);
    listBoxCalibrationItems->setObjectName(QStringLiteral("listBoxCalibrationItems"));
    listBoxCalibrationItems->setGeometry(10, 120, 615, 290);
    // A release anywhere in the list, on an item or not, runs the current
    // item's procedure.
    listBoxCalibrationItems->viewport()->installEventFilter(this);

    buttonClose = new QPushButton(this);
    buttonClose->setObjectName(QStringLiteral("buttonClose"));
    buttonClose->setDefault(true);
    buttonClose->setAutoDefault(true);

    // Runs before init() because it blanks the model label, which init() then fills.
    languageChange();
    setFixedSize(640, 480);
    // The connections are made before init(), whose setChecked(true) relies on the toggled signal
    // to select the vehicle controller.
    connect(buttonClose, &QPushButton::clicked, this, &CSteerlineCalibrationDialog::onButtonClose);
    connect(pushButtonVehicle, &QPushButton::toggled, this, &CSteerlineCalibrationDialog::pushButtonVehicle_toggled);
    connect(pushButtonImplement, &QPushButton::toggled, this,
            &CSteerlineCalibrationDialog::pushButtonImplement_toggled);
    setTabOrder(buttonClose, listBoxCalibrationItems);
    init();
}

CSteerlineCalibrationDialog::~CSteerlineCalibrationDialog()
{
    destroy();
}

// Puts the hub in its starting state: list disabled, both completeness flags cleared and the
// vehicle controller selected. Clearing the flags matters because they are static and would
// otherwise still describe the previous hub's records.
void CSteerlineCalibrationDialog::init()
{
    SetTitle(tr("Vehicle Calibration"));
    for (QWidget* w :
         {static_cast<QWidget*>(buttonClose), static_cast<QWidget*>(textLabel1),
          static_cast<QWidget*>(textLabelSelectedVehicleModel), static_cast<QWidget*>(listBoxCalibrationItems)})
        w->setFont(kFontHelvetica16);
    buttonClose->setGeometry(500, 420, 128, 48);
    textLabelSelectedVehicleModel->setText(tr("Model: ") + ModelPreference(eSteeringPurposeVehicle));
    listBoxCalibrationItems->setEnabled(false);
    s_PlatformComplete = false;
    s_CalibrationComplete = false;
    // A new checkable button is already unchecked, so this emits nothing; the next line is the one
    // that fires toggled and, through SelectVehicleController, sends the first requests.
    pushButtonImplement->setChecked(false);
    pushButtonVehicle->setChecked(true);
}

// Called from the destructor, while the child widgets still exist: Qt deletes them only in the
// base class destructor, so the list may still be used here.
void CSteerlineCalibrationDialog::destroy()
{
    if (m_PendingEdit) {
        // Closed before the fresh record came: the accepted values go out
        // on the copy held, rather than being lost.
        CProgramLog::Log(eLogWarning, "Vehicle Calibration closed before the calibration record was read again: "
                                      "writing the accepted values on the record held");
        // Swapping with an empty TEdit clears the member, so the edit cannot be applied a second
        // time.
        TEdit edit;
        edit.swap(m_PendingEdit);
        edit(m_CalibrationConfiguration);
        WriteCalibrationConfiguration();
    }
    Unsubscribe(kSteeringInfoMessage);
    Unsubscribe(kSteeringNoticeMessage);
    Unsubscribe(kMessageBoxResultMessage);
    // The list outlives this part of the hub while the children go.
    listBoxCalibrationItems->viewport()->removeEventFilter(this);
}

// Sets the translated texts. It also empties the model label and the list, which stay empty until
// init(), ShowModel or the next platform record fills them again.
void CSteerlineCalibrationDialog::languageChange()
{
    setWindowTitle(tr("Vehicle Calibration"));
    buttonClose->setText(tr("OK"));
    textLabelSelectedVehicleModel->setText(QString());
    textLabel1->setText(tr("Select"));
    groupBoxVehicleImplement->setTitle(tr("Guidance Device"));
    pushButtonVehicle->setText(tr("Vehicle"));
    pushButtonImplement->setText(tr("Implement"));
    // Filled with the procedures the controller reports.
    listBoxCalibrationItems->clear();
}

// Fixes the hub to one controller, subscribes on the first call and requests that controller's
// records. Call it before exec(): without the subscriptions made here no record arrives and the
// list stays disabled.
void CSteerlineCalibrationDialog::SetController(int controller)
{
    if (controller != eSteeringPurposeVehicle && controller != eSteeringPurposeImplement) {
        CProgramLog::Log(eLogWarning, "Vehicle Calibration: unknown controller %d, using the vehicle's", controller);
        controller = eSteeringPurposeVehicle;
    }
    CSteeringDialog::SetController(controller);
    // A second call changes the controller but must not subscribe again.
    if (!m_bSubscribed) {
        Subscribe(kSteeringInfoMessage);
        Subscribe(kSteeringNoticeMessage);
        Subscribe(kMessageBoxResultMessage);
        m_bSubscribed = true;
    }
    // The toggles call each other; the requests go out once, after them.
    ++m_nRequestsHeld;
    // Example for the implement, with the vehicle button still checked from init():
    // pushButtonImplement_toggled(true) unchecks the vehicle button, whose signal checks the
    // implement button, whose signal enters pushButtonImplement_toggled again.
    // SelectImplementController runs three times, and the raised m_nRequestsHeld keeps each of
    // them from publishing.
    QString text;
    if (controller == eSteeringPurposeVehicle) {
        text = tr("Vehicle Controller");
        pushButtonVehicle_toggled(true);
    } else {
        text = tr("Implement Controller");
        pushButtonImplement_toggled(true);
    }
    --m_nRequestsHeld;
    // Sends the one set of requests, for the controller the toggles settled on; the hold must be
    // released first or this returns at once.
    RequestControllerInfo();
    const QString title = text + " " + tr("Setup");
    SetTitle(title);
    setWindowTitle(title);
    // The caller has chosen the controller, so the choice is taken off the screen. The buttons
    // still exist and keep their checked state.
    groupBoxVehicleImplement->hide();
    pushButtonVehicle->hide();
    pushButtonImplement->hide();
}

// Keeps the two buttons opposite, as a pair of radio buttons would be. The mutual calls end
// because setChecked emits toggled only when the state really changes.
void CSteerlineCalibrationDialog::pushButtonVehicle_toggled(bool on)
{
    if (on)
        SelectVehicleController();
    else
        SelectImplementController();
    pushButtonImplement->setChecked(!on);
}

void CSteerlineCalibrationDialog::pushButtonImplement_toggled(bool on)
{
    if (on)
        SelectImplementController();
    else
        SelectVehicleController();
    pushButtonVehicle->setChecked(!on);
}

void CSteerlineCalibrationDialog::SelectVehicleController()
{
    // The base version is called by name on purpose: this class's own SetController calls the
    // toggle handlers, which lead back here, and the calls would never end.
    CSteeringDialog::SetController(eSteeringPurposeVehicle);
    RequestControllerInfo();
}

void CSteerlineCalibrationDialog::SelectImplementController()
{
    CSteeringDialog::SetController(eSteeringPurposeImplement);
    RequestControllerInfo();
}

// Asks the current controller for its hardware, platform and calibration records. While
// m_nRequestsHeld is above zero nothing is sent and nothing is counted.
void CSteerlineCalibrationDialog::RequestControllerInfo()
{
    if (m_nRequestsHeld > 0)
        return;
    for (int id : {eSX_RequestHardwareConfigurationInfo, eSX_RequestPlatformConfigurationInfo,
                   eSX_RequestCalibrationConfigurationInfo})
        Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, id, GetController()));
    // Three requests but one count: RecordsDue follows only calibration records, the ones a
    // pending edit has to wait for.
    ++RecordsDue(GetController());
}

void CSteerlineCalibrationDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

bool CSteerlineCalibrationDialog::eventFilter(QObject* watched, QEvent* event)
{
    // An event filter sees the release before the viewport does, even when the list is disabled,
    // so the enabled state has to be tested here.
    if (watched == listBoxCalibrationItems->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && listBoxCalibrationItems->isEnabled())
        // After the list has taken the click (and made its item current).
        QMetaObject::invokeMethod(this, &CSteerlineCalibrationDialog::onListBoxClick, Qt::QueuedConnection);
    // The release is passed on rather than consumed, as the list still needs it for its own
    // handling.
    return CSteeringDialog::eventFilter(watched, event);
}

// Needs both records: the platform record supplies the rows, and the calibration record supplies
// the values the forms start from.
void CSteerlineCalibrationDialog::UpdateListEnabled()
{
    listBoxCalibrationItems->setEnabled(s_PlatformComplete && s_CalibrationComplete);
}

void CSteerlineCalibrationDialog::ShowModel()
{
    // The model the controller reports; the one last stored until it does.
    const QString model = m_VehicleModel.trimmed().isEmpty() ? ModelPreference(GetController()) : m_VehicleModel;
    textLabelSelectedVehicleModel->setText(tr("Model: ") + model);
}

// Takes in the controller's records. The status, hardware and platform records count only as type
// 7 notices, the calibration record only as type 6 information; the same id in the other type is
// dropped, as is a message without a record.
void CSteerlineCalibrationDialog::OnSXEvent(SThreadedMessagePtr message)
{
    // Every message of types 6 and 7 is steering information; its id says
    // which record it carries.
    const auto* info = static_cast<const SSteeringInfoBase*>(message.get());
    const int id = message->m_SubType;
    const bool notice = message->m_Type == kSteeringNoticeMessage;
    if (notice && (id == eSX_StatusInfo || id == eSX_StatusInfoChanged)) {
        // Every controller's code, whichever this hub serves: the forms
        // that move the steering read the one of their controller.
        if (const auto& record = static_cast<const SSX_StatusInfoMessage*>(info)->m_pRecord)
            CNoAutoTracker::OnStatus(info->m_Source, record->m_NoAutoReason);
    }
    // Records of the other controller stop here; those marked eSteeringPurposeAny are accepted
    // whichever controller the hub serves.
    if (info->m_Source != eSteeringPurposeAny && info->m_Source != GetController())
        return;
    switch (id) {
    case eSX_StatusInfo:
    case eSX_StatusInfoChanged: {
        const auto* status = static_cast<const SSX_StatusInfoMessage*>(info);
        if (!notice || !status->m_pRecord)
            return;
        const SSX_StatusInfo& s = *status->m_pRecord;
        // Read by RunCalibration to refuse the blocked procedures, and by LastSystemState after
        // the hub has closed.
        s_SystemState = s.m_StatusWord1;
        // Only the change to this warning disables the list; a repeat of it does not. The next
        // platform or calibration record sets the enabled state anew through UpdateListEnabled.
        if (s.m_WarningNumber == kWarningCalibrationLock && s.m_WarningNumber != s_LastWarning)
            listBoxCalibrationItems->setEnabled(false);
        s_LastWarning = s.m_WarningNumber;
        return;
    }
    case eSX_HardwareConfigurationInfo:
        if (!notice)
            return;
        // Kept only for the name of the report file.
        if (const auto& record = static_cast<const SSX_HardwareConfigurationInfoMessage*>(info)->m_pRecord)
            m_SerialNumber = record->m_SerialNumber;
        return;
    case eSX_PlatformConfigurationInfo: {
        const auto* m = static_cast<const SSX_PlatformConfigurationInfoMessage*>(info);
        if (!notice || !m->m_pRecord)
            return;
        // Stored before ShowModel, which falls back to the preference when this is blank;
        // SaveCalibrationReport uses it too.
        m_VehicleModel = m->m_pRecord->m_VehicleModel;
        ShowModel();
        // The rows are rebuilt even from an incomplete platform record, but the list then stays
        // disabled.
        FillCalibrationList(ProcedureOrder(m->m_pRecord->m_CalScreenIds));
        s_PlatformComplete = m->m_pRecord->m_bComplete;
        UpdateListEnabled();
        return;
    }
    case eSX_CalibrationConfigurationInfo: {
        const auto* m = static_cast<const SSX_CalibrationConfigurationInfoMessage*>(info);
        // Returning here leaves RecordsDue untouched, so neither a notice nor an empty message
        // counts as an awaited answer.
        if (notice || !m->m_pRecord)
            return;
        int& due = RecordsDue(GetController());
        // Records may also come unrequested, so the count stops at zero instead of going negative.
        if (due > 0)
            --due;
        // An incomplete record counts as an answer but does not replace the held one; a pending
        // edit then waits for a complete record.
        if (m->m_pRecord->m_bComplete)
            TakeCalibrationRecord(*m->m_pRecord);
        // Set after TakeCalibrationRecord and for incomplete records too, so an incomplete one
        // disables the list again.
        s_CalibrationComplete = m->m_pRecord->m_bComplete != 0;
        UpdateListEnabled();
        return;
    }
    default:
        return;
    }
}

// Replaces the held record and, once no older answer is outstanding, applies the pending edit and
// writes the result. The caller must lower RecordsDue first, as the test below expects this record
// to be counted already.
void CSteerlineCalibrationDialog::TakeCalibrationRecord(const SSX_CalibrationConfigurationInfo& record)
{
    m_CalibrationConfiguration = record;
    // With one earlier request still open, AfterForm raises the count to 2. The first answer
    // brings it to 1 and may predate what the form wrote, so the edit waits; the second brings it
    // to 0 and the edit goes onto that record.
    if (!m_PendingEdit || RecordsDue(GetController()) > 0)
        return;
    // Emptied before the write: the write is answered with another record, which comes through
    // here again and must not find the edit still pending.
    TEdit edit;
    edit.swap(m_PendingEdit);
    edit(m_CalibrationConfiguration);
    WriteCalibrationConfiguration();
    // Asked once, after the write has been published; the flag is cleared so that later records do
    // not repeat the question.
    if (m_bReportAfterWrite) {
        m_bReportAfterWrite = false;
        SMessageBoxRequest request(4, tr("Do you want to download a calibration report file?"), QString(), tr("Yes"),
                                   tr("No"), QString(), 0, -1);
        request.SetID(kReportQuestionId);
        // Set before publishing, so an answer finds the question marked as open.
        m_bReportQuestionOpen = true;
        Publish(std::make_shared<SMessageBoxDataMessage>(request));
    }
}

// Turns the controller's list of procedure ids into a table indexed by id that holds the 1-based
// position, 0 meaning not listed. Example: {5, 2, 5} gives a table of six entries with order[5] =
// 1 and order[2] = 2; the second 5 is ignored because the first position wins.
std::vector<int> CSteerlineCalibrationDialog::ProcedureOrder(const std::vector<std::uint32_t>& screenIds)
{
    std::uint32_t highest = 0;
    for (std::uint32_t id : screenIds)
        highest = std::max(highest, id);
    // Ids are the controller's: one far out of range is not a reason to
    // make a vast array.
    constexpr std::uint32_t kIdLimit = 1000;
    // Limiting before adding 1 also keeps the sum from wrapping to zero for the largest 32-bit id.
    // Ids above the limit fall outside the table and are skipped below; an empty input gives the
    // single entry 0.
    std::vector<int> order(std::min(highest, kIdLimit) + 1, 0);
    for (std::size_t p = 0; p < screenIds.size(); ++p) {
        const std::uint32_t id = screenIds[p];
        if (id < order.size() && order[id] == 0)
            order[id] = static_cast<int>(p) + 1;
    }
    return order;
}

// Inverts the table of ProcedureOrder back into display order and adds one row per position. With
// order[5] = 1 and order[2] = 2 the rows are 5, 2 and then 21, appended because it was not listed.
void CSteerlineCalibrationDialog::FillCalibrationList(const std::vector<int>& order)
{
    listBoxCalibrationItems->clear();
    int highest = 0;
    for (int position : order)
        highest = std::max(highest, position);
    bool lineAcquisition = false;
    // One pass: the lowest procedure number of each position.
    std::vector<int> atPosition(static_cast<std::size_t>(highest) + 1, -1);
    for (std::size_t k = 0; k < order.size(); ++k)
        if (order[k] > 0 && atPosition[static_cast<std::size_t>(order[k])] < 0)
            atPosition[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
    const auto add = [this](int procedure) {
        auto* item = new QListWidgetItem(GetCalibrationProcedureName(static_cast<unsigned>(procedure)));
        item->setData(kProcedureRole, procedure);
        listBoxCalibrationItems->addItem(item);
    };
    for (int p = 1; p <= highest; ++p) {
        // Stays -1 for a position no procedure holds, for example that of a repeated id; such gaps
        // leave no empty row.
        const int k = atPosition[static_cast<std::size_t>(p)];
        if (k < 0)
            continue;
        add(k);
        lineAcquisition = lineAcquisition || k == kLineAcquisition;
    }
    // Also the only row when the controller lists no procedures at all.
    if (!lineAcquisition)
        add(kLineAcquisition);
}

// Procedure numbers in row order; a row without a stored number gives 0, for which RunCalibration
// opens no form.
std::vector<int> CSteerlineCalibrationDialog::ListedProcedures() const
{
    std::vector<int> out;
    for (int row = 0; row < listBoxCalibrationItems->count(); ++row) {
        const QVariant data = listBoxCalibrationItems->item(row)->data(kProcedureRole);
        out.push_back(data.isValid() ? data.toInt() : 0);
    }
    return out;
}

// Runs queued from eventFilter, when the list has already updated its current item; with no
// current item nothing happens.
void CSteerlineCalibrationDialog::onListBoxClick()
{
    const QListWidgetItem* item = listBoxCalibrationItems->currentItem();
    if (!item)
        return;
    // The number the row was made for: names of two procedures may read
    // alike (or the same, once translated).
    const QVariant data = item->data(kProcedureRole);
    RunCalibration(data.isValid() ? data.toInt() : 0);
}

void CSteerlineCalibrationDialog::onButtonClose()
{
    // The button reads OK but closes by reject(): the hub has no values of its own to accept,
    // since each form's result is sent separately.
    reject();
}

bool CSteerlineCalibrationDialog::IsBlocked(int procedure)
{
    return std::find(std::begin(kBlocked), std::end(kBlocked), procedure) != std::end(kBlocked);
}

// Opens the form over the hub and blocks until it closes, returning the dialog result.
template <class Form> int CSteerlineCalibrationDialog::RunForm(Form& form)
{
    form.move(pos());
    return form.exec();
}

// Opens the form of one procedure. The pattern is the same throughout: seed the form from the held
// record, run it, and on acceptance pass AfterForm an edit that sets only the fields this form
// owns. A cancelled form, or one that gives back no values, passes a null edit, so the record is
// merely read again.
void CSteerlineCalibrationDialog::RunCalibration(int procedure)
{
    // Checked at the moment of the click against the last status received; procedures outside
    // kBlocked open in any state.
    if (IsBlocked(procedure) && s_SystemState == kSystemStateActiveFaults) {
        ShowActiveFaultsMessage();
        return;
    }
    const int selector = GetController();
    // A reference to the held record, which messages arriving while a form is open can replace. It
    // is therefore read only before RunForm; the edits work on the record r they are given.
    SSX_CalibrationConfigurationInfo& c = m_CalibrationConfiguration;
    switch (procedure) {
    case 1: {
        CSteerlineCalOrientationDialog form;
        form.SetAngles(c.m_iay, c.m_iap, c.m_iar);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        float yaw = 0, pitch = 0, roll = 0;
        form.GetAngles(yaw, pitch, roll);
        // The values are captured by copy because the edit runs later, when the fresh record
        // arrives and this form no longer exists.
        return AfterForm(
            [yaw, pitch, roll](SSX_CalibrationConfigurationInfo& r) {
                r.m_iay = yaw;
                r.m_iap = pitch;
                r.m_iar = roll;
            },
            false);
    }
    case 2: {
        CSteerlineCalManualOverride form;
        form.SetController(selector);
        form.setThreshold(c.m_orv);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        const float v = form.getThreshold();
        return AfterForm([v](SSX_CalibrationConfigurationInfo& r) { r.m_orv = v; }, false);
    }
    case 3: {
        CSteerlineCalSteeringAngleSensorDialog form;
        form.SetController(selector);
        RunForm(form);
        // The safety configuration is requested in addition to the calibration record that
        // AfterForm reads again.
        Publish(
            std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, eSX_ReadSafetyConfigurationInfo, selector));
        return AfterForm(nullptr, false);
    }
    case 5: {
        CSteerlineCalPGainDialog form;
        form.SetController(selector);
        form.setCurrentGain(c.m_pgr);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        const float v = form.currentGain();
        return AfterForm([v](SSX_CalibrationConfigurationInfo& r) { r.m_pgr = v; }, false);
    }
    case 6: {
        CSteerlineCalAntennaCompDialog form;
        form.SetController(selector);
        const bool implement = selector == eSteeringPurposeImplement;
        // The record holds the height with the opposite sign: -2.5 in m_alz is shown as 2.5, and
        // an accepted 2.5 is stored as -2.5. The sign must be turned on both the way in and the
        // way out.
        form.setAntennaHeight(-c.m_alz);
        // The distance lives in m_aly for the implement and in m_alx for the vehicle; the edit
        // below makes the same choice, so the value returns to the field it came from.
        form.setAntennaDistance(implement ? c.m_aly : c.m_alx);
        form.setRollOffset(c.m_rod);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        const float height = form.getAntennaHeight();
        const float distance = form.getAntennaDistance();
        const float roll = form.getRollOffset();
        return AfterForm(
            [=](SSX_CalibrationConfigurationInfo& r) {
                r.m_alz = -height;
                (implement ? r.m_aly : r.m_alx) = distance;
                r.m_rod = roll;
            },
            false);
    }
    case 7: {
        CSteerlineCalTrackWidthDialog form;
        form.setTrackSpacing(c.m_trw);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        const float v = form.trackSpacing();
        return AfterForm([v](SSX_CalibrationConfigurationInfo& r) { r.m_trw = v; }, false);
    }
    case 8: {
        CSteerlineCalHydPumpKneesDialog form;
        form.setKnees(c.m_Deadzone0, c.m_Deadzone1);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        // Index 0 is the right side and index 1 the left, here as in the automatic deadzone
        // procedure.
        const float right = form.rightKnee(), left = form.leftKnee();
        return AfterForm(
            [=](SSX_CalibrationConfigurationInfo& r) {
                r.m_Deadzone0 = right;
                r.m_Deadzone1 = left;
            },
            false);
    }
    case 9: {
        CSteerlineCalHydIntGainDialog form;
        form.SetController(selector);
        form.setGains(c.m_igr, c.m_igl);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        const float right = form.rightGain(), left = form.leftGain();
        return AfterForm(
            [=](SSX_CalibrationConfigurationInfo& r) {
                r.m_igr = right;
                r.m_igl = left;
            },
            false);
    }
    case 10: {
        CSteerlineCalEngineSpeedDialog form;
        form.SetController(selector);
        form.SetRPMScaleFactor(c.m_sfm);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        const float v = form.GetRPMScaleFactor();
        return AfterForm([v](SSX_CalibrationConfigurationInfo& r) { r.m_sfm = v; }, false);
    }
    case 11: {
        CSteerlineCalELCManualOverrideDialog form;
        // Its commands reach this hub's controller only.
        form.SetController(selector);
        RunForm(form);
        return AfterForm(nullptr, false);
    }
    case 12: {
        CSteerlineCalJDSteeringDialog form;
        form.SetController(selector);
        RunForm(form);
        return AfterForm(nullptr, false);
    }
    case 13: {
        CSteerlineCalMTSteeringDialog form;
        form.SetController(selector);
        // This form has a single deadband: it starts from m_Deadzone0 alone, and an accepted value
        // is written to both sides, replacing a differing m_Deadzone1.
        form.setDeadband(c.m_Deadzone0);
        form.setTrackSpacing(c.m_trw);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        const float deadband = form.deadband(), spacing = form.trackSpacing();
        return AfterForm(
            [=](SSX_CalibrationConfigurationInfo& r) {
                r.m_Deadzone0 = deadband;
                r.m_Deadzone1 = deadband;
                r.m_trw = spacing;
            },
            false);
    }
    case 15: {
        CSteerlineCalDividozorDialog form;
        form.setLeftWheel(c.m_swl != 0);
        // m_gud is inverted here: 0 means label up, so the edit stores 1 when isLabelUp() is
        // false.
        form.setLabelUp(c.m_gud == 0);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        const bool left = form.isLeftWheel(), down = !form.isLabelUp();
        return AfterForm(
            [=](SSX_CalibrationConfigurationInfo& r) {
                r.m_swl = left ? 1 : 0;
                r.m_gud = down ? 1 : 0;
            },
            false);
    }
    case 16:
    // Both numbers share one form, and they are the only ones that pass true to AfterForm, which
    // leads to the question about a report.
    case 20: {
        CSteerlineCalAutoDeadzoneDialog form;
        form.SetController(selector);
        form.setDeadzones(c.m_Deadzone0, c.m_Deadzone1);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        float right = 0, left = 0;
        form.getDeadzones(right, left);
        return AfterForm(
            [=](SSX_CalibrationConfigurationInfo& r) {
                r.m_Deadzone0 = right;
                r.m_Deadzone1 = left;
            },
            true);
    }
    case 19: {
        CSteerlineCalImplSteeringAngleSensorDialog form;
        form.SetController(selector);
        RunForm(form);
        // Sent to eSteeringPurposeAny rather than to the selector, unlike the same request after
        // procedure 3.
        Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, eSX_ReadSafetyConfigurationInfo,
                                                    eSteeringPurposeAny));
        return AfterForm(nullptr, false);
    }
    case 21: {
        CSteerlineCalLineAcquisition form;
        form.setLineAcquisition(c.m_var);
        form.SetController(selector);
        if (RunForm(form) != QDialog::Accepted)
            return AfterForm(nullptr, false);
        const float v = form.lineAcquisition();
        return AfterForm([v](SSX_CalibrationConfigurationInfo& r) { r.m_var = v; }, false);
    }
    case 22: {
        cSteerlineCalJDxx30TInterfaceDialog form;
        form.SetController(selector);
        RunForm(form);
        return AfterForm(nullptr, false);
    }
    default:
        // No form (0, 4, 14, 17, 18 and numbers the table does not know).
        return;
    }
}

// Ends every procedure that ran a form: stores the edit, if there is one, and requests the
// calibration record. TakeCalibrationRecord does the rest when the answer arrives, so nothing has
// been written yet when this returns.
void CSteerlineCalibrationDialog::AfterForm(TEdit edit, bool askReport)
{
    // A form may have written values while it ran (knees, deadband, track
    // spacing) and Cancel keeps them: the hub's copy is read again from the
    // controller, and an accepted form's values are written onto that.
    if (edit) {
        // A null edit skips this block, so cancelling a form does not discard an edit still
        // waiting from an earlier one.
        m_PendingEdit = std::move(edit);
        m_bReportAfterWrite = askReport;
    }
    Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, eSX_ReadCalibrationConfigurationInfo,
                                                GetController()));
    ++RecordsDue(GetController());
}

// Sends the whole held record, not just the changed fields, which is why the edit is applied to a
// freshly read copy first.
void CSteerlineCalibrationDialog::WriteCalibrationConfiguration()
{
    // The manager answers with the record read back.
    Publish(std::make_shared<SSX_CommandMessage<SSX_CalibrationConfigurationInfo>>(
        eSX_CalibrationConfigurationWrite, m_CalibrationConfiguration, GetController()));
    // The answer to the write is awaited like a requested record, so an edit accepted meanwhile is
    // not applied until that answer is in.
    ++RecordsDue(GetController());
}

void CSteerlineCalibrationDialog::ShowActiveFaultsMessage()
{
    SMessageBoxRequest request(1, tr(kActiveFaultsText), QString(), tr("OK"), QString(), QString(), 0, -1);
    request.SetID(kActiveFaultsBoxId);
    Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

// Saves the report when the hub's own question is answered with 0, the first button, Yes. Any
// other result just closes the question.
void CSteerlineCalibrationDialog::OnMessageBoxResult(SThreadedMessagePtr message)
{
    const auto* answer = static_cast<const SMessageBoxResultMessage*>(message.get());
    if (!answer->m_pResult || answer->m_pResult->m_nRequestId != kReportQuestionId)
        return;
    // Only the answer to this hub's own question: another box may carry
    // the same number.
    if (!m_bReportQuestionOpen)
        return;
    m_bReportQuestionOpen = false;
    if (answer->m_pResult->m_nResult == 0)
        SaveCalibrationReport();
}

// Builds the name from serial number, model and time, each passed through SteerlineFileNamePart
// with the same length limit. Sequence 1 adds no number; sequence 2 makes the name end in
// "_2_autoDZ.txt".
QString CSteerlineCalibrationDialog::ReportFileName(const QString& serial, const QString& model, const QString& stamp,
                                                    int sequence)
{
    QString name = "SN" + SteerlineFileNamePart(serial, kReportNamePartMax) + "_" +
                   SteerlineFileNamePart(model, kReportNamePartMax) + "_" +
                   SteerlineFileNamePart(stamp, kReportNamePartMax);
    if (sequence > 1)
        name += "_" + QString::number(sequence);
    return name + "_autoDZ.txt";
}

// Picks an unused file name on the external card and publishes it as a download request. It runs
// in the hub's thread and only checks paths; each failure is logged and ends the attempt.
void CSteerlineCalibrationDialog::SaveCalibrationReport()
{
    if (!GuiServices::ExternalCardReady()) {
        CProgramLog::Log(eLogWarning, "Unable to open file to save Steerline Config file - card not ready");
        return;
    }
    const QDir folder(Platform::Path(QString::fromLatin1(kReportFolder)));
    // The C locale keeps the month name in English whatever the display language. The stamp stops
    // at minutes, so two reports can share it, hence the numbering below.
    const QString stamp = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddMMMyy_hhmm"));
    // A report of the same minute gets a number rather than replacing the
    // one before.
    QString path;
    for (int sequence = 1; sequence <= kReportSequenceMax; ++sequence) {
        const QString candidate = folder.filePath(ReportFileName(m_SerialNumber, m_VehicleModel, stamp, sequence));
        if (!QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    // An empty path means that every number up to kReportSequenceMax is taken. A missing folder is
    // not created; it ends the attempt here.
    if (path.isEmpty() || !folder.exists()) {
        CProgramLog::Log(eLogWarning, "Unable to open \"%s\" to save Steerline Config file",
                         qUtf8Printable(path.isEmpty() ? folder.path() : path));
        return;
    }
    // The manager of this hub's controller creates the file on its own
    // thread and fills it with the controller's report; no manager, no
    // file.
    Publish(std::make_shared<SIOFilePtrMessage>(kIOPortMessage, eSX_FileDownloadCalibrationReport, GetController(), 0,
                                                path));
}

// Outlives the hub: the value stays after the dialog closes and is 0 until a first status has been
// received.
int CSteerlineCalibrationDialog::LastSystemState()
{
    return s_SystemState;
}

int CSteerlineCalibrationDialog::LastWarningNumber()
{
    return s_LastWarning;
}

// Shows the hub modally for one controller and returns its dialog result. The answers to the
// requests sent by SetController are handled once exec() runs the event loop, so the list is still
// disabled when the hub appears.
int CSteerlineCalibrationDialog::Run(QWidget* parent, int controller)
{
    CSteerlineCalibrationDialog form;
    form.SetController(controller);
    form.move(MainFrameCorner(parent));
    // Logs the controller actually in use, which is the vehicle's when SetController was given an
    // unknown number.
    CProgramLog::Log(eLogDetail, "Vehicle Calibration opened for controller %d", form.GetController());
    return form.exec();
}
