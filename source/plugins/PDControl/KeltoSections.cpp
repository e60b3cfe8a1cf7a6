// How many sections and clutches the master switches, which operator
// switch controls which output, the rows and widths they cover,
// the masks sent on every fix from each channel's coverage, and the states
// the master reports back. Also the channels' totals and product levels,
// the anhydrous tank pressure and the choice between the two speed sources.

#include "plugins/PDControl/Kelto.h"

#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Coverage/SectionSwitchController.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/SectionStatusEvent.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kSystem = SProcessDataMessage::eSystemElement;
constexpr int kModule = SProcessDataMessage::eModuleElement;
constexpr int kDry = SProcessDataMessage::eDrySectionElement;
constexpr int kWet = SProcessDataMessage::eWetSectionElement;
constexpr int kGpsSource = 5;
// Half a mile an hour: below it the clutches stay as they are.
constexpr double kDryMinimumSpeedKmh = 0.5 * 1.6093472;
constexpr int kMaxWetSections = 24;

bool IsDryType(int type)
{
    return type == 0 || type == 1;
}

bool IsWetType(int type)
{
    return type == 2 || type == 4 || type == 5;
}

// Width of implement section index, clamped to the implement's sections
// (an output beyond them takes the last one's width); 0 without sections.
double SectionWidth(const CImplement* implement, int index)
{
    const int count = implement ? implement->getSectionCount() : 0;
    if (count <= 0)
        return 0.0;
    const double width = implement->getSectionWidth(std::clamp(index, 0, count - 1));
    return width > 0.0 ? width : 0.0;
}

struct SOutputCounts
{
    int dry = 0;
    int wet = 0;
    int drySwitches = 0;
    int wetSwitches = 0;
};

} // namespace

// ----- Counting and assigning the outputs -----------------------------------------

std::vector<int> CKelto::DistributeOutputs(int count, int switches)
{
    std::vector<int> out;
    if (count <= 0 || switches <= 0)
        return out;
    const int per = std::max(1, count / switches);
    int rem = count - per * switches;
    const int half = (switches - rem + 1) / 2;
    for (int k = 1; k <= switches && static_cast<int>(out.size()) < count; ++k) {
        for (int i = 0; i < per && static_cast<int>(out.size()) < count; ++i)
            out.push_back(k);
        if (rem > 0 && k > half && static_cast<int>(out.size()) < count) {
            out.push_back(k);
            --rem;
        }
    }
    return out;
}

// Tells the master which operator switch controls each output of one
// element; the highest switch given an output (0 for none).
int CKelto::SendSwitchOwners(int element, int outputs, int switches)
{
    int last = 0;
    const std::vector<int> owners = DistributeOutputs(outputs, switches);
    for (std::size_t j = 0; j < owners.size(); ++j) {
        SetDDI(element, static_cast<int>(j) + 1, 0xEC02, static_cast<std::uint32_t>(owners[j]));
        last = owners[j];
    }
    return last;
}

void CKelto::CheckBoomSwitching(CKeltoConfig& cfg)
{
    int boomSections = 0;
    int clutchOutputs = 0;
    const bool outputs = cfg.GetMaxSectionOutputs(boomSections, clutchOutputs) > 0;
    ConfigItem* modules = cfg.GetModulesNode(false);
    CKeltoLocker guard(m_mutex);
    m_drySectionCount = 0;
    m_wetSectionCount = 0;
    int drySwitches = 0;
    int wetSwitches = 0;
    if (outputs && modules) {
        for (int c = 0; c < modules->getChildCount(); ++c) {
            ConfigItem* node = modules->getChild(c);
            if (!node || node->getName() != "module")
                continue;
            const int address = node->getInt("address", -1);
            if (address < 1 || address > kModuleCount || !m_modules[address - 1].IsPresent())
                continue;
            switch (node->getInt("type", 255)) {
            case 5: {
                const int n = node->getInt("boom_sections", 0);
                SetDDI(kModule, address, 0xE40D, 0xFFFFFF00u | (static_cast<std::uint32_t>(n) & 0xFFu));
                m_wetSectionCount += n;
                break;
            }
            case 6: wetSwitches = node->getInt("boom_section_switches", 0) - 1; break;
            case 7: drySwitches = node->getInt("clutch_switches", 0) - 1; break;
            case 8:
            case 11: {
                const int n = node->getInt("clutch_outputs", 0);
                SetDDI(kModule, address, 0xE40C, 0xFFFFFF00u | (static_cast<std::uint32_t>(n) & 0xFFu));
                m_drySectionCount += n;
                break;
            }
            default: break;
            }
        }
    }
    if (drySwitches < 1)
        m_drySectionCount = 0;
    if (wetSwitches < 1)
        m_wetSectionCount = 0;
    m_drySwitchCount = std::max(drySwitches, 0);
    m_wetSwitchCount = std::max(wetSwitches, 0);
    if (m_drySectionCount > 0 || m_wetSectionCount > 0)
        CProgramLog::Log(eLogInfo, "Kelto supportsBoomSwitching");
}

