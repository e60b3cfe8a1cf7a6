/*
 * Maps each coverage polygon to a colour by one property (overlap, height, fix quality, applied
 * rate, cut/fill or variety) and writes the matching legend. For height and applied rate, Prepare
 * must run first: it stores the low and high ends that GetColour scales by and FillLegend labels,
 * so a range that has changed shows after the next Prepare. The other themes work from fixed
 * tables or from the polygon itself. Two things are shared by all themes: the plugin query, behind
 * a mutex, and the active levelling design, swapped atomically.
 */
#include "core/Operations/Coverage/CoverageTheme.h"

#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "core/Preferences/PreferenceAccess.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/FontsAndPalettes.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

// The value stands in the class; this definition gives the constant storage, which language
// standards before C++17 require once it is bound to a reference.
const int CVarietyTheme::kMaxListed;

const QRgb CAppliedRateTheme::kRateRamp[10] = {
    qRgb(255, 0, 0),   qRgb(255, 51, 0),  qRgb(255, 102, 0), qRgb(255, 153, 0), qRgb(255, 204, 0),
    qRgb(255, 255, 0), qRgb(204, 255, 0), qRgb(153, 255, 0), qRgb(102, 255, 0), qRgb(0, 255, 0),
};
const QRgb CGPSQualityTheme::kQualityColours[5] = {
    qRgb(255, 0, 0), qRgb(255, 204, 0), qRgb(255, 255, 0), qRgb(153, 255, 0), qRgb(0, 255, 0),
};
// Holds the same two values as kCoveredColour and kOverlapColour below, so a change to one pair
// has to be made to the other.
const QRgb COverlapTheme::kOverlapColours[2] = {qRgb(255, 255, 64), qRgb(128, 128, 0)};
// StepIndex counts through this table, so it must stay in ascending order with 0 at index 10. The
// spacing differs between the negative and the positive side.
const int CCutFillTheme::kCutFillSteps[21] = {-150, -117, -83, -50, -40, -30, -20, -10, -7, -3, 0,
                                              3,    7,    10,  23,  37,  50,  75,  100, 125, 150};
const QRgb CVarietyTheme::kNoVarietyColour = qRgb(204, 204, 204);

namespace {

const int kLevellingPlugin = 8;
const int kSurveyDesignPlugin = 14;

// Guards the pointer g_PluginActive, not the call made through it.
QMutex g_QueryLock;
std::shared_ptr<const std::function<bool(int)>> g_PluginActive;

// Catches NaN and infinity as well as the 1e308 that marks a missing height, with either sign.
bool IsNullValue(double v)
{
    return !std::isfinite(v) || std::fabs(v) >= 1e300;
}

// The map's height ramp (shared with the map image) by index.
QRgb HeightRamp(int i)
{
    return kMapColours[i].rgb();
}

// Taking the array by reference fixes its size, so a caller's array of another length does not
// compile.
void HeightRampColours(QRgb (&colours)[kMapColourCount])
{
    for (int i = 0; i < kMapColourCount; ++i)
        colours[i] = HeightRamp(i);
}

// Theme titles pass through here once, in the constructors, but legend labels do so at each
// FillLegend. After a language change the labels follow at the next fill, while the title of an
// existing theme stays as it was.
QString Tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// These four live as long as the program, so CAppliedRateTheme can point at one without owning it.
const CAppliedRateTheme::SRateFormat kSeedFormat{CAppliedRateTheme::eSeedRate};
const CAppliedRateTheme::SRateFormat kLiquidFormat{CAppliedRateTheme::eLiquidRate};
const CAppliedRateTheme::SRateFormat kMassFormat{CAppliedRateTheme::eMassRate};
const CAppliedRateTheme::SRateFormat kPlainFormat{CAppliedRateTheme::ePlainNumber};

} // namespace

// ---------------------------------------------------------------- base

void CCoverageTheme::SetPluginActiveQuery(std::function<bool(int)> query)
{
    // An empty function removes the query, after which every plugin counts as inactive.
    QMutexLocker guard(&g_QueryLock);
    if (query)
        g_PluginActive = std::make_shared<const std::function<bool(int)>>(std::move(query));
    else
        g_PluginActive.reset();
}

bool CCoverageTheme::IsPluginActive(int type)
{
    std::shared_ptr<const std::function<bool(int)>> query;
    {
        // Only the pointer is copied under the lock. The query then runs unlocked, so it may
        // itself install another query without deadlock, and the copy keeps it alive if it is
        // replaced meanwhile.
        QMutexLocker guard(&g_QueryLock);
        query = g_PluginActive;
    }
    return query && (*query)(type);
}

