// Names of the steering controller's calibration procedures, by the
// procedure number the controller uses, and back.

#ifndef PLUGINS_STEERLINE_CALIBRATIONPROCEDURES_H
#define PLUGINS_STEERLINE_CALIBRATIONPROCEDURES_H

#include <QString>

#include <cstdint>
#include <vector>

// Procedures the controller knows: numbers 0 to kCalibrationProcedureCount - 1.
constexpr unsigned kCalibrationProcedureCount = 23;

// The translated name of a procedure; "Unknown Cal Proc #<n>" for a number
// the table does not hold.
QString GetCalibrationProcedureName(unsigned procedure);

// The number of the procedure whose translated name equals `name` exactly
// (trailing blanks count); 0 ("None") for a name of no procedure.
unsigned GetCalibrationProcedureIndex(const QString& name);

// The controller's calibration menu (procedure numbers in menu order) as
// one line of names, "; " between them, for the program log.
QString CalibrationMenuText(const std::vector<std::uint32_t>& procedures);

#endif
