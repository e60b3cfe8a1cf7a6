#ifndef TESTS_SCREENS_SCREENCHECKS_H
#define TESTS_SCREENS_SCREENCHECKS_H

// What the screens walks check on a shown form or window, as the driver sees
// it at 640 x 480: no label's, button's, list choice's or value field's text
// is wider (or, over several lines, higher) than its widget in the widget's
// own font; every picture a rich text names loads; no widget lies under the
// form's title bar, outside the screen or outside its parent. Each page of
// the widget stacks and tab widgets is checked in turn. With
// PELVAN_SCREENS_OUT set to a folder, a picture of the form is written there
// ("<name>-metric.png", "<name>-imperial.png"; scripts/screens).

#include "core/GUI/BaseDialog.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"

#include "GuiHarness.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QListView>
#include <QTreeView>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace ScreenChecks {

const QRect kScreen(0, 0, 640, 480);

inline QString Describe(const QWidget* widget, const QString& text = QString())
{
    QString who = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        who += " " + widget->objectName();
    if (!text.isEmpty())
        who += " \"" + QString(text).replace('\n', "|") + "\"";
    return who;
}

inline QString Rect(const QRect& r)
{
    return QString::asprintf("(%d, %d, %d x %d)", r.x(), r.y(), r.width(), r.height());
}

inline bool Within(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* up = widget; up; up = up->parentWidget())
        if (up == ancestor)
            return true;
    return false;
}

// Parts of Qt's own compound widgets (a list's scroll bars, a spin box's
// editor, a tab bar's buttons): laid out by Qt, not by the form. With
// scrolledContent, the form's own widgets in a scroll area's content count
// as the form's (what a driver reads there; its place is the scroll area's).
inline bool UnderCompound(const QWidget* widget, const QWidget* form, bool scrolledContent = false)
{
    for (const QWidget* up = widget->parentWidget(); up && up != form; up = up->parentWidget())
        if ((qobject_cast<const QAbstractScrollArea*>(up) &&
             !(scrolledContent && qobject_cast<const QScrollArea*>(up) &&
               Within(widget, qobject_cast<const QScrollArea*>(up)->widget()))) ||
            qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QTabBar*>(up) ||
            qobject_cast<const QLineEdit*>(up) || qobject_cast<const QAbstractButton*>(up))
            return true;
    return false;
}

inline bool InsideCompound(const QWidget* widget, const QWidget* form, bool scrolledContent = false)
{
    return UnderCompound(widget, form, scrolledContent) || qobject_cast<const QScrollBar*>(widget) ||
           qobject_cast<const QTabBar*>(widget) || widget->objectName().startsWith("qt_");
}


// A caption as shown: "&&" is an ampersand, a single "&" marks a shortcut.
inline QString Plain(QString text)
{
    return text.replace("&&", "\x01").remove('&').replace('\x01', '&');
}

