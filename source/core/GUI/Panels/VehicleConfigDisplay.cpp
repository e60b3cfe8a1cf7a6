/*
 * Draws a scaled top view of an implement, either through a buffer onto the widget itself or
 * straight onto a form's painter. Both ways end in Draw(), which goes by this widget's own size
 * and reads the implement anew at each paint. ToPixels() and Draw() share one scale, with the
 * implement's width as 10 units of 18 pixels. Draw() works from back to front, so the order of its
 * steps decides what covers what. The section query is shared by all views.
 */
#include "core/GUI/Panels/VehicleConfigDisplay.h"

#include "core/GUI/Pictures.h"
#include "core/Operations/Implement.h"
#include "utilities/ProgramLog.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

std::function<bool()>& SectionQuery()
{
    static std::function<bool()> query;
    return query;
}

const QColor kGround(153, 204, 0);
const QColor kRowColour(102, 51, 0);
const QColor kEdgeColour(0, 0, 255);
const QColor kBarColour(255, 255, 64);
const QColor kRed(255, 0, 0);

QPen Pen(const QColor& colour, Qt::PenStyle style)
{
    QPen pen(colour, 0, style);
    return pen;
}

int Trunc(double value)
{
    return static_cast<int>(std::trunc(value));
}

// Rows drawn at most on each side: a fine spacing must not take the paint
// handler for ever.
const int kMaxRowLines = 2048;

} // namespace

