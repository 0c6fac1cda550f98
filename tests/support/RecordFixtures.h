#pragma once

// Shared by the recording tests: packets written out byte by byte, and the messages an
// assembler emits.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

namespace recordtest {

inline QByteArray le32(quint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

inline QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Audio that tells packages apart: byte i of package `tag` is (tag * 16 + i) & 0xFF.
inline QByteArray audio(int tag, int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((tag * 16 + i) & 0xFF);
    return b;
}

// A fixed-length record package: sequence number, then pkgLen - 4 bytes of audio.
inline QByteArray recordPackage(qint32 seq, int pkgLen, int tag)
{
    return le32(quint32(seq)) + audio(tag, pkgLen - 4);
}

// A variable-length package: version, length, position, reserved, then the audio.
inline QByteArray varPackage(quint32 position, const QByteArray& audioBytes, quint32 version = 0)
{
    return le32(version) + le32(quint32(16 + audioBytes.size())) + le32(position) + le32(0) + audioBytes;
}

inline std::shared_ptr<QByteArray> packet(const QByteArray& bytes)
{
    return std::make_shared<QByteArray>(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two channels frame by frame, channel 0 first, as long as the shorter one lasts: the
// data of a merged WAV.
inline QByteArray interleave(const QByteArray& a, const QByteArray& b)
{
    QByteArray out;
    const int n = qMin(a.size(), b.size()) / 2 * 2;
    for (int i = 0; i < n; i += 2)
        out += a.mid(i, 2) + b.mid(i, 2);
    return out;
}

// Collects what an assembler says.
template <class State>
QStringList* collectLog(State& state, QObject* context)
{
    auto* log = new QStringList;
    QObject::connect(&state, &State::emitLog, context, [log](const QString& msg) { log->append(msg); });
    QObject::connect(context, &QObject::destroyed, [log] { delete log; });
    return log;
}

} // namespace recordtest
