/*
 * Runs the form that changes a steering controller's profile or, without a steering controller,
 * edits the map icon, its colour, the nudge increment and the smoothing radius. The constructor
 * picks one of these two modes from the preferences and the form keeps it. In steering mode work
 * travels as messages: SetControllerType requests the model table, the change key only asks a
 * question, and the answer either selects a model or starts a file upload. A selected model closes
 * the form at once, while an upload keeps it open until the transfer result arrives. m_ProfilePath
 * is shared by choosing a file, uploading it and saving a configuration, so these steps must not
 * overlap.
 */
#include "core/GUI/EditVehicleDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageMap.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/VehicleFileForms.h"
#include "core/GUI/VehicleProfiles.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/Unit.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

using namespace FormWidgets;

namespace {

// Dialog-entry kinds of the fields.
constexpr int kEntryNumber = 4;
// The two values equal eDecimal and eDistance in EDialogEntryUnits and must stay equal to them,
// since Attach receives them as plain numbers.
constexpr int kEntryDistance = 5;
// The form's vertical offsets of the five icons in their tiles.
constexpr int kIconOriginY[5] = {28, 26, 42, 44, 28};
constexpr int kTileSize = 64;

// Only logs a warning and returns, so the caller must still handle the failure itself.
void Assert(const char* expression, int line)
{
    qWarning("ASSERT: \"%s\" in %s (%d)", expression, "source/core/GUI/EditVehicleDialog", line);
}

// Returns a pointer into the global preferences, or null when there are none, so callers test it
// before use. Any selector other than eSteeringPurposeVehicle gets the implement's entry.
CPreferencesEntry<std::string>* ModelPreference(int controller)
{
    if (!g_pPreferences)
        return nullptr;
    return controller == eSteeringPurposeVehicle ? &g_pPreferences->m_steerlineControllerVehicleModel
                                                 : &g_pPreferences->m_implementControllerVehicleModel;
}

// The source keys are checkable but not in an exclusive group. A click on a checked key would
// therefore clear it, which is why each click handler sets the state of all three keys itself.
QPushButton* Toggle(QWidget* parent, const QString& name, const QRect& geometry)
{
    QPushButton* button = Button(parent, QString(), name, geometry);
    button->setCheckable(true);
    return button;
}

} // namespace

// The model table is accepted under two message types: a notice goes straight to OnModelTable,
// while an info message passes OnSteeringInfo first, because that type also carries transfer
// results. A type added here must also be added to the subscription lists in the constructor and
// the destructor.
const TMessageMapEntry<CEditVehicleDialog> CEditVehicleDialog::kMessageMap[] = {
    {kSteeringInfoMessage, &CEditVehicleDialog::OnSteeringInfo},
    {kSteeringNoticeMessage, &CEditVehicleDialog::OnModelTable},
    {kMessageBoxResultMessage, &CEditVehicleDialog::OnMessageBoxResult},
};

