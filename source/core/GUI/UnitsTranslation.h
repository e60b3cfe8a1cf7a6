#ifndef CORE_GUI_UNITSTRANSLATION_H
#define CORE_GUI_UNITSTRANSLATION_H

// The text of a numeric field: a value in the system's base units, written
// for its dialog-entry kind (DialogEntryUnits.h) in the units the driver has
// chosen, with the unit's label. A plain value object, made on the stack
// where a text is needed; it keeps a pointer to a units converter it does
// not own.

#include "core/GUI/DialogEntryUnits.h"

#include <QString>

class CTextBuilder;
class CUnitsConverter;

class CUnitsTranslation
{
public:
    // The system's units converter (or, before the system has one, a
    // converter of the units preference).
    CUnitsTranslation();
    explicit CUnitsTranslation(const CUnitsConverter* converter);

    static QString FormatInt(int value);
    // The system's units converter (or, before the system has one, a
    // converter of the units preference).
    static const CUnitsConverter& Units();
    // A length in the system's units, long units from 10000 short ones on;
    // "n/a" for the unset value.
    static QString FormatLength(double metres);
    // The same text appended to out (from the heap only for "n/a").
    static void WriteLength(CTextBuilder& out, double metres);

    // "n/a" for the unset value 1e308, for magnitudes above 1e38 and for a
    // kind outside eIntegerOnly..ePulsesPerTenVolumes (the last one is also a
    // caller error, reported on the warning channel).
    QString FormatValue(double value, int kind, int decimals) const;
    // FormatValue's text appended to out; a plain number, degrees, seconds,
    // milliseconds, percent, hertz and speed take nothing from the heap.
    void WriteValue(CTextBuilder& out, double value, int kind, int decimals) const;

    // While one lives, texts made with the system's converter use this
    // units system instead (0 metric, 1 feet and inches, 2 decimal feet),
    // and so do the number formats; nothing is stored. A settings form
    // hands the units it has highlighted to a sub-form this way. GUI
    // thread only; scopes nest.
    class CPreviewUnits
    {
    public:
        explicit CPreviewUnits(int unitsSystem);
        ~CPreviewUnits();
        CPreviewUnits(const CPreviewUnits&) = delete;
        CPreviewUnits& operator=(const CPreviewUnits&) = delete;

    private:
        const CUnitsConverter* m_pPrevious;
        int m_previousFormatUnits;
        CUnitsConverter* m_pConverter;
    };

private:
    const CUnitsConverter* m_pConverter;
};

#endif