void CKelto::ConfigureSections(CKeltoConfig& cfg)
{
    const CImplement* implement = COperationsManager::CurrentImplement();
    const int implementSections = implement ? implement->getSectionCount() : 0;
    const int implementRows = implement ? implement->getRows() : 0;
    const double rowSpacing = implement ? implement->getRowSpacing() : 0.0;

    // The counts again, from the types the modules reported.
    SOutputCounts counts;
    ConfigItem* modules = cfg.GetModulesNode(false);
    int boomSections = 0;
    int clutchOutputs = 0;
    const bool outputs = cfg.GetMaxSectionOutputs(boomSections, clutchOutputs) > 0;
    m_mutex.lock();
    if (outputs && modules) {
        for (int c = 0; c < modules->getChildCount(); ++c) {
            ConfigItem* node = modules->getChild(c);
            if (!node || node->getName() != "module")
                continue;
            const int address = node->getInt("address", -1);
            if (address < 1 || address > kModuleCount || !m_modules[address - 1].IsPresent())
                continue;
            switch (m_modules[address - 1].m_type) {
            case 5: counts.wet += node->getInt("boom_sections", 0); break;
            case 6: counts.wetSwitches = node->getInt("boom_section_switches", 0) - 1; break;
            case 7: counts.drySwitches = node->getInt("clutch_switches", 0) - 1; break;
            case 8:
            case 11: counts.dry += node->getInt("clutch_outputs", 0); break;
            default: break;
            }
        }
    }
    if (counts.drySwitches < 1)
        counts.dry = 0;
    if (counts.wetSwitches < 1)
        counts.wet = 0;
    m_drySectionCount = counts.dry;
    m_wetSectionCount = counts.wet;
    m_drySwitchCount = std::max(counts.drySwitches, 0);
    m_wetSwitchCount = std::max(counts.wetSwitches, 0);

    // Clutch outputs: switches, then rows.
    int lastSwitch = 0;
    if (m_drySectionCount > 0 && counts.drySwitches > 0) {
        CProgramLog::Log(eLogInfo, "Kelto has dry sections: %d (%d)  %d", m_drySectionCount, implementSections,
                         counts.drySwitches);
        lastSwitch = SendSwitchOwners(kDry, m_drySectionCount, counts.drySwitches);
        int firstRow = 1;
        for (int j = 1; j <= m_drySectionCount; ++j) {
            std::uint32_t value = 0;
            if (implementSections > 0 && rowSpacing > 0.0 && j <= implementSections) {
                int n = static_cast<int>(SectionWidth(implement, j - 1) / rowSpacing + 0.5);
                n = std::max(0, std::min(n, implementRows - firstRow + 1));
                value = (static_cast<std::uint32_t>(firstRow) << 8) + static_cast<std::uint32_t>(n);
                firstRow += n;
            }
            SetDDI(kDry, j, 0xE200, 0xFFFF0000u | (value & 0xFFFFu));
        }
        m_mutex.unlock();
        SetDrySectionStates(0, true);
        m_mutex.lock();
    }
    for (int k = lastSwitch + 1; k <= counts.drySwitches; ++k)
        SetDDI(kDry, k, 0xEC02, 0);
    if (m_drySectionCount > 0)
        for (CPDChannel& channel : m_channels)
            if (IsDryType(channel.GetType()))
                channel.m_sectionOnMask = -1;

    // Boom sections: switches, then channels and widths.
    lastSwitch = 0;
    if (m_wetSectionCount > 0 && counts.wetSwitches > 0) {
        CProgramLog::Log(eLogInfo, "Kelto has wet sections: %d (%d)  %d", m_wetSectionCount, implementSections,
                         counts.wetSwitches);
        lastSwitch = SendSwitchOwners(kWet, m_wetSectionCount, counts.wetSwitches);
        int handled = 0;
        for (int ch = 0; ch < kChannelCount && handled < kMaxWetSections; ++ch) {
            const CPDChannel& channel = m_channels[ch];
            if (!IsWetType(channel.GetType()) || channel.GetSectionCount() <= 0)
                continue;
            for (int s = 0; s < channel.GetSectionCount() && handled < kMaxWetSections; ++s) {
                const int section = handled + 1;
                const int width = static_cast<int>(SectionWidth(implement, handled) * 1000.0);
                SetDDI(kWet, section, 0xEC00, static_cast<std::uint32_t>(ch + 1));
                SetDDI(kWet, section, 0xE20A, static_cast<std::uint32_t>(width));
                CProgramLog::Log(eLogDebug, "Section width for section num %d is %dmm", handled + 1, width);
                ++handled;
            }
        }
        m_mutex.unlock();
        SetWetSectionStates(-1, true);
        m_mutex.lock();
    }
    for (int k = lastSwitch + 1; k <= counts.wetSwitches; ++k)
        SetDDI(kWet, k, 0xEC02, 0);
    if (m_wetSectionCount > 0)
        for (CPDChannel& channel : m_channels)
            if (IsWetType(channel.GetType()))
                channel.m_sectionOnMask = -1;
    m_mutex.unlock();
}

