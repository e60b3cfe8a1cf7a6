#ifndef TESTS_SCREENS_VALUECHECKS_H
#define TESTS_SCREENS_VALUECHECKS_H

// What the screens walks check on what a shown form says, beside where its
// texts stand (ScreenChecks.h, TextChecks.h), as a driver reads it:
// - no placeholder: no empty value field, no "??", "New Item", designer
//   default or "-0", no caption ("Speed:", "Volts") with its value left
//   empty, no list that offers one entry twice;
// - a number beside a caption that names a quantity with a unit (speed,
//   height, width, pressure, rate...) carries its unit, in the value or in
//   the caption, and a count (satellites, rows) is a whole number;
// - a value (a label's text, an entry field) at least its caption's word
//   gap after the caption's text (CaptionOf finds the caption);
// - one way of writing a unit on one screen ("L", not "l" beside it; "s",
//   not "Sec"; '"', not "in"), and squares and cubes as ² and ³, never "^3";
// - one spelling per quantity: a space between a number and its unit, one
//   precision for the numbers of one unit in one text, and one spelling for
//   one value on one screen (or on the screens that show it, when the
//   quantities of several are joined: SpellingFaults);
// - every value field within its own limits, and a form's listed numbers
//   within the limits of its "min.../max..." fields of their unit;
// - the captions the whole system shares spelled alike ("OK", never "Ok");
// - a button's text at least 2 px inside its frame, not cut at its top or
//   bottom (measured on the button's own pixels);
// - a gauge's (dial's) ticks at least kLeastTickSpacing apart;
// - the map's message not drawn over the map's other items;
// - a screen that shows a length, speed, area or rate looks different in
//   metric and in imperial units (ShowsQuantity, for the walks to compare).

#include "TextChecks.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/Map/MapItem.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/MessageOverlay.h"
#include "core/GUI/NumberEdit.h"

#include <QComboBox>
#include <QDial>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <functional>
#include <map>
#include <vector>

