/*
 * Turns the field being closed into a folder of PNG pictures and HTML pages on the data card.
 * Write drives it all: it points the private map view at the field, creates the folders, then for
 * each layer draws the pictures before the page, and ends with the event page and the list of
 * events. A theme table travels with each layer, filled by BuildThemeTable, marked by
 * RenderLayerImages and handed on to WriteLayerPage. The field pointer and both folder paths are
 * members that Write sets and the helpers read, so the helpers work only from within Write. Layer
 * and theme counts come from the installed services.
 */
#include "core/GUI/Map/EventSummaryWriter.h"

#include "core/Field/Field.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/NorthArrowOverlay.h"
#include "core/GUI/Map/ScaleBarOverlay.h"
#include "core/GUI/Panels/LayerInfoPanel.h"
#include "core/GUI/Panels/LegendWidgets.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/SectionLayout.h"
#include "libs/fpl/swaths/FPLReferencePoints.h"
#include "platform/Paths.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace {

// Write repeats the last part of this path as a literal when it creates the folder, so the two
// must change together.
const char* const kSummariesFolder = "/mnt/cardext/Tillnav/Summaries";
const char* const kTitlePicture = "/opt/Dravolt/Velcora/bin/images/event_summary_title.jpeg";
const char* const kTitlePictureName = "event_summary_title.jpeg";
// Display options the report's map leaves out: live culling, the vehicle,
// the recent track points, the background grid.
const std::uint32_t kClearedOptions[] = {CMapView2D::eVehicleShown, CMapView2D::eLiveDrawing,
                                         CMapView2D::eTrackPoints, CMapView2D::eGrid};
const QRgb kABMarkerColour = qRgb(51, 204, 0);
const int kNorthArrowX = 340;
const int kNorthArrowY = 10;
const int kVarietyLegendX = 4;
const int kVarietyLegendY = 43;

// Being local to the function, the set is built on first use and does not depend on the start-up
// order of other source files. Its functions are empty until InstallServices runs, so callers test
// each one before calling it.
CEventSummaryWriter::SServices& Services()
{
    static CEventSummaryWriter::SServices services;
    return services;
}

} // namespace

void CEventSummaryWriter::InstallServices(const SServices& services)
{
    Services() = services;
}

const CEventSummaryWriter::SServices& CEventSummaryWriter::GetServices()
{
    return Services();
}

QString CEventSummaryWriter::SummariesRoot()
{
    return Platform::Path(kSummariesFolder);
}

// ---------------------------------------------------------------------------
// Texts that come from outside

QString CEventSummaryWriter::HtmlText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            // Control characters become blanks, except tab and newline. From 0x7f up a numeric
            // reference is written, so é, code 233, becomes "&#233;" and the page text stays plain
            // ASCII.
            if (c.unicode() < 0x20 && c != '\t' && c != '\n')
                out += ' ';
            else if (c.unicode() >= 0x7f)
                out += QStringLiteral("&#%1;").arg(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

QString CEventSummaryWriter::LinkText(const QString& text)
{
    // The encoded bytes are pure ASCII, so reading them as Latin-1 loses nothing. A slash is
    // encoded too ("a/b" gives "a%2Fb"), so a path has to be passed one part at a time.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString CEventSummaryWriter::SafeFileName(const QString& name)
{
    static const QString kIllegal = QStringLiteral("/\\<>:\"|?*");
    QString out = name;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || kIllegal.contains(c))
            c = '_';
    }
    // No hidden name and no "." or "..": a leading dot becomes '_'.
    if (out.startsWith('.'))
        out[0] = '_';
    // An empty name joined to a folder path would mean that folder itself.
    if (out.isEmpty())
        out = QStringLiteral("_");
    return out;
}

// ---------------------------------------------------------------------------

