/*
 * Opens and reads files under two conditions: the path must lead to a regular file, and no more
 * than a given number of bytes is accepted. read() and check() both start with open() and use the
 * same size message, so they refuse a file in the same words. Failures come back as text for the
 * user, and the caller's data is written only after a complete read.
 */
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kReadChunkBytes = 64 * 1024;

QString tr(const char* text)
{
    return QCoreApplication::translate("RegularFile", text);
}

// Resource paths are known to Qt alone and have no descriptor to examine, so open() handles them
// before any system call.
bool isResource(const QString& path)
{
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive);
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

namespace RegularFile {

QString tooLargeText(qint64 size, qint64 maxBytes)
{
    return tr("file too large (%1 bytes, at most %2)").arg(size).arg(maxBytes);
}

bool open(QFile& file, const QString& path, QString* error)
{
    if (isResource(path)) {
        file.setFileName(path);
        if (file.open(QIODevice::ReadOnly))
            return true;
        setError(error, file.errorString());
        return false;
    }
#ifdef Q_OS_UNIX
    // Non-blocking, so that opening a FIFO returns at once; the type is then asked of
    // the opened file itself, so nothing can be swapped in between.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, qt_error_string(errno));
        return false;
    }
    // Everything but a regular file is refused here: directories, FIFOs, sockets and devices. A
    // link is judged by its target, because open() has already followed it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, tr("not a regular file"));
        return false;
    }
    // The flag was wanted for the opening only and is taken off before the descriptor is handed
    // on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // From here file owns the descriptor and closes it; when this call fails, it still has to be
    // closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, file.errorString());
        return false;
    }
    return true;
#else
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) {
        setError(error, tr("not a regular file"));
        return false;
    }
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
    setError(error, file.errorString());
    return false;
#endif
}

bool read(const QString& path, qint64 maxBytes, QByteArray* data, QString* error)
{
    QFile file;
    if (!open(file, path, error))
        return false;
    const qint64 size = file.size();
    if (size > maxBytes) {
        setError(error, tooLargeText(size, maxBytes));
        return false;
    }
    // The file may grow after its size was taken: read in pieces up to one byte past
    // the limit, never more.
    QByteArray bytes;
    bytes.reserve(int(size));
    while (bytes.size() <= maxBytes) {
        // With a limit of 100000 the first request is for 65536 bytes and, if that is filled, the
        // second for 34465, giving 100001 at most. That one extra byte is what proves the file too
        // large.
        const QByteArray piece = file.read(qMin(kReadChunkBytes, maxBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes.append(piece);
    }
    if (bytes.size() > maxBytes) {
        // The reported size may still be below what was read, so the larger number is shown and
        // the message never names a size within the limit.
        setError(error, tooLargeText(qMax(file.size(), qint64(bytes.size())), maxBytes));
        return false;
    }
    // An empty piece ends the loop at the end of the file and on a read error alike; only the
    // error state separates them.
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return false;
    }
    if (data)
        *data = std::move(bytes);
    return true;
}

QString check(const QString& path, qint64 maxBytes)
{
    QFile file;
    QString error;
    if (!open(file, path, &error))
        return error;
    if (file.size() > maxBytes)
        return tooLargeText(file.size(), maxBytes);
    return QString();
}

} // namespace RegularFile
