/*
 * Edits the settings node of one product channel. The constructor builds the widgets,
 * languageChange() fills texts and lists, and init() sets the ranges; setChannel() then loads the
 * node, shows what suits the material and shares out the implement's rows or sections left over by
 * earlier channels. The edit handlers keep dependent fields in step, and setChannel() calls some
 * of them itself to reach the same state. Nothing is written to the node until onOkClick().
 * K-factor and maximum flow are stored in one fixed unit and converted on the way in and out, so
 * the two directions must stay exact inverses.
 */
#include "plugins/PDControl/KeltoChannelConfigDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoFormWidgets.h"
#include "plugins/PDControl/Material.h"

#include "core/GUI/NumberEdit.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/NumberFormat.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace {

using keltoforms::Make;
using keltoforms::MakeEdit;

// Stands in when the implement gives no usable spacing; with zero, each row count would yield a
// zero width.
constexpr double kFallbackRowSpacing = 0.25; // m
// The limit in nitrogen is about 0.822 times the ammonia limit below, nitrogen's share of
// ammonia's mass, so the top of one range converts to the top of the other.
constexpr double kMostMaxFlowN = 3581.35915971594;
constexpr double kMostMaxFlowNH3 = 4354.486;
constexpr double kLiquidKFactor = 195.909993;
// In pulses per litre like the stored value. At about 61.02 cubic inches to the litre it is shown
// as roughly 1.639 pulses per cubic inch.
constexpr double kAnhydrousKFactor = 100.017917;
constexpr int kMostSections = 32;
constexpr int kMostRows = 214;

QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoChannelConfigDialog", text);
}

// The valve types by drive type code.
const char* const kValveTypes[3] = {"PWM", "Servo", "Servo Return"};

// The range and decimals apply to the value in the given unit. Limits that depend on the channel
// or the implement are narrowed later by allocate(), showWidth() and onNH3OrNSelect().
void SetupEdit(CNumberEdit* edit, const char* title, const CUnit& unit, double lower, double upper, int decimals)
{
    edit->SetKeypadTitle(Tr(title));
    edit->SetUnits(unit);
    edit->SetRange(lower, upper);
    edit->SetDecimals(decimals);
    edit->SetAllowNegative(0);
}

// A stored list index outside the list's three entries gives the fallback.
int ListIndex(int stored, int fallback)
{
    // A list index outside the entries would leave the combo box with no selection, index -1, and
    // onOkClick() would store that. A stored 3 for "flush_enable" therefore becomes 1.
    return stored >= 0 && stored <= 2 ? stored : fallback;
}

// The node keeps pulses per litre and the anhydrous form shows pulses per cubic inch. onOkClick()
// applies the inverse, so a change to one needs the same change to the other.
double ShownKFactor(double pulsesPerLitre)
{
    return pulsesPerLitre * KeltoChannelConfigDialog::kPulsesPerLitreFactor /
           KeltoChannelConfigDialog::kPulsesPerCubicInchFactor;
}

} // namespace

