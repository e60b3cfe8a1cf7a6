#ifndef CORE_FIELD_FILES_SG_DOUBLEFORMATTER_H
#define CORE_FIELD_FILES_SG_DOUBLEFORMATTER_H

// The decimal formatter of the data-card tables (libs/records/DecimalText.h)
// with its text as a QString for the Qt code.

#include "libs/records/DecimalText.h"

#include <QString>

class SG_DoubleFormatter : public CDecimalFormatter
{
public:
    using CDecimalFormatter::CDecimalFormatter;

    // pointPosition (optional) receives the index of the '.' or -1.
    QString Format(double value, int* pointPosition = nullptr) const;
};

#endif
