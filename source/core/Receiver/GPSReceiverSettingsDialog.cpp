/*
 * Builds and runs a dialog that edits a receiver's type, port, corrections, RTK ID and serial
 * settings. setGPSConfig loads the widgets from a CGPSConfig and the preferences and keeps each
 * loaded value as an m_initial baseline, which onOkClick compares with the widgets to decide what
 * to write back. Reports arrive through customEvent and onGPSEvent, which accepts just those for
 * the dialog's own purpose, so setPurpose has to run before setGPSConfig asks for reports. After
 * an RTK change, OK keeps the dialog open while a timer requests reports, until one shows a valid
 * ID or the wait runs out.
 */
#include "core/Receiver/GPSReceiverSettingsDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/PortClock.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/NMEAOutputSettingsDialog.h"
#include "core/Receiver/RemoteDeviceInterface.h"
#include "core/Receiver/RemoteScreenMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>

// The position here is the name index used throughout the dialog and has to stay in step with
// kTypeOfIndex. The macro just marks the text for translation; Tr does the lookup at run time
// under the same context name.
const char* const g_correctionNames[9] = {
    QT_TRANSLATE_NOOP("CGPSReceiverSettingsDialog", "Autonomous"),
    QT_TRANSLATE_NOOP("CGPSReceiverSettingsDialog", "WAAS"),
    QT_TRANSLATE_NOOP("CGPSReceiverSettingsDialog", "Beacon"),
    QT_TRANSLATE_NOOP("CGPSReceiverSettingsDialog", "OmniStar VBS"),
    QT_TRANSLATE_NOOP("CGPSReceiverSettingsDialog", "OmniStar HP/XP"),
    QT_TRANSLATE_NOOP("CGPSReceiverSettingsDialog", "OmniStar HP/XP-VBS"),
    QT_TRANSLATE_NOOP("CGPSReceiverSettingsDialog", "Ext RTCM"),
    QT_TRANSLATE_NOOP("CGPSReceiverSettingsDialog", "RTK"),
    QT_TRANSLATE_NOOP("CGPSReceiverSettingsDialog", "Unknown"),
};

namespace {

// The correction type of each name index.
constexpr int kTypeOfIndex[9] = {1, 2, 3, 4, 7, 9, 6, 8, 0};
// The services the list offers, in list order ("Ext RTCM" never).
constexpr int kCandidates[] = {0, 1, 2, 3, 4, 5, 7};
// Upper bound IsRadioConfigured accepts for an RTK ID. It is separate from m_maxRadioChannel,
// which limits what the user can type.
constexpr int kHighestStoredNetID = 250;
// For reports with this purpose the RTK ID is read from CGPSConfig instead of from the report.
constexpr int kNetworkIdPurpose = 4;
// Sub-type sent with kSettingChangeMessage when OK stores a new port or new serial parameters.
constexpr int kPortSettingsChanged = 5;
constexpr int kApplyNmeaOutputCommand = 54;

// Free functions have no tr() of their own, so the class name is passed as the context. It must
// match the one in QT_TRANSLATE_NOOP, or the names would stay untranslated.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CGPSReceiverSettingsDialog", text);
}

QComboBox* Combo(QWidget* parent, const char* name, const QRect& geometry)
{
    return FormWidgets::Placed<QComboBox>(parent, name, geometry);
}

QLabel* Caption(QWidget* parent, const char* name, const QRect& geometry)
{
    return FormWidgets::Placed<QLabel>(parent, name, geometry);
}

// A toggle button keeps its checked state between clicks. Buttons made here never take keyboard
// focus unless the caller sets another policy, as is done for m_pPanelink.
QPushButton* PushButton(QWidget* parent, const char* name, const QRect& geometry, bool toggle)
{
    auto* button = FormWidgets::Placed<QPushButton>(parent, name, geometry);
    button->setCheckable(toggle);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Clearing drops the current row, and adding to the empty combo selects row 0, so a caller that
// needs another row has to set it afterwards.
void Refill(QComboBox* combo, const QStringList& items)
{
    combo->clear();
    combo->addItems(items);
}

} // namespace

// Pairs a message type with its handler for customEvent. A type listed here also needs a Subscribe
// call, as init makes for kGPSEventMessage.
const TMessageMapEntry<CGPSReceiverSettingsDialog> CGPSReceiverSettingsDialog::kMessageMap[] = {
    {kGPSEventMessage, &CGPSReceiverSettingsDialog::onGPSEvent},
};

