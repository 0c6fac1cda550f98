/*
 * Checks both forms of calculateScaleFactor. Given two sizes, it divides mode by monitor on each
 * axis and returns the smaller ratio, with 1.0 in place of a ratio that has no usable sizes; the
 * table covers this without a real screen. Without arguments it follows the logical DPI of the
 * primary screen, for which the program needs a running QGuiApplication.
 */
#include "platform/ScaleFactor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSizeF>
#include <QtTest>
#include <cmath>
#include <limits>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its C name, hence the extern "C". Leaks with the
    // named library in their stack are then not reported.
    return "leak:libqoffscreen\n";
}

class TestScaleFactor : public QObject
{
    Q_OBJECT
private slots:
    void factorIsTheSmallerRatio_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<QSizeF>("mode");
        QTest::addColumn<QSizeF>("monitor");
        QTest::addColumn<double>("factor");
        QTest::newRow("unscaled") << QSizeF(1920, 1080) << QSizeF(1920, 1080) << 1.0;
        QTest::newRow("125-percent") << QSizeF(1920, 1080) << QSizeF(1536, 864) << 1.25;
        QTest::newRow("150-percent") << QSizeF(2560, 1440) << QSizeF(1706.6666666666667, 960) << 1.5;
        // Width gives 2000 / 1000 = 2, height 1000 / 800 = 1.25, and the smaller one counts.
        QTest::newRow("vertical-smaller") << QSizeF(2000, 1000) << QSizeF(1000, 800) << 1.25;
        QTest::newRow("horizontal-smaller") << QSizeF(1200, 2000) << QSizeF(1000, 1000) << 1.2;
        QTest::newRow("below-one") << QSizeF(800, 600) << QSizeF(1000, 750) << 0.8;
        // A ratio without sizes counts as 1.0, so one broken axis cannot blow sizes up.
        QTest::newRow("zero-monitor-width") << QSizeF(1920, 1080) << QSizeF(0, 720) << 1.0;
        QTest::newRow("zero-monitor-both") << QSizeF(1920, 1080) << QSizeF(0, 0) << 1.0;
        QTest::newRow("zero-mode") << QSizeF(0, 0) << QSizeF(1920, 1080) << 1.0;
        QTest::newRow("negative-monitor") << QSizeF(1920, 1080) << QSizeF(-1920, -1080) << 1.0;
        QTest::newRow("nan-size") << QSizeF(nan, 1080) << QSizeF(1920, 1080) << 1.0;
        // The width counts as 1.0 and the height gives 600 / 750 = 0.8, so a broken axis does not
        // hide a valid ratio below one.
        QTest::newRow("one-axis-broken-other-below-one") << QSizeF(0, 600) << QSizeF(1000, 750) << 0.8;
    }
    void factorIsTheSmallerRatio()
    {
        QFETCH(QSizeF, mode);
        QFETCH(QSizeF, monitor);
        QFETCH(double, factor);
        const double got = calculateScaleFactor(mode, monitor);
        QVERIFY2(std::fabs(got - factor) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
    }

    void screenFactorFollowsLogicalDpi()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // 96 DPI is factor 1.0, so a screen at 120 DPI would give 1.25.
        const double expected = std::min(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()) / 96.0;
        QVERIFY(std::fabs(calculateScaleFactor() - expected) < 1e-9);
        QVERIFY(calculateScaleFactor() > 0.0);
    }
};

QTEST_MAIN(TestScaleFactor)
#include "tst_scalefactor.moc"
