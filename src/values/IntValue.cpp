/*
 * Holds one int and carries it to and from a byte image whose width comes from byteSize().
 * setValue() and parse() store the new number before they notify, so a listener reads the current
 * one. parse() and parsedSize() both go through decode(), so they accept the same bytes.
 */
#include "values/IntValue.h"

#include "values/ValueRegistry.h"
#include "values/ValueVisitor.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

IntValue::IntValue(int defaultValue)
    : Value(IntKind), m_value(defaultValue), m_defaultValue(defaultValue), m_signed(defaultValue < 0)
{
}

void IntValue::setValue(int v)
{
    if (v == m_value)
        return;
    m_value = v;
    notifyChanged();
}

void IntValue::setCodec(Serializer serializer, Parser parser)
{
    m_serializer = std::move(serializer);
    m_parser = std::move(parser);
}

void IntValue::accept(ValueVisitor* visitor, Value* other)
{
    if (visitor)
        visitor->visitIntValue(this, other);
}

void IntValue::serialize(QByteArray& out)
{
    if (m_serializer) {
        m_serializer(out, m_value);
        return;
    }
    const uint32_t bits = uint32_t(m_value);
    for (int i = 0; i < byteSize(); ++i) {
        // Bytes past the fourth repeat the sign: -2 gives FE FF at width 2 and FE FF FF FF FF at
        // width 5.
        const uint8_t b = i < 4 ? uint8_t(bits >> (8 * i)) : (m_value < 0 ? 0xFF : 0x00);
        out.append(char(b));
    }
}

bool IntValue::decode(const char* data, int length, int offset, int& out) const
{
    const int size = byteSize();
    // Comparing with length - size avoids the overflow that offset + size could hit.
    if (!data || size <= 0 || offset < 0 || offset > length - size)
        return false;
    out = 0;
    if (m_parser)
        return m_parser(data, length, offset, out) != 0;
    const int n = size < 4 ? size : 4;
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
        bits |= uint32_t(uint8_t(data[offset + i])) << (8 * i);
    // Sign extension: the single byte FE has bit 7 set, so bits becomes FFFFFFFE, which is -2. The
    // n < 4 test also keeps the shifts below 32.
    if (m_signed && n < 4 && (bits & (1u << (8 * n - 1))))
        bits |= ~((1u << (8 * n)) - 1u);
    out = int32_t(bits);
    return true;
}

int IntValue::parse(const char* data, int length, int offset)
{
    int out = 0;
    if (!decode(data, length, offset, out))
        return 0;
    if (out != m_value) {
        m_value = out;
        notifyChanged();
    }
    return byteSize();
}

int IntValue::parsedSize(const char* data, int length, int offset) const
{
    int out = 0;
    return decode(data, length, offset, out) ? byteSize() : 0;
}

void IntValue::reset()
{
    setValue(m_defaultValue);
}

IntValue* createIntValue(ValueRegistry* registry, int defaultValue)
{
    if (!registry)
        return nullptr;
    auto value = std::make_shared<IntValue>(defaultValue);
    registry->addValue(value);
    // A non-owning pointer, valid while the registry keeps its share.
    return value.get();
}
