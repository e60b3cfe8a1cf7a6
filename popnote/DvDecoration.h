#ifndef POPNOTE_DVDECORATION_H
#define POPNOTE_DVDECORATION_H

// The window decoration of popnote: every top-level window of the
// application gets a plain dark-blue frame, 4 pixels wide, and nothing else
// (no title bar, no buttons, no resize handles). There is no window server to
// draw it around the window, so the frame is painted by the program itself,
// over the outermost 4 pixels of each top-level window, after the window's own
// painting; the windows themselves are frameless (CMessageDialog).
//
// Install one per application: app.installEventFilter(new CDvDecoration(&app)).

#include <QObject>
#include <QRect>
#include <QRegion>

class QPainter;
class QWidget;

class CDvDecoration : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBorderWidth = 4;

    explicit CDvDecoration(QObject* parent = nullptr);

    // The part of a window of this rectangle that the frame covers: a band
    // kBorderWidth wide along the inside of its edges (all of a rectangle too
    // small for a band on each side); empty for an invalid rectangle.
    static QRegion region(const QRect& rect);
    // Paints the frame of a top-level window (solid Qt::darkBlue).
    static void paint(QPainter* painter, const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif
