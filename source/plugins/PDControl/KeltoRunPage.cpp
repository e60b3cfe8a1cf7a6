/*
 * Builds two widgets that show a CKelto manager's channels, sensors and rows, and keeps them
 * current from its events. Configure copies counts and sensor types out of the model while holding
 * its mutex, reads the remaining settings through CKeltoConfig, and only then sets up the child
 * widgets. After that, HandleEvent sorts events by dynamic_cast and passes their values to the
 * panel, tile or row display concerned. Configure must run again when the model changes, because
 * events are routed by the ranges and tile sources it stored. Row settings take one shared path,
 * ReadRowSettings followed by ApplyRowSettings.
 */
#include "plugins/PDControl/KeltoRunPage.h"

#include "plugins/PDControl/AccessorySensorTile.h"
#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/RowStatusDisplay.h"

#include "utilities/Configuration.h"

#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace {

// The sensor kinds of the manager's sensor-value events.
enum { eEventHopper = 0, eEventRpm = 1, eEventPressure = 2, eEventLiquidPressure = 3 };

// Stands in for both the low and the high alarm when a channel has no material, and is the
// fallback handed to getDouble for either setting.
constexpr double kDefaultPopulationAlarm = 20.0;

// The row sensor types and the channels' population alarms of a display.
struct SRowSettings
{
    // Also the length of sensorTypes; stays 0 without a manager.
    int rowCount = 0;
    // Indexed by zero-based row, whereas the displays number their rows from 1.
    std::vector<int> sensorTypes;
    double low[CPDController::kChannelCount] = {};
    double high[CPDController::kChannelCount] = {};
};

// Takes a snapshot, so the displays can be filled later without holding the manager's mutex. A
// null manager gives no rows, but the alarms are still read from the settings.
SRowSettings ReadRowSettings(CKelto* manager)
{
    SRowSettings settings;
    if (manager) {
        // The count and the types are read under one lock so that they describe the same state of
        // the model. The lock ends with this block, before the settings are read.
        CKeltoLocker guard(manager->GetMutex());
        settings.rowCount = std::min(manager->GetRowCount(), CRowStatusDisplay::kMaxRows);
        settings.sensorTypes.reserve(static_cast<std::size_t>(settings.rowCount));
        for (int row = 0; row < settings.rowCount; ++row)
            settings.sensorTypes.push_back(manager->GetRowSensorType(row));
    }
    CKeltoConfig config;
    for (int c = 0; c < CPDController::kChannelCount; ++c) {
        ConfigItem* material = config.GetChannelMaterial(c);
        settings.low[c] = material ? material->getDouble("rates.low_population_alarm", kDefaultPopulationAlarm)
                                   : kDefaultPopulationAlarm;
        settings.high[c] = material ? material->getDouble("rates.high_population_alarm", kDefaultPopulationAlarm)
                                    : kDefaultPopulationAlarm;
    }
    return settings;
}

// The display's row range must be set beforehand and lie within settings.rowCount, because
// sensorTypes is indexed without a check.
void ApplyRowSettings(CRowStatusDisplay& display, const SRowSettings& settings)
{
    // Turns the one-based row number into an index: a display starting at row 25 begins with
    // sensorTypes[24].
    const int first = display.GetFirstRowNumber() - 1;
    for (int i = 0; i < display.GetRowCount(); ++i)
        display.SetRowSensorType(first + i, settings.sensorTypes[static_cast<std::size_t>(first + i)]);
    // Every channel's alarms are set, whichever rows the display holds, even when its range is
    // empty.
    for (int c = 0; c < CPDController::kChannelCount; ++c) {
        display.SetLowPopulationAlarm(c, settings.low[c]);
        display.SetHighPopulationAlarm(c, settings.high[c]);
    }
}

} // namespace

// Null entries in displays are skipped. The displays keep the ranges they already have; only
// sensor types and alarms change.
int ApplyKeltoRowSettings(CKelto* manager, CRowStatusDisplay* const* displays, int count)
{
    const SRowSettings settings = ReadRowSettings(manager);
    for (int i = 0; i < count; ++i)
        if (displays[i])
            ApplyRowSettings(*displays[i], settings);
    return settings.rowCount;
}

