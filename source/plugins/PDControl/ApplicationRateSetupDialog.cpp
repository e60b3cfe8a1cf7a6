/*
 * Edits a material's rate limits, step, speed or flow limits, product constants and list of preset
 * rates. setMaterial picks the visible rows, captions and units from the material type, loads the
 * values and remembers what the fields then show; OK writes back the fields that differ from that.
 * Presets work differently: adding, removing or choosing a default changes the configuration item
 * at once, before OK. The list rows and the stored presets share one order, so a row number serves
 * as an index into both. The limits of each minimum and maximum pair are recalculated whenever one
 * of the two changes.
 */
#include "plugins/PDControl/ApplicationRateSetupDialog.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/SetupFormParts.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/Configuration.h"
#include "utilities/Unit.h"
#include "utilities/NumberFormat.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CApplicationRateSetupDialog", text);
}

// Looks texts up in another translation context than Tr. A text moved from one helper to the other
// is no longer found under its old translation.
QString TrGeneral(const char* text)
{
    return QCoreApplication::translate("@default", text);
}

// These two convert round US rates to the metric units the rates are stored in: 100 gallons per
// acre is about 935.4 litres per hectare, 25 pounds per acre about 28.0 kilograms per hectare.
constexpr double kGallonsPerAcreInLitresPerHectare = 9.3539373805;
constexpr double kPoundsPerAcreInKilogramsPerHectare = 1.1208485116;
constexpr double kRateCeiling = 999999999.0;
constexpr int kRpmCeiling = 99999;
constexpr double kFlowCeiling = 99999.0;
constexpr double kSpreaderCeiling = 99999.9;
// Lines are padded to this width when the list is redrawn in place, so the default mark starts in
// the same column as long as the rate text is shorter.
constexpr int kPresetColumn = 15;

// Indexes into m_loaded. setMaterial fills the slots and onOkClick compares against them, so a new
// field needs an entry in both places.
enum ELoaded { eLoadedMinRate, eLoadedMaxRate, eLoadedIncDec, eLoadedSeeds, eLoadedDensity, eLoadedSpreader, eLoadedLow, eLoadedHigh };

// Has to agree with RateKind: the number fields use this unit while the preset list and keypad use
// the kind, and both work on the same stored numbers. Any kind other than volume or mass falls
// back to seeds.
const CUnit& RateUnit(int kind)
{
    if (kind == eVolumePerArea)
        return kUnitLitresPerHectare;
    if (kind == eMassPerArea)
        return kUnitKilogramsPerHectare;
    return kUnitThousandSeedsPerHectare;
}

// The number a formatted rate starts with, as text.
QString LeadingNumber(const QString& text)
{
    return text.trimmed().section(QLatin1Char(' '), 0, 0);
}

// The exact comparison works because the loaded number was read back from the same field, not from
// the configuration. A field that updateLimits pushed to a new value after loading counts as moved
// too, although nobody typed into it.
bool Moved(const CNumberEdit* field, double loaded)
{
    return field->IsChanged() || field->GetValue() != loaded;
}

} // namespace

