#ifndef CORE_STARTUP_H
#define CORE_STARTUP_H

#include <QString>

// The oldest Qt library the display accepts.
extern const char* const kRequiredQtVersion;

// Compares "major.minor.patch" texts as major * 65536 + minor * 256 + patch.
bool IsQtVersionSufficient(const QString& running, const QString& required);

#endif
