#ifndef PLATFORM_CARD_H
#define PLATFORM_CARD_H

// The removable data card. On the board it is a FAT card mounted on
// /mnt/cardext; on a development host it is the folder Path("/mnt/cardext").
//
// The card is ready while a card is present, its door is shut, its file
// system is mounted, the mount point exists and may be written, and writing
// has not been switched off. Writes to files on the card are allowed only
// while it is ready, so code that writes through WriteAllowed fails, as it
// would on a pulled card, the moment a test takes the card away.
//
// FAT keeps the case of file names but matches them without regard to case:
// ResolveCase finds the stored file whose name differs only in case.

#include <string>

namespace Platform {
namespace Card {

// The real location of the mount point ("/mnt/cardext" under the root).
std::string MountPoint();

bool IsPresent();
bool IsDoorOpen();
bool IsMounted();
// Present, door shut, mounted, mount point a writable folder, writing on.
bool IsReady();

// Writing on or off (host and tests: off acts as a card pulled mid-write).
void SetWritable(bool writable);
bool IsWritable();

// Whether realPath (a real path, after Path()) lies on the card.
bool IsOnCard(const std::string& realPath);
// True for a path off the card; for a path on the card, true while the card
// is present, its door shut, mounted and writing is on. Cheap enough to ask
// before every write.
bool WriteAllowed(const std::string& realPath);
// WriteAllowed for a path already known to lie on the card.
bool CardWritableNow();

// realPath itself when it exists or lies off the card; otherwise the path
// whose folders and file name below the mount point match the stored ones
// without regard to case, as far as they exist (the rest as given).
std::string ResolveCase(const std::string& realPath);

// Host state for tests: writing on again.
void ResetHostState();

} // namespace Card
} // namespace Platform

#endif
