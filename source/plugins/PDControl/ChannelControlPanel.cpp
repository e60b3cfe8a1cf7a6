/*
 * Draws one product channel's run-screen panel and turns its buttons into commands for the CKelto
 * manager. SetChannel loads the material, presets, limits and run state from the configuration,
 * and those set the target rate and decide which buttons appear. Values are held and sent in base
 * units and converted when text is made, so a change of units touches the display alone. Status
 * words must be stored before SetAppliedRate, which picks either a state word or the rate from
 * them. Showing the panel subscribes to flush and manual-output reports and hiding it ends them,
 * with m_pShownManager marking the time between.
 */
#include "plugins/PDControl/ChannelControlPanel.h"

#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/KeltoChannelProductLevelDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoSubscriptions.h"
#include "plugins/PDControl/ProductKinds.h"

#include "core/GUI/LabelTable.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/SelectDialogs.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <cmath>

namespace {

// The rows of the info table.
enum { eRowAppRate = 0, eRowFlow = 1, eRowTotal = 2, eRowLevel = 3 };
// The units array: base then display unit of each quantity.
enum { eRateBase = 0, eRateShown = 1, eFlowBase = 2, eFlowShown = 3, eLevelBase = 4, eLevelShown = 5,
       eTotalBase = 6, eTotalShown = 7 };

// Left edges of the bottom buttons are 5, 63, 121 and 179; at 54 wide they leave gaps of 4, and
// the last one ends at 233, level with the table and the increase button.
constexpr int kSlotX0 = 5;
constexpr int kSlotPitch = 58;
constexpr int kBlinkCycleMs = 2000;
constexpr int kBlinkWordMs = 1000;
// Levels at or above this count as not set, so the test is a comparison and not an exact match.
constexpr double kUnsetValue = 1e308;

// One 2-bit condition of a state word: 1 means active.
bool Active(int word, int bit)
{
    // For bit 24, word 0x01000000 yields 1 and is active, while 0x02000000 yields 2 and is not:
    // the two bits are one value, so testing a single bit would give other answers.
    return ((word >> bit) & 3) == 1;
}

// Rates and flows: at most three significant digits, at most two decimals.
const CDecimalFormat kRateFormat(0, 2, 3);

QString FormatRate(double value)
{
    return kRateFormat.Format(value);
}

// A value in the display unit, in the format, with the unit's name after it.
QString WithUnit(const CNumberFormat& format, double value, const CUnit& unit)
{
    return CUnitSuffixFormat(&format, unit).Format(value);
}

// A product level in the display unit with one decimal; "n/a" when unset.
QString LevelIn(const CUnit& base, const CUnit& shown, double level)
{
    // Tested before the conversion, since a converted marker would no longer compare with the
    // limit. A set level of 2500 in grams comes out as 2.5 with the kilogram unit's name.
    if (level >= kUnsetValue)
        return QCoreApplication::translate("CChannelControlPanel", "n/a");
    return WithUnit(kFormat1Dp, base.Convert(shown, level), shown);
}

// Base, metric and imperial unit of rate, flow, level and total.
struct SUnits
{
    CUnit units[4][3];
};

const SUnits& UnitsOfProduct(int productType)
{
    // The tables are static because callers get a reference to them. Here the flow is reported per
    // hour but shown per minute: 120 kg/h reads as 2 kg/min.
    static constexpr SUnits kGranularSeed{{
        {kUnitKilogramsPerHectare, kUnitKilogramsPerHectare, kUnitPoundsPerAcre},
        {kUnitKilogramsPerHour, kUnitKilogramsPerMinute, kUnitPoundsPerMinute},
        {kUnitGrams, kUnitKilograms, kUnitPounds},
        {kUnitKilograms, kUnitKilograms, kUnitPounds}}};
    // Differs from the granular seed table only in the flow row, which stays per hour on display.
    static constexpr SUnits kGranular{{
        {kUnitKilogramsPerHectare, kUnitKilogramsPerHectare, kUnitPoundsPerAcre},
        {kUnitKilogramsPerHour, kUnitKilogramsPerHour, kUnitPoundsPerHour},
        {kUnitGrams, kUnitKilograms, kUnitPounds},
        {kUnitKilograms, kUnitKilograms, kUnitPounds}}};
    static constexpr SUnits kLiquid{{
        {kUnitLitresPerHectare, kUnitLitresPerHectare, kUnitGallonsPerAcre},
        {kUnitLitresPerMinute, kUnitLitresPerMinute, kUnitGallonsPerMinute},
        {kUnitMillilitres, kUnitLitres, kUnitGallons},
        {kUnitLitres, kUnitLitres, kUnitGallons}}};
    // Rate and flow are already in thousands of seeds, but level and total are based on single
    // seeds: 50000 seeds show as 50 thousand.
    static constexpr SUnits kSeed{{
        {kUnitThousandSeedsPerHectare, kUnitThousandSeedsPerHectare, kUnitThousandSeedsPerAcre},
        {kUnitThousandSeedsPerMinute, kUnitThousandSeedsPerMinute, kUnitThousandSeedsPerMinute},
        {kUnitSeeds, kUnitThousandSeeds, kUnitThousandSeeds},
        {kUnitSeeds, kUnitThousandSeeds, kUnitThousandSeeds}}};
    switch (productType) {
    case ProductKinds::eChannelGranularSeed: return kGranularSeed;
    case ProductKinds::eChannelGranularFertiliser:
    case ProductKinds::eChannelAnhydrous: return kGranular;
    case ProductKinds::eChannelLiquid: return kLiquid;
    // Also takes the -1 that m_productType holds before a manager is bound, so the units are
    // defined from the start.
    default: return kSeed;
    }
}

// The display column of the units system preference: metric or imperial.
int ShownUnitsColumn()
{
    return PreferenceAccess::UnitsSystem() != 0 ? 2 : 1;
}

void SetBackground(QWidget* widget, QRgb rgb)
{
    // The colour alone would not show: a child widget paints its Window colour only with
    // autoFillBackground on.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(rgb));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

CChannelControlPanel::CChannelControlPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("CChannelControlPanel");
    // Set on the panel so that the child widgets inherit the black text.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    setPalette(palette);

    m_pBackButton = MakeButton("backButton", "left_arrow.png", 5, 8, 32, 96);

    m_pInfoTable = new CLabelTable(this, 4, 2);
    m_pInfoTable->setObjectName("infoTable");
    m_pInfoTable->setGeometry(37, 8, 196, 96);
    m_pInfoTable->SetTitle(tr("Channel 1: Corn"));
    // The order must match the eRow constants, which later address the value cells by row number.
    const QString captions[4] = {tr("App Rate:"), tr("Flow:"), tr("Total:"), tr("Level:")};
    for (int row = 0; row < 4; ++row) {
        m_pInfoTable->GetRow(row)->SetText(0, captions[row]);
        m_pInfoTable->GetRow(row)->SetText(1, "-");
    }
    m_pInfoTable->SetColumnColour(0, kLabelColour);

    m_pTargetCaption = new QLabel(tr("Target Rate"), this);
    m_pTargetCaption->setObjectName("targetCaption");
    m_pTargetCaption->setGeometry(8, 112, 88, 40);
    m_pTargetCaption->setFont(kFontHelvetica16Bold);
    m_pTargetCaption->setWordWrap(true);

    m_pDecreaseButton = MakeButton("decreaseButton", "dec_icon.png", 96, 112, 40, 40);

    m_pTargetValue = new QLabel("?", this);
    m_pTargetValue->setObjectName("targetValue");
    m_pTargetValue->setGeometry(136, 112, 57, 40);
    m_pTargetValue->setAlignment(Qt::AlignCenter);
    m_pTargetValue->setFont(kFontHelvetica24Bold);
    m_pTargetValue->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetBackground(m_pTargetValue, kValueColour);

    m_pIncreaseButton = MakeButton("increaseButton", "inc_icon.png", 193, 112, 40, 40);

    m_pPresetsButton = MakeButton("presetsButton", "presets_icon.png", kSlotX0, 160, 54, 40);
    // This button and the next two share one position in slot 1, so at most one of them may be
    // visible.
    m_pDiscFillButton = MakeButton("discFillButton", "disc_fill_icon.png", kSlotX0 + kSlotPitch, 160, 54, 40);
    m_pTankPressureButton =
        MakeButton("tankPressureButton", "pressure_sensor_icon.png", kSlotX0 + kSlotPitch, 160, 54, 40);
    m_pFlushButton = MakeButton("flushButton", "liquid_icon.png", kSlotX0 + kSlotPitch, 160, 54, 40);
    m_pFlushButton->setCheckable(true);
    m_pTankFillButton = MakeButton("tankFillButton", "tank_fill_icon.png", kSlotX0 + 2 * kSlotPitch, 160, 54, 40);
    m_pRunButton = new QPushButton(tr("On"), this);
    m_pRunButton->setObjectName("runButton");
    m_pRunButton->setGeometry(kSlotX0 + 3 * kSlotPitch, 160, 54, 40);
    m_pRunButton->setCheckable(true);
    // Slot 1 holds one of its three buttons at a time.
    m_pTankPressureButton->hide();
    m_pFlushButton->hide();

    connect(m_pBackButton, &QPushButton::clicked, this, &CChannelControlPanel::onBackClick);
    connect(m_pRunButton, &QPushButton::toggled, this, &CChannelControlPanel::onRunToggle);
    connect(m_pIncreaseButton, &QPushButton::clicked, this, &CChannelControlPanel::onTargetRateInc);
    connect(m_pDecreaseButton, &QPushButton::clicked, this, &CChannelControlPanel::onTargetRateDec);
    connect(m_pPresetsButton, &QPushButton::clicked, this, &CChannelControlPanel::onPresetsClick);
    connect(m_pDiscFillButton, &QPushButton::clicked, this, &CChannelControlPanel::onDiscFillClick);
    connect(m_pTankFillButton, &QPushButton::clicked, this, &CChannelControlPanel::onRefillTankFillClick);
    connect(m_pTankPressureButton, &QPushButton::clicked, this, &CChannelControlPanel::onTankPressureClick);
    connect(m_pFlushButton, &QPushButton::clicked, this, &CChannelControlPanel::onFlushEnableClick);

    // Needs m_pTargetValue to exist, and replaces its question mark. No manager is bound yet, so
    // nothing is sent.
    SetTargetRate(0.0);
    // The timer has to run before NowMs reads it, as elapsed() has no meaning on a timer that was
    // not started.
    m_blinkClock.start();
    m_blinkStart = NowMs();
}

CChannelControlPanel::~CChannelControlPanel() = default;

void CChannelControlPanel::SetClock(Clock clock)
{
    m_clock = std::move(clock);
    // The new clock may count from another zero, so a start time taken from the old one would give
    // a meaningless difference.
    m_blinkStart = NowMs();
}

qint64 CChannelControlPanel::NowMs() const
{
    return m_clock ? m_clock() : m_blinkClock.elapsed();
}

// The button belongs to the panel through its Qt parent. When the picture does not load, the
// button stays usable without an icon.
QPushButton* CChannelControlPanel::MakeButton(const char* name, const QString& picture, int x, int y, int w, int h)
{
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    const QIcon icon = Pictures::Icon(picture);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(w - 4, h - 4));
    }
    return button;
}

