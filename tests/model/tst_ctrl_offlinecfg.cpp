/*
 * Checks how an effects-profile image becomes a model without a device, from bytes to dialogs.
 * Images spelled out as hex go to OfflineConfigReader::readModel, which fills a ChipConfig or
 * refuses with an error text, and then to loadOfflineConfig, which replaces the model of a
 * channel. The remaining tests cover the steps around that: reading the file from disk and asking
 * for a path to open or save. ScriptedPrompt stands in for the user and records each question, so
 * an empty asks() means that no dialog or warning came up. The image macros depend on each other's
 * byte counts, so a changed item also changes the block lengths around it.
 */
#include "model/ChipConfig.h"
#include "model/GlobalModel.h"
#include "model/OfflineConfigReader.h"
#include "platform/ScriptedPrompt.h"
#include "support/ChipCfgTestModel.h"
#include "values/ModeContext.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Effects-profile images written out by hand: format 2, version 0.7.2.0, blocks of
// tag, length, content; items of CRC-16, group id, length, image.
#define HDR "02 00 07 02 00 "
// EQ group 0x2001 with 10 segments (the word 4 bytes into its image).
#define EQ_ITEM "82 b2 01 20 0c 00 00 00 00 00 0a 00 00 00 00 00 00 00 "
// Six header bytes and a two-byte image make 8 bytes. EQ_ITEM is 6 + 12 = 18, so the second block
// of TWO_MODES is 18 + 8 = 26 bytes long, its length 1a 00 with the low byte first. A changed id
// or image must keep a matching CRC, or the row fails for the wrong reason.
#define A_ITEM "97 48 01 10 02 00 aa bb "
// Four different words, 1 and 2 here and 3 and 4 in the next item, let a test see which value
// landed in which group. Each item is 10 bytes.
#define G1_ITEM "df 66 01 10 04 00 01 00 02 00 "
#define G2_ITEM "64 e9 02 10 04 00 03 00 04 00 "
// Mode 0x3000: the EQ group; mode 0x3001: the same EQ group again and 0x1001.
#define TWO_MODES HDR "00 30 12 00 " EQ_ITEM "01 30 1a 00 " EQ_ITEM A_ITEM

// JSON has no hex numbers: 8193 is 0x2001, 4097 is 0x1001 and 4098 is 0x1002. The sdk name and the
// one EQ group differ from what an offline load would leave, so a test can tell whether this model
// survived.
const char* const kChipJson = R"({"version": "0.7.2.0", "sdk": "ZQ21N", "eq_groups": [{"id": 8193, "count": 3}],
    "modes": [{"id": 0, "seq": 1, "name": "online", "groups": [4097, 4098]}]})";

} // namespace

class TestCtrlOfflineCfg : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls a slot ending in _data first and then runs the slot of the same name once per
    // row, so the column names must match the QFETCH names exactly.
    void modelWalk_data();
    void modelWalk();
    void refusedImages_data();
    void refusedImages();
    void eqCountIsReadInsideItsItem_data();
    void eqCountIsReadInsideItsItem();
    void loadBuildsTheOfflineModel();
    void refusedFileLeavesTheCurrentModel_data();
    void refusedFileLeavesTheCurrentModel();
    void valuesThatDoNotLoadAreReported();
    void readingAFile_data();
    void readingAFile();
    void openDialogs_data();
    void openDialogs();
    void saveDialogs_data();
    void saveDialogs();
};

