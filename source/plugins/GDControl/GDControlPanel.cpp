/*
 * Builds two run panels on which the operator moves the blade offsets and, for a point and slope
 * design, the slope. In the first, SetControllers takes the surface type from the primary
 * controller and picks the matching page of keys. Slope changes from the step keys and from the
 * keypad meet in UpdateSlope, which refreshes the label, stores a changed angle as a preference
 * and hands it to the surface. The second panel gives each of its two controllers its own arrows,
 * coarse key and label.
 */
#include "plugins/GDControl/GDControlPanel.h"

#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/UnitsTranslation.h"
#include "utilities/UnitsConverter.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDController.h"
#include "utilities/AreEqual.h"
#include "utilities/ProgramLog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
// The keypad's entry kind and signed mode of the slope percent.
constexpr int kPercentEntry = 15;
constexpr int kSignedKeypad = 1;
constexpr double kSlopeSlack = 1e-4;

QFont Helvetica(int pixels, bool bold)
{
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The caption of a small toggle (the coarse keys, the two-line up-hill
// keys): a size smaller than the panel's, so that it stands clear of the
// key's edges.
QFont SmallKeyFont()
{
    return Helvetica(14, false);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                        bool toggle = false)
{
    // The parent owns the widget and deletes it, so the raw pointers kept by the panels need no
    // delete.
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setCheckable(toggle);
    return button;
}

QPushButton* MakeArrow(QWidget* parent, const char* name, const char* picture, const QRect& geometry)
{
    QPushButton* button = MakeButton(parent, name, QString(), geometry);
    const QPixmap pixmap = Pictures::Load(QString::fromLatin1(picture));
    if (pixmap.isNull()) {
        // Without the picture the key shows a triangle chosen by the first letter of the file
        // name: U gives the upward one, anything else the downward one. A renamed picture must
        // keep to this.
        button->setText(QString::fromUtf8(picture[0] == 'U' ? "\u25b2" : "\u25bc"));
    } else {
        button->setIcon(QIcon(pixmap));
        button->setIconSize(geometry.size() - QSize(8, 8));
    }
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Helvetica(16, false));
    return label;
}

// A blade offset in the display units, always at the same precision: a
// step from zero reads as long as zero itself ("0.000 m", "0.005 m").
QString OffsetText(double metres)
{
    return CUnitsTranslation::Units().FormatLength(metres, CUnitsConverter::eAutoUnits, false);
}

double StoredSlopePercent()
{
    const double degrees = g_pPreferences ? g_pPreferences->m_slope.Get() : 0.0;
    // The preference holds degrees while the panel works in percent: about 1.1458 degrees has a
    // tangent of 0.02, which is 2 percent. UpdateSlope converts the other way. Without preferences
    // the slope is zero.
    return std::tan(degrees * kPi / 180.0) * 100.0;
}

QString UpHillText(const char* side)
{
    // A free function has no tr of its own, so the context is spelled out; it must match the class
    // name for the panel's translations to be found.
    return QCoreApplication::translate("CGDControlPanel", "Up Hill") + QLatin1Char('\n') +
           QCoreApplication::translate("CGDControlPanel", side);
}

} // namespace

