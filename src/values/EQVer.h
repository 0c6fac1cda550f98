#pragma once

#include <QMetaType>
#include <cstdint>

class QByteArray;
class QString;

// Version a.b.c.d of a channel's firmware configuration and of a configuration image.
struct EQVer
{
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;

    // The four bytes at offset, each 0..255; all 0 when fewer than four bytes are there.
    static EQVer fromBytes(const QByteArray& bytes, int offset);
    // The low byte of a, b, c, d in that order.
    static QByteArray toBytes(const EQVer& ver);
    QByteArray toBytes() const;
    // "a.b.c.d"; anything but exactly four dot-separated parts gives all 0, and a part
    // that is not a decimal number (also an empty one) gives 0 for that field.
    static EQVer fromString(const QString& text);
    static QString toString(const EQVer& ver);
    QString toString() const;

    // Registers the metatype "EQVer" for queued signals.
    static void registerMetaType();
};

bool operator==(const EQVer& x, const EQVer& y);
bool operator!=(const EQVer& x, const EQVer& y);
// Field by field in the order a, b, c, d.
bool operator<(const EQVer& x, const EQVer& y);

Q_DECLARE_METATYPE(EQVer)