CEventSummaryWriter::CEventSummaryWriter() : QWidget(nullptr)
{
    setObjectName("CEventSummaryWriter");
    m_pMapWidget = new CMapWidget(this, "summaryMap");
    m_pMapWidget->setGeometry(0, 0, kMapWidth, kMapHeight);
    m_pMapView = new CMapView2D(this, m_pMapWidget);
    m_pMapWidget->SetRenderer(m_pMapView);
    for (std::uint32_t option : kClearedOptions)
        m_pMapView->SetOption(option, false);
    m_pMapView->SetNorthUp(true);
    m_pNorthArrow = std::make_unique<CNorthArrowOverlay>(m_pMapWidget, m_pMapView);
    m_pNorthArrow->SetPlain(true);
    m_pNorthArrow->SetPosition(kNorthArrowX, kNorthArrowY);
    m_pScaleBar = std::make_unique<CScaleBarOverlay>(m_pMapWidget, m_pMapView);
    m_pBarLegend = new CLegendBar(this, "summaryLegend");
    m_pVarietyLegend = new CLegendWidget(this, "summaryVarietyLegend");
    // The casts give both legends one pointer type, which the braced list needs.
    for (QWidget* legend : {static_cast<QWidget*>(m_pBarLegend), static_cast<QWidget*>(m_pVarietyLegend)}) {
        QPalette palette = legend->palette();
        palette.setColor(QPalette::Window, Qt::white);
        legend->setPalette(palette);
    }
}

CEventSummaryWriter::~CEventSummaryWriter()
{
    delete m_pVarietyLegend;
    delete m_pBarLegend;
    // The overlays were built on the map widget and the view, so they go before either. Left to
    // the automatic member clean-up, they would be destroyed only after this body had deleted
    // both. The renderer is then detached so that the widget never holds a deleted view.
    m_pScaleBar.reset();
    m_pNorthArrow.reset();
    m_pMapWidget->SetRenderer(nullptr);
    delete m_pMapView;
    delete m_pMapWidget;
}

void CEventSummaryWriter::BuildThemeTable(SSummaryTheme* themes)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("CEventSummaryWriter", text); };
    // Kinds 3 and 5 must stay equal to kAppliedRateKind and kVarietyKind, and the keys become part
    // of the picture file names. Every row starts as not present.
    const SSummaryTheme table[kNumThemes] = {
        {0, "overlap", tr("Overlap"), false},         {1, "height", tr("Height"), false},
        {2, "gps_quality", tr("GPS Quality"), false}, {3, "applied_rate", tr("Applied Rate"), false},
        {4, "cut_fill", tr("Cut Fill"), false},       {5, "variety", tr("Variety"), false},
    };
    for (int i = 0; i < kNumThemes; ++i)
        themes[i] = table[i];
}

