// Device files: reading a file in chunks, writing one directly in chunks, and
// writing one through the flash (prepare, read back, backup, erase, write). Each
// method is the step one result of the transfer takes; the result dispatch calls it.
#include "model/GlobalModel.h"

#include "comm/CommCmdKinds.h"
#include "comm/DeviceChannels.h"
#include "model/DeviceFileIds.h"
#include "model/FlashBackup.h"
#include "model/GroupValueLinker.h"
#include "platform/Prompt.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// A file of 70 bytes goes out as 32, 32 and 6.
constexpr int kMaxFileWriteChunk = 32; // bytes per direct file write
// Passed with each flash read as the chunk limit. The result handler advances by the length the
// command reports, not by this value.
constexpr int kMaxFlashReadChunk = 200;
constexpr int kMaxFlashWriteChunk = 128;
// Larger than any file the device keeps; a bigger size is a broken answer.
constexpr int kMaxDeviceFileBytes = 4 * 1024 * 1024;

// Step 1 is the prepare command and its range check, step 2 reading the range back and saving the
// backup, step 3 the erase. Only step 1 hints at a missing config file.
QString prepareFailedText(int fileId, int step)
{
    if (step == 1)
        return GlobalModel::tr("failed to write file id=%1 (prepare %2). check if the config file exists in the device")
            .arg(fileId)
            .arg(step);
    return GlobalModel::tr("failed to write file id=%1 (prepare %2)").arg(fileId).arg(step);
}

QString hex(qint64 v)
{
    return QString::number(v, 16);
}

} // namespace

// Listeners get the text twice: as a general command failure, then tied to the channel and file,
// which ends the write for whoever started it.
void GlobalModel::failFileWrite(int channel, int fileId, const QString& text)
{
    emit infoCommandFailed(text);
    emit infoWriteFileFailed(channel, fileId, text);
}

// --- Reading ------------------------------------------------------------------------

void GlobalModel::onFileSizeResult(const OnlineQueryFileSizeCommCmd& cmd)
{
    const int channel = cmd.channel();
    const int size = cmd.fileSize();
    // Reported even for a size refused below, because the query itself was answered.
    emit infoCommandSuccessed(tr("file id = %1, size = %2").arg(cmd.fileId()).arg(size));
    // Zero means there is no file to read and is not logged; a negative or oversized answer is.
    // Both take the same path as an unsupported read, so the initial synchronisation goes on
    // without the file.
    if (size <= 0 || size > kMaxDeviceFileBytes) {
        if (size != 0)
            qDebug() << "file id" << cmd.fileId() << "size" << size << "refused";
        onReadConfigFileUnsupported(channel, cmd);
        return;
    }
    // The transfer state must be complete before the first chunk is requested, because each answer
    // is checked against the file id and offset kept here.
    m_fileIdReading[channel] = cmd.fileId();
    m_fileSize[channel] = size;
    m_fileBytesRead[channel] = 0;
    m_fileContent[channel].clear();
    fireQueryFileContent(channel);
}

