#ifndef PLUGINS_STEERLINE_STEERLINECALTESTDRIVER_H
#define PLUGINS_STEERLINE_STEERLINECALTESTDRIVER_H

// What the calibration forms that run a test inside the controller share
// (the steering gain turn test, the pump response test): the text table of
// their steps, the 500 ms poll of the controller's calibration page, the
// NoAuto gate before the controller moves, and the readout of a test's
// results. Each form keeps its own texts, command ids and codes.
//
// The driver addresses one controller: its selector (1 the vehicle's, 4
// the implement's) goes out as the value of every command and only that
// controller's information is taken. A driver left at 0 talks to any
// controller. GUI thread only.

#include "core/Bus/MessagingProtocol.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class CBaseDialog;
class QLabel;
class QPushButton;
struct SSteeringInfoBase;

// One step: the instruction for a vehicle's and for an implement's
// controller (null: the vehicle's text) and the Next caption. Plain texts,
// translated with the form's class as context when shown.
struct SCalibrationStepText
{
    const char* vehicle;
    const char* implement;
    const char* next;
};

class CCalibrationTestDriver : public QObject
{
    Q_OBJECT

public:
    // The form publishes; `context` is the translation context of the
    // step texts; `pollCommand` the type-8 id of the page request.
    CCalibrationTestDriver(CBaseDialog* form, const char* context, const SCalibrationStepText* steps, int stepCount,
                           int pollCommand);

    void SetSelector(int selector) { m_selector = selector; }
    int Selector() const { return m_selector; }
    // Whether information of this source is for the form.
    bool Takes(int source) const { return m_selector == 0 || source == m_selector; }

    // The repeating poll; `onPoll` runs at each period (the form's slot,
    // which calls Poll()).
    void StartPolling(const std::function<void()>& onPoll);
    void StopPolling();
    bool IsPolling() const { return m_timer.isActive(); }
    QTimer& Timer() { return m_timer; }
    // The page request, with no payload.
    void Poll();

    // The step's instruction and Next caption (a step outside the table
    // leaves both as they are).
    void ShowStep(int step, bool implement, QLabel* instructions, QPushButton* next) const;

    // Steering information (types 6 and 7) for the form: a status of its
    // controller keeps the controller's NoAuto code; true for its record of
    // this id, which the form then shows.
    bool TakeInformation(const SThreadedMessagePtr& message, int recordId) const;
    // A status (7, 0) or (7, 1) of a controller: its NoAuto code is kept.
    void OnStatus(const SSteeringInfoBase* status) const;
    // True when the controller may move now. Otherwise false, and when the
    // controller reported why (a non-zero NoAuto code) the manager is asked
    // to show that message (8, 51, with `uiValue` as the message's value).
    bool MayMove(int uiValue) const;
    // (8, 51) with the controller message number.
    void PostUIMessage(int number, int uiValue) const;

    // ---- the forms' widgets ---------------------------------------------------
    // Names the widget, places it and gives it the forms' 16-point font.
    template <class W> static W* Place(W* widget, const QString& name, int x, int y, int w, int h)
    {
        PlaceWidget(widget, name, x, y, w, h);
        return widget;
    }
    static void PlaceWidget(QWidget* widget, const QString& name, int x, int y, int w, int h);
    // A 128 x 48 button that takes no focus.
    static QPushButton* MakeButton(QWidget* parent, const char* name, int x, int y);

    // ---- readout ----------------------------------------------------------
    static constexpr int kPollMs = 500;
    // The value cut to an int, held in [lo, hi] first (NaN gives lo).
    static int ClampToInt(double value, int lo, int hi);
    // A running test's progress in percent: 0 while the total is not
    // positive, 100 once it is past 97.
    static int ProgressPercent(float done, float total);
    // A time in ms right-aligned in four digits, "%4d ms".
    static QString TimeText(int ms);
    // A percentage, "%.1f %%" (width 4 when `padded`).
    static QString PercentText(float value, bool padded);

private:
    CBaseDialog* m_form;
    const char* m_context;
    const SCalibrationStepText* m_steps;
    int m_stepCount;
    int m_pollCommand;
    int m_selector = 0;
    QTimer m_timer;
};

#endif
