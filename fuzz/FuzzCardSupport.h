#ifndef FUZZ_FUZZCARDSUPPORT_H
#define FUZZ_FUZZCARDSUPPORT_H

// What the harnesses of the card's files share: a card that is always ready
// (their files go to their scratch folder) and a quiet run.

#include "core/Field/Files/CardReady.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QString>

namespace FuzzSupport {

inline void PrepareCard()
{
    FieldFiles::SetCardReadyQuery([] { return true; });
    Silence();
}

// An empty folder at the path, whatever was there.
inline void Fresh(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

} // namespace FuzzSupport

#endif