bool CChannelControlPanel::IsDiscFillMaterial(int materialType)
{
    // The disc fill primes a planter's seed discs: only seed channels have them.
    return materialType == ProductKinds::eMaterialSeed;
}

// Reads the material from the manager's channel record, under its mutex, whereas SetChannel reads
// the type from the configuration. The lock lasts until the return value has been read.
int CChannelControlPanel::MaterialType() const
{
    if (!m_pManager)
        return ProductKinds::eMaterialNone;
    CKeltoLocker guard(m_pManager->GetMutex());
    return m_pManager->GetChannel(m_channel)->GetMaterial().GetType();
}

bool CChannelControlPanel::RunIsOn() const
{
    return m_pRunButton->isChecked();
}

// Binds the panel to a channel and may be called again to rebind it. Units come first because the
// target rate set from the presets is formatted with them; the run state comes last and is sent
// together with the target then in force.
void CChannelControlPanel::SetChannel(CKelto* manager, int channel)
{
    m_pManager = manager;
    m_channel = (channel >= 0 && channel < CPDController::kChannelCount) ? channel : 0;
    if (channel != m_channel)
        CProgramLog::Log(eLogWarning, "Channel panel: channel %d is none of 0..3, channel 0 used", channel);
    // The lock covers just the read of the record. It is released before SelectUnits, which sends
    // the target rate through a manager command that takes the mutex itself.
    if (m_pManager) {
        CKeltoLocker guard(m_pManager->GetMutex());
        m_productType = m_pManager->GetChannel(m_channel)->GetType();
    }
    SelectUnits();

    CKeltoConfig config;
    // Without a configuration node for the channel, the button's present state is kept.
    bool run = RunIsOn();
    if (ConfigItem* node = config.GetChannelNode(m_channel)) {
        run = node->getBool("channel_on", true);
        if (run && m_pShownManager)
            run = m_pShownManager->GetFirmwareCheckState() != 0;
    }

    if (ConfigItem* material = config.GetChannelMaterial(m_channel)) {
        m_pInfoTable->SetTitle(QString::number(m_channel + 1) + ": " + CKeltoConfig::GetMaterialName(material));
        m_minimumRate = material->getDouble("rates.min_rate", 0.0);
        m_maximumRate = material->getDouble("rates.max_rate", 0.0);
        // The step is a percentage of the default preset with a floor of 5: a preset of 80 and a
        // configured 2 percent give 80 * 5 / 100 = 4.
        const double stepPercent = std::max(material->getDouble("rates.rate_inc_dec", 0.0), kMinimumStepPercent);
        m_presets.clear();
        if (ConfigItem* presets = material->getItem("rates.presets", false)) {
            // Presets beyond the eighth are ignored.
            const int count = std::min(presets->getChildCount(), kMaxPresets);
            for (int i = 0; i < count; ++i)
                m_presets.push_back(presets->getChild(i)->getDoubleValue());
        }
        if (!m_presets.empty()) {
            // A default index outside the list falls back to the first preset, so the lookups
            // below stay in range.
            int index = material->getInt("rates.defaultPreset", 0);
            if (index < 0 || index >= static_cast<int>(m_presets.size()))
                index = 0;
            SetTargetRate(m_presets[index]);
            // Fixed here from the default preset; choosing another preset later does not change
            // the step.
            m_rateStep = m_presets[index] * stepPercent / 100.0;
            // Equal limits, such as 0 and 0, mean that no range is configured. The last preset
            // then becomes the upper limit: presets 60, 80 and 100 give a maximum of 100.
            if (m_minimumRate == m_maximumRate)
                m_maximumRate = m_presets.back();
        }
        // With fewer than two presets there is nothing to choose between.
        m_pPresetsButton->setEnabled(m_presets.size() >= 2);
        const int type = CKeltoConfig::GetMaterialType(material);
        m_pDiscFillButton->setVisible(IsDiscFillMaterial(type));
        m_pTankPressureButton->setVisible(type == ProductKinds::eMaterialAnhydrous);
        ConfigItem* node = config.GetChannelNode(m_channel);
        // Flush needs both a suitable material and flush_enable equal to 1 in the channel node.
        // The result also decides whether HandleEvent rearranges the buttons at all.
        m_flushInUse = (type == ProductKinds::eMaterialLiquid || type == ProductKinds::eMaterialGranularSeed
                        || type == ProductKinds::eMaterialGranularFertiliser)
                       && node && node->getInt("flush_enable", 0) == 1;
        m_pFlushButton->setVisible(m_flushInUse);
    } else {
        m_pInfoTable->SetTitle(QString::number(m_channel + 1) + ": ");
    }
    // Re-applied even when unchanged, so the manager hears the state.
    const QSignalBlocker blocker(m_pRunButton);
    // With the button's signals blocked, a changed state does not reach onRunToggle through
    // toggled as well as through the call below, which would apply it twice.
    m_pRunButton->setChecked(run);
    onRunToggle(run);
}

