#ifndef TESTS_SCREENS_EYECHECKSA_H
#define TESTS_SCREENS_EYECHECKSA_H

// A class of fault found by looking at the pictures, checked by the forms
// walk on every screen as it stands: a caption ends at least its own word
// gap (one blank of its font) before the entry field it names. The caption
// of a visible entry field (a number or text field, a line edit, a
// drop-down) is the label text nearest to the field's left that ends
// before the field does and lies on the field's row; its text is taken
// where the label draws it, wrapped lines and alignment included.

#include "TextChecks.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace ScreenChecks {

inline bool IsEntryField(const QWidget* widget)
{
    return qobject_cast<const CNumberEdit*>(widget) || qobject_cast<const CLineEditX*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// Captions that stand closer to their entry field than their word gap.
inline QStringList CaptionGapFaults(QWidget* form)
{
    QStringList faults;
    std::vector<std::pair<const QLabel*, QRect>> captions;
    std::vector<std::pair<const QWidget*, QRect>> fields;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(form) || InsideCompound(widget, form))
            continue;
        if (IsEntryField(widget)) {
            fields.emplace_back(widget, QRect(widget->mapTo(form, QPoint(0, 0)), widget->size()));
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (!label || !label->parentWidget())
            continue;
        const QRect text = TextPlace(label);
        if (!text.isEmpty())
            captions.emplace_back(label, QRect(label->parentWidget()->mapTo(form, text.topLeft()), text.size()));
    }
    for (const auto& [field, place] : fields) {
        const QLabel* nearest = nullptr;
        QRect drawn;
        for (const auto& [label, text] : captions) {
            if (text.left() >= place.left() || text.right() >= place.right() || text.bottom() < place.top() ||
                text.top() > place.bottom())
                continue;
            if (!nearest || text.right() > drawn.right()) {
                nearest = label;
                drawn = text;
            }
        }
        if (!nearest)
            continue;
        const int gap = place.left() - (drawn.right() + 1);
        const int wordGap = nearest->fontMetrics().horizontalAdvance(' ');
        if (gap < wordGap)
            faults << Describe(nearest, ShownText(nearest)) + " ends " + QString::number(gap) + " px before " +
                          Describe(field) + ", closer than its word gap of " + QString::number(wordGap) + " px";
    }
    return faults;
}

} // namespace ScreenChecks

#endif
