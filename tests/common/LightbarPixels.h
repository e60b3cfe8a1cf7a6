#ifndef TESTS_COMMON_LIGHTBARPIXELS_H
#define TESTS_COMMON_LIGHTBARPIXELS_H

// The LEDs a lightbar shows, read from its pixels alone. The four LED
// pictures are written as solid squares of colours nothing else on a form
// has (WriteSolidLedPictures, before the first lightbar loads them), so each
// run of one of those colours along the row through the LEDs' middle is one
// LED drawn, and its colour tells which picture it shows.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

namespace LightbarPixels {

struct SLed
{
    int left = 0;
    int right = 0;   // inclusive
    char colour = 0; // '.' grey, 'G' green, 'R' red, 'O' orange
    int Middle2() const { return left + right; } // twice the middle
};

struct SPicture
{
    const char* name;
    QColor colour;
    char kind;
};

inline const std::vector<SPicture>& Pictures()
{
    static const std::vector<SPicture> pictures = {
        {"grey_led.png", QColor(255, 0, 255), '.'},
        {"green_led.png", QColor(0, 255, 0), 'G'},
        {"red_led.png", QColor(255, 0, 0), 'R'},
        {"orange_led.png", QColor(255, 170, 0), 'O'},
    };
    return pictures;
}

// Into the picture folder below the root (the folder the display loads
// its pictures from, "opt/Dravolt/Velcora/bin/images").
inline bool WriteSolidLedPictures(const QString& folder)
{
    QDir().mkpath(folder);
    for (const SPicture& p : Pictures()) {
        QImage image(QSize(16, 16), QImage::Format_RGB32);
        image.fill(p.colour);
        if (!image.save(folder + QLatin1Char('/') + QLatin1String(p.name), "PNG"))
            return false;
    }
    return true;
}

inline char KindOf(const QColor& seen)
{
    for (const SPicture& p : Pictures()) {
        if (std::abs(seen.red() - p.colour.red()) + std::abs(seen.green() - p.colour.green()) +
                std::abs(seen.blue() - p.colour.blue()) <= 24)
            return p.kind;
    }
    return 0;
}

// The LEDs along row y, left to right.
inline std::vector<SLed> Leds(const QImage& image, int y)
{
    std::vector<SLed> leds;
    char run = 0;
    for (int x = 0; x < image.width(); ++x) {
        const char kind = KindOf(image.pixelColor(x, y));
        if (kind != 0 && kind == run) {
            leds.back().right = x;
            continue;
        }
        run = kind;
        if (kind != 0)
            leds.push_back({x, x, kind});
    }
    return leds;
}

// The LEDs' colours in a line, for messages and comparisons.
inline std::string Colours(const std::vector<SLed>& leds)
{
    std::string text;
    for (const SLed& led : leds)
        text += led.colour;
    return text;
}

} // namespace LightbarPixels

#endif
