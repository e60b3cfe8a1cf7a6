/*
 * Imports the shapes of a shapefile as polygons whose rates come from the attribute table beside
 * it. OpenShapefile checks the file once and keeps the result for ReadExtent and Import. Import
 * then walks both files in step, pairing table record s with the shape read at that moment, so the
 * two must hold equally many records and neither may skip one. The rings are converted to the
 * local plane before they go to the store, which therefore needs an origin by then.
 */
#include "core/Field/Files/PrescriptionImporterSHP.h"

#include "core/Field/Files/DbfFile.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Field/Files/SG_MiscUtilities.h"
#include "core/Field/Files/ShapeFile.h"
#include "utilities/ProgramLog.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The column's text as a rate: blank is no rate, text that is no number 0.
float FieldRate(CDbfFile& table, const CDbfFieldDefinition& field)
{
    char* record = nullptr;
    int size = 0;
    // Works on the record last read by ReadRecord. The column must end within the record buffer,
    // or the copy below would read past it.
    if (!table.GetRecordBuffer(record, size) || field.GetOffset() + field.GetLength() > size)
        return kPrescriptionNullRate;
    const QByteArray text = QByteArray(record + field.GetOffset(), field.GetLength()).trimmed();
    // Blank, or filled with '*' as writers mark a null number.
    if (text.isEmpty() || text.count('*') == text.size())
        return kPrescriptionNullRate;
    const char* end = nullptr;
    const double value = SG_MiscUtilities::ParseDouble(text.constData(), &end);
    // Text such as "n/a" gives 0, unlike a blank column, which gives the null rate.
    if (end == text.constData() || !std::isfinite(value))
        return 0.0f;
    const float rate = static_cast<float>(value);
    // A value such as 1e39 is finite as a double but not as a float, and also gives 0.
    return std::isfinite(rate) ? rate : 0.0f;
}

// Shapefiles wind outer rings clockwise and holes counter-clockwise.
bool IsCounterClockwise(const C2DPositionVector& ring)
{
    // The sum is twice the signed area, positive for counter-clockwise: the unit square (0,0),
    // (1,0), (1,1), (0,1), (0,0) gives 2. The last point is not joined to the first, so the ring
    // has to be closed already.
    double twice = 0.0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        twice += (ring[i].GetX() - ring[i + 1].GetX()) * (ring[i].GetY() + ring[i + 1].GetY());
    return twice > 0.0;
}

} // namespace

CPrescriptionImporterSHP::CPrescriptionImporterSHP(const QString& path) : CPrescriptionImporter(path), m_Reader(path)
{
    m_Centre.Clear();
}

QString CPrescriptionImporterSHP::TablePath(const QString& shapefile)
{
    const int dot = shapefile.lastIndexOf('.');
    const int slash = shapefile.lastIndexOf('/');
    // A dot before the last slash belongs to a folder: "maps.v2/field" becomes
    // "maps.v2/field.dbf", while "maps/field.shp" becomes "maps/field.dbf".
    if (dot < 0 || dot < slash)
        return shapefile + ".dbf";
    return shapefile.left(dot + 1) + "dbf";
}

int CPrescriptionImporterSHP::OpenShapefile()
{
    if (m_bOpened)
        return m_OpenResult;
    // Set before the checks, so a failed opening is not tried again by this object.
    m_bOpened = true;
    if (!QFileInfo(m_Path).isFile())
        m_OpenResult = eImportFileNotFound;
    else if (!m_Reader.CheckHeader())
        m_OpenResult = eImportFailedToOpen;
    else {
        const int type = m_Reader.GetShapeType();
        // Arcs are let through as well as polygons; Import reads both with ReadPolygon.
        m_OpenResult = (type == CShapeFileReader::eArc || type == CShapeFileReader::ePolygon) ? eImportSuccess
                                                                                          : eImportWrongShapeType;
    }
    return m_OpenResult;
}

int CPrescriptionImporterSHP::ReadExtent(CRectExtent& extent)
{
    if (!m_bExtentRead) {
        m_bExtentRead = true;
        m_ExtentResult = OpenShapefile();
        // A box that is no geographic box (projected coordinates, a broken
        // header) cannot be placed: the file is refused, not offered as
        // lying nowhere.
        if (m_ExtentResult == eImportSuccess && !m_Reader.ComputeExtent(m_Extent))
            m_ExtentResult = eImportExtentsOutOfRange;
        if (m_ExtentResult == eImportSuccess)
            m_Centre = *m_Reader.GetCentre();
    }
    // Handed over on failure too, so the caller has to look at the result before using the extent.
    extent = m_Extent;
    return m_ExtentResult;
}

int CPrescriptionImporterSHP::GetComplexity()
{
    return m_Reader.GetRecordCount();
}

bool CPrescriptionImporterSHP::ListRateColumns(const QString& shapefile, QStringList& columns)
{
    CDbfFile table;
    if (!table.Open(TablePath(shapefile), CDbfFile::eRead))
        return false;
    CDbfFieldDefinitions* definitions = nullptr;
    if (!table.GetFieldDefinitions(definitions) || !definitions || definitions->GetCount() == 0)
        return false;
    // Appends every column of the table, whatever its type, to what the list already holds.
    for (int i = 0; i < definitions->GetCount(); ++i)
        columns << QString::fromLatin1(definitions->GetField(i)->GetName());
    return true;
}

