// The HTML pages of the event summary: a layer page per coverage layer, the
// event page and the list of all event folders, with the value texts they
// show. The markup is kept as browsers have always been given it (the main
// division left open, a doubled row end, colours without '#'); everything
// that comes from the card or the driver is escaped on the way in.

#include "core/Field/Field.h"
#include "core/GUI/Map/EventSummaryWriter.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "utilities/NumberFormat.h"
#include "utilities/TextBuilder.h"
#include "utilities/Unit.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cmath>

namespace {

// Marks a value that does not exist. It is a finite number, so std::isfinite() does not catch it:
// it has to be tested for before any arithmetic or formatting.
const double kNull = 1e308;
// Without an AM/PM field Qt reads hh as the 24-hour clock, and the month is written as a short
// name, so day and month cannot be mixed up.
const char* const kDateFormat = "yyyy-MMM-dd hh:mm:ss";
const char* const kRowEnd = "</td></tr>\n";

// Goes into the style element of each report page through PageHead(). Lengths are in millimetres
// because the page is laid out as a sheet: a main box of 180 by 260 mm with tables 170 mm wide
// inside a 5 mm left margin. Rows of class alt get the shaded background.
const char* const kReportStyle =
    "h1 {margin: 0mm; font-family: sans-serif; font-size: 14pt; color: FFFF00; font-weight: normal;}"
    "h2 {margin: 0mm; font-family: sans-serif; font-size: 14pt; color: 336699; font-weight: normal;}"
    "div.main {background-color: FFFFFF; border-color: 000000; border-style:solid;border-width:1; width:180mm; "
    "height:260mm;}"
    "div.info {position:absolute; left:50mm; top:15mm; }"
    "div.summary {position:absolute; top:200mm; }"
    "img {margin-left:5mm; margin-right:5mm; margin-top:2mm; margin-bottom:2mm}"
    "img.map {margin-left: 8mm; margin-right: 8mm}"
    "img.legend {margin-left: 3mm;}"
    "select {margin-left: 5mm; width:128px ; margin-top: 5mm;}"
    "table {margin: 1mm; margin-left: 5mm; width:170mm; border-collapse:collapse; border-style:solid; border-width:1; "
    "font-family: sans-serif; font-size: 10pt;}"
    "table.header {margin: 1mm; margin-left: 5mm; width:170mm; border-collapse:collapse; border-style:solid; "
    "border-width:0; font-family: sans-serif; font-size: 10pt;}"
    "td {border-color: 000000; border-left-style:solid; border-width:1;vertical-align:top;}"
    "td.header {border-color: 000000; border-left-style:solid; border-width:0;vertical-align:top;}"
    "th {background-color: 336699; border-color: 000000; border-style:solid; border-width:1;}"
    "tr.alt {background-color: FFFFCC;}"
    "p.footer {position:absolute; top:250mm; height:10mm;font-size: 5pt;margin-left:5mm; margin-right:5mm; }";

const char* const kIndexStyle = "h1 {font-family: sans-serif; font-size: 16pt; font-weight: normal;}"
                                "li {font-family: sans-serif; font-size: 12pt;}";

// Closes only its own paragraph; the page that appends it adds the end of the body and of the
// document.
const char* const kFooter = "<p class='footer'>\n"
                            "NOTE:<br>"
                            "Totals are approximate values and may not be acceptable for customer invoice.<br>"
                            "Consult local laws and regulations for customer invoicing procedures - some regions "
                            "require official weighing.</p>";

// Free functions have no translation context of their own, so they borrow the writer's class name;
// a different context string would find no translations.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CEventSummaryWriter", text);
}

QString NotAvailable()
{
    return Tr("n/a");
}

// Every value the summary has none of reads "n/a".
QString DateText(const QDateTime& when)
{
    return when.isValid() ? when.toString(QString::fromLatin1(kDateFormat)) : NotAvailable();
}

