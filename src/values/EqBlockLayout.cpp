#include "values/EqBlockLayout.h"

#include "platform/ByteReader.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace EqBlockLayout {

namespace {

const int kEqGroups[] = {0x1009, 0x2001, 0x2002, 0x2003, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, kCoefficientGroup};

} // namespace

bool isEqGroup(int groupId)
{
    return std::find(std::begin(kEqGroups), std::end(kEqGroups), groupId) != std::end(kEqGroups);
}

int segmentCountAt(const QByteArray& data, int groupId, int offset, int length)
{
    if (offset < 0 || offset > data.size())
        return 0;
    const int end = length < 0 || length > data.size() - offset ? data.size() : offset + length;
    ByteReader r(data, offset, end);
    if (!r.skip(4) || !r.has(4))
        return 0;
    const int32_t word = r.i32();
    if (groupId != kCoefficientGroup)
        return word;
    // The word read is the number of enabled points; the point count lies in the point
    // block behind their coefficient sections.
    const int64_t enabled = word;
    const int64_t countAt = int64_t(offset) + kHeaderBytes + enabled * kCoefficientSectionBytes + 4;
    if (enabled < 0 || countAt + 4 > int64_t(end) || !r.seek(int(countAt)))
        return 0;
    return r.i32();
}

} // namespace EqBlockLayout
