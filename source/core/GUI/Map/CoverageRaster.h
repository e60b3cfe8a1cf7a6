#ifndef CORE_GUI_MAP_COVERAGERASTER_H
#define CORE_GUI_MAP_COVERAGERASTER_H

// The stored coverage of a top-down view as a picture kept from frame to
// frame. While the view shows the same ground in the same way, a frame draws
// only the polygons stored since the last one into it and lays it over the
// layers beneath; the whole-field view of a large field then costs about as
// much as an empty one. Anything that could change a kept pixel draws the
// picture anew: the picture's size, the frame transform, the culling
// rectangle, the store (a cleared or different one), the theme and what its
// colours depend on (its range, the cut/fill design, the varieties' colours),
// a new layer or theme set on the view, or a palette that no longer holds
// the colours the kept pixels name.
//
// Used by the map drawing thread only.

#include "utilities/Geometry.h"

#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

class CCoveragePolygon;
class CCoverageStore;
class CCoverageTheme;
class CRasterCanvas;
class CVariety;

class CCoverageRaster
{
public:
    // What the kept pixels were drawn for.
    struct SKey
    {
        int width = 0;
        int height = 0;
        int stride = 0;
        float transform[9] = {};
        CBoundingRect cull;
        const CCoverageStore* store = nullptr;
        const CCoverageTheme* theme = nullptr;
        int themeKind = -1;
        double low = 0.0;
        double high = 0.0;
        bool overlap = false;
        const void* design = nullptr;       // the cut/fill theme's own design
        const void* activeDesign = nullptr; // the one it follows without one
        std::uint64_t epoch = 0;           // the view's layer and theme changes

        bool SameAs(const SKey& other) const;
    };

    // The key of a frame: the theme's parts are read here.
    static SKey KeyFor(const CRasterCanvas& canvas, const float transform[9], const CBoundingRect& cull,
                       const CCoverageStore* store, const CCoverageTheme& theme, std::uint64_t epoch);

    // Readies the raster for a frame drawn through canvas: true when the kept
    // pixels still hold (the polygons before Resume() are in them), false
    // when they have been emptied and the frame draws every polygon.
    bool Begin(const SKey& key, const CRasterCanvas& canvas, CCoverageStore& store);
    // The pixels, LayerBytes() of the canvas Begin was given.
    unsigned char* Pixels() { return m_pixels.data(); }
    // The index of the first stored polygon not yet drawn.
    int Resume() const { return m_resume; }
    // A polygon drawn into the raster (what its colour depends on is noted).
    void Note(const CCoveragePolygon& polygon);
    // The frame has drawn the store's polygons up to resume; the palette the
    // pixels name is taken from canvas.
    void End(int resume, CCoverageStore& store, const CRasterCanvas& canvas);
    // Drops the kept pixels: the next frame draws everything.
    void Forget();

    // Polygons held in the kept pixels; frames that kept them.
    int Polygons() const { return m_polygons; }
    int FramesKept() const { return m_framesKept; }

    // Distinct varieties watched for a colour change; beyond it the raster
    // is not kept for the variety theme.
    static constexpr int kMaxWatchedVarieties = 64;

private:
    struct SWatchedVariety
    {
        const CVariety* variety;
        QRgb colour;
    };

    bool StillHolds(const SKey& key, const CRasterCanvas& canvas, CCoverageStore& store) const;

    std::vector<unsigned char> m_pixels;
    SKey m_key;
    bool m_valid = false;
    int m_resume = 0;
    int m_polygons = 0;
    int m_framesKept = 0;
    // The first and the last polygon drawn from the store, to tell a store
    // cleared and filled again.
    const CCoveragePolygon* m_first = nullptr;
    const CCoveragePolygon* m_last = nullptr;
    // The palette the pixels were drawn with (0: a free entry).
    std::array<QRgb, 256> m_palette = {};
    int m_paletteCount = 0;
    std::vector<SWatchedVariety> m_varieties;
    bool m_tooManyVarieties = false;
};

#endif
