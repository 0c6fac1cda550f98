/*
 * Interleaves several raw sample files into one WAV. Sizes are settled first, because the header
 * goes out ahead of the samples and must already hold the final data size. Then the inputs are
 * read in step, one bounded chunk from each, and woven together frame by frame. The output becomes
 * visible only at the final commit.
 */
#include "values/MergeRawToWav.h"

#include "platform/Prompt.h"
#include "platform/RegularFile.h"
#include "values/WavHeader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <memory>

namespace {
constexpr int kChunkBytes = 2048; // per channel; bounds memory whatever the file sizes
constexpr int kSampleBytes = 2;
constexpr int kBitsPerSample = 16;

// Gives the free functions here a translation context for tr().
struct WavMerge
{
    Q_DECLARE_TR_FUNCTIONS(WavMerge)
};

// Returns false so that a caller can warn and leave in one statement.
bool fail(const QString& title, const QString& text)
{
    Prompt::instance().warning(nullptr, title, text);
    return false;
}

bool failOpen(const QString& path, const QString& reason)
{
    return fail(WavMerge::tr("failed to open file"),
                WavMerge::tr("failed to open file %1, error %2").arg(path, reason));
}

bool failRead(const QString& path, const QString& reason)
{
    return fail(WavMerge::tr("failed to read file"),
                WavMerge::tr("failed to read file %1, error %2").arg(path, reason));
}

bool failWrite(const QString& path, const QString& reason)
{
    return fail(WavMerge::tr("failed to write file"),
                WavMerge::tr("failed to write file %1, error %2").arg(path, reason));
}
}

bool mergeRawToWav(int sampleRate, const QStringList& inputPaths, const QString& outputPath, bool pathGiven,
                   std::vector<QString>& log)
{
    return mergeRawToWav(sampleRate, 1, inputPaths, outputPath, pathGiven, log);
}

bool mergeRawToWav(int sampleRate, int channelsPerInput, const QStringList& inputPaths, const QString& outputPath,
                   bool pathGiven, std::vector<QString>& log)
{
    channelsPerInput = std::max(1, channelsPerInput);
    // One sample for each channel of an input. With 3 channels this is 6 bytes, and the chunk
    // below becomes 2048 / 6 * 6 = 2046.
    const int frameBytes = kSampleBytes * channelsPerInput;
    // Whole frames per chunk, at least one.
    const int chunkBytes = std::max(frameBytes, kChunkBytes / frameBytes * frameBytes);
    QStringList channels;
    qint64 shortest = std::numeric_limits<qint64>::max();
    for (const QString& path : inputPaths) {
        const qint64 size = QFileInfo(path).size();
        // QFileInfo also reports 0 for a path that does not exist, so such a path is skipped here
        // too.
        if (size <= 0) {
            log.push_back(WavMerge::tr("ignore empty file: %1").arg(path));
            continue;
        }
        channels << path;
        shortest = std::min(shortest, size);
    }
    // With nothing to merge, the user is neither asked for a path nor warned.
    if (channels.isEmpty())
        return false;

    const int channelCount = channels.size();
    // Drops a trailing partial frame: with 4-byte frames a shortest input of 1002 bytes gives
    // 1000.
    const qint64 bytesPerChannel = shortest / frameBytes * frameBytes;
    const qint64 dataSize = bytesPerChannel * channelCount;
    // The RIFF size field holds data size + 36 in 32 bits.
    if (dataSize > qint64(WavHeader::kMaxDataSize)) {
        return fail(WavMerge::tr("wav file too large"),
                    WavMerge::tr("%1 bytes of samples do not fit in a wav file (at most %2)")
                        .arg(dataSize)
                        .arg(qint64(WavHeader::kMaxDataSize)));
    }

    QString path = outputPath;
    if (!pathGiven) {
        path = Prompt::instance().saveFileName(nullptr, WavMerge::tr("save file path"), outputPath,
                                               QStringLiteral("wav (*.wav)"));
        if (path.isEmpty())
            return false;
    }

    // Uncommitted, the save file leaves nothing behind on every early return.
    QSaveFile out(path);
    // Unbuffered: a write the disk cuts short shows here, not as a commit that succeeds.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failOpen(path, out.errorString());

    WavHeader header;
    header.init(channelCount * channelsPerInput, sampleRate, kBitsPerSample);
    // The cast loses nothing, since the limit was checked above.
    header.setDataSize(uint32_t(dataSize));
    const QByteArray headerBytes = header.bytes();
    if (out.write(headerBytes) != headerBytes.size())
        return failWrite(path, out.errorString());

    // QFile can be neither copied nor moved, hence the pointers.
    std::vector<std::unique_ptr<QFile>> inputs;
    for (const QString& input : channels) {
        auto file = std::make_unique<QFile>();
        QString why;
        if (!RegularFile::open(*file, input, &why))
            return failOpen(input, why);
        inputs.push_back(std::move(file));
    }

    std::vector<QByteArray> chunks(size_t(channelCount), QByteArray(chunkBytes, '\0'));
    QByteArray block(channelCount * chunkBytes, '\0');
    // The offset only counts progress; each file keeps its own read position, so there is no seek.
    for (qint64 offset = 0; offset < bytesPerChannel; offset += chunkBytes) {
        const int chunk = int(std::min<qint64>(chunkBytes, bytesPerChannel - offset));
        for (int c = 0; c < channelCount; ++c) {
            QFile& input = *inputs[size_t(c)];
            const qint64 got = input.read(chunks[size_t(c)].data(), chunk);
            // The sizes were taken earlier, so a file cut since then shows up as a short read.
            if (got != chunk)
                return failRead(channels[c],
                                got < 0 ? input.errorString() : WavMerge::tr("the file is shorter than it was"));
        }
        char* dst = block.data();
        // Two mono inputs A0 A1 and B0 B1 come out as A0 B0 A1 B1; an input with several channels
        // keeps its frame together.
        for (int at = 0; at < chunk; at += frameBytes) {
            for (int c = 0; c < channelCount; ++c) {
                const char* src = chunks[size_t(c)].constData() + at;
                dst = std::copy(src, src + frameBytes, dst);
            }
        }
        // The last chunk may be short, so only the filled part of block is written: two inputs of
        // 3000 bytes give writes of 4096 and then 1904 bytes.
        const qint64 blockBytes = qint64(channelCount) * chunk;
        if (out.write(block.constData(), blockBytes) != blockBytes)
            return failWrite(path, out.errorString());
    }

    if (!out.commit())
        return failWrite(path, out.errorString());
    log.push_back(WavMerge::tr("wav file saved to %1").arg(path));
    return true;
}
