/*
 * Plays the device's part in the model's file transfers: reading a configuration or description
 * file, writing one directly, and rewriting a flash range through a backup. Most tests follow one
 * cycle: a request queues a command, next() releases the slot and hands over the command that went
 * out, parseReply() gets a made-up answer, and the matching result handler queues the following
 * step. The handler has to run before next() is called again, because only then is the following
 * command on the list. Signal spies, the list of pending commands and the backup directory then
 * show how the chain ended. Each test builds its own model, so no state passes from one to
 * another.
 */
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"
#include "support/ChipCfgTestModel.h"
#include "values/ModeContext.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Flash commands and the backup header carry this channel although the port is opened on channel
// 6. In a backup file it appears as the little-endian word 12 00 00 00.
constexpr int kFlash = 18;

// One mode (seq 0x3000) with groups 0x1001 and 0x1002.
const char* const kOneMode = R"({"eq_groups": [], "modes": [{"id": 0, "seq": 12288, "name": "a", "groups": [4097, 4098]}]})";

// A 70-byte configuration image: header, the mode's block (0x1001 = 1, 2;
// 0x1002 = 3, 4), then a 37-byte block of a mode the model does not have.
QByteArray seventyByteImage()
{
    // Numbers are little-endian. The mode block announces 0x14 = 20 bytes, two group entries of 10
    // bytes each, and the last block announces 0x25 = 37. The total is 5 + 4 + 20 + 4 + 37 = 70,
    // which leaves a short last chunk when it is cut into pieces of 32.
    QByteArray image = hexBytes("02 00 07 02 00  00 30 14 00  df 66 01 10 04 00 01 00 02 00  "
                                "64 e9 02 10 04 00 03 00 04 00  05 30 25 00");
    // The filler has to match the announced length of 37; changing one without the other makes the
    // image inconsistent and breaks the sizes that the tests expect.
    image.append(37, '\0');
    return image;
}

// The cast itself is unchecked, so the kind is what guards it: callers must pass the kind that
// belongs to C. A null command or another kind gives null, which the tests catch with QVERIFY or
// use to end a loop.
template<typename C>
std::shared_ptr<C> as(const std::shared_ptr<CommCmd>& cmd, CommCmdKind kind)
{
    return cmd && cmd->kind() == kind ? std::static_pointer_cast<C>(cmd) : nullptr;
}

// The command in flight is answered; the next pending one is handed over and returned.
// Null when nothing new went out.
template<typename C>
std::shared_ptr<C> next(ChipCfgTestModel& m, CommCmdKind kind)
{
    // The count is taken before the slot is released. Without it, a release that sends nothing
    // would return the previous command again as if it were new. A command of another kind also
    // gives null, but it has left the list by then.
    const size_t before = m.sink().pushed.size();
    m.releaseSlot();
    return m.sink().pushed.size() > before ? as<C>(m.lastPushed(), kind) : nullptr;
}

// Builds a device answer of 32-bit words, low byte first, whatever the byte order of the host: 70
// becomes 46 00 00 00. Negative values are passed as their unsigned pattern, such as 0xFFFFF000
// for -4096.
QByteArray le32(std::initializer_list<quint32> words)
{
    QByteArray out;
    for (quint32 w : words) {
        for (int i = 0; i < 4; ++i)
            out.append(char((w >> (8 * i)) & 0xFF));
    }
    return out;
}

// A controller on an open port whose flash backups go to a temporary directory.
struct FlashRig
{
    // The backup directory is set before the port opens, so it is in place for whatever the open
    // starts. The directory is declared before the model and is therefore destroyed after it, so
    // the model does not outlive its backup folder.
    FlashRig() { m.setBackupDirectory(dir.path()); m.openAndHold(6); }
    QTemporaryDir dir;
    ChipCfgTestModel m;
};