// The width of the widest line.
inline int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The sources of the pictures a rich text names, an empty one for an <img>
// without a source.
inline QStringList ImageSources(const QString& html)
{
    static const QRegularExpression image(QStringLiteral(R"re(<img\b([^>]*)>)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression source(QStringLiteral(R"re(\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList sources;
    for (auto match = image.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch named = source.match(match.next().captured(1));
        QString name;
        for (int i = 1; i <= 3 && named.hasMatch() && name.isEmpty(); ++i)
            name = named.captured(i);
        sources << name;
    }
    return sources;
}

inline bool IsRichText(const QLabel* label)
{
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The room a label's text has: its contents less margin and indent.
inline QRect LabelRoom(const QLabel* label)
{
    const QFontMetrics metrics = label->fontMetrics();
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = metrics.horizontalAdvance('x') / 2;
    if (indent > 0)
        room.setWidth(room.width() - indent);
    return room;
}

inline QString Needs(const QWidget* widget, const QString& text, int width, int height, const QRect& room)
{
    return Describe(widget, text) + " needs " + QString::number(width) + " x " + QString::number(height) + ", has " +
           QString::number(room.width()) + " x " + QString::number(room.height());
}

// A label's rich text laid out as the label lays it out in its room: its
// font, no margin, wrapped at the room's width when it wraps; returns the
// whole pixels the text takes.
inline QSize LayOutRichText(QTextDocument& document, const QLabel* label, const QRect& room)
{
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    if (label->wordWrap())
        document.setTextWidth(room.width());
    return QSize(static_cast<int>(std::ceil(document.idealWidth())),
                 static_cast<int>(std::ceil(document.size().height())));
}

inline QStringList RichTextFaults(const QLabel* label)
{
    QStringList faults;
    const QRect room = LabelRoom(label);
    QTextDocument document;
    const QSize need = LayOutRichText(document, label, room);
    if (need.width() > room.width() || need.height() > room.height())
        faults << Needs(label, document.toPlainText(), need.width(), need.height(), room);
    for (const QString& source : ImageSources(label->text()))
        if (document.resource(QTextDocument::ImageResource, QUrl(source)).isNull())
            faults << Describe(label) + " names the picture \"" + source + "\", which does not load";
    return faults;
}

inline QStringList LabelFaults(const QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull())
        return {};
    if (IsRichText(label))
        return RichTextFaults(label);
    QStringList faults;
    const QFontMetrics metrics = label->fontMetrics();
    const QRect room = LabelRoom(label);
    const QString shown = Plain(text);
    if (label->wordWrap()) {
        const QRect needed = metrics.boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)),
                                                  Qt::TextWordWrap | label->alignment(), shown);
        if (needed.width() > room.width() || needed.height() > room.height())
            faults << Needs(label, text, needed.width(), needed.height(), room);
        return faults;
    }
    const int width = TextWidth(metrics, shown);
    const int lines = static_cast<int>(shown.count('\n')) + 1;
    const int height = metrics.height() + (lines - 1) * metrics.lineSpacing();
    if (width > room.width())
        faults << Describe(label, text) + " is " + QString::number(width) + " wide in a room of " +
                      QString::number(room.width());
    else if (lines > 1 && height > room.height())
        faults << Needs(label, text, width, height, room);
    return faults;
}

// The least room a drop-down's text keeps before its arrow: a text closer
// to the arrow reads as run into it.
constexpr int kLeastComboTextGap = 4;

inline QStringList ComboFaults(const QComboBox* combo)
{
    QStringList faults;
    const QFontMetrics metrics = combo->fontMetrics();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        const int icon = combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4;
        // The label is drawn a pixel in from each side of the field.
        const int width = metrics.horizontalAdvance(text) + icon;
        if (width > field.width())
            faults << Describe(combo, text) + " is " + QString::number(width) + " wide in a field of " +
                          QString::number(field.width());
        else if (width + 1 + kLeastComboTextGap > field.width())
            faults << Describe(combo, text) + " runs into its arrow: " + QString::number(width) +
                          " wide in a field of " + QString::number(field.width()) + ", less than " +
                          QString::number(kLeastComboTextGap) + " px before the arrow";
    }
    return faults;
}

inline QStringList ButtonFaults(const QAbstractButton* button)
{
    const QString text = Plain(button->text());
    if (text.isEmpty())
        return {};
    int room = button->width();
    if (qobject_cast<const QCheckBox*>(button))
        room -= button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    else if (qobject_cast<const QRadioButton*>(button))
        room -= button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                button->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    else
        room -= 4; // the frame, two pixels each side
    if (!button->icon().isNull())
        room -= button->iconSize().width() + 4;
    const int width = TextWidth(button->fontMetrics(), text);
    if (width > room)
        return {Describe(button, button->text()) + " is " + QString::number(width) + " wide in a room of " +
                QString::number(room)};
    return {};
}

// A value field's text: the frame and Qt's two-pixel margins each side.
inline QStringList LineEditFaults(const QLineEdit* edit)
{
    const QString text = edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
    if (text.isEmpty())
        return {};
    const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const QMargins margins = edit->textMargins();
    const int room = edit->contentsRect().width() - 2 * frame - 2 * 2 - margins.left() - margins.right();
    const int width = edit->fontMetrics().horizontalAdvance(text);
    if (width > room)
        return {Describe(edit, text) + " is " + QString::number(width) + " wide in a room of " +
                QString::number(room)};
    return {};
}

