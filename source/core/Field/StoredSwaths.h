#ifndef CORE_FIELD_STOREDSWATHS_H
#define CORE_FIELD_STOREDSWATHS_H

// The field's stored guidance lines ("swaths"): one polyline record each in
// "<field>/Swaths.shp", with a row of the line-feature columns in its .dbf.
// A swath keeps its record number for the life of the file; deleting one
// renames its row. The field (CField) loads, stores, renames and hands them
// to guidance; this header holds the records they travel in.

#include "core/Field/Files/PelvanDbfFiles.h"
#include "libs/fpl/base/Position.h"

#include <QString>

#include <vector>

// Line codes of the "Id" column.
enum ESwathLineCode {
    eLine_ABStraight = 0,
    eLine_ABCurve = 1,
    eLine_Pivot = 2,
    eLine_Headland = 7,
    eLine_FreeFormOld = 8,
    eLine_FreeForm = 9,
    eLine_Unfilled = 10
};

// Kinds a caller asks StoreSwath for (guidance pattern types); the same
// numbers are the pattern types a load hands over.
enum ESwathKind {
    eSwathKind_AB = 0,
    eSwathKind_Curve = 1,
    eSwathKind_Pivot = 2,
    eSwathKind_Headland = 3,
    eSwathKind_FreeForm = 4,
    eSwathKind_CurrentPattern = 6 // the "Field.Pattern" preference
};

// The name a deleted swath's row carries ("DELETED", or "DELETED <n>" for
// the rows a table repair writes for records without a usable swath).
extern const char* const kDeletedSwathName;
// Whether a row's name marks the swath as deleted: exactly the marker, or
// the marker, one blank and a record number. Other names that merely
// contain the word ("Old line deleted") are ordinary names.
bool IsDeletedSwathName(const QString& name);

// One usable stored swath of the field.
struct SSwathDesc
{
    QString name;
    int patternCode = eLine_Unfilled;
    int recordNumber = 0; // in Swaths.shp, from 1
    int pointCount = 0;
    double heading = 0.0;
    double dist1 = 0.0;
    double dist2 = 0.0;
    int headlandCount = 0;
};

// A line handed to CField::StoreSwath.
struct SSwathLine
{
    std::vector<CPosition> lineData;
    double length = 0.0;
    double dist1 = 0.0;
    double dist2 = 0.0;
};

// What a StoreSwath call did (besides its true/false).
enum EStoreSwathOutcome {
    eSwathStored = 0,
    eSwathNameTaken = 1, // an entry already has the name: nothing written (true)
    eSwathNotStored = 2  // no field, card, bad line or write error (false)
};

// The attribute table of Swaths.shp: the line-feature columns; a table with
// other columns opened for writing is converted to these.
class CSwathDbfFile : public CLineFeatureDbfFile
{
public:
    int GetWriteMismatchAction() override { return 1; }
};

#endif
