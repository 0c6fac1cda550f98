/*
 * Converts a four-part version between bytes, dotted text and integer fields, and compares
 * versions by those fields. Unusable input gives zeros, not an error, so callers cannot tell it
 * from a genuine 0.0.0.0.
 */
#include "values/EQVer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <tuple>

EQVer EQVer::fromBytes(const QByteArray& bytes, int offset)
{
    EQVer ver;
    if (offset < 0 || bytes.size() - offset < 4)
        return ver;
    // Where char is signed, byte 0xC8 would read as -56 without the cast; with it the field is
    // 200.
    ver.a = uint8_t(bytes[offset]);
    ver.b = uint8_t(bytes[offset + 1]);
    ver.c = uint8_t(bytes[offset + 2]);
    ver.d = uint8_t(bytes[offset + 3]);
    return ver;
}

QByteArray EQVer::toBytes(const EQVer& ver)
{
    QByteArray out(4, '\0');
    // Larger numbers wrap: 300 is stored as 44.
    out[0] = char(ver.a & 0xFF);
    out[1] = char(ver.b & 0xFF);
    out[2] = char(ver.c & 0xFF);
    out[3] = char(ver.d & 0xFF);
    return out;
}

QByteArray EQVer::toBytes() const
{
    return toBytes(*this);
}

EQVer EQVer::fromString(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    EQVer ver;
    if (parts.size() != 4)
        return ver;
    ver.a = parts[0].toInt(nullptr, 10);
    ver.b = parts[1].toInt(nullptr, 10);
    ver.c = parts[2].toInt(nullptr, 10);
    ver.d = parts[3].toInt(nullptr, 10);
    return ver;
}

QString EQVer::toString(const EQVer& ver)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ver.a).arg(ver.b).arg(ver.c).arg(ver.d);
}

QString EQVer::toString() const
{
    return toString(*this);
}

void EQVer::registerMetaType()
{
    qRegisterMetaType<EQVer>("EQVer");
}

bool operator==(const EQVer& x, const EQVer& y)
{
    return std::tie(x.a, x.b, x.c, x.d) == std::tie(y.a, y.b, y.c, y.d);
}

bool operator!=(const EQVer& x, const EQVer& y)
{
    return !(x == y);
}

bool operator<(const EQVer& x, const EQVer& y)
{
    return std::tie(x.a, x.b, x.c, x.d) < std::tie(y.a, y.b, y.c, y.d);
}
