/*
 * Appends framed blocks, CRC-protected items and names to a byte array. Lengths and CRCs depend on
 * bytes that come later, so zeros are written first and patched once the content is there.
 * Positions handed out are image offsets; subtracting the base turns them back into indexes of the
 * array for patching.
 */
#include "values/ConfigBlockWriter.h"

#include "values/ConfigBlockReader.h"
#include "values/Crc16.h"

ConfigBlockWriter::ConfigBlockWriter(QByteArray* out, int base)
    : m_out(out)
    , m_w(out)
    , m_base(base)
{
}

bool ConfigBlockWriter::fail(const QString& error)
{
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

bool ConfigBlockWriter::refuse(const QString& what, int value, int bits)
{
    return fail(QStringLiteral("%1: %2 does not fit in %3 bits").arg(what).arg(value).arg(bits));
}

// endBlock() comes here for either of two causes, and the length tells them apart: above the
// field's maximum the content is too big, otherwise the patch itself was refused.
bool ConfigBlockWriter::blockTooLong(const QString& what, int length)
{
    if (length > ConfigLimit::MaxField16)
        return fail(QStringLiteral("%1: %2 bytes of content, a block holds at most %3").arg(what).arg(length).arg(ConfigLimit::MaxField16));
    return fail(QStringLiteral("%1: length field lies outside the image").arg(what));
}

int ConfigBlockWriter::beginBlock(uint16_t tag)
{
    m_w.u16(tag);
    const int lengthField = pos();
    m_w.u16(0);
    return lengthField;
}

bool ConfigBlockWriter::block(uint16_t tag, const QByteArray& content, const QString& what)
{
    const int lengthField = beginBlock(tag);
    m_w.bytes(content);
    return endBlock(lengthField, what);
}

int ConfigBlockWriter::item(int groupId, const QByteArray& image)
{
    if (groupId < 0 || groupId > ConfigLimit::MaxField16) {
        fail(QStringLiteral("group id %1 does not fit in 16 bits").arg(groupId));
        return -1;
    }
    if (image.size() > ConfigLimit::MaxField16) {
        fail(QStringLiteral("group %1: image of %2 bytes, an item holds at most %3")
                 .arg(ConfigBlockReader::hexText(groupId))
                 .arg(image.size())
                 .arg(ConfigLimit::MaxField16));
        return -1;
    }
    const int offset = pos();
    m_w.u16(0);
    const int covered = m_out->size();
    m_w.u16(uint16_t(groupId));
    m_w.u16(uint16_t(image.size()));
    m_w.bytes(image);
    // Runs last because the sum covers the id, length and image just appended, the same range
    // readItem() checks.
    m_w.patchU16(offset - m_base, uint16_t(crc16(m_out->constData() + covered, m_out->size() - covered)));
    return offset;
}

void ConfigBlockWriter::name(const QString& name)
{
    const QByteArray utf8 = nameBytes(name);
    m_w.u8(uint8_t(utf8.size()));
    m_w.bytes(utf8);
}

QByteArray ConfigBlockWriter::nameBytes(const QString& name)
{
    QByteArray utf8 = name.toUtf8();
    if (utf8.size() <= ConfigLimit::MaxNameBytes)
        return utf8;
    // Step back over continuation bytes (10xxxxxx) so no character is split.
    int cut = ConfigLimit::MaxNameBytes;
    // Looks at the first byte to be dropped. If a three-byte character fills bytes 254 to 256,
    // byte 255 is a continuation and 254 is not, so 254 bytes remain.
    while (cut > 0 && (uint8_t(utf8.at(cut)) & 0xC0) == 0x80)
        --cut;
    utf8.truncate(cut);
    return utf8;
}
