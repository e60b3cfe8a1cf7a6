// Choosing a prescription on the card and bringing it into the store: the
// scan of the card's folder, the offer near the field, the import of the
// chosen file and the nesting of its polygons.

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PrescriptionImporterGDX.h"
#include "core/Field/Files/PrescriptionImporterSHP.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "platform/Paths.h"
#include "libs/fpl/base/Position.h"
#include "utilities/AreEqual.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace {

// SelectAndImport drives the flow: it refreshes the rate settings, scans the folder, lets a
// chooser pick among the files near the field, applies the returned rate choice and imports the
// file. Importers append their polygons to m_Building; Organize then sorts them by area, drops
// duplicates, links parents with children and swaps the result into the store under m_mutex. Until
// that swap the earlier polygons stay in place, and a failed or stopped import ends in Clear.
// Parent and child links are indices into the sorted array, so sorting and dropping must be
// finished before nesting starts.
const char* const kPrescriptionFolder = "/mnt/cardext/Tillnav/Prescriptions/";
// Complexity limits compared with ">" in SelectAndImport: a shapefile of 1500 loads without a
// notice and one of 1501 brings it up, while a grid may reach 2000.
const int kLargeShapefile = 1500;
const int kLargeGrid = 2000;
const int kOrganizeProgressFrom = 201;

// The context is spelled out because this is a free function; translations are looked up under
// CPrescriptionStore, so renaming the context would lose them.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CPrescriptionStore", text);
}

// A result code is the index into this table, so the order has to follow the eImport codes: an
// entry inserted in the middle would shift the text of the codes behind it.
const char* const kMessages[] = {"Success",
                                 "User aborted",
                                 "Internal error",
                                 "File not found",
                                 "Failed to open file",
                                 "Error reading file",
                                 "File header is missing or invalid",
                                 "Extents out of range",
                                 "Grid initialisation error",
                                 "Grid lat/long range error",
                                 "Grid size error",
                                 "Grid memory error",
                                 "Failed to read DBF header",
                                 "DBF does not match SHP",
                                 "Failed to read DBF",
                                 "Failed to read SHP",
                                 "Rate column not found",
                                 "Not enough polygons",
                                 "Wrong type of shapefile",
                                 "Error in GDX header",
                                 "Required header items missing",
                                 "Invalid cell size",
                                 "Invalid cell data",
                                 "Row or col mismatch",
                                 "The file does not contain a design grid",
                                 "num_points does not match calculated grid size"};

// Returns null when no progress service is installed, so callers test the pointer before they use
// it.
std::unique_ptr<IPrescriptionProgress> MakeProgress(const SPrescriptionServices& services, const char* label)
{
    if (!services.progress)
        return nullptr;
    return services.progress(Tr(label));
}

// Design files, type 3 in GetFileType, have no importer here and give null just like an unknown
// extension.
std::unique_ptr<CPrescriptionImporter> MakeImporter(const QString& path)
{
    switch (GetFileType(path)) {
    case 1:
        return std::make_unique<CPrescriptionImporterSHP>(path);
    case 2:
        return std::make_unique<CPrescriptionImporterGDX>(path);
    default:
        return nullptr;
    }
}

// Mean of a closed ring without its repeated last vertex. For the square (0,0), (10,0), (10,10),
// (0,10), (0,0) this gives (5,5) from whichever corner it starts; with the closing vertex counted
// it would be (4,4) from this start and (6,4) from (10,0), and copies of one ring would no longer
// match. A ring of fewer than two points goes through whole, as trimming would leave nothing to
// average or step before the start of an empty one.
ENUPoint VertexMean(const ENUPointVector& ring)
{
    if (ring.size() < 2)
        return CPrescriptionStore::GetRingCentroid(ring);
    return CPrescriptionStore::GetRingCentroid(ENUPointVector(ring.begin(), ring.end() - 1));
}

bool ValidLLA(const LLAPoint& p)
{
    return IsValidLLA(p.latitude, p.longitude, p.altitude);
}

} // namespace

