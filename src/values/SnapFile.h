#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class ValueGroup;

// Snapshot files (".snap") and templates hold one group's byte image exactly as
// ValueGroup::toBytes makes it: no header, no checksum. This is the one place that
// reads, writes and applies them; the snapshot selector and the host editors' import
// and export actions all go through it.
class SnapFile
{
public:
    enum class Status {
        Ok,
        OpenFailed,   // the file could not be opened (error: the system's text)
        SizeMismatch, // the file's size does not fit the group's image
        Refused,      // the group's parser refused the image; the group is unchanged
        WriteFailed,  // opening, writing or committing failed (error: the system's text)
    };

    // No group image is anywhere near this; larger files are refused unread.
    static constexpr qint64 kMaxBytes = 1 << 20;

    // Reads the whole file when its size is currentSize, or currentSize - shortfall
    // when shortfall > 0. Sizes are compared in 64 bits before anything is read, and
    // no more than the accepted size plus one byte is ever read.
    static Status read(const QString& path, qint64 currentSize, qint64 shortfall, QByteArray* image,
                       QString* error);
    // Writes image through QSaveFile; Ok only when every byte reached the file.
    static Status write(const QString& path, const QByteArray& image, QString* error);
    // Writes the group's current image.
    static Status exportGroup(ValueGroup* group, const QString& path, QString* error);
    // read() against the group's current image, then applyImage() with notify on.
    static Status importGroup(ValueGroup* group, const QString& path, qint64 shortfall, QString* error);

    // Decodes image into group as a whole. The values are muted while decoding; a
    // refused image is undone quietly, so the group ends as it was and nothing notifies
    // or sends. On success with notify set, every value whose bytes changed then
    // notifies (view, group change handlers, listeners), as an unmuted decode would;
    // without notify nothing notifies and the caller sends. Loaded listeners run as
    // ValueGroup::fromBytes runs them.
    static bool applyImage(ValueGroup* group, const QByteArray& image, bool notify);
};
