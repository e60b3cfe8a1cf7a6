#include "plugins/GDControl/GDSetupForms.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GDFormLayout.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using GDFormLayout::Placed;
using GDFormLayout::RaiseSecondsToCount;
using GDFormLayout::RowLabel;

namespace {

constexpr double kDefaultAntennaHeight = 2.5;
constexpr double kRaiseStepSeconds = 0.2;
constexpr int kTop = CBaseDialog::kTitleHeight;

QPushButton* BottomButton(QWidget* form, const char* name, bool right)
{
    return Placed(new QPushButton(form), name, right ? QRect(502, 422, 128, 48) : QRect(10, 422, 128, 48));
}

// Refills a combo box with the texts, keeping no selection of its own.
void Refill(QComboBox* box, const QStringList& texts)
{
    const int row = box->currentIndex();
    box->clear();
    box->addItems(texts);
    if (row >= 0 && row < box->count())
        box->setCurrentIndex(row);
}

} // namespace

// ---------------------------------------------------------------------------
// Valve setup

CGDValveSetup::CGDValveSetup(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    resize(640, 480);
    const int x = 120;
    ValveTypeLabel = RowLabel(this, "ValveTypeLabel", QRect(x, kTop + 60, 180, 40));
    ValveInterfaceType = Placed(new QComboBox(this), "ValveInterfaceType", QRect(x + 190, kTop + 60, 220, 40));
    CAN_BusLabel = RowLabel(this, "CAN_BusLabel", QRect(x, kTop + 120, 180, 40));
    CAN_Bus = Placed(new QComboBox(this), "CAN_Bus", QRect(x + 190, kTop + 120, 220, 40));
    ValveInvertedLabel = RowLabel(this, "ValveInvertedLabel", QRect(x, kTop + 180, 180, 40));
    ValveInverted = Placed(new QComboBox(this), "ValveInverted", QRect(x + 190, kTop + 180, 220, 40));
    cancelButton = BottomButton(this, "cancelButton", false);
    okButton = BottomButton(this, "okButton", true);
    languageChange();
    ValveInterfaceType->addItems({tr("Case DC"), tr("John Deere DC")});
    connect(okButton, &QPushButton::clicked, this, &CGDValveSetup::onOkClick);
    connect(cancelButton, &QPushButton::clicked, this, &CGDValveSetup::onCancelClick);
    connect(ValveInterfaceType, QOverload<int>::of(&QComboBox::activated), this,
            [this](int row) { m_interfaceType = row; });
    SetTitle(tr("Valve Setup"));
    m_config = nullptr;
}

void CGDValveSetup::languageChange()
{
    setWindowTitle(tr("Gradeon II Setup"));
    ValveTypeLabel->setText(tr("Valve Type"));
    CAN_BusLabel->setText(tr("CAN Bus"));
    ValveInvertedLabel->setText(tr("Valve Inverted"));
    cancelButton->setText(tr("Cancel"));
    okButton->setText(tr("OK"));
    Refill(CAN_Bus, {tr("P3 CAN A"), tr("P5 CAN B")});
    Refill(ValveInverted, {tr("Not Inverted"), tr("Inverted")});
}

void CGDValveSetup::SetConfig(ConfigItem* node, const CGDController* controller)
{
    m_config = node;
    const bool invertible = controller && controller->GetValveModuleType() == kInvertibleModuleType;
    if (controller) {
        ValveInterfaceType->clear();
        ValveInterfaceType->addItems(controller->GetInterfaceTypeNames());
    }
    ValveInvertedLabel->setVisible(invertible);
    ValveInverted->setVisible(invertible);
    if (!node)
        return;
    CAN_Bus->setCurrentIndex(node->getInt("CanBus", 0));
    m_interfaceType = node->getInt("InterfaceType", 0);
    // A row past the list's end shows the first item; OK keeps the stored
    // value unless the operator picks another.
    const bool listed = m_interfaceType >= 0 && m_interfaceType < ValveInterfaceType->count();
    ValveInterfaceType->setCurrentIndex(listed ? m_interfaceType : 0);
    if (!listed)
        CProgramLog::Log(eLogWarning,
                         "Valve setup: stored interface type %d is not offered by the valve module; kept unless "
                         "another is chosen",
                         m_interfaceType);
    ValveInverted->setCurrentIndex(node->getInt("ValveInverted", 0));
}