// The bound comes from the table's size: with 26 entries, codes 0 to 25 have their own text, and
// -1 or 26 read as the internal error.
const char* ImportResultMessage(int code)
{
    if (code < 0 || code >= static_cast<int>(sizeof(kMessages) / sizeof(kMessages[0])))
        return kMessages[eImportInternalError];
    return kMessages[code];
}

// Looks at the last suffix in lower case, so "A.SHP" and "a.shp" both give 1; the file itself is
// not opened.
int GetFileType(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("shp"))
        return 1;
    if (extension == QLatin1String("gdx"))
        return 2;
    if (extension == QLatin1String("gps"))
        return 3;
    return 0;
}

QString PrescriptionNoneText()
{
    return Tr("None");
}

// The chooser's "no column" entry is recognised by its translated text, so a table column that
// bears exactly that text counts as no column too.
bool IsNoRateColumn(const QString& column)
{
    return column.isEmpty() || column == PrescriptionNoneText();
}

// Logs the outcome and hands the code back unchanged. The time is printed for a success alone,
// which is why the scan can pass 0 for a file it failed to read.
int ReportImportResult(const QString& path, int code, unsigned milliseconds)
{
    const char* kind = QFileInfo(path).suffix().toLower() == QLatin1String("gps") ? "design" : "prescription";
    // Either kind of slash may end the folder part, so the later one counts. With neither present
    // both searches give -1 and the name starts at 0, the whole path.
    const int cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const QByteArray name = path.mid(cut + 1).toLocal8Bit();
    if (code == eImportSuccess)
        CProgramLog::Log(eLogInfo, "Import of %s file \"%s\" successful. Time taken: %.2fs", kind, name.constData(),
                         milliseconds / 1000.0);
    else if (code == eImportUserAborted)
        CProgramLog::Log(eLogWarning, "Import of %s file \"%s\" aborted by user", kind, name.constData());
    else
        CProgramLog::Log(eLogError, "Error reading %s file \"%s\": %s", kind, name.constData(),
                         ImportResultMessage(code));
    return code;
}

// ---------------------------------------------------------------- import set

int CPrescriptionImportSet::Import(CPrescriptionStore& store, const std::vector<QStringList>& columns,
                                   IPrescriptionProgress* progress, CRectExtent& storeExtent)
{
    // Starts from a fresh extent so that nothing of an earlier import remains in the caller's.
    // After a failure it holds the union of the files read up to then.
    storeExtent = CRectExtent(1);
    // The importers live through both loops, because the second one imports with the same objects
    // whose extents the first one read.
    std::vector<std::unique_ptr<CPrescriptionImporter>> importers(static_cast<size_t>(m_Paths.size()));
    int result = eImportSuccess;
    // Extents of the whole set are read before the first polygon is imported, so an unknown type
    // or unreadable header in the second file stops the import before the first has added
    // anything.
    for (int i = 0; i < m_Paths.size() && result == eImportSuccess; ++i) {
        importers[static_cast<size_t>(i)] = MakeImporter(m_Paths[i]);
        CPrescriptionImporter* importer = importers[static_cast<size_t>(i)].get();
        if (!importer) {
            CProgramLog::Log(eLogInfo, "Unknown prescription file type: %s", m_Paths[i].toLocal8Bit().constData());
            result = eImportInternalError;
            break;
        }
        importer->SetProgressDialog(progress);
        CRectExtent extent(1);
        result = importer->ReadExtent(extent);
        if (result == eImportSuccess)
            storeExtent.Union(extent);
    }
    for (int i = 0; i < m_Paths.size() && result == eImportSuccess; ++i) {
        // A file without an entry in columns gets a null list, which is different from passing an
        // empty one.
        const QStringList* list = i < static_cast<int>(columns.size()) ? &columns[static_cast<size_t>(i)] : nullptr;
        result = importers[static_cast<size_t>(i)]->Import(store, list);
    }
    m_Name = m_Paths.isEmpty() ? QString() : m_Paths.first();
    for (const auto& importer : importers) {
        if (importer)
            m_Name = importer->GetReportedName();
    }
    return result;
}

