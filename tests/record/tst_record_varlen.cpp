// The variable-length package assembler: positions, gaps, wrap-around, cuts at the
// announced length, refused headers and the bound on the zero fill.
#include "record/VarLenRecordPackageState.h"
#include "support/RecordFixtures.h"

#include <QBuffer>
#include <QTest>

using namespace recordtest;

using Packets = QList<QByteArray>;
// Needed before the "packets" column is declared, so that a test row can hold a list of packets as
// one value.
Q_DECLARE_METATYPE(Packets)

class RecordVarLenTest : public QObject
{
    Q_OBJECT
private slots:
    void streamGivesFileBytesAndMessages_data();
    void streamGivesFileBytesAndMessages();
    void handWrittenHeaderAndGap();
    void completedByLaterPacketIsWrittenAtOnce();
    void eachStartBeginsAtItsFirstPosition();
    void gapBeyondBoundResyncs();
};

// The rows have no length column, since each package announces its own length in a 16-byte header:
// version, length including the header, position in audio bytes, and a fourth word. The expected
// bytes skip that header with mid(16).
void RecordVarLenTest::streamGivesFileBytesAndMessages_data()
{
    QTest::addColumn<Packets>("packets");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("log");

    const QByteArray a = audio(1, 100), b = audio(2, 100);
    // The second package is held until Stop writes it.
    QTest::newRow("positions 0 and 100") << Packets{varPackage(0, a), varPackage(100, b)} << a + b << QStringList{};

    // After two packages of 100 bytes the stream stands at 200, so position 300 leaves 100 bytes
    // to fill with zeros.
    const QByteArray c = audio(3, 50);
    QTest::newRow("position 300 after 200 bytes")
        << Packets{varPackage(0, a), varPackage(100, b), varPackage(300, c)} << a + b + QByteArray(100, '\0') + c
        << QStringList{"data 0 skip bytes [200, 299], missing 100 bytes"};

    // 16 header bytes and 984 of audio make the announced 1000, so the second packet carries no
    // header and is read as continued audio.
    const QByteArray big = varPackage(0, audio(4, 984));
    QTest::newRow("length 1000 in packets of 600 and 400")
        << Packets{big.left(600), big.mid(600)} << big.mid(16) << QStringList{};

    // 600 + 600: the package ends 400 bytes into the second packet; the other 200 bytes
    // are the next package (header and 184 audio bytes at position 984).
    const QByteArray next = varPackage(984, audio(5, 184));
    // The cut at 1000 bytes makes the remaining 200 start with a header of their own; position 984
    // is where the first package's audio ended, so no gap is reported.
    QTest::newRow("packet past the announced length is cut there")
        << Packets{big.left(600), big.mid(600) + next} << big.mid(16) + next.mid(16) << QStringList{};

    // A position that runs on across recordings: the recording starts where it is.
    QTest::newRow("first package at position 50: no leading silence")
        << Packets{varPackage(50, a), varPackage(150, b)} << a + b << QStringList{};

    QTest::newRow("version 1") << Packets{varPackage(0, a, 1)} << QByteArray()
                               << QStringList{"unknown package version 1"};
    // The message prints the version in base 16, so 26 appears as 1a. The refused package leaves
    // no trace in the state: b, at position 0, starts the stream.
    QTest::newRow("version 26 in hexadecimal")
        << Packets{varPackage(0, a, 26), varPackage(0, b)} << b << QStringList{"unknown package version 1a"};

    // One byte short of a full header. The packet is dropped, and the next one is again treated as
    // the first of a package.
    QTest::newRow("first packet of 15 bytes") << Packets{varPackage(0, a).left(15), varPackage(0, b)} << b
                                              << QStringList{"first package size too small"};

    // A length of 12 cannot even cover the 16 header bytes. The whole packet goes, including the
    // 100 bytes behind the header; they are not taken for another package, which the single
    // message shows.
    QTest::newRow("length shorter than the header")
        << Packets{le32(0) + le32(12) + le32(0) + le32(0) + a} << QByteArray()
        << QStringList{"data 0 package length 12 is shorter than its header, dropped"};

    // Position 40 lies before the 100 bytes already received. The package is appended after a, so
    // nothing written earlier is overwritten and no zeros are added.
    QTest::newRow("position behind: wrap around, kept")
        << Packets{varPackage(0, a), varPackage(40, b)} << a + b
        << QStringList{"data 0 wrap around? acc_len= 40, old = 100"};
}

void RecordVarLenTest::streamGivesFileBytesAndMessages()
{
    QFETCH(Packets, packets);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, log);
    VarLenRecordPackageState state;
    QStringList got;
    QObject::connect(&state, &VarLenRecordPackageState::emitLog, [&got](const QString& m) { got << m; });
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    for (const QByteArray& p : packets)
        state.feedSubPkg(0, packet(p), &out);
    // Writes the package still held after the last packet; the rows expect its audio in the file.
    state.writePackage(&out);
    QCOMPARE(got, log);
    QCOMPARE(bytes.toHex(), file.toHex());
}