// ----- Sending the masks and the mode --------------------------------------------

void CKelto::SetWetSectionStates(int mask, bool force)
{
    CKeltoLocker guard(m_mutex);
    if (m_wetSectionCount < 1)
        return;
    // Running on the second source while GPS is the first: every section on.
    if (m_activeSpeedSource == 2 && m_groundSpeedSources.primary.speedSource == kGpsSource)
        mask = -1;
    if (mask != m_wetSectionStates || force) {
        SetDDI(kSystem, 32, 0xF013, static_cast<std::uint32_t>(mask));
        m_wetSectionCommand = mask;
    }
}

void CKelto::SetDrySectionStates(int mask, bool force)
{
    CKeltoLocker guard(m_mutex);
    if (m_drySectionCount < 1)
        return;
    if (m_activeSpeedSource == 2 && m_groundSpeedSources.primary.speedSource == kGpsSource)
        mask = -1;
    if (mask != m_drySectionStates || force)
        SetDDI(kSystem, 31, 0xF013, static_cast<std::uint32_t>(mask));
}

void CKelto::SetOperatingMode(int mode)
{
    int previous = 0;
    {
        CKeltoLocker guard(m_mutex);
        SetDDI(kSystem, 30, 0xF011, 0xFFFFFF00u | (static_cast<std::uint32_t>(mode) & 0xFFu));
        previous = m_operatingMode;
    }
    SetDrySectionStates(mode != 0 ? -1 : 0);
    SetWetSectionStates(mode != 0 ? -1 : 0);
    bool feed = false;
    {
        CKeltoLocker guard(m_mutex);
        if (mode == 0 && previous == 3) {
            m_hasPosition = false;
            m_odometer = 0.0;
            m_distanceStep = 0.0;
        }
        feed = m_appliedRateEnabled;
    }
    if (mode == 0 && previous == 3 && feed) {
        const bool monitorOnly = HasValidConfiguration() && !HasControlledChannel();
        CKeltoLocker guard(m_mutex);
        m_monitorOnly = monitorOnly;
    }
    CKeltoLocker guard(m_mutex);
    m_operatingMode = mode;
}

