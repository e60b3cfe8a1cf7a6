// The levelling plugin's run-screen information items.

#include "plugins/GDControl/GradeonPlugin.h"

#include "core/GUI/UnitsTranslation.h"
#include "core/Bus/GPSFix.h"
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

QString Format(const CNumberFormat& format, double value, const QString& notAvailable)
{
    return value == kUnset ? notAvailable : format.Format(value);
}

// Equal, or both not a number.
bool Same(double a, double b)
{
    return a == b || (a != a && b != b);
}

bool GeodeticValid(const CPosition& position)
{
    if (position.IsNull())
        return false;
    const LLAPoint lla = position.GetLLA();
    return lla.latitude != kUnset && lla.longitude != kUnset && lla.altitude != kUnset &&
           std::fabs(lla.altitude) <= kLocalLimit && std::fabs(lla.latitude) <= 90.0;
}

QString Local(double metres, const QString& notAvailable)
{
    return std::fabs(metres) < kLocalLimit ? CUnitsTranslation::FormatLength(metres) : notAvailable;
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

bool CGradeonPlugin::SItemInputs::operator==(const SItemInputs& other) const
{
    if (valid != other.valid)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!Same(values[i], other.values[i]))
            return false;
    return true;
}

template <class Make>
void CGradeonPlugin::ShowItem(int item, const SItemInputs& inputs, Make&& make)
{
    if (!m_infoItems.IsItemVisible(item))
        return;
    SItemInputs& shown = m_shownInputs[item];
    if (shown == inputs)
        return;
    shown = inputs;
    m_infoItems.SetItemValue(item, make());
}

void CGradeonPlugin::ForgetShownItems()
{
    for (SItemInputs& inputs : m_shownInputs)
        inputs = SItemInputs();
}

void CGradeonPlugin::CreateInfoItems()
{
    const QString prefix = m_role == CGDController::ePrimary ? QStringLiteral("P ") : QStringLiteral("S ");
    for (const char* name : kItemNames)
        m_infoItems.Append(new CInfoItem(prefix + Tr(name)));
    m_notAvailableText = Tr("n/a");
    m_rebenchText = Tr("Rebench");
}

