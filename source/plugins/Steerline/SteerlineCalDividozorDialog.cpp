/*
 * Lets the operator pick the wheel and the label direction of a wheel sensor with two pairs of
 * toggle buttons, and tells the caller through the dialog result whether a choice was pressed. The
 * caller's setters and the button handlers both go through setMountingLocation and setOrientation,
 * which store the value and redraw the pair, so value and buttons stay in step. The button
 * handlers alone raise the two change flags, and onButtonOK turns those flags into Accepted or
 * Rejected. Settings handed in by the caller therefore do not count as a change.
 */
#include "plugins/Steerline/SteerlineCalDividozorDialog.h"

#include "plugins/Steerline/SteerlineCalFormWidgets.h"
#include "utilities/FontsAndPalettes.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

// Positions are relative to the parent, so nested groups add up: the left wheel button at 15, 40
// lies in a group at 20, 30 inside one at 110, 50, which puts it at 145, 120 on the form.
QGroupBox* MakeGroup(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(x, y, w, h);
    group->setFont(kFontHelvetica16);
    return group;
}


// A checkable button flips by itself on a click, before its clicked handler runs; the setters then
// put both buttons of the pair right.
QPushButton* Toggle(QWidget* parent, const char* name, int x, int y)
{
    QPushButton* button = CalibrationWidgets::Button(parent, name, x, y);
    button->setCheckable(true);
    return button;
}

} // namespace

CSteerlineCalDividozorDialog::CSteerlineCalDividozorDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CSteerlineCalDividozorDialog"));
    setFixedSize(640, 480);
    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);
    groupBoxMountingOptions = MakeGroup(this, "groupBoxMountingOptions", 110, 50, 380, 320);
    groupBoxMoutingLocation = MakeGroup(groupBoxMountingOptions, "groupBoxMoutingLocation", 20, 30, 340, 120);
    pushButtonLeftWheel = Toggle(groupBoxMoutingLocation, "pushButtonLeftWheel", 15, 40);
    pushButtonRightWheel = Toggle(groupBoxMoutingLocation, "pushButtonRightWheel", 195, 40);
    groupBoxMountingOrientation =
        MakeGroup(groupBoxMountingOptions, "groupBoxMountingOrientation", 20, 170, 340, 120);
    pushButtonLabelUp = Toggle(groupBoxMountingOrientation, "pushButtonLabelUp", 15, 40);
    pushButtonLabelDown = Toggle(groupBoxMountingOrientation, "pushButtonLabelDown", 195, 40);
    pushButtonOK = CalibrationWidgets::Button(this, "pushButtonOK", 500, 420);
    pushButtonCancel = CalibrationWidgets::Button(this, "pushButtonCancel", 10, 420);

    // The captions must be set before init, which passes windowTitle() on to SetTitle.
    languageChange();
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalDividozorDialog::onButtonCancel);
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalDividozorDialog::onButtonOK);
    connect(pushButtonLabelDown, &QPushButton::clicked, this, &CSteerlineCalDividozorDialog::onButtonLabelDown);
    connect(pushButtonLabelUp, &QPushButton::clicked, this, &CSteerlineCalDividozorDialog::onButtonLabelUp);
    connect(pushButtonLeftWheel, &QPushButton::clicked, this, &CSteerlineCalDividozorDialog::onButtonLeftWheel);
    connect(pushButtonRightWheel, &QPushButton::clicked, this, &CSteerlineCalDividozorDialog::onButtonRightWheel);
    init();
}

void CSteerlineCalDividozorDialog::init()
{
    SetTitle(windowTitle());
    for (QPushButton* b : {pushButtonLeftWheel, pushButtonRightWheel, pushButtonLabelUp, pushButtonLabelDown,
                           pushButtonOK, pushButtonCancel})
        b->setFont(kFontHelvetica16);
    for (QPushButton* b : {pushButtonLeftWheel, pushButtonRightWheel, pushButtonLabelUp, pushButtonLabelDown})
        b->setFixedSize(128, 48);
    // Left wheel and label up stand until the caller hands in its own settings.
    setMountingLocation(1);
    setOrientation(0);
    m_LocationChanged = m_OrientationChanged = false;
}

void CSteerlineCalDividozorDialog::languageChange()
{
    setWindowTitle(tr("Steerline DiviDozor Calibration"));
    groupBoxMountingOptions->setTitle(tr("Mounting Options"));
    groupBoxMoutingLocation->setTitle(tr("Location"));
    pushButtonLeftWheel->setText(tr("Left Wheel"));
    pushButtonRightWheel->setText(tr("Right Wheel"));
    groupBoxMountingOrientation->setTitle(tr("Orientation"));
    pushButtonLabelUp->setText(tr("Label Up"));
    pushButtonLabelDown->setText(tr("Label Down"));
    pushButtonOK->setText(tr("OK"));
    pushButtonCancel->setText(tr("Cancel"));
}

// Any location other than 1 shows as the right wheel, in agreement with isLeftWheel(). Pressing
// the button that is already on flips it off, and this call turns it on again. setChecked does not
// emit clicked, so no handler runs from here.
void CSteerlineCalDividozorDialog::setMountingLocation(int location)
{
    m_MountingLocation = location;
    pushButtonLeftWheel->setChecked(location == 1);
    pushButtonRightWheel->setChecked(location != 1);
}

// The sense differs from the location: 0 selects the first button, label up, and any other value
// selects label down.
void CSteerlineCalDividozorDialog::setOrientation(int orientation)
{
    m_LabelOrientation = orientation;
    pushButtonLabelUp->setChecked(orientation == 0);
    pushButtonLabelDown->setChecked(orientation != 0);
}

void CSteerlineCalDividozorDialog::onButtonLeftWheel()
{
    setMountingLocation(1);
    // Raised even if the left wheel was chosen already, so OK after such a press still ends as
    // Accepted.
    m_LocationChanged = true;
}

void CSteerlineCalDividozorDialog::onButtonRightWheel()
{
    setMountingLocation(0);
    m_LocationChanged = true;
}

void CSteerlineCalDividozorDialog::onButtonLabelUp()
{
    setOrientation(0);
    m_OrientationChanged = true;
}

void CSteerlineCalDividozorDialog::onButtonLabelDown()
{
    setOrientation(1);
    m_OrientationChanged = true;
}

void CSteerlineCalDividozorDialog::onButtonOK()
{
    if (m_LocationChanged || m_OrientationChanged)
        accept();
    else
        reject();
}

void CSteerlineCalDividozorDialog::onButtonCancel()
{
    reject();
}
