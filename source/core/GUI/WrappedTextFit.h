#ifndef CORE_GUI_WRAPPEDTEXTFIT_H
#define CORE_GUI_WRAPPEDTEXTFIT_H

// The font of a form's word-wrapped help text: the largest, from the forms'
// 16 px down, in which every wrapped line of the label's text fits the
// label's box, so that a paragraph reads as large as its room allows.

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QRect>

namespace WrappedTextFit {

constexpr int kLargestPixels = 16;
constexpr int kSmallestPixels = 12;

// Whether the label's text, wrapped to its width, fits its box in `font`.
inline bool Fits(const QLabel* label, const QFont& font)
{
    const QRect room(0, 0, label->width(), label->height());
    const QRect needed =
        QFontMetrics(font).boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label->text());
    return needed.height() <= room.height() && needed.width() <= room.width();
}

// Gives the label the largest pixel size of its font that fits (the
// smallest where none does).
inline void Fit(QLabel* label)
{
    QFont font = label->font();
    int size = kLargestPixels;
    for (; size > kSmallestPixels; --size) {
        font.setPixelSize(size);
        if (Fits(label, font))
            break;
    }
    font.setPixelSize(size);
    label->setFont(font);
}

} // namespace WrappedTextFit

#endif