namespace ScreenChecks {

// ---- quantities in texts ------------------------------------------------------

// The kinds of quantity a unit measures (the spellings of one kind are
// compared with each other).
enum EDimension
{
    eLength,
    eSpeed,
    eArea,
    eVolumeRate,
    eMassRate,
    eSeedRate,
    eVolume,
    eMass,
    ePressure,
    eDensity,
    eFlow,
    eAngle,
};

struct SUnitSpelling
{
    const char* text;
    EDimension dimension;
    double factor; // to the dimension's base unit
};

// Longest first, so that "km/h" is read before "km" and "m".
inline const std::vector<SUnitSpelling>& UnitSpellings()
{
    static const std::vector<SUnitSpelling> units = [] {
        std::vector<SUnitSpelling> list = {
            {"metres", eLength, 1.0},        {"meters", eLength, 1.0},        {"metre", eLength, 1.0},
            {"meter", eLength, 1.0},         {"inches", eLength, 0.0254},     {"inch", eLength, 0.0254},
            {"feet", eLength, 0.3048},       {"foot", eLength, 0.3048},       {"km/h", eSpeed, 1.0 / 3.6},
            {"kph", eSpeed, 1.0 / 3.6},      {"mph", eSpeed, 0.44704},        {"m/s", eSpeed, 1.0},
            {"L/ha", eVolumeRate, 1.0},      {"l/ha", eVolumeRate, 1.0},      {"gal/ac", eVolumeRate, 9.35396},
            {"gal/a", eVolumeRate, 9.35396}, {"kg/ha", eMassRate, 1.0},       {"lbs/ac", eMassRate, 1.12085},
            {"lb/ac", eMassRate, 1.12085},   {"lbs/a", eMassRate, 1.12085},   {"lb/a", eMassRate, 1.12085},
            {"kS/ha", eSeedRate, 1000.0},    {"kS/ac", eSeedRate, 2471.05},   {"S/ha", eSeedRate, 1.0},
            {"S/ac", eSeedRate, 2.47105},    {"kg/l", eDensity, 1.0},         {"kg/L", eDensity, 1.0},
            {"lb/gal", eDensity, 0.119826},  {"L/min", eFlow, 1.0},           {"l/min", eFlow, 1.0},
            {"gal/min", eFlow, 3.78541},     {"gpm", eFlow, 3.78541},         {"lpm", eFlow, 1.0},
            {"acres", eArea, 4046.86},       {"acre", eArea, 4046.86},        {"ac", eArea, 4046.86},
            {"ha", eArea, 10000.0},          {"kPa", ePressure, 1.0},         {"psi", ePressure, 6.89476},
            {"bar", ePressure, 100.0},       {"gal", eVolume, 3.78541},       {"kg", eMass, 1.0},
            {"lbs", eMass, 0.453592},        {"lb", eMass, 0.453592},         {"km", eLength, 1000.0},
            {"cm", eLength, 0.01},           {"mm", eLength, 0.001},          {"ft", eLength, 0.3048},
            {"in", eLength, 0.0254},         {"m", eLength, 1.0},             {"L", eVolume, 1.0},
            {"l", eVolume, 1.0},
        };
        std::stable_sort(list.begin(), list.end(), [](const SUnitSpelling& a, const SUnitSpelling& b) {
            return std::strlen(a.text) > std::strlen(b.text);
        });
        return list;
    }();
    return units;
}

// One number with its unit as a text shows it.
struct SQuantity
{
    QString spelled;  // as shown: "62.5cm", "0.63 m", "65' 7.40\""
    QString unit;     // "cm", "m", "ft-in"
    EDimension dimension = eLength;
    double base = 0.0; // in the dimension's base unit
    double step = 0.0; // the base value of one step of its last digit
    int decimals = 0;
    bool glued = false;   // no space between a number and a letter unit
    bool perUnit = false; // the number of a compound unit: "pul/100m", "per 100 m"
    bool prose = false;   // its unit written out as a word ("100 meters")
};

// Whether the number at `start` is that of a compound unit ("/100m",
// "per 100 m").
inline bool OfCompoundUnit(const QString& text, int start)
{
    int i = start - 1;
    while (i >= 0 && text[i].isSpace())
        --i;
    if (i >= 0 && text[i] == '/')
        return true;
    return i >= 2 && text.mid(i - 2, 3).compare(QLatin1String("per"), Qt::CaseInsensitive) == 0 &&
           (i < 3 || !text[i - 3].isLetter());
}

inline int DecimalsOf(const QString& number)
{
    const int dot = static_cast<int>(number.indexOf('.'));
    return dot < 0 ? 0 : static_cast<int>(number.size()) - dot - 1;
}

// The quantities of a text: numbers followed by a unit of UnitSpellings, and
// feet and inches ("65' 7.40\""). A clock's "0hr 5m" and a position in
// degrees and minutes are no lengths.
inline std::vector<SQuantity> QuantitiesIn(const QString& text)
{
    static const QRegularExpression hoursMinutes(QStringLiteral(R"re(\d+\s*hrs?\s*\d+\s*m(?![A-Za-z]))re"));
    static const QRegularExpression dms(QStringLiteral(R"re(\d+\s*°\s*\d+(?:\.\d+)?\s*'\s*(?:\d+(?:\.\d+)?\s*")?)re"));
    static const QRegularExpression feetInches(
        QStringLiteral(R"re((?<![\w.])(-?\d+)\s*'\s*(?:(\d+(?:\.\d+)?)\s*"|(?![\d"])))re"));
    static const QRegularExpression bareInches(QStringLiteral(R"re((?<![\w.'])(-?\d+(?:\.\d+)?)\s*"(?!\w))re"));
    static const QRegularExpression withUnit = [] {
        QStringList alternatives;
        for (const SUnitSpelling& unit : UnitSpellings())
            alternatives << QRegularExpression::escape(QString::fromUtf8(unit.text));
        return QRegularExpression(QStringLiteral(R"re((?<![\w.])(-?\d+(?:\.\d+)?)(\s?)()re") + alternatives.join('|') +
                                  QStringLiteral(R"re()(?![A-Za-z0-9/²³]))re"));
    }();
    QString plain = text;
    plain.replace(hoursMinutes, QStringLiteral(" "));
    plain.replace(dms, QStringLiteral(" "));
    std::vector<SQuantity> found;
    for (auto match = feetInches.globalMatch(plain); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        SQuantity q;
        q.spelled = m.captured(0).trimmed();
        q.unit = QStringLiteral("ft-in");
        const double feet = m.captured(1).toDouble();
        const double inches = m.captured(2).isEmpty() ? 0.0 : m.captured(2).toDouble();
        q.decimals = m.captured(2).isEmpty() ? 0 : DecimalsOf(m.captured(2));
        q.base = (std::abs(feet) * 0.3048 + inches * 0.0254) * (m.captured(1).startsWith('-') ? -1.0 : 1.0);
        q.step = 0.0254 * std::pow(10.0, -q.decimals);
        q.perUnit = OfCompoundUnit(plain, static_cast<int>(m.capturedStart(0)));
        found.push_back(q);
    }
    plain.replace(feetInches, QStringLiteral(" "));
    for (auto match = bareInches.globalMatch(plain); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        SQuantity q;
        q.spelled = m.captured(0).trimmed();
        q.unit = QStringLiteral("\"");
        q.decimals = DecimalsOf(m.captured(1));
        q.base = m.captured(1).toDouble() * 0.0254;
        q.step = 0.0254 * std::pow(10.0, -q.decimals);
        q.perUnit = OfCompoundUnit(plain, static_cast<int>(m.capturedStart(0)));
        found.push_back(q);
    }
    for (auto match = withUnit.globalMatch(plain); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const QString unit = m.captured(3);
        for (const SUnitSpelling& spelling : UnitSpellings()) {
            if (unit != QString::fromUtf8(spelling.text))
                continue;
            SQuantity q;
            q.spelled = m.captured(0);
            q.unit = unit;
            q.dimension = spelling.dimension;
            q.decimals = DecimalsOf(m.captured(1));
            q.base = m.captured(1).toDouble() * spelling.factor;
            q.step = spelling.factor * std::pow(10.0, -q.decimals);
            q.glued = m.captured(2).isEmpty();
            q.perUnit = OfCompoundUnit(plain, static_cast<int>(m.capturedStart(0)));
            q.prose = unit.size() > 3 && unit.front().isLower() && !unit.contains('/');
            found.push_back(q);
            break;
        }
    }
    return found;
}

// ---- one spelling per quantity ---------------------------------------------------

// A text of a screen as the spelling checks read it: where it stands (the
// widget's description, with the screen's name when several screens are
// read together) and what it says.
struct SShownText
{
    QString where;
    QString text;
    QString screen = QString();
};

inline std::vector<SShownText> ShownTexts(QWidget* form, const QString& screen = QString())
{
    std::vector<SShownText> texts;
    for (const auto& [widget, text] : TextsShown(form))
        texts.push_back({(screen.isEmpty() ? QString() : screen + ": ") + Describe(widget), text, screen});
    return texts;
}

// A text on one line, as the faults name it.
inline QString OneLine(const QString& text)
{
    return QString(text).replace('\n', '|');
}

// A number glued to its unit, one text with one unit in two precisions,
// and one value spelled two ways among the texts; with acrossScreens only
// the last, between the texts of two screens.
inline QStringList SpellingFaults(const std::vector<SShownText>& texts, bool acrossScreens = false)
{
    QStringList faults;
    struct SSeen
    {
        SQuantity quantity;
        const SShownText* text;
    };
    std::vector<SSeen> seen;
    for (const SShownText& shown : texts) {
        std::vector<SQuantity> quantities = QuantitiesIn(shown.text);
        quantities.erase(std::remove_if(quantities.begin(), quantities.end(),
                                        [](const SQuantity& q) { return q.perUnit; }),
                         quantities.end());
        for (const SQuantity& q : quantities)
            if (q.glued && !acrossScreens)
                faults << shown.where + " \"" + OneLine(shown.text) + "\" shows \"" + q.spelled +
                              "\" without a space between the number and its unit";
        for (std::size_t i = 0; i < quantities.size(); ++i)
            for (std::size_t j = i + 1; j < quantities.size(); ++j)
                if (!acrossScreens && quantities[i].unit == quantities[j].unit &&
                    quantities[i].decimals != quantities[j].decimals) {
                    faults << shown.where + " \"" + OneLine(shown.text) + "\" shows \"" + quantities[i].spelled +
                                  "\" and \"" +
                                  quantities[j].spelled + "\" in two precisions";
                    break;
                }
        for (const SQuantity& q : quantities)
            if (!q.prose)
                seen.push_back({q, &shown});
    }
    // One value (within half the step of the coarser of the two) spelled
    // two ways; zeros are left out (they are of many quantities at once).
    QSet<QString> named;
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j) {
            const SQuantity& a = seen[i].quantity;
            const SQuantity& b = seen[j].quantity;
            const bool lengths = [](const SQuantity& x, const SQuantity& y) {
                const auto isLength = [](const SQuantity& q) {
                    return q.dimension == eLength || q.unit == "ft-in" || q.unit == "\"";
                };
                return isLength(x) && isLength(y);
            }(a, b);
            if (!lengths && (a.dimension != b.dimension || a.unit == "ft-in" || b.unit == "ft-in"))
                continue;
            if (a.base == 0.0 || b.base == 0.0 || std::abs(a.base - b.base) > std::max(a.step, b.step) / 2.0 + 1e-9)
                continue;
            if (a.unit == b.unit && a.decimals == b.decimals)
                continue;
            if (acrossScreens && seen[i].text->screen == seen[j].text->screen)
                continue;
            const QString key = a.spelled + "|" + b.spelled;
            if (named.contains(key))
                continue;
            named.insert(key);
            faults << "one value is shown as \"" + a.spelled + "\" (" + seen[i].text->where + ") and as \"" +
                          b.spelled + "\" (" + seen[j].text->where + ")";
        }
    return faults;
}

inline QStringList SpellingFaults(QWidget* form)
{
    return SpellingFaults(ShownTexts(form));
}

// ---- placeholders ---------------------------------------------------------------

// A text no screen in use shows: question marks, a designer's default
// caption, a negative zero.
inline QString PlaceholderIn(const QString& text)
{
    // Less than a foot below zero is written "-0' 5.98"": a negative zero
    // only when its inches are zero too.
    static const QRegularExpression negativeZero(
        QStringLiteral(R"re((?<![\w.])-0(?:\.0+)?(?![\w.'])|(?<![\w.])-0' 0(?:\.0+)?")re"));
    static const QRegularExpression defaults(
        QStringLiteral(R"re(^\s*(New Item|TextLabel\d*|textLabel\d*|PushButton\d*|pushButton\d*|LineEdit\d*)\s*$)re"));
    if (text.contains(QLatin1String("??")))
        return QStringLiteral("\"??\"");
    if (const QRegularExpressionMatch m = defaults.match(text); m.hasMatch())
        return "the placeholder \"" + m.captured(1) + "\"";
    if (const QRegularExpressionMatch m = negativeZero.match(text); m.hasMatch())
        return "a negative zero \"" + m.captured(0) + "\"";
    return {};
}

// The rectangle of a widget in the form's coordinates.
inline QRect PlaceIn(const QWidget* widget, const QWidget* form)
{
    return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
}

// The widgets that show a text (labels, value fields, buttons, drop-downs)
// as a driver sees them now, with their places; with scrolledContent, those
// of a scroll area's content too.
inline std::vector<std::pair<QWidget*, QRect>> TextWidgets(QWidget* form, bool scrolledContent = false)
{
    std::vector<std::pair<QWidget*, QRect>> found;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(form) || widget->isWindow() || InsideCompound(widget, form, scrolledContent))
            continue;
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractButton*>(widget))
            found.emplace_back(widget, PlaceIn(widget, form));
    }
    return found;
}

// The nearest text widget right of `place` on its row (its middle within
// the row), or null.
inline QWidget* RightNeighbour(const std::vector<std::pair<QWidget*, QRect>>& widgets, const QWidget* self,
                               const QRect& place, int reach)
{
    QWidget* nearest = nullptr;
    int gap = reach + 1;
    for (const auto& [widget, rect] : widgets) {
        if (widget == self || rect.center().y() < place.top() || rect.center().y() > place.bottom())
            continue;
        const int distance = rect.left() - place.right();
        if (distance >= -2 && distance < gap && rect.left() > place.left() && !rect.contains(place)) {
            gap = distance;
            nearest = widget;
        }
    }
    return nearest;
}

// A value field: a number or text field, a line edit.
inline bool IsValueField(const QWidget* widget)
{
    return qobject_cast<const CLineEditX*>(widget) || qobject_cast<const CNumberEdit*>(widget) ||
           qobject_cast<const QLineEdit*>(widget);
}

// An entry field: a value field or a drop-down.
inline bool IsEntryField(const QWidget* widget)
{
    return IsValueField(widget) || qobject_cast<const QComboBox*>(widget);
}

// Where a text widget at `place` (in the form) draws its text, in the
// form: a label's text as it lies in its room (wrapped lines and alignment
// included), empty for a label without one; another widget's whole place.
inline QRect DrawnText(const QWidget* widget, const QRect& place)
{
    if (!qobject_cast<const QLabel*>(widget))
        return place;
    const QRect text = TextPlace(widget);
    return text.isEmpty() ? QRect() : text.translated(place.topLeft() - widget->geometry().topLeft());
}

// The caption of a value (a label's text, an entry field): the text nearest
// to its left on its row, where its widget draws it (its middle within the
// value's height, starting left of the value and ending before the value
// does), with no entry field or button between the two; else the nearest
// text above it that spans its middle. Buttons and entry fields are no
// captions.
inline QWidget* CaptionOf(const std::vector<std::pair<QWidget*, QRect>>& widgets, const QWidget* value,
                          const QRect& place)
{
    QWidget* left = nullptr;
    QRect leftText;
    QWidget* above = nullptr;
    int aboveGap = 40;
    for (const auto& [widget, rect] : widgets) {
        if (widget == value || qobject_cast<QAbstractButton*>(widget) || IsEntryField(widget) ||
            ShownText(widget).trimmed().isEmpty())
            continue;
        const QRect text = DrawnText(widget, rect);
        const int middle = (text.top() + text.bottom()) / 2;
        if (!text.isEmpty() && middle >= place.top() && middle <= place.bottom() && text.left() < place.left() &&
            text.right() < place.right() && (!left || text.right() > leftText.right())) {
            const QRect gap(QPoint(text.right() + 1, place.top()), QPoint(place.left() - 1, place.bottom()));
            const bool across = gap.width() > 0 && std::any_of(widgets.begin(), widgets.end(), [&](const auto& other) {
                                    return other.first != value && other.second != place &&
                                           (IsEntryField(other.first) || qobject_cast<QAbstractButton*>(other.first)) &&
                                           gap.intersects(other.second);
                                });
            if (!across) {
                left = widget;
                leftText = text;
            }
        }
        const int centre = place.center().x();
        if (rect.left() <= centre && rect.right() >= centre && rect.bottom() <= place.top() + 2) {
            const int gap = place.top() - rect.bottom();
            if (gap < aboveGap) {
                aboveGap = gap;
                above = widget;
            }
        }
    }
    return left ? left : above;
}

// ---- captions without their values ----------------------------------------------

// Further from its caption than this, an empty label is no value of it;
// further from a caption ending in ":" than this, no text is its value.
constexpr int kValueReach = 200;
constexpr int kCaptionReach = 320;

// A label drawn as Qt draws one: no box, no background of its own, no
// subclass drawing more.
inline bool IsPlainLabel(const QLabel* label)
{
    return label->metaObject() == &QLabel::staticMetaObject && label->frameShape() == QFrame::NoFrame &&
           !label->autoFillBackground();
}

// Captions with their values left empty, among the form's text widgets
// (TextWidgets): the driver reads the caption ("Offset:", "Volts", "Seed
// Count") and finds nothing beside it.
// - A caption ending in ":" (one line) with no text widget right of its
//   text on its row within kCaptionReach px, or only one showing nothing.
// - On a form opened as in use, on its controller or its data (a form
//   before them may leave a value empty): a plain label that shows nothing
//   (no text, no picture) standing right of a plain caption's text on the
//   caption's row (the middle of the caption's text within the label's
//   height), the caption being the nearest text to the empty label's left,
//   at most kValueReach px before it.
// A caption and its empty label are one fault, the label's.
inline QStringList EmptyValueFaults(QWidget* form, const std::vector<std::pair<QWidget*, QRect>>& widgets, bool inUse)
{
    std::vector<std::pair<const QLabel*, QRect>> captions;
    std::vector<std::pair<const QLabel*, QRect>> empties;
    for (const auto& [widget, place] : widgets) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (!inUse || !label || !label->parentWidget() || !IsPlainLabel(label))
            continue;
        if (label->text().trimmed().isEmpty() && label->pixmap().isNull() && label->movie() == nullptr) {
            empties.emplace_back(label, place);
            continue;
        }
        const QRect text = TextPlace(label);
        if (!text.isEmpty())
            captions.emplace_back(label, QRect(label->parentWidget()->mapTo(form, text.topLeft()), text.size()));
    }
    QStringList faults;
    QSet<QPair<const QWidget*, const QWidget*>> answered; // a caption and its empty label, found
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
        if (caption) {
            faults << Describe(empty) + " beside " + Describe(caption, ShownText(caption)) + " shows nothing";
            answered.insert({caption, empty});
        }
    }
    for (const auto& [widget, place] : widgets) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (!label || !label->pixmap().isNull())
            continue;
        const QString text = ShownText(widget).trimmed();
        if (!text.endsWith(':') || text.contains('\n'))
            continue;
        // From the end of its text: a wide label's room may run under its value.
        QRect written = place;
        const QRect drawn = TextPlace(widget);
        if (!drawn.isEmpty() && widget->parentWidget())
            written = QRect(widget->parentWidget()->mapTo(form, drawn.topLeft()), drawn.size());
        const QWidget* beside = RightNeighbour(widgets, widget, written, kCaptionReach);
        if (beside && !ShownText(beside).trimmed().isEmpty())
            continue;
        if (!answered.contains({widget, beside}))
            faults << Describe(widget, text) + " is a caption with no value beside it";
    }
    return faults;
}

