#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;
class QIODevice;

// Small integers of the configuration image and the graph block.
//
// Varint: 0..127 is one byte; larger values are two bytes, (v & 0x7F) | 0x80 then
// (v >> 7) & 0xFF. The second byte has no continuation flag, so 0..32767 round-trips.

// Little-endian u16 at data[pos]; pos += 2. The caller guarantees the two bytes.
uint16_t readU16(const uint8_t* data, int& pos);
// Varint at data[pos]; pos advances by 1 or 2. The caller guarantees two bytes
// (or one, when bit 7 of the first is clear).
int readVarint(const uint8_t* data, int& pos);

// Checked forms for outside bytes: read only inside data[0, end). A value that does
// not fit gives 0, leaves pos where it was and clears ok (ok is never set back to true).
uint16_t readU16(const uint8_t* data, int& pos, int end, bool& ok);
int readVarint(const uint8_t* data, int& pos, int end, bool& ok);
// Reader form: a short read latches reader.ok() to false and gives 0.
int readVarint(ByteReader& reader);

// Writes the varint of value (a negative value, taken as unsigned, is two bytes).
// Returns the bytes written: 1 or 2, or 0 when the device refused them.
int writeVarint(QIODevice* device, int value);
int writeVarint(ByteWriter& writer, int value);
