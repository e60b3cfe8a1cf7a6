/*
 * Finds pictures by name in one image folder, in two separate ways. Load() and Icon() go through
 * Find(), which keeps loaded pictures in a hash without a lock, and NameOf() searches that hash
 * backwards by cache key. ForTextDocument() reads the file into a QImage on each call and guards
 * its own set of missing names with a mutex, so it can run on other threads.
 */
#include "core/GUI/Pictures.h"

#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTextDocument>
#include <QUrl>

#include <atomic>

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

// The pointer leads into the hash, so a caller must be done with it before another Find() can
// insert.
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
    // Built on the first request and then kept: each new QIcon made from the pixmap would have its
    // own cache key, and NameOf() could not match it.
    if (loaded->icon.isNull())
        loaded->icon = QIcon(loaded->picture);
    return loaded->icon;
}

QImage ForTextDocument(const QString& source)
{
    const QUrl url(source);
    const QString name = url.path();
    if (!url.isRelative() || name.isEmpty() || name.contains(QLatin1Char('/')))
        return QImage();
    QImage picture(PathOf(name));
    if (picture.isNull()) {
        static QMutex mutex;
        static QSet<QString> missing;
        const QMutexLocker lock(&mutex);
        if (!missing.contains(name)) {
            missing.insert(name);
            CProgramLog::Log(eLogWarning, "Picture %s named in a text could not be loaded",
                             name.toLocal8Bit().constData());
        }
    }
    return picture;
}

void InstallForTextDocuments()
{
    static std::atomic<bool> installed{false};
    // exchange() returns the old value, so of several threads calling at once just one goes on to
    // install.
    if (installed.exchange(true))
        return;
    // Asked before Qt's own loading, for every resource no document holds
    // yet: an invalid answer leaves the name to Qt.
    QTextDocument::setDefaultResourceProvider([](const QUrl& url) -> QVariant {
        const QImage picture = ForTextDocument(url.toString());
        return picture.isNull() ? QVariant() : QVariant(picture);
    });
}

QString NameOf(const QPixmap& picture)
{
    if (picture.isNull())
        return QString();
    // Copies share the kept pixmap's key; a copy that has been painted on gets a new one and is
    // not found.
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