// A duration to the nearest minute, or in seconds under a minute: work
// of 59 s is not 0 minutes.
QString DurationText(const CUnitsConverter& units, double seconds)
{
    // Both tests are needed: the first catches the finite kNull, the second infinities and values
    // that are not numbers.
    if (seconds == kNull || !std::isfinite(seconds))
        return NotAvailable();
    // Rounding comes before the choice of branch, so 59.6 s becomes 60 and reads as one minute,
    // not as 60 seconds. 59.4 s stays 59 seconds, 89 s gives 1 minute and 90 s gives 2.
    const double whole = std::round(seconds);
    if (std::fabs(whole) < 60.0)
        return units.FormatDuration(whole, 2);
    return units.FormatDuration(std::round(seconds / 60.0) * 60.0, 0);
}

// Prefers the program's own converter. The fallback is built once, but the units preference is
// applied to it on each call, so a changed setting shows in the next page. The reference stays
// valid after the call in the fallback case because the object is static.
const CUnitsConverter& Converter()
{
    if (const CUnitsConverter* converter = PreferenceAccess::UnitsConverter())
        return *converter;
    static CUnitsConverter fallback;
    PreferenceAccess::ApplyUnitsPreference(fallback);
    return fallback;
}

bool Imperial()
{
    // Any units system other than 0 counts as imperial.
    return PreferenceAccess::UnitsSystem() != 0;
}

// The event totals of a layer: the stored coverage of the event (once it
// finished loading) plus this visit's; this visit's alone when the stored
// coverage did not load; none while nothing is covered.
double LayerTotal(const CCoverageLayer* layer, double loaded, double visit)
{
    if (!layer)
        return kNull;
    // Only in state 2 is the loaded figure added: 12000 loaded and 3000 from this visit give
    // 15000. In any other state the loaded argument is ignored, and a visit of 0 gives kNull,
    // which the pages print as "n/a".
    if (layer->GetLoadState() == 2)
        return loaded + visit;
    return visit > 0.0 ? visit : kNull;
}

// The decimals of an area as the run screen's items show it: a covered
// area with one, a field's area with two.
const int kCoverageAreaDecimals = 1;
const int kFieldAreaDecimals = 2;

// An area in the display's unit, "n/a" for none. The page is read away
// from the display, where "a" is the are: the acre is named "ac".
QString AreaText(const CUnitsConverter& units, double area, int decimals)
{
    // The test comes before the conversion, since a converted kNull would no longer compare equal
    // to it.
    if (area == kNull || !std::isfinite(area))
        return NotAvailable();
    CTextBuilder text;
    text.AppendFixed(units.AreaToDisplay(area), decimals);
    if (units.GetAreaUnits() == eAcres)
        AppendUnitName(text, Tr("ac"));
    else
        AppendUnitName(text, units.GetAreaLabel());
    return text.ToString();
}

// Writes the text replacing the file; false (nothing written) when it cannot
// be opened.
bool WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return true;
}

// The title goes in as markup, so callers escape their text first. They also pass the closing
// title tag and the start of the body in the same argument, because nothing is closed here. The
// first line is the mark by which Internet Explorer runs a locally saved page in the Internet
// zone; 0014 is the length of "about:internet".
QString PageHead(const QString& title)
{
    return QStringLiteral("<!-- saved from url=(0014)about:internet -->\n<html>\n<head>\n<style type='text/css'>") +
           kReportStyle + "</style>\n<title>" + title;
}

} // namespace

// ---------------------------------------------------------------------------
// Value texts

QString CEventSummaryWriter::MaterialName(int type) const
{
    // The material type of the layer decides first; for other types the event's own material
    // attribute is used, then "UNKNOWN". The result is plain text: callers escape it for display
    // and pass it through SafeFileName() for a link.
    switch (type) {
    case 0: return Tr("Seed");
    case 1: return Tr("Liquid");
    case 2: return Tr("Granular seed");
    case 3: return Tr("Granular fertilizer");
    case 4: return Tr("Anhydrous");
    default: break;
    }
    SEventInfo info;
    if (m_pField)
        m_pField->GetEventAttributes(info);
    return info.m_Material.isEmpty() ? Tr("UNKNOWN") : info.m_Material;
}

