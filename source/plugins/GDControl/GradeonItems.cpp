// The levelling plugin's run-screen information items.

#include "plugins/GDControl/GradeonPlugin.h"

#include "core/GUI/UnitsTranslation.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/LevellingDesign.h"
#include "plugins/GDControl/GDController.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/NumberFormat.h"
#include "utilities/TextBuilder.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <string_view>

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

void Write(CTextBuilder& out, const CNumberFormat& format, double value, const QString& notAvailable)
{
    if (value == kUnset)
        out.Append(notAvailable);
    else
        format.Write(out, value);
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

void Local(CTextBuilder& out, double metres, const QString& notAvailable)
{
    if (std::fabs(metres) < kLocalLimit)
        CUnitsTranslation::WriteLength(out, metres);
    else
        out.Append(notAvailable);
}

// UTF-8 of the position texts (ASCII and the degree sign) into out; false
// for any other byte.
bool AppendPositionText(CTextBuilder& out, const char* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.Append(QLatin1Char(static_cast<char>(c)));
        } else if (c == 0xC2 && i + 1 < size && static_cast<unsigned char>(text[i + 1]) == 0xB0) {
            out.Append(QChar(0x00B0));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// The latitude and longitude of "DMS: <lat>, <lon>, <height>", without the
// blank after each degree sign; false when the text has not that form.
bool SplitDms(const CPosition& position, CTextBuilder& latitude, CTextBuilder& longitude)
{
    char raw[256];
    const std::size_t size = position.WriteDMS(raw, sizeof raw);
    const std::string_view prefix("DMS: ");
    const std::string_view degreeBlank("\xc2\xb0 ");
    // The prefix out, then each degree sign's blank.
    char stripped[256];
    std::size_t n = 0;
    const std::string_view all(raw, size);
    for (std::size_t i = 0; i < size;) {
        if (all.compare(i, prefix.size(), prefix) == 0) {
            i += prefix.size();
            continue;
        }
        stripped[n++] = raw[i++];
    }
    char text[256];
    std::size_t m = 0;
    const std::string_view once(stripped, n);
    for (std::size_t i = 0; i < n;) {
        if (once.compare(i, degreeBlank.size(), degreeBlank) == 0) {
            text[m++] = stripped[i];
            text[m++] = stripped[i + 1];
            i += degreeBlank.size();
            continue;
        }
        text[m++] = stripped[i++];
    }
    const std::string_view dms(text, m);
    const std::size_t first = dms.find(", ");
    const std::size_t last = dms.rfind(", ");
    if (first == std::string_view::npos || first == 0 || last <= first)
        return false;
    return AppendPositionText(latitude, text, first) &&
           AppendPositionText(longitude, text + first + 2, last - first - 2);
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

template <class Write>
void CGradeonPlugin::ShowItem(int item, const SItemInputs& inputs, Write&& write)
{
    if (!m_infoItems.IsItemVisible(item))
        return;
    SItemInputs& shown = m_shownInputs[item];
    if (shown == inputs)
        return;
    shown = inputs;
    CTextBuilder text;
    write(text);
    m_infoItems.SetItemText(item, text.View());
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
    m_cutText = Tr("Cut");
    m_fillText = Tr("Fill");
    m_gradeText = Tr("Grade");
}

void CGradeonPlugin::SetAllItems(const QString& text)
{
    ForgetShownItems();
    for (int i = 0; i < m_infoItems.Count(); ++i)
        m_infoItems.SetItemValue(i, text);
}

QString CGradeonPlugin::CutFillText()
{
    CTextBuilder text;
    WriteCutFill(text);
    return text.ToString();
}

void CGradeonPlugin::WriteCutFill(CTextBuilder& out)
{
    const double error = m_pController ? m_pController->GetHeightError() : kUnset;
    if (error == kUnset || !(std::fabs(error) < kLocalLimit)) {
        out.Append(Tr("n/a"));
        return;
    }
    // A cut or a fill is a height: in the levelling heights' precision.
    kHeightFormat.Write(out, std::fabs(error));
    out.Append(QLatin1Char(' '));
    // The words translated when the items were made (or now, before that).
    const QString& side = error > 0.0 ? m_cutText : error < 0.0 ? m_fillText : m_gradeText;
    out.Append(side.isEmpty() ? Tr(error > 0.0 ? "Cut" : error < 0.0 ? "Fill" : "Grade") : side);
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
        ShowItem(eAltitude, inputs(geodetic, lla.altitude), [&](CTextBuilder& t) {
            if (geodetic)
                CUnitsTranslation::WriteLength(t, lla.altitude);
            else
                t.Append(na);
        });
        ShowItem(eCMRPercent, inputs(fix->m_Percentage), [&](CTextBuilder& t) {
            if (fix->m_Percentage == 255)
                t.Append(na);
            else
                CUnitsTranslation().WriteValue(t, fix->m_Percentage, kPercentUnit, 0);
        });
        ShowItem(eCorrectionAge, inputs(fix->m_CorrectionAge), [&](CTextBuilder& t) {
            if (fix->m_CorrectionAge == kUnset)
                t.Append(na);
            else
                CUnitsTranslation().WriteValue(t, fix->m_CorrectionAge, kSecondsUnit, 1);
        });
        ShowItem(eCorrectionType, inputs(fix->m_GPSQuality), [&](CTextBuilder& t) {
            QString text = na;
            CGPSStatusAssociation().GetCorrectionSourceText(fix->m_GPSQuality, text);
            t.Append(text);
        });
        ShowItem(eGPSStatus, inputs(fix->m_GPSQuality), [&](CTextBuilder& t) {
            QString text = na;
            CGPSStatusAssociation().GetSolutionText(fix->m_GPSQuality, text);
            t.Append(text);
        });
        ShowItem(eEast, inputs(enu.east), [&](CTextBuilder& t) { Local(t, enu.east, na); });
        ShowItem(eNorth, inputs(enu.north), [&](CTextBuilder& t) { Local(t, enu.north, na); });
        ShowItem(eUp, inputs(enu.up), [&](CTextBuilder& t) { Local(t, enu.up, na); });
        ShowItem(eHDOP, inputs(fix->m_HDOP),
                 [&](CTextBuilder& t) { t.AppendFixed(static_cast<double>(fix->m_HDOP), 1); });
        ShowItem(eHeading, inputs(fix->m_Heading), [&](CTextBuilder& t) {
            if (fix->m_Heading == kUnset)
                t.Append(na);
            else
                CUnitsTranslation().WriteValue(t, fix->m_Heading * kDegreesPerRadian, kDegreesUnit, 2);
        });
        ShowItem(eHError, inputs(fix->m_HorizontalError),
                 [&](CTextBuilder& t) { CUnitsTranslation::WriteLength(t, fix->m_HorizontalError); });
        if (m_infoItems.IsItemVisible(eLatitude) || m_infoItems.IsItemVisible(eLongitude)) {
            const SItemInputs position = inputs(geodetic, lla.latitude, lla.longitude, lla.altitude);
            if (!(m_shownInputs[eLatitude] == position) || !(m_shownInputs[eLongitude] == position)) {
                m_shownInputs[eLatitude] = position;
                m_shownInputs[eLongitude] = position;
                CTextBuilder latitude;
                CTextBuilder longitude;
                if (!geodetic || !SplitDms(fix->m_Position, latitude, longitude)) {
                    latitude.Clear();
                    longitude.Clear();
                    latitude.Append(na);
                    longitude.Append(na);
                }
                m_infoItems.SetItemText(eLatitude, latitude.View());
                m_infoItems.SetItemText(eLongitude, longitude.View());
            }
        }
        ShowItem(eSatellites, inputs(fix->m_NumSatellites), [&](CTextBuilder& t) { t.AppendInt(fix->m_NumSatellites); });
        ShowItem(eSpeed, inputs(fix->m_Speed), [&](CTextBuilder& t) {
            if (fix->m_Speed == kUnset)
                t.Append(na);
            else
                CUnitsTranslation::Units().WriteSpeed(t, fix->m_Speed, CUnitsConverter::kSpeedDecimals);
        });
        ShowItem(eVDOP, inputs(hasFix, fix->m_VDOP), [&](CTextBuilder& t) {
            if (hasFix && fix->m_VDOP < 100.0f)
                t.AppendFixed(static_cast<double>(fix->m_VDOP), 1);
            else
                t.Append(na);
        });
        ShowItem(eVerticalErrorEstimate, inputs(hasFix, fix->m_VerticalSigma), [&](CTextBuilder& t) {
            if (hasFix)
                CUnitsTranslation::WriteLength(t, fix->m_VerticalSigma);
            else
                t.Append(na);
        });
    }
    ShowItem(eBladeHeight, inputs(m_bladePoint.z), [&](CTextBuilder& t) { Write(t, kHeightFormat, m_bladePoint.z, na); });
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
            ShowItem(eDesignHeight, inputs(benched, design, lla.latitude, lla.longitude), [&](CTextBuilder& t) {
                if (benched)
                    Write(t, kHeightFormat, siteHeight(design), na);
                else
                    t.Append(rebench);
            });
        const double target = m_pController->GetTargetHeight();
        if (!benched || std::fabs(target) < kLocalLimit)
            ShowItem(eTargetHeight, inputs(benched, target, lla.latitude, lla.longitude), [&](CTextBuilder& t) {
                if (benched)
                    Write(t, kHeightFormat, siteHeight(target), na);
                else
                    t.Append(rebench);
            });
        ShowItem(eCutFill, inputs(benched, m_pController->GetHeightError()), [&](CTextBuilder& t) {
            if (benched)
                WriteCutFill(t);
            else
                t.Append(rebench);
        });
        const double distance = m_pController->GetDistance();
        // A distance driven, in the forms' length precision.
        ShowItem(eDistanceTraveled, inputs(distance), [&](CTextBuilder& t) {
            if (distance == kUnset)
                t.Append(na);
            else
                CUnitsTranslation::WriteFieldLength(t, distance);
        });
        const double offset = m_pController->GetOffset();
        ShowItem(eOffset, inputs(offset), [&](CTextBuilder& t) { Write(t, kHeightFormat, offset, na); });
    }
    const bool pointSet = m_bladePoint.x != kUnset && m_bladePoint.y != kUnset && m_bladePoint.z != kUnset;
    ShowItem(eOffsetX, inputs(benched, pointSet, m_bladePoint.x), [&](CTextBuilder& t) {
        if (!benched)
            t.Append(rebench);
        else if (pointSet)
            Write(t, kCoordinateFormat, m_bladePoint.x, na);
    });
    ShowItem(eOffsetY, inputs(benched, pointSet, m_bladePoint.y), [&](CTextBuilder& t) {
        if (!benched)
            t.Append(rebench);
        else if (pointSet)
            Write(t, kCoordinateFormat, m_bladePoint.y, na);
    });
}
