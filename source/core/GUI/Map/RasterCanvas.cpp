// The map pictures' software rasteriser (see RasterCanvas.h).
//
// Edges step in integers. Their differences are kept in 64 bits, so any
// pair of int coordinates steps exactly; an edge that starts above the
// picture is placed on its first visible row in one step (no walk through
// the rows above), so a shape reaching far outside costs no more than one
// inside.

#include "core/GUI/Map/RasterCanvas.h"

#include "utilities/ProgramLog.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Rows of the built-in glyphs, one byte a row (bit 0 the leftmost column),
// for the characters '0' to 'Z'.
constexpr int kGlyphRows = 12;
constexpr int kGlyphWidth = 8;
constexpr unsigned char kGlyphPlaceholder[kGlyphRows] = {0x3c, 0x7e, 0xdb, 0x99, 0xdb, 0xff,
                                                         0xff, 0xbd, 0x99, 0x43, 0x7f, 0x3e};

struct SGlyph
{
    char code;
    unsigned char rows[kGlyphRows];
};

constexpr SGlyph kGlyphs[] = {
    {'0', {0x3c, 0x7e, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x7e, 0x3c}},
    {'1', {0x18, 0x1c, 0x1e, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x7e, 0x7e}},
    {'2', {0x18, 0x3c, 0x66, 0x66, 0x60, 0x60, 0x70, 0x38, 0x1c, 0x0e, 0x7e, 0x7e}},
    {'3', {0x18, 0x3c, 0x66, 0x66, 0x60, 0x30, 0x30, 0x60, 0x66, 0x66, 0x7e, 0x18}},
    {'4', {0x20, 0x30, 0x38, 0x3c, 0x34, 0x36, 0x7e, 0x7e, 0x30, 0x30, 0x30, 0x30}},
    {'5', {0x7e, 0x7e, 0x06, 0x06, 0x0e, 0x3c, 0x70, 0x60, 0x66, 0x66, 0x7e, 0x3c}},
    {'6', {0x3c, 0x7e, 0x66, 0x06, 0x06, 0x3e, 0x7e, 0x66, 0x66, 0x66, 0x7e, 0x3c}},
    {'7', {0x7e, 0x7e, 0x60, 0x60, 0x60, 0x30, 0x30, 0x18, 0x18, 0x0c, 0x0c, 0x0c}},
    {'8', {0x3c, 0x7e, 0x66, 0x66, 0x66, 0x3c, 0x3c, 0x66, 0x66, 0x66, 0x7e, 0x3c}},
    {'9', {0x3c, 0x7e, 0x66, 0x66, 0x66, 0x7c, 0x7c, 0x60, 0x60, 0x66, 0x7e, 0x3c}},
    {'?', {0x7e, 0x7e, 0x7e, 0x7e, 0x3c, 0x3c, 0x3c, 0x3c, 0x00, 0x3c, 0x3c, 0x3c}},
    {'A', {0x3c, 0x7e, 0x66, 0x66, 0x66, 0x66, 0x7e, 0x7e, 0x66, 0x66, 0x66, 0x66}},
    {'B', {0x3e, 0x7e, 0x66, 0x66, 0x76, 0x3e, 0x7e, 0x66, 0x66, 0x66, 0x7e, 0x3e}},
    {'H', {0x66, 0x66, 0x66, 0x66, 0x66, 0x7e, 0x7e, 0x66, 0x66, 0x66, 0x66, 0x66}},
    {'L', {0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x7e, 0x7e}},
    {'M', {0xc3, 0xe7, 0xe7, 0xff, 0xff, 0xdb, 0xdb, 0xc3, 0xc3, 0xc3, 0xc3, 0xc3}},
    {'P', {0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e}},
    {'Z', {0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e}},
    {'R', {0x3e, 0x7e, 0x66, 0x66, 0x66, 0x3e, 0x1e, 0x36, 0x76, 0x66, 0x66, 0x66}},
    {'S', {0x02, 0x06, 0x0e, 0x1e, 0x3e, 0x7e, 0x7e, 0x3e, 0x1e, 0x0e, 0x06, 0x02}},
};

const unsigned char* GlyphOf(unsigned char code)
{
    if (code < '0' || code > 'Z')
        code = '?';
    for (const SGlyph& g : kGlyphs) {
        if (static_cast<unsigned char>(g.code) == code)
            return g.rows;
    }
    return kGlyphPlaceholder;
}

