// Main window files: offline UI settings (read, refused, exported and imported), the SDK
// list of the offline box, offline firmware files, and continuing a flash write from a
// backup file.
#include "support/WindowDeviceRig.h"

#include "app/ModifyOfflineSettingDialog.h"
#include "platform/ByteWriter.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace windowrig;

namespace {

// The built-in description that the window offers first; the tests also use it as a known good
// starting model.
const QString kEffDesc = QStringLiteral(":/res/effconfigs/eff_0600.json");

// Returns false on a short write as well as on a failed open. The file is closed and flushed when
// f goes out of scope, so callers can read it at once.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString logText(MainWindow* w)
{
    return w->findChild<QPlainTextEdit*>(QStringLiteral("logEdit"))->toPlainText();
}

QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Names, ids, sequence numbers and group ids of the channel's modes.
QStringList modeSummary(int channel)
{
    QStringList out;
    // Group ids are written in hex and the rest in decimal. A mode named Solo with id 0, sequence
    // number 12288 and groups 4097 and 4098 gives Solo/0/12288/1001,1002. Comparing these texts
    // compares the modes by value, in their order.
    for (const auto& mode : controller()->modes(channel)) {
        QStringList ids;
        for (int id : mode->groupIds())
            ids << QString::number(id, 16);
        out << QStringLiteral("%1/%2/%3/%4").arg(mode->name()).arg(mode->id()).arg(mode->seq()).arg(ids.join(','));
    }
    return out;
}

// Writes four 32-bit words, 16 bytes, followed by the image. The length is passed in rather than
// taken from the image, so that a test can make the two disagree.
QByteArray backup(int channel, int fileId, int start, int length, const QByteArray& image)
{
    QByteArray out;
    ByteWriter w(&out);
    w.i32(channel);
    w.i32(fileId);
    w.i32(start);
    w.i32(length);
    w.bytes(image);
    return out;
}

// A window of the work type with no device, in a working directory of its own.
struct OfflineWindow
{
    explicit OfflineWindow(const QString& type = QStringLiteral("eff"))
    {
        // The controller is shared by the tests, so what an earlier one left open is closed before
        // the new window is built.
        controller()->closeContext();
        previous = QDir::currentPath();
        // Has to come before the window is created, so that relative file names used from its
        // construction on land in the temporary directory.
        QDir::setCurrent(dir.path());
        window = std::make_unique<MainWindow>(type, QString(), QString(), QString(), QString(), QString(), QString(),
                                              QString(), QString(), false);
    }
    ~OfflineWindow()
    {
        // The window goes first, while its directory is still the working directory. Only then is
        // the old one restored, because the temporary directory is removed after this body, when
        // dir is destroyed.
        window.reset();
        QDir::setCurrent(previous);
    }
    QTemporaryDir dir;
    QString previous;
    // Built before the constructor body creates the window and destroyed after the window is gone,
    // so the window never outlives it.
    ScriptedPrompt prompt;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Tests the window's file handling, mostly without a device. Tests with an OfflineWindow work on
// files in a temporary directory, and those with a Rig check that a refused or declined file
// leaves a connected device alone. Paths and button answers are set on the prompt before the
// action is called, while real dialogs are handled by a ModalAnswerer that must already exist when
// they open.
class TstWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(controller());
        // The mismatch case expects channel 6 as the current one, and the well-formed settings
        // files name it too.
        controller()->setCurrentChannel(6);
    }

    void refusedSettingsLeaveTheModelWithOneBox_data();
    void refusedSettingsLeaveTheModelWithOneBox();
    void settingsExportThenImportRoundTrip();
    void emptyEqGroupsNeedNoSegmentEditor();
    void exportToUnwritablePathSaysSo();
    void sdkListOfTheEffectsChannel();
    void sdkListFollowsSortedKeys();
    void readmeOfAChipConfiguration_data();
    void readmeOfAChipConfiguration();
    void offlineEditDisablesTheDeviceButtons();
    void refusedFirmwareFileLeavesTheConnectedWork_data();
    void refusedFirmwareFileLeavesTheConnectedWork();
    void continueWriteChecksTheBackup_data();
    void continueWriteChecksTheBackup();
};

