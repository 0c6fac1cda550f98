/*
 * Checks the arithmetic of WDRC curve edits on plain point lists, without any widget. The rule
 * functions change the list they are given and tell by a return value whether, or where, a point
 * ended up, so the tests compare the whole list afterwards and a refused edit has to leave it as
 * it was. The cases hold the list to its rules: inputs rise from point to point by at least a
 * small step, outputs do not fall, the first point lies on the left or bottom border and the last
 * on the right one.
 */
#include "eq/wdrc/WdrcCurveRules.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace ui::wdrc;

using Points = std::vector<QPointF>;
Q_DECLARE_METATYPE(Points)

namespace {

// Inputs and outputs both run from 0 to 140, so the left and bottom borders are at 0 and the right
// and top ones at 140.
const Bounds kBox{0, 140, 0, 140};

// The sizes are compared first, as the loop reads b at a's indices. The tolerance of 1e-9 is far
// below the step of 0.01 between neighbours, so a point that is off by one step is still noticed.
bool samePoints(const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x() - b[i].x()) > 1e-9 || std::abs(a[i].y() - b[i].y()) > 1e-9)
            return false;
    }
    return true;
}

// Text for failure messages. The numbers are printed with six significant digits, so two lists
// that differ by less can look alike in the message.
QString show(const Points& p)
{
    QStringList parts;
    for (const QPointF& q : p)
        parts << QStringLiteral("(%1, %2)").arg(q.x()).arg(q.y());
    return parts.join(QLatin1Char(' '));
}

// A macro and not a function, because QVERIFY2 has to return from the test itself when it fails.
// Both arguments are evaluated twice, so they should have no side effects.
#define COMPARE_POINTS(actual, expected)                                                                               \
    QVERIFY2(samePoints(actual, expected), qPrintable(show(actual) + QStringLiteral(" != ") + show(expected)))

} // namespace

class TestWdrcRules : public QObject
{
    Q_OBJECT
private slots:
    void initialPointsOfTheConstructionSets_data();
    void initialPointsOfTheConstructionSets();
    void epsilonIsTheSinglePrecisionStep();

    void constrain_data();
    void constrain();
    void constrainOutsideTheListChangesNothing();

    void ratioEdit_data();
    void ratioEdit();

    void firstPointBackToTheBorder_data();
    void firstPointBackToTheBorder();

    void insert_data();
    void insert();
    void removeKeepsTheEnds_data();
    void removeKeepsTheEnds();

    void segmentTexts_data();
    void segmentTexts();
    void noSegmentsForFewerThanTwoPoints();

    void tableEditorRanges();
    void gainOfTheFirstPointKeepsItOnABorder_data();
    void gainOfTheFirstPointKeepsItOnABorder();
    void ratioEditText_data();
    void ratioEditText();
};

// The outer points are the corners of the box and the third is its middle. For an odd span the
// half is cut off: 141 / 2 gives 70 and 9 / 2 gives 4.
void TestWdrcRules::initialPointsOfTheConstructionSets_data()
{
    QTest::addColumn<int>("xMin");
    QTest::addColumn<int>("xMax");
    QTest::addColumn<int>("yMin");
    QTest::addColumn<int>("yMax");
    QTest::addColumn<Points>("expected");
    QTest::newRow("0..140") << 0 << 140 << 0 << 140 << Points{{0, 0}, {70, 70}, {140, 140}};
    QTest::newRow("-90..20") << -90 << 20 << -90 << 20 << Points{{-90, -90}, {-35, -35}, {20, 20}};
    QTest::newRow("0..160") << 0 << 160 << 0 << 160 << Points{{0, 0}, {80, 80}, {160, 160}};
    QTest::newRow("-140..20") << -140 << 20 << -140 << 20 << Points{{-140, -140}, {-60, -60}, {20, 20}};
    // Integer division of an odd span.
    QTest::newRow("odd span") << 0 << 141 << 0 << 9 << Points{{0, 0}, {70, 4}, {141, 9}};
}

void TestWdrcRules::initialPointsOfTheConstructionSets()
{
    QFETCH(int, xMin);
    QFETCH(int, xMax);
    QFETCH(int, yMin);
    QFETCH(int, yMax);
    QFETCH(Points, expected);
    COMPARE_POINTS(initialPoints(xMin, xMax, yMin, yMax), expected);
}