// The widgets of both modes are made here except the edit fields and the colour and icon lists,
// which come from BuildPlainPanel. Those pointers stay null in steering mode.
CEditVehicleDialog::CEditVehicleDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name ? name : "CEditVehicleDialog", true)
{
    QFont twelve = font();
    twelve.setPixelSize(12);
    setFont(twelve);
    if (g_pPreferences)
        m_dNudgeIncrement = g_pPreferences->m_nudgeIncrement.Get();

    m_pSteeringPanel = new QFrame(this);
    m_pSteeringPanel->setObjectName("frameSteerlineEditVehicle");
    m_pSteeringPanel->setGeometry(10, 45, 610, 335);
    m_pLocationGroup = Group(m_pSteeringPanel, QString(), "groupBox1", QRect(10, 5, 590, 100));
    m_pLocationGroup->setFont(kFontHelvetica16);
    m_pFromController = Toggle(m_pLocationGroup, "pushButtonFromController", QRect(10, 35, 185, 55));
    m_pFromDatabase = Toggle(m_pLocationGroup, "pushButtonFromDatabase", QRect(202, 35, 185, 55));
    m_pFromStoredCfg = Toggle(m_pLocationGroup, "pushButtonFromStoredCfg", QRect(394, 35, 193, 55));
    m_pModelCaption = Label(m_pSteeringPanel, QString(), "textLabel2", QRect(10, 120, 300, 30));
    // The caption of the model list reads at the size of the list it names.
    m_pModelCaption->setFont(kFontHelvetica16);
    m_pVehicleList = new QComboBox(m_pSteeringPanel);
    m_pVehicleList->setObjectName("comboBoxVehicleList");
    m_pVehicleList->setGeometry(10, 155, 440, 50);
    m_pVehicleList->setEditable(false);
    m_pVehicleList->setMaxVisibleItems(7);
    m_pVehicleList->setFont(kFontHelvetica16);
    m_pSelectVehicle = Button(m_pSteeringPanel, QString(), "pushButtonSelectVehicle", QRect(460, 155, 140, 50));
    // A child of the form and not of the steering panel, so the text is not greyed while that
    // panel is disabled. It is made after the panel and so lies above it where the two overlap.
    m_pInitMessage = Label(this, QString(), "textLabelInitMessage", QRect(20, 270, 590, 100));
    m_pInitMessage->setWordWrap(true);
    m_pInitMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Takes the same rectangle as the steering panel, so only one of the two may be shown at a
    // time.
    m_pPlainPanel = new QFrame(this);
    m_pPlainPanel->setObjectName("frameNonSteerLine");
    m_pPlainPanel->setGeometry(10, 45, 610, 335);
    m_pNudgeLabel = Label(m_pPlainPanel, QString(), "textLabelNudgeTrimIncrement", QRect(10, 200, 330, 40));
    m_pNudgePlaceholder = Label(m_pPlainPanel, QString(), "lineEditNudgeTrimIncrement", QRect(350, 200, 200, 40));
    m_pRadiusLabel = Label(m_pPlainPanel, QString(), "swathSmoothingLabel", QRect(10, 130, 330, 40));
    m_pRadiusPlaceholder = Label(m_pPlainPanel, QString(), "smoothingTurnRadius", QRect(350, 130, 200, 40));

    m_pSet = Button(this, QString(), "pushButtonSet", QRect(480, 420, 150, 48));
    // Wide enough for "Save Implement To File" clear of its edges, centred
    // between Cancel and the change key.
    m_pSaveConfig = Button(this, QString(), "pushButtonSaveConfig", QRect(230, 420, 180, 48));
    m_pCancel = Button(this, QString(), "buttonCancel", QRect(10, 420, 150, 48));
    // Must come after the last widget is made, because it writes to them without null checks, and
    // before the mode is applied below, because it would put "Change Vehicle" back over the plain
    // mode's "OK".
    languageChange();

    connect(m_pSelectVehicle, &QPushButton::clicked, this, &CEditVehicleDialog::onButtonSelectVehicle);
    connect(m_pSaveConfig, &QPushButton::clicked, this, &CEditVehicleDialog::onButtonStoreConfig);
    connect(m_pCancel, &QPushButton::clicked, this, &CEditVehicleDialog::onButtonCancel);
    connect(m_pSet, &QPushButton::clicked, this, &CEditVehicleDialog::onButtonSet);
    connect(m_pFromController, &QPushButton::clicked, this, &CEditVehicleDialog::onButtonFromController);
    connect(m_pFromDatabase, &QPushButton::clicked, this, &CEditVehicleDialog::onButtonFromDB);
    connect(m_pFromStoredCfg, &QPushButton::clicked, this, &CEditVehicleDialog::onButtonFromCfg);
    // textActivated is sent only when the user picks an entry. Filling the list or setting its
    // index from code therefore never counts as choosing a model.
    connect(m_pVehicleList, &QComboBox::textActivated, this, &CEditVehicleDialog::onComboVehicleListActivated);

    SetTitle(windowTitle());
    m_pInitMessage->setText(tr("Please wait while the vehicle database is being initialized."));

    // Without preferences the form falls back to steering mode.
    m_bSteeringMode = !g_pPreferences || g_pPreferences->m_steerline.Get();
    if (m_bSteeringMode) {
        m_pSteeringPanel->show();
        // The panel stays locked until OnModelTable receives an answer from the chosen controller.
        m_pSteeringPanel->setEnabled(false);
        m_pSaveConfig->show();
        m_pVehicleList->setEnabled(true);
        // setChecked does not emit clicked, so the source handlers do not run here and the list
        // stays empty until the table comes.
        m_pFromController->setChecked(true);
        m_pFromDatabase->setChecked(false);
        m_pFromStoredCfg->setChecked(false);
        m_pSet->setEnabled(false);
        m_pSelectVehicle->setEnabled(false);
        m_pPlainPanel->hide();
        m_pInitMessage->show();
    } else {
        m_pSteeringPanel->hide();
        m_pSaveConfig->hide();
        m_pPlainPanel->show();
        m_pSet->setText(tr("OK"));
        m_pInitMessage->hide();
        BuildPlainPanel();
    }
    // Done last, when the widgets that the message handlers touch exist.
    for (int type : {kSteeringInfoMessage, kSteeringNoticeMessage, kMessageBoxResultMessage})
        Subscribe(type);
}

CEditVehicleDialog::~CEditVehicleDialog()
{
    for (int type : {kSteeringInfoMessage, kSteeringNoticeMessage, kMessageBoxResultMessage})
        Unsubscribe(type);
}

