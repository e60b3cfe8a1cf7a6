#include "plugins/GDControl/GDPlaneForms.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLTypes.h"
#include "plugins/GDControl/GDFormLayout.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using GDFormLayout::Placed;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFeetPerMetre = 3.28083333333;
constexpr double kReferenceMetres = 100.0;
constexpr int kSignedKeypad = 1;
constexpr int kTop = CBaseDialog::kTitleHeight;

QLabel* Arrow(QWidget* parent, const char* name, const char* picture, const QRect& geometry)
{
    QLabel* label = Placed(new QLabel(parent), name, geometry, false);
    label->setPixmap(Pictures::Load(QString::fromLatin1(picture)));
    label->setScaledContents(true);
    label->hide();
    return label;
}

QFrame* Line(QWidget* parent, const char* name, const QRect& geometry, bool vertical)
{
    QFrame* line = Placed(new QFrame(parent), name, geometry, false);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setLineWidth(4);
    return line;
}

CLineEditX* Entry(QWidget* form, const char* title, const char* placeholder, const QRect& geometry, int kind,
                  int signage, int decimals)
{
    QLineEdit* holder = Placed(new QLineEdit(form), placeholder, geometry, false);
    auto* field = new CLineEditX(form, title);
    field->setGeometry(geometry);
    field->Attach(holder, kind, signage, decimals);
    return field;
}

bool IsMetric()
{
    return !g_pPreferences || g_pPreferences->m_globalSettingsUnits.Get() == 0;
}

double Horizontal(const CPoint3D& from, const CPoint3D& to)
{
    return std::hypot(to.x - from.x, to.y - from.y);
}

} // namespace

// ---------------------------------------------------------------------------
// Plane from a point and two slopes

GD2PointSlopePlaneDialog::GD2PointSlopePlaneDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    resize(640, 480);
    const int lineX = 200;
    textHeading = Placed(new QLabel(this), "textHeading", QRect(10, kTop + 10, 100, 40));
    line1 = Line(this, "line1", QRect(lineX - 2, kTop + 40, 4, 300), true);
    textLabelGDUp = Arrow(this, "textLabelGDUp", "GdArrowUp.png", QRect(lineX - 10, kTop + 20, 20, 20));
    textLabelGDDown = Arrow(this, "textLabelGDDown", "GdArrowDown.png", QRect(lineX - 10, kTop + 340, 20, 20));
    m_pGradientAB = Placed(new QLabel(this), "m_pGradientAB", QRect(10, kTop + 200, 180, 40));
    m_pGradientAB->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    textA = Placed(new QLabel(this), "textA", QRect(10, kTop + 330, 30, 40));
    line2 = Line(this, "line2", QRect(lineX, kTop + 250, 380, 4), false);
    textLabelGDLeft = Arrow(this, "textLabelGDLeft", "GdArrowLeft.png", QRect(lineX + 4, kTop + 242, 20, 20));
    textLabelGDRight = Arrow(this, "textLabelGDRight", "GdArrowRight.png", QRect(lineX + 380, kTop + 242, 20, 20));
    textLabel2_2 = Placed(new QLabel(this), "textLabel2_2", QRect(420, kTop + 200, 160, 40));
    m_pGradientToC = Placed(new QLabel(this), "m_pGradientToC", QRect(300, kTop + 310, 300, 40));
    m_pGradientToC->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textB = Placed(new QLabel(this), "textB", QRect(420, kTop + 10, 30, 40));
    textB->hide();
    buttonCancel = Placed(new QPushButton(this), "buttonCancel", QRect(10, 422, 128, 48));
    pushButtonReset = Placed(new QPushButton(this), "pushButtonReset", QRect(256, 422, 128, 48));
    pushButtonOK = Placed(new QPushButton(this), "pushButtonOK", QRect(502, 422, 128, 48));

    m_pLineEditHeading = Entry(this, "Enter Heading in degrees", "lineEditHeading", QRect(80, kTop + 10, 110, 40),
                               eDegrees, 0, 2);
    m_pLineEditHeading->SetDouble(0.0, 2);
    m_pLineEditABSlope =
        Entry(this, "Enter main slope", "lineEditABSlope", QRect(60, kTop + 150, 130, 40), ePercent, kSignedKeypad, 3);
    m_pLineEditABSlope->SetRange(-100.0, 100.0);
    m_pLineEditABSlope->SetDouble(0.0, 3);
    m_pLineEditA = Entry(this, "Enter point A height", "lineEditA", QRect(45, kTop + 330, 145, 40), eDistance, 0, 3);
    m_pLineEditA->SetDouble(0.0, 3);
    m_pLineEditSlopeToC = Entry(this, "Enter cross slope", "lineEditSlopeToC", QRect(300, kTop + 264, 130, 40),
                                ePercent, kSignedKeypad, 3);
    m_pLineEditSlopeToC->SetRange(-100.0, 100.0);
    m_pLineEditSlopeToC->SetDouble(0.0, 3);
    m_pLineEditB = Entry(this, "Enter point B height", "lineEditB", QRect(460, kTop + 10, 145, 40), eDistance, 0, 3);
    m_pLineEditB->SetDouble(0.0, 3);
    m_pLineEditB->hide();

    languageChange();
    connect(m_pLineEditA, &CLineEditX::ValueChanged, this, &GD2PointSlopePlaneDialog::HeightChanged);
    connect(m_pLineEditABSlope, &CLineEditX::ValueChanged, this, &GD2PointSlopePlaneDialog::mainSlopeChanged);
    connect(m_pLineEditSlopeToC, &CLineEditX::ValueChanged, this, &GD2PointSlopePlaneDialog::crossSlopeChanged);
    connect(m_pLineEditHeading, &CLineEditX::ValueChanged, this, &GD2PointSlopePlaneDialog::HeadingChanged);
    connect(buttonCancel, &QPushButton::clicked, this, &GD2PointSlopePlaneDialog::buttonCancel_clicked);
    connect(pushButtonOK, &QPushButton::clicked, this, &GD2PointSlopePlaneDialog::pushButtonOK_clicked);
    connect(pushButtonReset, &QPushButton::clicked, this, &GD2PointSlopePlaneDialog::pushButtonReset_clicked);
    SetTitle(tr("Plane Leveling Setup"));
    UpdateGradients();
}

