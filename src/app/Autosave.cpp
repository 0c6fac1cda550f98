/*
 * Packs a channel number and its configuration image into the autosave bytes and moves them to and
 * from disk. write encodes by itself, whereas read returns raw bytes that still have to go through
 * decode.
 */
#include "app/Autosave.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileSaver.h"
#include "platform/RegularFile.h"

#include <QFile>

QByteArray Autosave::encode(int channel, const QByteArray& image)
{
    QByteArray out;
    // A 100-byte image needs 108 bytes.
    out.reserve(kHeaderBytes + image.size());
    ByteWriter writer(&out);
    writer.i32(kVersion);
    writer.i32(channel);
    writer.bytes(image);
    return out;
}

bool Autosave::decode(const QByteArray& bytes, Content* content)
{
    ByteReader reader(bytes);
    Content decoded;
    decoded.version = reader.i32();
    decoded.channel = reader.i32();
    // One check covers both integers; on failure the caller's content stays untouched.
    if (!reader.ok())
        return false;
    decoded.image = reader.bytes(reader.remaining());
    if (!reader.ok())
        return false;
    *content = decoded;
    return true;
}

bool Autosave::write(const QString& path, int channel, const QByteArray& image, QString* error)
{
    return FileSaver::save(path, encode(channel, image), error);
}

bool Autosave::read(const QString& path, QByteArray* bytes)
{
    return QFile::exists(path) && RegularFile::read(path, kMaxFileBytes, bytes, nullptr);
}
