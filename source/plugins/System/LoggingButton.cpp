/*
 * Paints a checkable button: the checked state, toggled by Qt's base class on a click, selects the
 * picture and the caption's position, and the translated caption is drawn over the picture.
 */
#include "plugins/System/LoggingButton.h"

#include "core/GUI/Pictures.h"
#include "utilities/FontsAndPalettes.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>

namespace {

const QRect kCaptionOff(8, 24, 48, 16);
const QRect kCaptionOn(9, 25, 48, 16);

} // namespace

CLoggingButton::CLoggingButton(QWidget* parent, const char* name)
    : QAbstractButton(parent),
      m_onPixmap(Pictures::Load(QStringLiteral("logging_on.png"))),
      m_offPixmap(Pictures::Load(QStringLiteral("logging_off.png")))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    else
        setObjectName(QStringLiteral("loggingButton"));
    // Qt ignores setChecked on a button that is not checkable, so without this isOn would stay
    // false.
    setCheckable(true);
    resize(kSize, kSize);
}

void CLoggingButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const bool on = isOn();
    const QPixmap& picture = on ? m_onPixmap : m_offPixmap;
    // If the picture did not load, the caption is still drawn.
    if (!picture.isNull())
        painter.drawPixmap(0, 0, picture);
    painter.setPen(Qt::black);
    // The shared helvetica 10 (a pixel size, one point to one pixel), bold.
    QFont font = kFontHelvetica10;
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    painter.setFont(font);
    painter.drawText(on ? kCaptionOn : kCaptionOff, Qt::AlignCenter,
                     QCoreApplication::translate("CLoggingButton", "LOGGING"));
}