// The cases must stay in step with AppliedQuantityText(): type 1 is measured in litres or gallons,
// types 2 to 4 in kilograms or pounds.
QString CEventSummaryWriter::AppliedQuantityLabel(int type)
{
    switch (type) {
    case 0: return Tr("Applied Seed");
    case 1: return Tr("Applied Volume");
    case 2:
    case 3:
    case 4: return Tr("Applied Mass");
    default: return Tr("Applied Material");
    }
}

QString CEventSummaryWriter::AppliedQuantityText(int type, double value)
{
    // Seeds use this unit as both source and target, so the number is not rescaled: the value has
    // to arrive in thousands of seeds and only gains the suffix.
    static constexpr CUnit kThousandSeeds(0, 0, 0, 0.0, 1000.0, "kS");
    static constexpr CUnit kNoUnit(0, 0, 0, 0.0, 1.0, "");
    const bool imperial = Imperial();
    // The source is the unit the value arrives in, the target the one it is shown in. Both are set
    // in every case that reaches the last line, since the default case returns.
    const CUnit* source = nullptr;
    const CUnit* target = nullptr;
    switch (type) {
    case 0: source = target = &kThousandSeeds; break;
    case 1: source = &kUnitLitres; target = imperial ? &kUnitGallons : &kUnitLitres; break;
    case 2:
    case 3:
    case 4: source = &kUnitKilograms; target = imperial ? &kUnitPounds : &kUnitKilograms; break;
    case 5: source = target = &kNoUnit; break;
    default: return NotAvailable();
    }
    // A kNull would be converted and printed like any other number, so the caller has to test for
    // it first.
    return CUnitSuffixFormat(&kFormat2Dp4Sig, *target).Format(source->Convert(*target, value));
}

QString CEventSummaryWriter::RateText(int type, double value)
{
    // Type 5 is the only case that tests for kNull here; WriteLayerPage() tests both of its rates
    // before calling.
    switch (type) {
    case 0: return kFormatSeedRate.Format(value);
    case 1: return kFormatApplicationRate.Format(value);
    case 2:
    case 3:
    case 4: return kFormatMassRate.Format(value);
    case 5: return value == kNull ? NotAvailable() : kFormat2Dp4Sig.Format(value);
    default: return NotAvailable(); // a layer without a material has no rate
    }
}

// Needs a field to be set. The names are joined unescaped, so the result has to pass through
// HtmlText() before it enters a page.
QString CEventSummaryWriter::TitleText() const
{
    return m_pField->GetClientName() + " - " + m_pField->GetFarmName() + " - " + m_pField->GetFieldName() + " - " +
           m_pField->GetEventName();
}

// ---------------------------------------------------------------------------
// Pages