void CGDValveSetup::onOkClick()
{
    if (!m_config) {
        PELVAN_ASSERT(m_config);
        accept();
        return;
    }
    m_config->setInt("CanBus", CAN_Bus->currentIndex());
    m_config->setInt("InterfaceType", m_interfaceType);
    m_config->setInt("ValveInverted", ValveInverted->currentIndex());
    GDFormLayout::SavePluginSettings();
    accept();
}

void CGDValveSetup::onCancelClick()
{
    reject();
}

// ---------------------------------------------------------------------------
// Relative heights

RelativeHeightSetup::RelativeHeightSetup(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    resize(640, 480);
    relativeHeightsEnabled = Placed(new QPushButton(this), "relativeHeightsEnabled", QRect(250, kTop + 20, 140, 48));
    relativeHeightsEnabled->setCheckable(true);
    struct Row {
        QLabel** label;
        const char* labelName;
        CNumberEdit** field;
        const char* fieldName;
    };
    const Row rows[] = {{&textLabel1, "textLabel1", &relativeX, "relativeX"},
                        {&textLabel1_2, "textLabel1_2", &relativeY, "relativeY"},
                        {&textLabel1_3, "textLabel1_3", &relativeZ, "relativeZ"}};
    int y = kTop + 90;
    for (const Row& row : rows) {
        *row.label = RowLabel(this, row.labelName, QRect(80, y, 200, 40));
        *row.field = Placed(new CNumberEdit(this, row.fieldName), row.fieldName, QRect(290, y, 200, 40), false);
        y += 60;
    }
    textLabel1_3_2 = RowLabel(this, "textLabel1_3_2", QRect(80, y, 200, 40));
    forceRebench = Placed(new QComboBox(this), "forceRebench", QRect(290, y, 200, 40));
    okButton = BottomButton(this, "okButton", true);
    languageChange();
    connect(okButton, &QPushButton::clicked, this, &RelativeHeightSetup::onOkClick);
    for (CNumberEdit* field : {relativeX, relativeY, relativeZ})
        connect(relativeHeightsEnabled, &QPushButton::toggled, field, [field](bool on) { field->setEnabled(on); });

    const bool enabled = g_pPreferences && g_pPreferences->m_enableRelativePositions.Get();
    SetTitle(tr("Relative Height Setup"));
    struct Field {
        CNumberEdit* field;
        const char* title;
        CPreferencesEntry<double>* preference;
    };
    const Field fields[] = {
        {relativeX, "Enter relative X", g_pPreferences ? &g_pPreferences->m_relativeOffsetX : nullptr},
        {relativeY, "Enter relative Y", g_pPreferences ? &g_pPreferences->m_relativeOffsetY : nullptr},
        {relativeZ, "Enter relative height", g_pPreferences ? &g_pPreferences->m_relativeHeight : nullptr}};
    for (const Field& f : fields) {
        f.field->SetKeypadTitle(tr(f.title));
        f.field->SetUnits(kUnitMetres);
        f.field->SetRange(-10000.0, 10000.0);
        f.field->SetValue(f.preference ? f.preference->Get() : 0.0);
        f.field->setEnabled(enabled);
    }
    forceRebench->setCurrentIndex(!g_pPreferences || g_pPreferences->m_forceReBench.Get() ? 0 : 1);
    relativeHeightsEnabled->setChecked(enabled);
}

void RelativeHeightSetup::languageChange()
{
    setWindowTitle(tr("Form1"));
    relativeHeightsEnabled->setText(tr("Enabled"));
    textLabel1->setText(tr("Relative X"));
    textLabel1_2->setText(tr("Relative Y"));
    textLabel1_3->setText(tr("Height Offset"));
    textLabel1_3_2->setText(tr("Force Re-bench"));
    okButton->setText(tr("OK"));
    Refill(forceRebench, {tr("Yes"), tr("No")});
}