// ---------------------------------------------------------------------------

CKeltoRowPage::CKeltoRowPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("keltoRowPage");
}

// Gives null for an index out of range, which ShowDisplay relies on to recognise a display that
// does not exist.
CRowStatusDisplay* CKeltoRowPage::GetDisplay(int index) const
{
    return (index >= 0 && index < GetDisplayCount()) ? m_displays[static_cast<std::size_t>(index)] : nullptr;
}

// Can be called repeatedly: displays are added when more rows need them but never deleted, and the
// surplus ones are given an empty range.
void CKeltoRowPage::Configure(CKelto* manager)
{
    const SRowSettings settings = ReadRowSettings(manager);
    // Rounds up to whole displays: 50 rows give (50 + 23) / 24 = 3, 48 rows give 2 and 0 rows give
    // 0.
    const int wanted = std::min(kMaxDisplays, (settings.rowCount + kRowsPerDisplay - 1) / kRowsPerDisplay);
    while (GetDisplayCount() < wanted) {
        auto* display = new CRowStatusDisplay(this, CRowStatusDisplay::eBarView);
        display->setObjectName(QString("rowBars%1").arg(GetDisplayCount() + 1));
        display->setGeometry(rect());
        // Starts hidden; ShowDisplay at the end of Configure decides which one is seen.
        display->hide();
        m_displays.push_back(display);
    }
    for (int i = 0; i < GetDisplayCount(); ++i) {
        CRowStatusDisplay* display = m_displays[static_cast<std::size_t>(i)];
        const int first = i * kRowsPerDisplay;
        // The last display in use takes the remainder: with 50 rows, display 2 starts at index 48
        // and holds 2 rows.
        const int count = i < wanted ? std::min(kRowsPerDisplay, settings.rowCount - first) : 0;
        // The range has to come first, since ApplyRowSettings reads it back from the display.
        display->SetRowRange(first + 1, count);
        ApplyRowSettings(*display, settings);
    }
    // Keeps the current display where possible. The first call turns -1 into 0, and if display 2
    // was shown but only one is still wanted, display 0 is shown.
    ShowDisplay(wanted > 0 ? std::min(std::max(m_shown, 0), wanted - 1) : -1);
}

void CKeltoRowPage::ShowDisplay(int index)
{
    // An index without a display becomes -1, which hides them all.
    m_shown = GetDisplay(index) ? index : -1;
    for (int i = 0; i < GetDisplayCount(); ++i)
        m_displays[static_cast<std::size_t>(i)]->setVisible(i == m_shown);
}

bool CKeltoRowPage::HandleEvent(QEvent* event)
{
    const auto* row = dynamic_cast<const CRowDataEvent*>(event);
    if (!row)
        return false;
    // Hidden displays are updated too, so a touch brings up current data. The event counts as
    // taken even when no display holds the row.
    for (CRowStatusDisplay* display : m_displays)
        if (display->HoldsRow(row->m_row))
            display->SetRowData(row->m_row, row->m_data);
    return true;
}

void CKeltoRowPage::mousePressEvent(QMouseEvent* event)
{
    // Configure fills displays from the front, so the used ones are 0 to used - 1 and the modulo
    // below never reaches an emptied one. With three in use the order is 0, 1, 2, 0.
    int used = 0;
    for (CRowStatusDisplay* display : m_displays)
        if (display->GetRowCount() > 0)
            ++used;
    if (used > 0)
        ShowDisplay((m_shown + 1) % used);
    // Accepted even with nothing to show, so the press does not go on to the parent widget.
    event->accept();
}

void CKeltoRowPage::resizeEvent(QResizeEvent* event)
{
    // The displays are in no layout, so they have to be given the page's new size by hand, hidden
    // ones included.
    QWidget::resizeEvent(event);
    for (CRowStatusDisplay* display : m_displays)
        display->setGeometry(rect());
}

// ---------------------------------------------------------------------------

