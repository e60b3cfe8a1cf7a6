#include "core/GUI/VehicleProfiles.h"

#include "platform/Paths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>

namespace VehicleProfiles {

QString DatabaseFolder()
{
    return Platform::Path("/mnt/cardext/Tillnav/Steerline/Vehicle DataBase/");
}

QString SavedConfigFolder()
{
    return Platform::Path("/mnt/cardext/Tillnav/Steerline/Custom Vehicle Configurations/");
}

QString ReadLabelValue(const QString& label, QIODevice& file)
{
    const QByteArray wanted = label.toLatin1().toLower();
    QString value;
    bool found = false;
    if (file.seek(0)) {
        while (!found) {
            // A whole line, however long: a value is never split.
            const QByteArray line = file.readLine();
            if (line.isEmpty())
                break;
            const int first = line.indexOf(':');
            const QByteArray name = first < 0 ? line : line.left(first);
            if (name.size() != wanted.size() || name.toLower() != wanted)
                continue;
            found = true;
            if (first >= 0) {
                const int second = line.indexOf(':', first + 1);
                const int end = second < 0 ? line.size() : second;
                value = QString::fromLatin1(line.constData() + first + 1, end - first - 1);
            }
        }
    }
    file.seek(0);
    return value;
}

QString ReadModelName(QIODevice& file)
{
    QString name = ReadLabelValue(QStringLiteral("vms"), file).trimmed();
    if (name.startsWith('"'))
        name.remove(0, 1);
    if (name.endsWith('"'))
        name.chop(1);
    return name;
}

QString ModelNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("no model name");
    if (name.size() > kModelNameMax)
        return QStringLiteral("a model name of %1 characters, at most %2").arg(name.size()).arg(kModelNameMax);
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return QStringLiteral("a control character in the model name");
    }
    return QString();
}

QString ProposedConfigFileName(const QDateTime& when, int controller)
{
    QString stamp = QLocale::c().toString(when, QStringLiteral("ddMMMyy_hhmm"));
    stamp.replace(':', '_').replace('.', '_');
    if (controller == 1)
        stamp += QStringLiteral("_steerline");
    else if (controller == 4)
        stamp += QStringLiteral("_implement");
    return stamp + QStringLiteral(".cfg");
}

bool IsSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString ProfilePath(const QString& folder, const QString& name)
{
    if (!IsSafeFileName(name))
        return QString();
    return folder + name;
}

bool WantsAdvancedConfiguration(const QString& path)
{
    return QFileInfo(path).fileName().contains(QLatin1String("adv"), Qt::CaseInsensitive);
}

} // namespace VehicleProfiles
