// The fixed-length package assembler: packages, gaps, repeats, cuts at the package
// boundary, bounds on the zero fill, and what reaches the file when writes fail.
#include "record/RecordPackageState.h"
#include "support/RecordFixtures.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTest>

#include <limits>

using namespace recordtest;

using Packets = QList<QByteArray>;
// Lets a whole list of packets travel as one cell of a data table; it has to stand at global
// scope, ahead of the first addColumn that names the type.
Q_DECLARE_METATYPE(Packets)

class RecordPackageTest : public QObject
{
    Q_OBJECT
private slots:
    void streamGivesFileBytesAndMessages_data();
    void streamGivesFileBytesAndMessages();
    void handWrittenGapFill();
    void packageIsWrittenWhenTheNextOneBegins();
    void resetForgetsSequenceAndHeldPackage();
    void channelsOfOneRecordingStartTogether();
    void fillIsBoundedPerStream();
    void writeFailureIsReportedOnce();
    void invalidLengthDropsEverything();

private:
    // What one stream leaves behind: the file's bytes and the messages in the order they were
    // emitted, so a row can check both.
    struct Run
    {
        QByteArray file;
        QStringList log;
    };
    static Run feed(int pkgLen, const Packets& packets, bool flush);
};

// Runs the packets through a state of its own, as stream 0, so no sequence number or held package
// passes from one row to the next.
RecordPackageTest::Run RecordPackageTest::feed(int pkgLen, const Packets& packets, bool flush)
{
    RecordPackageState state(pkgLen);
    Run run;
    QObject::connect(&state, &RecordPackageState::emitLog, [&run](const QString& m) { run.log << m; });
    QBuffer file(&run.file);
    file.open(QIODevice::WriteOnly);
    for (const QByteArray& p : packets)
        state.feedSubPkg(0, packet(p), &file);
    // The last package stays in memory until another begins, so without this call its audio would
    // be absent from the returned bytes.
    if (flush)
        state.writePackage(&file);
    return run;
}