void CChannelControlPanel::SelectUnits()
{
    const SUnits* table = &UnitsOfProduct(m_productType);
    const int shown = ShownUnitsColumn();
    // Each quantity fills two neighbouring entries, base then display: level is quantity 2 and
    // lands in 4 and 5. The order is rate, flow, level, total, unlike the info table, where total
    // comes before level.
    for (int quantity = 0; quantity < 4; ++quantity) {
        m_units[2 * quantity] = table->units[quantity][0];
        m_units[2 * quantity + 1] = table->units[quantity][shown];
    }
    // Redraws the unchanged target in the new unit. It also sends that target to the manager
    // again, because SetTargetRate does both.
    SetTargetRate(m_targetRate);
}

void CChannelControlPanel::onBackClick()
{
    emit backClicked();
}

void CChannelControlPanel::onRunToggle(bool on)
{
    ApplyRunState(on);
    // Reports the button's state and not the argument, since ApplyRunState may have turned a
    // request for on into off.
    if (m_pManager)
        emit channelEnabled(m_channel, RunIsOn());
}

// Brings the manager, the configuration and the button to the same run state without emitting
// channelEnabled. The firmware check comes first, so a refused request is stored and shown as off
// too.
void CChannelControlPanel::ApplyRunState(bool on)
{
    if (m_pManager) {
        // A master whose firmware is marked too old never runs a channel.
        if (on && m_pShownManager)
            on = m_pManager->GetFirmwareCheckState() != 0;
        m_pManager->SetChannelOn(m_channel, on);
    }
    CKeltoConfig config;
    if (ConfigItem* node = config.GetChannelNode(m_channel))
        node->setBool("channel_on", on);
    {
        // Without the blocker, setChecked would emit toggled and lead back here through
        // onRunToggle.
        const QSignalBlocker blocker(m_pRunButton);
        m_pRunButton->setChecked(on);
    }
    // The target goes out after every run-state change, so the manager holds the panel's current
    // rate along with it.
    if (m_pManager)
        m_pManager->SetChannelTargetRate(m_channel, m_targetRate);
}

