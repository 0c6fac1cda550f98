#pragma once

#include <QString>
#include <QStringList>

// Serial port names as the system gives them and as users type them.
namespace PortNames {

// "ttyUSB0" and "/dev/ttyUSB0" name one port: bare names get the /dev/ prefix, as
// the serial port itself resolves them; paths stay as they are.
QString normalised(const QString& name);
bool same(const QString& a, const QString& b);

// The device paths listed in SONARK_EXTRA_PORTS (colon-separated), normalised, whether
// they exist or not: pseudo-terminals and links to them are not enumerated by the system.
QStringList extraPortPaths();

// The directories whose changes may add or remove a port: the device directories and
// those holding the extra ports.
QStringList watchedDirectories();

// The system's serial ports and the extra ports that exist now, normalised and sorted.
QStringList systemPortNames();

} // namespace PortNames