CApplicationRateSetupDialog::CApplicationRateSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CApplicationRateSetupDialog", true)
{
    using namespace setupform;
    setFixedSize(640, 480);
    const int top = kTitleHeight + 6;
    materialNameLabel = Label(this, "materialNameLabel", 10, top, 400, 34);
    // Fields wide enough for the largest rate with its unit ("999999999.00
    // kg/ha"), still clear of the preset list.
    SRows rows{10, 195, 205, 176, 34, 40, top + 40};
    // Kept before the rows are added, since adding them moves rows.y down; setMaterial stacks the
    // visible rows from this point again.
    m_rowsTop = rows.y;
    auto row = [this, &rows](QLabel*& label, const char* labelName, CNumberEdit*& field, const char* fieldName,
                             const QString& title) { rows.Add(this, label, labelName, field, fieldName, title); };
    row(minRateLabel, "minRateLabel", minRateEdit, "minRateEdit", Tr("Minimum application rate"));
    row(maxRateLabel, "maxRateLabel", maxRateEdit, "maxRateEdit", Tr("Maximum application rate"));
    row(incDecLabel, "incDecLabel", incDecEdit, "incDecEdit", Tr("Increment/decrement (percentage of target rate)"));
    row(seedsPerRevOrRPMLabel, "seedsPerRevOrRPMLabel", seedsPerRevOrRPMEdit, "seedsPerRevOrRPMEdit",
        Tr("Enter seeds per revolution"));
    row(minRPMOrFlowLimitLabel, "minRPMOrFlowLimitLabel", minRPMOrFlowLimitEdit, "minRPMOrFlowLimitEdit",
        Tr("Enter minimum RPM"));
    row(maxRPMOrFlowLimitLabel, "maxRPMOrFlowLimitLabel", maxRPMOrFlowLimitEdit, "maxRPMOrFlowLimitEdit",
        Tr("Enter maximum RPM"));
    row(densityLabel, "densityLabel", densityEdit, "densityEdit", Tr("Enter the product density"));
    row(spreaderConstantLabel, "spreaderConstantLabel", spreaderConstantEdit, "spreaderConstantEdit", QString());
    m_rowStep = rows.step;
    // The order here is the order on screen. setMaterial hands these pairs to the stacking helper,
    // so a row left out would not be moved with the others.
    m_rows = {{{minRateLabel, minRateEdit},
               {maxRateLabel, maxRateEdit},
               {incDecLabel, incDecEdit},
               {seedsPerRevOrRPMLabel, seedsPerRevOrRPMEdit},
               {minRPMOrFlowLimitLabel, minRPMOrFlowLimitEdit},
               {maxRPMOrFlowLimitLabel, maxRPMOrFlowLimitEdit},
               {densityLabel, densityEdit},
               {spreaderConstantLabel, spreaderConstantEdit}}};

    presetRatesLabel = Label(this, "presetRatesLabel", 395, top + 40, 235, 30);
    presetRatesList = new QListWidget(this);
    presetRatesList->setObjectName("presetRatesList");
    presetRatesList->setGeometry(395, top + 72, 235, 230);
    // "Set Default" takes the room "Add" does not need, clear of its key's edges.
    addButton = Button(this, "addButton", 395, top + 308, 60, 44);
    setDefaultButton = Button(this, "setDefaultButton", 460, top + 308, 95, 44);
    removeButton = Button(this, "removeButton", 560, top + 308, 70, 44);
    okButton = Button(this, "okButton", 510, 420, 120, 50);

    connect(okButton, &QPushButton::clicked, this, &CApplicationRateSetupDialog::onOkClick);
    connect(addButton, &QPushButton::clicked, this, &CApplicationRateSetupDialog::onAddClick);
    connect(setDefaultButton, &QPushButton::clicked, this, &CApplicationRateSetupDialog::onSetDefaultClick);
    connect(removeButton, &QPushButton::clicked, this, &CApplicationRateSetupDialog::onRemoveClick);
    // An empty selection is passed on as null, which disables the buttons that act on a preset.
    connect(presetRatesList, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = presetRatesList->selectedItems();
        onPresetRateSelect(selected.isEmpty() ? nullptr : selected.first());
    });
    // These four bound one another, so a change in one has to renew the range of its partner. The
    // other fields have ranges that do not depend on a neighbour.
    for (CNumberEdit* field : {minRateEdit, maxRateEdit, minRPMOrFlowLimitEdit, maxRPMOrFlowLimitEdit})
        connect(field, &CNumberEdit::valueChanged, this, &CApplicationRateSetupDialog::onNumberChange);
    languageChange();
    init();
}

CApplicationRateSetupDialog::~CApplicationRateSetupDialog() = default;

// Types without a case of their own, 0 among them, are rated in seeds. This choice decides the
// units, the default limits and the preset format, so a new type has to be placed here first.
int CApplicationRateSetupDialog::RateKind(int materialType)
{
    switch (materialType) {
    case 1: return eVolumePerArea;
    case 2:
    case 3:
    case 4: return eMassPerArea;
    default: return eSeedRate;
    }
}

// The rate the keypad opens with when a preset is added, before it is fitted between the limits.
// The seed figure is in thousand seeds per hectare and equals 100 thousand per acre.
double CApplicationRateSetupDialog::FirstOfferedRate(int materialType)
{
    switch (RateKind(materialType)) {
    case eVolumePerArea: return kGallonsPerAcreInLitresPerHectare * 100.0;
    case eMassPerArea: return kPoundsPerAcreInKilogramsPerHectare * 25.0;
    default: return 247.105381;
    }
}