// The tests count backups through this name pattern. It has to stay in step with the names the
// model writes, or the checks for an empty list would pass without proving anything.
QStringList backups(const QString& dir)
{
    return QDir(dir).entryList({"backup-eq-*.lbk"}, QDir::Files);
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. A failed QCOMPARE or QVERIFY returns from the function it stands in, so the checks
// on pointers from next() also protect the lines after them.
class TestCtrlFileWrite : public QObject
{
    Q_OBJECT
private slots:
    void configFileIsReadInChunksThenApplied();
    void missingFile_data();
    void missingFile();
    void fileEndsByItsId_data();
    void fileEndsByItsId();
    void directWriteInChunks();
    void clearingWritesOnlyTheSize();
    void writeFailuresEndInFailedNeverFinished_data();
    void writeFailuresEndInFailedNeverFinished();
    void resultsReachTheWriteSteps_data();
    void resultsReachTheWriteSteps();
    void flashChainBacksUpErasesAndWrites();
    void prepareAnswersThatNeverTouchFlash_data();
    void prepareAnswersThatNeverTouchFlash();
    void unwritableBackupStopsBeforeTheErase();
    void flashStepFailures_data();
    void flashStepFailures();
    void continueFromABackup();
    void refusedBackups_data();
    void refusedBackups();
};

void TestCtrlFileWrite::configFileIsReadInChunksThenApplied()
{
    TwoWordPanels panels;
    ChipCfgTestModel m;
    m.openAndHold(6);
    QString error;
    QVERIFY(m.parseChipConfig(6, jsonObject(kOneMode), &error, false));
    m.fireQueryFileSize(6, 2);
    auto size = next<OnlineQueryFileSizeCommCmd>(m, CommCmdKind::QueryFileSize);
    QVERIFY(size);
    // The reply is the single word 70. Parsing only stores the size in the command; the model acts
    // on it when the command is passed to onFileSizeResult() below.
    QCOMPARE(size->parseReply(le32({70}), 0), CCRT_QueryFileSize);
    QSignalSpy ok(&m, &GlobalModel::infoCommandSuccessed);
    m.onFileSizeResult(*size);
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.at(0).at(0).toString(), QStringLiteral("file id = 2, size = 70"));

    const QByteArray image = seventyByteImage();
    std::vector<std::pair<int, int>> chunks;
    // Three chunks are expected. The limit of 10 stops the loop if the model keeps asking for the
    // same piece, and the comparison of chunks afterwards then reports the difference.
    for (int i = 0; i < 10; ++i) {
        auto chunk = next<OnlineQueryFileContentCommCmd>(m, CommCmdKind::QueryFileContent);
        if (!chunk)
            break;
        chunks.emplace_back(chunk->offset(), chunk->length());
        QCOMPARE(chunk->fileId(), 2);
        // The answer is cut from the image at the offset and length the model asked for, so a
        // wrong request also yields wrong content.
        QCOMPARE(chunk->parseReply(image.mid(chunk->offset(), chunk->length()), 0), CCRT_QueryFileContent);
        m.onFileContentResult(*chunk);
        // Leaves before another next(). One more call would release the slot and send the first of
        // the queued mode changes, and the count of two pending commands below would no longer
        // hold.
        if (m.m_fileContent[6].size() == image.size())
            break;
    }
    // 70 bytes in pieces of at most 32: two full chunks, then 70 - 64 = 6.
    QCOMPARE(chunks, (std::vector<std::pair<int, int>>{{0, 32}, {32, 32}, {64, 6}}));
    QCOMPARE(m.m_fileContent[6], image);
    // The words come from groups 0x1001 and 0x1002 of the image. The trailing block for the mode
    // the model lacks is passed over without failing the apply.
    QCOMPARE(groupWords(m.modes(6)), (std::vector<int>{1, 2, 3, 4}));
    // The apply's change to the current mode, then the one that ends the sync.
    const std::vector<CommandQueueEntry> pending = m.pendingCommands();
    QCOMPARE(pending.size(), size_t(2));
    for (const CommandQueueEntry& e : pending)
        QCOMPARE(e.cmd->kind(), CommCmdKind::ChangeMode);
    // The synchronisation still counts as pending because the mode change that ends it is only
    // queued here, not yet answered.
    QVERIFY(m.m_initialSyncPending);
}

// The rows pair a channel and file id with the commands expected on the list afterwards. A
// configuration file that is empty or unsupported leads to two buffer sends and a mode change,
// while a description file in the same state lets the start-up go on with the mode count.
void TestCtrlFileWrite::missingFile_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("fileId");
    QTest::addColumn<QByteArray>("sizeReply"); // empty: the device answered "ER"
    QTest::addColumn<std::vector<int>>("kinds");
    QTest::addColumn<QString>("failure");
    const int send = int(CommCmdKind::SendBuffer);
    const int mode = int(CommCmdKind::ChangeMode);
    const int count = int(CommCmdKind::QueryModeCount);
    QTest::newRow("config-size-0") << 6 << 2 << le32({0}) << std::vector<int>{send, send, mode} << QString();
    QTest::newRow("config-er") << 6 << 2 << QByteArray() << std::vector<int>{send, send, mode} << QString();
    QTest::newRow("desc-size-0") << 6 << 18 << le32({0}) << std::vector<int>{count} << QString();
    QTest::newRow("desc-er") << 5 << 17 << QByteArray() << std::vector<int>{count} << QString();
    // Larger than any device file: not read.
    QTest::newRow("desc-size-huge") << 6 << 18 << le32({0x7FFFFFFF}) << std::vector<int>{count} << QString();
    // An id with no follow-up of its own: a size of 0 queues nothing and reports no failure.
    QTest::newRow("other-id") << 6 << 7 << le32({0}) << std::vector<int>{} << QString();
    // The one row in which an empty file is reported as a failure, and nothing is queued after it.
    QTest::newRow("toolkit-config") << 17 << 3 << le32({0}) << std::vector<int>{}
                                    << "failed to read config file from device";
}

void TestCtrlFileWrite::missingFile()
{
    QFETCH(int, channel);
    QFETCH(int, fileId);
    QFETCH(QByteArray, sizeReply);
    QFETCH(std::vector<int>, kinds);
    QFETCH(QString, failure);
    TwoWordPanels panels;
    ChipCfgTestModel m;
    m.openAndHold(channel);
    QString error;
    QVERIFY(m.parseChipConfig(channel, jsonObject(kOneMode), &error, false));
    m.fireQueryFileSize(channel, fileId);
    auto size = next<OnlineQueryFileSizeCommCmd>(m, CommCmdKind::QueryFileSize);
    QVERIFY(size);
    QSignalSpy failed(&m, &GlobalModel::infoCommandFailed);
    // An "ER" answer takes a different entry point from a size of 0, yet for the configuration and
    // description files both must end in the same commands.
    if (sizeReply.isEmpty()) {
        m.onReadConfigFileUnsupported(channel, *size);
    } else {
        QCOMPARE(size->parseReply(sizeReply, 0), CCRT_QueryFileSize);
        m.onFileSizeResult(*size);
    }
    // The kinds are compared in list order, so the two sends have to stand ahead of the mode
    // change.
    std::vector<int> got;
    for (const CommandQueueEntry& e : m.pendingCommands())
        got.push_back(int(e.cmd->kind()));
    QCOMPARE(got, kinds);
    QCOMPARE(failed.count(), failure.isEmpty() ? 0 : 1);
    if (!failure.isEmpty())
        QCOMPARE(failed.at(0).at(0).toString(), failure);
}

