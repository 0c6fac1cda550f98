#pragma once

#include "record/RecordPackageState.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace atk {
class AudioDeviceIO;
}
struct SRC_STATE_tag;

// One microphone stream: assembles its record packages (lost ones are reported, not
// filled), writes their audio to the channel's file, measures each package's level and
// plays it on the computer's output, converted to the output's rate when the stream's
// rate differs.
class MicDutRecordPackageState : public RecordPackageState
{
    Q_OBJECT
public:
    // The converter takes this many frames at a time.
    static constexpr int kSrcInFrames = 8192;

    MicDutRecordPackageState(int channels, int bitsPerSample, int sampleRate,
                             std::shared_ptr<atk::AudioDeviceIO> out, int pkgLen);
    ~MicDutRecordPackageState() override;

    // For a new test: nothing held, a fresh converter and its buffers.
    void reset();

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    int rmsCount() const { return m_rmsCount; }
    // Whether packages go through the converter (the rates differ) and its ratio.
    bool converts() const;
    float ratio() const { return m_ratio; }
    // Plays 16-bit interleaved samples: as they are, or converted.
    void playPackage(const char* samples, int bytes);

signals:
    void emitRMS(float level);

protected:
    void packageComplete(const PacketSlices& pieces, QIODevice* file) override;
    bool fillsGaps() const override { return false; }
    // Where a package's audio goes; the microphone test writes it all.
    virtual void storeAudio(QIODevice* file, const QByteArray& audio);
    virtual bool playsAudio() const { return true; }

private:
    void convertAndPlay(const int16_t* samples, int frames);
    void dropConverter();

    std::shared_ptr<atk::AudioDeviceIO> m_out;
    int m_channels = 0;
    int m_bitsPerSample = 16;
    int m_sampleRate = 0;
    float m_ratio = 1.0f;
    int m_rmsCount = 0;
    QByteArray m_package;
    SRC_STATE_tag* m_converter = nullptr;
    std::vector<float> m_srcIn;
    std::vector<float> m_srcOut;
    std::vector<short> m_srcOut16;
    int m_srcInFill = 0;
};