inline QStringList EmptyValueFaults(QWidget* form, bool inUse)
{
    return EmptyValueFaults(form, TextWidgets(form), inUse);
}

// ---- placeholders and empty fields -------------------------------------------------

// Empty value fields and boxes, placeholders, lists offering one entry
// twice, and captions with their values left empty (EmptyValueFaults: on a
// form in use, the stricter).
inline QStringList PlaceholderFaults(QWidget* form, bool inUse = false)
{
    QStringList faults;
    for (const auto& [widget, text] : TextsShown(form)) {
        const QString placeholder = PlaceholderIn(text);
        if (!placeholder.isEmpty())
            faults << Describe(widget, text) + " shows " + placeholder;
    }
    // A list or drop-down that offers one entry twice (as a driver reads
    // it: spaces at its ends are not seen).
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(form) || widget->isWindow())
            continue;
        QStringList entries;
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                entries << combo->itemText(i).simplified();
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            // Siblings of one level: the same entry under two groups is two entries.
            std::function<void(const QModelIndex&)> level = [&](const QModelIndex& parent) {
                QStringList siblings;
                for (int row = 0; row < view->model()->rowCount(parent) && row < 500; ++row) {
                    const QModelIndex index = view->model()->index(row, 0, parent);
                    siblings << index.data(Qt::DisplayRole).toString().simplified();
                    level(index);
                }
                QSet<QString> once;
                for (const QString& entry : siblings)
                    if (!entry.trimmed().isEmpty() && once.contains(entry))
                        faults << Describe(widget) + " lists \"" + entry + "\" twice";
                    else
                        once.insert(entry);
            };
            level(QModelIndex());
            continue;
        }
        QSet<QString> once;
        for (const QString& entry : entries)
            if (!entry.trimmed().isEmpty() && once.contains(entry))
                faults << Describe(widget) + " lists \"" + entry + "\" twice";
            else
                once.insert(entry);
    }
    const auto widgets = TextWidgets(form);
    for (const auto& [widget, place] : widgets) {
        if (IsValueField(widget)) {
            // A text field waits for the driver's text; a number field
            // always shows its number, and a field that only shows (read
            // only or disabled) its value.
            const auto* edit = qobject_cast<const QLineEdit*>(widget);
            const auto* line = qobject_cast<const CLineEditX*>(widget);
            const bool awaitsText = (edit && (edit->echoMode() != QLineEdit::Normal ||
                                              (!edit->isReadOnly() && edit->isEnabled()))) ||
                                    (line && line->GetWidgetType() == CLineEditX::eString);
            if (!awaitsText && ShownText(widget).trimmed().isEmpty())
                faults << Describe(widget) + " is an empty value field";
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (!label || !label->pixmap().isNull())
            continue;
        const QString text = ShownText(widget).trimmed();
        if (text.isEmpty()) {
            // A framed label is a value box.
            const QFrame::Shape shape = label->frameShape();
            if (shape != QFrame::NoFrame && shape != QFrame::HLine && shape != QFrame::VLine &&
                label->children().isEmpty() &&
                label->findChildren<QWidget*>().isEmpty())
                faults << Describe(widget) + " is an empty value box";
        }
    }
    faults << EmptyValueFaults(form, widgets, inUse);
    return faults;
}

