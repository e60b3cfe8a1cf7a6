/*
 * Lets the operator pick a prescription file and, for each channel, a rate column, a scale factor
 * and a rule for driving off the prescription. Choose runs the form: the constructor builds it and
 * init loads the stored values, then SetPrescriptions fills the file list. The handlers keep edits
 * in arrays indexed by list entry, and OK writes them to preferences indexed by channel, with
 * m_entryChannels translating between the two. Without product control the form works with a
 * single entry, 0. The m_loading flag separates rows set by the code from rows picked by the
 * operator.
 */
#include "ratecontrol/CSelectPrescription.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/ControllerManager.h"
#include "core/Field/Files/PrescriptionImporter.h"
#include "core/Field/Files/PrescriptionImporterSHP.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "platform/Paths.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

// Goes through Platform::Path before a file name is added to it.
const char kPrescriptionFolder[] = "/mnt/cardext/Tillnav/Prescriptions/";
constexpr int kProductControlKind = 6;
constexpr double kMinScale = 0.001;
constexpr double kMaxScale = 1000.0;
constexpr double kMaxLeadTime = 10.0;

// Shared by all instances of the dialog. A function left empty here makes the helpers below ask
// the controller manager instead.
CSelectPrescriptionDialog::SContext g_context;

// The result decides between the multi-channel and the single-channel form. Without a context
// function, false means no product controller was found, and types is then left untouched.
bool ProductChannels(int types[CSelectPrescriptionDialog::kEntries])
{
    if (g_context.channels)
        return g_context.channels(types);
    CControllerManager* manager = CSystem::getControllerManager();
    if (!manager || !manager->FindControllerByType(kProductControlKind))
        return false;
    CKeltoConfig config;
    for (int c = 0; c < CSelectPrescriptionDialog::kEntries; ++c)
        types[c] = config.GetChannelMaterialType(c);
    return true;
}

// Asked only for the single-channel form, to choose the default scale factor.
bool BoomPresent()
{
    if (g_context.boomPresent)
        return g_context.boomPresent();
    CControllerManager* manager = CSystem::getControllerManager();
    return manager && manager->FindControllerByName(QStringLiteral("Swiftarm"));
}

// Without preferences the units count as metric.
bool Imperial()
{
    return g_pPreferences && g_pPreferences->m_globalSettingsUnits.Get() != 0;
}

// Takes a channel number, not a position in the channel list. Gives null without preferences or
// outside 0 to 3, so callers test the result before using it.
CPreferencesEntry<double>* ScalePreference(int channel)
{
    if (!g_pPreferences)
        return nullptr;
    CPreferencesEntry<double>* entries[] = {&g_pPreferences->m_prescriptionScaleFactor0,
                                            &g_pPreferences->m_prescriptionScaleFactor1,
                                            &g_pPreferences->m_prescriptionScaleFactor2,
                                            &g_pPreferences->m_prescriptionScaleFactor3};
    return channel >= 0 && channel < CSelectPrescriptionDialog::kEntries ? entries[channel] : nullptr;
}

// The stored number is the row in the off-prescription list: 0 last rate, 1 default rate, 2 zero
// rate. Null is returned in the same cases as for ScalePreference.
CPreferencesEntry<int>* OffPreference(int channel)
{
    if (!g_pPreferences)
        return nullptr;
    CPreferencesEntry<int>* entries[] = {&g_pPreferences->m_whenOffPrescription0,
                                         &g_pPreferences->m_whenOffPrescription1,
                                         &g_pPreferences->m_whenOffPrescription2,
                                         &g_pPreferences->m_whenOffPrescription3};
    return channel >= 0 && channel < CSelectPrescriptionDialog::kEntries ? entries[channel] : nullptr;
}

