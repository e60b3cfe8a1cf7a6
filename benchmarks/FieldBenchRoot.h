#ifndef BENCHMARKS_FIELDBENCHROOT_H
#define BENCHMARKS_FIELDBENCHROOT_H

// A fresh temporary root for the benchmarks that open fields: the platform
// root in a new folder under /tmp, the data card always ready, the log
// silent and the record files' field definitions set up. Called once
// before the benchmarks run (RunQtBenchmarks' set-up).

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Operations/LevellingDesign.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <string>
#include <unistd.h>

namespace FieldBenchRoot {

inline bool AlwaysReady()
{
    return true;
}

// name: a word for the folder, "/tmp/bench-<name>-XXXXXX".
inline void Make(const char* name)
{
    std::string pattern = std::string("/tmp/bench-") + name + "-XXXXXX";
    const char* dir = ::mkdtemp(pattern.data());
    Platform::SetRoot(dir ? dir : "/tmp");
    FieldFiles::SetCardReadyQuery(&AlwaysReady);
    CProgramLog::SetLogLevel(-1);
    InitDbfFieldDefinitions();
}

// A grid of count benchmarks 30 m apart, 40 to a row, each 1 cm above the
// last, the master at the site's origin.
inline void AddBenchmarkGrid(CGradeonSystem* site, int count)
{
    for (int i = 0; i < count; ++i) {
        CPosition point;
        point.SetENU((i % 40) * 30.0, (i / 40) * 30.0, 0.01 * i);
        site->AddSurveyPoint(point);
    }
}

} // namespace FieldBenchRoot

#endif
