/*
 * Builds the bytes a device sends unasked. Each method returns a finished payload without framing
 * and keeps no state between calls, so continuity across packages comes from the caller's sequence
 * numbers alone.
 */
#include "devsim/DeviceStreams.h"

#include "devsim/DeviceBytes.h"

#include <cmath>

namespace devsim {

QByteArray DeviceStreams::keyEvent(qint32 key, quint32 word0)
{
    return words({word0, 0, quint32(key)});
}

QByteArray DeviceStreams::recordPackage(qint32 seq, int packageLength, int channels)
{
    QByteArray p;
    putLe32(p, quint32(seq));
    const int width = qMax(1, channels);
    // Whole frames only: 644 bytes with 2 channels give (644 - 4) / 2 / 2 = 160 frames. Bytes left
    // over are zero-filled below.
    const int frames = qMax(0, (packageLength - 4) / 2) / width;
    const double kStep = 2.0 * M_PI * 1000.0 / 16000.0; // 1 kHz at 16 kHz
    for (int i = 0; i < frames; ++i) {
        const double n = double(quint32(seq)) * frames + i;
        // One period is 16 samples, so reducing n first keeps the sine argument small. Sequence -1
        // counts as 4294967295 and still joins onto 0.
        const double value = 8000.0 * std::sin(kStep * std::fmod(n, 16.0));
        for (int c = 0; c < width; ++c)
            putLe16(p, quint16(qint16(std::lround(value / (c + 1)))));
    }
    p.append(QByteArray(qMax(0, packageLength - p.size()), '\0'));
    return p.left(qMax(4, packageLength));
}

QByteArray DeviceStreams::recordPackages(const QVector<qint32>& seqs, int packageLength)
{
    QByteArray out;
    for (qint32 s : seqs)
        out.append(recordPackage(s, packageLength));
    return out;
}

QByteArray DeviceStreams::varLenPackage(quint32 position, const QByteArray& audio, quint32 version)
{
    QByteArray p = words({version, quint32(16 + audio.size()), position, 0});
    p.append(audio);
    return p;
}

QByteArray DeviceStreams::touchSamples(const QVector<quint16>& samples)
{
    QByteArray out;
    for (quint16 s : samples)
        putLe16(out, s);
    return out;
}

QVector<QByteArray> DeviceStreams::chunks(const QByteArray& data, int size)
{
    QVector<QByteArray> out;
    // A step of at least 1 keeps the loop finite for a zero or negative size.
    const int step = qMax(1, size);
    for (int i = 0; i < data.size(); i += step)
        out.append(data.mid(i, step));
    return out;
}

} // namespace devsim