std::int64_t Clamp64(std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

int ToInt(std::int64_t v)
{
    return static_cast<int>(Clamp64(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// An index 0..size-1 from trunc(v), clamped; NaN gives 0.
int ClampIndex(float v, int size)
{
    if (!(v >= 1.0f))
        return 0;
    if (v >= static_cast<float>(size - 1))
        return size - 1;
    return static_cast<int>(v);
}

// The x of an edge on row upperY + k (0 <= k < dy), with the error term
// left for the next row: the upper x moved towards the lower x by
// ((dy >> 1) + k |dx|) / dy steps. Divisions in 32 bits where the values
// allow (a 64-bit division is a library call on the board's processor).
void PlaceEdge(SActiveEdge& e, std::int64_t upperX, std::int64_t k)
{
    const std::uint64_t dy = static_cast<std::uint64_t>(e.dy);
    if (k == 0) {
        e.error = static_cast<std::int64_t>(dy >> 1);
        e.x = upperX;
        return;
    }
    const std::uint64_t uk = static_cast<std::uint64_t>(k);
    // k < dy < 2^32 and errorStep < dy: the product and the half fit in 64 bits.
    const std::uint64_t q = uk * static_cast<std::uint64_t>(e.errorStep) + (dy >> 1);
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    if (q <= UINT32_MAX && dy <= UINT32_MAX) {
        quotient = static_cast<std::uint32_t>(q) / static_cast<std::uint32_t>(dy);
        remainder = static_cast<std::uint32_t>(q) % static_cast<std::uint32_t>(dy);
    } else {
        quotient = q / dy;
        remainder = q % dy;
    }
    const std::uint64_t steps = uk * static_cast<std::uint64_t>(e.xStep) + quotient;
    e.error = static_cast<std::int64_t>(remainder);
    e.x = upperX + e.direction * static_cast<std::int64_t>(steps);
}

void SetupEdge(SActiveEdge& e, std::int64_t ux, std::int64_t uy, std::int64_t lx, std::int64_t ly)
{
    e.dx = lx - ux;
    e.dy = ly - uy;
    e.direction = e.dx < 0 ? -1 : 1;
    const std::int64_t adx = e.dx < 0 ? -e.dx : e.dx;
    if (adx < e.dy) {
        e.xStep = 0;
        e.errorStep = adx;
    } else if (adx <= UINT32_MAX && e.dy <= UINT32_MAX) {
        e.xStep = static_cast<std::uint32_t>(adx) / static_cast<std::uint32_t>(e.dy);
        e.errorStep = static_cast<std::uint32_t>(adx) % static_cast<std::uint32_t>(e.dy);
    } else {
        e.xStep = adx / e.dy;
        e.errorStep = adx % e.dy;
    }
    e.endY = ToInt(ly);
}

inline void StepEdge(SActiveEdge& e)
{
    e.x += e.direction * e.xStep;
    e.error += e.errorStep;
    if (e.error >= e.dy) {
        e.error -= e.dy;
        e.x += e.direction;
    }
}

std::atomic<bool> g_reportedBadImage{false};

} // namespace

CRasterCanvas::CRasterCanvas() = default;

CRasterCanvas::~CRasterCanvas() = default;

void CRasterCanvas::Attach(QImage* image)
{
    m_colour = 0;
    m_overlapColour = 0;
    m_lineWidth = 1;
    m_image = nullptr;
    m_bits = nullptr;
    m_layer = nullptr;
    m_stride = 0;
    m_width = 0;
    for (SColourCacheEntry& entry : m_colourCache)
        entry = SColourCacheEntry{0, 0};
    int height = 0;
    if (image && !image->isNull()) {
        if (image->format() == QImage::Format_Indexed8) {
            m_image = image;
            m_width = image->width();
            height = image->height();
            RefreshBits();
        } else if (!g_reportedBadImage.exchange(true)) {
            CProgramLog::Log(eLogError, "Map canvas: picture of format %d is not 8-bit indexed; nothing is drawn",
                             static_cast<int>(image->format()));
        }
    }
    if (height != m_height) {
        m_height = height;
        if (m_spans.size() < static_cast<std::size_t>(height))
            m_spans.resize(static_cast<std::size_t>(height));
    }
    if (m_rowParity.size() < static_cast<std::size_t>(m_width))
        m_rowParity.resize(static_cast<std::size_t>(m_width));
}

void CRasterCanvas::RefreshBits()
{
    // bits() copies the pixels first when another image shares them, so
    // the pointer is taken again after every palette change.
    unsigned char* picture = m_image->bits();
    m_bits = m_layer ? m_layer : picture;
    m_stride = static_cast<int>(m_image->bytesPerLine());
}

std::size_t CRasterCanvas::LayerBytes() const
{
    return static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height);
}

void CRasterCanvas::DrawIntoLayer(unsigned char* layer)
{
    if (!m_image)
        return;
    m_layer = layer;
    RefreshBits();
}

void CRasterCanvas::DrawLayer(const unsigned char* layer)
{
    if (!m_image || !layer || m_width <= 0)
        return;
    unsigned char* picture = m_layer ? m_image->bits() : m_bits;
    const std::size_t stride = static_cast<std::size_t>(m_stride);
    const std::size_t width = static_cast<std::size_t>(m_width);
    for (int y = 0; y < m_height; ++y) {
        const unsigned char* from = layer + static_cast<std::size_t>(y) * stride;
        unsigned char* to = picture + static_cast<std::size_t>(y) * stride;
        std::size_t x = 0;
        // Eight pixels at a time: most of a layer is empty or solid.
        for (; x + 8 <= width; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, from + x, sizeof(word));
            if (word == 0)
                continue;
            // A byte of the word is 0 when its high bit shows here.
            const std::uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
            if (zeros == 0) {
                std::memcpy(to + x, &word, sizeof(word));
                continue;
            }
            for (std::size_t k = x; k < x + 8; ++k)
                if (from[k])
                    to[k] = from[k];
        }
        for (; x < width; ++x)
            if (from[x])
                to[x] = from[x];
    }
}

int CRasterCanvas::FindColour(QRgb rgb)
{
    const int count = std::min(m_image->colorCount(), 256);
    SColourCacheEntry& cached = m_colourCache[(rgb * 2654435761u) >> 27];
    if (cached.rgb == rgb && cached.index > 0 && cached.index < count && m_image->color(cached.index) == rgb)
        return cached.index;
    int found = -1;
    bool free = false;
    {
        // The walk reads the table itself (a shared copy, no allocation):
        // a full palette is walked whole for every colour it lacks. The
        // copy goes before the table is changed, so the change copies nothing.
        const QList<QRgb> table = m_image->colorTable();
        const QRgb* entries = table.constData();
        for (int i = 1; i < count; ++i) {
            if (entries[i] == rgb || entries[i] == 0) {
                found = i;
                free = entries[i] == 0;
                break;
            }
        }
    }
    if (found < 0)
        return -1;
    if (free) {
        // A free entry: the palette grows while drawing.
        m_image->setColor(found, rgb);
        RefreshBits();
    }
    cached = SColourCacheEntry{rgb, found};
    return found;
}

unsigned char CRasterCanvas::SetColour(QRgb rgb)
{
    if (rgb == 0) {
        m_colour = 0;
        return m_colour;
    }
    if (!m_image)
        return m_colour;
    const int index = FindColour(rgb);
    if (index > 0)
        m_colour = static_cast<unsigned char>(index);
    return m_colour;
}

void CRasterCanvas::SetOverlapColour(QRgb rgb)
{
    // The look-up of a drawing colour, on the overlap colour: a full
    // palette keeps the overlap colour as it was.
    const unsigned char colour = m_colour;
    m_colour = m_overlapColour;
    m_overlapColour = SetColour(rgb);
    m_colour = colour;
}

void CRasterCanvas::SetLineWidth(int width)
{
    m_lineWidth = std::max(1, width);
}

void CRasterCanvas::PlotPixel(std::int64_t x, std::int64_t y)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_stride) + static_cast<std::size_t>(x)] =
        m_colour;
}

void CRasterCanvas::EmptySpans(int first, int last)
{
    for (int y = first; y < last; ++y) {
        m_spans[static_cast<std::size_t>(y)].left = m_width;
        m_spans[static_cast<std::size_t>(y)].right = -1;
    }
}

void CRasterCanvas::FillSpan(int y)
{
    if (!m_bits || y < 0 || y >= m_height)
        return;
    const SSpan& span = m_spans[static_cast<std::size_t>(y)];
    const int left = std::max(span.left, 0);
    const int right = std::min(span.right, m_width);
    if (left >= right)
        return;
    unsigned char* p = m_bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_stride);
    if (m_overlapColour == 0) {
        std::memset(p + left, m_colour, static_cast<std::size_t>(right - left));
        return;
    }
    const unsigned char colour = m_colour;
    const unsigned char overlap = m_overlapColour;
    for (int x = left; x < right; ++x)
        p[x] = (p[x] == colour || p[x] == overlap) ? overlap : colour;
}

void CRasterCanvas::FillRect(int x, int y, int w, int h)
{
    if (!m_bits)
        return;
    std::int64_t x0 = x, y0 = y, ww = w, hh = h;
    if (x0 < 0) {
        ww += x0;
        x0 = 0;
    }
    if (ww <= 0)
        return;
    if (y0 < 0) {
        hh += y0;
        y0 = 0;
    }
    if (hh <= 0)
        return;
    ww = std::min<std::int64_t>(ww, m_width - x0);
    hh = std::min<std::int64_t>(hh, m_height - y0);
    if (ww <= 0 || hh <= 0)
        return;
    for (std::int64_t row = y0; row < y0 + hh; ++row) {
        std::memset(m_bits + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_stride) +
                        static_cast<std::size_t>(x0),
                    m_colour, static_cast<std::size_t>(ww));
    }
}

