/*
 * Keeps a sorted map of points and interpolates valve output from it. Measured, stored and default
 * points all enter through Insert, which makes the table valid at the tenth. Measured points are
 * keyed by output, so MakeMonotonic has to turn them round before Lookup, which expects velocity
 * keys.
 */
#include "plugins/GDControl/ValveCompensator.h"

#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// Pads the index to two digits: prefix "ValveTableVel" and index 7 give "ValveTableVel07".
std::string SlotKey(const char* prefix, int index)
{
    char key[32];
    std::snprintf(key, sizeof key, "%s%02d", prefix, index);
    return key;
}

} // namespace

void CValveTable::Insert(double key, double value)
{
    if (!std::isfinite(key) || !std::isfinite(value)) {
        CProgramLog::Log(eLogWarning, "GD valve table point (%f, %f) is not a number: left out", key, value);
        return;
    }
    m_points.emplace(key, value);
    if (m_points.size() > 9)
        m_valid = true;
}

bool CValveTable::MakeMonotonic()
{
    if (m_points.size() < static_cast<std::size_t>(kMinPoints)) {
        m_valid = false;
        return false;
    }
    // Values in key order; each lowered below the next where it is not.
    std::vector<std::pair<double, double>> p(m_points.begin(), m_points.end());
    const std::size_t n = p.size();
    std::size_t q = 0;
    while (q + 2 < n) {
        if (p[q].second >= p[q + 1].second) {
            // Values 5 then 4 become 3.999 then 4. Equal values are split too, because each value
            // becomes a map key below and a duplicate would be dropped.
            p[q].second = p[q + 1].second - 0.001;
            // Lowering this one may break the order behind it.
            if (q > 0) {
                --q;
                if (q > 0)
                    --q;
            }
        }
        ++q;
    }
    if (p[n - 2].second >= p[n - 1].second)
        p[n - 2].second = p[n - 1].second - 0.001;
    // Turned round: velocity to output.
    m_points.clear();
    for (const auto& point : p)
        m_points.emplace(point.second, point.first);
    m_valid = true;
    return true;
}

double CValveTable::Lookup(double velocity) const
{
    if (!m_valid || m_points.empty()) {
        LOG_ASSERT(false);
        return 0.0;
    }
    if (!std::isfinite(velocity))
        return 0.0;
    // The argument is in m/s, the keys in mm/s.
    const double k = velocity * 1000.0;
    // Finds the first key not below k. Beyond either end the end point's output is returned, with
    // no extrapolation.
    auto found = m_points.lower_bound(k);
    if (found == m_points.end())
        return std::prev(found)->second;
    if (found == m_points.begin())
        return found->second;
    auto before = std::prev(found);
    const double k0 = before->first;
    const double y0 = before->second;
    const double k1 = found->first;
    const double y1 = found->second;
    // With the default table, 0.03 m/s gives k = 30 between keys 20 and 40: 20 * 10 / 20 + 20 = 30
    // percent. Map keys are distinct, so the divisor is not zero.
    return (y1 - y0) * (k - k0) / (k1 - k0) + y0;
}

void CValveTable::Load(ConfigItem* node)
{
    Clear();
    if (!node)
        return;
    for (int i = 0; i < kSlots; ++i) {
        const double vel = node->getDouble(SlotKey("ValveTableVel", i), 0.0);
        const double pwm = node->getDouble(SlotKey("ValveTablePwm", i), 0.0);
        // A zero in either value marks an unused slot, as Save writes them. Fewer than ten points
        // loaded leave the table not valid.
        if (vel != 0.0 && pwm != 0.0)
            Insert(vel, pwm);
    }
}

void CValveTable::Save(ConfigItem* node) const
{
    if (!node)
        return;
    int i = 0;
    for (const auto& point : m_points) {
        CProgramLog::Log(eLogInfo, "GD Cal Valve Table Entry: vel=%f pwm = %f", point.first, point.second);
        if (i >= kSlots) {
            LOG_ASSERT(false);
        } else {
            node->setDouble(SlotKey("ValveTableVel", i), point.first);
            node->setDouble(SlotKey("ValveTablePwm", i), point.second);
        }
        ++i;
    }
    // Zeroes the remaining slots, or points of a longer table saved earlier would be loaded again.
    for (; i < kSlots; ++i) {
        node->setDouble(SlotKey("ValveTableVel", i), 0.0);
        node->setDouble(SlotKey("ValveTablePwm", i), 0.0);
    }
}

void CValveTable::SetDefault()
{
    Clear();
    m_valid = false;
    // Eleven points, enough for Insert to set the table valid.
    static constexpr double kDefault[][2] = {{-100, -100}, {-80, -80}, {-60, -60}, {-40, -40},
                                             {-20, -20},   {0.01, 0},  {20, 20},   {40, 40},
                                             {60, 60},     {80, 80},   {100, 100}};
    for (const auto& point : kDefault)
        Insert(point[0], point[1]);
}
