// The WAV merge over raw recordings: byte 0 gives the number of inputs (1 to 4),
// bytes 1 and 2 the cut points, byte 3 the sample rate; the rest is split into the
// inputs. A merge that succeeds writes the header and the samples interleaved, cut to
// the shortest non-empty input; one that fails leaves no file.
#include "FuzzSupport.h"

#include "platform/ScriptedPrompt.h"
#include "values/MergeRawToWav.h"
#include "values/WavHeader.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int count = 1 + in.byte() % 4;
    const int cutA = in.byte();
    const int cutB = in.byte();
    const int sampleRate = 8000 * (1 + in.byte() % 6);
    const QByteArray rest = in.rest();

    std::vector<QByteArray> parts;
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        const int want = i == count - 1 ? rest.size() - pos : (i % 2 ? cutB : cutA) * 2 + i;
        const int n = std::min(want, int(rest.size()) - pos);
        parts.push_back(rest.mid(pos, n));
        pos += n;
    }

    QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    QStringList paths;
    for (size_t i = 0; i < parts.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("ch%1.raw").arg(i));
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(parts[i]) == parts[i].size());
        paths << path;
    }
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    ScriptedPrompt prompt;
    std::vector<QString> log;
    const bool merged = mergeRawToWav(sampleRate, paths, out, true, log);

    std::vector<QByteArray> used;
    for (const QByteArray& p : parts)
        if (!p.isEmpty())
            used.push_back(p);
    if (!merged) {
        FUZZ_CHECK(!QFile::exists(out));
        FUZZ_CHECK(used.empty());
        return 0;
    }
    int shortest = used.front().size();
    for (const QByteArray& p : used)
        shortest = std::min(shortest, int(p.size()));
    shortest &= ~1;
    QByteArray expected = makeWavHeader(int(used.size()), sampleRate, 16);
    FUZZ_CHECK(expected.size() == WavHeader::kSize);
    QByteArray samples;
    for (int at = 0; at < shortest; at += 2)
        for (const QByteArray& p : used)
            samples += p.mid(at, 2);
    QFile written(out);
    FUZZ_CHECK(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    FUZZ_CHECK(bytes.size() == WavHeader::kSize + samples.size());
    FUZZ_CHECK(bytes.mid(WavHeader::kSize) == samples);
    // The format fields as the header writer makes them, the sizes those of the samples.
    FUZZ_CHECK(bytes.mid(8, 32) == expected.mid(8, 32));
    FUZZ_CHECK(qFromLittleEndian<quint32>(bytes.constData() + 4) == quint32(samples.size()) + WavHeader::kRiffOverhead);
    FUZZ_CHECK(qFromLittleEndian<quint32>(bytes.constData() + 40) == quint32(samples.size()));
    return 0;
}
