#pragma once

#include "comm/CommCmdResultTy.h"
#include "comm/CommCmdTy.h"
#include "model/ChannelState.h"
#include "model/CommandQueueEntry.h"
#include "model/GroupConstraint.h"
#include "model/MicDutInfo.h"
#include "values/EQVer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

enum class CommCmdKind : uint8_t;
class CommCmd;
class CommThread;
class OnlineEraseFlashAddrRangeCommCmd;
class OnlinePrepareWriteFileCommCmd;
class OnlineQueryFileContentCommCmd;
class OnlineQueryFileSizeCommCmd;
class OnlineReadFlashAddrRangeCommCmd;
class OnlineWriteFileContentCommCmd;
class OnlineWriteFileSizeCommCmd;
class OnlineWriteFlashAddrRangeCommCmd;
class QJsonObject;
class QWidget;
struct ChipConfig;
class CommandSink;
class ModeContext;
class QDialog;
class SerialThread;
class Value;
class ValueGroup;

// The one controller of the process. Views reach the device only through it:
// a request method builds one command and puts it on the pending list; the
// list goes to the command sink one command at a time; every result comes back
// through infoResult and becomes signals. It also holds the per-channel
// configuration model, the connection token, and a few flags the panels read.
// GUI thread only, except where a comment says otherwise.
class GlobalModel : public QObject
{
    Q_OBJECT
public:
    // Production: creates the port-list thread and the command thread, starts
    // the latter, and sends through it.
    GlobalModel();
    // Sends through the given sink; no threads are made (tests, tools).
    explicit GlobalModel(std::unique_ptr<CommandSink> sink);
    ~GlobalModel() override;

    // Creates the process-wide controller; called once by main.
    static void initGlobalModel();
    static GlobalModel* instance();

    // --- Queue -------------------------------------------------------------
    void queueCommand(std::shared_ptr<CommCmd> cmd, bool front = false);
    // Replaces the last pending entry when it is a group write of the same
    // channel, group and mode word; otherwise appends.
    void queueGroupWrite(std::shared_ptr<CommCmd> cmd, int groupId, int modeId);
    // Replaces the last pending entry when it is a write of the same kind,
    // channel, group, mode word and value id (or key); otherwise appends.
    void queueValueWrite(std::shared_ptr<CommCmd> cmd, int groupId, int valueId, int modeId,
                         CommandQueueEntry::Kind kind = CommandQueueEntry::ValueWrite);
    // Hands the first pending command over when none is in flight.
    void pumpCommandQueue();

    // A copy of the pending list, first to go first.
    std::vector<CommandQueueEntry> pendingCommands() const;
    int inFlight() const { return m_inFlight.load(); }
    int commToken() const { return m_commToken; }

    // --- Connection (the steps that touch the token and the queue) -----------
    void openPort(int channel, const QString& portName, int baudRate);
    void closeContext();
    // At exit: nothing more is queued, the port-list thread ends and the command
    // thread is asked to stop (closing its port and transport) and waited for,
    // within a bound, so no thread posts into a dying application.
    void stopThreads();
    void resetChannel(int channel);
    // Offline counting of the resend poll: the second failure in a row marks
    // the device offline and asks for one reopen of the port.
    void onQueryResendFailed(int channel);
    // The user cancelled the password prompt.
    void reportInvalidPassword(int channel);
    // Runs while a port is open and about to be lost (gone from the port list,
    // replaced by a new open, reported closed), before the model is reset: the
    // window writes its autosave here.
    void setContextClosingHook(std::function<void()> hook) { m_contextClosingHook = std::move(hook); }
    // Asked when the device has no configuration file and the tool's values would go
    // to it at once: true holds that write until the window has asked whether to
    // restore its autosave, so that the device gets one set of values, not two.
    void setInitialWriteHoldHook(std::function<bool(int)> hook) { m_initialWriteHoldHook = std::move(hook); }
    // True once for a write held on channel since this open; whoever takes it writes.
    bool takeHeldInitialWrite(int channel);
    // The initial synchronisation of this open was reached: the device answered.
    bool initialSyncReached() const { return m_initialSyncReached; }
    // While the device is offline each try (a resend query, then a reopen) waits
    // longer than the one before; false until the next try is due.
    bool offlineRetryDue() const;
    int offlineRetryWaitMs() const { return m_offlineRetryWaitMs; }
    // The frame channels whose values a window of this channel sends: the
    // module panels send on channels fixed by their module (5 for the EQ
    // configuration family, 6 for the effect modules), not on the window's.
    static std::vector<int> sendChannelsForWindow(int channel);

