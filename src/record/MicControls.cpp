/*
 * Turns the bit masks and rates in MicDutInfo into microphone entries and combo box items, and
 * drives the output device and level bar beside them. The functions keep no state: the caller
 * holds the output pointer, which reopenAudioOut replaces and runAudioOut then starts or stops.
 */
#include "record/MicControls.h"

#include "atk/AudioDeviceIO.h"
#include "model/GlobalModel.h"
#include "model/MicDutInfo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace mic {

namespace {
// Bits looked at in each microphone mask; higher bits are ignored.
constexpr int kMicBits = 16;
}

std::vector<Entry> entries(const MicDutInfo& info, const char* trContext)
{
    std::vector<Entry> out;
    for (int i = 0; i < kMicBits; ++i) {
        if (info.analogMicMask & (1 << i))
            out.push_back({QCoreApplication::translate(trContext, "mic %1").arg(i), false, i});
    }
    for (int i = 0; i < kMicBits; ++i) {
        // An analog and a digital microphone may share an index; only the digital flag tells them
        // apart.
        if (info.digitalMicMask & (1 << i))
            out.push_back({QCoreApplication::translate(trContext, "DMic %1").arg(i), true, i});
    }
    return out;
}

int analogCount(const std::vector<Entry>& entries)
{
    return int(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.digital; }));
}

void selectMic(GlobalModel* model, int channel, const Entry& mic, atk::AudioDeviceIO* out)
{
    if (model)
        model->fireMicDutMicSel(channel, mic.digital, mic.index);
    if (out)
        out->restart();
}

void fillSampleRates(QComboBox* box, const MicDutInfo& info)
{
    box->clear();
    for (size_t bit = 0; bit < std::size(kSampleRates); ++bit) {
        // Bit positions index kSampleRates: a mask of 0x180, bits 7 and 8, offers 44100 and 48000.
        if (info.sampleRateMask & (1 << bit))
            box->addItem(QString::number(kSampleRates[bit]), kSampleRates[bit]);
    }
    // If the device's rate is not offered, the box stays on its first item.
    const int current = box->findData(info.sampleRate);
    if (current >= 0)
        box->setCurrentIndex(current);
}

int currentRate(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

int streamChannels(const MicDutInfo& info)
{
    return std::clamp(int(info.channelCount), 1, atk::AudioDeviceIO::kMaxChannels);
}

void reopenAudioOut(std::shared_ptr<atk::AudioDeviceIO>& out, const MicAudioOutFactory& make,
                    const MicDutInfo& info)
{
    // The old device is closed before its successor is made, so the two are never open together
    // here.
    if (out)
        out->close();
    out = make(streamChannels(info));
    if (out)
        out->open();
}

void runAudioOut(atk::AudioDeviceIO* out, bool run)
{
    if (!out)
        return;
    if (run)
        out->start();
    else
        out->stop();
}

QProgressBar* makeLevelBar()
{
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("levelBar"));
    bar->setRange(kLevelMin, 0);
    bar->setFormat(QStringLiteral("%v dB"));
    bar->setValue(kLevelMin);
    return bar;
}

int levelBarValue(float level)
{
    // NaN has no integer value, so it must be caught before the cast; infinities also show as the
    // minimum.
    if (!std::isfinite(level))
        return kLevelMin;
    // -3.7 gives -3, -120 gives -91 and 2 gives 0.
    return int(std::clamp(std::trunc(level), float(kLevelMin), 0.0f));
}

} // namespace mic