// Every index of the view's model a driver can see without a tap: the rows
// (and, in a tree, the rows of expanded items) in each shown column.
inline void ForEachShownIndex(const QAbstractItemView* view,
                              const std::function<void(const QModelIndex&)>& visit)
{
    const QAbstractItemModel* model = view->model();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const auto* table = qobject_cast<const QTableView*>(view);
    const auto* list = qobject_cast<const QListView*>(view);
    std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            if ((tree && tree->isRowHidden(row, parent)) || (table && table->isRowHidden(row)) ||
                (list && list->isRowHidden(row)))
                continue;
            for (int column = 0; column < model->columnCount(parent); ++column) {
                if ((tree && tree->isColumnHidden(column)) || (table && table->isColumnHidden(column)) ||
                    (list && column != list->modelColumn()))
                    continue;
                visit(model->index(row, column, parent));
            }
            const QModelIndex first = model->index(row, 0, parent);
            if (tree && model->hasChildren(first) && tree->isExpanded(first))
                rows(first);
        }
    };
    rows(view->rootIndex());
}

// The width a row's text needs in its cell: the text in the row's font,
// its icon and check box, and the view's margin each side of the text.
inline int RowNeeds(const QAbstractItemView* view, const QModelIndex& index)
{
    QFont font = view->font();
    if (const QVariant own = index.data(Qt::FontRole); own.isValid())
        font = own.value<QFont>();
    const QString text = index.data(Qt::DisplayRole).toString();
    int needed = TextWidth(QFontMetrics(font), text);
    if (!index.data(Qt::DecorationRole).isNull()) {
        const QSize icon = view->iconSize().isValid()
                               ? view->iconSize()
                               : QSize(view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view), 0);
        needed += icon.width() + 4;
    }
    if (index.data(Qt::CheckStateRole).isValid())
        needed += view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + 4;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return needed + 2 * margin;
}

// A row of a list that wraps its texts: whole when its lines, at the
// row's width less the margins a single line takes, fit the row's height
// and no word is wider than the row.
inline bool Wraps(const QAbstractItemView* view, const QModelIndex& index, const QRect& cell, int room)
{
    const auto* list = qobject_cast<const QListView*>(view);
    if (!list || !list->wordWrap())
        return false;
    QFont font = view->font();
    if (const QVariant own = index.data(Qt::FontRole); own.isValid())
        font = own.value<QFont>();
    const QString text = index.data(Qt::DisplayRole).toString();
    const int margins = RowNeeds(view, index) - TextWidth(QFontMetrics(font), text);
    const int width = room - margins;
    if (width <= 0)
        return false;
    const QRect wrapped = QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
    return wrapped.width() <= width && wrapped.height() <= cell.height();
}

// The rows of a list, a tree or a table (every shown column, the open
// branches of a tree, the rows scrolled away too) whose text is cut or
// touches the edge: what the row needs (what its delegate asks, or its
// text with its icon, check box and the view's margins, whichever is
// more) against the room from the row's left edge to the end of its column
// or of the visible part of the view, whichever comes first. A list that
// wraps its rows shows a long one on several lines.
inline QStringList RowFaults(const QAbstractItemView* view)
{
    QStringList faults;
    if (!view->model() || !view->itemDelegate())
        return faults;
    const int visibleRight = view->viewport()->width() - 1;
    ForEachShownIndex(view, [&](const QModelIndex& index) {
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect place = view->visualRect(index);
        if (text.trimmed().isEmpty() || place.isEmpty())
            return;
        const int room = std::min(place.right(), visibleRight) - place.left() + 1;
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
        const int need = std::max(view->itemDelegate()->sizeHint(option, index).width(), RowNeeds(view, index));
        if (need > room && !Wraps(view, index, place, room))
            faults << Describe(view, text) + " is a row " + QString::number(need) + " wide in a room of " +
                          QString::number(room);
    });
    return faults;
}