// Takes the rate in the base unit and checks no limits; the step buttons do that before calling.
// Only the text is converted. It emits nothing, so callers acting for the driver emit
// targetRateChange themselves.
void CChannelControlPanel::SetTargetRate(double rate)
{
    m_targetRate = rate;
    m_pTargetValue->setText(FormatRate(m_units[eRateBase].Convert(m_units[eRateShown], rate)));
    if (m_pManager)
        m_pManager->SetChannelTargetRate(m_channel, rate);
}

// In manual mode the same button drives the output directly and the target rate stays as it is.
void CChannelControlPanel::onTargetRateInc()
{
    if (m_manual) {
        ManualIncrease();
        return;
    }
    const double rate = m_targetRate + m_rateStep;
    // A step that would land on or past the limit is ignored, not shortened. With a step of 4 and
    // a maximum of 100, a target of 92 goes to 96 and then stays there.
    if (m_maximumRate > rate) {
        SetTargetRate(rate);
        emit targetRateChange(m_channel, rate);
    }
}

void CChannelControlPanel::onTargetRateDec()
{
    if (m_manual) {
        ManualDecrease();
        return;
    }
    const double rate = m_targetRate - m_rateStep;
    // The mirror of the upper limit: the new rate must stay above the minimum. With a minimum of 0
    // and a step of 4, a target of 4 is not lowered.
    if (m_minimumRate < rate) {
        SetTargetRate(rate);
        emit targetRateChange(m_channel, rate);
    }
}

