#ifndef CORE_FIELD_FILES_PRESCRIPTIONIMPORTER_H
#define CORE_FIELD_FILES_PRESCRIPTIONIMPORTER_H

// The readers of prescription files: their common base, the result codes
// they return, the file types by extension and the log line of one file's
// outcome. The readers append polygons to a prescription store; the store
// organises them afterwards.

#include "core/Field/Files/RectExtent.h"

#include <QString>
#include <QStringList>

class CPrescriptionStore;

enum EImportResult {
    eImportSuccess = 0,
    eImportUserAborted = 1,
    eImportInternalError = 2,
    eImportFileNotFound = 3,
    eImportFailedToOpen = 4,
    eImportReadError = 5,
    eImportHeaderInvalid = 6,
    eImportExtentsOutOfRange = 7,
    eImportGridInitError = 8,
    eImportGridLatLongRange = 9,
    eImportGridSize = 10,
    eImportGridMemory = 11,
    eImportDbfHeader = 12,
    eImportDbfMismatch = 13,
    eImportDbfRead = 14,
    eImportShpRead = 15,
    eImportRateColumnNotFound = 16,
    eImportNotEnoughPolygons = 17,
    eImportWrongShapeType = 18,
    eImportGdxHeader = 19,
    eImportHeaderItemsMissing = 20,
    eImportInvalidCellSize = 21,
    eImportInvalidCellData = 22,
    eImportRowColMismatch = 23,
    eImportNoDesignGrid = 24,
    eImportPointCountMismatch = 25
};

// The message of a result code ("Success", "User aborted", ...); an unknown
// code gives "Internal error".
const char* ImportResultMessage(int code);

// 1 shapefile ("shp"), 2 grid file ("gdx"), 3 levelling design ("gps"),
// 0 anything else; the extension is compared in lower case.
int GetFileType(const QString& path);

// Logs the outcome of reading one prescription or design file; returns the
// code.
int ReportImportResult(const QString& path, int code, unsigned milliseconds);

// The translated text of a channel without a prescription.
QString PrescriptionNoneText();
// A channel's rate column that names no column: the empty text (what the
// selection form hands over), or the "None" text in the display's language.
bool IsNoRateColumn(const QString& column);

// The progress of a long import with its Stop button. SetProgress also lets
// the screen catch up for a few milliseconds.
class IPrescriptionProgress
{
public:
    virtual ~IPrescriptionProgress() = default;
    virtual bool WasStopped() = 0;
    virtual void SetProgress(int percent) = 0;
};

class CPrescriptionImporter
{
public:
    explicit CPrescriptionImporter(const QString& path) : m_Path(path), m_ReportedName(path) {}
    virtual ~CPrescriptionImporter() = default;

    // Opens and checks the file as far as needed to know where it lies.
    virtual int ReadExtent(CRectExtent& extent) = 0;
    // The map's resolution in metres.
    virtual double GetResolution() = 0;
    // Reads the whole file and appends its polygons to the store's import.
    virtual int Import(CPrescriptionStore& store, const QStringList* columns) = 0;
    // How much the file holds (cells or shapes), for the size warning.
    virtual int GetComplexity() = 0;
    // The centre of the file's area once its extent has been read.
    virtual CPosition GetCentre() const = 0;

    void SetProgressDialog(IPrescriptionProgress* progress) { m_pProgress = progress; }
    const QString& GetPath() const { return m_Path; }
    // The file a failure is about (the attribute table of a shapefile).
    const QString& GetReportedName() const { return m_ReportedName; }

protected:
    QString m_Path;
    QString m_ReportedName;
    IPrescriptionProgress* m_pProgress = nullptr;
};

#endif