void TstWindowFiles::refusedSettingsLeaveTheModelWithOneBox_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");       // the text, or its start when it ends with "*"
    QTest::newRow("missing file") << QByteArray() << "Open File Failed" << "Failed to Open File %1: Error *";
    QTest::newRow("bad json") << QByteArray("{\"ver\": 1,") << "Invalid File" << "Failed to Parse File, Error *";
    QTest::newRow("no ver") << QByteArray("{\"channel\": 6, \"data\": {}}") << "Invalid File" << "Missing Field";
    QTest::newRow("channel as text") << QByteArray("{\"ver\": 1, \"channel\": \"6\", \"data\": {}}") << "Invalid File"
                                     << "Invalid 'channel' Field";
    QTest::newRow("other channel") << QByteArray("{\"ver\": 1, \"channel\": 5, \"data\": {}}") << "Invalid File"
                                   << "Channel Mismatch, Config ch=5, Current ch=6";
    QTest::newRow("data not object") << QByteArray("{\"ver\": 1, \"channel\": 6, \"data\": []}") << "Invalid File"
                                     << "'data' Should be Object";
    // A lone star leaves an empty start, so whatever text the controller gives is accepted as long
    // as it is not empty.
    QTest::newRow("refused by the controller")
        << QByteArray("{\"ver\": 1, \"channel\": 6, \"data\": {\"eq_groups\": 3}}") << "Invalid File" << "*";
    // Checked before the segment editor would show it.
    QTest::newRow("id beyond int")
        << QByteArray("{\"ver\": 1, \"channel\": 6, \"data\": {\"eq_groups\": [{\"id\": 8e12}]}}") << "Invalid File"
        << "Invalid EQ Group Config";
    // 1e10 is above 2147483647, the largest int, and so is the id 8e12 in the case before. Both
    // have to be refused while still JSON numbers, before they are narrowed.
    QTest::newRow("count beyond int")
        << QByteArray("{\"ver\": 1, \"channel\": 6, \"data\": {\"eq_groups\": [{\"id\": 8193, \"count\": 1e10}]}}")
        << "Invalid File" << "Invalid EQ Group Config";
}

void TstWindowFiles::refusedSettingsLeaveTheModelWithOneBox()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    QFETCH(QString, text);
    OfflineWindow w;
    // A good model is loaded first, so that there is something a refused file could damage. With
    // false, the description loads without the segment editor.
    QVERIFY(w.window->loadOfflineUiSettings(kEffDesc, false));
    const QStringList before = modeSummary(6);
    QVERIFY(!before.isEmpty());
    // Kept to compare the mode object itself. A reload that built equal modes would pass the
    // summary check but not this one.
    const auto firstMode = controller()->modes(6).front();
    const QString log = logText(w.window.get());

    const QString path = w.dir.filePath(QStringLiteral("settings.json"));
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    QVERIFY(!w.window->loadOfflineUiSettings(path, true));

    // Exactly one box: the refusal must not be reported a second time further up the call chain.
    QCOMPARE(w.prompt.asks().size(), 1);
    QCOMPARE(w.prompt.asks().first().title, title);
    const QString shown = w.prompt.asks().first().text;
    if (text.endsWith('*')) {
        // Drops the star and puts the path in for the placeholder. What remains is the fixed start
        // of the message.
        const QString start = text.contains(QLatin1String("%1")) ? text.chopped(1).arg(path) : text.chopped(1);
        // The text has to go on after the start, so a message without the actual error reason
        // fails.
        QVERIFY2(shown.startsWith(start) && shown.size() > start.size(), qPrintable(shown));
    }
    else
        QCOMPARE(shown, text);
    QCOMPARE(modeSummary(6), before);
    QCOMPARE(controller()->modes(6).front(), firstMode);
    // The log names a configuration when it is opened, so a refused one must leave no line there.
    QCOMPARE(logText(w.window.get()), log);
}