void CChannelControlPanel::ShowSteps()
{
    m_pTargetValue->setText(QString::number(m_manualSteps));
}

void CChannelControlPanel::ManualIncrease()
{
    // Manual commands go out only while the master switch is on; otherwise neither the output nor
    // the count moves.
    if (!m_pManager || !m_pManager->IsMasterSwitchOn())
        return;
    m_pManager->IncreaseOutput(m_channel);
    // Kind 1 has its steps counted here in the panel. Kind 0 shows the output value that arrives
    // through SetManualOutput instead.
    if (m_manualKind == 1) {
        ++m_manualSteps;
        ShowSteps();
    }
}

void CChannelControlPanel::ManualDecrease()
{
    if (!m_pManager || !m_pManager->IsMasterSwitchOn())
        return;
    m_pManager->DecreaseOutput(m_channel);
    if (m_manualKind == 1) {
        // The shown count stops at zero, but the decrease command above has been sent all the
        // same.
        if (m_manualSteps > 0)
            --m_manualSteps;
        ShowSteps();
    }
}

void CChannelControlPanel::onPresetsClick()
{
    QStringList items;
    // Each preset as the target it becomes is shown.
    for (double preset : m_presets)
        items << WithUnit(kRateFormat, m_units[eRateBase].Convert(m_units[eRateShown], preset), m_units[eRateShown]);
    CItemSelectDialog dialog(tr("Select Rate"), items, this);
    dialog.exec();
    const int index = dialog.GetSelectedItem();
    // An index outside the presets leaves the target alone; this also covers a dialog closed with
    // a negative selection.
    if (index < 0 || index >= static_cast<int>(m_presets.size()))
        return;
    // Uses the stored preset in the base unit, not the converted and rounded number from the list.
    SetTargetRate(m_presets[index]);
    emit targetRateChange(m_channel, m_presets[index]);
}

