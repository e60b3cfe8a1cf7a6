#ifndef POPNOTE_MESSAGEICON_H
#define POPNOTE_MESSAGEICON_H

// The three icons popnote can show and where their image files live. The
// folder is a fixed path of the board; on a development host, and in the
// tests, it lies below the folder named by PELVAN_ROOT, as the display's
// fixed paths do (popnote links nothing of the display, so it has these few
// lines of its own).

#include <QString>

enum mb_icon_type {
    eIconWarning = 0,
    eIconCritical = 1,
    eIconInformative = 2,
};

// Number of icon kinds; a kind at or above it (or below 0) has no image.
constexpr int kIconKindCount = 3;

// The image file of each kind, indexed by mb_icon_type.
extern const char* const ICON_NAME[kIconKindCount];

// The board's icon folder, with its trailing '/'.
constexpr const char* kIconFolder = "/opt/Dravolt/shared/resources/icon/";

// A fixed absolute path as it is reached here: PELVAN_ROOT (read each time,
// trailing '/' dropped) in front of it. A relative path stays as it is.
QString PopnoteRootedPath(const QString& fixedPath);

// The real path of a kind's image file; empty for a kind that has none.
QString IconFilePath(int kind);

#endif
