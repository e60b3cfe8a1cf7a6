/*
 * Runs two steering dialogs that talk to a controller over the message bus. The TAP dialog sends a
 * get or set request for a label, then waits for the matching reply or a timeout. The settings
 * dialog fills its fields from the preferences and its sensor buttons from a platform record the
 * controller sends, and writes both back on OK. In each, the constructor creates the widgets, sets
 * their texts and then calls init, which adds the numeric and text entries and subscribes;
 * incoming messages pass through customEvent and a message map to one handler.
 */
#include "core/GUI/VehicleForms.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/MessageMap.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Shared by all instances of the dialog, so labels entered once are offered again when it is next
// opened in the same run.
QStringList SteerlineTAPdialog::s_Suggestions;

namespace {

// A message type needs an entry here as well as the Subscribe call in init before OnTAPMessage
// sees it.
const TMessageMapEntry<SteerlineTAPdialog> kTAPMessageMap[] = {
    {kTAPValueMessage, &SteerlineTAPdialog::OnTAPMessage},
};

QLabel* Caption(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

// An empty widget that reserves the position of an entry; init attaches a CLineEditX to it.
QWidget* Placeholder(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

} // namespace

SteerlineTAPdialog::SteerlineTAPdialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : CSteeringDialog(parent, name, modal, flags)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SteerlineTAPdialog"));
    textLabel1 = Caption(this, "textLabel1", QRect(20, 80, 150, 40));
    lineEditTAPLabel = Placeholder(this, "lineEditTAPLabel", QRect(180, 80, 260, 40));
    buttonGetValue = FormWidgets::Button(this, QString(), "buttonGetValue", QRect(460, 76, 160, 48));
    textLabel1_2 = Caption(this, "textLabel1_2", QRect(20, 150, 150, 40));
    lineEditTAPValue = Placeholder(this, "lineEditTAPValue", QRect(180, 150, 260, 40));
    buttonSetValue = FormWidgets::Button(this, QString(), "buttonSetValue", QRect(460, 146, 160, 48));
    rawTap = Caption(this, "rawTap", QRect(180, 200, 440, 40));
    buttonCancel = FormWidgets::Button(this, QString(), "buttonCancel", QRect(10, 420, 128, 48));
    buttonOK = FormWidgets::Button(this, QString(), "buttonOK", QRect(502, 420, 128, 48));
    // Has to follow the creation of the widgets whose texts it sets, and precede init, which takes
    // the form's title from the window title.
    languageChange();
    setFixedSize(640, 480);
    connect(buttonOK, &QPushButton::clicked, this, &SteerlineTAPdialog::onbuttonOkay);
    connect(buttonCancel, &QPushButton::clicked, this, &SteerlineTAPdialog::onButtonCancel);
    connect(buttonSetValue, &QPushButton::clicked, this, &SteerlineTAPdialog::onSetTAPValue);
    connect(buttonGetValue, &QPushButton::clicked, this, &SteerlineTAPdialog::onGetTAPValue);
    init();
}

SteerlineTAPdialog::~SteerlineTAPdialog()
{
    destroy();
}

void SteerlineTAPdialog::languageChange()
{
    setWindowTitle(tr("Steerline TAP"));
    buttonCancel->setText(tr("Cancel"));
    buttonOK->setText(tr("OK"));
    textLabel1->setText(tr("TAP Label"));
    buttonGetValue->setText(tr("get value"));
    buttonSetValue->setText(tr("set value"));
    textLabel1_2->setText(tr("TAP Value"));
    // Cleared rather than translated, so a raw reply on show disappears when the language changes.
    rawTap->setText(QString());
}

void SteerlineTAPdialog::init()
{
    SetTitle(windowTitle());
    for (QWidget* widget : std::initializer_list<QWidget*>{textLabel1, textLabel1_2, lineEditTAPLabel, lineEditTAPValue,
                                                           rawTap, buttonGetValue, buttonSetValue, buttonOK,
                                                           buttonCancel})
        widget->setFont(kFontHelvetica16);
    m_pLabel = new CLineEditX(this, tr("Enter TAP Label").toUtf8().constData());
    m_pLabel->Attach(lineEditTAPLabel, eText, 0, 0);
    // Set before the signal is connected, so the starting text cannot set off a request through
    // LabelChanged.
    m_pLabel->SetString(QString());
    // The entry receives the list's address; being static, the list outlives every entry that
    // points to it.
    m_pLabel->SetSuggestions(&s_Suggestions);
    connect(m_pLabel, &CLineEditX::ValueChanged, this, &SteerlineTAPdialog::LabelChanged);
    m_pValue = new CLineEditX(this, tr("Enter TAP Value").toUtf8().constData());
    m_pValue->Attach(lineEditTAPValue, eDecimal, 1, 6);
    m_pValue->SetDouble(0.0, 6);
    connect(m_pValue, &CLineEditX::ValueChanged, this, &SteerlineTAPdialog::ValueChanged);
    Subscribe(kTAPValueMessage);
    // With no label yet there is nothing to read or write; LabelChanged and ValueChanged turn the
    // buttons on.
    buttonGetValue->setEnabled(false);
    buttonSetValue->setEnabled(false);
    m_bWritten = false;
    m_pTimer = new QTimer(this);
    m_pTimer->setObjectName(QStringLiteral("TAP Dialog Timer"));
    // One timeout per request: StartRequest starts the timer anew each time and a matching reply
    // stops it.
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &SteerlineTAPdialog::onTimer);
}