void TstWindowFiles::settingsExportThenImportRoundTrip()
{
    OfflineWindow w;
    QVERIFY(w.window->loadOfflineUiSettings(kEffDesc, false));
    const QStringList before = modeSummary(6);
    // Taken before the export and used twice: against the data in the written file, and against
    // the model after the import.
    const QJsonObject data = controller()->buildOfflineUiSettings(6);

    const QString path = w.dir.filePath(QStringLiteral("ui.json"));
    w.prompt.answerPath(path);
    w.window->on_actionExport_Firmware_Settings_triggered();
    QVERIFY(asked(w.prompt, QStringLiteral("Save Offline UI Settings")));
    QVERIFY(asked(w.prompt, QStringLiteral("File Saved"), QStringLiteral("Offline UI Settings Saved to %1").arg(path)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(top.value(QStringLiteral("ver")).toInt(), 1);
    QCOMPARE(top.value(QStringLiteral("channel")).toInt(), 6);
    QCOMPARE(top.value(QStringLiteral("data")).toObject(), data);

    // Another model in between, then the import brings the exported one back; the
    // segment editor is offered for its EQ groups and declined.
    QVERIFY(w.window->loadOfflineUiSettings(QStringLiteral(":/res/effconfigs/eff_0620.json"), false));
    // At least the modes or the SDK name must differ now. If both were unchanged, the comparisons
    // after the import would pass even if it did nothing.
    QVERIFY(modeSummary(6) != before || controller()->sdkNames()[6] != QLatin1String("ZQ21N"));
    // Emptied so that the directory found after the import can only have been set by the import.
    controller()->setLastDirectory(QString());
    w.prompt.answerPath(path);
    // Rejecting the editor drops the editing only. The modes and data checked below show that the
    // import itself stays in force.
    ModalAnswerer decline([](QWidget* modal) {
        QVERIFY(qobject_cast<ModifyOfflineSettingDialog*>(modal));
        static_cast<QDialog*>(modal)->reject();
    });
    w.window->on_actionImport_Firmware_Settings_triggered();
    QCOMPARE(decline.answered(), 1);
    QVERIFY(asked(w.prompt, QStringLiteral("Open Offline UI Settings")));
    QCOMPARE(modeSummary(6), before);
    QCOMPARE(controller()->buildOfflineUiSettings(6), data);
    QCOMPARE(controller()->lastDirectory(), w.dir.path());
    QVERIFY(logText(w.window.get()).contains(QStringLiteral("Open Offline Configuration %1").arg(path)));
    // After an import the controller counts as closed: the work is offline.
    QVERIFY(controller()->closed());
}

void TstWindowFiles::emptyEqGroupsNeedNoSegmentEditor()
{
    OfflineWindow w;
    const QString path = w.dir.filePath(QStringLiteral("plain.json"));
    // An empty eq_groups list is valid and leaves nothing to edit. The groups 4097 and 4098 appear
    // as 1001 and 1002 in the summary below.
    QVERIFY(writeFile(path, "{\"ver\": 1, \"channel\": 6, \"data\": {\"version\": \"0.6.0.0\", \"sdk\": \"ZQ21N\", "
                            "\"eq_groups\": [], \"modes\": [{\"id\": 0, \"seq\": 12288, \"name\": \"Solo\", "
                            "\"groups\": [4097, 4098]}]}}"));
    // Expected to stay idle. It is here so that a dialog opened by mistake is counted and closed
    // instead of blocking the test.
    ModalAnswerer anyDialog([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    QVERIFY(w.window->loadOfflineUiSettings(path, true));
    // Runs the event loop for a moment, so that a dialog opened with a delay would still be
    // noticed.
    QTest::qWait(60);
    QCOMPARE(anyDialog.answered(), 0);
    QCOMPARE(modeSummary(6), QStringList{QStringLiteral("Solo/0/12288/1001,1002")});
    QVERIFY(w.prompt.asks().isEmpty());
}

void TstWindowFiles::exportToUnwritablePathSaysSo()
{
    OfflineWindow w;
    // The directory named missing is never created, and opening a file for writing doesn't create
    // directories, so the open fails.
    const QString path = w.dir.filePath(QStringLiteral("missing/ui.json"));
    w.prompt.answerPath(path);
    w.window->on_actionExport_Firmware_Settings_triggered();
    // The first ask is the path dialog, the second the error box.
    QCOMPARE(w.prompt.asks().size(), 2);
    QCOMPARE(w.prompt.asks().last().title, QStringLiteral("Open File Failed"));
    QVERIFY(w.prompt.asks().last().text.startsWith(QStringLiteral("Open For Write Failed %1: ").arg(path)));
    QVERIFY(!QFile::exists(path));

    // Cancelled: nothing asked after the dialog, nothing written.
    w.prompt.answerCancel();
    w.window->on_actionExport_Firmware_Settings_triggered();
    // Only the path dialog was added to the two asks from before, so cancelling shows neither an
    // error nor a success box.
    QCOMPARE(w.prompt.asks().size(), 3);
}

void TstWindowFiles::sdkListOfTheEffectsChannel()
{
    OfflineWindow w;
    auto* sdk = w.window->findChild<QComboBox*>(QStringLiteral("boxSelectSDKVersion"));
    auto* version = w.window->findChild<QComboBox*>(QStringLiteral("boxSelectVersion"));
    auto* readme = w.window->findChild<QPlainTextEdit*>(QStringLiteral("editReadme"));
    QCOMPARE(items(sdk), (QStringList{"ZQ21N", "ZQ33N"}));
    QCOMPARE(items(version), (QStringList{"0.6.0.0", "0.6.1.0"}));
    // The readme of the first version shows at once, without a selection by the user.
    QCOMPARE(readme->toPlainText(), MainWindow::readChipConfigReadme(kEffDesc));
    QVERIFY(readme->toPlainText().startsWith(QLatin1String("ZQ21N firmware 0.6.0.0")));

    // Selecting another SDK has to refill the version list instead of adding to it.
    sdk->setCurrentIndex(1);
    QCOMPARE(items(version), (QStringList{"0.6.2.0", "0.6.3.0"}));
    version->setCurrentIndex(1);
    QCOMPARE(readme->toPlainText(),
             MainWindow::readChipConfigReadme(QStringLiteral(":/res/effconfigs/eff_0630.json")));
}

void TstWindowFiles::sdkListFollowsSortedKeys()
{
    OfflineWindow w;
    const QString ini = w.dir.filePath(QStringLiteral("main.ini"));
    // The values under sdks name further sections, whose values are versions, and the section of a
    // version names its description file. The keys are compared as text, giving 0, 10, 2 and so
    // the order AA, BB, CC, although BB is written last.
    QVERIFY(writeFile(ini, "[sdks]\n0=AA\n2=CC\n10=BB\n\n[AA]\n0=1.0\n\n[BB]\n0=2.0\n5=2.1\n\n[CC]\n0=3.0\n\n"
                           "[1.0]\ndesc=a.json\n\n[2.0]\ndesc=b.json\n\n[2.1]\ndesc=b1.json\n\n[3.0]\ndesc=c.json\n"));
    // Only this description exists on disk. The SDK and version lists must therefore fill from the
    // ini alone, and a missing description must not stop the selection.
    QVERIFY(writeFile(w.dir.filePath(QStringLiteral("b1.json")),
                      "{\"ver\": 1, \"channel\": 6, \"data\": {\"readme\": \"second of BB\"}}"));
    w.window->loadSdkList(ini);
    auto* sdk = w.window->findChild<QComboBox*>(QStringLiteral("boxSelectSDKVersion"));
    auto* version = w.window->findChild<QComboBox*>(QStringLiteral("boxSelectVersion"));
    auto* readme = w.window->findChild<QPlainTextEdit*>(QStringLiteral("editReadme"));
    // "10" sorts before "2".
    QCOMPARE(items(sdk), (QStringList{"AA", "BB", "CC"}));
    QCOMPARE(items(version), QStringList{"1.0"});
    sdk->setCurrentIndex(1);
    QCOMPARE(items(version), (QStringList{"2.0", "2.1"}));
    // Follows the whole chain: BB, then 2.1, then b1.json, then its readme. The name in the ini
    // has no directory; here the ini's directory is also the working directory.
    version->setCurrentIndex(1);
    QCOMPARE(readme->toPlainText(), QStringLiteral("second of BB"));
}

void TstWindowFiles::readmeOfAChipConfiguration_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("readme");
    // There is no ver or channel in this content: reading the readme asks for less than loading
    // the settings does.
    QTest::newRow("readme") << QByteArray("{\"data\": {\"readme\": \"two modes\"}}") << "two modes";
    QTest::newRow("no readme") << QByteArray("{\"data\": {}}") << "";
    QTest::newRow("data not object") << QByteArray("{\"data\": \"readme\"}") << "";
    QTest::newRow("no data") << QByteArray("{\"readme\": \"x\"}") << "";
    QTest::newRow("not json") << QByteArray("readme") << "";
    // As with the other unusable inputs, the result is an empty text and not an error.
    QTest::newRow("no file") << QByteArray() << "";
}

void TstWindowFiles::readmeOfAChipConfiguration()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chip.json"));
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    // The function is called on the class, so this test needs no window.
    QTEST(MainWindow::readChipConfigReadme(path), "readme");
}

void TstWindowFiles::offlineEditDisablesTheDeviceButtons()
{
    OfflineWindow w;
    auto* view = w.window->findChild<AudioEffectView*>();
    QVERIFY(view);
    // The chip description has EQ groups: the segment editor comes first, and is accepted.
    ModalAnswerer accept([](QWidget* modal) {
        QVERIFY(qobject_cast<ModifyOfflineSettingDialog*>(modal));
        static_cast<QDialog*>(modal)->accept();
    });
    // The click returns only after the segment editor has been answered, so the checks below need
    // no wait.
    w.window->findChild<QPushButton*>(QStringLiteral("btnSelectSDKAndOffline"))->click();
    QCOMPARE(accept.answered(), 1);
    QVERIFY(logText(w.window.get()).contains(QStringLiteral("Open Offline Configuration %1").arg(kEffDesc)));
    QCOMPARE(modeSummary(6).size(), 2);
    // Without a device there is nothing to save to, clear or resync with, so the three buttons
    // have to be off.
    QVERIFY(!view->saveConfigButton()->isEnabled());
    QVERIFY(!view->clearConfigButton()->isEnabled());
    QVERIFY(!view->resyncButton()->isEnabled());
}

void TstWindowFiles::refusedFirmwareFileLeavesTheConnectedWork_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("title");
    QTest::newRow("not an image") << QByteArray::fromHex("0100000000000000") << "Wrong File";
    // A file that is no image at all and an image that ends too early are refused under different
    // titles.
    QTest::newRow("cut image") << QByteArray::fromHex("02000001000101") << "Invalid File";
}

void TstWindowFiles::refusedFirmwareFileLeavesTheConnectedWork()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    Rig rig;
    QVERIFY(rig.openWindow());
    // Images and modes are recorded while connected. A reader that changed the work before it had
    // checked the whole file would show up as a difference.
    const ImageMap images = toolImages(6);
    const QStringList modes = modeSummary(6);
    const QString path = rig.dirPath(QStringLiteral("bad.bin"));
    QVERIFY(writeFile(path, content));
    rig.prompt().answerPath(path);
    rig.window()->on_btnOpenFirmwareAndOfflineEdit_clicked();
    QVERIFY2(asked(rig.prompt(), title), askList(rig.prompt()).constData());
    // Opening a firmware file offline would close the connected work. That must not happen before
    // the file has been accepted.
    QVERIFY(!rig.model()->closed());
    QCOMPARE(modeSummary(6), modes);
    QCOMPARE(toolImages(6), images);
    // Still connected: the poll goes on.
    rig.device().clearRequests();
    QTRY_VERIFY_WITH_TIMEOUT(requestCount(rig.device(), 4) >= 1, 2500);
}

