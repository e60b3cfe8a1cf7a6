// The section layout of each channel from its own settings: section widths,
// row count and target rate go into the channel's coverage layer, its
// sections are appended to the layer's switching, and the channel's stored
// on state is recorded in the manager.
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoPlugin.h"

#include "core/Operations/Coverage/SectionSwitchController.h"
#include "core/Operations/Implement.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/SectionLayout.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PDControl/KeltoConfig.h"

#include <algorithm>

// Empties both per-layer targets and the channel tally. ApplyChannelLayout appends to whatever is
// there and takes a tally of 0 as the sign of a layer's first channel, so a new round of layouts
// has to begin here. The channels' on states are left alone.
void CKelto::ClearLayerLayouts()
{
    CKeltoLocker guard(m_mutex);
    for (int layer = 0; layer < kChannelCount; ++layer) {
        m_layerSources[layer]->SetSectionCount(0);
        m_switchControllers[layer]->SetSectionCount(0);
        m_layerChannels[layer] = 0;
    }
}

// Adds one channel to its layer; calling it twice without ClearLayerLayouts in between appends the
// sections twice.
void CKelto::ApplyChannelLayout(int channel, const SChannelLayout& layout)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    CKeltoLocker guard(m_mutex);
    // Recorded before the layer check, so a channel without a valid layer still gets its on state.
    m_channels[channel].m_on = layout.on;
    const int layer = m_channelLayer[channel];
    if (layer < 0 || layer >= kChannelCount)
        return;
    CSectionLayout& target = *m_layerSources[layer];
    CSectionSwitchController& controller = *m_switchControllers[layer];
    const bool first = m_layerChannels[layer]++ == 0;
    if (first) {
        // The layer's first channel sets its kind, rows, rate and switching.
        target.SetMaterialType(layout.materialType);
        target.SetRowCount(layout.rowCount);
        target.SetTargetRate(layout.targetRate);
        controller.SetValveLatencies(layout.onLatency, layout.offLatency);
        controller.SetOverlapDistances(layout.onOverlap, layout.offOverlap);
        controller.SetCoverageThreshold(layout.threshold);
    }
    const int limit = CSectionLayout::kMaxSections;
    // Bounds the count before it indexes sectionWidths, and turns a negative count into the
    // no-sections case.
    const int sections = std::clamp(layout.sectionCount, 0, limit);
    // The layout's sections follow those of the layer's earlier channels.
    int at = target.GetSectionCount();
    // A channel without sections still covers ground, so it takes one section of singleWidth,
    // provided the layer has room.
    if (sections < 1) {
        if (at < limit) {
            target.SetSectionCount(at + 1);
            target.SetSectionWidth(at, layout.singleWidth);
            if (first)
                target.SetSectionOnMask(0);
        }
    } else {
        // Sections beyond the layer's limit are dropped from the end: with room for 2 and a
        // channel of 5, the first 2 are kept.
        const int n = std::min(sections, limit - at);
        target.SetSectionCount(at + n);
        for (int j = 0; j < n; ++j)
            target.SetSectionWidth(at + j, layout.sectionWidths[j]);
    }
    // Switching always counts the channel's own width for a channel
    // without sections.
    at = controller.GetSectionCount();
    // The maximum turns 0 sections into 1, while 3 stay 3. The room left is worked out from the
    // controller's own count.
    const int added = std::min(std::max(sections, 1), limit - at);
    if (added <= 0)
        return;
    controller.SetSectionCount(at + added);
    for (int j = 0; j < added; ++j)
        controller.SetSectionWidth(at + j, sections < 1 ? layout.channelWidth : layout.sectionWidths[j]);
}

// Gathers everything into a plain value, so the configuration is read before ApplyChannelLayout
// takes the lock.
SChannelLayout CKeltoPlugin::ReadChannelLayout(CKeltoConfig& config, int channel, bool sectionControl,
                                               bool monitorChannel, const CImplement* implement)
{
    SChannelLayout layout;
    // Without section control the count is 0, which ApplyChannelLayout turns into a single
    // section.
    layout.sectionCount = sectionControl ? std::clamp(config.GetChannelSectionCount(channel), 0,
                                                      int(CSectionLayout::kMaxSections))
                                         : 0;
    for (int j = 0; j < layout.sectionCount; ++j)
        layout.sectionWidths[j] = config.GetChannelSectionWidth(channel, j);
    layout.rowCount = config.GetChannelRowCount(channel);
    layout.materialType = config.GetChannelMaterialType(channel);
    layout.targetRate = config.GetChannelDefaultRate(channel);
    layout.channelWidth = config.GetChannelWidth(channel);
    // The two widths differ only for the monitor channel with an implement present: coverage then
    // takes the implement's application width, while switching keeps the channel's own.
    layout.singleWidth = monitorChannel && implement ? implement->getApplicationWidth() : layout.channelWidth;
    // The off latency comes first here, the reverse of SetValveLatencies.
    config.GetChannelDelays(channel, layout.offLatency, layout.onLatency);
    // Without preferences the overlaps and threshold keep the values SChannelLayout starts with.
    if (const CPreferences* p = g_pPreferences) {
        layout.onOverlap = p->m_onOverlap.Get();
        layout.offOverlap = p->m_offOverlap.Get();
        layout.threshold = p->m_boomSwitchingThreshold.Get();
    }
    layout.on = config.IsChannelOn(channel);
    return layout;
}

// Channels go in ascending order, so the lowest-numbered channel of a layer sets its material
// type, rows and rate, and sections line up by channel number.
void CKeltoPlugin::ApplyChannelLayouts(CKelto& kelto, CKeltoConfig& config, const CImplement* implement)
{
    kelto.ClearLayerLayouts();
    const bool sectionControl = config.UsesSectionControl();
    for (int channel = 0; channel < CPDController::kChannelCount; ++channel) {
        if (kelto.GetChannelLayer(channel) < 0)
            continue;
        const bool monitor = kelto.HasMonitorChannel() && kelto.GetMonitorChannel() == channel;
        const SChannelLayout layout = ReadChannelLayout(config, channel, sectionControl, monitor, implement);
        kelto.SetChannelSectionCount(channel, layout.sectionCount);
        kelto.ApplyChannelLayout(channel, layout);
    }
}

// Returns null for a layer out of range; otherwise ownership stays with m_switchControllers.
CSectionSwitchController* CKelto::GetLayerSwitchController(int layer)
{
    return layer >= 0 && layer < kChannelCount ? m_switchControllers[layer].get() : nullptr;
}

// Reads the state ApplyChannelLayout stored, under the same lock; an unknown channel counts as
// off.
bool CKelto::IsChannelOn(int channel)
{
    if (channel < 0 || channel >= kChannelCount)
        return false;
    CKeltoLocker guard(m_mutex);
    return m_channels[channel].m_on;
}
