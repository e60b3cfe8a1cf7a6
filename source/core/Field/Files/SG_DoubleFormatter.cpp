/*
 * Wraps the base formatter's text, taken by its length, in a QString.
 */
#include "core/Field/Files/SG_DoubleFormatter.h"

QString SG_DoubleFormatter::Format(double value, int* pointPosition) const
{
    char buffer[kMaxText + 1];
    const int len = FormatTo(value, buffer, pointPosition);
    return QString::fromLatin1(buffer, len);
}
