/*
 * Applies hand-built configuration images to a model and checks which value words, signals and
 * queued commands result. A test first parses the two-mode JSON, since an image can only load into
 * modes the channel already has, then mostly fills the values with nines, applies the image and
 * compares the words in mode and group order. Channels 5 and 6 are given images made of tagged
 * blocks, channel 8 a plain run of group images with an optional length in front. A refused image
 * has to leave values and command queue as they were.
 */
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"
#include "support/ChipCfgTestModel.h"
#include "values/ModeContext.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Macros, so that the pieces join with neighbouring literals into one image. Numbers are
// little-endian. An item is a two-byte checksum, the group id, the data length and the data:
// G1_ITEM is group 0x1001, 4 bytes, words 1 and 2, ten bytes in all. A mode block puts the mode's
// seq and the length of its items in front.
#define HDR "02 00 07 02 00 "
#define G1_ITEM "df 66 01 10 04 00 01 00 02 00 "
#define G2_ITEM "64 e9 02 10 04 00 03 00 04 00 "

// Two modes (seq 0x3000 and 0x3001), each with groups 0x1001 and 0x1002.
const char* const kTwoModes = R"({"eq_groups": [], "modes": [
    {"id": 0, "seq": 12288, "name": "a", "groups": [4097, 4098]},
    {"id": 1, "seq": 12289, "name": "b", "groups": [4097, 4098]}]})";

// Puts 9 into every value first, so that a load and a refusal can be told apart.
void fillNines(ChipCfgTestModel& m, int channel)
{
    for (const auto& mode : m.modes(channel)) {
        for (const auto& group : mode->registry()->groups()) {
            // The cast below is unchecked, so every value in the test panels has to be an
            // IntValue.
            for (Value* v : group->values())
                static_cast<IntValue*>(v)->setValue(9);
        }
    }
}

} // namespace

class TestCtrlApplyCfg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void blocksLoadTheirModes_data();
    void blocksLoadTheirModes();
    void refusedImageChangesNoValue_data();
    void refusedImageChangesNoValue();
    void extraDataReachesItsGroup();
    void channelWithoutModesRefuses();
    void loadingSendsNothingAndChangesModeOnce();
    void failedApplyIsNotSent();
    void aecImageOffsets_data();
    void aecImageOffsets();
    void aecImageRoundTrip();

private:
    std::unique_ptr<TwoWordPanels> m_panels;
};

// Runs before every test function and data row, so extra data recorded by one run cannot show up
// in the next.
void TestCtrlApplyCfg::init()
{
    m_panels = std::make_unique<TwoWordPanels>();
}

void TestCtrlApplyCfg::cleanup()
{
    m_panels.reset();
}

// The expected words are two per group, mode 0x3000 first: its groups 0x1001 and 0x1002, then the
// same two of 0x3001. A 9 marks a word the image did not reach.
void TestCtrlApplyCfg::blocksLoadTheirModes_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<std::vector<int>>("words");
    // Length 14 00 is 20, two items of ten bytes; mode 0x3000 has no block and keeps its nines.
    QTest::newRow("second-mode-only") << hexBytes(HDR "01 30 14 00 " G1_ITEM G2_ITEM)
                                      << std::vector<int>{9, 9, 9, 9, 1, 2, 3, 4};
    // Each block names just one of its mode's groups; the group left out keeps its values and is
    // no error.
    QTest::newRow("both-modes") << hexBytes(HDR "00 30 0a 00 " G2_ITEM "01 30 0a 00 " G1_ITEM)
                                << std::vector<int>{9, 9, 3, 4, 1, 2, 9, 9};
    QTest::newRow("unknown-mode-skipped") << hexBytes(HDR "05 30 0a 00 " G1_ITEM "00 30 0a 00 " G1_ITEM)
                                          << std::vector<int>{1, 2, 9, 9, 9, 9, 9, 9};
    // Marker 0xffff with length 2: the bytes 01 41 are stepped over and the next block starts
    // right after them, so a wrong step would lose the 0x3000 block.
    QTest::newRow("names-skipped") << hexBytes(HDR "ff ff 02 00 01 41 00 30 0a 00 " G1_ITEM)
                                   << std::vector<int>{1, 2, 9, 9, 9, 9, 9, 9};
    QTest::newRow("other-marker-skipped") << hexBytes(HDR "fd ff 01 00 00 00 30 0a 00 " G1_ITEM)
                                          << std::vector<int>{1, 2, 9, 9, 9, 9, 9, 9};
    QTest::newRow("header-only") << hexBytes(HDR) << std::vector<int>{9, 9, 9, 9, 9, 9, 9, 9};
}

