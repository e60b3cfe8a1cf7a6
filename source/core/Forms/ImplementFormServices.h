#ifndef CORE_FORMS_IMPLEMENTFORMSERVICES_H
#define CORE_FORMS_IMPLEMENTFORMSERVICES_H

// What the implement forms need of the layers above them: the application's
// implement list and the section controllers' reports. The program installs
// the list calls at start-up, the rate-control layer its report and the
// product-control plugin its own; each call has a safe answer while nothing
// is installed.

#include <QString>

#include <functional>
#include <vector>

class CImplement;
class QPainter;
class QSize;

// A section controller's rate controller as the boom form needs it: the
// CAN boom controller's for its plugin, the serial rate controller's for
// the serial plugin.
struct SRateSectionReport
{
    bool m_present = false;        // a rate controller is registered
    bool m_sectionControl = false; // it switches the boom sections itself
    QString m_name;                // its driver's name
    // Its section count, -1 while it has not reported one.
    int m_sectionCount = -1;
    // Per section: a width in metres (MID-TECH) or a share of the
    // application width (Raven); a negative value when not yet reported.
    std::vector<double> m_sectionValues;
};

// The product-control working set as the boom and edit forms need it.
struct SProductSectionReport
{
    bool m_sectionControl = false;
    int m_boomSections = 0;
    int m_clutchOutputs = 0;
    bool m_coverageSwitching = false;
};

struct SImplementServices
{
    std::function<int()> count;
    std::function<CImplement*(int)> implement;
    std::function<CImplement*()> current;
    // Appends a default implement and returns it.
    std::function<CImplement*()> add;
    std::function<void(CImplement*)> remove;
    std::function<void(int)> select;
    // Writes the implements to the card (the implements group included).
    std::function<void()> save;
    std::function<bool()> importFile;
    std::function<void()> applyRemoteLogging;
};

namespace ImplementForms {

constexpr int kCanBoomPlugin = 7;
constexpr int kSerialRatePlugin = 6;
constexpr int kProductControlPlugin = 10;
constexpr const char* kMidTechName = "MID-TECH, New Protocol";
constexpr const char* kRavenName = "Raven";

void Install(const SImplementServices& services);
void Uninstall();
// The report is asked for with the plugin whose controller is meant
// (kCanBoomPlugin or kSerialRatePlugin): with both plugins active each has
// a rate controller of its own.
void SetRateReport(std::function<SRateSectionReport(int plugin)> report);
void SetProductReport(std::function<SProductSectionReport()> report);
// The product-control hub's check of the implement's section count against
// the working set's (heading, implement, sections); may change the count.
void SetProductSectionCheck(std::function<void(const QString&, CImplement&, int)> check);
// Warns when the per-section rows no longer add up (product control).
void SetRowsToSectionsCheck(std::function<void(const CImplement*)> check);
// Runs the variety setup form for the implement form's button.
void SetVarietySetup(std::function<void()> run);
// Draws the implement seen from above over a painter of the given size; the
// lead lines go to the page of section fields shown: sectionCount fields
// from firstSection on. Installed by the program with the map's implement
// picture.
using ImplementDrawing =
    std::function<void(QPainter&, const QSize&, const CImplement&, int firstSection, int sectionCount)>;
void SetImplementDrawing(ImplementDrawing draw);

int Count();                  // 0
CImplement* Implement(int i); // null
CImplement* Current();        // null
CImplement* Add();            // null
void Remove(CImplement* implement);
void Select(int index);
void Save();
bool ImportFile(); // false
void ApplyRemoteLogging();
SRateSectionReport RateReport(int plugin); // no controller
SProductSectionReport ProductReport(); // no section control
void CheckProductSections(const QString& heading, CImplement& implement, int sections);
void CheckRowsToSections(const CImplement* implement);
bool HasVarietySetup();
void RunVarietySetup();
// False (nothing drawn) while no drawing is installed.
bool DrawImplement(QPainter& painter, const QSize& size, const CImplement& implement, int firstSection,
                   int sectionCount);

} // namespace ImplementForms

#endif
