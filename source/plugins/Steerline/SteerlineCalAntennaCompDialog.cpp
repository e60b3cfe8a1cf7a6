/*
 * Lets the user edit three lengths and a side of the line, and turns the last length and the side
 * into one signed roll offset. The setters store a value and show it through a CLineEditX attached
 * to a placeholder widget. Typing leaves the stored members alone until OK copies the edited
 * fields over, so the getters give the new lengths only after that. The side buttons change
 * m_RollRight at once. SetController(4) rebuilds the distance editor with the implement's prompt
 * and sign choice.
 */
#include "plugins/Steerline/SteerlineCalAntennaCompDialog.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "plugins/Steerline/SteerlineCalFormWidgets.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/UnitsConverter.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// Sign choices handed to CLineEditX::Attach. Height and roll offset take none; the antenna
// distance takes right/left on the implement and forward/back otherwise.
constexpr int kSignNone = 0;
constexpr int kSignRightLeft = 2;
constexpr int kSignForwardBack = 3;
constexpr int kIconWarning = 2;




} // namespace

CSteerlineCalAntennaCompDialog::CSteerlineCalAntennaCompDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CSteerlineCalAntennaCompDialog"));
    setFixedSize(640, 480);
    groupBox3 = new QGroupBox(this);
    groupBox3->setObjectName(QStringLiteral("groupBox3"));
    groupBox3->setGeometry(20, 50, 561, 130);
    // Each caption centred on the line of its field or key.
    textLabel7 = CalibrationWidgets::Label(groupBox3, "textLabel7", 20, 17, 350, 30);
    lineEditAntHeight = CalibrationWidgets::Placeholder(groupBox3, "lineEditAntHeight", 380, 14, 160, 36);
    textLabel7_2 = CalibrationWidgets::Label(groupBox3, "textLabel7_2", 20, 77, 350, 30);
    lineEditAntForward = CalibrationWidgets::Placeholder(groupBox3, "lineEditAntForward", 380, 74, 160, 36);
    groupBox4 = new QGroupBox(this);
    groupBox4->setObjectName(QStringLiteral("groupBox4"));
    groupBox4->setGeometry(20, 190, 560, 200);
    textLabel8 = CalibrationWidgets::Label(groupBox4, "textLabel8", 20, 22, 350, 30);
    lineEditRollOffset = CalibrationWidgets::Placeholder(groupBox4, "lineEditRollOffset", 380, 19, 160, 36);
    textLabel2 = CalibrationWidgets::Label(groupBox4, "textLabel2", 20, 79, 350, 30);
    pushButtonRight = CalibrationWidgets::Button(groupBox4, "pushButtonRight", 380, 70);
    pushButtonRight->setCheckable(true);
    textLabel2_2 = CalibrationWidgets::Label(groupBox4, "textLabel2_2", 20, 139, 350, 30);
    pushButtonLeft = CalibrationWidgets::Button(groupBox4, "pushButtonLeft", 380, 130);
    pushButtonLeft->setCheckable(true);
    pushButtonOK = CalibrationWidgets::Button(this, "pushButtonOK", 500, 420);
    pushButtonCancel = CalibrationWidgets::Button(this, "pushButtonCancel", 10, 420);

    // Must run before init(), which copies the window title set here into the dialog's own title.
    languageChange();
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalAntennaCompDialog::onButtonCancel);
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalAntennaCompDialog::onButtonOK);
    connect(pushButtonLeft, &QPushButton::clicked, this, &CSteerlineCalAntennaCompDialog::onButtonLeft);
    connect(pushButtonRight, &QPushButton::clicked, this, &CSteerlineCalAntennaCompDialog::onButtonRight);
    init();
}

CSteerlineCalAntennaCompDialog::~CSteerlineCalAntennaCompDialog()
{
    destroy();
}

void CSteerlineCalAntennaCompDialog::init()
{
    SetTitle(windowTitle());
    CalibrationWidgets::UseSharedFont({textLabel7, textLabel7_2, textLabel8, textLabel2, textLabel2_2, pushButtonRight,
                                       pushButtonLeft, pushButtonOK, pushButtonCancel});
    pushButtonRight->setFixedSize(128, 48);
    pushButtonLeft->setFixedSize(128, 48);
    m_RollOffsetDistance = m_AntennaDistance = m_AntennaHeight = 0.0f;
    m_DirectionChanged = false;
    m_HeightEdit = new CLineEditX(this, tr("Enter Antenna Height Above Ground").toUtf8().constData());
    m_HeightEdit->Attach(lineEditAntHeight, eDistance, kSignNone, 2);
    AttachDistance(false);
    m_RollOffsetEdit = new CLineEditX(this, tr("Enter Roll Offset").toUtf8().constData());
    m_RollOffsetEdit->Attach(lineEditRollOffset, eDistance, kSignNone, 2);
}

// Runs from the destructor body, so the editors go before QWidget's destructor deletes the
// placeholder widgets they are attached to.
void CSteerlineCalAntennaCompDialog::destroy()
{
    delete m_HeightEdit;
    delete m_DistanceEdit;
    delete m_RollOffsetEdit;
    m_HeightEdit = m_DistanceEdit = m_RollOffsetEdit = nullptr;
}

// Builds the distance editor anew, since the prompt and the sign choice are given when it is
// created and attached. The old editor is deleted first so that two never share
// lineEditAntForward; the first call deletes null, which does nothing. The new editor starts from
// m_AntennaDistance, so text typed in the old one is dropped.
void CSteerlineCalAntennaCompDialog::AttachDistance(bool implement)
{
    delete m_DistanceEdit;
    const QString prompt =
        implement ? tr("Enter Antenna Distance from centerline") : tr("Enter Antenna Distance From Fixed Axle");
    m_DistanceEdit = new CLineEditX(this, prompt.toUtf8().constData());
    m_DistanceEdit->Attach(lineEditAntForward, eDistance, implement ? kSignRightLeft : kSignForwardBack, 2);
    ShowValue(m_DistanceEdit, m_AntennaDistance);
}

