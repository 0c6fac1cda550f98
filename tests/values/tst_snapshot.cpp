/*
 * Exercises the snapshot selector and the raw image files of a value group: what the combo box
 * offers, what choosing an entry restores and sends, and which files are refused. Most tests build
 * a SnapRig, put two 16-bit values in place with rig.set(), act through the selector or SnapFile,
 * then compare rig.values(), the change and edit counts and the pending writes. Entries sit in a
 * fixed order, "default" at index 0, "origin" at 1 and added ones from 2, and the tests select by
 * these numbers.
 */
#include "platform/ScriptedPrompt.h"
#include "support/SnapshotFixture.h"
#include "values/SnapFile.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook by its C name and drops leaks whose stack matches the pattern,
    // so other leaks still fail the run.
    return "leak:libqoffscreen\n";
}

using effecttest::hex;
using snaptest::SnapRig;

namespace {

// Flattens the combo box to "text=data" strings, so one QCOMPARE covers order, labels and item
// data together.
QStringList entries(const ValueGroupSnapshot& s)
{
    QStringList out;
    for (int i = 0; i < s.boxSnaps()->count(); ++i)
        out << s.boxSnaps()->itemText(i) + QLatin1Char('=') + s.boxSnaps()->itemData(i).toString();
    return out;
}

// Returns a null string if the file cannot be opened or takes fewer bytes than given. QFile closes
// when it leaves scope, so the bytes are flushed before the caller reads the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

// QtTest runs the private slots in declaration order; a slot ending in _data only supplies rows
// for the slot of the same name, which then runs once per row with fresh local objects.
class TestSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void newSelectorOffersDefaultAndOrigin();
    void choosingSnapshotRestoresWholeAndSendsOnHostChannel_data();
    void choosingSnapshotRestoresWholeAndSendsOnHostChannel();
    void snapFileRoundTripWithHandTypedImage();
    void refusedSnapFilesLeaveGroupUntouched_data();
    void refusedSnapFilesLeaveGroupUntouched();
    void parserRefusingHalfWayIsUndone();
    void shortfallAcceptsExactlyThatSize();
    void exportFailureIsReported();
    void templateEntries_data();
    void templateEntries();
    void loadRefreshesShownEntry();
    void refreshCurrentSkipsOrigin();
};

// Builds a second selector on the rig's group, so its labels and counters are checked in their
// initial state.
void TestSnapshot::newSelectorOffersDefaultAndOrigin()
{
    SnapRig rig;
    rig.group->addCase(QStringLiteral("x"), hex("00000000"));
    ValueGroupSnapshot s(rig.group, {});
    QCOMPARE(entries(s), (QStringList{"default=default", "origin=origin"}));
    QCOMPARE(s.boxSnaps()->currentText(), QStringLiteral("default"));
    QCOMPARE(s.addSnapAction()->text(), QStringLiteral("Add Snapshot"));
    QCOMPARE(s.saveSnapAction()->text(), QStringLiteral("Save To Case"));
    // The label counts the one case added above, while caseCounter() below still reads 0: a case
    // already in the group does not advance it.
    QCOMPARE(s.displaySnapAction()->text(), QStringLiteral("Show All Case (1)"));
    QCOMPARE(s.snapCounter(), 0);
    QCOMPARE(s.caseCounter(), 0);
    // Without a Qt parent the box is not deleted by any widget until it is placed in one.
    QVERIFY(s.boxSnaps()->parent() == nullptr);
    QVERIFY(rig.pending().isEmpty());
}

void TestSnapshot::choosingSnapshotRestoresWholeAndSendsOnHostChannel_data()
{
    QTest::addColumn<int>("channel");
    QTest::newRow("EQ configuration channel 5") << 5;
    QTest::newRow("audio toolkit channel 17") << 17;
}