void RecordPackageTest::streamGivesFileBytesAndMessages_data()
{
    QTest::addColumn<int>("pkgLen");
    QTest::addColumn<Packets>("packets");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("log");

    const QByteArray zeros512(512, '\0');
    // A package of 516 bytes is a 4-byte sequence number and 512 bytes of audio. Only the audio
    // reaches the file, hence mid(4) in the expected values below.
    const QByteArray p0 = recordPackage(0, 516, 0), p1 = recordPackage(1, 516, 1), p2 = recordPackage(2, 516, 2),
                     p5 = recordPackage(5, 516, 5);
    // From 2 to 5 the numbers 3 and 4 are missing, and each is replaced by 512 zeros, so p5 lands
    // where it would have been without loss: 6 * 512 = 3072 bytes in all.
    QTest::newRow("sequence 0 1 2 5: two zero blocks")
        << 516 << Packets{p0, p1, p2, p5} << p0.mid(4) + p1.mid(4) + p2.mid(4) + zeros512 + zeros512 + p5.mid(4)
        << QStringList{"data 0 skip seq [3, 4], missing 2 packages"};

    // Only the first of the three packets starts with a sequence number; the other two are plain
    // audio that continues the package until 200 + 200 + 116 = 516 bytes are in.
    QTest::newRow("sub-packets 200 200 116 make one package")
        << 516 << Packets{p0.left(200), p0.mid(200, 200), p0.mid(400)} << p0.mid(4) << QStringList{};

    // 300 + 300 bytes: the package ends 216 bytes into the second packet; the other 84
    // bytes begin package 1 (its number and 80 audio bytes), not more audio of package 0.
    const QByteArray next = le32(1) + audio(9, 80);
    // Package 1 is still incomplete at the flush, and its 80 audio bytes are written as they are,
    // without padding: 512 + 80 = 592 bytes.
    QTest::newRow("packet past the boundary is cut there")
        << 516 << Packets{p0.left(300), p0.mid(300) + next} << p0.mid(4) + next.mid(4) << QStringList{};

    QTest::newRow("two packages in one packet") << 516 << Packets{p0 + p1} << p0.mid(4) + p1.mid(4) << QStringList{};

    // Package 3 comes first, so 0 to 2 do not count as lost. The later step from 3 to 5 does
    // count, and gives one zero block for number 4.
    const QByteArray p3 = recordPackage(3, 516, 3);
    // A counter that runs on across recordings: the recording starts where it is.
    QTest::newRow("first sequence 3: no leading silence")
        << 516 << Packets{p3, p5} << p3.mid(4) + zeros512 + p5.mid(4)
        << QStringList{"data 0 skip seq [4, 4], missing 1 packages"};

    // Same number as p1 but other audio, so the expected bytes show that the repeat is appended
    // and neither dropped nor written as a copy of p1.
    const QByteArray p1again = recordPackage(1, 516, 7);
    QTest::newRow("equal sequence: wrap around, package kept")
        << 516 << Packets{p0, p1, p1again} << p0.mid(4) + p1.mid(4) + p1again.mid(4)
        << QStringList{"data 0 wrap around? seq= 1 old = 1"};

    // Three bytes cannot hold the 4-byte number. The packet is dropped whole, so p0 still begins
    // at a package boundary and its own number is read correctly.
    QTest::newRow("first sub-packet shorter than the sequence number")
        << 516 << Packets{QByteArray("\x01\x02\x03", 3), p0} << p0.mid(4)
        << QStringList{"data 0 first sub-package of 3 bytes has no sequence number, dropped"};

    // 100000 missing packages of 512 bytes are 51 MB: not filled, the stream resyncs.
    const QByteArray far = recordPackage(100001, 516, 4), after = recordPackage(100002, 516, 6);
    // Both messages are expected: first the gap as counted, then the refusal to fill it. Package
    // 100002 follows 100001 directly, so it causes no third message.
    QTest::newRow("gap beyond the fill bound")
        << 516 << Packets{p0, far, after} << p0.mid(4) + far.mid(4) + after.mid(4)
        << QStringList{"data 0 skip seq [1, 100000], missing 100000 packages",
                       "data 0 gap of 51200000 bytes too large to fill (at most 16777216), resync at seq 100001"};

    // The stream starts just below the largest 32-bit signed value, so that value is reached by a
    // normal step. The following 0 is smaller than the old number and is taken as a wrap-around:
    // one message, no zeros.
    const QByteArray almost = recordPackage(std::numeric_limits<qint32>::max() - 1, 516, 2);
    const QByteArray top = recordPackage(std::numeric_limits<qint32>::max(), 516, 1);
    QTest::newRow("largest sequence then 0: no overflow")
        << 516 << Packets{almost, top, p0} << almost.mid(4) + top.mid(4) + p0.mid(4)
        << QStringList{"data 0 wrap around? seq= 0 old = 2147483647"};

    // Flushing a state that holds nothing writes no bytes and logs nothing.
    QTest::newRow("no packets") << 516 << Packets{} << QByteArray() << QStringList{};
}

void RecordPackageTest::streamGivesFileBytesAndMessages()
{
    QFETCH(int, pkgLen);
    QFETCH(Packets, packets);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, log);
    const Run run = feed(pkgLen, packets, true);
    QCOMPARE(run.log, log);
    QCOMPARE(run.file.toHex(), file.toHex());
}

// The packages are spelled out byte by byte, which checks the layout without the recordPackage
// helper: a little-endian number, then 4 audio bytes. Two lost packages give 2 * 4 = 8 zeros.
void RecordPackageTest::handWrittenGapFill()
{
    // Packages of 8 bytes: sequence 0, 1, then 4 (2 and 3 lost).
    const Packets packets{hex("00000000 11121314"), hex("01000000 21222324"), hex("04000000 51525354")};
    const Run run = feed(8, packets, true);
    QCOMPARE(run.file.toHex(' '), hex("11121314 21222324 00000000 00000000 51525354").toHex(' '));
    QCOMPARE(run.log, QStringList{"data 0 skip seq [2, 3], missing 2 packages"});
}