// Writes the general texts without regard to mode or controller. The captions for plain mode and
// for the implement are laid over them afterwards, by the constructor and SetControllerType.
void CEditVehicleDialog::languageChange()
{
    setWindowTitle(tr("Edit Vehicle"));
    m_pLocationGroup->setTitle(tr("Vehicle Profile Location"));
    // On two lines each: a caption on one would fill its key to the edges.
    m_pFromController->setText(tr("From Controller\n(new)"));
    m_pFromDatabase->setText(tr("From Database\n(new)"));
    m_pFromStoredCfg->setText(tr("From Saved File\n(existing)"));
    m_pModelCaption->setText(tr("Model"));
    m_pSelectVehicle->setText(tr("Browse..."));
    m_pInitMessage->setText(tr("Please Wait..."));
    m_pNudgeLabel->setText(tr("Nudge/Trim Increment (inches)"));
    m_pNudgePlaceholder->setText(tr("2"));
    m_pRadiusLabel->setText(tr("Smoothing Turn Radius"));
    m_pSet->setText(tr("Change Vehicle"));
    m_pSaveConfig->setText(tr("Save Vehicle To File"));
    m_pCancel->setText(tr("Cancel"));
}

// Called once, in plain mode only. The edit fields are attached to the placeholder labels laid out
// by the constructor. The nudge field ends up hidden but must still be made and filled, because
// onButtonSet reads its value back into the preferences.
void CEditVehicleDialog::BuildPlainPanel()
{
    // A units setting of 0 means metric; without preferences the form uses inches.
    m_bMetric = g_pPreferences && g_pPreferences->m_globalSettingsUnits.Get() == 0;
    const double* minimum = g_pPreferences ? g_pPreferences->m_nudgeIncrement.GetMinValue() : nullptr;
    const double* maximum = g_pPreferences ? g_pPreferences->m_nudgeIncrement.GetMaxValue() : nullptr;
    // The limits are in metres in both modes, with 0 to 0.1525 used where the preference sets
    // none.
    const double lower = minimum ? *minimum : 0.0;
    const double upper = maximum ? *maximum : 0.1525;
    const double inch = kUnitInches.Factor();
    // The casts cut the inch limits to whole numbers: with 0.0254 metres to the inch, 0.1525 /
    // 0.0254 is about 6.004 and is shown as 6.
    QString range;
    if (m_bMetric)
        range = QString::asprintf(" (%3.2f - %3.2f %s)", lower, upper, qPrintable(tr("metres")));
    else
        range = QString::asprintf(" (%1d - %1d %s)", static_cast<int>(lower / inch), static_cast<int>(upper / inch),
                                  qPrintable(tr("inches")));
    m_pNudgeEdit = new CLineEditX(this, qPrintable(tr("Edit Nudge/Trim increment") + range));
    m_pNudgeEdit->setObjectName("nudgeTrimIncrementEdit");
    m_pNudgeLabel->setText(tr("Nudge/Trim increment") + " " + (m_bMetric ? tr("(metres)") : tr("(inches)")));
    m_pNudgeEdit->Attach(m_pNudgePlaceholder, kEntryNumber, 0, 2);
    m_pNudgeEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (m_bMetric) {
        m_pNudgeEdit->SetRange(lower, upper);
        m_pNudgeEdit->SetDouble(m_dNudgeIncrement, 3);
    } else {
        // Uses the same truncated limits as the heading, so the range that is enforced is the
        // range the user reads.
        m_pNudgeEdit->SetRange(static_cast<int>(lower / inch), static_cast<int>(upper / inch));
        m_pNudgeEdit->SetDouble(m_dNudgeIncrement / inch, 2);
    }
    m_pNudgeLabel->hide();
    m_pNudgeEdit->hide();

    m_pColourList = new QComboBox(this);
    m_pColourList->setObjectName("colourList");
    m_pColourList->setGeometry(158, 70, 64, 64);
    m_pColourList->setIconSize(QSize(40, 40));
    // The position in this list is the colour number that is stored and passed to DrawVehicleIcon:
    // 0 is red and 4 is white. Another colour would also need the upper limit of the clamp below
    // raised.
    for (const char* picture : {"red.png", "blue.png", "green.png", "yellow.png", "white.png"})
        m_pColourList->addItem(Pictures::Icon(picture), QString());
    m_pColourList->setCurrentIndex(std::clamp(g_pPreferences ? g_pPreferences->m_vechicleColour.Get() : 0, 0, 4));
    m_pIconList = new QComboBox(this);
    m_pIconList->setObjectName("iconList");
    m_pIconList->setGeometry(220, 70, 128, 64);
    m_pIconList->setIconSize(QSize(kTileSize, kTileSize));
    // Needs the colour list already set, since the tiles are drawn in its current colour. It must
    // also come before the icon is selected, because an index cannot be set on an empty list.
    DrawIconList();
    m_pIconList->setCurrentIndex(std::clamp(g_pPreferences ? g_pPreferences->m_vechicleIcon.Get() : 0, 0, 4));
    m_pColourList->show();
    m_pIconList->show();

    m_pRadiusEdit = new CLineEditX(this, qPrintable(tr("Enter Smoothing Turn Radius distance")));
    m_pRadiusEdit->setObjectName("smoothingTurnRadiusEdit");
    m_pRadiusEdit->Attach(m_pRadiusPlaceholder, kEntryDistance, 0, 2);
    m_pRadiusEdit->SetRange(5.0, 200.0);
    m_pRadiusEdit->SetDouble(g_pPreferences ? g_pPreferences->m_smoothedTurnRadius.Get() : 10.0, 2);
    // The radius can be edited only while curve smoothing is on, but onButtonSet stores the
    // field's value either way.
    m_pRadiusEdit->setEnabled(!g_pPreferences || g_pPreferences->m_curveSmoothing.Get());

    connect(m_pColourList, QOverload<int>::of(&QComboBox::activated), this, &CEditVehicleDialog::onColourListSelection);
    connect(m_pIconList, QOverload<int>::of(&QComboBox::activated), this, &CEditVehicleDialog::onIconListSelection);
}

