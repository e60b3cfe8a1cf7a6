// Bad input for the shapefile prescription import: the first four bytes
// choose how the rest is split into a ".shp", a ".shx" and the ".dbf" rate
// table; the set is imported through the store with the table's first
// column (or none) as the rate, and looked up. A refused import leaves no
// polygon, and the polygons never outnumber the points the file can hold.

#include "core/Field/Files/PrescriptionImporterSHP.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Bus/GPSFix.h"
#include "FuzzCardSupport.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

struct Setup {
    Setup() : folder(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-prescription-shp")))
    {
        FuzzSupport::PrepareCard();
    }
    QString folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 4)
        return 0;
    const size_t body = size - 4;
    const size_t first = body ? ((static_cast<size_t>(data[0]) << 8 | data[1]) % (body + 1)) : 0;
    const size_t second = first + (body - first ? ((static_cast<size_t>(data[2]) << 8 | data[3]) % (body - first + 1)) : 0);
    const uint8_t* bytes = data + 4;
    const QString base = setup.folder + QStringLiteral("/rx");
    FuzzSupport::WriteFile((base + ".shp").toStdString(), bytes, first);
    FuzzSupport::WriteFile((base + ".shx").toStdString(), bytes + first, second - first);
    FuzzSupport::WriteFile((base + ".dbf").toStdString(), bytes + second, body - second);

    FPL_ltp_set_origin({-33.5, 147.2, 0.0});
    QStringList names;
    CPrescriptionImporterSHP::ListRateColumns(base + ".shp", names);
    QStringList columns;
    columns << (names.isEmpty() ? PrescriptionNoneText() : names.first()) << PrescriptionNoneText();
    CPrescriptionStore store;
    const bool ok = store.ImportAll(QStringList() << base + ".shp", std::vector<QStringList>{columns});
    const unsigned count = store.GetPolygonCount();
    if (!ok && count != 0)
        std::abort(); // a refused file left polygons behind
    if (count > first / 16 + 1)
        std::abort(); // a ring takes at least one point of 16 bytes
    for (unsigned i = 0; i < count; ++i) {
        const auto polygon = store.GetPolygon(static_cast<int>(i));
        if (!polygon || !polygon->m_pPoints || polygon->m_pPoints->size() < 4 || polygon->m_Rates.size() != 2)
            std::abort();
    }
    SPrescriptionChoice choice;
    choice.m_LeadTime = 0.0;
    store.ApplyRateChoice(choice);
    for (int i = 0; i < 64; ++i) {
        SGPSData fix;
        fix.m_Position.SetENU((i * 37) % 2000 - 1000.0, (i * 53) % 2000 - 1000.0, 0.0);
        double rate = 0.0;
        store.GetPrescriptionRate(fix, kFPLNullDouble, rate, i % 2);
    }
    return 0;
}
