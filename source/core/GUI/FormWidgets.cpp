#include "core/GUI/FormWidgets.h"

#include "utilities/FontsAndPalettes.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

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
    const double againstBlack = (luminance + 0.05) / 0.05;
    const double againstWhite = 1.05 / (luminance + 0.05);
    return againstWhite > againstBlack ? QColor(Qt::white) : QColor(Qt::black);
}

void FitText(QLabel* label, const QString& text, const QFont& font, int minPixelSize)
{
    // The room the text has inside the label's frame, with a little air on
    // each side so that it never touches the frame.
    const int room = label->contentsRect().width() - 4;
    QFont fitted = font;
    int size = fitted.pixelSize() > 0 ? fitted.pixelSize() : QFontInfo(fitted).pixelSize();
    while (size > minPixelSize && QFontMetrics(fitted).horizontalAdvance(text) > room) {
        --size;
        fitted.setPixelSize(size);
    }
    label->setFont(fitted);
    const QFontMetrics metrics(fitted);
    label->setText(metrics.horizontalAdvance(text) > room ? metrics.elidedText(text, Qt::ElideRight, room) : text);
}

} // namespace FormWidgets