void CEditVehicleDialog::SetControllerType(int controller)
{
    // Set before the request goes out, because the replies are matched against GetController() and
    // those from another controller are dropped.
    SetController(controller);
    if (controller == eSteeringPurposeImplement) {
        setWindowTitle(tr("Edit Implement Controller"));
        SetTitle(windowTitle());
        // In plain mode the key keeps its "OK".
        if (m_bSteeringMode)
            m_pSet->setText(tr("Change/Restore Implement"));
        m_pSaveConfig->setText(tr("Save Implement To File"));
        m_pInitMessage->setText(tr("Please wait while the implement database is being initialized."));
        // The icon list exists only in plain mode.
        if (m_pIconList)
            m_pIconList->hide();
    }
    // The answer comes back later as a message; OnModelTable then fills the list and unlocks the
    // panel.
    Publish(MakeThreadedMessage<SSingleIntCommandMessage>(kSteeringCommandMessage, eSX_RequestVehicleModelStringTable,
                                                          controller));
    // Both file sources and the save key need the data card, while the controller's own table does
    // not. The card may be pulled later, so the methods that use a file ask again.
    const bool card = GuiServices::ExternalCardReady();
    m_pSaveConfig->setEnabled(card);
    m_pFromStoredCfg->setEnabled(card);
    m_pFromDatabase->setEnabled(card);
}

void CEditVehicleDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

bool CEditVehicleDialog::FromController() const
{
    return m_pFromController->isChecked();
}

// Anything that is not a transfer result goes to OnModelTable, which ignores every subtype but its
// own.
void CEditVehicleDialog::OnSteeringInfo(SThreadedMessagePtr message)
{
    if (message->m_SubType == eSX_ConfigFileTransferResult)
        OnTransferResult(message);
    else
        OnModelTable(message);
}

// Ends the wait begun by SetUploading(true). The cast relies on OnSteeringInfo having checked the
// subtype.
void CEditVehicleDialog::OnTransferResult(SThreadedMessagePtr message)
{
    const auto& ended = static_cast<const SSX_ConfigFileTransferResultMessage&>(*message);
    // Drops results that are not for this form's upload: none is pending, another controller sent
    // it, the record is missing, or it reports a download. Without the last test, the end of a
    // save to the card could be taken for the end of the upload and close the form.
    if (!m_bUploading || ended.m_Source != GetController() || !ended.m_pRecord || ended.m_pRecord->m_bDownload)
        return;
    if (ended.m_pRecord->m_bDone) {
        // The controller holds the profile: now it is the vehicle's model.
        m_bUploading = false;
        StoreVehicleName();
        accept();
        return;
    }
    // The manager has shown why; the model stays as it was, and the same
    // file may be tried again.
    CProgramLog::Log(eLogWarning, "The upload of \"%s\" failed: the vehicle model stays \"%s\"",
                     m_ProfilePath.toUtf8().constData(),
                     ModelPreference(GetController()) ? ModelPreference(GetController())->Get().c_str() : "");
    // Must come before the text is set, because it hides the message label. It does not enable the
    // change key again, so that is done separately below.
    SetUploading(false);
    m_pInitMessage->setText(GetController() == eSteeringPurposeImplement
                                ? tr("The implement file was not uploaded: the implement was not changed.")
                                : tr("The vehicle file was not uploaded: the vehicle was not changed."));
    m_pInitMessage->show();
    m_pSet->setEnabled(true);
}

