/*
 * Stores one state number and derives the look from it at paint time. CurrentPicture combines that
 * number with the enabled flag, while SetButtonState keeps the checked flag in step. paintEvent
 * then draws background, picture and caption in that order, taking the caption's shift from the
 * checked flag.
 */
#include "plugins/GDControl/GDEngageButton.h"

#include "core/GUI/Pictures.h"
#include "utilities/FontsAndPalettes.h"

#include <QPainter>

namespace {
const char* const kPictureNames[CGDEngageButton::ePictureCount] = {"engage_green.png", "engage_gray.png",
                                                                   "engage_orange.png", "engage_red.png"};
} // namespace

CGDEngageButton::CGDEngageButton(QWidget* parent, const char* name) : QAbstractButton(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The whole widget is painted each time: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < ePictureCount; ++i)
        m_pictures[i] = Pictures::Load(QString::fromLatin1(kPictureNames[i]));
    setCheckable(true);
    // Its caption in the board's small bold pixel font, also the widget's.
    QFont font = kFontHelvetica10;
    font.setBold(true);
    setFont(font);
}

void CGDEngageButton::SetButtonState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    setChecked(state == 1 || state == 2);
    ++m_repaints;
    update();
}

int CGDEngageButton::CurrentPicture() const
{
    // Tested before the state, so a disabled button is red whatever is stored, and enabling it
    // brings the stored state's picture back.
    if (!isEnabled())
        return eRed;
    if (m_state == 1)
        return eGreen;
    if (m_state == 0)
        return eGray;
    // Every state but 0 and 1 ends here: 2 is orange and checked, 3 would be orange but unchecked.
    return eOrange;
}

QColor CGDEngageButton::PictureColour(int picture)
{
    switch (picture) {
    case eGreen: return QColor(0, 200, 0);
    case eGray: return QColor(160, 160, 160);
    case eOrange: return QColor(255, 140, 0);
    default: return QColor(220, 0, 0);
    }
}

void CGDEngageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // WA_OpaquePaintEvent keeps Qt from erasing, so without this fill old pixels could remain
    // outside the picture.
    painter.fillRect(rect(), palette().window());
    const int picture = CurrentPicture();
    if (m_pictures[picture].isNull())
        painter.fillRect(QRect(0, 0, 64, 64), PictureColour(picture));
    else
        painter.drawPixmap(0, 0, m_pictures[picture]);
    painter.setPen(QColor(0, 0, 0));
    painter.setFont(font());
    const int shift = isChecked() ? 1 : 0;
    painter.drawText(QRect(shift, 16 + shift, 64, 32), Qt::AlignCenter, text());
}