void CChannelControlPanel::onDiscFillClick()
{
    if (!m_pManager)
        return;
    // The form waits for the master switch to be turned off itself.
    CFillDiskDialog dialog(this, "CFillDiskDialog");
    dialog.SetChannel(m_channel);
    if (dialog.IsReady())
        dialog.exec();
}

void CChannelControlPanel::onRefillTankFillClick()
{
    CKeltoConfig config;
    ConfigItem* node = config.GetChannelNode(m_channel);
    if (!node)
        return;
    KeltoChannelProductLevelDialog dialog;
    // The manager is handed over before SetChannel, whose result decides whether the dialog opens
    // at all.
    dialog.SetKelto(m_pManager);
    if (dialog.SetChannel(m_channel, node) == 1)
        dialog.exec();
}

void CChannelControlPanel::onTankPressureClick()
{
    if (!m_pManager)
        return;
    NumberKeyboard keypad(this, "tankPressureKeypad");
    keypad.setWindowTitle(tr("Enter the NH3 Tank Pressure"));
    keypad.SetTitle(tr("Enter the NH3 Tank Pressure"));
    keypad.SetDouble(m_pManager->GetTankPressure(m_channel), ePressure, 0);
    keypad.SetRange(0.0, kMaxTankPressureKpa);
    if (keypad.exec() != 1)
        return;
    // The range test below is written as a negation so that a NaN, which fails every comparison,
    // is refused as well.
    const double pressure = keypad.GetDouble();
    // The keypad warns about a value out of range; it is never sent.
    if (!(pressure >= 0.0 && pressure <= kMaxTankPressureKpa))
        return;
    // The master is asked back, so the record follows its answer.
    m_pManager->SetTankPressure(m_channel, pressure);
}

void CChannelControlPanel::onFlushEnableClick()
{
    if (!m_pShownManager)
        return;
    // The new state is recorded at once, without waiting for a report; a later flush event
    // overwrites it. hideEvent relies on this method too, to end a running flush.
    if (m_flushState == 0) {
        m_pShownManager->SetFlushStatus(m_channel, CKeltoSubscriptions::eFlushStateEnabledOrOn);
        m_flushState = 1;
    } else if (m_flushState == 1) {
        m_pShownManager->SetFlushStatus(m_channel, CKeltoSubscriptions::eFlushStateDisabledOrOff);
        m_flushState = 0;
    } else {
        // Not reported yet: the click is undone.
        const QSignalBlocker blocker(m_pFlushButton);
        m_pFlushButton->setChecked(!m_pFlushButton->isChecked());
    }
}

// Takes the control mode and drive type afresh from the channel record at each show, so manual
// mode follows the record as it is then. The lock is dropped before the manager's commands are
// called.
void CChannelControlPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_pManager)
        return;
    {
        CKeltoLocker guard(m_pManager->GetMutex());
        const CPDChannel* record = m_pManager->GetChannel(m_channel);
        m_controlMode = record->m_controlMode;
        m_manualKind = record->m_driveType;
    }
    m_manual = m_controlMode == 1 || m_controlMode == 2;
    // Kept apart from m_pManager so that hideEvent ends the reports on the same manager that
    // started them, even if SetChannel has bound another in between.
    m_pShownManager = m_pManager;
    m_masterOn = m_pManager->IsMasterSwitchOn();
    m_pManager->SetChannelFlushState(m_channel, CKeltoSubscriptions::eFlushStateEnabledOrOn);
    m_pManager->StartFlushStateSubscription();
    if (m_manual) {
        m_pTargetCaption->setText(tr("Manual Mode"));
        // Only kind 0 has its output reported by the manager; hideEvent stops this under the same
        // condition.
        if (m_manualKind == 0)
            m_pManager->StartManualOutputReporting(m_channel);
        ShowSteps();
        m_pPresetsButton->setEnabled(false);
    }
}

void CChannelControlPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Does nothing unless showEvent ran with a manager. Because the pointer is cleared at the end,
    // a second hide stops nothing twice.
    if (!m_pShownManager)
        return;
    if (m_manual) {
        if (m_manualKind == 0)
            m_pShownManager->StopManualOutputReporting(m_channel);
        // Lifts the block that manual mode put on the presets, by the same rule as in SetChannel:
        // at least two are needed.
        m_pPresetsButton->setEnabled(m_presets.size() > 1);
    }
    // A flush must not keep running with its button out of sight. This has to come before
    // m_pShownManager is cleared, since onFlushEnableClick returns early without it.
    if (m_flushState == 1)
        onFlushEnableClick();
    m_pShownManager->StopFlushStateSubscription();
    m_pShownManager->SetChannelFlushState(m_channel, CKeltoSubscriptions::eFlushStateDisabledOrOff);
    m_pShownManager = nullptr;
}

