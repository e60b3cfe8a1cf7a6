/*
 * Keeps one mounting in two forms, the three angles and an orientation object, and shows it as a
 * picture and as three entry fields. A turn button changes the orientation first and reads the
 * angles back from it; a typed or handed-in angle is first brought into one turn and then put into
 * the orientation. Both paths end by refreshing the picture and rewriting all three fields, so
 * that the views agree. The turn buttons and the entry fields share one area of the form, with one
 * group shown at a time.
 */
#include "plugins/Steerline/SteerlineCalOrientationDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/Pictures.h"
#include "plugins/Steerline/SteerlineCalFormWidgets.h"
#include "utilities/FontsAndPalettes.h"

#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

namespace {

// Marked for translation only; init translates it when it fills the label.
const char* const kInstructions = QT_TRANSLATE_NOOP(
    "CSteerlineCalOrientationDialog",
    "Rotate the image to match the orientation of the controller in the cab, or enter the orientation angles "
    "directly by pressing the Direct Entry button. The image represents the position of the controller looking "
    "down from the top, with the nose of the tractor pointing to the top of the screen.");

constexpr int kButtonHeight = 48;

// The pictures of the 24 mountings and of any other one, read from the
// image folder once, on the first form's first refresh.
const QPixmap& Picture(const QString& name)
{
    // Filled on first use and not at program start, because a QPixmap needs the running GUI
    // application.
    static QHash<QString, QPixmap> pictures;
    // The fill ends with an unconditional insert, so the table is not empty afterwards and the
    // loading happens once.
    if (pictures.isEmpty()) {
        CControllerOrientation orientation;
        for (int yaw = 0; yaw < 4; ++yaw)
            for (int pitch = 0; pitch < 4; ++pitch)
                for (int roll = 0; roll < 4; ++roll) {
                    // The loops go through 4 x 4 x 4 = 64 sets of angles for 24 mountings, so
                    // different sets give the same name; the check below loads each picture once.
                    orientation.SetEulerAngles(static_cast<float>(yaw * 90), static_cast<float>(pitch * 90),
                                               static_cast<float>(roll * 90));
                    const QString each = orientation.GetPictureName();
                    if (!pictures.contains(each))
                        pictures.insert(each, Pictures::Load(each));
                }
        // 45 degrees of yaw is not a right-angle mounting, so this asks for the name used for the
        // other orientations.
        orientation.SetEulerAngles(45.0f, 0.0f, 0.0f);
        const QString other = orientation.GetPictureName();
        pictures.insert(other, Pictures::Load(other));
    }
    // An unknown name gives an empty pixmap, which leaves the label blank. Both results are
    // references to static objects, and the table no longer changes once it is filled, so they
    // stay valid.
    static const QPixmap none;
    const auto found = pictures.constFind(name);
    return found == pictures.constEnd() ? none : *found;
}

// The same angle within [0, 360); false for a value that is not a number.
bool OneTurn(float value, float& angle)
{
    // The caller's angle is left untouched here, so a value that is infinite or not a number keeps
    // the earlier angle.
    if (!std::isfinite(value))
        return false;
    // fmod keeps the sign of the value: 450 gives 90, but -90 stays -90 and needs the added turn
    // to become 270.
    double a = std::fmod(static_cast<double>(value), 360.0);
    if (a < 0)
        a += 360.0;
    angle = static_cast<float>(a);
    // Narrowing to float can round up to a full turn: a value a hair below zero becomes just under
    // 360 as a double and exactly 360 as a float. That is the same angle as 0, and the range
    // excludes 360.
    if (angle >= 360.0f)
        angle = 0.0f;
    return true;
}

} // namespace

