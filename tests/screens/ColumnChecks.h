#ifndef TESTS_SCREENS_COLUMNCHECKS_H
#define TESTS_SCREENS_COLUMNCHECKS_H

// A class of fault found by looking at the pictures, checked by the forms
// walk on every screen as it stands: texts that read down one column start
// at one edge. Two plain left-aligned labels in one font on neighbouring
// rows (less than a line of the font between their texts) whose texts
// start 1 to kNearColumn px apart stand out of line: the eye reads the one
// further right as indented, not as a column of its own. Labels that draw
// a box of their own (a frame, a filled background: a table's cell, an
// entry field made of a label) and texts in another font (the title bar's,
// a heading's) are no part of such a column.

#include "ValueChecks.h"

#include <QLabel>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ScreenChecks {

// Texts starting further apart than this begin columns of their own.
constexpr int kNearColumn = 6;

inline QStringList ColumnLineFaults(QWidget* form)
{
    struct SText
    {
        const QLabel* label;
        QRect place; // where it draws its text, in the form
        int line;    // its font's line spacing
    };
    std::vector<SText> texts;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->isWindow() || !label->isVisibleTo(form) || InsideCompound(label, form) || !label->parentWidget())
            continue;
        if (!IsPlainLabel(label) || !(label->alignment() & Qt::AlignLeft) || label->indent() > 0)
            continue;
        const QRect text = DrawnText(label, PlaceIn(label, form));
        if (!text.isEmpty())
            texts.push_back({label, text, label->fontMetrics().lineSpacing()});
    }
    QStringList faults;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const SText* a = &texts[i];
            const SText* b = &texts[j];
            const int apart = std::abs(a->place.left() - b->place.left());
            const int between =
                std::max(a->place.top(), b->place.top()) - std::min(a->place.bottom(), b->place.bottom()) - 1;
            if (a->label->font() != b->label->font() || apart < 1 || apart > kNearColumn || between < 0 ||
                between >= a->line)
                continue;
            if (a->place.left() > b->place.left())
                std::swap(a, b);
            // Named without their texts first: the fault is where the text
            // starts, whatever it says.
            faults << Describe(b->label) + " starts " + QString::number(apart) + " px right of the column of " +
                          Describe(a->label) + " (\"" + ShownText(b->label) + "\" beside \"" +
                          ShownText(a->label) + "\")";
        }
    }
    return faults;
}

} // namespace ScreenChecks

#endif
