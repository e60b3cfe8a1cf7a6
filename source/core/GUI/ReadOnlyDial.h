#ifndef CORE_GUI_READONLYDIAL_H
#define CORE_GUI_READONLYDIAL_H

// A dial that can show a value without letting the finger turn it (see
// TReadOnlyInput).

#include "core/GUI/ReadOnlyInput.h"

#include <QDial>

class CReadOnlyDial : public TReadOnlyInput<QDial>
{
public:
    explicit CReadOnlyDial(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    CReadOnlyDial(int minimum, int maximum, int pageStep, int value, QWidget* parent = nullptr,
                  const char* name = nullptr);
};

#endif
