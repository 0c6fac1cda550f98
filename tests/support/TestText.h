#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// Texts for scenario tables: an empty string means the check held.
inline QString expectEqual(const QString& what, const QVariant& got, const QVariant& want)
{
    return got == want ? QString() : QString("%1: got %2, want %3").arg(what, got.toString(), want.toString());
}

inline QString listText(const std::vector<int>& values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(' ');
}