// Follows one package through its life: collected from three packets, held once complete, and
// written only when the first bytes of the next one arrive.
void RecordPackageTest::packageIsWrittenWhenTheNextOneBegins()
{
    RecordPackageState state(516);
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    const QByteArray p0 = recordPackage(0, 516, 0);
    state.feedSubPkg(0, packet(p0.left(200)), &file);
    state.feedSubPkg(0, packet(p0.mid(200, 200)), &file);
    state.feedSubPkg(0, packet(p0.mid(400)), &file);
    QCOMPARE(bytes.size(), 0); // complete, but held
    QCOMPARE(state.pkgReadLen(), 516);
    // These 100 bytes are the number of package 1 and 96 audio bytes. Its beginning is enough to
    // send package 0 to the file and to move lastSeq() to 1.
    state.feedSubPkg(0, packet(recordPackage(1, 516, 1).left(100)), &file);
    QCOMPARE(bytes.toHex(), p0.mid(4).toHex());
    QCOMPARE(state.lastSeq(), 1);
    // Stop writes the part that is held, so the last package is not lost.
    state.writePackage(&file);
    // The unfinished package 1 adds only the 96 bytes that arrived. The sequence numbers are not
    // counted in bytesWritten().
    QCOMPARE(bytes.size(), 512 + 96);
    QCOMPARE(state.bytesWritten(), qint64(512 + 96));
    QCOMPARE(state.pkgReadLen(), 0);
}

// reset() discards the held package without writing it and sets the sequence back to -1, the value
// for "none seen yet".
void RecordPackageTest::resetForgetsSequenceAndHeldPackage()
{
    RecordPackageState state(8);
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    state.feedSubPkg(0, packet(hex("05000000 01020304")), &file);
    state.reset();
    QCOMPARE(state.lastSeq(), -1);
    QCOMPARE(state.pkgReadLen(), 0);
    // Connected after the reset, so the list covers the second recording alone. Had number 5
    // survived, package 0 would have been reported as a wrap-around.
    QStringList log;
    QObject::connect(&state, &RecordPackageState::emitLog, [&log](const QString& m) { log << m; });
    state.feedSubPkg(0, packet(hex("00000000 0a0b0c0d")), &file);
    state.writePackage(&file);
    // The package held before the reset is gone; the new recording starts at 0.
    QCOMPARE(bytes.toHex(), hex("0a0b0c0d").toHex());
    QVERIFY(log.isEmpty());
}

void RecordPackageTest::channelsOfOneRecordingStartTogether()
{
    RecordPackageState a(8), b(8);
    QByteArray bytesA, bytesB;
    QBuffer fileA(&bytesA), fileB(&bytesB);
    fileA.open(QIODevice::WriteOnly);
    fileB.open(QIODevice::WriteOnly);
    // Both states share this object. The first package to arrive on either of them fixes the
    // common starting number, and each stream measures its own leading gap from there.
    const auto origin = std::make_shared<RecordStreamState::Origin>();
    a.reset(origin);
    b.reset(origin);
    // The device's counter stands at 40 when the recording starts; stream b's first
    // package (42) arrives after packages 40 and 41 of stream b were lost.
    a.feedSubPkg(0, packet(hex("28000000 01010101")), &fileA);
    // 0x2a is 42, two past the origin 40 that stream a has just set, so stream b's file opens with
    // 2 * 4 = 8 zeros and stays aligned with stream a.
    b.feedSubPkg(1, packet(hex("2a000000 02020202")), &fileB);
    a.feedSubPkg(0, packet(hex("29000000 03030303")), &fileA);
    a.writePackage(&fileA);
    b.writePackage(&fileB);
    QCOMPARE(bytesA.toHex(' '), hex("01010101 03030303").toHex(' '));
    QCOMPARE(bytesB.toHex(' '), hex("00000000 00000000 02020202").toHex(' '));
    QVERIFY(origin->known);
    QCOMPARE(origin->value, qint64(40));

    // The next recording has an origin of its own.
    const auto next = std::make_shared<RecordStreamState::Origin>();
    a.reset(next);
    bytesA.clear();
    // Clearing the array leaves the open buffer's position at 8, so without the seek the next
    // write would land behind 8 unwanted bytes.
    fileA.seek(0);
    a.feedSubPkg(0, packet(hex("00000000 04040404")), &fileA);
    a.writePackage(&fileA);
    QCOMPARE(bytesA.toHex(' '), hex("04040404").toHex(' '));
}

