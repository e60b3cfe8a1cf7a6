#ifndef CORE_DISPLAYSTYLE_H
#define CORE_DISPLAYSTYLE_H

// The display's style: the Windows style with the display's palette, and no
// focus marks, hover tracking or keyboard accelerators (the display is worked
// with the finger). Where the Windows style's drawing would leave a text
// unreadable in the display's colours, it is drawn otherwise: a drop-down
// shows its choice on the value fields' dark face (the palette's yellow text
// is unreadable on the light grey of a button); a button held down has a
// solid light face (the Windows style dithers it with whatever lies behind
// the button, here the window's blue, under black text), its caption in the
// disabled foreground when it cannot be worked; a tab that cannot be opened
// has its caption in a pale grey that reads on the tab's face (the window's
// blue), where the disabled foreground would hardly show.

#include <QProxyStyle>

class CDisplayStyle : public QProxyStyle
{
public:
    CDisplayStyle();

    void polish(QPalette& palette) override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // The display's palette (active, inactive and disabled groups).
    static QPalette DisplayPalette();
};

#endif