// ----- Every fix -------------------------------------------------------------

void CKelto::NewPosition(const SGPSData& fix)
{
    const bool hasSpeed = fix.m_Speed < 1e300;
    const bool valid = fix.m_GPSQuality > 1 && !fix.m_Position.IsNull() && hasSpeed;
    int primary = 0;
    {
        CKeltoLocker guard(m_mutex);
        primary = m_groundSpeedSources.primary.speedSource;
    }
    const std::int64_t now = m_clock();
    if (valid) {
        if (primary == kGpsSource)
            SelectSpeedSource(1);
        CKeltoLocker guard(m_mutex);
        if (m_hasPosition)
            m_distanceStep = m_lastPosition.DistanceTo(fix.m_Position);
        m_lastPosition = fix.m_Position;
        m_hasPosition = true;
        m_fixTime = now;
    } else {
        if (!hasSpeed || fix.m_Speed < 0.001) {
            CKeltoLocker guard(m_mutex);
            m_distanceStep = 0.0;
        }
        if (m_commsState == eStateRunning && now - m_fixTime > 3500 && primary == kGpsSource)
            SelectSpeedSource(2);
    }
    {
        CKeltoLocker guard(m_mutex);
        m_newFix = true;
        m_gpsSpeed = hasSpeed && fix.m_Speed >= 0.0 ? fix.m_Speed : 0.0;
        m_odometer += m_distanceStep;
        m_gpsDistance = m_odometer;
    }
    UpdateSectionControl(fix);
}

bool CKelto::IsFieldOpenNow() const
{
    if (m_fieldOpenQuery)
        return m_fieldOpenQuery();
    CCoverageLoggingThread* coverage = CCoverageLoggingThread::GetInstance();
    return coverage && coverage->IsFieldActive();
}

