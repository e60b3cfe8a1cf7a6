#ifndef CORE_IMPLEMENTFILES_H
#define CORE_IMPLEMENTFILES_H

// The two plain-text implement files the display reads from the data card,
// parsed from their bytes alone (the application object opens them, then
// keeps what these give): the legacy file of six-line records, taken over
// once, and the import file written on a computer. Lines are at most 100
// characters; tabs and line breaks are removed.

#include <QList>
#include <QString>
#include <QStringList>

class CImplement;
class QIODevice;

// The records of the legacy file, each a new implement the caller owns.
QList<CImplement*> ReadLegacyImplements(QIODevice& file);

// One implement line of the import file: name, rows, row width, offset
// and, optionally, application width (file units).
struct SImplementImportLine {
    QString line; // as read
    QString name;
    bool valid = false; // the fields make an implement
    int fieldCount = 0; // after the name
    int rows = 0;
    double rowWidth = 0.0;
    double offset = 0.0; // narrowed to single precision
    double applicationWidth = 0.0;
};

struct SImplementImport {
    double metresPerUnit = 1.0; // from the "units=" line: f feet, i inches, c centimetres, else metres
    QList<SImplementImportLine> lines; // every line with a ',' in file order
};

SImplementImport ReadImplementImport(QIODevice& file);

// The rows field: a whole number, also written with a zero fraction
// ("16.0"); false for anything else ("16.5", "", "x").
bool ParseWholeNumber(const QString& text, int& value);

#endif
