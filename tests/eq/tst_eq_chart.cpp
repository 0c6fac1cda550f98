/*
 * Checks the equaliser's chart against independent expectations: its points, curve, handles,
 * callout and grid. Most cases build an EQEditor from a list of points, show it, act through a
 * model or simulated mouse events, and then read back the stored points and the chart items.
 * Expected curves come from a separate EQPlotCore fed with the same points, so the chart is never
 * compared with itself. The chart items exist only once the view is active, so a case that reads
 * series, handles or pixels has to show the editor first. The last case works on rendered pixels
 * instead of objects.
 */
#include "eq/Callout.h"
#include "eq/EQPlotCore.h"
#include "eq/ShowPointView.h"
#include "support/EQEditorFixture.h"

#include <QGraphicsScene>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <cmath>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen\n";
}

using eqtest::EQEditor;
using eqtest::point;

namespace {

// Only the first two points shape the curve, a 6 dB boost at 1000 Hz and a 6 dB cut above 8000 Hz;
// the other three sit at 0 dB. Callers rely on the order: they edit index 0 or index 2 and expect
// these starting values.
std::vector<EQPointParams> fivePoints()
{
    return {point(EQPeaking, 1000, 6, 1), point(EQHighShelf, 8000, -6, 1), point(EQPeaking, 100, 0, 0.7),
            point(EQPeaking, 300, 0, 0.7), point(EQPeaking, 3000, 0, 0.7)};
}

// The core's summed response for these points, computed apart from the chart.
std::vector<float> referenceCurve(const std::vector<EQPointParams>& points, int version)
{
    const std::vector<float> freqs = makeEQPlotFrequencies();
    std::vector<float> out(freqs.size(), 0.0f);
    auto core = EQPlotCore::create(version, freqs.data(), int(freqs.size()), points.data(), int(points.size()));
    // Section counts are set from the whole list before any single point is updated; the other
    // core built in these tests keeps the same order.
    core->updateSectionCounts(points.data());
    // Each call gets the same zeroed buffer, and the curve is read only after the last call, when
    // all points have gone through the core.
    for (int i = 0; i < int(points.size()); ++i)
        core->updatePoint(out.data(), &points[size_t(i)], i);
    return out;
}

bool nearCurveColour(QRgb c)
{
    // Sums the channel distances from (152, 185, 194), so slightly blended pixels still match:
    // (170, 200, 210) gives 18 + 15 + 16 = 49 and passes, while white gives 103 + 70 + 61 = 234
    // and fails.
    return std::abs(qRed(c) - 152) + std::abs(qGreen(c) - 185) + std::abs(qBlue(c) - 194) < 60;
}

} // namespace

// Qt Test runs each private slot as a case. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the suffix then runs once per row, reading it with QFETCH.
// Column names in the two must match.
class TestEqChart : public QObject
{
    Q_OBJECT
private slots:
    void plotFrequenciesSpanTheAxis();
    void setPointsAppliesTheModelRules();
    void hiddenChartKeepsSectionsCurrent();
    void zeroPointChartIsFlat();
    void curveIsTheCoreSum();
    void rightDragChangesQ_data();
    void rightDragChangesQ();
    void leftDragSnapsAndClamps_data();
    void leftDragSnapsAndClamps();
    void pressOnNumberIsNoGrip();
    void calloutPlacement_data();
    void calloutPlacement();
    void calloutWedgePointsAtAnchor();
    void gainRangeStretchesGrid();
    void passHandlesAreLabelled();
    void pictureFollowsSummedResponse();
};

void TestEqChart::plotFrequenciesSpanTheAxis()
{
    CurveView view;
    QCOMPARE(view.plotFreqs().size(), size_t(4000));
    QCOMPARE(view.plotFreqs().front(), 20.0f);
    // The grid is logarithmic and stops one step short of 22000 Hz: 20 * 1100^(3999/4000) is about
    // 21961.52.
    QVERIFY(std::abs(view.plotFreqs().back() - 21961.518f) < 0.01f);
}

void TestEqChart::setPointsAppliesTheModelRules()
{
    CurveView view;
    // The first point overshoots the upper limits and the second tests the lower frequency limit,
    // the rounding and the shelf's own Q limit. Gain is kept to two decimals, so -3.456 becomes
    // -3.46; Q stops at 30 for the peak but at 5 for the shelf.
    view.setPoints({point(EQPeaking, 22050, 30, 40), point(EQLowShelf, 10.4f, -3.456f, 9)}, 7);
    QCOMPARE(view.models().size(), size_t(2));
    QCOMPARE(view.points()[0].freq, 22000.0f);
    QCOMPARE(view.points()[0].gain, 18.0f);
    QCOMPARE(view.points()[0].q, 30.0f);
    QCOMPARE(view.points()[1].freq, 20.0f);
    QCOMPARE(view.points()[1].gain, -3.46f);
    QCOMPARE(view.points()[1].q, 5.0f);
    QVERIFY(!view.core()); // no version yet
}

