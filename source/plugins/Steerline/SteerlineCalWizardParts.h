#ifndef PLUGINS_STEERLINE_STEERLINECALWIZARDPARTS_H
#define PLUGINS_STEERLINE_STEERLINECALWIZARDPARTS_H

// Pieces the calibration wizards that drive a calibration inside the
// controller share: their labels and buttons, the red warning panel, the
// requests and commands they publish, and the safe way to read a record out
// of the steering information they receive.

#include "core/GUI/BaseDialog.h"
#include "core/Bus/SteerlineMessages.h"

#include <QString>
#include <QTimer>

#include <memory>

class QLabel;
class QPushButton;

namespace CalibrationWizard {

// A Helvetica 16 label, word-wrapped, vertically centred, left-aligned.
QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w, int h);
// A Helvetica 16 push button of this geometry.
QPushButton* MakeButton(QWidget* parent, const char* name, int x, int y, int w, int h);
// The red panel (255, 0, 0) of a refused step or a failed sweep.
void MakeWarningPanel(QLabel* label);

// Publishes a request without payload, (8, id) with the selector.
void PublishRequest(CBaseDialog* form, int id, int selector);
// Publishes a calibration command, (8, id) with the selector and the code.
void PublishCommand(CBaseDialog* form, int id, int selector, int code);

// The form's poll: a repeating timer, child of the form, that runs the
// slot every period; the form then takes the steering information (type 6,
// and type 7 unless infoOnly).
template <class Form>
QTimer* StartPolling(Form* form, void (Form::*slot)(), int periodMs, bool infoOnly = false)
{
    auto* timer = new QTimer(form);
    QObject::connect(timer, &QTimer::timeout, form, slot);
    timer->start(periodMs);
    form->Subscribe(kSteeringInfoMessage);
    if (!infoOnly)
        form->Subscribe(kSteeringNoticeMessage);
    return timer;
}
// Stops and deletes the poll and ends the subscriptions.
void StopPolling(CBaseDialog* form, QTimer*& timer);

// Shows a steering angle reading (6, 24): the voltage "%.2f", the scaled
// angle "%.1f". False for any other message.
bool ShowAngleReading(const SThreadedMessagePtr& message, QLabel* volts, QLabel* degrees);

// The selector of a steering information message (types 6 and 7).
int SourceOf(const SThreadedMessagePtr& message);

// The record of an information message of this type, or null when the
// message is of another type or carries none: a record is read only through
// the message class that made it.
template <class Record>
const Record* RecordOf(const SThreadedMessagePtr& message, int type)
{
    if (!message || message->m_Type != type)
        return nullptr;
    return static_cast<const SSteeringInfoMessage<Record>*>(message.get())->m_pRecord.get();
}

// A number as the wizards show it ("%.2f", "%.1f", "%2d").
QString Number(const char* format, double value);
QString Number(const char* format, int value);

} // namespace CalibrationWizard

#endif
