#ifndef TESTS_COMMON_CAPTIONROOM_H
#define TESTS_COMMON_CAPTIONROOM_H

// Whether a key's caption stands clear of the key's edges, as a driver reads
// it: each line in the key's own font, every line at least kCaptionClearance
// pixels inside the key's frame across, and the lines' full height inside
// the frame. An icon takes its width and a gap from the room across.

#include <QAbstractButton>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QStyle>

#include <algorithm>

namespace CaptionRoom {

constexpr int kCaptionClearance = 2;

// The faults of the key's caption, one line each (none when it has room).
inline QStringList Faults(const QAbstractButton* button)
{
    QString text = button->text();
    text.replace("&&", "\x01").remove('&').replace('\x01', '&');
    if (text.trimmed().isEmpty())
        return {};
    const QFontMetrics metrics = button->fontMetrics();
    const QStringList lines = text.split('\n');
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int high = metrics.height() + static_cast<int>(lines.size() - 1) * metrics.lineSpacing();
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    int across = button->width() - 2 * (frame + kCaptionClearance);
    if (!button->icon().isNull())
        across -= button->iconSize().width() + 4;
    const int down = button->height() - 2 * frame;
    const QString who = button->objectName() + " \"" + QString(text).replace('\n', '|') + "\"";
    QStringList faults;
    if (widest > across)
        faults << who + " is " + QString::number(widest) + " wide, " + QString::number(across) +
                      " lie clear of the edges";
    if (high > down)
        faults << who + " is " + QString::number(high) + " high inside a frame of " + QString::number(down);
    return faults;
}

} // namespace CaptionRoom

#endif