CVehicleConfigDisplay::CVehicleConfigDisplay(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QString("vehicleConfigDisplay"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_tractor = Pictures::Load("tractor_top.png");
}

void CVehicleConfigDisplay::SetImplement(const CImplement* implement)
{
    m_pImplement = implement;
    if (implement && !(implement->getWidth() > 0.0 && std::isfinite(implement->getWidth())))
        CProgramLog::Log(eLogDetail, "Implement view: width %g has no scale, only the ground is drawn",
                         implement->getWidth());
    else if (implement && implement->getRows() <= 0)
        CProgramLog::Log(eLogDetail, "Implement view: %d rows, the rows are left out", implement->getRows());
    update();
}

void CVehicleConfigDisplay::SetRightHalf(bool rightHalf)
{
    m_rightHalf = rightHalf;
    update();
}

void CVehicleConfigDisplay::SetSectionPage(int first, int count)
{
    m_pageFirst = std::max(first, 0);
    m_pageCount = std::max(count, 0);
    update();
}

void CVehicleConfigDisplay::SetSectionQuery(std::function<bool()> query)
{
    SectionQuery() = std::move(query);
}

bool CVehicleConfigDisplay::SectionsShown()
{
    return SectionQuery() ? SectionQuery()() : false;
}

ImplementForms::ImplementDrawing CVehicleConfigDisplay::FormDrawing()
{
    // The shared pointer lets copies of the drawing use the same view; a lambda holding the unique
    // pointer directly could not be copied at all.
    auto view = std::make_shared<std::unique_ptr<CVehicleConfigDisplay>>();
    return [view](QPainter& painter, const QSize& size, const CImplement& implement, int firstSection,
                  int sectionCount) {
        if (!*view)
            *view = std::make_unique<CVehicleConfigDisplay>();
        CVehicleConfigDisplay& shown = **view;
        // Draw() takes its measures from the widget, not from the painter, so the hidden view must
        // have the form's size first.
        if (shown.size() != size)
            shown.resize(size);
        // Only a changed pointer goes through SetImplement(), so its log lines are not repeated at
        // each paint.
        if (shown.m_pImplement != &implement)
            shown.SetImplement(&implement);
        shown.m_pageFirst = std::max(firstSection, 0);
        shown.m_pageCount = std::max(sectionCount, 0);
        shown.Draw(painter);
    };
}

int CVehicleConfigDisplay::ToPixels(double metres, double implementWidth)
{
    if (!(implementWidth > 0.0) || !std::isfinite(implementWidth) || !std::isfinite(metres))
        return 0;
    // An offset of 3 m on an implement of 12 m gives 3 * 10 / 12 * 18 = 45 pixels.
    const double pixels = metres * 10.0 / implementWidth * 18.0;
    // Casting a double outside the range of int is undefined, so lengths of a million pixels or
    // more count as 0.
    if (!(std::fabs(pixels) < 1e6))
        return 0;
    return Trunc(pixels);
}

// The dimension line stands o away from the measured points. The line at y1 runs the whole way to
// it, the one at y2 only the last e: with x 0, o -128 and e -64 they start at 0 and -64 and both
// end at -128.
void CVehicleConfigDisplay::DrawVerticalDimension(QPainter& painter, int y1, int y2, int x, int o, int e)
{
    const int span = y2 - y1;
    if (span == 0)
        return;
    const int d = span > 0 ? 1 : -1;
    painter.setPen(Pen(kRed, Qt::DashLine));
    painter.drawLine(x, y1, x + o, y1);
    painter.drawLine(x + o - e, y2, x + o, y2);
    if (std::abs(span) > 9) {
        painter.setPen(Pen(kRed, Qt::SolidLine));
        painter.drawLine(x + o, y1, x + o, y2);
        for (int side : {-4, 4}) {
            painter.drawLine(x + o, y1, x + o + side, y1 + 8 * d);
            painter.drawLine(x + o, y2, x + o + side, y2 - 8 * d);
        }
    } else {
        painter.setPen(Pen(kRed, Qt::DashLine));
        painter.drawLine(x, y1, x, y2);
    }
}

void CVehicleConfigDisplay::DrawHorizontalDimension(QPainter& painter, int x1, int x2, int y, int o, int e)
{
    const int span = x2 - x1;
    if (span == 0)
        return;
    const int d = span > 0 ? 1 : -1;
    painter.setPen(Pen(kRed, Qt::DashLine));
    painter.drawLine(x1, y, x1, y + o);
    painter.drawLine(x2, y + o - e, x2, y + o);
    painter.setPen(Pen(kRed, Qt::SolidLine));
    if (std::abs(span) > 9) {
        painter.drawLine(x1, y + o, x2, y + o);
        for (int side : {-4, 4}) {
            painter.drawLine(x1, y + o, x1 + 8 * d, y + o + side);
            painter.drawLine(x2, y + o, x2 - 8 * d, y + o + side);
        }
    } else {
        // Too short for arrows inside: they point in from outside.
        painter.drawLine(x1, y + o, x1 - 12 * d, y + o);
        painter.drawLine(x2, y + o, x2 + 12 * d, y + o);
        for (int side : {-4, 4}) {
            painter.drawLine(x1, y + o, x1 - 8 * d, y + o + side);
            painter.drawLine(x2, y + o, x2 + 8 * d, y + o + side);
        }
    }
}

void CVehicleConfigDisplay::paintEvent(QPaintEvent*)
{
    if (m_buffer.size() != size())
        m_buffer = QPixmap(size());
    if (m_buffer.isNull())
        return;
    {
        // The block ends this painter before the buffer is copied to the screen.
        QPainter painter(&m_buffer);
        Draw(painter);
    }
    QPainter screen(this);
    screen.drawPixmap(0, 0, m_buffer);
}

void CVehicleConfigDisplay::Draw(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.setPen(Qt::black);
    painter.setBrush(kGround);
    painter.drawRect(0, 0, w - 1, h - 1);

    const CImplement* implement = m_pImplement;
    const double width = implement ? implement->getWidth() : 0.0;
    const bool scaled = implement && width > 0.0 && std::isfinite(width);

    if (scaled) {
        const double s = 10.0 / width;
        const int n = implement->getSectionCount();
        const int half = (n + 1) / 2;
        painter.save();
        // The origin is the middle of the implement, 64 pixels below the view's centre. At height
        // 300 the view then runs from -214 to 85, and the lead lines end at 84, just above the
        // bottom frame.
        painter.translate(w / 2, h / 2 + 64);

        // Crop rows.
        const int rows = implement->getRows();
        if (rows > 0) {
            const double r = 10.0 / rows;
            painter.setPen(Pen(kRowColour, Qt::DotLine));
            for (int k = 0; k <= kMaxRowLines; ++k) {
                // With 8 rows the lines stand 22.5 pixels apart, at 0, 22, 45, 67 and 90, the last
                // one on the edge line.
                const int x = Trunc(k * r * 18.0);
                painter.drawLine(x, -h / 2 - 64, x, h / 2);
                painter.drawLine(-x, -h / 2 - 64, -x, h / 2);
                if (x >= w / 2)
                    break;
            }
        }

        // The edges of the implement's width.
        painter.setPen(Pen(kEdgeColour, Qt::DashLine));
        painter.drawLine(90, -h / 2 - 64, 90, h / 2);
        painter.drawLine(-90, -h / 2 - 64, -90, h / 2);

        // The application width.
        const double a = implement->getApplicationWidth() * s;
        painter.setPen(Qt::black);
        painter.setBrush(kBarColour);
        const int barWidth = Trunc(a * 18.0);
        if (barWidth > 0)
            painter.drawRect(Trunc(a / -2.0 * 18.0), -3, barWidth - 1, 17);

        if (SectionsShown()) {
            // The page of fields the lead lines go to: the one set, or else
            // all sections up to 12 and one half of them from 13 on.
            int first = 0;
            int count = n;
            if (m_pageCount > 0) {
                // A page that runs past the end is cut to what exists: first 16 and count 12 of 20
                // sections leave 4.
                first = std::min(m_pageFirst, std::max(n - 1, 0));
                count = std::min(m_pageCount, n - first);
            } else if (n > kSectionsOnOneRow) {
                // Sections count from the left. With 15 of them half is 8: the left-hand page
                // holds indexes 0 to 7, the right-hand one 8 to 14.
                first = m_rightHalf ? 0 : half;
                count = m_rightHalf ? half : n - half;
            }
            double x = a / -2.0;
            const QPen dashed = Pen(kRed, Qt::DashLine);
            for (int i = 0; i <= n - 2; ++i) {
                x += implement->getSectionWidth(i) * s;
                const int px = Trunc(18.0 * x);
                painter.setPen(Qt::black);
                painter.drawLine(px, -3, px, 14);
                // The boundary after section i, from the page's left edge
                // (the boundary before its first section) to its right one.
                if (count > 0 && i >= first - 1 && i <= first + count - 1) {
                    // The boundaries are spread evenly over the view: with w 480 and a page of 4
                    // sections, the inner ones land at -120, 0 and 120.
                    const int X = (w * (i + 1 - first)) / count - w / 2;
                    painter.setPen(dashed);
                    painter.drawLine(px, 15, X, h / 2 - 66);
                }
            }
            // The loop covers only the boundaries between sections, so the bar's two ends get
            // their lead lines here, each when the page reaches that end.
            if (n > 1) {
                painter.setPen(dashed);
                if (first == 0)
                    painter.drawLine(Trunc(a * -18.0 / 2.0), 15, -w / 2, h / 2 - 66);
                if (first + count >= n)
                    painter.drawLine(Trunc(a * 18.0 / 2.0), 15, w / 2, h / 2 - 66);
            }
        }

        // The implement's frame over the upper part of the bar.
        painter.setPen(Qt::black);
        painter.setBrush(kEdgeColour);
        // Covers the bar down to 8; its strip from 9 to 14 stays visible with the section marks.
        painter.drawRect(-90, -9, 179, 17);

        const double frontBack = implement->getAntennaFrontBackOffset();
        const double leftRight = implement->getAntennaLeftRightOffset();
        DrawVerticalDimension(painter, 0, ToPixels(frontBack, width), 0, -128, -64);
        DrawHorizontalDimension(painter, 0, ToPixels(-leftRight, width), 0, -128, -64);

        painter.drawLine(-2, 0, 4, 0);
        painter.drawLine(0, -2, 0, 4);

        // These are the end points of the two dimension lines, so the tractor's centre lands where
        // they point. A positive left/right offset moves it left, a positive front/back offset
        // down.
        painter.translate(ToPixels(-leftRight, width), ToPixels(frontBack, width));
        if (!m_tractor.isNull())
            painter.drawPixmap(-m_tractor.width() / 2, -m_tractor.height() / 2, m_tractor);
        painter.restore();
    }

    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // The frame is drawn again because rows and lead lines may have run over the first one;
    // without a brush it leaves the picture alone.
    painter.drawRect(0, 0, w - 1, h - 1);
}
