/*
 * Leads the operator from the design files on the card to a design in the field's grid.
 * SelectDesign checks the field, builds the catalogue, narrows it to names near the field or
 * vehicle, lets the installed form choose and passes the path to ImportDesign, which can also be
 * called directly. The loaded flag follows the last import and is dropped once a new selection
 * gets as far as the scan. The form and position callbacks are shared by all stores and sit behind
 * a mutex.
 */
#include "core/Field/LevelDesignStore.h"

#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/GpsDesignFile.h"
#include "core/Field/Files/PrescriptionImporter.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Operations/LevellingDesign.h"
#include "platform/Paths.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

const char* const kDesignFolder = "/mnt/cardext/Tillnav/Designs/";

QMutex g_servicesLock;
SDesignSelectionServices g_services;

std::unique_ptr<IPrescriptionProgress> MakeProgress(const char* label)
{
    // Null when no progress service is installed; BuildCatalogue tests for that, and the field's
    // import is handed the null pointer.
    const SPrescriptionServices services = GetPrescriptionServices();
    if (!services.progress)
        return nullptr;
    return services.progress(QCoreApplication::translate("CLevelDesignStore", label));
}

double AvailableMegabytes()
{
    const SPrescriptionServices services = GetPrescriptionServices();
    // Divides the service's figure by 1024, so 2048 is logged as 2.0. Without a service the log
    // shows 0.
    return services.availableMemory ? services.availableMemory() / 1024.0 : 0.0;
}

int CountDesignFiles()
{
    const QString folder = Platform::Path(QString::fromLatin1(kDesignFolder));
    if (!FieldFiles::CardReady() || !IsDirectory(folder))
        return 0;
    QStringList names;
    ListFilesInDirectory(folder, names, QStringLiteral("*.gps"), nullptr, false);
    return names.size();
}

} // namespace

void CLevelDesignStore::SetServices(const SDesignSelectionServices& services)
{
    QMutexLocker guard(&g_servicesLock);
    g_services = services;
}

SDesignSelectionServices CLevelDesignStore::GetServices()
{
    // Hands out a copy, so the callbacks run after the lock is released. A form that stays open
    // for minutes therefore blocks no other call here.
    QMutexLocker guard(&g_servicesLock);
    return g_services;
}

std::vector<SAvailableDesign> CLevelDesignStore::BuildCatalogue(bool* stopped)
{
    if (stopped)
        *stopped = false;
    const int files = CountDesignFiles();
    if (files == 0)
        return {};
    std::unique_ptr<IPrescriptionProgress> progress;
    // Five files are scanned without a box, six with one. The count comes from a directory listing
    // alone, made before the scan itself.
    if (files > kQuietScanFiles)
        progress = MakeProgress("Processing Available Designs...");
    std::vector<SAvailableDesign> catalogue = CField::ListDesigns(progress.get());
    // What was found before the stop is thrown away, so a partial list is never offered as if it
    // were complete.
    if (progress && progress->WasStopped()) {
        CProgramLog::Log(eLogWarning, "Design scan stopped by the operator");
        if (stopped)
            *stopped = true;
        return {};
    }
    return catalogue;
}

QStringList CLevelDesignStore::OfferedNames(const std::vector<SAvailableDesign>& catalogue, const CRectExtent* grown)
{
    QStringList offered;
    for (const SAvailableDesign& design : catalogue) {
        if (!grown || grown->Intersects(design.m_Extent))
            offered << design.m_Name;
    }
    return offered;
}

bool CLevelDesignStore::SelectDesign()
{
    if (!m_pField)
        return false;
    // Nothing could be imported: no form, and no origin taken from a design.
    if (!m_pField->GetGradeonSystem()) {
        CProgramLog::Log(eLogWarning, "No levelling site: no design selection");
        return false;
    }
    const SDesignSelectionServices services = GetServices();
    CPosition origin;
    const bool hasOrigin = m_pField->GetFieldOrigin(origin);

    // The field's extent is grown for the offer only, on a copy.
    CRectExtent extent(1);
    // Bounds that are not valid are left out, and the extent then stays as constructed.
    const CBoundingRect bounds = m_pField->GetExtents();
    if (bounds.IsValid())
        extent = CRectExtent(bounds.GetMinX(), bounds.GetMinY(), bounds.GetMaxX(), bounds.GetMaxY());
    bool provisional = false;
    LLAPoint vehicle = kFPLNullLLA;
    // Only a field without origin is placed by the vehicle. The tests run in this order because
    // the callback fills in the position that IsValidLLA checks.
    if (!hasOrigin && services.vehiclePosition && services.vehiclePosition(vehicle) &&
        IsValidLLA(vehicle.latitude, vehicle.longitude, vehicle.altitude)) {
        CPosition here;
        if (here.SetLLA(vehicle, true) && here.IsLocal()) {
            extent.Include(here);
            provisional = true;
        }
    }

    // From here on, a cancel or an empty offer leaves the store without a loaded design. The
    // returns above keep the earlier state.
    m_bDesignLoaded = false;
    const std::vector<SAvailableDesign> catalogue = BuildCatalogue();
    if (catalogue.empty())
        return false;
    extent.Expand(kOfferMargin);
    // With neither an origin nor a vehicle position there is nothing to compare with, so the whole
    // catalogue is offered.
    const bool offerAll = !hasOrigin && !provisional;
    const QStringList offered = OfferedNames(catalogue, offerAll ? nullptr : &extent);
    if (offered.isEmpty()) {
        CProgramLog::Log(eLogInfo, "No levelling design lies at this field");
        return false;
    }
    QString chosen;
    // The answer must be one of the offered names, since it is appended to the folder to form the
    // path.
    if (!services.chooser || !services.chooser(offered, chosen) || !offered.contains(chosen))
        return false;

    if (!hasOrigin) {
        // Looks the design up by name in the full catalogue, and the first match decides. An
        // origin that SetLLA refuses is not set, and the import is still tried.
        for (const SAvailableDesign& design : catalogue) {
            if (design.m_Name != chosen)
                continue;
            CPosition designOrigin;
            if (designOrigin.SetLLA(design.m_Origin.GetLLA(), true))
                m_pField->SetFieldOrigin(designOrigin);
            break;
        }
    }
    return ImportDesign(Platform::Path(QString::fromLatin1(kDesignFolder)) + chosen) == CGpsDesignFile::eOk;
}

int CLevelDesignStore::ImportDesign(const QString& path)
{
    // Checked here as well as in SelectDesign, because this can be called on its own. This return
    // leaves the loaded flag as it was.
    if (!m_pField || !m_pField->GetGradeonSystem()) {
        CProgramLog::Log(eLogWarning, "No levelling site: design \"%s\" not imported", path.toLocal8Bit().constData());
        return CGpsDesignFile::eNotInitialised;
    }
    std::unique_ptr<IPrescriptionProgress> progress = MakeProgress("Importing Design... please wait");
    CProgramLog::Log(eLogWarning, "[[[[[ Memory available before importing design: %f", AvailableMegabytes());
    const int result = m_pField->ImportDesign(path, progress.get());
    CProgramLog::Log(eLogWarning, "]]]]]]Memory available after importing design: %f", AvailableMegabytes());
    // A stopped import is a failure like any other: the grid stays empty.
    m_bDesignLoaded = result == CGpsDesignFile::eOk;
    return result;
}
