// The event summary: the event folder with its pages and pictures, the
// rows the pages hold for the layers registered, the names of material
// pages, the prescription pictures and option, the top-level list, the
// picture sizes and colours, what happens to names and attributes that
// carry markup or path characters, and the pages as xmllint and a headless
// Chromium read them (each skipped when the tool is missing).
#include "core/Field/Field.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/EventSummaryWriter.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/NumberFormat.h"
#include "platform/Card.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "utilities/UnitsConverter.h"
#include "utilities/FontsAndPalettes.h"

#include "TempRoot.h"
#include "TestTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <memory>
#include <set>
#include <vector>

namespace {

// The map palette's entry nearest the covered colour.
const QRgb kMapYellow = CMapWidget::kMapPalette[14] | 0xff000000u;

SCoverageEdgePair EdgePair(double leftEast, double leftNorth, double rightEast, double rightNorth)
{
    SCoverageEdgePair pair;
    pair.m_LeftEast = leftEast;
    pair.m_LeftNorth = leftNorth;
    pair.m_RightEast = rightEast;
    pair.m_RightNorth = rightNorth;
    return pair;
}

QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The distinct colours of a picture.
std::set<QRgb> Colours(const QImage& image)
{
    std::set<QRgb> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(rgb.pixel(x, y) | 0xff000000u);
    return colours;
}

// One product layer as a test gives it: a layout of a material, the ground
// it covered, the themes on its page.
struct STestLayer
{
    CSectionLayout layout;
    CCoverageLayer layer;
    std::vector<std::shared_ptr<CCoverageTheme>> themes;
};

class EventSummaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_ltp_clear_origin();
        CEventRecord& record = field.GetEventRecord();
        record.m_Client = "Hill_Top";
        record.m_Farm = "East";
        record.m_Field = "Long";
        record.m_Event = "Spring";
        record.m_Operator = "Sam";
        CBoundingRect extent;
        extent.Extend(0, 0);
        extent.Extend(100, 80);
        field.ExtendExtents(extent);
        implement.setSectionCount(1);
        implement.setSectionWidth(0, 6.0);
        implement.setWidth(6.0);

        auto* variety = new CVariety();
        variety->SetName("Early");
        variety->SetColour(kVarietyColours[0].rgb());
        varieties.Add(variety);

        CEventSummaryWriter::SServices services;
        services.layerCount = [this] { return static_cast<int>(layers.size()); };
        services.themeCount = [this](int n) { return static_cast<int>(layers[static_cast<size_t>(n)]->themes.size()); };
        services.themeAt = [this](int n, int slot) { return layers[static_cast<size_t>(n)]->themes[static_cast<size_t>(slot)]; };
        services.layer = [this](int n) { return &layers[static_cast<size_t>(n)]->layer; };
        services.implement = [this]() -> const CImplement* { return &implement; };
        CEventSummaryWriter::InstallServices(services);
        writer = std::make_unique<CEventSummaryWriter>();
    }
    void TearDown() override
    {
        writer.reset();
        CEventSummaryWriter::InstallServices(CEventSummaryWriter::SServices());
        CDrawThread::Instance()->Stop();
    }

    // A layer of the material type covering a square (of 40 m unless
    // asked), with the overlap, GPS quality and applied rate themes (and
    // variety when asked).
    STestLayer& AddLayer(int materialType, bool variety = false, double side = 40.0)
    {
        layers.push_back(std::make_unique<STestLayer>());
        STestLayer& entry = *layers.back();
        entry.layout.SetMaterialType(materialType);
        entry.layout.SetTargetRate(120.0);
        entry.layer.SetIndex(static_cast<int>(layers.size()) - 1);
        entry.layer.SetSource(&entry.layout);
        auto polygon = std::make_unique<CCoveragePolygon>();
        polygon->AddPair(EdgePair(10, 10, 10 + side, 10), false);
        polygon->AddPair(EdgePair(10, 10 + side, 10 + side, 10 + side), false);
        if (entry.layer.GetCoverageStore()->Add(polygon.get()))
            polygon.release();
        entry.themes.push_back(std::make_shared<COverlapTheme>());
        entry.themes.push_back(std::make_shared<CGPSQualityTheme>());
        entry.themes.push_back(std::make_shared<CAppliedRateTheme>());
        if (variety)
            entry.themes.push_back(std::make_shared<CVarietyTheme>(&varieties));
        return entry;
    }

    // The layer's one section (width metres) driven length metres north
    // with the section on, its strips closed: width x length logged.
    static void Cover(STestLayer& entry, CImplement& implement, CCoverageHistory& history, double width, double length)
    {
        entry.layout.SetSectionCount(1);
        entry.layout.SetSectionWidth(0, width);
        entry.layout.SetSectionOnMask(1);
        entry.layer.SetImplement(&implement);
        entry.layer.SetCoverageHistory(&history);
        const int steps = static_cast<int>(std::lround(length / 0.5));
        for (int i = 0; i <= steps; ++i) {
            SGPSData fix;
            fix.m_Position.SetENU(-30.0, i * 0.5, 0.0);
            fix.m_Heading = 0.0;
            entry.layer.OnFix(fix);
        }
        entry.layer.CloseStrips();
    }

    void SetMaterialAttribute(const QString& material)
    {
        SEventInfo info;
        field.GetEventAttributes(info);
        info.m_Material = material;
        field.SetEventAttributes(info);
    }

    static QString Summaries() { return CEventSummaryWriter::SummariesRoot(); }
    QString EventFolder() const { return Summaries() + "/Hill_Top_East_Long_Spring"; }
    QString Image(const QString& name) const { return EventFolder() + "/images/" + name; }
    QString EventPage() const { return ReadText(EventFolder() + "/index.html"); }

    void Write()
    {
        QDir().mkpath(Summaries());
        writer->Write(&field);
    }


    LoggedTempRoot root;
    CField field;
    CImplement implement;
    CVarietyList varieties;
    std::vector<std::unique_ptr<STestLayer>> layers;
    std::unique_ptr<CEventSummaryWriter> writer;
};

} // namespace