CGDControlPanel::CGDControlPanel(QWidget* parent) : CGDRunPanel(parent)
{
    setObjectName(QStringLiteral("gdControlPanel"));
    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName(QStringLiteral("gdModelPages"));
    m_pStack->setGeometry(8, 16, 104, 136);
    auto* pointSlope = new QWidget(m_pStack);
    auto* plane = new QWidget(m_pStack);
    auto* contour = new QWidget(m_pStack);
    auto* multiplane = new QWidget(m_pStack);
    // SetControllers selects pages by number, so this order fixes them: 0 point and slope, 1
    // plane, 2 contour, 3 multiplane.
    for (QWidget* page : {pointSlope, plane, contour, multiplane})
        m_pStack->addWidget(page);

    m_pDesign = MakeButton(plane, "gdDesignButton", tr("Design"), QRect(0, 40, 96, 48));
    m_pUp = MakeArrow(this, "gdOffsetUp", "UpArrow.png", QRect(180, 16, 48, 48));
    m_pDown = MakeArrow(this, "gdOffsetDown", "DownArrow.png", QRect(180, 96, 48, 48));
    m_pBench = MakeButton(this, "gdBenchButton", tr("Bench"), QRect(8, 152, 96, 48), true);
    m_pDeleteBench = MakeButton(this, "gdDeleteBenchButton", tr("Delete\nBenchmark"), QRect(132, 152, 96, 48));
    m_pDeleteBench->setEnabled(false);

    m_pUpHillGroup = new QButtonGroup(contour);
    m_pUpHillGroup->setExclusive(true);
    m_pUpHillLeft = MakeButton(contour, "gdUpHillLeft", UpHillText("Left"), QRect(0, 0, 51, 48), true);
    m_pUpHillRight = MakeButton(contour, "gdUpHillRight", UpHillText("Right"), QRect(53, 0, 51, 48), true);
    m_pUpHillGroup->addButton(m_pUpHillLeft);
    m_pUpHillGroup->addButton(m_pUpHillRight);
    m_pUpHillLeft->setFont(SmallKeyFont());
    m_pUpHillRight->setFont(SmallKeyFont());
    // An exclusive group starts with nothing checked; once a key is checked, a click can move the
    // choice but not clear it. GetLightbarValue reads just the left key, so the panel starts with
    // the reversed sign.
    m_pUpHillRight->setChecked(true);

    m_pSlopeUp = MakeButton(pointSlope, "gdSlopeUp", QStringLiteral("+"), QRect(0, 0, 48, 48));
    m_pSlopeDown = MakeButton(pointSlope, "gdSlopeDown", QStringLiteral("-"), QRect(0, 76, 48, 48));
    m_pSlopeUp->setFont(Helvetica(24, true));
    m_pSlopeDown->setFont(Helvetica(24, true));
    m_pEdit = MakeButton(pointSlope, "gdSlopeEdit", QStringLiteral("Edit"), QRect(54, 40, 48, 48));
    // The offset reads across the room between the arrows and the model's
    // page, the "Coarse" key beside the up arrow above it: a length with
    // its unit ("-0' 11.99\"") is wider than an arrow.
    m_pOffsetLabel = MakeLabel(this, "gdOffsetLabel", QRect(114, 68, 120, 24));
    m_pSlopeLabel = MakeLabel(pointSlope, "gdSlopeLabel", QRect(0, 52, 48, 24));
    // No slot is connected to this key: the offset handlers read its state at each arrow click, so
    // a change acts from the next click on.
    m_pCoarse = MakeButton(this, "gdCoarse", tr("Coarse"), QRect(120, 16, 56, 48), true);
    m_pCoarse->setFont(SmallKeyFont());

    connect(m_pUp, &QPushButton::clicked, this, &CGDControlPanel::onOffsetUpClick);
    connect(m_pDown, &QPushButton::clicked, this, &CGDControlPanel::onOffsetDownClick);
    connect(m_pSlopeUp, &QPushButton::clicked, this, &CGDControlPanel::onSlopeUpClick);
    connect(m_pSlopeDown, &QPushButton::clicked, this, &CGDControlPanel::onSlopeDownClick);
    connect(m_pEdit, &QPushButton::clicked, this, &CGDControlPanel::displayPointToSlopeDialog);
}

int CGDControlPanel::CurrentPage() const
{
    return m_pStack->currentIndex();
}

void CGDControlPanel::SetControllers(CGDController* primary, CGDController* secondary)
{
    m_pPrimary = primary;
    m_pSecondary = secondary;
    // Without a primary controller the label, the model type and the page stay as they were,
    // although both pointers are already replaced.
    if (!primary)
        return;
    const std::shared_ptr<CDesignSurface> surface = primary->GetDesignSurface();
    m_gradeonModelType = surface ? surface->GetType() : -1;
    UpdateOffsetLabel();
    switch (m_gradeonModelType) {
    case CDesignSurface::ePointSlopeLeveling:
        // The step size is read here and kept, so a changed preference acts from the next
        // SetControllers call. Without preferences it is zero and the step keys leave the slope
        // where it is.
        m_slopeStep = g_pPreferences ? g_pPreferences->m_slopeAdjust.Get() : 0.0;
        m_pStack->setCurrentIndex(0);
        // The percent has to be loaded before UpdateSlope runs, which would otherwise write a
        // stale value over the stored angle.
        m_slopePercent = StoredSlopePercent();
        UpdateSlope();
        break;
    case CDesignSurface::ePlaneLeveling:
        m_pStack->setCurrentIndex(1);
        m_slopePercent = 0.0;
        m_slopeStep = 0.0;
        break;
    case CDesignSurface::eContourLeveling:
        m_pStack->setCurrentIndex(2);
        break;
    case CDesignSurface::eMultiplaneLeveling:
        m_pStack->setCurrentIndex(3);
        break;
    default:
        break;
    }
}

void CGDControlPanel::Disengage()
{
    for (CGDController* controller : {m_pPrimary, m_pSecondary})
        if (controller)
            controller->SetEngaged(false, false);
}

