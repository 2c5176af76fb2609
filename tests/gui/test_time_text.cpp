// The caption's time in every regional format Qt knows: the zone and the brackets and
// separators around it go, the format's own words and abbreviation dots stay.

#include "gui_test_main.h"
#include "time_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cstdlib>
#include <ctime>

namespace {

// The format without its quoted literals: what is left are fields and plain text.
QString unquoted(QString format)
{
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    return format.remove(quoted);
}

} // namespace

class TimeTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone whose name cannot be mistaken for any other text of a time.
        qputenv("TZ", "NOC-3");
        tzset();
    }

    // One row for each shape the zone takes in Qt's locales (the locale is where the
    // format comes from), and the milliseconds.
    void zoneAndWhatWentWithItGo_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("kept");
        QTest::newRow("after a blank (it_IT)") << "HH:mm:ss t"
                                               << "HH:mm:ss";
        QTest::newRow("after AM/PM (en_US)") << "h:mm:ss AP t"
                                             << "h:mm:ss AP";
        QTest::newRow("in brackets, after words (nds_DE)") << "'Klock' H.mm:ss (t)"
                                                           << "'Klock' H.mm:ss";
        QTest::newRow("in brackets (ca_ES)") << "H:mm:ss (t)"
                                             << "H:mm:ss";
        QTest::newRow("in square brackets (zh_HK)") << "APh:mm:ss [t]"
                                                    << "APh:mm:ss";
        QTest::newRow("after an abbreviation's full stop (bg_BG)") << "H:mm:ss 'ч'. t"
                                                                   << "H:mm:ss 'ч'.";
        QTest::newRow("after a comma (be_BY)") << "HH:mm:ss, t"
                                               << "HH:mm:ss";
        QTest::newRow("after AM/PM and a comma (sq_AL)") << "h:mm:ss AP, t"
                                                         << "h:mm:ss AP";
        QTest::newRow("after a quoted unit (fr_CH)") << "HH.mm:ss 'h' t"
                                                     << "HH.mm:ss 'h'";
        QTest::newRow("after a plain word (ja_JP)")
            << QStringLiteral("H時mm分ss秒 t") << QStringLiteral("H時mm分ss秒");
        QTest::newRow("first (zh_CN)") << "t HH:mm:ss"
                                       << "HH:mm:ss";
        QTest::newRow("first, before AM/PM (zh_HK)") << "t APh:mm:ss"
                                                     << "APh:mm:ss";
        QTest::newRow("in the middle") << "HH:mm t 'Uhr'"
                                       << "HH:mm 'Uhr'";
        QTest::newRow("in brackets in the middle") << "H:mm:ss (t) 'Uhr'"
                                                   << "H:mm:ss 'Uhr'";
        QTest::newRow("a t inside quotes is text") << "HH:mm 'tot' t"
                                                   << "HH:mm 'tot'";
        QTest::newRow("long zone name") << "HH:mm:ss tttt"
                                        << "HH:mm:ss";
        QTest::newRow("milliseconds") << "HH:mm:ss.zzz"
                                      << "HH:mm:ss";
        QTest::newRow("milliseconds and zone") << "HH:mm:ss.zzz t"
                                               << "HH:mm:ss";
        QTest::newRow("no zone") << "HH:mm:ss"
                                 << "HH:mm:ss";
    }
    void zoneAndWhatWentWithItGo()
    {
        QFETCH(QString, format);
        QFETCH(QString, kept);
        QCOMPARE(timeFormatWithoutZone(format), kept);
    }

    void lowGermanShowsTheClockWordAndTheTimeOnly()
    {
        const QLocale lowGerman(QStringLiteral("nds_DE"));
        QCOMPARE(lowGerman.toString(QTime(14, 5, 9),
                                    timeFormatWithoutZone(QStringLiteral("'Klock' H.mm:ss (t)"))),
                 QStringLiteral("Klock 14.05:09"));
    }

    // Whatever format Qt gives a locale, the caption's time shows no zone and nothing
    // that was around it.
    void everyLocaleShowsTheTimeWithoutZoneOrLeftovers()
    {
        const QTime time(14, 5, 9);
        QVERIFY2(QLocale::c().toString(time, QStringLiteral("t")).contains(QLatin1String("NOC")),
                 "the probe zone is not in effect");
        static const QRegularExpression emptyBrackets(QStringLiteral("\\(\\s*\\)|\\[\\s*\\]"));
        static const QRegularExpression leftover(QStringLiteral("^[\\s,:;-]|[\\s,:;-]$"));
        const QList<QLocale> locales = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        QVERIFY(locales.size() > 100);
        for (const QLocale& locale : locales) {
            const QString format = longTimeFormatWithoutZone(locale);
            const QString text = timeText(time, locale);
            const QString where = locale.name() + QStringLiteral(": ") +
                                  locale.timeFormat(QLocale::LongFormat) + QStringLiteral(" -> ") +
                                  format + QStringLiteral(" -> ") + text;
            const QByteArray message = where.toUtf8();
            QVERIFY2(!unquoted(format).contains(u't') && !unquoted(format).contains(u'z'),
                     message.constData());
            QVERIFY2(!text.contains(QLatin1String("NOC")), message.constData());
            QVERIFY2(!text.contains(emptyBrackets), message.constData());
            QVERIFY2(!text.contains(leftover), message.constData());
            // A full stop may end the format only as a quoted word's abbreviation.
            QVERIFY2(!format.endsWith(u'.') || format.endsWith(QLatin1String("'.")),
                     message.constData());
            QVERIFY2(!text.contains(QLatin1String("  ")), message.constData());
        }
    }
};

NOCTURO_GUI_TEST_MAIN(TimeTextTest)
#include "test_time_text.moc"