// Sets neutral captions such as "Min RPM/Flow Limit". setMaterial replaces several of them with
// the wording for the type, so it has to run after this.
void CApplicationRateSetupDialog::languageChange()
{
    setWindowTitle(Tr("Application Rate Setup"));
    materialNameLabel->setText(Tr("<h2><b>Material</b></h2>"));
    minRateLabel->setText(Tr("Minimum Rate"));
    maxRateLabel->setText(Tr("Maximum Rate"));
    incDecLabel->setText(Tr("Increment/Decrement"));
    densityLabel->setText(Tr("Density"));
    seedsPerRevOrRPMLabel->setText(Tr("Seeds per Revolution/RPM"));
    minRPMOrFlowLimitLabel->setText(Tr("Min RPM/Flow Limit"));
    maxRPMOrFlowLimitLabel->setText(Tr("Max RPM/Flow Limit"));
    spreaderConstantLabel->setText(Tr("Spreader Const"));
    presetRatesLabel->setText(Tr("Preset Rate(s)"));
    addButton->setText(Tr("Add"));
    setDefaultButton->setText(Tr("Set Default"));
    removeButton->setText(Tr("Remove"));
    okButton->setText(Tr("OK"));
}

void CApplicationRateSetupDialog::init()
{
    // Read once and then used for loading, limits and saving alike. Reading the preference again
    // in between could convert a number one way in and not back on the way out.
    m_metric = PreferenceAccess::UnitsSystem() == 0;
    SetTitle("Application Rate Setup");
    presetRatesList->clear();
    minRateEdit->SetUnits(kUnitThousandSeedsPerHectare);
    maxRateEdit->SetUnits(kUnitThousandSeedsPerHectare);
    incDecEdit->SetUnits(kUnitPercent);
    densityEdit->SetUnits(kUnitKilogramsPerLitre);
    seedsPerRevOrRPMEdit->SetUnits(kUnitNone);
    spreaderConstantEdit->SetUnits(kUnitNone);
    // The spreader constant is converted here, not by the field: the field
    // writes the unit of the chosen system after the number, as the other
    // fields write theirs.
    const QString perVolume = m_metric ? TrGeneral("pul/L") : UnitNameAsShown(TrGeneral("pul/ft^3"));
    spreaderConstantEdit->SetUnitName(perVolume);
    spreaderConstantEdit->SetKeypadTitle(Tr("Enter spreader constant") + " (" + perVolume + ")");
    // The ceiling is converted along with the value: 99999.9 pulses per litre is about 2.83
    // million per cubic foot, as a cubic foot holds about 28.32 litres.
    spreaderConstantEdit->SetRange(
        0.0, m_metric ? kSpreaderCeiling : kUnitPulsesPerLitre.Convert(kUnitPulsesPerCubicFoot, kSpreaderCeiling));
    setDefaultButton->setEnabled(false);
    onPresetRateSelect(nullptr);
    m_material = nullptr;
    // INT_MAX means the default has not been read yet; reloadPresetsList replaces it with the
    // stored index. It differs from -1, which means that no preset is the default.
    m_defaultPreset = INT_MAX;
}

// Null without a material. The handlers that change presets use the result unchecked, so they
// depend on a material being set or on the list having a row.
ConfigItem* CApplicationRateSetupDialog::Presets()
{
    return m_material ? m_material->getItem("rates.presets", true) : nullptr;
}

