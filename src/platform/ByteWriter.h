#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstring>

// Little-endian appender with in-place patching of placeholders
// (lengths and offsets known only once a block is complete).
class ByteWriter
{
public:
    explicit ByteWriter(QByteArray* out) : m_out(out) {}

    int pos() const { return m_out->size(); }

    void u8(uint8_t v) { m_out->append(char(v)); }
    void u16(uint16_t v) { u8(uint8_t(v)); u8(uint8_t(v >> 8)); }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void u32(uint32_t v) { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void u64(uint64_t v) { u32(uint32_t(v)); u32(uint32_t(v >> 32)); }
    void f32(float f) { uint32_t b; std::memcpy(&b, &f, sizeof b); u32(b); }
    void f64(double d) { uint64_t b; std::memcpy(&b, &d, sizeof b); u64(b); }
    void bytes(const QByteArray& b) { m_out->append(b); }
    void bytes(const void* p, int n) { if (p && n > 0) m_out->append(static_cast<const char*>(p), n); }
    void fill(uint8_t v, int n) { if (n > 0) m_out->append(n, char(v)); }

    // Overwrite an earlier field; false when it does not lie inside what was written.
    bool patchU16(int at, uint16_t v) { return patch(at, &v, 2); }
    bool patchU32(int at, uint32_t v) { return patch(at, &v, 4); }

private:
    bool patch(int at, const void* v, int n)
    {
        if (at < 0 || at + n > m_out->size())
            return false;
        // Write byte by byte so the host's byte order never matters.
        uint32_t x = 0;
        std::memcpy(&x, v, size_t(n));
        for (int i = 0; i < n; ++i)
            (*m_out)[at + i] = char((x >> (8 * i)) & 0xFF);
        return true;
    }

    QByteArray* m_out;
};