KeltoChannelConfigDialog::KeltoChannelConfigDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "KeltoChannelConfigDialog", true)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight + 4;
    channelMaterialIcon = Make<QLabel>(this, "channelMaterialIcon", 10, top, 40, 40);
    channelMaterialIcon->setScaledContents(true);
    descriptionLabel = Make<QLabel>(this, "descriptionLabel", 60, top, 400, 40);
    QFont font = descriptionLabel->font();
    font.setPixelSize(16);
    descriptionLabel->setFont(font);
    // The title carries a material name the operator typed.
    descriptionLabel->setTextFormat(Qt::PlainText);
    newToolbarButton = Make<QPushButton>(this, "newToolbarButton", 470, top, 160, 40);
    channelConfigTab = Make<QTabWidget>(this, "channelConfigTab", 10, top + 48, 620, 320);
    okButton = Make<QPushButton>(this, "okButton", 510, 420, 120, 50);

    // Common grid of the tab pages: x of the labels, x of the edits, their widths and the row
    // height. closeUpRows() later changes the y positions on two of the pages.
    const int lx = 10, ex = 250, lw = 230, ew = 200, h = 40;
    // The pages are created without a parent; addTab() below takes them over, so they are
    // destroyed with the tab widget.
    tabValveSettings = new QWidget;
    tabValveSettings->setObjectName("tabValveSettings");
    driveTypeLabel = Make<QLabel>(tabValveSettings, "driveTypeLabel", lx, 10, lw, h);
    driveTypeSelect = Make<QComboBox>(tabValveSettings, "driveTypeSelect", ex, 10, ew, h);
    driveFrequencyLabel = Make<QLabel>(tabValveSettings, "driveFrequencyLabel", lx, 60, lw, h);
    driveFrequencyEdit = MakeEdit(tabValveSettings, "driveFrequencyEdit", ex, 60, ew, h);
    inputFilterLabel = Make<QLabel>(tabValveSettings, "inputFilterLabel", lx, 110, lw, h);
    inputFilterEdit = MakeEdit(tabValveSettings, "inputFilterEdit", ex, 110, ew, h);
    flushEnableLabel = Make<QLabel>(tabValveSettings, "flushEnableLabel", lx, 160, lw, h);
    flushEnableSelect = Make<QComboBox>(tabValveSettings, "flushEnableSelect", ex, 160, ew, h);
    valveLockingLabel = Make<QLabel>(tabValveSettings, "valveLockingLabel", lx, 210, lw, h);
    valveLockingSelect = Make<QComboBox>(tabValveSettings, "valveLockingSelect", ex, 210, ew, h);

    tabConstants = new QWidget;
    tabConstants->setObjectName("tabConstants");
    sensorConstantLabel = Make<QLabel>(tabConstants, "sensorConstantLabel", lx, 10, lw, h);
    sensorConstantEdit = MakeEdit(tabConstants, "sensorConstantEdit", ex, 10, ew, h);
    gearRatioLabel = Make<QLabel>(tabConstants, "gearRatioLabel", lx, 60, lw, h);
    gearRatioEdit = MakeEdit(tabConstants, "gearRatioEdit", ex, 60, ew, h);
    kFactorLabel = Make<QLabel>(tabConstants, "kFactorLabel", lx, 110, lw, h);
    kFactorEdit = MakeEdit(tabConstants, "kFactorEdit", ex, 110, ew + 60, h);

    tabRowsSections = new QWidget;
    tabRowsSections->setObjectName("tabRowsSections");
    numberOfRowsLabel = Make<QLabel>(tabRowsSections, "numberOfRowsLabel", lx, 10, lw, h);
    numberOfRowsEdit = MakeEdit(tabRowsSections, "numberOfRowsEdit", ex, 10, ew, h);
    // Placed exactly over the rows edit, since a channel shows one or the other. init() hides this
    // one until setChannel() needs it.
    numberOfSectionsEdit = MakeEdit(tabRowsSections, "numberOfSectionsEdit", ex, 10, ew, h);
    channelRowsLabel = Make<QLabel>(tabRowsSections, "channelRowsLabel", lx, 55, lw, h);
    channelRowRange = Make<QLabel>(tabRowsSections, "channelRowRange", ex, 55, 340, h);
    channelWidthLabel = Make<QLabel>(tabRowsSections, "channelWidthLabel", lx, 100, lw, h);
    channelWidthEdit = MakeEdit(tabRowsSections, "channelWidthEdit", ex, 100, ew, h);
    coverageSwitchingLabel = Make<QLabel>(tabRowsSections, "coverageSwitchingLabel", lx, 145, lw, h);
    coverageSwitchingSelect = Make<QComboBox>(tabRowsSections, "coverageSwitchingSelect", ex, 145, ew, h);
    offDelayLabel = Make<QLabel>(tabRowsSections, "offDelayLabel", lx, 190, lw, h);
    offDelayEdit = MakeEdit(tabRowsSections, "offDelayEdit", ex, 190, ew, h);
    onDelayLabel = Make<QLabel>(tabRowsSections, "onDelayLabel", lx, 235, lw, h);
    onDelayEdit = MakeEdit(tabRowsSections, "onDelayEdit", ex, 235, ew, h);

    tabAnhydrous = new QWidget;
    tabAnhydrous->setObjectName("tabAnhydrous");
    NH3OrNSelectLabel = Make<QLabel>(tabAnhydrous, "NH3OrNSelectLabel", lx, 10, lw, h);
    NH3OrNSelector = Make<QComboBox>(tabAnhydrous, "NH3OrNSelector", ex, 10, ew, h);
    maxFlowRateLabel = Make<QLabel>(tabAnhydrous, "maxFlowRateLabel", lx, 60, lw, h);
    maxFlowRateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    maxFlowRateEdit = MakeEdit(tabAnhydrous, "maxFlowRateEdit", ex, 60, ew + 60, h);

    channelConfigTab->addTab(tabValveSettings, QString());
    channelConfigTab->addTab(tabConstants, QString());
    channelConfigTab->addTab(tabRowsSections, QString());
    channelConfigTab->addTab(tabAnhydrous, QString());
    // Must come after addTab(), because the tab titles are set through indexOf(), and it fills the
    // lists whose entries setChannel() selects.
    languageChange();

    connect(okButton, &QPushButton::clicked, this, &KeltoChannelConfigDialog::onOkClick);
    connect(numberOfRowsEdit, &CNumberEdit::valueChanged, this, &KeltoChannelConfigDialog::onNumberOfRowsEdit);
    connect(kFactorEdit, &CNumberEdit::valueChanged, this, &KeltoChannelConfigDialog::onKFactorEdit);
    // activated is emitted only for a choice made by the user. Refilling the lists or setting an
    // index in code does not run the handlers, which is why setChannel() calls onNH3OrNSelect()
    // itself.
    connect(NH3OrNSelector, qOverload<int>(&QComboBox::activated), this, &KeltoChannelConfigDialog::onNH3OrNSelect);
    connect(driveTypeSelect, qOverload<int>(&QComboBox::activated), this,
            &KeltoChannelConfigDialog::onDriveTypeSelect);
    connect(numberOfSectionsEdit, &CNumberEdit::valueChanged, this, &KeltoChannelConfigDialog::onNumberOfSectionsEdit);
    connect(channelWidthEdit, &CNumberEdit::valueChanged, this, &KeltoChannelConfigDialog::onChannelWidthEdit);
    init();
}

