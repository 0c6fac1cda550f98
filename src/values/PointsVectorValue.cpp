/*
 * Translates a curve's points between their holder and a counted byte list. The value keeps only
 * the default points; the current ones are fetched from the holder and written back to it.
 * listSize() checks a whole list before parse() changes anything, so refused bytes leave the curve
 * as it was.
 */
#include "values/PointsVectorValue.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/CurvePointsHolder.h"
#include "values/ValueRegistry.h"
#include "values/ValueVisitor.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Two 4-byte floats, x and then y.
constexpr int kPointSize = 8;

// Bytes of the list at offset, or 0 when it does not fit; count gets the point count.
int listSize(const char* data, int length, int offset, int* count)
{
    if (!data || offset < 0 || offset > length - 4)
        return 0;
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    r.seek(offset);
    const int32_t n = r.i32();
    const int64_t points = n > 0 ? n : 0;
    // Worked out in 64 bits, because a huge count times 8 would overflow an int. Three points take
    // 4 + 8 * 3 = 28 bytes; a negative count is read as an empty list of 4 bytes.
    const int64_t size = 4 + kPointSize * points;
    // Must come before the loop below, which relies on the points lying inside the data.
    if (!r.ok() || size > int64_t(length) - offset)
        return 0;
    // A curve point that is not a number would reach the editor and the device.
    for (int64_t i = 0; i < 2 * points; ++i) {
        if (!std::isfinite(r.f32()))
            return 0;
    }
    *count = int(points);
    return int(size);
}

} // namespace

PointsVectorValue::PointsVectorValue(CurvePointsHolder* curveView)
    : Value(PointsVectorKind), m_curveView(curveView)
{
    // The default is whatever the holder has now, so it needs its initial points before the value
    // is made.
    if (m_curveView)
        m_defaultPoints = m_curveView->points();
}

std::vector<QPointF> PointsVectorValue::points() const
{
    return m_curveView ? m_curveView->points() : std::vector<QPointF>();
}

void PointsVectorValue::accept(ValueVisitor* visitor, Value* other)
{
    if (visitor)
        visitor->visitPointsVectorValue(this, other);
}

void PointsVectorValue::serialize(QByteArray& out)
{
    const std::vector<QPointF> list = points();
    ByteWriter w(&out);
    w.i32(int32_t(list.size()));
    for (const QPointF& p : list) {
        w.f32(float(p.x()));
        w.f32(float(p.y()));
    }
}

int PointsVectorValue::parsedSize(const char* data, int length, int offset) const
{
    int count = 0;
    return listSize(data, length, offset, &count);
}

int PointsVectorValue::parse(const char* data, int length, int offset)
{
    int count = 0;
    const int size = listSize(data, length, offset, &count);
    if (size == 0)
        return 0;
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    // Skips the count; listSize() has already proved that the reads below fit.
    r.seek(offset + 4);
    std::vector<QPointF> list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const float x = r.f32();
        const float y = r.f32();
        list.emplace_back(x, y);
    }
    if (m_curveView)
        m_curveView->setPoints(list);
    // Sent even when the points are the same as before, unlike IntValue::parse().
    notifyChanged();
    return size;
}

void PointsVectorValue::reset()
{
    if (m_curveView)
        m_curveView->setPoints(m_defaultPoints);
    notifyChanged();
}

PointsVectorValue* createPointsVectorValue(ValueRegistry* registry, CurvePointsHolder* curveView)
{
    if (!registry)
        return nullptr;
    auto value = std::make_shared<PointsVectorValue>(curveView);
    registry->addValue(value);
    return value.get();
}
