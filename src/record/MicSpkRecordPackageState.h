#pragma once

#include "record/MicDutRecordPackageState.h"

// One microphone stream of the speaker-to-microphone view. Monitoring (scanBytes < 0)
// measures and plays every package; a scan writes exactly scanBytes bytes of audio to
// its file and then takes nothing more, and a lost or repeated package cancels it.
class MicSpkRecordPackageState : public MicDutRecordPackageState
{
    Q_OBJECT
public:
    MicSpkRecordPackageState(int channels, int bitsPerSample, int sampleRate,
                             std::shared_ptr<atk::AudioDeviceIO> out, int pkgLen, qint64 scanBytes);

    void reset();

    bool isScan() const { return m_scanBytes >= 0; }
    qint64 scanBytes() const { return m_scanBytes; }
    qint64 scanWritten() const { return m_scanWritten; }
    bool scanComplete() const { return isScan() && m_scanWritten >= m_scanBytes; }
    bool cancelled() const { return m_cancelled; }

signals:
    void emitStopScan();
    void emitCancelScan(QString msg);

protected:
    void sequenceBroken(const QString& message) override;
    bool acceptsPackets() const override { return !scanComplete() && !m_cancelled; }
    void storeAudio(QIODevice* file, const QByteArray& audio) override;
    bool playsAudio() const override { return !isScan(); }

private:
    qint64 m_scanBytes = -1;
    qint64 m_scanWritten = 0;
    bool m_cancelled = false;
};