TEST_F(EventSummaryTest, NoLayersGiveOnlyTheCoverageTimeRowAndNoPicture)
{
    // The card's summaries folder does not exist yet: it is made.
    QDir().mkpath(Platform::Path(QStringLiteral("/mnt/cardext/Tillnav")));
    writer->Write(&field);
    const QString page = EventPage();
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.contains("<tr><th colspan='2'><h1>Coverage Layers</h1></th></tr>\n<tr class='alt'><td>Coverage Time</td><td>"));
    EXPECT_FALSE(page.contains("<a href='layer"));
    EXPECT_TRUE(QDir(EventFolder() + "/images").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(EventFolder()).entryList({"layer*"}).isEmpty());
    EXPECT_TRUE(ReadText(Summaries() + "/index.html").contains("<li><a href='./Hill_Top_East_Long_Spring/index.html'>Hill Top East Long Spring</a>"));
}

TEST_F(EventSummaryTest, CoverageLayerRowsAlternateAndTheTimeRowFollows)
{
    struct SCase
    {
        int layers;
        const char* timeRow;
    };
    const SCase cases[] = {
        {1, "</td></tr>\n<tr><td>Coverage Time</td>"},
        {2, "</td></tr>\n<tr class='alt'><td>Coverage Time</td>"},
        {3, "</td></tr>\n<tr><td>Coverage Time</td>"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.layers);
        layers.clear();
        for (int i = 0; i < c.layers; ++i)
            AddLayer(i);
        Write();
        const QString page = EventPage();
        EXPECT_TRUE(page.contains(c.timeRow));
        EXPECT_TRUE(page.contains("<tr class='alt'><td width='30%'><a href='layer%200%20-%20Seed.html'>Layer 1 - Seed</a>"));
        EXPECT_EQ(page.contains("<tr><td><a href='layer%201%20-%20Liquid.html'>Layer 2 - Liquid</a>"), c.layers > 1);
        EXPECT_EQ(page.contains("<tr class='alt'><td><a href='layer%202%20-%20Granular%20seed.html'>"), c.layers > 2);
        EXPECT_EQ(QDir(EventFolder()).entryList({"layer *.html"}).size(), c.layers);
    }
}

TEST_F(EventSummaryTest, ALayerWithoutMaterialIsNamedFromTheMaterialAttribute)
{
    struct SCase
    {
        const char* attribute;
        const char* page;
    };
    const SCase cases[] = {{"Wheat mix", "layer 0 - Wheat mix.html"}, {"", "layer 0 - UNKNOWN.html"}};
    AddLayer(6);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.attribute);
        SetMaterialAttribute(c.attribute);
        Write();
        const QString page = ReadText(EventFolder() + "/" + c.page);
        ASSERT_FALSE(page.isEmpty());
        EXPECT_TRUE(page.contains("<tr><td>Applied Material</td><td>n/a</td></tr>"));
        // A layer without material has no rate, even where its layout has
        // one set.
        EXPECT_TRUE(page.contains("<tr class='alt'><td>Default Rate</td><td>n/a</td></tr>"));
        EXPECT_TRUE(page.contains("<tr><td>Average Rate</td><td>n/a</td></tr>"));
    }
}