// All four rows deliver 12 bytes in a single chunk, so the difference in outcome comes from the
// channel and file id. The outcome text selects both the content that is sent and the checks that
// follow.
void TestCtrlFileWrite::fileEndsByItsId_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("fileId");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("toolkit-config") << 17 << 3 << "configFileRead";
    QTest::newRow("aec-config") << 8 << 1 << "syncNoModeChange";
    QTest::newRow("desc") << 6 << 18 << "constraints";
    QTest::newRow("touch") << 10 << -1 << "descFile";
}

void TestCtrlFileWrite::fileEndsByItsId()
{
    QFETCH(int, channel);
    QFETCH(int, fileId);
    QFETCH(QString, outcome);
    TwoWordPanels panels;
    ChipCfgTestModel m;
    m.openAndHold(channel);
    QString error;
    QVERIFY(m.parseChipConfig(channel, jsonObject(kOneMode), &error, false));
    // A starting value other than 0 is needed: the channel-8 row later expects mode 0, which would
    // prove nothing if the model had been there from the start.
    m.m_currentMode[channel] = 3;
    // A channel-8 image (length 12, then the two groups) and a description file
    // (type 2, one pair) are both 12 bytes.
    const QByteArray content = outcome == "constraints" ? hexBytes("0200 0200 0000 0121 0000 0221")
                                                        : hexBytes("0c000000 0100 0200 0300 0400");
    QSignalSpy read(&m, &GlobalModel::infoConfigFileRead);
    QSignalSpy desc(&m, &GlobalModel::infoDescFile);
    QSignalSpy sync(&m, &GlobalModel::infoInitialSyncFinished);
    m.fireQueryFileSize(channel, fileId);
    auto size = next<OnlineQueryFileSizeCommCmd>(m, CommCmdKind::QueryFileSize);
    QVERIFY(size);
    QCOMPARE(size->parseReply(le32({12}), 0), CCRT_QueryFileSize);
    m.onFileSizeResult(*size);
    auto chunk = next<OnlineQueryFileContentCommCmd>(m, CommCmdKind::QueryFileContent);
    QVERIFY(chunk);
    QCOMPARE(chunk->length(), 12);
    QCOMPARE(chunk->parseReply(content, 0), CCRT_QueryFileContent);
    m.onFileContentResult(*chunk);

    std::vector<CommCmdKind> pending;
    for (const CommandQueueEntry& e : m.pendingCommands())
        pending.push_back(e.cmd->kind());
    if (outcome == "configFileRead") {
        // The bytes are handed out unchanged through the signal, together with the channel and the
        // file id.
        QCOMPARE(read.count(), 1);
        QCOMPARE(read.at(0).at(0).toInt(), 17);
        QCOMPARE(read.at(0).at(1).toInt(), 3);
        QCOMPARE(read.at(0).at(2).toByteArray(), content);
        // The change to mode 0 ends the initial synchronisation, as on the other channels.
        QCOMPARE(pending, std::vector<CommCmdKind>{CommCmdKind::ChangeMode});
    } else if (outcome == "syncNoModeChange") {
        // On this channel the groups are applied and the current mode goes back from 3 to 0
        // without a command to the device, so the synchronisation finishes at once and the list
        // stays empty.
        QCOMPARE(groupWords(m.modes(8)), (std::vector<int>{1, 2, 3, 4}));
        QCOMPARE(m.currentMode(8), 0);
        QCOMPARE(sync.count(), 1);
        QVERIFY(pending.empty());
    } else if (outcome == "constraints") {
        QCOMPARE(m.constraints(6).size(), size_t(1));
        QCOMPARE(m.constraints(6)[0].args, (std::vector<std::pair<int, int>>{{0, 0x2101}, {0, 0x2102}}));
        QCOMPARE(pending, std::vector<CommCmdKind>{CommCmdKind::QueryModeCount});
    } else {
        // With id -1 the content goes out through the description signal, and that also ends the
        // synchronisation.
        QCOMPARE(desc.count(), 1);
        QCOMPARE(desc.at(0).at(1).toInt(), -1);
        QCOMPARE(sync.count(), 1);
    }
}

