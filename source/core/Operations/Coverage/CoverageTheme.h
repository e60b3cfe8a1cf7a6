#ifndef CORE_OPERATIONS_COVERAGE_COVERAGETHEME_H
#define CORE_OPERATIONS_COVERAGE_COVERAGETHEME_H

// Colour themes of the coverage drawn on the maps: each knows its title,
// prepares its value range from a coverage layer, gives the colour of one
// coverage polygon and fills a legend. The maps hold their theme by shared
// pointer, so a theme swapped while a picture is drawn lives until that
// picture is done. Themes are used on the GUI thread and by the map drawing;
// they hold no lock of their own (the store's ranges are read under its).

#include "core/Operations/CoverageLegend.h"

#include <QRgb>
#include <QString>

#include <functional>
#include <memory>

class CCoverageLayer;
class CCoveragePolygon;
class CGradeonSystem;
class CLevellingDesign;
class CVarietyList;

class CCoverageTheme
{
public:
    // Whether the plugin of a type is active (the levelling plugins decide
    // the heights' base); installed by the system, false until then.
    static void SetPluginActiveQuery(std::function<bool(int)> query);

    CCoverageTheme();
    virtual ~CCoverageTheme() = default;

    // Recomputes what the theme needs from the layer (value ranges).
    virtual void Prepare(CCoverageLayer* layer);
    // 0 overlap, 1 height, 2 GPS quality, 3 applied rate, 4 cut/fill, 5 variety.
    virtual int GetKind() const = 0;
    virtual QString GetTitle() const { return m_Title; }
    virtual QRgb GetColour(const CCoveragePolygon& polygon) const;
    virtual void FillLegend(CLegendBase& legend);
    // True when ground covered twice is drawn in a colour of its own.
    virtual bool IsOverlapMode() const { return false; }
    virtual int GetLegendCount() const { return -1; }

    double GetLow() const { return m_Low; }
    double GetHigh() const { return m_High; }

protected:
    static bool IsPluginActive(int type);
    // The display units' one-decimal distance.
    static QString DistanceText(double metres);
    // The ellipsoidal height of the local plane's origin (0 without one).
    static double OriginHeight();

    QString m_Title;
    double m_Low;
    double m_High;
};

// Covered ground in one colour, ground covered more than once in another.
class COverlapTheme : public CCoverageTheme
{
public:
    static const QRgb kCoveredColour;
    static const QRgb kOverlapColour;
    // Covered, overlap: the legend's colours and the map's in overlap mode.
    static const QRgb kOverlapColours[2];

    COverlapTheme();
    int GetKind() const override { return 0; }
    QRgb GetColour(const CCoveragePolygon& polygon) const override;
    void FillLegend(CLegendBase& legend) override;
    bool IsOverlapMode() const override { return true; }
};

// Mean height of each strip over the range of the design or of the store.
class CHeightTheme : public CCoverageTheme
{
public:
    CHeightTheme();
    int GetKind() const override { return 1; }
    void SetSite(CGradeonSystem* site) { m_pSite = site; }
    void Prepare(CCoverageLayer* layer) override;
    QRgb GetColour(const CCoveragePolygon& polygon) const override;
    void FillLegend(CLegendBase& legend) override;

private:
    CGradeonSystem* m_pSite;
};

class CGPSQualityTheme : public CCoverageTheme
{
public:
    // By quality class, worst first.
    static const QRgb kQualityColours[5];

    CGPSQualityTheme();
    int GetKind() const override { return 2; }
    QRgb GetColour(const CCoveragePolygon& polygon) const override;
    void FillLegend(CLegendBase& legend) override;
};

class CAppliedRateTheme : public CCoverageTheme
{
public:
    // Lowest rate first.
    static const QRgb kRateRamp[10];

    // How the rate labels are written (by the material kind).
    enum ERateFormat { eSeedRate, eLiquidRate, eMassRate, ePlainNumber };
    struct SRateFormat {
        ERateFormat kind;
        QString Format(double rate) const;
    };

    CAppliedRateTheme();
    int GetKind() const override { return 3; }
    void Prepare(CCoverageLayer* layer) override;
    QRgb GetColour(const CCoveragePolygon& polygon) const override;
    void FillLegend(CLegendBase& legend) override;
    const SRateFormat* GetRateFormat() const { return m_pRateFormat; }

private:
    const SRateFormat* m_pRateFormat;
};

// Height of each strip above or below the levelling design.
class CCutFillTheme : public CCoverageTheme
{
public:
    // Millimetre steps of the colours.
    static const int kCutFillSteps[21];

    CCutFillTheme();
    int GetKind() const override { return 4; }
    void SetDesign(std::shared_ptr<const CLevellingDesign> design) { std::atomic_store(&m_pDesign, std::move(design)); }
    std::shared_ptr<const CLevellingDesign> GetDesign() const { return std::atomic_load(&m_pDesign); }
    // The levelling design every cut/fill theme without one of its own
    // follows (the layer pages make their themes anew); null for none.
    static void SetActiveDesign(std::shared_ptr<const CLevellingDesign> design);
    static std::shared_ptr<const CLevellingDesign> GetActiveDesign();
    QRgb GetColour(const CCoveragePolygon& polygon) const override;
    void FillLegend(CLegendBase& legend) override;
    // The colour index of a height difference in millimetres.
    static int StepIndex(int millimetres);

private:
    std::shared_ptr<const CLevellingDesign> m_pDesign;
};

class CVarietyTheme : public CCoverageTheme
{
public:
    // The palette has 16 colours: a legend lists at most that many
    // varieties, then "None".
    static const int kMaxListed = 16;
    // A polygon or legend entry without a variety.
    static const QRgb kNoVarietyColour;

    explicit CVarietyTheme(CVarietyList* varieties);
    int GetKind() const override { return 5; }
    QRgb GetColour(const CCoveragePolygon& polygon) const override;
    void FillLegend(CLegendBase& legend) override;
    int GetLegendCount() const override { return m_LegendCount; }

private:
    int m_LegendCount;
    CVarietyList* m_pVarieties;
};

// The theme every map starts with: one Overlap theme for the whole program.
std::shared_ptr<CCoverageTheme> DefaultCoverageTheme();

#endif
