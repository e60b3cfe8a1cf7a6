#ifndef TESTS_SCREENS_TEXTCHECKS_H
#define TESTS_SCREENS_TEXTCHECKS_H

// What the screens walks check on the texts of a shown form besides their
// fit (ScreenChecks.h), as a driver reads them:
// - no two visible sibling widgets carrying text lie over each other, and
//   no label shows a picture larger than itself without scaling it;
// - every text stands out from what lies behind it by at least 4.5:1
//   (relative luminance), measured on the form's own pixels: the widget (or
//   the row of a list, or the tab of a tab bar) is drawn once with its text
//   and once without, the pixels that differ are the text's, and the
//   strongest of them (the ink) is compared with the pixels behind it, line
//   by line of a text over several;
// - a picture in metric units shows no imperial unit, and one in imperial
//   units no metric unit.
// A short list of known faults waiting for their mend elsewhere may be
// allowed by name (KnownFault).

#include "ScreenChecks.h"

#include <QAbstractItemView>
#include <QCryptographicHash>
#include <QHash>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ScreenChecks {

// ---- text over text ---------------------------------------------------------

// The part of its parent where the widget draws its text (empty for a
// widget without text).
// A row of a 32-bit picture as its pixels (Qt keeps every scan line
// aligned to 32 bits).
inline const QRgb* PixelRow(const QImage& image, int y)
{
    return static_cast<const QRgb*>(static_cast<const void*>(image.constScanLine(y)));
}

inline QRect TextPlace(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            return {};
        const QRect room = LabelRoom(label);
        QSize need;
        if (IsRichText(label)) {
            QTextDocument document;
            LayOut(document, label, room);
            need = QSize(static_cast<int>(std::ceil(document.idealWidth())),
                         static_cast<int>(std::ceil(document.size().height())));
        } else {
            const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            need = label->fontMetrics().boundingRect(room, flags, Plain(label->text())).size();
        }
        need = need.boundedTo(room.size());
        const QRect inside = QStyle::alignedRect(label->layoutDirection(), label->alignment(), need, room);
        return inside.translated(label->pos());
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        if (box->title().trimmed().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.textAlignment = box->alignment();
        return box->style()
            ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box)
            .translated(box->pos());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text().trimmed().isEmpty() ? QRect() : button->geometry();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text().trimmed().isEmpty() ? QRect() : edit->geometry();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText().trimmed().isEmpty() ? QRect() : combo->geometry();
    return {};
}

inline QString ShownText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (!IsRichText(label))
            return Plain(label->text());
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return Plain(box->title());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return Plain(button->text());
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    return {};
}

// Visible sibling widgets whose texts lie over each other, and labels
// whose picture is larger than they are and not scaled to them.
inline QStringList OverlapFaults(QWidget* form)
{
    QStringList faults;
    QList<QWidget*> parents{form};
    for (QWidget* widget : form->findChildren<QWidget*>())
        if (widget->isVisibleTo(form) && !widget->isWindow() && !InsideCompound(widget, form))
            parents << widget;
    for (QWidget* parent : parents) {
        std::vector<std::pair<QWidget*, QRect>> texts;
        for (QObject* object : parent->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow() || !child->isVisibleTo(form) || InsideCompound(child, form))
                continue;
            if (auto* label = qobject_cast<QLabel*>(child); label && !label->pixmap().isNull() &&
                                                             !label->hasScaledContents()) {
                const QSize picture = label->pixmap().deviceIndependentSize().toSize();
                const QSize room = label->contentsRect().size();
                if (picture.width() > room.width() || picture.height() > room.height())
                    faults << Describe(label) + " shows a picture of " + QString::number(picture.width()) + " x " +
                                  QString::number(picture.height()) + " unscaled in a room of " +
                                  QString::number(room.width()) + " x " + QString::number(room.height());
            }
            const QRect place = TextPlace(child);
            if (!place.isEmpty())
                texts.emplace_back(child, place);
        }
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                const QRect both = texts[i].second.intersected(texts[j].second);
                if (both.isEmpty())
                    continue;
                faults << Describe(texts[i].first, ShownText(texts[i].first)) + " and " +
                              Describe(texts[j].first, ShownText(texts[j].first)) + " lie over each other at " +
                              Rect(QRect(parent->mapTo(form, both.topLeft()), both.size()));
            }
    }
    return faults;
}