QString CCoverageTheme::DistanceText(double metres)
{
    if (const CUnitsConverter* units = PreferenceAccess::UnitsConverter())
        return units->FormatDistance(metres, 1);
    // Before the system has its converter: the units the preference holds.
    const CUnitsConverter fallback(PreferenceAccess::UnitsSystem());
    return fallback.FormatDistance(metres, 1);
}

// Added to heights measured from the local plane to get absolute ones. A missing origin or a null
// altitude gives 0, which leaves such heights unchanged.
double CCoverageTheme::OriginHeight()
{
    if (!FPL_ltp_origin_is_set())
        return 0.0;
    const LLAPoint origin = FPL_ltp_enu_to_lla(ENUPoint{0.0, 0.0, 0.0});
    return IsNullValue(origin.altitude) ? 0.0 : origin.altitude;
}

// Equal ends mean "no range": until Prepare finds one, the height and rate themes take their flat
// branch and do not divide by zero.
CCoverageTheme::CCoverageTheme() : m_Low(0.0), m_High(0.0) {}

void CCoverageTheme::Prepare(CCoverageLayer*) {}

QRgb CCoverageTheme::GetColour(const CCoveragePolygon&) const
{
    return qRgb(0, 0, 0);
}

void CCoverageTheme::FillLegend(CLegendBase& legend)
{
    legend.ClearLabels();
}

// ---------------------------------------------------------------- overlap

const QRgb COverlapTheme::kCoveredColour = qRgb(255, 255, 64);
const QRgb COverlapTheme::kOverlapColour = qRgb(128, 128, 0);

COverlapTheme::COverlapTheme()
{
    m_Title = Tr("COverlapTheme", "Overlap");
}

QRgb COverlapTheme::GetColour(const CCoveragePolygon&) const
{
    return qRgb(255, 255, 0);
}

void COverlapTheme::FillLegend(CLegendBase& legend)
{
    legend.ClearLabels();
    legend.SetColours(kOverlapColours, 2);
    legend.SetLabel(0, Tr("COverlapTheme", "Covered"));
    legend.SetLabel(1, Tr("COverlapTheme", "Overlap"));
}

// ---------------------------------------------------------------- height

CHeightTheme::CHeightTheme() : m_pSite(nullptr)
{
    m_Title = Tr("CHeightTheme", "Height");
}

void CHeightTheme::Prepare(CCoverageLayer* layer)
{
    // Both ends start as the null value, so with neither a design nor a layer the check at the end
    // turns them into 0. A design image takes precedence over the store's own heights.
    m_Low = m_High = 1e308;
    if (m_pSite && m_pSite->GetDesignImage())
        m_pSite->GetDesignHeightRange(m_Low, m_High);
    else if (layer)
        layer->GetCoverageStore()->GetHeightRange(m_Low, m_High);
    // Written as a negated comparison so that NaN fails it too, along with a reversed range.
    if (!(m_High >= m_Low) || IsNullValue(m_Low) || IsNullValue(m_High))
        m_Low = m_High = 0.0;
}

QRgb CHeightTheme::GetColour(const CCoveragePolygon& polygon) const
{
    const double h = polygon.GetMeanHeight();
    int i = 0;
    // With no spread there is nothing to scale by: heights above the single value take the last
    // colour, the rest the first.
    if (m_High == m_Low) {
        i = h > m_High ? 20 : 0;
    } else {
        // Splits the range into 21 equal bands. With 100 to 121 m, a height of 110.5 gives 10.5
        // and so colour 10. Heights outside the range are held at 0 or 20, and NaN goes to 0
        // before the cast, which would be undefined for it.
        const double x = (h - m_Low) / (m_High - m_Low) * 21.0;
        i = !(x > 0.0) ? 0 : (x >= 20.0 ? 20 : static_cast<int>(x));
    }
    return HeightRamp(i);
}

void CHeightTheme::FillLegend(CLegendBase& legend)
{
    legend.ClearLabels();
    QRgb colours[kMapColourCount];
    HeightRampColours(colours);
    legend.SetColours(colours, kMapColourCount);
    // The base shifts the labels but not the colours. It is the origin's height, unless a
    // levelling plugin is active and relative positions are switched on; then the operator's
    // relative height replaces it.
    double base = OriginHeight();
    const bool levelling = IsPluginActive(kLevellingPlugin) || IsPluginActive(kSurveyDesignPlugin);
    if (levelling && g_pPreferences && g_pPreferences->m_enableRelativePositions.Get())
        base = g_pPreferences->m_relativeHeight.Get();
    legend.SetLabel(0, DistanceText(m_Low + base));
    legend.SetLabel(20, DistanceText(m_High + base));
}

// ---------------------------------------------------------------- GPS quality

CGPSQualityTheme::CGPSQualityTheme()
{
    m_Title = Tr("CGPSQualityTheme", "GPS Quality");
}

