#ifndef TESTS_PLUGINS_STEERLINE_CALIBRATIONHUBSUPPORT_H
#define TESTS_PLUGINS_STEERLINE_CALIBRATIONHUBSUPPORT_H

// What the calibration hub's tests share: a runner that ends the forms the
// hub opens, the controller script of a calibration menu, and `date` as the
// oracle of the report's time stamp.

#include "ScriptedSteeringController.h"
#include "ShellCommand.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace SteeringTest {

// While it lives, every new modal dialog but `except` gets the action (or
// is rejected), once; the classes of the dialogs it saw, in order.
class CModalRunner
{
public:
    explicit CModalRunner(std::function<void(QDialog*)> action = nullptr, QWidget* except = nullptr)
        : m_action(std::move(action)), m_except(except)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    bool done() const { return !opened.empty(); }
    std::vector<std::string> opened;

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_handled || dialog == m_except)
            return;
        m_handled = dialog;
        opened.push_back(dialog->metaObject()->className());
        if (m_action)
            m_action(dialog);
        else
            dialog->reject();
    }
    std::function<void(QDialog*)> m_action;
    QWidget* m_except;
    QTimer m_timer;
    QDialog* m_handled = nullptr;
};

// The controller of the full set-up with a calibration menu of these
// procedure numbers (as the controller's screen ids) and known gains and
// deadzones (as "dzr" and "dzl").
inline void ScriptCalibrationController(CScriptedSteeringController& c, const std::vector<std::string>& screens)
{
    ScriptFullController(c);
    c.values["OptionsSerialNum"] = "\"4321-56\"";
    c.values["vti"] = "5";
    c.values["vms"] = "\"Tractor 8.2\"";
    c.values["ROCalMaxScreens"] = std::to_string(screens.size());
    c.values["ROCalActiveScreenID"] = screens.back();
    c.sequences["ROCalActiveScreenID"] = screens;
    c.values["pgr"] = "25.0";
    c.values["pgl"] = "17.75";
    c.values["dzr"] = "3.5";
    c.values["dzl"] = "4.5";
}

// The minute now as the report names it: the C locale's day, month, year,
// hours and minutes.
inline std::string DateStamp()
{
    std::string text = testtools::RunCommand("LC_ALL=C date +%d%b%y_%H%M");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace SteeringTest

#endif
