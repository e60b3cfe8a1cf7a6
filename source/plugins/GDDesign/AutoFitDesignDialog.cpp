#include "plugins/GDDesign/AutoFitDesignDialog.h"

#include "core/GUI/LabelTable.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/Pictures.h"
#include "core/Operations/LevellingDesign.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDDesign/AutoFitMaps.h"
#include "plugins/GDDesign/SurveyProgressBox.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/NumberFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSquareMetresPerHa = 10000.0;
constexpr int kSingleBladePlugin = 8;
constexpr float kOffsetTolerance = 0.01f;

template <class T> T* Placed(T* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    widget->setFont(kFontHelvetica16);
    return widget;
}

// The progress box of a map render, shown at once; Cancel does not stop it.
class CRenderProgress
{
public:
    explicit CRenderProgress(const QString& label) : m_box(label, QObject::tr("Cancel"), 0, 100)
    {
        m_box.setMinimumDuration(0);
        m_box.setValue(0);
    }
    void operator()(int percent)
    {
        m_box.setValue(percent);
        QApplication::processEvents();
    }

private:
    QProgressDialog m_box;
};

SPlaneDesign ToDesign(const CPlane& plane)
{
    SPlaneDesign design;
    design.m_xSlope = plane.GetXSlope();
    design.m_ySlope = plane.GetYSlope();
    design.m_offset = plane.GetOffset();
    return design;
}


} // namespace

AutoFitDesignDialog::AutoFitDesignDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "AutoFitDesignDialog", false)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight + 8;
    const int row = 42;
    auto label = [this](const char* n, int r) {
        return Placed(new QLabel(this), n, QRect(8, kTitleHeight + 8 + r * 42, 200, 38));
    };
    cutFillRatioLabel = label("cutFillRatioLabel", 0);
    cutFillRatio = Placed(new CNumberEdit(this), "cutFillRatio", QRect(210, top, 110, 38));
    sectionLabel = label("sectionLabel", 1);
    sectionSelect = Placed(new QComboBox(this), "sectionSelect", QRect(210, top + row, 80, 38));
    sectionSideSelect = Placed(new QComboBox(this), "sectionSideSelect", QRect(294, top + row, 90, 38));
    bestFitButton = Placed(new QPushButton(this), "bestFitButton", QRect(8, top + 2 * row, 200, 38));
    bestFitProgress = Placed(new QProgressBar(this), "bestFitProgress", QRect(210, top + 2 * row, 174, 38));
    northSouthLabel = label("northSouthLabel", 3);
    northSouthSlope = Placed(new CNumberEdit(this), "northSouthSlope", QRect(210, top + 3 * row, 130, 38));
    northSouthSlopeIcon = Placed(new QLabel(this), "northSouthSlopeIcon", QRect(346, top + 3 * row + 2, 33, 33));
    eastWestLabel = label("eastWestLabel", 4);
    eastWestSlope = Placed(new CNumberEdit(this), "eastWestSlope", QRect(210, top + 4 * row, 130, 38));
    eastWestSlopeIcon = Placed(new QLabel(this), "eastWestSlopeIcon", QRect(346, top + 4 * row + 2, 33, 33));
    compositeLabel = label("compositeLabel", 5);
    compositeSlope = Placed(new CNumberEdit(this), "compositeSlope", QRect(210, top + 5 * row, 130, 38));
    headingLabel = label("headingLabel", 6);
    slopeHeading = Placed(new CNumberEdit(this), "slopeHeading", QRect(210, top + 6 * row, 130, 38));
    northSouthSlopeIcon->setScaledContents(true);
    eastWestSlopeIcon->setScaledContents(true);
    designView = Placed(new QLabel(this), "designView", QRect(392, top, 240, 240));
    designView->setScaledContents(true);
    viewHeight = Placed(new QPushButton(this), "viewHeight", QRect(392, top + 244, 120, 48));
    viewCutFill = Placed(new QPushButton(this), "viewCutFill", QRect(512, top + 244, 120, 48));
    okButton = Placed(new QPushButton(this), "okButton", QRect(502, 422, 128, 50));

    languageChange();
    connect(okButton, &QPushButton::clicked, this, &AutoFitDesignDialog::onOkClick);
    connect(bestFitButton, &QPushButton::clicked, this, &AutoFitDesignDialog::onBestFitClick);
    connect(viewCutFill, &QPushButton::clicked, this, &AutoFitDesignDialog::onCutFillClick);
    connect(viewHeight, &QPushButton::clicked, this, &AutoFitDesignDialog::onHeightClick);
    connect(northSouthSlope, &CNumberEdit::valueChanged, this, &AutoFitDesignDialog::updateCompositeSlope);
    connect(eastWestSlope, &CNumberEdit::valueChanged, this, &AutoFitDesignDialog::updateCompositeSlope);
    connect(compositeSlope, &CNumberEdit::valueChanged, this, &AutoFitDesignDialog::updateCartesianSlopes);
    connect(slopeHeading, &CNumberEdit::valueChanged, this, &AutoFitDesignDialog::updateCartesianSlopes);
    connect(sectionSelect, qOverload<int>(&QComboBox::activated), this, &AutoFitDesignDialog::onSectionSelect);
    connect(sectionSideSelect, qOverload<int>(&QComboBox::activated), this, &AutoFitDesignDialog::onSectionSelect);
    init();
}