KeltoChannelConfigDialog::~KeltoChannelConfigDialog() = default;

// Sets the ranges and the neutral state before any channel is loaded. It runs once, at the end of
// the constructor.
void KeltoChannelConfigDialog::init()
{
    SetTitle("Channel Configuration");
    driveTypeSelect->setMaxCount(3);
    flushEnableSelect->setMaxCount(3);
    valveLockingSelect->setMaxCount(3);
    SetupEdit(driveFrequencyEdit, "Enter drive frequency (Hz)", kUnitHertz, 0.0, 999.0, 0);
    SetupEdit(inputFilterEdit, "Enter input filter (%)", kUnitPercent, 0.0, 99.9, 1);
    SetupEdit(sensorConstantEdit, "Enter sensor constant (pulses/rev)", kUnitPulsesPerRevolution, 0.0, 9999.0, 0);
    SetupEdit(kFactorEdit, "Enter K-Factor", kUnitPulsesPerLitre, 1.0, 99999.9, 2);
    SetupEdit(gearRatioEdit, "Enter gear ratio", kUnitNone, 0.0, 100.0, 3);
    SetupEdit(numberOfSectionsEdit, "Enter number of sections", kUnitNone, 0.0, kMostSections, 0);
    SetupEdit(numberOfRowsEdit, "Enter number of rows", kUnitNone, 0.0, kMostRows, 0);
    SetupEdit(channelWidthEdit, "Enter channel width", kUnitMetres, 0.0, 1e11, 2);
    // onNH3OrNSelect() sets the keypad title and the exact range, as both depend on the chosen
    // measure.
    SetupEdit(maxFlowRateEdit, "", kUnitKilogramsPerHour, 0.0, 4354.4867, 2);
    SetupEdit(offDelayEdit, "Enter off delay time in seconds", kUnitSeconds, 0.0, 10.0, 2);
    SetupEdit(onDelayEdit, "Enter on delay time in seconds", kUnitSeconds, 0.0, 10.0, 2);
    numberOfSectionsEdit->hide();
    // These three point to the labels that the row view and the section view share, so allocate()
    // and the range texts need not know which view is shown.
    m_pCountLabel = numberOfRowsLabel;
    m_pRangeCaption = channelRowsLabel;
    m_pRangeLabel = channelRowRange;
    newToolbarButton->setCheckable(true);
    // Offered only once a channel is set and an earlier one has its product.
    newToolbarButton->hide();
    // Zero means not known yet; setupRows() replaces it with the implement's spacing or the
    // fallback.
    m_rowSpacing = 0.0;
    m_anhydrousMeasure = 0;
    // Matches no list entry. setChannel() replaces it with the entry it selects.
    m_driveTypeItem = -1;
}

// Safe to think of as repeatable: captions follow the current view, and the lists are refilled
// with their selection kept.
void KeltoChannelConfigDialog::languageChange()
{
    setWindowTitle(Tr("Form1"));
    descriptionLabel->setText(Tr("Channel Description"));
    newToolbarButton->setText(Tr("New Toolbar"));
    okButton->setText(Tr("OK"));
    channelConfigTab->setTabText(channelConfigTab->indexOf(tabValveSettings), Tr("Valve Settings"));
    channelConfigTab->setTabText(channelConfigTab->indexOf(tabConstants), Tr("Constants"));
    channelConfigTab->setTabText(channelConfigTab->indexOf(tabRowsSections), Tr("Rows/Sections"));
    // setChannel() removes this tab for products other than anhydrous, and indexOf() then gives
    // -1.
    if (channelConfigTab->indexOf(tabAnhydrous) >= 0)
        channelConfigTab->setTabText(channelConfigTab->indexOf(tabAnhydrous), Tr("Anhydrous"));
    driveTypeLabel->setText(Tr("Drive Type"));
    driveFrequencyLabel->setText(Tr("Drive Frequency"));
    inputFilterLabel->setText(Tr("Input Filter"));
    flushEnableLabel->setText(Tr("Flush"));
    valveLockingLabel->setText(Tr("Valve Locking"));
    sensorConstantLabel->setText(Tr("Sensor Constant"));
    gearRatioLabel->setText(Tr("Gear Ratio"));
    kFactorLabel->setText(Tr("K-Factor"));
    numberOfRowsLabel->setText(m_sectionView ? Tr("Number Sections") : Tr("Number of Rows"));
    channelRowsLabel->setText(m_sectionView ? Tr("Channel Sections") : Tr("Channel Rows"));
    if (!m_channel)
        channelRowRange->setText(QStringLiteral("."));
    channelWidthLabel->setText(Tr("Channel Width"));
    coverageSwitchingLabel->setText(Tr("Channels as Sections"));
    offDelayLabel->setText(Tr("Off Latency"));
    onDelayLabel->setText(Tr("On Latency"));
    NH3OrNSelectLabel->setText(Tr("Measurement Unit"));
    maxFlowRateLabel->setText(Tr("Max Flow Rate"));
    const QStringList states = {Tr("Disabled"), Tr("Enabled"), Tr("Not Installed")};
    for (QComboBox* box : {flushEnableSelect, valveLockingSelect}) {
        // clear() drops the selection, so the index is read first and restored after the refill.
        // On the first run it is -1 and the first entry is taken.
        const int current = box->currentIndex();
        box->clear();
        box->addItems(states);
        box->setCurrentIndex(current < 0 ? 0 : current);
    }
    const int switching = coverageSwitchingSelect->currentIndex();
    coverageSwitchingSelect->clear();
    coverageSwitchingSelect->addItems({Tr("Disabled"), Tr("Enabled")});
    coverageSwitchingSelect->setCurrentIndex(switching < 0 ? 0 : switching);
    const int measure = NH3OrNSelector->currentIndex();
    NH3OrNSelector->clear();
    NH3OrNSelector->addItems({Tr("N"), Tr("NH3")});
    NH3OrNSelector->setCurrentIndex(measure < 0 ? 0 : measure);
    // Only a placeholder for the time before setChannel(). A list already filled by
    // fillDriveTypes() is left as it is, since its entries depend on material and channel.
    if (driveTypeSelect->count() == 0)
        driveTypeSelect->addItem(Tr(kValveTypes[0]));
}

