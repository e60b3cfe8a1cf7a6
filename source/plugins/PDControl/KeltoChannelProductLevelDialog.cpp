/*
 * Shows and edits how much product one channel's container holds, together with its capacity,
 * reset level and partial refill amount. SetChannel must succeed before the form has anything to
 * store: it picks the units from the material type, loads the container settings from the
 * configuration and takes the level and accumulated amount from the product-control manager. Every
 * change then passes through ValidateValues and UpdateRanges, which keep the other three values
 * within the capacity. The buttons alter only what is displayed; onOkClick is what writes to the
 * configuration and the manager. An open field decides which half of the form is enabled.
 */
#include "plugins/PDControl/KeltoChannelProductLevelDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoFormWidgets.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/MasterSwitchDialog.h"
#include "plugins/PluginManager/PluginServices.h"

#include "core/Field/Field.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

using keltoforms::Make;
using keltoforms::MakeEdit;

// Upper bound of all four edits, counted in the display unit, until UpdateRanges narrows three of
// them to the capacity.
constexpr double kMostCapacity = 99999.0;
constexpr int kMasterSwitchPollMs = 200;

// Names the translation context explicitly, because a free function has no class context of its
// own.
QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoChannelProductLevelDialog", text);
}

} // namespace

// Builds the widgets first, since languageChange and init both use them. Until SetChannel runs,
// the form shows placeholder texts and belongs to no channel.
KeltoChannelProductLevelDialog::KeltoChannelProductLevelDialog(QWidget* parent, const char* name, bool modal,
                                                               Qt::WindowFlags flags)
    : CBaseDialog(parent, name ? name : "KeltoChannelProductLevelDialog", modal, flags)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight + 8;
    descriptionLabel = Make<QLabel>(this, "descriptionLabel", 10, top, 620, 36);
    descriptionLabel->setFont(kFontHelvetica18);
    // The title carries a material name the operator typed.
    descriptionLabel->setTextFormat(Qt::PlainText);
    accumulatedLevelTextLabel = Make<QLabel>(this, "accumulatedLevelTextLabel", 10, top + 50, 220, 40);
    accumulatedLevelValueLabel = Make<QLabel>(this, "accumulatedLevelValueLabel", 230, top + 50, 150, 40);
    // The unit one blank after the right-aligned amount: "0.00 kg".
    accumulatedLevelUnitsLabel = Make<QLabel>(this, "accumulatedLevelUnitsLabel", 385, top + 50, 85, 40);
    accumulatedLevelUnitsLabel->setTextFormat(Qt::PlainText);
    zeroAccumulatorButton = Make<QPushButton>(this, "zeroAccumulatorButton", 480, top + 46, 150, 48);
    currentLevelLabel = Make<QLabel>(this, "currentLevelLabel", 10, top + 110, 220, 40);
    currentLevelEdit = MakeEdit(this, "currentLevelEdit", 230, top + 110, 200, 40);
    refillButton = Make<QPushButton>(this, "refillButton", 10, top + 166, 200, 50);
    resetButton = Make<QPushButton>(this, "resetButton", 220, top + 166, 200, 50);
    topupButton = Make<QPushButton>(this, "topupButton", 430, top + 166, 200, 50);
    capacityLabel = Make<QLabel>(this, "capacityLabel", 10, top + 236, 220, 40);
    capacityEdit = MakeEdit(this, "capacityEdit", 230, top + 236, 200, 40);
    resetLevelLabel = Make<QLabel>(this, "resetLevelLabel", 10, top + 286, 220, 40);
    resetLevelEdit = MakeEdit(this, "resetLevelEdit", 230, top + 286, 200, 40);
    topupLabel = Make<QLabel>(this, "topupLabel", 10, top + 336, 220, 40);
    topupEdit = MakeEdit(this, "topupEdit", 230, top + 336, 200, 40);
    okButton = Make<QPushButton>(this, "okButton", 510, 420, 120, 50);
    languageChange();

    connect(okButton, &QPushButton::clicked, this, &KeltoChannelProductLevelDialog::onOkClick);
    connect(refillButton, &QPushButton::clicked, this, &KeltoChannelProductLevelDialog::onRefillClick);
    connect(resetButton, &QPushButton::clicked, this, &KeltoChannelProductLevelDialog::onResetClick);
    connect(topupButton, &QPushButton::clicked, this, &KeltoChannelProductLevelDialog::onTopupClick);
    connect(zeroAccumulatorButton, &QPushButton::clicked, this,
            &KeltoChannelProductLevelDialog::onZeroAccumulatorClick);
    for (CNumberEdit* edit : {currentLevelEdit, capacityEdit, resetLevelEdit, topupEdit})
        connect(edit, &CNumberEdit::valueChanged, this, &KeltoChannelProductLevelDialog::onValueChanged);
    init();
}