// Locks the panel and the save key for the length of an upload. Browsing or saving would replace
// m_ProfilePath, and browsing also m_VehicleName, which OnTransferResult stores when the upload
// succeeds. Cancel stays usable.
void CEditVehicleDialog::SetUploading(bool uploading)
{
    m_bUploading = uploading;
    m_pSteeringPanel->setEnabled(!uploading);
    m_pSaveConfig->setEnabled(!uploading && GuiServices::ExternalCardReady());
    if (uploading) {
        m_pSet->setEnabled(false);
        m_pInitMessage->setText(GetController() == eSteeringPurposeImplement
                                    ? tr("Please wait while the implement file is sent to the controller.")
                                    : tr("Please wait while the vehicle file is sent to the controller."));
        m_pInitMessage->show();
    } else {
        m_pInitMessage->hide();
    }
}

// Takes a table only from the controller this form edits. An empty or missing table leaves the
// previous one in place but still unlocks the panel, so a profile can be chosen from a file even
// when the controller lists no models.
void CEditVehicleDialog::OnModelTable(SThreadedMessagePtr message)
{
    if (message->m_SubType != eSX_VehicleModelStringTable)
        return;
    const auto& table = static_cast<const SSX_VehicleModelStringTableMessage&>(*message);
    if (table.m_Source != GetController())
        return;
    if (table.m_pRecord && !table.m_pRecord->isEmpty()) {
        m_ModelTable = *table.m_pRecord;
        // If the user has switched to a file source meanwhile, the table is kept but the list is
        // left alone, so it does not replace the model name read from a file.
        if (FromController())
            FillVehicleList(m_ModelTable);
    }
    m_pSteeringPanel->setEnabled(true);
    m_pInitMessage->hide();
}

// Shows the names sorted and preselects the stored model, or the first entry when it is not found.
// Sorting works on a copy because the order of m_ModelTable carries the model numbers.
// Preselecting sets neither m_VehicleName nor m_nSelectedIndex; only a pick by the user does.
void CEditVehicleDialog::FillVehicleList(const QStringList& names)
{
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    m_pVehicleList->clear();
    const CPreferencesEntry<std::string>* preference = ModelPreference(GetController());
    const QString saved = StripTrailingNonAlphanumeric(preference ? preference->ToQString() : QString());
    int remembered = -1;
    for (const QString& name : sorted) {
        if (name.isEmpty())
            continue;
        // Both names are compared without their trailing non-alphanumerics, as the stored one may
        // have been trimmed. The count before addItem is the row this name will get; the loop
        // position would not do, since empty names are skipped.
        if (remembered < 0 && StripTrailingNonAlphanumeric(name) == saved)
            remembered = m_pVehicleList->count();
        m_pVehicleList->addItem(name);
    }
    // No match leaves remembered at -1, which becomes row 0; an empty list gets -1, meaning no
    // selection.
    m_pVehicleList->setCurrentIndex(m_pVehicleList->count() > 0 ? std::max(remembered, 0) : -1);
}

// Gives the position in the controller's own order, not the row in the sorted list. With a table
// of "T8", "A5" the list shows A5 first, yet picking T8 gives 0. A name that is not in the table
// gives -1, and of equal names the first counts.
int CEditVehicleDialog::IndexOfVehicle(const QString& name) const
{
    return static_cast<int>(m_ModelTable.indexOf(name));
}

// Refills the list from the table already received; no new request is sent.
void CEditVehicleDialog::onButtonFromController()
{
    m_pInitMessage->hide(); // a failed upload's text goes with a new choice
    m_pFromDatabase->setChecked(false);
    m_pFromStoredCfg->setChecked(false);
    m_pFromController->setChecked(true);
    m_pVehicleList->setEnabled(true);
    m_pSelectVehicle->setEnabled(false);
    FillVehicleList(m_ModelTable);
}

// Empties and locks the list, since the model name now has to come from a file. The change key
// stays off until onButtonSelectVehicle has accepted one.
void CEditVehicleDialog::onButtonFromDB()
{
    m_pInitMessage->hide(); // a failed upload's text goes with a new choice
    m_pFromController->setChecked(false);
    m_pFromStoredCfg->setChecked(false);
    m_pFromDatabase->setChecked(true);
    m_pVehicleList->setEnabled(false);
    m_pVehicleList->clear();
    m_pSelectVehicle->setEnabled(true);
    m_pSet->setEnabled(false);
}

