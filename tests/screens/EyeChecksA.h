#ifndef TESTS_SCREENS_EYECHECKSA_H
#define TESTS_SCREENS_EYECHECKSA_H

// A class of fault found by looking at the pictures, checked by the forms
// walk on every screen as it stands: a caption stands level with its entry
// field (a number or text field, a line edit, a drop-down), the middle of
// its text no more than a sixth of the field's height above or below the
// field's middle. The caption is the one CaptionOf finds on the field's
// row, its text taken where the label draws it, wrapped lines and alignment
// included; that it ends a word gap before the field is CaptionGapFaults'
// (ValueChecks.h).

#include "ValueChecks.h"

#include <QLabel>

#include <cstdlib>

namespace ScreenChecks {

// Captions whose text stands above or below their field's row.
inline QStringList CaptionLevelFaults(QWidget* form)
{
    QStringList faults;
    const auto widgets = TextWidgets(form);
    for (const auto& [field, place] : widgets) {
        if (!IsEntryField(field))
            continue;
        const auto* label = qobject_cast<const QLabel*>(CaptionOf(widgets, field, place));
        if (!label)
            continue;
        const QRect text = DrawnText(label, PlaceIn(label, form));
        const int middle = (text.top() + text.bottom()) / 2;
        if (text.isEmpty() || middle < place.top() || middle > place.bottom())
            continue; // a caption above the field
        const int off = middle - (place.top() + place.bottom()) / 2;
        if (6 * std::abs(off) > place.height())
            faults << Describe(label, ShownText(label)) + " stands " + QString::number(std::abs(off)) +
                          (off > 0 ? " px below " : " px above ") + Describe(field) + "'s row";
    }
    return faults;
}

} // namespace ScreenChecks

#endif
