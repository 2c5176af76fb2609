// The X server's device pixels in Qt's screen coordinates, screen by screen: the
// balloon goes beside the XEmbed icon, which only the X server can place.

#include "gui_test_main.h"
#include "tray/screen_pixels.h"

class ScreenPixelsTest : public QObject {
    Q_OBJECT

private slots:
    void eachScreenMapsByItsOwnOriginAndRatio_data()
    {
        QTest::addColumn<QList<ScreenScale>>("screens");
        QTest::addColumn<QPoint>("native");
        QTest::addColumn<QPoint>("expected");
        const ScreenScale plainLeft{QRect(0, 0, 1920, 1080), 1};
        // 3840 x 2160 device pixels right of the plain screen, at 2: its top left stays.
        const ScreenScale scaledRight{QRect(1920, 0, 1920, 1080), 2};
        const ScreenScale scaledLeft{QRect(0, 0, 1920, 1080), 2};
        // Right of the scaled screen's 3840 device pixels.
        const ScreenScale plainRight{QRect(3840, 0, 1280, 1024), 1};
        // Below, and scaled by a fraction.
        const ScreenScale fractionalBelow{QRect(0, 1080, 1280, 720), 1.5};

        QTest::newRow("one screen, not scaled")
            << QList<ScreenScale>{plainLeft} << QPoint(1890, 1050) << QPoint(1890, 1050);
        QTest::newRow("one screen at 2")
            << QList<ScreenScale>{scaledLeft} << QPoint(3780, 2100) << QPoint(1890, 1050);
        QTest::newRow("the plain screen beside a scaled one")
            << QList<ScreenScale>{plainLeft, scaledRight} << QPoint(1890, 1050)
            << QPoint(1890, 1050);
        QTest::newRow("the scaled screen right of a plain one")
            << QList<ScreenScale>{plainLeft, scaledRight} << QPoint(1920 + 3780, 2100)
            << QPoint(1920 + 1890, 1050);
        QTest::newRow("the scaled screen right of a plain one, its primary")
            << QList<ScreenScale>{scaledRight, plainLeft} << QPoint(1920 + 3780, 2100)
            << QPoint(1920 + 1890, 1050);
        QTest::newRow("a plain screen right of a scaled primary")
            << QList<ScreenScale>{scaledLeft, plainRight} << QPoint(3840 + 1250, 990)
            << QPoint(3840 + 1250, 990);
        QTest::newRow("a screen at 1.5 below a plain one")
            << QList<ScreenScale>{plainLeft, fractionalBelow} << QPoint(1500, 1080 + 900)
            << QPoint(1000, 1080 + 600);
        QTest::newRow("outside every screen: by the primary one")
            << QList<ScreenScale>{scaledLeft, plainRight} << QPoint(-40, -20) << QPoint(-20, -10);
    }

    void eachScreenMapsByItsOwnOriginAndRatio()
    {
        QFETCH(const QList<ScreenScale>, screens);
        QFETCH(const QPoint, native);
        QFETCH(const QPoint, expected);
        QCOMPARE(fromDevicePixels(native, screens), expected);
    }
};

NOCTURO_GUI_TEST_MAIN(ScreenPixelsTest)
#include "test_screen_pixels.moc"
