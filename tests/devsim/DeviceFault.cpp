/*
 * Tests whether a fault still has uses left and fits a request's first word.
 */
#include "devsim/DeviceFault.h"

#include "devsim/DeviceBytes.h"

namespace devsim {

bool DeviceFault::matches(const QByteArray& payload) const
{
    if (count == 0)
        return false;
    // Payloads under 4 bytes match only a negative `commandWord`.
    return commandWord < 0 || (payload.size() >= 4 && le32(payload, 0) == quint32(commandWord));
}

} // namespace devsim
