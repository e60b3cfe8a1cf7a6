/*
 * Builds named child widgets at fixed places and handles the shared polling of the value forms.
 * StartPolling in the header and StopPolling here are a pair: the first creates the timer and
 * subscribes, the second undoes both.
 */
#include "plugins/Steerline/SteerlineCalFormWidgets.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "utilities/FontsAndPalettes.h"

#include <QLabel>
#include <QPushButton>

namespace CalibrationWidgets {

QLabel* Label(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, width, height);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, width, height);
    // A press on the button leaves the keyboard focus where it is.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QWidget* Placeholder(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

void UseSharedFont(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets)
        w->setFont(kFontHelvetica16);
}

void SubscribeSteeringInformation(CBaseDialog* form)
{
    form->Subscribe(kSteeringInfoMessage);
    form->Subscribe(kSteeringNoticeMessage);
}

// The timer is taken by reference and set to null, so a second call deletes nothing. It is deleted
// at once, so this must not be called from a slot of the timer's own timeout.
void StopPolling(CBaseDialog* form, QTimer*& timer)
{
    if (timer) {
        timer->stop();
        delete timer;
        timer = nullptr;
    }
    form->Unsubscribe(kSteeringInfoMessage);
    form->Unsubscribe(kSteeringNoticeMessage);
}

// The form's controller travels as the message value, which directs the request.
void PublishRequest(CSteeringDialog* form, int id)
{
    form->Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, id, form->GetController()));
}

} // namespace CalibrationWidgets
