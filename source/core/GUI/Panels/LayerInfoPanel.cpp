/*
 * Lets the operator choose how a coverage layer is coloured on the maps and shows the legend for
 * that choice. A choice in the box prepares the theme, gives the same shared object to both maps
 * and fills one of two legends; a timer repeats the preparing and filling while the panel is
 * shown. Box index and index in m_themes are the same, which holds only because themes go in
 * before the optional "Prescription" entry, which has no theme. Bus messages arrive as custom
 * events that update that entry and lock the Attributes button during logging. The installed
 * services are shared by all panels and supply what the variety theme needs.
 */
#include "core/GUI/Panels/LayerInfoPanel.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/Field.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/MessageMap.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Panels/LegendWidgets.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Sub-types of the messages the panel follows.
const int kCoverageLoggingOn = 1;
const int kCoverageLoggingOff = 2;
const int kPrescriptionSelectionChanged = 9;
// The one kind that uses the list legend and the Attributes button; the number must agree with
// what the variety theme returns from GetKind().
const int kVarietyKind = 5;

// Runs from the lowest rate to the highest; only the two ends, 0 and 9, get a label.
const QRgb kPrescriptionRamp[10] = {qRgb(51, 255, 255), qRgb(51, 204, 255), qRgb(51, 153, 255), qRgb(51, 102, 255),
                                    qRgb(51, 51, 255),  qRgb(51, 0, 255),   qRgb(102, 0, 255),  qRgb(153, 0, 255),
                                    qRgb(204, 0, 255),  qRgb(255, 0, 255)};

// Created empty at first use, so every service has to be tested before it is called.
CLayerInfoPanel::SServices& Services()
{
    static CLayerInfoPanel::SServices services;
    return services;
}

} // namespace

// The variety service is asked once, when the theme is made, so services installed later do not
// reach a theme that already exists. An unknown kind gives null, which AddTheme logs and refuses.
std::shared_ptr<CCoverageTheme> CLayerInfoPanel::MakeTheme(int kind)
{
    switch (kind) {
    case 0:
        return std::make_shared<COverlapTheme>();
    case 1:
        return std::make_shared<CHeightTheme>();
    case 2:
        return std::make_shared<CGPSQualityTheme>();
    case 3:
        return std::make_shared<CAppliedRateTheme>();
    case 4:
        return std::make_shared<CCutFillTheme>();
    case kVarietyKind:
        return std::make_shared<CVarietyTheme>(Services().varieties ? Services().varieties() : nullptr);
    default:
        return nullptr;
    }
}

void CLayerInfoPanel::InstallServices(const SServices& services)
{
    Services() = services;
}

// Serves both as the text shown and as the key by which the entry is recognised, so no theme may
// have the same title.
QString CLayerInfoPanel::PrescriptionText()
{
    return QCoreApplication::translate("CLayerInfoPanel", "Prescription");
}

CLayerInfoPanel::CLayerInfoPanel(QWidget* parent) : QWidget(parent), m_subscription(this)
{
    setObjectName("CLayerInfoPanel");
    m_pTitle = new QLabel(this);
    m_pTitle->setObjectName("titleLabel");
    m_pTitle->setGeometry(8, 8, 96, 26);

    m_pThemeBox = new QComboBox(this);
    m_pThemeBox->setObjectName("themeBox");
    // Wide enough for "Applied Rate" clear of the arrow.
    m_pThemeBox->setGeometry(166, 8, 122, 32);
    // Shown once it offers a theme: an empty choice says nothing.
    m_pThemeBox->hide();

    m_pLegendBar = new CLegendBar(this, "legendBar");
    m_pLegendBar->setGeometry(4, 48, 284, 32);
    m_pLegendList = new CLegendWidget(this, "legendList");
    m_pLegendList->setGeometry(4, 43, 284, 51);
    m_pLegendList->hide();

    m_pAttributes = new QPushButton(QCoreApplication::translate("CLayerInfoPanel", "Attributes"), this);
    m_pAttributes->setObjectName("attributesButton");
    m_pAttributes->setGeometry(88, 8, 76, 32);
    m_pAttributes->hide();

    // activated fires only for a user's choice, not for setCurrentIndex(), so onThemeSelect can
    // move the box without calling itself.
    connect(m_pThemeBox, QOverload<int>::of(&QComboBox::activated), this, &CLayerInfoPanel::onThemeSelect);
    connect(m_pAttributes, &QPushButton::clicked, this, &CLayerInfoPanel::onAttributesClick);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CLayerInfoPanel::refreshLegend);

    m_subscription.Subscribe(kCoreUIMessage);
    m_subscription.Subscribe(kSettingChangeMessage);
}

CLayerInfoPanel::~CLayerInfoPanel() = default;

// Either map may be null. The field and the coverage layer are both taken from the top-down map,
// so without it there is no prescription to offer.
void CLayerInfoPanel::SetMaps(CMapView2D* topDown, CMapView3D* perspective)
{
    m_pTopDown = topDown;
    m_pPerspective = perspective;
}

