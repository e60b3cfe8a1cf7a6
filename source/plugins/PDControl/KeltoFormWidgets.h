#ifndef PLUGINS_PDCONTROL_KELTOFORMWIDGETS_H
#define PLUGINS_PDCONTROL_KELTOFORMWIDGETS_H

// The product-control forms place their widgets by hand: a named child at a
// fixed rectangle.

#include "core/GUI/NumberEdit.h"

#include <QWidget>

namespace keltoforms {

template <class T>
T* Make(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

inline CNumberEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* edit = new CNumberEdit(parent, name);
    edit->setGeometry(x, y, w, h);
    return edit;
}

} // namespace keltoforms

#endif
