#ifndef CORE_GUI_PICTURES_H
#define CORE_GUI_PICTURES_H

// The pictures the screens load by name ("camera_1.png", "PelvanSplash.png",
// ...): data files in the image folder beside the program, found through an
// absolute path (the working folder changes while the program runs). Each
// picture is read from its file once and then kept: every later load of the
// name gives the same pixmap, so a widget (or a test) can ask which picture a
// pixmap or an icon is.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace Pictures {

// The image folder, below PELVAN_ROOT on a development host.
const char* const kImageFolder = "/opt/Dravolt/Velcora/bin/images";

// The real path of a picture in the image folder.
QString PathOf(const QString& name);

// The picture, or a null pixmap when the file is missing or unreadable (the
// first miss of each name is logged; a later load tries the file again).
// GUI thread only.
QPixmap Load(const QString& name);

// The picture as an icon (a null icon when it cannot be loaded), the same
// icon for every call with the name. GUI thread only.
QIcon Icon(const QString& name);

// The name a pixmap or icon was loaded under by Load or Icon (copies
// included), or an empty text for any other. GUI thread only.
QString NameOf(const QPixmap& picture);
QString NameOf(const QIcon& icon);

// Rich texts (the home screen's status rows, the setup forms' summaries)
// name their pictures by the bare file name: <img src="pd_control_icon.png">.
// Once installed, every text document of the program finds such a name in
// the image folder; a name with a folder or a scheme is left to Qt. A name
// the folder lacks is logged once. Any thread (the file is read, not the
// cache of Load); installing again does nothing.
void InstallForTextDocuments();

// The picture a rich text's <img src> names, as the text documents see it
// once InstallForTextDocuments ran (a null image when there is none).
QImage ForTextDocument(const QString& source);

} // namespace Pictures

#endif