// ---- numbers without their units ---------------------------------------------------

// Captions that name a quantity with a unit, and those that name a count.
inline bool NamesMeasuredQuantity(const QString& caption)
{
    static const QRegularExpression words(
        QStringLiteral(R"re(\b(speed|height|width|distance|spacing|length|offset|pressure|rate|area|density|flow|)re"
                       R"re(altitude|elevation|depth|radius|heading|age|error|increment|constant|volume|weight|)re"
                       R"re(dead ?zone|bias|delay|aggr|aggressiveness)\b)re"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(caption).hasMatch();
}

inline bool NamesCount(const QString& caption)
{
    static const QRegularExpression words(QStringLiteral(R"re(\b(satellites|rows|sections|sensors|modules|count|cycles|number of)\b)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(caption).hasMatch();
}

// A unit anywhere in the text: a number's, a bracketed one, degrees,
// seconds, percent.
inline bool ShowsUnit(const QString& text)
{
    static const QRegularExpression others(
        QStringLiteral(R"re([°%]|\b(s|sec|secs|seconds|deg|degrees|V|rpm|RPM|Hz|pul/\w+|pulses)\b)re"));
    static const QRegularExpression anyUnit = [] {
        QStringList alternatives;
        for (const SUnitSpelling& unit : UnitSpellings())
            alternatives << QRegularExpression::escape(QString::fromUtf8(unit.text));
        return QRegularExpression(QStringLiteral(R"re((?<![A-Za-z])()re") + alternatives.join('|') +
                                      QStringLiteral(R"re()(?![A-Za-z]))re"),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return !QuantitiesIn(text).empty() || others.match(text).hasMatch() || anyUnit.match(text).hasMatch() ||
           text.contains('\'') || text.contains('"');
}

// Bare numbers beside captions of measured quantities (with no unit in the
// caption or just right of the number), and counts shown with decimals.
inline QStringList UnitlessNumberFaults(QWidget* form)
{
    // One number, or a pair of a left and a right one ("4.5/3.5").
    static const QRegularExpression bare(QStringLiteral(R"re(^\s*-?\d+(?:\.\d+)?(?:\s*/\s*-?\d+(?:\.\d+)?)?\s*$)re"));
    QStringList faults;
    const auto widgets = TextWidgets(form);
    for (const auto& [widget, place] : widgets) {
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget))
            continue;
        const QString text = ShownText(widget);
        if (!bare.match(text).hasMatch())
            continue;
        QWidget* caption = CaptionOf(widgets, widget, place);
        if (!caption)
            continue;
        const QString captionText = ShownText(caption);
        if (NamesCount(captionText) && text.contains('.')) {
            faults << Describe(widget, text) + " shows a count (\"" + OneLine(captionText.trimmed()) + "\") with decimals";
            continue;
        }
        if (NamesCount(captionText) || !NamesMeasuredQuantity(captionText) || ShowsUnit(captionText))
            continue;
        QWidget* after = RightNeighbour(widgets, widget, place, 60);
        if (after && ShowsUnit(ShownText(after)))
            continue;
        // Or just under it (a keypad's unit caption).
        const bool unitBelow = std::any_of(widgets.begin(), widgets.end(), [&](const auto& other) {
            const QRect& rect = other.second;
            return other.first != widget && rect.top() >= place.bottom() - 2 && rect.top() <= place.bottom() + 10 &&
                   rect.left() <= place.center().x() && rect.right() >= place.center().x() &&
                   ShowsUnit(ShownText(other.first));
        });
        if (unitBelow)
            continue;
        faults << Describe(widget, text) + " shows \"" + OneLine(captionText.trimmed()) + "\" without its unit";
    }
    return faults;
}

// ---- one unit, one spelling ----------------------------------------------------------

// The ways of writing one unit a screen may mix up, each a pattern of its
// spellings: the driver reads two spellings as two units.
struct SUnitWriting
{
    const char* unit;
    const char* spellings[2]; // two ways of writing it, as patterns
    const char* names[2];     // as the fault names them
};

inline const std::vector<SUnitWriting>& UnitWritings()
{
    static const std::vector<SUnitWriting> writings = {
        // After a number, a slash or as the first of a compound unit.
        {"the litre",
         {R"re((?:\d\s*|/)l(?![A-Za-z])|(?<![A-Za-z])l/(?=[A-Za-z]))re",
          R"re((?:\d\s*|/)L(?![A-Za-z])|(?<![A-Za-z])L/(?=[A-Za-z]))re"},
         {"l", "L"}},
        {"the second",
         {R"re(\d\s*s(?![A-Za-z]))re", R"re((?<![A-Za-z])[Ss]ecs?(?![A-Za-z]))re"},
         {"s", "Sec"}},
        {"the inch", {R"re(\d\s*"|^\s*"\s*$)re", R"re(\d\s*in(?![A-Za-z]))re"}, {"\"", "in"}},
    };
    return writings;
}

// A square or a cube written with a caret ("ft^3"), and one unit written two
// ways among the texts of one screen ("kg/l" beside "pul/L", "5.00 s" beside
// "1 Sec").
inline QStringList UnitWritingFaults(const std::vector<SShownText>& texts)
{
    static const QRegularExpression caret(QStringLiteral(R"re([A-Za-z]\^[23])re"));
    QStringList faults;
    for (const SShownText& shown : texts)
        if (caret.match(shown.text).hasMatch())
            faults << shown.where + " \"" + OneLine(shown.text) + "\" writes a power with a caret (" +
                          caret.match(shown.text).captured(0) + "), not as ² or ³";
    for (const SUnitWriting& writing : UnitWritings()) {
        const SShownText* first[2] = {nullptr, nullptr};
        for (const SShownText& shown : texts)
            for (int way = 0; way < 2; ++way) {
                const QRegularExpression pattern(QString::fromUtf8(writing.spellings[way]));
                if (!first[way] && pattern.match(shown.text).hasMatch())
                    first[way] = &shown;
            }
        if (first[0] && first[1])
            faults << QString::fromUtf8(writing.unit) + " is written \"" + QString::fromUtf8(writing.names[0]) +
                          "\" (" + first[0]->where + " \"" + OneLine(first[0]->text) + "\") and \"" +
                          QString::fromUtf8(writing.names[1]) + "\" (" + first[1]->where + " \"" +
                          OneLine(first[1]->text) + "\") on one screen";
    }
    return faults;
}

inline QStringList UnitWritingFaults(QWidget* form)
{
    return UnitWritingFaults(ShownTexts(form));
}

// ---- a caption and its value ----------------------------------------------------------

// A value closer after its caption than the caption's own word gap: the
// two read as one text ("Spreader Constant2831.68 pul/ft³"). A label's
// value counts from where its text is drawn, an entry field from its edge;
// the caption's text from where it ends (its room may run up to the value).
inline QStringList CaptionGapFaults(QWidget* form)
{
    QStringList faults;
    const auto widgets = TextWidgets(form);
    for (const auto& [widget, place] : widgets) {
        const bool field = IsEntryField(widget);
        if (!field && (!qobject_cast<QLabel*>(widget) || ShownText(widget).trimmed().isEmpty()))
            continue;
        auto* caption = qobject_cast<QLabel*>(CaptionOf(widgets, widget, place));
        if (!caption)
            continue;
        const QRect captionText = DrawnText(caption, PlaceIn(caption, form));
        const QRect valueText = field ? place : DrawnText(widget, place);
        const int middle = (captionText.top() + captionText.bottom()) / 2;
        if (captionText.isEmpty() || valueText.isEmpty() ||
            (field ? middle < place.top() || middle > place.bottom()
                   : valueText.center().y() < captionText.top() || valueText.center().y() > captionText.bottom()))
            continue;
        const int gap = valueText.left() - captionText.right() - 1;
        const int wordGap = caption->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        if (gap < wordGap)
            faults << Describe(widget, ShownText(widget)) + " stands " + QString::number(gap) + " px after its caption " +
                          Describe(caption, ShownText(caption)) + ", less than the caption's word gap of " +
                          QString::number(wordGap) + " px";
    }
    return faults;
}

// ---- limits ------------------------------------------------------------------------

// The quantity a field shows, when it shows exactly one.
inline bool OneQuantity(const QString& text, SQuantity& quantity)
{
    const std::vector<SQuantity> found = QuantitiesIn(text);
    if (found.size() != 1)
        return false;
    quantity = found.front();
    return true;
}

// Ranged fields whose value lies outside their range, and numbers of a
// form above its "max..." field or below its "min..." field of their unit.
inline QStringList LimitFaults(QWidget* form)
{
    QStringList faults;
    struct SLimit
    {
        QString unit;
        double value;
        bool upper;
        const QWidget* field;
    };
    std::vector<SLimit> limits;
    for (CNumberEdit* field : form->findChildren<CNumberEdit*>()) {
        if (!field->isVisibleTo(form))
            continue;
        // The field hands out its value within its range: shown again, a
        // value outside it shows otherwise (then the form's text is put back).
        const QString shown = field->text();
        if (shown.trimmed().isEmpty())
            continue; // an empty field (PlaceholderFaults)
        if (field->IsIntegerMode())
            field->SetInt(field->GetInt());
        else
            field->SetValue(field->GetValue());
        if (field->text() != shown) {
            faults << Describe(field, shown) + " shows a value outside its range (within it: \"" + field->text() +
                          "\")";
            field->setText(shown);
        }
        const QString name = field->objectName().toLower();
        SQuantity limit;
        if ((name.startsWith("min") || name.startsWith("max")) && OneQuantity(field->text(), limit))
            limits.push_back({limit.unit, limit.base, name.startsWith("max"), field});
    }
    if (limits.empty())
        return faults;
    for (const auto& [widget, text] : TextsShown(form)) {
        if (qobject_cast<const CNumberEdit*>(widget))
            continue;
        for (const SQuantity& q : QuantitiesIn(text))
            for (const SLimit& limit : limits)
                if (limit.unit == q.unit &&
                    (limit.upper ? q.base > limit.value + q.step / 2 : q.base < limit.value - q.step / 2))
                    faults << Describe(widget, text) + " shows \"" + q.spelled + "\", " +
                                  (limit.upper ? "above " : "below ") + Describe(limit.field, limit.field->property("text").toString());
    }
    return faults;
}

// ---- captions spelled alike ------------------------------------------------------------

// The captions every form shares, as the system spells them.
inline const QStringList& SharedCaptions()
{
    static const QStringList captions = {"OK",     "Cancel", "Yes",  "No",    "Close", "Back",  "Next",
                                         "Done",   "Delete", "Edit", "Add",   "Remove", "Retry", "Ignore",
                                         "Apply",  "Save",   "Help", "Start", "Stop",  "Clear", "Reset",
                                         "Select", "Exit"};
    return captions;
}

inline QStringList CaptionSpellingFaults(QWidget* form)
{
    QStringList faults;
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(form))
            continue;
        const QString text = Plain(button->text()).trimmed();
        for (const QString& caption : SharedCaptions())
            if (text.compare(caption, Qt::CaseInsensitive) == 0 && text != caption)
                faults << Describe(button, text) + " is spelled \"" + caption + "\" on every other form";
    }
    return faults;
}

// ---- button texts inside their frames ------------------------------------------------------

constexpr int kButtonFrame = 2;  // the display style's bevel, each side
constexpr int kLeastTextGap = 2; // clear pixels between a text and the frame

// The bounding box of the pixels that differ between two pictures of one
// size (empty when none do).
inline QRect DifferingPixels(const QImage& shown, const QImage& bare)
{
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = bare.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < a.height() && y < b.height(); ++y) {
        const auto* ra = PixelRow(a, y);
        const auto* rb = PixelRow(b, y);
        for (int x = 0; x < a.width() && x < b.width(); ++x)
            if ((ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// Push buttons (without an icon) whose text comes closer than
// kLeastTextGap to their frame or is cut at their top or bottom, measured
// on the button drawn with its text and without.
inline QStringList ButtonEdgeFaults(QWidget* form)
{
    QStringList faults;
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(form) || button->isWindow() || !button->icon().isNull() ||
            button->text().trimmed().isEmpty() || InsideCompound(button, form) || button->width() < 8 ||
            button->height() < 8)
            continue;
        const QString text = Plain(button->text());
        const QImage shown = button->grab().toImage();
        // A button drawn as it was measured before is not measured again.
        static QHash<SDrawnKey, QRect> measured;
        const SDrawnKey key{button, ImageDigest(shown)};
        auto known = measured.find(key);
        if (known == measured.end()) {
            const std::function<void()> restore = TakeText(button);
            if (!restore)
                continue;
            const QImage bare = button->grab().toImage();
            restore();
            known = measured.insert(key, DifferingPixels(shown, bare));
        }
        const QRect ink = known.value();
        if (ink.isEmpty())
            continue;
        const int margin = kButtonFrame + kLeastTextGap;
        const QRect room = QRect(QPoint(0, 0), button->size()).adjusted(margin, margin, -margin, -margin);
        if (room.contains(ink))
            continue;
        const int gap = std::min({ink.left(), ink.top(), button->width() - 1 - ink.right(),
                                  button->height() - 1 - ink.bottom()});
        // Cut: the text's lines need more than the room inside the frame,
        // and its ink runs into the frame at the top or the bottom.
        const QFontMetrics metrics = button->fontMetrics();
        const int lines = static_cast<int>(text.count('\n')) + 1;
        const int needed = metrics.ascent() + metrics.descent() + (lines - 1) * metrics.lineSpacing();
        const bool intoFrame = ink.top() < kButtonFrame || ink.bottom() > button->height() - 1 - kButtonFrame;
        if (needed > button->height() - 2 * kButtonFrame && intoFrame)
            faults << Describe(button, button->text()) + " is cut at its top or bottom: its text needs " +
                          QString::number(needed) + " px of " + QString::number(button->height() - 2 * kButtonFrame);
        else
            faults << Describe(button, button->text()) + " has its text " + QString::number(gap) +
                          " px from its edge (at least " + QString::number(margin) + ")";
    }
    return faults;
}

// ---- gauges ------------------------------------------------------------------------------

constexpr double kLeastTickSpacing = 3.0; // px between a dial's notches

// The pixels between two notches of a dial, as Qt places them: a notch
// every notchSize() along the arc of its radius (five sixths of the circle
// unless it wraps).
inline double TickSpacing(const QDial* dial)
{
    const double range = dial->maximum() - dial->minimum();
    if (range <= 0.0 || dial->notchSize() <= 0)
        return 0.0;
    const double radius = std::min(dial->width(), dial->height()) / 2.0;
    const double arc = radius * (dial->wrapping() ? 2.0 : 5.0 / 3.0) * M_PI;
    return arc * dial->notchSize() / range;
}

inline QStringList GaugeFaults(QWidget* form)
{
    QStringList faults;
    for (QDial* dial : form->findChildren<QDial*>()) {
        if (!dial->isVisibleTo(form) || !dial->notchesVisible())
            continue;
        const double spacing = TickSpacing(dial);
        if (spacing < kLeastTickSpacing)
            faults << Describe(dial) + "'s ticks are " + QString::number(spacing, 'f', 2) +
                          " px apart and merge (" + QString::number(dial->minimum()) + " to " +
                          QString::number(dial->maximum()) + ", a tick every " + QString::number(dial->notchSize()) +
                          ")";
    }
    return faults;
}

// ---- the map's message over its other items -------------------------------------------------

constexpr std::size_t kLeastCoveredPixels = 10;

// The C++ type of an object (map items have no meta-object of their own).
inline QString TypeName(const CMapItem& item)
{
    const char* mangled = typeid(item).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    std::free(plain);
    return name;
}

// The pixels that differ between two pictures of one size.
inline std::vector<bool> DifferingMask(const QImage& shown, const QImage& bare)
{
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = bare.convertToFormat(QImage::Format_RGB32);
    std::vector<bool> mask(static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height()), false);
    if (a.size() != b.size())
        return mask;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = PixelRow(a, y);
        const auto* rb = PixelRow(b, y);
        for (int x = 0; x < a.width(); ++x)
            mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width()) + static_cast<std::size_t>(x)] =
                (ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF);
    }
    return mask;
}

