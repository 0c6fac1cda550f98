/*
 * Computes a compressor curve on plain point lists: where a requested point may go, what a typed
 * threshold, gain or ratio does, and how segments read as text. No state is kept between calls;
 * functions that change the curve take the list by reference, while the pointFor functions return
 * a position for the caller to apply. applyRatio uses firstPointToBorder and
 * inputsStrictlyIncrease to restore and check the curve after shifting inputs. segments derives
 * type and ratio from neighbouring points, and the text functions turn its entries into cell
 * contents.
 */
#include "eq/wdrc/WdrcCurveRules.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace ui::wdrc {

namespace {

// The table's texts belong to the editor's translation context.
QString trView(const char* text)
{
    // The context must match the one in the QT_TRANSLATE_NOOP marks below, or the lookup falls
    // back to the source text.
    return QCoreApplication::translate("ui::WdrcConfigView", text);
}

int count(const std::vector<QPointF>& points)
{
    return int(points.size());
}

bool inputsStrictlyIncrease(const std::vector<QPointF>& points)
{
    for (int i = 0; i + 1 < count(points); ++i) {
        // Written as a negated "less than" so that a NaN input also fails the test.
        if (!(points[size_t(i)].x() < points[size_t(i) + 1].x()))
            return false;
    }
    return true;
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

std::vector<QPointF> initialPoints(int xMin, int xMax, int yMin, int yMax)
{
    return {QPointF(xMin, yMin), QPointF(xMin + (xMax - xMin) / 2, yMin + (yMax - yMin) / 2), QPointF(xMax, yMax)};
}

QPointF constrainPoint(std::vector<QPointF>& points, const Bounds& b, QPointF p, int index, std::vector<int>* moved)
{
    const int n = count(points);
    if (index < 0 || index >= n)
        return p;
    if (index == 0) {
        // Off both borders, the larger coordinate decides: with borders at 0, (30, 10) goes to
        // (30, 0) and (10, 30) to (0, 30).
        if (p.x() != b.xMin && p.y() != b.yMin) {
            if (p.x() > p.y())
                p.setY(b.yMin);
            else
                p.setX(b.xMin);
        }
        p.setX(std::max(p.x(), b.xMin));
        p.setY(std::max(p.y(), b.yMin));
    }
    if (index == n - 1)
        p.setX(b.xMax);
    p.setY(std::max(std::min(p.y(), b.yMax), b.yMin));

    if (index > 0) {
        const QPointF prev = points[size_t(index) - 1];
        // Inputs equal in single precision count as the same. With the previous input at 40, a
        // request for 38 becomes about 40.01, which also keeps the divisor below positive.
        if (float(prev.x()) >= float(p.x()))
            p.setX(prev.x() + kEpsilon);
        // A negative slope means the output would fall. With outputs 10, 30, 50, moving the last
        // to 20 gives 10, 20, 20.
        if ((p.y() - prev.y()) / (p.x() - prev.x()) < 0) {
            for (int j = index - 1; j >= 0; --j) {
                if (points[size_t(j)].y() > p.y()) {
                    points[size_t(j)].setY(p.y());
                    if (moved)
                        moved->push_back(j);
                }
            }
        }
    }
    if (index < n - 1) {
        const QPointF next = points[size_t(index) + 1];
        if (float(p.x()) >= float(next.x()))
            p.setX(next.x() - kEpsilon);
        // The mirror case: with outputs 10, 30, 50, raising the first to 40 lifts the second to 40
        // and leaves the third.
        if ((next.y() - p.y()) / (next.x() - p.x()) < 0) {
            for (int j = index + 1; j < n; ++j) {
                if (points[size_t(j)].y() < p.y()) {
                    points[size_t(j)].setY(p.y());
                    if (moved)
                        moved->push_back(j);
                }
            }
        }
    }
    points[size_t(index)] = p;
    return p;
}

void firstPointToBorder(std::vector<QPointF>& points, const Bounds& b)
{
    if (count(points) < 2)
        return;
    QPointF& first = points[0];
    const double x0 = first.x();
    const double y0 = first.y();
    const double x1 = points[1].x();
    const double y1 = points[1].y();
    if ((x0 == b.xMin && y0 >= b.yMin) || (y0 == b.yMin && x0 >= b.xMin))
        return;
    // A vertical line has no slope to divide by; it meets the bottom border straight below the
    // point.
    if (x0 == x1) {
        first.setY(b.yMin);
        return;
    }
    // Output of the line at the left border. With borders at 0, (10, 20) and (30, 40) give 10, so
    // the first point becomes (0, 10).
    const double h = y0 + (b.xMin - x0) * (y0 - y1) / (x0 - x1);
    if (h >= b.yMin) {
        first = QPointF(b.xMin, h);
        return;
    }
    if (y0 == y1)
        return; // a flat line never reaches the bottom border
    // The line passes below the corner, so take its input at the bottom border: (10, 5) and (30,
    // 45) give 7.5, hence (7.5, 0).
    const double crossing = x0 + (b.yMin - y0) * (x0 - x1) / (y0 - y1);
    if (crossing >= b.xMin)
        first = QPointF(crossing, b.yMin);
}

bool applyRatio(std::vector<QPointF>& points, const Bounds& b, int row, const QString& text)
{
    const int n = count(points);
    if (row < 0 || row >= n - 1)
        return false;
    // All work is done on a copy and swapped in at the end, so a refused edit leaves the caller's
    // points alone.
    std::vector<QPointF> next = points;
    const QPointF start = next[size_t(row)];
    const QPointF end = next[size_t(row) + 1];
    const double rise = end.y() - start.y();

    const QString t = text.trimmed();
    if (t.compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0 || t == trView("Inf")) {
        // Lowering the later points by the same rise flattens this segment and keeps the shape of
        // those after it.
        for (int j = row + 1; j < n; ++j)
            next[size_t(j)].ry() -= rise;
    } else {
        bool ok = false;
        const double ratio = t.toDouble(&ok);
        if (!ok || !std::isfinite(ratio) || ratio <= 0)
            return false;
        if (ratio < 1) {
            // A run shorter than the input step would put two points on one input.
            if (rise * ratio < kEpsilon)
                return false;
            // The end point stays and the start moves to a run of rise * ratio. From (40, 40) to
            // (60, 60) with ratio 0.5 the run becomes 10, so w is 10 and the start lands on input
            // 50.
            const double w = end.x() - rise * ratio - start.x();
            next[0].rx() += w;
            for (int j = 1; j <= row; ++j)
                next[size_t(j)].setX(std::max(b.xMin, next[size_t(j)].x() + w));
            firstPointToBorder(next, b);
            // The clamp to xMin above can put several points on one input; such an edit is
            // refused.
            if (!inputsStrictlyIncrease(next))
                return false;
        } else {
            // The start stays and the output of the end changes by c. From (40, 40) to (80, 80)
            // with ratio 2, c is -20: the end drops to 60 and later points drop by 20 too.
            const double c = (end.x() - start.x()) / ratio + start.y() - end.y();
            for (int j = row + 1; j < n; ++j)
                next[size_t(j)].setY(std::min(b.yMax, next[size_t(j)].y() + c));
        }
    }
    points.swap(next);
    return true;
}

bool insertPoint(std::vector<QPointF>& points, int maxPoints, QPointF p)
{
    const int n = count(points);
    if (n >= maxPoints || n == 1)
        return false;
    for (int i = 0; i + 1 < n; ++i) {
        // Both comparisons are strict, so an input already taken by a point is refused.
        if (points[size_t(i)].x() < p.x() && p.x() < points[size_t(i) + 1].x()) {
            points.insert(points.begin() + i + 1, p);
            return true;
        }
    }
    return false;
}

bool removePoint(std::vector<QPointF>& points, int index)
{
    if (index <= 0 || index >= count(points) - 1)
        return false;
    points.erase(points.begin() + index);
    return true;
}

std::vector<Segment> segments(const std::vector<QPointF>& points)
{
    std::vector<Segment> out;
    for (int i = 0; i + 1 < count(points); ++i) {
        const QPointF a = points[size_t(i)];
        const QPointF z = points[size_t(i) + 1];
        Segment s;
        s.threshold = a.x();
        s.gain = a.y() - a.x();
        s.labelPosition = QPointF((a.x() + z.x()) / 2, (a.y() + z.y()) / 2 + 1);
        s.label = QStringLiteral("%1").arg(i + 1);
        // Equal inputs would divide by zero below, so a vertical step gets a fixed ratio text.
        if (z.x() == a.x()) {
            s.type = SegmentType::Expander;
            s.ratio = QStringLiteral("0.00:1");
        } else {
            const double slope = (z.y() - a.y()) / (z.x() - a.x());
            // The ratio is the inverse of the slope: 0.5 reads "2.00:1". The comparisons are
            // exact, so a slope of 0.999 is a Compressor although its text rounds to "1.00:1".
            if (slope == 0) {
                s.type = SegmentType::Limiter;
            } else if (slope == 1) {
                s.type = SegmentType::Neutral;
                s.ratio = QStringLiteral("1.00:1");
            } else {
                s.type = slope < 1 ? SegmentType::Compressor : SegmentType::Expander;
                s.ratio = QStringLiteral("%1:1").arg(1 / slope, 0, 'f', 2);
            }
        }
        out.push_back(s);
    }
    return out;
}

QString thresholdText(const Segment& s)
{
    return twoDecimals(s.threshold);
}

QString gainText(const Segment& s)
{
    return twoDecimals(s.gain);
}

QString typeText(SegmentType t)
{
    switch (t) {
    case SegmentType::Expander:
        return trView(QT_TRANSLATE_NOOP("ui::WdrcConfigView", "Expander"));
    case SegmentType::Limiter:
        return trView(QT_TRANSLATE_NOOP("ui::WdrcConfigView", "Limiter"));
    case SegmentType::Compressor:
        return trView(QT_TRANSLATE_NOOP("ui::WdrcConfigView", "Compressor"));
    case SegmentType::Neutral:
        break;
    }
    return trView(QT_TRANSLATE_NOOP("ui::WdrcConfigView", "Neutral"));
}

QString ratioText(const Segment& s)
{
    if (s.type == SegmentType::Limiter)
        return trView(QT_TRANSLATE_NOOP("ui::WdrcConfigView", "Inf"));
    return s.ratio;
}

bool hasThresholdEditor(const std::vector<QPointF>& points, int row)
{
    return row > 0 && row < count(points) - 1;
}

Range thresholdRange(const std::vector<QPointF>& points, int row)
{
    if (!hasThresholdEditor(points, row))
        return {};
    return {points[size_t(row) - 1].x() + kEpsilon, points[size_t(row) + 1].x() - kEpsilon};
}

QPointF pointForThreshold(const std::vector<QPointF>& points, int row, double threshold)
{
    if (row < 0 || row >= count(points))
        return {};
    const QPointF p = points[size_t(row)];
    // Output moves along with input to keep the gain: (40, 55) with threshold 45 becomes (45, 60).
    return QPointF(threshold, threshold + (p.y() - p.x()));
}

Range gainRange(const std::vector<QPointF>& points, const Bounds& b, int row)
{
    if (row < 0 || row >= count(points) - 1)
        return {};
    // The first point slides along two borders, so its range runs from the bottom border below the
    // second point up to the top of the left border.
    if (row == 0)
        return {b.yMin - points[1].x(), b.yMax - b.xMin};
    const double x = points[size_t(row)].x();
    return {b.yMin - x, b.yMax - x};
}

QPointF pointForGain(const std::vector<QPointF>& points, const Bounds& b, int row, double gain)
{
    if (row < 0 || row >= count(points))
        return {};
    if (row == 0) {
        // Gains from the corner's value upwards lie on the left border, smaller ones on the
        // bottom. With borders at 0, gain 15 gives (0, 15) and gain -20 gives (20, 0).
        if (gain >= b.yMin - b.xMin)
            return QPointF(b.xMin, b.xMin + gain);
        return QPointF(b.yMin - gain, b.yMin);
    }
    const double x = points[size_t(row)].x();
    return QPointF(x, x + gain);
}

QString ratioEditText(const QString& cellText)
{
    if (cellText == trView("Inf"))
        return cellText;
    // "2.00:1" becomes "2.00", which applyRatio can parse again; a text without a colon comes back
    // whole.
    return cellText.section(QLatin1Char(':'), 0, 0);
}

} // namespace ui::wdrc
