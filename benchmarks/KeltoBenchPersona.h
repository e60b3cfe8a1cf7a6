#ifndef BENCHMARKS_KELTOBENCHPERSONA_H
#define BENCHMARKS_KELTOBENCHPERSONA_H

// The master persona's modules for a planter of many rows: the master's own
// module with 16 rows, then row modules of 18 rows each (20 modules at the
// most), every one reporting its row capacity.

#include "WsmPersona.h"

#include <algorithm>
#include <cstdint>

inline void SetKeltoBenchRowModules(CWsmPersona& persona, int rows)
{
    int left = rows, count = 0;
    for (int i = 0; left > 0 && i < 20; ++i) {
        const int here = std::min(left, i == 0 ? 16 : 18);
        const int number = i + 1;
        persona.SetModule(number, i == 0 ? 0 : 1, 0x012345 + static_cast<std::uint32_t>(i), here);
        persona.SetCapability(number, 0xE406,
                              static_cast<std::uint32_t>(here) | (1u << 8) | (0xFFu << 16) | (24u << 24));
        left -= here;
        count = number;
    }
    persona.SetModuleCount(count);
}

#endif