void RelativeHeightSetup::onOkClick()
{
    if (g_pPreferences) {
        g_pPreferences->m_enableRelativePositions.Set(relativeHeightsEnabled->isChecked());
        g_pPreferences->m_relativeOffsetX.Set(relativeX->GetValue());
        g_pPreferences->m_relativeOffsetY.Set(relativeY->GetValue());
        g_pPreferences->m_relativeHeight.Set(relativeZ->GetValue());
        g_pPreferences->m_forceReBench.Set(forceRebench->currentIndex() == 0);
        GDFormLayout::SaveLevellingPreferences();
    } else {
        CProgramLog::Log(eLogWarning, "Relative height setup: no preferences to store in");
    }
    accept();
}

// ---------------------------------------------------------------------------
// Levelling setup

namespace {

// Combo rows of the levelling model and the stored model code and mode.
enum EModelRow { ePointAndSlopeRow = 0, eLaserPlaneRow, eGpsPlaneRow, eMultiplaneRow, eContourRow };

int ModelToRow(int model, int mode)
{
    switch (model) {
    case 1: return mode == 1 ? eGpsPlaneRow : eLaserPlaneRow;
    case 2: return eContourRow;
    case 3: return eMultiplaneRow;
    default: return ePointAndSlopeRow;
    }
}

int RowToModel(int row)
{
    switch (row) {
    case eLaserPlaneRow:
    case eGpsPlaneRow: return 1;
    case eMultiplaneRow: return 3;
    case eContourRow: return 2;
    default: return 0;
    }
}

double PreferenceOr(const CPreferencesEntry<double>* entry, double fallback)
{
    return entry ? entry->Get() : fallback;
}

} // namespace

CLineEditX* CGDSetup::MakeField(const char* title, const char* placeholder, const QRect& geometry, int kind,
                                int signage, int decimals, double lower, double upper)
{
    auto* holder = new QLineEdit(this);
    holder->setObjectName(QString::fromLatin1(placeholder));
    holder->setGeometry(geometry);
    auto* field = new CLineEditX(this, title);
    field->setGeometry(geometry);
    field->Attach(holder, kind, signage, decimals);
    field->SetRange(lower, upper);
    return field;
}