// Takes a copy, so the later calculations do not go back to the implement. Without an implement
// the copy keeps its defaults and m_haveImplement tells showWidth() not to use its width as a
// limit.
void KeltoChannelConfigDialog::loadImplement()
{
    m_implement = SKeltoImplement();
    const CImplement* implement = COperationsManager::CurrentImplement();
    m_haveImplement = implement != nullptr;
    if (!implement)
        return;
    m_implement.width = implement->getApplicationWidth();
    m_implement.rows = implement->getRows();
    // The clamp keeps the copy loop below within kMaxSections and turns a negative count into
    // zero.
    m_implement.sectionCount = std::clamp(implement->getSectionCount(), 0, SKeltoImplement::kMaxSections);
    for (int i = 0; i < m_implement.sectionCount; ++i)
        m_implement.sectionWidths[i] = implement->getSectionWidth(i);
}

// The smaller of what the settings can hold and what the current model has, so the sums over
// earlier channels do not run past either.
int KeltoChannelConfigDialog::modelChannelCount()
{
    return std::min(int(CKeltoConfig::kMaxChannels), CKelto::GetChannelCountForModel(m_config.GetCurrentWSMTModel()));
}

// Fills the list and, alongside it, m_driveTypes, which maps a list entry to its drive type code.
// The two differ: anhydrous on channel 0 has the single entry 0 with code 1, "Servo". Liquid
// offers codes 0, 1 and 2 on channels 0 and 1 but only 0 from channel 2 on, and anhydrous there
// offers none.
void KeltoChannelConfigDialog::fillDriveTypes()
{
    const bool early = m_channelIndex < 2;
    m_driveTypeCount = 0;
    auto offer = [this](int code) { m_driveTypes[m_driveTypeCount++] = code; };
    switch (m_materialType) {
    case CMaterial::eSeed: offer(0); break;
    case CMaterial::eLiquid:
        offer(0);
        if (early) {
            offer(1);
            offer(2);
        }
        break;
    case CMaterial::eGranularSeed:
    case CMaterial::eGranularFertilizer:
        offer(0);
        if (early)
            offer(1);
        break;
    case CMaterial::eAnhydrous:
        if (early)
            offer(1);
        break;
    default: PELVAN_ASSERT(false); break;
    }
    driveTypeSelect->clear();
    for (int i = 0; i < m_driveTypeCount; ++i)
        driveTypeSelect->addItem(Tr(kValveTypes[m_driveTypes[i]]));
}