// The texts of the widget that do not fit it, one line each.
inline QStringList TextFaults(QWidget* widget)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        return RowFaults(view);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return LabelFaults(label);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return ComboFaults(combo);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return ButtonFaults(button);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return LineEditFaults(edit);
    return {};
}

// ---- texts cut by their widget's height ----------------------------------------

// The rows a line of text in the metrics draws glyphs in, its baseline at
// `baseline`: its tight bounding rect, a pixel row each.
inline QString CutRows(const QWidget* widget, const QString& text, const QFontMetrics& metrics,
                       const QStringList& lines, const std::function<int(int)>& baseline, const QRect& room)
{
    int top = INT_MAX;
    int bottom = INT_MIN;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const QRect glyphs = metrics.tightBoundingRect(lines[i]).translated(0, baseline(i));
        top = std::min(top, glyphs.top());
        bottom = std::max(bottom, glyphs.bottom());
    }
    if (top == INT_MAX || (top >= room.top() && bottom <= room.bottom()))
        return {};
    return Describe(widget, text) + " draws its glyphs on rows " + QString::number(top) + " to " +
           QString::number(bottom) + ", cut by its room of rows " + QString::number(room.top()) + " to " +
           QString::number(room.bottom()) + " (" + QString::number(room.height()) + " high, its font's line " +
           QString::number(metrics.height()) + ")";
}

// The top of a block of text `height` high in the room as the vertical
// alignment places it.
inline qreal BlockTop(const QRect& room, Qt::Alignment alignment, qreal height)
{
    if (alignment & Qt::AlignBottom)
        return room.top() + room.height() - height;
    if (alignment & Qt::AlignVCenter)
        return room.top() + (room.height() - height) / 2;
    return room.top();
}

// A plain text of lines `step` apart laid in the room as Qt's drawText lays
// it: the block (the lines' ascents and descents) placed by the vertical
// alignment, each glyph's row rounded as the raster engine rounds it.
inline QString CutPlain(const QWidget* widget, const QString& text, const QFont& font, const QStringList& lines,
                        qreal step, const QRect& room, Qt::Alignment alignment)
{
    const QFontMetricsF exact(font);
    const qreal top = BlockTop(room, alignment, exact.ascent() + exact.descent() + (lines.size() - 1) * step);
    return CutRows(
        widget, text, QFontMetrics(font), lines,
        [&](int line) { return static_cast<int>(std::floor(top + exact.ascent() + line * step + 0.5)); }, room);
}

// A rich text laid out as the fit check lays it (its document in the
// label's font, wrapped at the room's width when the label wraps), placed by
// the label's vertical alignment: each line's glyphs at its own baseline.
inline QString CutRichText(const QLabel* label, const QRect& room)
{
    QTextDocument document;
    LayOutRichText(document, label, room);
    const qreal top = BlockTop(room, label->alignment(), document.size().height());
    QStringList lines;
    std::vector<int> baselines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // A picture in the text stands for itself, no glyph.
            lines << block.text().mid(line.textStart(), line.textLength()).remove(QChar::ObjectReplacementCharacter);
            baselines.push_back(static_cast<int>(
                std::floor(top + layout->position().y() + line.y() + line.ascent() + 0.5)));
        }
    }
    return CutRows(label, document.toPlainText(), label->fontMetrics(), lines,
                   [&](int line) { return baselines[static_cast<std::size_t>(line)]; }, room);
}