// Works like the database choice; the key left checked here decides which folder and file filter
// onButtonSelectVehicle uses.
void CEditVehicleDialog::onButtonFromCfg()
{
    m_pInitMessage->hide(); // a failed upload's text goes with a new choice
    m_pFromController->setChecked(false);
    m_pFromDatabase->setChecked(false);
    m_pFromStoredCfg->setChecked(true);
    m_pVehicleList->setEnabled(false);
    m_pVehicleList->clear();
    m_pSelectVehicle->setEnabled(true);
    m_pSet->setEnabled(false);
}

void CEditVehicleDialog::onComboVehicleListActivated(const QString& name)
{
    m_VehicleName = name;
    m_nSelectedIndex = IndexOfVehicle(name);
    m_pSet->setEnabled(true);
}

// Lets the user pick a file, then opens it to read its model name. The change key is enabled only
// when every step succeeds. The file is not kept open, so UploadSelectedFile opens and checks it
// again.
void CEditVehicleDialog::onButtonSelectVehicle()
{
    const bool saved = m_pFromStoredCfg->isChecked();
    const QString folder = saved ? VehicleProfiles::SavedConfigFolder() : VehicleProfiles::DatabaseFolder();
    {
        CSelectVehicleModelDialog form;
        form.SetDirectory(folder);
        form.SetFilter(saved ? QStringLiteral("*.cfg") : QStringLiteral("*.vdb"));
        form.FillFileList();
        // Holds the bare name from the form at first, and is replaced by the full path below.
        // Cancelling leaves it empty, which drops any earlier choice.
        m_ProfilePath = form.exec() == QDialog::Accepted ? form.GetFileName() : QString();
    }
    if (m_ProfilePath.isEmpty()) {
        m_pSet->setEnabled(false);
        return;
    }
    m_ProfilePath = VehicleProfiles::ProfilePath(folder, m_ProfilePath);
    QFile file(m_ProfilePath);
    // The path is tested again because ProfilePath returns an empty one for a name it refuses.
    if (m_ProfilePath.isEmpty() || !GuiServices::ExternalCardReady() || !file.open(QIODevice::ReadOnly)) {
        CProgramLog::Log(eLogWarning, "Unable to open \"%s\" to upload Steerline Config file",
                         m_ProfilePath.toUtf8().constData());
        Assert("false", __LINE__);
        m_pSet->setEnabled(false);
        return;
    }
    QString name;
    const bool taken = TakeModelName(file, &name);
    file.close();
    if (!taken) {
        // Nothing of a profile that names no storable model is kept.
        m_ProfilePath = QString();
        m_VehicleName = QString();
        m_pVehicleList->clear();
        m_pSet->setEnabled(false);
        return;
    }
    m_VehicleName = name;
    // The list now shows just the model named in the file, for the user to confirm.
    m_pVehicleList->clear();
    m_pVehicleList->addItem(m_VehicleName);
    m_pVehicleList->setEnabled(true);
    m_pSet->setEnabled(true);
}

// Needs a file open for reading and leaves closing it to the caller. The name is trimmed before it
// is checked, so the text that passes is exactly the text that is stored. It is written to the
// output even on refusal, so callers use it only after true.
bool CEditVehicleDialog::TakeModelName(QIODevice& file, QString* name)
{
    *name = StripTrailingNonAlphanumeric(VehicleProfiles::ReadModelName(file));
    const QString problem = VehicleProfiles::ModelNameProblem(*name);
    if (problem.isEmpty())
        return true;
    CProgramLog::Log(eLogWarning, "Vehicle profile \"%s\" refused: %s", m_ProfilePath.toUtf8().constData(),
                     problem.toUtf8().constData());
    ShowFailure(tr("The vehicle file holds no valid model name."),
                tr("The controller was not changed. Choose another file."));
    return false;
}

// Only publishes the request; the answer arrives in OnMessageBoxResult. Anything the answer needs,
// such as m_ProfilePath, must therefore stay in members until then.
void CEditVehicleDialog::Ask(int id, const QString& heading, const QString& text)
{
    SMessageBoxRequest request(2, heading, text, tr("OK"), tr("Cancel"), QString(), 0, -1);
    // The answer comes back under this number; the box keeps its own id text.
    request.m_nRequestId = id;
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
}

// Sets no request number, because nothing in this form waits for the answer.
void CEditVehicleDialog::ShowFailure(const QString& heading, const QString& text)
{
    SMessageBoxRequest request(3, heading, text, QString(), QString(), QString(), 0, 0);
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
}