// The left edge of the lead time, scale factor and off-prescription column.
constexpr int kRightColumnX = 445;
// Made without text; languageChange supplies it.
QLabel* WrappedLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    QLabel* label = FormWidgets::Label(parent, QString(), name, geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

// Has to be called before a dialog is constructed, because init asks for the channels and the boom
// only once.
void CSelectPrescriptionDialog::SetContext(const SContext& context)
{
    g_context = context;
}

// Plain QString order, which compares character codes: "Rate10" comes before "Rate2", and "Zinc"
// before "area".
void CSelectPrescriptionDialog::SortColumns(QStringList& columns)
{
    std::sort(columns.begin(), columns.end());
}

// A file that can't be read for columns gives an empty list and a log line, so the caller needs no
// error path of its own.
QStringList CSelectPrescriptionDialog::RateColumnsOf(const QString& shapefile)
{
    QStringList columns;
    if (!CPrescriptionImporterSHP::ListRateColumns(shapefile, columns)) {
        CProgramLog::Log(eLogWarning, "No rate columns in %s", qPrintable(shapefile));
        return QStringList();
    }
    SortColumns(columns);
    return columns;
}

CSelectPrescriptionDialog::CSelectPrescriptionDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CSelectPrescriptionDialog", true)
{
    resize(640, 480);
    // From under the title bar down to the channel's caption and across to
    // the right-hand column, for as large a font as will fit.
    labelBlurb = FormWidgets::Label(this, QString(), "labelBlurb", QRect(20, 36, 420, 136));
    labelBlurb->setWordWrap(true);
    labelBlurb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The help text takes the largest font that fits its box above the
    // lists (set with its text).
    labelPrescriptions = FormWidgets::Label(this, QString(), "labelPrescriptions", QRect(30, 181, 210, 30));
    listBoxAvailablePrescriptions =
        FormWidgets::Placed<QListWidget>(this, "listBoxAvailablePrescriptions", QRect(20, 221, 210, 180));
    labelChannel = FormWidgets::Label(this, QString(), "labelChannel", QRect(250, 170, 160, 30));
    comboBoxChannel = FormWidgets::Placed<QComboBox>(this, "comboBoxChannel", QRect(250, 210, 171, 41));
    labelFields = FormWidgets::Label(this, QString(), "labelFields", QRect(250, 260, 160, 30));
    listBoxRateColumn = FormWidgets::Placed<QListWidget>(this, "listBoxRateColumn", QRect(240, 300, 180, 100));
    // The right-hand captions start where their fields and list start.
    textLabelLeadTime = WrappedLabel(this, "textLabelLeadTime", QRect(kRightColumnX, 62, 175, 45));
    // A plain widget: init attaches to it the CLineEditX that takes the entry. The scale factor
    // field is made the same way.
    lineEditLeadTime = FormWidgets::Placed<QWidget>(this, "lineEditLeadTime", QRect(kRightColumnX, 117, 170, 30));
    textLabelPrescriptionScaleFactor =
        WrappedLabel(this, "textLabelPrescriptionScaleFactor", QRect(kRightColumnX, 159, 175, 46));
    lineEditPrescriptionScaleFactor =
        FormWidgets::Placed<QWidget>(this, "lineEditPrescriptionScaleFactor", QRect(kRightColumnX, 209, 170, 30));
    textLabelOffPrescription = WrappedLabel(this, "textLabelOffPrescription", QRect(kRightColumnX, 250, 175, 46));
    listBoxOffPrescription =
        FormWidgets::Placed<QListWidget>(this, "listBoxOffPrescription", QRect(kRightColumnX, 300, 170, 100));
    pushButtonOK = FormWidgets::Button(this, QString(), "pushButtonOK", QRect(500, 420, 128, 48));
    pushButtonCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 256, 48));
    // Called before the signals are connected, so filling the lists runs no handler.
    languageChange();
    connect(pushButtonOK, &QPushButton::clicked, this, &CSelectPrescriptionDialog::pushButtonOK_clicked);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSelectPrescriptionDialog::pushButtonCancel_clicked);
    connect(listBoxAvailablePrescriptions, &QListWidget::currentRowChanged, this,
            &CSelectPrescriptionDialog::listBoxAvailablePrescriptions_highlighted);
    connect(comboBoxChannel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CSelectPrescriptionDialog::comboBoxChannel_highlighted);
    connect(listBoxRateColumn, &QListWidget::currentRowChanged, this,
            &CSelectPrescriptionDialog::listBoxRateColumn_highlighted);
    connect(listBoxOffPrescription, &QListWidget::currentRowChanged, this,
            &CSelectPrescriptionDialog::listBoxOffPrescription_highlighted);
    // Comes last because it uses the widgets made above and relies on the texts already being set.
    init();
}

