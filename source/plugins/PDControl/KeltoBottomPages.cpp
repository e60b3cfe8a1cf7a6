/*
 * Builds the widgets of the run screen's product-control pages once, then arranges and feeds them
 * for whichever manager is current. Rebuild takes the pages off the panel and adds them again in a
 * fixed order, from the manager's counts and the stored configuration. It also leaves behind the
 * tables HandleEvent needs: the gauge offsets and the sections of each channel on the bar. Events
 * are therefore placed by the last Rebuild, which has to run again when the modules change. The
 * manager pointer is kept but not owned, and the mode combos write the user's choice straight to
 * it.
 */
#include "plugins/PDControl/KeltoBottomPages.h"

#include "plugins/PDControl/AccessorySensorTile.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoRunPage.h"
#include "plugins/PDControl/RowStatusDisplay.h"

#include "core/GUI/Map/SectionStatusBar.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/SectionStatusEvent.h"
#include "utilities/FontsAndPalettes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>

#include <algorithm>

namespace {

// The sensor kinds of the manager's sensor-value events, in gauge order.
enum { eEventHopper = 0, eEventRpm = 1, eEventPressure = 2, eEventLiquidPressure = 3, eEventFlow = 4 };
// The enum values index counts and m_gaugeOffsets, so a new kind needs a place in both as well as
// here.
constexpr int kEventKinds = 5;
// The channel material type that gets a flow gauge in RebuildGauges.
constexpr int kAnhydrous = 4;

// Looks the text up in the plugin's translation context, CKeltoPlugin, and not in one named after
// this class.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CKeltoPlugin", text);
}

} // namespace

CKeltoBottomPages::CKeltoBottomPages(QWidget* parent) : CToggleTabPanel(parent, "keltoBottomPages")
{
    setObjectName("keltoBottomPages");
    m_pFirstPage = new QWidget(this);
    m_pFirstPage->setObjectName("sectionControlPage");

    // Panel 0 is a child of the first page and stays there; the displays added behind it by
    // Rebuild are pages of their own.
    auto* strip = new CRowStatusDisplay(m_pFirstPage, CRowStatusDisplay::eStripView);
    strip->setObjectName("rowPanel0");
    strip->setGeometry(12, 68, 276, 24);
    m_rowPanels.push_back(strip);

    // This page and the mode page start as hidden children of the first page, which keeps them
    // owned and out of sight until Rebuild adds them to the panel.
    m_pSectionBarPage = new QWidget(m_pFirstPage);
    m_pSectionBarPage->setObjectName("sectionBarPage");
    m_pSectionBarPage->hide();
    m_pSectionBar = new CSectionStatusBar(m_pSectionBarPage, "sectionBar");
    m_pSectionBar->setObjectName("sectionBar");
    m_pSectionBar->setGeometry(12, 36, 276, 24);
    m_pSectionBar->SetImplement(COperationsManager::CurrentImplement());
    m_pSectionBar->SetActive(true);

    m_pModePage = new QWidget(m_pFirstPage);
    m_pModePage->setObjectName("modePage");
    m_pModePage->hide();
    m_pRowModeCombo = AddModeRow("Row section control", "rowMode", 10, m_pRowModeLabel);
    m_pFlowModeCombo = AddModeRow("Flow section control", "flowMode", 50, m_pFlowModeLabel);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so SetModesAuto
    // moves the combos without running these handlers.
    connect(m_pRowModeCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { OnRowModeChosen(index); });
    connect(m_pFlowModeCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { OnFlowModeChosen(index); });

    for (int i = 0; i < kGauges; ++i) {
        auto* gauge = new CAccessorySensorTile(m_pFirstPage);
        gauge->setObjectName(QString("gauge%1").arg(i + 1));
        // Three gauges to a row: i = 4 gives column 1 and row 1, so x = 12 + 94 = 106 and y = 8 +
        // 28 = 36, above the strip at y = 68.
        gauge->setGeometry(12 + 94 * (i % 3), 8 + 28 * (i / 3), CAccessorySensorTile::kWidth,
                           CAccessorySensorTile::kHeight);
        m_gauges[i] = gauge;
    }
}

