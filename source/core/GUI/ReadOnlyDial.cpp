#include "core/GUI/ReadOnlyDial.h"

CReadOnlyDial::CReadOnlyDial(QWidget* parent, const char* name, Qt::WindowFlags flags) : TReadOnlyInput<QDial>(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (flags != Qt::WindowFlags())
        setWindowFlags(flags);
}

CReadOnlyDial::CReadOnlyDial(int minimum, int maximum, int pageStep, int value, QWidget* parent, const char* name)
    : CReadOnlyDial(parent, name)
{
    setRange(minimum, maximum);
    setPageStep(pageStep);
    setValue(value);
}