void TestEqChart::hiddenChartKeepsSectionsCurrent()
{
    EQEditor e(fivePoints(), 7, false);
    auto noHandles = [&e] {
        for (QGraphicsItem* item : e.curve->scene()->items())
            if (dynamic_cast<EQPointView*>(item) || dynamic_cast<ShowPointView*>(item))
                return false;
        return true;
    };
    QVERIFY(noHandles());
    QVERIFY(!e.curve->chartItem());
    QVERIFY(!e.curve->curveSeries());
    // Created after the editor is set up, so only signals from the edit below are counted.
    QSignalSpy updated(e.curve.get(), &CurveView::updateCurveView);
    EQPointModel* m = e.curve->models()[0];
    m->setGain(-9);
    m->setCenterFreq(2500);
    // The two setters alone do not announce anything to the view; this one call yields a single
    // updateCurveView carrying the index of the changed point.
    m->emitValueChanged();
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.at(0).at(0).toInt(), 0);
    QVERIFY(noHandles());

    // The sections equal those of a core built on the changed points.
    std::vector<EQPointParams> changed(e.curve->points(), e.curve->points() + e.curve->pointCount());
    const std::vector<float> freqs = makeEQPlotFrequencies();
    auto fresh = EQPlotCore::create(3, freqs.data(), 4000, changed.data(), int(changed.size()));
    fresh->updateSectionCounts(changed.data());
    // The null output asks for no curve, which is enough here because only the filter sections are
    // compared.
    for (int i = 0; i < int(changed.size()); ++i)
        fresh->updatePoint(nullptr, &changed[size_t(i)], i);
    // Sections are held per sample rate, so the edit has to reach all of them, not just the one in
    // use.
    for (int rate = 0; rate < kEQRateCount; ++rate)
        for (int c = 0; c < kEQSectionFloats; ++c)
            QCOMPARE(e.curve->core()->section(0, rate)[c], fresh->section(0, rate)[c]);
}

void TestEqChart::zeroPointChartIsFlat()
{
    CurveView view;
    view.setPoints({}, 7);
    view.setEQVersion(3);
    // Setting a version creates no core while there are no points, so code using core() must
    // accept null even then.
    QVERIFY(!view.core());
    QSignalSpy updated(&view, &CurveView::updateCurveView);
    // Index 0 does not exist in an empty list; the call must still be harmless and signal once.
    view.updatePoint(0);
    QCOMPARE(updated.count(), 1);
    view.resize(800, 400);
    view.setActive(true);
    QVERIFY(view.curveSeries());
    const QVector<QPointF> pts = view.curveSeries()->pointsVector();
    QCOMPARE(pts.size(), 4000);
    // QCOMPARE on doubles is relative to the smaller value, so against 0.0 only an exact zero
    // passes.
    for (const QPointF& p : pts)
        QCOMPARE(p.y(), 0.0);
    QCOMPARE(view.maxGain(), 0.0);
}

void TestEqChart::curveIsTheCoreSum()
{
    const std::vector<EQPointParams> points = fivePoints();
    EQEditor e(points, 7, false);
    e.show();
    const std::vector<float> ref = referenceCurve(points, 3);
    const QVector<QPointF> pts = e.curve->curveSeries()->pointsVector();
    QCOMPARE(pts.size(), 4000);
    // Starts far below any gain the chart can reach, so the first sample replaces it.
    float best = -9999;
    for (int i = 0; i < 4000; ++i) {
        QCOMPARE(float(pts[i].y()), ref[size_t(i)]);
        QCOMPARE(float(pts[i].x()), e.curve->plotFreqs()[size_t(i)]);
        best = std::max(best, ref[size_t(i)]);
    }
    QCOMPARE(float(e.curve->maxGain()), best);
    QCOMPARE(e.curve->marker()->text(), QStringLiteral("higest gain %1").arg(QString::asprintf("%.2f", double(best))));
    // The peak at 1000 Hz sets the maximum; the shelf far above it shifts that top by less than
    // 0.1 dB.
    QVERIFY(best > 5.9f && best < 6.1f);

    // A change of one point redraws the sum.
    e.curve->models()[2]->setGain(3);
    e.curve->models()[2]->emitValueChanged();
    std::vector<EQPointParams> changed = points;
    changed[2].gain = 3;
    const std::vector<float> ref2 = referenceCurve(changed, 3);
    // pointsVector() returns a copy, so the series has to be read again after the edit; pts still
    // holds the old curve.
    const QVector<QPointF> pts2 = e.curve->curveSeries()->pointsVector();
    for (int i = 0; i < 4000; i += 37)
        QCOMPARE(float(pts2[i].y()), ref2[size_t(i)]);
}

