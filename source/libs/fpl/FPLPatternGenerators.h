// Installs the pattern generators into the swath lookup and the pattern
// hooks of the recording and reference points. FPL_Init calls it.
#pragma once

void FPL_InstallPatternGenerators();