// The length 0x14 is 20: 16 header bytes and 4 of audio. The fourth header word differs between
// the two packages, 0 and ffffffff, and neither value changes the result.
void RecordVarLenTest::handWrittenHeaderAndGap()
{
    // Two packages of 4 audio bytes (length 20), the second at position 6: 2 zero bytes.
    VarLenRecordPackageState state;
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    state.feedSubPkg(0, packet(hex("00000000 14000000 00000000 00000000 a1a2a3a4")), &out);
    state.feedSubPkg(0, packet(hex("00000000 14000000 06000000 ffffffff b1b2b3b4")), &out);
    state.writePackage(&out);
    QCOMPARE(bytes.toHex(' '), hex("a1a2a3a4 0000 b1b2b3b4").toHex(' '));
    // 4 audio bytes, 2 zeros and 4 audio bytes: the filled gap counts too.
    QCOMPARE(state.totalWrites(), qint64(10));
}

// There are two ways out of the state: a package finished by a later packet is written at once,
// while one that was complete in its first packet waits for its successor.
void RecordVarLenTest::completedByLaterPacketIsWrittenAtOnce()
{
    VarLenRecordPackageState state;
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    const QByteArray big = varPackage(0, audio(4, 984));
    // 600 of the announced 1000 bytes are in, so even the 584 audio bytes already received stay
    // out of the file.
    state.feedSubPkg(0, packet(big.left(600)), &out);
    QCOMPARE(bytes.size(), 0);
    state.feedSubPkg(0, packet(big.mid(600)), &out);
    QCOMPARE(bytes.size(), 984);
    QCOMPARE(state.totalWrites(), qint64(984));
    QCOMPARE(state.pkgReadLen(), 0);

    // Complete in its first packet: held until the next package begins.
    state.feedSubPkg(0, packet(varPackage(984, audio(6, 16))), &out);
    QCOMPARE(bytes.size(), 984);
    state.feedSubPkg(0, packet(varPackage(1000, audio(7, 16))), &out);
    // The package at 984 has been written, which gives 984 + 16 bytes; the one at 1000 is now held
    // in its place.
    QCOMPARE(bytes.size(), 1000);
}

// One state serves three recordings, each with its own buffer. reset() between them makes the next
// package's position the new start, whether it is lower or higher than the last.
void RecordVarLenTest::eachStartBeginsAtItsFirstPosition()
{
    VarLenRecordPackageState state;
    QStringList log;
    QObject::connect(&state, &VarLenRecordPackageState::emitLog, [&log](const QString& m) { log << m; });
    QByteArray first, second, third;
    QBuffer out1(&first), out2(&second), out3(&third);
    out1.open(QIODevice::WriteOnly);
    out2.open(QIODevice::WriteOnly);
    out3.open(QIODevice::WriteOnly);
    state.feedSubPkg(0, packet(varPackage(0, audio(1, 100))), &out1);
    state.writePackage(&out1);
    // Stop, then Start without a new record count: a device that begins again at 0 ...
    state.reset();
    state.feedSubPkg(0, packet(varPackage(0, audio(2, 100))), &out2);
    state.writePackage(&out2);
    // ... and one whose position runs on: neither gets zeros or a message.
    state.reset();
    state.feedSubPkg(0, packet(varPackage(5000, audio(3, 100))), &out3);
    state.feedSubPkg(0, packet(varPackage(5100, audio(4, 100))), &out3);
    state.writePackage(&out3);
    QCOMPARE(log, QStringList{});
    QCOMPARE(first, audio(1, 100));
    QCOMPARE(second, audio(2, 100));
    QCOMPARE(third, audio(3, 100) + audio(4, 100));
    // The last package ends at position 5100 + 100. The total therefore follows the stream's
    // position, although only 200 bytes went into the third buffer.
    QCOMPARE(state.totalWrites(), qint64(5200));
}

// Positions above 2^31 are used, so the subtraction and the messages have to treat them as
// unsigned: 4026531840 - 8 = 4026531832 missing bytes, far above the bound.
void RecordVarLenTest::gapBeyondBoundResyncs()
{
    VarLenRecordPackageState state;
    QStringList log;
    QObject::connect(&state, &VarLenRecordPackageState::emitLog, [&log](const QString& m) { log << m; });
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    state.feedSubPkg(0, packet(varPackage(0, audio(1, 8))), &out);
    state.feedSubPkg(0, packet(varPackage(0xF0000000u, audio(2, 8))), &out);
    // Follows directly on the package the stream resynced at, so it adds no message and no zeros.
    state.feedSubPkg(0, packet(varPackage(0xF0000008u, audio(3, 8))), &out);
    state.writePackage(&out);
    QCOMPARE(log, (QStringList{"data 0 skip bytes [8, 4026531839], missing 4026531832 bytes",
                               "data 0 gap of 4026531832 bytes too large to fill (at most 16777216), resync at "
                               "position 4026531840"}));
    QCOMPARE(bytes, audio(1, 8) + audio(2, 8) + audio(3, 8));
    // 0xF0000008 plus 8 audio bytes. The refused gap moves the position on, although the buffer
    // holds only 24 bytes.
    QCOMPARE(state.totalWrites(), qint64(0xF0000010u));
}

// No widgets are involved here, so the guiless main suffices.
QTEST_GUILESS_MAIN(RecordVarLenTest)
#include "tst_record_varlen.moc"