// A QObject deleted by hand takes itself off its parent's list of children, so the parent does not
// delete it a second time.
CSelectPrescriptionDialog::~CSelectPrescriptionDialog()
{
    delete m_scaleFactorEdit;
    delete m_leadTimeEdit;
}

void CSelectPrescriptionDialog::languageChange()
{
    setWindowTitle(tr("Select Prescription"));
    labelBlurb->setText(
        tr("Highlight the prescription to use with this field. \nPress OK to load the selected prescription.\n\n"
           "Prescriptions are assumed by default to be in metric units.\nIf your prescription uses Imperial/US "
           "units for application rates you must set the scale factor for each channel using the Prescription "
           "Scale Factor."));
    // Must follow the setText, as the font size depends on the length of the translated text.
    FormWidgets::FitWrappedText(labelBlurb);
    labelPrescriptions->setText(tr("Available Prescriptions"));
    labelChannel->setText(tr("Channel"));
    labelFields->setText(tr("Rate Column"));
    textLabelLeadTime->setText(tr("Lead Time:"));
    textLabelPrescriptionScaleFactor->setText(tr("Prescription Scale Factor:"));
    textLabelOffPrescription->setText(tr("When off prescription use:"));
    // Clearing the list loses its current row, so the row is saved and put back. In the first call
    // there is none (-1), and init selects one later.
    const int rule = listBoxOffPrescription->currentRow();
    listBoxOffPrescription->clear();
    listBoxOffPrescription->addItems({tr("Last Rate"), tr("Default Rate"), tr("Zero Rate")});
    if (rule >= 0)
        listBoxOffPrescription->setCurrentRow(rule);
    // Filled only while empty, so that a later language change keeps the channels init has put in.
    if (comboBoxChannel->count() == 0)
        for (int i = 1; i <= kEntries; ++i)
            comboBoxChannel->addItem(tr("Channel %1").arg(i));
    pushButtonOK->setText(tr("OK"));
    pushButtonCancel->setText(tr("No Prescription"));
}

