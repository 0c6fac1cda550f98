#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

namespace devsim {

// Builders for what the device streams on its own: remote keys, record packages,
// variable-length packages and touch samples.
class DeviceStreams
{
public:
    static constexpr quint32 kKeyEvent = 0x3100;

    // Remote command data: word0, a word nothing reads, the key.
    static QByteArray keyEvent(qint32 key, quint32 word0 = kKeyEvent);

    // A fixed-length record package: 32-bit sequence number, then 16-bit PCM (a sine whose
    // phase follows the sequence number, so that consecutive packages join smoothly).
    // With several channels the frames are interleaved, channel c at 1/(c+1) of the
    // first one's amplitude, so that each channel can be told apart.
    static QByteArray recordPackage(qint32 seq, int packageLength, int channels = 1);

    // Packages for the given sequence numbers: gaps, repeats and wraps are the caller's list.
    static QByteArray recordPackages(const QVector<qint32>& seqs, int packageLength);

    // A variable-length package: version 0, total length, position, reserved, audio.
    static QByteArray varLenPackage(quint32 position, const QByteArray& audio, quint32 version = 0);

    // 16-bit unsigned touch readings.
    static QByteArray touchSamples(const QVector<quint16>& samples);

    // Cuts data into pieces of at most `size` bytes.
    static QVector<QByteArray> chunks(const QByteArray& data, int size);
};

} // namespace devsim
