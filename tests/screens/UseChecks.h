#ifndef TESTS_SCREENS_USECHECKS_H
#define TESTS_SCREENS_USECHECKS_H

// What the screens walks check on a form as a driver meets it at work,
// beside the checks of ScreenChecks.h (a row of a list, a tree or a table
// that does not fit its column: RowFaults, in LayoutFaults), TextChecks.h
// and ValueChecks.h:
// - a number after a caption that names what the controller measures
//   (deadzone, bias, delay, turn rate, aggressiveness) carries its unit,
//   and a count (cycles, satellites, rows ...) has no decimals, whether the
//   caption stands in the same text ("Start Delay 5.0") or beside the
//   value (MeasureWithoutUnitFaults);
// - a form opened as in use, on its controller or its data, shows no
//   "n/a", "Unknown", "None" or lone "-", no empty list and not every
//   number at zero (UnsetFaults), and no caption with an empty label
//   beside it (EmptyValueFaults, in ValueFaults for a form in use).

#include "ScreenChecks.h"
#include "TextChecks.h"
#include "ValueChecks.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QListView>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace ScreenChecks {

// The item views the driver sees on the form (not a drop-down's list,
// which is a window of its own while it is open).
inline std::vector<QAbstractItemView*> ShownViews(QWidget* form)
{
    std::vector<QAbstractItemView*> views;
    for (QAbstractItemView* view : form->findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(form) || !view->model() || view->window() != form->window() ||
            qobject_cast<QHeaderView*>(view))
            continue;
        views.push_back(view);
    }
    return views;
}

// ---- measures and counts without their units ------------------------------------

// What the steering and product controllers measure, named in a caption.
inline const QRegularExpression& MeasureWords()
{
    static const QRegularExpression words(
        QStringLiteral(R"re(\b(dead\s?zones?|bias|delays?|turn\s+rates?|aggressiveness|aggr)\b)re"),
        QRegularExpression::CaseInsensitiveOption);
    return words;
}

// Counts, named in a caption: whole numbers.
inline const QRegularExpression& CountWords()
{
    static const QRegularExpression words(
        QStringLiteral(R"re(\b(cycles|satellites|sats|rows|sections|sensors|modules|nozzles|count)\b)re"),
        QRegularExpression::CaseInsensitiveOption);
    return words;
}

// The first word of a text (a unit, when a number is followed by its unit).
inline QString FirstWord(const QString& text)
{
    const QString trimmed = text.trimmed();
    const int end = static_cast<int>(trimmed.indexOf(QRegularExpression(QStringLiteral(R"(\s)"))));
    return end < 0 ? trimmed : trimmed.left(end);
}

// One text's faults: each measure caption followed, on its line, by numbers
// ("4.5/3.5", "100") with no unit between the caption and the numbers or
// right after them, and each count caption followed by a number with
// decimals. Returns whether the text names a measure or a count with no
// number after it (its value stands beside it).
inline bool MeasureTextFaults(const QWidget* widget, const QString& text, QStringList& faults)
{
    static const QRegularExpression numbers(
        QStringLiteral(R"re(^([^0-9\n]*?)(-?\d+(?:\.\d+)?(?:\s*/\s*-?\d+(?:\.\d+)?)*)(.*)$)re"));
    bool captionOnly = false;
    for (const QString& line : text.split('\n')) {
        for (const QRegularExpression* words : {&MeasureWords(), &CountWords()}) {
            const bool count = words == &CountWords();
            QRegularExpressionMatchIterator it = words->globalMatch(line);
            while (it.hasNext()) {
                const QRegularExpressionMatch word = it.next();
                const QString after = line.mid(word.capturedEnd());
                const QRegularExpressionMatch value = numbers.match(after);
                if (!value.hasMatch()) {
                    captionOnly = true;
                    continue;
                }
                const QString between = value.captured(1);
                // A number of its own caption ("Row 3 Delay") or a word
                // between them: another caption's number.
                if (between.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))) && !ShowsUnit(between))
                    continue;
                const QString unit = FirstWord(value.captured(3));
                const bool hasUnit = ShowsUnit(between) || (!unit.isEmpty() && ShowsUnit(unit));
                if (count) {
                    if (value.captured(2).contains('.') && !hasUnit)
                        faults << Describe(widget, OneLine(text)) + " shows the count \"" + word.captured(0) +
                                      "\" with decimals";
                } else if (!hasUnit) {
                    faults << Describe(widget, OneLine(text)) + " shows \"" + word.captured(0) + "\" without its unit";
                }
            }
        }
    }
    return captionOnly;
}

