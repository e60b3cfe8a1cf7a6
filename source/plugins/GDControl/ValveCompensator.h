#ifndef PLUGINS_GDCONTROL_VALVECOMPENSATOR_H
#define PLUGINS_GDCONTROL_VALVECOMPENSATOR_H

// The valve table: in its working form blade velocity (mm/s, positive up)
// to valve output (percent, positive raises); while a calibration measures
// it, output to measured velocity, which MakeMonotonic turns round. The
// valve stage of the blade compensator looks the wanted velocity up in it.

#include "plugins/GDControl/Compensator.h"

#include <map>

class ConfigItem;

class CValveTable
{
public:
    static constexpr int kSlots = 23;
    static constexpr int kMinPoints = 10; // fewer points are no table

    // An empty table is no table.
    void Clear()
    {
        m_points.clear();
        m_valid = false;
    }
    // A measured point: output percent, velocity m/s.
    void AddPoint(double output, double velocity) { Insert(output, velocity * 1000.0); }
    // An existing point with the key stays.
    void Insert(double key, double value);
    bool MakeMonotonic();
    // Output percent for a velocity in m/s (0 for a table not valid).
    double Lookup(double velocity) const;
    void Load(ConfigItem* node);
    void Save(ConfigItem* node) const;
    void SetDefault();
    bool IsValid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }
    const std::map<double, double>& Points() const { return m_points; }

private:
    std::map<double, double> m_points;
    bool m_valid = false;
};

class CValveCompensator : public CCompensator
{
public:
    // Velocity m/s to output percent.
    double Compute(double velocity) override { return m_table.IsValid() ? m_table.Lookup(velocity) : 0.0; }
    CValveTable& Table() { return m_table; }
    const CValveTable& Table() const { return m_table; }
    void SetTable(const CValveTable& table) { m_table = table; }

private:
    CValveTable m_table;
};

#endif
