// The levelling plugin's run-screen information items.

#include "plugins/GDControl/GradeonPlugin.h"

#include "core/GUI/QuantityWriters.h"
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
// Metres. Altitudes, local coordinates and height errors beyond this are taken as not usable and
// are not shown as numbers.
constexpr double kLocalLimit = 100000.0;
// Stands for a value that is not there. It is compared exactly, so it must not be scaled or
// converted before the test; being far above kLocalLimit, it fails the range checks too.
constexpr double kUnset = 1e308;
constexpr int kPercentUnit = 15;
constexpr int kSecondsUnit = 10;
constexpr int kDegreesUnit = 8;

// Site X and Y: one decimal; heights and distances: three (inches two),
// always all of them, so that a height reads alike from one reading to the
// next (an offset of "0.000 m" and then "0.005 m").
const CUnitsSystemFormat kCoordinateFormat(&kFormatMetres1Dp, &kFormatFeetInches1Dp, &kFormatFeet1Dp,
                                           1.0 / kMetresPerFoot);
// The formats below take the addresses of these two, so they stand first: the objects of one
// source file are constructed from top to bottom.
const CDecimalFormat kFixed3Dp(3, 3, 10);
const CDecimalFormat kFixed2Dp(2, 2, 10);
const CUnitSuffixFormat kFixedMetres3Dp(&kFixed3Dp, kUnitMetres);
const CUnitSuffixFormat kFixedFeet3Dp(&kFixed3Dp, kUnitFeet);
const CFeetInchesFormat kFixedFeetInches2Dp(&kFixed2Dp);
// The last argument turns metres into feet: 1 / 0.3048 is about 3.2808, so 2 m is 6.562 ft.
const CUnitsSystemFormat kHeightFormat(&kFixedMetres3Dp, &kFixedFeetInches2Dp, &kFixedFeet3Dp, 1.0 / kMetresPerFoot);

// CreateInfoItems appends one item for each name in this order, and the rest of the code finds an
// item by its enum value. The order here must therefore match the enum; a name put in the wrong
// place shows one item's value under another's title.
const char* const kItemNames[CGradeonPlugin::eInfoItemCount] = {
    "Altitude", "CMR Percent", "Correction Age", "Correction Type", "East", "GPS Status", "HDOP",
    "Heading", "H Error", "Latitude", "Longitude", "Network ID", "North", "Satellites", "Speed", "Up",
    "Blade Height", "Design Height", "Target Height", "Cut/Fill", "Distance Traveled", "Offset",
    "Offset X", "Offset Y", "VDOP", "Vertical Error Estimate"};

QString Tr(const char* text)
{
    return QCoreApplication::translate("CGradeonPlugin", text);
}

// Equal, or both not a number.
bool Same(double a, double b)
{
    // Only a NaN differs from itself. Without the second half a NaN input would count as changed
    // each time, and its text would be made anew with each fix.
    return a == b || (a != a && b != b);
}

// True when latitude, longitude and altitude are all set, the altitude is within 100 km of zero
// and the latitude within 90 degrees. A NaN altitude or latitude fails as well, since its
// comparison is false.
bool GeodeticValid(const CPosition& position)
{
    if (position.IsNull())
        return false;
    const LLAPoint lla = position.GetLLA();
    return lla.latitude != kUnset && lla.longitude != kUnset && lla.altitude != kUnset &&
           std::fabs(lla.altitude) <= kLocalLimit && std::fabs(lla.latitude) <= 90.0;
}

// The levelling items' own writers (CInfoItem::QuantityWriter; the others
// are QuantityWriters'), in the display units: a height, a site coordinate.
void WriteHeight(CTextBuilder& out, double metres, int, const void*)
{
    kHeightFormat.Write(out, metres);
}

// The receiver's altitude as the other lengths in the display units, with
// all its decimals (514.000 m beside 513.992 m).
void WriteAltitude(CTextBuilder& out, double metres, int, const void*)
{
    CUnitsTranslation::Units().WriteLength(out, metres, CUnitsConverter::eAutoUnits, false);
}

void WriteCoordinate(CTextBuilder& out, double metres, int, const void*)
{
    kCoordinateFormat.Write(out, metres);
}

