/*
 * Turns the bytes of the two implement files into values, one line at a time through ReadLine. The
 * legacy reader takes lines in blocks of six by position and builds CImplement objects directly,
 * while the import reader recognises lines by content and returns plain entries, leaving units and
 * name checks to its caller. Unreadable numbers become 0 instead of stopping the read.
 */
#include "core/ImplementFiles.h"

#include "core/Operations/Implement.h"
#include "utilities/ProgramLog.h"

#include <QIODevice>
#include <QRegularExpression>

#include <cstdio>

namespace {

const int kMaxLineLength = 100;
const double kFeetPerMetre = 3.28083333333; // US survey feet

// One line of at most 100 characters, without tabs and line breaks; false at
// the end of the file.
bool ReadLine(QIODevice& file, QString& line)
{
    if (file.atEnd())
        return false;
    // The extra byte makes room for the line break. A line of 100 characters ending in "\r\n" is
    // read up to the "\r", and the loop below then eats the "\n", so it does not turn up as an
    // empty line.
    QByteArray bytes = file.readLine(kMaxLineLength + 1);
    if (bytes.isEmpty() && file.atEnd())
        return false;
    // Skip the rest of a line longer than we read.
    if (!bytes.endsWith('\n')) {
        while (!file.atEnd()) {
            const QByteArray rest = file.readLine(256);
            if (rest.isEmpty() || rest.endsWith('\n'))
                break;
        }
    }
    bytes.replace('\t', "").replace('\r', "").replace('\n', "");
    line = QString::fromLatin1(bytes);
    return true;
}

// Reads up to three numbers of the form "%lf,%d,%lf"; missing ones are 0.
void ScanNumbers(const QString& line, double* first, int* second, double* third)
{
    double a = 0.0;
    int b = 0;
    double c = 0.0;
    // sscanf stops at the first mismatch and leaves the rest at 0: "12.5,8" gives 12.5, 8 and 0,
    // and "40,8.5,3" gives 40, 8 and 0.
    std::sscanf(line.toLatin1().constData(), "%lf,%d,%lf", &a, &b, &c);
    if (first)
        *first = a;
    if (second)
        *second = b;
    if (third)
        *third = c;
}

} // namespace

QList<CImplement*> ReadLegacyImplements(QIODevice& file)
{
    QList<CImplement*> read;
    QString lines[6];
    while (ReadLine(file, lines[0])) {
        // A file that ends inside a record still gives an implement: the lines it lacks are empty
        // and their numbers read as 0.
        for (int i = 1; i < 6; ++i) {
            if (!ReadLine(file, lines[i]))
                lines[i].clear();
        }
        auto* implement = new CImplement();
        implement->setName(lines[0]);
        double width = 0.0;
        int rows = 0;
        ScanNumbers(lines[1], &width, &rows, nullptr);
        implement->setWidth(width);
        implement->setRows(rows);
        int sections = 0;
        double sectionWidth = 0.0;
        ScanNumbers(lines[2], nullptr, &sections, &sectionWidth);
        implement->setSectionCount(sections);
        implement->setSectionWidth(-1, sectionWidth);
        double leftRight = 0.0;
        std::sscanf(lines[3].toLatin1().constData(), "%lf", &leftRight);
        implement->setAntennaLeftRightOffset(leftRight);
        const int comma = lines[5].indexOf(',');
        double unused = 0.0;
        double frontBack = 0.0;
        // Only the second number after the first comma counts: "x,1.5,-2" gives -2. Without a
        // comma the offset stays 0.
        if (comma >= 0)
            std::sscanf(lines[5].mid(comma + 1).toLatin1().constData(), "%lf,%lf", &unused, &frontBack);
        implement->setAntennaFrontBackOffset(frontBack);
        if (!(implement->getApplicationWidth() > 0))
            PELVAN_ASSERT(implement->getApplicationWidth() > 0);
        if (implement->getRows() < 1) {
            PELVAN_ASSERT(implement->getRows() > 0);
            implement->setRows(1);
        }
        read.append(implement);
    }
    return read;
}

bool ParseWholeNumber(const QString& text, int& value)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    value = trimmed.toInt(&ok);
    if (ok)
        return true;
    // Spreadsheets write whole numbers as "16.0": the fraction must be zeros.
    static const QRegularExpression whole(QStringLiteral("^([+-]?[0-9]+)\\.0*$"));
    // Tried only when the plain conversion failed. "16.0" and "16." both give 16; digits too large
    // for an int match here, but fail in the second toInt and end as false with value 0.
    const QRegularExpressionMatch match = whole.match(trimmed);
    value = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
    if (!ok)
        value = 0;
    return ok;
}

// Lines that fail the checks are returned too, with valid false, so that the caller can log them.
// The last units line applies to the whole file, wherever it stands, because the values stay in
// file units here.
SImplementImport ReadImplementImport(QIODevice& file)
{
    SImplementImport import;
    QString unitsLine;
    QString line;
    while (ReadLine(file, line)) {
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.left(5).compare(QLatin1String("units"), Qt::CaseInsensitive) == 0) {
            unitsLine = line;
            continue;
        }
        const int comma = line.indexOf(',');
        if (comma < 0)
            continue;
        SImplementImportLine entry;
        entry.line = line;
        entry.name = line.left(comma).simplified();
        // value() gives an empty string for a field that is not there, which converts to 0. For
        // "Drill,16,30" that means 16 rows of width 30 and an offset of 0, and the entry is valid.
        const QStringList fields = line.mid(comma + 1).split(',');
        entry.fieldCount = static_cast<int>(fields.size());
        const bool wholeRows = ParseWholeNumber(fields.value(0), entry.rows);
        entry.rowWidth = fields.value(1).trimmed().toDouble();
        entry.offset = static_cast<double>(static_cast<float>(fields.value(2).trimmed().toDouble()));
        entry.applicationWidth = fields.value(3).trimmed().toDouble();
        entry.valid = fields.size() >= 2 && wholeRows && entry.rows >= 1 && entry.rowWidth > 0.001 &&
                      entry.rowWidth <= 100000;
        import.lines.append(entry);
    }

    const int equals = unitsLine.indexOf('=');
    if (equals >= 0 && equals + 1 < unitsLine.size()) {
        // The character straight after the '=' decides, in lower case: "units=feet" gives about
        // 0.3048.
        switch (unitsLine.at(equals + 1).toLatin1()) {
        case 'f': import.metresPerUnit = 1.0 / kFeetPerMetre; break;
        case 'i': import.metresPerUnit = 1.0 / (kFeetPerMetre * 12.0); break;
        case 'c': import.metresPerUnit = static_cast<double>(0.01f); break;
        default: break;
        }
    }
    return import;
}