// Two snapshots are taken of the same values, then the values are moved away so that a restore is
// visible. The channel given to the rig must show up in the write that rig.write() builds for
// comparison.
void TestSnapshot::choosingSnapshotRestoresWholeAndSendsOnHostChannel()
{
    QFETCH(int, channel);
    SnapRig rig(channel);
    rig.set(0x1234, -2);
    rig.snapshot->addSnapAction()->trigger();
    rig.snapshot->addSnapAction()->trigger();
    QCOMPARE(entries(*rig.snapshot).mid(2), (QStringList{"snap-0=snap-0", "snap-1=snap-1"}));
    QCOMPARE(rig.snapshot->boxSnaps()->currentIndex(), 0); // a new snapshot is not selected

    rig.set(7, 8);
    // Counted after rig.set(), so only calls caused by the selection can make a difference.
    const int changesBefore = rig.changeCalls;
    rig.snapshot->boxSnaps()->setCurrentIndex(2);
    // Index 2 is snap-0, taken at 0x1234 = 4660 and -2.
    QCOMPARE(rig.values(), QStringLiteral("4660,-2"));
    QCOMPARE(rig.changeCalls, changesBefore); // muted: restored as a whole
    QCOMPARE(rig.edits, 0);                   // never a user edit
    // The list must hold exactly one write with both values, 34 12 and FE FF, low byte first; one
    // write per value would fail here.
    QCOMPARE(rig.pending(), QStringList{rig.write("3412 FEFF")});

    // "origin" holds what the editor opened with.
    rig.snapshot->boxSnaps()->setCurrentIndex(1);
    QCOMPARE(rig.values(), QStringLiteral("0,0"));
    // Only the last write is compared, because the one for snap-0 may still be queued before it.
    QCOMPARE(rig.pending().last(), rig.write("0000 0000"));
}

void TestSnapshot::snapFileRoundTripWithHandTypedImage()
{
    QTemporaryDir dir;
    SnapRig rig;
    rig.set(0x1234, -2);
    QString error;
    const QString out = dir.filePath(QStringLiteral("a.snap"));
    QCOMPARE(SnapFile::exportGroup(rig.group, out, &error), SnapFile::Status::Ok);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), hex("3412 FEFF")); // the raw image: no header, no checksum

    // A file typed by hand: 0x0102 and -32768.
    const QString typed = writeFile(dir, QStringLiteral("typed.snap"), hex("0201 0080"));
    const int changes = rig.changeCalls;
    // The 0 allows no shortfall, so the file must have exactly the image's size. 02 01 reads as
    // 0x0102 = 258 and 00 80 as 0x8000, which is -32768 in 16 signed bits.
    QCOMPARE(SnapFile::importGroup(rig.group, typed, 0, &error), SnapFile::Status::Ok);
    QCOMPARE(rig.values(), QStringLiteral("258,-32768"));
    QCOMPARE(rig.changeCalls, changes + 2); // each changed value notifies, as a decode does
    QCOMPARE(rig.group->bytes(), hex("0201 0080"));

    QCOMPARE(SnapFile::importGroup(rig.group, out, 0, &error), SnapFile::Status::Ok);
    QCOMPARE(rig.values(), QStringLiteral("4660,-2"));
}

// Most rows fail on size, since the group's image is 4 bytes. The last row has the right size and
// reaches the parser, which tells Refused from SizeMismatch.
void TestSnapshot::refusedSnapFilesLeaveGroupUntouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("huge");
    QTest::addColumn<int>("status");
    // Statuses travel as int, so the enum needs no metatype registration for the data table.
    const int mismatch = int(SnapFile::Status::SizeMismatch);
    QTest::newRow("empty") << QByteArray() << false << mismatch;
    QTest::newRow("truncated by one byte") << hex("020100") << false << mismatch;
    QTest::newRow("one byte too many") << hex("0201008000") << false << mismatch;
    QTest::newRow("image of another group (8 bytes)") << hex("0100000002000000") << false << mismatch;
    QTest::newRow("larger than any image") << QByteArray() << true << mismatch;
    QTest::newRow("right size, refused by the group") << hex("0000 0000") << false << int(SnapFile::Status::Refused);
}