TEST_F(EventSummaryTest, APrescriptionAddsItsPicturesAndTheLastOption)
{
    AddLayer(1);
    AddLayer(1);
    field.GetPrescriptionStore()->SetHasPrescription(1, true);
    Write();
    EXPECT_FALSE(QFileInfo::exists(Image("overhead_prescription_0.png")));
    EXPECT_FALSE(QFileInfo::exists(Image("legend_prescription_0.png")));
    EXPECT_FALSE(ReadText(EventFolder() + "/layer 0 - Liquid.html").contains("prescription"));
    EXPECT_EQ(QImage(Image("overhead_prescription_1.png")).size(), QSize(580, 520));
    const QImage legend(Image("legend_prescription_1.png"));
    EXPECT_EQ(legend.size(), QSize(400, 32));
    // The prescription palette, cyan through blue to magenta.
    for (QRgb colour : {qRgb(51, 255, 255), qRgb(51, 0, 255), qRgb(255, 0, 255)})
        EXPECT_EQ(Colours(legend).count(colour), 1u) << std::hex << colour;
    EXPECT_TRUE(ReadText(EventFolder() + "/layer 1 - Liquid.html")
                    .contains("<option value='applied_rate'>Applied Rate\n<option value='prescription'>Prescription\n"
                              "</select>"));
}

