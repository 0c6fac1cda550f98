/*
 * Writes audio to a device while counting bytes and remembering failure. A failure stays set
 * through later successful writes until clearFailure, and takeFirstFailure returns true once per
 * failure period.
 */
#include "record/RecordOutput.h"

#include <QIODevice>

#include <algorithm>

bool RecordOutput::write(QIODevice* file, const char* p, qint64 size)
{
    if (size <= 0)
        return true;
    if (!file) {
        m_failed = true;
        m_error = QStringLiteral("no file");
        return false;
    }
    qint64 n = file->write(p, size);
    if (n > 0)
        m_bytesWritten += n;
    // A short write says nothing of why; the rest, tried once, gets the system's reason.
    if (n >= 0 && n < size) {
        // If 60 of 100 bytes were taken, this offers the other 40; both parts count even when the
        // whole still fails.
        const qint64 more = file->write(p + n, size - n);
        if (more > 0) {
            m_bytesWritten += more;
            n += more;
        }
    }
    if (n == size)
        return true;
    m_failed = true;
    m_error = file->errorString();
    return false;
}

bool RecordOutput::writeZeros(QIODevice* file, qint64 count)
{
    // One shared block serves all calls, so long gaps need no buffer of their own size.
    static const QByteArray zeros(kZeroChunk, '\0');
    while (count > 0) {
        const qint64 piece = std::min<qint64>(count, kZeroChunk);
        if (!write(file, zeros.constData(), piece))
            return false;
        count -= piece;
    }
    return true;
}

bool RecordOutput::takeFirstFailure()
{
    if (!m_failed || m_failureReported)
        return false;
    m_failureReported = true;
    return true;
}

void RecordOutput::clearFailure()
{
    m_failed = false;
    m_failureReported = false;
    m_error.clear();
}