CKeltoBottomPages::~CKeltoBottomPages()
{
    // Pages taken off the panel have no parent but are still ours; those on
    // it go with the panel's children.
    for (std::size_t i = 1; i < m_rowPanels.size(); ++i) {
        if (!m_rowPanels[i]->parent())
            delete m_rowPanels[i];
    }
    // The first page comes last: the other two may still be its children, and deleting it earlier
    // would leave their pointers dangling for the parent() test.
    for (QWidget* page : {m_pSectionBarPage, m_pModePage, m_pFirstPage}) {
        if (!page->parent())
            delete page;
    }
}

// Makes one caption and combo pair on the mode page at height y. It returns the combo and hands
// the label back through the reference, since Rebuild enables and disables both together.
QComboBox* CKeltoBottomPages::AddModeRow(const char* caption, const char* name, int y, QLabel*& label)
{
    label = new QLabel(Tr(caption), m_pModePage);
    label->setObjectName(QString("%1Label").arg(QLatin1String(name)));
    label->setTextFormat(Qt::PlainText);
    label->setFont(kFontHelvetica16);
    label->setGeometry(10, y, 160, 30);
    auto* combo = new QComboBox(m_pModePage);
    combo->setObjectName(QString("%1Combo").arg(QLatin1String(name)));
    // The items must be added in the order of EMode, as the chosen index is compared with eManual
    // directly.
    combo->addItem(Tr("Manual"));
    combo->addItem(Tr("Auto"));
    combo->setCurrentIndex(eAuto);
    combo->setGeometry(180, y, 110, 30);
    return combo;
}

CAccessorySensorTile* CKeltoBottomPages::GetGauge(int index) const
{
    return index >= 0 && index < kGauges ? m_gauges[index] : nullptr;
}

CRowStatusDisplay* CKeltoBottomPages::GetRowPanel(int index) const
{
    return index >= 0 && index < GetRowPanelCount() ? m_rowPanels[static_cast<std::size_t>(index)] : nullptr;
}

void CKeltoBottomPages::SetModesAuto()
{
    m_pRowModeCombo->setCurrentIndex(eAuto);
    m_pFlowModeCombo->setCurrentIndex(eAuto);
}

void CKeltoBottomPages::OnRowModeChosen(int index)
{
    // The row (clutch) outputs are the dry side of the master.
    if (m_pManager)
        m_pManager->SetDrySectionControlMode(index == eManual ? eManual : eAuto);
}

void CKeltoBottomPages::OnFlowModeChosen(int index)
{
    if (m_pManager)
        m_pManager->SetWetSectionControlMode(index == eManual ? eManual : eAuto);
}

