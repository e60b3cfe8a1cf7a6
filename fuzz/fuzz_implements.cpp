// Bad input for the two implement text files: the bytes are read as the
// legacy file of six-line records and as the import file. Every implement
// made must hold a section count within its bounds and rows above 0, and
// every implement line the import takes must hold the rows and row width it
// was checked for.

#include "FuzzSupport.h"
#include "core/Operations/Implement.h"
#include "core/ImplementFiles.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (FuzzSupport::Silence(), true);
    (void)silenced;
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));

    QBuffer legacy(&bytes);
    legacy.open(QIODevice::ReadOnly);
    const QList<CImplement*> implements = ReadLegacyImplements(legacy);
    for (CImplement* implement : implements) {
        if (implement->getSectionCount() < 1 || implement->getSectionCount() > CImplement::kMaxSections)
            std::abort();
        if (implement->getRows() < 1 || implement->getName().size() > 100)
            std::abort();
        implement->getApplicationWidth();
        delete implement;
    }

    QBuffer importFile(&bytes);
    importFile.open(QIODevice::ReadOnly);
    const SImplementImport import = ReadImplementImport(importFile);
    if (!(import.metresPerUnit > 0.0))
        std::abort();
    for (const SImplementImportLine& s : import.lines) {
        if (s.line.size() > 100 || s.fieldCount < 1)
            std::abort();
        if (s.valid && (s.rows < 1 || !(s.rowWidth > 0.001) || s.rowWidth > 100000))
            std::abort();
    }
    return 0;
}