// Looks for a prescription through the top-down map's field, so SetMaps should come first;
// otherwise the entry waits for the next selection message.
void CLayerInfoPanel::SetLayer(CCoverageLayer* layer)
{
    m_pLayer = layer;
    UpdatePrescriptionEntry();
}

// Only offers the theme; nothing is drawn with it until onThemeSelect runs. A kind added twice is
// listed twice, and GetTheme then finds the first.
bool CLayerInfoPanel::AddTheme(int kind)
{
    if (ThemeCount() >= kMaxThemes) {
        CProgramLog::Log(eLogError, "Layer panel: no room for another theme (kind %d)", kind);
        return false;
    }
    std::shared_ptr<CCoverageTheme> theme = MakeTheme(kind);
    if (!theme) {
        CProgramLog::Log(eLogError, "Layer panel: no theme of kind %d", kind);
        return false;
    }
    // The themes come before any "Prescription" entry.
    m_pThemeBox->insertItem(ThemeCount(), theme->GetTitle());
    m_themes.push_back(std::move(theme));
    m_pThemeBox->show();
    return true;
}

void CLayerInfoPanel::ClearThemes()
{
    // Removes any "Prescription" entry as well; it returns with the next UpdatePrescriptionEntry
    // call that finds a prescription.
    m_pThemeBox->clear();
    m_pThemeBox->hide();
    // The maps let go of their shared copies; one still drawing keeps its
    // theme until the picture is done.
    if (m_pTopDown)
        m_pTopDown->SetTheme(nullptr);
    if (m_pPerspective)
        m_pPerspective->SetTheme(nullptr);
    m_themes.clear();
}

std::shared_ptr<CCoverageTheme> CLayerInfoPanel::GetTheme(int kind) const
{
    for (const std::shared_ptr<CCoverageTheme>& theme : m_themes)
        if (theme->GetKind() == kind)
            return theme;
    return nullptr;
}

// The "Prescription" entry lies past the last theme, so its index gives null here, as does the -1
// of an empty box.
std::shared_ptr<CCoverageTheme> CLayerInfoPanel::GetThemeAt(int index) const
{
    return index >= 0 && index < ThemeCount() ? m_themes[static_cast<size_t>(index)] : nullptr;
}

int CLayerInfoPanel::PrescriptionEntry() const
{
    return m_pThemeBox->findText(PrescriptionText());
}

bool CLayerInfoPanel::HasPrescription() const
{
    CField* field = m_pTopDown ? m_pTopDown->Field() : nullptr;
    return field && m_pLayer && field->GetPrescriptionStore()->HasPrescription(m_pLayer->GetIndex());
}

// The entry is added at the end so that the theme indices do not shift. The box shows with this
// entry alone, even without themes.
void CLayerInfoPanel::UpdatePrescriptionEntry()
{
    if (!m_pLayer)
        return;
    const int entry = PrescriptionEntry();
    if (HasPrescription()) {
        if (entry < 0)
            m_pThemeBox->addItem(PrescriptionText());
    } else if (entry >= 0) {
        m_pThemeBox->removeItem(entry);
        m_pThemeBox->setCurrentIndex(0);
    }
    m_pThemeBox->setVisible(m_pThemeBox->count() > 0);
}

void CLayerInfoPanel::ShowLegendFor(CCoverageTheme& theme)
{
    if (theme.GetKind() == kVarietyKind) {
        theme.FillLegend(*m_pLegendList);
        m_pLegendList->show();
        m_pAttributes->show();
        m_pLegendBar->hide();
    } else {
        theme.FillLegend(*m_pLegendBar);
        m_pLegendBar->show();
        m_pLegendList->hide();
        m_pAttributes->hide();
    }
    // Comes last because the title's width depends on whether the Attributes button was just shown
    // or hidden.
    PlaceTitle();
}

// The full title is kept apart from the label, so that it can be fitted anew whenever the room for
// it changes.
void CLayerInfoPanel::SetTitle(const QString& title)
{
    m_title = title;
    PlaceTitle();
}

void CLayerInfoPanel::PlaceTitle()
{
    // From the panel's edge to the first key right of it, 4 px clear.
    const int right = m_pAttributes->isHidden() ? m_pThemeBox->x() : m_pAttributes->x();
    // With the Attributes button hidden the title gets 166 - 4 - 8 = 154 pixels, with it shown 88
    // - 4 - 8 = 76.
    m_pTitle->setGeometry(8, 8, right - 4 - 8, 26);
    FormWidgets::FitText(m_pTitle, m_title, font());
}