// The text of the widget whose drawn glyphs its height cuts: a label's (its
// room, placed by its alignment), a drop-down's and a value field's (each
// where Qt's style draws it), one line each. A button's caption is
// ButtonEdgeFaults' to judge.
inline QStringList CutTextFaults(const QWidget* widget)
{
    QString fault;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            return {};
        const QRect room = LabelRoom(label);
        if (IsRichText(label)) {
            fault = CutRichText(label, room);
        } else {
            const QString shown = Plain(label->text());
            QStringList lines = shown.split('\n');
            if (label->wordWrap()) {
                // Wrapped as the fit check wraps it, into as many lines as
                // the wrapped block's height holds, each reaching as high
                // and as low as the whole text's glyphs.
                const QFontMetrics metrics = label->fontMetrics();
                const QRect wrapped = metrics.boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)),
                                                           Qt::TextWordWrap | label->alignment(), shown);
                const int count =
                    1 + std::max(0, wrapped.height() - metrics.height()) / std::max(1, metrics.lineSpacing());
                lines = QStringList(QString(shown).replace('\n', ' '));
                while (lines.size() < count)
                    lines << lines.first();
            }
            fault = CutPlain(label, label->text(), label->font(), lines, QFontMetricsF(label->font()).lineSpacing(),
                             room, label->alignment());
        }
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        if (combo->isEditable() || combo->currentText().trimmed().isEmpty())
            return {};
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = combo->hasFrame();
        const QRect room =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        fault = CutPlain(combo, combo->currentText(), combo->font(), {combo->currentText()}, 0, room, Qt::AlignVCenter);
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        const QString text = edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
        if (text.trimmed().isEmpty())
            return {};
        // As the field paints it: its contents less its text margins, the
        // line's top a pixel in from the top or bottom, or centred.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        room = room.marginsRemoved(edit->textMargins());
        const QFontMetrics metrics = edit->fontMetrics();
        int lineTop = room.y() + (room.height() - metrics.height() + 1) / 2;
        if (edit->alignment() & Qt::AlignTop)
            lineTop = room.y() + 1;
        else if (edit->alignment() & Qt::AlignBottom)
            lineTop = room.y() + room.height() - metrics.height() - 1;
        fault = CutRows(edit, text, metrics, {text}, [&](int) { return lineTop + metrics.ascent(); }, room);
    }
    return fault.isEmpty() ? QStringList() : QStringList{fault};
}

// How far the widget could grow to the right before it met a visible
// sibling or its parent's edge: a hint for the mend.
inline int FreeToTheRight(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    if (!parent)
        return 0;
    const QRect own = widget->geometry();
    int right = parent->width();
    for (const QObject* object : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(object);
        if (!sibling || sibling == widget || !sibling->isVisibleTo(parent) || sibling->isWindow())
            continue;
        const QRect other = sibling->geometry();
        if (other.left() > own.right() && other.top() <= own.bottom() && other.bottom() >= own.top())
            right = std::min(right, other.left());
    }
    return right - own.right() - 1;
}

// Everything that is cut or misplaced on the form as it is shown now.
inline QStringList LayoutFaults(QWidget* form)
{
    QStringList faults;
    const auto* dialog = qobject_cast<CBaseDialog*>(form);
    const QWidget* titleBar = dialog ? dialog->GetTitleLabel() : nullptr;
    const int titleBottom = titleBar && titleBar->isVisibleTo(form) ? titleBar->geometry().bottom() + 1 : 0;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(form) || widget->isWindow() || InsideCompound(widget, form))
            continue;
        const QRect place(widget->mapTo(form, QPoint(0, 0)), widget->size());
        if (!kScreen.contains(place))
            faults << Describe(widget) + " lies outside the screen at " + Rect(place);
        else if (titleBottom > 0 && !Within(widget, titleBar) && place.top() < titleBottom)
            faults << Describe(widget) + " lies under the title bar at " + Rect(place);
        QWidget* parent = widget->parentWidget();
        if (parent && parent != form && !QRect(QPoint(0, 0), parent->size()).contains(widget->geometry()))
            faults << Describe(widget) + " is cut by its parent " + Describe(parent) + " at " + Rect(widget->geometry());
        for (const QString& fault : TextFaults(widget))
            faults << fault + " (free to the right: " + QString::number(FreeToTheRight(widget)) + ")";
        faults << CutTextFaults(widget);
    }
    return faults;
}

// The nearest page container (widget stack or tab widget) strictly between
// the widget and the scope, or null.
inline QWidget* EnclosingPages(const QWidget* widget, const QWidget* scope)
{
    for (QWidget* up = widget->parentWidget(); up && up != scope; up = up->parentWidget())
        if (qobject_cast<QStackedWidget*>(up) || qobject_cast<QTabWidget*>(up))
            return up;
    return nullptr;
}