// ---- contrast ----------------------------------------------------------------

constexpr double kLeastContrast = 4.5;

inline double Luminance(QRgb colour)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

inline double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct SContrast
{
    double ratio = 0.0; // 0: no text pixel found
    QRgb ink = 0;
    QRgb behind = 0;
};

// The contrast of a text drawn in `shown` over `bare` (the same place
// without it): the ink is the text pixel that stands out most from the
// pixel behind it; the ratio is the median of the ink against each pixel
// behind the text. A pixel of the colour most often behind the text is no
// ink: it is where the text's absence changed what is behind (a frame's
// line running on where a group box's title was).
inline SContrast MeasureContrast(const QImage& shown, const QImage& bare)
{
    SContrast result;
    if (shown.size() != bare.size())
        return result;
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = bare.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> behind;
    std::vector<QRgb> drawn;
    QHash<QRgb, int> behindCounts;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = PixelRow(a, y);
        const auto* rb = PixelRow(b, y);
        for (int x = 0; x < a.width(); ++x) {
            const QRgb over = ra[x] | 0xFF000000u;
            const QRgb under = rb[x] | 0xFF000000u;
            if (over == under)
                continue;
            behind.push_back(under);
            drawn.push_back(over);
            ++behindCounts[under];
        }
    }
    if (behind.size() < 4)
        return result;
    QRgb mostBehind = behind.front();
    for (auto count = behindCounts.cbegin(); count != behindCounts.cend(); ++count)
        if (count.value() > behindCounts.value(mostBehind))
            mostBehind = count.key();
    double strongest = 0.0;
    for (const bool skipBackground : {true, false}) {
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (skipBackground && drawn[i] == mostBehind)
                continue;
            const double c = Contrast(drawn[i], behind[i]);
            if (c > strongest) {
                strongest = c;
                result.ink = drawn[i];
            }
        }
        if (strongest > 0.0)
            break;
    }
    std::vector<double> ratios;
    ratios.reserve(behind.size());
    for (QRgb pixel : behind)
        ratios.push_back(Contrast(result.ink, pixel));
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    result.ratio = *middle;
    for (QRgb pixel : behind)
        if (std::abs(Contrast(result.ink, pixel) - result.ratio) < 1e-9) {
            result.behind = pixel;
            break;
        }
    return result;
}

// The contrast of the faintest line of a text over several lines (a label
// across a sky, light at the horizon): the rows where the text is drawn,
// split where a row has none of it, each measured as MeasureContrast does.
inline SContrast MeasureContrastByLine(const QImage& shown, const QImage& bare)
{
    if (shown.size() != bare.size())
        return {};
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = bare.convertToFormat(QImage::Format_RGB32);
    std::vector<std::pair<int, int>> lines; // first and last row
    int start = -1;
    for (int y = 0; y <= a.height(); ++y) {
        bool drawn = false;
        if (y < a.height()) {
            const auto* ra = PixelRow(a, y);
            const auto* rb = PixelRow(b, y);
            for (int x = 0; x < a.width() && !drawn; ++x)
                drawn = (ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF);
        }
        if (drawn && start < 0)
            start = y;
        if (!drawn && start >= 0) {
            lines.emplace_back(start, y - 1);
            start = -1;
        }
    }
    if (lines.size() < 2)
        return MeasureContrast(shown, bare);
    SContrast faintest;
    for (const auto& [first, last] : lines) {
        const QRect band(0, first, a.width(), last - first + 1);
        const SContrast measured = MeasureContrast(a.copy(band), b.copy(band));
        if (measured.ratio > 0.0 && (faintest.ratio == 0.0 || measured.ratio < faintest.ratio))
            faintest = measured;
    }
    return faintest;
}

