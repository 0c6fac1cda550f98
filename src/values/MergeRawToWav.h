#pragma once

#include <vector>

class QString;
class QStringList;

// Merges per-channel raw recordings (headerless little-endian int16, one channel per
// file, in channel order) into one interleaved 16-bit PCM WAV file.
//
// Empty inputs are skipped with the log line "ignore empty file: <path>". When
// pathGiven is false the save path is asked for (outputPath is where the dialog
// starts). Channels are cut to the shortest input and to whole samples. The file is
// written through QSaveFile: on any failure (open, read, write, data past the 4 GiB
// limit of the size fields) a warning is shown, nothing is left at the output path
// and false is returned. On success "wav file saved to <path>" is logged.
bool mergeRawToWav(int sampleRate, const QStringList& inputPaths, const QString& outputPath, bool pathGiven,
                   std::vector<QString>& log);
// The same for inputs that each hold channelsPerInput interleaved channels (the
// microphone streams): the WAV gets inputs x channelsPerInput channels, frame by frame.
bool mergeRawToWav(int sampleRate, int channelsPerInput, const QStringList& inputPaths, const QString& outputPath,
                   bool pathGiven, std::vector<QString>& log);