// UTF-8 of the position texts (ASCII and the degree sign) into out; false
// for any other byte.
bool AppendPositionText(CTextBuilder& out, const char* text, std::size_t size)
{
    // The degree sign is the byte pair C2 B0 in UTF-8 and becomes one character, hence the extra
    // step of i. On a foreign byte the characters before it stay in out, so the caller has to
    // clear it.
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
    // Three bytes: two for the degree sign, one for the blank.
    const std::string_view degreeBlank("\xc2\xb0 ");
    // The prefix out, then each degree sign's blank.
    char stripped[256];
    std::size_t n = 0;
    const std::string_view all(raw, size);
    for (std::size_t i = 0; i < size;) {
        // Removes the prefix wherever it stands, not just at the start. Near the end of the text
        // compare() sees fewer characters and reports a difference, so it does not read past the
        // end.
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
        // Copies the two bytes of the degree sign and steps over three, so "45° 12" becomes
        // "45°12".
        if (once.compare(i, degreeBlank.size(), degreeBlank) == 0) {
            text[m++] = stripped[i];
            text[m++] = stripped[i + 1];
            i += degreeBlank.size();
            continue;
        }
        text[m++] = stripped[i++];
    }
    const std::string_view dms(text, m);
    // The latitude ends at the first separator and the longitude at the last. In "45, 9, 100"
    // these are at 2 and 5, so the longitude starts at 4 and is 5 - 2 - 2 = 1 character long. With
    // a single separator both searches find the same place and the text is refused.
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

// Compares all four values, also those an item does not use; FillInfoItems sets these to 0, so
// they don't count as a change.
bool CGradeonPlugin::SItemInputs::operator==(const SItemInputs& other) const
{
    if (valid != other.valid)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!Same(values[i], other.values[i]))
            return false;
    return true;
}

// Decides whether an item's text has to be made again, and records the new inputs when it has. A
// caller that gets true must then write the text, because the same inputs are answered with false
// next time. A hidden item records nothing: its old text still belongs to its old inputs, and it
// catches up with the first fill after it is shown.
bool CGradeonPlugin::TakeShownInputs(int item, const SItemInputs& inputs)
{
    if (!m_infoItems.IsItemVisible(item))
        return false;
    SItemInputs& shown = m_shownInputs[item];
    if (shown == inputs)
        return false;
    shown = inputs;
    return true;
}

// The writer runs only for a visible item whose inputs have changed. So inputs must hold whatever
// the written text depends on; a value left out would change without the screen following.
template <class Write>
void CGradeonPlugin::ShowItem(int item, const SItemInputs& inputs, Write&& write)
{
    if (!TakeShownInputs(item, inputs))
        return;
    CTextBuilder text;
    write(text);
    m_infoItems.SetItemText(item, text.View());
}

// As ShowItem, for a number that the item writes through a QuantityWriter. The value is worked out
// only after the check, which spares the conversions for unchanged items. A result of kUnset shows
// the "n/a" text instead.
template <class Value>
void CGradeonPlugin::ShowQuantity(int item, const SItemInputs& inputs, Value&& value, CInfoItem::QuantityWriter write)
{
    if (!TakeShownInputs(item, inputs))
        return;
    const double quantity = value();
    // The last argument comes back to the writer as its owner pointer; WriteCutFillQuantity casts
    // it to CGradeonPlugin.
    if (quantity == kUnset)
        m_infoItems.SetItemText(item, m_notAvailableText);
    else
        m_infoItems.SetItemQuantity(item, quantity, write, 0, this);
}

// Drops the records but leaves the texts on the screen; the next FillInfoItems writes each visible
// item that it has a value for.
void CGradeonPlugin::ForgetShownItems()
{
    for (SItemInputs& inputs : m_shownInputs)
        inputs = SItemInputs();
}

// Needs m_role, which the constructor sets before this call: it picks the "P " or "S " before each
// title.
void CGradeonPlugin::CreateInfoItems()
{
    const QString prefix = m_role == CGDController::ePrimary ? QStringLiteral("P ") : QStringLiteral("S ");
    for (const char* name : kItemNames)
        m_infoItems.Append(new CInfoItem(prefix + Tr(name)));
    // Translated once here, as FillInfoItems uses these words with each fix.
    m_notAvailableText = Tr("n/a");
    m_rebenchText = Tr("Rebench");
    m_cutText = Tr("Cut");
    m_fillText = Tr("Fill");
    m_gradeText = Tr("Grade");
}

// The records go first, so that the next fix writes its values even if they equal those shown
// before this text. The network ID is not among the items FillInfoItems writes: it keeps this text
// until a receiver report brings one.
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

