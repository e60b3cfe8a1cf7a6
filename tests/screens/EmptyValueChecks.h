#ifndef TESTS_SCREENS_EMPTYVALUECHECKS_H
#define TESTS_SCREENS_EMPTYVALUECHECKS_H

// A class of fault found by looking at the pictures, checked by the forms
// walk on a form opened as in use: a caption with its value left empty. A
// visible plain label that shows nothing (no text, no picture, no box of
// its own), standing right of a caption's text on the caption's row (the
// middle of the caption's text within the label's height), is a value the
// form was never given: the driver reads the caption ("Volts", "Seed
// Count") and finds nothing beside it. The caption is the nearest text to
// the empty label's left on its row, at most kValueReach px before it.

#include "TextChecks.h"

#include <QLabel>

#include <vector>

namespace ScreenChecks {

// Further from its caption than this, an empty label is no value of it.
constexpr int kValueReach = 200;

inline bool IsPlainLabel(const QLabel* label)
{
    return label->metaObject() == &QLabel::staticMetaObject && label->frameShape() == QFrame::NoFrame &&
           !label->autoFillBackground();
}

inline QStringList EmptyValueFaults(QWidget* form)
{
    std::vector<std::pair<const QLabel*, QRect>> captions;
    std::vector<std::pair<const QLabel*, QRect>> empties;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->isWindow() || !label->isVisibleTo(form) || InsideCompound(label, form) ||
            !label->parentWidget() || !IsPlainLabel(label))
            continue;
        const QRect place(label->mapTo(form, QPoint(0, 0)), label->size());
        if (label->text().trimmed().isEmpty() && label->pixmap().isNull() && label->movie() == nullptr) {
            empties.emplace_back(label, place);
            continue;
        }
        const QRect text = TextPlace(label);
        if (!text.isEmpty())
            captions.emplace_back(label, QRect(label->parentWidget()->mapTo(form, text.topLeft()), text.size()));
    }
    QStringList faults;
    for (const auto& [empty, place] : empties) {
        const QLabel* caption = nullptr;
        int nearest = kValueReach + 1;
        for (const auto& [label, text] : captions) {
            const int middle = (text.top() + text.bottom()) / 2;
            const int gap = place.left() - text.right();
            if (middle < place.top() || middle > place.bottom() || gap <= 0 || gap >= nearest)
                continue;
            nearest = gap;
            caption = label;
        }
        if (caption)
            faults << Describe(empty) + " beside " + Describe(caption, ShownText(caption)) + " shows nothing";
    }
    return faults;
}

} // namespace ScreenChecks

#endif