// Deletes the two entries ahead of the base class's clean-up of child widgets; a deleted child
// leaves its parent's list, so nothing is deleted twice. The timer is left to that clean-up.
void SteerlineTAPdialog::destroy()
{
    delete m_pLabel;
    m_pLabel = nullptr;
    delete m_pValue;
    m_pValue = nullptr;
}

void SteerlineTAPdialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kTAPMessageMap);
}

// Applied to the label of both kinds of request and also to the value of a set. For example,
// "GAIN:2" is refused, while "GAIN 2" passes.
bool SteerlineTAPdialog::IsSafeText(const QString& text)
{
    return !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('\n')) &&
           !text.contains(QLatin1Char('\r'));
}

// Remembers the label for later suggestions, then asks the controller for its value straight away,
// so the operator need not press the get button.
void SteerlineTAPdialog::LabelChanged()
{
    const QString label = m_pLabel->GetString();
    if (!s_Suggestions.contains(label))
        s_Suggestions.append(label);
    // The old number belongs to the previous label and must not be shown, or sent, under the new
    // one.
    m_pValue->setText(QString());
    onGetTAPValue();
    // Comes after the request, which turned the button off; with a label present the operator can
    // therefore ask again while the reply is still due.
    buttonGetValue->setEnabled(!label.isEmpty());
}

// Writing needs both a label and a value. This is also called directly after a reply or a timeout
// to restore the button that StartRequest turned off.
void SteerlineTAPdialog::ValueChanged()
{
    buttonSetValue->setEnabled(!m_pLabel->GetString().isEmpty() && !m_pValue->text().isEmpty());
}

void SteerlineTAPdialog::StartRequest(int code, const QString& value)
{
    const QString label = m_pLabel->GetString();
    // Kept apart from the entry and set before publishing, so the reply is compared with the label
    // that was asked for. A newer request replaces it, and a late reply for the older label is
    // then ignored.
    m_PendingLabel = label;
    Publish(std::make_shared<STAPValueRequestMessage>(STAPValueRequest(label, value, code), GetController()));
    buttonGetValue->setEnabled(false);
    buttonSetValue->setEnabled(false);
    // Starting a running timer restarts it, so the full wait counts from the latest request.
    m_pTimer->start(kTimeoutMs);
}

void SteerlineTAPdialog::onGetTAPValue()
{
    const QString label = m_pLabel->GetString();
    if (label.isEmpty())
        return;
    // A refused label returns before StartRequest, so the timer and the pending label stay
    // untouched.
    if (!IsSafeText(label)) {
        CProgramLog::Log(eLogWarning, "TAP label refused: it holds a ':' or a line break");
        return;
    }
    StartRequest(eTAPRequestGet, QString());
}

void SteerlineTAPdialog::onSetTAPValue()
{
    const QString label = m_pLabel->GetString();
    // The text is sent as it stands in the entry, without a conversion to a number and back.
    const QString value = m_pValue->text();
    if (label.isEmpty() || value.isEmpty())
        return;
    if (!IsSafeText(label) || !IsSafeText(value)) {
        CProgramLog::Log(eLogWarning, "TAP write refused: the label or value holds a ':' or a line break");
        return;
    }
    // Records that a write was sent, not that it was confirmed; onbuttonOkay uses it to decide
    // whether the calibration must be read again.
    m_bWritten = true;
    StartRequest(eTAPRequestSet, value);
}