// The step is 0.01 rounded to single precision and then held as a double. Seventeen digits tell
// any two doubles apart; the double nearest to 0.01 would print as 0.01 here.
void TestWdrcRules::epsilonIsTheSinglePrecisionStep()
{
    QCOMPARE(QString::number(kEpsilon, 'g', 17), QStringLiteral("0.0099999997764825821"));
}

// "result" is the point as placed and "after" the whole list with it. "moved" lists the other
// points whose output had to follow, nearest to the moved point first.
void TestWdrcRules::constrain_data()
{
    QTest::addColumn<Points>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<QPointF>("requested");
    QTest::addColumn<QPointF>("result");
    QTest::addColumn<Points>("after");
    QTest::addColumn<QList<int>>("moved");

    const Points three{{0, 0}, {60, 60}, {140, 100}};
    QTest::newRow("middle point inside stays") << three << 1 << QPointF(70, 65) << QPointF(70, 65)
                                               << Points{{0, 0}, {70, 65}, {140, 100}} << QList<int>{};
    // The first point has to lie on a border, and the larger coordinate decides which. With input
    // 30 above output 10 the output is dropped to 0; in the opposite case below the input is.
    QTest::newRow("first point, input above output: bottom border")
        << three << 0 << QPointF(30, 10) << QPointF(30, 0) << Points{{30, 0}, {60, 60}, {140, 100}} << QList<int>{};
    QTest::newRow("first point, output above input: left border")
        << three << 0 << QPointF(10, 30) << QPointF(0, 30) << Points{{0, 30}, {60, 60}, {140, 100}} << QList<int>{};
    QTest::newRow("first point below the box is clamped")
        << three << 0 << QPointF(0, -20) << QPointF(0, 0) << three << QList<int>{};
    // The last point keeps the right border whatever input is asked for; just its output is free.
    QTest::newRow("last point goes to the right border")
        << three << 2 << QPointF(120, 90) << QPointF(140, 90) << Points{{0, 0}, {60, 60}, {140, 90}} << QList<int>{};
    QTest::newRow("output clamped to the top")
        << three << 2 << QPointF(140, 300) << QPointF(140, 140) << Points{{0, 0}, {60, 60}, {140, 140}}
        << QList<int>{};
    // Equal inputs would make a segment without width, so the point stops kEpsilon to the right of
    // its neighbour instead of on it or beyond it.
    QTest::newRow("left of the predecessor stops one step right of it")
        << three << 1 << QPointF(-5, 30) << QPointF(kEpsilon, 30)
        << Points{{0, 0}, {kEpsilon, 30}, {140, 100}} << QList<int>{};
    QTest::newRow("right of the successor stops one step left of it")
        << three << 1 << QPointF(150, 80) << QPointF(140 - kEpsilon, 80)
        << Points{{0, 0}, {140 - kEpsilon, 80}, {140, 100}} << QList<int>{};
    // The earlier points' data change with their handles (lowered, not just redrawn).
    const Points four{{0, 20}, {40, 50}, {80, 80}, {140, 100}};
    // The output of 10 lies below both 50 and 20, so points 1 and then 0 come down to it. Their
    // inputs stay, and the later point at 100 is not touched.
    QTest::newRow("below the predecessors lowers them")
        << four << 2 << QPointF(90, 10) << QPointF(90, 10) << Points{{0, 10}, {40, 10}, {90, 10}, {140, 100}}
        << QList<int>{1, 0};
    // The mirror case: 120 lies above 80 and 100, so the two later points are raised to it.
    QTest::newRow("above the successors raises them")
        << four << 1 << QPointF(50, 120) << QPointF(50, 120) << Points{{0, 20}, {50, 120}, {80, 120}, {140, 120}}
        << QList<int>{2, 3};
    // Near 60 neighbouring single precision values are about 0.000004 apart, so 60.000001 becomes
    // 60 when rounded. Compared as doubles the two inputs would seem different, yet they would
    // fall together once stored as floats.
    QTest::newRow("equal to the predecessor in single precision")
        << Points{{0, 0}, {60, 60}, {100, 80}, {140, 100}} << 2 << QPointF(60.000001, 70) << QPointF(60 + kEpsilon, 70)
        << Points{{0, 0}, {60, 60}, {60 + kEpsilon, 70}, {140, 100}} << QList<int>{};
}