CGPSReceiverSettingsDialog::CGPSReceiverSettingsDialog(QWidget* parent, const char* name, bool modal,
                                                       Qt::WindowFlags flags)
    : CBaseDialog(parent, name, modal, flags)
{
    resize(640, 480);
    m_pCancel = PushButton(this, "cancelButton", QRect(10, 420, 130, 50), false);
    m_pOk = PushButton(this, "okButton", QRect(499, 419, 130, 50), false);
    m_pTypeLabel = Caption(this, "typeLabel", QRect(10, 32, 170, 46));
    m_pReceiverType = Combo(this, "receiverType", QRect(10, 80, 212, 48));
    m_pReceiverType->setFont(kFontHelvetica16);
    m_pPortLabel = Caption(this, "portLabel", QRect(10, 160, 170, 48));
    m_pPortNumber = Combo(this, "portNumber", QRect(10, 210, 180, 48));
    m_pDefaultSettingLabel = Caption(this, "defaultSettingLabel", QRect(10, 300, 170, 48));
    m_pDefaultSettingList = Combo(this, "defaultSettingList", QRect(10, 350, 180, 48));
    m_pReceiverSettingsLabel = Caption(this, "receiverSettingsLabel", QRect(150, 410, 340, 60));
    m_pReceiverSettingsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The summary holds the receiver's own name: never markup.
    m_pReceiverSettingsLabel->setTextFormat(Qt::PlainText);

    // Below the title bar, down to the row of the summary and the buttons.
    m_pStack = FormWidgets::Placed<QStackedWidget>(this, "optionalSettingsStack",
                                                   QRect(214, kTitleHeight, 416, 400 - kTitleHeight));
    m_pPortSettingsPage = new QWidget(m_pStack);
    m_pPortSettingsPage->setObjectName("portSettingsPage");
    m_pGpsSettingsPage = new QWidget(m_pStack);
    m_pGpsSettingsPage->setObjectName("gpsSettingsPage");
    m_pStack->addWidget(m_pPortSettingsPage);
    m_pStack->addWidget(m_pGpsSettingsPage);

    QWidget* page0 = m_pPortSettingsPage;
    m_pPortSettingsLabel = Caption(page0, "portSettingsLabel", QRect(120, 10, 250, 32));
    m_pBaudLabel = Caption(page0, "textLabelBaudRate", QRect(120, 50, 140, 35));
    m_pBaud = Combo(page0, "comboBoxBaudRate", QRect(270, 50, 120, 35));
    m_pParityLabel = Caption(page0, "textLabelParity", QRect(120, 100, 140, 35));
    m_pParity = Combo(page0, "comboBoxParity", QRect(270, 100, 120, 35));
    m_pDataBitsLabel = Caption(page0, "textLabelDataBits", QRect(120, 150, 140, 35));
    m_pDataBits = Combo(page0, "comboBoxDataBits", QRect(270, 150, 120, 35));
    m_pStopBitsLabel = Caption(page0, "textLabelStopBits", QRect(120, 200, 140, 35));
    m_pStopBits = Combo(page0, "comboBoxStopBits", QRect(270, 200, 120, 35));

    QWidget* page1 = m_pGpsSettingsPage;
    m_pCorrectionsLabel = Caption(page1, "correctionsLabel", QRect(23, 10, 160, 32));
    m_pCorrectionList = FormWidgets::Placed<QListWidget>(page1, "correctionList", QRect(20, 50, 208, 240));
    m_pCorrectionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pOptionsLabel = Caption(page1, "optionsLabel", QRect(236, 10, 180, 32));
    m_pNetIDLabel = Caption(page1, "rtkNetIDLabel", QRect(236, 52, 180, 40));
    m_pNetIDPlaceholder = FormWidgets::Placed<QLineEdit>(page1, "rtkNetIDEdit", QRect(236, 92, 180, 34));
    m_pAutoseed = PushButton(page1, "autoseedButton", QRect(240, 136, 176, 48), true);
    m_pSharedRadio = PushButton(page1, "sharedRadioButton", QRect(240, 190, 176, 48), true);
    m_pPanelink = PushButton(page1, "panelinkButton", QRect(240, 244, 176, 48), false);
    m_pPanelink->setFocusPolicy(Qt::StrongFocus);
    m_pNmeaOutput = PushButton(page1, "nmeaOutputButton", QRect(240, 300, 176, 48), false);

    // Fills the texts and combo rows before the signals are connected and before init sets the
    // title and fonts.
    languageChange();

    connect(m_pCancel, &QPushButton::clicked, this, &CGPSReceiverSettingsDialog::onCancelClick);
    connect(m_pOk, &QPushButton::clicked, this, &CGPSReceiverSettingsDialog::onOkClick);
    // activated fires for a choice by the user and not for setCurrentIndex, so code that sets the
    // row has to call onChangeReceiverType itself.
    connect(m_pReceiverType, QOverload<int>::of(&QComboBox::activated), this,
            &CGPSReceiverSettingsDialog::onChangeReceiverType);
    connect(m_pCorrectionList, &QListWidget::itemSelectionChanged, this,
            &CGPSReceiverSettingsDialog::onCorrectionSelectionChange);
    connect(m_pSharedRadio, &QPushButton::toggled, this, &CGPSReceiverSettingsDialog::sharedRadioButton_toggled);
    connect(m_pPanelink, &QPushButton::clicked, this, &CGPSReceiverSettingsDialog::onPanelinkClick);
    connect(m_pNmeaOutput, &QPushButton::clicked, this, &CGPSReceiverSettingsDialog::onNmeaOutputClick);
    init();
}

// The editor is deleted here, while the placeholder it was attached to still exists; the child
// widgets are destroyed later by the base class. Stopping the timer first rules out a further
// poll.
CGPSReceiverSettingsDialog::~CGPSReceiverSettingsDialog()
{
    m_timer.stop();
    delete m_pNetIDEditor;
    m_pNetIDEditor = nullptr;
}

