#include "record/MicSpkRecordPackageState.h"

#include <QIODevice>

MicSpkRecordPackageState::MicSpkRecordPackageState(int channels, int bitsPerSample, int sampleRate,
                                                   std::shared_ptr<atk::AudioDeviceIO> out, int pkgLen,
                                                   qint64 scanBytes)
    : MicDutRecordPackageState(channels, bitsPerSample, sampleRate, std::move(out), pkgLen),
      m_scanBytes(scanBytes < 0 ? -1 : scanBytes)
{
}

void MicSpkRecordPackageState::reset()
{
    MicDutRecordPackageState::reset();
    m_scanWritten = 0;
    m_cancelled = false;
}

void MicSpkRecordPackageState::sequenceBroken(const QString& message)
{
    // Monitoring reports nothing; a scan with a hole in it is worthless.
    if (!isScan() || m_cancelled)
        return;
    m_cancelled = true;
    emit emitCancelScan(message);
}

void MicSpkRecordPackageState::storeAudio(QIODevice* file, const QByteArray& audio)
{
    if (!isScan() || scanComplete() || m_cancelled)
        return;
    const qint64 room = m_scanBytes - m_scanWritten;
    const qint64 n = qMin<qint64>(audio.size(), room);
    // A channel whose file did not open still counts, so that the scan ends.
    if (file && n > 0 && !output().write(file, audio.constData(), n))
        reportWriteFailure();
    m_scanWritten += n;
    if (m_scanWritten >= m_scanBytes)
        emit emitStopScan();
}