void TestCtrlFileWrite::directWriteInChunks()
{
    ChipCfgTestModel m;
    m.openAndHold(6);
    QSignalSpy ok(&m, &GlobalModel::infoCommandSuccessed);
    QSignalSpy finished(&m, &GlobalModel::infoWriteFileFinished);
    const auto content = std::make_shared<QByteArray>(seventyByteImage());
    // The caller names only the channel; the model chooses the file id, here 2 for channel 6. The
    // size goes out first, and the content follows only after the device accepts it.
    m.writeDeviceConfigFile(6, content);
    auto size = next<OnlineWriteFileSizeCommCmd>(m, CommCmdKind::WriteFileSize);
    QVERIFY(size);
    QCOMPARE(size->fileId(), 2);
    QCOMPARE(size->fileSize(), 70);
    QCOMPARE(size->parseReply("OK", 0), CCRT_WriteFileSize);
    m.onWriteFileSizeResult(*size);
    std::vector<std::pair<int, int>> chunks;
    for (int i = 0; i < 10; ++i) {
        // Each chunk goes to the front of the list, before anything queued meanwhile.
        m.fireQueryVersion(6);
        QCOMPARE(m.pendingCommands().front().cmd->kind(), CommCmdKind::WriteFileContent);
        auto chunk = next<OnlineWriteFileContentCommCmd>(m, CommCmdKind::WriteFileContent);
        QVERIFY(chunk);
        chunks.emplace_back(chunk->offset(), chunk->length());
        QCOMPARE(chunk->parseReply("OK", 0), CCRT_WriteFileContent);
        m.onWriteFileContentResult(*chunk);
        if (finished.count())
            break;
    }
    QCOMPARE(chunks, (std::vector<std::pair<int, int>>{{0, 32}, {32, 32}, {64, 6}}));
    QStringList texts;
    for (const QList<QVariant>& s : ok)
        texts << s.at(0).toString();
    // The two partial chunks report the bytes written so far out of 70. The last one gives the
    // closing text instead of "70/70".
    QCOMPARE(texts, (QStringList{"write file 32/70", "write file 64/70", "already write file"}));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 6);
    QCOMPARE(finished.at(0).at(1).toInt(), 2);
}

// A clear is a size command with length 0. Its acceptance must end the job: no content command may
// follow, and the cleared signal is sent rather than the one for a finished write. Channel 5 maps
// to file id 1.
void TestCtrlFileWrite::clearingWritesOnlyTheSize()
{
    ChipCfgTestModel m;
    m.openAndHold(5);
    QSignalSpy ok(&m, &GlobalModel::infoCommandSuccessed);
    QSignalSpy cleared(&m, &GlobalModel::infoClearFileFinished);
    m.clearDeviceConfigFile(5);
    auto size = next<OnlineWriteFileSizeCommCmd>(m, CommCmdKind::WriteFileSize);
    QVERIFY(size);
    QCOMPARE(size->fileSize(), 0);
    QCOMPARE(size->parseReply("OK", 0), CCRT_WriteFileSize);
    m.onWriteFileSizeResult(*size);
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.at(0).at(0).toString(), QStringLiteral("file id=1 cleared"));
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(cleared.at(0).at(1).toInt(), 1);
    QVERIFY(m.pendingCommands().empty());
}

// Failures in the middle of the content strike the second chunk, so the text has to name offset
// 32, not 0. The signal for failed content is expected only when the device answers "FAIL"; a
// time-out ends the write with the same text but without that signal.
void TestCtrlFileWrite::writeFailuresEndInFailedNeverFinished_data()
{
    QTest::addColumn<bool>("atSize");
    QTest::addColumn<QByteArray>("reply"); // empty: no reply in time
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("contentFailed");
    QTest::newRow("chunk-fail") << false << QByteArray("FAIL") << "failed to write file content offset=32, size=32, stop"
                                << true;
    QTest::newRow("chunk-timeout") << false << QByteArray() << "failed to write file content offset=32, size=32, stop"
                                   << false;
    QTest::newRow("size-er") << true << QByteArray("ER") << "the sdk not support write config file content" << false;
    QTest::newRow("size-timeout") << true << QByteArray() << "failed to write file size, stop" << false;
}

void TestCtrlFileWrite::writeFailuresEndInFailedNeverFinished()
{
    QFETCH(bool, atSize);
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QFETCH(bool, contentFailed);
    ChipCfgTestModel m;
    m.openAndHold(6);
    QSignalSpy failedText(&m, &GlobalModel::infoCommandFailed);
    QSignalSpy failed(&m, &GlobalModel::infoWriteFileFailed);
    QSignalSpy chunkFailed(&m, &GlobalModel::infoFailedWriteFileContent);
    QSignalSpy finished(&m, &GlobalModel::infoWriteFileFinished);
    m.writeDeviceConfigFile(6, std::make_shared<QByteArray>(seventyByteImage()));
    // Held as the base type because the failing command is either the size command or a chunk,
    // depending on the row.
    std::shared_ptr<CommCmd> failing = next<OnlineWriteFileSizeCommCmd>(m, CommCmdKind::WriteFileSize);
    QVERIFY(failing);
    if (!atSize) {
        auto size = std::static_pointer_cast<OnlineWriteFileSizeCommCmd>(failing);
        QCOMPARE(size->parseReply("OK", 0), CCRT_WriteFileSize);
        m.onWriteFileSizeResult(*size);
        auto first = next<OnlineWriteFileContentCommCmd>(m, CommCmdKind::WriteFileContent);
        QCOMPARE(first->parseReply("OK", 0), CCRT_WriteFileContent);
        m.onWriteFileContentResult(*first);
        failing = next<OnlineWriteFileContentCommCmd>(m, CommCmdKind::WriteFileContent);
        QVERIFY(failing);
    }
    // A time-out has no bytes to parse, so its result code is supplied directly. The other rows
    // let the command translate the reply, and the two checks below pin down that translation.
    const CommCmdResultTy ty = reply.isEmpty() ? CCRT_Timeout : failing->parseReply(reply, 0);
    if (reply == "FAIL")
        QCOMPARE(ty, CCRT_WriteFileContentRejected);
    if (reply == "ER")
        QCOMPARE(ty, CCRT_UnknownCommand);
    m.onWriteFileFailed(*failing, ty);

    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), 6);
    QCOMPARE(failed.at(0).at(1).toInt(), 2);
    QCOMPARE(failed.at(0).at(2).toString(), text);
    // Only the last text is compared, which leaves room for earlier messages; the failure signal
    // itself must come exactly once.
    QCOMPARE(failedText.last().at(0).toString(), text);
    QCOMPARE(chunkFailed.count(), contentFailed ? 1 : 0);
    if (contentFailed) {
        QCOMPARE(chunkFailed.at(0).at(2).toInt(), 32);
        QCOMPARE(chunkFailed.at(0).at(3).toInt(), 32);
    }
    QCOMPARE(finished.count(), 0);
    // A failed write leaves nothing behind on the list, so no further chunk can follow the
    // failure.
    QVERIFY(m.pendingCommands().empty());
}