// The maps the form shows.
inline std::vector<CMapWidget*> VisibleMaps(QWidget* form)
{
    std::vector<CMapWidget*> maps;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        // (The map widget has no meta-object of its own: found by its C++ type.)
        auto* map = dynamic_cast<CMapWidget*>(widget);
        if (map && map->isVisibleTo(form))
            maps.push_back(map);
    }
    return maps;
}

// A message the map shows drawn over one of the map's other items (a grade
// indicator's bar, the north arrow): each item's pixels are those it paints
// when drawn alone.
inline QStringList MapItemOverlapFaults(QWidget* form)
{
    QStringList faults;
    for (CMapWidget* map : VisibleMaps(form)) {
        const QList<CMapItem*> items = map->Items();
        // What the item paints, as the map's drawing paints it over its
        // picture: on black and on white, the pixels it changes on either.
        auto pixelsOf = [map](CMapItem* item) {
            std::vector<bool> mask;
            for (const QColor ground : {QColor(Qt::black), QColor(Qt::white)}) {
                QImage blank(map->size(), QImage::Format_RGB32);
                blank.fill(ground);
                QImage drawn = blank;
                QPainter painter(&drawn);
                item->draw(&painter);
                painter.end();
                const std::vector<bool> changed = DifferingMask(drawn, blank);
                if (mask.empty())
                    mask = changed;
                else
                    for (std::size_t i = 0; i < mask.size() && i < changed.size(); ++i)
                        mask[i] = mask[i] || changed[i];
            }
            return mask;
        };
        for (CMapItem* item : items) {
            auto* message = dynamic_cast<CMessageOverlay*>(item);
            if (!message || !message->IsShown() || !message->isEnabled())
                continue;
            const std::vector<bool> mine = pixelsOf(message);
            for (CMapItem* other : items) {
                if (other == item || !other->isVisible() || !other->isEnabled())
                    continue;
                const std::vector<bool> theirs = pixelsOf(other);
                std::size_t common = 0;
                for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i)
                    common += mine[i] && theirs[i] ? 1 : 0;
                // A line's touch is no cover.
                if (common >= kLeastCoveredPixels)
                    faults << "the map's message \"" + QString(message->GetHeading()).replace('\n', '|') +
                                  "\" is drawn over its " + TypeName(*other) + " (" + QString::number(common) +
                                  " pixels)";
            }
        }
    }
    return faults;
}