// Lays out the pages in the order first page, row pages, section bar, modes. The auto-toggle range
// and the row panel indexes rely on that order. With a null manager there are no rows or sensor
// gauges, and the kept pointer is cleared, which has to happen before a manager is destroyed.
void CKeltoBottomPages::Rebuild(CKelto* manager)
{
    m_pManager = manager;
    CKeltoConfig config;
    RemoveAllPages();
    AddPage(m_pFirstPage);

    int rows = 0;
    if (manager) {
        // The lock covers the row count alone and is released before any widget is touched.
        CKeltoLocker guard(manager->GetMutex());
        rows = std::min(manager->GetRowCount(), CRowStatusDisplay::kMaxRows);
    }
    m_rowPanels[0]->SetRowRange(1, rows);

    // As few pages of at most 24 rows as hold the rows, filled evenly; a
    // single row has no page of its own. The panels are made as the row
    // count asks and kept for later starts.
    const int pages = std::max(1, (rows + kRowsPerPage - 1) / kRowsPerPage);
    // For 30 rows there are (30 + 23) / 24 = 2 pages of (30 + 1) / 2 = 15 rows: 1 to 15 and 16 to
    // 30. Without rows perPage is 0, but the loop below then does not run.
    const int perPage = std::min(kRowsPerPage, (rows + pages - 1) / pages);
    // k is both the index in m_rowPanels and the page number, which match because the first page
    // and the strip each hold place 0.
    std::size_t k = 1;
    for (int first = 1; first < rows; first += perPage, ++k) {
        if (k >= m_rowPanels.size()) {
            auto* panel = new CRowStatusDisplay(nullptr, CRowStatusDisplay::eBarView);
            panel->setObjectName(QString("rowPanel%1").arg(k));
            m_rowPanels.push_back(panel);
        }
        CRowStatusDisplay* panel = m_rowPanels[k];
        // The last page takes what is left. For 25 rows perPage is 13: the first page holds 13
        // rows, and the second, from row 14, holds 25 - 14 + 1 = 12.
        panel->SetRowRange(first, perPage < rows - first ? perPage : rows - first + 1);
        AddPage(panel);
    }
    m_rowPages = static_cast<int>(k) - 1;
    // Displays left over from a larger row count get an empty range, because HandleEvent goes
    // through every panel in m_rowPanels, shown or not.
    for (std::size_t i = k; i < m_rowPanels.size(); ++i)
        m_rowPanels[i]->SetRowRange(1, 0);
    ApplyKeltoRowSettings(manager, m_rowPanels.data(), static_cast<int>(k));

    // The section bar: on a page of its own beside rows, in the row strip's
    // place without rows, nowhere without boom sections.
    m_hasBoomSections = false;
    const int channels = CKelto::GetChannelCountForModel(config.GetCurrentWSMTModel());
    for (int c = 0; c < CPDController::kChannelCount; ++c) {
        const CPDChannel* record = manager ? manager->GetChannel(c) : nullptr;
        const bool boom = config.IsBoomChannel(c);
        // The bar's layout comes from the manager's channel record, while whether there is a bar
        // at all is decided by the configured section count. A boom channel without a record gets
        // -1 and takes no place on the bar.
        m_barSections[c] = boom && record ? std::max(0, record->GetSectionCount()) : -1;
        if (c < channels && boom && config.GetChannelSectionCount(c) > 0)
            m_hasBoomSections = true;
    }
    m_pSectionBar->SetImplement(COperationsManager::CurrentImplement());
    if (m_hasBoomSections && rows == 0) {
        // setParent moves a widget to the new parent's origin and hides it, so the geometry and
        // show() have to follow it, here and in the other branch.
        m_pSectionBar->setParent(m_pFirstPage);
        m_pSectionBar->setGeometry(12, 68, 276, 24);
        m_pSectionBar->show();
    } else {
        m_pSectionBar->setParent(m_pSectionBarPage);
        m_pSectionBar->setGeometry(12, 36, 276, 24);
        m_pSectionBar->show();
        if (m_hasBoomSections)
            AddPage(m_pSectionBarPage);
        else
            m_pSectionBarPage->hide();
    }
    // The strip gives up its place only to the section bar; with neither rows nor boom sections it
    // stays, empty.
    m_rowPanels[0]->setVisible(rows > 0 || !m_hasBoomSections);

    int boomSections = 0;
    int clutchOutputs = 0;
    config.GetMaxSectionOutputs(boomSections, clutchOutputs);
    // Each choice is enabled by its own outputs, so the page can appear with one of its two lines
    // greyed out.
    const bool rowMode = clutchOutputs > 0;
    const bool flowMode = boomSections > 0;
    m_pRowModeLabel->setEnabled(rowMode);
    m_pRowModeCombo->setEnabled(rowMode);
    m_pFlowModeLabel->setEnabled(flowMode);
    m_pFlowModeCombo->setEnabled(flowMode);
    if (rowMode || flowMode)
        AddPage(m_pModePage);
    else
        m_pModePage->hide();

    // Only the row pages cycle. The section bar and mode pages were added after them and so lie
    // outside the range, as does page 0.
    SetAutoToggleRange(1, static_cast<int>(k) - 1);
    SetCurrentPage(0);
    RebuildGauges(manager);
}

