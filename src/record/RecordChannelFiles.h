#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDateTime;
class QFile;

// The raw files of one recording, one per record channel: "<T>-ch-<d>.raw" in the
// save directory, T the local time at Start. A channel whose file could not be opened
// has an empty entry; its stream is dropped and the other channels go on.
//
// No recording replaces an earlier one: when the stamp's names are taken (two
// recordings within one second), the stamp gets a suffix ("_2", "_3", ...), and the
// files are created new, never truncated.
//
// The raw files are written as the audio arrives (a recording can run for long), so
// they are plain files under their final names: what was recorded survives a crash.
// They are unbuffered, so the first write the system refuses (a full disk, a size
// limit) is seen at once, not when the file closes.
class RecordChannelFiles
{
public:
    using Log = std::function<void(const QString&)>;

    // trContext: the translation context of the owning view's texts.
    explicit RecordChannelFiles(const char* trContext) : m_context(trContext) {}

    static QString timeStamp(const QDateTime& at);
    static QString fileName(const QString& stamp, int channel);

    // The first of stamp, stamp_2, stamp_3, ... whose raw files (count of them) and
    // merged WAV are all free in dir.
    static QString freeStamp(const QString& dir, const QString& stamp, int count);

    // Drops (closes) the files of an earlier recording, then opens count new ones under
    // freeStamp(dir, stamp, count), logging "open file %1" or "open file %1 failed,
    // error %2" for each. Returns how many opened.
    int open(const QString& dir, const QString& stamp, int count, const Log& log);
    // The stamp of the files opened last: the recording's name.
    QString stamp() const { return m_stamp; }
    // The file of a channel, or null (no such channel, or it failed to open).
    QFile* file(int channel) const;
    int size() const { return int(m_files.size()); }
    int openedCount() const;
    // Bytes written so far to each channel's file, in channel order; -1 where the
    // file did not open.
    std::vector<qint64> writtenBytes() const;
    // "path: reason" of the first file that did not open in the last open(); empty
    // when all opened.
    QString firstFailure() const { return m_firstFailure; }
    // Paths of the files that opened, in channel order.
    QStringList openedPaths() const;
    // Closes every file; a failure to write out what was buffered is logged.
    void close(const Log& log);
    void clear() { m_files.clear(); }

private:
    QString tr(const char* text) const { return QCoreApplication::translate(m_context, text); }

    const char* m_context;
    QString m_stamp;
    QString m_firstFailure;
    std::vector<std::shared_ptr<QFile>> m_files;
};