void CSelectPrescriptionDialog::init()
{
    // The rows set below would otherwise be stored by the row handlers as the operator's own
    // choices.
    m_loading = true;
    SetTitle(windowTitle());
    m_leadTimeEdit = new CLineEditX(this, QT_TR_NOOP("Enter Lookahead/Lead time"));
    m_leadTimeEdit->Attach(lineEditLeadTime, eSeconds, 0, 2);
    m_leadTimeEdit->SetRange(0.0, kMaxLeadTime);
    // One second is the lead time when there are no preferences to read.
    m_leadTimeEdit->SetDouble(g_pPreferences ? g_pPreferences->m_vrControllerLeadTime.Get() : 1.0, 2);
    m_leadTimeEdit->setAlignment(Qt::AlignCenter);
    m_scaleFactorEdit = new CLineEditX(this, QT_TR_NOOP("Enter prescription scale factor"));
    m_scaleFactorEdit->Attach(lineEditPrescriptionScaleFactor, eDecimal, 0, 2);
    m_scaleFactorEdit->SetKeypadHint(tr("Non-metric Scale Factors:") + "\n" + tr("Liquid gal/ac = 9.354") + "\n" +
                                         tr("Seeding kS/ac = 2.471") + "\n" + tr("Granular lbs/ac = 1.121") + "\n" +
                                         tr("Anhydrous lbs N/ac = 1.363") + "\n" + tr("Anhydrous lbs/ac = 1.121"),
                                     Qt::AlignRight | Qt::AlignVCenter);
    connect(m_scaleFactorEdit, &CLineEditX::ValueChanged, this,
            &CSelectPrescriptionDialog::PrescriptionScaleFactorEditValueChanged);

    int types[kEntries] = {kNoMaterial, kNoMaterial, kNoMaterial, kNoMaterial};
    m_multiChannel = ProductChannels(types);
    m_rateColumns.clear();
    if (m_multiChannel) {
        comboBoxChannel->clear();
        m_entryCount = 0;
        // One place per channel, so that OK can store a column by channel number; channels without
        // an entry keep an empty name. The single-channel form leaves the list empty and OK
        // appends to it.
        for (int c = 0; c < kEntries; ++c)
            m_rateColumns << QString();
        for (int c = 0; c < kEntries; ++c) {
            m_channelMaterialTypes[c] = types[c];
            // Only material types 0 to 4 get an entry, so entry and channel numbers can differ.
            // Types 0, 7, 3, 9 give two entries: entry 0 for channel 0 and entry 1 for channel 2,
            // listed as "Channel 1" and "Channel 3".
            if (types[c] < 0 || types[c] > 4)
                continue;
            const int e = m_entryCount++;
            comboBoxChannel->addItem(tr("Channel %1").arg(c + 1));
            m_entryChannels[e] = c;
            m_scaleFactors[e] = ScalePreference(c) ? ScalePreference(c)->Get() : 0.0;
            m_offRules[e] = OffPreference(c) ? OffPreference(c)->Get() : 1;
            // A stored factor of 0 means none has been set. The default converts to metric only
            // for liquid in imperial units; other channels start at 1, leaving the rates as they
            // are in the file.
            if (m_scaleFactors[e] == 0.0)
                m_scaleFactors[e] = types[c] == kLiquidMaterial && Imperial() ? kLiquidImperialScale : 1.0;
        }
    } else {
        comboBoxChannel->hide();
        labelChannel->hide();
        // With the channel list hidden, the column list moves up into its space and grows from 100
        // to 180 pixels.
        listBoxRateColumn->setGeometry(240, 221, 180, 180);
        labelFields->setGeometry(250, 181, 160, 30);
        m_entryCount = 1;
        m_entryChannels[0] = 0;
        m_offRules[0] = OffPreference(0) ? OffPreference(0)->Get() : 1;
        m_scaleFactors[0] = ScalePreference(0) ? ScalePreference(0)->Get() : 0.0;
        // There is no material type to go by here, so a boom controller stands for liquid in
        // choosing the default.
        if (m_scaleFactors[0] == 0.0)
            m_scaleFactors[0] = BoomPresent() && Imperial() ? kLiquidImperialScale : 1.0;
    }
    m_scaleFactorEdit->SetRange(kMinScale, kMaxScale);
    // Needed even though the channel handler also sets this field: adding the first channel makes
    // it current and runs that handler before the factor of entry 0 has been read.
    m_scaleFactorEdit->SetDouble(m_scaleFactors[0], 2);
    m_scaleFactorEdit->setAlignment(Qt::AlignCenter);
    listBoxOffPrescription->setCurrentRow(m_offRules[0]);
    // Nothing can be accepted until a prescription has been highlighted.
    pushButtonOK->setEnabled(false);
    m_loading = false;
}

// Names are appended to those already listed. No row is left current, so picking even the first
// one is a change and runs the handler.
void CSelectPrescriptionDialog::SetPrescriptions(const QStringList& names)
{
    m_loading = true;
    listBoxAvailablePrescriptions->addItems(names);
    listBoxAvailablePrescriptions->setCurrentRow(-1);
    m_loading = false;
}

// The result is always a valid index into the per-entry arrays: with no channel selected the combo
// box gives -1, which becomes 0.
int CSelectPrescriptionDialog::CurrentEntry() const
{
    const int e = m_multiChannel ? comboBoxChannel->currentIndex() : 0;
    return e >= 0 && e < kEntries ? e : 0;
}