TEST_F(EventSummaryTest, PicturesHaveTheirSizesAndTheThemesColours)
{
    AddLayer(0, true);
    Write();
    struct SCase
    {
        const char* name;
        QSize size;
        QRgb colour; // a colour the picture must show
    };
    const SCase cases[] = {
        {"overhead_overlap_0.png", {580, 520}, kMapYellow},
        {"overhead_gps_quality_0.png", {580, 520}, qRgb(153, 204, 0)},
        {"overhead_applied_rate_0.png", {580, 520}, qRgb(153, 204, 0)},
        {"overhead_variety_0.png", {580, 520}, qRgb(153, 204, 0)},
        {"legend_overlap_0.png", {400, 32}, COverlapTheme::kOverlapColour},
        {"legend_gps_quality_0.png", {400, 32}, CGPSQualityTheme::kQualityColours[0]},
        {"legend_applied_rate_0.png", {400, 32}, qRgb(255, 255, 255)},
        {"legend_variety_0.png", {284, 51}, kVarietyColours[0].rgb()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image(Image(c.name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(Colours(image).count(c.colour | 0xff000000u), 1u);
    }
    // The maps are drawn in the map palette: the overlap map shows the
    // covered square in its yellow, the GPS quality map does not.
    EXPECT_EQ(Colours(QImage(Image("overhead_gps_quality_0.png"))).count(kMapYellow), 0u);
    EXPECT_EQ(QFile(Image("event_summary_title.jpeg")).exists(),
              QFile(Platform::Path("/opt/Dravolt/Velcora/bin/images/event_summary_title.jpeg")).exists());
}

// The map of a layer holds all of its coverage with a margin, also where the
// headland turns reach beyond the field's lines (here 30 m south of the
// field and 30 m north of it, 20 m each side): no covered pixel lies at the
// picture's edge, and the coverage spans most of its height.
TEST_F(EventSummaryTest, TheMapHoldsEveryPolygonOfTheLayer)
{
    STestLayer& entry = AddLayer(0);
    const double strips[][4] = {{-20, -30, 120, -10}, {-20, 90, 120, 110}};
    for (const auto& s : strips) {
        auto polygon = std::make_unique<CCoveragePolygon>();
        polygon->AddPair(EdgePair(s[0], s[1], s[2], s[1]), false);
        polygon->AddPair(EdgePair(s[0], s[3], s[2], s[3]), false);
        ASSERT_TRUE(entry.layer.GetCoverageStore()->Add(polygon.get()));
        polygon.release();
    }
    Write();
    const QImage map = QImage(Image("overhead_overlap_0.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(map.isNull());
    int top = map.height(), bottom = -1, left = map.width(), right = -1;
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < map.width(); ++x) {
            if ((map.pixel(x, y) | 0xff000000u) != kMapYellow)
                continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    ASSERT_GE(bottom, 0) << "no coverage on the map";
    const int margin = 5;
    EXPECT_GE(top, margin);
    EXPECT_GE(left, margin);
    EXPECT_LT(bottom, map.height() - margin);
    EXPECT_LT(right, map.width() - margin);
    // 140 m of coverage north to south, fitted to nine tenths of the height.
    EXPECT_GT(bottom - top, map.height() * 8 / 10);
}

// A small map (155 m^2 of coverage in a field framed at about 10 pixels a
// metre) shows a scale bar that fits: its line ends at its end mark, inside
// the picture.
TEST_F(EventSummaryTest, TheScaleBarOfASmallMapEndsAtItsMarkInsideThePicture)
{
    field.ClearExtents();
    CBoundingRect extent;
    extent.Extend(0, 0);
    extent.Extend(47, 47);
    field.ExtendExtents(extent);
    AddLayer(0, false, std::sqrt(155.0));
    Write();
    const QImage map = QImage(Image("overhead_overlap_0.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(map.isNull());
    auto dark = [&map](int x, int y) {
        const QRgb c = map.pixel(x, y);
        return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
    };
    const int y = map.height() - 16;
    const int x0 = 8;
    ASSERT_TRUE(dark(x0, y - 7) && dark(x0, y + 7)) << "the start mark";
    int end = x0;
    while (end + 1 < map.width() && dark(end + 1, y))
        ++end;
    EXPECT_GE(end - x0, 32);
    EXPECT_LE(end, map.width() - x0) << "the bar runs to the picture's edge";
    EXPECT_TRUE(dark(end, y - 5) || dark(end, y + 5)) << "no end mark at x " << end;
}

// The cell of a row of a layer page, by the row's caption.
static QString RowCell(const QString& page, const QString& caption)
{
    const QRegularExpression row(QRegularExpression::escape(caption) + "</td><td>([^<]*)</td></tr>");
    const QRegularExpressionMatch match = row.match(page);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("(no row)");
}

// A layer that recorded its coverage (LOGGING switched on at 13:53:00, the
// first strip closed at 13:53:06, the last at 13:53:09), its field closed
// and opened again without new coverage: the page written again gives the
// start and end of the first, the start being the LOGGING switch the
// event's coverage history kept. A history without it (as written before
// starts were kept) gives the first strip's close, as before.
TEST_F(EventSummaryTest, APageWrittenAgainAfterAReopenGivesTheSameStartAndEnd)
{
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    // The coverage file is written to the data card only.
    Platform::Shell::ResetHostState();
    Platform::Card::ResetHostState();
    ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
    const QString event =
        QString::fromStdString(Platform::Card::MountPoint() + "/Tillnav/Data/Hill_Top/East/Long/Spring");
    ASSERT_TRUE(QDir().mkpath(event));
    const QString historyPath = event + "/CoverageHistory.xml";
    CCoverageLayer::SEventAccess access;
    access.eventFolder = [event] { return event; };
    CCoverageLayer::SetEventAccess(access);
    CCoverageLayer::NoteStateRequest(2);
    static std::atomic<int> seconds;
    seconds = 0;
    const QDateTime on(QDate(2026, 5, 4), QTime(13, 53, 0));
    SetCoverageWallClock([on] { return on.addSecs(seconds.load()); });
    implement.setApplicationWidth(6.0);
    layers.push_back(std::make_unique<STestLayer>());
    STestLayer& entry = *layers.back();
    entry.layout.SetSectionCount(1);
    entry.layout.SetSectionWidth(0, 6.0);
    entry.layout.SetSectionOnMask(1);
    entry.layout.SetTargetRate(120.0);
    entry.themes.push_back(std::make_shared<COverlapTheme>());
    CCoverageHistory history;
    auto open = [&] {
        entry.layer.Reset();
        entry.layer.SetIndex(0);
        entry.layer.SetSource(&entry.layout);
        entry.layer.SetImplement(&implement);
        history.Reset();
        history.SetFileName(historyPath);
        ASSERT_TRUE(history.Load());
        entry.layer.SetCoverageHistory(&history);
        entry.layer.LoadAllExistingCoverage();
    };
    auto page = [&] {
        Write();
        const QStringList pages = QDir(EventFolder()).entryList({"layer *.html"});
        return pages.size() == 1 ? ReadText(EventFolder() + "/" + pages.front()) : QString();
    };
    open();
    entry.layer.NoteLoggingOn(on);
    seconds = 6;
    for (int i = 0; i <= 50; ++i) { // 25 m north: the first strip closes at 20.5 m
        SGPSData fix;
        fix.m_Position.SetENU(0.0, i * 0.5, 0.0);
        fix.m_Heading = 0.0;
        fix.m_GPSQuality = 4;
        entry.layer.OnFix(fix);
    }
    seconds = 9;
    entry.layer.CloseStrips();
    ASSERT_EQ(entry.layer.GetCoverageStore()->GetCount(), 2);
    const QString first = page();
    EXPECT_EQ(RowCell(first, "Coverage Start Date/Time").toStdString(), "2026-May-04 13:53:00");
    EXPECT_EQ(RowCell(first, "Coverage End Date/Time").toStdString(), "2026-May-04 13:53:09");
    // The layout names no material: no rate, on the first page and on the
    // one written again.
    EXPECT_EQ(RowCell(first, "Default Rate").toStdString(), "n/a");
    EXPECT_EQ(RowCell(first, "Average Rate").toStdString(), "n/a");
    ASSERT_TRUE(history.Save());

    struct SCase
    {
        const char* name;
        bool oldHistory;
        const char* start;
    };
    const SCase cases[] = {
        {"the history keeps the start", false, "2026-May-04 13:53:00"},
        {"a history from before starts were kept", true, "2026-May-04 13:53:06"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.oldHistory) {
            std::string text = TempRoot::ReadFile(historyPath.toStdString());
            const size_t at = text.find(" start_time=");
            ASSERT_NE(at, std::string::npos) << text;
            text.erase(at, text.find('>', at) - at);
            TempRoot::WriteFile(historyPath.toStdString(), text);
        }
        seconds = 3600;
        open();
        ASSERT_EQ(entry.layer.GetLoadState(), 2);
        ASSERT_EQ(entry.layer.GetCoverageStore()->GetCount(), 2);
        const QString again = page();
        EXPECT_EQ(RowCell(again, "Coverage Start Date/Time").toStdString(), c.start);
        EXPECT_EQ(RowCell(again, "Coverage End Date/Time").toStdString(), "2026-May-04 13:53:09");
        EXPECT_EQ(RowCell(again, "Default Rate").toStdString(), "n/a");
        EXPECT_EQ(RowCell(again, "Average Rate").toStdString(), "n/a");
    }
    entry.layer.Reset();
    SetCoverageWallClock(nullptr);
    CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
    Platform::Card::ResetHostState();
    Platform::Shell::ResetHostState();
    FPL_ltp_clear_origin();
}

// The title picture the project draws (scripts/make-summary-title), installed
// as the display's: both pages show it; the event page states the first
// layer's covered area, the figure of its own page, and a field without a
// boundary has no area rather than 0.
TEST_F(EventSummaryTest, TheTitlePictureAndTheEventPagesAreas)
{
    const QString installed = Platform::Path(QStringLiteral("/opt/Dravolt/Velcora/bin/images/event_summary_title.jpeg"));
    QDir().mkpath(QFileInfo(installed).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELVAN_SOURCE_DIR "/data/images/event_summary_title.jpeg"), installed));
    // The first layer records 6 m by 40 m in this visit.
    FPL_ltp_set_origin({-33.86, 151.20, 40.0});
    STestLayer& first = AddLayer(0);
    AddLayer(1);
    CCoverageHistory history;
    Cover(first, implement, history, 6.0, 40.0);
    ASSERT_NEAR(first.layer.GetLoggedArea(), 240.0, 1e-6);
    Write();
    FPL_ltp_clear_origin();
    const QImage title(Image("event_summary_title.jpeg"));
    ASSERT_FALSE(title.isNull()) << "a JPEG the summary's readers decode";
    EXPECT_EQ(title.size(), QSize(400, 96));
    // The colour of its name (the rule of the project's pictures), within
    // the rounding of the JPEG's colour space.
    const QRgb pixel = title.pixel(200, 48);
    EXPECT_NEAR(qRed(pixel), 5, 2);
    EXPECT_NEAR(qGreen(pixel), 73, 2);
    EXPECT_NEAR(qBlue(pixel), 3, 2);

    const QString page = EventPage();
    EXPECT_TRUE(page.contains("<tr><td>Field Area</td><td>n/a</td></tr>")) << page.toStdString();
    // 240 m^2 in the display's unit.
    CUnitsConverter fallback;
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    if (!units) {
        PreferenceAccess::ApplyUnitsPreference(fallback);
        units = &fallback;
    }
    // One decimal, as the run screen's coverage items.
    const QString area =
        QString::number(units->AreaToDisplay(240.0), 'f', 1) + (units->GetAreaUnits() == eAcres ? " ac" : " ha");
    EXPECT_TRUE(page.contains("<tr class='alt'><td>Coverage Time</td><td>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<tr><td>Coverage Area</td><td>" + CEventSummaryWriter::HtmlText(area) + "</td></tr>\n</table>"))
        << page.toStdString();
    const QString layerPage = ReadText(EventFolder() + "/layer 0 - Seed.html");
    EXPECT_TRUE(layerPage.contains("<tr class='alt'><td>Coverage Area</td><td>" + area + "</td></tr>"))
        << layerPage.toStdString();
}

// Every value the summary has none of reads "n/a": a layer that never
// recorded a start or an end, a field without an origin or a boundary, the
// attributes nobody entered.
TEST_F(EventSummaryTest, ValuesTheSummaryHasNoneOfReadNotAvailable)
{
    AddLayer(0);
    Write();
    const QString layerPage = ReadText(EventFolder() + "/layer 0 - Seed.html");
    const QString eventPage = EventPage();
    const struct {
        const QString& page;
        const char* caption;
    } cases[] = {
        {layerPage, "Coverage Start Date/Time"},
        {layerPage, "Coverage End Date/Time"},
        {eventPage, "Field Area"},
        {eventPage, "Field Latitude/Longitude"},
        {eventPage, "Operator EPA License"},
        {eventPage, "Crop"},
        {eventPage, "Target Pests"},
        {eventPage, "Soil Type"},
        {eventPage, "Wind Direction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(RowCell(c.page, c.caption).toStdString(), "n/a");
    }
    // What was entered stands as it was entered.
    EXPECT_EQ(RowCell(eventPage, "Operator").toStdString(), "Sam");
}

// The coverage time of the event page to the nearest minute, and in
// seconds under a minute: a minute's work is never "0hr 0m".
TEST_F(EventSummaryTest, TheCoverageTimeIsRoundedToTheMinuteOrGivenInSecondsUnderOne)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {58.9, "59 sec"}, {0.0, "0 sec"}, {59.4, "59 sec"}, {59.6, " 0hr  1m"},
        {89.0, " 0hr  1m"}, {90.0, " 0hr  2m"}, {3599.0, " 1hr  0m"}, {5430.0, " 1hr 31m"},
    };
    CEventRecord& record = field.GetEventRecord();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        SEventHistoryRow row;
        record.GetRow(row);
        row.m_CoverTime = c.seconds;
        record.SetFromRow(row);
        ASSERT_DOUBLE_EQ(record.GetEarlierCoverTime(), c.seconds);
        Write();
        EXPECT_EQ(RowCell(EventPage(), "<td>Coverage Time").toStdString(), c.text);
    }
}

// A layer's amount and rates in the display units, each number a blank
// before its unit.
TEST_F(EventSummaryTest, AmountsAndRatesStandABlankBeforeTheirUnits)
{
    struct SCase
    {
        int units;
        int type;
        double amount;
        const char* amountText;
        double rate;
        const char* rateText;
    };
    const SCase cases[] = {
        {0, 0, 34.56, "34.56 kS", 80.0, "80.00 kS/ha"},
        {0, 1, 1200.0, "1200 L", 100.0, "100.0 L/ha"},
        {0, 2, 850.0, "850.0 kg", 150.0, "150.0 kg/ha"},
        {1, 1, 378.5411784, "100.0 gal", 100.0, "10.69 gal/a"},
        {1, 3, 45.359237, "100.0 lbs", 100.0, "89.22 lbs/a"},
        {1, 0, 34.56, "34.56 kS", 80.0, "32.37 kS/a"},
    };
    std::unique_ptr<CPreferences> preferences;
    if (!g_pPreferences)
        preferences = std::make_unique<CPreferences>();
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " " + c.amountText);
        g_pPreferences->m_globalSettingsUnits.Set(c.units);
        SetNumberFormatUnits(c.units);
        EXPECT_EQ(CEventSummaryWriter::AppliedQuantityText(c.type, c.amount).toStdString(), c.amountText);
        EXPECT_EQ(CEventSummaryWriter::RateText(c.type, c.rate).toStdString(), c.rateText);
    }
    SetNumberFormatUnits(0);
}

TEST_F(EventSummaryTest, TheIndexListsEventFoldersButNotHiddenOnes)
{
    QDir().mkpath(Summaries() + "/.trash");
    QDir().mkpath(Summaries() + "/A_B_C_D");
    Write();
    const QString index = ReadText(Summaries() + "/index.html");
    EXPECT_TRUE(index.contains("<li><a href='./A_B_C_D/index.html'>A B C D</a>\n<li><a href='./Hill_Top_East_Long_Spring/index.html'>"));
    EXPECT_FALSE(index.contains("trash"));
}

TEST_F(EventSummaryTest, TheAntennaOffsetNamesItsSide)
{
    struct SCase
    {
        double offset;
        const char* text;
    };
    const SCase cases[] = {{-0.5, "[Offset 0.50 m Left]"}, {0.0, "[Offset 0.00 m]"}, {0.25, "[Offset 0.25 m Right]"}};
    CUnitsConverter metric(0);
    PreferenceAccess::SetUnitsConverter(&metric);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.offset);
        implement.setAntennaLeftRightOffset(c.offset);
        Write();
        EXPECT_TRUE(EventPage().contains(c.text));
    }
    PreferenceAccess::SetUnitsConverter(nullptr);
}