void CGPSReceiverSettingsDialog::init()
{
    setWindowTitle(Tr("GPS Receiver Settings"));
    SetTitle(windowTitle());
    m_waitingForRadio = false;
    m_purpose = kInvalidPurpose;
    setGeometry(0, 0, 640, 480);

    // Has to be set before MakeNetIDEditor, which picks the prompt "Enter RTK Channel ID" for
    // radio type 3 and "Enter RTK Network ID" for others.
    m_radioType = 2;
    MakeNetIDEditor(kDefaultMaxRadioChannel);
    m_lastPurpose = kInvalidPurpose;

    for (QLabel* label : {m_pTypeLabel, m_pPortLabel, m_pPortSettingsLabel, m_pCorrectionsLabel, m_pOptionsLabel,
                          m_pNetIDLabel})
        label->setFont(kFontHelvetica16Bold);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pCancel, m_pOk, m_pNmeaOutput, m_pAutoseed, m_pPanelink,
                                                           m_pSharedRadio, m_pReceiverSettingsLabel})
        widget->setFont(kFontHelvetica16);

    m_maxRadioChannel = kDefaultMaxRadioChannel;
    m_editable = true;
    Subscribe(kGPSEventMessage);
    // The pages show once a receiver type has been chosen.
    m_pStack->hide();
    m_pNmeaOutput->setEnabled(false);
    m_pNmeaOutput->hide();
    m_pSharedRadio->setEnabled(false);
    // The interval is set here, but the timer starts only when onOkClick begins to wait for the
    // radio.
    m_timer.setInterval(kRadioPollMs);
    connect(&m_timer, &QTimer::timeout, this, &CGPSReceiverSettingsDialog::onTimerUpdate);
}

// Replaces the ID editor with a new one limited to 1..maxChannel, placed over the placeholder. The
// new editor is empty and enabled whatever the old one showed, so a caller that replaces it later
// has to restore its text and state. deleting a null pointer on the first call does nothing.
void CGPSReceiverSettingsDialog::MakeNetIDEditor(int maxChannel)
{
    delete m_pNetIDEditor;
    m_pNetIDEditor = new CLineEditX(m_pGpsSettingsPage, "rtkNetIDEditor",
                                    m_radioType == 3 ? Tr("Enter RTK Channel ID") : Tr("Enter RTK Network ID"));
    m_pNetIDEditor->setGeometry(m_pNetIDPlaceholder->geometry());
    m_pNetIDEditor->Attach(m_pNetIDPlaceholder, eIntegerOnly, 0, 2);
    m_pNetIDEditor->SetRange(1, maxChannel);
    m_pNetIDEditor->setText(QString());
    m_pNetIDEditor->setTextFormat(Qt::PlainText);
    m_pNetIDEditor->show();
    // The connection belongs to the editor object and ends with it, so it is made again for each
    // new one.
    connect(m_pNetIDEditor, &CLineEditX::ValueChanged, this, &CGPSReceiverSettingsDialog::onRTKNetIDChange);
}

// Sets the visible texts in the current language. Refilling a combo loses its row: the receiver
// type is saved and put back, while baud rate and data bits go to 57600 and 8, and the remaining
// combos to their first row.
void CGPSReceiverSettingsDialog::languageChange()
{
    setWindowTitle(Tr("GPS Receiver Settings"));
    m_pCancel->setText(Tr("Cancel"));
    m_pOk->setText(Tr("OK"));
    m_pTypeLabel->setText(Tr("Receiver Type"));
    // On the first call the combo is still empty and this is -1, so the restore below is skipped
    // and row 0 stays selected.
    const int type = m_pReceiverType->currentIndex();
    Refill(m_pReceiverType, {Tr("Velcora Tillnav"), Tr("Velcora Tillnav 610/620"), Tr("Generic NMEA Receiver")});
    // The refill drops the optional fourth row, so it is added again before the saved row is
    // restored; otherwise a selected Steerline would fail the count check.
    if (m_steerlineTypeAdded)
        m_pReceiverType->addItem(Tr("Steerline"));
    if (type >= 0 && type < m_pReceiverType->count())
        m_pReceiverType->setCurrentIndex(type);
    m_pPortLabel->setText(Tr("Port"));
    Refill(m_pPortNumber, {Tr("P4 Controller"), Tr("P5 Extension")});
    m_pDefaultSettingLabel->setText(Tr("Default Settings"));
    Refill(m_pDefaultSettingList, {Tr("Restore"), Tr("Do Not Restore")});
    m_pPortSettingsLabel->setText(Tr("Port Settings"));
    m_pBaudLabel->setText(Tr("Baud rate"));
    Refill(m_pBaud, {Tr("2400"), Tr("4800"), Tr("9600"), Tr("19200"), Tr("38400"), Tr("57600")});
    m_pBaud->setCurrentIndex(5);
    m_pParityLabel->setText(Tr("Parity"));
    Refill(m_pParity, {Tr("None"), Tr("Odd"), Tr("Even")});
    m_pDataBitsLabel->setText(Tr("Data bits"));
    Refill(m_pDataBits, {Tr("5"), Tr("6"), Tr("7"), Tr("8")});
    m_pDataBits->setCurrentIndex(3);
    m_pStopBitsLabel->setText(Tr("Stop bits"));
    Refill(m_pStopBits, {Tr("1"), Tr("1.5"), Tr("2")});
    m_pCorrectionsLabel->setText(Tr("Corrections"));
    m_pOptionsLabel->setText(Tr("Options"));
    m_pNetIDLabel->setText(Tr("RTK NetID"));
    m_pAutoseed->setText(Tr("Autoseed"));
    m_pSharedRadio->setText(Tr("Shared Radio"));
    m_pPanelink->setText(Tr("Panelink"));
    // setText derives a shortcut from any mnemonic in the text, so the shortcut can be cleared
    // only after the text is set.
    m_pPanelink->setShortcut(QKeySequence());
    m_pNmeaOutput->setText(Tr("NMEA Output"));
}

void CGPSReceiverSettingsDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

// Out-of-range indexes give 0, the same type as the "Unknown" entry. For example, index 5 gives 9
// and index 12 gives 0.
int CGPSReceiverSettingsDialog::correctionTypeOfIndex(int nameIndex)
{
    return nameIndex >= 0 && nameIndex < 9 ? kTypeOfIndex[nameIndex] : 0;
}

// The combo row is used directly as the receiver type, so the rows filled in languageChange must
// keep the order of the enum values. An empty combo has row -1, which is logged and treated as an
// NMEA receiver.
int CGPSReceiverSettingsDialog::getReceiverType() const
{
    const int index = m_pReceiverType->currentIndex();
    if (index < 0 || index > 3) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "UNKNOWN RECEIVER TYPE");
        return eNMEA_RECEIVER;
    }
    return index;
}

int CGPSReceiverSettingsDialog::getPort() const
{
    return m_pPortNumber->currentIndex();
}

// Turns a list row's text back into a name index by comparing translations, so the rows must have
// been filled in the language now active. Text that matches none gives kUnknownNameIndex.
int CGPSReceiverSettingsDialog::indexOfCorrectionText(const QString& text) const
{
    for (int index = 0; index < kUnknownNameIndex; ++index)
        if (Tr(g_correctionNames[index]) == text)
            return index;
    return kUnknownNameIndex;
}

// With no row selected this answers the type loaded from the configuration, so a stored type that
// the list doesn't offer survives OK unchanged instead of becoming unknown.
int CGPSReceiverSettingsDialog::getCorrectionType() const
{
    const QList<QListWidgetItem*> selected = m_pCorrectionList->selectedItems();
    if (selected.isEmpty())
        return m_initialCorrectionType;
    return correctionTypeOfIndex(indexOfCorrectionText(selected.first()->text()));
}

// Inverse of correctionTypeOfIndex. Type 7 sits at index 4, so it gives 4; type 0 or an unlisted
// number gives kUnknownNameIndex, which is still a valid position in g_correctionNames.
int CGPSReceiverSettingsDialog::correctionTypeToIndex(int type) const
{
    for (int index = 0; index < kUnknownNameIndex; ++index)
        if (kTypeOfIndex[index] == type)
            return index;
    return kUnknownNameIndex;
}

// A row number differs from the name index because unavailable services are left out. If the list
// holds just "Autonomous" and "RTK", type 8 maps to index 7 and is found in row 1. A type without
// a row gives -1, which SelectCorrectionRow takes as no selection.
int CGPSReceiverSettingsDialog::rowOfCorrectionType(int type) const
{
    const int wanted = correctionTypeToIndex(type);
    const int rows = m_pCorrectionList->count();
    for (int row = 0; row < rows && row < kUnknownNameIndex; ++row)
        if (indexOfCorrectionText(m_pCorrectionList->item(row)->text()) == wanted)
            return row;
    return -1;
}

// Filters by the reported availability bits for the KOLP and DCX receivers; for the other types
// every service is offered. The result depends on the type combo, so that has to be set before the
// list is rebuilt.
bool CGPSReceiverSettingsDialog::isCorrectionAvailable(int nameIndex) const
{
    const int type = getReceiverType();
    if (type != eKOLP_RECEIVER && type != eDCX_RECEIVER)
        return true;
    const int bits = m_availableCorrections;
    switch (nameIndex) {
    case 0:
    case 6: return true;
    case 1: return (bits & eAvailableWAAS) != 0;
    case 2: return (bits & eAvailableBeacon) != 0;
    case 3: return (bits & eAvailableOmniSTARVBS) != 0;
    case 4: return (bits & eAvailableOmniSTARHPXP) != 0;
    // The combined service needs both bits. With HP/XP alone, index 4 is offered and index 5 is
    // not.
    case 5: return (bits & eAvailableOmniSTARHPXP) != 0 && (bits & eAvailableOmniSTARVBS) != 0;
    case 7: return (bits & eAvailableRTK) != 0;
    default: return false;
    }
}

bool CGPSReceiverSettingsDialog::isAutoseedOn() const
{
    return m_pAutoseed->isChecked();
}

// Sets which receiver's reports the dialog accepts and adapts the title and widgets. Kinds 2 and 3
// hide the port, type and serial widgets, and setGPSConfig and onOkClick read that hidden state,
// so this has to be called before either.
void CGPSReceiverSettingsDialog::setPurpose(int purpose, int captionKind)
{
    m_purpose = purpose;
    QString prefix;
    switch (captionKind) {
    case 2: prefix = Tr("Steerline"); break;
    case 3: prefix = Tr("Yawguard"); break;
    case 4: prefix = Tr("Blade"); break;
    case 5: break;
    default: prefix = Tr("Manual"); break;
    }
    SetTitle(prefix + " " + windowTitle());
    const bool hide = captionKind == 2 || captionKind == 3;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pPortLabel, m_pPortNumber, m_pTypeLabel, m_pReceiverType,
                                                           m_pPortSettingsLabel, m_pBaud, m_pParity, m_pDataBits,
                                                           m_pStopBits})
        widget->setHidden(hide);
    m_pSharedRadio->setVisible(captionKind == 3);
}