CKeltoRunPage::CKeltoRunPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("keltoRunPage");
    resize(kWidth, kHeight);
    // Buttons, strip and tiles are children of this widget, so hiding it hides them together. The
    // channel panels are children of the page instead and stay visible without it.
    m_pOverview = new QWidget(this);
    m_pOverview->setObjectName("keltoOverview");
    m_pOverview->setGeometry(0, 0, kWidth, kHeight);
    for (int c = 0; c < CPDController::kChannelCount; ++c) {
        auto* button = new QPushButton(QString::number(c + 1), m_pOverview);
        button->setObjectName(QString("channelButton%1").arg(c + 1));
        // The fourth button starts at 5 + 58 * 3 = 179 and ends at 233, inside the page width of
        // 238.
        button->setGeometry(5 + 58 * c, 4, 54, 40);
        // Stays disabled until Configure finds a material for a channel the manager has.
        button->setEnabled(false);
        // The channel is captured by value, because c changes with each pass of the loop.
        connect(button, &QPushButton::clicked, this, [this, c] { ShowChannel(c); });
        m_channelButtons[c] = button;

        auto* panel = new CChannelControlPanel(this);
        panel->setObjectName(QString("channelPanel%1").arg(c + 1));
        panel->setGeometry(0, 0, kWidth, kHeight);
        panel->hide();
        connect(panel, &CChannelControlPanel::backClicked, this, [this] { ShowChannel(-1); });
        m_channelPanels[c] = panel;
    }
    m_pRowStrip = new CRowStatusDisplay(m_pOverview, CRowStatusDisplay::eStripView);
    m_pRowStrip->setObjectName("rowStrip");
    m_pRowStrip->setGeometry(5, 50, 228, 40);
    for (int i = 0; i < kMaxTiles; ++i) {
        auto* tile = new CAccessorySensorTile(m_pOverview);
        tile->setObjectName(QString("sensorTile%1").arg(i + 1));
        // Two columns, filled row by row: tile 3 has 3 % 2 = 1 and 3 / 2 = 1, so it sits right in
        // the second row.
        tile->setGeometry(5 + (i % 2) * (CAccessorySensorTile::kWidth + 4),
                          98 + (i / 2) * (CAccessorySensorTile::kHeight + 4), CAccessorySensorTile::kWidth,
                          CAccessorySensorTile::kHeight);
        m_tiles[i] = tile;
    }
}

CChannelControlPanel* CKeltoRunPage::GetChannelPanel(int channel) const
{
    return (channel >= 0 && channel < CPDController::kChannelCount) ? m_channelPanels[channel] : nullptr;
}

QPushButton* CKeltoRunPage::GetChannelButton(int channel) const
{
    return (channel >= 0 && channel < CPDController::kChannelCount) ? m_channelButtons[channel] : nullptr;
}

CAccessorySensorTile* CKeltoRunPage::GetTile(int index) const
{
    return (index >= 0 && index < kMaxTiles) ? m_tiles[index] : nullptr;
}

// Compares the pairs that Configure stored. Unused tiles hold -1 for both parts and so match none
// of the listed event kinds.
int CKeltoRunPage::TileOf(int eventKind, int index) const
{
    for (int i = 0; i < kMaxTiles; ++i)
        if (m_tileSources[i].eventKind == eventKind && m_tileSources[i].index == index)
            return i;
    return -1;
}

