#pragma once

#include "platform/ByteWriter.h"
#include "values/ConfigBlock.h"

#include <QByteArray>
#include <QString>

// Appends the blocks, items and names of a configuration image to a byte array, checking
// every count, length, offset and id against the width of its field. The first value that
// does not fit latches an error (ok() false, errorString() names it); nothing is ever
// stored wrapped. Later writes still append, so a caller checks ok() once at the end and
// throws the bytes away when it is false.
class ConfigBlockWriter
{
public:
    // Appends to *out. base is the absolute offset of out's first byte in the image, so
    // that pos() and the offsets it checks are image offsets even when a part is built
    // aside (the mode table and the case lists are).
    explicit ConfigBlockWriter(QByteArray* out, int base = 0);

    int pos() const { return m_base + m_out->size(); }
    bool ok() const { return m_error.isEmpty(); }
    const QString& errorString() const { return m_error; }
    // Latches error (the first one stays) and returns false.
    bool fail(const QString& error);

    void u8(uint8_t v) { m_w.u8(v); }
    void u16(uint16_t v) { m_w.u16(v); }
    void bytes(const QByteArray& b) { m_w.bytes(b); }
    void zeros(int n) { m_w.fill(0, n); }

    // Checked fields. what names the field in the error: a QString, or a callable giving
    // one, so that the text is only built when a value is refused.
    template<typename What>
    bool count8(int value, const What& what)
    {
        if (value >= 0 && value <= ConfigLimit::MaxCount8) {
            m_w.u8(uint8_t(value));
            return true;
        }
        return refuse(text(what), value, 8);
    }
    template<typename What>
    bool field16(int value, const What& what)
    {
        if (value >= 0 && value <= ConfigLimit::MaxField16) {
            m_w.u16(uint16_t(value));
            return true;
        }
        return refuse(text(what), value, 16);
    }
    // An absolute image offset, which must lie below 64 KiB.
    template<typename What>
    bool offset16(int offset, const What& what)
    {
        if (offset >= 0 && offset <= ConfigLimit::MaxField16) {
            m_w.u16(uint16_t(offset));
            return true;
        }
        return fail(QStringLiteral("%1: offset %2 lies beyond 64 KiB").arg(text(what)).arg(offset));
    }

    // Tag and a length placeholder; returns the position of the length field.
    int beginBlock(uint16_t tag);
    // Patches the length of the block begun at lengthField: the bytes written since it.
    template<typename What>
    bool endBlock(int lengthField, const What& what)
    {
        const int length = pos() - lengthField - 2;
        if (length <= ConfigLimit::MaxField16 && m_w.patchU16(lengthField - m_base, uint16_t(length)))
            return true;
        return blockTooLong(text(what), length);
    }
    bool block(uint16_t tag, const QByteArray& content, const QString& what);

    // CRC, group id, n, image; returns the offset of the CRC field (-1 when refused).
    int item(int groupId, const QByteArray& image);
    // 8-bit n and the name's first n UTF-8 bytes (see nameBytes).
    void name(const QString& name);

    // The UTF-8 form of name, cut to at most 255 bytes at a character boundary.
    static QByteArray nameBytes(const QString& name);

private:
    static const QString& text(const QString& what) { return what; }
    template<typename F>
    static QString text(const F& what)
    {
        return what();
    }
    bool refuse(const QString& what, int value, int bits);
    bool blockTooLong(const QString& what, int length);

    QByteArray* m_out;
    ByteWriter m_w;
    int m_base = 0;
    QString m_error;
};
