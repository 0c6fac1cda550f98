#pragma once

#include "platform/ByteReader.h"
#include "values/ConfigBlock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// Bounds-checked cursor over the blocks of a configuration image (or of its uncompressed
// section), with the decoders of the contents that several readers share: group items
// (CRC-checked), name lists and extra-data headers. Nothing here reads outside the bytes
// it was given; every refusal comes with a message naming the place and the reason.
class ConfigBlockReader
{
public:
    // Blocks of bytes[start, end); end < 0 means the end of the array. The reader does
    // not own the bytes.
    explicit ConfigBlockReader(const QByteArray& bytes, int start = 0, int end = -1);
    ConfigBlockReader(QByteArray&&, int = 0, int = -1) = delete;

    // The next block. False at the end, and on a frame that does not fit: fewer than
    // four bytes left, or a length past the end (then failed() is true).
    bool next(ConfigBlock* block);
    bool failed() const { return !m_error.isEmpty(); }
    const QString& errorString() const { return m_error; }
    int pos() const { return m_pos; }

    // A reader limited to the block's content, positioned at its start.
    static ByteReader content(const QByteArray& bytes, const ConfigBlock& block);

    // One item at r's position: CRC, group id, n, n bytes. Refuses fewer than six bytes,
    // an image past r's end, or a CRC that differs from crc16 over id, n and image.
    static bool readItem(ByteReader& r, ConfigItem* item, QString* error);
    // Every item up to r's end.
    static bool readItems(ByteReader r, std::vector<ConfigItem>* items, QString* error);
    // One name: 8-bit n, n bytes of UTF-8.
    static bool readName(ByteReader& r, QString* name, QString* error);
    // Names up to r's end (the mode-names block); an empty name is a valid entry.
    static bool readNames(ByteReader r, QStringList* names, QString* error);
    // Mode sequence number and group id in front of an extra-data image; the rest of r
    // is the image.
    static bool readExtraHeader(ByteReader& r, uint16_t* seq, uint16_t* groupId, QString* error);

    // A tag or group id as written in messages: 0x1001.
    static QString hexText(int value);

private:
    const QByteArray* m_bytes = nullptr;
    int m_pos = 0;
    int m_end = 0;
    QString m_error;
};