void TestCtrlFileWrite::resultsReachTheWriteSteps_data()
{
    QTest::addColumn<QByteArray>("reply"); // empty: time-out
    QTest::addColumn<bool>("finished");
    QTest::newRow("ok") << QByteArray("OK") << true;
    QTest::newRow("fail") << QByteArray("FAIL") << false;
    QTest::newRow("timeout") << QByteArray() << false;
}

// The whole road: the command thread's result goes through the result dispatch.
void TestCtrlFileWrite::resultsReachTheWriteSteps()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, finished);
    ChipCfgTestModel m;
    m.openAndHold(6);
    m.completeInFlight();
    QSignalSpy failed(&m, &GlobalModel::infoWriteFileFailed);
    QSignalSpy done(&m, &GlobalModel::infoWriteFileFinished);
    // 20 bytes fit into one chunk of 32, so a single size command and a single content command
    // decide the outcome.
    m.writeDeviceConfigFile(6, std::make_shared<QByteArray>(20, 'c'));
    // The open's own steps (version query) may be in flight first: answer in order.
    for (int i = 0; i < 20 && !done.count() && !failed.count(); ++i) {
        const std::shared_ptr<CommCmd> cmd = m.lastPushed();
        if (cmd->kind() == CommCmdKind::WriteFileContent) {
            // infoResult() is used instead of the single handlers, and the slot is not released by
            // hand afterwards: the dispatch has to get the next command out itself.
            m.infoResult(reply.isEmpty() ? CCRT_Timeout : cmd->parseReply(reply, 0), cmd);
        } else if (cmd->kind() == CommCmdKind::WriteFileSize) {
            m.infoResult(cmd->parseReply("OK", 0), cmd);
        } else {
            // Anything else in the way is released unanswered.
            m.releaseSlot();
        }
    }
    QCOMPARE(done.count(), finished ? 1 : 0);
    QCOMPARE(failed.count(), finished ? 0 : 1);
}

