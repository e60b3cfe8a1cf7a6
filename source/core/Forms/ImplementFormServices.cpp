/*
 * Passes the implement forms' calls on to functions that other layers have installed. One shared
 * record holds all of them: Install and the setters write it, and the remaining functions look up
 * their entry at each call and fall back to a neutral answer when it is empty. Nothing is cached
 * here, so a newly installed function takes effect at the next call. No lock guards the record,
 * hence the single thread it is used on.
 */
#include "core/Forms/ImplementFormServices.h"


namespace {

// Installed at start-up and by tests on the GUI thread; read there.
struct SInstalled
{
    SImplementServices list;
    std::function<SRateSectionReport(int)> rate;
    std::function<SProductSectionReport()> product;
    std::function<void(const QString&, CImplement&, int)> productCheck;
    std::function<void(const CImplement*)> rowsCheck;
    std::function<void()> varietySetup;
    ImplementForms::ImplementDrawing drawing;
};

// Built on first use, so a setter may run even during static initialisation elsewhere. Callers
// need the reference: writing to a copy would install nothing.
SInstalled& Installed()
{
    static SInstalled installed;
    return installed;
}

} // namespace

namespace ImplementForms {

void Install(const SImplementServices& services)
{
    // Replaces the list calls as a whole; a member left empty in services becomes empty here too.
    // The reports, checks and drawing stay.
    Installed().list = services;
}

void Uninstall()
{
    // Clears everything, including what the separate setters installed, not just the list calls.
    Installed() = SInstalled();
}

void SetRateReport(std::function<SRateSectionReport(int plugin)> report)
{
    // An empty function is accepted and brings back the default report.
    Installed().rate = std::move(report);
}

void SetProductReport(std::function<SProductSectionReport()> report)
{
    Installed().product = std::move(report);
}

void SetProductSectionCheck(std::function<void(const QString&, CImplement&, int)> check)
{
    Installed().productCheck = std::move(check);
}

void SetRowsToSectionsCheck(std::function<void(const CImplement*)> check)
{
    Installed().rowsCheck = std::move(check);
}

void SetVarietySetup(std::function<void()> run)
{
    Installed().varietySetup = std::move(run);
}

void SetImplementDrawing(ImplementDrawing draw)
{
    Installed().drawing = std::move(draw);
}

int Count()
{
    // The test matters because calling an empty std::function throws. The reference points into
    // the shared record, so an installed function must not replace or uninstall itself while it
    // runs; the same holds for the calls below.
    const auto& call = Installed().list.count;
    return call ? call() : 0;
}

CImplement* Implement(int i)
{
    // The index goes through unchecked; its range is the installed function's concern.
    const auto& call = Installed().list.implement;
    return call ? call(i) : nullptr;
}

CImplement* Current()
{
    const auto& call = Installed().list.current;
    return call ? call() : nullptr;
}

CImplement* Add()
{
    const auto& call = Installed().list.add;
    return call ? call() : nullptr;
}

void Remove(CImplement* implement)
{
    if (const auto& call = Installed().list.remove)
        call(implement);
}

void Select(int index)
{
    if (const auto& call = Installed().list.select)
        call(index);
}

void Save()
{
    if (const auto& call = Installed().list.save)
        call();
}

bool ImportFile()
{
    const auto& call = Installed().list.importFile;
    return call ? call() : false;
}

void ApplyRemoteLogging()
{
    if (const auto& call = Installed().list.applyRemoteLogging)
        call();
}

SRateSectionReport RateReport(int plugin)
{
    const auto& call = Installed().rate;
    return call ? call(plugin) : SRateSectionReport();
}

SProductSectionReport ProductReport()
{
    const auto& call = Installed().product;
    return call ? call() : SProductSectionReport();
}

void CheckProductSections(const QString& heading, CImplement& implement, int sections)
{
    if (const auto& call = Installed().productCheck)
        call(heading, implement, sections);
}

void CheckRowsToSections(const CImplement* implement)
{
    if (const auto& call = Installed().rowsCheck)
        call(implement);
}

bool HasVarietySetup()
{
    // Lets a form find out whether there is a setup to run without running it.
    return static_cast<bool>(Installed().varietySetup);
}

void RunVarietySetup()
{
    if (const auto& call = Installed().varietySetup)
        call();
}

} // namespace ImplementForms

namespace ImplementForms {

bool DrawImplement(QPainter& painter, const QSize& size, const CImplement& implement, int firstSection,
                   int sectionCount)
{
    const auto& call = Installed().drawing;
    if (!call)
        return false;
    call(painter, size, implement, firstSection, sectionCount);
    // True says that the drawing function was called, not what it painted.
    return true;
}

} // namespace ImplementForms
