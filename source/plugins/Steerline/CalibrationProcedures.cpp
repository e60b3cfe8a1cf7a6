/*
 * Translates between procedure numbers and their names in the current language, with one table
 * serving both directions. The table stores the English source texts and each call translates them
 * anew, so a change of language takes effect without rebuilding anything.
 */
#include "plugins/Steerline/CalibrationProcedures.h"

#include <QCoreApplication>

namespace {

// Must equal the context written in the QT_TRANSLATE_NOOP entries; with another one translate()
// finds no translation and returns the English text.
constexpr const char* kContext = "CalibrationProcedures";

// Indexed by procedure number. The controller offers two manual override
// and two steering calibrations: each is named by what it sets, so that the
// driver can tell them apart in the list.
constexpr const char* kNames[kCalibrationProcedureCount] = {
    QT_TRANSLATE_NOOP("CalibrationProcedures", "None"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Controller Orientation"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Manual Override Sensitivity"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Steering Sensor"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Valve Deadzone"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Steering Gain"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Roll/Antenna Compensation"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Track Spacing"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Steering Pump Knees"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Pump Response Time"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "RPM Sensor"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Manual Override Bias"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Valve Steering Calibration"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Track Steering Calibration"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Auto Manual Override"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "DiviDozor Calibration"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Automated Steering Deadzone"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Automated Steering Gain"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Automated Roll/Ant Compensation"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Implement Steering Sensor"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Implement Automatic Deadzone"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "Line Acquisition"),
    QT_TRANSLATE_NOOP("CalibrationProcedures", "JD Interface"),
};

} // namespace

QString GetCalibrationProcedureName(unsigned procedure)
{
    // This check guards the table access below: 22 is the last valid number, and 23 gives "Unknown
    // Cal Proc #23". Raising the count without adding a name would leave a null entry that passes
    // it.
    if (procedure >= kCalibrationProcedureCount)
        return QCoreApplication::translate(kContext, "Unknown Cal Proc #") + QString::number(procedure);
    return QCoreApplication::translate(kContext, kNames[procedure]);
}

unsigned GetCalibrationProcedureIndex(const QString& name)
{
    // Compares with the names of the current language, so a name fetched before a change of
    // language may no longer match. A result of 0 does not tell "None" from an unknown name.
    for (unsigned i = 0; i < kCalibrationProcedureCount; ++i)
        if (name == QCoreApplication::translate(kContext, kNames[i]))
            return i;
    return 0;
}

QString CalibrationMenuText(const std::vector<std::uint32_t>& procedures)
{
    QString text;
    for (std::uint32_t procedure : procedures) {
        // The separator goes before every name but the first: 1 and 3 give "Controller
        // Orientation; Steering Sensor" in English, and an empty menu gives an empty text.
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += GetCalibrationProcedureName(procedure);
    }
    return text;
}
