#pragma once

#include <QByteArray>
#include <QString>

// The autosave file of the last configuration, "sonark.autosave.eas" in the working
// directory: 32-bit version 0, the 32-bit channel it was written for, then the channel's
// configuration image (all little-endian).
class Autosave
{
public:
    static constexpr int kVersion = 0;
    static constexpr int kHeaderBytes = 8;
    // Far above any configuration image; a larger file is not read into memory.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    static QString fileName() { return QStringLiteral("sonark.autosave.eas"); }
    // Where the effect view or the audio-toolkit view puts its image when the device
    // goes offline.
    static QString offlineImageName() { return QStringLiteral("autosave.bin"); }

    static QByteArray encode(int channel, const QByteArray& image);

    struct Content
    {
        int version = 0;
        int channel = 0;
        QByteArray image;
    };
    // False for fewer than the eight header bytes.
    static bool decode(const QByteArray& bytes, Content* content);

    // Replaces path as a whole (a temporary file renamed over it): an interrupted write
    // leaves the previous autosave. False with the reason.
    static bool write(const QString& path, int channel, const QByteArray& image, QString* error);
    // The whole file; false when it does not exist, cannot be read or is too large.
    static bool read(const QString& path, QByteArray* bytes);
};