void TestSnapshot::refusedSnapFilesLeaveGroupUntouched()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, huge);
    QFETCH(int, status);
    QTemporaryDir dir;
    SnapRig rig;
    rig.set(5, 6);
    // This group's images start with a marker byte A5; the default decoding follows.
    rig.group->setCodec({}, [&rig](ValueGroup*, const char* data, int length) {
        // The order of the && terms matters: length is tested before data[0] is read, and the
        // marker before parse() stores anything. For 00 00 00 00 the marker test fails and neither
        // value is touched.
        return length == 4 && uint8_t(data[0]) == 0xA5 && rig.a->parse(data, length, 0) == 2 &&
               rig.b->parse(data, length, 2) == 2;
    });
    QString path = writeFile(dir, QStringLiteral("bad.snap"), bytes);
    if (huge) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(SnapFile::kMaxBytes * 64)); // sparse: nothing is read of it
    }
    const int changes = rig.changeCalls;
    QString error;
    // The shortfall of 32 must not open a gap for small files: 4 - 32 is negative, so no file size
    // can match it and the empty file is still a mismatch.
    QCOMPARE(int(SnapFile::importGroup(rig.group, path, 32, &error)), status);
    QCOMPARE(rig.values(), QStringLiteral("5,6"));
    QCOMPARE(rig.group->toBytes(), hex("0500 0600"));
    QCOMPARE(rig.changeCalls, changes);
    QVERIFY(rig.pending().isEmpty());

    // Chosen as a template entry, it neither changes nor sends.
    rig.snapshot->appendItem(QStringLiteral("bad"), path);
    rig.snapshot->boxSnaps()->setCurrentIndex(2);
    QCOMPARE(rig.values(), QStringLiteral("5,6"));
    QVERIFY(rig.pending().isEmpty());
}

// Covers a parser that has already stored something when it fails. Without an undo the group would
// be left at 9,6, a mix of file and old state.
void TestSnapshot::parserRefusingHalfWayIsUndone()
{
    QTemporaryDir dir;
    SnapRig rig;
    rig.set(5, 6);
    // Decodes the first value, then refuses: the first must come back.
    rig.group->setCodec({}, [&rig](ValueGroup*, const char* data, int length) {
        rig.a->parse(data, length, 0);
        return false;
    });
    const QString path = writeFile(dir, QStringLiteral("half.snap"), hex("0900 0900"));
    const int changes = rig.changeCalls;
    QString error;
    QCOMPARE(SnapFile::importGroup(rig.group, path, 0, &error), SnapFile::Status::Refused);
    QCOMPARE(rig.values(), QStringLiteral("5,6"));
    // Neither the partial decode nor putting the old value back may be heard by change handlers.
    QCOMPARE(rig.changeCalls, changes);
    QCOMPARE(rig.edits, 0);
}

// With a current size of 40 and a shortfall of 32, the accepted sizes are 40 and 40 - 32 = 8. A
// size between them, here 20, is refused, so the shortfall is one alternative size and not a
// range.
void TestSnapshot::shortfallAcceptsExactlyThatSize()
{
    QTemporaryDir dir;
    QByteArray image(40, '\1');
    QByteArray got;
    QString error;
    const qint64 current = image.size();
    const QString shorter = writeFile(dir, QStringLiteral("s.snap"), image.left(8));
    const QString between = writeFile(dir, QStringLiteral("b.snap"), image.left(20));
    QCOMPARE(SnapFile::read(shorter, current, 32, &got, &error), SnapFile::Status::Ok);
    QCOMPARE(got, image.left(8));
    // The same 8-byte file fails once the shortfall is 0.
    QCOMPARE(SnapFile::read(shorter, current, 0, &got, &error), SnapFile::Status::SizeMismatch);
    QCOMPARE(SnapFile::read(between, current, 32, &got, &error), SnapFile::Status::SizeMismatch);
    QCOMPARE(SnapFile::read(dir.filePath(QStringLiteral("none.snap")), current, 0, &got, &error),
             SnapFile::Status::OpenFailed);
    QVERIFY(!error.isEmpty());
}

// Missing parent directories are not created: the export fails with an error text and leaves
// nothing at the path.
void TestSnapshot::exportFailureIsReported()
{
    QTemporaryDir dir;
    SnapRig rig;
    QString error;
    QCOMPARE(SnapFile::exportGroup(rig.group, dir.filePath(QStringLiteral("no/such/dir/a.snap")), &error),
             SnapFile::Status::WriteFailed);
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("no/such/dir/a.snap"))));
}

