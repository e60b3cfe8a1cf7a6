/*
 * Lets a test draw through the canvas and then check the result pixel by pixel in the image. Make
 * ties the two together, so drawing and reading need no copying in between. The readers change
 * nothing and scan the picture afresh at each call.
 */
#ifndef TESTS_CORE_GUI_MAP_CANVASTESTSUPPORT_H
#define TESTS_CORE_GUI_MAP_CANVASTESTSUPPORT_H

// An 8-bit picture as the map widget makes it (entry 0 black as 0, entries 1
// to 21 a fixed ramp, the rest free), attached to a canvas, and small
// readers of its pixels.

#include "core/GUI/Map/RasterCanvas.h"

#include <QImage>
#include <QPoint>

#include <algorithm>

#include <string>
#include <vector>

struct SPixelBox
{
    int count = 0;
    // With no match maxX - minX + 1 is 0, so an empty box has no width or height.
    int minX = 0, maxX = -1, minY = 0, maxY = -1;
};

class CTestPicture
{
public:
    CTestPicture(int width, int height) { Make(width, height); }

    void Make(int width, int height)
    {
        image = QImage(width, height, QImage::Format_Indexed8);
        image.setColorCount(255);
        for (int i = 0; i < 255; ++i)
            image.setColor(i, 0);
        for (int i = 1; i <= 21; ++i)
            image.setColor(i, qRgb(10 * i, 255 - 10 * i, 3 * i));
        // A new QImage has undefined pixels; without this the counts would start from garbage.
        image.fill(0);
        // Each Make builds a new image, so the canvas is attached again, after the clearing.
        canvas.Attach(&image);
    }

    unsigned char At(int x, int y) const { return image.constScanLine(y)[x]; }
    void Set(int x, int y, unsigned char v) { image.scanLine(y)[x] = v; }

    // Pixels holding the index, with their bounding box.
    SPixelBox Box(unsigned char index) const
    {
        SPixelBox box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (At(x, y) != index)
                    continue;
                // The first match sets both corners: left at the starting zeros, a lone pixel at
                // 5,7 would give minX 0 and minY 0.
                if (box.count == 0) {
                    box.minX = box.maxX = x;
                    box.minY = box.maxY = y;
                }
                ++box.count;
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
        }
        return box;
    }

    int CountNonZero() const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += At(x, y) != 0;
        return n;
    }

    // Points come row by row from the top, left to right within a row.
    std::vector<QPoint> PixelsOf(unsigned char index) const
    {
        std::vector<QPoint> points;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (At(x, y) == index)
                    points.emplace_back(x, y);
        return points;
    }

    // Row y as characters: '.' for 0, '#' for anything else.
    std::string Row(int y) const
    {
        std::string s;
        for (int x = 0; x < image.width(); ++x)
            s += At(x, y) ? '#' : '.';
        return s;
    }

    QImage image;
    CRasterCanvas canvas;
};

#endif