    // --- Value writes --------------------------------------------------------
    void sendValue(int channel, ValueGroup* group);
    void sendValueGroupChange(int channel, ValueGroup* group, const QByteArray& bytes);
    void sendModeValues(int channel, ModeContext* mode);
    void resendChannelValues(int channel);
    void sendSingleValue(int channel, Value* value);
    void sendRawGroupData(int channel, int groupId, int modeKey, const QByteArray& bytes);
    void sendValueKeyed(int channel, ValueGroup* group, int key, const QByteArray& bytes);
    void setSendEnabled(int channel, bool enabled);
    // False while the channel's switch is off, while closed, or during a bulk
    // change (resets, loads) that sends its result once at the end.
    bool sendingAllowed(int channel) const;

    // Holds back every value send while alive; nests. For bulk changes, so
    // that single value changes are not sent one by one.
    class SendSuppressor
    {
    public:
        explicit SendSuppressor(GlobalModel* model) : m_model(model) { ++m_model->m_sendSuppressDepth; }
        ~SendSuppressor() { --m_model->m_sendSuppressDepth; }
        SendSuppressor(const SendSuppressor&) = delete;
        SendSuppressor& operator=(const SendSuppressor&) = delete;

    private:
        GlobalModel* m_model;
    };

    // --- Value resets ----------------------------------------------------------
    void resetValues(int channel, ValueGroup* group, const std::vector<Value*>& values);
    void resetValueGroup(int channel, ValueGroup* group);
    void resetMode(int channel, ModeContext* mode);
    void resetCurrentMode(int channel);
    void resetAllModes(int channel);

    // --- Lookups ---------------------------------------------------------------
    std::shared_ptr<ModeContext> currentModeContext(int channel);
    std::shared_ptr<ModeContext> findModeBySeq(int channel, int seq);
    int eqGroupSegmentCount(int channel, int groupId) const;

