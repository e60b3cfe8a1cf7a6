#ifndef PLATFORM_PATHS_H
#define PLATFORM_PATHS_H

// Every fixed path of the display (configuration folder, data card, program
// log, pid file, serial and CAN devices) goes through here. On the board the
// prefix is empty; on a development host or in a test it comes from the
// environment variable PELVAN_ROOT, so the program runs inside a folder.

#include <QString>
#include <cstddef>
#include <string>

namespace Platform {

// The prefix put in front of every fixed path: PELVAN_ROOT as it was when
// first asked (no trailing '/'), or the value set with SetRoot.
std::string Root();

// Replaces the prefix (tests). An empty text means the real file system.
void SetRoot(const std::string& root);

// The real location of a fixed absolute path such as "/var/log/ProgramLog.txt".
// A relative path is returned unchanged.
std::string Path(const std::string& fixedPath);
QString Path(const QString& fixedPath);
QString Path(const char* fixedPath);
// Path into a caller's buffer, allocating nothing (for readings made on every
// tick). False, with out empty, when the result and its zero do not fit.
bool PathInto(const char* fixedPath, char* out, std::size_t size);

} // namespace Platform

#endif
