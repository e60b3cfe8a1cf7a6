#ifndef CORE_FIELD_LEVELDESIGNSTORE_H
#define CORE_FIELD_LEVELDESIGNSTORE_H

// The open field's choice of levelling design: the "*.gps" files of the
// card's design folder that lie at the field (its extent grown by 100 m,
// on a copy: the field keeps its own), offered in the design selection form,
// and the import of the chosen one into the field's design grid, which the
// multiplane design surface reads. A field without origin takes the chosen
// design's origin before the import.
//
// The form and the vehicle's position come from the layers above (the
// levelling plugin installs them); the progress boxes are the prescription
// import's. Everything runs on the GUI thread.

#include "libs/fpl/base/FPLTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CField;
class CRectExtent;
struct SAvailableDesign;

// What the selection asks of the layers above; each may be missing.
struct SDesignSelectionServices
{
    // The selection form over the offered names (the first one selected):
    // false is a cancel, else the chosen name.
    std::function<bool(const QStringList& offered, QString& chosen)> chooser;
    // The vehicle's current position (degrees, metres); false when none.
    std::function<bool(LLAPoint& position)> vehiclePosition;
};

class CLevelDesignStore
{
public:
    // More files than this are scanned under a progress box.
    static constexpr int kQuietScanFiles = 5;
    // How far beyond the field a design may lie and still be offered.
    static constexpr double kOfferMargin = 100.0;

    explicit CLevelDesignStore(CField* field) : m_pField(field) {}

    static void SetServices(const SDesignSelectionServices& services);
    static SDesignSelectionServices GetServices();

    // Scans the card, offers the designs at the field and imports the
    // chosen one. True when a design was imported; false when none was
    // offered, the scan or the form was cancelled, or the import failed or
    // was stopped (the grid then stays not loaded).
    bool SelectDesign();
    // The usable designs of the card, in directory order; empty when there
    // are none or the scan was stopped (stopped then set).
    std::vector<SAvailableDesign> BuildCatalogue(bool* stopped = nullptr);
    // Imports a design file into the field's grid; a result code of the
    // design reader (0 success, 7 stopped). Without a levelling site
    // nothing is imported.
    int ImportDesign(const QString& path);

    bool IsDesignLoaded() const { return m_bDesignLoaded; }
    // The field closes: nothing loaded.
    void Clear() { m_bDesignLoaded = false; }

    // The names of the catalogue whose extent overlaps the grown field
    // extent (touching counts); every name without an extent (a field with
    // no place yet).
    static QStringList OfferedNames(const std::vector<SAvailableDesign>& catalogue, const CRectExtent* grown);

private:
    CField* m_pField;
    bool m_bDesignLoaded = false;
};

#endif