    // --- Device requests -------------------------------------------------------
    void fireChangeMode(int channel, int mode);
    void reapplyCurrentMode(int channel);
    void fireQueryVersion(int channel);
    void fireQueryEQGroupCount(int channel);
    void fireQueryEQGroupRange(int channel);
    void fireEQQueryValidPoints(int channel);
    void fireQueryModeCount(int channel);
    void fireQueryModeName(int channel);
    void fireQueryModeSeqNumber(int channel);
    void fireQueryModeEnableGroupCount(int channel);
    void fireQueryModeEnableGroupRange(int channel);
    void fireQueryPasswordRequired(int channel, int tag);
    void fireQueryPasswordValid(int channel, int tag, const QString& password);
    void fireQueryFileSize(int channel, int fileId);
    void fireQueryFileContent(int channel);
    void fireWriteFileSize(int channel, int fileId, std::shared_ptr<QByteArray> content);
    void fireWriteFileContent(int channel, int fileId, std::shared_ptr<QByteArray> content, int offset,
                              int length);
    void writeDeviceConfigFile(int channel, std::shared_ptr<QByteArray> content);
    void clearDeviceConfigFile(int channel);
    void firePrepareWriteFile(int channel, int fileId, std::shared_ptr<QByteArray> content);
    void fireReadFlashAddrRange(int channel, int fileId, int address, int maxChunk, int rangeStart,
                                int rangeLength, int fileAddress, std::shared_ptr<QByteArray> content,
                                std::shared_ptr<QByteArray> rangeContent);
    void fireEraseFlashAddrRange(int channel, int fileId, int rangeStart, int rangeLength,
                                 std::shared_ptr<QByteArray> rangeContent, const QString& backupFile);
    void fireWriteFlashAddrRange(int channel, int fileId, int address, int maxChunk, int rangeStart,
                                 std::shared_ptr<QByteArray> rangeContent, const QString& backupFile);
    void fireQueryRecordCount(int channel);
    void fireQueryRecordPackageLength(int channel, int index);
    void fireStartRecord(int channel, int index);
    void fireStopRecord(int channel, int index);
    void fireIoTestSetLevel(int channel, int port, int bit, int level);
    void fireMicDutQueryInfo(int channel);
    void fireMicDutSetGain(int channel, int gain);
    void fireMicDutSetDacGain(int channel, int gain);
    void fireMicDutSetSampleRate(int channel, int rate);
    void fireMicDutMicSel(int channel, bool select, int mic);
    void fireMicDutStart(int channel);
    void fireMicDutStop(int channel);
    void fireMicDutStartScan(int channel);
    void fireMicDutStopScan(int channel);
    void fireTouchDbgGetAnaVolCfg(int channel, int word);
    void fireQueryResend(int channel);
    void fireQuerySysInfo(int channel);
    void fireReOpenPort();
    void fireResyncStart(int channel);
    void fireResyncFinished(int channel);
    void fireNoop(int channel);

    // --- Transport switches (forwarded to the command thread) -------------------
    void setBluetoothSerial(bool on);
    void setAsyncSerial(bool on);
    void setProxyMode(bool on);
    bool isBluetoothSerial() const;
    bool isAsyncSerial() const;
    bool isProxyMode() const;

    // --- Other -------------------------------------------------------------------
    void setSkipDeviceConfigRead(bool skip) { m_skipDeviceConfigRead = skip; }
    bool skipDeviceConfigRead() const { return m_skipDeviceConfigRead; }
    void setLastDirectory(const QString& dir) { m_lastDirectory = dir; }
    QString lastDirectory() const { return m_lastDirectory; }
    void setSaveDirectory(const QString& dir) { m_saveDirectory = dir; }
    QString saveDirectory() const { return m_saveDirectory; }
    void setCurrentChannel(int channel) { m_currentChannel = channel; }
    int currentChannel() const { return m_currentChannel; }
    bool closed() const { return m_closed; }
    // While the context closes for a configuration installed right after it.
    bool replacingModel() const { return m_replacingModel; }
    // The port of the open connection; empty once it closed.
    QString portName() const { return m_portName; }
    bool firstSyncAfterOpen() const { return m_firstSyncAfterOpen; }
    void setFirstSyncAfterOpen(bool on) { m_firstSyncAfterOpen = on; }
    void startUpdateSerialInfo();

    // Per-channel model. Looking up a channel without an entry inserts an empty one.
    ChannelField<EQVer>& versions() { return m_versions; }
    ChannelField<QString>& sdkNames() { return m_sdkNames; }
    const std::vector<std::shared_ptr<ModeContext>>& modes(int channel) { return m_modes[channel]; }
    const std::vector<int>& eqGroupIds(int channel) { return m_eqGroupIds[channel]; }
    const std::vector<GroupConstraint>& constraints(int channel) { return m_constraints[channel]; }
    int currentMode(int channel) { return m_currentMode[channel]; }
    const MicDutInfo& micDutInfo() const { return m_micDutInfo; }

