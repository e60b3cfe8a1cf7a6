/*
 * Turns an icon kind into the path of its image, with PELVAN_ROOT put before an absolute path.
 */
#include "MessageIcon.h"

#include <QByteArray>
#include <QtGlobal>

const char* const ICON_NAME[kIconKindCount] = {
    "message-warning.png",
    "message-critical.png",
    "message-informative.png",
};

QString PopnoteRootedPath(const QString& fixedPath)
{
    if (!fixedPath.startsWith(QLatin1Char('/')))
        return fixedPath;
    QString root = QString::fromLocal8Bit(qgetenv("PELVAN_ROOT"));
    // The fixed path brings its own slash; a root of "/" becomes empty here.
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root + fixedPath;
}

QString IconFilePath(int kind)
{
    if (kind < 0 || kind >= kIconKindCount)
        return QString();
    return PopnoteRootedPath(QLatin1String(kIconFolder) + QLatin1String(ICON_NAME[kind]));
}
