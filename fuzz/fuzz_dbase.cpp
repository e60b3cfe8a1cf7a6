// Bad input for the dBase readers: the bytes are written to a table file and
// read through the in-memory table and the record table (every accessor of
// every record), then opened for writing with a column list that differs, so
// the count repair, the schema check, the conversion and an append run too.

#include "core/Field/Files/DbaseTable.h"
#include "core/Field/Files/DbfFile.h"
#include "FuzzCardSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Gives a fixed answer to a column mismatch on writing, so the conversion runs unattended.
class CConvertingTable : public CDbfFile
{
public:
    explicit CConvertingTable(CDbfFieldDefinitions* d) : CDbfFile(d, false) {}
    int GetWriteMismatchAction() override { return 1; }
};

// Built once for the run; the schema outlives the tables of every input, which are handed a
// pointer to it.
struct Setup {
    Setup() : folder(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-dbase")))
    {
        FuzzSupport::PrepareCard();
        AddDbfFieldDefinition(schema, 0, "Name", 'C', 6, 0);
        AddDbfFieldDefinition(schema, 1, "Rate", 'N', 8, 2);
        AddDbfFieldDefinition(schema, 2, "Day", 'D', 8, 0);
        AddDbfFieldDefinition(schema, 3, "Time", 'C', 10, 0);
    }
    QString folder;
    CDbfFieldDefinitions schema;
};

// The values are discarded: the pass is there for crashes and sanitizer reports. Records that fail
// to read are skipped.
void ReadAll(CDbfFile& table)
{
    // The count comes from fuzzed data, so the cap bounds the time spent on one input.
    const int records = table.GetRecordCount() < 2000 ? table.GetRecordCount() : 2000;
    for (int r = 0; r < records; ++r) {
        if (!table.ReadRecord(r))
            continue;
        // Goes one past the last column on purpose: with four columns, index 4 must be refused by
        // every accessor.
        for (int i = 0; i < table.GetFieldCount() + 1; ++i) {
            QString text;
            double d = 0;
            int n = 0;
            QDate date;
            QDateTime dt;
            table.GetString(i, text);
            table.GetDouble(i, d);
            table.GetInt(i, n);
            table.GetDate(i, date);
            table.GetTime(i, dt);
        }
    }
    // Likewise one past the last record.
    table.ReadRecord(table.GetRecordCount());
    table.DescribeMismatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const QString path = setup.folder + QStringLiteral("/table.dbf");
    FuzzSupport::WriteFile(path, data, size);

    {
        CDbaseTable memory;
        memory.Read(QFileInfo(path));
        for (int r = 0; r < memory.GetRecordCount(); ++r)
            for (int i = 0; i < memory.GetFieldCount(); ++i) {
                // Used unchecked: each index below the two counts has to yield a record and a
                // value. All three conversions run whatever the column's type.
                const CDbaseValue* v = memory.GetRecord(r)->GetValue(i);
                v->GetText();
                v->GetDouble();
                v->GetInt();
            }
        if (memory.GetFieldCount() > 0 && memory.GetRecordCount() < 200)
            memory.Write(QFileInfo(setup.folder + QStringLiteral("/copy.dbf")));
    }
    {
        CDbfFile reader(&setup.schema, false);
        if (reader.Open(path, 1)) {
            reader.CompareFieldDefinitions();
            ReadAll(reader);
        }
    }
    // The writing pass comes last because it may change the file, and the readers above need the
    // input's own bytes. Larger inputs skip it.
    if (size < 65536) {
        CConvertingTable writer(&setup.schema);
        if (writer.Open(path, 3)) {
            if (writer.CheckFieldDefinitions() && writer.IsWritable()) {
                // The indices follow the schema in Setup, not the columns of the fuzzed file, so
                // they hold only once the definitions check has passed.
                writer.SetString(0, "fuzz");
                writer.SetDouble(1, 1.25);
                writer.SetDate(2, QDateTime(QDate(2008, 9, 17), QTime(1, 2, 3)));
                writer.SetTime(3, QDateTime(QDate(2008, 9, 17), QTime(1, 2, 3)), 1, 0);
                writer.AppendRecord(true);
                // Reads the table again with the appended record in it, through the object that
                // wrote it.
                ReadAll(writer);
            }
            writer.Close();
        }
    }
    return 0;
}