void TestCtrlFileWrite::flashChainBacksUpErasesAndWrites()
{
    FlashRig rig;
    QVERIFY(rig.dir.isValid());
    ChipCfgTestModel& m = rig.m;
    const QTemporaryDir& dir = rig.dir;
    // The content varies from byte to byte, so a piece that lands at a shifted position shows up
    // in the comparisons. A constant fill would hide it.
    QByteArray fileBytes(0x300, '\0');
    for (int i = 0; i < fileBytes.size(); ++i)
        fileBytes[i] = char(i * 7);
    m.firePrepareWriteFile(kFlash, 2, std::make_shared<QByteArray>(fileBytes));
    auto prepare = next<OnlinePrepareWriteFileCommCmd>(m, CommCmdKind::PrepareWriteFile);
    QVERIFY(prepare);
    QCOMPARE(prepare->channel(), kFlash);
    // The answer gives the file's address, its size and the erase unit. The file covers 0x1100 to
    // 0x1400, and widening that to whole units of 0x1000 gives the range 0x1000 to 0x2000, which
    // is larger than the file. The rest of the range therefore has to be read before it is erased.
    QCOMPARE(prepare->parseReply(le32({0x1100, 0x300, 0x1000}), 0), CCRT_PrepareWriteFile);
    m.onPrepareWriteFileResult(*prepare);

    // The range 0x1000..0x2000 read back in 200-byte pieces; the device holds 0xEE.
    std::vector<int> reads;
    while (auto read = next<OnlineReadFlashAddrRangeCommCmd>(m, CommCmdKind::ReadFlashAddrRange)) {
        QCOMPARE(read->channel(), kFlash);
        QCOMPARE(read->address(), 0x1000 + 200 * int(reads.size()));
        reads.push_back(read->length());
        QCOMPARE(read->parseReply(QByteArray(read->length(), char(0xEE)), 0), CCRT_ReadFlashAddrRange);
        m.onReadFlashAddrRangeResult(*read);
        // Stopping at the end of the range matters: another next() would send the erase, and the
        // check that it still waits on the list would fail. The bound of 30 ends a read that runs
        // past the range.
        if (read->address() + read->length() == 0x2000 || reads.size() > 30)
            break;
    }
    // 0x1000 is 4096 bytes: 20 reads of 200 make 4000, and the last one takes the remaining 96.
    QCOMPARE(reads.size(), size_t(21));
    QCOMPARE(reads.back(), 96);
    QVERIFY(std::all_of(reads.begin(), reads.end() - 1, [](int n) { return n == 200; }));

    // The erase waits on the list; the backup is on disk before it goes out.
    QCOMPARE(m.pendingCommands().size(), size_t(1));
    auto erase = as<OnlineEraseFlashAddrRangeCommCmd>(m.pendingCommands().front().cmd, CommCmdKind::EraseFlashAddrRange);
    QVERIFY(erase);
    QCOMPARE(erase->address(), 0x1000);
    QCOMPARE(erase->length(), 0x1000);
    const QStringList files = backups(dir.path());
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression("^backup-eq-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.lbk$").match(files[0]).hasMatch());
    // The erase command carries the backup's path as its text, which ties the rest of the chain to
    // the file that is removed at the end.
    QCOMPARE(erase->text(), dir.filePath(files[0]));
    QFile backup(dir.filePath(files[0]));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    const QByteArray lbk = backup.readAll();
    backup.close();
    // The header is four little-endian words: channel 18, file id 2, start 0x1000 and length
    // 0x1000. The image of the range follows at byte 16.
    QCOMPARE(lbk.left(16), hexBytes("12000000 02000000 00100000 00100000"));
    QCOMPARE(lbk.size(), 16 + 0x1000);
    // The saved image is the range as it is going to be written: 0x100 old bytes, the 0x300 new
    // file bytes at 0x1100 - 0x1000, then 0xC00 old bytes. An interrupted write can thus be
    // completed from the backup alone, and the neighbours of the file survive the erase.
    QCOMPARE(lbk.mid(16, 0x100), QByteArray(0x100, char(0xEE)));
    QCOMPARE(lbk.mid(16 + 0x100, 0x300), fileBytes);
    QCOMPARE(lbk.mid(16 + 0x400), QByteArray(0xC00, char(0xEE)));

    erase = next<OnlineEraseFlashAddrRangeCommCmd>(m, CommCmdKind::EraseFlashAddrRange);
    QCOMPARE(erase->parseReply("OK", 0), CCRT_EraseFlashAddrRange);
    QSignalSpy progress(&m, &GlobalModel::infoWriteFileContent);
    QSignalSpy finished(&m, &GlobalModel::infoWriteFileFinished);
    QSignalSpy ok(&m, &GlobalModel::infoCommandSuccessed);
    m.onEraseFlashAddrRangeResult(*erase);
    QByteArray written;
    while (auto write = next<OnlineWriteFlashAddrRangeCommCmd>(m, CommCmdKind::WriteFlashAddrRange)) {
        QCOMPARE(write->address(), 0x1000 + written.size());
        QCOMPARE(write->length(), 128);
        // Each write command refers to the whole range image, so its own piece is found by
        // subtracting the base address from its address.
        written.append(write->rangeImage()->mid(write->address() - write->baseAddress(), write->length()));
        QCOMPARE(write->parseReply("OK", 0), CCRT_WriteFlashAddrRange);
        m.onWriteFlashAddrRangeResult(*write);
        if (finished.count() || written.size() > 0x1000)
            break;
    }
    // What reaches the flash must equal the image in the backup byte for byte, including the old
    // bytes around the file.
    QCOMPARE(written, lbk.mid(16));
    // 4096 / 128 = 32 pieces. Each progress signal gives the total and the offset at which its
    // piece starts, so the last one reports 4096 - 128 = 3968 rather than the total.
    QCOMPARE(progress.count(), 32);
    QCOMPARE(progress.at(0).at(2).toInt(), 0x1000);
    QCOMPARE(progress.at(0).at(3).toInt(), 0);
    QCOMPARE(progress.last().at(3).toInt(), 0x1000 - 128);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), kFlash);
    QCOMPARE(ok.last().at(0).toString(), QStringLiteral("write file finished id=2"));
    // The backup goes away only after the last piece has been accepted.
    QVERIFY(backups(dir.path()).isEmpty());
}

// Each of these answers parses as a valid prepare reply; it is the model's check of the numbers
// that must refuse it, before any read, backup or erase.
void TestCtrlFileWrite::prepareAnswersThatNeverTouchFlash_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    const QString prepare1 = "failed to write file id=2 (prepare 1). check if the config file exists in the device";
    // 0x2FF is 767 and the file to write has 0x300 = 768 bytes. A difference of one byte is enough
    // to refuse, and this row has its own text because the device did answer with a file.
    QTest::newRow("size-mismatch") << le32({0x1100, 0x2FF, 0x1000})
                                   << "File size mismatch, device file size 767, current file size 768. You can try to "
                                      "save current config as .bin file, and re-program your device.After reprogram "
                                      "device with new config file, you should be able to write device.If dont work, "
                                      "you should contract your device provider";
    QTest::newRow("erase-unit-0") << le32({0x1100, 0x300, 0}) << prepare1;
    // Read as a signed number, 0xFFFFF000 is -4096.
    QTest::newRow("erase-unit-negative") << le32({0x1100, 0x300, 0xFFFFF000}) << prepare1;
    // 0xFFFFFF00 + 0x300 = 0x100000200, which does not fit into 32 bits; cut off, the end would
    // lie below the start.
    QTest::newRow("past-32-bit") << le32({0xFFFFFF00, 0x300, 0x1000}) << prepare1;
    // The small file lies inside one unit of 0x2000000 bytes, so widening it to whole units would
    // give a range of 32 MiB.
    QTest::newRow("range-above-16-mib") << le32({0x1100, 0x300, 0x2000000}) << prepare1;
}

void TestCtrlFileWrite::prepareAnswersThatNeverTouchFlash()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    FlashRig rig;
    ChipCfgTestModel& m = rig.m;
    const QTemporaryDir& dir = rig.dir;
    QSignalSpy failed(&m, &GlobalModel::infoWriteFileFailed);
    m.firePrepareWriteFile(kFlash, 2, std::make_shared<QByteArray>(0x300, 'x'));
    auto prepare = next<OnlinePrepareWriteFileCommCmd>(m, CommCmdKind::PrepareWriteFile);
    QVERIFY(prepare);
    QCOMPARE(prepare->parseReply(reply, 0), CCRT_PrepareWriteFile);
    m.onPrepareWriteFileResult(*prepare);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), kFlash);
    QCOMPARE(failed.at(0).at(2).toString(), text);
    QVERIFY(m.pendingCommands().empty());
    QVERIFY(backups(dir.path()).isEmpty());
}

