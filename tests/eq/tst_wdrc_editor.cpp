/*
 * Drives the WDRC curve editor with synthetic mouse, key and menu events and checks what it then
 * shows and reports. The tests build an Editor fixture, hand it points through activate(), act on
 * the chart, the context menu, the point dialog or the table cells, and compare the stored points
 * with the handles, the line, the table texts and the logged callbacks. Values become pixels
 * through the chart's own mapping, so the window has to be exposed and laid out before a position
 * is asked for. Menus and dialogs block the caller, so whatever answers them is set up first.
 */
#include "eq/wdrc/CurveView.h"
#include "eq/wdrc/EditWDRCPointDialog.h"
#include "eq/wdrc/PointItem.h"
#include "eq/wdrc/WdrcConfigView.h"
#include "platform/ByteWriter.h"
#include "support/ShellModal.h"
#include "values/PointsVectorValue.h"
#include "values/ValueRegistry.h"
#include "widgets/ShellGlobals.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <cmath>
#include <vector>

using Points = std::vector<QPointF>;
// addColumn and QFETCH carry values in a QVariant, which can hold this vector type only once it is
// declared as a metatype. The macro has to stay at file scope, outside the namespace below.
Q_DECLARE_METATYPE(Points)

namespace {

// Compares the two axes separately. The default tolerance takes up rounding in the chart's
// mapping; a point that came from a mouse click needs about 1.0, because clicks land on whole
// pixels.
bool near(QPointF a, QPointF b, double tolerance = 1e-6)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// The effect panels' editor, with its callbacks logged in order.
struct Editor
{
    // The defaults give both axes 0 to 140, at most five points and 15 ticks, which is 140 / 10 +
    // 1. The callbacks capture this, so the fixture must stay where it was built; the tests keep
    // it as a local variable.
    Editor(int xMin = 0, int xMax = 140, int yMin = 0, int yMax = 140, int maxPoints = 5, int ticks = 15)
        : view(xMin, xMax, yMin, yMax, maxPoints, ticks)
    {
        view.changeCallbacks.push_back([this] { log << QStringLiteral("change"); });
        view.editFinishedCallbacks.push_back([this] { log << QStringLiteral("finished"); });
    }

    // Has to run before chart(), table(), handle() or row() are used, since the view has no chart
    // or table until it is activated. Returns false if the window is not exposed in time, so
    // callers wrap it in QVERIFY.
    bool activate(const Points& points)
    {
        view.setPoints(points);
        view.setActive(true);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        // Lets layout and resize events still queued after the exposure run, so that pixel
        // positions taken next belong to the final geometry.
        QCoreApplication::processEvents();
        return true;
    }

    // Null until the view is first activated; it stays set after a later setActive(false).
    ui::CurveView* chart() const { return view.curveView(); }
    QTableWidget* table() const { return view.table(); }
    // The index is not checked. There can be fewer handles than points: six points on a five point
    // editor give five handles.
    ui::PointItem* handle(int i) const { return chart()->pointItems()[size_t(i)]; }

    // Where a value lies on the chart's viewport.
    QPoint viewportPos(QPointF value) const
    {
        // Two mappings in a row: from axis values to the scene through the series, then from the
        // scene to the viewport, where the result is rounded to whole pixels.
        return chart()->mapFromScene(chart()->chart()->mapToPosition(value, chart()->series()));
    }
    // A handle's pos() is not the spot it marks; adding anchor() gives the place of its point,
    // which is where a click has to go.
    QPoint handlePos(int i) const { return chart()->mapFromScene(handle(i)->pos() + handle(i)->anchor()); }

    // Texts of one table row in column order: threshold, gain, type, ratio. The four items must
    // exist, which holds for unused rows too, as they show "-".
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << table()->item(r, c)->text();
        return cells;
    }

    ui::WdrcConfigView view;
    // Tests check this for being empty as well: setting points from code must not be reported as
    // an edit.
    QStringList log;
};

