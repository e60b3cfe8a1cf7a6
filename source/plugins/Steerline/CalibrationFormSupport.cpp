/*
 * Gives a calibration form its common frame and wires its two buttons to the dialog's accept() and
 * reject(), handing the buttons back so that the caller can adapt them.
 */
#include "plugins/Steerline/CalibrationFormSupport.h"

#include "core/GUI/BaseDialog.h"
#include "utilities/FontsAndPalettes.h"

#include <QPushButton>

namespace CalibrationForm {

namespace {

constexpr int kButtonWidth = 128;
constexpr int kButtonHeight = 48;
constexpr int kButtonTop = 420;

QPushButton* MakeButton(CBaseDialog* form, const char* name, const QString& text, int x)
{
    auto* button = new QPushButton(text, form);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, kButtonTop, kButtonWidth, kButtonHeight);
    button->setFont(kFontHelvetica16);
    // A click then leaves the keyboard focus with the form's own widgets.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

SButtons SetUp(CBaseDialog* form, const char* className, const QString& caption)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QString::fromLatin1(className));
    form->setFixedSize(640, 480);
    form->setWindowTitle(caption);
    form->SetTitle(caption);
    // The pointers are only lent: the form is the parent of both buttons and deletes them, so they
    // must not be used after it is gone.
    SButtons buttons;
    buttons.cancel = MakeButton(form, "pushButtonCancel", QObject::tr("Cancel"), 10);
    buttons.ok = MakeButton(form, "pushButtonOK", QObject::tr("OK"), 500);
    QObject::connect(buttons.ok, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, form, &QDialog::reject);
    return buttons;
}

} // namespace CalibrationForm