void GlobalModel::onFileContentResult(const OnlineQueryFileContentCommCmd& cmd)
{
    const int channel = cmd.channel();
    // A chunk of an earlier transfer on this channel, or one past the offset asked.
    if (cmd.fileId() != m_fileIdReading[channel] || cmd.offset() != m_fileBytesRead[channel])
        return;
    // The chunk is cut to what is still missing: with 400 of 450 bytes read, an answer of 200
    // bytes adds only 50. The content therefore never grows past the announced size.
    const int wanted = std::max(0, m_fileSize[channel] - m_fileBytesRead[channel]);
    const QByteArray chunk = cmd.fileContent().left(std::min(wanted, cmd.length()));
    m_fileContent[channel].append(chunk);
    // The offset moves by the bytes really kept, so after a short answer the next request starts
    // where that one ended.
    m_fileBytesRead[channel] += chunk.size();
    if (m_fileBytesRead[channel] < m_fileSize[channel]) {
        fireQueryFileContent(channel);
        return;
    }

    const int fileId = cmd.fileId();
    // This copy stays intact even if a slot called below starts another transfer on the channel.
    const QByteArray content = m_fileContent[channel];
    // The file id decides how the synchronisation continues: a config file leads to the first
    // mode, a description file to the mode count, a touch file to the end. Other ids need no
    // further step here.
    if (fileId == configFileIdForChannel(channel)) {
        if (channel == DeviceChannel::kAudioToolkit) {
            // The audio-toolkit editor builds its graphs from the file; the
            // change to mode 0 below still ends the initial synchronisation.
            emit infoConfigFileRead(channel, fileId, content);
        } else {
            if (!applyConfigContent(channel, true, content))
                Prompt::instance().warning(nullptr, tr("invalid config file"), tr("failed to parse config file"));
            // Linking runs after a failed parse too; the user is warned, but the synchronisation
            // is not stopped.
            linkChannelGroupValues(m_constraints[channel], m_modes[channel]);
        }
        // Echo cancellation sends no mode command, so its synchronisation ends here. For the other
        // channels it stays pending until the mode change is answered, and the flag is set before
        // that command is sent.
        if (channel == DeviceChannel::kEchoCancellation) {
            m_currentMode[channel] = 0;
            emit infoInitialSyncFinished(channel);
        } else {
            m_initialSyncPending = true;
            fireChangeMode(channel, 0);
        }
    } else if (fileId == descFileIdForChannel(channel)) {
        // The result is not needed: if the description cannot be parsed, the earlier constraints
        // remain and the mode count is queried all the same.
        parseConstraintsFile(channel, content);
        fireQueryModeCount(channel);
    } else if (fileId == touchFileIdForChannel(channel)) {
        emit infoDescFile(channel, fileId, content);
        emit infoInitialSyncFinished(channel);
    }
}

// The held write can be taken once: a match resets the channel to -1, meaning none is held, so a
// second call returns false.
bool GlobalModel::takeHeldInitialWrite(int channel)
{
    if (m_heldInitialWriteChannel != channel)
        return false;
    m_heldInitialWriteChannel = -1;
    return true;
}

void GlobalModel::onReadConfigFileUnsupported(int channel, const CommCmd& cmd)
{
    // A refused size query must supply the id itself, since m_fileIdReading is set only after a
    // size has been accepted. Other commands belong to the transfer already recorded there.
    const int fileId = cmd.kind() == CommCmdKind::QueryFileSize
        ? static_cast<const OnlineQueryFileSizeCommCmd&>(cmd).fileId()
        : m_fileIdReading[channel];
    // This channel has no fallback: a missing config file is reported, and neither values nor a
    // mode change are sent.
    if (channel == DeviceChannel::kAudioToolkit) {
        if (fileId == configFileIdForChannel(channel))
            emit infoCommandFailed(tr("failed to read config file from device"));
        return;
    }
    if (fileId == configFileIdForChannel(channel)) {
        // The window may ask first whether its autosave goes to the device instead.
        if (m_firstSyncAfterOpen && m_initialWriteHoldHook && m_initialWriteHoldHook(channel))
            m_heldInitialWriteChannel = channel;
        else
            resendChannelValues(channel);
        // The change to mode 0 follows whether the values were sent again or their write was held,
        // so a held write does not stall the synchronisation.
        m_initialSyncPending = true;
        fireChangeMode(channel, 0);
    } else if (fileId == descFileIdForChannel(channel)) {
        // Continues as after a description that was read, with the constraints left untouched.
        fireQueryModeCount(channel);
    }
}

// --- Writing directly -------------------------------------------------------------------

void GlobalModel::onWriteFileSizeResult(const OnlineWriteFileSizeCommCmd& cmd)
{
    const std::shared_ptr<QByteArray> content = cmd.fileContent();
    // With no content, announcing the size was the whole job: the file counts as cleared and no
    // content command follows.
    if (!content || content->isEmpty()) {
        emit infoCommandSuccessed(tr("file id=%1 cleared").arg(cmd.fileId()));
        emit infoClearFileFinished(cmd.channel(), cmd.fileId());
        return;
    }
    // The shared content travels inside the commands, so each result carries all that the next
    // chunk needs and the model keeps no state for a direct write.
    fireWriteFileContent(cmd.channel(), cmd.fileId(), content, 0, std::min(kMaxFileWriteChunk, content->size()));
}