KeltoChannelProductLevelDialog::~KeltoChannelProductLevelDialog() = default;

// The manager pointer stays null when no product controller is found or it is of another class, so
// every later use checks it. Revolutions per minute merely fills both units until SetChannel
// chooses by material.
void KeltoChannelProductLevelDialog::init()
{
    m_pKelto = dynamic_cast<CKelto*>(PluginServices::FindProductController(CPDController::kProductControlType));
    SetTitle("Channel Product Level");
    accumulatedLevelValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_displayUnit = kUnitRevolutionsPerMinute;
    m_masterUnit = kUnitRevolutionsPerMinute;
    m_pMasterSwitchDialog = nullptr;
    connect(&m_masterSwitchTimer, &QTimer::timeout, this, &KeltoChannelProductLevelDialog::onTimeoutCheckMasterSwitch);
}

void KeltoChannelProductLevelDialog::languageChange()
{
    setWindowTitle(Tr("Form1"));
    descriptionLabel->setText(Tr("Channel Description"));
    accumulatedLevelTextLabel->setText(Tr("Accumulated Level"));
    accumulatedLevelValueLabel->setText(QStringLiteral("0.00"));
    // Until a channel names its product: the mass unit of the chosen system.
    accumulatedLevelUnitsLabel->setText(m_unitsText.isEmpty()
                                            ? (PreferenceAccess::UnitsSystem() != 0 ? Tr("lbs") : Tr("kg"))
                                            : m_unitsText);
    zeroAccumulatorButton->setText(Tr("Zero Accum."));
    currentLevelLabel->setText(Tr("Current Level"));
    refillButton->setText(Tr("Refill"));
    resetButton->setText(Tr("Reset"));
    topupButton->setText(Tr("Topup"));
    capacityLabel->setText(Tr("Capacity"));
    resetLevelLabel->setText(Tr("Reset Level"));
    topupLabel->setText(Tr("Partial Refill"));
    okButton->setText(Tr("OK"));
}

// No field object at all counts as no open field.
bool KeltoChannelProductLevelDialog::IsFieldOpen()
{
    CField* field = GuiServices::Field();
    return field && field->IsOpen();
}