// The order matters: type, visible rows, captions and units first, then the presets, then the
// values, then the limits, and last the record of what was loaded. The type must be known before
// the presets are formatted, and the units before any value is put into a field.
void CApplicationRateSetupDialog::setMaterial(ConfigItem* material)
{
    using setupform::ShowAll;
    const QString massWord = m_metric ? Tr("Kilogram") : Tr("Pound");
    const QString volumeWord = m_metric ? Tr("Litre") : Tr("Gallon");
    m_material = material;
    const QString name = CKeltoConfig::GetMaterialName(material);
    // The label shows rich text, so a name containing a character such as < is escaped to keep it
    // from being read as markup. A null name leaves the neutral caption in place.
    if (!name.isNull())
        materialNameLabel->setText(Tr("Material:") + " " + name.toHtmlEscaped());
    ShowAll({spreaderConstantLabel, spreaderConstantEdit}, false);
    m_materialType = CKeltoConfig::GetMaterialType(material);

    const int type = m_materialType;
    // Types 2 and 3 have a density and a spreader constant. Type 4 is rated by mass as well but
    // has neither, and no speed limits.
    const bool granular = type == 2 || type == 3;
    ShowAll({seedsPerRevOrRPMLabel, seedsPerRevOrRPMEdit}, type == 0 || type == 2);
    ShowAll({densityLabel, densityEdit}, granular);
    ShowAll({spreaderConstantLabel, spreaderConstantEdit}, granular);
    ShowAll({minRPMOrFlowLimitLabel, minRPMOrFlowLimitEdit, maxRPMOrFlowLimitLabel, maxRPMOrFlowLimitEdit},
            type != 4);
    // The rows the type shows, one under the other.
    setupform::StackShownRows(m_rows, m_rowsTop, m_rowStep);
    switch (type) {
    case 0:
        seedsPerRevOrRPMLabel->setText(Tr("Seeds per revolution"));
        seedsPerRevOrRPMEdit->SetKeypadTitle(Tr("Enter seeds per revolution"));
        minRPMOrFlowLimitLabel->setText(Tr("Disk RPM Low Limit"));
        maxRPMOrFlowLimitLabel->setText(Tr("Disk RPM High Limit"));
        break;
    case 1:
        minRPMOrFlowLimitLabel->setText(Tr("Low Flow Limit"));
        maxRPMOrFlowLimitLabel->setText(Tr("High Flow Limit"));
        minRPMOrFlowLimitEdit->SetKeypadTitle(Tr("Enter low flow limit (in") + " " + volumeWord + "/min");
        maxRPMOrFlowLimitEdit->SetKeypadTitle(Tr("Enter high flow limit (in") + " " + volumeWord + "/min");
        break;
    case 2:
        seedsPerRevOrRPMLabel->setText(Tr("Seeds per") + " " + massWord);
        seedsPerRevOrRPMEdit->SetKeypadTitle(Tr("Enter seeds per") + " " + massWord);
        minRPMOrFlowLimitLabel->setText(Tr("Low Shaft RPM"));
        maxRPMOrFlowLimitLabel->setText(Tr("High Shaft RPM"));
        break;
    case 3:
        minRPMOrFlowLimitLabel->setText(Tr("Low RPM Limit"));
        maxRPMOrFlowLimitLabel->setText(Tr("High RPM Limit"));
        break;
    default: break;
    }
    const int kind = RateKind(type);
    minRateEdit->SetUnits(RateUnit(kind));
    maxRateEdit->SetUnits(RateUnit(kind));
    // Type 1 limits a flow, the other types a plain speed in whole numbers. The same two fields
    // serve both, which is why loading, limits and saving all branch on the type.
    const CUnit& flowUnit = type == 1 ? kUnitLitresPerMinute : kUnitNone;
    minRPMOrFlowLimitEdit->SetUnits(flowUnit);
    maxRPMOrFlowLimitEdit->SetUnits(flowUnit);

    reloadPresetsList();
    // Counted after the reload, which has just filled the list from the configuration.
    const int lines = presetRatesList->count();
    addButton->setEnabled(lines < kMaxPresets);
    removeButton->setEnabled(lines != 0);
    setDefaultButton->setEnabled(lines != 0);
    // A material needs at least one preset before the dialog can be confirmed; onAddClick enables
    // the button again.
    if (lines == 0)
        okButton->setEnabled(false);
    // Without a material there is nothing to load, but the fields still get consistent ranges.
    if (!m_material) {
        updateLimits();
        return;
    }

    // Seed defaults in thousand seeds per hectare, equal to 50 and 150 thousand per acre. The
    // other kinds use 50 and 150 gallons or 3 and 50 pounds per acre.
    double minDefault = 123.5526905;
    double maxDefault = 370.6580715;
    if (kind == eVolumePerArea) {
        minDefault = kGallonsPerAcreInLitresPerHectare * 50.0;
        maxDefault = kGallonsPerAcreInLitresPerHectare * 150.0;
    } else if (kind == eMassPerArea) {
        minDefault = kPoundsPerAcreInKilogramsPerHectare * 3.0;
        maxDefault = kPoundsPerAcreInKilogramsPerHectare * 50.0;
    }
    minRateEdit->SetValue(m_material->getDouble("rates.min_rate", minDefault));
    maxRateEdit->SetValue(m_material->getDouble("rates.max_rate", maxDefault));
    incDecEdit->SetValue(m_material->getDouble("rates.rate_inc_dec", 1.0));

    double spreader = 0.0;
    if (granular) {
        spreader = m_material->getDouble("spreader_constant", 100.0);
        // Stored per litre in either system. The default of 100 pulses per litre appears as about
        // 2831.7 per cubic foot.
        if (!m_metric)
            spreader = kUnitPulsesPerLitre.Convert(kUnitPulsesPerCubicFoot, spreader);
    }
    if (type == 2) {
        // Stored per kilogram and shown per pound outside the metric system: 100 per kilogram
        // gives 45.36, shown as 45.
        double seeds = m_material->getInt("seeds_per_kilogram", 100);
        if (!m_metric)
            seeds *= kKilogramsPerPound;
        seedsPerRevOrRPMEdit->SetInt(static_cast<int>(std::lround(seeds)));
    }
    if (granular) {
        densityEdit->SetValue(m_material->getDouble("density", 1.0), kUnitKilogramsPerLitre);
        spreaderConstantEdit->SetValue(spreader);
    }
    if (type == 0)
        seedsPerRevOrRPMEdit->SetInt(m_material->getInt("seeds_per_revolution", 60));
    if (type == 1) {
        minRPMOrFlowLimitEdit->SetValue(m_material->getDouble("low_flow_limit", 3.0));
        maxRPMOrFlowLimitEdit->SetValue(m_material->getDouble("high_flow_limit", 32.0));
    } else if (type != 4) {
        minRPMOrFlowLimitEdit->SetInt(m_material->getInt("min_rpm", 10));
        maxRPMOrFlowLimitEdit->SetInt(m_material->getInt("max_rpm", 120));
    }
    // Runs once all values are in, because it compares them in pairs and may raise a maximum. The
    // values are recorded after it, so such a raise is part of what was loaded.
    updateLimits();
    m_loaded[eLoadedMinRate] = minRateEdit->GetValue();
    m_loaded[eLoadedMaxRate] = maxRateEdit->GetValue();
    m_loaded[eLoadedIncDec] = incDecEdit->GetValue();
    m_loaded[eLoadedSeeds] = seedsPerRevOrRPMEdit->GetValue();
    m_loaded[eLoadedDensity] = densityEdit->GetValue();
    m_loaded[eLoadedSpreader] = spreaderConstantEdit->GetValue();
    m_loaded[eLoadedLow] = minRPMOrFlowLimitEdit->GetValue();
    m_loaded[eLoadedHigh] = maxRPMOrFlowLimitEdit->GetValue();
}

