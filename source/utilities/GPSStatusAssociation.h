#ifndef UTILITIES_GPSSTATUSASSOCIATION_H
#define UTILITIES_GPSSTATUSASSOCIATION_H

// Texts the user sees for codes: GPS quality, correction source and solution
// state; a steering controller's radio; the board identity.

#include <QString>

// GPS quality values run from 0 to 14; this is the bound.
const int eLastGPSQuality = 15;

// Where the GPS texts come from: the guidance thread owns the text tables
// (the correction source depends on the receiver's current correction type).
class IGPSStatusTextSource
{
public:
    virtual ~IGPSStatusTextSource() = default;
    virtual QString GPSQualityName(int quality) const = 0;
    virtual QString GPSQualityShortName(int quality) const = 0;
    virtual QString GPSCorrectionSourceName(int quality) const = 0;
    virtual QString GPSSolutionName(int quality) const = 0;
};

// Dialogs keep one as a member; it holds no data.
class CGPSStatusAssociation
{
public:
    // Each leaves the text unchanged while no guidance thread is there. A
    // quality above 14 is reported as a failed consistency check; the
    // guidance thread's text for it ("n/a") is used.
    void GetQualityText(int quality, QString& text) const;
    void GetQualityShortText(int quality, QString& text) const;
    void GetCorrectionSourceText(int quality, QString& text) const;
    void GetSolutionText(int quality, QString& text) const;
    // The quality's name for a column of a width: the long name when it
    // fits, else the short one (a translation longer still is cut to the
    // width), so that a record never holds half a word.
    void GetQualityTextWithin(int quality, int width, QString& text) const;

    // The guidance thread installs itself when it starts and removes itself
    // (null) before it is destroyed; removal waits for a text being read.
    static void SetTextSource(const IGPSStatusTextSource* source);
};

// The radio text: the id (1 to 250) in decimal; else "Shared" for a radio
// shared with another controller (controller number not 1 and the preference
// ImplementController.SharedRadio on); else the status -1 "Old radio fw",
// -2 "Connect error", -3 "Invalid ID", -4 "Configuring", -5 "Unknown Radio",
// anything else "n/a".
void GetRadioIdText(int radioId, int controller, QString& text);

// Whether the radio is shared (ImplementController.SharedRadio). The system
// installs it; until then the radio counts as shared (the setting's default).
void SetSharedRadioQuery(bool (*sharedRadio)());

// The board identity: product id, serial number, hardware id, hardware
// revision ("%d.%d.%d.%d"), each "n/a" until read. While the application is
// starting up or shutting down the board is not asked. Returns a copy of the
// serial number text. The first successful read of a run is logged.
QString GetBoardIdentity(QString identity[4]);

// Whether the application is past its start-up and not shutting down. The
// application object installs it; until then the board is never asked.
void SetBoardIdentityGate(bool (*applicationRunning)());

#endif