// An empty name means no column. With rows "None", "N", "P", row 2 gives "P" and row 0 gives
// nothing; without the "None" row, row 0 is the first column. The text comes from the list as now
// filled, so a row number means something only for the prescription highlighted at that moment.
QString CSelectPrescriptionDialog::ColumnOfRow(int row) const
{
    if (row < 0 || row >= listBoxRateColumn->count() || (m_noneRow && row == 0))
        return QString();
    return listBoxRateColumn->item(row)->text();
}

void CSelectPrescriptionDialog::listBoxAvailablePrescriptions_highlighted(int row)
{
    if (row < 0 || row >= listBoxAvailablePrescriptions->count())
        return;
    m_selectedPrescription = listBoxAvailablePrescriptions->item(row)->text();
    // The old value is restored at the end instead of false, so a call made during another load
    // does not end that load early.
    const bool wasLoading = m_loading;
    m_loading = true;
    listBoxRateColumn->clear();
    m_noneRow = false;
    // Type 1 is a file whose rate columns are listed by name; type 2 is a grid with a single rate
    // layer. Other types are treated as 0, which keeps OK disabled.
    m_prescriptionType = GetFileType(m_selectedPrescription);
    if (m_prescriptionType != 1 && m_prescriptionType != 2) {
        m_prescriptionType = 0;
        CProgramLog::Log(eLogInfo, "Unknown prescription type");
    }
    // The single-channel form can be accepted as soon as the type is known. With several channels
    // OK is disabled at each new prescription and waits for UpdateOkForColumns to find a column
    // chosen.
    pushButtonOK->setEnabled(!m_multiChannel && m_prescriptionType != 0);
    const QString path = Platform::Path(kPrescriptionFolder) + m_selectedPrescription;
    if (m_prescriptionType == 1) {
        labelFields->setText(tr("Rate Column"));
        labelFields->show();
        listBoxRateColumn->show();
        // Only with several channels can one of them go without a rate, so only then is "None"
        // offered.
        if (m_multiChannel) {
            listBoxRateColumn->addItem(tr("None"));
            m_noneRow = true;
        }
        listBoxRateColumn->addItems(RateColumnsOf(path));
    } else if (m_prescriptionType == 2 && m_multiChannel) {
        // There is one layer, but each channel still has to say whether it uses it, so the choice
        // is between two rows.
        labelFields->setText(tr("Prescription"));
        listBoxRateColumn->addItem(tr("None"));
        listBoxRateColumn->addItem(tr("Prescription"));
        m_noneRow = true;
    } else if (m_prescriptionType == 2) {
        // A single channel has nothing to choose in a grid file. The type 1 branch shows both
        // widgets again.
        labelFields->hide();
        listBoxRateColumn->hide();
    }
    // Row 0 shown highlighted; the entries keep their row selections.
    if (listBoxRateColumn->count() > 0)
        listBoxRateColumn->setCurrentRow(0);
    m_loading = wasLoading;
}

// Brings the kept values of the newly chosen channel into the shared fields. The list also changes
// while init fills it, hence the test for the scale field.
void CSelectPrescriptionDialog::comboBoxChannel_highlighted(int index)
{
    if (index < 0 || index >= kEntries || !m_scaleFactorEdit)
        return;
    const bool wasLoading = m_loading;
    // Keeps the row changes below from being written back as new choices for this entry.
    m_loading = true;
    m_scaleFactorEdit->SetDouble(m_scaleFactors[index], 2);
    listBoxOffPrescription->setCurrentRow(m_offRules[index]);
    // A row kept from a longer column list may not exist in this one; the highlight then stays
    // where it is.
    if (m_rowSelections[index] < listBoxRateColumn->count())
        listBoxRateColumn->setCurrentRow(m_rowSelections[index]);
    m_loading = wasLoading;
}

// One channel with a column is enough for OK. Row 0 is "None" here, so rows 0 and 2 for two
// entries mark only the second as having a column, and OK is enabled. Entries past m_entryCount
// are marked as having none.
void CSelectPrescriptionDialog::UpdateOkForColumns()
{
    bool any = false;
    for (int e = 0; e < kEntries; ++e) {
        m_entryHasColumn[e] = e < m_entryCount && m_rowSelections[e] != 0;
        any = any || m_entryHasColumn[e];
    }
    pushButtonOK->setEnabled(any && m_entryCount > 0);
}

