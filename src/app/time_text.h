#pragma once
// The time as the caption shows it: the user's regional long time format, without
// the time-zone name Qt adds to it and without milliseconds.

#include <QLocale>
#include <QString>

class QTime;

// A time format (QLocale's syntax) without its zone and milliseconds fields and the
// brackets and separators that went with them; literal text of its own stays.
QString timeFormatWithoutZone(const QString& format);
QString longTimeFormatWithoutZone(const QLocale& locale);
QString timeText(const QTime& time, const QLocale& locale = QLocale::system());