QRgb CGPSQualityTheme::GetColour(const CCoveragePolygon& polygon) const
{
    const int c = CCoveragePolygon::GetQualityClass(polygon.GetGpsQuality());
    // A class outside the table is drawn as the worst quality.
    return kQualityColours[c >= 0 && c < 5 ? c : 0];
}

void CGPSQualityTheme::FillLegend(CLegendBase& legend)
{
    legend.ClearLabels();
    legend.SetColours(kQualityColours, 5);
    legend.SetLabel(0, Tr("CGPSQualityTheme", "Bad"));
    legend.SetLabel(4, Tr("CGPSQualityTheme", "Good"));
}

// ---------------------------------------------------------------- applied rate

QString CAppliedRateTheme::SRateFormat::Format(double rate) const
{
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    // Without a converter every kind falls back to a plain number, so 12.5 reads "12.50" with no
    // unit.
    if (kind == ePlainNumber || !units)
        return IsNullValue(rate) ? Tr("CAppliedRateTheme", "n/a") : QString::asprintf("%.2f", rate);
    switch (kind) {
    case eSeedRate:
        return units->FormatSeedRate(rate, 1);
    case eLiquidRate:
        return units->FormatVolumePerArea(rate, 1);
    default:
        return units->FormatMassPerArea(rate, 1);
    }
}

CAppliedRateTheme::CAppliedRateTheme() : m_pRateFormat(nullptr)
{
    m_Title = Tr("CAppliedRateTheme", "Applied Rate");
}

void CAppliedRateTheme::Prepare(CCoverageLayer* layer)
{
    CSectionLayout* layout = layer ? layer->GetSource() : nullptr;
    // No layer or no source gives -1, which ends in the default case: no format, and so a legend
    // without labels.
    const int kind = layout ? layout->GetMaterialType() : -1;
    switch (kind) {
    case 0:
        m_pRateFormat = &kSeedFormat;
        break;
    case 1:
        m_pRateFormat = &kLiquidFormat;
        break;
    case 2:
    case 3:
    case 4:
        m_pRateFormat = &kMassFormat;
        break;
    case 5:
        m_pRateFormat = &kPlainFormat;
        break;
    default:
        m_pRateFormat = nullptr;
        break;
    }
    m_Low = 0.0;
    // A provisional range from zero to twice the target, handed on to the store's GetRateRange. A
    // target of 150 gives 0 to 300.
    m_High = layout ? 2.0 * layout->GetTargetRate() : 0.0;
    if (layer)
        layer->GetCoverageStore()->GetRateRange(m_Low, m_High);
}

QRgb CAppliedRateTheme::GetColour(const CCoveragePolygon& polygon) const
{
    if (m_High == m_Low)
        return qRgb(255, 255, 0);
    // Ten equal bands, held at both ends. Over 0 to 300 a rate of 150 gives 5, the yellow that is
    // also used when there is no range; 270 and above give 9.
    const double x = (polygon.GetRate() - m_Low) / (m_High - m_Low) * 10.0;
    const int i = !(x > 0.0) ? 0 : (x >= 9.0 ? 9 : static_cast<int>(x));
    return kRateRamp[i];
}

void CAppliedRateTheme::FillLegend(CLegendBase& legend)
{
    legend.ClearLabels();
    legend.SetColours(kRateRamp, 10);
    if (!m_pRateFormat)
        return;
    legend.SetLabel(0, m_pRateFormat->Format(m_Low));
    legend.SetLabel(9, m_pRateFormat->Format(m_High));
}

// ---------------------------------------------------------------- cut and fill

CCutFillTheme::CCutFillTheme()
{
    m_Title = Tr("CCutFillTheme", "Cut/Fill");
}

int CCutFillTheme::StepIndex(int m)
{
    // Differences from -3 to 3 mm count as on grade, index 10. Below that the index is the number
    // of steps at or under the value: -45 has four (-150, -117, -83, -50) and gives 4. Above, it
    // is 11 plus the steps under the value: 8 passes 3 and 7 and gives 13.
    int i = 10;
    if (m < -3) {
        i = 0;
        for (int k = 0; k < 9; ++k)
            i += kCutFillSteps[k] <= m ? 1 : 0;
    } else if (m > 3) {
        i = 11;
        for (int k = 11; k < 21; ++k)
            i += kCutFillSteps[k] < m ? 1 : 0;
        // Beyond 150 all ten steps are counted, which makes 21, one past the last colour.
        i = i > 20 ? 20 : i;
    }
    return i;
}

namespace {

// Read and written through the atomic shared_ptr functions, since it can be replaced while a map
// is drawing; a plain access would race with them.
std::shared_ptr<const CLevellingDesign> g_pActiveDesign;

} // namespace

