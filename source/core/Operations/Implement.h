#ifndef CORE_OPERATIONS_IMPLEMENT_H
#define CORE_OPERATIONS_IMPLEMENT_H

// An implement: the tool towed or carried by the vehicle, with its width,
// rows, boom sections and antenna offsets. Lengths in metres.

#include <QString>

class CImplement
{
public:
    static const int kMaxSections = 32;

    enum EMountType { eFixedMount = 0, eTowedMount = 1 };

    CImplement();

    const QString& getName() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    double getWidth() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    int getRows() const { return m_rows; }
    void setRows(int rows) { m_rows = rows; }
    double getAntennaLeftRightOffset() const { return m_antennaLeftRight; }
    void setAntennaLeftRightOffset(double offset) { m_antennaLeftRight = offset; }
    double getAntennaFrontBackOffset() const { return m_antennaFrontBack; }
    void setAntennaFrontBackOffset(double offset) { m_antennaFrontBack = offset; }
    int getMountType() const { return m_mountType; }
    // 0 for "fixed", 1 for any other mount type.
    void setMountType(int type) { m_mountType = type == eFixedMount ? eFixedMount : eTowedMount; }

    int getSectionCount() const { return m_sectionCount; }
    // Keeps 1 to 32 sections; sections added take the width of the last
    // existing one and the entries beyond the count are marked -1.0.
    void setSectionCount(int count);
    double getSectionWidth(int index) const;
    // Index -1 sets every section.
    void setSectionWidth(int index, double width);
    // The sum of the section widths.
    double getApplicationWidth() const;

    bool hasLeftFenceSection() const { return m_leftFence; }
    void setLeftFenceSection(bool on) { m_leftFence = on; }
    bool hasRightFenceSection() const { return m_rightFence; }
    void setRightFenceSection(bool on) { m_rightFence = on; }

private:
    QString m_name;
    double m_width;
    int m_rows;
    double m_antennaLeftRight = 0.0;
    double m_antennaFrontBack = 0.0;
    int m_mountType = eFixedMount;
    int m_sectionCount = 1;
    double m_sectionWidths[kMaxSections];
    bool m_leftFence = false;
    bool m_rightFence = false;
};

#endif