// The event page in either units, as the display shows the same values: the
// covered area with one decimal as the run screen's coverage items (the
// acre named "ac", "a" being the are), the widths and the offset as the
// forms give them, and a vehicle model nobody set read "n/a".
TEST_F(EventSummaryTest, AreasAndWidthsReadAsTheDisplayShowsThem)
{
    struct SCase
    {
        int units;
        const char* area;  // 60 m by 1000 m
        const char* width; // 21 m
        const char* offset; // 0.5 m to the left
    };
    const SCase cases[] = {
        {0, "6.0 ha", "21.00 m", "21.00 m [Offset 0.50 m Left]"},
        {1, "14.8 ac", "68' 10.8\"", "68' 10.8\" [Offset 1' 7.7\" Left]"},
    };
    std::unique_ptr<CPreferences> preferences;
    if (!g_pPreferences)
        preferences = std::make_unique<CPreferences>();
    g_pPreferences->m_steerlineControllerVehicleModel.Set(kNoVehicleModel);
    FPL_ltp_set_origin({-33.86, 151.20, 40.0});
    STestLayer& first = AddLayer(0);
    CCoverageHistory history;
    Cover(first, implement, history, 60.0, 1000.0);
    ASSERT_NEAR(first.layer.GetLoggedArea(), 60000.0, 1e-3);
    implement.setWidth(21.0);
    implement.setApplicationWidth(21.0);
    implement.setAntennaLeftRightOffset(-0.5);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.units);
        CUnitsConverter units(c.units);
        PreferenceAccess::SetUnitsConverter(&units);
        Write();
        const QString page = EventPage();
        EXPECT_EQ(RowCell(page, "<td>Coverage Area").toStdString(), c.area);
        EXPECT_EQ(RowCell(page, "Application Width").toStdString(), CEventSummaryWriter::HtmlText(c.width).toStdString());
        EXPECT_EQ(RowCell(page, "Implement Width").toStdString(), CEventSummaryWriter::HtmlText(c.offset).toStdString());
        EXPECT_EQ(RowCell(page, "Vehicle").toStdString(), "n/a");
        const QString layerPage = ReadText(EventFolder() + "/layer 0 - Seed.html");
        EXPECT_EQ(RowCell(layerPage, "Coverage Area").toStdString(), c.area);
    }
    PreferenceAccess::SetUnitsConverter(nullptr);
    FPL_ltp_clear_origin();
}

