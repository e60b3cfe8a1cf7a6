#ifndef CORE_GUI_PROGRAMVERSION_H
#define CORE_GUI_PROGRAMVERSION_H

// The program's version and build number, as the log and the home screen
// show them.

namespace ProgramVersion {

const char* const kVersion = "5.20";
const char* const kBuild = "52766";

} // namespace ProgramVersion

#endif