void CSelectPrescriptionDialog::listBoxRateColumn_highlighted(int row)
{
    if (m_loading || row < 0)
        return;
    // Only the row number is kept; its text is looked up when OK is pressed.
    m_rowSelections[CurrentEntry()] = row;
    if (m_multiChannel)
        UpdateOkForColumns();
}

void CSelectPrescriptionDialog::listBoxOffPrescription_highlighted(int row)
{
    if (m_loading || row < 0)
        return;
    m_offRules[CurrentEntry()] = row;
}

// Kept per entry so that the factor survives a switch to another channel; preferences are
// untouched until OK.
void CSelectPrescriptionDialog::PrescriptionScaleFactorEditValueChanged()
{
    m_scaleFactors[CurrentEntry()] = m_scaleFactorEdit->GetDouble();
}

void CSelectPrescriptionDialog::pushButtonOK_clicked()
{
    if (m_multiChannel) {
        for (int e = 0; e < m_entryCount; ++e) {
            // From here on the arrays are read by entry e, while preferences and columns are
            // written by channel c.
            const int c = m_entryChannels[e];
            if (c < 0 || c >= kEntries)
                continue;
            if (OffPreference(c))
                OffPreference(c)->Set(m_offRules[e]);
            // The lower bound is 0 and not kMinScale: 0 is the unset value, for which init chooses
            // a default the next time.
            if (ScalePreference(c))
                ScalePreference(c)->Set(std::min(kMaxScale, std::max(0.0, m_scaleFactors[e])));
            m_rateColumns[c] = ColumnOfRow(m_rowSelections[e]);
        }
    } else {
        // With a single entry the values come straight from the widgets. A list without a current
        // row gives -1, stored as 0, the last rate.
        if (OffPreference(0))
            OffPreference(0)->Set(std::max(0, listBoxOffPrescription->currentRow()));
        if (ScalePreference(0))
            ScalePreference(0)->Set(m_scaleFactorEdit->GetDouble());
        // A single-channel grid file has no columns: its one rate layer.
        m_rateColumns << (m_prescriptionType == 2 ? QStringLiteral("Prescription")
                                                  : ColumnOfRow(listBoxRateColumn->currentRow()));
    }
    if (g_pPreferences)
        g_pPreferences->m_vrControllerLeadTime.Set(m_leadTimeEdit->GetDouble());
    // Sent after all the preferences are set, so that a receiver reading them finds the new
    // values.
    Publish(MakeThreadedMessage<SThreadedMessage>(kSettingChangeMessage, kPrescriptionSettingsChanged));
    accept();
}

// This is the "No Prescription" button: the preferences stay as they were and Choose returns
// false.
void CSelectPrescriptionDialog::pushButtonCancel_clicked()
{
    reject();
}

// Blocks until the form is closed. On false, choice has not been touched. On true, m_Columns holds
// a name per channel in the multi-channel form and a single name otherwise.
bool CSelectPrescriptionDialog::Choose(const QStringList& offered, SPrescriptionChoice& choice)
{
    CSelectPrescriptionDialog form;
    form.SetPrescriptions(offered);
    if (form.exec() != QDialog::Accepted || form.m_selectedPrescription.isEmpty())
        return false;
    choice.m_FileName = form.m_selectedPrescription;
    choice.m_Columns = form.m_rateColumns;
    if (g_pPreferences) {
        // The store writes these back as they are now stored.
        choice.m_LeadTime = g_pPreferences->m_vrControllerLeadTime.Get();
        // The helpers can't return null here, since preferences exist and c stays below kEntries.
        // Channels without an entry in the form are copied too, with whatever is stored for them.
        for (int c = 0; c < kEntries; ++c) {
            choice.m_Multipliers[c] = ScalePreference(c)->Get();
            choice.m_OffBehaviours[c] = OffPreference(c)->Get();
        }
    }
    return true;
}
