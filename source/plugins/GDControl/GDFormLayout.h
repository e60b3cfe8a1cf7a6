#ifndef PLUGINS_GDCONTROL_GDFORMLAYOUT_H
#define PLUGINS_GDCONTROL_GDFORMLAYOUT_H

// Placing the widgets of the levelling forms: each gets its object name,
// its place and, unless told otherwise, the forms' one 16-point font.

#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/FontsAndPalettes.h"

#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

namespace GDFormLayout {

template <class T> T* Placed(T* widget, const char* name, const QRect& geometry, bool formFont = true)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    if (formFont)
        widget->setFont(kFontHelvetica16);
    return widget;
}

// A row label, right-aligned and centred on its row.
inline QLabel* RowLabel(QWidget* parent, const char* name, const QRect& geometry, bool formFont = true)
{
    QLabel* label = Placed(new QLabel(parent), name, geometry, formFont);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The count of 0.2-second steps nearest to a raise time (never negative).
inline int RaiseSecondsToCount(double seconds)
{
    if (!(seconds > 0.0))
        return 0;
    return static_cast<int>(seconds / 0.2 + 0.5);
}

// The files an accepted form has changed are written at once, so that a
// power cut after OK keeps the settings: the plugins' group holds the
// blade's configuration node, "Gradeon" the levelling preferences.
inline void SavePluginSettings()
{
    ConfigStore::SaveGroup("plugins");
}
inline void SaveLevellingPreferences()
{
    ConfigStore::SaveGroup("Gradeon");
}

} // namespace GDFormLayout

#endif