namespace {

// Parametric clipping of one side: p and q of the side, t0 and t1 the part
// of the line kept so far. A line parallel to the side is kept only when it
// lies strictly inside it.
template <typename T>
bool ClipSide(T p, T q, T& t0, T& t1)
{
    if (p == T(0))
        return q > T(0);
    const T r = q / p;
    if (p < T(0)) {
        if (r > t1)
            return false;
        t0 = std::max(t0, r);
    } else {
        if (r < t0)
            return false;
        t1 = std::min(t1, r);
    }
    return true;
}

template <typename T>
int TruncClipped(T v)
{
    if (std::isnan(v))
        return 0;
    if (v >= T(2147483520.0))
        return std::numeric_limits<int>::max();
    if (v <= T(-2147483520.0))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Left, right, top and bottom in that order; the clipped ends are cut toward
// zero, then held inside the picture.
template <typename T>
bool ClipEnds(int& x0, int& y0, int& x1, int& y1, int width, int height)
{
    T t0 = T(0);
    T t1 = T(1);
    const T fx0 = static_cast<T>(x0);
    const T fy0 = static_cast<T>(y0);
    const T dx = static_cast<T>(static_cast<std::int64_t>(x1) - x0);
    const T dy = static_cast<T>(static_cast<std::int64_t>(y1) - y0);
    if (!ClipSide(-dx, fx0, t0, t1))
        return false;
    if (!ClipSide(dx, static_cast<T>(static_cast<std::int64_t>(width) - 1 - x0), t0, t1))
        return false;
    if (!ClipSide(-dy, fy0, t0, t1))
        return false;
    if (!ClipSide(dy, static_cast<T>(static_cast<std::int64_t>(height) - 1 - y0), t0, t1))
        return false;
    if (t1 < T(1)) {
        x1 = TruncClipped(fx0 + dx * t1);
        y1 = TruncClipped(fy0 + dy * t1);
    }
    if (t0 > T(0)) {
        x0 = TruncClipped(fx0 + dx * t0);
        y0 = TruncClipped(fy0 + dy * t0);
    }
    x0 = std::clamp(x0, 0, width - 1);
    x1 = std::clamp(x1, 0, width - 1);
    y0 = std::clamp(y0, 0, height - 1);
    y1 = std::clamp(y1, 0, height - 1);
    return true;
}

// Beyond this magnitude a coordinate is no longer exact in single precision
// with room for the clipping products: such lines clip in double.
constexpr int kSinglePrecisionLimit = 1 << 20;

bool Small(int v)
{
    return v > -kSinglePrecisionLimit && v < kSinglePrecisionLimit;
}

} // namespace

bool CRasterCanvas::ClipTest(float p, float q, float& t0, float& t1)
{
    return ClipSide(p, q, t0, t1);
}

bool CRasterCanvas::ClipLine(int& x0, int& y0, int& x1, int& y1) const
{
    // Single precision for every line of a real picture; ends from far
    // outside it (a line run out far across the view) in double, where
    // float would move the clipped ends by many pixels.
    if (Small(x0) && Small(y0) && Small(x1) && Small(y1))
        return ClipEnds<float>(x0, y0, x1, y1, m_width, m_height);
    return ClipEnds<double>(x0, y0, x1, y1, m_width, m_height);
}

void CRasterCanvas::PlotLine(int x0, int y0, int x1, int y1)
{
    const int ax = std::abs(x1 - x0);
    const int ay = std::abs(y1 - y0);
    const int sx = (x1 - x0) < 0 ? -1 : 1;
    const int sy = (y1 - y0) < 0 ? -1 : 1;
    const std::uint32_t pattern = static_cast<std::uint32_t>(m_linePattern);
    int x = x0;
    int y = y0;
    PlotPixel(x, y);
    if (ax >= ay) {
        int error = ax >> 1;
        for (int j = 0; j < ax; ++j) {
            error += ay;
            if (error >= ax) {
                error -= ax;
                y += sy;
            }
            x += sx;
            if (pattern & (1u << (j & 31)))
                PlotPixel(x, y);
        }
    } else {
        int error = ay >> 1;
        for (int j = 0; j < ay; ++j) {
            error += ax;
            if (error >= ay) {
                error -= ay;
                x += sx;
            }
            y += sy;
            if (pattern & (1u << (j & 31)))
                PlotPixel(x, y);
        }
    }
}

void CRasterCanvas::DrawLine(int x0, int y0, int x1, int y1)
{
    if (!m_bits || m_width <= 0 || m_height <= 0)
        return;
    for (int k = 0; k < m_lineWidth; ++k) {
        if (!ClipLine(x0, y0, x1, y1))
            return;
        PlotLine(x0, y0, x1, y1);
        // The next pass lies across the line: +1, -1, +2, -2, ... from it.
        const std::int64_t shift = static_cast<std::int64_t>(k + 1) * (1 - 2 * (k % 2));
        if (std::abs(x1 - x0) >= std::abs(y1 - y0)) {
            y0 = ToInt(y0 + shift);
            y1 = ToInt(y1 + shift);
        } else {
            x0 = ToInt(x0 + shift);
            x1 = ToInt(x1 + shift);
        }
    }
}

void CRasterCanvas::DrawRect(int x, int y, int w, int h)
{
    const int right = ToInt(static_cast<std::int64_t>(x) + w);
    const int bottom = ToInt(static_cast<std::int64_t>(y) + h);
    DrawLine(x, y, right, y);
    DrawLine(x, bottom, right, bottom);
    DrawLine(x, y, x, bottom);
    DrawLine(right, y, right, bottom);
}

void CRasterCanvas::DrawPolygon(int n, const int* xs, const int* ys)
{
    if (!m_bits || n <= 0 || !xs || !ys)
        return;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (ys[i] < ys[j])
            DrawLine(xs[i], ys[i], xs[j], ys[j]);
        else
            DrawLine(xs[j], ys[j], xs[i], ys[i]);
    }
}

