#include "core/GUI/Pictures.h"

#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QHash>
#include <QSet>

namespace Pictures {

namespace {

struct SLoaded
{
    QString name;
    QPixmap picture;
    QIcon icon;
};

// The loaded pictures by path, kept for the whole run (a handful of small
// files). Never destroyed: pixmaps must not outlive the application object.
QHash<QString, SLoaded>& Loaded()
{
    static auto* loaded = new QHash<QString, SLoaded>;
    return *loaded;
}

SLoaded* Find(const QString& name)
{
    const QString path = PathOf(name);
    QHash<QString, SLoaded>& loaded = Loaded();
    auto found = loaded.find(path);
    if (found != loaded.end())
        return &found.value();
    QPixmap picture;
    if (!picture.load(path)) {
        static QSet<QString> missing;
        if (!missing.contains(name)) {
            missing.insert(name);
            CProgramLog::Log(eLogWarning, "Picture %s could not be loaded", name.toLocal8Bit().constData());
        }
        return nullptr;
    }
    return &loaded.insert(path, SLoaded{name, picture, QIcon()}).value();
}

} // namespace

QString PathOf(const QString& name)
{
    return Platform::Path(QString::fromLatin1(kImageFolder) + QLatin1Char('/') + name);
}

QPixmap Load(const QString& name)
{
    const SLoaded* loaded = Find(name);
    return loaded ? loaded->picture : QPixmap();
}

QIcon Icon(const QString& name)
{
    SLoaded* loaded = Find(name);
    if (!loaded)
        return QIcon();
    if (loaded->icon.isNull())
        loaded->icon = QIcon(loaded->picture);
    return loaded->icon;
}

QString NameOf(const QPixmap& picture)
{
    if (picture.isNull())
        return QString();
    for (const SLoaded& loaded : Loaded())
        if (loaded.picture.cacheKey() == picture.cacheKey())
            return loaded.name;
    return QString();
}

QString NameOf(const QIcon& icon)
{
    if (icon.isNull())
        return QString();
    for (const SLoaded& loaded : Loaded())
        if (!loaded.icon.isNull() && loaded.icon.cacheKey() == icon.cacheKey())
            return loaded.name;
    return QString();
}

} // namespace Pictures