void CKelto::UpdateSectionControl(const SGPSData& fix)
{
    const bool fieldOpen = IsFieldOpenNow();
    int dryMask = fieldOpen ? 0 : -1;
    int wetMask = fieldOpen ? 0 : -1;
    bool dryFlush = false;
    bool wetFlush = false;
    int dryFlushMask = 0;
    int wetFlushMask = 0;
    struct STarget
    {
        int channel;
        double rate;
    };
    STarget resend[kChannelCount];
    int resendCount = 0;
    CCoverageLoggingThread* coverage = fieldOpen ? CCoverageLoggingThread::GetInstance() : nullptr;
    {
        CKeltoLocker guard(m_mutex);
        const bool switchOn = m_masterSwitch.m_on;
        const bool working = GetWorkState() != 0 && switchOn;
        bool updated[kChannelCount] = {false, false, false, false};
        const int channels = std::min(GetChannelCount(), int(kChannelCount));
        for (int ch = 0; fieldOpen && ch < channels; ++ch) {
            const int layer = m_channelLayer[ch];
            if (layer < 0 || layer >= kChannelCount || !m_layerSources[layer])
                continue;
            CSectionLayout* layout = m_layerSources[layer].get();
            CCoverageLayer* coverageLayer = coverage ? coverage->FindLayerForSource(layout) : nullptr;
            if (!coverageLayer && !m_coverageStoreOverride)
                continue;
            CPDChannel& channel = m_channels[ch];
            const bool feeds = m_appliedRateEnabled && m_appliedRateChannel == ch;
            if (!feeds && !channel.m_on) {
                layout->SetSectionOnMask(0);
                continue;
            }
            int mask = 0;
            switch (channel.m_controlMode) {
            case 1: mask = channel.m_actualRate > 0.001 ? channel.GetEffectiveSectionMask() : 0; break;
            case 2:
                mask = working ? channel.GetEffectiveSectionMask() : 0;
                channel.m_actualRate = m_monitoredPopulation;
                layout->AddAppliedRateSample(m_monitoredPopulation);
                break;
            case 3: mask = working ? (m_monitorOnly ? channel.GetSectionOnMask() : -1) : 0; break;
            default: break;
            }
            if (channel.m_controlMode >= 1 && channel.m_controlMode <= 3)
                layout->SetSectionOnMask(mask);
            CSectionSwitchController& controller = *m_switchControllers[layer];
            if (!updated[layer]) {
                CCoverageStore* store =
                    m_coverageStoreOverride ? m_coverageStoreOverride : coverageLayer->GetCoverageStore();
                controller.Update(fix, *store);
                updated[layer] = true;
                if (switchOn && controller.GetSectionCount() > 1) {
                    const int out = static_cast<int>(controller.GetSectionOnMask());
                    if (IsDryType(channel.GetType()))
                        dryMask |= out;
                    else if (IsWetType(channel.GetType()))
                        wetMask |= out;
                }
            }
            if (m_flushState == 1 && channel.m_flush) {
                if (channel.GetType() == 2) {
                    wetFlush = true;
                    wetFlushMask |= channel.m_flushSectionMask;
                } else if (channel.GetType() == 1 || channel.GetType() == 4) {
                    dryFlush = true;
                    dryFlushMask |= channel.m_flushSectionMask;
                }
            }
            if (channel.m_coverageSwitching && channel.GetSectionCount() <= 1) {
                int earlier = 0;
                for (int e = 0; e < ch; ++e)
                    earlier += m_channelLayer[e] == layer ? 1 : 0;
                bool off = earlier < 32 && ((controller.GetSectionOnMask() >> earlier) & 1u) == 0;
                if (m_flushState == 1)
                    off = false;
                if (off != channel.m_coverageOff) {
                    channel.m_coverageOff = off;
                    resend[resendCount++] = {ch, channel.GetTargetRate()};
                }
            }
        }
    }
    for (int i = 0; i < resendCount; ++i)
        SetChannelTargetRate(resend[i].channel, resend[i].rate);

    int flushState = 0;
    bool switchOn = false;
    double speed = 0.0;
    {
        CKeltoLocker guard(m_mutex);
        flushState = m_flushState;
        switchOn = m_masterSwitch.m_on;
        speed = m_gpsSpeed;
    }
    if (flushState == 1 && dryFlush)
        SetDrySectionStates(dryFlushMask);
    else if (switchOn && speed > kDryMinimumSpeedKmh && m_drySectionControlMode == 1)
        SetDrySectionStates(dryMask);
    else
        SetDrySectionStates(-1);
    if (flushState == 1 && wetFlush)
        SetWetSectionStates(wetFlushMask);
    else if (m_wetSectionControlMode == 1)
        SetWetSectionStates(wetMask);
    else
        SetWetSectionStates(-1);
}

// ----- Reported section states ---------------------------------------------------

void CKelto::ApplyDrySectionState(int section, bool on)
{
    CKeltoLocker guard(m_mutex);
    int k = section;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        CPDChannel& channel = m_channels[ch];
        if (!IsDryType(channel.GetType()))
            continue;
        if (k >= 0 && k < channel.GetSectionCount()) {
            channel.SetSectionOnBit(k, on);
            if (CSectionLayout* layout = GetChannelLayout(ch))
                layout->SetSectionOnMask(channel.GetEffectiveSectionMask());
        }
        k -= channel.GetSectionCount();
    }
}

void CKelto::ApplyWetSectionState(int section, bool on)
{
    std::vector<QEvent*> events;
    {
        CKeltoLocker guard(m_mutex);
        int k = section;
        const bool commanded = section >= 0 && section < 32 && ((m_wetSectionCommand >> section) & 1) != 0;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            CPDChannel& channel = m_channels[ch];
            if (!IsWetType(channel.GetType()))
                continue;
            if (k >= 0 && k < channel.GetSectionCount()) {
                channel.SetSectionOnBit(k, on);
                channel.SetSectionStatusBit(k, !(!on && commanded));
                const int mask = channel.GetEffectiveSectionMask();
                if (CSectionLayout* layout = GetChannelLayout(ch))
                    layout->SetSectionOnMask(mask);
                events.push_back(new CSectionStatusEvent(mask, channel.m_sectionStatusMask,
                                                         reinterpret_cast<void*>(static_cast<std::intptr_t>(ch)),
                                                         COperationsManager::CurrentImplement()));
            }
            k -= channel.GetSectionCount();
        }
    }
    for (QEvent* event : events)
        PostEvent(event);
}