// Takes the widget's text away (signals held) and returns what puts it
// back; a widget whose text is not its own to take returns nothing.
inline std::function<void()> TakeText(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (!label->pixmap().isNull() || label->text().trimmed().isEmpty())
            return {};
        const QString text = label->text();
        label->setText(QString());
        return [label, text] { label->setText(text); };
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        if (box->title().trimmed().isEmpty())
            return {};
        const QString title = box->title();
        const QSignalBlocker hold(box);
        box->setTitle(QString());
        return [box, title] {
            const QSignalBlocker again(box);
            box->setTitle(title);
        };
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().trimmed().isEmpty())
            return {};
        const QString text = button->text();
        const QSignalBlocker hold(button);
        button->setText(QString());
        return [button, text] {
            const QSignalBlocker again(button);
            button->setText(text);
        };
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->echoMode() != QLineEdit::Normal || edit->text().trimmed().isEmpty())
            return {};
        const QString text = edit->text();
        const int cursor = edit->cursorPosition();
        const bool modified = edit->isModified();
        const QSignalBlocker hold(edit);
        edit->setText(QString());
        return [edit, text, cursor, modified] {
            const QSignalBlocker again(edit);
            edit->setText(text);
            edit->setCursorPosition(cursor);
            edit->setModified(modified);
        };
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable() || combo->currentIndex() < 0 || combo->currentText().trimmed().isEmpty())
            return {};
        const int index = combo->currentIndex();
        const QString text = combo->itemText(index);
        const QSignalBlocker hold(combo);
        combo->setItemText(index, QString());
        return [combo, index, text] {
            const QSignalBlocker again(combo);
            combo->setItemText(index, text);
        };
    }
    return {};
}

// A widget as it was drawn: the measurements of the same drawing are kept.
struct SDrawnKey
{
    const void* widget;
    QByteArray digest;
    bool operator==(const SDrawnKey& other) const { return widget == other.widget && digest == other.digest; }
};

inline size_t qHash(const SDrawnKey& key, size_t seed = 0)
{
    return ::qHash(key.digest, seed) ^ ::qHash(key.widget, seed);
}

inline QByteArray ImageDigest(const QImage& image)
{
    const QImage plain = image.convertToFormat(QImage::Format_RGB32);
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(plain.constBits()), plain.sizeInBytes()),
        QCryptographicHash::Md5) + QByteArray::number(plain.width()) + "x" + QByteArray::number(plain.height());
}

inline QHash<SDrawnKey, SContrast>& MeasuredContrasts()
{
    static QHash<SDrawnKey, SContrast> measured;
    return measured;
}

inline QString ContrastFault(const QString& who, const SContrast& measured)
{
    return who + " stands out " + QString::number(measured.ratio, 'f', 2) + ":1 from what lies behind it (" +
           QColor(measured.ink).name() + " on " + QColor(measured.behind).name() + ")";
}

// The rows a list, tree or table shows now, each enabled item's text
// measured as the widgets' are: the item's text taken away (the model's
// signals held), the place drawn again and put back.
inline QStringList ItemContrastFaults(QWidget* form, QAbstractItemView* view, const QImage& whole)
{
    QStringList faults;
    QAbstractItemModel* model = view->model();
    QWidget* viewport = view->viewport();
    if (!model || !viewport)
        return faults;
    const QRect formRect(QPoint(0, 0), form->size());
    const QRect shown(QPoint(0, 0), viewport->size());
    for (int row = 0; row < model->rowCount() && row < 500; ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty() || !(model->flags(index) & Qt::ItemIsEnabled))
                continue;
            const QRect cell = view->visualRect(index).intersected(shown);
            if (cell.isEmpty())
                continue;
            const QRect place = QRect(viewport->mapTo(form, cell.topLeft()), cell.size()).intersected(formRect);
            if (place.isEmpty())
                continue;
            const QSignalBlocker hold(model);
            if (!model->setData(index, QString(), Qt::DisplayRole))
                continue;
            const QImage bare = form->grab(place).toImage();
            model->setData(index, text, Qt::DisplayRole);
            const SContrast measured = MeasureContrast(whole.copy(place), bare);
            if (measured.ratio > 0.0 && measured.ratio < kLeastContrast)
                faults << ContrastFault(Describe(view, text), measured);
        }
    return faults;
}