void CLayerInfoPanel::onThemeSelect(int index)
{
    if (m_pThemeBox->currentText() == PrescriptionText()) {
        if (m_pTopDown)
            m_pTopDown->SetCoverageVisible(false);
        if (m_pPerspective)
            m_pPerspective->SetCoverageVisible(false);
        FillPrescriptionLegend();
        m_pLegendBar->show();
        m_pLegendList->hide();
        m_pAttributes->hide();
        PlaceTitle();
        return;
    }
    std::shared_ptr<CCoverageTheme> theme = GetThemeAt(index);
    if (!theme)
        return;
    // An owner's call shows its entry in the box as a choice there does.
    if (m_pThemeBox->currentIndex() != index)
        m_pThemeBox->setCurrentIndex(index);
    // Prepared before the maps receive it, so that they do not draw with a theme that is not ready
    // for the current layer.
    theme->Prepare(m_pTopDown ? m_pTopDown->CoverageLayer() : nullptr);
    if (m_pTopDown) {
        m_pTopDown->SetTheme(theme);
        m_pTopDown->SetCoverageVisible(true);
    }
    if (m_pPerspective) {
        m_pPerspective->SetTheme(theme);
        m_pPerspective->SetCoverageVisible(true);
    }
    ShowLegendFor(*theme);
}

// Without a field the store is null and without a layer the channel is -1; either one leaves the
// legend with colours but no labels.
void CLayerInfoPanel::FillPrescriptionLegend()
{
    CField* field = m_pTopDown ? m_pTopDown->Field() : nullptr;
    FillPrescriptionLegend(*m_pLegendBar, field ? field->GetPrescriptionStore() : nullptr,
                           m_pLayer ? m_pLayer->GetIndex() : -1);
}

void CLayerInfoPanel::FillPrescriptionLegend(CLegendBase& legend, const CPrescriptionStore* store, int channel)
{
    legend.ClearLabels();
    legend.SetColours(kPrescriptionRamp, 10);
    // Both start as null, so that a range call that is skipped ends in the return below.
    double low = kFPLNullDouble;
    double high = kFPLNullDouble;
    if (store && channel >= 0)
        store->GetRateRange(channel, low, high);
    // A store without a rate for the channel leaves the labels empty.
    if (low == static_cast<double>(CPrescriptionStore::kNullRate) || high == static_cast<double>(CPrescriptionStore::kNullRate) ||
        low == kFPLNullDouble || high == kFPLNullDouble)
        return;
    const CDecimalFormat format(0, 2, 3);
    legend.SetLabel(0, format.Format(low));
    legend.SetLabel(9, format.Format(high));
}

// Runs on the timer and refills the legend only; it neither switches legends nor touches the maps'
// settings. The prescription legend is left alone, as it has no theme to prepare.
void CLayerInfoPanel::refreshLegend()
{
    const int index = m_pThemeBox->currentIndex();
    if (m_pThemeBox->currentText() == PrescriptionText())
        return;
    std::shared_ptr<CCoverageTheme> theme = GetThemeAt(index);
    if (!theme)
        return;
    // Material colours are brought up to date before Prepare, so that the theme and its legend
    // work from the new ones.
    if (theme->GetKind() == kVarietyKind && Services().refreshMaterialColours)
        Services().refreshMaterialColours();
    theme->Prepare(m_pTopDown ? m_pTopDown->CoverageLayer() : nullptr);
    if (theme->GetKind() == kVarietyKind) {
        theme->FillLegend(*m_pLegendList);
    } else {
        theme->FillLegend(*m_pLegendBar);
    }
}

void CLayerInfoPanel::onAttributesClick()
{
    if (Services().editVarieties)
        Services().editVarieties(m_pLayer);
    else
        CProgramLog::Log(eLogDetail, "Layer panel: no variety setup to open");
    // Selects the current entry again, so that edited varieties reach the theme, the legend and
    // the maps at once instead of with the next timer tick.
    onThemeSelect(m_pThemeBox->currentIndex());
}

void CLayerInfoPanel::customEvent(QEvent* event)
{
    // The bus message type is carried as an offset from QEvent::User. The cast drops custom events
    // of another class that happen to use the same number.
    const int type = static_cast<int>(event->type()) - static_cast<int>(QEvent::User);
    const auto* carried = dynamic_cast<const CThreadedMessageEvent*>(event);
    if (!carried || !carried->Message())
        return;
    const int subType = carried->Message()->m_SubType;
    // The type is tested before the sub-type, since sub-type numbers are read here only within
    // their own message type.
    if (type == kCoreUIMessage) {
        if (subType == kCoverageLoggingOn)
            m_pAttributes->setEnabled(false);
        else if (subType == kCoverageLoggingOff)
            m_pAttributes->setEnabled(true);
    } else if (type == kSettingChangeMessage && subType == kPrescriptionSelectionChanged) {
        UpdatePrescriptionEntry();
    }
}

void CLayerInfoPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first refresh comes one full interval after showing, not at once; the legend until then
    // is the one from the last selection or refresh.
    m_refreshTimer.start(kRefreshMs);
}

void CLayerInfoPanel::hideEvent(QHideEvent* event)
{
    // Stops the repeated preparing of a theme whose legend nobody can see; showEvent starts it
    // again.
    m_refreshTimer.stop();
    QWidget::hideEvent(event);
}
