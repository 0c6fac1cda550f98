/*
 * Packs WDRC settings into fixed-size byte blocks, unpacks them, and works out the corners of the
 * two-point curve. Writers append to the caller's buffer; readers start at an offset in data whose
 * length the caller has checked. A channel's corners go out in its block but are not read back:
 * the six numbers behind them travel in their own record, which is read and clamped first and
 * applied to the values in a second step. A curve box's points pass through a holder that uses the
 * live editor while there is one and its own copy otherwise.
 */
#include "effects/drc/WdrcBlocks.h"

#include "eq/wdrc/WdrcConfigView.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"

#include <QByteArray>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The points follow the two u16 times. At 8 bytes a point, the next fields start at 4 + 6 * 8 = 52
// in the curve block and 4 + 5 * 8 = 44 in the channel block.
constexpr int kPointsOffset = 4;
constexpr int kCurveGainOffset = 52;
constexpr int kChannelMaxCorners = 5;
constexpr int kChannelCountOffset = 44;

// A slot without a value is written as 0, so the block keeps its size and layout.
int intOf(const IntValue* v)
{
    return v ? v->value() : 0;
}

double doubleOf(const DoubleValue* v)
{
    return v ? v->value() : 0.0;
}

void setInt(IntValue* v, int x)
{
    if (v)
        v->setValue(x);
}

// Writes points as x, y float32 into a zeroed run of places at out[offset].
void putPoints(QByteArray& block, int offset, const std::vector<QPointF>& points, int places)
{
    // The pairs are built apart and then overwrite just as many bytes, so the block keeps its
    // length: three points replace 24 bytes and the places after them stay zero.
    QByteArray run;
    ByteWriter w(&run);
    for (int i = 0; i < places && i < int(points.size()); ++i) {
        w.f32(float(points[size_t(i)].x()));
        w.f32(float(points[size_t(i)].y()));
    }
    block.replace(offset, run.size(), run);
}

} // namespace

// m_last copies m_initial, not the moved-from argument; this relies on m_initial being declared
// first in the class.
WdrcEditorPoints::WdrcEditorPoints(std::vector<QPointF> initial) : m_initial(std::move(initial)), m_last(m_initial)
{
}

std::vector<QPointF> WdrcEditorPoints::points() const
{
    return m_editor ? m_editor->points() : m_last;
}

void WdrcEditorPoints::setPoints(const std::vector<QPointF>& points)
{
    // The points are read back from the editor after they are set, so m_last matches what it
    // really holds. Without an editor the two-point minimum is applied here.
    if (m_editor) {
        m_editor->setPoints(points);
        remember();
    } else {
        m_last = points.size() < 2 ? m_initial : points;
    }
}

void WdrcEditorPoints::attach(ui::WdrcConfigView* editor)
{
    // The QPointer turns null when the editor is destroyed, and points() then falls back to
    // m_last.
    m_editor = editor;
    if (m_editor)
        m_editor->setPoints(m_last);
}

void WdrcEditorPoints::remember()
{
    if (m_editor)
        m_last = m_editor->points();
}

const std::vector<TwoPointRow>& twoPointRows()
{
    // The order is that of the grid; the last column gives the place in the record, which differs:
    // TK' is the third row but number 3 counted from 0, after CR'. The ranges also bound the
    // numbers read from a record.
    static const std::vector<TwoPointRow> rows = {
        {QT_TRANSLATE_NOOP("QObject", "linear gain"), 10, 0, 95, 1, 0, "dB", 0, 0},
        {QT_TRANSLATE_NOOP("QObject", "mpo"), 90, 60, 136, 1, 0, "dB", 0, 1},
        {QT_TRANSLATE_NOOP("QObject", "TK'"), 10, 10, 60, 1, 0, "dB", 1, 3},
        {QT_TRANSLATE_NOOP("QObject", "CR'"), 0.5, 0.1, 1.0, 0.1, 1, "", 1, 2},
        {QT_TRANSLATE_NOOP("QObject", "TK"), 40, 40, 80, 1, 0, "dB", 2, 5},
        {QT_TRANSLATE_NOOP("QObject", "CR"), 2.0, 1.0, 4.0, 0.1, 1, "", 2, 4},
    };
    return rows;
}

// Returns a reference so that the slot itself can be filled when the values are made. Any index
// outside 0 to 4 gives the TK slot, so callers must stay within 0 to 5.
DoubleValue*& twoPointSlot(ChannelWdrcSlots& parts, int recordIndex)
{
    switch (recordIndex) {
    case 0:
        return parts.linearGain;
    case 1:
        return parts.mpo;
    case 2:
        return parts.crSmall;
    case 3:
        return parts.tkSmall;
    case 4:
        return parts.cr;
    default:
        return parts.tk;
    }
}

DoubleValue* twoPointSlot(const ChannelWdrcSlots& parts, int recordIndex)
{
    // The cast is harmless because the pointer is returned by value and the slot is not written.
    return twoPointSlot(const_cast<ChannelWdrcSlots&>(parts), recordIndex);
}

