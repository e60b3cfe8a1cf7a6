#include "plugins/Steerline/SteerlineMessages.h"

#include <QDateTime>
#include <QLocale>

QString CurrentDateTimeStamp()
{
    // Month names in English whatever the display language: the text goes
    // into file names.
    return QLocale::c().toString(QDateTime::currentDateTime(), "ddMMMyy_hhmm");
}
