// Which coverage layer each channel records on: channels applying the same
// kind of product share one layer (and its section switching) unless the
// channel asks for a layer of its own; and which layer leads (carries the
// varieties of the rows).
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoPlugin.h"

#include "core/Operations/SectionLayout.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <algorithm>

namespace {

// Material kinds of a layer.
enum { eSeed = 0, eGranularSeed = 2, eNoMaterial = 5, eNotSet = 6 };

} // namespace

void CKelto::JoinChannelLayer(int channel, int materialType, bool ownLayer)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    CKeltoLocker guard(m_mutex);
    if (m_channelLayer[channel] >= 0)
        return;
    int layer = -1;
    if (!ownLayer)
        for (int l = 0; l < m_layersUsed; ++l)
            if (m_layerSources[l]->GetMaterialType() == materialType)
                layer = l; // the last match wins
    if (layer < 0) {
        if (m_layersUsed >= kChannelCount) {
            CProgramLog::Log(eLogWarning, "Kelto: no layer left for channel %d", channel + 1);
            return;
        }
        layer = m_layersUsed++;
        m_layerSources[layer]->SetMaterialType(materialType);
    }
    m_channelLayer[channel] = layer;
}

int CKelto::GetLayerMaterialType(int layer)
{
    CKeltoLocker guard(m_mutex);
    return layer >= 0 && layer < m_layersUsed ? m_layerSources[layer]->GetMaterialType() : eNotSet;
}

int CKeltoPlugin::ChooseLeadingLayer(const int* kinds, int count)
{
    // A seed layer leads (the first one), else a granular seed layer, else
    // the first layer of any other product.
    int best = -1;
    int bestKind = eNoMaterial;
    for (int j = 0; j < count; ++j) {
        const int t = kinds[j];
        bool take = false;
        if (t == eSeed)
            take = bestKind != eSeed;
        else if (t == eGranularSeed)
            take = bestKind != eSeed && bestKind != eGranularSeed;
        else if (t != eNoMaterial && t != eNotSet)
            take = best < 0;
        if (take) {
            best = j;
            bestKind = t;
        }
    }
    return best < 0 ? 0 : best;
}

int CKeltoPlugin::ChooseMasterLayer()
{
    if (!m_pKelto)
        return 0;
    int kinds[kChannels] = {};
    const int count = std::min(m_pKelto->GetLayerCount(), int(kChannels));
    for (int j = 0; j < count; ++j)
        kinds[j] = m_pKelto->GetLayerMaterialType(j);
    return ChooseLeadingLayer(kinds, count);
}

CSectionLayout* CKeltoPlugin::GetMasterLayer()
{
    return m_pKelto && m_varietyLayer >= 0 ? m_pKelto->GetLayerSource(m_varietyLayer) : nullptr;
}

bool CKeltoPlugin::WantsOwnLayer(CKeltoConfig& config, int channel)
{
    ConfigItem* node = config.GetChannelNode(channel);
    return node && node->getBool("new_toolbar", false);
}
