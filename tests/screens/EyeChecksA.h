#ifndef TESTS_SCREENS_EYECHECKSA_H
#define TESTS_SCREENS_EYECHECKSA_H

// Classes of fault found by looking at the pictures, checked by the forms
// walk on every screen as it stands:
// - a caption ends at least its own word gap (one blank of its font)
//   before the entry field it names;
// - a caption stands level with its field: the middle of its text no more
//   than a sixth of the field's height above or below the field's middle.
// The caption of a visible entry field (a number or text field, a line
// edit, a drop-down) is the label text nearest to the field's left that
// ends before the field does, has its middle on the field's row and has no
// other field or button between it and the field; its text is taken where
// the label draws it, wrapped lines and alignment included.

#include "TextChecks.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ScreenChecks {

inline bool IsEntryField(const QWidget* widget)
{
    return qobject_cast<const CNumberEdit*>(widget) || qobject_cast<const CLineEditX*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget);
}

struct SCaption
{
    const QWidget* field;
    QRect place; // the field's, in the form
    const QLabel* label;
    QRect text; // where the label draws its text, in the form
};

// Every visible entry field of the form with its caption.
inline std::vector<SCaption> CaptionsOfFields(QWidget* form)
{
    std::vector<std::pair<const QLabel*, QRect>> captions;
    std::vector<std::pair<const QWidget*, QRect>> fields;
    std::vector<QRect> between; // fields and buttons: what a caption does not reach across
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(form) || InsideCompound(widget, form))
            continue;
        const QRect place(widget->mapTo(form, QPoint(0, 0)), widget->size());
        if (qobject_cast<const QAbstractButton*>(widget))
            between.push_back(place);
        if (IsEntryField(widget)) {
            fields.emplace_back(widget, place);
            between.push_back(place);
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (!label || !label->parentWidget())
            continue;
        const QRect text = TextPlace(label);
        if (!text.isEmpty())
            captions.emplace_back(label, QRect(label->parentWidget()->mapTo(form, text.topLeft()), text.size()));
    }
    std::vector<SCaption> found;
    for (const auto& [field, place] : fields) {
        const QLabel* nearest = nullptr;
        QRect drawn;
        for (const auto& [label, text] : captions) {
            const int middle = (text.top() + text.bottom()) / 2;
            if (text.left() >= place.left() || text.right() >= place.right() || middle < place.top() ||
                middle > place.bottom())
                continue;
            const QRect gap(QPoint(text.right() + 1, place.top()), QPoint(place.left() - 1, place.bottom()));
            if (gap.width() > 0 && std::any_of(between.begin(), between.end(), [&](const QRect& other) {
                    return other != place && gap.intersects(other);
                }))
                continue;
            if (!nearest || text.right() > drawn.right()) {
                nearest = label;
                drawn = text;
            }
        }
        if (nearest)
            found.push_back({field, place, nearest, drawn});
    }
    return found;
}

// Captions that stand closer to their entry field than their word gap.
inline QStringList FieldCaptionGapFaults(QWidget* form)
{
    QStringList faults;
    for (const SCaption& c : CaptionsOfFields(form)) {
        const int gap = c.place.left() - (c.text.right() + 1);
        const int wordGap = c.label->fontMetrics().horizontalAdvance(' ');
        if (gap < wordGap)
            faults << Describe(c.label, ShownText(c.label)) + " ends " + QString::number(gap) + " px before " +
                          Describe(c.field) + ", closer than its word gap of " + QString::number(wordGap) + " px";
    }
    return faults;
}

// Captions whose text stands above or below their field's row.
inline QStringList CaptionLevelFaults(QWidget* form)
{
    QStringList faults;
    for (const SCaption& c : CaptionsOfFields(form)) {
        const int off = (c.text.top() + c.text.bottom()) / 2 - (c.place.top() + c.place.bottom()) / 2;
        if (6 * std::abs(off) > c.place.height())
            faults << Describe(c.label, ShownText(c.label)) + " stands " + QString::number(std::abs(off)) +
                          (off > 0 ? " px below " : " px above ") + Describe(c.field) + "'s row";
    }
    return faults;
}

} // namespace ScreenChecks

#endif