// In steering mode nothing changes yet: the work starts when the question is answered with OK. In
// plain mode the values are stored at once and the form closes.
void CEditVehicleDialog::onButtonSet()
{
    if (m_bSteeringMode) {
        const QString heading =
            GetController() == eSteeringPurposeImplement
                ? tr("The specified implement model will now be selected on the Steerline controller. This will "
                     "cause the Steerline controller to be reset.")
                : tr("The specified vehicle model will now be selected on the Steerline controller. This will cause "
                     "the Steerline controller to be reset.");
        Ask(kChangeQuestionId, heading, tr("Do you want to continue?"));
        return;
    }
    if (g_pPreferences) {
        g_pPreferences->m_vechicleColour.Set(m_pColourList->currentIndex());
        g_pPreferences->m_vechicleIcon.Set(m_pIconList->currentIndex());
        g_pPreferences->m_smoothedTurnRadius.Set(m_pRadiusEdit->GetDouble());
        const double nudge = m_pNudgeEdit->GetDouble();
        // The increment is stored in metres, so inches are converted back: 2 inches at 0.0254
        // become 0.0508.
        g_pPreferences->m_nudgeIncrement.Set(m_bMetric ? nudge : nudge * kUnitInches.Factor());
    }
    accept();
}

// Called at different moments: for a model from the controller's table as soon as the user
// confirms, for a file only once its upload is reported done. Without preferences it does nothing.
void CEditVehicleDialog::StoreVehicleName()
{
    if (CPreferencesEntry<std::string>* preference = ModelPreference(GetController()))
        preference->Set(m_VehicleName.toStdString());
}

// Receives message box results and picks out this form's own by request number; others fall to the
// default branch. Button 0 is the first key, OK.
void CEditVehicleDialog::OnMessageBoxResult(SThreadedMessagePtr message)
{
    const auto& result = static_cast<const SMessageBoxResultMessage&>(*message);
    if (!result.m_pResult)
        return;
    const int button = result.m_pResult->m_nResult;
    switch (result.m_pResult->m_nRequestId) {
    case kChangeQuestionId:
        if (button != 0)
            return;
        // A table model is stored, sent and accepted in one go, without waiting for the controller
        // to confirm.
        if (FromController()) {
            StoreVehicleName();
            SendModelSelect();
            accept();
        } else if (m_pFromStoredCfg->isChecked() || m_pFromDatabase->isChecked()) {
            // The display names the model only once the controller has the
            // whole file (OnTransferResult); until then the form waits.
            if (!m_bUploading && UploadSelectedFile())
                SetUploading(true);
        }
        return;
    // Declining clears the path, so SaveConfigFile would have nothing to write.
    case kOverwriteQuestionId:
        if (button == 0)
            SaveConfigFile();
        else
            m_ProfilePath = QString();
        return;
    default:
        return;
    }
}

// Sends the position in the controller's table as the model number. An index of -1, when no model
// was picked or the name was not found, sends nothing.
void CEditVehicleDialog::SendModelSelect()
{
    if (!FromController() || m_nSelectedIndex < 0)
        return;
    SSX_VehicleModelSelectCommand command;
    command.m_nModel = m_nSelectedIndex;
    Publish(std::make_shared<SSX_CommandMessage<SSX_VehicleModelSelectCommand>>(eSX_VehicleModelSelectCommand, command,
                                                                               GetController()));
    m_pSet->setEnabled(false);
}

// Checks the file on this side, then hands its path to the manager. True means only that the
// transfer was requested; its outcome comes through OnTransferResult. Each refusal except an empty
// path is logged, and shown to the user as well.
bool CEditVehicleDialog::UploadSelectedFile()
{
    if (m_ProfilePath.isEmpty())
        return false;
    QFile file(m_ProfilePath);
    if (!GuiServices::ExternalCardReady() || !file.open(QIODevice::ReadOnly)) {
        CProgramLog::Log(eLogWarning, "Unable to open \"%s\" to upload Steerline Config file",
                         m_ProfilePath.toUtf8().constData());
        Assert("false", __LINE__);
        ShowFailure(tr("The vehicle file could not be read."),
                    tr("The controller was not changed. Check the data card and try again."));
        return false;
    }
    // Checked before anything is sent: a file the transfer cannot carry
    // would fail only after most of it had gone out.
    if (static_cast<quint64>(file.size()) > kSteeringConfigFileMaxBytes) {
        CProgramLog::Log(eLogWarning, "\"%s\" of %lld bytes not uploaded: a vehicle file holds at most %u bytes",
                         m_ProfilePath.toUtf8().constData(), static_cast<long long>(file.size()),
                         kSteeringConfigFileMaxBytes);
        ShowFailure(tr("The vehicle file is too large."), tr("The controller was not changed."));
        return false;
    }
    // The file may have changed since it was chosen: its name is checked
    // again, and the name stored is the one the controller receives.
    QString name;
    const bool taken = TakeModelName(file, &name);
    file.close();
    if (!taken)
        return false;
    // Replaced only after the name has passed; OnTransferResult stores this value when the upload
    // succeeds.
    m_VehicleName = name;
    // The manager opens the file on its own thread and reads it whole.
    Publish(std::make_shared<SIOFilePtrMessage>(kIOPortMessage, eSX_FileUploadConfiguration, GetController(), 0,
                                                m_ProfilePath));
    m_pSet->setEnabled(false);
    return true;
}

