#pragma once

#include "atk/params/AtkTableParam.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"

#include <QByteArray>

// Helpers of the hand-written block codecs of the parameter sets.
namespace atk::block {

inline ByteReader readerOf(const char* data, int length)
{
    return ByteReader(reinterpret_cast<const uint8_t*>(data), length);
}

// Fills the group's block through fill, zero-padded to size.
template <class Fill>
void write(QByteArray& out, int size, Fill fill)
{
    QByteArray block;
    ByteWriter w(&block);
    fill(w);
    if (block.size() < size)
        block.append(size - block.size(), '\0');
    out.append(block);
}

inline IntValue* intAt(const AtkTableParam* p, int i)
{
    return static_cast<IntValue*>(p->field(i));
}

inline DoubleValue* realAt(const AtkTableParam* p, int i)
{
    return static_cast<DoubleValue*>(p->field(i));
}

} // namespace atk::block