void CEventSummaryWriter::Write(CField* field)
{
    if (!field)
        return;
    // The field closes after its summary: the open strips are filed first
    // and no more are recorded, so the figures are those of the files.
    if (CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance())
        thread->CloseStripsForSummary();
    m_pField = field;
    m_pMapView->SetField(field);
    m_pMapView->SetViewMode(4);
    // The view outlives a single report, so markers of the previous field would otherwise show up
    // in this one.
    m_pMapView->ClearTaggedMarkers();
    AddABMarkers();

    // Events that agree in all four names share one folder, and a later report goes into the
    // folder already there.
    const QString eventName = field->GetClientName() + "_" + field->GetFarmName() + "_" + field->GetFieldName() +
                              "_" + field->GetEventName();
    QString root = SummariesRoot();
    // mkdir creates one level only, so the folder above must already exist.
    if (!QDir(root).exists()) {
        QDir parent(root);
        parent.cdUp();
        parent.mkdir(QStringLiteral("Summaries"));
    }
    m_eventFolder = root + "/" + SafeFileName(eventName);
    QDir().mkdir(m_eventFolder);
    // No slash at the end: the picture names passed to SaveMapPicture and SaveLegend bring their
    // own leading one.
    m_imagesFolder = m_eventFolder + "/images";
    QDir().mkdir(m_imagesFolder);

    SSummaryLayer entries[kMaxLayers];
    int count = Services().layerCount ? Services().layerCount() : 0;
    // Keeps the loop inside the fixed array: 6 layers become 4, and -1 becomes 0. The cast passes
    // a plain value, because std::min takes references and would otherwise need the class constant
    // to have an address.
    count = std::max(0, std::min(count, static_cast<int>(kMaxLayers)));
    for (int i = 0; i < count; ++i) {
        CCoverageLayer* layer = nullptr;
        // An installed lookup takes precedence over the logging thread. If neither yields a layer
        // the pointer stays null, and the layer still gets an entry and a page.
        if (Services().layer)
            layer = Services().layer(i);
        else if (CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance())
            layer = thread->GetLayer(i);
        entries[i].m_Index = i;
        entries[i].m_pLayer = layer;
        CSectionLayout* layout = layer ? layer->GetSource() : nullptr;
        entries[i].m_MaterialType = layout ? layout->GetMaterialType() : CSectionLayout::kDefaultMaterialType;
        // A fresh table for each layer, so that themes marked for one do not carry over to the
        // next. The pictures come first because rendering sets the marks that the page is given.
        SSummaryTheme themes[kNumThemes];
        BuildThemeTable(themes);
        RenderLayerImages(entries[i], themes);
        WriteLayerPage(m_eventFolder + "/layer " + QString::number(i) + " - " +
                           SafeFileName(MaterialName(entries[i].m_MaterialType)) + ".html",
                       entries[i], themes);
    }
    WriteEventPage(m_eventFolder + "/index.html", entries, count);
    WriteSummaryIndex();
    // The field closes after its summary, so the pointer must not outlast this call.
    m_pField = nullptr;
}

void CEventSummaryWriter::AddABMarkers()
{
    if (FPL_PointAIsSet()) {
        const ENUPoint a = FPL_GetPointA();
        // A point can be flagged as set and still hold the null coordinate; the east value alone
        // decides whether it is drawn.
        if (a.east != kFPLNullDouble)
            m_pMapView->AddTaggedMarker(a.east, a.north, QStringLiteral("A"), kABMarkerColour);
    }
    if (FPL_PointBIsSet()) {
        const ENUPoint b = FPL_GetPointB();
        if (b.east != kFPLNullDouble)
            m_pMapView->AddTaggedMarker(b.east, b.north, QStringLiteral("B"), kABMarkerColour);
    }
}

// ---------------------------------------------------------------------------
// Pictures

void CEventSummaryWriter::SavePixmap(const QPixmap& pixmap, const QString& path)
{
    if (!pixmap.save(path, "PNG"))
        CProgramLog::Log(eLogInfo, "Error saving file: %s\n", path.toLocal8Bit().constData());
}

void CEventSummaryWriter::SaveMapPicture(const QString& fileName)
{
    m_pMapView->SetNeedsRedraw(true);
    // The redraw is requested first so that the wait is for a new frame. On a timeout nothing is
    // saved, since the widget could still hold the previous picture, which would then be filed
    // under this name.
    if (!m_pMapWidget->WaitForFrame(kFrameTimeoutMs)) {
        CProgramLog::Log(eLogWarning, "Event summary: no map picture for %s", fileName.toLocal8Bit().constData());
        return;
    }
    SavePixmap(m_pMapWidget->GetPixmap(), m_imagesFolder + fileName);
}

void CEventSummaryWriter::SaveLegend(QWidget* legend, int x, int y, int width, int height, const QString& fileName)
{
    // The position does not affect the saved picture, because the grabbed rectangle is in the
    // legend's own coordinates.
    legend->setGeometry(x, y, width, height);
    // Painted straight into a picture: the legend is never on the screen.
    SavePixmap(legend->grab(QRect(0, 0, width, height)), m_imagesFolder + fileName);
}