void CGradeonPlugin::SetAllItems(const QString& text)
{
    ForgetShownItems();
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
    // Another units system makes every text anew.
    const int units = GetNumberFormatUnits();
    if (units != m_shownUnits) {
        ForgetShownItems();
        m_shownUnits = units;
    }
    const QString& na = m_notAvailableText;
    const QString& rebench = m_rebenchText;
    auto inputs = [](double a, double b = 0.0, double c = 0.0, double d = 0.0) {
        SItemInputs in;
        in.values[0] = a;
        in.values[1] = b;
        in.values[2] = c;
        in.values[3] = d;
        in.valid = true;
        return in;
    };
    const bool benched = m_pGradeonSystem && m_pGradeonSystem->GetBenchedFlag();
    const LLAPoint lla = fix && !fix->m_Position.IsNull() ? fix->m_Position.GetLLA() : LLAPoint{kUnset, kUnset, kUnset};
    if (fix) {
        const bool geodetic = GeodeticValid(fix->m_Position);
        const ENUPoint enu = hasFix ? fix->m_Position.GetENU() : ENUPoint{kUnset, kUnset, kUnset};
        ShowItem(eAltitude, inputs(geodetic, lla.altitude), [&] {
            return geodetic ? CUnitsTranslation::FormatLength(lla.altitude) : na;
        });
        ShowItem(eCMRPercent, inputs(fix->m_Percentage), [&] {
            return fix->m_Percentage == 255 ? na : CUnitsTranslation().FormatValue(fix->m_Percentage, kPercentUnit, 0);
        });
        ShowItem(eCorrectionAge, inputs(fix->m_CorrectionAge), [&] {
            return fix->m_CorrectionAge == kUnset ? na
                                                  : CUnitsTranslation().FormatValue(fix->m_CorrectionAge, kSecondsUnit, 1);
        });
        ShowItem(eCorrectionType, inputs(fix->m_GPSQuality), [&] {
            QString text = na;
            CGPSStatusAssociation().GetCorrectionSourceText(fix->m_GPSQuality, text);
            return text;
        });
        ShowItem(eGPSStatus, inputs(fix->m_GPSQuality), [&] {
            QString text = na;
            CGPSStatusAssociation().GetSolutionText(fix->m_GPSQuality, text);
            return text;
        });
        ShowItem(eEast, inputs(enu.east), [&] { return Local(enu.east, na); });
        ShowItem(eNorth, inputs(enu.north), [&] { return Local(enu.north, na); });
        ShowItem(eUp, inputs(enu.up), [&] { return Local(enu.up, na); });
        ShowItem(eHDOP, inputs(fix->m_HDOP), [&] { return QString::asprintf("%.1f", static_cast<double>(fix->m_HDOP)); });
        ShowItem(eHeading, inputs(fix->m_Heading), [&] {
            return fix->m_Heading == kUnset ? na
                                            : CUnitsTranslation().FormatValue(fix->m_Heading * kDegreesPerRadian, kDegreesUnit, 2);
        });
        ShowItem(eHError, inputs(fix->m_HorizontalError),
                 [&] { return CUnitsTranslation::FormatLength(fix->m_HorizontalError); });
        if (m_infoItems.IsItemVisible(eLatitude) || m_infoItems.IsItemVisible(eLongitude)) {
            const SItemInputs position = inputs(geodetic, lla.latitude, lla.longitude, lla.altitude);
            if (!(m_shownInputs[eLatitude] == position) || !(m_shownInputs[eLongitude] == position)) {
                m_shownInputs[eLatitude] = position;
                m_shownInputs[eLongitude] = position;
                QString latitude = na;
                QString longitude = na;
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
                m_infoItems.SetItemValue(eLatitude, latitude);
                m_infoItems.SetItemValue(eLongitude, longitude);
            }
        }
        ShowItem(eSatellites, inputs(fix->m_NumSatellites), [&] { return QString::asprintf("%d", fix->m_NumSatellites); });
        ShowItem(eSpeed, inputs(fix->m_Speed), [&] {
            return fix->m_Speed == kUnset ? na : CUnitsTranslation::Units().FormatSpeed(fix->m_Speed, 2);
        });
        ShowItem(eVDOP, inputs(hasFix, fix->m_VDOP), [&] {
            return hasFix && fix->m_VDOP < 100.0f ? QString::asprintf("%.1f", static_cast<double>(fix->m_VDOP)) : na;
        });
        ShowItem(eVerticalErrorEstimate, inputs(hasFix, fix->m_VerticalSigma), [&] {
            return hasFix ? CUnitsTranslation::FormatLength(fix->m_VerticalSigma) : na;
        });
    }
    ShowItem(eBladeHeight, inputs(m_bladePoint.z), [&] { return Format(kHeightFormat, m_bladePoint.z, na); });
    if (m_pController) {
        auto siteHeight = [this, &lla](double altitude) {
            CPosition point;
            if (!m_pGradeonSystem || !point.SetLLA(lla.latitude, lla.longitude, altitude, true))
                return kUnset;
            return m_pGradeonSystem->PositionToSite(point).z;
        };
        // A height out of the local range leaves the last text standing.
        const double design = m_pController->GetDesignHeight();
        if (!benched || std::fabs(design) < kLocalLimit)
            ShowItem(eDesignHeight, inputs(benched, design, lla.latitude, lla.longitude), [&] {
                return benched ? Format(kHeightFormat, siteHeight(design), na) : rebench;
            });
        const double target = m_pController->GetTargetHeight();
        if (!benched || std::fabs(target) < kLocalLimit)
            ShowItem(eTargetHeight, inputs(benched, target, lla.latitude, lla.longitude), [&] {
                return benched ? Format(kHeightFormat, siteHeight(target), na) : rebench;
            });
        ShowItem(eCutFill, inputs(benched, m_pController->GetHeightError()),
                 [&] { return benched ? CutFillText() : rebench; });
        const double distance = m_pController->GetDistance();
        ShowItem(eDistanceTraveled, inputs(distance), [&] { return Format(kHeightFormat, distance, na); });
        const double offset = m_pController->GetOffset();
        ShowItem(eOffset, inputs(offset), [&] { return Format(kHeightFormat, offset, na); });
    }
    const bool pointSet = m_bladePoint.x != kUnset && m_bladePoint.y != kUnset && m_bladePoint.z != kUnset;
    ShowItem(eOffsetX, inputs(benched, pointSet, m_bladePoint.x), [&] {
        return !benched ? rebench : pointSet ? Format(kCoordinateFormat, m_bladePoint.x, na) : QString();
    });
    ShowItem(eOffsetY, inputs(benched, pointSet, m_bladePoint.y), [&] {
        return !benched ? rebench : pointSet ? Format(kCoordinateFormat, m_bladePoint.y, na) : QString();
    });
}
