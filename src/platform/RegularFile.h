#pragma once

#include <QString>
#include <QtGlobal>

class QByteArray;
class QFile;

// Files the user names (command line, file dialogs) are opened only when they are
// regular files, so that a FIFO cannot block open() and a device such as /dev/zero
// cannot be read without end; whole-file reads stop at the format's limit whatever
// the file claims its size is. Resource paths (beginning ":/") are read as they are.
namespace RegularFile {

// Opens path read-only into file (which must not be open). The file is opened from its
// handle, so file.fileName() stays empty: name it by path. On failure the reason goes to
// error: the system's text or "not a regular file".
bool open(QFile& file, const QString& path, QString* error);

// Reads the whole file at path, refusing one of more than maxBytes bytes with
// "file too large (N bytes, at most M)".
bool read(const QString& path, qint64 maxBytes, QByteArray* data, QString* error);

// What read() would refuse before reading anything (missing, unreadable, not a
// regular file, over the limit); an empty text when the file can be read.
QString check(const QString& path, qint64 maxBytes);

// The reason read() gives for a file of size bytes.
QString tooLargeText(qint64 size, qint64 maxBytes);

} // namespace RegularFile
