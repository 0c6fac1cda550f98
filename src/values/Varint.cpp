/*
 * Reads and writes integers of one or two bytes over raw buffers, a ByteReader, a QIODevice or a
 * ByteWriter. The raw-buffer readers all end in readChecked(), which runs a temporary ByteReader,
 * and both writers share encodeVarint().
 */
#include "values/Varint.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <QIODevice>

namespace {
// The encoded bytes of value; returns their count.
int encodeVarint(int value, char out[2])
{
    // 300 becomes 0xAC 0x02 and reads back as 0x2C | (2 << 7). Bits above the fifteenth are lost:
    // 32768 reads back as 0, and -1, written as 0xFF 0xFF, as 32767.
    const uint32_t v = uint32_t(value);
    if (v <= 0x7F) {
        out[0] = char(v);
        return 1;
    }
    out[0] = char((v & 0x7F) | 0x80);
    out[1] = char((v >> 7) & 0xFF);
    return 2;
}

// Runs one reader form over data[pos, end) and moves pos only on success.
template <typename Read>
auto readChecked(const uint8_t* data, int& pos, int end, bool& ok, Read read)
{
    // The reader starts at data, not at data + pos, so its position can be stored straight back
    // into pos.
    ByteReader reader(data, end);
    reader.seek(pos);
    const auto value = read(reader);
    if (!reader.ok()) {
        ok = false;
        // The zero is cast so that both returns deduce the same type; a bare 0 would be int and
        // clash with uint16_t.
        return decltype(value)(0);
    }
    pos = reader.pos();
    return value;
}
}

int readVarint(ByteReader& reader)
{
    const int first = reader.u8();
    if (!(first & 0x80))
        return reader.ok() ? first : 0;
    const int second = reader.u8();
    return reader.ok() ? ((first & 0x7F) | (second << 7)) : 0;
}

uint16_t readU16(const uint8_t* data, int& pos, int end, bool& ok)
{
    return readChecked(data, pos, end, ok, [](ByteReader& r) { return r.u16(); });
}

int readVarint(const uint8_t* data, int& pos, int end, bool& ok)
{
    return readChecked(data, pos, end, ok, [](ByteReader& r) { return readVarint(r); });
}

uint16_t readU16(const uint8_t* data, int& pos)
{
    bool ok = true;
    // This end comes from the caller's guarantee, not from the real buffer size, and ok is
    // dropped.
    return readU16(data, pos, pos + 2, ok);
}

int readVarint(const uint8_t* data, int& pos)
{
    // At most two bytes are looked at; a one-byte value never touches the second.
    bool ok = true;
    return readVarint(data, pos, pos + 2, ok);
}

int writeVarint(QIODevice* device, int value)
{
    char bytes[2];
    const int n = encodeVarint(value, bytes);
    // A partial write also returns 0, although a byte may already have gone out.
    if (!device || device->write(bytes, n) != n)
        return 0;
    return n;
}

int writeVarint(ByteWriter& writer, int value)
{
    char bytes[2];
    const int n = encodeVarint(value, bytes);
    writer.bytes(bytes, n);
    return n;
}
