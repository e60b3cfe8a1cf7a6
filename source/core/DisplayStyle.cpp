#include "core/DisplayStyle.h"

#include <QStyleFactory>

namespace {

QStyle* BaseStyle()
{
    QStyle* style = QStyleFactory::create("Windows");
    return style ? style : QStyleFactory::create("Fusion");
}

void SetGroup(QPalette& palette, QPalette::ColorGroup group, const QColor& foreground, const QColor& text)
{
    palette.setBrush(group, QPalette::WindowText, foreground);
    palette.setBrush(group, QPalette::Button, QColor(153, 153, 153));
    palette.setBrush(group, QPalette::Light, QColor(204, 204, 204));
    palette.setBrush(group, QPalette::Dark, QColor(51, 51, 51));
    palette.setBrush(group, QPalette::Mid, QColor(102, 102, 102));
    palette.setBrush(group, QPalette::Text, text);
    palette.setBrush(group, QPalette::BrightText, QColor(0, 0, 0));
    palette.setBrush(group, QPalette::Base, QColor(102, 102, 102));
    palette.setBrush(group, QPalette::Window, QColor(56, 103, 135));
}

} // namespace

CDisplayStyle::CDisplayStyle() : QProxyStyle(BaseStyle()) {}

QPalette CDisplayStyle::DisplayPalette()
{
    QPalette palette;
    SetGroup(palette, QPalette::Active, QColor(255, 255, 0), QColor(255, 255, 0));
    SetGroup(palette, QPalette::Inactive, QColor(255, 255, 0), QColor(255, 255, 0));
    SetGroup(palette, QPalette::Disabled, QColor(51, 51, 51), QColor(102, 102, 102));
    return palette;
}

void CDisplayStyle::polish(QPalette& palette)
{
    palette = DisplayPalette();
}

void CDisplayStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element == PE_FrameFocusRect)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int CDisplayStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_ButtonDefaultIndicator)
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int CDisplayStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_MenuBar_AltKeyNavigation:
    case SH_ComboBox_ListMouseTracking:
    case SH_Menu_MouseTracking:
    case SH_MenuBar_MouseTracking:
    case SH_ItemView_ChangeHighlightOnFocus:
    case SH_ToolBox_SelectedPageTitleBold:
    case SH_UnderlineShortcut:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}