void TestEqChart::rightDragChangesQ_data()
{
    QTest::addColumn<double>("startQ");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("q");
    // The two directions differ in speed: 10 px up adds 0.1, about 0.01 per pixel, while 20 px
    // down takes off 0.8, about 0.04 per pixel. From 1.0 the same downward drag would reach 0.2,
    // so it stops at the lower limit of 0.3.
    QTest::newRow("10 px up: +0.1") << 1.0 << -10.0 << 1.1;
    QTest::newRow("20 px down: -0.8") << 2.0 << 20.0 << 1.2;
    QTest::newRow("20 px down stops at 0.3") << 1.0 << 20.0 << 0.3;
    QTest::newRow("no move keeps Q") << 1.0 << 0.0 << 1.0;
}

void TestEqChart::rightDragChangesQ()
{
    QFETCH(double, startQ);
    QFETCH(double, dy);
    QFETCH(double, q);
    EQEditor e({point(EQPeaking, 1000, 0, float(startQ))}, 7, false);
    e.show();
    int edits = 0;
    e.curve->models()[0]->addEditListener([&edits](Value*) { ++edits; });
    EQPointView* handle = e.curve->pointViews()[0];
    const QPointF before = handle->pos();
    eqtest::dragHandle(handle, Qt::RightButton, {QPointF(0, dy / 2), QPointF(0, dy)});
    // Q is stored as a float, so the expected value takes the same narrowing; 1.1 as a double
    // differs from 1.1f by more than QCOMPARE allows for doubles.
    QCOMPARE(double(e.curve->points()[0].q), double(float(q)));
    QCOMPARE(handle->pos(), before); // a Q drag does not move the handle
    // Both moves of a drag count as one edit, and the row with no movement also reports one.
    QCOMPARE(edits, 1);
    QVERIFY(!e.curve->models()[0]->isDragging());
    QVERIFY(!e.curve->callout()->isVisible());
}

void TestEqChart::leftDragSnapsAndClamps_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<bool>("clamped");
    QTest::newRow("inside the plot") << QPointF(60.3, -41.7) << false;
    QTest::newRow("beyond the right and top") << QPointF(3000, -3000) << true;
}

void TestEqChart::leftDragSnapsAndClamps()
{
    QFETCH(QPointF, offset);
    QFETCH(bool, clamped);
    EQEditor e({point(EQPeaking, 1000, 0, 1), point(EQPeaking, 100, 0, 1)}, 7, false);
    e.show();
    int edits = 0;
    EQPointModel* m = e.curve->models()[0];
    m->addEditListener([&edits](Value*) { ++edits; });
    EQPointView* handle = e.curve->pointViews()[0];
    const QPointF start = handle->centreInScene();
    QtCharts::QChart* chart = e.curve->chartItem();
    // Worked out before the drag, while the axes and the handle are still in their starting state.
    // The path is scene to chart item to axis values.
    const QPointF expected = chart->mapToValue(chart->mapFromScene(start + offset));
    eqtest::dragHandle(handle, Qt::LeftButton, {offset / 2, offset});
    const EQPointParams& p = e.curve->points()[0];
    if (clamped) {
        QCOMPARE(p.freq, 22000.0f);
        QCOMPARE(p.gain, 18.0f);
    } else {
        // Frequency snaps to whole hertz, with halves going up; gain snaps to hundredths of a dB
        // and is then narrowed to float as stored.
        QCOMPARE(double(p.freq), std::floor(expected.x() + 0.5));
        QCOMPARE(double(p.gain), double(float(std::round(expected.y() * 100) / 100)));
    }
    // The handle sits on the stored values, not on the mouse.
    const QPointF centre = handle->centreInScene();
    const QPointF onChart = e.scenePos(p.freq, p.gain);
    QVERIFY(std::abs(centre.x() - onChart.x()) < 1e-6 && std::abs(centre.y() - onChart.y()) < 1e-6);
    // One edit for the whole gesture, although the mouse moved twice.
    QCOMPARE(edits, 1);
    QVERIFY(!handle->labelIsRed());
    // The curve follows: its highest point is the moved peak (gain > 0 only inside).
    if (!clamped)
        QVERIFY(std::abs(e.curve->maxGain() - double(p.gain)) < 0.05 || p.gain <= 0);
}