// Loads the node into the form. The implement must be read first, because the row, section and
// width steps calculate from it. A null node stops after the index and material are set, and
// onOkClick() then writes nothing.
void KeltoChannelConfigDialog::setChannel(int channel, ConfigItem* node)
{
    loadImplement();
    m_channel = node;
    m_channelIndex = std::clamp(channel, 0, CKeltoConfig::kMaxChannels - 1);
    m_materialType = m_config.GetChannelMaterialType(m_channelIndex);
    if (!node)
        return;

    bool sameTypeBefore = false;
    for (int before = 0; before < m_channelIndex; ++before)
        sameTypeBefore = sameTypeBefore || m_config.GetChannelMaterialType(before) == m_materialType;
    newToolbarButton->setVisible(m_channelIndex > 0 && sameTypeBefore);
    descriptionLabel->setText(m_config.GetChannelTitle(m_channelIndex));
    channelMaterialIcon->setPixmap(CMaterial::GetTypeIcon(m_materialType));

    fillDriveTypes();
    const int driveType = node->getInt("drive_type", 0);
    // Happens for anhydrous from channel 2 on, where no drive type is offered.
    if (m_driveTypeCount == 0) {
        driveTypeLabel->setEnabled(false);
        driveTypeSelect->setEnabled(false);
    } else {
        // A stored code that is not offered for this material and channel falls back to the first
        // entry.
        int entry = 0;
        for (int i = 0; i < m_driveTypeCount; ++i)
            if (m_driveTypes[i] == driveType) {
                entry = i;
                break;
            }
        driveTypeSelect->setCurrentIndex(entry);
    }

    const bool anhydrous = m_materialType == CMaterial::eAnhydrous;
    const bool liquid = m_materialType == CMaterial::eLiquid;
    // Used only when the node has no frequency. A liquid channel with stored drive type 1 gets 40,
    // with type 0 it gets 100, and anhydrous gets 40 whatever its type.
    const double defaultFrequency = anhydrous || driveType == 1 || driveType == 2 ? 40.0 : 100.0;
    driveFrequencyEdit->SetValue(node->getDouble("drive_frequency", defaultFrequency));
    inputFilterEdit->SetValue(node->getDouble("input_filter", 50.0));
    offDelayEdit->SetValue(node->getDouble("off_delay", 0.0));
    onDelayEdit->SetValue(node->getDouble("on_delay", 0.0));

    if (liquid || anhydrous) {
        const double kFactor = node->getDouble("k_factor", anhydrous ? kAnhydrousKFactor : kLiquidKFactor);
        kFactorEdit->SetValue(anhydrous ? ShownKFactor(kFactor) : kFactor);
        // Puts the unit behind the number for anhydrous; for a liquid it returns at once.
        onKFactorEdit();
    } else {
        sensorConstantEdit->SetValue(node->getDouble("sensor_constant", 360.0));
        gearRatioEdit->SetValue(node->getDouble("gear_ratio", m_materialType == CMaterial::eSeed ? 5.5 : 1.0));
    }
    // removeTab() takes the page out without deleting it, so the anhydrous widgets can still be
    // hidden further down.
    if (!anhydrous && channelConfigTab->indexOf(tabAnhydrous) >= 0)
        channelConfigTab->removeTab(channelConfigTab->indexOf(tabAnhydrous));

    const bool sectionControl = m_config.CanChannelUseBoomSections(m_channelIndex);
    if (sectionControl)
        setupSections();
    else
        setupRows();

    // Seed and anhydrous channels have no flush setting; onOkClick() stores 0 for seed and does
    // not touch the key for anhydrous.
    const bool flush = liquid || m_materialType == CMaterial::eGranularSeed ||
                       m_materialType == CMaterial::eGranularFertilizer;
    flushEnableLabel->setVisible(flush);
    flushEnableSelect->setVisible(flush);
    if (flush) {
        flushEnableLabel->setEnabled(true);
        flushEnableSelect->setEnabled(true);
        flushEnableSelect->setCurrentIndex(ListIndex(node->getInt("flush_enable", 1), 1));
    }
    const bool constants = !liquid && !anhydrous;
    valveLockingLabel->setVisible(liquid);
    valveLockingSelect->setVisible(liquid);
    if (liquid)
        valveLockingSelect->setCurrentIndex(ListIndex(node->getInt("valve_locking", 0), 0));
    for (QWidget* w : std::initializer_list<QWidget*>{sensorConstantLabel, sensorConstantEdit, gearRatioLabel, gearRatioEdit})
        w->setVisible(constants);
    kFactorLabel->setVisible(liquid || anhydrous);
    kFactorEdit->setVisible(liquid || anhydrous);

    // Liquid, granular fertilizer and anhydrous have no rows of their own. They show a section
    // count if the channel can use boom sections, and otherwise neither count nor range.
    if (m_materialType != CMaterial::eSeed && m_materialType != CMaterial::eGranularSeed) {
        for (QWidget* w : std::initializer_list<QWidget*>{numberOfRowsLabel, numberOfRowsEdit, channelRowsLabel, channelRowRange})
            w->hide();
        if (sectionControl) {
            // From here on the number of sections, not the width, decides whether "Channels as
            // Sections" is shown, as onChannelWidthEdit() returns early in this view.
            m_sectionView = true;
            m_pCountLabel->setText(Tr("Number Sections"));
            m_pRangeCaption->setText(Tr("Channel Sections"));
            m_pCountLabel->show();
            numberOfSectionsEdit->show();
            m_pRangeCaption->show();
            m_pRangeLabel->show();
            setupSections();
        }
        // With no stored width and no rows assigned, setupRows() arrives at zero, for example 0
        // rows at 0.75 m. Such a product then starts with the full width of the implement.
        if (channelWidthEdit->GetValue() == 0.0) {
            channelWidthEdit->SetValue(m_implement.width);
            onChannelWidthEdit();
        }
    }

    if (anhydrous) {
        // The stored flow is in nitrogen, so the state must say 0 before the value goes in. The
        // call to onNH3OrNSelect() below then converts it if the stored measure is 1: at a ratio
        // near 0.822, 1000 N is shown as about 1216 NH3.
        m_anhydrousMeasure = 0;
        // The wider of the two ranges, until onNH3OrNSelect() sets the one that fits the measure.
        maxFlowRateEdit->SetRange(0.0, kMostMaxFlowNH3);
        maxFlowRateEdit->SetValue(node->getDouble("max_flow_rate", kDefaultMaxFlowRate));
        int measure = node->getInt("anhydrous_measure", 0);
        if (measure != 0 && measure != 1)
            measure = 0;
        NH3OrNSelector->setCurrentIndex(measure);
        onNH3OrNSelect(measure);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{NH3OrNSelectLabel, NH3OrNSelector, maxFlowRateLabel, maxFlowRateEdit})
            w->hide();
    }

    coverageSwitchingSelect->setCurrentIndex(node->getInt("coverage_switching", 0) == 1 ? 1 : 0);
    newToolbarButton->setChecked(node->getBool("new_toolbar", false));
    // Remembered so that choosing the same type again does not replace the stored frequency with
    // the default.
    m_driveTypeItem = driveTypeSelect->currentIndex();
    // Comes last because it places the rows by which widgets have been hidden above.
    closeUpRows(anhydrous);
}

