#ifndef CORE_GUI_PANELS_LAYERINFOPANEL_H
#define CORE_GUI_PANELS_LAYERINFOPANEL_H

// The legend page of one coverage layer: the driver picks how the covered
// ground is coloured on both maps (a coverage theme, or the loaded
// prescription) and sees the legend of that colouring, refreshed every 5
// seconds while the page is visible. The variety theme adds an
// "Attributes" button that opens the variety setup.
//
// The owner gives the panel the two map views, then the layer, then
// ClearThemes() and its themes, and calls onThemeSelect for the entry it
// wants shown. The panel shares its themes with the maps: a theme cleared
// from the panel lives on while a picture still draws with it.

#include "core/GUI/WindowSubscription.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CCoverageLayer;
class CLegendBase;
class CPrescriptionStore;
class CCoverageTheme;
class CLegendBar;
class CLegendWidget;
class CMapView2D;
class CMapView3D;
class CVarietyList;
class QComboBox;
class QLabel;
class QPushButton;

class CLayerInfoPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxThemes = 10;
    static constexpr int kRefreshMs = 5000;

    // What the panel needs of the rest of the system, installed by the
    // system object; each may be empty.
    struct SServices
    {
        // The varieties the variety theme colours by.
        std::function<CVarietyList*()> varieties;
        // Opens the variety setup for the layer modally; returns when it
        // closes (the field then takes over the varieties' colours).
        std::function<void(CCoverageLayer*)> editVarieties;
        // The open event's materials take the store's colours again (before
        // the variety legend is refreshed).
        std::function<void()> refreshMaterialColours;
    };
    static void InstallServices(const SServices& services);
    // A new theme of a kind 0 to 5; null for another kind.
    static std::shared_ptr<CCoverageTheme> MakeTheme(int kind);
    // The prescription palette with the channel's smallest and largest rate
    // as first and last label (none without a rate range).
    static void FillPrescriptionLegend(CLegendBase& legend, const CPrescriptionStore* store, int channel);

    explicit CLayerInfoPanel(QWidget* parent = nullptr);
    ~CLayerInfoPanel() override;

    void SetMaps(CMapView2D* topDown, CMapView3D* perspective);
    void SetLayer(CCoverageLayer* layer);
    // Kinds 0 to 5 (overlap, height, GPS quality, applied rate, cut/fill,
    // variety); others, and more than 10 themes, are refused (false).
    bool AddTheme(int kind);
    void ClearThemes();
    std::shared_ptr<CCoverageTheme> GetTheme(int kind) const;
    std::shared_ptr<CCoverageTheme> GetThemeAt(int index) const;
    int ThemeCount() const { return static_cast<int>(m_themes.size()); }
    void UpdatePrescriptionEntry();

    // The page's title (its layer's product): shown whole in the room left
    // of the theme's keys, in a smaller font where it is long.
    void SetTitle(const QString& title);
    QLabel* TitleLabel() const { return m_pTitle; }
    QComboBox* ThemeBox() const { return m_pThemeBox; }
    CLegendBar* LegendBar() const { return m_pLegendBar; }
    CLegendWidget* LegendList() const { return m_pLegendList; }
    QPushButton* AttributesButton() const { return m_pAttributes; }
    bool IsRefreshing() const { return m_refreshTimer.isActive(); }

    static QString PrescriptionText();

public slots:
    void onThemeSelect(int index);
    void onAttributesClick();
    void refreshLegend();

protected:
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FillPrescriptionLegend();
    void ShowLegendFor(CCoverageTheme& theme);
    int PrescriptionEntry() const;
    bool HasPrescription() const;

    QLabel* m_pTitle;
    QString m_title;
    void PlaceTitle();
    QComboBox* m_pThemeBox;
    CLegendBar* m_pLegendBar;
    CLegendWidget* m_pLegendList;
    CMapView2D* m_pTopDown = nullptr;
    CMapView3D* m_pPerspective = nullptr;
    std::vector<std::shared_ptr<CCoverageTheme>> m_themes;
    CCoverageLayer* m_pLayer = nullptr;
    QPushButton* m_pAttributes;
    QTimer m_refreshTimer;
    CWindowSubscription m_subscription;
};

#endif
