#ifndef CORE_GUI_MAP_EVENTSUMMARYWRITER_H
#define CORE_GUI_MAP_EVENTSUMMARYWRITER_H

// The HTML report of the open event, written to the data card when a field
// closes: under "Tillnav/Summaries" one folder per event holding the event
// page, one page per coverage layer with its map and legend pictures (one
// per colour theme the layer offers, and the prescription), and a list of
// every event folder at the top.
//
// The writer is a hidden widget the root window makes once. It draws with a
// top-down view of its own on a map widget of its own, so the run screen's
// maps are never touched. Everything runs on the GUI thread, and no other
// event is handled while a report is written: each map picture is drawn
// and fetched without turning the event loop.
//
// Names, attributes and layer texts come from the card and the driver: all
// of them are written as escaped HTML text, links are URL-encoded, and a
// name used in a file name loses the characters that could leave the
// report's folder.

#include "core/GUI/GuiServices.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CCoverageLayer;
class CCoverageTheme;
class CField;
class CImplement;
class CLegendBar;
class CLegendWidget;
class CMapView2D;
class CMapWidget;
class CNorthArrowOverlay;
class CScaleBarOverlay;

class CEventSummaryWriter : public QWidget, public ISummaryWriter
{
public:
    static constexpr int kMaxLayers = 4;
    static constexpr int kMapWidth = 580;
    static constexpr int kMapHeight = 520;
    static constexpr int kLegendWidth = 400;
    static constexpr int kLegendHeight = 32;
    static constexpr int kVarietyLegendWidth = 284;
    static constexpr int kVarietyLegendHeight = 51;
    static constexpr int kNumThemes = 6;
    static constexpr int kVarietyKind = 5;
    static constexpr int kAppliedRateKind = 3;
    // How long one map picture may take.
    static constexpr int kFrameTimeoutMs = 3000;

    // What the writer reads of the layers above it (the System plugin's
    // layer pages, the current implement); installed by the system object.
    struct SServices
    {
        // Layers registered, themes on a layer's page, the theme in a slot.
        std::function<int()> layerCount;
        std::function<int(int)> themeCount;
        std::function<std::shared_ptr<CCoverageTheme>(int, int)> themeAt;
        // The coverage layer of a number (default: the coverage logging
        // thread's).
        std::function<CCoverageLayer*(int)> layer;
        std::function<const CImplement*()> implement;
    };
    static void InstallServices(const SServices& services);
    static const SServices& GetServices();

    // One coverage layer as the report sees it.
    struct SSummaryLayer
    {
        int m_Index = 0;
        CCoverageLayer* m_pLayer = nullptr;
        int m_MaterialType = 6;
    };
    // One colour theme a layer page may offer.
    struct SSummaryTheme
    {
        int m_Kind;
        const char* m_Key;
        QString m_Title;
        bool m_bPresent;
    };

    CEventSummaryWriter();
    ~CEventSummaryWriter() override;

    void Write(CField* field) override;

    // The text as HTML (markup characters and everything outside ASCII as
    // references), a link path part percent-encoded, and a name made safe
    // for one file or folder name.
    static QString HtmlText(const QString& text);
    static QString LinkText(const QString& text);
    static QString SafeFileName(const QString& name);
    // "Summaries" on the card (real path).
    static QString SummariesRoot();
    // A layer's applied amount (thousands of seeds, litres or kilograms by
    // the material type) and its rates, in the display units with the
    // unit's name after a blank.
    static QString AppliedQuantityText(int type, double value);
    static QString RateText(int type, double value);

    CMapWidget* MapWidget() const { return m_pMapWidget; }
    CMapView2D* MapView() const { return m_pMapView; }

private:
    // The map's view over the field and all of the layer's coverage.
    void FitLayer(const SSummaryLayer& entry);
    void RenderLayerImages(const SSummaryLayer& entry, SSummaryTheme* themes);
    void WriteLayerPage(const QString& path, const SSummaryLayer& entry, const SSummaryTheme* themes);
    void WriteEventPage(const QString& path, const SSummaryLayer* entries, int count);
    void WriteSummaryIndex();
    void AddABMarkers();
    void SaveMapPicture(const QString& fileName);
    void SaveLegend(QWidget* legend, int x, int y, int width, int height, const QString& fileName);
    static void SavePixmap(const QPixmap& pixmap, const QString& path);
    static void BuildThemeTable(SSummaryTheme* themes);

    QString MaterialName(int type) const;
    static QString AppliedQuantityLabel(int type);
    QString TitleText() const;

    CField* m_pField = nullptr;
    QString m_imagesFolder;
    QString m_eventFolder;
    CMapWidget* m_pMapWidget;
    CMapView2D* m_pMapView;
    std::unique_ptr<CNorthArrowOverlay> m_pNorthArrow;
    std::unique_ptr<CScaleBarOverlay> m_pScaleBar;
    CLegendBar* m_pBarLegend;
    CLegendWidget* m_pVarietyLegend;
};

#endif