double CGDControlPanel::GetOffset() const
{
    double sum = 0.0;
    int count = 0;
    for (CGDController* controller : {m_pPrimary, m_pSecondary}) {
        if (controller) {
            sum += controller->GetOffset();
            ++count;
        }
    }
    // The mean over the controllers present: offsets of 0.010 and 0.020 show as 0.015, and a
    // single controller shows its own. The test avoids a division by zero when there are none.
    return count ? sum / count : 0.0;
}

void CGDControlPanel::UpdateOffsetLabel()
{
    m_pOffsetLabel->setText(OffsetText(GetOffset()));
}

void CGDControlPanel::onOffsetUpClick()
{
    for (CGDController* controller : {m_pPrimary, m_pSecondary})
        if (controller)
            controller->RaiseOffset(m_pCoarse->isChecked());
    UpdateOffsetLabel();
}

void CGDControlPanel::onOffsetDownClick()
{
    for (CGDController* controller : {m_pPrimary, m_pSecondary})
        if (controller)
            controller->LowerOffset(m_pCoarse->isChecked());
    UpdateOffsetLabel();
}

void CGDControlPanel::StepSlope(double sign)
{
    if (!m_pPrimary)
        return;
    const std::shared_ptr<CDesignSurface> surface = m_pPrimary->GetDesignSurface();
    // A slope step starts a new segment on a point and slope surface and sets the primary offset
    // to zero, whether or not the new slope is accepted below.
    if (auto* pointSlope = dynamic_cast<CPointSlopeSurface*>(surface.get()))
        pointSlope->StartSegment();
    m_pPrimary->SetOffset(0.0);
    UpdateOffsetLabel();
    // The stored angle is a float: a step onto the limit lands a hair
    // beyond it and is taken as the limit.
    const double next = m_slopePercent + sign * m_slopeStep;
    // A step that goes further out is dropped whole, not cut to the limit, so the slope keeps its
    // last value.
    if (std::fabs(next) <= kSlopeLimit + kSlopeSlack)
        m_slopePercent = std::max(-kSlopeLimit, std::min(kSlopeLimit, next));
    UpdateSlope();
}

void CGDControlPanel::onSlopeUpClick()
{
    StepSlope(1.0);
}

void CGDControlPanel::onSlopeDownClick()
{
    StepSlope(-1.0);
}

void CGDControlPanel::UpdateSlope()
{
    if (!m_pPrimary)
        return;
    if (m_gradeonModelType != CDesignSurface::ePointSlopeLeveling)
        PelvanAssertFailed("m_gradeonModelType == ePointSlopeLeveling", "source/plugins/GDControl/GDControlPanel",
                           268);
    m_pSlopeLabel->setText(CUnitsTranslation().FormatValue(m_slopePercent, ePercent, 2));
    const double angle = std::atan(m_slopePercent / 100.0) * kDegreesPerRadian;
    const std::shared_ptr<CDesignSurface> surface = m_pPrimary->GetDesignSurface();
    // The store and the reset are kept for a real change, so the call from SetControllers, which
    // begins with the stored angle, does not normally reset the surface. The reset comes before
    // SetSlope, so that the new slope is the last thing the surface receives.
    if (g_pPreferences && !AreEqual(angle, g_pPreferences->m_slope.Get(), 0.001)) {
        g_pPreferences->m_slope.Set(angle);
        if (surface)
            surface->Reset();
    }
    if (auto* pointSlope = dynamic_cast<CPointSlopeSurface*>(surface.get()))
        pointSlope->SetSlope(angle);
}

void CGDControlPanel::displayPointToSlopeDialog()
{
    NumberKeyboard keypad(this, "gdSlopeKeypad");
    const QString title = tr("Enter Slope, in percent");
    keypad.setWindowTitle(title);
    keypad.SetTitle(title);
    keypad.SetDouble(StoredSlopePercent(), kPercentEntry, kSignedKeypad);
    keypad.SetRange(-kSlopeLimit, kSlopeLimit);
    if (keypad.exec() != QDialog::Accepted)
        return;
    // The check below negates an in-range test instead of testing for out of range, so that
    // not-a-number is refused too.
    const double percent = keypad.GetDouble();
    // The keypad warns about a value out of range; it is not taken.
    if (!(percent >= -kSlopeLimit && percent <= kSlopeLimit))
        return;
    m_slopePercent = percent;
    UpdateSlope();
}

