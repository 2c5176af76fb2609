#include "time_text.h"

#include <QRegularExpression>
#include <QTime>

QString longTimeFormatWithoutZone(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the zone ("t".."tttt") and milliseconds ("z", "zzz") with the separator
    // that led to them, then tidy blanks left at either end.
    static const QRegularExpression zoneOrMillis(QStringLiteral("[\\s.,:]*(t+|z+)"));
    format.remove(zoneOrMillis);
    return format.trimmed();
}

QString timeText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, longTimeFormatWithoutZone(locale));
}
