#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstring>

// Bounds-checked little-endian reader over outside bytes (device replies, files).
// A read past the end returns 0 and latches ok() to false; nothing ever reads
// beyond [begin, end). Parsers read a whole record, then check ok() once.
class ByteReader
{
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, int size) : m_data(data), m_end(size > 0 && data ? size : 0) {}
    explicit ByteReader(const QByteArray& bytes)
        : ByteReader(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()) {}
    // The reader does not own the bytes: a temporary would dangle.
    explicit ByteReader(QByteArray&&) = delete;
    ByteReader(QByteArray&&, int, int = -1) = delete;
    // Reader over bytes[pos, end); end < 0 means the end of the array.
    ByteReader(const QByteArray& bytes, int pos, int end = -1)
        : ByteReader(bytes)
    {
        if (end >= 0 && end < m_end)
            m_end = end;
        seek(pos);
    }

    bool ok() const { return m_ok; }
    int pos() const { return m_pos; }
    int end() const { return m_end; }
    int remaining() const { return m_end - m_pos; }
    bool atEnd() const { return m_pos >= m_end; }
    bool has(int n) const { return n >= 0 && n <= m_end - m_pos; }
    const uint8_t* data() const { return m_data; }
    const uint8_t* current() const { return m_data ? m_data + m_pos : nullptr; }
    void fail() { m_ok = false; }

    bool seek(int pos)
    {
        if (pos < 0 || pos > m_end) {
            m_ok = false;
            return false;
        }
        m_pos = pos;
        return true;
    }
    bool skip(int n)
    {
        if (!take(n))
            return false;
        return true;
    }

    uint8_t u8() { const uint8_t* p = take(1); return p ? p[0] : 0; }
    int8_t i8() { return int8_t(u8()); }
    uint16_t u16()
    {
        const uint8_t* p = take(2);
        return p ? uint16_t(p[0] | (p[1] << 8)) : 0;
    }
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32()
    {
        const uint8_t* p = take(4);
        return p ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
                 : 0;
    }
    int32_t i32() { return int32_t(u32()); }
    uint64_t u64()
    {
        const uint64_t lo = u32();
        const uint64_t hi = u32();
        return lo | (hi << 32);
    }
    float f32()
    {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double f64()
    {
        const uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    QByteArray bytes(int n)
    {
        const uint8_t* p = take(n);
        return p ? QByteArray(reinterpret_cast<const char*>(p), n) : QByteArray();
    }
    // A reader over the next n bytes; this reader moves past them.
    ByteReader sub(int n)
    {
        const int start = m_pos;
        if (!take(n)) {
            ByteReader bad;
            bad.m_ok = false;
            return bad;
        }
        ByteReader r;
        r.m_data = m_data;
        r.m_pos = start;
        r.m_end = start + n;
        return r;
    }

private:
    const uint8_t* take(int n)
    {
        if (!m_ok || !has(n)) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    const uint8_t* m_data = nullptr;
    int m_pos = 0;
    int m_end = 0;
    bool m_ok = true;
};