bool CRasterCanvas::BuildConvexSpans(int n, const int* xs, const int* ys, int& first, int& last)
{
    if (!m_bits || n <= 0 || !xs || !ys || m_height <= 0)
        return false;
    int ymin = ys[0];
    int ymax = ys[0];
    for (int i = 1; i < n; ++i) {
        ymin = std::min(ymin, ys[i]);
        ymax = std::max(ymax, ys[i]);
    }
    if (ymax < 0 || ymin > m_height - 1)
        return false;
    first = std::max(ymin, 0);
    last = std::min(ymax, m_height - 1);
    if (first >= last)
        return false;
    EmptySpans(first, last);
    SActiveEdge e{};
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (ys[i] == ys[j])
            continue;
        // Edges going down the picture give left ends, edges going up right ends.
        const bool down = ys[j] > ys[i];
        const int u = down ? i : j;
        const int l = down ? j : i;
        SetupEdge(e, xs[u], ys[u], xs[l], ys[l]);
        const int end = std::min(ys[l], last);
        int y = std::max(ys[u], first);
        if (y >= end)
            continue;
        PlaceEdge(e, xs[u], static_cast<std::int64_t>(y) - ys[u]);
        for (; y < end; ++y) {
            SSpan& span = m_spans[static_cast<std::size_t>(y)];
            if (down)
                span.left = static_cast<int>(Clamp64(e.x, 0, m_width));
            else
                span.right = static_cast<int>(Clamp64(e.x, -1, m_width - 1));
            StepEdge(e);
        }
    }
    return true;
}

void CRasterCanvas::FillConvexPolygon(int n, const int* xs, const int* ys)
{
    int first = 0;
    int last = 0;
    if (!BuildConvexSpans(n, xs, ys, first, last))
        return;
    for (int y = first; y < last; ++y)
        FillSpan(y);
}