AutoFitDesignDialog::~AutoFitDesignDialog() = default;

void AutoFitDesignDialog::init()
{
    SetTitle(tr("AutoFit"));
    northSouthSlope->SetUnits(kUnitPercent);
    eastWestSlope->SetUnits(kUnitPercent);
    compositeSlope->SetUnits(kUnitPercent);
    slopeHeading->SetUnits(kUnitDegrees);
    viewHeight->setCheckable(true);
    viewCutFill->setCheckable(true);
    viewHeight->setChecked(true);

    cutFillRatio->SetKeypadTitle(tr("Enter Cut:Fill Ratio"));
    cutFillRatio->SetRange(0.5, 2.0);
    cutFillRatio->SetValue(1.2);
    northSouthSlope->SetKeypadTitle(tr("Enter North -> South slope"));
    northSouthSlope->SetRange(-50.0, 50.0);
    northSouthSlope->SetAllowNegative(2);
    northSouthSlope->SetValue(0.0, kUnitPercent, 4);
    eastWestSlope->SetKeypadTitle(tr("Enter East -> West slope"));
    eastWestSlope->SetRange(-50.0, 50.0);
    eastWestSlope->SetAllowNegative(2);
    eastWestSlope->SetValue(0.0, kUnitPercent, 4);
    compositeSlope->SetKeypadTitle(tr("Enter Composite Slope"));
    compositeSlope->SetRange(0.0, 50.0);
    compositeSlope->SetValue(0.0, kUnitPercent, 4);
    slopeHeading->SetKeypadTitle(tr("Enter Composite Slope Heading"));
    slopeHeading->SetRange(0.0, 360.0);
    slopeHeading->SetValue(0.0);

    m_pStats = new CLabelTable(this, 3, 2);
    m_pStats->setObjectName("statsTable");
    m_pStats->setGeometry(8, kTitleHeight + 8 + 7 * 42 + 4, 192, 80);
    m_pStats->SetTitle(tr("Stats"));
    m_pStats->GetRow(0)->SetText(0, tr("Cut"));
    m_pStats->GetRow(1)->SetText(0, tr("Fill"));
    m_pStats->GetRow(2)->SetText(0, tr("Area"));
    bestFitProgress->hide();
}

void AutoFitDesignDialog::languageChange()
{
    setWindowTitle(tr("Form1"));
    cutFillRatioLabel->setText(tr("Cut Fill Ratio"));
    sectionLabel->setText(tr("Section"));
    bestFitButton->setText(tr("Best Fit"));
    northSouthLabel->setText(tr("North->South Slope"));
    eastWestLabel->setText(tr("East->West Slope"));
    compositeLabel->setText(tr("Composite Slope"));
    headingLabel->setText(tr("Slope Heading"));
    viewHeight->setText(tr("Height"));
    viewCutFill->setText(tr("Cut/Fill"));
    okButton->setText(tr("OK"));
    sectionSelect->clear();
    sectionSelect->addItems({tr("None"), "S0", "S1"});
    sectionSideSelect->clear();
    sectionSideSelect->addItems({tr("Left"), tr("Right")});
}

double AutoFitDesignDialog::CompassToMath(double heading)
{
    double t = 450.0 - heading;
    if (t > 180.0)
        t -= 360.0;
    return t * kPi / 180.0;
}

double AutoFitDesignDialog::MathToCompass(double angle)
{
    double h = 450.0 - angle * 180.0 / kPi;
    if (h > 360.0)
        h -= 360.0;
    return h;
}