void TestWdrcRules::constrain()
{
    QFETCH(Points, before);
    QFETCH(int, index);
    QFETCH(QPointF, requested);
    QFETCH(QPointF, result);
    QFETCH(Points, after);
    QFETCH(QList<int>, moved);
    std::vector<int> movedOut;
    // The point is both returned and written into the list at its index, which is why the list is
    // compared as well.
    const QPointF got = constrainPoint(before, kBox, requested, index, &movedOut);
    QCOMPARE(got.x(), result.x());
    QCOMPARE(got.y(), result.y());
    COMPARE_POINTS(before, after);
    QCOMPARE(QList<int>(movedOut.begin(), movedOut.end()), moved);
}

// An index outside the list returns the request as it came, without clamping it and without
// touching a point. Index 2 is the first one past a list of two.
void TestWdrcRules::constrainOutsideTheListChangesNothing()
{
    Points p{{0, 0}, {140, 140}};
    const Points copy = p;
    QCOMPARE(constrainPoint(p, kBox, QPointF(5, 5), 2), QPointF(5, 5));
    QCOMPARE(constrainPoint(p, kBox, QPointF(5, 5), -1), QPointF(5, 5));
    COMPARE_POINTS(p, copy);
    Points none;
    // In an empty list even index 0 is outside.
    constrainPoint(none, kBox, QPointF(1, 1), 0);
    QVERIFY(none.empty());
}

// The row is the index of the point that begins the segment. A ratio of 1 or more keeps that point
// and shifts the outputs of the segment's end and the points after it. A ratio below 1 keeps the
// end and shifts the inputs of the start and the points before it.
void TestWdrcRules::ratioEdit_data()
{
    QTest::addColumn<Points>("before");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<Points>("after");

    const Points line{{0, 0}, {40, 40}, {100, 100}, {140, 140}};
    // C = 60 / 2 + 40 - 100 = -30.
    QTest::newRow("ratio 2 lowers the end and later points by 30")
        << line << 1 << "2" << true << Points{{0, 0}, {40, 40}, {100, 70}, {140, 110}};
    // The end moves from 20 to 0 + 60 / 1 = 60, a shift of 40. The last point would reach 180 and
    // is held at the top, 140.
    QTest::newRow("compressor clamps later points to the top")
        << Points{{0, 0}, {60, 20}, {140, 140}} << 0 << "1" << true << Points{{0, 0}, {60, 60}, {140, 140}};
    // INF leaves no rise, so the end falls from 100 to 40 and the last point by the same 60, from
    // 140 to 80.
    QTest::newRow("INF flattens the segment")
        << line << 1 << "INF" << true << Points{{0, 0}, {40, 40}, {100, 40}, {140, 80}};
    QTest::newRow("inf in any case") << line << 2 << "iNf" << true << Points{{0, 0}, {40, 40}, {100, 100}, {140, 100}};
    QTest::newRow("not a number") << line << 1 << "abc" << false << line;
    QTest::newRow("zero") << line << 1 << "0" << false << line;
    QTest::newRow("negative") << line << 1 << "-2" << false << line;
    // Too large for a double. It is refused like any other bad number and not taken for INF, which
    // has to be written as a word.
    QTest::newRow("not finite") << line << 1 << "1e400" << false << line;
    // Four points make three segments, so row 2 is the last one that exists.
    QTest::newRow("row outside the segments") << line << 3 << "2" << false << line;
    QTest::newRow("negative row") << line << -1 << "2" << false << line;
    // Expander: w = 140 - 80 * 0.5 - 60 = 40 moves the first and middle points right.
    QTest::newRow("expander 0.5 on the last segment")
        << Points{{0, 0}, {60, 60}, {140, 140}} << 1 << "0.5" << true << Points{{40, 0}, {100, 60}, {140, 140}};
    // w = 40 moves the first point to (40, 20), then back to the border at (30, 0).
    QTest::newRow("expander 0.5 on the first segment")
        << Points{{0, 20}, {60, 60}, {140, 100}} << 0 << "0.5" << true << Points{{30, 0}, {60, 60}, {140, 100}};
    // A flat segment has no rise to stretch: two points would share an input.
    QTest::newRow("expander on a flat segment is refused")
        << Points{{0, 0}, {60, 60}, {100, 60}, {140, 100}} << 1 << "0.5" << false
        << Points{{0, 0}, {60, 60}, {100, 60}, {140, 100}};
    // The clamp at xMin would put the first two points on one input.
    QTest::newRow("expander collapsing inputs at the border is refused")
        << Points{{0, 0}, {10, 10}, {20, 100}, {140, 140}} << 1 << "0.5" << false
        << Points{{0, 0}, {10, 10}, {20, 100}, {140, 140}};
}