// The name of a page for a picture's file: its tab's caption, else the
// page's object name, else its number.
inline QString PageName(QTabWidget* tabs, QStackedWidget* stack, int page)
{
    QString name = tabs ? Plain(tabs->tabText(page)) : QString();
    QWidget* content = tabs ? tabs->widget(page) : stack->widget(page);
    if (name.trimmed().isEmpty() && content)
        name = content->objectName();
    if (name.trimmed().isEmpty() || name.startsWith("qt_"))
        name = "page" + QString::number(page + 1);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return name;
}

// Runs the check on every page of every page container in the scope in turn
// (a container inside a page while that page is shown), then shows again
// the pages that were shown. The container's own page at the start is left
// to the caller's first check. The check is told the page's name (the
// names of the pages it lies in, joined by "-"). Without stacks, only the
// pages of tab widgets (those the driver turns to with a tap).
inline void VisitPages(QWidget* top, QWidget* scope, const std::function<void(const QString&)>& check,
                       const QString& within = QString(), bool stacks = true)
{
    QList<QWidget*> containers;
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        const bool stack = stacks && qobject_cast<QStackedWidget*>(widget) &&
                           !qobject_cast<QTabWidget*>(widget->parentWidget());
        if ((stack || qobject_cast<QTabWidget*>(widget)) && !EnclosingPages(widget, scope) &&
            widget->isVisibleTo(top) && !InsideCompound(widget, top))
            containers << widget;
    }
    for (QWidget* container : containers) {
        auto* tabs = qobject_cast<QTabWidget*>(container);
        auto* stack = qobject_cast<QStackedWidget*>(container);
        const int count = tabs ? tabs->count() : stack->count();
        const int shown = tabs ? tabs->currentIndex() : stack->currentIndex();
        auto show = [&](int page) {
            if (tabs)
                tabs->setCurrentIndex(page);
            else
                stack->setCurrentIndex(page);
            GuiHarness::ProcessEvents(5);
        };
        for (int page = 0; page < count; ++page) {
            QWidget* content = tabs ? tabs->widget(page) : stack->widget(page);
            const QString name = (within.isEmpty() ? QString() : within + "-") + PageName(tabs, stack, page);
            if (page != shown) {
                show(page);
                check(name);
            }
            if (content)
                VisitPages(top, content, check, name, stacks);
        }
        show(shown);
    }
}

inline void VisitPages(QWidget* top, QWidget* scope, const std::function<void()>& check)
{
    VisitPages(top, scope, [&check](const QString&) { check(); });
}

// The checks run on a form as it is shown now.
using FormChecks = std::function<QStringList(QWidget*)>;

// The faults of the form on every one of its pages, each named once.
inline QStringList FaultsOnEveryPage(QWidget* form, const FormChecks& checks = LayoutFaults)
{
    QStringList faults;
    QSet<QString> seen;
    auto check = [&] {
        for (const QString& fault : checks(form))
            if (!seen.contains(fault)) {
                seen.insert(fault);
                faults << fault;
            }
    };
    check();
    VisitPages(form, form, check);
    return faults;
}

// What a value field holds, to put it back after the limits.
struct SFieldValue
{
    QLabel* field;
    bool integer;
    int intValue;
    double value;
    int decimals;
    QString text;
};

inline std::vector<SFieldValue> FieldValues(QWidget* form)
{
    std::vector<SFieldValue> values;
    for (CLineEditX* field : form->findChildren<CLineEditX*>()) {
        if (!field->HasClampRange())
            continue;
        if (field->GetWidgetType() == CLineEditX::eInt)
            values.push_back({field, true, field->GetInt(), 0.0, 0, field->text()});
        else if (field->GetWidgetType() == CLineEditX::eDouble)
            values.push_back({field, false, 0, field->GetDouble(), field->GetDecimals(), field->text()});
    }
    for (CNumberEdit* field : form->findChildren<CNumberEdit*>())
        values.push_back({field, field->IsIntegerMode(), field->IsIntegerMode() ? field->GetInt() : 0,
                          field->IsIntegerMode() ? 0.0 : field->GetValue(), 0, field->text()});
    return values;
}