// Returns 1 when the form is ready and 2 when it must not be shown for this channel. All refusals
// come before the first member describing the channel is assigned, so a refused call leaves the
// previous channel in place.
int KeltoChannelProductLevelDialog::SetChannel(int channel, ConfigItem* channelNode)
{
    const bool fieldOpen = IsFieldOpen();
    // Only with a field open does the master switch have to be off before the levels can be
    // edited.
    if (m_pKelto && fieldOpen && m_pKelto->IsMasterSwitchOn()) {
        // Started before Exec, which blocks here, so that the polling slot runs while the prompt
        // is up and can close it.
        m_masterSwitchTimer.start(kMasterSwitchPollMs);
        m_pMasterSwitchDialog = new CMasterSwitchDialog(nullptr, CMessageBox::eRetry, CMessageBox::eCancel, m_pKelto);
        const int answer = m_pMasterSwitchDialog->Exec();
        delete m_pMasterSwitchDialog;
        m_pMasterSwitchDialog = nullptr;
        m_masterSwitchTimer.stop();
        // The switch is read again because an answer of Retry does not prove it is off; a Cancel
        // refuses even if it has gone off meanwhile.
        if (m_pKelto->IsMasterSwitchOn() || answer == CMessageBox::eCancel)
            return 2;
    }
    if (!channelNode || channel < 0 || channel >= CKeltoConfig::kMaxChannels) {
        CProgramLog::Log(eLogWarning, "Product level: channel %d has no settings", channel + 1);
        return 2;
    }
    if (fieldOpen && !m_pKelto) {
        // The level and the amount live only in the manager.
        CProgramLog::Log(eLogWarning, "Product level: no product-control manager while a field is open");
        return 2;
    }

    CKeltoConfig config;
    m_channelNode = channelNode;
    m_channel = channel;
    m_materialType = config.GetChannelMaterialType(channel);
    descriptionLabel->setText(config.GetChannelTitle(channel));
    const SProductLevelSettings settings = config.GetProductLevelSettings(channel);
    m_unitsText.clear();

    // The accumulator arrives in seeds, litres or kilograms depending on the material, unlike the
    // product level, which the manager keeps in m_masterUnit. With no field open a missing manager
    // is accepted and both read 0.
    double amount = m_pKelto ? m_pKelto->GetChannelAccumulator(channel) : 0.0;
    const bool imperial = PreferenceAccess::UnitsSystem() != 0;
    // Sets the edits' unit, the manager's level unit and the accumulator caption together. The
    // display unit stays metric in both systems; only the accumulated amount is converted here for
    // imperial. For seed, 250000 seeds become 250 kS.
    switch (m_materialType) {
    case CMaterial::eSeed:
        m_displayUnit = kUnitThousandSeeds;
        m_masterUnit = kUnitSeeds;
        m_unitsText = Tr("kS");
        amount = kUnitSeeds.Convert(kUnitThousandSeeds, amount);
        break;
    case CMaterial::eLiquid:
        m_displayUnit = kUnitLitres;
        m_masterUnit = kUnitMillilitres;
        m_unitsText = imperial ? Tr("gal") : Tr("L");
        if (imperial)
            amount = kUnitLitres.Convert(kUnitGallons, amount);
        break;
    case CMaterial::eGranularSeed:
    case CMaterial::eGranularFertilizer:
    case CMaterial::eAnhydrous:
        m_displayUnit = kUnitKilograms;
        m_masterUnit = kUnitGrams;
        m_unitsText = imperial ? Tr("lbs") : Tr("kg");
        if (imperial)
            amount = kUnitKilograms.Convert(kUnitPounds, amount);
        break;
    // Other materials have no unit caption, and equal units leave the level unconverted.
    default:
        m_displayUnit = kUnitRevolutionsPerMinute;
        m_masterUnit = kUnitRevolutionsPerMinute;
        break;
    }

    struct SField
    {
        CNumberEdit* edit;
        const char* title;
    };
    // Opens every range fully before values are loaded, so that limits UpdateRanges set for an
    // earlier channel do not bind the new ones.
    for (const SField& f : {SField{currentLevelEdit, "Enter Current Product Level"},
                            SField{capacityEdit, "Enter Maximum Container Capacity"},
                            SField{resetLevelEdit, "Enter Reset Product Level"}, SField{topupEdit, "Enter Topup Amount"}}) {
        f.edit->SetKeypadTitle(Tr(f.title));
        f.edit->SetAllowNegative(0);
        f.edit->SetRange(0.0, kMostCapacity);
        f.edit->SetUnits(m_displayUnit);
    }

    // For a liquid, 12500 from the manager is shown as 12.5 litres.
    const double level = m_pKelto ? m_masterUnit.Convert(m_displayUnit, m_pKelto->GetChannelProductLevel(channel)) : 0.0;
    currentLevelEdit->SetValue(level);
    accumulatedLevelValueLabel->setText(QString::number(amount, 'f', 2));
    accumulatedLevelUnitsLabel->setText(m_unitsText);
    capacityEdit->SetValue(settings.capacity);
    resetLevelEdit->SetValue(settings.resetLevel);
    topupEdit->SetValue(settings.topupAmount);

    // Taken before the check below: a level the operator has brought down
    // to the capacity there counts as changed.
    m_openedLevel = currentLevelEdit->GetValue();
    m_zeroPressed = false;
    // Must precede UpdateRanges: a level of 800 over a capacity of 500 would otherwise give the
    // two edits ranges that exclude their own values.
    ValidateValues();
    UpdateRanges();

    // The container is set up while no field is open; the level is kept
    // while one is.
    for (QWidget* w : std::initializer_list<QWidget*>{capacityLabel, resetLevelLabel, topupLabel})
        w->setEnabled(!fieldOpen);
    for (CNumberEdit* edit : {capacityEdit, resetLevelEdit, topupEdit})
        edit->setEnabled(!fieldOpen);
    for (QWidget* w : std::initializer_list<QWidget*>{zeroAccumulatorButton, refillButton, resetButton, topupButton,
                                                      accumulatedLevelTextLabel, accumulatedLevelValueLabel,
                                                      accumulatedLevelUnitsLabel, currentLevelLabel})
        w->setEnabled(fieldOpen);
    // onOkClick later takes this enabled state as its sign that the level may be sent to the
    // manager.
    currentLevelEdit->setEnabled(fieldOpen);
    return 1;
}

// Closes the prompt as soon as the switch goes off, so the operator need not answer it. The
// pointer is null outside Exec, which makes a stray tick harmless.
void KeltoChannelProductLevelDialog::onTimeoutCheckMasterSwitch()
{
    if (m_pKelto && m_pMasterSwitchDialog && !m_pKelto->IsMasterSwitchOn())
        m_pMasterSwitchDialog->Close();
}

