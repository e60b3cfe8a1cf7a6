#ifndef CORE_FIELD_FIELD_H
#define CORE_FIELD_FIELD_H

// The open field with its client, farm, field and event records and the
// data-card files that hold them. What is here so far: opening a field
// folder, its origin (the empty "*.pos" file whose name holds longitude,
// latitude and height) as the origin of the guidance plane, and the upgrade
// of a two-dimensional origin with the height of a good fix.

#include "libs/fpl/base/Position.h"

#include <QObject>
#include <QString>

class CField : public QObject
{
public:
    CField();
    ~CField() override;

    bool IsOpen() const { return m_open; }
    // Opens the field folder: clears the guidance plane's origin and, when
    // the folder holds an origin file, sets it again from that origin.
    // False (nothing open) when the folder does not exist.
    bool Open(const QString& folder);
    // Saves the field's files and leaves the field; nothing when none is open.
    void Close();

    QString GetFieldPath() const { return m_folder; }
    // The open event's folder, where the coverage files live; empty while
    // nothing is open. Until events are kept it is the field's folder.
    QString GetEventPath() const { return m_open ? m_folder : QString(); }
    // Copies the open field's origin; true when it has one.
    bool GetFieldOrigin(CPosition& origin) const;
    // A two-dimensional origin (height below 1 m) takes the height of a
    // position at least 1 m high and within 9999 m; the origin file is
    // rewritten. False when nothing was upgraded.
    bool Upgrade2DPosFile(const CPosition& position);

    // The origin file name of a position ("%0.5lfE%0.5lfN%dH.pos", "N0H"
    // written "N") and the origin a name gives; false when a number of it
    // does not convert.
    static QString OriginFileName(const CPosition& origin);
    static bool ParseOriginFileName(const QString& name, CPosition& origin);

private:
    QString FindOriginFile() const;

    bool m_open = false;
    QString m_folder;
    CPosition m_origin;
};

#endif
