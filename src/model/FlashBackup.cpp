/*
 * Works out which whole erase units a file touches, and stores that flash range with its image as
 * a backup file. Writing encodes the fields, saves them and compares a fresh read with the encoded
 * bytes; reading loads the file under a size cap and leaves the checks to decode. The functions
 * that can refuse return false, and all but rangeFor also set a message.
 */
#include "model/FlashBackup.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileSaver.h"
#include "platform/RegularFile.h"

#include <QFile>

namespace {

constexpr qint64 kAddressSpace = qint64(1) << 32;
// 16 header bytes plus 16777216 image bytes: 16777232 is the largest file accepted.
constexpr qint64 kMaxFileBytes = FlashBackup::kHeaderBytes + FlashBackup::kMaxRangeBytes;

} // namespace

bool FlashBackup::rangeFor(qint64 address, qint64 size, qint64 unit, Range* range)
{
    if (unit <= 0 || address < 0 || size < 0 || address + size > kAddressSpace)
        return false;
    Range r;
    // Start rounds down and end rounds up: address 5000, size 4000, unit 4096 give 4096 to 12288,
    // two units. Size 0 on a unit boundary gives an empty range and still succeeds.
    r.start = address / unit * unit;
    r.end = (address + size + unit - 1) / unit * unit;
    // The chain carries addresses as 32-bit signed command fields.
    if (r.length() > kMaxRangeBytes || r.end > INT32_MAX)
        return false;
    *range = r;
    return true;
}

QString FlashBackup::fileName(const QDateTime& when)
{
    return QStringLiteral("backup-eq-%1.lbk").arg(when.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
}

QByteArray FlashBackup::encode() const
{
    QByteArray bytes;
    ByteWriter w(&bytes);
    w.u32(uint32_t(channel));
    w.u32(uint32_t(fileId));
    w.u32(uint32_t(rangeStart));
    w.u32(uint32_t(rangeLength));
    w.bytes(image);
    return bytes;
}

bool FlashBackup::decode(const QByteArray& bytes, FlashBackup* backup, QString* error)
{
    ByteReader r(bytes);
    // Filled locally, so a refused input leaves the caller's backup as it was.
    FlashBackup b;
    b.channel = r.i32();
    b.fileId = r.i32();
    b.rangeStart = r.i32();
    b.rangeLength = r.i32();
    // One check after the four header reads covers them all, before any field is used.
    if (!r.ok()) {
        *error = QStringLiteral("backup of %1 bytes: too short for its header").arg(bytes.size());
        return false;
    }
    if (b.rangeStart < 0 || b.rangeLength <= 0 || b.rangeLength > kMaxRangeBytes) {
        *error = QStringLiteral("backup range start %1, length %2 refused").arg(b.rangeStart).arg(b.rangeLength);
        return false;
    }
    // Must match exactly: a truncated image and trailing bytes are both refused.
    if (r.remaining() != b.rangeLength) {
        *error = QStringLiteral("backup range of %1 bytes holds an image of %2 bytes")
                     .arg(b.rangeLength)
                     .arg(r.remaining());
        return false;
    }
    b.image = r.bytes(b.rangeLength);
    *backup = std::move(b);
    return true;
}

bool FlashBackup::write(const QString& path, QString* error) const
{
    const QByteArray bytes = encode();
    QString why;
    if (!FileSaver::save(path, bytes, &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    QByteArray readBack;
    if (!RegularFile::read(path, kMaxFileBytes, &readBack, nullptr) || readBack != bytes) {
        *error = QStringLiteral("%1: the backup read back differs from what was written").arg(path);
        return false;
    }
    return true;
}

bool FlashBackup::read(const QString& path, FlashBackup* backup, QString* error)
{
    QByteArray bytes;
    QString why;
    if (!RegularFile::read(path, kMaxFileBytes, &bytes, &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    // Messages from decode carry no path, unlike the read failure above.
    return decode(bytes, backup, error);
}
