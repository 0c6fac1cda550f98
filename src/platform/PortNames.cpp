/*
 * Builds the port list and the list of directories to watch from two sources, the system's
 * enumeration and an environment variable. Both go through normalised(), so that names can be
 * compared as plain text.
 */
#include "platform/PortNames.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace PortNames {

QString normalised(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./"))
        || name.startsWith(QLatin1String("../")))
        return name;
    return QLatin1String("/dev/") + name;
}

// Compares spelling only: a link and the device it points to count as different ports.
bool same(const QString& a, const QString& b)
{
    return normalised(a) == normalised(b);
}

QStringList extraPortPaths()
{
    QStringList paths;
    const QStringList names =
        QString::fromLocal8Bit(qgetenv("SONARK_EXTRA_PORTS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& name : names)
        paths.append(normalised(name));
    return paths;
}

QStringList watchedDirectories()
{
    QStringList dirs{QStringLiteral("/dev"), QStringLiteral("/dev/serial/by-id"), QStringLiteral("/dev/pts")};
    for (const QString& path : extraPortPaths()) {
        // The parent directory is what changes when a port comes or goes: /tmp/portA adds /tmp,
        // while /dev/pts/3 adds nothing new.
        const QString dir = QFileInfo(path).absolutePath();
        if (!dirs.contains(dir))
            dirs.append(dir);
    }
    return dirs;
}

QStringList systemPortNames()
{
    QStringList names;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos)
        names.append(normalised(info.systemLocation()));
    for (const QString& path : extraPortPaths()) {
        if (QFileInfo::exists(path))
            names.append(path);
    }
    names.sort();
    // An extra port that the system also enumerates would otherwise appear twice.
    names.removeDuplicates();
    return names;
}

} // namespace PortNames