GD2PointSlopePlaneDialog::~GD2PointSlopePlaneDialog()
{
    delete m_pLineEditHeading;
    delete m_pLineEditABSlope;
    delete m_pLineEditA;
    delete m_pLineEditSlopeToC;
    delete m_pLineEditB;
}

void GD2PointSlopePlaneDialog::languageChange()
{
    setWindowTitle(tr("2 Points Plane Setup"));
    textHeading->setText(tr("Heading"));
    textA->setText(tr("A"));
    textB->setText(tr("B"));
    textLabel2_2->setText(tr("Cross Slope"));
    buttonCancel->setText(tr("Cancel"));
    pushButtonReset->setText(tr("Reset"));
    pushButtonOK->setText(tr("OK"));
}

void GD2PointSlopePlaneDialog::SetPoints(const CPoint3D& a, const CPoint3D& b, const CPoint3D& c,
                                         const CLevellingDesign* heightSource)
{
    m_a = a;
    m_b = b;
    m_c = c;
    double height = heightSource ? heightSource->GetDesignHeight(a.x, a.y, a.z) : a.z;
    if (!std::isfinite(height) || height >= kFPLNullDouble) {
        CProgramLog::Log(eLogWarning, "Plane setup: no design height at the reference point; its own height is used");
        height = a.z;
    }
    m_designHeightA = height;
    m_pLineEditA->SetDouble(height, 2);
    m_mainSlope = 0.0;
    m_crossSlope = 0.0;
    m_pLineEditABSlope->SetDouble(0.0, 3);
    m_pLineEditSlopeToC->SetDouble(0.0, 3);
    const ENUPoint from{a.x, a.y, a.z};
    const ENUPoint to{b.x, b.y, b.z};
    const double bearing = FPL_Heading(&from, &to);
    PELVAN_ASSERT(bearing != kFPLNullDouble);
    m_heading = bearing * 180.0 / kPi;
    m_pLineEditHeading->SetDouble(m_heading, 2);
    m_heading = m_pLineEditHeading->GetDouble();
    UpdateGradients();
}

void GD2PointSlopePlaneDialog::GetPoints(CPoint3D& a, CPoint3D& b, CPoint3D& c) const
{
    a = m_a;
    b = m_b;
    c = m_c;
}

QString GD2PointSlopePlaneDialog::GradientText(double slope) const
{
    const bool metric = IsMetric();
    const double reference = metric ? kReferenceMetres : kReferenceMetres / kFeetPerMetre;
    const double rise = std::min(std::fabs(slope) * reference, reference);
    // In the display's distance units, as the reference length is.
    return CUnitsTranslation::Units().FormatDistance(rise, 3) + (metric ? tr(" per 100 m") : tr(" per 100'"));
}

