// The open field's levelling design: the design grid, the levelling site and
// the import of design files from the card.

#include "core/Field/Field.h"

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/GpsDesignFile.h"
#include "core/Field/Files/PrescriptionImporter.h"
#include "core/Operations/LevellingDesign.h"
#include "platform/Paths.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

namespace {

const char* const kDesignFolder = "/mnt/cardext/Tillnav/Designs/";

} // namespace

void CField::SetGradeonSystem(CGradeonSystem* site)
{
    if (site != m_pGradeonSystem.get())
        std::atomic_store(&m_pGradeonSystem, std::shared_ptr<CGradeonSystem>(site));
}

CGradeonSystem* CField::AttachGradeonSystem()
{
    if (m_pGradeonSystem || !m_open || m_folder.isEmpty())
        return m_pGradeonSystem.get();
    SetGradeonSystem(new CGradeonSystem(QFileInfo(m_folder + QStringLiteral("/Gradeon.xml")), GetEventFolderPath()));
    return m_pGradeonSystem.get();
}

std::shared_ptr<CGradeonSystem> CField::ShareGradeonSystem() const
{
    return std::atomic_load(&m_pGradeonSystem);
}

void CField::CloseGradeonSystem()
{
    const std::shared_ptr<CGradeonSystem> site = std::atomic_load(&m_pGradeonSystem);
    // A site without origin (never set, or its master deleted) is not saved,
    // so an unreadable site file stays as it was.
    if (site && site->HasOrigin())
        site->Save();
    std::atomic_store(&m_pGradeonSystem, std::shared_ptr<CGradeonSystem>());
}

void CField::ClearDesign()
{
    m_designGrid.Clear();
    m_levelDesignStore.Clear();
}

std::vector<SAvailableDesign> CField::ListDesigns(IPrescriptionProgress* progress)
{
    std::vector<SAvailableDesign> designs;
    const QString folder = Platform::Path(QString::fromLatin1(kDesignFolder));
    if (!FieldFiles::CardReady() || !IsDirectory(folder))
        return designs;
    QStringList names;
    ListFilesInDirectory(folder, names, QStringLiteral("*.gps"), nullptr, false);
    const int total = names.size();
    for (int i = 0; i < total; ++i) {
        if (progress) {
            if (progress->WasStopped())
                break;
            progress->SetProgress(i * 100 / total);
        }
        const QString path = folder + names[i];
        CGpsDesignFile file(path);
        SAvailableDesign design;
        const int code = file.ReadExtent(design.m_Extent);
        if (code != CGpsDesignFile::eOk) {
            CGpsDesignFile::LogDesignReadError(path, code);
            continue;
        }
        design.m_Name = names[i];
        design.m_Centre = file.GetCentre();
        design.m_Origin = file.GetDesignOrigin();
        designs.push_back(design);
    }
    if (progress)
        progress->SetProgress(100);
    return designs;
}

int CField::ImportDesign(const QString& path, IPrescriptionProgress* progress)
{
    CGradeonSystem* site = m_pGradeonSystem.get();
    const bool siteHasOrigin = site && site->HasOrigin();
    m_designGrid.Clear();
    if (siteHasOrigin)
        m_designGrid.SetMasterBenchmark(site->GetOrigin());
    CGpsDesignFile file(path);
    const int code = file.LoadDesign(m_designGrid, progress, site && !siteHasOrigin);
    if (code != CGpsDesignFile::eOk) {
        CGpsDesignFile::LogDesignReadError(path, code);
        return code;
    }
    for (SDesignLine& line : file.TakeLines()) {
        auto* feature = new CLineFeature();
        feature->SetId(line.m_Id);
        feature->ReservePoints(static_cast<int>(line.m_Points.size()));
        for (const CPosition& p : line.m_Points)
            feature->AddPoint(p);
        m_lineFeatures.AddFeature(feature);
    }
    if (site && !siteHasOrigin) {
        site->SetOrigin(file.GetDesignOrigin());
        site->SetTransform(file.GetSiteTransform());
        for (const CPosition& p : file.GetSurveyPoints())
            site->AddSurveyPoint(p);
    }
    CPosition origin;
    if (m_open && !GetFieldOrigin(origin))
        RecordFieldOrigin(file.GetDesignOrigin());
    if (progress)
        progress->SetProgress(100);
    m_designGrid.BuildImage();
    m_designGrid.SetValid(true);
    CProgramLog::Log(eLogInfo, "Design Import Success = %s", path.toLocal8Bit().constData());
    return code;
}
