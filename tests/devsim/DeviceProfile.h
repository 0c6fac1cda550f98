#pragma once

#include <QString>
#include <QStringList>

namespace devsim {

class DeviceState;

// Named starting states of the firmware. "standard" fills every channel the tool uses; the
// others change one thing on top of it.
class DeviceProfile
{
public:
    static QStringList names();
    // Replaces `state` by the profile; false (and `state` untouched) for an unknown name.
    static bool apply(const QString& name, DeviceState& state);
};

} // namespace devsim