void GD2PointSlopePlaneDialog::UpdateGradients()
{
    for (QLabel* arrow : {textLabelGDUp, textLabelGDDown, textLabelGDLeft, textLabelGDRight})
        arrow->hide();
    if (CUnitsConverter::RoundToDecimals(std::fabs(m_mainSlope), 6) != 0.0)
        (m_mainSlope > 0.0 ? textLabelGDDown : textLabelGDUp)->show();
    if (CUnitsConverter::RoundToDecimals(std::fabs(m_crossSlope), 6) != 0.0)
        (m_crossSlope > 0.0 ? textLabelGDLeft : textLabelGDRight)->show();
    m_pGradientAB->setText(GradientText(m_mainSlope));
    m_pGradientToC->setText(GradientText(m_crossSlope));
}

void GD2PointSlopePlaneDialog::HeightChanged()
{
    // The height is read when the form is accepted.
}

void GD2PointSlopePlaneDialog::mainSlopeChanged()
{
    m_mainSlope = m_pLineEditABSlope->GetDouble() / 100.0;
    UpdateGradients();
}

void GD2PointSlopePlaneDialog::crossSlopeChanged()
{
    m_crossSlope = m_pLineEditSlopeToC->GetDouble() / 100.0;
    UpdateGradients();
}

void GD2PointSlopePlaneDialog::HeadingChanged()
{
    m_heading = m_pLineEditHeading->GetDouble();
}

void GD2PointSlopePlaneDialog::pushButtonOK_clicked()
{
    m_changed = m_pLineEditHeading->IsChanged() || m_pLineEditA->IsChanged() || m_pLineEditABSlope->IsChanged() ||
                m_pLineEditSlopeToC->IsChanged();
    if (m_changed) {
        m_a.z += m_pLineEditA->GetDouble() - m_designHeightA;
        // B and C keep their places; a slope is the rise per horizontal metre.
        m_b.z = m_a.z + Horizontal(m_a, m_b) * m_mainSlope;
        m_c.z = m_a.z + Horizontal(m_a, m_c) * m_crossSlope;
    }
    m_reset = false;
    accept();
}

void GD2PointSlopePlaneDialog::pushButtonReset_clicked()
{
    m_changed = false;
    m_reset = true;
    accept();
}

void GD2PointSlopePlaneDialog::buttonCancel_clicked()
{
    reject();
}

// ---------------------------------------------------------------------------
// Point-to-slope slope

GDPointToSlopeDialog::GDPointToSlopeDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    resize(640, 480);
    textSlope = Placed(new QLabel(this), "textSlope", QRect(150, kTop + 120, 150, 44));
    textSlope->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    buttonCancel = Placed(new QPushButton(this), "buttonCancel", QRect(10, 422, 128, 48));
    pushButtonOK = Placed(new QPushButton(this), "pushButtonOK", QRect(502, 422, 128, 48));
    languageChange();
    connect(buttonCancel, &QPushButton::clicked, this, &GDPointToSlopeDialog::onCancel);
    connect(pushButtonOK, &QPushButton::clicked, this, &GDPointToSlopeDialog::pushButtonOK_clicked);
    SetTitle(windowTitle());
    m_pLineEditSlope =
        Entry(this, "Enter Slope, in degrees", "lineEditSlope", QRect(310, kTop + 122, 150, 40), eDegrees, kSignedKeypad, 2);
    // Signed: a slope falls as well as rises. The preference holds it to
    // its own limits when it is stored.
    m_pLineEditSlope->SetRange(-kEntryLimit, kEntryLimit);
    m_pLineEditSlope->SetDouble(g_pPreferences ? g_pPreferences->m_slope.Get() : 0.5, 2);
}

GDPointToSlopeDialog::~GDPointToSlopeDialog()
{
    delete m_pLineEditSlope;
}

void GDPointToSlopeDialog::languageChange()
{
    setWindowTitle(tr("Gradeon Point To Slope Setup"));
    textSlope->setText(tr("Slope"));
    buttonCancel->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
}

void GDPointToSlopeDialog::pushButtonOK_clicked()
{
    if (g_pPreferences) {
        g_pPreferences->m_slope.Set(m_pLineEditSlope->GetDouble());
        GDFormLayout::SaveLevellingPreferences();
    } else
        CProgramLog::Log(eLogWarning, "Point-to-slope setup: no preferences to store in");
    accept();
}

void GDPointToSlopeDialog::onCancel()
{
    reject();
}