void CEventSummaryWriter::WriteLayerPage(const QString& path, const SSummaryLayer& entry, const SSummaryTheme* themes)
{
    // The index counts from 0 here and in the picture names, while the event page shows the same
    // layer as index + 1.
    const QString n = QString::number(entry.m_Index);
    const CCoverageLayer* layer = entry.m_pLayer;
    const int type = entry.m_MaterialType;
    QString title = TitleText();
    if (layer && !layer->GetName().isEmpty())
        title += " - " + layer->GetName();
    // Escaped once after joining, then used for both the page title and the heading; escaping it
    // again would show the entities as text.
    const QString L = HtmlText(title);
    const QString M = HtmlText(MaterialName(type));

    // The layer is tested out here because the arguments are evaluated before the call, too early
    // for the null test inside LayerTotal() to help.
    const double area = layer ? LayerTotal(layer, layer->GetLoadedArea(), layer->GetLoggedArea()) : kNull;
    const double quantity = layer ? LayerTotal(layer, layer->GetLoadedAmount(), layer->GetLoggedAmount()) : kNull;
    const CSectionLayout* layout = layer ? layer->GetSource() : nullptr;
    const double defaultRate = layout ? layout->GetTargetRate() : kNull;
    // The factor 0.0001 makes this a rate per 10000 units of area: 500 applied over 20000 gives
    // 500 / 2 = 250. A missing quantity or area, or an area of 0, leaves the rate at kNull.
    const double averageRate = quantity != kNull && area != kNull && area != 0.0 ? quantity / (area * 0.0001) : kNull;

    QString t = PageHead(L + " Summary</title>\n</head>\n<body>\n");
    // Picking a theme swaps both pictures by name: key "overlap" and index 0 give
    // images/overhead_overlap_0.png and images/legend_overlap_0.png. The theme keys are therefore
    // part of the picture file names and cannot be changed on this side alone.
    t += "<script type='text/javascript'>\nfunction changeTheme(){\n"
         "document.getElementById('map').src = 'images/overhead_' + "
         "document.getElementById('themeSelect').value + '_" + n + ".png'\n"
         "document.getElementById('legend').src = 'images/legend_' + "
         "document.getElementById('themeSelect').value + '_" + n + ".png'\n}</script>\n";
    t += "<div class='main'>\n<img src='images/event_summary_title.jpeg' alt='Report by Velcora Tillnav KVD'></img>\n";
    // The page opens on the overlap picture, and so does the legend below; the script runs only
    // when the selection changes.
    t += "<table class='info'>\n<tr><th colspan='2'><h1>" + L + "</h1></th></tr>\n<tr>\n"
         "<td><img class='map' id='map' src='images/overhead_overlap_" + n + ".png'></img></td>\n</tr>\n</table>\n";
    t += "<table>\n<tr>\n<td width='30%'>\n<select id='themeSelect' onchange='changeTheme()'>\n";
    // The array must hold kNumThemes entries. Themes not marked present get no option, so the list
    // offers none without a picture mark.
    for (int i = 0; i < kNumThemes; ++i)
        if (themes[i].m_bPresent)
            t += QStringLiteral("<option value='") + themes[i].m_Key + "'>" + HtmlText(themes[i].m_Title) + "\n";
    // This option has no entry in the theme array; its value serves as the key in the picture
    // names just as the others do.
    if (m_pField->GetPrescriptionStore()->HasPrescription(entry.m_Index))
        t += "<option value='prescription'>Prescription\n";
    t += "</select>\n</td>\n<td>\n<img class='legend' id='legend' src='images/legend_overlap_" + n +
         ".png'></img>\n</td>\n</tr>\n</table>\n";
    t += "<table><tr><th colspan='2'><h1>" + M + " " + HtmlText(Tr("Coverage")) + "</h1></th></tr>\n";

    const QString na = NotAvailable();
    // Without a layer the dates are default-constructed and so invalid, which DateText() turns
    // into "n/a".
    const QDateTime start = layer ? layer->GetStartTime() : QDateTime();
    const QDateTime end = layer ? layer->GetEndTime() : QDateTime();
    // The shading class is set by hand on every second row, so a row added in the middle shifts
    // the pattern of those below it.
    t += "<tr class='alt'><td width='30%'>Coverage Start Date/Time</td><td>" + DateText(start) + kRowEnd;
    t += "<tr><td>Coverage End Date/Time</td><td>" + DateText(end) + kRowEnd;
    const CUnitsConverter& units = Converter();
    t += "<tr class='alt'><td>Coverage Area</td><td>" + AreaText(units, area, kCoverageAreaDecimals) + kRowEnd;
    t += "<tr><td>" + HtmlText(AppliedQuantityLabel(type)) + "</td><td>" +
         HtmlText(quantity == kNull ? na : AppliedQuantityText(type, quantity)) + kRowEnd;
    t += "<tr class='alt'><td>Default Rate</td><td>" + HtmlText(defaultRate == kNull ? na : RateText(type, defaultRate)) +
         kRowEnd;
    t += "<tr><td>Average Rate</td><td>" + HtmlText(averageRate == kNull ? na : RateText(type, averageRate)) + kRowEnd;
    // Starting from a QString makes the plus signs join text; two plain character pointers cannot
    // be added.
    t += QStringLiteral("</table>\n") + kFooter + "</body>\n</html>\n";
    WriteFile(path, t);
}

