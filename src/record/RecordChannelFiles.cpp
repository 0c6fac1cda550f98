#include "record/RecordChannelFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

QString RecordChannelFiles::timeStamp(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss"));
}

QString RecordChannelFiles::fileName(const QString& stamp, int channel)
{
    return QStringLiteral("%1-ch-%2.raw").arg(stamp).arg(channel);
}

int RecordChannelFiles::open(const QString& dir, const QString& stamp, int count, const Log& log)
{
    m_files.clear();
    int opened = 0;
    for (int d = 0; d < count; ++d) {
        auto file = std::make_shared<QFile>(QDir(dir).filePath(fileName(stamp, d)));
        if (file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            log(tr("open file %1").arg(file->fileName()));
            m_files.push_back(file);
            ++opened;
        } else {
            log(tr("open file %1 failed, error %2").arg(file->fileName()).arg(int(file->error())));
            m_files.push_back(nullptr);
        }
    }
    return opened;
}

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
        if (!f->flush())
            log(tr("failed to write file %1: %2").arg(f->fileName(), f->errorString()));
        f->close();
    }
}
