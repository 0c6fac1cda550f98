#pragma once

#include <QPointF>
#include <QString>

#include <vector>

// The rules of a WDRC input/output curve, free of widgets so that the editor, its
// table and its chart only call them. A curve is a list of points (x = input,
// y = output, dB) with the first point on the left or bottom border, the last on
// the right border, inputs strictly increasing and outputs never decreasing.
namespace ui::wdrc {

// The smallest input step between two points, taken in single precision.
constexpr double kEpsilon = double(0.01f);

struct Bounds
{
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
};

// (xMin, yMin), the middle point (integer division), (xMax, yMax).
std::vector<QPointF> initialPoints(int xMin, int xMax, int yMin, int yMax);

// Puts a requested position p of point index where the curve rules allow it:
// first point onto a border, last point onto the right border, inside the output
// range, strictly between its neighbours' inputs. Earlier points above it are
// lowered to it and later points below it raised to it; each index so moved is
// appended to moved (when given). Stores the result in points[index] and returns it.
// An index outside the list returns p unchanged.
QPointF constrainPoint(std::vector<QPointF>& points, const Bounds& b, QPointF p, int index,
                       std::vector<int>* moved = nullptr);

// Moves the first point back onto the left or bottom border along the line through
// the first two points; leaves it when it already lies on one or cannot reach one.
void firstPointToBorder(std::vector<QPointF>& points, const Bounds& b);

// Applies a ratio typed for segment row: "inf" (any case) flattens it, 0 < R < 1
// stretches its run (expander), R >= 1 lowers or raises the later points
// (compressor). Returns false and leaves points alone for text that is no positive
// number, a row outside the segments, or an edit that would leave two points on one
// input.
bool applyRatio(std::vector<QPointF>& points, const Bounds& b, int row, const QString& text);

// Inserts p between the two points whose inputs enclose it (strictly), when there
// are fewer than maxPoints points and more than one. Returns whether it did.
bool insertPoint(std::vector<QPointF>& points, int maxPoints, QPointF p);

// Erases a middle point; the first and the last stay. Returns whether it did.
bool removePoint(std::vector<QPointF>& points, int index);

enum class SegmentType { Expander, Limiter, Neutral, Compressor };

struct Segment
{
    double threshold = 0; // input of its first point
    double gain = 0;      // output minus input of its first point
    SegmentType type = SegmentType::Neutral;
    QString ratio;        // "0.00:1", "1.00:1", "%1:1"; empty for a flat segment ("Inf")
    QPointF labelPosition;
    QString label;        // its number, from 1
};

// One entry per pair of neighbouring points; none for fewer than two points.
std::vector<Segment> segments(const std::vector<QPointF>& points);

// The cell texts of a segment, as the table shows them.
QString thresholdText(const Segment& s);
QString gainText(const Segment& s);
QString typeText(SegmentType t);
QString ratioText(const Segment& s);

struct Range
{
    double minimum = 0;
    double maximum = 0;
};

// The table's editors for segment row (its first point). The threshold of row 0 is
// not editable (hasThresholdEditor). A new threshold keeps the row's gain; a new
// gain keeps its input, except for the first point, which stays on a border.
bool hasThresholdEditor(const std::vector<QPointF>& points, int row);
Range thresholdRange(const std::vector<QPointF>& points, int row);
QPointF pointForThreshold(const std::vector<QPointF>& points, int row, double threshold);
Range gainRange(const std::vector<QPointF>& points, const Bounds& b, int row);
QPointF pointForGain(const std::vector<QPointF>& points, const Bounds& b, int row, double gain);

// The ratio cell's text as the line editor shows it: "Inf", or the part before ':'.
QString ratioEditText(const QString& cellText);

} // namespace ui::wdrc