// Accepts a reply only if its subtype, controller and label all fit the pending request; anything
// else leaves the buttons and timer alone, apart from a reply without data, which is logged and
// restores the buttons.
void SteerlineTAPdialog::OnTAPMessage(SThreadedMessagePtr message)
{
    // The form's own requests come back over the bus: they answer nothing.
    if (!message || message->m_SubType != eTAPRequestReply)
        return;
    // The cast relies on the message map, which passes this handler a single message type.
    const auto* answer = static_cast<const STAPValueRequestMessage*>(message.get());
    // A reply that carries 0 is taken whatever controller this dialog is set to; any other number
    // must match it.
    if (answer->m_nValue != 0 && answer->m_nValue != GetController())
        return;
    if (!answer->m_pData) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("NO TAP MESSAGE REC'D");
    } else {
        if (answer->m_pData->m_Label != m_PendingLabel)
            return;
        m_pTimer->stop();
        const QString text = answer->m_pData->m_Value.trimmed();
        // The raw line keeps the controller's own wording, while the entry gets six decimals:
        // "1.5" shows as "1.500000". Text that is no number converts to 0, so the raw line is then
        // the place to see what really came back.
        rawTap->setText(text);
        m_pValue->setText(QString::asprintf("%.*f", 6, text.toDouble()));
    }
    buttonGetValue->setEnabled(!m_pLabel->GetString().isEmpty());
    ValueChanged();
}

void SteerlineTAPdialog::onTimer()
{
    CMessageBox::Critical(this, tr("TAP Result not received"), CMessageBox::eOk);
    // Clears the value and reads the same label again, so after a set that went unanswered the
    // dialog asks for the controller's present value.
    LabelChanged();
    ValueChanged();
}

void SteerlineTAPdialog::onbuttonOkay()
{
    // A sent write may have changed the calibration, so a fresh copy is requested from the
    // controller. If nothing was written, OK sends nothing.
    if (m_bWritten)
        Publish(std::make_shared<SSingleIntCommandMessage>(kSteeringCommandMessage, eSX_ReadCalibrationConfigurationInfo,
                                                            GetController()));
    accept();
}

void SteerlineTAPdialog::onButtonCancel()
{
    reject();
}

// ---- vehicle settings ------------------------------------------------------

namespace {

// The plugins whose own section control owns the coverage log, and the
// implement-steering plugin.
constexpr int kImplementSteeringPlugin = 5;
constexpr int kCoverageOwningPlugins[] = {6, 7, 10};
constexpr double kSecondsPerMinute = 60.0;

const TMessageMapEntry<CVehicleSettingsDialog> kSettingsMessageMap[] = {
    {kSteeringNoticeMessage, &CVehicleSettingsDialog::OnSXEvent},
};

// Adds blank items because languageChange fills them by index. The count has to cover the highest
// index used there, as setItemText ignores an index with no item.
QComboBox* Combo(QWidget* parent, const char* name, const QRect& geometry, int items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    for (int i = 0; i < items; ++i)
        box->addItem(QString());
    return box;
}

// A checkable button changes state before it emits clicked, so the click handlers can read the new
// state with isChecked.
QPushButton* Toggle(QWidget* parent, const char* name, const QRect& geometry)
{
    QPushButton* button = FormWidgets::Button(parent, QString(), QString::fromLatin1(name), geometry);
    button->setCheckable(true);
    return button;
}

} // namespace