// Does not look at the benchmark, unlike the Cut/Fill item, which says "Rebench" until the site is
// benched.
void CGradeonPlugin::WriteCutFill(CTextBuilder& out)
{
    const double error = m_pController ? m_pController->GetHeightError() : kUnset;
    // Written as a negated "less than" so that a NaN error also ends as "n/a".
    if (error == kUnset || !(std::fabs(error) < kLocalLimit)) {
        out.Append(Tr("n/a"));
        return;
    }
    WriteCutFillQuantity(out, error, 0, this);
}

void CGradeonPlugin::WriteCutFillQuantity(CTextBuilder& out, double error, int, const void* owner)
{
    const auto* plugin = static_cast<const CGradeonPlugin*>(owner);
    // A cut or a fill is a height: in the levelling heights' precision.
    kHeightFormat.Write(out, std::fabs(error));
    out.Append(QLatin1Char(' '));
    // The words translated when the items were made (or now, before that).
    static const QString none;
    // All branches are const QString objects that outlive this call, so the reference binds to one
    // of them without a copy. An empty word leads to a fresh translation below.
    const QString& side = !plugin ? none : error > 0.0 ? plugin->m_cutText : error < 0.0 ? plugin->m_fillText
                                                                                        : plugin->m_gradeText;
    out.Append(side.isEmpty() ? Tr(error > 0.0 ? "Cut" : error < 0.0 ? "Fill" : "Grade") : side);
}

