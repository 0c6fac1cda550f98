// Replacing a file as a whole: every byte or the old file, with the system's reason.
#include "platform/FileSaver.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so comparing with
// empty bytes does not prove that the file exists. The directory listings in the tests do.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstFileSaver : public QObject
{
    Q_OBJECT

private slots:
    void replacesTheWholeFile_data();
    void replacesTheWholeFile();
    void cutWriteKeepsTheOldFile();
    void missingDirectoryIsReported();
};

void TstFileSaver::replacesTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("bytes");
    // The length is passed because the first byte is zero and would otherwise end the string at
    // once.
    QTest::newRow("new file") << QByteArray() << QByteArray("\x00\x01\x02", 3);
    QTest::newRow("longer over shorter") << QByteArray("ab") << QByteArray(70000, 'x');
    // Writing in place without truncating would leave 4999 old bytes behind the new one.
    QTest::newRow("shorter over longer") << QByteArray(5000, 'y') << QByteArray("z");
    QTest::newRow("empty") << QByteArray("old") << QByteArray();
}

void TstFileSaver::replacesTheWholeFile()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    // An empty old value means that no file exists beforehand, so the save has to create it.
    if (!old.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), qint64(old.size()));
    }
    QString error;
    QVERIFY2(FileSaver::save(path, bytes, &error), qPrintable(error));
    QCOMPARE(readAll(path), bytes);
    // A temporary file left over by the save would show up here as a second entry.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("f.bin")));
}

void TstFileSaver::cutWriteKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    const QByteArray old("the last good one");
    {
        // The block closes the file, which flushes the old bytes to it before the save starts.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), qint64(old.size()));
    }
    // The disk takes 64 of 4096 bytes (a buffered write would report all of them and
    // commit the cut file).
    QString error;
    bool saved = true;
    {
        // The limit lives for the save alone, so the checks after the block run without it.
        FileSizeLimit limit(64);
        saved = FileSaver::save(path, QByteArray(4096, 'n'), &error);
    }
    QVERIFY(!saved);
    // Only one word of the system's message for an oversized file is matched, in either case.
    QVERIFY2(error.contains(QLatin1String("large"), Qt::CaseInsensitive), qPrintable(error));
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("f.bin")));
}

void TstFileSaver::missingDirectoryIsReported()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!FileSaver::save(dir.filePath(QStringLiteral("no/such/f.bin")), QByteArray("x"), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TstFileSaver)
#include "tst_filesaver.moc"