CVehicleSettingsDialog::CVehicleSettingsDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : CSteeringDialog(parent, name ? name : "CVehicleSettingsDialog", modal, flags)
{
    constexpr int kCaptionWidth = 248;
    constexpr int kRowHeight = 52;
    // The drop-downs as wide as their choices take in the captions' font.
    constexpr int kChoiceWidth = 146;
    const int left = 8, field = left + kCaptionWidth + 4, top = 56;
    // Row n starts at 56 + 52n, so row 3 is at 212. Fields start at 8 + 248 + 4 = 260, and a
    // drop-down 146 wide ends at 406, just short of the sensor group at 410.
    auto row = [&](int n) { return top + n * kRowHeight; };
    textLabelNudgeTrimIncrement = Caption(this, "textLabelNudgeTrimIncrement", QRect(left, row(0), kCaptionWidth, 40));
    lineEditNudgeTrimIncrement = Placeholder(this, "lineEditNudgeTrimIncrement", QRect(field, row(0), 130, 40));
    textLabelEORWarning = Caption(this, "textLabelEORWarning", QRect(left, row(1), kCaptionWidth, 40));
    lineEditEORdistance = Placeholder(this, "lineEditEORdistance", QRect(field, row(1), 130, 40));
    textLabelOperatorAlertTimeout =
        Caption(this, "textLabelOperatorAlertTimeout", QRect(left, row(2), kCaptionWidth, 40));
    lineEditOperatorAlertTimeout = Placeholder(this, "lineEditOperatorAlertTimeout", QRect(field, row(2), 130, 40));
    swathSmoothingLabel = Caption(this, "swathSmoothingLabel", QRect(left, row(3), kCaptionWidth, 40));
    smoothingTurnRadius = Placeholder(this, "smoothingTurnRadius", QRect(field, row(3), 130, 40));
    controlCoverageLogLabel = Caption(this, "controlCoverageLogLabel", QRect(left, row(4), kCaptionWidth, 40));
    controlCoverageLog = Combo(this, "controlCoverageLog", QRect(field, row(4), kChoiceWidth, 40), 2);
    // Shares row 4 with the coverage log controls; init hides this pair, so the two do not overlap
    // on screen.
    swathChangeoverLabel = Caption(this, "swathChangeoverLabel", QRect(left, row(4), kCaptionWidth, 40));
    swathChangeoverPoint = Combo(this, "swathChangeoverPoint", QRect(field, row(4), kChoiceWidth, 40), 2);
    swathChangeoverPoint->setEnabled(false);
    twoStageEngageLabel = Caption(this, "twoStageEngageLabel", QRect(left, row(5), kCaptionWidth, 40));
    twoStageEngage = Combo(this, "twoStageEngage", QRect(field, row(5), kChoiceWidth, 40), 2);
    groupBoxSensors = FormWidgets::Group(this, QString(), QStringLiteral("groupBoxSensors"), QRect(410, 56, 220, 220));
    useWheelSpeedButton = Toggle(groupBoxSensors, "useWheelSpeedButton", QRect(16, 36, 188, 48));
    useGearLeverButton = Toggle(groupBoxSensors, "useGearLeverButton", QRect(16, 96, 188, 48));
    useDividozorButton = Toggle(groupBoxSensors, "useDividozorButton", QRect(16, 156, 188, 48));
    buttonCancel = FormWidgets::Button(this, QString(), QStringLiteral("buttonCancel"), QRect(8, 424, 128, 48));
    buttonOK = FormWidgets::Button(this, QString(), QStringLiteral("buttonOK"), QRect(504, 424, 128, 48));
    languageChange();
    setFixedSize(640, 480);
    QFont twelve = kFontHelvetica16;
    twelve.setPixelSize(12);
    setFont(twelve);
    connect(buttonOK, &QPushButton::clicked, this, &CVehicleSettingsDialog::onOkay);
    // The sensor buttons use clicked, not toggled: setChecked does not emit it, so loading a
    // record or clearing another button is not taken for an edit by the operator.
    connect(useDividozorButton, &QPushButton::clicked, this, &CVehicleSettingsDialog::onButtonUseDividozor);
    connect(useGearLeverButton, &QPushButton::clicked, this, &CVehicleSettingsDialog::onButtonUseGearLever);
    connect(useWheelSpeedButton, &QPushButton::clicked, this, &CVehicleSettingsDialog::onButtonUseWheelSpeed);
    connect(buttonCancel, &QPushButton::clicked, this, &CVehicleSettingsDialog::onCancel);
    init();
}

CVehicleSettingsDialog::~CVehicleSettingsDialog()
{
    destroy();
}

QString CVehicleSettingsDialog::CalibrationNote()
{
    static const QString note = tr("Before performing the Dead Zone and Steering Gain calibration routines, drive the "
                                   "vehicle around (in both forward and reverse) for about one minute. This will "
                                   "improve calibration accuracy.");
    return note;
}