// Numbers after a measure's or a count's caption without their unit or with
// decimals, in one text or in a bare value beside (or under) the caption.
inline QStringList MeasureWithoutUnitFaults(QWidget* form)
{
    static const QRegularExpression bare(
        QStringLiteral(R"re(^\s*-?\d+(?:\.\d+)?(?:\s*/\s*-?\d+(?:\.\d+)?)*\s*$)re"));
    QStringList faults;
    // A scrolled list of captions and fields is read as any other.
    const auto widgets = TextWidgets(form, true);
    for (const auto& [widget, place] : widgets) {
        if (qobject_cast<QAbstractButton*>(widget))
            continue;
        const QString text = ShownText(widget);
        if (!bare.match(text).hasMatch()) {
            MeasureTextFaults(widget, text, faults);
            continue;
        }
        QWidget* caption = CaptionOf(widgets, widget, place);
        if (!caption)
            continue;
        const QString captionText = ShownText(caption);
        const bool measure = MeasureWords().match(captionText).hasMatch();
        const bool count = CountWords().match(captionText).hasMatch();
        if (!measure && !count)
            continue;
        QWidget* after = RightNeighbour(widgets, widget, place, 60);
        const bool hasUnit = ShowsUnit(captionText) || (after && ShowsUnit(ShownText(after)));
        if (count) {
            if (text.contains('.') && !hasUnit)
                faults << Describe(widget, text) + " shows a count (\"" + OneLine(captionText.trimmed()) +
                              "\") with decimals";
        } else if (!hasUnit) {
            faults << Describe(widget, text) + " shows \"" + OneLine(captionText.trimmed()) + "\" without its unit";
        }
    }
    return faults;
}

// ---- a form in use that looks unset ----------------------------------------------

// The pages the form's own stacks show (not a tab widget's: the driver
// turns those), to tell the form's own choice from a page the walk turned
// to.
using SChosenPages = std::vector<std::pair<QStackedWidget*, int>>;

inline SChosenPages ChosenPages(QWidget* form)
{
    SChosenPages chosen;
    for (QStackedWidget* stack : form->findChildren<QStackedWidget*>())
        if (!qobject_cast<QTabWidget*>(stack->parentWidget()))
            chosen.emplace_back(stack, stack->currentIndex());
    return chosen;
}

inline bool OnChosenPages(const SChosenPages& chosen)
{
    return std::all_of(chosen.begin(), chosen.end(),
                       [](const auto& page) { return page.first->currentIndex() == page.second; });
}

// A word a form in use never shows as a value: what a form shows before its
// controller or its data have come.
inline QString UnsetWordIn(const QString& text)
{
    static const QRegularExpression words(QStringLiteral(R"re((?<![\w/])(n/a|N/A|Unknown|None)(?![\w/]))re"));
    static const QRegularExpression dash(QStringLiteral(R"re(^\s*-+\s*$)re"));
    if (const QRegularExpressionMatch m = words.match(text); m.hasMatch())
        return "\"" + m.captured(1) + "\"";
    if (dash.match(text).hasMatch())
        return QStringLiteral("a lone \"-\"");
    return {};
}

// On a form opened as in use: a label or value field that shows an unset
// word, an empty list, tree or table the form fills, and a form whose
// every number (three at least) reads zero.
inline QStringList UnsetFaults(QWidget* form)
{
    QStringList faults;
    static const QRegularExpression number(QStringLiteral(R"re((?<![\w.])-?\d+(?:\.\d+)?(?![\w.]))re"));
    int numbers = 0;
    int zeros = 0;
    for (const auto& [widget, place] : TextWidgets(form, true)) {
        Q_UNUSED(place);
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) || !widget->isEnabled())
            continue;
        const QString text = ShownText(widget);
        if (const QString word = UnsetWordIn(text); !word.isEmpty())
            faults << Describe(widget, OneLine(text)) + " shows " + word + " on a form in use";
        QRegularExpressionMatchIterator it = number.globalMatch(text);
        while (it.hasNext()) {
            ++numbers;
            if (std::fabs(it.next().captured(0).toDouble()) == 0.0)
                ++zeros;
        }
    }
    if (numbers >= 3 && zeros == numbers)
        faults << "every one of its " + QString::number(numbers) + " numbers reads 0 on a form in use";
    for (QAbstractItemView* view : ShownViews(form)) {
        if (!view->isEnabled())
            continue;
        if (view->model()->rowCount(view->rootIndex()) == 0)
            faults << Describe(view) + " is empty on a form in use";
    }
    return faults;
}

} // namespace ScreenChecks

#endif
