#pragma once

#include "comm/DeviceChannels.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

// The flash backup ".lbk": the flash range a configuration write is about to
// erase, as read back from the device with the new file laid over it. Four
// 32-bit little-endian fields (channel, file id, range start, range length), then
// exactly range-length bytes of image.
struct FlashBackup
{
    static constexpr int kHeaderBytes = 16;
    // Largest range the tool erases and rewrites in one chain.
    static constexpr qint64 kMaxRangeBytes = 16 * 1024 * 1024;
    // The flash write chain runs on this device channel.
    static constexpr int kFlashChannel = DeviceChannel::kConfigFileWrite;

    // Whole erase units around a file at address with size bytes.
    struct Range
    {
        qint64 start = 0;
        qint64 end = 0;
        qint64 length() const { return end - start; }
    };
    // False for a unit of 0 or below, a file past the 32-bit address space or a
    // range larger than kMaxRangeBytes.
    static bool rangeFor(qint64 address, qint64 size, qint64 unit, Range* range);

    // "backup-eq-yyyy-MM-dd-hh-mm-ss.lbk"
    static QString fileName(const QDateTime& when);

    QByteArray encode() const;
    // Refuses a header shorter than 16 bytes, a start or length below 0 (or above
    // kMaxRangeBytes), or an image whose size is not the range length.
    static bool decode(const QByteArray& bytes, FlashBackup* backup, QString* error);

    // Writes the file and reads it back; true only when the bytes on disk are the
    // backup's.
    bool write(const QString& path, QString* error) const;
    static bool read(const QString& path, FlashBackup* backup, QString* error);

    int channel = 0;
    int fileId = 0;
    int rangeStart = 0;
    int rangeLength = 0;
    QByteArray image;
};
