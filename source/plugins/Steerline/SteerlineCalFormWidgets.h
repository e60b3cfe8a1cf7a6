#ifndef PLUGINS_STEERLINE_STEERLINECALFORMWIDGETS_H
#define PLUGINS_STEERLINE_STEERLINECALFORMWIDGETS_H

// What the value forms build their pages from: named labels, buttons (128 x
// 48 unless told) and placeholders for value fields at fixed places, the
// shared font for a set of them, and the poll of a form that asks its
// controller for values while it is open (a repeating timer and the
// subscription to steering information, types 6 and 7).

#include "core/GUI/SteeringDialog.h"

#include <QTimer>

#include <initializer_list>

class QLabel;
class QPushButton;

namespace CalibrationWidgets {

QLabel* Label(QWidget* parent, const char* name, int x, int y, int width, int height);
QPushButton* Button(QWidget* parent, const char* name, int x, int y, int width = 128, int height = 48);
QWidget* Placeholder(QWidget* parent, const char* name, int x, int y, int width, int height);
void UseSharedFont(std::initializer_list<QWidget*> widgets);

void SubscribeSteeringInformation(CBaseDialog* form);

// Starts the form's poll: `slot` every `periodMs`, and the subscription.
template <class Form> QTimer* StartPolling(Form* form, void (Form::*slot)(), int periodMs)
{
    auto* timer = new QTimer(form);
    QObject::connect(timer, &QTimer::timeout, form, slot);
    timer->start(periodMs);
    SubscribeSteeringInformation(form);
    return timer;
}
// Stops and deletes the timer (null afterwards) and ends the subscription.
void StopPolling(CBaseDialog* form, QTimer*& timer);
// Publishes the steering command (8, id) with the form's selector.
void PublishRequest(CSteeringDialog* form, int id);

} // namespace CalibrationWidgets

#endif
