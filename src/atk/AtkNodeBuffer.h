#pragma once

#include <QByteArray>

namespace atk {

// One block buffer of a port, zero-filled when made.
struct AtkNodeBuffer
{
    explicit AtkNodeBuffer(int bytes) : size(bytes > 0 ? bytes : 0), data(size, '\0') {}

    int size = 0;
    QByteArray data;
};

} // namespace atk
