#include "core/GUI/Pictures.h"

#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QSet>

namespace Pictures {

QString PathOf(const QString& name)
{
    return Platform::Path(QString::fromLatin1(kImageFolder) + QLatin1Char('/') + name);
}

QPixmap Load(const QString& name)
{
    QPixmap picture;
    if (picture.load(PathOf(name)))
        return picture;
    static QSet<QString> missing;
    if (!missing.contains(name)) {
        missing.insert(name);
        CProgramLog::Log(eLogWarning, "Picture %s could not be loaded", name.toLocal8Bit().constData());
    }
    return QPixmap();
}

} // namespace Pictures