inline void RestoreFieldValues(const std::vector<SFieldValue>& values)
{
    for (const SFieldValue& held : values) {
        if (auto* line = qobject_cast<CLineEditX*>(held.field)) {
            if (held.integer)
                line->SetInt(held.intValue);
            else
                line->SetDouble(held.value, held.decimals);
        } else if (auto* number = qobject_cast<CNumberEdit*>(held.field)) {
            if (held.integer)
                number->SetInt(held.intValue);
            else
                number->SetValue(held.value);
        }
        held.field->setText(held.text);
    }
    GuiHarness::ProcessEvents(5);
}

// Every value field of the form at one end of the range it takes, where its
// numbers give their longest texts (with the sign at the lower end). Fields
// without limits keep their value.
inline void SetValueFieldsToTheirLimit(QWidget* form, bool upper)
{
    for (CLineEditX* field : form->findChildren<CLineEditX*>()) {
        if (!field->HasClampRange())
            continue;
        if (field->GetWidgetType() == CLineEditX::eInt)
            field->SetInt(upper ? INT_MAX : INT_MIN + 1);
        else if (field->GetWidgetType() == CLineEditX::eDouble)
            field->SetDouble(upper ? 1e12 : -1e12, field->GetDecimals());
    }
    for (CNumberEdit* field : form->findChildren<CNumberEdit*>()) {
        if (field->IsIntegerMode()) {
            if (field->GetIntLower() != INT_MIN + 1 || field->GetIntUpper() != INT_MAX)
                field->SetInt(upper ? field->GetIntUpper() : field->GetIntLower());
        } else if (field->GetLower() > -1e11 || field->GetUpper() < 1e11) {
            field->SetValue(upper ? field->GetUpper() : field->GetLower());
        }
    }
    GuiHarness::ProcessEvents(5);
}

// The faults of the form on every page as it is filled now (the checks and
// those of what it says, asShown), then with its value fields at the top
// and at the bottom of their ranges (the checks alone), each named once.
// The fields get their values back.
inline QStringList FaultsWithEveryValue(QWidget* form, const FormChecks& checks = LayoutFaults,
                                        const FormChecks& asShown = FormChecks())
{
    QStringList faults;
    QSet<QString> seen;
    auto add = [&](const QStringList& found) {
        for (const QString& fault : found)
            if (!seen.contains(fault)) {
                seen.insert(fault);
                faults << fault;
            }
    };
    add(FaultsOnEveryPage(form, [&](QWidget* shown) {
        QStringList found = checks(shown);
        if (asShown)
            found << asShown(shown);
        return found;
    }));
    const std::vector<SFieldValue> values = FieldValues(form);
    for (const bool upper : {true, false}) {
        SetValueFieldsToTheirLimit(form, upper);
        add(FaultsOnEveryPage(form, checks));
    }
    RestoreFieldValues(values);
    return faults;
}

// With PELVAN_SCREENS_OUT set, the shown form as "<name>-<units>.png" there.
inline void WritePicture(QWidget* form, const QString& name, const char* unitsName)
{
    const QByteArray out = qgetenv("PELVAN_SCREENS_OUT");
    if (out.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(out);
    QDir().mkpath(folder);
    GuiHarness::Grab(form).save(folder + "/" + name + "-" + QString::fromLatin1(unitsName) + ".png");
}

// With PELVAN_SCREENS_OUT set, a picture of every page of the form besides
// the one shown, "<name>-<page>-<units>.png"; without stacks, of its tab
// pages only (a stack's page is the form's own choice, pictured as the
// driver's action makes it).
inline void WritePagePictures(QWidget* form, const QString& name, const char* unitsName, bool stacks = true)
{
    if (qgetenv("PELVAN_SCREENS_OUT").isEmpty())
        return;
    VisitPages(
        form, form, [&](const QString& page) { WritePicture(form, name + "-" + page, unitsName); }, QString(),
        stacks);
}

} // namespace ScreenChecks

#endif