// Opens the context menu of handle i and returns the entries it offered; picks the
// entry named pick (none: closes the menu).
QStringList contextMenu(Editor& e, int i, const QString& pick)
{
    QStringList offered;
    // sendEvent below does not return until the menu has closed, so the menu is answered from a
    // timer that fires inside the menu's own event loop. The timer therefore has to be started
    // before the event is sent.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The popup may not be up at the first ticks; the timer simply tries again 10 ms later.
        if (!menu || !menu->isVisible())
            return;
        // Stopped before anything is triggered. "Edit" opens a modal dialog with another event
        // loop, and a further tick there would run this code again and could append entries twice.
        timer.stop();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            offered << a->text();
            if (a->text() == pick)
                chosen = a;
        }
        if (chosen) {
            // Making the entry active and pressing Return takes the same path as a user's choice,
            // so the menu closes itself and the action is triggered.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // A null or unknown pick ends here. Without the close the menu would stay open and the
            // caller would never get control back.
            menu->close();
        }
    });
    timer.start();
    const QPoint at = e.handlePos(i);
    // Sent to the viewport, because a graphics view receives its mouse and context menu events
    // there and not on the view widget itself.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, e.chart()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(e.chart()->viewport(), &event);
    return offered;
}

// The event sequence of a real double click: press, release, double click, release.
void doubleClick(QWidget* w, QPoint at)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

// A move with buttons held (QTest's move only sets the cursor).
void dragTo(QWidget* w, QPoint at, Qt::MouseButtons held)
{
    // The button argument is NoButton, since no button changes state in a move; the held ones go
    // into the buttons state, which is what tells a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// The ranges of the point dialog's two boxes.
struct DialogRanges
{
    // Lets a test declare the ranges first and have them filled from the modal callback, while the
    // dialog still exists.
    DialogRanges() = default;
    explicit DialogRanges(QWidget* dialog)
    {
        auto* x = dialog->findChild<QDoubleSpinBox*>("spinBoxXVal");
        auto* y = dialog->findChild<QDoubleSpinBox*>("spinBoxYVal");
        // If either box is missing both pairs stay (0, 0). No test expects that, so a renamed box
        // shows up as a failed comparison instead of a null access.
        if (x && y) {
            input = {x->minimum(), x->maximum()};
            output = {y->minimum(), y->maximum()};
        }
    }
    QPair<double, double> input;
    QPair<double, double> output;
};

// Builds the block that the points value parses: a 32 bit count, then two 32 bit floats per point,
// so 4 + 8 * n bytes. Test points should be exact in single precision, as whole numbers are, or
// they will not compare equal after the round trip.
QByteArray pointsBlock(const Points& points)
{
    QByteArray out;
    ByteWriter w(&out);
    w.i32(int32_t(points.size()));
    for (const QPointF& p : points) {
        w.f32(float(p.x()));
        w.f32(float(p.y()));
    }
    return out;
}

// Two segments with easy ratios: 60 in for 60 out is 1:1, and 80 in for 40 out is 2:1. Its points
// rise in both axes, so the editor takes them unchanged.
const Points kExample{{0, 0}, {60, 60}, {140, 100}};

} // namespace

// QtTest runs the private slots in the order declared, and a slot with a _data partner once per
// row. The tests share no editor, so none depends on what an earlier one left behind.
class TestWdrcEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void constructionSets_data();
    void constructionSets();
    void inactiveViewOnlyStoresPoints();
    void fewerThanTwoPointsRestoreTheInitialPoints_data();
    void fewerThanTwoPointsRestoreTheInitialPoints();
    void pointsValueOfNoPointsRestoresTheInitialPoints();
    void pointsBeyondTheMaximumAreKept();

    void tableShowsTheSegments();
    void doubleClickOnTheLineAddsAPoint();
    void doubleClickAddsNothingAtTheMaximum();
    void contextMenuOffersRemoveOnlyForMiddlePoints_data();
    void contextMenuOffersRemoveOnlyForMiddlePoints();
    void removeFromTheContextMenu();
    void doubleClickOnAHandleRemovesItAfterTheEvent();
    void doubleClickOnAnEndPointKeepsIt();

    void dragBelowThePredecessorLowersItsPointAndHandle();
    void rightDragDoesNotMoveButReportsTheEnd();
    void squareChartKeepsHandlesOnTheirPointsAfterAResize();
    void editDialogAppliesLiveAndCancelKeepsTheChange();
    void editDialogOfTheLastPointFixesItsInput();

    void tableEditorsExistWhereTheyMayEdit();
    void thresholdEditMovesThePointKeepingItsGain();
    void ratioEditFlattensOrRefuses_data();
    void ratioEditFlattensOrRefuses();
};