// The captions of a tab bar, each on its own tab's face: the tab is drawn
// again with its caption in a colour without ink (taking the caption away
// would narrow the tab and move the faces beside it). A tab that cannot be
// opened now is measured too: its caption still names the page the driver
// looks for, and a shut tab is told by its look, not by a caption too faint
// to read.
inline QStringList TabContrastFaults(QWidget* form, QTabBar* bar, const QImage& whole)
{
    QStringList faults;
    const QRect formRect(QPoint(0, 0), form->size());
    for (int i = 0; i < bar->count(); ++i) {
        const QString text = Plain(bar->tabText(i));
        if (text.trimmed().isEmpty() || !bar->isTabVisible(i))
            continue;
        const QRect tab = bar->tabRect(i).intersected(bar->rect());
        const QRect place = QRect(bar->mapTo(form, tab.topLeft()), tab.size()).intersected(formRect);
        if (place.isEmpty())
            continue;
        const QColor colour = bar->tabTextColor(i);
        bar->setTabTextColor(i, Qt::transparent);
        const QImage bare = form->grab(place).toImage();
        bar->setTabTextColor(i, colour);
        const SContrast measured = MeasureContrast(whole.copy(place), bare);
        if (measured.ratio > 0.0 && measured.ratio < kLeastContrast)
            faults << ContrastFault(Describe(bar, text), measured);
    }
    return faults;
}

// Where the widget's text is measured on the form: the widget within the
// form, or a group box's title alone (without it the frame's line runs
// where the title was, which is no text).
inline QRect TextPlaceOn(QWidget* form, QWidget* widget)
{
    const QRect formRect(QPoint(0, 0), form->size());
    if (qobject_cast<QGroupBox*>(widget) && widget->parentWidget()) {
        const QRect title = TextPlace(widget);
        return QRect(widget->parentWidget()->mapTo(form, title.topLeft()), title.size()).intersected(formRect);
    }
    return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size()).intersected(formRect);
}

// The contrast of the widget's own text with what lies behind it on the
// form (ratio 0: no text of its own to measure). Drawn with its text just
// before it is drawn without: what a controller's readings move meanwhile
// (a gauge's needle) is no text. A widget drawn as it was measured before
// is not measured again.
inline SContrast WidgetTextContrast(QWidget* form, QWidget* widget)
{
    const QRect place = TextPlaceOn(form, widget);
    if (place.isEmpty() || ShownText(widget).trimmed().isEmpty())
        return {};
    const QImage shown = form->grab(place).toImage();
    const SDrawnKey key{widget, ImageDigest(shown)};
    auto known = MeasuredContrasts().find(key);
    if (known == MeasuredContrasts().end()) {
        const std::function<void()> restore = TakeText(widget);
        if (!restore)
            return {};
        const QImage bare = form->grab(place).toImage();
        restore();
        // A label's lines each on what lies behind them (a sky, light at
        // its horizon); a frame's own lines move with its title.
        known = MeasuredContrasts().insert(key, qobject_cast<QLabel*>(widget) ? MeasureContrastByLine(shown, bare)
                                                                               : MeasureContrast(shown, bare));
    }
    return known.value();
}