CSteerlineCalOrientationDialog::CSteerlineCalOrientationDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CSteerlineCalOrientationDialog"));
    setFixedSize(640, 480);

    pixmapController = new QLabel(this);
    pixmapController->setObjectName(QStringLiteral("pixmapController"));
    // Its box around the whole 360 x 310 picture.
    pixmapController->setGeometry(9, 39, 362, 312);
    pixmapController->setFrameShape(QFrame::Box);
    pixmapController->setScaledContents(false);
    pixmapController->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    groupBoxRotationControls = new QGroupBox(this);
    groupBoxRotationControls->setObjectName(QStringLiteral("groupBoxRotationControls"));
    groupBoxRotationControls->setGeometry(380, 40, 240, 310);
    pushButtonUp = CalibrationWidgets::Button(groupBoxRotationControls, "pushButtonUp", 60, 30, 110);
    pushButtonLeft = CalibrationWidgets::Button(groupBoxRotationControls, "pushButtonLeft", 10, 90, 110);
    pushButtonRight = CalibrationWidgets::Button(groupBoxRotationControls, "pushButtonRight", 120, 90, 110);
    pushButtonDown = CalibrationWidgets::Button(groupBoxRotationControls, "pushButtonDown", 60, 150, 110);
    pushButtonAntiClockwise =
        CalibrationWidgets::Button(groupBoxRotationControls, "pushButtonAntiClockwise", 10, 240, 110);
    pushButtonClockwise = CalibrationWidgets::Button(groupBoxRotationControls, "pushButtonClockwise", 120, 240, 110);

    groupBoxDirectEntry = new QGroupBox(this);
    groupBoxDirectEntry->setObjectName(QStringLiteral("groupBoxDirectEntry"));
    // The same rectangle as the rotation controls; the two groups take turns in it, so code that
    // shows one has to hide the other.
    groupBoxDirectEntry->setGeometry(380, 40, 240, 310);
    auto label = [this](const char* objectName, int y, int width) {
        auto* l = new QLabel(groupBoxDirectEntry);
        l->setObjectName(QString::fromLatin1(objectName));
        l->setGeometry(10, y, width, 21);
        return l;
    };
    textLabel2 = label("textLabel2", 30, 50);
    textLabel3 = label("textLabel3", 110, 50);
    textLabel3_2 = label("textLabel3_2", 190, 40);
    // An empty widget that marks the place and size of an entry field; init attaches a CLineEditX
    // to each.
    auto placeholder = [this](const char* objectName, int y) {
        auto* w = new QWidget(groupBoxDirectEntry);
        w->setObjectName(QString::fromLatin1(objectName));
        w->setGeometry(70, y, 160, 60);
        return w;
    };
    lineEditYaw = placeholder("lineEditYaw", 30);
    lineEditPitch = placeholder("lineEditPitch", 110);
    lineEditRoll = placeholder("lineEditRoll", 190);

    textLabelInstructions = new QLabel(this);
    textLabelInstructions->setObjectName(QStringLiteral("textLabelInstructions"));
    // Across to the keys' column (at 380), for as large a font as will fit.
    textLabelInstructions->setGeometry(20, 360, 350, 110);
    textLabelInstructions->setWordWrap(true);
    textLabelInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    pushButtonDirectEntryEnable = CalibrationWidgets::Button(this, "pushButtonDirectEntryEnable", 380, 360, 240);
    pushButtonClose = CalibrationWidgets::Button(this, "pushButtonClose", 380, 420, 110);
    pushButtonOK = CalibrationWidgets::Button(this, "pushButtonOK", 510, 420, 110);

    // Before init, which uses the window title set here and fills the instructions that
    // languageChange clears.
    languageChange();

    connect(pushButtonUp, &QPushButton::clicked, this, &CSteerlineCalOrientationDialog::onButtonUp);
    connect(pushButtonLeft, &QPushButton::clicked, this, &CSteerlineCalOrientationDialog::onButtonLeft);
    connect(pushButtonRight, &QPushButton::clicked, this, &CSteerlineCalOrientationDialog::onButtonRight);
    connect(pushButtonDown, &QPushButton::clicked, this, &CSteerlineCalOrientationDialog::onButtonDown);
    connect(pushButtonAntiClockwise, &QPushButton::clicked, this,
            &CSteerlineCalOrientationDialog::onButtonRotateAnticlockwise);
    connect(pushButtonClockwise, &QPushButton::clicked, this,
            &CSteerlineCalOrientationDialog::onButtonRotateClockwise);
    connect(pushButtonClose, &QPushButton::clicked, this, &CSteerlineCalOrientationDialog::onButtonClose);
    connect(pushButtonDirectEntryEnable, &QPushButton::clicked, this,
            &CSteerlineCalOrientationDialog::onButtonDirectEntry);
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalOrientationDialog::onButtonOK);

    init();
}

CSteerlineCalOrientationDialog::~CSteerlineCalOrientationDialog() = default;