// Asks for a file name, proposing one made from the current time and the controller. A new file is
// requested at once. For an existing one the path waits in m_ProfilePath until the overwrite
// question is answered.
void CEditVehicleDialog::onButtonStoreConfig()
{
    const QString folder = VehicleProfiles::SavedConfigFolder();
    QString name;
    bool accepted = false;
    {
        CSaveVehicleConfigDialog form;
        form.SetDirectory(folder);
        form.SetFilter(QStringLiteral("*.cfg"));
        form.SetFileName(VehicleProfiles::ProposedConfigFileName(QDateTime::currentDateTime(), GetController()));
        form.FillFileList();
        accepted = form.exec() == QDialog::Accepted;
        name = form.GetFileName();
    }
    if (!accepted) {
        m_ProfilePath = QString();
        return;
    }
    m_ProfilePath = VehicleProfiles::ProfilePath(folder, name);
    if (m_ProfilePath.isEmpty()) {
        // A name that leaves the folder is never written.
        CProgramLog::Log(eLogWarning, "Refused the configuration file name \"%s\"", name.toUtf8().constData());
        ShowFailure(tr("The filename is not valid."), tr("A filename may not hold '/', '\\', '..' or control "
                                                         "characters."));
        return;
    }
    if (QFileInfo::exists(m_ProfilePath))
        Ask(kOverwriteQuestionId, tr("The specified filename currently exists."),
            tr("Do you want to overwrite the existing file?"));
    else
        SaveConfigFile();
}

// Asks the manager to fetch the controller's configuration into the chosen file. The form does not
// wait for the result, as OnTransferResult ignores downloads.
void CEditVehicleDialog::SaveConfigFile()
{
    if (m_ProfilePath.isEmpty())
        return;
    // The manager writes the file whole or leaves the old one as it was: the
    // form only checks that it may be written.
    const QFileInfo target(m_ProfilePath);
    // A new file needs a writable folder; an existing target must also be a regular, writable
    // file, so a directory of that name is refused.
    const QFileInfo folder(target.absolutePath());
    if (!GuiServices::ExternalCardReady() || !folder.isDir() || !folder.isWritable() ||
        (target.exists() && (!target.isFile() || !target.isWritable()))) {
        CProgramLog::Log(eLogWarning, "Unable to open \"%s\" to save Steerline Config file",
                         m_ProfilePath.toUtf8().constData());
        Assert("false", __LINE__);
        return;
    }
    // The chosen file name alone decides whether the normal or the advanced configuration is
    // requested.
    const int id = VehicleProfiles::WantsAdvancedConfiguration(m_ProfilePath) ? eSX_FileDownloadAdvancedConfiguration
                                                                              : eSX_FileDownloadConfiguration;
    Publish(std::make_shared<SIOFilePtrMessage>(kIOPortMessage, id, GetController(), 0, m_ProfilePath));
}

// Rebuilds the five tiles in the current colour. Clearing the list loses its selection, so the
// index is saved first and restored at the end; on the first call it is -1, and BuildPlainPanel
// then selects the stored icon.
void CEditVehicleDialog::DrawIconList()
{
    if (!m_pIconList)
        return;
    const int current = m_pIconList->currentIndex();
    m_pIconList->clear();
    const int colour = m_pColourList ? m_pColourList->currentIndex() : 0;
    const QColor base = m_pIconList->palette().color(QPalette::Base);
    for (int icon = 0; icon < 5; ++icon) {
        QPixmap& tile = m_IconTiles[icon];
        tile = QPixmap(kTileSize, kTileSize);
        tile.fill(base);
        {
            // The inner block ends the painter before the tile is copied into an icon, as a pixmap
            // must not be copied while it is being painted on.
            QPainter painter(&tile);
            painter.setRenderHint(QPainter::Antialiasing, false);
            // Moves the origin to the middle of the 64 pixel tile across, and to each icon's own
            // height; icon 0 is drawn around (32, 28).
            painter.translate(32, kIconOriginY[icon]);
            GuiServices::DrawVehicleIcon(icon, painter, colour);
        }
        m_pIconList->insertItem(icon, QIcon(tile), QString());
    }
    m_pIconList->setCurrentIndex(current);
}

// The index is not needed, because DrawIconList reads the colour from the list itself. Nothing is
// stored here, so Cancel leaves the saved colour as it was.
void CEditVehicleDialog::onColourListSelection(int)
{
    DrawIconList();
}