void CSteerlineCalAntennaCompDialog::languageChange()
{
    setWindowTitle(tr("Steerline Roll/Antenna Compensation"));
    groupBox3->setTitle(QString());
    groupBox4->setTitle(QString());
    textLabel7->setText(tr("Antenna Height Above Ground"));
    textLabel7_2->setText(tr("Antenna Distance From Fixed Axle"));
    textLabel8->setText(tr("Roll Offset"));
    textLabel2->setText(tr("Vehicle is to the RIGHT of the line"));
    pushButtonRight->setText(tr("Right"));
    textLabel2_2->setText(tr("Vehicle is to the LEFT of the line"));
    pushButtonLeft->setText(tr("Left"));
    pushButtonOK->setText(tr("OK"));
    pushButtonCancel->setText(tr("Cancel"));
}

void CSteerlineCalAntennaCompDialog::SetController(int controller)
{
    CSteeringDialog::SetController(controller);
    // The form is built with the vehicle's wording, so only controller 4 needs changes.
    if (controller != 4)
        return;
    AttachDistance(true);
    textLabel7_2->setText(tr("Antenna Distance from centerline"));
    textLabel2->setText(tr("Implement is to the RIGHT of the line"));
    textLabel2_2->setText(tr("Implement is to the LEFT of the line"));
}

void CSteerlineCalAntennaCompDialog::ShowValue(CLineEditX* field, float metres) const
{
    field->SetDouble(metres, CUnitsConverter::kLengthDecimals);
}

void CSteerlineCalAntennaCompDialog::setAntennaHeight(float value)
{
    m_AntennaHeight = value;
    ShowValue(m_HeightEdit, value);
}

void CSteerlineCalAntennaCompDialog::setAntennaDistance(float value)
{
    m_AntennaDistance = value;
    ShowValue(m_DistanceEdit, value);
}

void CSteerlineCalAntennaCompDialog::setRollOffset(float value)
{
    // The form shows twice the offset's size and keeps the sign as a side. For example, -0.05 is
    // shown as 0.10 with Right checked, and getRollOffset() gives -0.05 back.
    m_RollOffsetDistance = std::fabs(value) + std::fabs(value);
    ShowValue(m_RollOffsetEdit, m_RollOffsetDistance);
    // Zero has no side of its own and falls to Right.
    m_RollRight = !(value > 0.0f);
    showRollDirection(m_RollRight);
}

float CSteerlineCalAntennaCompDialog::getRollOffset() const
{
    const float half = m_RollOffsetDistance / 2.0f;
    // Returns a plain zero; negating a zero half for the right side would give -0.0.
    if (half == 0.0f)
        return 0.0f;
    return m_RollRight ? -half : half;
}

void CSteerlineCalAntennaCompDialog::showRollDirection(bool right)
{
    // Both buttons are set each time: a click on a checkable button toggles it, so pressing the
    // side already chosen would otherwise leave neither checked.
    pushButtonRight->setChecked(right);
    pushButtonLeft->setChecked(!right);
}

void CSteerlineCalAntennaCompDialog::onButtonLeft()
{
    m_RollRight = false;
    showRollDirection(false);
    // Set even when the side was already chosen, so any press of a side button makes OK end as
    // accepted.
    m_DirectionChanged = true;
}

void CSteerlineCalAntennaCompDialog::onButtonRight()
{
    m_RollRight = true;
    showRollDirection(true);
    m_DirectionChanged = true;
}

void CSteerlineCalAntennaCompDialog::onButtonOK()
{
    bool changed = false;
    // Only edited fields are read back. An untouched value keeps the exact float the caller gave,
    // not the figure rounded for display.
    if (m_HeightEdit->IsChanged()) {
        m_AntennaHeight = static_cast<float>(m_HeightEdit->GetDouble());
        changed = true;
    }
    if (m_DistanceEdit->IsChanged()) {
        m_AntennaDistance = static_cast<float>(m_DistanceEdit->GetDouble());
        changed = true;
    }
    if (m_RollOffsetEdit->IsChanged()) {
        m_RollOffsetDistance = static_cast<float>(m_RollOffsetEdit->GetDouble());
        changed = true;
        // Height is read earlier in this method, so the limit is the height just entered. With a
        // height of 3.0, an offset distance of 3.2 becomes 0 while 3.0 is kept. The full distance
        // is compared, not the half that getRollOffset() returns.
        if (m_RollOffsetDistance > m_AntennaHeight) {
            m_RollOffsetDistance = 0.0f;
            SMessageBoxRequest request(kIconWarning,
                                       tr("The specified roll offset distance is too large. It cannot exceed the "
                                          "value of the antenna height. "),
                                       tr("The roll offset distance will now be set to zero. "), tr("OK"),
                                       QString(), QString(), 0, -1);
            // The box is only published, not waited for; the id is kept so that the box can be
            // told apart later. The dialog still goes on to accept, with the zeroed distance.
            m_LastWarningRequest = request.m_nRequestId;
            Publish(std::make_shared<SMessageBoxDataMessage>(request));
        }
    }
    if (m_DirectionChanged)
        changed = true;
    // Rejected here tells the caller that there is nothing to store, the same result as Cancel.
    if (changed)
        accept();
    else
        reject();
}

void CSteerlineCalAntennaCompDialog::onButtonCancel()
{
    reject();
}