void CVehicleSettingsDialog::languageChange()
{
    setWindowTitle(tr("Vehicle Settings"));
    buttonCancel->setText(tr("Cancel"));
    buttonOK->setText(tr("OK"));
    groupBoxSensors->setTitle(tr("Sensor Options"));
    useGearLeverButton->setText(tr("Use Gear Lever"));
    useDividozorButton->setText(tr("Use DiviDozor"));
    useWheelSpeedButton->setText(tr("Use Wheel Speed"));
    textLabelNudgeTrimIncrement->setText(tr("Nudge/Trim Increment"));
    textLabelEORWarning->setText(tr("End of Row warning distance"));
    textLabelOperatorAlertTimeout->setText(tr("Operator alert time out"));
    swathChangeoverLabel->setText(tr("Swath changeover point"));
    // The index is stored directly as the preference, so the order of these two texts fixes what a
    // stored 0 or 1 means.
    swathChangeoverPoint->setItemText(0, tr("GPS Antenna"));
    swathChangeoverPoint->setItemText(1, tr("Tractor Nose"));
    swathSmoothingLabel->setText(tr("Smoothing Turn Radius"));
    twoStageEngageLabel->setText(tr("Two stage engage"));
    // On comes first here, so index 0 stands for true. The coverage log list below runs the other
    // way, with index 0 for false; init and onOkay convert each accordingly.
    twoStageEngage->setItemText(0, tr("On"));
    twoStageEngage->setItemText(1, tr("Off"));
    controlCoverageLogLabel->setText(tr("Control coverage log"));
    controlCoverageLog->setItemText(0, tr("No"));
    controlCoverageLog->setItemText(1, tr("When Engaged"));
}

void CVehicleSettingsDialog::init()
{
    SetTitle(windowTitle());
    for (QWidget* widget : std::initializer_list<QWidget*>{
             groupBoxSensors, buttonOK, buttonCancel, useWheelSpeedButton, useGearLeverButton, useDividozorButton,
             textLabelNudgeTrimIncrement, textLabelEORWarning, textLabelOperatorAlertTimeout, swathSmoothingLabel,
             swathChangeoverLabel, twoStageEngageLabel, controlCoverageLogLabel, controlCoverageLog,
             swathChangeoverPoint, twoStageEngage})
        widget->setFont(kFontHelvetica16);
    // May be null. The fields then start from the fixed defaults below, and onOkay stores no
    // preferences.
    CPreferences* prefs = g_pPreferences;

    m_pNudge = new CLineEditX(this, tr("Enter Nudge/Trim increment").toUtf8().constData());
    m_pNudge->Attach(lineEditNudgeTrimIncrement, eDistance, 0, 2);
    m_pNudge->SetRange(0.0, 0.1526);
    m_pNudge->SetDouble(prefs ? prefs->m_nudgeIncrement.Get() : 0.0, 2);

    m_pEndOfRow = new CLineEditX(this, tr("Enter end of row warning distance").toUtf8().constData());
    m_pEndOfRow->Attach(lineEditEORdistance, eDistance, 0, 2);
    m_pEndOfRow->SetRange(9.0, 100.6);
    m_pEndOfRow->SetDouble(prefs ? prefs->m_endOfRowDist.Get() : 50.0, 2);

    double timeout = prefs ? static_cast<double>(prefs->m_operatorAlertTimeout.Get()) : 300.0;
    // A stored value outside the limits goes to the lower one whichever side it is on: 1000
    // becomes 180, not 900.
    if (timeout < 180.0 || timeout > 900.0)
        timeout = 180.0;
    m_pTimeout = new CLineEditX(this, tr("Enter operator timeout").toUtf8().constData());
    m_pTimeout->Attach(lineEditOperatorAlertTimeout, eMinutes, 0, 0);
    // The value is handed over in seconds, while the range below is in minutes: 180 to 900 seconds
    // is 3 to 15 minutes. onOkay divides by 60 on the same understanding.
    m_pTimeout->SetDouble(timeout, 0);
    m_pTimeout->SetRange(3.0, 15.0);

    m_pSmoothing = new CLineEditX(this, tr("Enter Smoothing Turn Radius distance").toUtf8().constData());
    m_pSmoothing->Attach(smoothingTurnRadius, eDistance, 0, 2);
    m_pSmoothing->SetRange(5.0, 200.0);
    m_pSmoothing->SetDouble(prefs ? prefs->m_smoothedTurnRadius.Get() : 10.0, 2);

    // Loaded although the control is hidden, because onOkay stores its index; without this, each
    // OK would reset the preference to the first choice.
    swathChangeoverPoint->setCurrentIndex(prefs ? prefs->m_swathChangeoverPoint.Get() : 0);
    swathChangeoverPoint->hide();
    swathChangeoverLabel->hide();

    m_bShowCoverageLog = true;
    // One active plugin from the list is enough to hide the control. The hidden drop-down still
    // gets the stored choice below, so OK writes it back unchanged.
    for (int type : kCoverageOwningPlugins)
        if (GuiServices::IsPluginActive(type))
            m_bShowCoverageLog = false;
    controlCoverageLog->setVisible(m_bShowCoverageLog);
    controlCoverageLogLabel->setVisible(m_bShowCoverageLog);
    controlCoverageLog->setCurrentIndex(prefs && prefs->m_controlCoverageLog.Get() ? 1 : 0);

    twoStageEngage->setCurrentIndex(prefs && prefs->m_twoStageEngage.Get() ? 0 : 1);
    const bool implementSteering = GuiServices::IsPluginActive(kImplementSteeringPlugin);
    twoStageEngage->setVisible(implementSteering);
    twoStageEngageLabel->setVisible(implementSteering);

    // All three start off and unchecked. The Enable methods decide which can be pressed, and
    // ShowPlatform sets their state once a record has arrived.
    for (QPushButton* button : {useWheelSpeedButton, useGearLeverButton, useDividozorButton}) {
        button->setEnabled(false);
        button->setChecked(false);
    }
    // The radius can be edited only while curve smoothing is switched on, or when there are no
    // preferences to tell.
    m_pSmoothing->setEnabled(!prefs || prefs->m_curveSmoothing.Get());

    // Subscribed before the request goes out, so the answer cannot arrive unheard.
    Subscribe(kSteeringNoticeMessage);
    Publish(std::make_shared<SSingleIntCommandMessage>(kSteeringCommandMessage, eSX_RequestPlatformConfigurationInfo,
                                                        GetController()));
}

