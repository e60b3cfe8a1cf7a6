/*
 * Turns a field's feature sets into plain records that a map can draw without going back to the
 * field's own objects. The three public methods hand CopySet a set, the matching global dictionary
 * and a callback. CopySet holds the shared feature mutex for the whole copy, so the set stays put
 * while it is walked. Only the point callback adds anything: radii and visibility.
 */
#include "core/GUI/Map/FieldFeatureSource.h"

#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"

#include <mutex>

namespace {

QRgb FeatureColour(const CFeatureDictionary* dictionary, int id)
{
    // A missing dictionary or an index outside the table falls back to entry 0, so the table is
    // not read out of bounds.
    int index = dictionary ? dictionary->GetColor(id) : 0;
    if (index < 0 || index >= kFeatureColorCount)
        index = 0;
    const SFeatureColor& c = g_FeatureColors[index];
    return qRgb(c.m_red, c.m_green, c.m_blue);
}

// Fills out with the set's features, reusing the entries (and their point
// storage) of the previous frame.
template <class Describe>
void CopySet(const CFeatureSet* set, const CFeatureDictionary* dictionary, std::vector<SMapFeature>& out,
             Describe describe)
{
    if (!set) {
        out.clear();
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
    const int count = set->GetNumFeatures();
    // Sized for the largest possible result first. Entries that survive the resize keep the
    // capacity of their point vectors.
    out.resize(static_cast<size_t>(count > 0 ? count : 0));
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const CFeature* feature = set->GetFeature(i);
        if (!feature)
            continue;
        // The entry may still hold another feature from the last frame, so each field is set again
        // here. With features A, null, B, the last goes to out[1] and the final resize leaves two
        // entries.
        SMapFeature& copy = out[used];
        const int id = feature->GetIdOrUnset();
        copy.colour = FeatureColour(dictionary, id);
        copy.name = dictionary ? dictionary->GetName(id) : QString();
        copy.warningRadius = -1.0;
        copy.alarmRadius = -1.0;
        copy.visible = true;
        copy.plotPoints = false;
        copy.points.clear();
        for (const CPosition& position : feature->GetPoints()) {
            if (position.IsNull())
                continue;
            const ENUPoint local = position.GetENU();
            // Unset coordinates of 1e308 and infinities fail these tests, and so does NaN, since
            // every comparison with it is false.
            if (local.east < 1e307 && local.north < 1e307 && local.east > -1e307 && local.north > -1e307)
                copy.points.push_back(local);
        }
        // Runs after the defaults are set, so the callback can override them.
        describe(*feature, copy);
        ++used;
    }
    out.resize(used);
}

} // namespace

void CFieldFeatureSource::PointFeatures(std::vector<SMapFeature>& out) const
{
    CopySet(m_pField ? m_pField->GetPointFeatureSet() : nullptr, g_pPointDictionary, out,
            [](const CFeature& feature, SMapFeature& copy) {
                if (g_pPointDictionary) {
                    QString name;
                    g_pPointDictionary->GetAttributes(feature.GetIdOrUnset(), name, copy.alarmRadius,
                                                      copy.warningRadius);
                }
                if (const auto* point = dynamic_cast<const CPointFeature*>(&feature))
                    copy.visible = point->IsVisible() != 0;
            });
}

void CFieldFeatureSource::LineFeatures(std::vector<SMapFeature>& out) const
{
    CopySet(m_pField ? m_pField->GetLineFeatureSet() : nullptr, g_pLineDictionary, out,
            [](const CFeature&, SMapFeature&) {});
}

void CFieldFeatureSource::AreaFeatures(std::vector<SMapFeature>& out) const
{
    CopySet(m_pField ? m_pField->GetAreaFeatureSet() : nullptr, g_pAreaDictionary, out,
            [](const CFeature&, SMapFeature&) {});
}
