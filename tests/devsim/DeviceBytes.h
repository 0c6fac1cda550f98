#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace devsim {

// Little-endian field access for the device side. Reads past the end yield 0; callers
// check lengths first, these only keep a slip from reading foreign memory.
inline quint32 readLe(const QByteArray& bytes, int offset, int width)
{
    quint32 v = 0;
    if (offset < 0 || width < 0 || offset + width > bytes.size())
        return 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | quint8(bytes.at(offset + i));
    return v;
}

inline quint16 le16(const QByteArray& bytes, int offset) { return quint16(readLe(bytes, offset, 2)); }
inline quint32 le32(const QByteArray& bytes, int offset) { return readLe(bytes, offset, 4); }

inline void putLe(QByteArray& out, quint32 v, int width)
{
    for (int i = 0; i < width; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

inline void putLe16(QByteArray& out, quint32 v) { putLe(out, v, 2); }
inline void putLe32(QByteArray& out, quint32 v) { putLe(out, v, 4); }

inline void setLe16(QByteArray& out, int offset, quint32 v)
{
    out[offset] = char(v & 0xFF);
    out[offset + 1] = char((v >> 8) & 0xFF);
}

// Builds a byte array from 32-bit words, the shape of every command payload.
inline QByteArray words(std::initializer_list<quint32> list)
{
    QByteArray out;
    for (quint32 w : list)
        putLe32(out, w);
    return out;
}

} // namespace devsim
