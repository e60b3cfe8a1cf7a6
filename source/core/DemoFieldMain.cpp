// demo-field: puts the run commands' demo field on a sandbox root's data card.
//
//   demo-field [DRIVE]      (the root is PELVAN_ROOT, as for the display)
//
// A card that holds no fields gets "Demo Client / Demo Farm / Demo Field /
// Demo Event". Given the drive the run commands replay (scripts/make-demo-drive),
// the field also gets the A-B line its passes follow, named in the drive's
// "# A-B line:" header, stored as the display stores a line the driver sets:
// the field's first swath ("AB Line 1", selected when the field opens), with
// the field's origin at its A point. A card that already holds fields is
// left as it is, so whatever the driver did there stays, with one exception:
// the demo field itself, made without the line (by a run without the drive,
// or by a release that made it so), gets the line when it holds none and has
// no origin far from the line's A point, so that the run commands sharing a
// root each find the line they show.

#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/StoredSwaths.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/Position.h"
#include "platform/Card.h"
#include "platform/Shell.h"

#include <QDir>
#include <QString>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char* const kClient = "Demo Client";
const char* const kFarm = "Demo Farm";
const char* const kField = "Demo Field";
const char* const kEvent = "Demo Event";
const char* const kLineHeader = "# A-B line:";
// A demo field whose origin lies within this of the line's A point takes the line.
const double kNearMetres = 1000.0;

int Usage()
{
    std::fprintf(stderr, "usage: demo-field [DRIVE]   (the root is PELVAN_ROOT)\n");
    return 2;
}

bool Usable(const LLAPoint& p)
{
    return std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::isfinite(p.altitude) &&
           std::fabs(p.latitude) <= 90.0 && std::fabs(p.longitude) <= 180.0 && std::fabs(p.altitude) <= 9999.0;
}

// The A and B points of the drive's header line.
bool ReadLine(const char* path, LLAPoint& a, LLAPoint& b)
{
    std::ifstream drive(path);
    if (!drive) {
        std::fprintf(stderr, "demo-field: cannot read %s\n", path);
        return false;
    }
    std::string line;
    while (std::getline(drive, line) && !line.empty() && line[0] == '#') {
        if (line.rfind(kLineHeader, 0) != 0)
            continue;
        const int read = std::sscanf(line.c_str() + std::char_traits<char>::length(kLineHeader), "%lf %lf %lf %lf %lf %lf",
                                     &a.latitude, &a.longitude, &a.altitude, &b.latitude, &b.longitude, &b.altitude);
        if (read == 6 && Usable(a) && Usable(b))
            return true;
        std::fprintf(stderr, "demo-field: %s: the A-B line \"%s\" is not two points\n", path, line.c_str());
        return false;
    }
    std::fprintf(stderr, "demo-field: %s names no A-B line (\"%s\" in its header)\n", path, kLineHeader);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && argv[1][0] == '-'))
        return Usage();
    LLAPoint a{}, b{};
    if (argc == 2 && !ReadLine(argv[1], a, b))
        return 1;

    const QString data = CField::DataRoot();
    const QString folder = data + "/" + kClient + "/" + kFarm + "/" + kField;
    const bool fresh = QDir(data).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (!fresh && (argc < 2 || !QDir(folder + "/" + kEvent).exists())) {
        std::printf("Card: it holds fields already, left as they are\n");
        return 0;
    }
    // Only what this run made is taken away again when it fails.
    const auto undo = [&] {
        if (fresh)
            QDir(data + "/" + kClient).removeRecursively();
    };
    if (fresh && !QDir().mkpath(folder + "/" + kEvent)) {
        std::fprintf(stderr, "demo-field: cannot make %s\n", folder.toLocal8Bit().constData());
        return 1;
    }
    if (argc < 2) {
        std::printf("Card: a demo field (%s / %s / %s / %s)\n", kClient, kFarm, kField, kEvent);
        return 0;
    }

    // As in the display with the field open: the card mounted, the plane at
    // the field's first fix, here the line's A point, which becomes the
    // field's origin.
    InitDbfFieldDefinitions();
    if (Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext") != 0 || !Platform::Card::IsReady()) {
        std::fprintf(stderr, "demo-field: the data card %s is not ready\n", Platform::Card::MountPoint().c_str());
        undo();
        return 1;
    }
    FPL_ltp_set_origin(a);
    CField field;
    SSwathLine line;
    line.lineData.resize(2);
    bool ok = field.Open(folder) && line.lineData[0].SetLLA(a, true) && line.lineData[1].SetLLA(b, true);
    if (ok && !fresh) {
        // The demo field from an earlier run: a line of its own, or an
        // origin elsewhere (a receiver log of another place), stays.
        field.OpenStoredSwaths();
        CPosition origin;
        const bool elsewhere = field.GetFieldOrigin(origin) && !(origin.DistanceTo(line.lineData[0]) < kNearMetres);
        if (!field.GetSwathList().empty() || elsewhere) {
            field.Close();
            std::printf("Card: it holds the demo field already%s, left as it is\n",
                        elsewhere ? " at another place (start on a new root for the drive's line)" : " with its lines");
            return 0;
        }
    }
    if (ok) {
        line.length = line.lineData[0].DistanceTo(line.lineData[1]);
        line.dist1 = 0.0;
        line.dist2 = line.lineData[0].BearingTo(line.lineData[1]);
        QString name;
        EStoreSwathOutcome outcome = eSwathNotStored;
        ok = field.StoreSwath(line, name, true, eSwathKind_AB, &outcome) && outcome == eSwathStored;
        if (ok)
            std::printf("Card: a demo field (%s / %s / %s / %s) with the drive's A-B line \"%s\" (%.0f m)\n", kClient,
                        kFarm, kField, kEvent, name.toLocal8Bit().constData(), line.length);
    }
    field.Close();
    if (!ok) {
        std::fprintf(stderr, "demo-field: the A-B line could not be stored in %s\n", folder.toLocal8Bit().constData());
        // A card that had no fields stays without them.
        undo();
        return 1;
    }
    return 0;
}