// A message the map shows drawn over a mark the driver looks for in the
// map's picture: the vehicle, the pause icon or the benchmark mark, where
// the view last drew them (the message points the driver at them).
inline QStringList MapMessageOverMarkFaults(QWidget* form)
{
    QStringList faults;
    for (CMapWidget* map : VisibleMaps(form)) {
        const auto* view = dynamic_cast<const CMapView2D*>(map->GuiRenderer());
        if (!view)
            continue;
        const CMapView2D::SDrawnMarks marks = view->DrawnMarks();
        const std::pair<const char*, QRect> named[] = {
            {"vehicle", marks.vehicle}, {"pause icon", marks.pause}, {"benchmark mark", marks.benchmark}};
        for (CMapItem* item : map->Items()) {
            auto* message = dynamic_cast<CMessageOverlay*>(item);
            if (!message || !message->IsShown() || !message->isEnabled())
                continue;
            // The outline takes the row below and the column right of it.
            const QRect drawn = message->Place().adjusted(0, 0, 1, 1);
            for (const auto& [name, mark] : named)
                if (mark.intersected(map->rect()).intersects(drawn))
                    faults << "the map's message \"" + QString(message->GetHeading()).replace('\n', '|') +
                                  "\" is drawn over the " + name + " (" + QString::number(mark.x()) + "," +
                                  QString::number(mark.y()) + " " + QString::number(mark.width()) + "x" +
                                  QString::number(mark.height()) + ")";
        }
    }
    return faults;
}

