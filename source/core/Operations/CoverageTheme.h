#ifndef CORE_OPERATIONS_COVERAGETHEME_H
#define CORE_OPERATIONS_COVERAGETHEME_H

// Colour themes of the coverage drawn on the maps: each gives the colour of
// one coverage polygon. The maps hold their theme by shared pointer, so a
// theme swapped while a picture is drawn lives until that picture is done.

#include <QRgb>
#include <QString>

#include <memory>

class CCoverageLayer;
class CCoveragePolygon;

class CCoverageTheme
{
public:
    virtual ~CCoverageTheme() = default;

    // Recomputes what the theme needs from the layer (value ranges).
    virtual void PrepareFromLayer(const CCoverageLayer* layer);
    // 0 overlap, 1 height, 2 GPS quality, 3 applied rate, 4 cut/fill, 5 variety.
    virtual int GetKind() const = 0;
    virtual QString GetTitle() const = 0;
    virtual QRgb GetColour(const CCoveragePolygon& polygon) const;
    // True when ground covered twice is drawn in a colour of its own.
    virtual bool IsOverlapMode() const { return false; }
};

// Covered ground in one colour, ground covered more than once in another.
class COverlapTheme : public CCoverageTheme
{
public:
    static const QRgb kCoveredColour;
    static const QRgb kOverlapColour;

    int GetKind() const override { return 0; }
    QString GetTitle() const override;
    QRgb GetColour(const CCoveragePolygon& polygon) const override;
    bool IsOverlapMode() const override { return true; }
};

// The theme every map starts with: one Overlap theme for the whole program.
std::shared_ptr<CCoverageTheme> DefaultCoverageTheme();

#endif