// Called from OnGuidanceData with each message while a field is open. Without a fix the receiver's
// items keep their last texts, but the blade, controller and site items are still brought up to
// date. hasFix is stricter than a fix that is not null: it also asks for a counted fix with a
// position.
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
    // Packs up to four numbers into a record; a flag becomes 0 or 1. Flags are included where they
    // choose the text, so that a change of the flag alone rewrites the item.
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
    // Read here and not inside the block below, because the design and target heights need the
    // place of the fix too.
    const LLAPoint lla = fix && !fix->m_Position.IsNull() ? fix->m_Position.GetLLA() : LLAPoint{kUnset, kUnset, kUnset};
    if (fix) {
        const bool geodetic = GeodeticValid(fix->m_Position);
        const ENUPoint enu = hasFix ? fix->m_Position.GetENU() : ENUPoint{kUnset, kUnset, kUnset};
        ShowQuantity(eAltitude, inputs(geodetic, lla.altitude), [&] { return geodetic ? lla.altitude : kUnset; },
                     &WriteAltitude);
        ShowItem(eCMRPercent, inputs(fix->m_Percentage), [&](CTextBuilder& t) {
            // 255 is shown as "n/a" and not as a percentage.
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
            // Starts as "n/a", which remains if the lookup puts nothing in its place.
            QString text = na;
            CGPSStatusAssociation().GetCorrectionSourceText(fix->m_GPSQuality, text);
            t.Append(text);
        });
        ShowItem(eGPSStatus, inputs(fix->m_GPSQuality), [&](CTextBuilder& t) {
            QString text = na;
            CGPSStatusAssociation().GetSolutionText(fix->m_GPSQuality, text);
            t.Append(text);
        });
        // A local coordinate; "n/a" beyond the local range.
        for (const auto& [item, metres] : {std::pair<int, double>{eEast, enu.east}, {eNorth, enu.north}, {eUp, enu.up}})
            ShowQuantity(item, inputs(metres), [m = metres] { return std::fabs(m) < kLocalLimit ? m : kUnset; },
                         &QuantityWriters::Length);
        ShowItem(eHDOP, inputs(fix->m_HDOP),
                 [&](CTextBuilder& t) { t.AppendFixed(static_cast<double>(fix->m_HDOP), 1); });
        ShowItem(eHeading, inputs(fix->m_Heading), [&](CTextBuilder& t) {
            // Tested before the conversion from radians: kUnset times 57.3 overflows to infinity
            // and would no longer be recognised. A heading of 1.5708 becomes 90 degrees.
            if (fix->m_Heading == kUnset)
                t.Append(na);
            else
                CUnitsTranslation().WriteValue(t, fix->m_Heading * kDegreesPerRadian, kDegreesUnit, 2);
        });
        ShowQuantity(eHError, inputs(fix->m_HorizontalError), [&] { return fix->m_HorizontalError; }, &QuantityWriters::Length);
        // Both items come from one position text, so they are handled together and the text is
        // split once. Each is written even if only the other is visible, and both records are set
        // alike to keep them in step.
        if (m_infoItems.IsItemVisible(eLatitude) || m_infoItems.IsItemVisible(eLongitude)) {
            const SItemInputs position = inputs(geodetic, lla.latitude, lla.longitude, lla.altitude);
            if (!(m_shownInputs[eLatitude] == position) || !(m_shownInputs[eLongitude] == position)) {
                m_shownInputs[eLatitude] = position;
                m_shownInputs[eLongitude] = position;
                CTextBuilder latitude;
                CTextBuilder longitude;
                if (!geodetic || !SplitDms(fix->m_Position, latitude, longitude)) {
                    // SplitDms may have filled a part before it failed, so both start again.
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
        ShowQuantity(eSpeed, inputs(fix->m_Speed), [&] { return fix->m_Speed; }, &QuantityWriters::Speed);
        // A VDOP of 100 or more is shown as "n/a", as is one without a counted fix.
        ShowItem(eVDOP, inputs(hasFix, fix->m_VDOP), [&](CTextBuilder& t) {
            if (hasFix && fix->m_VDOP < 100.0f)
                t.AppendFixed(static_cast<double>(fix->m_VDOP), 1);
            else
                t.Append(na);
        });
        ShowQuantity(eVerticalErrorEstimate, inputs(hasFix, fix->m_VerticalSigma),
                     [&] { return hasFix ? static_cast<double>(fix->m_VerticalSigma) : kUnset; }, &QuantityWriters::Length);
    }
    ShowQuantity(eBladeHeight, inputs(m_bladePoint.z), [&] { return m_bladePoint.z; }, &WriteHeight);
    if (m_pController) {
        // The controller's heights are altitudes. This puts one at the latitude and longitude of
        // the fix and takes its height in the site's frame, which is why the inputs below include
        // the place.
        auto siteHeight = [this, &lla](double altitude) {
            CPosition point;
            if (!m_pGradeonSystem || !point.SetLLA(lla.latitude, lla.longitude, altitude, true))
                return kUnset;
            return m_pGradeonSystem->PositionToSite(point).z;
        };
        // A height out of the local range leaves the last text standing.
        auto showHeight = [&](int item, double height) {
            // An unbenched site has no usable design heights, so the item asks for a rebench. The
            // flag is in the inputs, so benching replaces the text at once.
            if (!benched)
                ShowItem(item, inputs(benched, height, lla.latitude, lla.longitude),
                         [&](CTextBuilder& t) { t.Append(rebench); });
            else if (std::fabs(height) < kLocalLimit)
                ShowQuantity(item, inputs(benched, height, lla.latitude, lla.longitude),
                             [&] { return siteHeight(height); }, &WriteHeight);
        };
        showHeight(eDesignHeight, m_pController->GetDesignHeight());
        showHeight(eTargetHeight, m_pController->GetTargetHeight());
        // The error is a difference of heights and is shown as it is, without going through
        // siteHeight.
        const double error = m_pController->GetHeightError();
        if (benched)
            ShowQuantity(eCutFill, inputs(benched, error),
                         [error] { return error != kUnset && std::fabs(error) < kLocalLimit ? error : kUnset; },
                         &CGradeonPlugin::WriteCutFillQuantity);
        else
            ShowItem(eCutFill, inputs(benched, error), [&](CTextBuilder& t) { t.Append(rebench); });
        // A distance driven, in the forms' length precision.
        const double distance = m_pController->GetDistance();
        ShowQuantity(eDistanceTraveled, inputs(distance), [distance] { return distance; }, &QuantityWriters::FieldLength);
        const double offset = m_pController->GetOffset();
        ShowQuantity(eOffset, inputs(offset), [offset] { return offset; }, &WriteHeight);
    }
    // These two items show the blade's place in site coordinates, not the controller's offset,
    // which has its own item above.
    const bool pointSet = m_bladePoint.x != kUnset && m_bladePoint.y != kUnset && m_bladePoint.z != kUnset;
    const double site[2] = {m_bladePoint.x, m_bladePoint.y};
    for (int i = 0; i < 2; ++i) {
        const int item = i == 0 ? eOffsetX : eOffsetY;
        if (benched && pointSet)
            ShowQuantity(item, inputs(benched, pointSet, site[i]), [&] { return site[i]; }, &WriteCoordinate);
        else
            ShowItem(item, inputs(benched, pointSet, site[i]), [&](CTextBuilder& t) {
                if (!benched)
                    t.Append(rebench);
            });
    }
}