void TestCtrlApplyCfg::blocksLoadTheirModes()
{
    QFETCH(QByteArray, image);
    QFETCH(std::vector<int>, words);
    ChipCfgTestModel m;
    QString error;
    QVERIFY(m.parseChipConfig(6, jsonObject(kTwoModes), &error, true));
    fillNines(m, 6);
    QVERIFY(m.applyConfigContent(6, false, image));
    QCOMPARE(groupWords(m.modes(6)), words);
}

void TestCtrlApplyCfg::refusedImageChangesNoValue_data()
{
    QTest::addColumn<QByteArray>("image");
    // The first mode's block is sound; the refusal comes later in the image.
    QTest::newRow("crc-mismatch") << hexBytes(HDR "00 30 0a 00 " G1_ITEM "01 30 0a 00 df 67 01 10 04 00 01 00 02 00");
    QTest::newRow("group-not-in-mode")
        << hexBytes(HDR "00 30 0a 00 " G1_ITEM "01 30 0a 00 05 78 09 10 04 00 01 00 02 00");
    // The second block claims 0x0b = 11 bytes where only ten follow.
    QTest::newRow("block-overrun") << hexBytes(HDR "00 30 0a 00 " G1_ITEM "01 30 0b 00 " G1_ITEM);
    // The block length of 6 is right, but the item inside announces 4 data bytes that are not
    // there.
    QTest::newRow("item-overrun") << hexBytes(HDR "00 30 0a 00 " G1_ITEM "01 30 06 00 df 66 01 10 04 00");
    QTest::newRow("trailing-bytes") << hexBytes(HDR "00 30 0a 00 " G1_ITEM "01 30");
    // An extra-data block needs a mode seq and a group id, four bytes; this one has only the seq.
    QTest::newRow("extra-block-short") << hexBytes(HDR "00 30 0a 00 " G1_ITEM "fe ff 02 00 00 30");
    // Planned whole, but 0x1002 cannot take a one-byte image: 0x1001 is put back.
    QTest::newRow("group-refuses-its-image") << hexBytes(HDR "00 30 11 00 " G1_ITEM "77 58 02 10 01 00 03");
}

void TestCtrlApplyCfg::refusedImageChangesNoValue()
{
    QFETCH(QByteArray, image);
    ChipCfgTestModel m;
    QString error;
    QVERIFY(m.parseChipConfig(5, jsonObject(kTwoModes), &error, true));
    fillNines(m, 5);
    // Attached after the setup, so only signals from the apply itself are counted.
    QSignalSpy mode(&m, &GlobalModel::infoModeChanged);
    QVERIFY(!m.applyConfigContent(5, true, image));
    QCOMPARE(groupWords(m.modes(5)), (std::vector<int>{9, 9, 9, 9, 9, 9, 9, 9}));
    QCOMPARE(mode.count(), 0);
}

// Length 7 covers the mode seq, the group id and three data bytes, and only those three are handed
// to the group. Blocks without a target do not make the apply fail, unlike an ordinary item for a
// group the mode lacks.
void TestCtrlApplyCfg::extraDataReachesItsGroup()
{
    ChipCfgTestModel m;
    QString error;
    QVERIFY(m.parseChipConfig(6, jsonObject(kTwoModes), &error, true));
    // Extra data for 0x1002 of mode 0x3001, one for a mode that does not exist, one
    // for a group the mode does not have: the last two are passed over.
    QVERIFY(m.applyConfigContent(6, false, hexBytes(HDR "fe ff 07 00 01 30 02 10 01 02 03 "
                                                        "fe ff 05 00 07 30 02 10 ee "
                                                        "fe ff 05 00 01 30 09 10 ee")));
    QCOMPARE(m_panels->extra, hexBytes("01 02 03"));
}

// The same block loads in the other tests; here no configuration was parsed, so the channel has no
// modes and the apply has to fail rather than skip the block as one for an unknown mode.
void TestCtrlApplyCfg::channelWithoutModesRefuses()
{
    ChipCfgTestModel m;
    QVERIFY(!m.applyConfigContent(5, true, hexBytes(HDR "00 30 0a 00 " G1_ITEM)));
}

