/*
 * Turns the device's usage reply into one display line: a ByteReader takes the words in order,
 * each figure becomes a translated part, and the parts are joined with two spaces.
 */
#include "app/SysInfoText.h"

#include "platform/ByteReader.h"
#include "values/UsagePercent.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

QString formatSysInfo(const QByteArray& reply)
{
    QStringList parts{QCoreApplication::translate("MainWindow", "[System Usage]")};
    ByteReader reader(reply);
    const int count = reader.i32();
    const int ramUsed = reader.i32();
    const int ramTotal = reader.i32();
    if (!reader.ok())
        return parts.first();
    parts << QCoreApplication::translate("MainWindow", "RAM: %1K/%2K").arg(ramUsed / 1024).arg(ramTotal / 1024);
    // The announced count is capped by the whole words left: count 8 with 10 bytes remaining gives
    // 10 / 4 = 2 CPUs.
    const int cpus = std::min(count, reader.remaining() / 4);
    // A reply that announces 2 CPUs but carries one still gets the numbered form, "CPU0".
    if (cpus == 1 && count == 1) {
        parts << QCoreApplication::translate("MainWindow", "CPU Usage: %1%").arg(clampUsagePercent(reader.i32()));
    } else {
        for (int i = 0; i < cpus; ++i)
            parts << QCoreApplication::translate("MainWindow", "CPU%1 Usage: %2%").arg(i).arg(clampUsagePercent(reader.i32()));
    }
    return parts.join(QStringLiteral("  "));
}