// The rows the channel's product shows, one under the other from the top of
// their tab: a liquid's K-factor where a seed's sensor constant stands, a
// product without rows of its own its width first. "Channels as Sections"
// keeps its place while the width edit shows and hides it, so the latencies
// do not move under the driver's finger.
void KeltoChannelConfigDialog::closeUpRows(bool anhydrous)
{
    // One line of a tab page; unused widget places are null.
    struct SRow
    {
        QWidget* widgets[3];
        bool keepsPlace;
    };
    // Moves each shown row to the next free y and skips the others without leaving a gap. On a
    // liquid channel without sections the width lands at 10, "Channels as Sections" at 55, off
    // latency at 100 and on latency at 145.
    auto stack = [](const SRow* rows, int count, int step) {
        int y = 10;
        for (int i = 0; i < count; ++i) {
            bool shown = rows[i].keepsPlace;
            // isHidden() tells whether a widget itself was hidden. isVisible() would be false for
            // all of them while the dialog is not shown or another tab is in front. One widget not
            // hidden is enough to keep the row.
            for (QWidget* w : rows[i].widgets)
                shown = shown || (w && !w->isHidden());
            if (!shown)
                continue;
            // Hidden widgets of a kept row move too, so they stand in the right place if they are
            // shown later.
            for (QWidget* w : rows[i].widgets)
                if (w)
                    w->move(w->x(), y);
            y += step;
        }
    };
    const SRow constants[] = {
        {{sensorConstantLabel, sensorConstantEdit, nullptr}, false},
        {{gearRatioLabel, gearRatioEdit, nullptr}, false},
        {{kFactorLabel, kFactorEdit, nullptr}, false},
    };
    const SRow rowsSections[] = {
        {{numberOfRowsLabel, numberOfRowsEdit, numberOfSectionsEdit}, false},
        {{channelRowsLabel, channelRowRange, nullptr}, false},
        {{channelWidthLabel, channelWidthEdit, nullptr}, false},
        {{coverageSwitchingLabel, coverageSwitchingSelect, nullptr}, true},
        {{offDelayLabel, offDelayEdit, nullptr}, false},
        {{onDelayLabel, onDelayEdit, nullptr}, false},
    };
    stack(constants, 3, 50);
    stack(rowsSections, 6, 45);
    // As wide as the other value boxes; the anhydrous pulses per cubic inch
    // take six digits and a longer unit.
    kFactorEdit->resize(sensorConstantEdit->width() + (anhydrous ? 60 : 0), kFactorEdit->height());
}

// Works out the row spacing, then gives the channel the block of rows after those of the earlier
// channels. An implement 12 m wide with 16 rows has a spacing of 0.75 m; if channel 0 takes 8
// rows, channel 1 starts at row 9 with 8 free.
void KeltoChannelConfigDialog::setupRows()
{
    m_implementRows = m_implement.rows;
    // Zero rows would mean a division by zero.
    if (m_implementRows != 0)
        m_rowSpacing = m_implement.width / m_implementRows;
    // Written as a negation so that a value that is not a number also gets the fallback.
    if (!(m_rowSpacing > 0.0))
        m_rowSpacing = kFallbackRowSpacing;
    int before = 0;
    const int channels = modelChannelCount();
    for (int ch = 0; ch < m_channelIndex && ch < channels; ++ch)
        before += m_config.GetChannelRowCount(ch);
    const int own = allocate(numberOfRowsEdit, m_implementRows - before, before,
                             m_config.GetRowCountOfChannelNode(m_channel), m_firstRow, m_lastRow,
                             Tr("No rows available."), &KeltoChannelConfigDialog::showRowRange);
    // The width of the assigned rows serves only if the channel has no stored width.
    showWidth(own * m_rowSpacing);
}

// The counterpart of setupRows() for boom sections. Sections may differ in width, so the fallback
// width is that of the whole implement rather than count times spacing.
void KeltoChannelConfigDialog::setupSections()
{
    numberOfSectionsEdit->SetRange(0.0, kMostSections);
    m_implementSections = m_implement.sectionCount;
    int before = 0;
    const int channels = modelChannelCount();
    for (int ch = 0; ch < m_channelIndex && ch < channels; ++ch)
        before += m_config.GetChannelNumberOfSections(ch);
    allocate(numberOfSectionsEdit, m_implementSections - before, before,
             m_channel ? m_channel->getInt("number_of_sections", 0) : 0, m_firstSection, m_lastSection,
             Tr("No sections available."), &KeltoChannelConfigDialog::showSectionRange);
    showWidth(m_implement.width);
}

