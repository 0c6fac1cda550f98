#pragma once

#include "record/MicAudioOut.h"

#include <QString>

#include <memory>
#include <vector>

class GlobalModel;
class QComboBox;
class QProgressBar;
struct MicDutInfo;

namespace atk {
class AudioDeviceIO;
}

// What the microphone test and the speaker-to-microphone scan build alike from the
// device's microphone information.
namespace mic {

constexpr int kBitsPerSample = 16;
constexpr int kLevelMin = -91;
// The device's rates by bit of its rate mask.
constexpr int kSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// One microphone: the label, and what the selection sends (the bit number, which is
// also the number in the label).
struct Entry
{
    QString text;
    bool digital = false;
    int index = 0;
};

// Analog microphones first ("mic %1"), then digital ones ("DMic %1"), texts in the
// view's translation context.
std::vector<Entry> entries(const MicDutInfo& info, const char* trContext);
// How many of the entries are analog microphones.
int analogCount(const std::vector<Entry>& entries);
// Tells the device (on `channel`) the microphone chosen, then restarts the output,
// which restarts only a running stream. Either may be null.
void selectMic(GlobalModel* model, int channel, const Entry& mic, atk::AudioDeviceIO* out);
// One item per offered rate (text and data = the rate), the device's current rate made
// current when offered.
void fillSampleRates(QComboBox* box, const MicDutInfo& info);
// The rate of the current item; 0 when nothing is offered.
int currentRate(const QComboBox* box);
// The stream's channel count as the files and the output take it (1..32).
int streamChannels(const MicDutInfo& info);
// Closes the previous output device, if any, and makes and opens one for the stream;
// the new one is not started.
void reopenAudioOut(std::shared_ptr<atk::AudioDeviceIO>& out, const MicAudioOutFactory& make,
                    const MicDutInfo& info);
// Starts or stops the output device; nothing without one.
void runAudioOut(atk::AudioDeviceIO* out, bool run);

// A bar of -91..0 with "%v dB", at -91.
QProgressBar* makeLevelBar();
// The bar value of a level: truncated toward zero, inside the bar's range.
int levelBarValue(float level);

} // namespace mic