int CPrescriptionImporterSHP::Import(CPrescriptionStore& store, const QStringList* columns)
{
    const int opened = OpenShapefile();
    if (!columns)
        return eImportInternalError;
    if (opened != eImportSuccess)
        return opened;
    const int shapes = m_Reader.GetRecordCount();
    const QString tablePath = TablePath(m_Path);
    if (!QFileInfo(tablePath).isFile()) {
        // From here on failures concern the table, so the reported name is switched to it before
        // returning.
        m_ReportedName = tablePath;
        return eImportFileNotFound;
    }
    CDbfFile table;
    CDbfFieldDefinitions* definitions = nullptr;
    if (!table.Open(tablePath, CDbfFile::eRead) || !table.GetFieldDefinitions(definitions) || !definitions) {
        m_ReportedName = tablePath;
        return eImportDbfHeader;
    }
    // Records and shapes are matched by position alone, so differing counts would give shapes the
    // wrong rates. Zero of both is accepted and imports nothing.
    if (shapes < 0 || table.GetRecordCount() != shapes) {
        m_ReportedName = tablePath;
        return eImportDbfMismatch;
    }
    // All columns are resolved before the first shape is read, so an unknown name fails without
    // touching the store. A null entry stands for a channel without a column.
    std::vector<const CDbfFieldDefinition*> fields;
    for (const QString& column : *columns) {
        if (IsNoRateColumn(column)) {
            fields.push_back(nullptr);
            continue;
        }
        // Names match regardless of case and surrounding blanks, and the first matching column
        // wins.
        const QString wanted = column.trimmed().toLower();
        const CDbfFieldDefinition* found = nullptr;
        for (int f = 0; f < definitions->GetCount() && !found; ++f) {
            const CDbfFieldDefinition* field = definitions->GetField(f);
            if (field && QString::fromLatin1(field->GetName()).trimmed().toLower() == wanted)
                found = field;
        }
        if (!found) {
            CProgramLog::Log(eLogError, "Rate column \"%s\" is not in %s", column.toLocal8Bit().constData(),
                             tablePath.toLocal8Bit().constData());
            m_ReportedName = tablePath;
            return eImportRateColumnNotFound;
        }
        fields.push_back(found);
    }

    C2DPositionVectorList rings;
    std::vector<float> rates(fields.size());
    for (int s = 0; s < shapes; ++s) {
        // Has to come before FieldRate, which looks at the table's current record.
        if (!table.ReadRecord(s)) {
            CProgramLog(__LINE__, __FILE__)
                .LogAndAssert("Error reading DBF: %s", tablePath.toLocal8Bit().constData());
            m_ReportedName = tablePath;
            return eImportDbfRead;
        }
        for (size_t j = 0; j < fields.size(); ++j)
            rates[j] = fields[j] ? FieldRate(table, *fields[j]) : -1.0f;
        // The shapefile can run out before the announced number of shapes is reached.
        if (m_Reader.AtEnd())
            return eImportNotEnoughPolygons;
        rings.clear();
        int points = 0;
        if (!m_Reader.ReadPolygon(rings, points))
            return eImportShpRead;
        // A shape's rings go to the store together, or none of them.
        std::vector<SPrescriptionTraitsPtr> shape;
        shape.reserve(rings.size());
        for (size_t r = 0; r < rings.size(); ++r) {
            const C2DPositionVector& ring = rings[r];
            auto local = std::make_shared<ENUPointVector>();
            local->reserve(ring.size());
            for (const C2DPosition& point : ring) {
                CPosition position;
                // Y is the latitude and X the longitude, and SetLLA takes the latitude first. One
                // point that cannot be placed ends the import; shapes stored earlier remain.
                if (!position.SetLLA(point.GetY(), point.GetX(), 0.0, true) || !position.IsLocal())
                    return eImportExtentsOutOfRange;
                local->push_back(position.GetENU());
            }
            auto polygon = std::make_shared<SPrescriptionTraits>();
            polygon->m_pPoints = std::move(local);
            polygon->m_Rates = rates;
            // A shape's only ring is an outer ring whichever way it is wound; winding decides only
            // when there are several. Holes carry the same rates as the outer rings.
            polygon->m_bHole = rings.size() > 1 && IsCounterClockwise(ring);
            polygon->SetBoxFromRing();
            shape.push_back(std::move(polygon));
        }
        for (SPrescriptionTraitsPtr& polygon : shape)
            store.AddImportPolygon(std::move(polygon));
        if (m_pProgress) {
            // Asked after the shape has been stored, so stopping keeps the shapes imported so far.
            if (m_pProgress->WasStopped())
                return eImportUserAborted;
            // Three shapes report 33, 66 and 100. The divisor cannot be zero inside this loop.
            m_pProgress->SetProgress((s + 1) * 100 / shapes);
        }
    }
    return eImportSuccess;
}