// Loads the widgets and records the baselines for onOkClick. The order matters: the receiver type
// decides which corrections are listed, and the list has to be filled before the stored correction
// can be selected. The pointer is kept and written to on OK, so the configuration must outlive the
// dialog's use of it.
void CGPSReceiverSettingsDialog::setGPSConfig(CGPSConfig* config)
{
    PELVAN_ASSERT(config);
    m_pConfig = config;
    if (config) {
        int type = config->GetSelectedReceiverType();
        // While the Steerline preference is set, any type but DCX is shown as KOLP.
        if (g_pPreferences && g_pPreferences->m_connectedToSteerline.Get() && type != eDCX_RECEIVER)
            type = eKOLP_RECEIVER;
        // The baseline is the type after that override, so the override alone doesn't count as a
        // change when OK is pressed.
        m_initialReceiverType = type;
        if (type >= 0 && type < m_pReceiverType->count())
            m_pReceiverType->setCurrentIndex(type);
        // Setting the row above emits no activated signal, so the matching page has to be shown by
        // hand. A type that has no row still reaches this call.
        onChangeReceiverType(type);
        // isHidden tells whether the widget was hidden explicitly, so it works before the dialog
        // itself is on screen, when isVisible would be false.
        if (!m_pPortNumber->isHidden()) {
            m_initialPort = config->GetPort(0);
            m_pPortNumber->setCurrentIndex(m_initialPort);
        }
        m_availableCorrections = config->GetAvailableCorrectionTypes();
        rebuildCorrectionList();
        m_initialCorrectionType = config->GetSelectedCorrectionType();
        SelectCorrectionRow(rowOfCorrectionType(m_initialCorrectionType));
        // SelectCorrectionRow blocks the list's signals, so the handler that updates the autoseed
        // button and ID editor is called directly.
        onCorrectionSelectionChange();
        m_rtkNetID = m_initialNetID = CGPSConfig::GetRTKNetworkID();
        m_pNetIDEditor->setText(Tr("Not available"));
        m_pNetIDEditor->SetInt(m_rtkNetID);
        // Follows the selection handler because that handler unchecks the button for most types.
        // The baseline is then read from the button, so leaving it alone counts as no change.
        m_pAutoseed->setChecked(config->GetOmniSTARAutoSeedEnabled());
        m_initialAutoseed = m_pAutoseed->isChecked();
    }
    // Without preferences the serial combos keep the rows set by languageChange.
    if (g_pPreferences) {
        m_initialBaud = g_pPreferences->m_nmeaBaudRate.Get();
        m_initialDataBits = g_pPreferences->m_nmeaDataBits.Get();
        m_initialParity = g_pPreferences->m_nmeaParity.Get();
        m_initialStopBits = g_pPreferences->m_nmeaStopBits.Get();
        m_pBaud->setCurrentIndex(m_initialBaud);
        m_pDataBits->setCurrentIndex(m_initialDataBits);
        m_pParity->setCurrentIndex(m_initialParity);
        m_pStopBits->setCurrentIndex(m_initialStopBits);
        m_pSharedRadio->setDown(g_pPreferences->m_sharedRadio.Get());
    }
    // The answers come back through onGPSEvent, which fills the summary and refreshes the
    // available corrections.
    Publish(std::make_shared<SThreadedMessage>(kGPSEventMessage, eGPSRequestReports));
}

void CGPSReceiverSettingsDialog::showNmeaOutputButton(bool show)
{
    m_pNmeaOutput->setEnabled(show);
    m_pNmeaOutput->setVisible(show);
}

void CGPSReceiverSettingsDialog::setPortSelectionEnabled(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pPortLabel, m_pPortNumber, m_pTypeLabel, m_pReceiverType})
        widget->setEnabled(enabled);
}

// Adds the row once and never removes it; passing false does nothing. The flag also lets
// languageChange add the row again after a refill. Call it before setGPSConfig, which can select
// only rows that already exist.
void CGPSReceiverSettingsDialog::addSteerlineReceiverType(bool add)
{
    if (!add || m_steerlineTypeAdded)
        return;
    m_steerlineTypeAdded = true;
    m_pReceiverType->addItem(Tr("Steerline"));
}

// Shows the page for the type: corrections for KOLP, Steerline and DCX, serial parameters for
// NMEA, and no page for anything else. The default-settings choice appears for DCX only, and
// Panelink can be used with KOLP and Steerline only.
void CGPSReceiverSettingsDialog::onChangeReceiverType(int type)
{
    switch (type) {
    case eKOLP_RECEIVER:
    case eSTEERLINE_RECEIVER:
        m_pStack->show();
        m_pStack->setCurrentWidget(m_pGpsSettingsPage);
        m_pPanelink->setEnabled(true);
        break;
    case eDCX_RECEIVER:
        m_pStack->show();
        m_pStack->setCurrentWidget(m_pGpsSettingsPage);
        m_pPanelink->setEnabled(false);
        // Row 0 is "Restore". A missing configuration counts as restore.
        m_pDefaultSettingList->setCurrentIndex(m_pConfig && !m_pConfig->GetRestoreDefaultSetting() ? 1 : 0);
        break;
    case eNMEA_RECEIVER:
        m_pStack->show();
        m_pStack->setCurrentWidget(m_pPortSettingsPage);
        m_pPanelink->setEnabled(false);
        break;
    default:
        m_pStack->hide();
        m_pPanelink->setEnabled(false);
        break;
    }
    m_pDefaultSettingLabel->setVisible(type == eDCX_RECEIVER);
    m_pDefaultSettingList->setVisible(type == eDCX_RECEIVER);
}