void TstWindowFiles::continueWriteChecksTheBackup_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<bool>("valid");
    // 0x1000 is 4096 bytes; the length word in the cases below is measured against this size.
    const QByteArray image(0x1000, '\x5a');
    QTest::newRow("no file") << QByteArray() << false;
    // One byte short of the 16-byte header.
    QTest::newRow("15 bytes") << backup(18, 2, 0, 0, QByteArray()).left(15) << false;
    // Length and image agree here, both being zero, but a backup with nothing left to write is
    // refused as well.
    QTest::newRow("header only") << backup(18, 2, 0x1000, 0, QByteArray()) << false;
    QTest::newRow("length beyond image") << backup(18, 2, 0x1000, 0x2000, image) << false;
    // 0x800 is 2048, half of the image. With the case before it, this shows that the length must
    // match exactly, not just fit.
    QTest::newRow("length short of image") << backup(18, 2, 0x1000, 0x800, image) << false;
    // The start is read as a signed number and must not be negative.
    QTest::newRow("negative start") << backup(18, 2, -4096, 0x1000, image) << false;
    // The same content as the valid case except for the channel, 6 instead of 18, so only the
    // channel can cause the refusal.
    QTest::newRow("other channel") << backup(6, 2, 0x1000, 0x1000, image) << false;
    QTest::newRow("whole range") << backup(18, 2, 0x1000, 0x1000, image) << true;
}

