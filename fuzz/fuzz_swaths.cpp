// Bad input for the field's stored swaths: the first four bytes give the
// lengths of the ".shp" and ".shx" parts, the rest is the ".dbf" (empty: no
// table, so every line is rescued and the table rebuilt). The files are
// loaded as the field's Swaths.shp, loaded again, each listed entry loaded
// on its own, and imported from a copy as a swath-layout line file. Every
// listed entry must come from a readable record of two or more points,
// numbered in file order, never under the deleted marker, and nothing may
// be written outside the field folder.

#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "FuzzCardSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Setup {
    Setup() : root(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-swaths")))
    {
        FuzzSupport::PrepareCard();
        InitDbfFieldDefinitions();
        field = root + "/field";
        copies = root + "/copies";
    }
    QString root;
    QString field;
    QString copies;
};

void Put(const QString& base, const uint8_t* data, std::size_t shp, std::size_t shx, std::size_t dbf)
{
    FuzzSupport::WriteFile(base + ".shp", data, shp);
    FuzzSupport::WriteFile(base + ".shx", data + shp, shx);
    if (dbf > 0)
        FuzzSupport::WriteFile(base + ".dbf", data + shp + shx, dbf);
}

void CheckList(const CField& field, int records)
{
    int previous = 0;
    for (const SSwathDesc& d : field.GetSwathList()) {
        if (d.recordNumber <= previous || d.recordNumber > records || d.pointCount < 2 ||
            IsDeletedSwathName(d.name)) {
            std::fprintf(stderr, "entry record %d (previous %d, of %d), %d points, name \"%s\"\n", d.recordNumber,
                         previous, records, d.pointCount, d.name.toLocal8Bit().constData());
            std::abort();
        }
        previous = d.recordNumber;
    }
    const int active = field.GetActiveSwathIndex();
    if (active < -1 || active >= static_cast<int>(field.GetSwathList().size()))
        std::abort();
}

// Only the field's own files, and the copies' folder, exist under the root.
void CheckNothingOutside(const Setup& setup)
{
    const QStringList top = QDir(setup.root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : top)
        if (name != "field" && name != "copies")
            std::abort();
    const QStringList inField = QDir(setup.field).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : inField)
        if (!name.startsWith("Swaths.") && !name.endsWith(".pos") && name != "origin.kml" && !name.endsWith(".tmp"))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 4)
        return 0;
    const std::size_t rest = size - 4;
    std::size_t shp = (static_cast<std::size_t>(data[0]) << 8 | data[1]);
    std::size_t shx = (static_cast<std::size_t>(data[2]) << 8 | data[3]);
    shp = rest ? shp % (rest + 1) : 0;
    shx = rest - shp ? shx % (rest - shp + 1) : 0;
    const std::size_t dbf = rest - shp - shx;
    const uint8_t* body = data + 4;

    FuzzSupport::Fresh(setup.field);
    FuzzSupport::Fresh(setup.copies);
    Put(setup.field + "/Swaths", body, shp, shx, dbf);
    Put(setup.copies + "/Lines", body, shp, shx, dbf);
    {
        CField field;
        if (!field.Open(setup.field))
            return 0;
        const int records = CShapeFileGroup::RecordCountFromIndex(setup.field + "/Swaths");
        field.LoadSwaths(QString(), -1);
        CheckList(field, records);
        // The rebuilt table loads the same list again.
        const std::size_t listed = field.GetSwathList().size();
        field.LoadSwaths(QString(), -1);
        if (dbf == 0 && field.GetSwathList().size() != listed)
            std::abort();
        CheckList(field, records);
        const int count = static_cast<int>(field.GetSwathList().size());
        for (int i = 0; i < count && i < 8; ++i)
            field.SelectSwath(i);
        CheckList(field, records);
        field.ImportABLineFile(setup.copies + "/Lines.shp");
        CheckList(field, 1 << 30);
        field.Close();
    }
    CheckNothingOutside(setup);
    return 0;
}