// ----- Layers --------------------------------------------------------------------

void CKelto::RegisterChannelLayer(int channel)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    CKeltoLocker guard(m_mutex);
    if (m_channelLayer[channel] >= 0)
        return;
    if (m_layersUsed >= kChannelCount) {
        CProgramLog::Log(eLogWarning, "Kelto: no layer left for channel %d", channel + 1);
        return;
    }
    m_channelLayer[channel] = m_layersUsed++;
}

void CKelto::SetSectionClock(IGuidanceClock* clock)
{
    CKeltoLocker guard(m_mutex);
    for (auto& controller : m_switchControllers)
        controller->SetClock(clock);
}

int CKelto::GetChannelLayer(int channel) const
{
    return channel >= 0 && channel < kChannelCount ? m_channelLayer[channel] : -1;
}

CSectionLayout* CKelto::GetLayerSource(int layer)
{
    return layer >= 0 && layer < kChannelCount ? m_layerSources[layer].get() : nullptr;
}

CSectionLayout* CKelto::GetChannelLayout(int channel)
{
    return GetLayerSource(GetChannelLayer(channel));
}

void CKelto::ApplyImplement(const CImplement* implement)
{
    if (!implement)
        implement = COperationsManager::CurrentImplement();
    CKeltoLocker guard(m_mutex);
    const int sections = implement ? std::clamp(implement->getSectionCount(), 0, 32) : 0;
    for (int layer = 0; layer < kChannelCount; ++layer) {
        CSectionLayout& layout = *m_layerSources[layer];
        CSectionSwitchController& controller = *m_switchControllers[layer];
        layout.SetSectionCount(sections);
        controller.SetSectionCount(std::max(sections, 1));
        if (implement)
            layout.SetRowCount(implement->getRows());
        for (int i = 0; i < sections; ++i) {
            layout.SetSectionWidth(i, implement->getSectionWidth(i));
            controller.SetSectionWidth(i, implement->getSectionWidth(i));
        }
    }
}

// ----- Totals, levels and tank pressure -------------------------------------------

void CKelto::SetAccumulator(int channel, double value)
{
    if (channel < 0 || channel >= kChannelCount || !(std::fabs(value) < 2e9)) {
        CProgramLog::Log(eLogWarning, "Kelto: accumulator %g for channel %d refused", value, channel + 1);
        return;
    }
    {
        CKeltoLocker guard(m_mutex);
        int ddi = 0;
        switch (m_channels[channel].GetType()) {
        case 0: ddi = 82; break;
        case 1: case 4: case 5: ddi = 81; break;
        case 2: case 3: ddi = 80; break;
        default: PELVAN_ASSERT(false); break;
        }
        if (ddi != 0)
            SetDDI(SProcessDataMessage::eChannelElement, channel + 1, ddi,
                   static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value))));
        m_channels[channel].m_applicationTotal = value;
    }
    CProgramLog::Log(eLogVerbose, "Channel accumulator for channel %d set to %f", channel + 1, value);
}

// Calls reset for each of the first count channels that carries a product
// (its type read under the lock, the reset made without it).
template <class Reset>
static void ForEachProductChannel(CKeltoMutex& mutex, const CPDChannel* channels, int count, Reset reset)
{
    for (int ch = 0; ch < count; ++ch) {
        int type = -1;
        {
            CKeltoLocker guard(mutex);
            type = channels[ch].GetType();
        }
        if (type != -1)
            reset(ch);
    }
}

void CKelto::ResetAllAccumulators()
{
    ForEachProductChannel(m_mutex, m_channels, std::min(GetChannelCount(), int(kChannelCount)),
                          [this](int ch) { ResetAccumulator(ch); });
    CProgramLog::Log(eLogVerbose, "All channel accumulators reset");
}