void TstWindowFiles::continueWriteChecksTheBackup()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    Rig rig;
    QVERIFY(rig.openWindow());
    const QString path = rig.dirPath(QStringLiteral("backup-eq-2026-12-21-10-00-00.lbk"));
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    rig.device().clearRequests();

    rig.prompt().answerPath(path);
    // No is set for the invalid files too, so that a question shown by mistake would not start a
    // write.
    rig.prompt().answerButton(QMessageBox::No);
    rig.window()->on_actionContinue_Write_Config_File_triggered();
    const ScriptedPrompt::Ask& dialog = rig.prompt().asks().first();
    QCOMPARE(dialog.title, QStringLiteral("select backup file"));
    QCOMPARE(dialog.filter, QStringLiteral("backup (*.lbk)"));
    QCOMPARE(rig.prompt().asks().size(), 2);
    const ScriptedPrompt::Ask& second = rig.prompt().asks().last();
    // A refused file ends in a warning and never gets as far as the question.
    if (!valid) {
        QCOMPARE(second.kind, Prompt::Kind::Warning);
        QCOMPARE(second.title, rig.window()->windowTitle());
        if (content.isEmpty())
            QVERIFY(second.text.startsWith(QStringLiteral("failed to open file %1, error ").arg(path)));
        else
            QCOMPARE(second.text, QStringLiteral("not a valid lbk file %1").arg(path));
        // Leaves time for a request sent with a delay before checking that no erase went out.
        QTest::qWait(300);
        QCOMPARE(requestCount(rig.device(), 36), 0);
        return;
    }
    // Asked first; declined, nothing is erased.
    QCOMPARE(second.kind, Prompt::Kind::Question);
    // The question names the amount to be written: the length word 0x1000 is 4096 bytes.
    QVERIFY(second.text.contains(QStringLiteral("4096 bytes")));
    QTest::qWait(300);
    QCOMPARE(requestCount(rig.device(), 36), 0);

    // The same file again, now confirmed. The first, declined round must not have left anything
    // behind that blocks this one.
    rig.prompt().answerPath(path);
    rig.prompt().answerButton(QMessageBox::Yes);
    rig.window()->on_actionContinue_Write_Config_File_triggered();
    // The 4096 bytes of the range take a single erase request.
    QTRY_VERIFY_WITH_TIMEOUT(requestCount(rig.device(), 36) == 1, 3000);
    // The backup has to stay on disk once the write has begun, so that it is still there if the
    // write stops again.
    QVERIFY(QFile::exists(path));
}

QTEST_MAIN(TstWindowFiles)
#include "tst_window_files.moc"