void TestCtrlOfflineCfg::modelWalk_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<std::vector<int>>("seqs");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<std::vector<int>>("eqCounts"); // id, count, id, count ...
    // One pair, though TWO_MODES carries 0x2001 in both modes: a repeated group must not be
    // counted twice.
    const std::vector<int> eq{0x2001, 10};
    QTest::newRow("no-names-block") << hexBytes(TWO_MODES) << std::vector<int>{0x3000, 0x3001}
                                    << QStringList{"Mode (SEQ 12288)", "Mode (SEQ 12289)"} << eq;
    // One length byte and one letter name the first mode only. The second falls back to its SEQ in
    // decimal, 0x3001 being 12289.
    QTest::newRow("short-names-block") << hexBytes(TWO_MODES "ff ff 02 00 01 41")
                                       << std::vector<int>{0x3000, 0x3001}
                                       << QStringList{"A", "Mode (SEQ 12289)"} << eq;
    // The tool writes an empty last name as its length byte alone.
    QTest::newRow("empty-last-name") << hexBytes(TWO_MODES "ff ff 03 00 01 41 00")
                                     << std::vector<int>{0x3000, 0x3001} << QStringList{"A", ""} << eq;
    // The content starts with mode 0x3001 and group 0x1001, then the data cc dd. It must add
    // neither a mode nor a name.
    QTest::newRow("extra-data-block") << hexBytes(TWO_MODES "fe ff 06 00 01 30 01 10 cc dd")
                                      << std::vector<int>{0x3000, 0x3001}
                                      << QStringList{"Mode (SEQ 12288)", "Mode (SEQ 12289)"} << eq;
    // The length byte counts UTF-8 bytes, not characters: two characters take 6 bytes, which with
    // the length byte gives a block of 7.
    QTest::newRow("chinese-name") << hexBytes(HDR "00 30 00 00 ff ff 07 00 06 e9 9f b3 e4 b9 90")
                                  << std::vector<int>{0x3000} << QStringList{"音乐"} << std::vector<int>{};
    // A block without items is still a mode, and its tag need not be near 0x3000.
    QTest::newRow("empty-mode-block") << hexBytes(HDR "05 00 00 00") << std::vector<int>{5}
                                      << QStringList{"Mode (SEQ 5)"} << std::vector<int>{};
    // The five header bytes alone are a valid image with no modes, not an error.
    QTest::newRow("header-only") << hexBytes(HDR) << std::vector<int>{} << QStringList{} << std::vector<int>{};
}

void TestCtrlOfflineCfg::modelWalk()
{
    QFETCH(QByteArray, image);
    QFETCH(std::vector<int>, seqs);
    QFETCH(QStringList, names);
    QFETCH(std::vector<int>, eqCounts);
    ChipConfig model;
    QString error;
    QVERIFY2(OfflineConfigReader::readModel(image, &model, &error), qPrintable(error));
    QCOMPARE(model.version, (EQVer{0, 7, 2, 0}));
    std::vector<int> gotSeqs;
    QStringList gotNames;
    for (size_t i = 0; i < model.modes.size(); ++i) {
        // The id is the position in the file, while seq is the block's tag; the two must not be
        // mixed up.
        QCOMPARE(model.modes[i].id, int(i));
        gotSeqs.push_back(model.modes[i].seq);
        gotNames << model.modes[i].name;
    }
    QCOMPARE(gotSeqs, seqs);
    QCOMPARE(gotNames, names);
    std::vector<int> gotEq;
    for (const auto& g : model.eqGroups) {
        gotEq.push_back(g.first);
        gotEq.push_back(g.second);
    }
    QCOMPARE(gotEq, eqCounts);
}

void TestCtrlOfflineCfg::refusedImages_data()
{
    QTest::addColumn<QByteArray>("image");
    // A_ITEM with one CRC byte changed, 49 for 48; the lengths are all right, so only the CRC can
    // refuse it.
    QTest::newRow("crc-mismatch") << hexBytes(HDR "00 30 08 00 97 49 01 10 02 00 aa bb");
    // The block claims 9 bytes and 8 follow.
    QTest::newRow("block-overrun") << hexBytes(HDR "00 30 09 00 97 48 01 10 02 00 aa bb");
    // The block's 8 bytes are there, but the item asks for 6 + 3 = 9 of them.
    QTest::newRow("item-overrun") << hexBytes(HDR "00 30 08 00 97 48 01 10 03 00 aa bb");
    // Five bytes are left in the block where an item header needs six.
    QTest::newRow("item-header-cut") << hexBytes(HDR "00 30 05 00 97 48 01 10 02");
    // The name claims 5 bytes and the block has one left.
    QTest::newRow("name-overrun") << hexBytes(HDR "ff ff 02 00 05 41");
    // Mode id and group id need 4 bytes together; this block has 3.
    QTest::newRow("extra-block-short") << hexBytes(HDR "00 30 00 00 fe ff 03 00 00 30 01");
    // Two bytes remain after the last block, too few for the four of a tag and length.
    QTest::newRow("trailing-two-bytes") << hexBytes(HDR "00 30 00 00 00 30");
    // 256 segments of 0x2001.
    QTest::newRow("eq-segments-unbounded")
        << hexBytes(HDR "00 30 12 00 9f 9b 01 20 0c 00 00 00 00 00 00 01 00 00 00 00 00 00");
    QTest::newRow("wrong-format-byte") << hexBytes("01 00 07 02 00");
    QTest::newRow("too-short") << hexBytes("02 00 07 02");
}

