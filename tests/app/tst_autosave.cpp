// The autosave file: its bytes, an atomic write that reports failure, and the window's
// write and restore (offer once, refuse another channel's file, all or nothing).
#include "support/WindowDeviceRig.h"

#include "app/Autosave.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QtTest>

using namespace windowrig;

namespace {

// The window must own a QPlainTextEdit with the object name "logEdit": the lookup's result is used
// at once, with no null check.
QString logText(MainWindow* w)
{
    return w->findChild<QPlainTextEdit*>(QStringLiteral("logEdit"))->toPlainText();
}

// Returns true only when the file opened and QFile took each of the bytes. WriteOnly truncates, so
// older content under the same path is replaced; the file closes when f leaves scope.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Must match the window's question word for word, because the tests look it up among the recorded
// prompts. declinedOfferLoadsNothing() expects to find it, which keeps the check for its absence
// in shortFileIsNotOffered() meaningful.
const QString kRestoreQuestion =
    QStringLiteral("Please confirm whether to synchronize the last automatically saved data to the device?");

} // namespace

class TstAutosave : public QObject
{
    Q_OBJECT

private slots:
    // When this fails, Qt Test runs none of the test functions, so they may use controller()
    // without a null check.
    void initTestCase() { QVERIFY(controller()); }

    void encodesVersionChannelThenImage();
    void decodeNeedsTheWholeHeader_data();
    void decodeNeedsTheWholeHeader();
    void failedWriteIsReportedAndKeepsTheOldFile();

    void noPortEverOpenedWritesNothing();
    void shortFileIsNotOffered();
    void otherChannelsFileIsLoggedAndNotLoaded();
    void declinedOfferLoadsNothing();
    void damagedImageChangesNoValue();
    void unwritableAutosaveIsLogged();
    void unpluggedDeviceLeavesTheAutosaveOfTheWholeModel();
    void unwritableOfflineImageIsNotReportedSaved();
};

// Fixes the byte layout: version as four little-endian bytes, channel as four more, then the image
// unchanged. Channel 17 is 0x11 and becomes 11 00 00 00. An empty image still yields the full
// eight-byte header.
void TstAutosave::encodesVersionChannelThenImage()
{
    QCOMPARE(Autosave::encode(6, QByteArray::fromHex("02abcd")), QByteArray::fromHex("00000000" "06000000" "02abcd"));
    QCOMPARE(Autosave::encode(17, QByteArray()), QByteArray::fromHex("00000000" "11000000"));
}

// The rows sit around the eight-byte header: seven bytes fail, and exactly eight succeed with an
// empty image. A version other than 0 still decodes, so refusing a file by its version or channel
// is left to the caller. Both fields are signed: four ff bytes read as -1.
void TstAutosave::decodeNeedsTheWholeHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("image");
    QTest::newRow("empty") << QByteArray() << false << 0 << 0 << QByteArray();
    QTest::newRow("seven bytes") << QByteArray::fromHex("00000000050000") << false << 0 << 0 << QByteArray();
    QTest::newRow("header only") << QByteArray::fromHex("0000000005000000") << true << 0 << 5 << QByteArray();
    QTest::newRow("other version") << QByteArray::fromHex("01000000080000000201") << true << 1 << 8
                                   << QByteArray::fromHex("0201");
    QTest::newRow("negative fields") << QByteArray::fromHex("ffffffffffffffff") << true << -1 << -1 << QByteArray();
}

void TstAutosave::decodeNeedsTheWholeHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    Autosave::Content content;
    // A marker that no row expects. It shows that a failed decode leaves the caller's channel as
    // it was.
    content.channel = 99;
    QCOMPARE(Autosave::decode(bytes, &content), ok);
    if (!ok) {
        QCOMPARE(content.channel, 99);
        return;
    }
    // QTEST compares with the column of that name in the current row, so these three columns need
    // no QFETCH.
    QTEST(content.version, "version");
    QTEST(content.channel, "channel");
    QTEST(content.image, "image");
}

void TstAutosave::failedWriteIsReportedAndKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.eas"));
    QString error;
    QVERIFY(Autosave::write(path, 6, QByteArray("old"), &error));
    // The folder "missing" is never created, so the file can't be made there. write() has to
    // return false and leave a reason in error.
    QVERIFY(!Autosave::write(dir.filePath(QStringLiteral("missing/a.eas")), 6, QByteArray("x"), &error));
    QVERIFY(!error.isEmpty());
    QByteArray bytes;
    QVERIFY(Autosave::read(path, &bytes));
    // Eleven bytes in all: version 0, channel 6, then the three bytes of "old". read() returns the
    // file whole, header included.
    QCOMPARE(bytes, QByteArray::fromHex("0000000006000000") + "old");
    QVERIFY(!Autosave::read(dir.filePath(QStringLiteral("none.eas")), &bytes));
}

void TstAutosave::noPortEverOpenedWritesNothing()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The test works in an empty directory of its own, so the check at the end can't meet an
    // autosave file that was there before.
    QDir::setCurrent(dir.path());
    controller()->closeContext();
    {
        MainWindow w(QStringLiteral("eff"), QString(), QString(), QString(), QString(), QString(), QString(),
                     QString(), QString(), false);
        // Having nothing to save counts as success: the call returns true although no file may
        // appear.
        QVERIFY(w.writeAutosave());
        w.close();
    }
    // Checked after the window is closed and destroyed, so a write made on either occasion would
    // be noticed too. It has to come before the old working directory is restored.
    QVERIFY(!QFile::exists(Autosave::fileName()));
    QDir::setCurrent(previous);
}

void TstAutosave::shortFileIsNotOffered()
{
    Rig rig;
    // Seven bytes, one short of the header. The file has to be in place before openWindow(), since
    // the offer belongs to opening the window.
    QVERIFY(writeFile(Autosave::fileName(), QByteArray::fromHex("00000000060000")));
    QVERIFY(rig.openWindow());
    // An absent prompt can't be waited for, so a fixed pause gives a late offer time to show up
    // before the check.
    QTest::qWait(100);
    QVERIFY(!asked(rig.prompt(), rig.window()->windowTitle(), kRestoreQuestion));
}

void TstAutosave::otherChannelsFileIsLoggedAndNotLoaded()
{
    Rig rig;
    // A complete header with version 0 and channel 5, while the window works on channel 6. Only
    // the channel is wrong for this window, and the expected log line names both numbers.
    QVERIFY(writeFile(Autosave::fileName(), QByteArray::fromHex("0000000005000000") + QByteArray(40, '\x02')));
    // Yes is prepared so that an offer made by mistake would be accepted and lead to a load, which
    // the last check would then find in the log.
    rig.prompt().answerButton(QMessageBox::Yes);
    QVERIFY(rig.openWindow());
    QTRY_VERIFY(logText(rig.window())
                    .contains(QStringLiteral("invalid audio save file sonark.autosave.eas, file ver=0 channel=5, "
                                             "current channel 6")));
    QVERIFY(!logText(rig.window()).contains(QStringLiteral("load auto save file")));
}

// The first rig makes a real autosave with one changed value; the second finds that file and
// answers No. The file is therefore fit to load, and only the answer keeps the values at their
// defaults.
void TstAutosave::declinedOfferLoadsNothing()
{
    QByteArray saved;
    ImageMap defaults;
    {
        Rig first;
        QVERIFY(first.openWindow());
        defaults = toolImages(6);
        // Picks a number that differs from the current one: 150, or 151 if the value is already
        // 150. Without a real change, a load that wrongly took place would look the same as the
        // defaults.
        firstIntValue(6, 0x1002)->setValue(firstIntValue(6, 0x1002)->value() == 150 ? 151 : 150);
        QVERIFY(first.window()->writeAutosave());
        // The bytes are kept in memory, so they outlive the first rig and can be written again for
        // the second.
        QVERIFY(Autosave::read(Autosave::fileName(), &saved));
    }
    Rig second;
    QVERIFY(writeFile(Autosave::fileName(), saved));
    second.prompt().answerButton(QMessageBox::No);
    QVERIFY(second.openWindow());
    QTRY_VERIFY(asked(second.prompt(), second.window()->windowTitle(), kRestoreQuestion));
    QTest::qWait(100);
    QCOMPARE(toolImages(6), defaults);
    QVERIFY(!logText(second.window()).contains(QStringLiteral("auto save file")));
}

