#ifndef CORE_GUI_QUANTITYWRITERS_H
#define CORE_GUI_QUANTITYWRITERS_H

// The writers the plugins' information items share (CInfoItem::
// QuantityWriter): each writes its quantity in the display units as they are
// when it is called, so that an item shows it again in new units at once.

#include "core/GUI/UnitsTranslation.h"
#include "utilities/TextBuilder.h"
#include "utilities/UnitsConverter.h"

#include <QLatin1Char>

namespace QuantityWriters {

// A height, a local coordinate or an error estimate.
inline void Length(CTextBuilder& out, double metres, int, const void*)
{
    CUnitsTranslation::WriteLength(out, metres);
}

// A length a driver sets and reads in the forms' precision.
inline void FieldLength(CTextBuilder& out, double metres, int, const void*)
{
    CUnitsTranslation::WriteFieldLength(out, metres);
}

inline void Speed(CTextBuilder& out, double kph, int, const void*)
{
    CUnitsTranslation::Units().WriteSpeed(out, kph, CUnitsConverter::kSpeedDecimals);
}

// A distance off the line after its arrow (arrow: '<', '>' or 0 for none).
inline void ArrowDistance(CTextBuilder& out, double metres, int arrow, const void*)
{
    if (arrow != 0) {
        out.Append(QLatin1Char(static_cast<char>(arrow)));
        out.Append(QLatin1Char(' '));
    }
    out.Append(CUnitsTranslation::Units().FormatDistance(metres, CUnitsConverter::kLengthDecimals));
}

} // namespace QuantityWriters

#endif