// Changes the selection without running onCorrectionSelectionChange; a caller that needs the
// dependent widgets updated calls it afterwards. Row -1 or one past the end just clears the
// selection.
void CGPSReceiverSettingsDialog::SelectCorrectionRow(int row)
{
    const QSignalBlocker quiet(m_pCorrectionList);
    m_pCorrectionList->clearSelection();
    if (row >= 0 && row < m_pCorrectionList->count()) {
        m_pCorrectionList->setCurrentRow(row);
        m_pCorrectionList->item(row)->setSelected(true);
    }
}

void CGPSReceiverSettingsDialog::rebuildCorrectionList()
{
    // Read before the list is cleared; afterwards there would be no selection, and the user's
    // unsaved choice would be replaced by the loaded type.
    const int type = getCorrectionType();
    {
        // Clearing a list with a selected row would otherwise run the selection handler on an
        // empty list, which could uncheck autoseed as a side effect.
        const QSignalBlocker quiet(m_pCorrectionList);
        m_pCorrectionList->clear();
        for (int index : kCandidates)
            if (isCorrectionAvailable(index))
                m_pCorrectionList->addItem(Tr(g_correctionNames[index]));
    }
    SelectCorrectionRow(rowOfCorrectionType(type));
}

// The ID field doubles as a status: 0 to -5 are conditions of the radio, not IDs. Other values
// give an empty text.
QString CGPSReceiverSettingsDialog::NetIDStatusText(int id) const
{
    switch (id) {
    case 0: return Tr("Not available");
    case -1: return Tr("Upgrade f/ware");
    case -2: return Tr("Connection error");
    case -3: return Tr("Error above max");
    case -4: return Tr("Please wait");
    case -5: return Tr("Unknown Radio");
    default: return QString();
    }
}

// Brings the autoseed button and ID editor in line with the selected correction. Both start
// disabled; types 7 and 9 enable autoseed, and RTK enables the editor. The other known types
// except 0 also uncheck autoseed, so an old choice isn't sent with a service that doesn't use it.
void CGPSReceiverSettingsDialog::onCorrectionSelectionChange()
{
    m_pAutoseed->setEnabled(false);
    m_pNetIDEditor->setEnabled(false);
    m_pNetIDEditor->setText(Tr("Not available"));
    const int type = getCorrectionType();
    switch (type) {
    case 0: break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8: m_pAutoseed->setChecked(false); break;
    case 7:
    case 9: m_pAutoseed->setEnabled(true); break;
    default: CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "UNKNOWN CORRECTION TYPE"); break;
    }
    if (type != kRTKCorrection)
        return;
    m_pNetIDEditor->setEnabled(true);
    // Status codes are shown as words. An ID such as 42 is set both as text and as the editor's
    // number.
    if (m_rtkNetID <= 0 && m_rtkNetID >= -5) {
        m_pNetIDEditor->setText(NetIDStatusText(m_rtkNetID));
    } else {
        m_pNetIDEditor->setText(QString::number(m_rtkNetID));
        m_pNetIDEditor->SetInt(m_rtkNetID);
    }
}

// Takes over only IDs from 1 to the current maximum, so a status text or a cleared field leaves
// the last ID in place for OK to compare.
void CGPSReceiverSettingsDialog::onRTKNetIDChange()
{
    const int id = m_pNetIDEditor->GetInt();
    if (id > 0 && id <= m_maxRadioChannel)
        m_rtkNetID = id;
}

// Turns the dialog into a viewer. Clearing m_editable makes OK close through reject() before
// anything is written.
void CGPSReceiverSettingsDialog::setDisplayOnly()
{
    m_editable = false;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pCorrectionList, m_pAutoseed, m_pNmeaOutput, m_pPanelink,
                                                           m_pSharedRadio})
        widget->setEnabled(false);
    m_pNetIDEditor->setEnabled(false);
}

void CGPSReceiverSettingsDialog::setRadioType(int type)
{
    m_radioType = type;
    if (type == 1 || type == 2)
        m_pNetIDLabel->setText(Tr("Network ID"));
    else if (type == 3)
        m_pNetIDLabel->setText(Tr("Channel"));
    else
        m_pNetIDLabel->setText(Tr("Net ID"));
}

// Values below 1 and the current maximum are ignored, which spares the editor a rebuild.
void CGPSReceiverSettingsDialog::setMaxRadioChannels(int maxRadioChannels)
{
    if (maxRadioChannels < 1 || maxRadioChannels == m_maxRadioChannel)
        return;
    m_maxRadioChannel = maxRadioChannels;
    MakeNetIDEditor(maxRadioChannels);
    // The new editor is empty and enabled, so its text and state are set again from the selected
    // correction and m_rtkNetID, which the rebuild doesn't touch.
    onCorrectionSelectionChange();
}

// Stores the preference as soon as the button toggles, without waiting for OK.
void CGPSReceiverSettingsDialog::sharedRadioButton_toggled(bool bState)
{
    if (g_pPreferences)
        g_pPreferences->m_sharedRadio.Set(bState);
}

void CGPSReceiverSettingsDialog::onNmeaOutputClick()
{
    CNMEAOutputSettingsDialog form(this);
    // The command goes out only when the form was accepted; cancelling it publishes nothing.
    if (form.exec() == QDialog::Accepted)
        Publish(std::make_shared<SSingleIntCommandMessage>(kSteeringCommandMessage, kApplyNmeaOutputCommand, 0));
}