    // Flags the panels read to choose variants; set by the configuration code.
    bool sdkIsZq33nV0711() const { return m_sdkIsZq33nV0711; }
    bool sdkIsZq32n() const { return m_sdkIsZq32n; }
    bool micEffectVersion() const { return m_micEffectVersion; }
    bool saveDisabledEQPoints() const { return m_saveDisabledEqPointData; }
    void setSaveDisabledEQPoints(bool on) { m_saveDisabledEqPointData = on; }

    // --- Channel configuration: chip configuration, description file ---------------
    // Everything in data is checked before the channel's model is replaced.
    bool parseChipConfig(int channel, const QJsonObject& data, QString* error, bool closeFirst);
    bool loadChipConfigResource(int channel, const QString& path);
    QJsonObject buildOfflineUiSettings(int channel);
    bool parseConstraintsFile(int channel, const QByteArray& content);
    void loadReverseTranslations();
    QString reverseTranslate(const QString& text) const;

    // --- Offline configuration files --------------------------------------------------
    QString getOpenConfigFileName(QWidget* parent, int channel);
    QString getSaveConfigFileName(QWidget* parent, int channel);
    QByteArray openOfflineConfigFile(QWidget* parent, int channel);
    // channel 8 takes only the echo-cancellation image the tool exports (its length first).
    QByteArray readOfflineConfigFile(QWidget* parent, const QString& name, int channel = -1);
    // A refused image leaves the current model and connection as they were; *error,
    // when given, says why.
    bool loadOfflineConfig(int channel, const QByteArray& data, QString* error = nullptr);
    // All or nothing: a refused image leaves every group's values as they were.
    bool applyConfigContent(int channel, bool fromDevice, const QByteArray& data);

    // --- Device files: the step each result of a transfer takes ----------------------
    void onFileSizeResult(const OnlineQueryFileSizeCommCmd& cmd);
    void onFileContentResult(const OnlineQueryFileContentCommCmd& cmd);
    // The device has no such file: size 0, or "ER" to the size query.
    void onReadConfigFileUnsupported(int channel, const CommCmd& cmd);
    void onWriteFileSizeResult(const OnlineWriteFileSizeCommCmd& cmd);
    void onWriteFileContentResult(const OnlineWriteFileContentCommCmd& cmd);
    void onPrepareWriteFileResult(const OnlinePrepareWriteFileCommCmd& cmd);
    void onReadFlashAddrRangeResult(const OnlineReadFlashAddrRangeCommCmd& cmd);
    void onEraseFlashAddrRangeResult(const OnlineEraseFlashAddrRangeCommCmd& cmd);
    void onWriteFlashAddrRangeResult(const OnlineWriteFlashAddrRangeCommCmd& cmd);
    // A write that cannot go on (a "FAIL" chunk, a failed or timed-out step of the
    // direct write or the flash chain, "ER" to the size): ends in infoWriteFileFailed.
    void onWriteFileFailed(const CommCmd& cmd, CommCmdResultTy ty);
    // Restarts an interrupted flash write at the erase from a backup file; refuses a
    // backup whose header, channel or length does not match its image.
    bool continueFlashWrite(const QString& backupPath, QString* error);
    // Where flash backups are written; empty for the working directory.
    void setBackupDirectory(const QString& dir) { m_backupDirectory = dir; }
    QString backupDirectory() const { return m_backupDirectory; }