void CSteerlineCalOrientationDialog::init()
{
    m_Yaw = m_Pitch = m_Roll = 0.0f;

    // Creates the entry field for one angle, attaches it to its placeholder with two decimals and
    // connects its slot. The pointer is taken by reference, so that the member itself is set.
    auto field = [this](const char* prompt, QWidget* placeholder, CLineEditX*& edit,
                        void (CSteerlineCalOrientationDialog::*slot)()) {
        edit = new CLineEditX(groupBoxDirectEntry, tr(prompt).toUtf8().constData());
        edit->Attach(placeholder, eDecimal, 0, 2);
        connect(edit, &CLineEditX::ValueChanged, this, slot);
    };
    field(QT_TR_NOOP("Enter Yaw Angle"), lineEditYaw, m_YawEdit,
          &CSteerlineCalOrientationDialog::onEditYawValueChanged);
    field(QT_TR_NOOP("Enter Pitch Angle"), lineEditPitch, m_PitchEdit,
          &CSteerlineCalOrientationDialog::onEditPitchValueChanged);
    field(QT_TR_NOOP("Enter Roll Angle"), lineEditRoll, m_RollEdit,
          &CSteerlineCalOrientationDialog::onEditRollValueChanged);

    SetTitle(windowTitle());
    for (QWidget* w : {static_cast<QWidget*>(pixmapController), static_cast<QWidget*>(groupBoxRotationControls),
                       static_cast<QWidget*>(groupBoxDirectEntry), static_cast<QWidget*>(textLabel2),
                       static_cast<QWidget*>(textLabel3), static_cast<QWidget*>(textLabel3_2)})
        w->setFont(kFontHelvetica16);
    textLabelInstructions->setFont(kFontHelvetica16);
    // findChildren searches the whole tree of widgets; the test of the parent limits the font and
    // the fixed height to the form's own buttons and the turn buttons, and leaves alone those
    // nested elsewhere.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->parentWidget() == this || b->parentWidget() == groupBoxRotationControls) {
            b->setFont(kFontHelvetica16);
            b->setFixedHeight(kButtonHeight);
        }
    }

    // The three entry fields have to exist by now, as ShowAngles writes to them without a check.
    m_Orientation.SetEulerAngles(0.0f, 0.0f, 0.0f);
    RefreshPicture();
    ShowAngles(0.0f, 0.0f, 0.0f);
    groupBoxRotationControls->show();
    groupBoxDirectEntry->hide();
    // onButtonDirectEntry reads the checked state, so the button has to work as a toggle.
    pushButtonDirectEntryEnable->setCheckable(true);
    pushButtonDirectEntryEnable->setChecked(false);
    // Set after the font and before the fitting, which needs the final text to work with.
    textLabelInstructions->setText(tr(kInstructions));
    // The instructions take seven lines at 16 pixels: they get the largest
    // font that fits under the picture, beside the Direct Entry and OK keys.
    FormWidgets::FitWrappedText(textLabelInstructions);
}

void CSteerlineCalOrientationDialog::languageChange()
{
    setWindowTitle(tr("Steerline Controller Orientation"));
    groupBoxRotationControls->setTitle(tr("Rotation Controls"));
    pushButtonUp->setText(tr("Up"));
    pushButtonLeft->setText(tr("Left"));
    pushButtonRight->setText(tr("Right"));
    pushButtonDown->setText(tr("Down"));
    pushButtonAntiClockwise->setText(tr("Anticlockwise"));
    pushButtonClockwise->setText(tr("Clockwise"));
    groupBoxDirectEntry->setTitle(tr("Orientation Direct Entry"));
    textLabel2->setText(tr("Yaw"));
    textLabel3->setText(tr("Pitch"));
    textLabel3_2->setText(tr("Roll"));
    pushButtonDirectEntryEnable->setText(tr("Direct Entry"));
    pushButtonClose->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
    textLabelInstructions->clear();
}

// Called after every change of the orientation. Typing a new angle often leaves the name as it
// was, and then the label is not touched. The shown name starts out empty, so the first call
// normally sets a picture.
void CSteerlineCalOrientationDialog::RefreshPicture()
{
    const QString name = m_Orientation.GetPictureName();
    if (name == m_ShownPicture)
        return;
    m_ShownPicture = name;
    pixmapController->setPixmap(Picture(name));
}

// Takes the stored angles and chooses the way to edit them. Each angle is checked by itself: with
// a yaw that is not a number, the yaw held so far stays while pitch and roll are still taken. For
// example -90, 0, 450 is kept as 270, 0, 90.
void CSteerlineCalOrientationDialog::SetAngles(float yaw, float pitch, float roll)
{
    OneTurn(yaw, m_Yaw);
    OneTurn(pitch, m_Pitch);
    OneTurn(roll, m_Roll);
    m_Orientation.SetEulerAngles(m_Yaw, m_Pitch, m_Roll);
    RefreshPicture();
    ShowAngles(m_Yaw, m_Pitch, m_Roll);
    // A quarter turn only leads from one right-angle mounting to another, so any other orientation
    // opens with the entry fields.
    ShowRotationControls(m_Orientation.IsSelected());
}