void CCutFillTheme::SetActiveDesign(std::shared_ptr<const CLevellingDesign> design)
{
    std::atomic_store(&g_pActiveDesign, std::move(design));
}

std::shared_ptr<const CLevellingDesign> CCutFillTheme::GetActiveDesign()
{
    return std::atomic_load(&g_pActiveDesign);
}

QRgb CCutFillTheme::GetColour(const CCoveragePolygon& polygon) const
{
    // Positive when the strip lies above the design. Without a design it stays 0, the on-grade
    // colour.
    double v = 0.0;
    // The design is swapped on the GUI thread while the maps draw.
    std::shared_ptr<const CLevellingDesign> design = std::atomic_load(&m_pDesign);
    if (!design)
        design = GetActiveDesign();
    if (design) {
        // The design is sampled once, at the middle of the polygon's bounding rectangle. A mean
        // height of 2.06 on an origin of 100 against a target of 102.03 is about 30 mm high,
        // colour 15.
        const CBoundingRect& r = polygon.GetRect();
        const double east = (r.GetMinX() + r.GetMaxX()) / 2;
        const double north = (r.GetMinY() + r.GetMaxY()) / 2;
        const double target = design->GetDesignHeight(east, north, 0.0);
        // A point without a design height is drawn on grade.
        if (target != 1e308)
            v = polygon.GetMeanHeight() + OriginHeight() - target;
    }
    const double mm = v * 1000.0;
    // Beyond the outer steps the colour no longer changes: hold the value
    // within the int range before it is cut to whole millimetres.
    const int m = !(mm > -1e6) ? -1000000 : (mm > 1e6 ? 1000000 : static_cast<int>(mm));
    return HeightRamp(StepIndex(m));
}

void CCutFillTheme::FillLegend(CLegendBase& legend)
{
    legend.ClearLabels();
    QRgb colours[kMapColourCount];
    HeightRampColours(colours);
    legend.SetColours(colours, kMapColourCount);
    // These labels are the outer steps of kCutFillSteps in metres and must change with them.
    legend.SetLabel(0, DistanceText(-0.15));
    legend.SetLabel(20, DistanceText(0.15));
}

// ---------------------------------------------------------------- variety

CVarietyTheme::CVarietyTheme(CVarietyList* varieties) : m_LegendCount(0), m_pVarieties(varieties)
{
    m_Title = Tr("CVarietyTheme", "Variety");
}

QRgb CVarietyTheme::GetColour(const CCoveragePolygon& polygon) const
{
    const CVariety* variety = polygon.GetVariety();
    return variety ? (variety->GetColour() | 0xFF000000u) : kNoVarietyColour;
}

void CVarietyTheme::FillLegend(CLegendBase& legend)
{
    // The varieties with a palette colour, in list order, at most one per
    // palette colour's worth; "None" after them.
    legend.ClearLabels();
    // One place more than the listed varieties, for the closing "None" entry.
    QRgb colours[kMaxListed + 1];
    for (QRgb& c : colours)
        c = kNoVarietyColour;
    m_LegendCount = 0;
    const int n = m_pVarieties ? m_pVarieties->GetCount() : 0;
    for (int i = 0; i < n && m_LegendCount < kMaxListed; ++i) {
        const CVariety* variety = m_pVarieties->GetVariety(i);
        if (!variety)
            continue;
        // Alpha is forced to opaque because the palette's rgb() values are opaque; otherwise equal
        // colours could compare as different.
        const QRgb colour = variety->GetColour() | 0xFF000000u;
        bool inPalette = false;
        for (int k = 0; k < kVarietyColourCount; ++k)
            inPalette = inPalette || kVarietyColours[k].rgb() == colour;
        // Such a variety is missing from the legend, though GetColour still draws its strips in
        // its own colour.
        if (!inPalette)
            continue;
        colours[m_LegendCount] = colour;
        legend.SetLabel(m_LegendCount, variety->GetName());
        ++m_LegendCount;
    }
    if (m_LegendCount > 0) {
        colours[m_LegendCount] = kNoVarietyColour;
        legend.SetLabel(m_LegendCount, Tr("CVarietyTheme", "None"));
    } else {
        legend.SetLabel(0, Tr("CVarietyTheme", "No variety assigned"));
    }
    // Up to here the count was the index of the closing entry; now it includes it. Three varieties
    // give 4, and none gives 1.
    ++m_LegendCount;
    legend.SetColours(colours, m_LegendCount);
}

std::shared_ptr<CCoverageTheme> DefaultCoverageTheme()
{
    // Built at the first call, not at program start, and the language makes that thread-safe. All
    // callers share this one object.
    static const std::shared_ptr<CCoverageTheme> theme = std::make_shared<COverlapTheme>();
    return theme;
}