    // --- Open edit dialogs (not owned) ----------------------------------------------
    void registerDialog(QDialog* dialog);
    void unregisterDialog(QDialog* dialog);
    void closeAllDialogs();

public slots:
    void infoBeginCommand(CommCmdTy ty, std::shared_ptr<CommCmd> cmd);
    void infoResult(CommCmdResultTy ty, std::shared_ptr<CommCmd> cmd);
    void infoSerialUpdate(QStringList infos, QStringList portNames);

signals:
    void serialInfoUpdated(QStringList infos, QStringList portNames);
    void infoInitialQueryFinished(int channel);
    void infoRequiredPassword(int channel, int tag);
    void infoInvalidPassword(int channel);
    void infoInitialSyncFinished(int channel);
    void infoCommandFailed(QString msg);
    void infoCommandSuccessed(QString msg);
    void infoCommandSuccessedNoLog(QString msg);
    void infoLog(QString msg);
    void infoModeChanged(int channel, int mode);
    void infoCurrentContextClosed();
    void infoAskForResend(int channel);
    void infoResendFinished(int channel);
    void infoDeviceOffline(int channel);
    void infoResendReady(int channel);
    void infoDeviceOnline(int channel);
    void infoDescFile(int channel, int fileId, QByteArray buf);
    void infoMicDutQueryInfo(int channel);
    void infoWriteFileContent(int channel, int fileId, int totalSize, int fileOffset);
    void infoWriteFileFailed(int channel, int fileId, QString msg);
    void infoWriteFileFinished(int channel, int fileId);
    void infoClearFileFinished(int channel, int fileId);
    void infoFailedWriteFileContent(int channel, int fileId, int offset, int size);
    void infoQueryRecordCount(int channel, int count, std::vector<int> recordPackageLengths);
    void feedLogData(std::shared_ptr<QByteArray> logData);
    void feedRawData(int rawId, std::shared_ptr<QByteArray> data);
    void infoConfigFileRead(int channel, int fileId, QByteArray buf);
    void sysInfoUpdate(QByteArray qbaInfo);
    void sysInfoNotSupported();
    void touchDebugAnaCfg(QByteArray qbaData);
    void touchDebugAnaCfgNotSupported();
    void feedRemoteKeyPress(int channel, int key);
    void infoResyncStart(int channel);
    void infoResyncFinished(int channel);
    void infoResyncFinishedFailed(int channel);
    // The initial query gave up: the device did not answer on the port and link
    // chosen (msg says which). The controller stays idle until the next open.
    void infoDeviceNotAnswering(int channel, QString msg);
    // The open port was lost under the tool (gone from the port list, or reported
    // closed by the link), not replaced by a new open: emitted after the closing hook
    // ran and the model was reset.
    void infoContextLost(QString portName);

protected:
    enum class ResultOutcome {
        Completed, // the slot is released and the next command goes out
        Reposted,  // the same command went back to the sink and stays in flight
    };

    // Turns one result of the current connection into signals and next steps.
    // Called by infoResult after the token and closed checks; the in-flight
    // slot is released afterwards unless the command was re-posted.
    ResultOutcome dispatchResult(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd);
    // The table of result codes behind dispatchResult.
    ResultOutcome dispatchByCode(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd);
    // Re-posts the command in flight unless it was re-posted too often already;
    // then it is given up and the slot released.
    ResultOutcome repostBounded(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd, int preDelayMs = 0);
    // One of the four message signals, by the mark of the result table.
    void emitMessage(int mark, const QString& text);
    // Hands the command in flight straight back to the sink (it keeps the slot).
    ResultOutcome repostInFlight(const std::shared_ptr<CommCmd>& cmd, int preDelayMs = 0);
    // False (with the stale-token debug line) for a command of an older connection.
    bool isCurrentToken(const CommCmd& cmd) const;
    // New connection token; in-flight counter and pending list cleared with it.
    void beginNewConnection();