// Runs once before the tests. If it fails QtTest skips the rest, so a missing point image is
// reported here and not as a string of odd chart failures.
void TestWdrcEditor::initTestCase()
{
    initShellResources();
    createEqPointPixmap();
    QVERIFY(eqPointPixmap() && !eqPointPixmap()->isNull());
}

// The tick count follows from the span, one tick per 10 plus the first: 110 / 10 + 1 = 12 for -90
// to 20. The initial points are the two corners and the middle, here (-90 + 20) / 2 = -35.
void TestWdrcEditor::constructionSets_data()
{
    QTest::addColumn<int>("xMin");
    QTest::addColumn<int>("xMax");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<Points>("initial");
    QTest::newRow("effect panels") << 0 << 140 << 15 << Points{{0, 0}, {70, 70}, {140, 140}};
    QTest::newRow("-90..20") << -90 << 20 << 12 << Points{{-90, -90}, {-35, -35}, {20, 20}};
    QTest::newRow("0..160") << 0 << 160 << 17 << Points{{0, 0}, {80, 80}, {160, 160}};
    QTest::newRow("-140..20") << -140 << 20 << 17 << Points{{-140, -140}, {-60, -60}, {20, 20}};
}

void TestWdrcEditor::constructionSets()
{
    QFETCH(int, xMin);
    QFETCH(int, xMax);
    QFETCH(int, ticks);
    QFETCH(Points, initial);
    Editor e(xMin, xMax, xMin, xMax, 5, ticks);
    // Read before the view is activated: the constructor alone sets up the initial points.
    QCOMPARE(e.view.points(), initial);
    QVERIFY(e.activate(e.view.points()));
    QCOMPARE(e.chart()->pointItems().size(), size_t(3));
    auto axes = e.chart()->chart()->axes(Qt::Horizontal);
    QCOMPARE(axes.size(), 1);
    auto* axisX = qobject_cast<QtCharts::QValueAxis*>(axes.first());
    QVERIFY(axisX);
    QCOMPARE(axisX->min(), double(xMin));
    QCOMPARE(axisX->max(), double(xMax));
    // One grid line every 10 dB.
    QCOMPARE(axisX->tickCount(), ticks);
    QCOMPARE((xMax - xMin) / (axisX->tickCount() - 1), 10);
    // Five points at most make four segments, and the table keeps a row for each possible segment,
    // used or not.
    QCOMPARE(e.table()->rowCount(), 4);
    QCOMPARE(e.table()->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << e.table()->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"Threshold", "Gain", "Type", "Ratio"}));
    // Building, filling and activating the editor are not edits, so neither callback may have run.
    QVERIFY(e.log.isEmpty());
}

// Points are kept by the view itself, and the chart gets them only while the view is active. So
// points() is right in both states, while the chart can lag behind after a deactivation.
void TestWdrcEditor::inactiveViewOnlyStoresPoints()
{
    Editor e;
    e.view.setPoints(kExample);
    QVERIFY(!e.chart());
    QVERIFY(!e.table());
    QCOMPARE(e.view.points(), kExample);
    QVERIFY(e.activate(kExample));
    QCOMPARE(e.chart()->points(), kExample);
    e.view.setActive(false);
    // Deactivating does not delete the chart; it keeps showing the last points it was given.
    QVERIFY(e.chart());
    const Points other{{0, 0}, {140, 140}};
    e.view.setPoints(other);
    QCOMPARE(e.view.points(), other);
    QCOMPARE(e.chart()->points(), kExample); // the chart no longer follows
    QVERIFY(e.log.isEmpty());
}

// Covers both sides of the limit, no point and one point, with and without a chart that has to
// follow the replacement.
void TestWdrcEditor::fewerThanTwoPointsRestoreTheInitialPoints_data()
{
    QTest::addColumn<Points>("given");
    QTest::addColumn<bool>("active");
    QTest::newRow("none, inactive") << Points{} << false;
    QTest::newRow("one, inactive") << Points{{3, 4}} << false;
    QTest::newRow("none, active") << Points{} << true;
    QTest::newRow("one, active") << Points{{3, 4}} << true;
}

