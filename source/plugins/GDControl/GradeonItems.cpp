// The levelling plugin's run-screen information items.

#include "plugins/GDControl/GradeonPlugin.h"

#include "core/GUI/UnitsTranslation.h"
#include "core/Guidance/GPSFix.h"
#include "core/Operations/LevellingDesign.h"
#include "plugins/GDControl/GDController.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/NumberFormat.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kLocalLimit = 100000.0;
constexpr double kUnset = 1e308;
constexpr int kPercentUnit = 15;
constexpr int kSecondsUnit = 10;
constexpr int kDegreesUnit = 8;

// Site X and Y: one decimal; heights and distances: three (inches two).
const CUnitsSystemFormat kCoordinateFormat(&kFormatMetres1Dp, &kFormatFeetInches1Dp, &kFormatFeet1Dp,
                                           1.0 / kMetresPerFoot);
const CUnitsSystemFormat kHeightFormat(&kFormatMetres3Dp, &kFormatFeetInches2Dp, &kFormatFeet3Dp,
                                       1.0 / kMetresPerFoot);

const char* const kItemNames[CGradeonPlugin::eInfoItemCount] = {
    "Altitude", "CMR Percent", "Correction Age", "Correction Type", "East", "GPS Status", "HDOP",
    "Heading", "H Error", "Latitude", "Longitude", "Network ID", "North", "Satellites", "Speed", "Up",
    "Blade Height", "Design Height", "Target Height", "Cut/Fill", "Distance Traveled", "Offset",
    "Offset X", "Offset Y", "VDOP", "Vertical Error Estimate"};

QString Tr(const char* text)
{
    return QCoreApplication::translate("CGradeonPlugin", text);
}

QString Format(const CNumberFormat& format, double value)
{
    return value == kUnset ? Tr("n/a") : format.Format(value);
}

bool GeodeticValid(const CPosition& position)
{
    if (position.IsNull())
        return false;
    const LLAPoint lla = position.GetLLA();
    return lla.latitude != kUnset && lla.longitude != kUnset && lla.altitude != kUnset &&
           std::fabs(lla.altitude) <= kLocalLimit && std::fabs(lla.latitude) <= 90.0;
}

QString Local(double metres)
{
    return std::fabs(metres) < kLocalLimit ? CUnitsTranslation::FormatLength(metres) : Tr("n/a");
}

} // namespace

const CNumberFormat& CGradeonPlugin::CoordinateFormat()
{
    return kCoordinateFormat;
}

const CNumberFormat& CGradeonPlugin::HeightFormat()
{
    return kHeightFormat;
}

void CGradeonPlugin::CreateInfoItems()
{
    const QString prefix = m_role == CGDController::ePrimary ? QStringLiteral("P ") : QStringLiteral("S ");
    for (const char* name : kItemNames)
        m_infoItems.Append(new CInfoItem(prefix + Tr(name)));
}

void CGradeonPlugin::SetAllItems(const QString& text)
{
    for (int i = 0; i < m_infoItems.Count(); ++i)
        m_infoItems.SetItemValue(i, text);
}

QString CGradeonPlugin::CutFillText()
{
    const double error = m_pController ? m_pController->GetHeightError() : kUnset;
    if (error == kUnset || !(std::fabs(error) < kLocalLimit))
        return Tr("n/a");
    const char* side = error > 0.0 ? "Cut" : error < 0.0 ? "Fill" : "Grade";
    return CUnitsTranslation::FormatLength(std::fabs(error)) + QLatin1Char(' ') + Tr(side);
}

