/*
 * Walks a byte array as a chain of tagged blocks and decodes what lies inside them. next() checks
 * the header and length before it moves on, and after an error it keeps refusing. content() turns
 * an accepted block into a reader bounded by that block, which the static decoders then consume.
 * The decoders share no state: each reports through its error argument, and the single-entry ones
 * set their outputs only on success.
 */
#include "values/ConfigBlockReader.h"

#include "values/Crc16.h"

namespace {

// Entries one after another up to the reader's end.
template<typename List, typename Entry>
bool readAll(ByteReader& r, List* list, QString* error, bool (*readOne)(ByteReader&, Entry*, QString*))
{
    // An accepted entry uses up at least its count byte or item header, so the loop ends. Entries
    // read before a failure stay in the list.
    while (!r.atEnd()) {
        Entry entry;
        if (!readOne(r, &entry, error))
            return false;
        list->push_back(entry);
    }
    return true;
}

} // namespace

ConfigBlockReader::ConfigBlockReader(const QByteArray& bytes, int start, int end)
    : m_bytes(&bytes)
    , m_pos(start < 0 ? 0 : start)
    , m_end(end < 0 || end > bytes.size() ? bytes.size() : end)
{
    // A start beyond the end becomes an empty range: next() then returns false without an error.
    if (m_pos > m_end)
        m_pos = m_end;
}

bool ConfigBlockReader::next(ConfigBlock* block)
{
    if (failed() || m_pos >= m_end)
        return false;
    ByteReader r(*m_bytes, m_pos, m_end);
    if (!r.has(ConfigLimit::HeaderBytes)) {
        m_error = QStringLiteral("offset %1: %2 trailing bytes, too few for a block header")
                      .arg(m_pos)
                      .arg(m_end - m_pos);
        return false;
    }
    ConfigBlock b;
    b.start = m_pos;
    b.tag = r.u16();
    b.length = r.u16();
    b.content = r.pos();
    if (!r.has(b.length)) {
        m_error = QStringLiteral("block %1 at offset %2: length %3 runs past the end (%4 bytes left)")
                      .arg(hexText(b.tag))
                      .arg(b.start)
                      .arg(b.length)
                      .arg(r.remaining());
        return false;
    }
    // Moves only past a block that fits, so after a failure pos() still gives the start of the bad
    // one. A block at 10 with length 5 has its content at 14 and the next block at 19.
    m_pos = b.end();
    *block = b;
    return true;
}

ByteReader ConfigBlockReader::content(const QByteArray& bytes, const ConfigBlock& block)
{
    return ByteReader(bytes, block.content, block.end());
}

bool ConfigBlockReader::readItem(ByteReader& r, ConfigItem* item, QString* error)
{
    const int at = r.pos();
    if (!r.has(ConfigLimit::ItemHeaderBytes)) {
        *error = QStringLiteral("item at offset %1: %2 bytes left, too few for an item header").arg(at).arg(r.remaining());
        return false;
    }
    const int crc = r.u16();
    // Taken after the CRC field has been read, since the sum starts at the group id.
    const uint8_t* covered = r.current();
    ConfigItem it;
    it.offset = at;
    it.groupId = r.u16();
    it.length = r.u16();
    it.image = r.pos();
    if (!r.skip(it.length)) {
        *error = QStringLiteral("group %1 at offset %2: image of %3 bytes runs past its block")
                     .arg(hexText(it.groupId))
                     .arg(at)
                     .arg(it.length);
        return false;
    }
    // The 4 stands for the group id and length fields, two bytes each: a 10-byte image is summed
    // over 14 bytes.
    const int expected = crc16(covered, 4 + it.length);
    if (crc != expected) {
        *error = QStringLiteral("group %1 at offset %2: CRC %3, expected %4")
                     .arg(hexText(it.groupId))
                     .arg(at)
                     .arg(hexText(crc))
                     .arg(hexText(expected));
        return false;
    }
    *item = it;
    return true;
}

bool ConfigBlockReader::readItems(ByteReader r, std::vector<ConfigItem>* items, QString* error)
{
    return readAll(r, items, error, &ConfigBlockReader::readItem);
}

bool ConfigBlockReader::readName(ByteReader& r, QString* name, QString* error)
{
    const int at = r.pos();
    const int n = r.u8();
    const uint8_t* text = r.current();
    // ok() covers the count byte, skip() the text it announces.
    if (!r.ok() || !r.skip(n)) {
        *error = QStringLiteral("name at offset %1: %2 bytes run past its block").arg(at).arg(n);
        return false;
    }
    *name = QString::fromUtf8(reinterpret_cast<const char*>(text), n);
    return true;
}

bool ConfigBlockReader::readNames(ByteReader r, QStringList* names, QString* error)
{
    return readAll(r, names, error, &ConfigBlockReader::readName);
}

bool ConfigBlockReader::readExtraHeader(ByteReader& r, uint16_t* seq, uint16_t* groupId, QString* error)
{
    const int at = r.pos();
    if (!r.has(4)) {
        *error = QStringLiteral("extra data at offset %1: %2 bytes, too few for mode and group").arg(at).arg(r.remaining());
        return false;
    }
    *seq = r.u16();
    *groupId = r.u16();
    return true;
}

QString ConfigBlockReader::hexText(int value)
{
    // Pads to four digits, so 10 reads 0x000A; toUpper() applies to the digits only and the x
    // stays small.
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}
