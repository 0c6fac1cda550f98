/*
 * Qt Test cases that check the WAV header bytes and the merging of raw 16-bit channel files into
 * one interleaved WAV file. A typical case writes raw inputs into a temporary directory, calls
 * mergeRawToWav, then compares the output bytes, the log lines, the recorded prompts and the files
 * left behind. Expected headers are spelled out as hex rather than built with the tested code, so
 * an error there cannot cancel itself out. A ScriptedPrompt stands in for dialogs and is never
 * passed to the merge, so a case that needs one creates it before the call.
 */
#include "platform/ScriptedPrompt.h"
#include "values/MergeRawToWav.h"
#include "values/WavHeader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Distinct, recognisable bytes per input so a swapped or shifted channel shows.
QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    // Without the i >> 8 term the bytes would repeat every 256 positions. With it, data displaced
    // by 4096 bytes is off by 16 in value, so a repeated or lost block shows too.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed * 31 + (i >> 8)) & 0xFF);
    return b;
}

// Builds the expected sample data independently of the merge: one 2-byte sample from each channel
// in turn. bytesPerChannel must be even and no larger than the shortest channel, because mid()
// past the end returns fewer bytes without complaint.
QByteArray interleave(const QList<QByteArray>& channels, int bytesPerChannel)
{
    QByteArray out;
    for (int at = 0; at < bytesPerChannel; at += 2)
        for (const QByteArray& c : channels)
            out += c.mid(at, 2);
    return out;
}

// Exactly one warning box, with this title and a text that starts with textStart.
bool onlyWarning(const ScriptedPrompt& prompt, const QString& title, const QString& textStart)
{
    // The count is checked first because first() needs a non-empty list. Returning bool lets the
    // caller's QVERIFY end the test at the line that matters, while qWarning shows what was
    // actually asked.
    if (prompt.asks().size() != 1) {
        qWarning("expected one ask, got %d", int(prompt.asks().size()));
        return false;
    }
    const ScriptedPrompt::Ask& ask = prompt.asks().first();
    if (ask.kind != Prompt::Kind::Warning || ask.title != title || !ask.text.startsWith(textStart)) {
        qWarning("unexpected ask: %s / %s", qPrintable(ask.title), qPrintable(ask.text));
        return false;
    }
    return true;
}

// A file that cannot be opened reads as empty, so a comparison with non-empty expected bytes still
// fails.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

class TestWav : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir* m_dir = nullptr;
    std::vector<QString> m_log;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Returns the full path, or a null string if the write falls short. The file is closed when f
    // goes out of scope, so the bytes are on hand before the merge opens it.
    QString writeRaw(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return f.fileName();
    }
    // Includes hidden files so that a leftover dot-file would be noticed. Subdirectories are not
    // listed, and entryList sorts by name, which the expected lists rely on.
    QStringList filesInDir() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }
    QStringList logLines() const { return QStringList(m_log.begin(), m_log.end()); }