void RecordPackageTest::fillIsBoundedPerStream()
{
    // Packages of 8 bytes whose numbers jump by 2^22 + 1: each gap alone is 16 MiB of
    // zeros, at the bound; 64 of them must not write 1 GiB.
    RecordPackageState state(8);
    QStringList log;
    QObject::connect(&state, &RecordPackageState::emitLog, [&log](const QString& m) { log << m; });
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    // Between two packages 4194304 numbers are missing, at 4 audio bytes each: 16777216 bytes,
    // exactly what one stream may fill.
    const qint64 jump = (qint64(1) << 22) + 1;
    for (int i = 0; i < 64; ++i)
        state.feedSubPkg(0, packet(le32(quint32(i * jump)) + hex("01020304")), &file);
    state.writePackage(&file);
    // The first gap uses up the whole allowance, and filled() stays there, because the bound is a
    // total for the stream and not a limit for each gap.
    QCOMPARE(state.filled(), RecordStreamState::kMaxFillBytes);
    QCOMPARE(qint64(bytes.size()), RecordStreamState::kMaxFillBytes + 64 * 4);
    QCOMPARE(bytes.right(4).toHex(), QByteArray("01020304"));
    // 64 packages have 63 gaps between them; one is filled, and the other 62 find 0 bytes left.
    QCOMPARE(log.filter("too large to fill (at most 0)").size(), 62);
    // 8388610 is 2 * 4194305, the number of the third package, where the first refusal happens.
    // The $ keeps longer numbers with the same beginning from matching.
    QCOMPARE(log.filter(QRegularExpression("resync at seq 8388610$")).size(), 1);
    QCOMPARE(log.filter("skip seq").size(), 63);
}

void RecordPackageTest::writeFailureIsReportedOnce()
{
    RecordPackageState state(8);
    QStringList log;
    QObject::connect(&state, &RecordPackageState::emitLog, [&log](const QString& m) { log << m; });
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly); // every write fails
    // Packages 1, 2 and 3 each push out the one before, and writePackage() pushes out the last, so
    // there are four occasions to write but a single message. Stream 3 is used so that the number
    // in the message can be told from a default 0.
    for (int seq = 0; seq < 4; ++seq)
        state.feedSubPkg(3, packet(le32(quint32(seq)) + hex("01020304")), &file);
    state.writePackage(&file);
    QVERIFY(state.writeFailed());
    QCOMPARE(state.bytesWritten(), qint64(0));
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith("data 3 write failed: "), qPrintable(log.first()));
}

// A length below 4 has no room for the sequence number. Such a state accepts packets and flushes
// without writing anything, while 4, a number with no audio, is the smallest valid length.
void RecordPackageTest::invalidLengthDropsEverything()
{
    for (int pkgLen : {-1, 0, 3}) {
        QVERIFY(!RecordPackageState::isValidLength(pkgLen));
        RecordPackageState state(pkgLen);
        QByteArray bytes;
        QBuffer file(&bytes);
        file.open(QIODevice::WriteOnly);
        state.feedSubPkg(0, packet(hex("00000000 01020304")), &file);
        state.writePackage(&file);
        QCOMPARE(bytes.size(), 0);
    }
    QVERIFY(RecordPackageState::isValidLength(4));
}

// Buffers and signals need no display, so a main without a GUI application is enough. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(RecordPackageTest)
#include "tst_record_package.moc"
