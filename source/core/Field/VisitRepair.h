#ifndef CORE_FIELD_VISITREPAIR_H
#define CORE_FIELD_VISITREPAIR_H

// A visit cut off by a power failure: its record in "EventHistory.dbf" was
// appended when the event opened and never finished. What the visit did is
// still on the card, in the strips the coverage layers filed while it ran
// ("Coverage.shp", "Coverage1.shp" .. "Coverage3.shp" of the event folder,
// each strip with the date and time it was written). From the strips filed
// at or after the visit's opening this works out what its record would
// have held:
//   - its area and quantity from the first layer's strips (the record's
//     figures are the first layer's), with the reload's own area rule;
//   - the distance along the strips' centre lines and the time driven: a
//     strip that carries on where the one before ended took the time
//     between their closings; one that starts afresh (after a turn with
//     the sections off, a pause) took its length at the visit's mean
//     speed; the layer with the most driving gives both;
//   - its end: the closing of the last strip;
//   - the area per material of every layer, for the visit's session of
//     the coverage history.
// When LOGGING was switched on in the visit, the event's coverage history
// kept the moment (and the coverage time logged before it): the visit's
// session starts at the first such moment, and its time is no more than
// that logged time plus the time from the last switch to the last strip.
// The history also kept the time logged at the last write of the coverage
// and the moment of its fix, to the tenth of a second: where it fits in
// that bound, the larger of it and the strips' figure is the visit's time,
// and the visit was open until that moment (its session's end).
// Each layer's files are first brought in step as a strip's write would
// (a cut can fall between a strip's shape and its attribute row): a row
// without a shape goes, a whole shape without a row is given one back, so
// the reloaded map and the repaired record hold the same strips.
// Positions are taken on a plane tangent at each strip's first point, at
// the height its record gives (as the layer's reload places the strips, so
// that the repaired area is the one the reloaded layer and the summary
// show), so nothing depends on the field's origin being set.

#include <QDateTime>
#include <QString>

#include <map>

struct SVisitRepair
{
    int m_strips = 0;          // strips of the visit, all layers
    double m_area = 0.0;       // m^2, first layer
    double m_quantity = 0.0;   // area x rate / 10000, first layer
    double m_distance = 0.0;   // m
    double m_time = 0.0;       // s
    QDateTime m_firstClose;    // the first strip's closing
    QDateTime m_lastClose;     // the last strip's closing
    // The last switch of LOGGING to on as the coverage history kept it
    // (null when it kept none of this visit) and the time logged before.
    QDateTime m_loggingOn;
    double m_loggedBefore = 0.0; // s
    // The fix of the last write of the coverage the history kept, when its
    // logged time was taken (null otherwise).
    QDateTime m_lastFix;
    // Area per (material id, layer) of every layer, in m^2.
    std::map<std::pair<int, int>, double> m_areaByMaterial;
};

// Reads the strips of the event folder written at or after opened into
// repair; false when the folder holds none.
bool CollectVisitCoverage(const QString& eventFolder, const QDateTime& opened, SVisitRepair& repair);

// Adds the visit's session to the event's "CoverageHistory.xml" (an entry
// per material, of the material type an earlier session gave that
// material, else the default type) and saves it: the session the visit
// kept open there when LOGGING went on, with its start, else a new one
// starting at the first strip's closing; false when it could not be saved.
bool AddVisitSession(const QString& eventFolder, const SVisitRepair& repair);

#endif