void CRasterCanvas::FillPolygon(int n, const int* xs, const int* ys)
{
    if (!m_bits || n <= 0 || !xs || !ys || m_height <= 0)
        return;
    m_vertexCount = n;
    int ymin = ys[0];
    int ymaxVertex = ys[0];
    for (int i = 1; i < n; ++i) {
        ymin = std::min(ymin, ys[i]);
        ymaxVertex = std::max(ymaxVertex, ys[i]);
    }
    const int ymax = std::min(ymaxVertex, m_height - 1);
    if (ymax < 0 || ymin > m_height - 1)
        return;
    const int first = std::max(ymin, 0);
    if (first >= ymax)
        return;

    // The edge table: only edges that cross a drawn row. It grows to the
    // largest polygon seen and is kept.
    if (m_edges.size() < static_cast<std::size_t>(n))
        m_edges.resize(static_cast<std::size_t>(n));
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (ys[i] == ys[j])
            continue; // a horizontal edge adds nothing
        const int upper = ys[i] < ys[j] ? i : j;
        const int lower = ys[i] < ys[j] ? j : i;
        if (ys[lower] <= first || ys[upper] >= ymax)
            continue;
        m_edges[static_cast<std::size_t>(count++)] = SPolygonEdge{upper, lower, ys[upper]};
    }
    std::sort(m_edges.begin(), m_edges.begin() + count,
              [](const SPolygonEdge& a, const SPolygonEdge& b) { return a.upperY < b.upperY; });
    if (m_active.size() < static_cast<std::size_t>(count)) {
        m_active.resize(static_cast<std::size_t>(count));
        m_crossings.resize(static_cast<std::size_t>(count));
    }

    m_activeCount = 0;
    int cursor = 0;
    for (int y = first; y < ymax; ++y) {
        while (cursor < count && m_edges[static_cast<std::size_t>(cursor)].upperY <= y) {
            const SPolygonEdge& edge = m_edges[static_cast<std::size_t>(cursor++)];
            SActiveEdge& e = m_active[static_cast<std::size_t>(m_activeCount++)];
            SetupEdge(e, xs[edge.upper], ys[edge.upper], xs[edge.lower], ys[edge.lower]);
            PlaceEdge(e, xs[edge.upper], static_cast<std::int64_t>(y) - edge.upperY);
        }
        if (m_activeCount <= kSortedCrossings) {
            // The row's crossings in x order; the even-odd rule pairs them.
            std::int64_t* crossings = m_crossings.data();
            for (int k = 0; k < m_activeCount; ++k)
                crossings[k] = m_active[static_cast<std::size_t>(k)].x;
            for (int k = 1; k < m_activeCount; ++k) {
                const std::int64_t moving = crossings[k];
                int j = k - 1;
                for (; j >= 0 && crossings[j] > moving; --j)
                    crossings[j + 1] = crossings[j];
                crossings[j + 1] = moving;
            }
            SSpan& span = m_spans[static_cast<std::size_t>(y)];
            for (int k = 0; k + 1 < m_activeCount; k += 2) {
                span.left = static_cast<int>(Clamp64(crossings[k], 0, m_width));
                span.right = static_cast<int>(Clamp64(crossings[k + 1], -1, m_width - 1));
                FillSpan(y);
            }
        } else {
            FillRowByParity(y);
        }
        int kept = 0;
        for (int k = 0; k < m_activeCount; ++k) {
            SActiveEdge& e = m_active[static_cast<std::size_t>(k)];
            if (e.endY <= y + 1)
                continue;
            StepEdge(e);
            if (kept != k)
                m_active[static_cast<std::size_t>(kept)] = e;
            ++kept;
        }
        m_activeCount = kept;
    }
    m_activeCount = 0;
}

void CRasterCanvas::FillRowByParity(int y)
{
    // A span ends at width - 1 at the most (as the sorted pairs' right ends
    // are held), so the pixels are 0..width - 2 and every crossing at or
    // right of width - 1 is one that lies right of all of them.
    const int end = m_width - 1;
    if (end <= 0)
        return;
    unsigned char* parity = m_rowParity.data();
    std::memset(parity, 0, static_cast<std::size_t>(m_width));
    for (int k = 0; k < m_activeCount; ++k)
        parity[static_cast<std::size_t>(Clamp64(m_active[static_cast<std::size_t>(k)].x, 0, end))] ^= 1;
    SSpan& span = m_spans[static_cast<std::size_t>(y)];
    bool inside = false;
    int start = 0;
    for (int x = 0; x < end; ++x) {
        if (!parity[x])
            continue;
        if (inside) {
            span.left = start;
            span.right = x;
            FillSpan(y);
        }
        start = x;
        inside = !inside;
    }
    if (inside) {
        span.left = start;
        span.right = end;
        FillSpan(y);
    }
}

