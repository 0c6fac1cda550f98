/*
 * Selects the faults that act on one request and updates their counters in place, taking no lock
 * itself, so callers must hold `mutex`.
 */
#include "devsim/DeviceCore.h"

#include <algorithm>

namespace devsim {

QVector<DeviceFault> DeviceCore::takeFaults(const QByteArray& payload)
{
    QVector<DeviceFault> taken;
    for (DeviceFault& f : faults) {
        if (!f.matches(payload))
            continue;
        // With `every` 3, the third and sixth matches act; skipped matches leave `count`
        // unchanged.
        if (++f.seen % f.every != 0)
            continue;
        taken.append(f);
        // Negative counts stay untouched, so the erase below never drops them.
        if (f.count > 0)
            --f.count;
    }
    faults.erase(std::remove_if(faults.begin(), faults.end(), [](const DeviceFault& f) { return f.count == 0; }),
                 faults.end());
    return taken;
}

} // namespace devsim