// A curve needs two points to have a segment. Given fewer, the view falls back to its three
// initial points instead of keeping the list or becoming empty.
void TestWdrcEditor::fewerThanTwoPointsRestoreTheInitialPoints()
{
    QFETCH(Points, given);
    QFETCH(bool, active);
    Editor e;
    // Starts from other points than the initial ones, so the comparison below can only pass if
    // they were really replaced.
    if (active)
        QVERIFY(e.activate(kExample));
    e.view.setPoints(given);
    const Points initial{{0, 0}, {70, 70}, {140, 140}};
    QCOMPARE(e.view.points(), initial);
    if (active) {
        QCOMPARE(e.chart()->points(), initial);
        QCOMPARE(e.row(0), (QStringList{"0.00", "0.00", "Neutral", "1.00:1"}));
        // Three points make two segments, so the third row is the first unused one.
        QCOMPARE(e.row(2), (QStringList{"-", "-", "-", "-"}));
    }
    QVERIFY(e.log.isEmpty());
}

// The same fallback reached through the value that reads point blocks, which hands what it parsed
// to the view.
void TestWdrcEditor::pointsValueOfNoPointsRestoresTheInitialPoints()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    ValueRegistry registry;
    PointsVectorValue* value = createPointsVectorValue(&registry, &e.view);
    QVERIFY(value);
    const QByteArray empty = pointsBlock({});
    // A block of no points is just its count, so 4 bytes are read although the view ends up with
    // three points.
    QCOMPARE(value->parse(empty.constData(), empty.size(), 0), 4);
    QCOMPARE(e.view.points(), (Points{{0, 0}, {70, 70}, {140, 140}}));
    QCOMPARE(e.chart()->pointItems().size(), size_t(3));
}

// The maximum limits what the editor shows and lets the user add, not what it stores. Cutting the
// list would silently change a curve that was loaded with more points.
void TestWdrcEditor::pointsBeyondTheMaximumAreKept()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    ValueRegistry registry;
    PointsVectorValue* value = createPointsVectorValue(&registry, &e.view);
    const Points six{{0, 0}, {20, 20}, {40, 40}, {60, 60}, {100, 80}, {140, 90}};
    const QByteArray block = pointsBlock(six);
    QCOMPARE(value->parse(block.constData(), block.size(), 0), block.size());
    // Handles and table rows for the editor's five points; the sixth travels along.
    QCOMPARE(e.chart()->pointItems().size(), size_t(5));
    QCOMPARE(e.view.points(), six);
    QCOMPARE(e.table()->rowCount(), 4);
    // Fourth segment, from (60, 60) to (100, 80): 40 in for 20 out is 2:1. The fifth segment has
    // no row.
    QCOMPARE(e.row(3), (QStringList{"60.00", "0.00", "Compressor", "2.00:1"}));
    QCOMPARE(e.chart()->series()->count(), 6); // the line shows the curve the device gets
    QByteArray out;
    value->serialize(out);
    // Writing the value back gives the same 4 + 6 * 8 = 52 bytes, so the point without a handle is
    // not lost on the way out.
    QCOMPARE(out, block);
}

void TestWdrcEditor::tableShowsTheSegments()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    QCOMPARE(e.row(0), (QStringList{"0.00", "0.00", "Neutral", "1.00:1"}));
    QCOMPARE(e.row(1), (QStringList{"60.00", "0.00", "Compressor", "2.00:1"}));
    QCOMPARE(e.row(2), (QStringList{"-", "-", "-", "-"}));
    QCOMPARE(e.row(3), (QStringList{"-", "-", "-", "-"}));
    // The series follows the points.
    QCOMPARE(e.chart()->series()->count(), 3);
    QCOMPARE(e.chart()->series()->at(2), QPointF(140, 100));
    // One red label per segment, at the middle of it.
    QList<QGraphicsSimpleTextItem*> labels;
    // The scene holds other texts too. Dropping hidden and empty ones and those with a parent item
    // leaves the segment numbers.
    for (QGraphicsItem* item : e.chart()->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item);
        if (text && text->isVisible() && !text->text().isEmpty() && !text->parentItem())
            labels << text;
    }
    QCOMPARE(labels.size(), 2);
    for (QGraphicsSimpleTextItem* label : labels) {
        QCOMPARE(label->brush().color(), QColor(255, 0, 0));
        // Labels sit one unit above the middle of their segment: (0 + 60) / 2 = 30 and 30 + 1 = 31
        // for the first, 100 and 80 + 1 = 81 for the second.
        const QPointF at = label->text() == "1" ? QPointF(30, 31) : QPointF(100, 81);
        QVERIFY(near(label->pos(), e.chart()->chart()->mapToPosition(at, e.chart()->series())));
    }
}

