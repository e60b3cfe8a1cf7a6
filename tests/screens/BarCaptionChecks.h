#ifndef TESTS_SCREENS_BARCAPTIONCHECKS_H
#define TESTS_SCREENS_BARCAPTIONCHECKS_H

// What a look at the screens found that the other checks do not judge,
// checked by the forms walk on every form as shown: a bar (a progress bar
// standing for a reading) that nothing names. A driver reads what a bar
// shows from its caption: a label of words (not a reading such as
// "310.3 kPa") on the bar's row ending just before it, or right above it
// over its width. The title of a group box names its bar only when the
// box holds that one bar; a box of several bars with no caption of their
// own leaves the driver guessing which is which.

#include "ValueChecks.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

namespace ScreenChecks {

// How far a caption may end before the bar on its row, and how far above it.
constexpr int kBarCaptionBeside = 60;
constexpr int kBarCaptionAbove = 12;

// A label's text that names something: it has a letter and is not a
// reading (a number, with or without its unit).
inline bool NamesSomething(const QString& text)
{
    static const QRegularExpression reading(QStringLiteral("^\\s*[-+]?[\\d.,]+"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    return letter.match(text).hasMatch() && !reading.match(text).hasMatch();
}

inline QStringList UncaptionedBarFaults(QWidget* form)
{
    std::vector<QRect> captions;
    std::vector<std::pair<const QProgressBar*, QRect>> bars;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(form) || InsideCompound(widget, form))
            continue;
        const QRect place = PlaceIn(widget, form);
        if (auto* label = qobject_cast<const QLabel*>(widget); label && NamesSomething(label->text()))
            captions.push_back(place);
        else if (auto* bar = qobject_cast<const QProgressBar*>(widget))
            bars.emplace_back(bar, place);
    }
    QStringList faults;
    for (const auto& [bar, place] : bars) {
        const auto names = [&place = place](const QRect& caption) {
            const int rowOverlap = std::min(caption.bottom(), place.bottom()) - std::max(caption.top(), place.top());
            const bool beside = rowOverlap * 2 >= place.height() && caption.right() <= place.left() + 2 &&
                                place.left() - caption.right() <= kBarCaptionBeside;
            const bool above = caption.bottom() <= place.top() + 2 &&
                               place.top() - caption.bottom() <= kBarCaptionAbove &&
                               caption.left() < place.right() && caption.right() > place.left();
            return beside || above;
        };
        if (std::any_of(captions.begin(), captions.end(), names))
            continue;
        const auto* box = qobject_cast<const QGroupBox*>(bar->parentWidget());
        if (box && !box->title().trimmed().isEmpty()) {
            const QList<QProgressBar*> inBox = box->findChildren<QProgressBar*>();
            if (std::count_if(inBox.begin(), inBox.end(), [form](const QProgressBar* b) {
                    return b->isVisibleTo(form);
                }) == 1)
                continue;
        }
        faults << Describe(bar) + ": a bar that no caption names (none on its row or right above it)";
    }
    return faults;
}

} // namespace ScreenChecks

#endif
