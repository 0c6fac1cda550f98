#include "platform/FileSaver.h"

#include <QSaveFile>

bool FileSaver::save(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Unbuffered, so that a short write is seen here: a buffered one is flushed by
    // commit, which does not report a flush cut short and would put a cut file in place.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 done = 0;
    while (written && done < bytes.size()) {
        // The write after a short one fails with the reason (no space, too large).
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        written = n > 0;
        done += written ? n : 0;
    }
    if (written && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}
