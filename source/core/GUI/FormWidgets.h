#ifndef CORE_GUI_FORMWIDGETS_H
#define CORE_GUI_FORMWIDGETS_H

// The plain widgets of the forms, made at a fixed place with an object name:
// buttons in helvetica 16 that take no focus (the display has no keyboard
// focus to show), labels and group boxes.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace FormWidgets {

QPushButton* Button(QWidget* parent, const QString& text, const QString& name, const QRect& geometry);
QLabel* Label(QWidget* parent, const QString& text, const QString& name, const QRect& geometry);
QGroupBox* Group(QWidget* parent, const QString& title, const QString& name, const QRect& geometry);

// Black or white, whichever stands out more from `fill`: the text colour of
// a key painted in a colour the driver chose.
QColor TextColourOn(const QColor& fill);

// Shows `text` in `label` in `font`, made smaller (down to minPixelSize)
// where the text is wider than the label's room, and cut with an ellipsis
// only where even that size is too wide: a name the driver gave is read
// whole wherever it can be.
void FitText(QLabel* label, const QString& text, const QFont& font, int minPixelSize = 11);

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