void CRasterCanvas::FillImageSpan(int y, const QImage* source, const SImageMapping& mapping)
{
    const SSpan& span = m_spans[static_cast<std::size_t>(y)];
    const int left = std::max(span.left, 0);
    const int right = std::min(span.right, m_width);
    const int sw = source->width();
    const int sh = source->height();
    const float fsw = static_cast<float>(sw);
    const float fsh = static_cast<float>(sh);
    const float fy = static_cast<float>(y);
    unsigned char* row = m_bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_stride);
    for (int x = left; x < right; ++x) {
        const float fx = static_cast<float>(x);
        const float u = mapping.c0 * fx + mapping.c1 * fy + mapping.c2;
        const float v = mapping.c3 * fx + mapping.c4 * fy + mapping.c5;
        const int column = ClampIndex(u * fsw, sw);
        const int sourceRow = ClampIndex(fsh - v * fsh, sh);
        const unsigned char index = source->constScanLine(sourceRow)[column];
        if (index != 0)
            row[x] = index;
    }
}

void CRasterCanvas::FillImageQuad(const int* xs, const int* ys, const QImage* source)
{
    if (!m_bits || !xs || !ys || !source || source->isNull() || source->depth() != 8)
        return;
    const float x0 = static_cast<float>(xs[0]), y0 = static_cast<float>(ys[0]);
    const float x1 = static_cast<float>(xs[1]), y1 = static_cast<float>(ys[1]);
    const float x3 = static_cast<float>(xs[3]), y3 = static_cast<float>(ys[3]);
    const float det = x0 * (y1 - y3) + y0 * (x3 - x1) + x1 * y3 - y1 * x3;
    if (det == 0.0f || !std::isfinite(det))
        return;
    const SImageMapping mapping{(y3 - y0) / det, (x0 - x3) / det, (y0 * x3 - x0 * y3) / det,
                                (y0 - y1) / det, (x1 - x0) / det, (x0 * y1 - y0 * x1) / det};
    int first = 0;
    int last = 0;
    if (!BuildConvexSpans(4, xs, ys, first, last))
        return;
    for (int y = first; y < last; ++y)
        FillImageSpan(y, source, mapping);
}

namespace {

// Up to this radius circles follow the stepper below pixel for pixel; a
// larger one (far bigger than any picture) is drawn row by row from its
// equation, so its cost follows the picture's size, not its radius.
constexpr int kSteppedRadius = 1 << 15;

// The circle stepper: s = 1 / r, t from 0, k from r - 1, then
// k = trunc(r sin(acos(t))), while i <= k. Past the picture's rows (i beyond
// |cy| + height) nothing more can show, so the walk stops there.
template <typename F>
void WalkCircle(std::int64_t cy, int height, int r, F&& step)
{
    const float s = 1.0f / static_cast<float>(r);
    const std::int64_t bound = (cy < 0 ? -cy : cy) + height + 1;
    float t = 0.0f;
    std::int64_t k = static_cast<std::int64_t>(r) - 1;
    for (std::int64_t i = 0; i <= k && i <= bound; ++i) {
        step(i, k);
        t += s;
        const double c = std::min(static_cast<double>(t), 1.0);
        k = static_cast<std::int64_t>(static_cast<double>(r) * std::sin(std::acos(c)));
    }
}

// Half the chord of a circle of radius r at distance d from its centre.
std::int64_t HalfChord(int r, std::int64_t d)
{
    const double rr = static_cast<double>(r);
    const double dd = static_cast<double>(d);
    return static_cast<std::int64_t>(std::sqrt(std::max(0.0, rr * rr - dd * dd)));
}

} // namespace

void CRasterCanvas::DrawCircle(int cx, int cy, int r)
{
    if (!m_bits || r <= 0)
        return;
    const std::int64_t x = cx;
    const std::int64_t y = cy;
    if (r > kSteppedRadius) {
        for (std::int64_t row = 0; row < m_height; ++row) {
            const std::int64_t d = row - y;
            if (d < -r || d > r)
                continue;
            const std::int64_t half = HalfChord(r, d);
            PlotPixel(x - half, row);
            PlotPixel(x + half, row);
        }
        for (std::int64_t column = 0; column < m_width; ++column) {
            const std::int64_t d = column - x;
            if (d < -r || d > r)
                continue;
            const std::int64_t half = HalfChord(r, d);
            PlotPixel(column, y - half);
            PlotPixel(column, y + half);
        }
        return;
    }
    WalkCircle(y, m_height, r, [&](std::int64_t i, std::int64_t k) {
        PlotPixel(x + k, y + i);
        PlotPixel(x - k, y + i);
        PlotPixel(x + k, y - i);
        PlotPixel(x - k, y - i);
        PlotPixel(x + i, y + k);
        PlotPixel(x - i, y + k);
        PlotPixel(x + i, y - k);
        PlotPixel(x - i, y - k);
    });
}