CGDSetup::CGDSetup(ConfigItem* node, CGDController* controller, QWidget* parent, const char* name)
    : CBaseDialog(parent, name, true), m_config(node), m_controller(controller)
{
    resize(640, 480);
    const int leftLabel = 5;
    const int leftField = 185;
    const int rightLabel = 320;
    const int rightField = 500;
    auto rowY = [](int row) { return kTop + 12 + row * 62; };
    auto label = [&](const char* objectName, int x, int row, bool formFont) {
        return RowLabel(this, objectName, QRect(x, rowY(row), 175, 44), formFont);
    };
    auto fieldRect = [&](int x, int row) { return QRect(x, rowY(row) + 2, 130, 40); };

    textLabel1_3 = label("textLabel1_3", leftLabel, 0, true);
    levellingModel = Placed(new QComboBox(this), "levellingModel", QRect(leftField, rowY(0) + 2, 130, 40));
    bladeStepLabel = label("bladeStepLabel", leftLabel, 1, true);
    coarseBladeStepLabel = label("coarseBladeStepLabel", leftLabel, 2, true);
    textLabel2_2 = label("textLabel2_2", leftLabel, 3, false);
    relativeHeights = Placed(new QPushButton(this), "relativeHeights", QRect(leftField - 60, rowY(4), 190, 44));
    textLabelVdopLevel = label("textLabelVdopLevel", leftLabel, 5, true);
    textLabelSlopeAdjust = label("textLabelSlopeAdjust", rightLabel, 0, true);
    textLabelAllowableCutFill = label("textLabelAllowableCutFill", rightLabel, 1, true);
    textLabelAllowableCutFill->setWordWrap(true);
    chevronSpacingLabel = label("chevronSpacingLabel", rightLabel, 2, true);
    chevronSpacingLabel_2 = label("chevronSpacingLabel_2", rightLabel, 3, false);
    remoteLogAutoOn = Placed(new QComboBox(this), "remoteLogAutoOn", QRect(rightField, rowY(3) + 2, 130, 40), false);
    valveSetup = Placed(new QPushButton(this), "valveSetup", QRect(rightField - 60, rowY(4), 190, 44), false);
    autoRaiseTimeLabel = label("autoRaiseTimeLabel", rightLabel, 5, true);
    cancelButton = BottomButton(this, "cancelButton", false);
    okButton = BottomButton(this, "okButton", true);

    bladeStepSize = MakeField("Enter step size", "bladeStepSize", fieldRect(leftField, 1), eDistance, 0, 3, 0.0, 0.1);
    coarseBladeStep =
        MakeField("Enter coarse step size", "coarseBladeStep", fieldRect(leftField, 2), eDistance, 0, 3, 0.0, 10.0);
    antennaHeight = MakeField("Enter antenna to blade cutting edge offset", "antennaHeight", fieldRect(leftField, 3),
                              eDistance, 0, 3, 0.0, 10.0);
    vdopLevel = MakeField("Enter VDOP warning level", "vdopLevel", fieldRect(leftField, 5), eDecimal, 0, 1, 0.0, 1000.0);
    sLopeAdjust = MakeField("Enter slope adjust value in percent", "sLopeAdjust", fieldRect(rightField, 0), ePercent, 1,
                            2, -100.0, 100.0);
    allowableCutFillRange = MakeField("Enter allowable cut/fill range", "allowableCutFillRange",
                                      fieldRect(rightField, 1), eDistance, 0, 2, 0.0, 1.0);
    chevronSpacing =
        MakeField("Enter chevron spacing", "chevronSpacing", fieldRect(rightField, 2), eDistance, 0, 3, 0.0, 1.0);
    autoRaiseTime = MakeField("Enter raise on disengage time", "autoRaiseTime", fieldRect(rightField, 5), eSeconds, 0,
                              1, 0.0, 10.0);

    languageChange();
    connect(cancelButton, &QPushButton::clicked, this, &CGDSetup::onCancelClick);
    connect(okButton, &QPushButton::clicked, this, &CGDSetup::onOkClick);
    connect(levellingModel, QOverload<int>::of(&QComboBox::activated), this, &CGDSetup::levellingModel_activated);
    connect(relativeHeights, &QPushButton::clicked, this, &CGDSetup::onRelativeHeightClick);
    connect(valveSetup, &QPushButton::clicked, this, &CGDSetup::onValveSetupClick);

    SetTitle(tr("Gradeon II Setup"));
    CPreferences* p = g_pPreferences;
    bladeStepSize->SetDouble(PreferenceOr(p ? &p->m_bladeStepSize : nullptr, 0.005), 3);
    coarseBladeStep->SetDouble(PreferenceOr(p ? &p->m_coarseBladeStepSize : nullptr, 0.1), 3);
    vdopLevel->SetDouble(PreferenceOr(p ? &p->m_vdopWarningLevel : nullptr, 3.0), 1);
    sLopeAdjust->SetDouble(PreferenceOr(p ? &p->m_slopeAdjust : nullptr, 0.0), 2);
    allowableCutFillRange->SetDouble(PreferenceOr(p ? &p->m_allowableCutFillRange : nullptr, 2.0 / 3.28083333333), 2);
    chevronSpacing->SetDouble(PreferenceOr(p ? &p->m_chevronSpacing : nullptr, 0.1), 3);
    antennaHeight->SetDouble(m_config ? m_config->getDouble("AntennaHeightOffset", kDefaultAntennaHeight)
                                      : kDefaultAntennaHeight,
                             3);
    const int raiseCount = m_config ? m_config->getInt("AutoRaiseTimeCount", 0) : 0;
    autoRaiseTime->SetDouble(raiseCount * kRaiseStepSeconds, 3);
    const int row = ModelToRow(p ? p->m_model.Get() : 1, p ? p->m_mode.Get() : 0);
    levellingModel->setCurrentIndex(row);
    levellingModel_activated(row);
    remoteLogAutoOn->setCurrentIndex(p ? p->m_remoteInputAuto.Get() : 1);
    m_settingsChanged = false;
}