void CKeltoRunPage::Configure(CKelto* manager)
{
    m_pManager = manager;
    CKeltoConfig config;
    // Only the channels the master's model has are bound (and told their
    // run state); the others keep their panels without a manager.
    int channels = 0;
    if (manager) {
        CKeltoLocker guard(manager->GetMutex());
        channels = manager->GetChannelCount();
    }
    for (int c = 0; c < CPDController::kChannelCount; ++c) {
        const bool bound = c < channels;
        // Called for unbound channels as well, so a manager from an earlier Configure is replaced
        // by null.
        m_channelPanels[c]->SetChannel(bound ? manager : nullptr, c);
        const bool used = bound && config.ChannelHasMaterial(c);
        m_channelButtons[c]->setEnabled(used);
    }

    // The tiles, in the order hoppers, rpm, pressure and liquid-pressure
    // sensors, as many as are fitted and fit.
    STileSource sources[kMaxTiles];
    int kinds[kMaxTiles] = {};
    int used = 0;
    if (manager) {
        CKeltoLocker guard(manager->GetMutex());
        // Appends up to count sensors of one kind and stops once the tiles run out. With 4 hoppers
        // and 3 rpm sensors, tiles 0 to 3 show hoppers, tiles 4 and 5 the first two rpm sensors,
        // and the rest get none.
        auto add = [&](int eventKind, int count, int tileKind) {
            for (int i = 0; i < count && used < kMaxTiles; ++i) {
                sources[used] = STileSource{eventKind, i};
                kinds[used++] = tileKind;
            }
        };
        add(eEventHopper, manager->GetHopperCount(), CAccessorySensorTile::eHopper);
        add(eEventRpm, manager->GetRPMSensorCount(), CAccessorySensorTile::eShaftRpm);
        add(eEventPressure, manager->GetPressureSensorCount(), CAccessorySensorTile::ePressure);
        add(eEventLiquidPressure, manager->GetLiquidPressureCount(), CAccessorySensorTile::eLiquidPressure);
    }
    // Goes over every tile, so that those no longer used lose their old source and kind.
    for (int i = 0; i < kMaxTiles; ++i) {
        m_tileSources[i] = sources[i];
        m_tiles[i]->SetKind(i < used ? kinds[i] : CAccessorySensorTile::eNone);
    }

    const SRowSettings settings = ReadRowSettings(manager);
    m_pRowStrip->SetRowRange(1, settings.rowCount);
    ApplyRowSettings(*m_pRowStrip, settings);
    // Leaves an open panel whose channel can no longer be used, as its disabled button could not
    // have opened it.
    if (m_shownChannel >= 0 && !m_channelButtons[m_shownChannel]->isEnabled())
        ShowChannel(-1);
}

// Exactly one of the overview and the channel panels is left visible; an invalid channel means the
// overview.
void CKeltoRunPage::ShowChannel(int channel)
{
    if (!GetChannelPanel(channel))
        channel = -1;
    m_shownChannel = channel;
    for (int c = 0; c < CPDController::kChannelCount; ++c)
        if (c != channel)
            m_channelPanels[c]->hide();
    m_pOverview->setVisible(channel < 0);
    if (channel >= 0) {
        m_channelPanels[channel]->show();
        m_channelPanels[channel]->raise();
    }
}

// Returns false when the event names a channel without a panel or a sensor without a tile, as well
// as for unknown event types.
bool CKeltoRunPage::HandleEvent(QEvent* event)
{
    if (const auto* status = dynamic_cast<const CChannelStatusEvent*>(event)) {
        CChannelControlPanel* panel = GetChannelPanel(status->m_channel);
        if (!panel)
            return false;
        panel->SetFlow(status->m_actualFlow);
        panel->SetTotal(status->m_applicationTotal);
        panel->SetLevel(status->m_productContent);
        panel->SetChannelStatus(status->m_stateWord);
        panel->SetChannelStatus2(status->m_value0xE21E);
        panel->SetAppliedRate(status->m_actualRate);
        return true;
    }
    if (const auto* details = dynamic_cast<const CChannelDetailsEvent*>(event)) {
        CChannelControlPanel* panel = GetChannelPanel(details->m_channel);
        if (!panel)
            return false;
        panel->SetManualOutput(details->m_pwm);
        return true;
    }
    // These events name no single channel here, so each panel gets them and sorts them itself.
    if (dynamic_cast<const CMasterSwitchEvent*>(event) || dynamic_cast<const CFlushStateEvent*>(event)) {
        for (CChannelControlPanel* panel : m_channelPanels)
            panel->HandleEvent(event);
        return true;
    }
    if (const auto* sensor = dynamic_cast<const CSensorValueEvent*>(event)) {
        const int tile = TileOf(sensor->m_kind, sensor->m_index);
        if (tile < 0)
            return false;
        m_tiles[tile]->SetNoValue(sensor->m_noValue);
        // The tile is given a one-based sensor number, so index 0 is passed as 1.
        m_tiles[tile]->SetValue(sensor->m_value, sensor->m_index + 1);
        return true;
    }
    // Taken even when the strip does not hold the row.
    if (const auto* row = dynamic_cast<const CRowDataEvent*>(event)) {
        if (m_pRowStrip->HoldsRow(row->m_row))
            m_pRowStrip->SetRowData(row->m_row, row->m_data);
        return true;
    }
    return false;
}