// A template that is missing and one of the wrong size both leave the values alone, but only the
// missing one still sends the current image.
void TestSnapshot::templateEntries_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("sent");
    QTest::newRow("missing template: unchanged, still sent") << "" << QByteArray() << "5,6" << true;
    // 0A 00 is 10 and F6 FF is -10.
    QTest::newRow("good template: applied and sent") << "t.bin" << hex("0A00 F6FF") << "10,-10" << true;
    QTest::newRow("template of another size: unchanged, not sent") << "t.bin" << hex("0A00") << "5,6" << false;
}

void TestSnapshot::templateEntries()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, values);
    QFETCH(bool, sent);
    QTemporaryDir dir;
    SnapRig rig;
    rig.set(5, 6);
    // An empty file name selects a Qt resource path that stands for the missing template.
    const QString path = file.isEmpty() ? QStringLiteral(":/res/templs/none.bin") : writeFile(dir, file, bytes);
    rig.snapshot->appendItem(QStringLiteral("Template"), path);
    rig.snapshot->boxSnaps()->setCurrentIndex(2);
    QCOMPARE(rig.values(), values);
    QCOMPARE(rig.edits, 0);
    // The expected write follows from the expected values: the current image when they stay 5,6,
    // otherwise the template's bytes.
    QCOMPARE(rig.pending(), sent ? QStringList{rig.write(values == "5,6" ? "0500 0600" : "0A00 F6FF")} : QStringList());
}

// A load overwrites the entry being shown, except that "origin" passes the update on to "default".
// Values are moved away after each load, so what appears on selection can only come from the
// stored entry.
void TestSnapshot::loadRefreshesShownEntry()
{
    SnapRig rig;
    rig.group->setLoadedNotifyEnabled(true);
    // "origin" shown: a load refreshes "default", never "origin".
    rig.snapshot->boxSnaps()->setCurrentIndex(1);
    QVERIFY(rig.group->fromBytes(hex("0100 0200")));
    rig.set(0, 0);
    rig.snapshot->boxSnaps()->setCurrentIndex(0);
    QCOMPARE(rig.values(), QStringLiteral("1,2"));
    rig.snapshot->boxSnaps()->setCurrentIndex(1);
    QCOMPARE(rig.values(), QStringLiteral("0,0"));

    // A snapshot shown: the load refreshes that snapshot.
    rig.snapshot->addSnapAction()->trigger();
    rig.snapshot->boxSnaps()->setCurrentIndex(2);
    QVERIFY(rig.group->fromBytes(hex("0300 0400")));
    rig.set(9, 9);
    rig.snapshot->boxSnaps()->setCurrentIndex(0);
    QCOMPARE(rig.values(), QStringLiteral("1,2"));
    rig.snapshot->boxSnaps()->setCurrentIndex(2);
    QCOMPARE(rig.values(), QStringLiteral("3,4"));
}

// With "origin" shown, refreshCurrent() changes neither "origin" nor "default"; with "default"
// shown it stores 4,4 there.
void TestSnapshot::refreshCurrentSkipsOrigin()
{
    SnapRig rig;
    rig.snapshot->boxSnaps()->setCurrentIndex(1);
    rig.set(3, 3);
    rig.snapshot->refreshCurrent();
    // The box must leave index 1 and return, as QComboBox emits no index change when the same
    // index is set again.
    rig.snapshot->boxSnaps()->setCurrentIndex(0);
    rig.snapshot->boxSnaps()->setCurrentIndex(1);
    QCOMPARE(rig.values(), QStringLiteral("0,0"));
    rig.set(4, 4);
    rig.snapshot->boxSnaps()->setCurrentIndex(0);
    QCOMPARE(rig.values(), QStringLiteral("0,0"));
    rig.set(4, 4);
    rig.snapshot->refreshCurrent();
    rig.snapshot->boxSnaps()->setCurrentIndex(1);
    rig.snapshot->boxSnaps()->setCurrentIndex(0);
    QCOMPARE(rig.values(), QStringLiteral("4,4"));
}

// Supplies main() with an application object, which the combo boxes and actions need. The moc file
// follows because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