double CGDControlPanel::GetLightbarValue() const
{
    if (!m_pPrimary)
        return 0.0;
    // The checked side sets the sign: a height error of 0.02 gives 0.02 with left up hill and
    // -0.02 with right. The key is read whichever page is showing, so its last choice counts for
    // the other models too.
    const double sign = m_pUpHillLeft->isChecked() ? 1.0 : -1.0;
    return sign * m_pPrimary->GetHeightError();
}

CGDTandemDualControlPanel::CGDTandemDualControlPanel(QWidget* parent) : CGDRunPanel(parent)
{
    setObjectName(QStringLiteral("gdTandemDualPanel"));
    // Apart, each caption clear of its key's edges.
    // The keys above the offsets, so that each offset reads whole across
    // its half of the panel, below its up arrow.
    m_pLeftCoarse = MakeButton(this, "gdLeftCoarse", tr("Coarse"), QRect(62, 16, 56, 48), true);
    m_pRightCoarse = MakeButton(this, "gdRightCoarse", tr("Coarse"), QRect(122, 16, 56, 48), true);
    for (QPushButton* coarse : {m_pLeftCoarse, m_pRightCoarse})
        coarse->setFont(SmallKeyFont());
    m_pLeftUp = MakeArrow(this, "gdLeftOffsetUp", "UpArrow.png", QRect(10, 16, 48, 48));
    m_pLeftDown = MakeArrow(this, "gdLeftOffsetDown", "DownArrow.png", QRect(10, 96, 48, 48));
    m_pRightUp = MakeArrow(this, "gdRightOffsetUp", "UpArrow.png", QRect(180, 16, 48, 48));
    m_pRightDown = MakeArrow(this, "gdRightOffsetDown", "DownArrow.png", QRect(180, 96, 48, 48));
    m_pLeftLabel = MakeLabel(this, "gdLeftOffsetLabel", QRect(4, 68, 114, 24));
    m_pRightLabel = MakeLabel(this, "gdRightOffsetLabel", QRect(120, 68, 114, 24));
    connect(m_pLeftUp, &QPushButton::clicked, this, &CGDTandemDualControlPanel::onLeftOffsetUpClick);
    connect(m_pLeftDown, &QPushButton::clicked, this, &CGDTandemDualControlPanel::onLeftOffsetDownClick);
    connect(m_pRightUp, &QPushButton::clicked, this, &CGDTandemDualControlPanel::onRightOffsetUpClick);
    connect(m_pRightDown, &QPushButton::clicked, this, &CGDTandemDualControlPanel::onRightOffsetDownClick);
}

void CGDTandemDualControlPanel::SetControllers(CGDController* left, CGDController* right)
{
    // The labels are not touched here; they follow when the panel is shown or UpdateOffsetLabel is
    // called.
    m_pLeft = left;
    m_pRight = right;
}

void CGDTandemDualControlPanel::ShowOffset(CGDController* controller, QLabel* label)
{
    // A missing controller leaves the last text of its label in place.
    if (controller)
        label->setText(OffsetText(controller->GetOffset()));
}

// The common path of the four arrow slots. The controller, coarse key and label passed in must
// belong to the same side, or an arrow would step by the other side's setting or show its result
// in the wrong place.
void CGDTandemDualControlPanel::Step(CGDController* controller, QAbstractButton* coarse, QLabel* label, bool up)
{
    if (!controller)
        return;
    if (up)
        controller->RaiseOffset(coarse->isChecked());
    else
        controller->LowerOffset(coarse->isChecked());
    // The offset is read back from the controller, so the label shows the value it holds and not
    // an assumed step.
    ShowOffset(controller, label);
}

void CGDTandemDualControlPanel::onLeftOffsetUpClick()
{
    Step(m_pLeft, m_pLeftCoarse, m_pLeftLabel, true);
}

void CGDTandemDualControlPanel::onLeftOffsetDownClick()
{
    Step(m_pLeft, m_pLeftCoarse, m_pLeftLabel, false);
}

void CGDTandemDualControlPanel::onRightOffsetUpClick()
{
    Step(m_pRight, m_pRightCoarse, m_pRightLabel, true);
}

void CGDTandemDualControlPanel::onRightOffsetDownClick()
{
    Step(m_pRight, m_pRightCoarse, m_pRightLabel, false);
}

void CGDTandemDualControlPanel::UpdateOffsetLabel()
{
    ShowOffset(m_pLeft, m_pLeftLabel);
    ShowOffset(m_pRight, m_pRightLabel);
}

void CGDTandemDualControlPanel::showEvent(QShowEvent* event)
{
    // The base class handles the event first; the labels are then read afresh, since the offsets
    // may have changed while the panel was hidden.
    CGDRunPanel::showEvent(event);
    UpdateOffsetLabel();
}