// Hands out the six gauges by kind and records where each kind starts, so HandleEvent can find a
// sensor's gauge from its kind and index alone.
void CKeltoBottomPages::RebuildGauges(CKelto* manager)
{
    // Clears all six first, since a gauge that had a sensor before may have none now.
    for (CAccessorySensorTile* gauge : m_gauges) {
        gauge->SetKind(CAccessorySensorTile::eNone);
        gauge->SetNoValue(0);
        gauge->SetValue(0.0, 0);
    }
    int counts[kEventKinds] = {};
    if (manager) {
        CKeltoLocker guard(manager->GetMutex());
        counts[eEventHopper] = manager->GetHopperCount();
        counts[eEventRpm] = manager->GetRPMSensorCount();
        counts[eEventPressure] = manager->GetPressureSensorCount();
        counts[eEventLiquidPressure] = manager->GetLiquidPressureCount();
    }
    // Each kind's gauges follow the kinds before it; a sensor past the
    // sixth place has none.
    int g = 0;
    // g keeps counting past the last gauge so that the offsets stay true. With 5 hoppers and 3 rpm
    // sensors, rpm starts at 5, its second and third sensors have no gauge, and pressure starts at
    // 8, where HandleEvent drops its values.
    for (int kind = eEventHopper; kind < eEventFlow; ++kind) {
        m_gaugeOffsets[kind] = g;
        for (int i = 0; i < std::max(0, counts[kind]); ++i, ++g) {
            if (g >= kGauges)
                continue;
            int tile = CAccessorySensorTile::eHopper;
            if (kind == eEventRpm)
                tile = i % 2 == 0 ? CAccessorySensorTile::eShaftRpm : CAccessorySensorTile::eFanRpm;
            else if (kind == eEventPressure)
                tile = CAccessorySensorTile::ePressure;
            else if (kind == eEventLiquidPressure)
                tile = CAccessorySensorTile::eLiquidPressure;
            m_gauges[g]->SetKind(tile);
        }
    }
    // Stored before the null test, so all five offsets belong to this rebuild even without a
    // manager.
    m_gaugeOffsets[eEventFlow] = g;
    if (!manager)
        return;
    CKeltoConfig config;
    const int channels = CKelto::GetChannelCountForModel(config.GetCurrentWSMTModel());
    for (int c = 0; c < channels && c < CPDController::kChannelCount && g < kGauges; ++c)
        if (config.GetChannelMaterialType(c) == kAnhydrous && config.GetChannelNode(c))
            m_gauges[g++]->SetKind(CAccessorySensorTile::eFlowRate);
}

// Handles three sorts of event. One of these counts as handled even when its index, kind or
// channel has no place on the pages; false is left for events of other types.
bool CKeltoBottomPages::HandleEvent(QEvent* event)
{
    if (const auto* row = dynamic_cast<const CRowDataEvent*>(event)) {
        // No break at the first match: a row is held by the strip and, when there are row pages,
        // by its bar display too.
        for (CRowStatusDisplay* panel : m_rowPanels)
            if (panel->HoldsRow(row->m_row))
                panel->SetRowData(row->m_row, row->m_data);
        return true;
    }
    if (const auto* sensor = dynamic_cast<const CSensorValueEvent*>(event)) {
        if (sensor->m_kind < 0 || sensor->m_kind >= kEventKinds || sensor->m_index < 0)
            return true;
        const int slot = m_gaugeOffsets[sensor->m_kind] + sensor->m_index;
        if (slot < kGauges) {
            m_gauges[slot]->SetNoValue(sensor->m_noValue);
            m_gauges[slot]->SetValue(sensor->m_value, slot + 1);
        }
        return true;
    }
    if (event->type() == static_cast<QEvent::Type>(CSectionStatusEvent::kEventType)) {
        const auto* status = static_cast<const CSectionStatusEvent*>(event);
        const int channel = status->GetChannel();
        if (!m_pManager || !m_hasBoomSections || channel < 0 || channel >= m_pManager->GetChannelCount())
            return true;
        // The bar holds the boom channels' sections one after another.
        int offset = 0;
        // Walks the channels up to the event's own and adds up the sections before it. With
        // sections {10, -1, 6, -1}, channel 2 starts at 10 and its section 3 is cell 13. The
        // event's channel is skipped if it is not on the bar.
        for (int c = 0; c < CPDController::kChannelCount; ++c) {
            const int sections = m_barSections[c];
            if (sections < 0)
                continue;
            if (c != channel) {
                offset += sections;
                continue;
            }
            for (int s = 0; s < sections; ++s)
                m_pSectionBar->SetSectionState(offset + s, status->GetState(s), false);
            // The states are set with false as the last argument, and one update() after the loop
            // asks for the repaint.
            m_pSectionBar->update();
            break;
        }
        return true;
    }
    return false;
}