// The list is compared after a refusal too, so a half applied edit would fail. In the last data
// row the rise of 90 at 0.5 needs 45 of input before 20; the start would land at -25, be clamped
// to 0 and meet the first point there.
void TestWdrcRules::ratioEdit()
{
    QFETCH(Points, before);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, applied);
    QFETCH(Points, after);
    QCOMPARE(applyRatio(before, kBox, row, text), applied);
    COMPARE_POINTS(before, after);
}

// The first point slides along the line through the first two points until it meets the left or
// bottom border, so the slope of the first segment is kept.
void TestWdrcRules::firstPointBackToTheBorder_data()
{
    QTest::addColumn<Points>("before");
    QTest::addColumn<Points>("after");
    QTest::newRow("on the left border") << Points{{0, 30}, {60, 60}} << Points{{0, 30}, {60, 60}};
    QTest::newRow("on the bottom border") << Points{{20, 0}, {60, 60}} << Points{{20, 0}, {60, 60}};
    // A vertical line has no slope to compute with and never reaches the left border, so the point
    // goes straight down to the bottom.
    QTest::newRow("vertical first segment") << Points{{20, 10}, {20, 60}} << Points{{20, 0}, {20, 60}};
    // The slope is 20 / 40 = 0.5, so going back 20 of input to the left border lowers the output
    // from 30 to 20.
    QTest::newRow("line reaches the left border") << Points{{20, 30}, {60, 50}} << Points{{0, 20}, {60, 50}};
    // With slope 2 the line would be at -60 on the left border, outside the box. It meets the
    // bottom first, at 40 - 20 / 2 = 30.
    QTest::newRow("line reaches the bottom border") << Points{{40, 20}, {60, 60}} << Points{{30, 0}, {60, 60}};
    QTest::newRow("flat line from left of the box") << Points{{-20, 10}, {60, 10}} << Points{{0, 10}, {60, 10}};
    // This line is at -15 where the input is 0, and its output is 0 at input -15. Neither place
    // lies on the edge of the box, so there is nowhere to put the point.
    QTest::newRow("falling line outside the box stays")
        << Points{{-10, -5}, {-5, -10}} << Points{{-10, -5}, {-5, -10}};
}

void TestWdrcRules::firstPointBackToTheBorder()
{
    QFETCH(Points, before);
    QFETCH(Points, after);
    firstPointToBorder(before, kBox);
    COMPARE_POINTS(before, after);
}

void TestWdrcRules::insert_data()
{
    QTest::addColumn<Points>("before");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<Points>("after");
    const Points three{{0, 0}, {60, 60}, {140, 100}};
    QTest::newRow("first segment") << three << QPointF(30, 30) << true << Points{{0, 0}, {30, 30}, {60, 60}, {140, 100}};
    QTest::newRow("second segment") << three << QPointF(100, 80) << true
                                    << Points{{0, 0}, {60, 60}, {100, 80}, {140, 100}};
    // A second point at input 60 would break the strict rise of the inputs.
    QTest::newRow("on a point's input") << three << QPointF(60, 60) << false << three;
    // Points are inserted between two others. Outside them a new point would become the first or
    // last one, which are tied to the borders.
    QTest::newRow("left of the first point") << Points{{20, 0}, {140, 140}} << QPointF(10, 5) << false
                                             << Points{{20, 0}, {140, 140}};
    QTest::newRow("right of the last point") << three << QPointF(150, 100) << false << three;
    const Points five{{0, 0}, {20, 20}, {40, 40}, {60, 60}, {140, 100}};
    QTest::newRow("already at the maximum") << five << QPointF(100, 80) << false << five;
    // One point has no segment that could take another, even though there is room.
    QTest::newRow("a single point") << Points{{0, 0}} << QPointF(10, 10) << false << Points{{0, 0}};
}