void TestCtrlOfflineCfg::refusedImages()
{
    QFETCH(QByteArray, image);
    ChipConfig model;
    // A marker set beforehand shows that a refused image leaves the caller's ChipConfig alone,
    // even where the fault comes after blocks that were already read.
    model.sdk = QStringLiteral("untouched");
    QString error;
    QVERIFY(!OfflineConfigReader::readModel(image, &model, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(model.sdk, QStringLiteral("untouched"));
}

void TestCtrlOfflineCfg::eqCountIsReadInsideItsItem_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("error");
    // Mode 0: a 0-byte item for 0x1009; mode 1: 0x1001 of 16 bytes, whose CRC and id
    // the count would be read from.
#define EMPTY_1009 "14 b0 09 10 00 00 "
// These two macros serve only this table and are undefined again at its end, as a macro would
// otherwise stay visible for the rest of the file.
#define ITEM_1001 "11 f7 01 10 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    // Offset 9 is where the item starts: 5 header bytes and 4 for the block's tag and length. The
    // full text is compared only in this row; the others check the size alone.
    QTest::newRow("0-byte item, a mode behind")
        << hexBytes(HDR "00 00 06 00 " EMPTY_1009 "01 00 16 00 " ITEM_1001)
        << "group 0x1009 at offset 9: EQ image of 0 bytes, its header needs 12";
    // The count word is inside, the mask is not.
    QTest::newRow("8-byte item") << hexBytes(HDR "00 00 0e 00 00 6f 09 10 08 00 00 00 00 00 0a 00 00 00 "
                                                 "01 00 16 00 " ITEM_1001)
                                 << "EQ image of 8 bytes";
    // The first mode's item is whole; the second mode's, though its count is not used, is not.
    QTest::newRow("0-byte item in the second mode")
        << hexBytes(HDR "00 00 12 00 43 6e 09 10 0c 00 00 00 00 00 02 00 00 00 00 00 00 00 "
                        "01 00 06 00 " EMPTY_1009 "02 00 16 00 " ITEM_1001)
        << "EQ image of 0 bytes";
#undef EMPTY_1009
#undef ITEM_1001
}

void TestCtrlOfflineCfg::eqCountIsReadInsideItsItem()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, error);
    ChipConfig model;
    QString message;
    QVERIFY(!OfflineConfigReader::readModel(image, &model, &message));
    QVERIFY2(message.contains(error), qPrintable(message));
    // The same item whole is read.
    QVERIFY2(OfflineConfigReader::readModel(hexBytes(HDR "00 00 12 00 43 6e 09 10 0c 00 00 00 00 00 02 00 00 00 "
                                                         "00 00 00 00"),
                                            &model, &message),
             qPrintable(message));
    // The same ChipConfig was passed to the refused read before, so the single pair also shows
    // that nothing of that attempt was kept.
    QCOMPARE(model.eqGroups, (std::vector<std::pair<int, int>>{{0x1009, 2}}));
}

void TestCtrlOfflineCfg::loadBuildsTheOfflineModel()
{
    TwoWordPanels panels;
    ScriptedPrompt prompt;
    ChipCfgTestModel m;
    m.openAndHold(5);
    // Token and push count are taken after the open, and the spies are set up after it too, so the
    // checks below see only what the load itself causes.
    const int token = m.commToken();
    const size_t pushed = m.sink().pushed.size();
    QSignalSpy closed(&m, &GlobalModel::infoCurrentContextClosed);
    QSignalSpy query(&m, &GlobalModel::infoInitialQueryFinished);
    QSignalSpy sync(&m, &GlobalModel::infoInitialSyncFinished);
    QSignalSpy mode(&m, &GlobalModel::infoModeChanged);

    // One mode of two groups, its name, and extra data for 0x1002.
    const QByteArray image = hexBytes(HDR "00 30 14 00 " G1_ITEM G2_ITEM "ff ff 06 00 05 6d 75 73 69 63 "
                                          "fe ff 06 00 00 30 02 10 cc dd");
    QVERIFY(m.loadOfflineConfig(5, image));
    QCOMPARE(closed.count(), 1);
    // The load ends the open connection: the token moves on by one, nothing stays pending and no
    // new command is pushed.
    QCOMPARE(m.commToken(), token + 1);
    QVERIFY(m.closed());
    QVERIFY(m.pendingCommands().empty());
    QCOMPARE(m.sink().pushed.size(), pushed);
    QCOMPARE(m.sdkNames()[5], QStringLiteral("Offline"));
    QCOMPARE(m.versions()[5], (EQVer{0, 7, 2, 0}));
    QCOMPARE(m.modes(5).size(), size_t(1));
    QCOMPARE(m.modes(5)[0]->name(), QStringLiteral("music"));
    QCOMPARE(m.modes(5)[0]->seq(), 0x3000);
    QCOMPARE(m.modes(5)[0]->groupIds(), (std::vector<int>{0x1001, 0x1002}));
    QCOMPARE(groupWords(m.modes(5)), (std::vector<int>{1, 2, 3, 4}));
    // The panel gets the data without the four bytes of mode id and group id before it.
    QCOMPARE(panels.extra, hexBytes("cc dd"));
    // Neither 0x1001 nor 0x1002 counts as an EQ group, so the list stays empty.
    QVERIFY(m.eqGroupIds(5).empty());
    QCOMPARE(query.count(), 1);
    QCOMPARE(sync.count(), 1);
    // The apply's change to the current mode, then the change to mode 0, both local.
    QVERIFY(mode.count() >= 1);
    QCOMPARE(mode.last().at(0).toInt(), 5);
    QCOMPARE(mode.last().at(1).toInt(), 0);
    QCOMPARE(m.currentMode(5), 0);
    QVERIFY(prompt.asks().isEmpty());
}