// Keeps each minimum at or below its maximum by letting the minimum win. With a minimum of 200 and
// a maximum of 150, the maximum moves to 210 and its range starts at 200.
void CApplicationRateSetupDialog::updateLimits()
{
    const double min = minRateEdit->GetValue();
    if (min > maxRateEdit->GetValue()) {
        // The range is moved before the value, so that the new maximum already lies within it.
        maxRateEdit->SetRange(min, kRateCeiling);
        maxRateEdit->SetValue(min + 10.0);
    }
    const double max = maxRateEdit->GetValue();
    // A maximum of 0 counts as not entered. With both at 0 the minimum may go up to the ceiling
    // instead of being pinned between 0 and 0.
    minRateEdit->SetRange(0.0, max != 0.0 ? max : (min != 0.0 ? min + 10.0 : kRateCeiling));
    maxRateEdit->SetRange(min, kRateCeiling);
    densityEdit->SetRange(0.0, 100.0);
    incDecEdit->SetRange(0.0, 100.0);

    // The same coupling for flows, with a gap of 100 instead of 10: a low limit of 40 above a high
    // limit of 32 moves the high one to 140.
    if (m_materialType == 1) {
        const double lo = minRPMOrFlowLimitEdit->GetValue();
        if (lo > maxRPMOrFlowLimitEdit->GetValue()) {
            maxRPMOrFlowLimitEdit->SetRange(lo, kFlowCeiling);
            maxRPMOrFlowLimitEdit->SetValue(lo + 100.0);
        }
        const double hi = maxRPMOrFlowLimitEdit->GetValue();
        minRPMOrFlowLimitEdit->SetRange(0.0, hi != 0.0 ? hi : (lo != 0.0 ? lo : kFlowCeiling));
        maxRPMOrFlowLimitEdit->SetRange(lo, kFlowCeiling);
    } else if (m_materialType != 4) {
        // Speeds are compared and limited as integers, matching how they are loaded and stored.
        const int lo = minRPMOrFlowLimitEdit->GetInt();
        if (lo > maxRPMOrFlowLimitEdit->GetInt()) {
            maxRPMOrFlowLimitEdit->SetIntRange(lo, kRpmCeiling);
            maxRPMOrFlowLimitEdit->SetInt(lo + 100);
        }
        const int hi = maxRPMOrFlowLimitEdit->GetInt();
        minRPMOrFlowLimitEdit->SetIntRange(0, hi != 0 ? hi : (lo != 0 ? lo : kRpmCeiling));
        maxRPMOrFlowLimitEdit->SetIntRange(lo, kRpmCeiling);
    }

    int seedsUpper = 9999999;
    if (m_materialType == 0)
        seedsUpper = 999;
    else if (m_materialType >= 2 && m_materialType <= 4) {
        // The ceiling is per kilogram, so for pounds it shrinks with the value: 999999 becomes
        // 453591, the fraction being cut off.
        seedsUpper = m_materialType == 2 ? 999999 : 99999;
        if (!m_metric)
            seedsUpper = static_cast<int>(seedsUpper * kKilogramsPerPound);
    }
    seedsPerRevOrRPMEdit->SetIntRange(0, seedsUpper);
}