void writeWdrcBlock(const WdrcCurveSlots& parts, QByteArray& out)
{
    QByteArray block;
    ByteWriter w(&block);
    w.u16(uint16_t(intOf(parts.attackTime)));
    w.u16(uint16_t(intOf(parts.releaseTime)));
    // Reserves 48 zero bytes for the points, which are filled in last; the writer carries on
    // behind them, so the gains land at 52 and 56.
    block.append(QByteArray(kCurveGainOffset - kPointsOffset, '\0'));
    w.f32(float(doubleOf(parts.inputGain)));
    w.f32(float(doubleOf(parts.outputGain)));
    const std::vector<QPointF> points = parts.points ? parts.points->points() : std::vector<QPointF>();
    w.u8(uint8_t(points.size()));
    w.u8(uint8_t(intOf(parts.rmsTime)));
    w.u8(uint8_t(intOf(parts.detectMode)));
    w.u8(uint8_t(intOf(parts.precision)));
    w.u32(0);
    putPoints(block, kPointsOffset, points, kWdrcCurveMaxPoints);
    out.append(block);
}

bool wdrcBlockFits(const char* data, int offset, const WdrcCurveSlots& parts)
{
    ByteReader r(reinterpret_cast<const uint8_t*>(data + offset), kWdrcCurveBlockSize);
    r.skip(kPointsOffset);
    std::vector<float> numbers;
    // The point count lies behind the points and gains, so all twelve numbers are read before it
    // is known how many matter.
    for (int i = 0; i < 2 * kWdrcCurveMaxPoints; ++i)
        numbers.push_back(r.f32());
    const float inputGain = r.f32();
    const float outputGain = r.f32();
    const int count = std::min(int(r.u8()), kWdrcCurveMaxPoints);
    if (!r.ok())
        return false;
    const auto taken = [](const DoubleValue* v, float x) { return v ? v->accepts(x) : std::isfinite(x); };
    if (!taken(parts.inputGain, inputGain) || !taken(parts.outputGain, outputGain))
        return false;
    // Places past the count are ignored: with a count of 3 the first six numbers must be finite
    // and the other six may hold anything.
    return std::all_of(numbers.begin(), numbers.begin() + 2 * count, [](float x) { return std::isfinite(x); });
}

