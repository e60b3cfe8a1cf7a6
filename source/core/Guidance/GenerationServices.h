#ifndef CORE_GUIDANCE_GENERATIONSERVICES_H
#define CORE_GUIDANCE_GENERATIONSERVICES_H

// What the pattern generation side needs of the open field beyond the
// field object itself: storing a new guidance line and the boundary, and
// reading the field's line features and stored FreeForm swaths. The system
// object installs the calls; each has a safe answer while none is
// installed (nothing stored, nothing to load). Installed before the
// generation thread starts, read on it.

#include "core/Guidance/GenerationMessages.h"
#include "libs/fpl/base/FPLTypes.h"

#include <functional>
#include <vector>

// One stored line as the loader copies it: its dictionary id and its points
// on the local plane.
struct SStoredLine
{
    int m_Id = -1;
    std::vector<ENUPoint> m_Points;
};

struct SGenerationServices
{
    // Stores a new line as the field's next stored swath (empty name, flag
    // 1, the kind taken from the pattern preference); false when it was not.
    std::function<bool(const SSwathLine&)> storeSwath;
    // Stores the record as the field boundary.
    std::function<bool(const SSwathLine&)> storeBoundary;
    // The number of line features of the open field; -1 without a set.
    std::function<int()> lineFeatureCount;
    // Copies line feature i (the feature lock held while it copies).
    std::function<bool(int, SStoredLine&)> lineFeature;
    // Copies the stored FreeForm swaths; false when the field has no list.
    std::function<bool(std::vector<SStoredLine>&)> freeformSwaths;
};

namespace GenerationServices {

void Install(const SGenerationServices& services);
void Uninstall();

bool StoreSwath(const SSwathLine& swath);    // false, logged
bool StoreBoundary(const SSwathLine& swath); // false
int LineFeatureCount();                            // -1
bool LineFeature(int index, SStoredLine& line);    // false
bool FreeformSwaths(std::vector<SStoredLine>& swaths); // false

} // namespace GenerationServices

#endif