// ---------------------------------------------------------------- the store

void CPrescriptionStore::AddImportPolygon(SPrescriptionTraitsPtr polygon)
{
    // Organize dereferences m_pPoints without a test, so a polygon without a ring has to be turned
    // away here.
    if (polygon && polygon->m_pPoints)
        m_Building.push_back(std::move(polygon));
}

bool CPrescriptionStore::ImportFile(const QString& name, const QStringList& columns)
{
    // The name is joined directly to the folder, whose constant ends in a slash, so it has to be a
    // bare file name as the scan lists it.
    return ImportAll(QStringList() << Platform::Path(QString::fromLatin1(kPrescriptionFolder)) + name,
                     std::vector<QStringList>{columns});
}

bool CPrescriptionStore::ImportAll(const QStringList& paths, const std::vector<QStringList>& columns)
{
    const SPrescriptionServices services = GetPrescriptionServices();
    // m_Building holds polygons for the length of one import. It is emptied before and after, so
    // that leftovers of one run cannot reach the next.
    m_Building.clear();
    CPrescriptionImportSet set(paths);
    std::unique_ptr<IPrescriptionProgress> progress = MakeProgress(services, "Importing Prescriptions... please wait");
    // Without a memory service the log shows 0; the import itself does not depend on the figure.
    const auto memory = [&services] { return services.availableMemory ? services.availableMemory() : 0.0; };
    CProgramLog::Log(eLogWarning, "[[[[[ Memory available before importing prescriptions: %f", memory() / 1024.0);
    QElapsedTimer timer;
    timer.start();
    const int result = set.Import(*this, columns, progress.get(), m_Extent);
    CProgramLog::Log(eLogWarning, "]]]]]]Memory available after importing prescriptions: %f", memory() / 1024.0);
    bool ok = false;
    if (result == eImportSuccess) {
        if (progress)
            progress->SetProgress(100);
        // A false result here means the user stopped the nesting. That path does not pass through
        // ReportImportResult, but it still clears the store below.
        ok = Organize();
    } else {
        ReportImportResult(set.GetName(), result, static_cast<unsigned>(timer.elapsed()));
    }
    m_Building.clear();
    if (ok) {
        // The lock is confined to this branch, since Clear in the other one takes m_mutex itself.
        QMutexLocker guard(&m_mutex);
        m_bImported = true;
    } else {
        Clear();
    }
    if (ok)
        CProgramLog::Log(eLogInfo, "Prescription Import Success = %s",
                         paths.isEmpty() ? "" : paths.first().toLocal8Bit().constData());
    return ok;
}

