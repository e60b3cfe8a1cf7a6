// Swath records of a test's own whose point blocks lie on the library's
// heap: filled from a list of points, released with their owner.
#pragma once

#include "libs/fpl/FPL.h"

#include <deque>
#include <utility>
#include <vector>

namespace fpltest {

// s holds the points (heading and length fields computed); false when the
// heap has no room. A block s held before is released first.
inline bool FillSwath(FPL_Swath* s, const std::vector<ENUPoint>& pts)
{
    FPL_ScopedLock lock; // the heap belongs to whoever holds the library lock
    FPL_EmptySwath(s);
    s->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(static_cast<int>(pts.size() * sizeof(FPL_SwathPoint))));
    if (!s->pPoint)
        return false;
    s->PointCount = static_cast<int16_t>(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        s->pPoint[i] = {pts[i].east, pts[i].north, pts[i].up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    FPL_UpdateSwathGeometry(s);
    return true;
}

inline std::vector<ENUPoint> FromPairs(const std::vector<std::pair<double, double>>& pts)
{
    std::vector<ENUPoint> out;
    out.reserve(pts.size());
    for (const auto& p : pts)
        out.push_back({p.first, p.second, 0.0});
    return out;
}

// One swath record that owns its heap block: whatever block the record
// holds when the owner goes (the library may have replaced it) is released.
class OwnedSwath
{
public:
    OwnedSwath() = default;
    explicit OwnedSwath(const std::vector<ENUPoint>& pts) { FillSwath(&m_swath, pts); }
    explicit OwnedSwath(const std::vector<std::pair<double, double>>& pts) { FillSwath(&m_swath, FromPairs(pts)); }
    ~OwnedSwath() { Release(); }
    OwnedSwath(const OwnedSwath&) = delete;
    OwnedSwath& operator=(const OwnedSwath&) = delete;

    bool Fill(const std::vector<ENUPoint>& pts) { return FillSwath(&m_swath, pts); }
    // Empties the record, releasing its block.
    void Release()
    {
        FPL_ScopedLock lock;
        FPL_EmptySwath(&m_swath);
    }

    FPL_Swath* get() { return &m_swath; }
    FPL_Swath* operator->() { return &m_swath; }
    FPL_Swath& operator*() { return m_swath; }
    operator FPL_Swath*() { return &m_swath; }

private:
    FPL_Swath m_swath = kFPLEmptySwath;
};

// Swaths a test makes as it goes, all released at its end. The records
// never move, so the pointers handed out stay valid.
class OwnedSwaths
{
public:
    FPL_Swath* Make(const std::vector<ENUPoint>& pts) { return m_swaths.emplace_back(pts).get(); }
    FPL_Swath* Make(const std::vector<std::pair<double, double>>& pts) { return m_swaths.emplace_back(pts).get(); }

private:
    std::deque<OwnedSwath> m_swaths;
};

} // namespace fpltest