void GlobalModel::onWriteFileContentResult(const OnlineWriteFileContentCommCmd& cmd)
{
    const std::shared_ptr<QByteArray> content = cmd.fileContent();
    const int total = content ? content->size() : 0;
    // For 70 bytes, the answer to offset 32 with length 32 gives 64 written, so the next chunk
    // starts at 64 with min(32, 6) = 6 bytes. Its answer gives 70 and ends the write.
    const int written = cmd.offset() + cmd.length();
    if (written < total) {
        emit infoCommandSuccessed(tr("write file %1/%2").arg(written).arg(total));
        fireWriteFileContent(cmd.channel(), cmd.fileId(), content, written,
                             std::min(kMaxFileWriteChunk, total - written));
        return;
    }
    emit infoCommandSuccessed(tr("already write file"));
    emit infoWriteFileFinished(cmd.channel(), cmd.fileId());
}

// The casts rely on the command's kind matching its class. Nothing is retried: each failure
// handled here ends the write.
void GlobalModel::onWriteFileFailed(const CommCmd& cmd, CommCmdResultTy ty)
{
    const int channel = cmd.channel();
    switch (cmd.kind()) {
    case CommCmdKind::WriteFileSize: {
        const auto& c = static_cast<const OnlineWriteFileSizeCommCmd&>(cmd);
        failFileWrite(channel, c.fileId(),
                      ty == CCRT_UnknownCommand ? tr("the sdk not support write config file content")
                                                : tr("failed to write file size, stop"));
        break;
    }
    case CommCmdKind::WriteFileContent: {
        const auto& c = static_cast<const OnlineWriteFileContentCommCmd&>(cmd);
        // A rejected chunk is first reported with its offset and length, then as the failure of
        // the whole write.
        if (ty == CCRT_WriteFileContentRejected)
            emit infoFailedWriteFileContent(channel, c.fileId(), c.offset(), c.length());
        failFileWrite(channel, c.fileId(),
                      tr("failed to write file content offset=%1, size=%2, stop").arg(c.offset()).arg(c.length()));
        break;
    }
    case CommCmdKind::PrepareWriteFile:
        failFileWrite(channel, static_cast<const OnlinePrepareWriteFileCommCmd&>(cmd).fileId(),
                      prepareFailedText(static_cast<const OnlinePrepareWriteFileCommCmd&>(cmd).fileId(), 1));
        break;
    case CommCmdKind::ReadFlashAddrRange: {
        const int fileId = static_cast<const OnlineReadFlashAddrRangeCommCmd&>(cmd).fileId();
        failFileWrite(channel, fileId, prepareFailedText(fileId, 2));
        break;
    }
    case CommCmdKind::EraseFlashAddrRange: {
        const int fileId = static_cast<const OnlineEraseFlashAddrRangeCommCmd&>(cmd).fileId();
        failFileWrite(channel, fileId, prepareFailedText(fileId, 3));
        break;
    }
    case CommCmdKind::WriteFlashAddrRange: {
        const auto& c = static_cast<const OnlineWriteFlashAddrRangeCommCmd&>(cmd);
        // The offset counts from the start of the flash range, not of the file: address 0x1080
        // with base 0x1000 is shown as 128.
        failFileWrite(channel, c.fileId(),
                      tr("failed to write file id=%1 (off=%2)").arg(c.fileId()).arg(c.address() - c.baseAddress()));
        break;
    }
    default:
        break;
    }
}

// --- Writing through the flash ------------------------------------------------------------