void CGPSReceiverSettingsDialog::onPanelinkClick()
{
    Publish(std::make_shared<SSingleIntWithPurposeMessage>(kRemoteScreenMessage, SSingleIntWithPurposeMessage::eEnter,
                                                           0, m_purpose));
    // The screen is created on the first click and reused later. Its purpose is set on every click
    // because setPurpose may have run in between.
    if (!m_pRemoteScreen)
        m_pRemoteScreen = new RemoteDeviceInterface(this, "Remote Device Interface Dialog");
    m_pRemoteScreen->setPurpose(m_purpose);
    m_pRemoteScreen->show();
    CProgramLog::Log(eLogInfo, "Enter Panelink screen.");
}

// Null until Panelink has been clicked for the first time.
RemoteDeviceInterface* CGPSReceiverSettingsDialog::remoteScreen() const
{
    return m_pRemoteScreen.data();
}

// Ends a running wait before closing, so a late report can't call accept() on a dialog that was
// already rejected.
void CGPSReceiverSettingsDialog::onCancelClick()
{
    m_timer.stop();
    m_waitingForRadio = false;
    reject();
}

// Writes back each value that differs from its baseline, announces the result and then either
// closes or waits for the radio. Hidden port and type widgets are skipped, since the user couldn't
// have changed them. reject() tells the caller that no port, type, correction, ID or autoseed
// change was made.
void CGPSReceiverSettingsDialog::onOkClick()
{
    if (m_purpose == kInvalidPurpose)
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "m_purpose != ePurpose_InvalidPort");
    if (!m_editable || !m_pConfig) {
        reject();
        return;
    }
    bool changed = false;
    bool portChanged = false;
    bool typeChanged = false;
    if (!m_pPortNumber->isHidden() && getPort() != m_initialPort) {
        changed = portChanged = true;
        m_pConfig->SetPort(getPort());
        Publish(std::make_shared<SThreadedMessage>(kSettingChangeMessage, kPortSettingsChanged));
    }
    const int type = getReceiverType();
    const bool typeShown = !m_pReceiverType->isHidden();
    if (typeShown) {
        if (type != m_initialReceiverType) {
            changed = typeChanged = true;
            m_pConfig->SetSelectedReceiverType(type);
        }
        if (type == eNMEA_RECEIVER && g_pPreferences
            && (m_pBaud->currentIndex() != m_initialBaud || m_pDataBits->currentIndex() != m_initialDataBits
                || m_pParity->currentIndex() != m_initialParity || m_pStopBits->currentIndex() != m_initialStopBits)) {
            g_pPreferences->m_nmeaBaudRate.Set(m_pBaud->currentIndex());
            g_pPreferences->m_nmeaDataBits.Set(m_pDataBits->currentIndex());
            g_pPreferences->m_nmeaParity.Set(m_pParity->currentIndex());
            g_pPreferences->m_nmeaStopBits.Set(m_pStopBits->currentIndex());
            Publish(std::make_shared<SThreadedMessage>(kSettingChangeMessage, kPortSettingsChanged));
        }
    }
    const int correction = getCorrectionType();
    // A shown NMEA type has no corrections page, so these values are left alone. With the type
    // combo hidden they are handled whatever type it holds.
    if (type != eNMEA_RECEIVER || !typeShown) {
        if (correction != m_initialCorrectionType) {
            m_pConfig->SetSelectedCorrectionType(correction);
            changed = true;
        }
        if (m_rtkNetID != m_initialNetID) {
            CGPSConfig::SetRTKNetworkID(m_rtkNetID);
            changed = true;
        }
        if (isAutoseedOn() != m_initialAutoseed) {
            m_pConfig->SetOmniSTARAutoSeedEnabled(isAutoseedOn());
            changed = true;
        }
        if (type == eDCX_RECEIVER)
            m_pConfig->SetRestoreDefaultSetting(m_pDefaultSettingList->currentIndex() == 0);
    }
    if (!changed) {
        reject();
        return;
    }
    // Carries the full choice, not just the changed parts, so a receiver of the message needs no
    // earlier state.
    SGPSConfigurationInfo info;
    info.m_Purpose = m_purpose;
    info.m_SelectedCorrectionType = static_cast<std::uint8_t>(correction);
    info.m_OmniSTARAutoSeed = isAutoseedOn() ? 1 : 0;
    info.m_RTKNetworkID = m_rtkNetID;
    Publish(std::make_shared<SGPSConfigurationInfoMessage>(eGPSSettingsFormChoice, info));
    // Waiting applies only to an RTK selection with port and receiver type unchanged. Changing the
    // ID from 12 to 40 waits; changing the port at the same time closes at once.
    if ((typeShown && type == eNMEA_RECEIVER) || correction != kRTKCorrection || portChanged || typeChanged) {
        accept();
        return;
    }
    // Disabled so that the same choice can't be sent twice during the wait; onTimerUpdate enables
    // it again on failure.
    m_pOk->setEnabled(false);
    m_pReceiverSettingsLabel->setText(Tr("Configuring Radio..."));
    m_waitingForRadio = true;
    m_waitStartMs = PortClock().NowMs();
    m_timer.start(kRadioPollMs);
}

void CGPSReceiverSettingsDialog::onTimerUpdate()
{
    if (!m_waitingForRadio)
        return;
    // The limit is checked on each tick, so the failure shows at the first tick after kRadioWaitMs
    // has passed.
    if (PortClock().NowMs() - m_waitStartMs > kRadioWaitMs) {
        // The wait ends before the box opens, so a tick or report handled while it is up does
        // nothing to the dialog's outcome. The baselines are unchanged, so pressing OK again still
        // finds the difference and sends it once more.
        m_waitingForRadio = false;
        m_timer.stop();
        CMessageBox::InformationCustom(this, Tr("GPS Configuration failed"), Tr("OK"));
        m_pOk->setEnabled(true);
        m_pReceiverSettingsLabel->clear();
        return;
    }
    Publish(std::make_shared<SThreadedMessage>(kGPSEventMessage, eGPSRequestReports));
}