void CApplicationRateSetupDialog::onNumberChange()
{
    updateLimits();
}

// The index is a position in the preset list, or -1 for none. Without store the change stays in
// the dialog; with it the material is updated immediately.
void CApplicationRateSetupDialog::setDefaultPreset(int index, bool store)
{
    m_defaultPreset = index;
    if (store && m_material)
        m_material->getItem("rates.defaultPreset", true)->setIntValue(index);
}

// Compares the stored count with the number of lines shown to decide what to do. Equal counts mean
// the order still holds, and the lines are just rewritten; this is the case after choosing a
// default or removing a row. Different counts, as on first loading or after adding, mean the
// presets are sorted and stored anew.
void CApplicationRateSetupDialog::reloadPresetsList()
{
    ConfigItem* presets = Presets();
    const int n = presets ? presets->getChildCount() : 0;
    const int m = presetRatesList->count();
    const int kind = RateKind(m_materialType);
    // Covers a missing material as well as an empty preset list. The list widget is not cleared on
    // this path; onRemoveClick has already taken out the last line itself.
    if (n < 1) {
        addButton->setEnabled(true);
        removeButton->setEnabled(false);
        return;
    }
    // A preset exists at this point, so Presets found a material and m_material can be used
    // without a check.
    if (m_defaultPreset == INT_MAX)
        m_defaultPreset = m_material->getItem("rates.defaultPreset", true)->getIntValue();
    presetRatesList->clear();
    const CUnitsTranslation units;
    const QString defaultMark = Tr(" (Default)");
    // The rates are copied out first, because the rebuild below removes the items they come from.
    std::vector<double> values;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.push_back(presets->getChild(i)->getDoubleValue());
    if (n == m) {
        for (int i = 0; i < n; ++i) {
            QString line = units.FormatValue(values[i], kind, 2).leftJustified(kPresetColumn, QLatin1Char(' '));
            if (i == m_defaultPreset)
                line += defaultMark;
            presetRatesList->addItem(line);
        }
    } else {
        // Positions are sorted instead of rates, so the default can be followed to its new place.
        // Rates 30, 10, 20 with default 0 give the order 1, 2, 0, and the default becomes 2. Equal
        // rates keep their stored order.
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&values](int a, int b) { return values[a] < values[b]; });
        presets->removeAllChildren();
        int newDefault = -1;
        for (int i = 0; i < n; ++i) {
            auto* preset = new ConfigItem("preset");
            preset->setDoubleValue(values[order[i]]);
            presets->addChild(preset);
            if (order[i] == m_defaultPreset)
                newDefault = i;
        }
        // No match means the old index pointed at no preset. The dialog then shows no default, but
        // the stored index is left as it was.
        if (newDefault >= 0)
            setDefaultPreset(newDefault, true);
        else
            m_defaultPreset = -1;
        for (int i = 0; i < n; ++i) {
            QString line = units.FormatValue(values[order[i]], kind, 2);
            if (i == m_defaultPreset)
                line += defaultMark;
            presetRatesList->addItem(line);
        }
    }
    // The button is switched off at the limit but not on again below it; setMaterial and
    // onRemoveClick take care of that.
    if (presetRatesList->count() >= kMaxPresets) {
        addButton->setEnabled(false);
        removeButton->setEnabled(true);
    }
}