void CGDSetup::languageChange()
{
    setWindowTitle(tr("Gradeon II Setup"));
    textLabel1_3->setText(tr("Leveling Model"));
    bladeStepLabel->setText(tr("Blade Step"));
    coarseBladeStepLabel->setText(tr("Coarse Blade Step"));
    textLabel2_2->setText(tr("Antenna Height"));
    relativeHeights->setText(tr("Relative Heights"));
    textLabelVdopLevel->setText(tr("VDOP Level"));
    textLabelSlopeAdjust->setText(tr("Slope Adjust"));
    textLabelAllowableCutFill->setText(tr("Allowable Cut/Fill Range"));
    chevronSpacingLabel->setText(tr("On-grade Limit"));
    chevronSpacingLabel_2->setText(tr("Remote Input Auto"));
    valveSetup->setText(tr("Valve Setup"));
    autoRaiseTimeLabel->setText(tr("Disengage Raise"));
    cancelButton->setText(tr("Cancel"));
    okButton->setText(tr("OK"));
    Refill(levellingModel, {tr("Point and Slope"), tr("Flat Plane (Laser)"), tr("Flat Plane (GPS)"),
                            tr("Multiplane Design"), tr("Contour")});
    Refill(remoteLogAutoOn, {tr("Disabled"), tr("Auto On High"), tr("Auto On Low")});
}

void CGDSetup::levellingModel_activated(int index)
{
    const bool slope = index == ePointAndSlopeRow;
    textLabelSlopeAdjust->setVisible(slope);
    sLopeAdjust->setVisible(slope);
    for (QWidget* w : std::initializer_list<QWidget*>{chevronSpacingLabel, chevronSpacing,
                                                       textLabelAllowableCutFill, allowableCutFillRange})
        w->setVisible(true);
}

void CGDSetup::onOkClick()
{
    CPreferences* p = g_pPreferences;
    if (p) {
        const int row = levellingModel->currentIndex();
        const int model = RowToModel(row);
        if (row == eLaserPlaneRow || row == eGpsPlaneRow)
            p->m_mode.Set(row == eGpsPlaneRow ? 1 : 0);
        if (model != p->m_model.Get()) {
            p->m_model.Set(model);
            m_settingsChanged = true;
        }
    }
    if (m_config) {
        const double antenna = antennaHeight->GetDouble();
        if (m_config->getDouble("AntennaHeightOffset", 0.0) != antenna) {
            m_config->setDouble("AntennaHeightOffset", antenna);
            m_settingsChanged = true;
        }
    }
    if (p) {
        p->m_bladeStepSize.Set(bladeStepSize->GetDouble());
        p->m_coarseBladeStepSize.Set(coarseBladeStep->GetDouble());
        p->m_chevronSpacing.Set(chevronSpacing->GetDouble());
        p->m_vdopWarningLevel.Set(vdopLevel->GetDouble());
        p->m_slopeAdjust.Set(sLopeAdjust->GetDouble());
        p->m_allowableCutFillRange.Set(allowableCutFillRange->GetDouble());
        p->m_remoteInputAuto.Set(remoteLogAutoOn->currentIndex());
    } else {
        CProgramLog::Log(eLogWarning, "Levelling setup: no preferences to store in");
    }
    if (m_config)
        m_config->setInt("AutoRaiseTimeCount", RaiseSecondsToCount(autoRaiseTime->GetDouble()));
    if (m_config)
        GDFormLayout::SavePluginSettings();
    if (p)
        GDFormLayout::SaveLevellingPreferences();
    Publish(MakeThreadedMessage<SThreadedMessage>(kSettingChangeMessage, kChevronChanged));
    accept();
}

void CGDSetup::onCancelClick()
{
    reject();
}