// ---- metric against imperial --------------------------------------------------------------

// Whether the form shows a length, speed, area or rate: with its unit, or
// as a number beside a caption that names one.
inline bool ShowsQuantity(QWidget* form)
{
    static const QRegularExpression named(
        QStringLiteral(R"re(\b(speed|width|height|distance|spacing|length|offset|area|radius|altitude)\b)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression number(QStringLiteral(R"re(\d)re"));
    for (const auto& [widget, text] : TextsShown(form))
        for (const SQuantity& q : QuantitiesIn(text))
            if (q.dimension == eLength || q.dimension == eSpeed || q.dimension == eArea || q.dimension == eVolumeRate ||
                q.dimension == eMassRate || q.dimension == eSeedRate || q.unit == "ft-in" || q.unit == "\"")
                return true;
    const auto widgets = TextWidgets(form);
    for (const auto& [widget, place] : widgets) {
        if (!IsValueField(widget) && !qobject_cast<QLabel*>(widget))
            continue;
        if (!number.match(ShownText(widget)).hasMatch())
            continue;
        if (QWidget* caption = CaptionOf(widgets, widget, place); caption && named.match(ShownText(caption)).hasMatch())
            return true;
    }
    return false;
}

// The fault of a screen whose pictures in metric and in imperial units are
// the same although it shows a length, speed, area or rate (it shows the
// driver's units nowhere), or none.
inline QStringList UnitsBlindFaults(const QString& name, bool showsQuantity, const QImage& metric,
                                    const QImage& imperial)
{
    if (!showsQuantity || metric.isNull() || imperial.isNull() || metric != imperial)
        return {};
    return {name + " shows a length, speed, area or rate and looks the same in metric and imperial units"};
}

// ---- all of them --------------------------------------------------------------------------

// The checks of what the form says, on one form as it is shown now (inUse:
// opened as in use, on its controller or its data).
inline QStringList ValueFaults(QWidget* form, bool inUse = false)
{
    QStringList faults = PlaceholderFaults(form, inUse);
    faults << UnitlessNumberFaults(form) << SpellingFaults(form) << UnitWritingFaults(form) << CaptionGapFaults(form) << LimitFaults(form) << CaptionSpellingFaults(form)
           << ButtonEdgeFaults(form) << GaugeFaults(form) << MapItemOverlapFaults(form)
           << MapMessageOverMarkFaults(form);
    return faults;
}

} // namespace ScreenChecks

#endif