void CRasterCanvas::FillCircle(int cx, int cy, int r)
{
    if (!m_bits || r <= 0)
        return;
    const std::int64_t x = cx;
    const std::int64_t y = cy;
    const int first = static_cast<int>(Clamp64(y - r, 0, m_height));
    const int last = static_cast<int>(Clamp64(y + r, 0, m_height));
    if (first >= last)
        return;
    EmptySpans(first, last);
    auto setRow = [&](std::int64_t row, std::int64_t half) {
        if (row < first || row >= last)
            return;
        SSpan& span = m_spans[static_cast<std::size_t>(row)];
        span.left = static_cast<int>(Clamp64(x - half, 0, m_width));
        span.right = static_cast<int>(Clamp64(x + half, -1, m_width - 1));
    };
    if (r > kSteppedRadius) {
        for (int row = first; row < last; ++row)
            setRow(row, HalfChord(r, row - y));
    } else {
        WalkCircle(y, m_height, r, [&](std::int64_t i, std::int64_t k) {
            setRow(y - i, k);
            setRow(y + i, k);
            setRow(y - k, i);
            setRow(y + k, i);
        });
    }
    for (int row = first; row < last; ++row)
        FillSpan(row);
}

void CRasterCanvas::DrawText(const char* text, int x, int y, int w, int h)
{
    if (!m_bits || !text)
        return;
    const std::int64_t n = static_cast<std::int64_t>(std::strlen(text));
    const std::int64_t left = static_cast<std::int64_t>(x) + w / 2 - 4 * n;
    const std::int64_t top = static_cast<std::int64_t>(y) + h / 2 - 6;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t column = left + kGlyphWidth * i;
        if (column >= m_width)
            break; // this and every later character lie right of the picture
        const unsigned char* glyph = GlyphOf(static_cast<unsigned char>(text[i]));
        for (int j = 0; j < kGlyphRows; ++j) {
            const std::int64_t py = top + j;
            for (int b = 0; b < kGlyphWidth; ++b) {
                if (!(glyph[j] & (1u << b)))
                    continue;
                const std::int64_t px = column + b;
                if (px < 0 || py < 0 || px >= m_width || py >= m_height)
                    break; // the rest of this glyph row is skipped
                m_bits[static_cast<std::size_t>(py) * static_cast<std::size_t>(m_stride) +
                       static_cast<std::size_t>(px)] = m_colour;
            }
        }
    }
}

int ClassifyPolygon(int n, const int* xs, const int* ys)
{
    if (n <= 0 || !xs || !ys)
        return 1;
    // f exactly in 64 bits while the differences fit in 31 bits (any two
    // coordinates of the map transform do); beyond that in double, where
    // only the sign counts.
    auto turn = [&](int i) {
        const int next = (i + 1) % n;
        const int prev = (i + n - 1) % n;
        const std::int64_t a0 = static_cast<std::int64_t>(ys[next]) - ys[i];
        const std::int64_t a1 = static_cast<std::int64_t>(xs[prev]) - xs[i];
        const std::int64_t b0 = static_cast<std::int64_t>(xs[next]) - xs[i];
        const std::int64_t b1 = static_cast<std::int64_t>(ys[prev]) - ys[i];
        constexpr std::int64_t limit = std::int64_t(1) << 31;
        auto small = [](std::int64_t v) { return v > -limit && v < limit; };
        if (small(a0) && small(a1) && small(b0) && small(b1)) {
            const std::int64_t f = a0 * a1 - b0 * b1;
            return f < 0 ? -1.0 : (f > 0 ? 1.0 : 0.0);
        }
        return static_cast<double>(a0) * static_cast<double>(a1) - static_cast<double>(b0) * static_cast<double>(b1);
    };
    double previous = 0.0;
    double f = 0.0;
    for (int i = 0; i < n; ++i) {
        f = turn(i);
        if (i > 0 && ((f < 0.0 && previous > 0.0) || (f > 0.0 && previous < 0.0)))
            return 2;
        previous = f;
    }
    return f <= 0.0 ? 1 : 0;
}
