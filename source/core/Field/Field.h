#ifndef CORE_FIELD_FIELD_H
#define CORE_FIELD_FIELD_H

// The open field with its client, farm, field and event records and the
// data-card files that hold them.

#include "core/Field/Files/PrescriptionStore.h"
#include "utilities/Geometry.h"

#include <QMutex>
#include <QObject>
#include <QString>

class CField : public QObject
{
public:
    CField();
    ~CField() override;

    bool IsOpen() const { return m_open; }
    // Saves the field's files and leaves the field; nothing when none is open.
    void Close();

    // The rectangle of everything the field holds (coverage, boundary,
    // levelling survey), in whole metres; invalid while the field is empty.
    // The owners of those data extend it as they load or record them.
    CBoundingRect GetExtents() const;
    void ExtendExtents(const CBoundingRect& rect);
    void ClearExtents();

    // The field's prescription zones.
    CPrescriptionStore* GetPrescriptionStore() { return &m_prescriptions; }
    const CPrescriptionStore* GetPrescriptionStore() const { return &m_prescriptions; }

private:
    bool m_open = false;
    mutable QMutex m_extentsMutex;
    CBoundingRect m_extents;
    CPrescriptionStore m_prescriptions;
};

#endif
