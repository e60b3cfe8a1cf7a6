/*
 * Gives drawn coverage its colours: the base theme answers black and takes nothing from a layer,
 * and the overlap theme serves as the default.
 */
#include "core/Operations/CoverageTheme.h"

#include <QCoreApplication>

void CCoverageTheme::PrepareFromLayer(const CCoverageLayer*) {}

QRgb CCoverageTheme::GetColour(const CCoveragePolygon&) const
{
    return qRgb(0, 0, 0);
}

const QRgb COverlapTheme::kCoveredColour = qRgb(255, 255, 64);
const QRgb COverlapTheme::kOverlapColour = qRgb(128, 128, 0);

QString COverlapTheme::GetTitle() const
{
    return QCoreApplication::translate("COverlapTheme", "Overlap");
}

QRgb COverlapTheme::GetColour(const CCoveragePolygon&) const
{
    return qRgb(255, 255, 0);
}

std::shared_ptr<CCoverageTheme> DefaultCoverageTheme()
{
    // Built on the first call and shared afterwards; C++ runs this initialisation once even when
    // threads race.
    static const std::shared_ptr<CCoverageTheme> theme = std::make_shared<COverlapTheme>();
    return theme;
}
