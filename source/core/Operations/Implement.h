#ifndef CORE_OPERATIONS_IMPLEMENT_H
#define CORE_OPERATIONS_IMPLEMENT_H

// An implement: the tool towed or carried by the vehicle, with its width,
// rows, boom sections and antenna offsets. Lengths in metres; lateral
// positions are measured from the implement's centre line, negative to the
// left. A plain value record without a lock of its own.

#include "libs/fpl/base/FPLTypes.h"

#include <QString>

class CUnitsConverter;

class CImplement
{
public:
    static const int kMaxSections = 32;
    // Section width slots: one more than the sections in use can be.
    static const int kSectionSlots = kMaxSections + 1;

    enum EMountType { eFixedMount = 0, eTowedMount = 1 };

    CImplement();

    const QString& getName() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    double getWidth() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    int getRows() const { return m_rows; }
    void setRows(int rows) { m_rows = rows; }
    // Width / rows; 0.0 when there is less than one row.
    double getRowSpacing() const;
    double getAntennaLeftRightOffset() const { return m_antennaLeftRight; }
    void setAntennaLeftRightOffset(double offset) { m_antennaLeftRight = offset; }
    double getAntennaFrontBackOffset() const { return m_antennaFrontBack; }
    void setAntennaFrontBackOffset(double offset) { m_antennaFrontBack = offset; }
    int getMountType() const { return m_mountType; }
    // 0 for "fixed", 1 for any other mount type.
    void setMountType(int type) { m_mountType = type == eFixedMount ? eFixedMount : eTowedMount; }
    // "fixed" or "towed", as the configuration stores it.
    QString getMountTypeName() const;

    int getSectionCount() const { return m_sectionCount; }
    // Keeps 1 to 32 sections. Growing gives every new section the width of
    // the last one in use and marks the slots from the new count on -1.0;
    // shrinking leaves the widths of the dropped sections in their slots.
    void setSectionCount(int count);
    // The width in slot index (0 to 32): -1.0 marks a slot not in use, and
    // an index outside the slots reads as -1.0.
    double getSectionWidth(int index) const;
    // Index -1 sets every section in use; an index outside the sections in
    // use changes nothing.
    void setSectionWidth(int index, double width);
    // Every slot becomes -1.0, then each section in use gets width / count.
    void setApplicationWidth(double width);
    // The sum of the widths of the sections in use.
    double getApplicationWidth() const;

    bool hasLeftFenceSection() const { return m_leftFence; }
    void setLeftFenceSection(bool on) { m_leftFence = on; }
    bool hasRightFenceSection() const { return m_rightFence; }
    void setRightFenceSection(bool on) { m_rightFence = on; }
    void setFenceSections(bool left, bool right)
    {
        m_leftFence = left;
        m_rightFence = right;
    }

    // Lateral positions of section k's edges and centre across the
    // application width (-W/2 at the left end).
    double getSectionLeftEdge(int k) const;
    double getSectionRightEdge(int k) const;
    double getSectionCentre(int k) const;
    // The left edge of section first and the right edge of section last.
    void getSectionSpanEdges(int first, int last, double& left, double& right) const;
    // The lateral extent of rows first .. last, the outer rows widened to
    // the application width.
    void getRowSpanEdges(int first, int last, double& left, double& right) const;
    // The row under a lateral position, held within 0 .. rows - 1.
    int getRowIndexAt(double offset) const;
    // Ground positions of the two ends of the application width for a point
    // and a heading (radians clockwise from north).
    void getBoomEnds(const ENUPoint& point, double heading, ENUPoint& left, ENUPoint& right) const;

    // A short rich-text summary: the name in bold, the swath width with the
    // antenna's side offset, the application width with the sections and
    // rows. Lengths in the units of the converter given, or of the system's
    // converter when none is.
    QString getHtmlDescription() const;
    QString getHtmlDescription(const CUnitsConverter& units) const;

private:
    double sumOfWidths(int first, int last) const;

    QString m_name;
    double m_width;
    int m_rows;
    double m_antennaLeftRight = 0.0;
    double m_antennaFrontBack = 0.0;
    int m_mountType = eFixedMount;
    int m_sectionCount = 1;
    double m_sectionWidths[kSectionSlots];
    bool m_leftFence = false;
    bool m_rightFence = false;
};

#endif