    // Steps of the initial query, the file reads and the record query, one per
    // answered result (GlobalModelLifecycle.cpp).
    void onPortOpened(int channel);
    void onVersionAnswered(int channel, const EQVer& version, const QString& sdkName);
    void onEqGroupCount(int channel, int count);
    void onEqGroupRange(int channel, const std::vector<int>& ids);
    void onValidPoints(int channel, int groupId, int count);
    void startDescFileRead(int channel);
    void onModeCount(int channel, int count);
    void onModeName(int channel, const QString& name);
    void onModeSeq(int channel, int seq);
    void onModeGroupCount(int channel, int count);
    void onModeGroupRange(int channel, const std::vector<int>& ids);
    void passwordTagStep(int channel, int tag);
    void onModeChanged(int channel, int mode);
    void onRecordCount(int channel, int count);
    void onRecordPackageLength(int channel, int index, int length);
    void onMicDutInfo(int channel, const std::vector<int>& info);
    void onQueryResendAnswered(int channel, bool resendRequired);
    // The synchronous link has no open port.
    void onPortNotOpen(const CommCmd& cmd);
    // The window's autosave, while the model is still complete.
    void runContextClosingHook();
    // A step of the initial query failed with its own failure code: it is asked
    // again, later each time, and after a few failures in a row the query ends
    // with the no-answer report.
    void retryQueryStep(int channel, std::function<void()> retry);
    // Ends the initial query of a device that does not answer (once per open).
    void reportNotAnswering(int channel);
    // Between the port's opening and the end of the initial synchronisation.
    bool initialQueryRunning() const { return !m_closed && !m_initialSyncReached; }
    // "[0x1001,0x1002,]": how id lists are logged.
    static QString idListText(const std::vector<int>& ids);

    // Time-out and post-reply pause the controller gives a kind.
    static int timeoutFor(CommCmdKind kind);
    int postDelayFor(CommCmdKind kind) const;
    enum class Placement { End, Front, EndUnlessPending, FrontUnlessPending };
    // The one way a request method queues its command: Cmd built for channel with
    // args, the current token, and its kind's time-out and pause from the catalogue.
    template <class Cmd, class... Args>
    void fire(Placement placement, int channel, Args&&... args);
    // Appends (or, with front, prepends) a plain entry unless closed, then pumps.
    void enqueue(std::shared_ptr<CommCmd> cmd, bool front = false);
    // As enqueue, unless a plain entry of the same kind is already pending.
    void enqueueUnlessPending(std::shared_ptr<CommCmd> cmd, bool front = false);
    // The group write of a group of the given mode on channel (the mode word is
    // the sequence number on the audio-toolkit channel).
    void queueGroupImage(int channel, ValueGroup* group, const QByteArray& bytes, bool keyed, int key);
    std::shared_ptr<CommCmd> makeSendBuffer(int channel, int word0, int word1, const QByteArray& data) const;

