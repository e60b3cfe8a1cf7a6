// Bad input for the import of guidance lines from the card: the first two
// bytes give the length of the ".shp" part, the third picks which files of
// the pair carry upper-case extensions and whether a lower-case ".dbf" of
// other bytes already sits beside them; the rest is the ".dbf". The folder
// is repaired and the ".shp" imported into an open field. No file may be
// lost or overwritten (every file's bytes are found again under one name),
// and every swath the import adds must come from a record of two or more
// points and never carry the deleted marker.

#include "core/Field/Field.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "FuzzCardSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Setup {
    Setup() : root(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-import-swaths")))
    {
        FuzzSupport::PrepareCard();
        InitDbfFieldDefinitions();
        lines = root + "/AB Lines";
        field = root + "/field";
    }
    QString root;
    QString lines;
    QString field;
};

// Every file's bytes, sorted: the repair may rename but never lose or
// replace one.
std::vector<QByteArray> Contents(const QString& folder)
{
    std::vector<QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder + "/" + name);
        if (file.open(QIODevice::ReadOnly))
            out.push_back(file.readAll());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 3)
        return 0;
    const std::size_t rest = size - 3;
    std::size_t shp = static_cast<std::size_t>(data[0]) << 8 | data[1];
    shp = rest ? shp % (rest + 1) : 0;
    const std::size_t dbf = rest - shp;
    const uint8_t flags = data[2];
    const uint8_t* body = data + 3;

    FuzzSupport::Fresh(setup.lines);
    FuzzSupport::Fresh(setup.field);
    const QString base = setup.lines + "/x";
    FuzzSupport::WriteFile(base + ((flags & 1) ? ".SHP" : ".shp"), body, shp);
    FuzzSupport::WriteFile(base + ((flags & 2) ? ".DBF" : ".dbf"), body + shp, dbf);
    if ((flags & 6) == 6) {
        // A case-sensitive folder holding both spellings of the table.
        static const uint8_t kOther[] = {'o', 't', 'h', 'e', 'r'};
        FuzzSupport::WriteFile(base + ".dbf", kOther, sizeof kOther);
    }
    const std::vector<QByteArray> before = Contents(setup.lines);
    const int filesBefore = static_cast<int>(QDir(setup.lines).entryList(QDir::Files | QDir::Hidden).size());
    RepairShapefileExtensions(setup.lines, "x");
    const QStringList after = QDir(setup.lines).entryList(QDir::Files | QDir::Hidden);
    if (Contents(setup.lines) != before || after.size() != filesBefore) {
        std::fprintf(stderr, "repair lost or replaced a file (%d before, %d after)\n", filesBefore,
                     static_cast<int>(after.size()));
        std::abort();
    }
    for (const QString& name : after)
        if (name.endsWith(QLatin1Char('_')))
            std::abort();
    if ((flags & 1) && !QFile::exists(base + ".shp"))
        std::abort();

    CField field;
    if (!field.Open(setup.field))
        return 0;
    field.ImportABLineFile(base + ".shp");
    int previous = 0;
    for (const SSwathDesc& d : field.GetSwathList()) {
        if (d.pointCount < 2 || IsDeletedSwathName(d.name) || d.recordNumber <= previous) {
            std::fprintf(stderr, "imported record %d, %d points, name \"%s\"\n", d.recordNumber, d.pointCount,
                         d.name.toLocal8Bit().constData());
            std::abort();
        }
        previous = d.recordNumber;
    }
    field.Close();
    return 0;
}
