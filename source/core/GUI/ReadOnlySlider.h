#ifndef CORE_GUI_READONLYSLIDER_H
#define CORE_GUI_READONLYSLIDER_H

// A slider that can show a value without letting the finger move it (see
// TReadOnlyInput).

#include "core/GUI/ReadOnlyInput.h"

#include <QSlider>

class CReadOnlySlider : public TReadOnlyInput<QSlider>
{
public:
    explicit CReadOnlySlider(QWidget* parent = nullptr, const char* name = nullptr);
    CReadOnlySlider(Qt::Orientation orientation, QWidget* parent = nullptr, const char* name = nullptr);
    CReadOnlySlider(int minimum, int maximum, int pageStep, int value, Qt::Orientation orientation,
                    QWidget* parent = nullptr, const char* name = nullptr);
};

#endif