void TestCtrlOfflineCfg::refusedFileLeavesTheCurrentModel_data()
{
    // Shares the rows, so an image added there is tested against the reader and against a loaded
    // model alike.
    refusedImages_data();
}

void TestCtrlOfflineCfg::refusedFileLeavesTheCurrentModel()
{
    QFETCH(QByteArray, image);
    TwoWordPanels panels;
    ChipCfgTestModel m;
    m.openAndHold(5);
    QString error;
    QVERIFY(m.parseChipConfig(5, jsonObject(kChipJson), &error, false));
    const int token = m.commToken();
    // Kept to compare addresses: a model that was dropped and rebuilt with equal contents would
    // still fail the test.
    const ModeContext* mode = m.modes(5)[0].get();
    QSignalSpy closed(&m, &GlobalModel::infoCurrentContextClosed);
    QSignalSpy sync(&m, &GlobalModel::infoInitialSyncFinished);

    // The refusal must come before anything is closed. A load that closed first and parsed
    // afterwards would change the token and emit the closed signal.
    QVERIFY(!m.loadOfflineConfig(5, image));
    QCOMPARE(m.modes(5).size(), size_t(1));
    QCOMPARE(m.modes(5)[0].get(), mode);
    QCOMPARE(m.sdkNames()[5], QStringLiteral("ZQ21N"));
    QCOMPARE(m.eqGroupIds(5), std::vector<int>{0x2001});
    QCOMPARE(m.commToken(), token);
    QVERIFY(!m.closed());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(sync.count(), 0);
}

void TestCtrlOfflineCfg::valuesThatDoNotLoadAreReported()
{
    TwoWordPanels panels;
    ScriptedPrompt prompt;
    ChipCfgTestModel m;
    QSignalSpy sync(&m, &GlobalModel::infoInitialSyncFinished);
    // The model is sound, but 0x1002's image is one byte: its values cannot take it.
    QVERIFY(m.loadOfflineConfig(6, hexBytes(HDR "00 30 11 00 " G1_ITEM "77 58 02 10 01 00 03")));
    QCOMPARE(m.modes(6).size(), size_t(1));
    // The image of 0x1001 is sound and holds 1 and 2, yet its words are 0 as well: one bad group
    // keeps the good one's values out too. The load still returns true and reports the end of the
    // synchronisation, with one warning.
    QCOMPARE(groupWords(m.modes(6)), (std::vector<int>{0, 0, 0, 0}));
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].kind, Prompt::Kind::Warning);
    QCOMPARE(prompt.asks()[0].title, QStringLiteral("invalid config file"));
    QCOMPARE(prompt.asks()[0].text, QStringLiteral("failed to parse config file"));
    QCOMPARE(sync.count(), 1);
}

void TestCtrlOfflineCfg::readingAFile_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("title");
    QTest::newRow("image") << hexBytes(HDR "05 00 00 00") << true << QString();
    // Five bytes is the shortest content accepted; the next row has one less.
    QTest::newRow("five-bytes") << hexBytes(HDR) << true << QString();
    QTest::newRow("four-bytes") << hexBytes("02 00 07 02") << false << "Wrong File";
    QTest::newRow("format-byte-3") << hexBytes("03 00 07 02 00 05 00 00 00") << false << "Wrong File";
    QTest::newRow("missing") << QByteArray() << false << "Open File Failed";
}