void TestWdrcEditor::doubleClickOnTheLineAddsAPoint()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    doubleClick(e.chart()->viewport(), e.viewportPos(QPointF(30, 30)));
    const Points got = e.view.points();
    QCOMPARE(got.size(), size_t(4));
    QVERIFY2(near(got[1], QPointF(30, 30), 1.0), qPrintable(QStringLiteral("%1 %2").arg(got[1].x()).arg(got[1].y())));
    QCOMPARE(e.chart()->pointItems().size(), size_t(4));
    // Just the last two entries are checked: the change has to be reported before the end of the
    // edit.
    QCOMPARE(e.log.mid(e.log.size() - 2), (QStringList{"change", "finished"}));
    QVERIFY(e.row(2).at(0) != QStringLiteral("-")); // a third segment in the table
    QCOMPARE(e.row(3).at(0), QStringLiteral("-"));
}

void TestWdrcEditor::doubleClickAddsNothingAtTheMaximum()
{
    Editor e;
    const Points five{{0, 0}, {20, 20}, {40, 40}, {60, 60}, {140, 100}};
    QVERIFY(e.activate(five));
    // (100, 80) lies on the last segment, 60 + 40 / 2 = 80, so the click would add a point if
    // there were room for a sixth.
    doubleClick(e.chart()->viewport(), e.viewportPos(QPointF(100, 80)));
    QCOMPARE(e.view.points(), five);
    QVERIFY(!e.log.contains("finished"));
}

void TestWdrcEditor::contextMenuOffersRemoveOnlyForMiddlePoints_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("first") << 0 << QStringList{"Edit"};
    QTest::newRow("middle") << 1 << QStringList{"Edit", "Remove"};
    QTest::newRow("last") << 2 << QStringList{"Edit"};
}

// Passing no entry name closes the menu again, so this also shows that opening it changes nothing.
void TestWdrcEditor::contextMenuOffersRemoveOnlyForMiddlePoints()
{
    QFETCH(int, index);
    QFETCH(QStringList, entries);
    Editor e;
    QVERIFY(e.activate(kExample));
    QCOMPARE(contextMenu(e, index, QString()), entries);
    QCOMPARE(e.view.points(), kExample);
}

void TestWdrcEditor::removeFromTheContextMenu()
{
    Editor e;
    const Points four{{0, 0}, {40, 40}, {60, 60}, {140, 100}};
    QVERIFY(e.activate(four));
    QCOMPARE(contextMenu(e, 2, QStringLiteral("Remove")), (QStringList{"Edit", "Remove"}));
    // The removal may be carried out after the menu has returned, so this waits for it with the
    // event loop running.
    QTRY_COMPARE(e.view.points().size(), size_t(3));
    QCOMPARE(e.view.points(), (Points{{0, 0}, {40, 40}, {140, 100}}));
    QCOMPARE(e.chart()->pointItems().size(), size_t(3));
    // Exactly one change and no "finished": a removal from the menu is not the end of a drag.
    QCOMPARE(e.log, QStringList{"change"});
    // The merged segment, and the freed row shows "-".
    QCOMPARE(e.row(1), (QStringList{"40.00", "0.00", "Compressor", "1.67:1"}));
    QCOMPARE(e.row(2), (QStringList{"-", "-", "-", "-"}));
}

void TestWdrcEditor::doubleClickOnAHandleRemovesItAfterTheEvent()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    doubleClick(e.chart()->viewport(), e.handlePos(1));
    // The handle that got the event still exists when its handler returns.
    QCOMPARE(e.view.points().size(), size_t(3));
    // The removal is queued, and waiting here runs the event loop that carries it out. Deleting
    // the handle at once would pull it away from under its own event handler.
    QTRY_COMPARE(e.view.points().size(), size_t(2));
    QCOMPARE(e.chart()->pointItems().size(), size_t(2));
    QVERIFY(e.log.contains("change"));
}