// Turns m_Building into the store's tree. It works on local vectors throughout and takes m_mutex
// just for the swap at the end, so lookups go on against the old polygons during the slow part.
// Returns false if stopped, with m_Polygons untouched.
bool CPrescriptionStore::Organize()
{
    const SPrescriptionServices services = GetPrescriptionServices();
    std::vector<SPrescriptionTraitsPtr> all;
    all.swap(m_Building);
    const size_t count = all.size();
    std::vector<double> areas(count);
    std::vector<double> perimeters(count);
    for (size_t i = 0; i < count; ++i)
        RingAreaAndPerimeter(*all[i]->m_pPoints, areas[i], perimeters[i]);
    // Largest first; equal areas (a grid's cells) by their centres, so that
    // copies of one ring come next to each other.
    std::vector<ENUPoint> centres(count);
    for (size_t i = 0; i < count; ++i)
        centres[i] = VertexMean(*all[i]->m_pPoints);
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Being stable, the sort leaves rings with equal area and centre in import order, which
    // decides which of two copies counts as the first. The descending areas also put an enclosing
    // ring at a lower index than the smaller rings inside it, as the nesting loop expects.
    std::stable_sort(order.begin(), order.end(), [&areas, &centres](size_t a, size_t b) {
        if (areas[a] != areas[b])
            return areas[a] > areas[b];
        if (centres[a].east != centres[b].east)
            return centres[a].east < centres[b].east;
        return centres[a].north < centres[b].north;
    });

    std::vector<SPrescriptionTraitsPtr> kept;
    kept.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t current = order[k];
        if (k > 0) {
            const size_t before = order[k - 1];
            // Area and perimeter are compared first because they are already at hand; two
            // different shapes may share both, so the centres must also lie within 1.0 of each
            // other. The comparison is with the previous ring in sorted order, dropped or not.
            if (AreEqual(areas[current], areas[before], 0.001) &&
                AreEqual(perimeters[current], perimeters[before], 0.001)) {
                // The mean of the distinct vertices: the same ring started
                // at another vertex has the same centre.
                const ENUPoint& a = centres[before];
                const ENUPoint& b = centres[current];
                if (std::hypot(a.east - b.east, a.north - b.north) <= 1.0) {
                    // A hole filled by a zone of another shape: the zone
                    // says what is grown there, the hole only that its own
                    // shape's rate does not apply.
                    size_t keep = before;
                    size_t drop = current;
                    // The exchange needs the hole to be the last ring kept, since it overwrites
                    // kept.back(). If a hole comes first and a zone second, the zone takes the
                    // hole's slot; a zone followed by a hole simply keeps the zone.
                    if (all[before]->m_bHole && !all[current]->m_bHole && !kept.empty() &&
                        kept.back() == all[before]) {
                        kept.back() = all[current];
                        std::swap(keep, drop);
                    }
                    const auto describe = [](const SPrescriptionTraits& polygon, double& rate) {
                        rate = polygon.m_Rates.empty() ? 0.0 : static_cast<double>(polygon.m_Rates.front());
                        // The position is built from the ring's east and north values, and the
                        // latitude and longitude text is wanted only for the log.
                        CPosition position(GetRingCentroid(*polygon.m_pPoints));
                        position.SetLLAHeld(true);
                        return position.ToLLAString();
                    };
                    double keptRate = 0.0;
                    double droppedRate = 0.0;
                    const std::string keptCentre = describe(*all[keep], keptRate);
                    const std::string droppedCentre = describe(*all[drop], droppedRate);
                    CProgramLog::Log(eLogInfo, "Duplicate prescription polygon (kept 1st) ==> Rate: %6.2f - Center at: %s",
                                     keptRate, keptCentre.c_str());
                    CProgramLog::Log(eLogInfo,
                                     "Duplicate prescription polygon (discarded 2nd) ==> Rate: %6.2f - Center at: %s",
                                     droppedRate, droppedCentre.c_str());
                    continue;
                }
            }
        }
        kept.push_back(all[current]);
    }

    std::unique_ptr<IPrescriptionProgress> progress;
    if (kept.size() >= static_cast<size_t>(kOrganizeProgressFrom))
        progress = MakeProgress(services, "Organizing Prescriptions...");
    std::vector<int> topLevel;
    const int n = static_cast<int>(kept.size());
    // Links are reset because the indices assigned below are valid for this array alone.
    for (SPrescriptionTraitsPtr& polygon : kept) {
        polygon->m_ParentIndex = -1;
        polygon->m_Children.clear();
    }
    // Runs from the smallest ring to the largest, so m_Children and topLevel are filled smallest
    // first, and a lookup that takes the first hit tries small rings before large ones.
    for (int i = n - 1; i >= 0; --i) {
        if (progress) {
            if (progress->WasStopped())
                return false;
            // For n = 250 this goes from 0 at i = 249 to 100 at i = 0. The long long keeps the
            // product from overflowing int when there are very many polygons.
            progress->SetProgress(static_cast<int>((static_cast<long long>(n) * 100 - i * 100LL) / n));
        }
        SPrescriptionTraits& polygon = *kept[static_cast<size_t>(i)];
        // One inner point stands for the whole ring. A vertex would not do, because neighbouring
        // grid cells share vertices and edges.
        const ENUPoint q = GetInteriorPoint(*polygon.m_pPoints);
        // The box test only spares ring tests: every box holds its ring.
        for (int j = i - 1; j >= 0; --j) {
            SPrescriptionTraits& candidate = *kept[static_cast<size_t>(j)];
            if (!IsPointInBox(q, candidate.m_MinEast, candidate.m_MaxEast, candidate.m_MaxNorth, candidate.m_MinNorth))
                continue;
            if (IsPointInPolygon(q, *candidate.m_pPoints)) {
                polygon.m_ParentIndex = j;
                candidate.m_Children.push_back(i);
                break;
            }
        }
        if (polygon.m_ParentIndex == -1)
            topLevel.push_back(i);
    }
    if (progress)
        progress->SetProgress(100);

    // Union of the polygon boxes, ordered min east, min north, max east, max north like
    // m_SearchBox. With no polygons it stays invalid, and LookupRate then skips the full search.
    bool boxValid = false;
    int box[4] = {0, 0, 0, 0};
    for (const SPrescriptionTraitsPtr& polygon : kept) {
        if (!boxValid) {
            box[0] = polygon->m_MinEast;
            box[1] = polygon->m_MinNorth;
            box[2] = polygon->m_MaxEast;
            box[3] = polygon->m_MaxNorth;
            boxValid = true;
            continue;
        }
        box[0] = std::min<int>(box[0], polygon->m_MinEast);
        box[1] = std::min<int>(box[1], polygon->m_MinNorth);
        box[2] = std::max<int>(box[2], polygon->m_MaxEast);
        box[3] = std::max<int>(box[3], polygon->m_MaxNorth);
    }
    QMutexLocker guard(&m_mutex);
    m_Polygons.swap(kept);
    m_TopLevel.swap(topLevel);
    // The remembered index pointed into the old array and means nothing in the new one. The old
    // polygons, now in kept, are released after the guard has unlocked, as locals are destroyed in
    // reverse order.
    m_SelectedIndex = -1;
    m_bSearchBoxValid = boxValid;
    std::copy(box, box + 4, m_SearchBox);
    return true;
}

