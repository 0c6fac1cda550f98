/*
 * Turns a completed record package into stored audio, a level and sound. packageComplete() strips
 * the leading sequence bytes, joins the slices in m_package, hands them to storeAudio() and then,
 * if playsAudio() allows, to playPackage(), which writes straight to the output or goes through
 * convertAndPlay(). The converter and its buffers exist only after reset(), so a stream whose rate
 * differs stays silent until then. Input the converter has not consumed waits in m_srcIn for the
 * next package.
 */
#include "record/MicDutRecordPackageState.h"

#include "atk/AudioDeviceIO.h"
#include "values/AudioLevel.h"

#include <QDebug>
#include <QIODevice>

#include <samplerate.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr int kBytesPerSample = 2;
// Packages between two level reports.
constexpr int kRmsEvery = 5;
constexpr int kSrcOutSlack = 1024; // samples
}

MicDutRecordPackageState::MicDutRecordPackageState(int channels, int bitsPerSample, int sampleRate,
                                                   std::shared_ptr<atk::AudioDeviceIO> out, int pkgLen)
    : RecordPackageState(pkgLen), m_out(std::move(out)), m_channels(channels), m_bitsPerSample(bitsPerSample),
      m_sampleRate(sampleRate)
{
    // A zero or negative rate keeps the ratio at 1 and avoids a division by zero.
    if (m_sampleRate > 0)
        m_ratio = float(atk::AudioDeviceIO::kSampleRate) / float(m_sampleRate);
    m_package.reserve(std::max(0, pkgLen));
}

MicDutRecordPackageState::~MicDutRecordPackageState()
{
    dropConverter();
}

void MicDutRecordPackageState::dropConverter()
{
    if (m_converter)
        src_delete(m_converter);
    m_converter = nullptr;
}

bool MicDutRecordPackageState::converts() const
{
    return m_sampleRate != atk::AudioDeviceIO::kSampleRate;
}

void MicDutRecordPackageState::reset()
{
    RecordPackageState::reset();
    // Must come before src_new(), whose result would overwrite the old pointer; after an early
    // return the null converter keeps converted playback silent.
    dropConverter();
    m_srcInFill = 0;
    m_srcIn.clear();
    m_srcOut.clear();
    m_srcOut16.clear();
    // No rate or no channels: nothing to convert (and no buffers sized by a zero rate).
    if (m_sampleRate <= 0 || m_channels < 1 || m_channels > atk::AudioDeviceIO::kMaxChannels)
        return;
    int error = 0;
    m_converter = src_new(SRC_SINC_BEST_QUALITY, m_channels, &error);
    if (!m_converter) {
        qDebug().noquote() << "ret = " << src_strerror(error);
        return;
    }
    m_srcIn.resize(size_t(kSrcInFrames) * size_t(m_channels));
    // Sized for one full input block plus slack: two channels at a ratio of 2 give 16384 * 2 +
    // 1024 = 33792 samples.
    m_srcOut.resize(size_t(double(m_srcIn.size()) * double(m_ratio)) + kSrcOutSlack);
    m_srcOut16.resize(m_srcOut.size());
}

void MicDutRecordPackageState::packageComplete(const PacketSlices& pieces, QIODevice* file)
{
    // Starts below zero so the sum excludes the sequence bytes, which sit in the first slice only.
    int audioBytes = -kSeqBytes;
    for (const PacketSlice& piece : pieces)
        audioBytes += piece.size;
    audioBytes = std::max(0, audioBytes);
    // Within the capacity reserved for one package: no allocation per package.
    m_package.resize(audioBytes);
    char* dst = m_package.data();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int skip = i == 0 ? kSeqBytes : 0;
        const int n = pieces[i].size - skip;
        if (n > 0) {
            std::memcpy(dst, pieces[i].begin() + skip, size_t(n));
            dst += n;
        }
    }
    storeAudio(file, m_package);

    const float level = rmsDbfs(reinterpret_cast<const int16_t*>(m_package.constData()),
                                m_package.size() / kBytesPerSample);
    if (playsAudio())
        playPackage(m_package.constData(), m_package.size());
    // Reports packages 0, 5, 10 and so on; the level is computed for the others too.
    if (m_rmsCount % kRmsEvery == 0)
        emit emitRMS(level);
    ++m_rmsCount;
}

void MicDutRecordPackageState::storeAudio(QIODevice* file, const QByteArray& audio)
{
    if (file && !output().write(file, audio.constData(), audio.size()))
        reportWriteFailure();
}

void MicDutRecordPackageState::playPackage(const char* samples, int bytes)
{
    if (!m_out || m_bitsPerSample != 16 || bytes <= 0)
        return;
    if (!converts()) {
        m_out->write(samples, bytes);
        return;
    }
    if (!m_converter)
        return;
    // A trailing partial frame is dropped; m_channels is at least 1 here because reset() builds no
    // converter otherwise.
    const int frames = bytes / (kBytesPerSample * m_channels);
    convertAndPlay(reinterpret_cast<const int16_t*>(samples), frames);
}

void MicDutRecordPackageState::convertAndPlay(const int16_t* samples, int frames)
{
    const int ch = m_channels;
    const int capacity = kSrcInFrames;
    const long outFrames = long(m_srcOut.size() / size_t(ch));
    int taken = 0;
    // With nothing held, 10000 frames go in as 8192 first; if the converter uses 8000, the 192
    // left move to the front and the next pass adds the remaining 1808. A pass that continues has
    // consumed something, so there is room for at least one frame next time.
    while (taken < frames) {
        const int n = std::min(frames - taken, capacity - m_srcInFill);
        src_short_to_float_array(samples + size_t(taken) * size_t(ch), m_srcIn.data() + size_t(m_srcInFill) * size_t(ch),
                                 n * ch);
        m_srcInFill += n;
        taken += n;

        SRC_DATA data;
        std::memset(&data, 0, sizeof data);
        data.data_in = m_srcIn.data();
        data.input_frames = m_srcInFill;
        data.data_out = m_srcOut.data();
        data.output_frames = outFrames;
        // More packages follow, so the filter keeps its state across calls and joins them without
        // a break.
        data.end_of_input = 0;
        data.src_ratio = double(m_ratio);
        const int error = src_process(m_converter, &data);
        // A converter that fails or takes nothing would hold its input for ever: drop
        // what it holds and leave the rest of the package unplayed.
        if (error != 0 || data.input_frames_used <= 0) {
            if (error != 0)
                qDebug().noquote() << "ret = " << src_strerror(error);
            m_srcInFill = 0;
            return;
        }
        const int used = int(std::min<long>(data.input_frames_used, m_srcInFill));
        const int left = m_srcInFill - used;
        // The two ranges can overlap, hence memmove.
        if (left > 0)
            std::memmove(m_srcIn.data(), m_srcIn.data() + size_t(used) * size_t(ch), size_t(left) * size_t(ch) * sizeof(float));
        m_srcInFill = left;

        const int generated = int(data.output_frames_gen) * ch;
        if (generated > 0) {
            src_float_to_short_array(m_srcOut.data(), m_srcOut16.data(), generated);
            m_out->write(m_srcOut16.data(), generated * kBytesPerSample);
        }
    }
}
