/*
 * Holds one real number and moves it to and from image bytes, through an installed codec or as a
 * plain float whose width byteSize() picks. Both parse and parsedSize go through decode, so
 * measuring and reading accept exactly the same bytes. The range restricts decoded numbers only;
 * setValue stores whatever it is given.
 */
#include "values/DoubleValue.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/ValueRegistry.h"
#include "values/ValueVisitor.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <memory>

DoubleValue::DoubleValue(double defaultValue)
    : Value(DoubleKind), m_value(defaultValue), m_defaultValue(defaultValue)
{
}

void DoubleValue::setValue(double v)
{
    if (v == m_value)
        return;
    m_value = v;
    notifyChanged();
}

void DoubleValue::setCodec(Serializer serializer, Parser parser)
{
    m_serializer = std::move(serializer);
    m_parser = std::move(parser);
}

void DoubleValue::setRange(double minimum, double maximum)
{
    m_hasRange = true;
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
}

void DoubleValue::widenRange(double minimum, double maximum)
{
    if (!m_hasRange) {
        setRange(minimum, maximum);
        return;
    }
    // Both arguments enter both lists, so a swapped pair still works: 0..10 widened by (20, -5)
    // becomes -5..20.
    m_minimum = std::min({m_minimum, minimum, maximum});
    m_maximum = std::max({m_maximum, minimum, maximum});
}

bool DoubleValue::accepts(double v) const
{
    if (!std::isfinite(v))
        return false;
    if (!m_hasRange)
        return true;
    // A float32 field holding 0.1 decodes to slightly more than the double 0.1, so a double
    // comparison would refuse a number equal to its own upper bound.
    if (byteSize() == 4)
        return float(v) >= float(m_minimum) && float(v) <= float(m_maximum);
    return v >= m_minimum && v <= m_maximum;
}

void DoubleValue::accept(ValueVisitor* visitor, Value* other)
{
    if (visitor)
        visitor->visitDoubleValue(this, other);
}

void DoubleValue::serialize(QByteArray& out)
{
    if (m_serializer) {
        m_serializer(out, m_value);
        return;
    }
    ByteWriter w(&out);
    if (byteSize() == 4)
        w.f32(float(m_value));
    else
        w.f64(m_value);
}

int DoubleValue::decode(const char* data, int length, int offset, double& out) const
{
    const int size = byteSize();
    // Subtracting from length avoids overflow for a huge offset. With size 8 and length 10,
    // offsets 0 to 2 pass. This check also precedes a custom parser.
    if (!data || size <= 0 || offset < 0 || offset > length - size)
        return 0;
    out = 0.0;
    int n = 0;
    if (m_parser) {
        n = m_parser(data, length, offset, out);
    } else {
        ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
        r.seek(offset);
        out = size == 4 ? double(r.f32()) : r.f64();
        n = r.ok() ? size : 0;
    }
    return n > 0 && accepts(out) ? n : 0;
}

int DoubleValue::parse(const char* data, int length, int offset)
{
    double out = 0.0;
    const int n = decode(data, length, offset, out);
    if (n <= 0)
        return 0;
    // An unchanged number is consumed without a notification; the byte count is still returned so
    // that the caller can advance.
    if (!(out == m_value)) {
        m_value = out;
        notifyChanged();
    }
    return n;
}

int DoubleValue::parsedSize(const char* data, int length, int offset) const
{
    double out = 0.0;
    const int n = decode(data, length, offset, out);
    return n > 0 ? n : 0;
}

void DoubleValue::reset()
{
    setValue(m_defaultValue);
}

DoubleValue* createDoubleValue(ValueRegistry* registry, double defaultValue)
{
    if (!registry)
        return nullptr;
    // The local shared pointer ends with this function, so the returned raw pointer is valid only
    // while another owner keeps a share.
    auto value = std::make_shared<DoubleValue>(defaultValue);
    registry->addValue(value);
    return value.get();
}