// Temperature and humidity are shown as the driver entered them; a reading
// nobody entered has no value ("n/a"), never 32 degrees Fahrenheit or 0 %.
TEST_F(EventSummaryTest, ConditionsNobodyEnteredHaveNoValue)
{
    struct SCase {
        double temperature; // 1e308: not entered
        double humidity;
        const char* temperatureText;
        const char* humidityText;
    };
    const SCase cases[] = {
        {1e308, 1e308, "n/a", "n/a"},
        {0.0, 0.0, "32.00", "0.00"},
        {20.0, 1e308, "68.00", "n/a"},
    };
    CUnitsConverter imperial(1);
    PreferenceAccess::SetUnitsConverter(&imperial);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.temperatureText);
        SEventInfo info;
        field.GetEventAttributes(info);
        info.m_Temper = c.temperature;
        info.m_Humidity = c.humidity;
        field.SetEventAttributes(info);
        Write();
        const QString page = EventPage();
        const QString temperature = "<tr class='alt'><td>Temperature</td><td>" + QString::fromLatin1(c.temperatureText);
        const QString humidity = "<tr><td>Humidity</td><td>" + QString::fromLatin1(c.humidityText);
        EXPECT_TRUE(page.contains(temperature)) << page.toStdString();
        EXPECT_TRUE(page.contains(humidity)) << page.toStdString();
    }
    PreferenceAccess::SetUnitsConverter(nullptr);
}

