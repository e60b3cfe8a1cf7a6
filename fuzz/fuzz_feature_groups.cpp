// Bad input for the field's feature group loaders. The first byte picks the
// point, line or area set, the next two give the length of the ".shp"
// bytes (little-endian), then the ".shp" and the ".dbf" follow. The field
// is a scratch folder with an origin file. Whatever loads must be a whole
// feature near the origin; nothing is written anywhere.

#include "core/Field/Field.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "FuzzCardSupport.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct Setup {
    Setup() : folder(FuzzSupport::ScratchFolder("fuzz-feature-groups"))
    {
        FuzzSupport::PrepareCard();
        InitDbfFieldDefinitions();
        // the field origin: 52 N, 5 E, 10 m
        QFile(QString::fromStdString(folder + "/5.00000E52.00000N10H.pos")).open(QIODevice::WriteOnly);
        field.Open(QString::fromStdString(folder));
        field.GetFieldOrigin(origin);
        before = Listing();
    }
    QStringList Listing() const
    {
        return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    std::string folder;
    CField field;
    CPosition origin;
    QStringList before;
};

void CheckSet(const CFeatureSet& set, int kind, const CPosition& origin)
{
    for (int i = 0; i < set.GetNumFeatures(); ++i) {
        const CFeature* f = set.GetFeature(i);
        if (!f)
            std::abort();
        const int n = f->GetNumPoints();
        if ((kind == 0 && n != 1) || (kind == 1 && n < 2) || (kind == 2 && n < 3))
            std::abort();
        if (!(origin.DistanceTo(f->GetPoint(n - 1)) < CFeatureSet::kNearFieldDistance) && kind != 2)
            std::abort();
        if (kind == 2 && !f->GetPoint(0).IsNear(f->GetPoint(n - 1), 0.05))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 3 || size > 262144 || !setup.field.IsFieldOpen())
        return 0;
    const int kind = data[0] % 3;
    const std::size_t shpLength = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
    static const char* const kNames[] = {"PointFeature", "LineFeature", "AreaFeature"};
    const std::string base = setup.folder + "/" + kNames[kind];
    FuzzSupport::WriteFile(base + ".shp", data + 3, shpLength);
    FuzzSupport::WriteFile(base + ".dbf", data + 3 + shpLength, size - 3 - shpLength);
    const QString path = QString::fromStdString(base + ".shp");
    switch (kind) {
    case 0: {
        CPointFeatureSet* set = setup.field.GetPointFeatureSet();
        set->Load(path);
        CheckSet(*set, kind, setup.origin);
        set->DeleteAll();
        break;
    }
    case 1: {
        CLineFeatureSet* set = setup.field.GetLineFeatureSet();
        set->Load(path);
        CheckSet(*set, kind, setup.origin);
        set->DeleteAll();
        break;
    }
    default: {
        CAreaFeatureSet* set = setup.field.GetAreaFeatureSet();
        set->Load(path);
        CheckSet(*set, kind, setup.origin);
        set->DeleteAll();
        break;
    }
    }
    QFile::remove(QString::fromStdString(base + ".shp"));
    QFile::remove(QString::fromStdString(base + ".dbf"));
    if (setup.Listing() != setup.before)
        std::abort();
    return 0;
}