void CVehicleSettingsDialog::destroy()
{
    // Stops the notices first, before the entries are taken down.
    Unsubscribe(kSteeringNoticeMessage);
    delete m_pNudge;
    m_pNudge = nullptr;
    delete m_pEndOfRow;
    m_pEndOfRow = nullptr;
    delete m_pTimeout;
    m_pTimeout = nullptr;
    delete m_pSmoothing;
    m_pSmoothing = nullptr;
}

void CVehicleSettingsDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kSettingsMessageMap);
}

// Like the two methods after it, this changes whether the button can be pressed and leaves its
// checked state alone.
void CVehicleSettingsDialog::EnableDividozor(bool enable)
{
    useDividozorButton->setEnabled(enable);
}

void CVehicleSettingsDialog::EnableWheelSpeed(bool enable)
{
    useWheelSpeedButton->setEnabled(enable);
}

void CVehicleSettingsDialog::EnableGearLever(bool enable)
{
    useGearLeverButton->setEnabled(enable);
}

void CVehicleSettingsDialog::SetController(int controller)
{
    CSteeringDialog::SetController(controller);
    // Hiding a button keeps its checked state, so onOkay still writes the gear lever and wheel
    // speed values that the record brought.
    if (controller == eSteeringPurposeImplement) {
        SetTitle(tr("Implement Setup"));
        useGearLeverButton->hide();
        useWheelSpeedButton->hide();
    }
}

// Picks the platform record out of the steering notices; the request sent by init leads to one,
// but a record that comes unasked is handled the same way.
void CVehicleSettingsDialog::OnSXEvent(SThreadedMessagePtr message)
{
    if (!message || message->m_SubType != eSX_PlatformConfigurationInfo)
        return;
    const auto* info = static_cast<const SSX_PlatformConfigurationInfoMessage*>(message.get());
    if (!info->m_pRecord) {
        CProgramLog::Log(eLogWarning, "Vehicle settings: a platform configuration message without its record");
        return;
    }
    // Records from another controller are dropped, unless their source is eSteeringPurposeAny.
    if (info->m_Source != GetController() && info->m_Source != eSteeringPurposeAny)
        return;
    // The whole record is copied, because onOkay changes three fields and sends the rest back as
    // received.
    m_Platform = *info->m_pRecord;
    m_bHavePlatform = true;
    // The operator's own choice stands over a record that came after it.
    if (!m_bSensorsEdited)
        ShowPlatform();
}