private slots:
    // Qt Test runs this before each test function and each data row, so no files or log lines
    // carry over.
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_log.clear();
    }
    void cleanup()
    {
        // Deleting the QTemporaryDir also removes the directory with everything in it.
        delete m_dir;
        m_dir = nullptr;
    }

    void headerFieldsAtStereo44k()
    {
        // Both size fields stay 0 until the data size is known.
        const QByteArray expected = QByteArray::fromHex(
            "52494646" "00000000" "57415645" "666d7420" "10000000" "0100" "0200"
            "44ac0000" "10b10200" "0400" "1000" "64617461" "00000000");
        QCOMPARE(makeWavHeader(2, 44100, 16), expected);

        WavHeader header;
        header.init(2, 44100, 16);
        QCOMPARE(header.bytes(), expected);
        header.setDataSize(12000);
        // The RIFF size at offset 4 counts everything after its own 8 bytes: 36 remaining header
        // bytes plus 12000 of data.
        QCOMPARE(header.bytes().mid(4, 4), QByteArray::fromHex("042f0000"));  // 12036
        QCOMPARE(header.bytes().mid(40, 4), QByteArray::fromHex("e02e0000")); // 12000
    }

    void twoTinyChannelsGiveTheWholeFileByHand()
    {
        const QString a = writeRaw("a.raw", QByteArray::fromHex("01000200"));
        const QString b = writeRaw("b.raw", QByteArray::fromHex("ff7f0080"));
        const QString out = path("tiny.wav");
        // Passing true writes straight to the given path; false offers that path in a save dialog.
        // Two channels of 4 bytes give 8 data bytes, so the RIFF size is 36 + 8 = 44, or 2c.
        QVERIFY(mergeRawToWav(8000, {a, b}, out, true, m_log));
        const QByteArray expected = QByteArray::fromHex(
            "52494646" "2c000000" "57415645" "666d7420" "10000000" "0100" "0200"
            "401f0000" "007d0000" "0400" "1000" "64617461" "08000000"
            "0100ff7f" "02000080");
        QCOMPARE(readAll(out), expected);
        QCOMPARE(logLines(), QStringList{"wav file saved to " + out});
    }

    void emptyInputSkippedAndChannelsCutToShortest()
    {
        ScriptedPrompt prompt;
        const QByteArray first = pattern(10000, 1);
        const QByteArray third = pattern(6001, 3);
        const QString a = writeRaw("ch0.raw", first);
        const QString b = writeRaw("ch1.raw", QByteArray());
        const QString c = writeRaw("ch2.raw", third);
        const QString out = path("merged.wav");

        QVERIFY(mergeRawToWav(44100, {a, b, c}, out, true, m_log));
        // The channel count is 2 although three inputs are passed: the empty one takes no slot,
        // not even a silent one. Byte rate is 44100 * 2 channels * 2 bytes = 176400.
        const QByteArray header = QByteArray::fromHex(
            "52494646" "042f0000" "57415645" "666d7420" "10000000" "0100" "0200"
            "44ac0000" "10b10200" "0400" "1000" "64617461" "e02e0000");
        // 6001 bytes hold 3000 whole samples; the odd byte is dropped.
        const QByteArray file = readAll(out);
        QCOMPARE(file.size(), 44 + 12000);
        QCOMPARE(file.left(44), header);
        QCOMPARE(file.mid(44), interleave({first, third}, 6000));
        QCOMPARE(logLines(), (QStringList{"ignore empty file: " + b, "wav file saved to " + out}));
        QVERIFY(prompt.asks().isEmpty());
    }

    void singleOddInputSpansTwoChunks()
    {
        const QByteArray samples = pattern(4097, 5);
        const QString a = writeRaw("mono.raw", samples);
        const QString out = path("mono.wav");
        QVERIFY(mergeRawToWav(16000, {a}, out, true, m_log));
        const QByteArray header = QByteArray::fromHex(
            "52494646" "24100000" "57415645" "666d7420" "10000000" "0100" "0100"
            "803e0000" "007d0000" "0200" "1000" "64617461" "00100000");
        const QByteArray file = readAll(out);
        QCOMPARE(file.left(44), header);
        // Of 4097 bytes, 4096 form whole samples, so the last byte is dropped for a single channel
        // as well.
        QCOMPARE(file.mid(44), samples.left(4096));
    }

    void allEmptyInputsWriteNothingAndAskNothing()
    {
        ScriptedPrompt prompt;
        const QString a = writeRaw("e0.raw", QByteArray());
        const QString b = writeRaw("e1.raw", QByteArray());
        QVERIFY(!mergeRawToWav(48000, {a, b}, path("none.wav"), false, m_log));
        QCOMPARE(logLines(), (QStringList{"ignore empty file: " + a, "ignore empty file: " + b}));
        QVERIFY(prompt.asks().isEmpty());
        // The listing holds just the inputs, so neither an output nor a temporary file was
        // created.
        QCOMPARE(filesInDir(), (QStringList{"e0.raw", "e1.raw"}));
    }

    void cancelledSaveDialogWritesNothing()
    {
        ScriptedPrompt prompt;
        prompt.answerCancel();
        const QString a = writeRaw("in.raw", pattern(100, 2));
        const QString start = path("2026-12-21.wav");
        QVERIFY(!mergeRawToWav(48000, {a}, start, false, m_log));
        // One ask in total means that cancelling is not followed by a warning. The check also
        // protects the first() call below.
        QCOMPARE(prompt.asks().size(), 1);
        const ScriptedPrompt::Ask ask = prompt.asks().first();
        QCOMPARE(ask.kind, Prompt::Kind::SaveFile);
        QCOMPARE(ask.title, QStringLiteral("save file path"));
        QCOMPARE(ask.text, start);
        QCOMPARE(ask.filter, QStringLiteral("wav (*.wav)"));
        QVERIFY(m_log.empty());
        QCOMPARE(filesInDir(), QStringList{"in.raw"});
    }

    void savePathFromDialogIsUsed()
    {
        ScriptedPrompt prompt;
        const QString chosen = path("chosen.wav");
        prompt.answerPath(chosen);
        const QString a = writeRaw("in.raw", pattern(8, 2));
        QVERIFY(mergeRawToWav(48000, {a}, path("proposed.wav"), false, m_log));
        // Skips the 44-byte header; with one channel the sample data equals the input unchanged.
        QCOMPARE(readAll(chosen).mid(44), pattern(8, 2));
        QVERIFY(!QFile::exists(path("proposed.wav")));
        QCOMPARE(logLines(), QStringList{"wav file saved to " + chosen});
    }

    void unreadableInputFailsAndKeepsOldOutput()
    {
        ScriptedPrompt prompt;
        const QString a = writeRaw("good.raw", pattern(64, 1));
        // A directory has a size but cannot be opened as a file.
        const QString dir = path("notafile.raw");
        QVERIFY(QDir().mkpath(dir));
        // A precondition for the case: a directory of size zero could be skipped as an empty
        // input, and the open failure would not be reached.
        QVERIFY(QFileInfo(dir).size() > 0);
        const QString out = writeRaw("out.wav", "previous take");

        QVERIFY(!mergeRawToWav(48000, {a, dir}, out, true, m_log));
        QVERIFY(onlyWarning(prompt, "failed to open file", "failed to open file " + dir + ", error "));
        QVERIFY(m_log.empty());
        // The earlier file is untouched and no temporary file is left.
        QCOMPARE(readAll(out), QByteArray("previous take"));
        QCOMPARE(filesInDir(), (QStringList{"good.raw", "out.wav"}));
    }

    void inputShorterThanItsSizeFailsWithoutOutput()
    {
        // sysfs reports 4096 bytes for a file that reads a few bytes only.
        const QString shortRead = QStringLiteral("/sys/devices/system/cpu/online");
        // QFileInfo reports size 0 for a missing file, so systems without this path skip the test
        // as well.
        if (QFileInfo(shortRead).size() < 64)
            QSKIP("no sysfs file whose size exceeds its content");
        ScriptedPrompt prompt;
        const QString a = writeRaw("in.raw", pattern(8192, 1));
        const QString out = path("out.wav");
        QVERIFY(!mergeRawToWav(48000, {a, shortRead}, out, true, m_log));
        QVERIFY(onlyWarning(prompt, "failed to read file", "failed to read file " + shortRead + ", error "));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(filesInDir(), QStringList{"in.raw"});
        QVERIFY(m_log.empty());
    }

    void unwritableOutputLeavesNoFile()
    {
        ScriptedPrompt prompt;
        const QString a = writeRaw("in.raw", pattern(64, 1));
        // Opening a file for writing does not create parent directories, so the open fails. The
        // warning must name the requested path.
        const QString out = path("missing/dir/out.wav");
        QVERIFY(!mergeRawToWav(48000, {a}, out, true, m_log));
        QVERIFY(onlyWarning(prompt, "failed to open file", "failed to open file " + out + ", error "));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(filesInDir(), QStringList{"in.raw"});
        QVERIFY(m_log.empty());
    }

    void dataPastTheSizeFieldsIsRefused_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<qint64>("bytesEach");
        // Limit: 0xFFFFFFFF - 36 = 4294967259 bytes of samples.
        QTest::newRow("mono-one-sample-over") << 1 << qint64(4294967260);
        // Each input fits by itself, but the sum is 2^32, so the check has to work on the total.
        // The qint64 cast keeps the shift out of 32-bit int range.
        QTest::newRow("stereo-2GiB-each") << 2 << (qint64(1) << 31);
    }
    void dataPastTheSizeFieldsIsRefused()
    {
        QFETCH(int, channels);
        QFETCH(qint64, bytesEach);
        ScriptedPrompt prompt;
        QStringList inputs;
        for (int c = 0; c < channels; ++c) {
            // Sparse files: refused before a byte is read.
            QFile f(path(QStringLiteral("big%1.raw").arg(c)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(bytesEach));
            inputs << f.fileName();
        }
        QVERIFY(!mergeRawToWav(48000, inputs, path("big.wav"), false, m_log));
        // The null text leaves just the kind, title and count checked. Although saving through a
        // dialog was requested, the single ask is the warning, so the size is refused before any
        // path is asked for.
        QVERIFY(onlyWarning(prompt, "wav file too large", QString()));
        QVERIFY(!QFile::exists(path("big.wav")));
        QVERIFY(m_log.empty());
    }

    void soxReadsTheMergedFile()
    {
        const QString sox = QStandardPaths::findExecutable("sox");
        if (sox.isEmpty())
            QSKIP("sox is not installed");
        const QString a = writeRaw("l.raw", pattern(6000, 1));
        const QString b = writeRaw("r.raw", pattern(6000, 2));
        const QString out = path("stereo.wav");
        QVERIFY(mergeRawToWav(22050, {a, b}, out, true, m_log));

        // Asks sox for one header property. On a failed start, timeout or error exit it returns
        // the error text, which then appears in the failing QCOMPARE.
        auto info = [&](const char* flag) {
            QProcess p;
            p.start(sox, {"--i", flag, out});
            if (!p.waitForFinished(10000) || p.exitCode() != 0)
                return QString("sox failed: ") + p.readAllStandardError();
            return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(info("-c"), QStringLiteral("2"));
        QCOMPARE(info("-r"), QStringLiteral("22050"));
        QCOMPARE(info("-b"), QStringLiteral("16"));
        // Samples are counted per channel: 6000 bytes / 2 = 3000, not 6000 for both channels
        // together.
        QCOMPARE(info("-s"), QStringLiteral("3000"));
        QCOMPARE(info("-e"), QStringLiteral("Signed Integer PCM"));
    }
};

// A core application without a GUI is enough, since no real dialog is opened.
QTEST_GUILESS_MAIN(TestWav)
#include "tst_wav.moc"