void TestCtrlOfflineCfg::readingAFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, accepted);
    QFETCH(QString, title);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("cfg.bin");
    // Null and empty differ here: a null content means that the file is never created, so the path
    // leads nowhere.
    if (!content.isNull())
        QVERIFY(writeTestFile(path, content));
    ScriptedPrompt prompt;
    ChipCfgTestModel m;
    const QByteArray read = m.readOfflineConfigFile(nullptr, path);
    QCOMPARE(read, accepted ? content : QByteArray());
    if (accepted) {
        QVERIFY(prompt.asks().isEmpty());
        return;
    }
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].kind, Prompt::Kind::Warning);
    QCOMPARE(prompt.asks()[0].title, title);
    // Only the start of the text is compared, since what follows the path depends on the system's
    // own error wording.
    if (content.isNull())
        QVERIFY(prompt.asks()[0].text.startsWith("Error: " + path + ":"));
    else
        QCOMPARE(prompt.asks()[0].text, QStringLiteral("File Format Error"));
}

void TestCtrlOfflineCfg::openDialogs_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::newRow("eq") << 5 << "Open EQ Config File" << "EQ Config File(*.bin)";
    QTest::newRow("effects") << 6 << "Open Audio Effect File" << "Audio Effect File(*.bin)";
    QTest::newRow("aec") << 8 << "Open AEC Config File" << "AEC Config File (*.bin)";
    // An empty caption marks a channel for which no dialog may appear.
    QTest::newRow("toolkit-no-dialog") << 17 << QString() << QString();
}

void TestCtrlOfflineCfg::openDialogs()
{
    QFETCH(int, channel);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    // The answer is ready even for the row without a dialog, so an empty name there cannot come
    // from a cancelled prompt.
    prompt.answerPath(dir.filePath("sub/picked.bin"));
    ChipCfgTestModel m;
    m.setLastDirectory(QStringLiteral("/start/here"));
    const QString name = m.getOpenConfigFileName(nullptr, channel);
    if (caption.isEmpty()) {
        QVERIFY(name.isEmpty());
        QVERIFY(prompt.asks().isEmpty());
        QCOMPARE(m.lastDirectory(), QStringLiteral("/start/here"));
        return;
    }
    QCOMPARE(name, dir.filePath("sub/picked.bin"));
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].kind, Prompt::Kind::OpenFile);
    QCOMPARE(prompt.asks()[0].title, caption);
    // For a file dialog the text field of the record holds the start path, here the last directory
    // used. The directory of the picked file then takes its place.
    QCOMPARE(prompt.asks()[0].text, QStringLiteral("/start/here"));
    QCOMPARE(prompt.asks()[0].filter, filter);
    QCOMPARE(m.lastDirectory(), dir.filePath("sub"));
}

void TestCtrlOfflineCfg::saveDialogs_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::newRow("eq") << 5 << "eq_cfg_hw.bin" << "Save EQ Config File" << "EQ Config File(*.bin)";
    QTest::newRow("effects") << 6 << "effects_cfg.bin" << "Save Audio Effect File" << "Audio Effect File(*.bin)";
    QTest::newRow("aec") << 8 << "aec_cfg.bin" << "Save AEC Config File" << "AEC Config File (*.bin)";
    // Unlike opening, saving is offered for channel 17. It combines the default name of the eq row
    // with the caption and filter of the effects row.
    QTest::newRow("toolkit") << 17 << "eq_cfg_hw.bin" << "Save Audio Effect File" << "Audio Effect File(*.bin)";
    QTest::newRow("record-no-dialog") << 9 << QString() << QString() << QString();
}

void TestCtrlOfflineCfg::saveDialogs()
{
    QFETCH(int, channel);
    QFETCH(QString, defaultName);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    ScriptedPrompt prompt;
    prompt.answerPath(QStringLiteral("/other/dir/out.bin"));
    ChipCfgTestModel m;
    m.setLastDirectory(QStringLiteral("/start/here"));
    const QString name = m.getSaveConfigFileName(nullptr, channel);
    if (caption.isEmpty()) {
        QVERIFY(name.isEmpty());
        QVERIFY(prompt.asks().isEmpty());
        return;
    }
    QCOMPARE(name, QStringLiteral("/other/dir/out.bin"));
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].kind, Prompt::Kind::SaveFile);
    QCOMPARE(prompt.asks()[0].title, caption);
    // The dialog starts at the last directory with the default name already appended, where the
    // open dialog gets the directory alone.
    QCOMPARE(prompt.asks()[0].text, "/start/here/" + defaultName);
    QCOMPARE(prompt.asks()[0].filter, filter);
    QCOMPARE(m.lastDirectory(), QStringLiteral("/other/dir"));
}

// The moc include after this is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestCtrlOfflineCfg)
#include "tst_ctrl_offlinecfg.moc"