void TestWdrcRules::insert()
{
    QFETCH(Points, before);
    QFETCH(QPointF, p);
    QFETCH(bool, inserted);
    QFETCH(Points, after);
    // 5 is the largest number of points the list may reach; a list already that long is refused
    // before anything changes.
    QCOMPARE(insertPoint(before, 5, p), inserted);
    COMPARE_POINTS(before, after);
}

void TestWdrcRules::removeKeepsTheEnds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("removed");
    QTest::newRow("first") << 0 << false;
    QTest::newRow("middle") << 1 << true;
    QTest::newRow("last") << 2 << false;
    QTest::newRow("outside") << 7 << false;
    QTest::newRow("negative") << -1 << false;
}

// The end points hold the curve at the borders, so just an index strictly between them removes a
// point. Anything else returns false and keeps the three.
void TestWdrcRules::removeKeepsTheEnds()
{
    QFETCH(int, index);
    QFETCH(bool, removed);
    Points p{{0, 0}, {60, 60}, {140, 100}};
    QCOMPARE(removePoint(p, index), removed);
    QCOMPARE(int(p.size()), removed ? 2 : 3);
}

// The threshold is the input of the segment's first point and the gain its output minus its input.
// The ratio is the input span divided by the output span, so 80 in for 40 out gives 2.00:1.
void TestWdrcRules::segmentTexts_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<QStringList>("row0");
    QTest::addColumn<QStringList>("row1");
    QTest::newRow("neutral then compressor") << Points{{0, 0}, {60, 60}, {140, 100}}
                                             << QStringList{"0.00", "0.00", "Neutral", "1.00:1"}
                                             << QStringList{"60.00", "0.00", "Compressor", "2.00:1"};
    // The point (40, 0) has gain -40 and 60 in for 60 out, which is neutral. Then 40 in for 80 out
    // is 0.50:1, an expander.
    QTest::newRow("after expander 0.5") << Points{{40, 0}, {100, 60}, {140, 140}}
                                        << QStringList{"40.00", "-40.00", "Neutral", "1.00:1"}
                                        << QStringList{"100.00", "-40.00", "Expander", "0.50:1"};
    // Both zero spans: no input span gives ratio 0 and counts as an expander, while no output span
    // would divide by zero and is shown as a limiter with "Inf".
    QTest::newRow("vertical then flat") << Points{{20, 0}, {20, 60}, {140, 60}}
                                        << QStringList{"20.00", "-20.00", "Expander", "0.00:1"}
                                        << QStringList{"20.00", "40.00", "Limiter", "Inf"};
    // 110 in for 130 out is 0.846, shown as 0.85 after rounding.
    QTest::newRow("ratio with two decimals") << Points{{0, 0}, {30, 10}, {140, 140}}
                                             << QStringList{"0.00", "0.00", "Compressor", "3.00:1"}
                                             << QStringList{"30.00", "-20.00", "Expander", "0.85:1"};
}

void TestWdrcRules::segmentTexts()
{
    QFETCH(Points, points);
    QFETCH(QStringList, row0);
    QFETCH(QStringList, row1);
    const std::vector<Segment> segs = segments(points);
    // The data rows have three points, hence two segments; the array and the loop below rely on
    // it.
    QCOMPARE(int(segs.size()), 2);
    const QStringList rows[2] = {row0, row1};
    for (int i = 0; i < 2; ++i) {
        const Segment& s = segs[size_t(i)];
        QCOMPARE((QStringList{thresholdText(s), gainText(s), typeText(s.type), ratioText(s)}), rows[i]);
        QCOMPARE(s.label, QString::number(i + 1));
        const QPointF a = points[size_t(i)];
        const QPointF z = points[size_t(i) + 1];
        // The label goes to the middle of the segment, raised by one unit.
        QCOMPARE(s.labelPosition, QPointF((a.x() + z.x()) / 2, (a.y() + z.y()) / 2 + 1));
    }
}