void TestEqChart::pressOnNumberIsNoGrip()
{
    EQEditor e({point(EQPeaking, 1000, 0, 1)}, 7, false);
    e.show();
    EQPointView* handle = e.curve->pointViews()[0];
    // One pixel below the top edge of the handle, halfway across, which is where its number is
    // drawn.
    const QPointF onLabel = handle->mapToScene(QPointF(handle->boundingRect().width() / 2, 1));
    eqtest::sendMouse(handle, QEvent::GraphicsSceneMousePress, onLabel, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(handle->dragMode(), 0);
    // The left button is reported as still held, so a press that had taken hold would move the
    // point here.
    eqtest::sendMouse(handle, QEvent::GraphicsSceneMouseMove, onLabel + QPointF(100, 100), Qt::NoButton,
                      Qt::LeftButton);
    QCOMPARE(e.curve->points()[0].freq, 1000.0f);
    QVERIFY(!e.curve->models()[0]->isDragging());
}

void TestEqChart::calloutPlacement_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QPointF>("pos");
    // Away from the edges the box starts 50 px left of and 90 px above the centre: (300, 200)
    // gives (250, 110). At x = 30 that would start at -20, so it goes 10 px to the right instead;
    // at y = 60 it would start at -30, so it goes 10 px below.
    QTest::newRow("left edge: to the right") << QPointF(30, 200) << QPointF(40, 110);
    QTest::newRow("top: below") << QPointF(300, 60) << QPointF(250, 70);
    QTest::newRow("elsewhere: above left") << QPointF(300, 200) << QPointF(250, 110);
}

void TestEqChart::calloutPlacement()
{
    QFETCH(QPointF, centre);
    QFETCH(QPointF, pos);
    EQEditor e({point(EQPeaking, 1000, 1.5, 0.7)}, 7, false);
    e.show();
    EQPointView* handle = e.curve->pointViews()[0];
    // Called directly with chart coordinates, so placement is tested apart from the handle's real
    // position.
    handle->showCallout(centre.x(), centre.y());
    Callout* c = e.curve->callout();
    QVERIFY(c->isVisible());
    QCOMPARE(c->pos(), pos);
    QCOMPARE(c->anchor(), centre);
    QCOMPARE(c->text(), QStringLiteral("Frequency:  1000 Hz\n     Gain:  1.50 dB\nQ/S Value: 0.700\n     Type:Peaking"));

    // Never past the right edge of the plot and margin.
    QtCharts::QChart* chart = e.curve->chartItem();
    const double edge = chart->plotArea().right() + chart->margins().right();
    // Starting 50 px left of this centre would leave only 55 px before the edge, so the box is
    // pushed left until its right side meets the edge exactly.
    handle->showCallout(edge - 5, 200);
    QCOMPARE(c->pos().x() + c->rect().width(), edge);
}

void TestEqChart::calloutWedgePointsAtAnchor()
{
    Callout c;
    c.setText(QStringLiteral("Frequency:  1000 Hz"));
    c.setAnchor(QPointF(c.rect().right() + 40, c.rect().bottom() + 30)); // below right
    QVERIFY(c.outline().contains(c.anchor()) || c.outline().elementCount() > 0);
    // A graphics item must not paint outside its bounding rectangle, so the rectangle has to grow
    // with the wedge.
    QVERIFY(c.boundingRect().contains(c.anchor()));
    QVERIFY(c.outline().boundingRect().right() >= c.anchor().x() - 0.5);
    QVERIFY(c.outline().boundingRect().bottom() >= c.anchor().y() - 0.5);
    c.setAnchor(c.rect().center()); // inside: just the box
    QCOMPARE(c.outline().boundingRect(), c.rect());
}

void TestEqChart::gainRangeStretchesGrid()
{
    EQEditor e({point(EQPeaking, 1000, 0, 1)}, 7, false);
    e.show();
    e.curve->setGainRange(-48, 48);
    QCOMPARE(e.curve->axisY()->min(), -48.0);
    QCOMPARE(e.curve->axisY()->max(), 48.0);
    QCOMPARE(e.curve->gridLines().size(), size_t(28));
    // Each line is a series of two points at the gain limits, so a new range must rewrite both
    // ends or the lines would stop short of the plot's edges.
    for (const auto& line : e.curve->gridLines()) {
        const QVector<QPointF> pts = line.series->pointsVector();
        QCOMPARE(pts.size(), 2);
        QCOMPARE(pts[0], QPointF(line.freq, -48));
        QCOMPARE(pts[1], QPointF(line.freq, 48));
    }
    // Labels sit under the plot at their frequency.
    QtCharts::QChart* chart = e.curve->chartItem();
    for (const auto& line : e.curve->gridLines()) {
        // Some lines carry no label, and the pointer is then null.
        if (!line.label)
            continue;
        // Only x is used, so any gain would do here.
        const double x = chart->mapToPosition(QPointF(line.freq, 0)).x();
        QVERIFY(std::abs(line.label->pos().x() + line.label->boundingRect().width() / 2 - x) < 1.0);
        QCOMPARE(line.label->pos().y(), chart->plotArea().bottom() + 2);
    }
}

