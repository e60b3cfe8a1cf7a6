#include "core/DisplayStyle.h"

#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

QStyle* BaseStyle()
{
    QStyle* style = QStyleFactory::create("Windows");
    return style ? style : QStyleFactory::create("Fusion");
}

// The caption of a tab that cannot be opened now: a pale grey, apart from
// the yellow of the open tabs, that stands out 4.9:1 from the window's blue
// of the tab faces (the disabled foreground, meant for the grey key faces,
// stands out 2.1:1 there and the driver could not read which page is shut).
const QColor kShutTabCaption(230, 230, 230);

// A disabled text, greyed so that the driver sees it cannot be worked now,
// still reads: the pale grey of a disabled label or value stands out 3.6:1
// from the window's blue and 3.4:1 from a value field's dark grey, the
// dark grey of a disabled key's caption 3.6:1 from the key's grey face.
const QColor kDisabledText(200, 200, 200);
const QColor kDisabledCaption(64, 64, 64);
// The caption of a disabled key held down: a state the driver reads, dark
// on the light face.
const QColor kHeldCaption(51, 51, 51);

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
    SetGroup(palette, QPalette::Disabled, kDisabledText, kDisabledText);
    palette.setBrush(QPalette::Disabled, QPalette::ButtonText, kDisabledCaption);
    return palette;
}

void CDisplayStyle::polish(QPalette& palette)
{
    palette = DisplayPalette();
}

void CDisplayStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // A bar's percentage is written as every other percentage of the
    // display, the number and its unit a blank apart ("40 %"); a bar given
    // a format of its own keeps it.
    auto* bar = qobject_cast<QProgressBar*>(widget);
    if (bar && bar->format() == QLatin1String("%p%"))
        bar->setFormat(QStringLiteral("%p %"));
}

void CDisplayStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element == PE_FrameFocusRect)
        return;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element == PE_PanelButtonCommand && button && (button->state & State_On) &&
        !(button->state & State_Sunken)) {
        // The Windows style draws a button held down as a sunken frame around
        // the light colour dithered with what lies behind; the face here is
        // the light colour whole.
        QStyleOptionButton held(*button);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            held.palette.setBrush(group, QPalette::Button, held.palette.brush(group, QPalette::Light));
        held.state &= ~State_On;
        held.state |= State_Sunken;
        held.features &= ~QStyleOptionButton::DefaultButton;
        QProxyStyle::drawPrimitive(element, &held, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CDisplayStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element == CE_PushButtonLabel && button && (button->state & State_On) && !(button->state & State_Sunken)) {
        // A caption held down stays where it is (its face shows the state;
        // the sideways shift of a pressed caption would take a pixel of a
        // narrow key's room). Held down but not to be worked, it still
        // shows a state the driver reads: dark on the light face, in place
        // of the grey of a disabled caption.
        QStyleOptionButton held(*button);
        held.state &= ~State_On;
        held.palette.setBrush(QPalette::Disabled, QPalette::ButtonText, kHeldCaption);
        QProxyStyle::drawControl(element, &held, painter, widget);
        return;
    }
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (element == CE_ComboBoxLabel && combo && !combo->editable && (combo->state & State_HasFocus)) {
        // The choice of a drop-down with the focus as that of any other.
        QStyleOptionComboBox plain(*combo);
        plain.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        return;
    }
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (element == CE_TabBarTabLabel && tab && !(tab->state & State_Enabled)) {
        // A shut tab's caption names its page as an open one's does. A
        // caption given a colour of its own keeps it.
        const QPalette::ColorRole role = widget ? widget->foregroundRole() : QPalette::WindowText;
        const QPalette& own = widget ? widget->palette() : tab->palette;
        if (tab->palette.color(QPalette::Disabled, role) == own.color(QPalette::Disabled, role)) {
            QStyleOptionTab shut(*tab);
            shut.palette.setColor(QPalette::Disabled, role, kShutTabCaption);
            QProxyStyle::drawControl(element, &shut, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CDisplayStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const
{
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (control != CC_ComboBox || !combo || !painter || combo->editable) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The display marks no focus: the Windows style would fill a focused
    // drop-down's field with the highlight and write its choice in white,
    // one field on the form unlike the others.
    QStyleOptionComboBox plain(*combo);
    plain.state &= ~State_HasFocus;
    QProxyStyle::drawComplexControl(control, &plain, painter, widget);
    // The choice is drawn after the face, in the text colour: it gets the
    // dark face of a value field, beside the grey arrow button; greyed, the
    // disabled field's face, on which the disabled text reads.
    const QRect field = proxy()->subControlRect(CC_ComboBox, &plain, SC_ComboBoxEditField, widget);
    painter->fillRect(field, combo->palette.brush(QPalette::Base));
    painter->setPen(combo->palette.color(QPalette::Text));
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
    // A disabled caption is drawn once, flat: the Windows style's etched
    // copy a pixel down and right blurs it and widens it by a pixel.
    case SH_EtchDisabledText:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}
