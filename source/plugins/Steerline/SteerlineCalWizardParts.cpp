/*
 * Gives the wizard pages their common labels and buttons, sends their requests and commands over
 * the form's bus link, and reads the replies. Requests and commands carry a selector, and SourceOf
 * reads the source of an incoming message. StopPolling ends a page's polling and its subscriptions
 * together.
 */
#include "plugins/Steerline/SteerlineCalWizardParts.h"

#include "utilities/FontsAndPalettes.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace CalibrationWizard {

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, h);
    label->setFont(kFontHelvetica16);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    button->setFont(kFontHelvetica16);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void MakeWarningPanel(QLabel* label)
{
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 0));
    label->setPalette(palette);
}

void PublishRequest(CBaseDialog* form, int id, int selector)
{
    form->Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, id, selector));
}

void PublishCommand(CBaseDialog* form, int id, int selector, int code)
{
    SSX_CalibrationCommand command;
    command.m_nCommand = code;
    form->Publish(std::make_shared<SSX_CommandMessage<SSX_CalibrationCommand>>(id, command, selector));
}

// Takes the timer by reference to null the caller's pointer, so a second call finds no timer to
// stop or delete. The form must not be null, as it is unsubscribed even without a timer.
void StopPolling(CBaseDialog* form, QTimer*& timer)
{
    if (timer)
        timer->stop();
    form->Unsubscribe(kSteeringInfoMessage);
    form->Unsubscribe(kSteeringNoticeMessage);
    delete timer;
    timer = nullptr;
}

// Returns true for the angle subtype even when no record can be read from it; the labels then keep
// their last reading.
bool ShowAngleReading(const SThreadedMessagePtr& message, QLabel* volts, QLabel* degrees)
{
    if (message->m_SubType != eSX_CalibrationSteeringAngleInfo)
        return false;
    if (const auto* r = RecordOf<SSX_CalibrationSteeringAngleInfo>(message, kSteeringInfoMessage)) {
        volts->setText(Number("%.2f", double(r->m_Value[0])));
        degrees->setText(Number("%.1f", double(r->m_Value[1])));
    }
    return true;
}

int SourceOf(const SThreadedMessagePtr& message)
{
    // The cast is unchecked: pass only messages derived from SSteeringInfoBase.
    return static_cast<const SSteeringInfoBase*>(message.get())->m_Source;
}

// The format needs exactly one floating-point conversion, such as "%.1f"; the int overload below
// needs an integer one, such as "%d".
QString Number(const char* format, double value)
{
    return QString::asprintf(format, value);
}

QString Number(const char* format, int value)
{
    return QString::asprintf(format, value);
}

} // namespace CalibrationWizard
