/*
 * Helpers without state of their own, from which calibration forms are put together. The widget
 * makers place children at fixed pixel positions, leave their deletion to the Qt parent and name
 * them so that they can be found; BuildPlainForm joins several into a whole 640 by 480 form. The
 * others reach the running services (manager, dispatcher, display units, settings store) afresh at
 * each call.
 */
#include "plugins/PDControl/CalibrationFormParts.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "core/GUI/BaseDialog.h"
#include "core/GUI/Pictures.h"
#include "core/Preferences/PreferenceAccess.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PluginManager/PluginServices.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace CalibrationForm {

CKelto* FindKelto()
{
    // The cast also gives null when the controller found is of another class, so one null test
    // covers both cases.
    return dynamic_cast<CKelto*>(PluginServices::FindProductController(CPDController::kProductControlType));
}

void PublishWarning(const QString& heading, const QString& text)
{
    SMessageBoxRequest request(2, heading, text, QString(), QString(), QString(), 0, -1);
    g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

QPushButton* Button(QWidget* parent, const char* name, const QRect& place)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QRect& place, int pixelSize, bool bold)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(place);
    // With neither asked for, the label keeps following its parent's font. A size alone also sets
    // bold off, since setBold runs in either case.
    if (pixelSize > 0 || bold) {
        QFont font = label->font();
        if (pixelSize > 0)
            font.setPixelSize(pixelSize);
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}

QLabel* Instructions(QWidget* parent, const QRect& place)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName("instructionsGroup");
    group->setGeometry(place);
    group->setTitle(QCoreApplication::translate("CBaseCalibrationDialog", "Instructions"));
    // Placed relative to the frame, with 20 pixels kept above for the frame's title and 8 on the
    // other sides: a 620 by 310 frame holds a 604 by 282 body.
    QLabel* body = Label(group, "instructionsBodyLabel", QRect(8, 20, place.width() - 16, place.height() - 28),
                         12, true);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    body->setText("[instructions appear here]");
    return body;
}

void BuildPlainForm(QDialog* form, const QString& title, QLabel*& description, QLabel*& instructions)
{
    form->setFixedSize(640, 480);
    form->setWindowTitle(title);
    if (auto* dialog = dynamic_cast<CBaseDialog*>(form))
        dialog->SetTitle(title);
    const int top = CBaseDialog::kTitleHeight;
    description = Label(form, "descriptionLabel", QRect(10, top + 5, 460, 50), 16);
    // Ends at the title height plus 370, so a title bar of up to 45 pixels leaves it clear of the
    // button at 415.
    instructions = Instructions(form, QRect(10, top + 60, 620, 310));
    QPushButton* ok = Button(form, "okButton", QRect(490, 415, 140, 55));
    ok->setText(QCoreApplication::translate("CBaseCalibrationDialog", "OK"));
    QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
}

void ValueLabels(std::initializer_list<QLabel*> labels)
{
    for (QLabel* value : labels) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setText("value goes here");
    }
}

QLabel* Caution(QWidget* parent, const QRect& place, bool withPicture)
{
    auto* caution = new QGroupBox(parent);
    caution->setObjectName("cautionGroup");
    caution->setGeometry(place);
    const int gap = 5;
    int textLeft = gap;
    if (withPicture) {
        // Centres the picture: in a frame of kCautionHeight, 114, it runs from 7 to 107, and the
        // text starts at 5 + 100 + 5 = 110 from the left.
        const int top = (place.height() - kCautionPictureSize) / 2;
        QLabel* picture =
            Label(caution, "cautionPixmap", QRect(gap, top, kCautionPictureSize, kCautionPictureSize));
        picture->setPixmap(Pictures::Load("caution_label.png"));
        picture->setScaledContents(true);
        textLeft += kCautionPictureSize + gap;
    }
    QLabel* text = Label(caution, "cautionDetailsLabel",
                         QRect(textLeft, gap, place.width() - textLeft - gap, place.height() - 2 * gap),
                         kCautionPixels, true);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    return text;
}

QString CautionText()
{
    // The tags are part of the text that is looked up, so changing them here needs the same change
    // in the translations.
    return QCoreApplication::translate("CBaseCalibrationDialog",
                                       "<b><p align=\"center\">MOVING PARTS DURING THIS OPERATION.</p></b>\n"
                                       "<b><p align=\"center\">STAY CLEAR OF IMPLEMENT!</p></b>");
}

bool MetricVolume()
{
    const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    return !units || units->GetVolumeUnits() == eLitres;
}

void UpdateMasterButton(QPushButton* button, CKelto* kelto, bool running)
{
    // Without a manager there is no switch to work, so the button hides then too.
    if (!kelto || kelto->IsMasterSwitchConnected()) {
        button->hide();
        return;
    }
    button->show();
    // A disabled button still takes setChecked, so the end of a run unchecks it even with the
    // switch on. The button has to be checkable for this.
    button->setEnabled(running);
    // setChecked reports a change through toggled(), which sets the switch.
    button->setChecked(running && kelto->IsMasterSwitchOn());
}

void SaveWorkingSets()
{
    ConfigStore::SaveGroup("VRWorkingSets");
}

} // namespace CalibrationForm