void TestCtrlApplyCfg::loadingSendsNothingAndChangesModeOnce()
{
    ChipCfgTestModel m;
    m.openAndHold(5);
    QString error;
    QVERIFY(m.parseChipConfig(5, jsonObject(kTwoModes), &error, false));
    // The second mode is made current, so the queued command has to name the channel's current
    // mode and not simply the first one in the image.
    m.m_currentMode[5] = 1;
    // Every value change would be a group write if sending were not held back.
    QVERIFY(m.applyConfigContent(5, true, hexBytes(HDR "00 30 14 00 " G1_ITEM G2_ITEM "01 30 14 00 " G1_ITEM G2_ITEM)));
    QCOMPARE(groupWords(m.modes(5)), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    const std::vector<CommandQueueEntry> pending = m.pendingCommands();
    QCOMPARE(pending.size(), size_t(1));
    QCOMPARE(pending[0].cmd->kind(), CommCmdKind::ChangeMode);
    QCOMPARE(static_cast<OnlineChangeModeCommCmd&>(*pending[0].cmd).mode(), 1);
    // Sending is held back only during the load and has to be allowed again afterwards.
    QVERIFY(m.sendingAllowed(5));
}

void TestCtrlApplyCfg::failedApplyIsNotSent()
{
    ChipCfgTestModel m;
    m.openAndHold(6);
    QString error;
    QVERIFY(m.parseChipConfig(6, jsonObject(kTwoModes), &error, false));
    // This image passes planning and fails only when 0x1002 refuses its single byte, after 0x1001
    // was loaded. Neither that load nor putting the old values back may queue a command, and
    // sending has to be allowed again on this path too.
    QVERIFY(!m.applyConfigContent(6, true, hexBytes(HDR "00 30 11 00 " G1_ITEM "77 58 02 10 01 00 03")));
    QVERIFY(m.pendingCommands().empty());
    QVERIFY(m.sendingAllowed(6));
}

// Two modes of two groups with 4 bytes each need 16 bytes, or 20 with the length, which counts its
// own 4 bytes.
void TestCtrlApplyCfg::aecImageOffsets_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<std::vector<int>>("words");
    const std::vector<int> loaded{1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<int> untouched{9, 9, 9, 9, 9, 9, 9, 9};
    // As the tool writes it: total length 20 in front of the four images.
    QTest::newRow("length-prefix") << hexBytes("14 00 00 00 0100 0200 0300 0400 0500 0600 0700 0800") << true << loaded;
    // The first four bytes read as a number give 0x00020001, not the image size of 16, so the data
    // starts at offset 0.
    QTest::newRow("no-prefix") << hexBytes("0100 0200 0300 0400 0500 0600 0700 0800") << true << loaded;
    // A first word that is not the image's length is the first group's data.
    QTest::newRow("first-word-not-length")
        << hexBytes("0100 0200 0300 0400 0500 0600 0700 0800 aaaa") << true << loaded;
    // The prefix 0x10 = 16 does match the image size, but the 12 bytes behind it fill only three
    // of the four groups. None of them may be loaded.
    QTest::newRow("too-short") << hexBytes("10 00 00 00 0100 0200 0300 0400 0500 0600") << false << untouched;
    QTest::newRow("empty") << QByteArray() << false << untouched;
}

void TestCtrlApplyCfg::aecImageOffsets()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, ok);
    QFETCH(std::vector<int>, words);
    ChipCfgTestModel m;
    QString error;
    QVERIFY(m.parseChipConfig(8, jsonObject(kTwoModes), &error, true));
    fillNines(m, 8);
    QSignalSpy mode(&m, &GlobalModel::infoModeChanged);
    QCOMPARE(m.applyConfigContent(8, true, image), ok);
    QCOMPARE(groupWords(m.modes(8)), words);
    QCOMPARE(mode.count(), 0);
}

void TestCtrlApplyCfg::aecImageRoundTrip()
{
    ChipCfgTestModel source;
    QString error;
    QVERIFY(source.parseChipConfig(8, jsonObject(kTwoModes), &error, true));
    int n = 0;
    for (const auto& mode : source.modes(8)) {
        for (const auto& group : mode->registry()->groups()) {
            // Gives 11, 22 and so on up to 88, all different, so that swapped groups or modes
            // would show.
            for (Value* v : group->values())
                static_cast<IntValue*>(v)->setValue(++n * 11);
        }
    }
    // The channel-8 image as the effect view writes it: length, then every image.
    QByteArray image(4, '\0');
    for (const auto& mode : source.modes(8)) {
        for (const auto& group : mode->registry()->groups())
            image.append(group->toBytes());
    }
    // The size is 4 + 4 * 4 = 20 and fits the lowest byte; the other three length bytes stay zero.
    // It is set last because it counts the whole image.
    image[0] = char(image.size());
    ChipCfgTestModel target;
    QVERIFY(target.parseChipConfig(8, jsonObject(kTwoModes), &error, true));
    QVERIFY(target.applyConfigContent(8, false, image));
    QCOMPARE(groupWords(target.modes(8)), groupWords(source.modes(8)));
}

QTEST_MAIN(TestCtrlApplyCfg)
#include "tst_ctrl_applycfg.moc"
