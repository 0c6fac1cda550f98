#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file as a whole: the bytes go to a temporary file beside it, which is
// renamed over it only once every byte was written. A disk that takes only part of
// them (full, a size limit) fails the save and leaves the old file as it was.
class FileSaver
{
public:
    // False with the system's reason.
    static bool save(const QString& path, const QByteArray& bytes, QString* error);
};
