// Bad input for the grid prescription reader: the bytes are a ".gdx" file,
// imported through the store (header, rows, nesting) and then looked up.
// The store holds no polygon after a failed import, and never more polygons
// than the file has cells (each cell takes a character or a separator).

#include "core/Field/Files/PrescriptionStore.h"
#include "core/Bus/GPSFix.h"
#include "FuzzCardSupport.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

struct Setup {
    Setup() : folder(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-prescription-grid")))
    {
        FuzzSupport::PrepareCard();
    }
    QString folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    FPL_ltp_set_origin({-33.5, 147.2, 0.0});
    const QString path = setup.folder + QStringLiteral("/grid.gdx");
    FuzzSupport::WriteFile(path.toStdString(), data, size);
    CPrescriptionStore store;
    const std::vector<QStringList> columns = {QStringList() << "Prescription" << PrescriptionNoneText()};
    const bool ok = store.ImportAll(QStringList() << path, columns);
    const unsigned count = store.GetPolygonCount();
    if (!ok && count != 0)
        std::abort(); // a refused file left polygons behind
    if (count > 2 * size + 2)
        std::abort(); // more polygons than the file can describe
    for (unsigned i = 0; i < count; ++i) {
        const auto polygon = store.GetPolygon(static_cast<int>(i));
        if (!polygon || !polygon->m_pPoints || polygon->m_pPoints->size() != 5 || polygon->m_Rates.size() != 2 ||
            polygon->m_Rates[1] != -1.0f || polygon->m_Rates[0] < 0.0f)
            std::abort();
    }
    SPrescriptionChoice choice;
    choice.m_LeadTime = 0.0;
    store.ApplyRateChoice(choice);
    for (int i = 0; i < 64; ++i) {
        SGPSData fix;
        fix.m_Position.SetENU((i * 37) % 400 - 20.0, -((i * 53) % 400) + 20.0, 0.0);
        double rate = 0.0;
        store.GetPrescriptionRate(fix, kFPLNullDouble, rate, i % 4);
    }
    return 0;
}