void AutoFitDesignDialog::setGDSystem(CGradeonSystem* site)
{
    m_pSite = site;
    if (!site)
        return;
    // An unset plane (or one beyond any slope the form can show) opens level
    // at 0. Opening never changes the site's plane: only a fit or an entry does.
    const SPlaneDesign stored = site->GetPlaneDesign();
    const bool usable = stored.IsSet() && std::isfinite(stored.m_xSlope) && std::isfinite(stored.m_ySlope) &&
                        std::isfinite(stored.m_offset) && std::fabs(stored.m_xSlope) <= 1.0f &&
                        std::fabs(stored.m_ySlope) <= 1.0f;
    m_plane = usable ? CPlane(stored.m_xSlope, stored.m_ySlope, stored.m_offset) : CPlane(0.0f, 0.0f, 0.0f);
    ShowComponents();
    ShowHeadingAndComposite();
    updateSlopeIcons();
    if (site->GetHeightImage().isNull()) {
        updateCutFillImage();
        site->SetHeightImage(AutoFitMaps::CreateImage());
        site->SetCutFillImage(AutoFitMaps::CreateImage());
    }
    sectionSelect->clear();
    sectionSelect->addItem(tr("None"));
    const int last = site->GetSurveyMesh().GetSectionCount() - 1;
    for (int i = 0; i <= last; ++i)
        sectionSelect->addItem("S" + QString::number(i + 1));
    updatePlaneStats();
    updateHeightImage();
    onHeightClick();
}

void AutoFitDesignDialog::StorePlane()
{
    if (!m_pSite)
        return;
    m_pSite->SetPlaneDesign(ToDesign(m_plane));
}

void AutoFitDesignDialog::ShowComponents()
{
    eastWestSlope->SetValue(static_cast<double>(m_plane.GetXSlope() * 100.0f), kUnitPercent, 4);
    northSouthSlope->SetValue(static_cast<double>(m_plane.GetYSlope() * 100.0f), kUnitPercent, 4);
}

void AutoFitDesignDialog::ShowHeadingAndComposite()
{
    const CPoint3D n = m_plane.GetNormal();
    slopeHeading->SetValue(MathToCompass(std::atan2(n.y, n.x)));
    const float root = static_cast<float>(std::sqrt(1.0 - n.z * n.z));
    const float nz = static_cast<float>(n.z);
    const float composite = nz != 0.0f ? 100.0f * (root / nz) : 0.0f;
    compositeSlope->SetValue(static_cast<double>(composite), kUnitPercent, 4);
}

void AutoFitDesignDialog::onOkClick()
{
    CPlugin* blade = m_pPlugins ? m_pPlugins->findPlugin(kSingleBladePlugin) : nullptr;
    const std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    auto* plane = surface && surface->GetType() == CDesignSurface::ePlaneLeveling
                      ? dynamic_cast<CPlaneSurface*>(surface.get())
                      : nullptr;
    if (m_pSite && blade && blade->isActive() && plane) {
        const SPlaneDesign local = m_pSite->PlaneToLocal(ToDesign(m_plane));
        plane->SetPlane(local.m_xSlope, local.m_ySlope, local.m_offset);
    }
    accept();
}

void AutoFitDesignDialog::onBestFitClick()
{
    if (!m_pSite || m_busy)
        return;
    m_busy = true;
    const CSurveyHold hold(m_pSite);
    bestFitProgress->show();
    CBestFitPlane fit(this, 0.0001, 0.00001);
    bestFitButton->setDown(true);
    bestFitButton->repaint();
    const float ratio = static_cast<float>(cutFillRatio->GetValue());
    CPlane result;
    m_pSite->EditSurvey([&](CSurveyMesh& mesh) { result = fit.Run(&mesh, ratio); });
    m_plane = result;
    StorePlane();
    bestFitProgress->hide();
    ShowComponents();
    m_busy = false;
    updateCompositeSlope();
    if (viewCutFill->isChecked())
        onCutFillClick();
    bestFitButton->setDown(false);
}

void AutoFitDesignDialog::solutionStepUpdate(int percentComplete)
{
    bestFitProgress->setValue(percentComplete);
    QApplication::processEvents();
}

void AutoFitDesignDialog::solutionUpdate(double ewSlope, double nsSlope, double cut)
{
    northSouthSlope->SetValue(nsSlope * 100.0, kUnitPercent, 4);
    eastWestSlope->SetValue(ewSlope * 100.0, kUnitPercent, 4);
    const double r = cutFillRatio->GetValue();
    // As the plane's statistics show them after the fit: in the driver's units.
    m_pStats->GetRow(0)->SetText(1, kFormatVolume.Format(cut));
    m_pStats->GetRow(1)->SetText(1, kFormatVolume.Format(r > 0.0 ? cut / r : 0.0));
    QApplication::processEvents();
}

void AutoFitDesignDialog::onCutFillClick()
{
    viewCutFill->setChecked(true);
    viewHeight->setChecked(false);
    updateDesignView();
}

void AutoFitDesignDialog::onHeightClick()
{
    viewCutFill->setChecked(false);
    viewHeight->setChecked(true);
    updateDesignView();
}