// The chart asks for the removal of whichever handle was clicked; the end points are protected
// later, where the request is handled. The spy proves that the request was really made and then
// refused.
void TestWdrcEditor::doubleClickOnAnEndPointKeepsIt()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    QSignalSpy removals(e.chart(), &ui::CurveView::removePoint);
    doubleClick(e.chart()->viewport(), e.handlePos(2));
    QCOMPARE(removals.count(), 1);
    QCOMPARE(removals.first().first().toInt(), 2);
    // Gives a queued removal the chance to run; without it the comparison could pass too early.
    QCoreApplication::processEvents();
    QCOMPARE(e.view.points(), kExample);
}

// Outputs may not fall from one point to the next. Pulling the middle point to about 10, below the
// first point's 20, must take the first point down as well.
void TestWdrcEditor::dragBelowThePredecessorLowersItsPointAndHandle()
{
    Editor e;
    QVERIFY(e.activate(Points{{0, 20}, {60, 60}, {140, 100}}));
    QWidget* vp = e.chart()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, e.handlePos(1));
    // The press state is 1 for the left button, 2 for the right one and 0 when none is held.
    QCOMPARE(e.handle(1)->pressState(), 1);
    QCOMPARE(e.handle(1)->label()->brush().color(), QColor(Qt::red));
    dragTo(vp, e.viewportPos(QPointF(60, 10)), Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, e.viewportPos(QPointF(60, 10)));
    QCOMPARE(e.handle(1)->pressState(), 0);
    QCOMPARE(e.handle(1)->label()->brush().color(), QColor(Qt::white));
    const Points got = e.view.points();
    QVERIFY(std::abs(got[1].y() - 10) < 1.0);
    QVERIFY(std::abs(got[1].x() - 60) < 1.0);
    // The predecessor came down with it: its data, its handle and the line.
    QCOMPARE(got[0], QPointF(0, got[1].y()));
    QCOMPARE(e.handle(0)->point(), got[0]);
    QCOMPARE(e.chart()->points(), got);
    QCOMPARE(e.chart()->series()->at(0), got[0]);
    QVERIFY(near(e.handle(0)->pos() + e.handle(0)->anchor(),
                 e.chart()->chart()->mapToPosition(got[0], e.chart()->series())));
    QVERIFY(e.log.contains("change"));
    QCOMPARE(e.log.last(), QStringLiteral("finished"));
}

// A right press is registered by the handle, but the moves that follow are ignored. The release
// still reports "finished", with no "change" before it.
void TestWdrcEditor::rightDragDoesNotMoveButReportsTheEnd()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    QWidget* vp = e.chart()->viewport();
    QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, e.handlePos(1));
    QCOMPARE(e.handle(1)->pressState(), 2);
    dragTo(vp, e.viewportPos(QPointF(90, 30)), Qt::RightButton);
    QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, e.viewportPos(QPointF(90, 30)));
    QCOMPARE(e.view.points(), kExample);
    QCOMPARE(e.log, QStringList{"finished"});
}

void TestWdrcEditor::squareChartKeepsHandlesOnTheirPointsAfterAResize()
{
    Editor e;
    QVERIFY(e.activate(Points{{0, 20}, {60, 60}, {100, 70}, {140, 100}}));
    ui::CurveView* cv = e.chart();
    QVERIFY(cv->hasHeightForWidth());
    QVERIFY(cv->sizePolicy().hasHeightForWidth());
    // The height asked for equals the width, which keeps the chart square in a layout that honours
    // it.
    QCOMPARE(cv->heightForWidth(321), 321);
    const QRectF before = cv->chart()->plotArea();
    e.view.resize(900, 800);
    cv->resize(600, 600);
    // The plot area is recomputed some time after the resize. Checking handles before that would
    // compare them with the old mapping.
    QTRY_VERIFY(cv->chart()->plotArea() != before);
    QCoreApplication::processEvents();
    for (ui::PointItem* item : cv->pointItems())
        QVERIFY(near(item->pos() + item->anchor(), cv->chart()->mapToPosition(item->point(), cv->series())));
    for (QGraphicsItem* item : cv->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item);
        if (!text || text->parentItem() || !text->isVisible() || text->text().isEmpty())
            continue;
        // Labels count from 1, so label i + 1 belongs to the segment from point i to point i + 1.
        // For "1" that is (0, 20) to (60, 60), with the label at (30, 41).
        const int i = text->text().toInt() - 1;
        const Points p = e.view.points();
        const QPointF mid((p[size_t(i)].x() + p[size_t(i) + 1].x()) / 2, (p[size_t(i)].y() + p[size_t(i) + 1].y()) / 2 + 1);
        QVERIFY(near(text->pos(), cv->chart()->mapToPosition(mid, cv->series())));
    }
}

