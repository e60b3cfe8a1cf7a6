/*
 * Works out where an implement's sections and rows lie across its width, and describes the
 * implement in rich text. Two widths exist side by side: m_width, which the rows divide, and the
 * application width, which is the sum of the sections in use. The section edges and boom ends
 * build on sumOfWidths, so they follow any change of a section at once, while the row methods
 * start from m_width.
 */
#include "core/Operations/Implement.h"

#include "core/Preferences/PreferenceAccess.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CImplement", text);
}

} // namespace

CImplement::CImplement() : m_name("New implement"), m_width(20.0), m_rows(32)
{
    for (double& width : m_sectionWidths)
        width = -1.0;
    // The single starting section is wider than the 20.0 swath, so the two widths already differ
    // in a new implement.
    m_sectionWidths[0] = 21.0;
}

double CImplement::getRowSpacing() const
{
    return m_rows < 1 ? 0.0 : m_width / m_rows;
}

QString CImplement::getMountTypeName() const
{
    return m_mountType == eFixedMount ? QStringLiteral("fixed") : QStringLiteral("towed");
}

void CImplement::setSectionCount(int count)
{
    if (count < 1)
        count = 1;
    if (count > kMaxSections)
        count = kMaxSections;
    if (count > m_sectionCount) {
        const double last = m_sectionWidths[m_sectionCount - 1];
        // Going from 3 sections to 5 copies slot 2 into slots 3 and 4, and slots 5 to 32 become
        // -1.0.
        for (int i = m_sectionCount; i < count; ++i)
            m_sectionWidths[i] = last;
        for (int i = count; i < kSectionSlots; ++i)
            m_sectionWidths[i] = -1.0;
    }
    m_sectionCount = count;
}

double CImplement::getSectionWidth(int index) const
{
    if (index < 0 || index >= kSectionSlots)
        return -1.0;
    return m_sectionWidths[index];
}

void CImplement::setSectionWidth(int index, double width)
{
    if (index == -1) {
        for (int i = 0; i < m_sectionCount; ++i)
            m_sectionWidths[i] = width;
        return;
    }
    if (index >= 0 && index < m_sectionCount)
        m_sectionWidths[index] = width;
}

void CImplement::setApplicationWidth(double width)
{
    for (double& slot : m_sectionWidths)
        slot = -1.0;
    for (int i = 0; i < m_sectionCount; ++i)
        m_sectionWidths[i] = width / m_sectionCount;
}

double CImplement::sumOfWidths(int first, int last) const
{
    double sum = 0.0;
    // Bounds are cut to the sections in use, so -1.0 marks and widths left from dropped sections
    // are not summed. A last below first gives 0.0, which the edge methods use for the outermost
    // section.
    for (int i = first < 0 ? 0 : first; i <= last && i < m_sectionCount; ++i)
        sum += m_sectionWidths[i];
    return sum;
}

double CImplement::getApplicationWidth() const
{
    return sumOfWidths(0, m_sectionCount - 1);
}

double CImplement::getSectionLeftEdge(int k) const
{
    // With widths 2, 3 and 4 the total is 9, so section 1 runs from -4.5 + 2 = -2.5 to 0.5 and its
    // centre is -1.0.
    return -getApplicationWidth() / 2.0 + sumOfWidths(0, k - 1);
}

double CImplement::getSectionRightEdge(int k) const
{
    return -getApplicationWidth() / 2.0 + sumOfWidths(0, k);
}

double CImplement::getSectionCentre(int k) const
{
    return getSectionLeftEdge(k) + getSectionWidth(k) / 2.0;
}

void CImplement::getSectionSpanEdges(int first, int last, double& left, double& right) const
{
    // Half the width in single precision, as the coverage strips take it.
    const double half = static_cast<float>(getApplicationWidth() / 2.0);
    // Each edge is measured inwards from its own end, so a span over all sections gives exactly
    // -half and half.
    left = -half + sumOfWidths(0, first - 1);
    right = half - sumOfWidths(last + 1, m_sectionCount - 1);
}

void CImplement::getRowSpanEdges(int first, int last, double& left, double& right) const
{
    const double width = m_width;
    const int rows = m_rows < 1 ? 1 : m_rows;
    const double application = getApplicationWidth();
    left = first * width / rows - width / 2.0;
    right = (last + 1) * width / rows - width / 2.0;
    // Width 20, 4 rows and an application width of 21 put row 0 between -10.5 and -5.0. A narrower
    // application width pulls the outer edges inwards instead.
    if (first == 0)
        left -= (application - width) / 2.0;
    if (last + 1 == rows)
        right += (application - width) / 2.0;
}

int CImplement::getRowIndexAt(double offset) const
{
    if (m_rows < 1 || !(m_width > 0.0))
        return 0;
    // Width 20, 4 rows and offset -3 give 7 / 20 * 4 = 1.4, which is row 1.
    const double position = (offset + m_width / 2.0) / m_width * m_rows;
    if (!(position >= 0.0)) // also NaN
        return 0;
    // Capped before the cast, which is undefined for values an int cannot hold.
    if (position >= m_rows)
        return m_rows - 1;
    return static_cast<int>(position);
}

void CImplement::getBoomEnds(const ENUPoint& point, double heading, ENUPoint& left, ENUPoint& right) const
{
    const double half = getApplicationWidth() / 2.0;
    // These amount to cos(heading) and -sin(heading) times half: heading north the right end lies
    // due east, heading east it lies due south.
    const double dx = std::sin(kFPLHalfPi - heading) * half;
    const double dy = -std::cos(kFPLHalfPi - heading) * half;
    left = {point.east - dx, point.north - dy, point.up};
    right = {point.east + dx, point.north + dy, point.up};
}

QString CImplement::getHtmlDescription() const
{
    if (const CUnitsConverter* units = PreferenceAccess::UnitsConverter())
        return getHtmlDescription(*units);
    CUnitsConverter units;
    PreferenceAccess::ApplyUnitsPreference(units);
    return getHtmlDescription(units);
}

QString CImplement::getHtmlDescription(const CUnitsConverter& units) const
{
    // The lengths as the implement's own forms show them; the offset by its
    // size, its side in words.
    auto length = [&units](double metres) { return units.FormatDistance(metres, CUnitsConverter::kLengthDecimals); };
    const QString width = length(m_width);
    const QString offset = length(std::fabs(m_antennaLeftRight));
    const QString applicationWidth = length(getApplicationWidth());
    // The name is the user's text: shown as text, never as markup.
    QString result = "<b>" + m_name.toHtmlEscaped() + "</b><br>";

    QString line1 = width + " " + Tr("swath width");
    if (m_antennaLeftRight != 0.0) {
        line1 += " " + Tr("with %DIST% offset %SIDE%");
        line1.replace("%DIST%", offset);
        line1.replace("%SIDE%", m_antennaLeftRight < 0.0 ? Tr("left") : Tr("right"));
    }
    result += line1 + "<br>";

    QString line2 = applicationWidth + " " + Tr("application width");
    if (m_sectionCount > 1) {
        line2 += ", " + Tr("%NUM% sections");
        // Filled in before the rows text is added, because that text uses the same %NUM% mark and
        // replace changes every occurrence.
        line2.replace("%NUM%", QString::number(m_sectionCount));
    }
    if (m_rows > 1) {
        line2 += ", " + Tr("%NUM% rows");
        line2.replace("%NUM%", QString::number(m_rows));
    }
    result += line2;
    return result;
}