// Every enabled text of the form (labels, buttons, value fields, list
// choices, group titles, the rows of lists, trees and tables) and every tab
// caption whose contrast with what lies behind it is below kLeastContrast.
// Disabled texts are meant to recede, but for the caption of a disabled
// button held down (a state shown, not a control) and a shut tab's.
inline QStringList ContrastFaults(QWidget* form)
{
    QStringList faults;
    const QImage whole = form->grab().toImage();
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        // A tab bar is Qt's part of a tab widget, but its captions are the
        // form's.
        if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            if (bar->isVisibleTo(form) && !bar->isWindow() && !UnderCompound(bar, form))
                faults << TabContrastFaults(form, bar, whole);
            continue;
        }
        if (!widget->isVisibleTo(form) || widget->isWindow() || InsideCompound(widget, form, true))
            continue;
        // A disabled text recedes (its own, lower, least contrast is
        // DisabledContrastFaults'), but a disabled button held down shows
        // a state the driver reads (the unit a keypad enters).
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (!widget->isEnabled() && !(button && button->isChecked()))
            continue;
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (!TextPlaceOn(form, widget).isEmpty())
                faults << ItemContrastFaults(form, view, whole);
            continue;
        }
        const SContrast measured = WidgetTextContrast(form, widget);
        if (measured.ratio > 0.0 && measured.ratio < kLeastContrast)
            faults << ContrastFault(Describe(widget, ShownText(widget)), measured);
    }
    return faults;
}

// ---- units ---------------------------------------------------------------------

// Every text the form shows now: its labels, buttons, value fields, group
// titles, the choices of its lists and drop-downs and their headers, each
// with the widget showing it.
inline QList<QPair<const QWidget*, QString>> TextsShown(QWidget* form)
{
    QList<QPair<const QWidget*, QString>> texts;
    auto add = [&](const QWidget* widget, const QString& text) {
        if (!text.trimmed().isEmpty())
            texts.append({widget, text});
    };
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(form) || widget->isWindow())
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                add(combo, combo->itemText(i));
            continue;
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (QAbstractItemModel* model = view->model()) {
                std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
                    for (int row = 0; row < model->rowCount(parent) && row < 500; ++row)
                        for (int column = 0; column < model->columnCount(parent); ++column) {
                            const QModelIndex index = model->index(row, column, parent);
                            add(view, index.data(Qt::DisplayRole).toString());
                            if (column == 0 && depth < 4)
                                walk(index, depth + 1);
                        }
                };
                walk(QModelIndex(), 0);
                for (int column = 0; column < model->columnCount(); ++column)
                    add(view, model->headerData(column, Qt::Horizontal).toString());
            }
            continue;
        }
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs, tabs->tabText(i));
            continue;
        }
        if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QComboBox*>(widget->parentWidget()))
            continue; // read with its drop-down
        add(widget, ShownText(widget));
    }
    return texts;
}

