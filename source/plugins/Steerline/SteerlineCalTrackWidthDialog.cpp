/*
 * Builds a one-field form around a plain placeholder widget, to which init() attaches the actual
 * edit. setTrackSpacing() loads the current spacing into both the member and the field, and
 * onButtonOK() copies the field back to the member only for a changed value above 0. On the other
 * ways out the member keeps what it was given, so trackSpacing() stays valid after a rejection.
 */
#include "plugins/Steerline/SteerlineCalTrackWidthDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "plugins/Steerline/SteerlineCalFormWidgets.h"
#include "utilities/FontsAndPalettes.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kSignPlusMinus = 1;


} // namespace

CSteerlineCalTrackWidthDialog::CSteerlineCalTrackWidthDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CSteerlineCalTrackWidthDialog"));
    setFixedSize(640, 480);
    textLabel7 = new QLabel(this);
    textLabel7->setObjectName(QStringLiteral("textLabel7"));
    textLabel7->setGeometry(30, 70, 260, 30);
    lineEditTrackWidth = new QWidget(this);
    lineEditTrackWidth->setObjectName(QStringLiteral("lineEditTrackWidth"));
    lineEditTrackWidth->setGeometry(330, 65, 160, 36);
    pushButtonCancel = CalibrationWidgets::Button(this, "pushButtonCancel", 10, 420);
    pushButtonOK = CalibrationWidgets::Button(this, "pushButtonOK", 500, 420);
    // Has to run before init(), which copies the window title set here into the form's title.
    languageChange();
    connect(pushButtonOK, &QPushButton::clicked, this, &CSteerlineCalTrackWidthDialog::onButtonOK);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSteerlineCalTrackWidthDialog::onButtonClose);
    init();
}

CSteerlineCalTrackWidthDialog::~CSteerlineCalTrackWidthDialog()
{
    destroy();
}

void CSteerlineCalTrackWidthDialog::init()
{
    SetTitle(windowTitle());
    CalibrationWidgets::UseSharedFont({pushButtonOK, pushButtonCancel, textLabel7});
    m_TrackSpacingEdit = new CLineEditX(this, tr("Enter Distance Between Center Of Tracks").toUtf8().constData());
    m_TrackSpacingEdit->Attach(lineEditTrackWidth, eDistance, kSignPlusMinus, 2);
    // A spacing of 0 or below is no spacing: the keypad takes none.
    m_TrackSpacingEdit->SetRange(kNarrowest, kWidest);
}

void CSteerlineCalTrackWidthDialog::destroy()
{
    // The pointer is cleared after the delete, so a second call would delete nothing.
    delete m_TrackSpacingEdit;
    m_TrackSpacingEdit = nullptr;
}

void CSteerlineCalTrackWidthDialog::languageChange()
{
    setWindowTitle(tr("Steerline Track Spacing Calibration"));
    textLabel7->setText(tr("Distance Between Center of Tracks"));
    pushButtonCancel->setText(tr("Cancel"));
    pushButtonOK->setText(tr("OK"));
}

void CSteerlineCalTrackWidthDialog::setTrackSpacing(float value)
{
    m_TrackSpacing = value;
    m_TrackSpacingEdit->SetDouble(value, 2);
}

void CSteerlineCalTrackWidthDialog::onButtonOK()
{
    // OK on an untouched field counts as no change: after setTrackSpacing(1.5f) the form ends
    // Rejected and trackSpacing() still returns 1.5.
    if (m_TrackSpacingEdit->IsChanged()) {
        const double entered = m_TrackSpacingEdit->GetDouble();
        if (entered > 0.0) {
            m_TrackSpacing = static_cast<float>(entered);
            accept();
            return;
        }
    }
    // Reached with an unchanged field and with an entry that is not above 0; m_TrackSpacing has
    // not been touched in either case.
    reject();
}

void CSteerlineCalTrackWidthDialog::onButtonClose()
{
    reject();
}