void AutoFitDesignDialog::updateCompositeSlope()
{
    if (m_busy)
        return;
    const float a = static_cast<float>(eastWestSlope->GetValue() / 100.0);
    const float b = static_cast<float>(northSouthSlope->GetValue() / 100.0);
    m_plane = CPlane(a, b, 0.0f);
    if (m_pSite) {
        m_pSite->GetSurveyMesh().FitCutFillRatio(m_plane, static_cast<float>(cutFillRatio->GetValue()),
                                                 kOffsetTolerance);
    }
    StorePlane();
    ShowHeadingAndComposite();
    updateCutFillImage();
    updateDesignView();
    updateSlopeIcons();
    updatePlaneStats();
}

void AutoFitDesignDialog::updateCartesianSlopes()
{
    if (m_busy)
        return;
    const double theta = CompassToMath(slopeHeading->GetValue());
    const double s = compositeSlope->GetValue() / 100.0;
    float a = 0.0f, b = 0.0f;
    if (s > 0.0) {
        const double sinAlpha = std::sqrt(s * s / (s * s + 1.0));
        const double cosAlpha = std::sqrt(1.0 - sinAlpha * sinAlpha);
        // The downhill normal direction (sin a cos t, sin a sin t, -cos a).
        const double dx = sinAlpha * std::cos(theta), dy = sinAlpha * std::sin(theta), dz = -cosAlpha;
        a = static_cast<float>(dx / dz);
        b = static_cast<float>(dy / dz);
    }
    m_plane = CPlane(a, b, m_plane.GetOffset());
    StorePlane();
    ShowComponents();
    updateSlopeIcons();
    updateCutFillImage();
    updateDesignView();
    updatePlaneStats();
}

void AutoFitDesignDialog::updateSlopeIcons()
{
    auto show = [](QLabel* icon, const char* name) {
        icon->setProperty("pictureName", QString::fromLatin1(name));
        icon->setPixmap(Pictures::Load(QString::fromLatin1(name)));
    };
    const float a = m_plane.GetXSlope(), b = m_plane.GetYSlope();
    show(northSouthSlopeIcon, std::fabs(b) < 0.00001f ? "slope_level.png" : b < 0.0f ? "slope_north.png" : "slope_south.png");
    show(eastWestSlopeIcon, std::fabs(a) < 0.00001f ? "slope_level.png" : a < 0.0f ? "slope_east.png" : "slope_west.png");
}

void AutoFitDesignDialog::updatePlaneStats()
{
    if (!m_pSite)
        return;
    const CSurveyMesh& mesh = m_pSite->GetSurveyMesh();
    m_pStats->GetRow(0)->SetText(1, kFormatVolume.Format(mesh.TotalCut(m_plane)));
    m_pStats->GetRow(1)->SetText(1, kFormatVolume.Format(mesh.TotalFill(m_plane)));
    m_pStats->GetRow(2)->SetText(1, kFormatArea1Dp.Format(mesh.TotalArea() / kSquareMetresPerHa));
}

void AutoFitDesignDialog::updateHeightImage()
{
    if (!m_pSite)
        return;
    QImage image = m_pSite->GetHeightImage();
    if (image.isNull())
        return;
    const CSurveyHold hold(m_pSite);
    CRenderProgress progress(tr("Height Map..."));
    AutoFitMaps::RenderHeight(m_pSite->GetSurveyMesh(), image, std::ref(progress));
    m_pSite->SetHeightImage(image);
}

void AutoFitDesignDialog::updateCutFillImage()
{
    if (!m_pSite)
        return;
    QImage image = m_pSite->GetCutFillImage();
    if (image.isNull())
        return;
    const CSurveyHold hold(m_pSite);
    CRenderProgress progress(tr("Cut Map..."));
    AutoFitMaps::RenderCutFill(m_pSite->GetSurveyMesh(), m_plane, image, std::ref(progress));
    m_pSite->SetCutFillImage(image);
}

void AutoFitDesignDialog::updateDesignView()
{
    if (!m_pSite)
        return;
    const bool cutFill = viewCutFill->isChecked();
    const QImage map = cutFill ? m_pSite->GetCutFillImage() : m_pSite->GetHeightImage();
    designView->setPixmap(AutoFitMaps::ComposeView(map, m_plane));
    m_pSite->SelectDesignImage(cutFill ? 1 : 2);
}

void AutoFitDesignDialog::onSectionSelect(int)
{
    if (!m_pSite || m_busy)
        return;
    const int section = sectionSelect->currentIndex() - 1;
    const int side = sectionSideSelect->currentIndex();
    const CSurveyHold hold(m_pSite);
    m_pSite->EditSurvey([&](CSurveyMesh& mesh) { mesh.SelectSection(section, side); });
    updatePlaneStats();
    updateHeightImage();
    updateCutFillImage();
    updateDesignView();
}