void CKelto::SetProductLevel(int channel, double level)
{
    if (channel < 0 || channel >= kChannelCount || !(std::fabs(level) < 2e9)) {
        CProgramLog::Log(eLogWarning, "Kelto: product level %g for channel %d refused", level, channel + 1);
        return;
    }
    // The nearest count: a level of 1499.9999 ml is 1500 on the wire.
    const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(level)));
    {
        CKeltoLocker guard(m_mutex);
        int ddi = 0;
        switch (m_channels[channel].GetType()) {
        case 0: ddi = 77; break;
        case 1: case 4: case 5: ddi = 74; break;
        case 2: case 3: ddi = 71; break;
        default:
            PELVAN_ASSERT(false);
            PELVAN_ASSERT(false);
            break;
        }
        if (ddi != 0) {
            SetDDI(SProcessDataMessage::eMaterialElement, channel + 1, ddi, v);
            SetDDI(SProcessDataMessage::eMaterialElement, channel + 1, ddi + 1, 0);
        }
        m_channels[channel].m_productContent = level;
    }
    CProgramLog::Log(eLogVerbose, "Product level reset for channel %d", channel + 1);
}

double CKelto::GetChannelAccumulator(int channel)
{
    if (channel < 0 || channel >= kChannelCount)
        return 0.0;
    CKeltoLocker guard(m_mutex);
    return m_channels[channel].m_applicationTotal;
}

double CKelto::GetChannelProductLevel(int channel)
{
    if (channel < 0 || channel >= kChannelCount)
        return 0.0;
    CKeltoLocker guard(m_mutex);
    return m_channels[channel].m_productContent;
}

void CKelto::ResetProductLevel(int channel)
{
    CKeltoConfig config;
    const double level = config.GetChannelNode(channel) ? config.GetProductLevelSettings(channel).resetLevel : 0.0;
    SetProductLevel(channel, level);
}

void CKelto::ResetAllProductLevels()
{
    ForEachProductChannel(m_mutex, m_channels, kChannelCount, [this](int ch) { ResetProductLevel(ch); });
    CProgramLog::Log(eLogVerbose, "All product levels reset");
}

double CKelto::GetTankPressure(int channel)
{
    if (channel < 0 || channel > 3)
        return 0.0;
    CKeltoLocker guard(m_mutex);
    return m_channels[channel].m_tankPressure;
}

void CKelto::SetTankPressure(int channel, double pressure)
{
    // kPa; the wire holds Pa in 32 bits.
    if (channel < 0 || channel > 3 || !(std::fabs(pressure) < 2e6)) {
        CProgramLog::Log(eLogWarning, "Kelto: tank pressure %g kPa for channel %d refused", pressure, channel + 1);
        return;
    }
    CKeltoLocker guard(m_mutex);
    SetDDI(SProcessDataMessage::eMaterialElement, channel + 1, 0xE10F,
           static_cast<std::uint32_t>(static_cast<std::int32_t>(pressure * 1000.0)));
    RequestDDI(SProcessDataMessage::eMaterialElement, channel + 1, 0xE10F);
}

// ----- Speed source -----------------------------------------------------------------

void CKelto::SelectSpeedSource(int slot)
{
    {
        CKeltoLocker guard(m_mutex);
        if (slot == m_activeSpeedSource || m_speedSourceIsLocked)
            return;
        m_activeSpeedSource = slot;
    }
    SendGroundSpeedSettings(slot);
}

void CKelto::LockSpeedSource(int slot)
{
    bool select = false;
    {
        CKeltoLocker guard(m_mutex);
        PELVAN_ASSERT(!m_speedSourceIsLocked);
        if (m_activeSpeedSource != slot) {
            m_speedSourceIsLocked = false;
            select = true;
        }
    }
    if (select)
        SelectSpeedSource(slot);
    CKeltoLocker guard(m_mutex);
    m_speedSourceIsLocked = true;
}

void CKelto::UnlockSpeedSource()
{
    CKeltoLocker guard(m_mutex);
    m_speedSourceIsLocked = false;
}