// The store owns the returned list and deletes it in Clear, in its destructor and around a
// selection; callers must not. A second call returns the cached list without touching the card.
SAvailablePrescriptions* CPrescriptionStore::ScanAvailablePrescriptions()
{
    if (m_pAvailable)
        return m_pAvailable;
    const SPrescriptionServices services = GetPrescriptionServices();
    auto list = std::make_unique<SAvailablePrescriptions>();
    const QString folder = Platform::Path(QString::fromLatin1(kPrescriptionFolder));
    QStringList shapefiles;
    QStringList grids;
    if (FieldFiles::CardReady() && IsDirectory(folder)) {
        ListFilesInDirectory(folder, shapefiles, QStringLiteral("*.shp"), nullptr, false);
        ListFilesInDirectory(folder, grids, QStringLiteral("*.gdx"), nullptr, false);
    }
    const QStringList files = shapefiles + grids;
    const int total = files.size();
    // An empty folder or a card that is not ready gives an empty list, which is cached, whereas a
    // cancelled scan returns null and caches nothing.
    if (total == 0) {
        m_pAvailable = list.release();
        return m_pAvailable;
    }
    std::unique_ptr<IPrescriptionProgress> progress;
    if (total > 5)
        progress = MakeProgress(services, "Processing Available Prescriptions...");
    bool cancelled = false;
    int last = eImportSuccess;
    CRectExtent extent(1);
    for (int i = 0; i < total; ++i) {
        if (progress) {
            if (progress->WasStopped()) {
                cancelled = true;
                break;
            }
            progress->SetProgress(i * 100 / total);
        }
        const QString path = folder + files[i];
        std::unique_ptr<CPrescriptionImporter> importer = MakeImporter(path);
        if (!importer)
            continue;
        importer->SetProgressDialog(progress.get());
        extent = CRectExtent(1);
        last = importer->ReadExtent(extent);
        // An unreadable file is logged and left out, and the scan goes on. The four lists below
        // grow together after this test, so one index fits them all.
        if (last != eImportSuccess) {
            ReportImportResult(path, last, 0);
            continue;
        }
        list->m_Complexity.push_back(importer->GetComplexity());
        list->m_Names << files[i];
        list->m_Extents.push_back(extent);
        list->m_CentrePositions.push_back(importer->GetCentre());
    }
    if (progress)
        progress->SetProgress(100);
    // The last result is tested as well because an abort during the final file leaves no further
    // loop pass to notice it. The unfinished list is freed by its unique_ptr, and the next call
    // scans afresh.
    if (cancelled || last == eImportUserAborted || list->m_Names.isEmpty())
        return nullptr;
    m_pAvailable = list.release();
    return m_pAvailable;
}

