/*
 * Makes the forms' widgets and fits texts to the pixels they have. The label and key functions
 * measure with QFontMetrics and lower the font a pixel at a time until the text fits or a floor is
 * reached. List entries keep their font and are shortened instead: FillList() gets the room from
 * ListTextRoom() and each text from FitEntry(). Nothing is remembered between calls, so a changed
 * text, font or size needs a new call.
 */
#include "core/GUI/FormWidgets.h"

#include "utilities/FontsAndPalettes.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace FormWidgets {

QPushButton* Button(QWidget* parent, const QString& text, const QString& name, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(kFontHelvetica16);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* Label(QWidget* parent, const QString& text, const QString& name, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QGroupBox* Group(QWidget* parent, const QString& title, const QString& name, const QRect& geometry)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    group->setGeometry(geometry);
    return group;
}

QColor TextColourOn(const QColor& fill)
{
    // The relative luminance of the fill, each channel made linear.
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance =
        0.2126 * linear(fill.red()) + 0.7152 * linear(fill.green()) + 0.0722 * linear(fill.blue());
    // Contrast is the lighter luminance over the darker, each raised by 0.05. Pure red has
    // luminance 0.2126, which gives 5.25 against black and 4.0 against white, so its text is
    // black; a tie also gives black.
    const double againstBlack = (luminance + 0.05) / 0.05;
    const double againstWhite = 1.05 / (luminance + 0.05);
    return againstWhite > againstBlack ? QColor(Qt::white) : QColor(Qt::black);
}

void TallEnough(QLabel* label)
{
    const int line = QFontMetrics(label->font()).height();
    if (label->height() < line)
        label->resize(label->width(), line);
}

void FitText(QLabel* label, const QString& text, const QFont& font, int minPixelSize)
{
    // The room the text has inside the label's frame, with a little air on
    // each side so that it never touches the frame.
    const int room = label->contentsRect().width() - 4;
    QFont fitted = font;
    // pixelSize() is -1 for a font set in points; QFontInfo then tells the pixels in use.
    int size = fitted.pixelSize() > 0 ? fitted.pixelSize() : QFontInfo(fitted).pixelSize();
    while (size > minPixelSize && QFontMetrics(fitted).horizontalAdvance(text) > room) {
        --size;
        fitted.setPixelSize(size);
    }
    label->setFont(fitted);
    const QFontMetrics metrics(fitted);
    label->setText(metrics.horizontalAdvance(text) > room ? metrics.elidedText(text, Qt::ElideRight, room) : text);
}

void FitKeyCaption(QPushButton* key, int clear, int minPixelSize)
{
    QFont font = key->font();
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // A key 100 wide with 8 clear leaves 84 for the caption. One still wider at the smallest size
    // stays whole; it is not cut as in FitText().
    while (size > minPixelSize && QFontMetrics(font).horizontalAdvance(key->text()) + 2 * clear > key->width()) {
        --size;
        font.setPixelSize(size);
    }
    key->setFont(font);
}

void FitWrappedText(QLabel* label)
{
    constexpr int kLargestPixels = 16;
    constexpr int kSmallestPixels = 12;
    const QRect room(0, 0, label->width(), label->height());
    QFont font = label->font();
    int size = kLargestPixels;
    // The smallest size is never measured: when 16 down to 13 all fail, the loop ends with size at
    // 12, which is why the size is set once more below.
    for (; size > kSmallestPixels; --size) {
        font.setPixelSize(size);
        const QRect needed = QFontMetrics(font).boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                             label->text());
        // The width counts too, since a single word longer than the line cannot wrap and sticks
        // out.
        if (needed.height() <= room.height() && needed.width() <= room.width())
            break;
    }
    font.setPixelSize(size);
    label->setFont(font);
}

int ListTextRoom(const QListWidget* list, int rows)
{
    // This is the view's size as if no scroll bar were shown, so the bar's width is taken off by
    // hand below.
    const QSize view = list->maximumViewportSize();
    int room = view.width();
    if (list->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
        int high = 0;
        // Adding stops once the rows pass the view's height, so a long list costs no more than a
        // full one.
        for (int row = 0; row < rows && high <= view.height(); ++row)
            high += list->sizeHintForRow(row) + 2 * list->spacing();
        if (high > view.height())
            room -= list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list->verticalScrollBar());
    }
    // The style keeps its focus frame's margin and a pixel each side of an
    // entry's text.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return room - 2 * margin;
}

QString FitEntry(const QFontMetrics& metrics, int room, const QString& name, const QString& tail)
{
    const QString whole = name + tail;
    int excess = metrics.horizontalAdvance(whole) - room;
    if (excess <= 0)
        return whole;
    // Kerning across the cut may take or give a pixel: the name's room is
    // narrowed until the whole fits (or no name is left).
    int nameRoom = metrics.horizontalAdvance(name) - excess;
    QString fitted = whole;
    for (int tries = 0; tries < 4 && excess > 0; ++tries) {
        fitted = (nameRoom > 0 ? metrics.elidedText(name, Qt::ElideMiddle, nameRoom) : QString()) + tail;
        excess = metrics.horizontalAdvance(fitted) - room;
        // Each round takes off at least a pixel. After four rounds the last text is returned even
        // if it is still too wide, as with a tail wider than the room.
        nameRoom -= std::max(excess, 1);
    }
    return fitted;
}

void FillList(QListWidget* list, const std::vector<std::pair<QString, QString>>& entries)
{
    list->clear();
    // The entries go in whole first, because ListTextRoom() measures the rows the list holds.
    for (const auto& [name, tail] : entries)
        list->addItem(name + tail);
    const int rows = static_cast<int>(entries.size());
    const int room = ListTextRoom(list, rows);
    const QFontMetrics metrics = list->fontMetrics();
    for (int row = 0; row < rows; ++row) {
        const auto& [name, tail] = entries[static_cast<std::size_t>(row)];
        const QString fitted = FitEntry(metrics, room, name, tail);
        if (fitted != list->item(row)->text())
            list->item(row)->setText(fitted);
    }
}

} // namespace FormWidgets