// Shared by rows and sections; returns the count the channel ends up with. With 8 free after 8
// used and 6 of its own, first is 9, last is 16, the label reads "9 - 14" and the edit accepts 0
// to 8.
int KeltoChannelConfigDialog::allocate(CNumberEdit* edit, int free, int before, int own, int& first, int& last,
                                       const QString& noneLeft, void (KeltoChannelConfigDialog::*showRange)(int))
{
    // Also negative when the earlier channels claim more than the implement has. The edit is then
    // locked at zero.
    if (free < 1) {
        first = 0;
        last = 0;
        own = 0;
        edit->setEnabled(false);
        edit->SetRange(0.0, 0.0);
        m_pRangeLabel->setText(noneLeft);
    } else {
        // first refers to the member that showRange reads, so it must be set before that call.
        first = before + 1;
        // A stored count that no longer fits is dropped to zero rather than cut to the free
        // number.
        if (own > free)
            own = 0;
        last = first + free - 1;
        (this->*showRange)(own);
        edit->setEnabled(true);
        edit->SetRange(0.0, free);
    }
    // Set after the range, so the value meets the limits that now apply.
    edit->SetInt(own);
    return own;
}

// A stored width of zero counts as not set and gives way to the fallback. The handler is called at
// the end so that "Channels as Sections" matches the width just loaded.
void KeltoChannelConfigDialog::showWidth(double fallback)
{
    double width = m_config.GetChannelWidth(m_channelIndex);
    if (width == 0.0)
        width = fallback;
    // Without an implement the copied width is only a default, so the wide range from init()
    // stays.
    if (m_haveImplement)
        channelWidthEdit->SetRange(0.0, m_implement.width);
    channelWidthEdit->SetValue(width);
    onChannelWidthEdit();
}

// Both ends are included: 8 rows from row 9 read "9 - 16". Zero is handled apart, as the formula
// would give an end before the start.
void KeltoChannelConfigDialog::showRowRange(int rows)
{
    if (rows == 0)
        m_pRangeLabel->setText(Tr("None"));
    else
        m_pRangeLabel->setText(QString::number(m_firstRow) + " - " + QString::number(m_firstRow + rows - 1));
}

// Same rule as showRowRange(), counted from m_firstSection.
void KeltoChannelConfigDialog::showSectionRange(int sections)
{
    if (sections == 0)
        m_pRangeLabel->setText(Tr("None"));
    else
        m_pRangeLabel->setText(QString::number(m_firstSection) + " - " +
                               QString::number(m_firstSection + sections - 1));
}

// allocate() leaves m_lastRow at the end of the free block; after an edit it is the end of the
// channel's own rows. Zero rows put it one below m_firstRow.
void KeltoChannelConfigDialog::updateLastRow()
{
    const int rows = numberOfRowsEdit->GetInt();
    m_lastRow = m_firstRow + rows - 1;
    showRowRange(rows);
}

void KeltoChannelConfigDialog::updateLastSection()
{
    const int sections = numberOfSectionsEdit->GetInt();
    m_lastSection = m_firstSection + sections - 1;
    showSectionRange(sections);
}

// The width follows the count and replaces one typed by hand: 6 rows at 0.75 m give 4.5 m. The
// width handler is then called directly to refresh what depends on it.
void KeltoChannelConfigDialog::onNumberOfRowsEdit()
{
    const int rows = numberOfRowsEdit->GetInt();
    updateLastRow();
    channelWidthEdit->SetValue(rows * m_rowSpacing);
    onChannelWidthEdit();
}

// Changes visibility only. The selection is kept and is stored on OK even while hidden, and
// closeUpRows() has reserved the place.
void KeltoChannelConfigDialog::showCoverageSwitching(bool show)
{
    coverageSwitchingLabel->setVisible(show);
    coverageSwitchingSelect->setVisible(show);
}

// Treating the whole channel as a section is offered only while it has no sections of its own.
void KeltoChannelConfigDialog::onNumberOfSectionsEdit()
{
    updateLastSection();
    showCoverageSwitching(numberOfSectionsEdit->GetInt() < 1);
}

// Asks for the section count at the width now in the edit, which need not be stored yet. In the
// section view the number of sections decides instead.
void KeltoChannelConfigDialog::onChannelWidthEdit()
{
    if (m_sectionView)
        return;
    showCoverageSwitching(m_config.GetChannelSectionCount(m_channelIndex, channelWidthEdit->GetValue()) < 1);
}

// A real change of type replaces the frequency, including one typed by hand, with the default of
// the new type. The list entry is turned into its code first, as the two can differ.
void KeltoChannelConfigDialog::onDriveTypeSelect(int entry)
{
    if (entry == m_driveTypeItem || entry < 0 || entry >= m_driveTypeCount)
        return;
    driveFrequencyEdit->SetValue(CKeltoConfig::GetDefaultDriveFrequency(m_driveTypes[entry]));
    m_driveTypeItem = entry;
}

// Only anhydrous needs this: its value is per cubic inch, so the edit gets no unit of its own and
// the unit is written into the text.
void KeltoChannelConfigDialog::onKFactorEdit()
{
    if (m_materialType != CMaterial::eAnhydrous)
        return;
    // Read before the unit is changed and put back after it, so the number stays as entered.
    const double value = kFactorEdit->GetValue();
    kFactorEdit->SetKeypadTitle(Tr("Enter K-Factor (in ") + UnitNameAsShown(Tr("pul/") + Tr("in^3")) + ")");
    kFactorEdit->SetUnits(kUnitNone);
    kFactorEdit->SetValue(value);
    // Done last, so that this text stands in place of what the edit shows for a bare number. Six
    // significant digits without trailing zeros turn 1.639 into "1.639 pul/in^3".
    kFactorEdit->setText(QString::number(kFactorEdit->GetValue(), 'g', 6) + " " + UnitNameAsShown(Tr("pul/in^3")));
}

// m_anhydrousMeasure still holds the previous measure here, so the value is converted only on a
// real change. Choosing the same measure again leaves the number alone.
void KeltoChannelConfigDialog::onNH3OrNSelect(int measure)
{
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    QString unit = units ? units->GetMassLabel() : QStringLiteral("kg");
    // The wide range comes first, so that a converted ammonia value, the larger number, fits when
    // it is set.
    maxFlowRateEdit->SetRange(0.0, kMostMaxFlowNH3);
    double value = maxFlowRateEdit->GetValue();
    if (measure == 1) {
        unit += Tr(" NH3/hr");
        if (m_anhydrousMeasure == 0)
            value /= kNitrogenPerAmmonia;
        maxFlowRateEdit->SetValue(value);
    } else {
        unit += Tr(" N/hr");
        if (m_anhydrousMeasure == 1)
            value *= kNitrogenPerAmmonia;
        maxFlowRateEdit->SetValue(value);
        // Narrowed only after the conversion; an ammonia value up to 4354.486 has by then come
        // down to at most about 3581.36.
        maxFlowRateEdit->SetRange(0.0, kMostMaxFlowN);
    }
    // The placeholder is replaced after translation, so a translated text must keep it unchanged.
    maxFlowRateEdit->SetKeypadTitle(Tr("Maximum flow rate for heat exchanger (in %UNIT%)").replace("%UNIT%", unit));
    m_anhydrousMeasure = measure == 1 ? 1 : 0;
}

// Writes the form back in the units setChannel() expects. Without a node it only closes the
// dialog.
void KeltoChannelConfigDialog::onOkClick()
{
    if (m_channel) {
        ConfigItem* node = m_channel;
        node->setBool("config_complete", true);
        // The node holds the drive type code, not the list entry. A negative code is stored as 0.
        node->setInt("drive_type", driveTypeCode(driveTypeSelect->currentIndex()) < 0
                                       ? 0
                                       : driveTypeCode(driveTypeSelect->currentIndex()));
        node->setDouble("drive_frequency", driveFrequencyEdit->GetValue());
        node->setDouble("input_filter", inputFilterEdit->GetValue());
        node->setDouble("channel_width", channelWidthEdit->GetValue());
        node->setInt("coverage_switching", coverageSwitchingSelect->currentIndex());
        node->setBool("new_toolbar", newToolbarButton->isChecked());
        node->setDouble("off_delay", offDelayEdit->GetValue());
        node->setDouble("on_delay", onDelayEdit->GetValue());
        if (m_materialType == CMaterial::eAnhydrous) {
            // The inverse of ShownKFactor(), back to pulses per litre.
            node->setDouble("k_factor", kFactorEdit->GetValue() * kPulsesPerCubicInchFactor / kPulsesPerLitreFactor);
            node->setInt("anhydrous_measure", m_anhydrousMeasure);
            const double flow = maxFlowRateEdit->GetValue();
            // Stored in nitrogen whichever measure is shown, as setChannel() assumes. The shown
            // 1216 NH3 from the example there goes back as about 1000.
            node->setDouble("max_flow_rate", m_anhydrousMeasure == 1 ? flow * kNitrogenPerAmmonia : flow);
        } else {
            // isVisible() is false while another tab is in front, so the material is tested as
            // well; otherwise the choice would be lost as 0.
            node->setInt("flush_enable", flushEnableSelect->isVisible() || m_materialType != CMaterial::eSeed
                                             ? flushEnableSelect->currentIndex()
                                             : 0);
            if (m_materialType == CMaterial::eLiquid) {
                node->setDouble("k_factor", kFactorEdit->GetValue());
                node->setInt("valve_locking", valveLockingSelect->currentIndex());
            } else {
                node->setDouble("sensor_constant", sensorConstantEdit->GetValue());
                node->setDouble("gear_ratio", gearRatioEdit->GetValue());
            }
        }
        // At most one of the two counts is written, by what the configuration says of the channel;
        // the other key keeps its old value.
        if (m_config.IsRowChannel(m_channelIndex))
            node->setInt("number_of_rows", numberOfRowsEdit->GetInt());
        else if (m_config.CanChannelUseBoomSections(m_channelIndex))
            node->setInt("number_of_sections", numberOfSectionsEdit->GetInt());
    }
    accept();
}