// A card can carry any text in its names and event records: it is shown
// as text, never as markup, and no file is written outside the folder.
TEST_F(EventSummaryTest, MarkupAndPathCharactersStayText)
{
    field.GetEventRecord().m_Operator = "<script>alert(1)</script>";
    SetMaterialAttribute("../../x'/y\"<b>");
    STestLayer& layer = AddLayer(5);
    layer.layer.SetName("<img src=x onerror=alert(2)>");
    Write();
    const QStringList pages = QDir(EventFolder()).entryList({"layer*.html"});
    ASSERT_EQ(pages.size(), 1);
    const QString pageName = pages.front();
    EXPECT_FALSE(pageName.contains('/'));
    EXPECT_FALSE(QFileInfo::exists(Summaries() + "/x'"));
    const QString event = EventPage();
    EXPECT_FALSE(event.contains("<script>alert"));
    EXPECT_TRUE(event.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_FALSE(event.contains("<img src=x"));
    EXPECT_FALSE(event.contains("<b>"));
    // The link reaches the page that was written.
    const QRegularExpression link("<a href='([^']*)'>Layer 1");
    const QRegularExpressionMatch match = link.match(event);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(QUrl::fromPercentEncoding(match.captured(1).toLatin1()), pageName);
    const QString page = ReadText(EventFolder() + "/" + pageName);
    EXPECT_FALSE(page.contains("<img src=x"));
    EXPECT_TRUE(page.contains("&lt;img src=x onerror=alert(2)&gt;"));
}

TEST_F(EventSummaryTest, XmllintFindsOnlyTheKnownQuirks)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    AddLayer(0);
    AddLayer(1);
    field.GetPrescriptionStore()->SetHasPrescription(0, true);
    Write();
    struct SCase
    {
        QString file;
        QStringList expected; // every warning line, in order
    };
    const QString kImgEnd = "Unexpected end tag : img";
    const SCase cases[] = {
        // The title picture's "</img>", and the fourth header row's "</tr></tr>".
        {EventFolder() + "/index.html", {kImgEnd, "Unexpected end tag : tr"}},
        // "</img>" after the title, the map and the legend.
        {EventFolder() + "/layer 0 - Seed.html", {kImgEnd, kImgEnd, kImgEnd}},
        {Summaries() + "/index.html", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QProcess lint;
        lint.start("xmllint", {"--html", "--noout", c.file});
        ASSERT_TRUE(lint.waitForFinished(ScaledTimeoutMs(20000)));
        QStringList found;
        for (const QString& line : QString::fromUtf8(lint.readAllStandardError()).split('\n'))
            if (line.contains("error"))
                found << line.section(": ", 2).trimmed();
        EXPECT_EQ(found.join("\n").toStdString(), c.expected.join("\n").toStdString());
    }
}

namespace {

// The DOM a headless Chromium builds from a page (file access between local
// pages allowed, so a harness page can look into a report page); empty when
// it could not run.
QString BrowserDom(const QString& page, const QString& fragment = QString())
{
    QProcess browser;
    browser.start("chromium", {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                               "--virtual-time-budget=10000", "--dump-dom",
                               QUrl::fromLocalFile(page).toString() + (fragment.isEmpty() ? QString() : "#" + fragment)});
    if (!browser.waitForFinished(ScaledTimeoutMs(60000)))
        return QString();
    return QString::fromUtf8(browser.readAllStandardOutput());
}

// Loads a report page in a frame and writes into its own DOM: the page's
// title, its theme options, every picture with its loaded size (or
// "broken"), then the same after the last option is chosen in the select.
const char* const kHarness = R"(<html><body><pre id='result'></pre>
<iframe id='frame' width='900' height='900'></iframe>
<script>
function pictures(d) {
  return Array.from(d.images).map(function(i) {
    return i.getAttribute('src') + '=' + (i.complete && i.naturalWidth > 0 ? i.naturalWidth + 'x' + i.naturalHeight : 'broken');
  }).join(' ');
}
var frame = document.getElementById('frame');
var out = [];
frame.onload = function() {
  var d = frame.contentDocument;
  var select = d.getElementById('themeSelect');
  out.push('title: ' + d.title);
  out.push('options: ' + Array.from(select.options).map(function(o) { return o.value; }).join(','));
  out.push('before: ' + pictures(d));
  var pending = 2;
  function loaded() {
    if (--pending == 0) {
      out.push('after: ' + pictures(d));
      document.getElementById('result').textContent = out.join('\n');
    }
  }
  ['map', 'legend'].forEach(function(id) {
    var img = d.getElementById(id);
    img.onload = loaded;
    img.onerror = loaded;
  });
  select.selectedIndex = select.options.length - 1;
  select.dispatchEvent(new Event('change'));
};
frame.src = location.hash.substring(1);
</script></body></html>)";

} // namespace

