#ifndef CORE_GUI_FORMWIDGETS_H
#define CORE_GUI_FORMWIDGETS_H

// The plain widgets of the forms, made at a fixed place with an object name:
// buttons in helvetica 16 that take no focus (the display has no keyboard
// focus to show), labels and group boxes.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QFontMetrics;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace FormWidgets {

QPushButton* Button(QWidget* parent, const QString& text, const QString& name, const QRect& geometry);
QLabel* Label(QWidget* parent, const QString& text, const QString& name, const QRect& geometry);
QGroupBox* Group(QWidget* parent, const QString& title, const QString& name, const QRect& geometry);

// Black or white, whichever stands out more from `fill`: the text colour of
// a key painted in a colour the driver chose.
QColor TextColourOn(const QColor& fill);

// Grows a text label to its font's line, keeping its top: a shorter one
// cuts the descenders ("g" of "gal/a") off.
void TallEnough(QLabel* label);

// Shows `text` in `label` in `font`, made smaller (down to minPixelSize)
// where the text is wider than the label's room, and cut with an ellipsis
// only where even that size is too wide: a name the driver gave is read
// whole wherever it can be.
void FitText(QLabel* label, const QString& text, const QFont& font, int minPixelSize = 11);

// A key's caption in its font, made smaller (down to minPixelSize) where
// it would come closer than `clear` pixels to either edge of the key.
void FitKeyCaption(QPushButton* key, int clear = 8, int minPixelSize = 13);

// Gives a word-wrapped help text the largest pixel size of its font, from
// the forms' 16 px down to 12, in which its wrapped lines fit the label's
// box (12 where none does): a paragraph reads as large as its room allows.
void FitWrappedText(QLabel* label);

// The room across a row of the list for its text when it holds `rows`
// entries: the rows' width less the margins the style keeps around an
// entry's text, less the vertical scroll bar when the entries run past the
// list's foot.
int ListTextRoom(const QListWidget* list, int rows);

// `name` followed by `tail` within `room` pixels of `metrics`: where the
// whole is wider, the name is cut in its middle with an ellipsis (its
// beginning and its end stay readable) and the tail stays whole.
QString FitEntry(const QFontMetrics& metrics, int room, const QString& name, const QString& tail);

// Fills `list` with one entry for each name and tail (what kind of entry it
// is, whether it is the current one), each fitted to the list's rows in the
// list's font as FitEntry fits it. The names themselves are the caller's to
// keep whole.
void FillList(QListWidget* list, const std::vector<std::pair<QString, QString>>& entries);

// Any widget made at a fixed place with an object name.
template <class TWidget>
TWidget* Placed(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* widget = new TWidget(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

} // namespace FormWidgets

#endif