void CPrescriptionStore::SelectAndImport(const SPrescriptionFieldAccess& field)
{
    const SPrescriptionServices services = GetPrescriptionServices();
    // A chooser from the services takes precedence over the one set by SetPrescriptionChooser.
    const Chooser chooser = services.chooser ? services.chooser : GetChooser();
    LoadRateSettings();
    if (!chooser) {
        // Nothing could be chosen: the card is not scanned.
        CProgramLog::Log(eLogDetail, "No prescription selection available");
        return;
    }
    // The field's extent is widened for the offer only: the field keeps its
    // own.
    CRectExtent fieldExtent = field.m_Extent;
    bool temporaryOrigin = false;
    LLAPoint vehicle;
    // Without a field origin, a valid last vehicle position that proves local stands in, for
    // filtering the offer.
    if (!field.m_bHasOrigin && services.lastVehiclePosition && services.lastVehiclePosition(vehicle) &&
        ValidLLA(vehicle)) {
        CPosition position;
        if (position.SetLLA(vehicle, true) && position.IsLocal()) {
            fieldExtent.Include(position);
            temporaryOrigin = true;
        }
    }
    {
        QMutexLocker guard(&m_mutex);
        m_bImported = false;
    }
    // Drops the cached list so that the scan reads the card as it is now.
    delete m_pAvailable;
    m_pAvailable = nullptr;
    SAvailablePrescriptions* available = ScanAvailablePrescriptions();
    QStringList offered;
    if (available) {
        fieldExtent.Expand(100.0);
        // With neither an origin nor a usable vehicle position there is nothing to measure
        // nearness against, so every listed file is offered.
        const bool offerAll = !field.m_bHasOrigin && !temporaryOrigin;
        for (int l = 0; l < available->m_Names.size(); ++l) {
            if (offerAll || fieldExtent.Intersects(available->m_Extents[static_cast<size_t>(l)]))
                offered << available->m_Names[l];
        }
    }
    SPrescriptionChoice choice;
    if (!offered.isEmpty() && chooser(offered, choice)) {
        // The chooser returns a name, and its place in the full list is looked up again, because
        // positions in offered differ once files have been filtered out.
        const int index = available->m_Names.indexOf(choice.m_FileName);
        LOG_ASSERT(index >= 0);
        if (index >= 0) {
            // A field without an origin takes the file's centre as its own, recorded before the
            // import begins.
            if (!field.m_bHasOrigin && field.recordOrigin) {
                const LLAPoint centre = available->m_CentrePositions[static_cast<size_t>(index)].GetLLA();
                CPosition origin;
                if (ValidLLA(centre) && origin.SetLLA(centre, true))
                    field.recordOrigin(origin);
            }
            const int threshold = GetFileType(choice.m_FileName) == 1 ? kLargeShapefile : kLargeGrid;
            if (available->m_Complexity[static_cast<size_t>(index)] > threshold && services.information)
                services.information(Tr("The prescription being loaded is large or complex and will degrade "
                                        "performance.") +
                                     "\n" + Tr("The use of larger cells or a region-based prescription may give "
                                               "better results."));
            // Must come before the import: a failed import goes through Clear, which resets the
            // channel flags set here. In the other order the flags would claim a prescription that
            // is not loaded.
            ApplyRateChoice(choice);
            ImportFile(choice.m_FileName, choice.m_Columns);
        }
    }
    // A failed import has already deleted the list in Clear and nulled the member, so available
    // must not be read after ImportFile; deleting null does nothing.
    delete m_pAvailable;
    m_pAvailable = nullptr;
}