// Corrections other than RTK need no radio and count as configured. For RTK the ID has to lie in
// 1..250, so a status such as -4 or a value of 251 keeps the wait going.
bool CGPSReceiverSettingsDialog::IsRadioConfigured(const SGPSConfigurationInfo& info) const
{
    if (info.m_SelectedCorrectionType != kRTKCorrection)
        return true;
    const int id = info.m_Purpose == kNetworkIdPurpose ? CGPSConfig::GetRTKNetworkID() : info.m_RTKNetworkID;
    return id >= 1 && id <= kHighestStoredNetID;
}

// Handles configuration reports for this dialog's purpose. The first one refreshes the available
// corrections and radio type; later ones update the summary and can end the wait started by OK.
void CGPSReceiverSettingsDialog::onGPSEvent(SThreadedMessagePtr pEvent)
{
    // The range check must come before the cast below, because static_pointer_cast doesn't verify
    // the type and other sub-types may carry a different message.
    if (!pEvent || pEvent->m_SubType < eGPSReceiverReport || pEvent->m_SubType > eGPSSteeringImplementReport)
        return;
    // Sub-types 0 to 2 of type 5 carry configuration records.
    const auto message = std::static_pointer_cast<SGPSConfigurationInfoMessage>(pEvent);
    if (!message->m_pInfo) {
        CProgramLog::Log(eLogWarning, "Receiver settings: a configuration report without its record");
        return;
    }
    const SGPSConfigurationInfo& info = *message->m_pInfo;
    if (info.m_Purpose != m_purpose)
        return;
    // Done once per purpose, so the list isn't rebuilt under the user by every report.
    if (info.m_Purpose != m_lastPurpose) {
        m_availableCorrections = info.m_AvailableCorrectionTypes;
        setRadioType(info.m_RadioType);
        rebuildCorrectionList();
        m_lastPurpose = m_purpose;
    }
    // With RTK selected, reports without a valid ID are dropped, so "Configuring Radio..." stays
    // visible during the wait.
    if (getCorrectionType() != kRTKCorrection || IsRadioConfigured(info)) {
        displayReceiverSettings(message->m_pInfo);
        if (m_waitingForRadio) {
            // Cleared first, so a further report can't confirm and accept a second time.
            m_waitingForRadio = false;
            Publish(std::make_shared<SThreadedMessage>(kGPSEventMessage, eGPSRadioConfirmed));
            m_timer.stop();
            accept();
        }
    }
}

// Builds the summary line from role, receiver name, correction and, for RTK, the ID or a status. A
// record with purpose 1, type 8 and ID 42 ends in "RTK Network ID 42" after the role "Vehicle" and
// the name, or "Channel" for radio type 3.
void CGPSReceiverSettingsDialog::displayReceiverSettings(SGPSConfigurationInfoPtr infoPtr)
{
    if (!infoPtr) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "boost::static_pointer_cast<SGPSConfigurationInfoMessage>(pEvent) FAILED");
        return;
    }
    const SGPSConfigurationInfo& info = *infoPtr;
    QString text;
    if (info.m_Purpose == 1)
        text = Tr("Vehicle");
    else if (info.m_Purpose == 7 || info.m_Purpose == 8)
        text = Tr("2nd Implement");
    else
        text = Tr("Implement");
    text += ": " + QString::fromStdString(info.m_ReceiverName) + ", "
            + Tr(g_correctionNames[correctionTypeToIndex(info.m_SelectedCorrectionType)]);
    if (info.m_SelectedCorrectionType == kRTKCorrection) {
        const int id = info.m_Purpose == kNetworkIdPurpose ? CGPSConfig::GetRTKNetworkID() : info.m_RTKNetworkID;
        // When called from onGPSEvent, the branch for zero and negative IDs is reached only if the
        // report says RTK while another correction is selected in the list.
        if (id > 0) {
            text += " " + (m_radioType == 3 ? Tr("Channel") : Tr("Network")) + " " + Tr("ID") + " "
                    + QString::number(id);
            m_pNetIDEditor->SetInt(id);
        } else {
            QString status;
            // With a shared radio, every purpose except 1 shows "Shared" instead of its own status
            // code.
            if (info.m_Purpose != 1 && g_pPreferences && g_pPreferences->m_sharedRadio.Get()) {
                status = Tr("Shared");
            } else {
                switch (id) {
                case -1: status = Tr("Old radio fw"); break;
                case -2: status = Tr("Connect error"); break;
                case -3: status = Tr("Invalid ID"); break;
                case -4: status = Tr("Configuring"); break;
                case -5: status = Tr("Unknown Radio"); break;
                default: status = Tr("n/a"); break;
                }
            }
            text += ", " + status;
            m_pNetIDEditor->setText(Tr("Configuring"));
        }
    }
    m_pReceiverSettingsLabel->setText(text);
    // Radio sharing concerns RTK only, so the button follows the correction in the report, not the
    // row selected in the list.
    m_pSharedRadio->setEnabled(info.m_SelectedCorrectionType == kRTKCorrection);
}