void readWdrcBlock(const char* data, int offset, WdrcCurveSlots& parts)
{
    ByteReader r(reinterpret_cast<const uint8_t*>(data + offset), kWdrcCurveBlockSize);
    setInt(parts.attackTime, r.u16());
    setInt(parts.releaseTime, r.u16());
    std::vector<QPointF> points;
    for (int i = 0; i < kWdrcCurveMaxPoints; ++i) {
        const float x = r.f32();
        const float y = r.f32();
        points.emplace_back(x, y);
    }
    const float inputGain = r.f32();
    const float outputGain = r.f32();
    const int count = r.u8();
    if (parts.inputGain && std::isfinite(inputGain))
        parts.inputGain->setValue(inputGain);
    if (parts.outputGain && std::isfinite(outputGain))
        parts.outputGain->setValue(outputGain);
    setInt(parts.rmsTime, r.u8());
    setInt(parts.detectMode, r.u8());
    setInt(parts.precision, r.u8());
    // A count above six is cut to the places the block has. A count of 0 or 1 goes through as
    // well, and the holder then falls back to its initial points if it has no editor.
    points.resize(size_t(std::min(count, kWdrcCurveMaxPoints)));
    const bool finite = std::all_of(points.begin(), points.end(), [](const QPointF& p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
    if (parts.points && finite)
        parts.points->setPoints(points);
}

void writeChannelWdrcBlock(const ChannelWdrcSlots& parts, QByteArray& out)
{
    QByteArray block;
    ByteWriter w(&block);
    w.u16(uint16_t(intOf(parts.attackTime)));
    w.u16(uint16_t(intOf(parts.releaseTime)));
    block.append(QByteArray(kChannelCountOffset - kPointsOffset, '\0'));
    const std::vector<QPointF> corners = twoPointWdrcCurve(parts);
    w.u8(uint8_t(std::min(int(corners.size()), kChannelMaxCorners)));
    w.u8(uint8_t(intOf(parts.rmsTime)));
    w.u8(uint8_t(intOf(parts.detectMode)));
    w.u8(uint8_t(intOf(parts.curveMode)));
    putPoints(block, kPointsOffset, corners, kChannelMaxCorners);
    out.append(block);
}

void readChannelWdrcBlock(const char* data, int offset, ChannelWdrcSlots& parts)
{
    ByteReader r(reinterpret_cast<const uint8_t*>(data + offset), kChannelWdrcBlockSize);
    const int attack = r.u16();
    const int release = r.u16();
    // Skips the corners and their count, since they are derived from the six two-point numbers and
    // have no values of their own.
    r.seek(kChannelCountOffset + 1);
    const int rms = r.u8();
    const int detect = r.u8();
    const int curve = r.u8();
    setInt(parts.attackTime, attack);
    setInt(parts.releaseTime, release);
    setInt(parts.detectMode, detect);
    setInt(parts.rmsTime, rms);
    setInt(parts.curveMode, curve);
}

void writeTwoPointRecord(const ChannelWdrcSlots& parts, QByteArray& out)
{
    ByteWriter w(&out);
    for (int i = 0; i < 6; ++i)
        w.f32(float(doubleOf(twoPointSlot(parts, i))));
}

// Stops at the first number that is not finite and leaves out untouched. A finite number outside
// its range is no failure: a TK' of 5 becomes 10.
bool readTwoPointRecord(const char* data, int offset, double out[6])
{
    ByteReader r(reinterpret_cast<const uint8_t*>(data + offset), kTwoPointRecordSize);
    double numbers[6];
    for (double& n : numbers) {
        const float f = r.f32();
        if (!std::isfinite(f))
            return false;
        n = f;
    }
    for (const TwoPointRow& row : twoPointRows())
        out[row.recordIndex] = std::clamp(numbers[row.recordIndex], row.minimum, row.maximum);
    return r.ok();
}

void applyTwoPointRecord(const double numbers[6], ChannelWdrcSlots& parts)
{
    for (int i = 0; i < 6; ++i) {
        if (DoubleValue* v = twoPointSlot(parts, i))
            v->setValue(numbers[i]);
    }
}

std::vector<QPointF> twoPointWdrcCurve(float linearGain, float tk1, float slope1, float tk2, float slope2,
                                       float maxInput, float mpo)
{
    const float g = linearGain;
    const float m = mpo;
    const float x = maxInput;
    std::vector<std::pair<float, float>> raw;
    // Both outer lines are fixed by continuity with the middle one, y = x + g: y0 and yh are their
    // outputs at input 0. With the default rows (g 10, TK' 10, slope 2, TK 40, slope 0.5) y0 is 0
    // and yh is 30.
    const float y0 = (1.0f - slope1) * tk1 + g;
    const float yh = (1.0f - slope2) * tk2 + g;
    // A lambda, so that a branch that has reached the mpo ceiling can stop adding corners while
    // the clean-up below still runs. The defaults give (0,0), (10,20), (40,50), (120,90),
    // (140,90).
    [&] {
        if (y0 < 0.0f) {
            // Starts where the line crosses zero output, as the curve does not go below it: y0 -10
            // and slope 2 start it at input 5.
            raw.emplace_back(-y0 / slope1, 0.0f);
        } else if (y0 < m) {
            raw.emplace_back(0.0f, y0);
        } else {
            raw.emplace_back(0.0f, m);
            raw.emplace_back(x, m);
            return;
        }
        // Input at which the first line reaches the ceiling; if that comes before TK', the later
        // segments are never reached. xm and xb do the same for the other two lines.
        const float xa = (m - y0) / slope1;
        if (tk1 > xa) {
            raw.emplace_back(xa, m);
            raw.emplace_back(x, m);
            return;
        }
        raw.emplace_back(tk1, tk1 + g);
        const float xm = m - g;
        if (tk2 > xm) {
            raw.emplace_back(xm, m);
            raw.emplace_back(x, m);
            return;
        }
        raw.emplace_back(tk2, tk2 + g);
        const float xb = (m - yh) / slope2;
        if (x > xb) {
            raw.emplace_back(xb, m);
            raw.emplace_back(x, m);
        } else {
            raw.emplace_back(x, slope2 * x + yh);
        }
    }();

    std::vector<std::pair<float, float>> kept;
    for (const auto& p : raw) {
        // Two corners at the same input keep the first, so the inputs do not repeat.
        if (!kept.empty() && p.first == kept.back().first)
            continue;
        if (kept.size() >= 2) {
            const auto& a = kept[kept.size() - 2];
            const auto& b = kept.back();
            // Compares slopes by cross products, which needs no division. If the last corner lies
            // on a straight line it is replaced: (0,10), (10,20), (40,50) gives 300 on both sides
            // and loses (10,20).
            const float lhs = (b.second - a.second) * (p.first - b.first);
            const float rhs = (p.second - b.second) * (b.first - a.first);
            if (lhs == rhs) {
                kept.back() = p;
                continue;
            }
        }
        kept.push_back(p);
    }
    std::vector<QPointF> out;
    for (const auto& p : kept) {
        qDebug() << "x=" << p.first << ", y=" << p.second;
        out.emplace_back(p.first, p.second);
    }
    return out;
}

std::vector<QPointF> twoPointWdrcCurve(const ChannelWdrcSlots& parts)
{
    // The slope is the inverse of the ratio: CR 2 gives 0.5, CR' 0.5 gives 2. Both values must
    // exist and be above zero, which the rows' minimums of 0.1 and 1.0 ensure.
    const float slope1 = float(1.0 / doubleOf(parts.crSmall));
    const float slope2 = float(1.0 / doubleOf(parts.cr));
    return twoPointWdrcCurve(float(doubleOf(parts.linearGain)), float(doubleOf(parts.tkSmall)), slope1,
                             float(doubleOf(parts.tk)), slope2, kWdrcMaxInput, float(doubleOf(parts.mpo)));
}