TEST_F(EventSummaryTest, TheLayerPageWorksInABrowser)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    AddLayer(1);
    AddLayer(1);
    field.GetPrescriptionStore()->SetHasPrescription(1, true);
    field.GetEventRecord().m_Operator = "<b>Sam</b>";
    // The title picture the program installs beside it.
    const QString title = Platform::Path(QStringLiteral("/opt/Dravolt/Velcora/bin/images/event_summary_title.jpeg"));
    QDir().mkpath(QFileInfo(title).path());
    QImage titlePicture(120, 40, QImage::Format_RGB32);
    titlePicture.fill(Qt::darkBlue);
    ASSERT_TRUE(titlePicture.save(title, "JPEG"));
    Write();

    // The event page: the operator's markup is text, the layer rows link
    // to pages that exist.
    const QString event = BrowserDom(EventFolder() + "/index.html");
    ASSERT_FALSE(event.isEmpty()) << "chromium gave no DOM";
    EXPECT_TRUE(event.contains("<td>&lt;b&gt;Sam&lt;/b&gt;</td>"));
    EXPECT_TRUE(event.contains("<a href=\"layer%201%20-%20Liquid.html\">Layer 2 - Liquid</a>"));
    EXPECT_EQ(event.count("<tr"), 1 + 13 + 1 + 2 + 2 + 1 + 5 + 1 + 8 + 1 + 4 + 4) << "header, event, layers, equipment, "
                                                                                   "conditions and custom rows";

    const QString harness = EventFolder() + "/harness.html";
    TempRoot::WriteFile(harness.toStdString(), kHarness);
    const QString page = EventFolder() + "/layer 1 - Liquid.html";
    const QString result = BrowserDom(harness, QUrl::fromLocalFile(page).toString());
    EXPECT_TRUE(result.contains("title: Hill_Top - East - Long - Spring Summary")) << result.toStdString();
    EXPECT_TRUE(result.contains("options: overlap,gps_quality,applied_rate,prescription"));
    EXPECT_TRUE(result.contains("before: images/event_summary_title.jpeg=120x40 images/overhead_overlap_1.png=580x520 "
                                "images/legend_overlap_1.png=400x32\n"));
    EXPECT_TRUE(result.contains("after: images/event_summary_title.jpeg=120x40 images/overhead_prescription_1.png=580x520 "
                                "images/legend_prescription_1.png=400x32</pre>"));
}