void CEventSummaryWriter::FitLayer(const SSummaryLayer& entry)
{
    // The field and every polygon of the layer (the headland turns reach
    // beyond the field's lines): the rectangles hold whole metres cut
    // toward zero, so one more metre each way, and the fit leaves a margin.
    CBoundingRect rect = m_pField->GetExtents();
    if (entry.m_pLayer) {
        const CBoundingRect covered = entry.m_pLayer->GetCoverageStore()->GetRect();
        // A layer without valid coverage leaves the field's extents as they are. Otherwise an edge
        // at 120.7 m, held as 120, grows to 121 and is inside the picture.
        if (covered.IsValid()) {
            CBoundingRect grown = covered;
            grown.Inflate(1);
            rect.Extend(grown);
        }
    }
    m_pMapView->FitExtent(rect);
}

void CEventSummaryWriter::RenderLayerImages(const SSummaryLayer& entry, SSummaryTheme* themes)
{
    const QString n = QString::number(entry.m_Index);
    CopyFileByShell(Platform::Path(kTitlePicture), m_imagesFolder + "/" + kTitlePictureName);
    // Fitted once per layer, so all of its maps show the same extent and can be compared.
    FitLayer(entry);

    CPrescriptionStore* store = m_pField->GetPrescriptionStore();
    if (store->HasPrescription(entry.m_Index)) {
        CLayerInfoPanel::FillPrescriptionLegend(*m_pBarLegend, store, entry.m_Index);
        SaveLegend(m_pBarLegend, 0, 0, kLegendWidth, kLegendHeight, "/legend_prescription_" + n + ".png");

        m_pMapView->SetCoverageLayer(entry.m_pLayer);
        // The view keeps its switches from one picture to the next, so both are set explicitly
        // each time; the theme loop below turns the coverage back on.
        m_pMapView->SetCoverageVisible(false);
        m_pMapView->SetPrescriptionVisible(true);
        SaveMapPicture("/overhead_prescription_" + n + ".png");
    }

    const int slotCount = Services().themeCount ? Services().themeCount(entry.m_Index) : 0;
    for (int slot = 0; slot < slotCount; ++slot) {
        std::shared_ptr<CCoverageTheme> theme = Services().themeAt ? Services().themeAt(entry.m_Index, slot) : nullptr;
        if (!theme)
            continue;
        SSummaryTheme* row = nullptr;
        // The search stops at the first matching row. A theme whose kind is not in the table gets
        // no pictures.
        for (int k = 0; k < kNumThemes && !row; ++k)
            if (themes[k].m_Kind == theme->GetKind())
                row = &themes[k];
        if (!row)
            continue;
        // Changes the caller's table, which is how Write passes the result on to the layer's page.
        row->m_bPresent = true;
        theme->Prepare(entry.m_pLayer);

        m_pMapView->SetCoverageLayer(entry.m_pLayer);
        m_pMapView->SetTheme(theme);
        m_pMapView->SetCoverageVisible(true);
        // Only the applied rate map shows the prescription together with the coverage.
        m_pMapView->SetPrescriptionVisible(row->m_Kind == kAppliedRateKind);
        // For the height theme of layer 0 this gives "/overhead_height_0.png".
        SaveMapPicture(QStringLiteral("/overhead_") + row->m_Key + "_" + n + ".png");

        // Variety has its own legend widget and size. Its count is read after filling, and at -1
        // only the legend picture is left out, as the map is already saved.
        if (row->m_Kind == kVarietyKind) {
            theme->FillLegend(*m_pVarietyLegend);
            if (theme->GetLegendCount() != -1)
                SaveLegend(m_pVarietyLegend, kVarietyLegendX, kVarietyLegendY, kVarietyLegendWidth,
                           kVarietyLegendHeight, "/legend_variety_" + n + ".png");
        } else {
            theme->FillLegend(*m_pBarLegend);
            SaveLegend(m_pBarLegend, 0, 0, kLegendWidth, kLegendHeight,
                       QStringLiteral("/legend_") + row->m_Key + "_" + n + ".png");
        }
    }
}
