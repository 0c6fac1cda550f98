// Files the tool replaces: a disk that takes only part of the bytes fails the write and
// leaves the earlier file as it was.
#include "model/FlashBackup.h"
#include "platform/ScriptedPrompt.h"
#include "record/touch/Workbook.h"
#include "support/FileSizeLimit.h"
#include "values/MergeRawToWav.h"
#include "values/SnapFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <vector>

namespace {

using Writer = std::function<bool(const QString& dir, const QString& target)>;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every writer below writes more than the disk takes, but less than a write buffer holds:
// a buffered write would report all of it and commit a cut file.
constexpr int kLimitBytes = 64;
constexpr int kBytes = 4000;

} // namespace

Q_DECLARE_METATYPE(Writer)

class TstCutWrites : public QObject
{
    Q_OBJECT

private slots:
    void cutWriteFailsAndKeepsTheOldFile_data();
    void cutWriteFailsAndKeepsTheOldFile();
};

void TstCutWrites::cutWriteFailsAndKeepsTheOldFile_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("snapshot") << Writer([](const QString&, const QString& target) {
        QString error;
        return SnapFile::write(target, QByteArray(kBytes, '\x5a'), &error) == SnapFile::Status::Ok;
    });
    QTest::newRow("flash backup") << Writer([](const QString&, const QString& target) {
        FlashBackup backup;
        backup.channel = 6;
        backup.fileId = 2;
        backup.rangeStart = 0;
        backup.rangeLength = kBytes;
        backup.image = QByteArray(backup.rangeLength, '\x11');
        QString error;
        return backup.write(target, &error);
    });
    QTest::newRow("workbook") << Writer([](const QString&, const QString& target) {
        Workbook::SampleSheet sheet;
        sheet.name = QStringLiteral("Sheet1");
        for (int i = 0; i < kBytes / 2; ++i)
            sheet.samples.push_back(uint16_t(i * 7919));
        QString error;
        return Workbook::save(target, {sheet}, &error);
    });
    QTest::newRow("wav merge") << Writer([](const QString& dir, const QString& target) {
        std::vector<QString> log;
        return mergeRawToWav(16000, {QDir(dir).filePath(QStringLiteral("ch-0.raw"))}, target, true, log);
    });
}

void TstCutWrites::cutWriteFailsAndKeepsTheOldFile()
{
    QFETCH(Writer, writer);
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    const QByteArray old("the last good file");
    QVERIFY(writeFile(target, old));
    // The recording the merge reads, made before the limit holds.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("ch-0.raw")), QByteArray(kBytes, '\x22')));
    bool written = true;
    {
        FileSizeLimit limit(kLimitBytes);
        written = writer(dir.path(), target);
    }
    QVERIFY(!written);
    QCOMPARE(readAll(target), old);
}

QTEST_MAIN(TstCutWrites)
#include "tst_cut_writes.moc"