void TestCtrlFileWrite::unwritableBackupStopsBeforeTheErase()
{
    QTemporaryDir dir;
    ChipCfgTestModel m;
    // The directory does not exist, so the backup cannot be created. FlashRig is not used here
    // because it would set a valid one.
    m.setBackupDirectory(dir.filePath("no/such/dir"));
    m.openAndHold(6);
    QSignalSpy failed(&m, &GlobalModel::infoWriteFileFailed);
    m.firePrepareWriteFile(kFlash, 2, std::make_shared<QByteArray>(0x10, 'x'));
    auto prepare = next<OnlinePrepareWriteFileCommCmd>(m, CommCmdKind::PrepareWriteFile);
    // 0x10 bytes at 0x2000 in units of 0x100 give a range of 256 bytes, read as 200 and then 56.
    QCOMPARE(prepare->parseReply(le32({0x2000, 0x10, 0x100}), 0), CCRT_PrepareWriteFile);
    m.onPrepareWriteFileResult(*prepare);
    auto read = next<OnlineReadFlashAddrRangeCommCmd>(m, CommCmdKind::ReadFlashAddrRange);
    QVERIFY(read);
    QCOMPARE(read->length(), 200);
    QCOMPARE(read->parseReply(QByteArray(read->length(), '\0'), 0), CCRT_ReadFlashAddrRange);
    m.onReadFlashAddrRangeResult(*read);
    read = next<OnlineReadFlashAddrRangeCommCmd>(m, CommCmdKind::ReadFlashAddrRange);
    QVERIFY(read);
    QCOMPARE(read->length(), 56);
    QCOMPARE(read->parseReply(QByteArray(read->length(), '\0'), 0), CCRT_ReadFlashAddrRange);
    // The last read completes the image and triggers the backup. When that fails, the chain must
    // stop with the old flash content untouched; the text is the same as for a failed read.
    m.onReadFlashAddrRangeResult(*read);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(2).toString(), QStringLiteral("failed to write file id=2 (prepare 2)"));
    for (const CommandQueueEntry& e : m.pendingCommands())
        QVERIFY(e.cmd->kind() != CommCmdKind::EraseFlashAddrRange);
    QVERIFY(m.pendingCommands().empty());
}

// The backup column follows the erase: before it is queued there is no backup file, and from then
// on a failure must keep the file, since the flash may already be blank or half written.
void TestCtrlFileWrite::flashStepFailures_data()
{
    QTest::addColumn<int>("step"); // 0 prepare, 1 read, 2 erase, 3 write
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("backupStays");
    const QString prepare1 = "failed to write file id=2 (prepare 1). check if the config file exists in the device";
    QTest::newRow("prepare-failed") << 0 << false << prepare1 << false;
    QTest::newRow("prepare-timeout") << 0 << true << prepare1 << false;
    QTest::newRow("read-failed") << 1 << false << "failed to write file id=2 (prepare 2)" << false;
    QTest::newRow("read-timeout") << 1 << true << "failed to write file id=2 (prepare 2)" << false;
    QTest::newRow("erase-failed") << 2 << false << "failed to write file id=2 (prepare 3)" << true;
    QTest::newRow("erase-timeout") << 2 << true << "failed to write file id=2 (prepare 3)" << true;
    // The first piece of 128 bytes is accepted and the second one fails. The offset in the text
    // counts from the start of the range, not from address 0.
    QTest::newRow("write-failed") << 3 << false << "failed to write file id=2 (off=128)" << true;
    QTest::newRow("write-timeout") << 3 << true << "failed to write file id=2 (off=128)" << true;
}