void TestWdrcEditor::editDialogAppliesLiveAndCancelKeepsTheChange()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    DialogRanges ranges;
    QString title;
    // Registered before the menu is opened, since contextMenu() does not return until the dialog
    // is closed. The values are set while it is open and then cancelled.
    whenModalShown([&](QWidget* modal) {
        title = modal->windowTitle();
        ranges = DialogRanges(modal);
        modal->findChild<QDoubleSpinBox*>("spinBoxYVal")->setValue(50);
        modal->findChild<QDoubleSpinBox*>("spinBoxXVal")->setValue(70);
        QTest::mouseClick(modal->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    QCOMPARE(contextMenu(e, 1, QStringLiteral("Edit")), (QStringList{"Edit", "Remove"}));
    QCOMPARE(title, QStringLiteral("Edit Point"));
    // The input must stay one step of 0.01 inside the neighbours' 0 and 140. The output may equal
    // theirs, so it runs from 0 to 100.
    QCOMPARE(ranges.input, (QPair<double, double>(0.01, 139.99)));
    QCOMPARE(ranges.output, (QPair<double, double>(0, 100)));
    // The values were applied as they were set, and Cancel does not take them back.
    QVERIFY(near(e.view.points()[1], QPointF(70, 50)));
    QVERIFY(near(e.handle(1)->point(), QPointF(70, 50)));
    QCOMPARE(e.row(1).at(0), QStringLiteral("70.00"));
    QVERIFY(e.log.contains("change"));
}

void TestWdrcEditor::editDialogOfTheLastPointFixesItsInput()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    DialogRanges ranges;
    whenModalShown([&](QWidget* modal) {
        ranges = DialogRanges(modal);
        QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    contextMenu(e, 2, QStringLiteral("Edit"));
    // The last point is tied to the right border, so both limits are 140. Its output may go from
    // the predecessor's 60 up to the top at 140.
    QCOMPARE(ranges.input, (QPair<double, double>(140, 140)));
    QCOMPARE(ranges.output, (QPair<double, double>(60, 140)));
    QCOMPARE(e.view.points(), kExample);
}

void TestWdrcEditor::tableEditorsExistWhereTheyMayEdit()
{
    Editor e;
    QVERIFY(e.activate(kExample));
    QTableWidget* t = e.table();
    struct Cell
    {
        int row;
        int column;
        bool editor;
    };
    // In the rows of a segment gain and ratio open an editor and the type does not; the threshold
    // opens one in row 1 but not in row 0. Rows 2 and 3 hold no segment and open nothing.
    const Cell cells[] = {{0, 0, false}, {0, 1, true}, {0, 2, false}, {0, 3, true},
                          {1, 0, true},  {1, 2, false}, {2, 0, false}, {2, 1, false}, {3, 3, false}};
    for (const Cell& c : cells) {
        const QModelIndex index = t->model()->index(c.row, c.column);
        t->edit(index);
        QWidget* editor = t->indexWidget(index);
        QVERIFY2(bool(editor) == c.editor, qPrintable(QStringLiteral("cell %1,%2").arg(c.row).arg(c.column)));
        if (editor) {
            QTest::keyClick(editor, Qt::Key_Escape);
            // A closed editor is deleted later from the event loop. Waiting for that keeps the
            // next edit() from starting while one is still open.
            QTRY_VERIFY(!t->indexWidget(index));
        }
    }
    QCOMPARE(e.view.points(), kExample);
    QCOMPARE(e.row(1), (QStringList{"60.00", "0.00", "Compressor", "2.00:1"}));
}

// The gain is output minus input, here 50 - 60 = -10. A new threshold of 80 therefore moves the
// output to 70 and not just the input.
void TestWdrcEditor::thresholdEditMovesThePointKeepingItsGain()
{
    Editor e;
    QVERIFY(e.activate(Points{{0, 10}, {60, 50}, {140, 100}}));
    QTableWidget* t = e.table();
    const QModelIndex index = t->model()->index(1, 0);
    t->edit(index);
    auto* box = qobject_cast<QDoubleSpinBox*>(t->indexWidget(index));
    QVERIFY(box);
    QCOMPARE(box->minimum(), 0.01);
    QCOMPARE(box->maximum(), 139.99);
    QCOMPARE(box->value(), 60.0);
    // With tracking on, typing 80 would apply 8 first and move the point there for a moment.
    QVERIFY(!box->keyboardTracking());
    QVERIFY(e.log.isEmpty()); // opening the editor is no edit
    box->setValue(80);
    QCOMPARE(e.view.points()[1], QPointF(80, 70));
    QCOMPARE(e.handle(1)->point(), QPointF(80, 70));
    QCOMPARE(e.log.last(), QStringLiteral("finished"));
    // The cell being edited is left alone until its editor closes.
    QCOMPARE(e.row(1).at(1), QStringLiteral("-10.00"));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(!t->indexWidget(index));
    // The ratio changes with the point: 80 in for 50 out was 1.60:1, and 60 in for 30 out is now
    // 2.00:1.
    QCOMPARE(e.row(1), (QStringList{"80.00", "-10.00", "Compressor", "2.00:1"}));
}

// The segment from (60, 60) spans 80 of input. A ratio of 4 leaves a rise of 80 / 4 = 20, so its
// end drops from 100 to 80; INF leaves no rise at all. Refused texts keep the points, the log and
// the row as they were.
void TestWdrcEditor::ratioEditFlattensOrRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Points>("after");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("row1");
    QTest::newRow("INF") << "INF" << Points{{0, 0}, {60, 60}, {140, 60}} << QStringList{"change", "finished"}
                         << QStringList{"60.00", "0.00", "Limiter", "Inf"};
    QTest::newRow("4") << "4" << Points{{0, 0}, {60, 60}, {140, 80}} << QStringList{"change", "finished"}
                       << QStringList{"60.00", "0.00", "Compressor", "4.00:1"};
    QTest::newRow("abc") << "abc" << kExample << QStringList{} << QStringList{"60.00", "0.00", "Compressor", "2.00:1"};
    QTest::newRow("0") << "0" << kExample << QStringList{} << QStringList{"60.00", "0.00", "Compressor", "2.00:1"};
    QTest::newRow("-2") << "-2" << kExample << QStringList{} << QStringList{"60.00", "0.00", "Compressor", "2.00:1"};
}

void TestWdrcEditor::ratioEditFlattensOrRefuses()
{
    QFETCH(QString, text);
    QFETCH(Points, after);
    QFETCH(QStringList, log);
    QFETCH(QStringList, row1);
    Editor e;
    QVERIFY(e.activate(kExample));
    QTableWidget* t = e.table();
    const QModelIndex index = t->model()->index(1, 3);
    t->edit(index);
    auto* line = qobject_cast<QLineEdit*>(t->indexWidget(index));
    QVERIFY(line);
    // The editor starts with the bare number, without the ":1" that the cell shows.
    QCOMPARE(line->text(), QStringLiteral("2.00"));
    line->setFocus();
    // Selecting the old text makes the typed one replace it; otherwise the keys would be added to
    // "2.00".
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_VERIFY(!t->indexWidget(index));
    QCOMPARE(e.view.points(), after);
    QCOMPARE(e.chart()->points(), after);
    QCOMPARE(e.log, log);
    QCOMPARE(e.row(1), row1);
}

// Creates a QApplication, which the widgets need. The include after it supplies the meta object
// code for the Q_OBJECT class, which is declared in a source file and not in a header.
QTEST_MAIN(TestWdrcEditor)
#include "tst_wdrc_editor.moc"
