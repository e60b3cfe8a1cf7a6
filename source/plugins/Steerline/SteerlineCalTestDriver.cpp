/*
 * Supplies what a form needs around a test that the controller runs: a repeating request, a filter
 * for what comes back, a gate before movement and the formatting of results. Commands go out
 * through m_form, and TakeInformation lets in only what fits the selector. Statuses passing
 * through it are handed to CNoAutoTracker, which MayMove asks later, so a form has to route its
 * notices here as well as its test records.
 */
#include "plugins/Steerline/SteerlineCalTestDriver.h"

#include "core/GUI/BaseDialog.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "core/Bus/SteerlineMessages.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <memory>

// The form is the QObject parent and deletes the driver. The context and the step table are kept
// as pointers, so both must outlive it.
CCalibrationTestDriver::CCalibrationTestDriver(CBaseDialog* form, const char* context,
                                               const SCalibrationStepText* steps, int stepCount, int pollCommand)
    : QObject(form), m_form(form), m_context(context), m_steps(steps), m_stepCount(stepCount),
      m_pollCommand(pollCommand)
{
    m_timer.setInterval(kPollMs);
}

void CCalibrationTestDriver::StartPolling(const std::function<void()>& onPoll)
{
    // Without dropping the earlier connection, a second start would run the callback twice per
    // period. The first call comes one full period after the start, not at once.
    QObject::disconnect(&m_timer, nullptr, this, nullptr);
    connect(&m_timer, &QTimer::timeout, this, onPoll);
    m_timer.start();
}

void CCalibrationTestDriver::StopPolling()
{
    m_timer.stop();
    QObject::disconnect(&m_timer, nullptr, this, nullptr);
}

void CCalibrationTestDriver::Poll()
{
    m_form->Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, m_pollCommand, m_selector));
}

void CCalibrationTestDriver::ShowStep(int step, bool implement, QLabel* instructions, QPushButton* next) const
{
    if (step < 0 || step >= m_stepCount)
        return;
    const SCalibrationStepText& s = m_steps[step];
    const char* text = implement && s.implement ? s.implement : s.vehicle;
    instructions->setText(QCoreApplication::translate(m_context, text));
    next->setText(QCoreApplication::translate(m_context, s.next));
}

bool CCalibrationTestDriver::TakeInformation(const SThreadedMessagePtr& message, int recordId) const
{
    // The cast comes before any check of the type, so callers must pass a non-null steering
    // information message.
    const auto* info = static_cast<const SSteeringInfoBase*>(message.get());
    if (!Takes(info->m_Source))
        return false;
    const int id = message->m_SubType;
    if (message->m_Type == kSteeringNoticeMessage && (id == eSX_StatusInfo || id == eSX_StatusInfoChanged)) {
        OnStatus(info);
        return false;
    }
    return message->m_Type == kSteeringInfoMessage && id == recordId;
}

void CCalibrationTestDriver::OnStatus(const SSteeringInfoBase* status) const
{
    const auto* m = static_cast<const SSX_StatusInfoMessage*>(status);
    // A status without a record leaves the code kept so far unchanged.
    if (m->m_pRecord)
        CNoAutoTracker::OnStatus(m->m_Source, static_cast<std::uint16_t>(m->m_pRecord->m_NoAutoReason));
}

bool CCalibrationTestDriver::MayMove(int uiValue) const
{
    int code = 0;
    if (CNoAutoTracker::MayMove(m_selector, &code))
        return true;
    // A refusal with code 0 has no controller message to show, so it only goes to the log.
    if (code != 0) {
        PostUIMessage(code, uiValue);
    } else {
        CProgramLog::Log(eLogWarning, "%s: no status of steering controller %d yet, the test is not started",
                         m_context, m_selector);
    }
    return false;
}

void CCalibrationTestDriver::PostUIMessage(int number, int uiValue) const
{
    SSX_PostUIMessageRequest request;
    request.m_nMessage = number;
    m_form->Publish(std::make_shared<SSX_CommandMessage<SSX_PostUIMessageRequest>>(eSX_PostUIMessageRequest, request,
                                                                                   uiValue));
}

void CCalibrationTestDriver::PlaceWidget(QWidget* widget, const QString& name, int x, int y, int w, int h)
{
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    widget->setFont(kFontHelvetica16);
}

QPushButton* CCalibrationTestDriver::MakeButton(QWidget* parent, const char* name, int x, int y)
{
    auto* b = Place(new QPushButton(parent), QString::fromLatin1(name), x, y, 128, 48);
    b->setFixedSize(128, 48);
    // A click leaves the keyboard focus where it was, for example in an edit field.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The limits are applied before the cast because converting a double outside the int range is
// undefined. The cast cuts toward zero, so 12.9 gives 12.
int CCalibrationTestDriver::ClampToInt(double value, int lo, int hi)
{
    if (!(value > lo)) // also NaN
        return lo;
    if (value >= hi)
        return hi;
    return static_cast<int>(value);
}

int CCalibrationTestDriver::ProgressPercent(float done, float total)
{
    if (!(total > 0.0f))
        return 0;
    const int p = ClampToInt(static_cast<double>(done) * 100.0 / static_cast<double>(total), 0, 100);
    // 49 of 50 gives 98 and is shown as 100, while 97 of 100 stays 97. The fraction is already
    // cut, so 97.9 stays 97 too.
    return p > 97 ? 100 : p;
}

QString CCalibrationTestDriver::TimeText(int ms)
{
    return QString::asprintf("%4d ms", ms);
}

QString CCalibrationTestDriver::PercentText(float value, bool padded)
{
    return padded ? QString::asprintf("%4.1f %%", static_cast<double>(value))
                  : QString::asprintf("%.1f %%", static_cast<double>(value));
}