// The units of the other system the text shows: with metric true the
// imperial ones (feet and inches marks after a number, ft, mph, gal, lbs,
// psi, acres...), else the metric ones (m, km/h, kph, L, kg, kPa, ha...).
// Unit words (feet, metres...) count after a number, in brackets or alone;
// a bare letter unit (m, L, a) only after a number or a slash. A position
// in degrees, minutes and seconds is no length.
inline QStringList ForeignUnits(const QString& text, bool metric)
{
    static const QRegularExpression dms(QStringLiteral(R"re(\d+\s*°\s*\d+(?:\.\d+)?\s*'\s*(?:\d+(?:\.\d+)?\s*")?)re"));
    static const QRegularExpression imperialMarks(QStringLiteral(R"re(\d(?:\.\d+)?\s*(['"]))re"));
    static const QRegularExpression imperialWords(
        QStringLiteral(R"re((?<![A-Za-z])(ft|mph|gal|gpm|lbs?|psi|mi|°F)(?![A-Za-z]))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression imperialLong(
        QStringLiteral(R"re((?:\d\s*|[(\[]\s*|^\s*(?=\S+\s*:?\s*$))(feet|foot|inch|inches|in|miles?|acres?|ac|gallons?|pounds?)(?![A-Za-z]))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression imperialSlash(QStringLiteral(R"re(/\s*(a|ac|ft)(?![A-Za-z]))re"));
    static const QRegularExpression metricWords(
        QStringLiteral(R"re((?<![A-Za-z])(km|cm|mm|kph|km/h|kmh|ha|kg|kPa|°C|lpm)(?![A-Za-z]))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression metricLong(
        QStringLiteral(
            R"re((?:\d\s*|[(\[]\s*|^\s*(?=\S+\s*:?\s*$))(m|meters?|metres?|kilometers?|kilometres?|hectares?|litres?|liters?|l|kilograms?)(?![A-Za-z]))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression metricSlash(QStringLiteral(R"re(/\s*(ha|m|l)(?![A-Za-z]))re"),
                                                QRegularExpression::CaseInsensitiveOption);
    // "n/a" is no rate per acre, the minutes of "0hr 5m" no metres.
    static const QRegularExpression notAvailable(QStringLiteral(R"re((?<![A-Za-z])n/a(?![A-Za-z]))re"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hoursMinutes(QStringLiteral(R"re(\d+\s*hrs?\s*\d+\s*m(?![A-Za-z]))re"));
    QString plain = text;
    plain.replace(dms, QStringLiteral(" "));
    plain.replace(notAvailable, QStringLiteral(" "));
    plain.replace(hoursMinutes, QStringLiteral(" "));
    QStringList found;
    auto scan = [&](const QRegularExpression& pattern) {
        for (auto match = pattern.globalMatch(plain); match.hasNext();)
            found << match.next().captured(1);
    };
    if (metric) {
        scan(imperialMarks);
        scan(imperialWords);
        scan(imperialLong);
        scan(imperialSlash);
    } else {
        scan(metricWords);
        scan(metricLong);
        scan(metricSlash);
    }
    found.removeDuplicates();
    return found;
}

// The texts of the form in units of the other system.
inline QStringList UnitFaults(QWidget* form, bool metric)
{
    QStringList faults;
    for (const auto& [widget, text] : TextsShown(form)) {
        const QStringList foreign = ForeignUnits(text, metric);
        if (!foreign.isEmpty())
            faults << Describe(widget, text) + " shows " + (metric ? "imperial" : "metric") + " units (" +
                          foreign.join(", ") + ") in a " + (metric ? "metric" : "imperial") + " picture";
    }
    return faults;
}

// ---- all of them -----------------------------------------------------------------

// The fit and place checks, texts over texts, contrast and the units of the
// system the picture is in.
inline FormChecks EveryCheck(bool metric)
{
    return [metric](QWidget* form) {
        QStringList faults = LayoutFaults(form);
        faults << OverlapFaults(form) << ContrastFaults(form) << UnitFaults(form, metric);
        return faults;
    };
}

// ---- known faults ----------------------------------------------------------------

// A finding of a screen that is no fault (a text the system fixes, a key
// that is no unit): allowed on that screen only.
struct SKnownFault
{
    const char* screen; // the screen's name in the walk ("*-run": every screen so named at its end)
    const char* text;   // a part of the fault's line
    const char* until;  // why it stays
};

inline bool SameScreen(const char* pattern, const QString& screen)
{
    if (pattern[0] == '*')
        return screen.endsWith(QString::fromUtf8(pattern + 1));
    return screen == QString::fromUtf8(pattern);
}

// The entry that allows the fault on the screen, or null. With
// PELVAN_SCREENS_TO_MEND set, the faults waiting for their mend ("to
// mend: ...") are not allowed: the walk fails on each, to show them all.
inline const SKnownFault* KnownFault(const std::vector<SKnownFault>& known, const QString& screen,
                                     const QString& fault)
{
    static const bool showToMend = !qEnvironmentVariableIsEmpty("PELVAN_SCREENS_TO_MEND");
    for (const SKnownFault& entry : known)
        if (SameScreen(entry.screen, screen) && fault.contains(QString::fromUtf8(entry.text)))
            return showToMend && QByteArray(entry.until).startsWith("to mend") ? nullptr : &entry;
    return nullptr;
}

} // namespace ScreenChecks

#endif