    // Fields, in the order the controller documents them.
    SerialThread* m_serialThread = nullptr;
    CommThread* m_commThread = nullptr;
    QString m_portName;
    int m_commToken = 0;
    int m_postDelayMs = 100;
    // Every channel's state, one record each (ChannelState.h); the fields below are
    // views of one field of every record, indexed by channel.
    std::map<int, ChannelState> m_channels;
    ChannelField<int> m_fileIdReading{m_channels, &ChannelModel::fileIdReading};
    ChannelField<int> m_fileSize{m_channels, &ChannelModel::fileSize};
    ChannelField<int> m_fileBytesRead{m_channels, &ChannelModel::fileBytesRead};
    ChannelField<bool> m_sendEnabled{m_channels, &ChannelState::sendEnabled};
    ChannelField<QByteArray> m_fileContent{m_channels, &ChannelModel::fileContent};
    ChannelField<EQVer> m_versions{m_channels, &ChannelState::version};
    ChannelField<QString> m_sdkNames{m_channels, &ChannelState::sdkName};
    ChannelField<int> m_eqGroupIdsRead{m_channels, &ChannelModel::eqGroupIdsRead};
    ChannelField<int> m_eqGroupCount{m_channels, &ChannelModel::eqGroupCount};
    ChannelField<std::vector<int>> m_eqGroupIds{m_channels, &ChannelModel::eqGroupIds};
    ChannelField<unsigned> m_validPointsIndex{m_channels, &ChannelModel::validPointsIndex};
    ChannelField<std::map<int, int>> m_eqSegmentCounts{m_channels, &ChannelModel::eqSegmentCounts};
    ChannelField<int> m_modeCount{m_channels, &ChannelModel::modeCount};
    ChannelField<int> m_queryModeIndex{m_channels, &ChannelModel::queryModeIndex};
    ChannelField<std::vector<int>> m_queryModeGroupIds{m_channels, &ChannelModel::queryModeGroupIds};
    ChannelField<int> m_queryModeGroupCount{m_channels, &ChannelModel::queryModeGroupCount};
    ChannelField<int> m_queryModeGroupIdsRead{m_channels, &ChannelModel::queryModeGroupIdsRead};
    ChannelField<QString> m_queryModeName{m_channels, &ChannelModel::queryModeName};
    ChannelField<int> m_queryModeSeq{m_channels, &ChannelModel::queryModeSeq};
    ChannelField<std::vector<std::shared_ptr<ModeContext>>> m_modes{m_channels, &ChannelModel::modes};
    ChannelField<std::vector<GroupConstraint>> m_constraints{m_channels, &ChannelModel::constraints};
    ChannelField<int> m_currentMode{m_channels, &ChannelState::currentMode};
    ChannelField<QString> m_versionTexts{m_channels, &ChannelState::versionText};
    ChannelField<QString> m_flashBackupFile{m_channels, &ChannelModel::flashBackupFile};
    bool m_initialSyncPending = false;
    mutable std::mutex m_queueMutex;
    std::list<CommandQueueEntry> m_pendingCommands;
    std::atomic<int> m_inFlight{0};
    int m_currentChannel = 0;
    QString m_lastDirectory;
    bool m_closed = true;
    bool m_replacingModel = false;
    bool m_deviceOffline = false;
    int m_resendFailures = 0;
    bool m_reopenAllowed = true;
    int m_recordCount = 0;
    int m_recordIndex = 0;
    bool m_firstSyncAfterOpen = true;
    std::vector<int> m_recordPackageLengths;
    bool m_skipDeviceConfigRead = false;
    std::vector<QDialog*> m_openDialogs;
    QString m_saveDirectory;
    MicDutInfo m_micDutInfo;
    std::map<QString, QString> m_reverseTranslations;
    bool m_sdkIsZq33nV0711 = false;
    bool m_sdkIsZq32n = false;
    bool m_micEffectVersion = false;
    bool m_saveDisabledEqPointData = false;

    // Called before a context with an open port is lost (autosave).
    std::function<void()> m_contextClosingHook;
    std::function<bool(int)> m_initialWriteHoldHook;
    int m_heldInitialWriteChannel = -1; // the channel whose first write waits, -1 for none
    // The loss of this open's port was reported (once, whichever path saw it first).
    bool m_contextLostReported = false;
    // Offline tries: the wait before the next one, from the last failure.
    int m_offlineRetryWaitMs = 0;
    QElapsedTimer m_offlineRetryClock;
    // Consecutive re-posts of the command in flight; bounded so that a write
    // that keeps failing cannot hold the slot (and the resend poll) forever.
    int m_repostAttempts = 0;
    // Failed initial-query steps since the last good answer, and whether the
    // initial synchronisation of this open was reached, or given up.
    int m_queryStepFailures = 0;
    bool m_initialSyncReached = false;
    bool m_notAnsweringReported = false;

    // Empties the channel and closes the context for a model built from a file:
    // no device is asked, late results of the old connection are dropped.
    void closeForOfflineModel(int channel);
    // closeContext, which reports a lost port unless a new open replaces it.
    void closeContextFor(bool replaced);
    // Replaces the channel's model by config (the modes built with their panels).
    void installChannelConfig(int channel, const ChipConfig& config);
    void failFileWrite(int channel, int fileId, const QString& text);

    QString m_backupDirectory;

    // Depth of live SendSuppressors.
    int m_sendSuppressDepth = 0;

private:
    void connectThreads();
    void connectOwnSignals();

    std::unique_ptr<CommandSink> m_sink;
};