// The fields differ in sense: for m_lso and m_vde a zero means in use, for m_sge a non-zero does.
// With m_lso 0, m_vde 1 and m_sge 0, only wheel speed is checked.
void CVehicleSettingsDialog::ShowPlatform()
{
    useWheelSpeedButton->setChecked(m_Platform.m_lso == 0);
    useGearLeverButton->setChecked(m_Platform.m_vde == 0);
    useDividozorButton->setChecked(m_Platform.m_sge != 0);
}

// Wheel speed and gear lever may be on together, but DiviDozor excludes both. Switching a button
// off never switches another one on.
void CVehicleSettingsDialog::onButtonUseWheelSpeed()
{
    // From here on, OnSXEvent still stores incoming records but no longer changes the buttons.
    m_bSensorsEdited = true;
    if (useWheelSpeedButton->isChecked())
        useDividozorButton->setChecked(false);
}

void CVehicleSettingsDialog::onButtonUseGearLever()
{
    m_bSensorsEdited = true;
    if (useGearLeverButton->isChecked())
        useDividozorButton->setChecked(false);
}

void CVehicleSettingsDialog::onButtonUseDividozor()
{
    m_bSensorsEdited = true;
    if (useDividozorButton->isChecked()) {
        useGearLeverButton->setChecked(false);
        useWheelSpeedButton->setChecked(false);
    }
}

// Stores the preferences before it publishes anything, so whoever reacts to the change messages by
// reading the preferences finds the new values.
void CVehicleSettingsDialog::onOkay()
{
    if (CPreferences* prefs = g_pPreferences) {
        prefs->m_nudgeIncrement.Set(m_pNudge->GetDouble());
        prefs->m_endOfRowDist.Set(m_pEndOfRow->GetDouble());
        // Rounds to whole minutes and stores seconds: 290 gives 290 / 60 + 0.5 = 5.33, cut to 5
        // and stored as 300, while 200 gives 3.83, cut to 3 and stored as 180.
        prefs->m_operatorAlertTimeout.Set(
            static_cast<int>(kSecondsPerMinute * static_cast<int>(m_pTimeout->GetDouble() / kSecondsPerMinute + 0.5)));
        prefs->m_swathChangeoverPoint.Set(swathChangeoverPoint->currentIndex());
        prefs->m_controlCoverageLog.Set(controlCoverageLog->currentIndex() != 0);
        prefs->m_smoothedTurnRadius.Set(m_pSmoothing->GetDouble());
        prefs->m_twoStageEngage.Set(twoStageEngage->currentIndex() == 0);
    }
    Publish(std::make_shared<SThreadedMessage>(kSettingChangeMessage, eSettingRemoteOutput));
    bool showNote = false;
    if (m_bHavePlatform) {
        // Has to be worked out before m_sge is overwritten below. The note is due only when
        // DiviDozor goes from off in the record to on in the form.
        showNote = m_Platform.m_sge == 0 && useDividozorButton->isChecked();
        // Turns the buttons back into field values with the same reversed sense that ShowPlatform
        // reads.
        m_Platform.m_lso = useWheelSpeedButton->isChecked() ? 0 : 1;
        m_Platform.m_vde = useGearLeverButton->isChecked() ? 0 : 1;
        m_Platform.m_sge = useDividozorButton->isChecked() ? 1 : 0;
        auto write = std::make_shared<SSX_PlatformConfigurationInfoMessage>(
            kSteeringCommandMessage, eSX_PlatformConfigurationWrite, GetController(), m_Platform);
        Publish(write);
    } else {
        // No controller answered: its sensor settings are unknown, so none
        // are written.
        CProgramLog::Log(eLogWarning, "Vehicle settings: no platform configuration received, sensors not written");
    }
    // Sent with or without a platform record, since the preferences may have changed in either
    // case.
    Publish(std::make_shared<SSingleIntCommandMessage>(kSettingChangeMessage, eSettingSteeringPreferences,
                                                        GetController()));
    if (showNote) {
        // The note goes out as a bus message instead of a box run from here, so this form does not
        // wait for an answer before it closes.
        SMessageBoxRequest request(1, CalibrationNote(), QString(), QString(), QString(), QString(), 0, -1);
        Publish(std::make_shared<SMessageBoxDataMessage>(request));
    }
    accept();
}

// Edits live in the widgets until OK, so there is nothing to undo here.
void CVehicleSettingsDialog::onCancel()
{
    reject();
}
