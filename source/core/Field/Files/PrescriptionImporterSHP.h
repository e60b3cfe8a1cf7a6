#ifndef CORE_FIELD_FILES_PRESCRIPTIONIMPORTERSHP_H
#define CORE_FIELD_FILES_PRESCRIPTIONIMPORTERSHP_H

// A shapefile prescription: polygon (or polyline) shapes in longitude and
// latitude with a dBase table of the same base name holding the rates, one
// record per shape. Every ring of a shape, holes included, becomes a
// polygon of its own with the shape's rates; the store nests a hole under
// its outer ring.

#include "core/Field/Files/GeoShapeFileReader.h"
#include "core/Field/Files/PrescriptionImporter.h"

class CPrescriptionImporterSHP : public CPrescriptionImporter
{
public:
    explicit CPrescriptionImporterSHP(const QString& path);

    int OpenShapefile();
    int ReadExtent(CRectExtent& extent) override;
    double GetResolution() override { return 15.0 / 3.28083333333; }
    int Import(CPrescriptionStore& store, const QStringList* columns) override;
    int GetComplexity() override;
    CPosition GetCentre() const override { return m_Centre; }

    // The attribute table beside a shapefile.
    static QString TablePath(const QString& shapefile);
    // Appends the names of the table's columns in table order; false when
    // the table cannot be read or has none.
    static bool ListRateColumns(const QString& shapefile, QStringList& columns);

private:
    CGeoShapeFileReader m_Reader;
    bool m_bOpened = false;
    int m_OpenResult = eImportSuccess;
    bool m_bExtentRead = false;
    int m_ExtentResult = eImportSuccess;
    CRectExtent m_Extent{1};
    CPosition m_Centre;
};

#endif
