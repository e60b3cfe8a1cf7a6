#ifndef TESTS_COMMON_LINECONTRAST_H
#define TESTS_COMMON_LINECONTRAST_H

// The contrast of each line of a widget's text with what lies behind that
// line, measured on the form's pixels as the screens walk measures a whole
// widget's (tests/screens/TextChecks.h): the widget drawn with its text and
// without, and each band of pixel rows where the two differ measured on its
// own. A text over a picture that is dark at its top and pale at its bottom
// stands out on some lines and not on others.

#include "../screens/TextChecks.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <vector>

namespace LineContrast {

struct SLine
{
    QRect place; // in the form
    ScreenChecks::SContrast contrast;
};

// The widget's lines of text, top to bottom; none for a widget whose text
// the walk does not take away.
inline std::vector<SLine> Lines(QWidget* form, QWidget* widget)
{
    std::vector<SLine> lines;
    const QRect place = QRect(widget->mapTo(form, QPoint(0, 0)), widget->size()).intersected(form->rect());
    const QImage shown = form->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
    const std::function<void()> restore = ScreenChecks::TakeText(widget);
    if (!restore)
        return lines;
    const QImage bare = form->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
    restore();
    if (shown.size() != bare.size())
        return lines;
    auto differs = [&](int y) {
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != bare.pixel(x, y))
                return true;
        return false;
    };
    for (int y = 0; y < shown.height();) {
        if (!differs(y)) {
            ++y;
            continue;
        }
        const int top = y;
        while (y < shown.height() && differs(y))
            ++y;
        const QRect band(0, top, shown.width(), y - top);
        lines.push_back({band.translated(place.topLeft()),
                         ScreenChecks::MeasureContrast(shown.copy(band), bare.copy(band))});
    }
    return lines;
}

// The lines that stand out less than the walk asks, one text each.
inline QStringList Faults(QWidget* form, QWidget* widget)
{
    QStringList faults;
    for (const SLine& line : Lines(form, widget))
        if (line.contrast.ratio > 0.0 && line.contrast.ratio < ScreenChecks::kLeastContrast)
            faults << ScreenChecks::ContrastFault(ScreenChecks::Describe(widget) + " at " +
                                                      ScreenChecks::Rect(line.place),
                                                  line.contrast);
    return faults;
}

} // namespace LineContrast

#endif