void CApplicationRateSetupDialog::onPresetRateSelect(QListWidgetItem* item)
{
    if (item) {
        // The preset that is already the default cannot be chosen again, but it can be removed.
        setDefaultButton->setEnabled(presetRatesList->row(item) != m_defaultPreset);
        removeButton->setEnabled(true);
    } else {
        setDefaultButton->setEnabled(false);
        removeButton->setEnabled(false);
    }
}

// The offered rate is fitted between the current limits, which need not be saved yet: with a
// maximum of 500 litres per hectare the usual 935.4 is offered as 500. The keypad accepts the same
// range.
void CApplicationRateSetupDialog::onAddClick()
{
    if (!m_material)
        return;
    const int kind = RateKind(m_materialType);
    const double min = minRateEdit->GetValue();
    const double max = maxRateEdit->GetValue();
    double value = FirstOfferedRate(m_materialType);
    if (value > max)
        value = max;
    else if (value < min)
        value = min;
    NumberKeyboard keypad(nullptr, "NumberKeyboard");
    keypad.SetTitle(TrGeneral("Enter a target application rate"));
    keypad.SetDecimals(2);
    keypad.SetDouble(value, kind, 0);
    keypad.SetRange(min, max);
    if (keypad.exec() != QDialog::Accepted)
        return;
    value = keypad.GetDouble();
    // This number is taken as no entry, and nothing is added.
    if (value == 1e308)
        return;
    if (presetRatesList->count() > 0) {
        // Duplicates are judged by the text shown, in the display unit with two decimals. 10.001
        // and 10.004 would both read 10.00, so the second is refused. Taking the leading number
        // drops the unit and the default mark from the comparison.
        const QString shown = LeadingNumber(CUnitsTranslation().FormatValue(value, kind, 2));
        for (int i = 0; i < presetRatesList->count(); ++i) {
            if (LeadingNumber(presetRatesList->item(i)->text()) == shown) {
                CMessageBox::Warning(this, Tr("That preset already exists."), CMessageBox::eOk);
                return;
            }
        }
    }
    ConfigItem* presets = Presets();
    auto* preset = new ConfigItem("preset");
    preset->setDoubleValue(value);
    presets->addChild(preset);
    // The first preset becomes the default by itself. This is done before the reload, which writes
    // the mark into the line.
    if (presets->getChildCount() == 1)
        setDefaultPreset(0, true);
    // The stored list is now one longer than the one shown, so this call sorts the new rate into
    // its place.
    reloadPresetsList();
    okButton->setEnabled(true);
}

void CApplicationRateSetupDialog::onSetDefaultClick()
{
    const int row = presetRatesList->currentRow();
    // A list can keep a current row after its selection is cleared, so both are checked.
    if (row < 0 || !presetRatesList->item(row)->isSelected())
        return;
    setDefaultPreset(row, true);
    reloadPresetsList();
    // The reload has rebuilt the lines and lost the selection, so the new default is selected
    // again.
    presetRatesList->setCurrentRow(m_defaultPreset);
    removeButton->setEnabled(true);
}

void CApplicationRateSetupDialog::onRemoveClick()
{
    const int count = presetRatesList->count();
    const int row = presetRatesList->currentRow();
    if (count == 0 || row < 0 || !presetRatesList->item(row)->isSelected())
        return;
    // takeItem releases the line to the caller, hence the delete. Taking it before the reload also
    // keeps the shown and stored counts equal, so the remaining presets are not rebuilt.
    delete presetRatesList->takeItem(row);
    if (presetRatesList->count() == 0) {
        okButton->setEnabled(false);
        removeButton->setEnabled(false);
        setDefaultButton->setEnabled(false);
    }
    ConfigItem* presets = Presets();
    presets->removeChild(presets->getChild(row));
    // The default index has to follow the removal. Removing row 1 with default 3 makes it 2;
    // removing the default itself passes the role to the first preset, or to -1 when none is left.
    if (row == m_defaultPreset)
        setDefaultPreset(presets->getChildCount() > 0 ? 0 : -1, true);
    else if (row < m_defaultPreset)
        setDefaultPreset(m_defaultPreset - 1, true);
    presetRatesList->clearSelection();
    reloadPresetsList();
    onPresetRateSelect(nullptr);
    // Removing a preset makes room again, and the reload does not enable this button while presets
    // remain.
    addButton->setEnabled(presetRatesList->count() < kMaxPresets);
}

// Writes a field only if it moved since loading, so a setting that was absent and shown with its
// fallback stays absent. Presets and their default are already stored by now.
void CApplicationRateSetupDialog::onOkClick()
{
    if (m_material) {
        const int type = m_materialType;
        if (Moved(minRateEdit, m_loaded[eLoadedMinRate]))
            m_material->setDouble("rates.min_rate", minRateEdit->GetValue());
        if (Moved(maxRateEdit, m_loaded[eLoadedMaxRate]))
            m_material->setDouble("rates.max_rate", maxRateEdit->GetValue());
        if (Moved(incDecEdit, m_loaded[eLoadedIncDec]))
            m_material->setDouble("rates.rate_inc_dec", incDecEdit->GetValue());
        const bool seedsMoved = Moved(seedsPerRevOrRPMEdit, m_loaded[eLoadedSeeds]);
        if (type == 0 && seedsMoved)
            m_material->setInt("seeds_per_revolution", seedsPerRevOrRPMEdit->GetInt());
        // Converting back is not exact: 100 per kilogram is shown as 45 per pound, which would
        // return as 99. The check for movement keeps an untouched setting from drifting each time
        // the dialog is confirmed.
        if (type == 2 && seedsMoved) {
            double seeds = seedsPerRevOrRPMEdit->GetInt();
            if (!m_metric)
                seeds *= 1.0 / kKilogramsPerPound;
            m_material->setInt("seeds_per_kilogram", static_cast<int>(std::lround(seeds)));
        }
        if (type == 2 || type == 3) {
            if (Moved(densityEdit, m_loaded[eLoadedDensity]))
                m_material->setDouble("density", densityEdit->GetValue());
            if (Moved(spreaderConstantEdit, m_loaded[eLoadedSpreader])) {
                double spreader = spreaderConstantEdit->GetValue();
                // Back to pulses per litre, the unit setMaterial expects when it loads the
                // constant.
                if (!m_metric)
                    spreader = kUnitPulsesPerCubicFoot.Convert(kUnitPulsesPerLitre, spreader);
                m_material->setDouble("spreader_constant", spreader);
            }
        }
        const bool lowMoved = Moved(minRPMOrFlowLimitEdit, m_loaded[eLoadedLow]);
        const bool highMoved = Moved(maxRPMOrFlowLimitEdit, m_loaded[eLoadedHigh]);
        // Type 4 takes neither branch, as its limit rows are hidden and were never loaded.
        if (type == 1) {
            if (lowMoved)
                m_material->setDouble("low_flow_limit", minRPMOrFlowLimitEdit->GetValue());
            if (highMoved)
                m_material->setDouble("high_flow_limit", maxRPMOrFlowLimitEdit->GetValue());
        } else if (type != 4) {
            if (lowMoved)
                m_material->setInt("min_rpm", minRPMOrFlowLimitEdit->GetInt());
            if (highMoved)
                m_material->setInt("max_rpm", maxRPMOrFlowLimitEdit->GetInt());
        }
    }
    accept();
}
