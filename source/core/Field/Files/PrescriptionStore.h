#ifndef CORE_FIELD_FILES_PRESCRIPTIONSTORE_H
#define CORE_FIELD_FILES_PRESCRIPTIONSTORE_H

// The prescription zones of the open field: for each zone its rate per
// channel, its integer extent and its closed outline. Zones are held by
// shared pointer, so a reader (the map drawing) keeps a zone alive while
// the store is reloaded.

#include "libs/fpl/base/FPLTypes.h"
#include "utilities/Geometry.h"

#include <QMutex>

#include <memory>
#include <vector>

using ENUPointVector = std::vector<ENUPoint>;

struct SPrescriptionTraits
{
    // Rate per channel; 0 and -1 mean no rate.
    std::vector<float> m_rates;
    CBoundingRect m_extent;
    // The outline; its last point equals the first.
    std::shared_ptr<const ENUPointVector> m_polygon;

    // The rate of a channel, 0 when the zone has none for it.
    float Rate(int channel) const;
    bool Overlaps(int minX, int minY, int maxX, int maxY) const;
};

class CPrescriptionStore
{
public:
    // The single-precision null value a store without rates reports.
    static constexpr float kNullRate = 3.402823466e38f;
    static constexpr int kNumChannels = 4;

    // Adds a zone made of rates and an outline; the extent is computed from
    // the outline. An outline of fewer than 3 points or with a non-finite
    // point is refused (false).
    bool Add(std::vector<float> rates, ENUPointVector outline);
    void Clear();
    // Marks channel 0..3 as holding a loaded prescription.
    void SetHasPrescription(int channel, bool has);

    int GetCount() const;
    // Zone i, or null when i is out of range.
    std::shared_ptr<const SPrescriptionTraits> GetPolygon(int i) const;
    // The smallest and largest non-null rate of the channel over all zones;
    // kNullRate in both when there is none.
    void GetRateRange(int channel, double& minimum, double& maximum) const;
    bool HasPrescription(int channel) const;

private:
    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<const SPrescriptionTraits>> m_zones;
    bool m_has[kNumChannels] = {};
};

#endif