namespace {

// The cell of the field origin: latitude, two spaces, longitude, as the
// degrees-minutes-seconds text gives them (the height left out).
QString LatitudeLongitude(const CField& field)
{
    CPosition origin;
    if (!field.GetFieldOrigin(origin))
        return NotAvailable();
    QString dms = QString::fromStdString(origin.ToDMSString());
    // Turns a text of the form "DMS: A, B, C" into "A  B". The degree sign is swapped for an
    // asterisk, the space after it is dropped, and the sign is put back once the parts are cut
    // out.
    dms.remove(QStringLiteral("DMS: "));
    dms.replace(QChar(0xB0), QChar('*'));
    dms.replace(QStringLiteral("* "), QStringLiteral("*"));
    const int first = dms.indexOf(QStringLiteral(", "));
    const int last = dms.lastIndexOf(QStringLiteral(", "));
    // Two different separators are needed. With only one, first and last are equal and there is no
    // telling the longitude from the height.
    if (first < 0 || last <= first)
        return NotAvailable();
    QString latitude = dms.left(first);
    // The 2 skips the comma and space. In "AA, BBB, C" the separators are at 2 and 7, so 3
    // characters are taken from position 4: "BBB".
    QString longitude = dms.mid(first + 2, last - first - 2);
    latitude.replace(QChar('*'), QChar(0xB0));
    longitude.replace(QChar('*'), QChar(0xB0));
    return latitude + "  " + longitude;
}

// A row of a caption and its value; an attribute nobody entered reads
// "n/a" as every other value the summary has none of.
QString Row(const char* opening, const QString& value)
{
    // Trimming serves the test only; a value that is not blank is shown with its own spaces. The
    // opening goes in as markup and the value is escaped here, so callers pass plain text.
    const QString shown = value.trimmed().isEmpty() ? NotAvailable() : value;
    return QString::fromLatin1(opening) + CEventSummaryWriter::HtmlText(shown) + kRowEnd;
}

} // namespace