// With one point there is nothing between two points, so edits are refused, the gain range is
// empty at 0 and no editor is offered. That point is first and last at once and cannot be removed
// either.
void TestWdrcRules::noSegmentsForFewerThanTwoPoints()
{
    QVERIFY(segments({}).empty());
    QVERIFY(segments({{3, 4}}).empty());
    Points one{{3, 4}};
    QVERIFY(!applyRatio(one, kBox, 0, "2"));
    QVERIFY(!removePoint(one, 0));
    QCOMPARE(gainRange(one, kBox, 0).maximum, 0.0);
    QVERIFY(!hasThresholdEditor(one, 0));
}

// The table offers an editor just where its range makes sense, and the point built from an edited
// value changes the one quantity that was edited.
void TestWdrcRules::tableEditorRanges()
{
    const Points p{{0, 10}, {60, 60}, {100, 80}, {140, 100}};
    QVERIFY(!hasThresholdEditor(p, 0));
    QVERIFY(hasThresholdEditor(p, 1));
    QVERIFY(hasThresholdEditor(p, 2));
    QVERIFY(!hasThresholdEditor(p, 3)); // the last point begins no segment
    const Range t = thresholdRange(p, 2);
    // An inner point may come within one step of its neighbours, so for inputs 60 and 140 the
    // threshold runs from about 60.01 to 139.99.
    QCOMPARE(t.minimum, 60 + kEpsilon);
    QCOMPARE(t.maximum, 140 - kEpsilon);
    QCOMPARE(pointForThreshold(p, 2, 90), QPointF(90, 70)); // the gain -20 stays
    const Range g = gainRange(p, kBox, 2);
    // The input stays at 100 while the gain is edited, so the limits are the bottom and top of the
    // box less 100: 0 - 100 and 140 - 100.
    QCOMPARE(g.minimum, -100.0);
    QCOMPARE(g.maximum, 40.0);
    QCOMPARE(pointForGain(p, kBox, 2, -30), QPointF(100, 70));
    const Range g0 = gainRange(p, kBox, 0);
    // The first point slides along the border, so its own input sets no limit. At the lowest gain
    // it sits on the bottom border at the second point's input.
    QCOMPARE(g0.minimum, -60.0); // yMin - points[1].x
    QCOMPARE(g0.maximum, 140.0); // yMax - xMin
}

void TestWdrcRules::gainOfTheFirstPointKeepsItOnABorder_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<QPointF>("point");
    QTest::newRow("positive: left border") << 25.0 << QPointF(0, 25);
    QTest::newRow("zero: the corner") << 0.0 << QPointF(0, 0);
    QTest::newRow("negative: bottom border") << -30.0 << QPointF(30, 0);
}

// The sign of the gain picks the border. A gain of 25 is the output at input 0, while -30 needs
// output 0 and therefore input 30. The old position (0, 10) has no influence.
void TestWdrcRules::gainOfTheFirstPointKeepsItOnABorder()
{
    QFETCH(double, gain);
    QFETCH(QPointF, point);
    QCOMPARE(pointForGain(Points{{0, 10}, {60, 60}, {140, 100}}, kBox, 0, gain), point);
}

// The cell text turned into the text an editor starts with: a trailing ":1" is dropped, and texts
// without it pass through unchanged.
void TestWdrcRules::ratioEditText_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("edit");
    QTest::newRow("inf") << "Inf" << "Inf";
    QTest::newRow("ratio") << "2.00:1" << "2.00";
    QTest::newRow("zero") << "0.00:1" << "0.00";
    QTest::newRow("placeholder") << "-" << "-";
}

void TestWdrcRules::ratioEditText()
{
    QFETCH(QString, cell);
    QFETCH(QString, edit);
    // The namespace has to be written out, because inside this class the plain name finds the test
    // slot and hides the function.
    QCOMPARE(ui::wdrc::ratioEditText(cell), edit);
}

// Creates just a core application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestWdrcRules)
#include "tst_wdrc_rules.moc"