void GlobalModel::onPrepareWriteFileResult(const OnlinePrepareWriteFileCommCmd& cmd)
{
    const int channel = cmd.channel();
    const int fileId = cmd.fileId();
    // The device's words are unsigned.
    const qint64 address = quint32(cmd.fileAddress());
    // Taken directly as int, a word of 0x80000000 or more would turn negative. The 64-bit type
    // also keeps address + size from overflowing.
    const qint64 size = quint32(cmd.deviceFileSize());
    const qint64 unit = cmd.sectorSize();
    FlashBackup::Range range;
    // The range is what will be read back, erased and rewritten. If none can be formed, the write
    // stops before any flash command is sent.
    if (!FlashBackup::rangeFor(address, size, unit, &range)) {
        qDebug() << "flash range refused: address" << address << "size" << size << "unit" << unit;
        failFileWrite(channel, fileId, prepareFailedText(fileId, 1));
        return;
    }
    qDebug().noquote() << QStringLiteral("fileAddr: %1~%5 endAddr: %2, startAddr: %3, fileSize %4")
                              .arg(hex(address), hex(range.end), hex(range.start))
                              .arg(size)
                              .arg(hex(address + size));
    const std::shared_ptr<QByteArray> content = cmd.fileContent();
    const int contentSize = content ? content->size() : 0;
    // The new content is patched over the old in place, so both must have the same length. Missing
    // content counts as 0 bytes and passes only for an empty device file.
    if (size != contentSize) {
        failFileWrite(channel, fileId,
                      tr("File size mismatch, device file size %1, current file size %2. You can try to save current "
                         "config as .bin file, and re-program your device.After reprogram device with new config "
                         "file, you should be able to write device.If dont work, you should contract your device "
                         "provider")
                          .arg(size)
                          .arg(contentSize));
        return;
    }
    if (range.length() == 0) {
        // Nothing to write; the caller still hears that the write is over.
        emit infoWriteFileFinished(channel, fileId);
        return;
    }
    // Reading starts at the range's start rather than the file's address, because the erase also
    // wipes the bytes around the file. The empty array collects the chunks.
    fireReadFlashAddrRange(channel, fileId, int(range.start), kMaxFlashReadChunk, int(range.start),
                           int(range.length()), int(address), content, std::make_shared<QByteArray>());
}

void GlobalModel::onReadFlashAddrRangeResult(const OnlineReadFlashAddrRangeCommCmd& cmd)
{
    const int channel = cmd.channel();
    const int fileId = cmd.fileId();
    const std::shared_ptr<QByteArray> image = cmd.rangeImage();
    const qint64 next = qint64(cmd.address()) + cmd.length();
    const qint64 end = qint64(cmd.rangeStart()) + cmd.rangeLength();
    // The image must already hold everything up to the end of this chunk: for a range starting at
    // 0x1000, a chunk of 200 bytes at 0x10C8 requires 400 bytes. A gap would shift all later bytes
    // when they are written back.
    if (!image || image->size() != next - cmd.rangeStart()) {
        failFileWrite(channel, fileId, prepareFailedText(fileId, 2));
        return;
    }
    if (next < end) {
        fireReadFlashAddrRange(channel, fileId, int(next), kMaxFlashReadChunk, cmd.rangeStart(), cmd.rangeLength(),
                               cmd.fileAddress(), cmd.fileContent(), image);
        return;
    }
    qDebug() << "rangeContent.size " << image->size();
    const std::shared_ptr<QByteArray> content = cmd.fileContent();
    // A file at 0x1100 in a range starting at 0x1000 sits at 256 in the image; 512 bytes of
    // content replace bytes 256 to 767.
    const qint64 at = qint64(cmd.fileAddress()) - cmd.rangeStart();
    // The content must fit completely, so that the replacement keeps the image's length equal to
    // the range to be erased.
    if (!content || at < 0 || at + content->size() > image->size()) {
        failFileWrite(channel, fileId, prepareFailedText(fileId, 2));
        return;
    }
    image->replace(int(at), content->size(), *content);

    FlashBackup backup;
    backup.channel = channel;
    backup.fileId = fileId;
    backup.rangeStart = cmd.rangeStart();
    backup.rangeLength = cmd.rangeLength();
    // The copy is taken after the patch, so the backup holds the new file content among its old
    // neighbours. Resuming from it finishes the write rather than bringing the old file back.
    backup.image = *image;
    // Without a configured directory the backup goes to the process's current directory.
    const QString dir = m_backupDirectory.isEmpty() ? QDir::currentPath() : m_backupDirectory;
    const QString path = QDir(dir).filePath(FlashBackup::fileName(QDateTime::currentDateTime()));
    QString error;
    // Nothing is erased unless the range can be put back from disk.
    if (!backup.write(path, &error)) {
        qDebug() << "flash backup failed:" << error;
        // Removes what a failed save may have left, so that no partial backup stays behind.
        QFile::remove(path);
        failFileWrite(channel, fileId, prepareFailedText(fileId, 2));
        return;
    }
    // From here on the flash no longer holds the data; the image in memory and the backup on disk
    // do. The path goes along with the command for the steps that follow.
    fireEraseFlashAddrRange(channel, fileId, cmd.rangeStart(), cmd.rangeLength(), image, path);
}