void TestCtrlFileWrite::flashStepFailures()
{
    QFETCH(int, step);
    QFETCH(bool, timeout);
    QFETCH(QString, text);
    QFETCH(bool, backupStays);
    FlashRig rig;
    ChipCfgTestModel& m = rig.m;
    const QTemporaryDir& dir = rig.dir;
    QSignalSpy failed(&m, &GlobalModel::infoWriteFileFailed);
    QSignalSpy finished(&m, &GlobalModel::infoWriteFileFinished);
    // File of 0x100 bytes at 0x100 in 0x100-byte units: one 256-byte range.
    m.firePrepareWriteFile(kFlash, 2, std::make_shared<QByteArray>(0x100, 'n'));
    std::shared_ptr<CommCmd> cmd = next<OnlinePrepareWriteFileCommCmd>(m, CommCmdKind::PrepareWriteFile);
    QVERIFY(cmd);
    // The lambda captures cmd by reference, so it reports whichever command was last assigned.
    // Each step therefore has to update cmd before calling it.
    auto fail = [&](CommCmdResultTy failedResult) {
        m.onWriteFileFailed(*cmd, timeout ? CCRT_Timeout : failedResult);
    };
    if (step == 0) {
        fail(CCRT_PrepareWriteFileFailed);
    } else {
        cmd->parseReply(le32({0x100, 0x100, 0x100}), 0);
        m.onPrepareWriteFileResult(static_cast<OnlinePrepareWriteFileCommCmd&>(*cmd));
        auto read = next<OnlineReadFlashAddrRangeCommCmd>(m, CommCmdKind::ReadFlashAddrRange);
        QVERIFY(read);
        cmd = read;
        if (step == 1) {
            fail(CCRT_ReadFlashAddrRangeFailed);
        } else {
            read->parseReply(QByteArray(read->length(), 'o'), 0);
            m.onReadFlashAddrRangeResult(*read);
            // 256 bytes need two reads; only after the second one is the image complete and the
            // erase queued.
            read = next<OnlineReadFlashAddrRangeCommCmd>(m, CommCmdKind::ReadFlashAddrRange);
            read->parseReply(QByteArray(read->length(), 'o'), 0);
            m.onReadFlashAddrRangeResult(*read);
            auto erase = next<OnlineEraseFlashAddrRangeCommCmd>(m, CommCmdKind::EraseFlashAddrRange);
            QVERIFY(erase);
            cmd = erase;
            if (step == 2) {
                fail(CCRT_EraseFlashAddrRangeFailed);
            } else {
                erase->parseReply("OK", 0);
                m.onEraseFlashAddrRangeResult(*erase);
                auto write = next<OnlineWriteFlashAddrRangeCommCmd>(m, CommCmdKind::WriteFlashAddrRange);
                write->parseReply("OK", 0);
                m.onWriteFlashAddrRangeResult(*write);
                cmd = next<OnlineWriteFlashAddrRangeCommCmd>(m, CommCmdKind::WriteFlashAddrRange);
                QVERIFY(cmd);
                fail(CCRT_WriteFlashAddrRangeFailed);
            }
        }
    }
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), kFlash);
    QCOMPARE(failed.at(0).at(1).toInt(), 2);
    QCOMPARE(failed.at(0).at(2).toString(), text);
    QCOMPARE(finished.count(), 0);
    QVERIFY(m.pendingCommands().empty());
    // What was erased can be put back from the backup.
    QCOMPARE(backups(dir.path()).size(), backupStays ? 1 : 0);
}

void TestCtrlFileWrite::continueFromABackup()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("backup-eq-2026-01-02-03-04-05.lbk");
    // The header says channel 18, file id 2, start 0x1000 and length 0x10, followed by exactly 16
    // image bytes.
    QVERIFY(writeTestFile(path, hexBytes("12000000 02000000 00100000 10000000 000102030405060708090a0b0c0d0e0f")));
    ChipCfgTestModel m;
    m.openAndHold(6);
    QString error;
    // The chain starts at the erase: the range and its full image come from the file, so no
    // prepare or read command is sent.
    QVERIFY2(m.continueFlashWrite(path, &error), qPrintable(error));
    auto erase = next<OnlineEraseFlashAddrRangeCommCmd>(m, CommCmdKind::EraseFlashAddrRange);
    QVERIFY(erase);
    QCOMPARE(erase->channel(), kFlash);
    QCOMPARE(erase->fileId(), 2);
    QCOMPARE(erase->address(), 0x1000);
    QCOMPARE(erase->length(), 0x10);
    QCOMPARE(*erase->rangeImage(), hexBytes("000102030405060708090a0b0c0d0e0f"));
    QCOMPARE(erase->text(), path);
    // The chain goes on from there, and the finished write removes the backup.
    erase->parseReply("OK", 0);
    m.onEraseFlashAddrRangeResult(*erase);
    auto write = next<OnlineWriteFlashAddrRangeCommCmd>(m, CommCmdKind::WriteFlashAddrRange);
    QVERIFY(write);
    // The whole range is shorter than a piece of 128 bytes, so one write of 16 bytes completes it.
    QCOMPARE(write->length(), 0x10);
    write->parseReply("OK", 0);
    m.onWriteFlashAddrRangeResult(*write);
    QVERIFY(!QFile::exists(path));
}

// Each row with content breaks one rule of the format: a full 16-byte header, an image exactly as
// long as announced, a length above 0, a start that is not negative (f0 ff ff ff is -16) and the
// flash channel 18 rather than 5.
void TestCtrlFileWrite::refusedBackups_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("header-cut") << hexBytes("12000000 02000000 0010");
    QTest::newRow("image-shorter") << hexBytes("12000000 02000000 00100000 10000000 00010203");
    QTest::newRow("image-longer") << hexBytes("12000000 02000000 00100000 02000000 000102");
    QTest::newRow("length-0") << hexBytes("12000000 02000000 00100000 00000000");
    QTest::newRow("negative-start") << hexBytes("12000000 02000000 f0ffffff 02000000 0001");
    QTest::newRow("other-channel") << hexBytes("05000000 02000000 00100000 02000000 0001");
    QTest::newRow("missing") << QByteArray();
}

void TestCtrlFileWrite::refusedBackups()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("backup-eq-x.lbk");
    // A null array, unlike an empty one, means that no file is created, so the last row asks for a
    // path that does not exist.
    if (!content.isNull())
        QVERIFY(writeTestFile(path, content));
    ChipCfgTestModel m;
    m.openAndHold(6);
    QString error;
    QVERIFY(!m.continueFlashWrite(path, &error));
    QVERIFY(!error.isEmpty());
    // A refusal must come before anything is queued, because the first command of this chain would
    // be an erase.
    QVERIFY(m.pendingCommands().empty());
}

// Supplies main() with the application object. The Q_OBJECT class is defined in a source file, so
// the moc file has to be included after it, or its meta-object code would be undefined at link
// time.
QTEST_MAIN(TestCtrlFileWrite)
#include "tst_ctrl_filewrite.moc"
