/*
 * Checks that files are read whole only if they are regular and within a size limit. Each table
 * row names a kind of file, makeFile creates it in a fresh temporary directory, and the read then
 * runs on a second thread so that a blocking open cannot hang the run. Result, error text and
 * output buffer are compared, and check() has to agree with read() on the same path. A last test
 * opens a file without the limit and reads it through QFile.
 */
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Small, so that the boundary rows need only a few bytes. The expected error texts contain this
// number and have to change with it.
constexpr qint64 kLimit = 64;

enum class Kind { Regular, Sparse, Fifo, Directory, Missing, LinkToFifo, LinkToRegular, DevZero };

// Makes the file of a row in dir and returns its path.
QString makeFile(const QTemporaryDir& dir, Kind kind, qint64 size)
{
    // The file handed to the reader is "f"; the link rows put what it points to in "target". An
    // empty return value means that the setup failed, and the caller checks for it before reading.
    const QString path = dir.filePath(QStringLiteral("f"));
    const QString target = dir.filePath(QStringLiteral("target"));
    const auto writeBytes = [](const QString& p, qint64 n) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(int(n), 'x')) == n;
    };
    switch (kind) {
    case Kind::Regular:
        return writeBytes(path, size) ? path : QString();
    case Kind::Sparse: {
        QFile f(path);
        // Resizing sets the length without writing data, so on file systems with holes a file of 2
        // GiB takes up hardly any disk space.
        return f.open(QIODevice::WriteOnly) && f.resize(size) ? path : QString();
    }
    case Kind::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    case Kind::Directory:
        return QDir(dir.path()).mkdir(QStringLiteral("f")) ? path : QString();
    case Kind::Missing:
        // Nothing is created, yet the path is returned, since an empty one would count as a failed
        // setup.
        return path;
    case Kind::LinkToFifo:
        return ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0 && QFile::link(target, path) ? path
                                                                                                        : QString();
    case Kind::LinkToRegular:
        return writeBytes(target, size) && QFile::link(target, path) ? path : QString();
    case Kind::DevZero:
        return QStringLiteral("/dev/zero");
    }
    return QString();
}

} // namespace

// The macro has to stand at global scope, outside the unnamed namespace of the enum, and is needed
// for the data column of this type.
Q_DECLARE_METATYPE(Kind)

class RegularFileTest : public QObject
{
    Q_OBJECT
private slots:
    void readRefusesWhatIsNoRegularFileOrTooLarge_data();
    void readRefusesWhatIsNoRegularFileOrTooLarge();
    void openedFileReadsFromItsStart();
};

void RegularFileTest::readRefusesWhatIsNoRegularFileOrTooLarge_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty file") << Kind::Regular << qint64(0) << true << QString();
    QTest::newRow("below the limit") << Kind::Regular << qint64(10) << true << QString();
    QTest::newRow("exactly the limit") << Kind::Regular << kLimit << true << QString();
    QTest::newRow("one byte over") << Kind::Regular << kLimit + 1 << false
                                   << QStringLiteral("file too large (65 bytes, at most 64)");
    // The length alone must lead to the refusal. The factor starts as qint64 because 2 * 1024 *
    // 1024 * 1024 is 2^31, one more than a 32-bit int can hold.
    QTest::newRow("2 GiB sparse file, nothing read")
        << Kind::Sparse << qint64(2) * 1024 * 1024 * 1024 << false
        << QStringLiteral("file too large (2147483648 bytes, at most 64)");
    QTest::newRow("FIFO: no wait for a writer") << Kind::Fifo << qint64(0) << false
                                               << QStringLiteral("not a regular file");
    QTest::newRow("link to a FIFO") << Kind::LinkToFifo << qint64(0) << false << QStringLiteral("not a regular file");
    // The device reports no length of its own, so a size check alone would let it through and the
    // read would never come to an end.
    QTest::newRow("character device of endless bytes")
        << Kind::DevZero << qint64(0) << false << QStringLiteral("not a regular file");
    QTest::newRow("directory") << Kind::Directory << qint64(0) << false << QStringLiteral("not a regular file");
    QTest::newRow("missing: the system's reason") << Kind::Missing << qint64(0) << false
                                                  << QStringLiteral("No such file or directory");
    QTest::newRow("link to a regular file") << Kind::LinkToRegular << qint64(5) << true << QString();
}

void RegularFileTest::readRefusesWhatIsNoRegularFileOrTooLarge()
{
    QFETCH(Kind, kind);
    QFETCH(qint64, size);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = makeFile(dir, kind, size);
    QVERIFY(!path.isEmpty());

    // A read blocked in open() would hang the test: wait with a bound, and free it by
    // opening the other end of the FIFO.
    QByteArray data("stale");
    QString why;
    // The lambda refers to the locals of this function, so they must not go away before the read
    // has ended.
    auto reading = std::async(std::launch::async, [&] { return RegularFile::read(path, kLimit, &data, &why); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // With O_NONBLOCK this open cannot hang as well: if no reader is at the FIFO it fails at
        // once instead of waiting for one.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        reading.wait();
        if (fd >= 0)
            ::close(fd);
        QFAIL("the read blocked");
    }
    // get() may be called only once, as it empties the future.
    QCOMPARE(reading.get(), ok);
    QCOMPARE(why, error);
    if (ok) {
        QCOMPARE(data, QByteArray(int(size), 'x'));
        // check() gives its verdict as text: empty for a file that read() accepts, otherwise the
        // same reason that read() reports.
        QVERIFY(RegularFile::check(path, kLimit).isEmpty());
    } else {
        QCOMPARE(data, QByteArray("stale")); // nothing handed out on failure
        QCOMPARE(RegularFile::check(path, kLimit), error);
    }
}

void RegularFileTest::openedFileReadsFromItsStart()
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, Kind::Regular, 3);
    QFile file;
    QString why;
    QVERIFY2(RegularFile::open(file, path, &why), qPrintable(why));
    QCOMPARE(file.size(), qint64(3));
    // Asking for more than the file holds gives just its three bytes, which also shows that the
    // open left the position at 0.
    QCOMPARE(file.read(10), QByteArray("xxx"));
    QVERIFY(file.atEnd());
}

QTEST_GUILESS_MAIN(RegularFileTest)
#include "tst_regularfile.moc"
