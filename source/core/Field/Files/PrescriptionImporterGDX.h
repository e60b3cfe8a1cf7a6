#ifndef CORE_FIELD_FILES_PRESCRIPTIONIMPORTERGDX_H
#define CORE_FIELD_FILES_PRESCRIPTIONIMPORTERGDX_H

// A grid prescription (".gdx"): a six-line header ("ncols", "nrows",
// "xllcorner", "yllcorner", "cellsize", "nodata_value", each key, one space
// and its value) and one text row of cells per grid row, northernmost row
// first. The corner the header gives is the grid's north-west corner: rows
// run south and columns east from it. Equal neighbouring cells of a row
// become one rectangular polygon.

#include "core/Field/Files/PrescriptionImporter.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "libs/fpl/base/Position.h"

#include <QFile>

#include <cstdint>

class CPrescriptionImporterGDX : public CPrescriptionImporter
{
public:
    // The longest data row, in characters, that a file may hold.
    static const int kMaxLineLength = 10239;
    // The widest and tallest grid accepted, in metres.
    static constexpr double kMaxGridSize = 100000.0;

    explicit CPrescriptionImporterGDX(const QString& path);
    ~CPrescriptionImporterGDX() override;

    int Open();
    void Close();
    int ReadHeader();

    int ReadExtent(CRectExtent& extent) override;
    double GetResolution() override { return m_CellSize; }
    int Import(CPrescriptionStore& store, const QStringList* columns) override;
    int GetComplexity() override;
    CPosition GetCentre() const override { return m_Centre; }

    int GetNumCols() const { return m_NumCols; }
    int GetNumRows() const { return m_NumRows; }
    const QString& GetNoDataText() const { return m_NoDataText; }

private:
    // Reads one line of at most kMaxLineLength characters (line end not
    // counted) into text; false at the end of the file. tooLong is set for a
    // longer line.
    bool ReadLine(QByteArray& text, bool& tooLong);
    void AddRun(std::vector<SPrescriptionTraitsPtr>& row, const std::vector<float>& rates, int c0, int c1, int r,
                float value);

    bool m_bHeaderRead = false;
    int m_HeaderResult = eImportSuccess;
    uint16_t m_NumCols = 0;
    uint16_t m_NumRows = 0;
    double m_Latitude = 1e308;
    double m_Longitude = 1e308;
    double m_Altitude = 0.0;
    double m_CellSize = 1e308;
    QString m_NoDataText;
    CRectExtent m_Extent{1};
    bool m_bExtentRead = false;
    int m_ExtentResult = eImportSuccess;
    QFile m_File;
    CPosition m_Centre;
    // The north-west corner in the local plane while importing.
    ENUPoint m_Corner = {0.0, 0.0, 0.0};
};

#endif