void CEventSummaryWriter::WriteEventPage(const QString& path, const SSummaryLayer* entries, int count)
{
    const CField& field = *m_pField;
    const CEventRecord& record = field.GetEventRecord();
    SEventInfo info;
    field.GetEventAttributes(info);
    const CUnitsConverter& units = Converter();
    const QString na = NotAvailable();

    // Starts as kNull so that, if the call sets nothing, AreaText() still gives "n/a".
    double fieldArea = kNull;
    double perimeter = kNull;
    FPL_GetFieldArea(&fieldArea, &perimeter);
    // Time logged during this visit plus that of earlier visits; without a logging thread the
    // visit counts as 0 and the earlier time still shows.
    const double coverageTime = [&] {
        CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance();
        return (thread ? thread->GetLoggingTime() : 0.0) + record.GetEarlierCoverTime();
    }();

    QString t = PageHead(HtmlText(TitleText()) + " Summary</title>\n</head>\n<body>\n<div class='main'>\n");
    // The picture cell spans four rows: client, farm, field and event. Another name row needs a
    // larger rowspan.
    t += "<table class='header'>\n<tr><td width='60%' rowspan = '4' class='header'><img "
         "src='images/event_summary_title.jpeg' alt='Report by Velcora Tillnav KVD'></img></td>";
    t += "<td class='header'><h2 align='center'>" + HtmlText(field.GetClientName()) + "</h2></td></tr>\n";
    t += "<tr><td class='header'><h2 align='center'>" + HtmlText(field.GetFarmName()) + "</h2></td></tr>\n";
    t += "<tr><td class='header'><h2 align='center'>" + HtmlText(field.GetFieldName()) + "</h2></td></tr>\n";
    t += "<tr><td class='header'><h2 align='center'>" + HtmlText(field.GetEventName()) + "</h2></td></tr></tr>\n";
    t += "</table>\n";

    t += "<table>\n<tr><th colspan='2'><h1>Event Details</h1></th></tr>\n";
    t += Row("<tr class='alt'><td width='30%'>Operator</td><td>", record.m_Operator);
    t += Row("<tr><td>Event Created</td><td>", DateText(record.GetFirstOpen()));
    t += Row("<tr class='alt'><td>Summary Created</td><td>", DateText(QDateTime::currentDateTime()));
    // A field without a boundary has no area (not 0).
    t += Row("<tr><td>Field Area</td><td>", !(fieldArea > 0.0) ? na : AreaText(units, fieldArea, kFieldAreaDecimals));
    t += Row("<tr class='alt'><td>Field Latitude/Longitude</td><td>", LatitudeLongitude(field));
    t += Row("<tr><td>Total Time</td><td>", DurationText(units, record.GetEarlierDuration() + record.GetVisitSeconds()));
    t += Row("<tr class='alt'><td>Operator EPA License</td><td>", info.m_OpEPA);
    t += Row("<tr><td>Harvest Year</td><td>", info.m_HarvestYr);
    t += Row("<tr class='alt'><td>Farm Location</td><td>", info.m_FarmLoc);
    t += Row("<tr><td>Crop</td><td>", info.m_Crop);
    t += Row("<tr class='alt'><td>Material</td><td>", info.m_Material);
    t += Row("<tr><td>Target Pests</td><td>", info.m_Pest);
    t += Row("<tr class='alt'><td>Application Method</td><td>", info.m_AppMethod);
    t += "</table>";

    t += "<table>\n<tr><th colspan='2'><h1>Coverage Layers</h1></th></tr>\n";
    // Remembers the shading of the last layer row so the rows after the loop continue the pattern.
    // Three layers end shaded, so Coverage Time is plain and Coverage Area shaded; two layers give
    // the reverse. With no layers it stays false and Coverage Time is shaded.
    bool lastAlt = false;
    for (int i = 0; i < count; ++i) {
        const SSummaryLayer& entry = entries[i];
        lastAlt = i % 2 == 0;
        t += i == 0 ? "<tr class='alt'><td width='30%'>" : (lastAlt ? "<tr class='alt'><td>" : "<tr><td>");
        const QString material = MaterialName(entry.m_MaterialType);
        const QString index = QString::number(entry.m_Index);
        // The link has to equal the file name the layer's page is stored under, index from 0
        // included: "layer 0 - Seed.html" is shown as "Layer 1 - Seed". The name is made fit for a
        // file first and for a link second.
        t += "<a href='" + LinkText("layer " + index + " - " + SafeFileName(material) + ".html") + "'>" + "Layer " +
             QString::number(entry.m_Index + 1) + " - " + HtmlText(material) + "</a></td><td>" +
             HtmlText(entry.m_pLayer ? entry.m_pLayer->GetName() : QString()) + kRowEnd;
    }
    t += lastAlt ? "<tr>" : "<tr class='alt'>";
    t += "<td>Coverage Time</td><td>" + HtmlText(DurationText(units, coverageTime)) + kRowEnd;
    // The ground the first layer covered in the event, the figure of its
    // page (and of the event history's visits).
    if (count > 0) {
        const CCoverageLayer* first = entries[0].m_pLayer;
        const double covered = first ? LayerTotal(first, first->GetLoadedArea(), first->GetLoggedArea()) : kNull;
        t += lastAlt ? "<tr class='alt'>" : "<tr>";
        t += "<td>Coverage Area</td><td>" + HtmlText(AreaText(units, covered, kCoverageAreaDecimals)) + kRowEnd;
    }
    t += "</table>";

    // The vehicle model setting's "Not Available" (nothing set) reads "n/a"
    // as every other value the summary has none of.
    QString vehicle = info.m_Vehicle;
    // The vehicle entered for the event wins; the setting is only a stand-by for an empty one.
    if (vehicle.isEmpty() && g_pPreferences)
        vehicle = QString::fromStdString(g_pPreferences->m_steerlineControllerVehicleModel.Get());
    // Tested after both sources, so the placeholder is dropped whether it came from the event or
    // the setting; Row() then prints "n/a" for the empty text.
    if (vehicle == QLatin1String(kNoVehicleModel))
        vehicle.clear();
    // Either the service function or the implement it returns may be absent; each use below has
    // its own value for that case.
    const CImplement* implement = GetServices().implement ? GetServices().implement() : nullptr;
    QString implementName = info.m_Implement;
    if (implementName.isEmpty() && implement)
        implementName = implement->getName();
    // The sign gives the side and the page prints the absolute value: an offset of -0.5 shows as
    // the length 0.5 with "Left". At 0 no side is named.
    const double offset = implement ? implement->getAntennaLeftRightOffset() : 0.0;
    const QString side = offset > 0.0 ? QStringLiteral(" Right") : (offset < 0.0 ? QStringLiteral(" Left") : QString());
    // Widths and the offset as the forms show them.
    auto length = [&](double metres) { return implement ? units.FormatFieldLength(metres) : na; };

    t += "<table>\n<tr><th colspan='2'><h1>Equipment</h1></th></tr>\n";
    t += Row("<tr class='alt'><td width='30%'>Vehicle</td><td>", vehicle);
    t += Row("<tr><td>Implement</td><td>", implementName);
    // Built by hand because Row() escapes one single value, and this cell joins two lengths and a
    // side.
    t += "<tr class='alt'><td>Implement Width</td><td>" + HtmlText(length(implement ? implement->getWidth() : 0.0)) +
         " [Offset " + HtmlText(length(std::fabs(offset))) + side + "]</td></tr>\n";
    t += Row("<tr><td>Application Width</td><td>", length(implement ? implement->getApplicationWidth() : 0.0));
    t += Row("<tr class='alt'><td>Rows</td><td>", implement ? QString::number(implement->getRows()) : na);
    t += "</table>\n";

    const CUnitsTranslation translation(&units);
    t += "<table>\n<tr><th colspan='2'><h1>Environmental Conditions</h1></th></tr>\n";
    t += Row("<tr class='alt'><td width='30%'>Soil Conditions</td><td>", info.m_Soil);
    t += Row("<tr><td>Soil Type</td><td>", info.m_SoilType);
    // Conditions nobody entered have no value, never a reading of 0.
    auto entered = [&](double value, int kind) {
        // kNull and values that are not numbers both fail this comparison, while an entered 0
        // passes and is shown as a reading.
        return value < kNull ? translation.FormatValue(value, kind, 2) : na;
    };
    t += Row("<tr class='alt'><td>Temperature</td><td>", entered(info.m_Temper, eTemperature));
    t += Row("<tr><td>Humidity</td><td>", entered(info.m_Humidity, ePercent));
    // The wind speeds are stored as text and shown as entered, without the conversion that
    // temperature and humidity go through.
    t += Row("<tr class='alt'><td>Wind Speed</td><td>", info.m_WindSpeed);
    t += Row("<tr><td>Wind Direction</td><td>", info.m_WDirection);
    t += Row("<tr class='alt'><td>Wind Gust Speed</td><td>", info.m_WGSpeed);
    t += Row("<tr><td>Sky Conditions</td><td>", info.m_SkyCond);
    t += "</table>";

    t += "<table>\n<tr><th colspan='2'><h1>Miscellaneous</h1></th></tr>\n";
    t += Row("<tr class='alt'><td width='30%'>Custom 1</td><td>", info.m_Custom1);
    t += Row("<tr><td>Custom 2</td><td>", info.m_Custom2);
    t += Row("<tr class='alt'><td>Custom 3</td><td>", info.m_Custom3);
    t += Row("<tr><td>Custom 4</td><td>", info.m_Custom4);
    t += "</table>";
    t += QString::fromLatin1(kFooter) + "</body>\n</html>\n";
    WriteFile(path, t);
}

// Builds the whole list again from the folders on disk, so a folder that was removed drops out at
// the next call.
void CEventSummaryWriter::WriteSummaryIndex()
{
    const QString root = SummariesRoot();
    QString t = QStringLiteral("<html>\n<head>\n<style type='text/css'>") + kIndexStyle +
                "</style>\n<title>Field Summaries</title>\n</head>\n<body>\n<h1>Field Summaries</h1>\n<ul>\n";
    // Real directories only, sorted by name; symbolic links are left out, as are plain files such
    // as the index itself.
    const QStringList folders =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& folder : folders) {
        if (folder.startsWith('.'))
            continue;
        // Only the shown name loses its underscores. The folder "North_Field" reads "North Field",
        // while the link keeps the real name, or it would lead nowhere.
        QString shown = folder;
        shown.replace('_', ' ');
        t += "<li><a href='./" + LinkText(folder) + "/index.html'>" + HtmlText(shown) + "</a>\n";
    }
    t += "</ul>\n</body>\n</html>\n";
    // Stored in the root beside the event folders, which the relative "./" links depend on.
    WriteFile(root + "/index.html", t);
}
