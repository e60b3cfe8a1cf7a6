/*
 * Holds one process-wide units converter pointer in an atomic, so one thread can set it while
 * others read it.
 */
#include "core/Preferences/PreferenceAccess.h"

#include <atomic>

namespace {
std::atomic<CUnitsConverter*> s_unitsConverter{nullptr};
} // namespace

namespace PreferenceAccess {

CUnitsConverter* UnitsConverter()
{
    return s_unitsConverter.load();
}

void SetUnitsConverter(CUnitsConverter* converter)
{
    s_unitsConverter.store(converter);
}

} // namespace PreferenceAccess
