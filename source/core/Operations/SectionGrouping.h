#ifndef CORE_OPERATIONS_SECTIONGROUPING_H
#define CORE_OPERATIONS_SECTIONGROUPING_H

// The runs of neighbouring sections that are on in a section mask. A mask
// of 32 sections has at most 16 runs, so there is room for every one of them.

class CSectionGrouping
{
public:
    static const int kMaxGroups = 16;
    // More runs than this are logged as unusual (and kept).
    static const int kUsualGroups = 8;

    CSectionGrouping();

    // Replaces the groups with the runs of set bits of the mask.
    void Build(int mask);
    int GetGroupCount() const { return m_Count; }
    // -1 for a group number outside the groups.
    int GetGroupFirst(int group) const;
    int GetGroupLast(int group) const;
    void Clear() { m_Count = 0; }
    // Group i is (values[2i], values[2i+1]); a count outside 0..16 is held in it.
    void Assign(int count, const int* values);
    bool operator==(const CSectionGrouping& other) const;
    bool operator!=(const CSectionGrouping& other) const { return !(*this == other); }

private:
    signed char m_Groups[kMaxGroups][2];
    int m_Count;
};

#endif
