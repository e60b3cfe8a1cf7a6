#ifndef CORE_GUI_MAP_RASTERCANVAS_H
#define CORE_GUI_MAP_RASTERCANVAS_H

// The software rasteriser of every map picture. It writes palette indices,
// one byte per pixel, straight into an attached 8-bit indexed QImage: lines
// with a dash pattern and a width, rectangles, polygon outlines, filled
// rectangles, convex and general filled polygons, discs and circles,
// quadrilaterals textured with an 8-bit image and short strings in a
// built-in 12-row glyph table. It never blends and never reads the screen.
//
// Coordinates are integer pixels, x to the right and y downwards. Nothing is
// ever written outside the attached image, whatever the coordinates: shapes
// are clipped, never dropped because they reach far outside. Polygons may
// have any number of vertices and any number of edges may cross one row:
// the edge tables grow to the largest polygon seen and are reused, so a
// frame allocates nothing once the tables have grown.
//
// The canvas has no lock: one render at a time draws through it.

#include <QImage>
#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <vector>

// One row's span: left <= x < right; empty when left > right.
struct SSpan
{
    int left;
    int right;
};

// An edge of the polygon being filled: its upper vertex (smaller y; of two
// at the same y the following one), its lower vertex, the upper y.
struct SPolygonEdge
{
    int upper;
    int lower;
    int upperY;
};

// An edge crossing the current row. x steps by xStep (plus one more when the
// error term passes dy) per row, towards the lower end.
struct SActiveEdge
{
    int endY;
    std::int64_t x;
    std::int64_t dx;
    std::int64_t dy;
    std::int64_t error;
    std::int64_t xStep;
    std::int64_t errorStep;
    int direction;
};

// u = c0 x + c1 y + c2, v = c3 x + c4 y + c5.
struct SImageMapping
{
    float c0, c1, c2, c3, c4, c5;
};

class CRasterCanvas
{
public:
    CRasterCanvas();
    virtual ~CRasterCanvas();

    CRasterCanvas(const CRasterCanvas&) = delete;
    CRasterCanvas& operator=(const CRasterCanvas&) = delete;

    // Attaches an 8-bit indexed image (not owned). Colour and overlap colour
    // become 0, the line width 1; the line pattern is kept. Anything but an
    // 8-bit indexed image (or null) leaves the canvas with no picture, on
    // which every operation draws nothing.
    void Attach(QImage* image);

    // Selects the palette entry holding rgb, taking the first free entry
    // (value 0) for a new colour; 0 selects entry 0. A full palette keeps the
    // previous selection. Returns the selected index.
    unsigned char SetColour(QRgb rgb);
    void SetColourIndex(unsigned char index) { m_colour = index; }
    unsigned char ColourIndex() const { return m_colour; }
    // Span fills write the overlap colour over pixels already holding the
    // colour or the overlap colour; 0 is off.
    void SetOverlapColour(QRgb rgb);
    void ClearOverlapColour() { m_overlapColour = 0; }
    unsigned char OverlapColourIndex() const { return m_overlapColour; }

    // Bit j switches the j-th pixel of each 32 along a line.
    void SetLinePattern(std::int32_t pattern) { m_linePattern = pattern; }
    std::int32_t LinePattern() const { return m_linePattern; }
    // Parallel passes of a line, never below 1.
    void SetLineWidth(int width);
    int LineWidth() const { return m_lineWidth; }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Bytes from one row to the next, in the picture and in a layer.
    int Stride() const { return m_stride; }
    QImage* Image() const { return m_image; }

    // Layers: pictures of their own in the attached picture's size and
    // palette, LayerBytes() bytes each (Stride() by Height()), that a view
    // keeps from frame to frame and lays over the picture. While a layer is
    // set, every drawing operation writes into it instead of the picture
    // (the overlap colour looks at the layer's pixels only); colours are
    // still looked up in, and added to, the picture's palette. Null goes
    // back to the picture; Attach does too.
    void DrawIntoLayer(unsigned char* layer);
    bool DrawsIntoLayer() const { return m_layer != nullptr; }
    std::size_t LayerBytes() const;
    // Writes every pixel of a layer that is not 0 onto the picture.
    void DrawLayer(const unsigned char* layer);