void CGradeonPlugin::FillInfoItems(const SGPSData* fix, bool hasFix)
{
    const CInfoItemList& items = m_infoItems;
    auto show = [this](int item, const QString& text) { m_infoItems.SetItemValue(item, text); };
    const bool benched = m_pGradeonSystem && m_pGradeonSystem->GetBenchedFlag();
    const QString rebench = Tr("Rebench");
    if (fix) {
        const CUnitsTranslation units;
        const CGPSStatusAssociation texts;
        const bool geodetic = GeodeticValid(fix->m_Position);
        const ENUPoint enu = hasFix ? fix->m_Position.GetENU() : ENUPoint{kUnset, kUnset, kUnset};
        if (items.IsItemVisible(eAltitude))
            show(eAltitude, geodetic ? CUnitsTranslation::FormatLength(fix->m_Position.GetLLA().altitude) : Tr("n/a"));
        if (items.IsItemVisible(eCMRPercent))
            show(eCMRPercent, fix->m_Percentage == 255 ? Tr("n/a") : units.FormatValue(fix->m_Percentage, kPercentUnit, 0));
        if (items.IsItemVisible(eCorrectionAge))
            show(eCorrectionAge, fix->m_CorrectionAge == kUnset ? Tr("n/a")
                                                                : units.FormatValue(fix->m_CorrectionAge, kSecondsUnit, 1));
        if (items.IsItemVisible(eCorrectionType)) {
            QString text = Tr("n/a");
            texts.GetCorrectionSourceText(fix->m_GPSQuality, text);
            show(eCorrectionType, text);
        }
        if (items.IsItemVisible(eGPSStatus)) {
            QString text = Tr("n/a");
            texts.GetSolutionText(fix->m_GPSQuality, text);
            show(eGPSStatus, text);
        }
        if (items.IsItemVisible(eEast))
            show(eEast, Local(enu.east));
        if (items.IsItemVisible(eNorth))
            show(eNorth, Local(enu.north));
        if (items.IsItemVisible(eUp))
            show(eUp, Local(enu.up));
        if (items.IsItemVisible(eHDOP))
            show(eHDOP, QString::asprintf("%.1f", static_cast<double>(fix->m_HDOP)));
        if (items.IsItemVisible(eHeading))
            show(eHeading, fix->m_Heading == kUnset ? Tr("n/a")
                                                    : units.FormatValue(fix->m_Heading * kDegreesPerRadian, kDegreesUnit, 2));
        if (items.IsItemVisible(eHError))
            show(eHError, CUnitsTranslation::FormatLength(fix->m_HorizontalError));
        if (items.IsItemVisible(eLatitude) || items.IsItemVisible(eLongitude)) {
            QString latitude = Tr("n/a");
            QString longitude = Tr("n/a");
            if (geodetic) {
                // "DMS: <lat>, <lon>, <height>", without the blank after each degree sign.
                QString dms = QString::fromStdString(fix->m_Position.ToDMSString());
                dms.remove(QStringLiteral("DMS: "));
                dms.replace(QString::fromUtf8("\xc2\xb0 "), QString::fromUtf8("\xc2\xb0"));
                const int first = dms.indexOf(QStringLiteral(", "));
                const int last = dms.lastIndexOf(QStringLiteral(", "));
                if (first > 0 && last > first) {
                    latitude = dms.left(first);
                    longitude = dms.mid(first + 2, last - first - 2);
                }
            }
            show(eLatitude, latitude);
            show(eLongitude, longitude);
        }
        if (items.IsItemVisible(eSatellites))
            show(eSatellites, QString::asprintf("%d", fix->m_NumSatellites));
        if (items.IsItemVisible(eSpeed))
            show(eSpeed, fix->m_Speed == kUnset ? Tr("n/a") : CUnitsTranslation::Units().FormatSpeed(fix->m_Speed, 2));
        if (items.IsItemVisible(eVDOP))
            show(eVDOP, hasFix && fix->m_VDOP < 100.0f ? QString::asprintf("%.1f", static_cast<double>(fix->m_VDOP))
                                                       : Tr("n/a"));
        if (items.IsItemVisible(eVerticalErrorEstimate))
            show(eVerticalErrorEstimate, hasFix ? CUnitsTranslation::FormatLength(fix->m_VerticalSigma) : Tr("n/a"));
    }
    if (items.IsItemVisible(eBladeHeight))
        show(eBladeHeight, Format(kHeightFormat, m_bladePoint.z));
    if (m_pController) {
        auto siteHeight = [this, fix](double altitude) {
            CPosition point;
            const LLAPoint lla = fix ? fix->m_Position.GetLLA() : LLAPoint{kUnset, kUnset, kUnset};
            if (!m_pGradeonSystem || !point.SetLLA(lla.latitude, lla.longitude, altitude, true))
                return kUnset;
            return m_pGradeonSystem->PositionToSite(point).z;
        };
        if (items.IsItemVisible(eDesignHeight)) {
            const double design = m_pController->GetDesignHeight();
            if (!benched)
                show(eDesignHeight, rebench);
            else if (std::fabs(design) < kLocalLimit)
                show(eDesignHeight, Format(kHeightFormat, siteHeight(design)));
        }
        if (items.IsItemVisible(eTargetHeight)) {
            const double target = m_pController->GetTargetHeight();
            if (!benched)
                show(eTargetHeight, rebench);
            else if (std::fabs(target) < kLocalLimit)
                show(eTargetHeight, Format(kHeightFormat, siteHeight(target)));
        }
        if (items.IsItemVisible(eCutFill))
            show(eCutFill, benched ? CutFillText() : rebench);
        if (items.IsItemVisible(eDistanceTraveled))
            show(eDistanceTraveled, Format(kHeightFormat, m_pController->GetDistance()));
        if (items.IsItemVisible(eOffset))
            show(eOffset, Format(kHeightFormat, m_pController->GetOffset()));
    }
    const bool pointSet = m_bladePoint.x != kUnset && m_bladePoint.y != kUnset && m_bladePoint.z != kUnset;
    if (items.IsItemVisible(eOffsetX))
        show(eOffsetX, !benched ? rebench : pointSet ? Format(kCoordinateFormat, m_bladePoint.x) : QString());
    if (items.IsItemVisible(eOffsetY))
        show(eOffsetY, !benched ? rebench : pointSet ? Format(kCoordinateFormat, m_bladePoint.y) : QString());
}
