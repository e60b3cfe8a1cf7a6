#include "core/Field/Files/PrescriptionStore.h"

#include <cmath>

float SPrescriptionTraits::Rate(int channel) const
{
    if (channel < 0 || channel >= static_cast<int>(m_rates.size()))
        return 0.0f;
    return m_rates[static_cast<size_t>(channel)];
}

bool SPrescriptionTraits::Overlaps(int minX, int minY, int maxX, int maxY) const
{
    return m_extent.GetMinX() <= maxX && m_extent.GetMaxX() >= minX && m_extent.GetMinY() <= maxY &&
           m_extent.GetMaxY() >= minY;
}

bool CPrescriptionStore::Add(std::vector<float> rates, ENUPointVector outline)
{
    if (outline.size() < 3)
        return false;
    auto zone = std::make_shared<SPrescriptionTraits>();
    for (const ENUPoint& p : outline) {
        if (!std::isfinite(p.east) || !std::isfinite(p.north) || std::fabs(p.east) > 1e9 || std::fabs(p.north) > 1e9)
            return false;
        zone->m_extent.Extend(static_cast<int>(std::floor(p.east)), static_cast<int>(std::floor(p.north)));
        zone->m_extent.Extend(static_cast<int>(std::ceil(p.east)), static_cast<int>(std::ceil(p.north)));
    }
    zone->m_rates = std::move(rates);
    zone->m_polygon = std::make_shared<const ENUPointVector>(std::move(outline));
    QMutexLocker guard(&m_mutex);
    m_zones.push_back(std::move(zone));
    return true;
}

void CPrescriptionStore::Clear()
{
    QMutexLocker guard(&m_mutex);
    m_zones.clear();
    for (bool& has : m_has)
        has = false;
}

void CPrescriptionStore::SetHasPrescription(int channel, bool has)
{
    QMutexLocker guard(&m_mutex);
    if (channel >= 0 && channel < kNumChannels)
        m_has[channel] = has;
}

int CPrescriptionStore::GetCount() const
{
    QMutexLocker guard(&m_mutex);
    return static_cast<int>(m_zones.size());
}

std::shared_ptr<const SPrescriptionTraits> CPrescriptionStore::GetPolygon(int i) const
{
    QMutexLocker guard(&m_mutex);
    if (i < 0 || i >= static_cast<int>(m_zones.size()))
        return nullptr;
    return m_zones[static_cast<size_t>(i)];
}

void CPrescriptionStore::GetRateRange(int channel, double& minimum, double& maximum) const
{
    QMutexLocker guard(&m_mutex);
    bool any = false;
    double low = 0.0;
    double high = 0.0;
    for (const auto& zone : m_zones) {
        const float rate = zone->Rate(channel);
        if (rate == 0.0f || rate == -1.0f || !std::isfinite(rate))
            continue;
        if (!any || rate < low)
            low = rate;
        if (!any || rate > high)
            high = rate;
        any = true;
    }
    minimum = any ? low : static_cast<double>(kNullRate);
    maximum = any ? high : static_cast<double>(kNullRate);
}

bool CPrescriptionStore::HasPrescription(int channel) const
{
    QMutexLocker guard(&m_mutex);
    return channel >= 0 && channel < kNumChannels && m_has[channel];
}