void GlobalModel::onEraseFlashAddrRangeResult(const OnlineEraseFlashAddrRangeCommCmd& cmd)
{
    const std::shared_ptr<QByteArray> image = cmd.rangeImage();
    // Only an image of exactly the erased range is written back.
    if (!image || image->isEmpty() || image->size() != cmd.length()) {
        failFileWrite(cmd.channel(), cmd.fileId(), prepareFailedText(cmd.fileId(), 3));
        return;
    }
    // Writing begins at the start of the erased range. That address is passed twice: the first
    // advances with each chunk, while the second stays as the base for offsets and the end check.
    fireWriteFlashAddrRange(cmd.channel(), cmd.fileId(), cmd.address(), kMaxFlashWriteChunk, cmd.address(), image,
                            cmd.text());
}

void GlobalModel::onWriteFlashAddrRangeResult(const OnlineWriteFlashAddrRangeCommCmd& cmd)
{
    const int channel = cmd.channel();
    const std::shared_ptr<QByteArray> image = cmd.rangeImage();
    const int total = image ? image->size() : 0;
    // Progress is the offset of the chunk just written, not its end: the last 128 bytes of a
    // 4096-byte image report 3968.
    emit infoWriteFileContent(channel, cmd.fileId(), total, cmd.address() - cmd.baseAddress());
    const qint64 next = qint64(cmd.address()) + cmd.length();
    // The end comes from the image's size: with base 0x1000 and 4096 bytes, the chunk at 0x1F80
    // reaches 0x2000 and is the last.
    if (next < qint64(cmd.baseAddress()) + total) {
        fireWriteFlashAddrRange(channel, cmd.fileId(), int(next), kMaxFlashWriteChunk, cmd.baseAddress(), image,
                                m_flashBackupFile[channel]);
        return;
    }
    // The backup is deleted only after the last chunk. A write that stops earlier leaves it on
    // disk for continueFlashWrite().
    const QString backupFile = m_flashBackupFile[channel];
    if (!backupFile.isEmpty())
        QFile::remove(backupFile);
    m_flashBackupFile[channel].clear();
    emit infoWriteFileFinished(channel, cmd.fileId());
    emit infoCommandSuccessed(tr("write file finished id=%1").arg(cmd.fileId()));
}

// Resumes an interrupted write from its backup by entering the normal sequence at the erase. True
// means only that the erase was requested; the outcome arrives through the usual write signals.
bool GlobalModel::continueFlashWrite(const QString& backupPath, QString* error)
{
    FlashBackup backup;
    QString message;
    if (!FlashBackup::read(backupPath, &backup, &message)) {
        if (error)
            *error = message;
        return false;
    }
    // A backup of another channel is refused before anything is erased.
    if (backup.channel != FlashBackup::kFlashChannel) {
        if (error)
            *error = QStringLiteral("%1: backup of channel %2, flash writes use channel %3")
                         .arg(backupPath)
                         .arg(backup.channel)
                         .arg(FlashBackup::kFlashChannel);
        return false;
    }
    // The erase is repeated because some chunks may already be written, and flash must be erased
    // before it is written again. The image is copied into shared ownership, since the local
    // backup ends with this call.
    fireEraseFlashAddrRange(backup.channel, backup.fileId, backup.rangeStart, backup.rangeLength,
                            std::make_shared<QByteArray>(backup.image), backupPath);
    return true;
}
