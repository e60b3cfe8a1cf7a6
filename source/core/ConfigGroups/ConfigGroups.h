#ifndef CORE_CONFIGGROUPS_CONFIGGROUPS_H
#define CORE_CONFIGGROUPS_CONFIGGROUPS_H

// The configuration groups: which children of the configuration root exist
// and which XML file holds each, in the order they are loaded and saved.
// Paths are the fixed ones of the board; resolve them with Platform::Path.

struct SConfigGroup {
    const char* group;
    const char* file;
    bool onDataCard; // lives on the data card (/mnt/cardext)
};

const int kConfigGroupCount = 35;
extern const SConfigGroup kConfigGroups[kConfigGroupCount];

// The row of a group in the table, or -1 for an unknown or null name.
int FindConfigGroupRow(const char* groupName);

#endif
