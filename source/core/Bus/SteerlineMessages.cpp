#include "core/Bus/SteerlineMessages.h"

#include "platform/Shell.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

QString CurrentDateTimeStamp()
{
    // Month names in English whatever the display language: the text goes
    // into file names. The system clock is the one the time setup sets (and
    // a test may set).
    const QDateTime now = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Platform::Shell::Now()));
    return QLocale::c().toString(now, "ddMMMyy_hhmm");
}

QString SteerlineFileNamePart(const QString& text, int max)
{
    QString out;
    out.reserve(std::min(static_cast<int>(text.size()), max));
    for (QChar c : text) {
        if (out.size() >= max)
            break;
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            out += c;
    }
    return out;
}