// Ties the edits to each other: with capacity 500 and level 320, the capacity may go from 320 up
// to kMostCapacity and the other three from 0 to 500. Call it after any change to the level or
// capacity, or the limits go stale.
void KeltoChannelProductLevelDialog::UpdateRanges()
{
    const double capacity = capacityEdit->GetValue();
    capacityEdit->SetRange(currentLevelEdit->GetValue(), kMostCapacity);
    for (CNumberEdit* edit : {currentLevelEdit, resetLevelEdit, topupEdit})
        edit->SetRange(0.0, capacity);
}

// Restores the rule that no value exceeds the capacity. With level 800 and capacity 500, Yes
// lowers the level to 500 and any other answer raises the capacity to 800. The reset level and
// partial refill are then cut without asking.
void KeltoChannelProductLevelDialog::ValidateValues()
{
    const double capacity = capacityEdit->GetValue();
    const double level = currentLevelEdit->GetValue();
    if (level > capacity) {
        // The ranges are widened first, so that either value can be set.
        capacityEdit->SetRange(0.0, kMostCapacity);
        currentLevelEdit->SetRange(0.0, kMostCapacity);
        const int answer = CMessageBox::Question(
            this, Tr("Current Level is greater than Capacity.") + "\n\n" + Tr("Do you want to reset Current Level to Capacity?"),
            CMessageBox::eYes, CMessageBox::eNo);
        if (answer == CMessageBox::eYes)
            currentLevelEdit->SetValue(capacity);
        else
            capacityEdit->SetValue(level);
    }
    // Read again, since the answer may have raised the capacity: a reset level of 600 survives a
    // new capacity of 800 but is cut to 500 if the level gave way.
    const double limit = capacityEdit->GetValue();
    resetLevelEdit->SetRange(0.0, kMostCapacity);
    topupEdit->SetRange(0.0, kMostCapacity);
    if (resetLevelEdit->GetValue() > limit)
        resetLevelEdit->SetValue(limit);
    if (topupEdit->GetValue() > limit)
        topupEdit->SetValue(limit);
}

// Shared by all four edits, so it checks everything rather than the one that changed.
void KeltoChannelProductLevelDialog::onValueChanged()
{
    ValidateValues();
    UpdateRanges();
}

// Fills the displayed level to capacity. The manager learns of it only on OK, as with the other
// two level buttons.
void KeltoChannelProductLevelDialog::onRefillClick()
{
    currentLevelEdit->SetValue(capacityEdit->GetValue());
    UpdateRanges();
}

void KeltoChannelProductLevelDialog::onResetClick()
{
    currentLevelEdit->SetValue(resetLevelEdit->GetValue());
    UpdateRanges();
}

// Adds the partial refill but stops at the capacity: with capacity 500 and a refill of 100, level
// 300 becomes 400 and level 450 becomes 500.
void KeltoChannelProductLevelDialog::onTopupClick()
{
    const double capacity = capacityEdit->GetValue();
    currentLevelEdit->SetValue(qMin(currentLevelEdit->GetValue() + topupEdit->GetValue(), capacity));
    UpdateRanges();
}

// Zeroes the display and remembers the press; the manager's accumulator is untouched until OK, so
// leaving the form another way keeps the amount.
void KeltoChannelProductLevelDialog::onZeroAccumulatorClick()
{
    accumulatedLevelValueLabel->setText(QStringLiteral("0.00"));
    accumulatedLevelUnitsLabel->setText(m_unitsText);
    m_zeroPressed = true;
}

// The container settings are stored whenever a channel is set, even if nothing was edited. Without
// a channel the form just closes.
void KeltoChannelProductLevelDialog::onOkClick()
{
    if (m_channelNode && m_channel >= 0) {
        SProductLevelSettings settings;
        settings.capacity = capacityEdit->GetValue();
        settings.resetLevel = resetLevelEdit->GetValue();
        settings.topupAmount = topupEdit->GetValue();
        CKeltoConfig().SetProductLevelSettings(m_channel, settings);
        // Only what the operator changed goes to the master: a small amount
        // that merely reads as 0.00 is not zeroed, and an untouched level is
        // not sent back over a newer one the master counted meanwhile.
        if (m_pKelto && accumulatedLevelValueLabel->isEnabled() && m_zeroPressed)
            m_pKelto->ResetChannelAccumulator(m_channel);
        // The comparison is exact, which works because m_openedLevel was read back from this same
        // edit: an untouched level compares equal even if the edit rounded it. The value returns
        // to the manager's unit, so 12.5 litres goes out as 12500 millilitres.
        if (m_pKelto && currentLevelEdit->isEnabled() && currentLevelEdit->GetValue() != m_openedLevel)
            m_pKelto->SetChannelProductLevel(m_channel,
                                             m_displayUnit.Convert(m_masterUnit, currentLevelEdit->GetValue()));
    }
    accept();
}
