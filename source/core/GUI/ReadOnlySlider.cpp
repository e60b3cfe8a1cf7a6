#include "core/GUI/ReadOnlySlider.h"

namespace {
void Name(QObject* object, const char* name)
{
    if (name)
        object->setObjectName(QString::fromLatin1(name));
}
} // namespace

CReadOnlySlider::CReadOnlySlider(QWidget* parent, const char* name) : TReadOnlyInput<QSlider>(parent)
{
    Name(this, name);
}

CReadOnlySlider::CReadOnlySlider(Qt::Orientation orientation, QWidget* parent, const char* name)
    : TReadOnlyInput<QSlider>(orientation, parent)
{
    Name(this, name);
}

CReadOnlySlider::CReadOnlySlider(int minimum, int maximum, int pageStep, int value,
                                 Qt::Orientation orientation, QWidget* parent, const char* name)
    : TReadOnlyInput<QSlider>(orientation, parent)
{
    Name(this, name);
    setRange(minimum, maximum);
    setPageStep(pageStep);
    setValue(value);
}