void TestEqChart::passHandlesAreLabelled()
{
    // The fifth argument switches a point on or off: the high pass is off and must have a hidden
    // handle that still carries its label.
    EQEditor e({point(EQPeaking, 500, 0, 1), point(EQHighPassAdvance, 40, 0, 0.7, false, 1),
                point(EQLowPassAdvance, 18000, 0, 0.7, true, 2)},
               7, false);
    e.show();
    QCOMPARE(e.curve->pointViews()[0]->labelText(), QStringLiteral("1"));
    QCOMPARE(e.curve->pointViews()[1]->labelText(), QStringLiteral("HP"));
    QCOMPARE(e.curve->pointViews()[2]->labelText(), QStringLiteral("LP"));
    QVERIFY(!e.curve->pointViews()[1]->isVisible()); // disabled
    QVERIFY(e.curve->pointViews()[2]->isVisible());
    // showCallout takes chart coordinates, while centreInScene gives scene ones.
    const QPointF c = e.curve->chartItem()->mapFromScene(e.curve->pointViews()[2]->centreInScene());
    e.curve->pointViews()[2]->showCallout(c.x(), c.y());
    // For a pass filter the callout shows the roll-off in place of gain, Q and type.
    QCOMPARE(e.curve->callout()->text(), QStringLiteral("Frequency: 18000 Hz\n Roll-off:    18 dB/Otc"));
}

void TestEqChart::pictureFollowsSummedResponse()
{
    const std::vector<EQPointParams> points = fivePoints();
    EQEditor e(points, 7, false);
    e.show();
    // Removes itself and the picture when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.png"));
    const QPixmap shot = e.curve->grab();
    QVERIFY(shot.save(path));
    const QString lookDir = qEnvironmentVariable("SONARK_SHOT_DIR"); // for a person to look at
    if (!lookDir.isEmpty())
        shot.save(QDir(lookDir).filePath(QStringLiteral("eq_chart.png")));
    const QImage image(path);
    QCOMPARE(image.size(), QSize(1200, 600));

    const std::vector<float> ref = referenceCurve(points, 3);
    const std::vector<float>& freqs = e.curve->plotFreqs();
    // Columns off the handles: just below the peak and deep in the shelf.
    for (float target : {800.0f, 16000.0f}) {
        // Finds the first plotted frequency at or above the target; the bound on i + 1 keeps the
        // index valid if there is none.
        size_t i = 0;
        while (i + 1 < freqs.size() && freqs[i] < target)
            ++i;
        const QPointF at = e.curve->mapFromScene(e.scenePos(freqs[i], ref[i]));
        const QPointF zero = e.curve->mapFromScene(e.scenePos(freqs[i], 0));
        const int x = int(std::lround(at.x()));
        int found = -1;
        // Scans the whole column and keeps the matching pixel nearest the expected row, so similar
        // colours elsewhere in the column do not win over the curve.
        for (int y = 0; y < image.height(); ++y)
            if (nearCurveColour(image.pixel(x, y)) && (found < 0 || std::abs(y - at.y()) < std::abs(found - at.y())))
                found = y;
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("no curve pixel at %1 Hz").arg(target)));
        QVERIFY2(std::abs(found - at.y()) <= 3, qPrintable(QStringLiteral("%1 Hz: curve at y %2, expected %3")
                                                                .arg(target).arg(found).arg(at.y())));
        // Rows count downwards, so a boost has the smaller y. The 10 px margin means a flat line
        // at 0 dB cannot pass.
        if (ref[i] > 0)
            QVERIFY(found < zero.y() - 10); // the peak side above the 0 dB line
        else
            QVERIFY(found > zero.y() + 10); // the shelf side below it
    }
}

// Creates the QApplication that widgets and pixmaps need, then runs the class. The .moc include
// follows because a Q_OBJECT class defined in a .cpp file needs its generated code compiled here.
QTEST_MAIN(TestEqChart)
#include "tst_eq_chart.moc"
