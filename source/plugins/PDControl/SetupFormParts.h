#ifndef PLUGINS_PDCONTROL_SETUPFORMPARTS_H
#define PLUGINS_PDCONTROL_SETUPFORMPARTS_H

// Small builders shared by the product-control setup forms: named labels,
// buttons and number fields at fixed places on a 640 x 480 form.

#include "core/GUI/NumberEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <utility>

namespace setupform {

inline QLabel* Label(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, h);
    return label;
}

inline QPushButton* Button(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    return button;
}

// A number field without a sign key, titled for its keypad.
inline CNumberEdit* Number(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& title)
{
    auto* field = new CNumberEdit(parent, name);
    field->setGeometry(x, y, w, h);
    field->SetAllowNegative(0);
    field->SetKeypadTitle(title);
    return field;
}

// Rows of a label and a number field, one under the other.
struct SRows
{
    int labelX;
    int labelWidth;
    int fieldX;
    int fieldWidth;
    int height;
    int step;
    int y;

    // The next row's label and field; y moves on by one step.
    void Add(QWidget* parent, QLabel*& label, const char* labelName, CNumberEdit*& field, const char* fieldName,
             const QString& title)
    {
        label = Label(parent, labelName, labelX, y, labelWidth, height);
        field = Number(parent, fieldName, fieldX, y, fieldWidth, height, title);
        y += step;
    }
};

// Shows or hides a set of widgets together.
inline void ShowAll(std::initializer_list<QWidget*> widgets, bool shown)
{
    for (QWidget* widget : widgets)
        widget->setVisible(shown);
}

// A caption and its field on one row.
using SRow = std::pair<QWidget*, QWidget*>;

// Places the rows whose field is shown one under the other from top, a step
// apart, so that rows hidden for the case at hand leave no empty lines
// between the shown ones. Gives the y under the last shown row's step.
template <typename Rows>
int StackShownRows(const Rows& rows, int top, int step)
{
    int y = top;
    for (const SRow& row : rows) {
        if (row.second->isHidden())
            continue;
        row.first->move(row.first->x(), y);
        row.second->move(row.second->x(), y);
        y += step;
    }
    return y;
}

} // namespace setupform

#endif