void CChannelControlPanel::HandleEvent(QEvent* event)
{
    // Events are ignored while the panel is hidden; showEvent reads the master switch again.
    if (!event || !m_pShownManager)
        return;
    if (const auto* master = dynamic_cast<const CMasterSwitchEvent*>(event))
        m_masterOn = master->m_on;
    else if (const auto* flush = dynamic_cast<const CFlushStateEvent*>(event))
        m_flushState = flush->m_state;
    else
        return;
    if (m_flushInUse)
        UpdateFlushButtons();
}

// Decides which button holds slot 1 from the flush state, the master switch and the material.
// State 255 is the initial value and hides the flush button. The disc fill is offered only with
// the master switch off, the flush is enabled only with it on.
void CChannelControlPanel::UpdateFlushButtons()
{
    if (!m_pShownManager)
        return;
    const bool discFill = IsDiscFillMaterial(MaterialType());
    if (m_flushState == 255) {
        m_pFlushButton->hide();
        if (discFill) {
            m_pDiscFillButton->show();
            m_pDiscFillButton->setEnabled(!m_masterOn);
        }
    } else if (discFill && !m_masterOn) {
        m_pFlushButton->hide();
        m_pDiscFillButton->show();
        m_pDiscFillButton->setEnabled(true);
    } else {
        m_pDiscFillButton->hide();
        m_pFlushButton->show();
        // States other than 0 and 1 leave the button visible but disabled.
        m_pFlushButton->setEnabled((m_flushState == 0 || m_flushState == 1) && m_masterOn);
        const QSignalBlocker blocker(m_pFlushButton);
        m_pFlushButton->setChecked(m_flushState == 1);
    }
}

// Recolours the App Rate cell only when the word changes. The text is not touched here; it follows
// with the next SetAppliedRate.
bool CChannelControlPanel::SetChannelStatus(int word)
{
    if (word == m_channelStatus)
        return false;
    m_pInfoTable->GetRow(eRowAppRate)->SetCellColour(1, Active(word, 24) ? kFullOpenColour : kValueColour);
    m_channelStatus = word;
    return true;
}

void CChannelControlPanel::SetChannelStatus2(int word)
{
    m_channelStatus2 = word;
}

// Fills the App Rate cell with the first matching condition, so the order of the tests is the
// order of priority. An empty m_stateText stands for no word, and the rate is then shown instead.
void CChannelControlPanel::SetAppliedRate(double rate)
{
    // With the channel switched off the status words are not looked at.
    if (!RunIsOn()) {
        m_stateText = m_lastText = tr("Off");
        SetCell(eRowAppRate, m_stateText);
        return;
    }
    // Cleared on each call so that a word from an earlier call does not linger; UpdateBlink or the
    // end of this method fills it again.
    if (!m_lastText.isNull())
        m_lastText = QString();
    const int w1 = m_channelStatus;
    const int w2 = m_channelStatus2;
    // Asks the manager directly when there is one, as m_masterOn is only kept up to date while the
    // panel is shown.
    const bool masterOn = m_pManager ? m_pManager->IsMasterSwitchOn() : m_masterOn;
    bool blink = false;
    if (Active(w1, 24)) {
        m_stateText = tr("FULL OPEN");
        blink = true;
    } else if (Active(w1, 10)) {
        // The same words as above but steady: only bit 24 makes them alternate with the rate.
        m_stateText = tr("FULL OPEN");
    } else if (Active(w1, 2) && !masterOn) {
        // Counts only with the master switch off; with it on, the tests go on to the conditions
        // below.
        m_stateText = tr("MANUAL");
    } else if (Active(w1, 16) || Active(w1, 18)) {
        m_stateText = tr("RPM OFF");
    } else if (Active(w1, 12)) {
        const bool flow = m_productType == ProductKinds::eChannelLiquid || m_productType == ProductKinds::eChannelAnhydrous;
        m_stateText = flow ? tr("HIGH FLOW") : tr("HIGH RPM");
        blink = true;
    } else if (Active(w1, 14)) {
        // An anhydrous channel has no word for this condition, so its text stays empty and the
        // rate is shown.
        if (m_productType == ProductKinds::eChannelLiquid)
            m_stateText = tr("LOW FLOW");
        else if (m_productType == ProductKinds::eChannelAnhydrous)
            m_stateText = QString();
        else
            m_stateText = tr("LOW RPM");
        blink = true;
    } else if (Active(w1, 20)) {
        m_stateText = tr("FAILED");
    } else if (Active(w2, 4)) {
        m_stateText = tr("FLUSH");
    } else if (Active(w2, 2)) {
        m_stateText = tr("DELAY");
    } else if (Active(w2, 0)) {
        m_stateText = tr("CHARGE");
    } else if ((w1 & 3) == 0) {
        // The lowest two bits at zero mean off, but this is tested after the alarms: word 0x1000
        // still shows the high flow or high RPM text, while word 0 gives OFF if no condition of
        // the second word is active.
        m_stateText = tr("OFF");
    } else if (m_manual && m_controlMode == 2) {
        m_stateText = tr("MANUAL");
    } else {
        m_stateText = QString();
    }
    if (blink)
        UpdateBlink();
    // Reached empty when no condition holds, or in the half of a blink cycle in which UpdateBlink
    // has removed the word.
    if (m_stateText.isEmpty())
        m_stateText = WithUnit(kRateFormat, m_units[eRateBase].Convert(m_units[eRateShown], rate), m_units[eRateShown]);
    if (m_lastText.isEmpty())
        m_lastText = m_stateText;
    SetCell(eRowAppRate, m_stateText);
}

