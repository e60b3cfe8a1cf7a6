#ifndef CORE_DISPLAYSTYLE_H
#define CORE_DISPLAYSTYLE_H

// The display's style: the Windows style with the display's palette, and no
// focus marks, hover tracking or keyboard accelerators (the display is worked
// with the finger).

#include <QProxyStyle>

class CDisplayStyle : public QProxyStyle
{
public:
    CDisplayStyle();

    void polish(QPalette& palette) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // The display's palette (active, inactive and disabled groups).
    static QPalette DisplayPalette();
};

#endif
