// The kept picture of a top-down view's stored coverage (see CoverageRaster.h).

#include "core/GUI/Map/CoverageRaster.h"

#include "core/GUI/Map/RasterCanvas.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/Variety.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace {

// The GetKind() value of the theme that colours polygons by variety; Note() watches varieties for
// this kind only.
const int kVarietyThemeKind = 5;

// Exact comparison without a tolerance: the smallest shift of the culling rectangle may let in
// polygons an earlier frame left out.
bool SameRect(const CBoundingRect& a, const CBoundingRect& b)
{
    return a.GetMinX() == b.GetMinX() && a.GetMaxX() == b.GetMaxX() && a.GetMinY() == b.GetMinY() &&
           a.GetMaxY() == b.GetMaxY();
}

// Doubles compared by their bits: a range that is not a number still
// matches itself.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

// The transform is compared by its bytes, so 0.0 and -0.0 count as different; that costs one
// redraw and never a wrong picture. Store, theme and designs are compared by address alone.
bool CCoverageRaster::SKey::SameAs(const SKey& other) const
{
    return width == other.width && height == other.height && stride == other.stride &&
           std::memcmp(transform, other.transform, sizeof(transform)) == 0 && SameRect(cull, other.cull) &&
           store == other.store && theme == other.theme && themeKind == other.themeKind &&
           SameBits(low, other.low) && SameBits(high, other.high) && overlap == other.overlap &&
           design == other.design && activeDesign == other.activeDesign && epoch == other.epoch;
}

CCoverageRaster::SKey CCoverageRaster::KeyFor(const CRasterCanvas& canvas, const float transform[9],
                                              const CBoundingRect& cull, const CCoverageStore* store,
                                              const CCoverageTheme& theme, std::uint64_t epoch)
{
    SKey key;
    key.width = canvas.Width();
    key.height = canvas.Height();
    key.stride = canvas.Stride();
    std::memcpy(key.transform, transform, sizeof(key.transform));
    key.cull = cull;
    key.store = store;
    key.theme = &theme;
    key.themeKind = theme.GetKind();
    key.low = theme.GetLow();
    key.high = theme.GetHigh();
    key.overlap = theme.IsOverlapMode();
    // For every other theme both design pointers stay null and so match from frame to frame.
    if (const auto* cutFill = dynamic_cast<const CCutFillTheme*>(&theme)) {
        key.design = cutFill->GetDesign().get();
        key.activeDesign = CCutFillTheme::GetActiveDesign().get();
    }
    key.epoch = epoch;
    return key;
}

// Tests run from the key to the store to the palette to the varieties. The varieties come last
// because their pointers are followed, which is sound only once the store is known to hold the
// same polygons.
bool CCoverageRaster::StillHolds(const SKey& key, const CRasterCanvas& canvas, CCoverageStore& store) const
{
    if (!m_valid || !key.SameAs(m_key) || m_tooManyVarieties)
        return false;
    if (m_pixels.size() != canvas.LayerBytes())
        return false;
    // A store cleared and filled again (a reload) has other polygons where
    // the kept ones were.
    if (m_resume > 0) {
        // With m_resume 500, a count of 480 means the store was emptied in between; a count of 520
        // keeps the pixels and leaves 500 to 519 to draw.
        if (store.GetCount() < m_resume)
            return false;
        if (store.Get(0) != m_first || store.Get(m_resume - 1) != m_last)
            return false;
    }
    // The entries the pixels name must still hold their colours.
    const QImage* picture = canvas.Image();
    if (!picture)
        return false;
    const int count = std::min(picture->colorCount(), 256);
    // Pixels are palette indices: if entry 40 changed from red to blue, every kept pixel of value
    // 40 would turn blue. Entries that were 0 may have been filled since without harm.
    for (int i = 0; i < m_paletteCount; ++i) {
        if (m_palette[static_cast<size_t>(i)] != 0 && (i >= count || picture->color(i) != m_palette[static_cast<size_t>(i)]))
            return false;
    }
    // The store is the one the polygons came from, so their varieties live.
    for (const SWatchedVariety& watched : m_varieties) {
        // Alpha is forced to opaque here and in Note(), so both sides compare the colour alone.
        if ((watched.variety->GetColour() | 0xFF000000u) != watched.colour)
            return false;
    }
    return true;
}

bool CCoverageRaster::Begin(const SKey& key, const CRasterCanvas& canvas, CCoverageStore& store)
{
    if (StillHolds(key, canvas, store)) {
        ++m_framesKept;
        return true;
    }
    m_pixels.assign(canvas.LayerBytes(), 0);
    m_key = key;
    // Stays false until End(), so a frame that starts from empty pixels and never finishes is not
    // taken for a kept one.
    m_valid = false;
    m_resume = 0;
    m_polygons = 0;
    m_framesKept = 0;
    m_first = nullptr;
    m_last = nullptr;
    m_varieties.clear();
    m_tooManyVarieties = false;
    return false;
}

void CCoverageRaster::Note(const CCoveragePolygon& polygon)
{
    ++m_polygons;
    if (m_key.themeKind != kVarietyThemeKind || m_tooManyVarieties)
        return;
    const CVariety* variety = polygon.GetVariety();
    if (!variety)
        return;
    for (const SWatchedVariety& watched : m_varieties) {
        if (watched.variety == variety)
            return;
    }
    // The 65th distinct variety sets the flag, after which StillHolds() refuses the pixels and
    // Begin() starts over, clearing the flag again.
    if (static_cast<int>(m_varieties.size()) >= kMaxWatchedVarieties) {
        m_tooManyVarieties = true;
        return;
    }
    m_varieties.push_back({variety, variety->GetColour() | 0xFF000000u});
}

void CCoverageRaster::End(int resume, CCoverageStore& store, const CRasterCanvas& canvas)
{
    // Without a picture there is no palette to check the pixels against next time, so they cannot
    // be kept.
    const QImage* picture = canvas.Image();
    if (!picture) {
        m_valid = false;
        return;
    }
    // m_resume still has the previous frame's value here, so it must be assigned after this test.
    // When nothing was added, StillHolds() has already confirmed both pointers.
    if (resume > m_resume || !m_first) {
        m_first = resume > 0 ? store.Get(0) : nullptr;
        m_last = resume > 0 ? store.Get(resume - 1) : nullptr;
    }
    m_resume = resume;
    m_paletteCount = std::min(picture->colorCount(), 256);
    for (int i = 0; i < m_paletteCount; ++i)
        m_palette[static_cast<size_t>(i)] = picture->color(i);
    m_valid = true;
}

void CCoverageRaster::Forget()
{
    // The buffer and key stay as they are; the next Begin() fails on the flag and resets them.
    m_valid = false;
}
