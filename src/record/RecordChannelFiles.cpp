/*
 * Names, opens and tracks the raw files of a recording, with the vector index as the channel
 * number. open picks a free stamp, then creates one file per channel and keeps a null entry for
 * each failure, so later channels do not shift. The queries read that vector and still work after
 * close, which keeps the entries.
 */
#include "record/RecordChannelFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr int kMaxSuffix = 1000;
}

QString RecordChannelFiles::timeStamp(const QDateTime& at)
{
    // Resolution is one second, and no colons are used, since Windows forbids them in file names.
    return at.toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss"));
}

QString RecordChannelFiles::fileName(const QString& stamp, int channel)
{
    return QStringLiteral("%1-ch-%2.raw").arg(stamp).arg(channel);
}

// If stamp and stamp_2 are taken, the result is stamp_3. At the limit the last candidate is
// returned even if taken; opening with NewOnly then fails instead of overwriting.
QString RecordChannelFiles::freeStamp(const QString& dir, const QString& stamp, int count)
{
    const QDir at(dir);
    auto taken = [&](const QString& candidate) {
        if (QFileInfo::exists(at.filePath(candidate + QStringLiteral(".wav"))))
            return true;
        // At least channel 0 is checked, even for a count of zero.
        for (int d = 0; d < std::max(1, count); ++d) {
            if (QFileInfo::exists(at.filePath(fileName(candidate, d))))
                return true;
        }
        return false;
    };
    QString candidate = stamp;
    // Bounded: a directory holding this many recordings of one second is not searched on.
    for (int n = 2; taken(candidate) && n <= kMaxSuffix; ++n)
        candidate = QStringLiteral("%1_%2").arg(stamp).arg(n);
    return candidate;
}

int RecordChannelFiles::open(const QString& dir, const QString& stamp, int count, const Log& log)
{
    m_files.clear();
    m_stamp = freeStamp(dir, stamp, count);
    m_firstFailure.clear();
    int opened = 0;
    for (int d = 0; d < count; ++d) {
        auto file = std::make_shared<QFile>(QDir(dir).filePath(fileName(m_stamp, d)));
        // NewOnly: a file that appeared meanwhile fails to open instead of being emptied.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            log(tr("open file %1").arg(file->fileName()));
            m_files.push_back(file);
            ++opened;
        } else {
            log(tr("open file %1 failed, error %2").arg(file->fileName()).arg(int(file->error())));
            if (m_firstFailure.isEmpty())
                m_firstFailure = tr("writing %1 failed: %2").arg(file->fileName(), file->errorString());
            m_files.push_back(nullptr);
        }
    }
    return opened;
}

// The pointer is borrowed: open and clear drop this object's reference to the file.
QFile* RecordChannelFiles::file(int channel) const
{
    if (channel < 0 || channel >= size())
        return nullptr;
    return m_files[size_t(channel)].get();
}

int RecordChannelFiles::openedCount() const
{
    int n = 0;
    for (const auto& f : m_files)
        n += f ? 1 : 0;
    return n;
}

std::vector<qint64> RecordChannelFiles::writtenBytes() const
{
    std::vector<qint64> bytes;
    // An open file is unbuffered, so its position is what was written; a closed one is measured on
    // disk.
    for (const auto& f : m_files)
        bytes.push_back(!f ? -1 : f->isOpen() ? f->pos() : QFileInfo(f->fileName()).size());
    return bytes;
}

QStringList RecordChannelFiles::openedPaths() const
{
    QStringList paths;
    for (const auto& f : m_files) {
        if (f)
            paths << f->fileName();
    }
    return paths;
}

void RecordChannelFiles::close(const Log& log)
{
    for (const auto& f : m_files) {
        if (!f || !f->isOpen())
            continue;
        // Flushed separately because close returns no result.
        if (!f->flush())
            log(tr("failed to write file %1: %2").arg(f->fileName(), f->errorString()));
        f->close();
    }
}
