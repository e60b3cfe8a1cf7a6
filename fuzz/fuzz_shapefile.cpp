// Bad input for the shapefile reader: the first bytes choose how the input
// is split into a ".shp" and a ".shx"; both are read through the record
// reader (as point and as poly shapes) and the geographic reader, and the
// pair is then opened as an existing group with a one-column table and one
// shape appended (their header words made a polygon file's), so the index
// check, the rebuild and the count reconciliation run on garbage too. The
// same bytes go through the record decoder from memory as well, skipping
// refused records, and must read as the card's reader reads them.

#include "core/Field/Files/DbfFile.h"
#include "core/Field/Files/GeoShapeFileReader.h"
#include "FuzzCardSupport.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "libs/records/ByteSource.h"
#include "libs/records/ShapeFileDecoder.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Setup {
    Setup() : folder(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-shape")))
    {
        FuzzSupport::PrepareCard();
        AddDbfFieldDefinition(schema, 0, "ID", 'N', 8, 0);
    }
    QString folder;
    CDbfFieldDefinitions schema;
};

// The poly shapes the decoder reads from the bytes before its first refusal
// (-1 when it takes no header), read as poly shapes whatever the file's type
// as the card's reader is below; on after refusals to every record it can
// get to, and again as points.
int DecodeInMemory(const uint8_t* shp, size_t shpSize, const uint8_t* shx, size_t shxSize)
{
    Records::MemoryByteSource main(shp, shpSize);
    Records::MemoryByteSource index(shx, shxSize);
    Records::ByteSource* indexOrNone = shx ? &index : nullptr;
    int before = -1;
    {
        Records::ShapeFileDecoder d(main, "memory.shp");
        if (!d.ReadHeader(indexOrNone))
            return -1;
        before = 0;
        bool refused = false;
        C2DPositionVector points;
        std::vector<int> starts;
        for (int i = 0; i < 100000; ++i) {
            bool isNull = false;
            if (!d.ReadPoly(isNull, points, starts)) {
                if (d.AtEnd())
                    break;
                refused = true; // a skip counts the refused record as passed
                if (!d.SkipRecord(indexOrNone))
                    break;
                continue;
            }
            if (!refused)
                ++before;
            for (size_t p = 0; p < starts.size(); ++p)
                if (starts[p] < 0 || static_cast<size_t>(starts[p]) >= points.size() ||
                    (p > 0 && starts[p] <= starts[p - 1]))
                    std::abort(); // part starts must rise inside the points
            if (isNull && (!points.empty() || !starts.empty()))
                std::abort();
        }
        // Read one after the other, each by its own length, the records are
        // among those that walking the heads finds.
        if (!refused && d.GetRecordsPassed() > d.CountRecordsInFile())
            std::abort();
    }
    {
        Records::ShapeFileDecoder d(main, "memory.shp");
        if (d.ReadHeader(indexOrNone) && IsPointShapeType(d.GetFileShapeType())) {
            for (int i = 0; i < 100000; ++i) {
                bool isNull = false;
                C2DPosition p;
                if (!d.ReadPoint(isNull, p) && (d.AtEnd() || !d.SkipRecord(indexOrNone)))
                    break;
            }
        }
    }
    return before;
}

// The poly shapes the card's reader reads before its first refusal, -1
// when it takes no header.
int ReadEverything(const QString& shp)
{
    int before = -1;
    {
        CShapeFileReader r(shp);
        if (r.IsHeaderRead()) {
            before = 0;
            r.GetRecordCount();
            r.GetMinPoint();
            r.GetMaxPoint();
            for (int i = 0; i < 100000; ++i) {
                bool isNull = false;
                C2DPositionVector* points = nullptr;
                int n = 0, parts = 0;
                int* starts = nullptr;
                if (!r.ReadNextPolyShape(isNull, points, n, starts, parts))
                    break;
                ++before;
                for (int p = 0; p < parts; ++p)
                    if (starts[p] < 0 || starts[p] >= n)
                        std::abort(); // the reader promised starts inside the list
                delete points;
                delete[] starts;
            }
        }
    }
    {
        CShapeFileReader r(shp);
        for (int i = 0; i < 100000; ++i) {
            bool isNull = false;
            C2DPosition p;
            if (!r.ReadNextPoint(isNull, p))
                break;
        }
    }
    {
        CGeoShapeFileReader g(shp);
        if (g.CheckHeader()) {
            CRectExtent e;
            g.GetExtent(e);
            g.GetShapeType();
            C2DPositionVectorList rings;
            int n = 0;
            for (int i = 0; i < 1000 && !g.AtEnd(); ++i)
                if (!g.ReadPolygon(rings, n) && g.AtEnd())
                    break;
        }
    }
    return before;
}

// The reader and the decoder take the same header and read as many shapes
// (the reader reads poly shapes of poly files only).
void CompareWithDecoder(int reader, int decoder)
{
    if ((reader < 0) != (decoder < 0) || (decoder >= 0 && reader != decoder))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 2)
        return 0;
    // Split point of .shp and .shx from the first two bytes.
    const size_t body = size - 2;
    const size_t split = body ? ((static_cast<size_t>(data[0]) << 8 | data[1]) % (body + 1)) : 0;
    const QString base = setup.folder + QStringLiteral("/layer");
    const QString shp = base + QStringLiteral(".shp");
    QFile::remove(base + QStringLiteral(".dbf"));
    FuzzSupport::WriteFile(shp, data + 2, split);
    FuzzSupport::WriteFile(base + QStringLiteral(".shx"), data + 2 + split, body - split);
    CompareWithDecoder(ReadEverything(shp), DecodeInMemory(data + 2, split, data + 2 + split, body - split));

    // The same bytes as a whole .shp with no index.
    FuzzSupport::WriteFile(shp, data, size);
    QFile::remove(base + QStringLiteral(".shx"));
    CompareWithDecoder(ReadEverything(shp), DecodeInMemory(data, size, nullptr, 0));

    if (size < 65536) {
        // A group appends only to a polygon file: the code, version and type
        // words of both headers say so, so that the index check, the rebuild
        // and the count reconciliation see the rest of the garbage.
        std::vector<uint8_t> bytes(data + 2, data + size);
        for (size_t start : {size_t(0), split}) {
            if (bytes.size() < start + 100)
                continue;
            const uint8_t words[] = {0, 0, 0x27, 0x0a, 0xe8, 0x03, 0, 0, 5, 0, 0, 0};
            std::memcpy(&bytes[start], words, 4);
            std::memcpy(&bytes[start + 28], words + 4, 8);
        }
        FuzzSupport::WriteFile(shp, bytes.data(), split);
        FuzzSupport::WriteFile(base + QStringLiteral(".shx"), bytes.data() + split, body - split);
        CDbfFile table(&setup.schema, false);
        CShapeFileGroup group(5, &table);
        if (group.Open(base, 3)) {
            C2DPositionVector ring;
            ring.emplace_back(0, 0);
            ring.emplace_back(0, 1);
            ring.emplace_back(1, 1);
            table.SetInt(0, 1);
            group.WriteShape(&ring, false, nullptr);
            group.Close();
            ReadEverything(shp);
        }
    }
    return 0;
}
