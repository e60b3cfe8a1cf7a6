#ifndef CORE_GUI_VEHICLEPROFILES_H
#define CORE_GUI_VEHICLEPROFILES_H

// The steering controller's profile files on the data card: database
// profiles ("*.vdb") and saved configurations ("*.cfg") under
// "Tillnav/Steerline/". A profile is the controller's own configuration text,
// lines of "label: value"; the display reads only the model name ("vms")
// and hands the whole file to the steering manager.

#include <QString>

class QDateTime;
class QIODevice;

namespace VehicleProfiles {

// The folders, each ending with '/' (through the platform path layer).
QString DatabaseFolder();
QString SavedConfigFolder();

// The value of the first line whose label equals `label` ignoring letter
// case, or "" when none does. The label is the text before the line's first
// ':', compared as it stands (a blank in front is no match); the value runs
// from that ':' to the next one or to the line end (the line break
// included). Lines are read whole, whatever their length. The device must
// be open for reading; it is left open at position 0.
QString ReadLabelValue(const QString& label, QIODevice& file);

// The "vms" value with white space removed from both ends and then one
// leading and one trailing double quote removed.
QString ReadModelName(QIODevice& file);

// A profile line is read 227 characters at a time: after the label "vms:"
// that leaves 223 for the model name.
constexpr int kModelNameMax = 223;

// Why a model name read from a profile cannot be taken (an empty text when
// it can): an empty name, one holding control characters (a NUL among
// them), or one longer than kModelNameMax. A refused profile is never
// uploaded and its name never stored.
QString ModelNameProblem(const QString& name);

// The name proposed for a new saved configuration: the time as
// "ddMMMyy_hhmm" (English month), then "_steerline" for the vehicle's
// controller (1), "_implement" for the implement's (4), then ".cfg".
QString ProposedConfigFileName(const QDateTime& when, int controller);

// A file name that stays in its folder: not empty, not "." or "..", no
// '/', '\\', control characters or "..".
bool IsSafeFileName(const QString& name);

// folder + name, or a null text when the name is not safe.
QString ProfilePath(const QString& folder, const QString& name);

// The controller's advanced configuration is asked for when the file's own
// name (not its folder) holds "adv" in any letter case.
bool WantsAdvancedConfiguration(const QString& path);

} // namespace VehicleProfiles

#endif