void TstAutosave::damagedImageChangesNoValue()
{
    QByteArray saved;
    ImageMap defaults;
    {
        Rig first;
        QVERIFY(first.openWindow());
        defaults = toolImages(6);
        firstIntValue(6, 0x1002)->setValue(firstIntValue(6, 0x1002)->value() == 160 ? 161 : 160);
        QVERIFY(first.window()->writeAutosave());
        QVERIFY(Autosave::read(Autosave::fileName(), &saved));
    }
    // The mode blocks are whole; the image ends one byte early. Applying the blocks
    // before noticing would leave the edited value in place.
    Rig second;
    QVERIFY(writeFile(Autosave::fileName(), saved.left(saved.size() - 1)));
    second.prompt().answerButton(QMessageBox::Yes);
    QVERIFY(second.openWindow());
    QTRY_VERIFY(logText(second.window()).contains(QStringLiteral("failed to load auto save file sonark.autosave.eas")));
    // The log line proves the load was tried and failed. Equality with the images taken before the
    // edit then shows that no part of the file was applied.
    QCOMPARE(toolImages(6), defaults);
    // The values it holds still go to the device.
    QTRY_VERIFY(second.device().channelState(6).values.value(qMakePair(0u, 0x1002u))
                == defaults.value(qMakePair(0u, 0x1002u)));
}

void TstAutosave::unwritableAutosaveIsLogged()
{
    Rig rig;
    // A directory that bears the autosave's name blocks the write, since a file can't take its
    // place. It must exist before the write is attempted.
    QVERIFY(QDir().mkdir(Autosave::fileName()));
    QVERIFY(rig.openWindow());
    QVERIFY(!rig.window()->writeAutosave());
    // The expected text stops after the colon because the reason that follows depends on the
    // system.
    QVERIFY(logText(rig.window()).contains(QStringLiteral("failed to write autosave file sonark.autosave.eas: ")));
}

void TstAutosave::unpluggedDeviceLeavesTheAutosaveOfTheWholeModel()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    IntValue* value = firstIntValue(6, 0x1002);
    value->setValue(value->value() == 170 ? 171 : 170);
    QByteArray image;
    QString error;
    // The expected image is built while the model still holds its modes and after the edit, so it
    // contains the changed value. After closeContext() there would be nothing left to build it
    // from.
    QVERIFY2(rig.effectView()->buildConfigImage(&image, &error), qPrintable(error));
    // The port vanishes from the list: the context closes and the model is reset at once,
    // before any offline report could come.
    rig.model()->closeContext();
    QVERIFY(rig.model()->modes(6).empty());
    QByteArray bytes;
    QVERIFY(Autosave::read(Autosave::fileName(), &bytes));
    // The model is already empty here, so a file equal to the earlier image must have been written
    // before the reset, with the header for channel 6.
    QCOMPARE(bytes, Autosave::encode(6, image));
}

void TstAutosave::unwritableOfflineImageIsNotReportedSaved()
{
    Rig rig;
    QVERIFY(QDir().mkdir(Autosave::offlineImageName()));
    QVERIFY(rig.openWindow());
    // The signal is raised by hand, with no device going away. The prompts are checked straight
    // afterwards without waiting, so the window has to handle it within the emit.
    emit rig.model()->infoDeviceOffline(6);
    QVERIFY(asked(rig.prompt(), QStringLiteral("device offline"), QStringLiteral("device offline, data may be out of sync")));
    QVERIFY(!asked(rig.prompt(), QStringLiteral("device offline"),
                   QStringLiteral("current configuration save to file autosave.bin")));
    QVERIFY(logText(rig.window()).contains(QStringLiteral("failed to write autosave.bin: ")));
    // The autosave itself was written.
    QVERIFY(QFileInfo(Autosave::fileName()).isFile());
}

QTEST_MAIN(TstAutosave)
#include "tst_autosave.moc"