// Gives the angles as they stand, including changes made before a Cancel; whoever calls this has
// to look at the dialog's result first.
void CSteerlineCalOrientationDialog::GetAngles(float& yaw, float& pitch, float& roll) const
{
    yaw = m_Yaw;
    pitch = m_Pitch;
    roll = m_Roll;
}

void CSteerlineCalOrientationDialog::ShowAngles(float yaw, float pitch, float roll)
{
    m_YawEdit->SetDouble(yaw, 2);
    m_PitchEdit->SetDouble(pitch, 2);
    m_RollEdit->SetDouble(roll, 2);
}

// Sets both groups and the toggle together. For an orientation that is not at right angles the
// toggle is checked and disabled, so the operator stays with the entry fields. setChecked does not
// emit clicked, so onButtonDirectEntry does not run and the groups have to be switched here.
void CSteerlineCalOrientationDialog::ShowRotationControls(bool rightAngle)
{
    groupBoxRotationControls->setVisible(rightAngle);
    groupBoxDirectEntry->setVisible(!rightAngle);
    pushButtonDirectEntryEnable->setChecked(!rightAngle);
    pushButtonDirectEntryEnable->setEnabled(rightAngle);
}

// The shared path of the six turn buttons, which differ only in the member function they pass in.
// All three angles are read back, because one quarter turn of the controller can change more than
// one of them.
void CSteerlineCalOrientationDialog::AfterTurn(void (CControllerOrientation::*turn)())
{
    (m_Orientation.*turn)();
    m_Orientation.GetEulerAngles(m_Yaw, m_Pitch, m_Roll);
    RefreshPicture();
    ShowAngles(m_Yaw, m_Pitch, m_Roll);
}

void CSteerlineCalOrientationDialog::onButtonUp()
{
    AfterTurn(&CControllerOrientation::RotateUp);
}

void CSteerlineCalOrientationDialog::onButtonLeft()
{
    AfterTurn(&CControllerOrientation::RotateLeft);
}

void CSteerlineCalOrientationDialog::onButtonRight()
{
    AfterTurn(&CControllerOrientation::RotateRight);
}

void CSteerlineCalOrientationDialog::onButtonDown()
{
    AfterTurn(&CControllerOrientation::RotateDown);
}

void CSteerlineCalOrientationDialog::onButtonRotateAnticlockwise()
{
    AfterTurn(&CControllerOrientation::RotateAnticlockwise);
}

void CSteerlineCalOrientationDialog::onButtonRotateClockwise()
{
    AfterTurn(&CControllerOrientation::RotateClockwise);
}

void CSteerlineCalOrientationDialog::onButtonClose()
{
    reject();
}

// Qt has already toggled the button when clicked arrives, so isChecked gives the new state. Only
// the visibility changes; both groups work on the same angles, so nothing has to be carried over.
void CSteerlineCalOrientationDialog::onButtonDirectEntry()
{
    const bool direct = pushButtonDirectEntryEnable->isChecked();
    groupBoxRotationControls->setVisible(!direct);
    groupBoxDirectEntry->setVisible(direct);
}

void CSteerlineCalOrientationDialog::onButtonOK()
{
    accept();
}

// The shared end of the three entry slots. Writing the fields again shows the angle as it was
// taken: 370 turns into 10.00, and a rejected value gives way to the one before. The choice
// between entry fields and turn buttons is left as it is, so the fields do not disappear while
// angles are being typed.
void CSteerlineCalOrientationDialog::AfterEntry()
{
    m_Orientation.SetEulerAngles(m_Yaw, m_Pitch, m_Roll);
    RefreshPicture();
    ShowAngles(m_Yaw, m_Pitch, m_Roll);
}

void CSteerlineCalOrientationDialog::onEditYawValueChanged()
{
    // Only this field is read; the other two angles keep their full value and are not taken back
    // from their rounded display.
    OneTurn(static_cast<float>(m_YawEdit->GetDouble()), m_Yaw);
    AfterEntry();
}

void CSteerlineCalOrientationDialog::onEditRollValueChanged()
{
    OneTurn(static_cast<float>(m_RollEdit->GetDouble()), m_Roll);
    AfterEntry();
}

void CSteerlineCalOrientationDialog::onEditPitchValueChanged()
{
    OneTurn(static_cast<float>(m_PitchEdit->GetDouble()), m_Pitch);
    AfterEntry();
}
