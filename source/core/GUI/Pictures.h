#ifndef CORE_GUI_PICTURES_H
#define CORE_GUI_PICTURES_H

// The pictures the screens load by name ("camera_1.png", "PelvanSplash.png",
// ...): data files in the image folder beside the program, found through an
// absolute path (the working folder changes while the program runs).

#include <QPixmap>
#include <QString>

namespace Pictures {

// The image folder, below PELVAN_ROOT on a development host.
const char* const kImageFolder = "/opt/Dravolt/Velcora/bin/images";

// The real path of a picture in the image folder.
QString PathOf(const QString& name);

// The picture, or a null pixmap when the file is missing or unreadable (the
// first miss of each name is logged). GUI thread only.
QPixmap Load(const QString& name);

} // namespace Pictures

#endif
