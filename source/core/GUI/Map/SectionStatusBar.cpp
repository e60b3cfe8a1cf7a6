/*
 * Keeps the section and fence states and paints them as one strip. The setters store a value and
 * ask Qt for a repaint; paintEvent alone turns the states into colours, and it takes the layout
 * afresh from the implement each time. The implement pointer is read on each paint, so it must
 * stay valid until SetImplement replaces or clears it.
 */
#include "core/GUI/Map/SectionStatusBar.h"

#include "core/Operations/Implement.h"
#include "core/Operations/SectionStatusEvent.h"

#include <QPainter>
#include <QPolygon>

namespace {

const int kStateOn = 1;
const int kStateNotControlled = 2;

struct SColours
{
    QColor pen;
    QColor brush;
};

const SColours kOn = {QColor(0, 128, 64), QColor(0, 255, 64)};
const SColours kOff = {QColor(64, 0, 0), QColor(255, 0, 0)};
const SColours kOther = {QColor(64, 64, 64), QColor(192, 192, 192)};

void Use(QPainter& painter, const SColours& colours)
{
    painter.setPen(colours.pen);
    painter.setBrush(colours.brush);
}

} // namespace

CSectionStatusBar::CSectionStatusBar(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Qt does not clear the background under this attribute, so paintEvent has to cover the whole
    // widget; its first rectangle does that, even with no implement set.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSectionStatusBar::SetImplement(const CImplement* implement)
{
    m_pImplement = implement;
    update();
}

void CSectionStatusBar::SetActive(bool active)
{
    m_active = active;
    update();
}

void CSectionStatusBar::SetSectionStates(const CSectionStatusEvent& event)
{
    bool changed = false;
    // States past the event's count keep their old values.
    const int count = std::min(event.GetSectionCount(), static_cast<int>(kMaxSections));
    for (int i = 0; i < count; ++i) {
        if (m_states[i] != event.GetState(i)) {
            m_states[i] = event.GetState(i);
            changed = true;
        }
    }
    const int left = event.GetLeftFenceState();
    const int right = event.GetRightFenceState();
    changed = changed || left != m_leftState || right != m_rightState;
    m_leftState = left;
    m_rightState = right;
    if (changed)
        update();
}

void CSectionStatusBar::SetSectionState(int index, int state, bool repaint)
{
    // An equal state returns before repaint is looked at, so a final call with repaint true asks
    // for a repaint of earlier silent changes only if it changes a state itself.
    if (index < 0 || index >= kMaxSections || m_states[index] == state)
        return;
    m_states[index] = state;
    if (repaint)
        update();
}

void CSectionStatusBar::SetLeftState(int state)
{
    if (m_leftState == state)
        return;
    m_leftState = state;
    update();
}

void CSectionStatusBar::SetRightState(int state)
{
    if (m_rightState == state)
        return;
    m_rightState = state;
    update();
}

int CSectionStatusBar::SectionState(int index) const
{
    return (index >= 0 && index < kMaxSections) ? m_states[index] : 0;
}

void CSectionStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int w = width();
    const int h = height();
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(128, 128, 128));
    painter.drawRect(0, 0, w - 1, h - 1);
    if (!m_pImplement)
        return;
    double x = 4.0;
    if (m_pImplement->hasLeftFenceSection()) {
        w -= 32;
        x += 32;
        Use(painter, m_leftState == kStateOn ? kOn : kOff);
        painter.drawPolygon(QPolygon({QPoint(4, 2), QPoint(4, h - 4), QPoint(28, h / 2)}));
    }
    if (m_pImplement->hasRightFenceSection()) {
        // w may already be 32 less for the left arrow, so the right one is placed from the full
        // width.
        const int full = width();
        Use(painter, m_rightState == kStateOn ? kOn : kOff);
        painter.drawPolygon(QPolygon({QPoint(full - 4, 2), QPoint(full - 4, h - 4), QPoint(full - 28, h / 2)}));
        w -= 32;
    }
    const double applicationWidth = m_pImplement->getApplicationWidth();
    // Written as a negation so that NaN is turned away along with zero and negative widths before
    // the division.
    if (!(applicationWidth > 0.0))
        return;
    // A 200 pixel bar with both arrows leaves w = 136; an application width of 16 gives k = 8, so
    // a section 2 wide takes 16 pixels, the first from x = 36.
    const double k = (w - 8) / applicationWidth;
    const int count = std::min(m_pImplement->getSectionCount(), static_cast<int>(kMaxSections));
    for (int i = 0; i < count; ++i) {
        const double sw = m_pImplement->getSectionWidth(i) * k;
        // A house shape with its tip at y = 2. It ends 2 pixels short of sw, which leaves the gap
        // to the next one. x stays a double, so the truncation of one section does not add up over
        // the row.
        const QPolygon shape({QPoint(static_cast<int>(x), h - 4), QPoint(static_cast<int>(x + sw - 2), h - 4),
                              QPoint(static_cast<int>(x + sw - 2), h - 12),
                              QPoint(static_cast<int>(x + (sw - 2) / 2), 2), QPoint(static_cast<int>(x), h - 12)});
        if (!m_active)
            Use(painter, kOff);
        else if (m_states[i] == kStateOn)
            Use(painter, kOn);
        else if (m_states[i] == kStateNotControlled)
            Use(painter, kOff);
        else
            Use(painter, kOther);
        painter.drawPolygon(shape);
        x += sw;
    }
}
