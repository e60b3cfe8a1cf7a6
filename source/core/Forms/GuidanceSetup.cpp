#include "core/Forms/GuidanceSetup.h"

#include "core/GUI/FormWidgets.h"
#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/guidance/FPLTightTurn.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/Unit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

QComboBox* Combo(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(kFontHelvetica16);
    return box;
}

CNumberEdit* Number(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* edit = new CNumberEdit(parent, name);
    edit->setGeometry(geometry);
    edit->setFont(kFontHelvetica16);
    return edit;
}

} // namespace

GuidanceSetup::GuidanceSetup(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    m_pGenerationLabel = FormWidgets::Label(this, QString(), "textLabel3", QRect(30, 100, 240, 40));
    m_pSwathDensity = Combo(this, "comboSwathDensity", QRect(280, 100, 201, 40));
    m_pSmoothLabel = FormWidgets::Label(this, QString(), "textLabel1", QRect(30, 170, 240, 40));
    m_pCurveSmooth = Combo(this, "comboCurveSmooth", QRect(280, 170, 201, 40));
    m_pAngleLabel = FormWidgets::Label(this, QString(), "tightTurnAngleLabel", QRect(30, 240, 240, 40));
    m_pAngle = Number(this, "tightTurnAngelEdit", QRect(280, 240, 201, 41));
    m_pLookAheadLabel = FormWidgets::Label(this, QString(), "tightTurnLookAheadLabel", QRect(30, 310, 240, 40));
    m_pLookAhead = Number(this, "tightTurnLookAheadEdit", QRect(280, 310, 201, 41));
    m_pCancel = FormWidgets::Button(this, QString(), "buttonCancel", QRect(10, 420, 128, 48));
    m_pOk = FormWidgets::Button(this, QString(), "buttonOK", QRect(500, 420, 128, 48));
    languageChange();
    connect(m_pCancel, &QPushButton::clicked, this, &GuidanceSetup::buttonCancel_clicked);
    connect(m_pOk, &QPushButton::clicked, this, &GuidanceSetup::buttonOK_clicked);
    init();
}

void GuidanceSetup::languageChange()
{
    setWindowTitle(tr("Guidance Setup"));
    m_pGenerationLabel->setText(tr("Guidance Generation"));
    m_pSmoothLabel->setText(tr("Curve Smoothing"));
    m_pAngleLabel->setText(tr("Tight Turn Warning Angle"));
    m_pLookAheadLabel->setText(tr("Tight Turn Look Ahead Time"));
    const int density = m_pSwathDensity->currentIndex();
    m_pSwathDensity->clear();
    m_pSwathDensity->addItems({tr("KVD v3.2 compatible"), tr("KVD v5 ")});
    m_pSwathDensity->setCurrentIndex(std::max(density, 0));
    const int smooth = m_pCurveSmooth->currentIndex();
    m_pCurveSmooth->clear();
    m_pCurveSmooth->addItems({tr("Enabled"), tr("Disabled")});
    m_pCurveSmooth->setCurrentIndex(std::max(smooth, 0));
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
}

void GuidanceSetup::init()
{
    SetTitle(windowTitle());
    const bool kp480 = g_pPreferences && g_pPreferences->m_kp480SwathDensity.Get();
    const bool smooth = !g_pPreferences || g_pPreferences->m_curveSmoothing.Get();
    m_pSwathDensity->setCurrentIndex(kp480 ? 0 : 1);
    m_pCurveSmooth->setCurrentIndex(smooth ? 0 : 1);

    m_pAngle->SetKeypadTitle(tr("Enter tight turn warning angle"));
    m_pAngle->SetUnits(kUnitDegrees);
    m_pAngle->SetAllowNegative(0);
    m_pAngle->SetRange(kLowestAngle, kHighestAngle);
    m_pAngle->SetValue(g_pPreferences ? g_pPreferences->m_tightTurnAngle.Get() : 90.0, kUnitDegrees, 0);
    m_pLookAhead->SetKeypadTitle(tr("Enter tight turn look ahead time"));
    m_pLookAhead->SetUnits(kUnitSeconds);
    m_pLookAhead->SetAllowNegative(0);
    m_pLookAhead->SetRange(0.0, kLongestLookAhead);
    m_pLookAhead->SetValue(g_pPreferences ? g_pPreferences->m_tightTurnLookAheadTime.Get() : 5.0, kUnitSeconds, 0);
}

void GuidanceSetup::buttonCancel_clicked()
{
    reject();
}

void GuidanceSetup::buttonOK_clicked()
{
    if (!g_pPreferences) {
        accept();
        return;
    }
    CPreferences& prefs = *g_pPreferences;
    const bool smooth = m_pCurveSmooth->currentIndex() == 0;
    if (smooth != prefs.m_curveSmoothing.Get()) {
        CProgramLog::Log(eLogDebug, "Curve Smoothing: %s", smooth ? "Enabled" : "None");
        prefs.m_curveSmoothing.Set(smooth);
    }
    const bool kp480 = m_pSwathDensity->currentIndex() == 0;
    if (kp480 != prefs.m_kp480SwathDensity.Get()) {
        CProgramLog::Log(eLogDebug, "Guidance Generation: %s", kp480 ? "v3.2 compatible" : "v5");
        prefs.m_kp480SwathDensity.Set(kp480);
    }
    const double angle = std::clamp(m_pAngle->GetValue(), kLowestAngle, kHighestAngle);
    if (angle != prefs.m_tightTurnAngle.Get())
        prefs.m_tightTurnAngle.Set(angle);
    const double lookAhead = std::clamp(m_pLookAhead->GetValue(), 0.0, kLongestLookAhead);
    if (lookAhead != prefs.m_tightTurnLookAheadTime.Get())
        prefs.m_tightTurnLookAheadTime.Set(lookAhead);
    FPL_SetTightTurnWarning(prefs.m_tightTurnAngle.Get() * kRadiansPerDegree, prefs.m_tightTurnLookAheadTime.Get());
    accept();
}
