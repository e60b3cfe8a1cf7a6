/*
 * Tells whether one dotted version is at least another by packing each into an integer.
 */
#include "core/StartUp.h"

#include <QStringList>

const char* const kRequiredQtVersion = "3.3.3";

namespace {

int VersionNumber(const QString& version)
{
    const QStringList fields = version.split('.');
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        // Missing or non-numeric fields count as 0, so 3.3 gives 197376, below the 197379 of
        // 3.3.3.
        const int field = i < fields.size() ? fields.at(i).toInt() : 0;
        value = value * 256 + field;
    }
    return value;
}

} // namespace

bool IsQtVersionSufficient(const QString& running, const QString& required)
{
    return VersionNumber(running) >= VersionNumber(required);
}