void CChannelControlPanel::UpdateBlink()
{
    // Two-second cycles: the word for the first second, the number for the
    // second, at the pace the rates arrive.
    qint64 elapsed = NowMs() - m_blinkStart;
    // Traced from a start at 0: a call at 700 keeps the word, one at 1500 gives the number, and
    // one at 2100 restarts the cycle with the word. After a long calm the time is past 2000, so a
    // new alarm begins with its word.
    if (elapsed >= kBlinkCycleMs) {
        m_blinkStart = NowMs();
        elapsed = 0;
    }
    if (elapsed > kBlinkWordMs) {
        // The word is saved before it is cleared, so m_lastText still names the condition while
        // the number is on show.
        m_lastText = m_stateText;
        m_stateText = QString();
    }
}

void CChannelControlPanel::SetCell(int row, const QString& text)
{
    m_pInfoTable->GetRow(row)->SetText(1, text);
}

QString CChannelControlPanel::GetCellText(int row) const
{
    CLabelRow* cells = m_pInfoTable->GetRow(row);
    QLabel* cell = cells ? cells->GetCell(1) : nullptr;
    return cell ? cell->text() : QString();
}

void CChannelControlPanel::SetFlow(double flow)
{
    // While hidden the cell is left as it was, so after a show it holds the old text until the
    // next value arrives. SetTotal and SetLevel do the same.
    if (!isVisible())
        return;
    SetCell(eRowFlow, WithUnit(kRateFormat, m_units[eFlowBase].Convert(m_units[eFlowShown], flow), m_units[eFlowShown]));
}

void CChannelControlPanel::SetTotal(double total)
{
    if (!isVisible())
        return;
    SetCell(eRowTotal, WithUnit(kFormat1Dp, m_units[eTotalBase].Convert(m_units[eTotalShown], total), m_units[eTotalShown]));
}

void CChannelControlPanel::SetLevel(double level)
{
    if (!isVisible())
        return;
    SetCell(eRowLevel, LevelIn(m_units[eLevelBase], m_units[eLevelShown], level));
}

// Needs no panel: it looks up the table and the units preference on each call. Row 2 of a table is
// the level.
QString CChannelControlPanel::LevelText(int productType, double level)
{
    const SUnits& table = UnitsOfProduct(productType);
    return LevelIn(table.units[2][0], table.units[2][ShownUnitsColumn()], level);
}

void CChannelControlPanel::SetManualOutput(double value)
{
    // Kind 1 keeps its step count in the same label, so a reported output must not overwrite it.
    if (!m_manual || m_manualKind != 0 || !isVisible())
        return;
    m_manualOutput = value;
    m_pTargetValue->setText(CUnitsTranslation().FormatValue(value, ePercent, 0));
}