void CGDSetup::onValveSetupClick()
{
    CGDValveSetup form;
    form.SetConfig(m_config, m_controller);
    // A later cancel does not undo what an earlier accepted run stored.
    if (form.exec() == QDialog::Accepted)
        m_settingsChanged = true;
}

void CGDSetup::onRelativeHeightClick()
{
    RelativeHeightSetup form;
    form.exec();
}

// ---------------------------------------------------------------------------
// Tandem and dual blades

CGDTandemDualSetup::CGDTandemDualSetup(ConfigItem* node, QWidget* parent, const char* name)
    : CBaseDialog(parent, name, true), m_config(node)
{
    resize(640, 480);
    typeLabel = RowLabel(this, "typeLabel", QRect(100, kTop + 60, 200, 40));
    modeSelect = Placed(new QComboBox(this), "modeSelect", QRect(310, kTop + 60, 200, 40));
    antennaHeightLabel = RowLabel(this, "antennaHeightLabel", QRect(100, kTop + 120, 200, 40));
    antennaHeight = Placed(new CNumberEdit(this, "antennaHeight"), "antennaHeight", QRect(310, kTop + 120, 200, 40), false);
    antennaHeightLabel_2 = RowLabel(this, "antennaHeightLabel_2", QRect(100, kTop + 180, 200, 40));
    autoRaiseTime = Placed(new CNumberEdit(this, "autoRaiseTime"), "autoRaiseTime", QRect(310, kTop + 180, 200, 40), false);
    cancelButton = BottomButton(this, "cancelButton", false);
    okButton = BottomButton(this, "okButton", true);
    languageChange();
    connect(okButton, &QPushButton::clicked, this, &CGDTandemDualSetup::onOkClick);
    connect(cancelButton, &QPushButton::clicked, this, &CGDTandemDualSetup::onCancelClick);

    SetTitle(tr("Tandem/Dual Setup"));
    modeSelect->setCurrentIndex(m_config && m_config->getInt("type", 1) != 1 ? 1 : 0);
    antennaHeight->SetKeypadTitle(tr("Enter antenna to blade cutting edge offset"));
    antennaHeight->SetUnits(kUnitMetres);
    antennaHeight->SetAllowNegative(0);
    antennaHeight->SetDecimals(3);
    antennaHeight->SetRange(0.0, 10.0);
    autoRaiseTime->SetKeypadTitle(tr("Enter raise on disengage time"));
    autoRaiseTime->SetUnits(kUnitSeconds);
    autoRaiseTime->SetAllowNegative(0);
    autoRaiseTime->SetDecimals(1);
    autoRaiseTime->SetRange(0.0, 10.0);
    autoRaiseTime->SetValue((m_config ? m_config->getInt("AutoRaiseTimeCount", 0) : 0) * kRaiseStepSeconds);
    antennaHeight->SetValue(m_config ? m_config->getDouble("AntennaHeightOffset", kDefaultAntennaHeight)
                                     : kDefaultAntennaHeight);
}

void CGDTandemDualSetup::languageChange()
{
    setWindowTitle(tr("Gradeon II Setup"));
    typeLabel->setText(tr("Type"));
    antennaHeightLabel->setText(tr("Antenna Height"));
    antennaHeightLabel_2->setText(tr("Disengage Raise"));
    cancelButton->setText(tr("Cancel"));
    okButton->setText(tr("OK"));
    Refill(modeSelect, {tr("Tandem (Back)"), tr("Dual (Right)")});
}

void CGDTandemDualSetup::onOkClick()
{
    if (m_config) {
        m_config->setInt("type", modeSelect->currentIndex() == 0 ? 1 : 2);
        m_config->setDouble("AntennaHeightOffset", antennaHeight->GetValue());
        m_config->setInt("AutoRaiseTimeCount", RaiseSecondsToCount(autoRaiseTime->GetValue()));
        GDFormLayout::SavePluginSettings();
    } else {
        CProgramLog::Log(eLogWarning, "Tandem/dual setup: no configuration to store in");
    }
    accept();
}

void CGDTandemDualSetup::onCancelClick()
{
    reject();
}