    void FillRect(int x, int y, int w, int h);
    void DrawLine(int x0, int y0, int x1, int y1);
    // The outline covers w + 1 by h + 1 pixels.
    void DrawRect(int x, int y, int w, int h);
    // Closed outline; each edge is drawn from its end with the smaller y, so
    // an edge shared by two polygons gets the same pixels.
    void DrawPolygon(int n, const int* xs, const int* ys);
    // Convex polygon wound counter-clockwise on the screen (down the left
    // side, up the right); wound the other way it draws nothing.
    void FillConvexPolygon(int n, const int* xs, const int* ys);
    // Any simple polygon, even-odd rule.
    void FillPolygon(int n, const int* xs, const int* ys);
    // A quadrilateral (corners in the winding FillConvexPolygon needs)
    // textured with an 8-bit source whose indices are indices of this
    // palette; index 0 is transparent. Corner 0 shows the source's
    // bottom-left pixel, corner 1 its bottom-right, corner 3 its top-left.
    void FillImageQuad(const int* xs, const int* ys, const QImage* source);
    void DrawCircle(int cx, int cy, int r);
    void FillCircle(int cx, int cy, int r);
    // The string centred in the box, 8 x 12 pixels a character; characters
    // outside '0'..'Z' show as '?'.
    void DrawText(const char* text, int x, int y, int w, int h);

private:
    void FillSpan(int y);
    // Row y of the polygon being filled from its active edges' crossings
    // without sorting them: a pixel is inside when an odd number of
    // crossings lie at or left of it, counted in one pass over the
    // crossings and one along the row (for rows of many crossings, where a
    // sort would cost more than the row).
    void FillRowByParity(int y);
    void FillImageSpan(int y, const QImage* source, const SImageMapping& mapping);
    bool ClipLine(int& x0, int& y0, int& x1, int& y1) const;
    static bool ClipTest(float p, float q, float& t0, float& t1);
    void PlotLine(int x0, int y0, int x1, int y1);
    // Sets the spans of rows first..last-1 from the edges of a convex
    // polygon (left ends from edges going down, right ends from edges going
    // up). False when nothing can be drawn.
    bool BuildConvexSpans(int n, const int* xs, const int* ys, int& first, int& last);
    void EmptySpans(int first, int last);
    void PlotPixel(std::int64_t x, std::int64_t y);
    void RefreshBits();
    int FindColour(QRgb rgb);

    // Recent colour look-ups (a frame selects the same few colours for
    // thousands of polygons); each hit is checked against the palette.
    static constexpr int kColourCacheSize = 32;
    struct SColourCacheEntry
    {
        QRgb rgb;
        int index;
    };

    QImage* m_image = nullptr;
    unsigned char* m_bits = nullptr;
    unsigned char* m_layer = nullptr;
    int m_stride = 0;
    unsigned char m_colour = 0;
    unsigned char m_overlapColour = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<SSpan> m_spans;
    std::int32_t m_linePattern = -1;
    int m_lineWidth = 1;
    int m_vertexCount = 0;
    std::vector<SPolygonEdge> m_edges;
    int m_activeCount = 0;
    std::vector<SActiveEdge> m_active;
    std::vector<std::int64_t> m_crossings;
    // Rows of up to this many crossings are filled from the sorted crossings.
    static constexpr int kSortedCrossings = 16;
    // One byte a column: the crossings' parity of the row being filled.
    std::vector<unsigned char> m_rowParity;
    SColourCacheEntry m_colourCache[kColourCacheSize] = {};
};

// 0: convex and wound as FillConvexPolygon needs; 1: convex and wound the
// other way, or degenerate; 2: not convex.
int ClassifyPolygon(int n, const int* xs, const int* ys);

#endif
