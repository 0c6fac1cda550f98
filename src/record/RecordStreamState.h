#pragma once

#include "record/RecordOutput.h"

#include <QObject>
#include <QString>

#include <memory>

class QIODevice;

// What the package assemblers of the record streams share: the stream's output with
// its one report of a failed write, the pieces of the package being assembled, and the
// log. How packets become packages is each assembler's own.
class RecordStreamState : public QObject
{
    Q_OBJECT
public:
    // The zeros one stream may write in one recording, over all its gaps: a damaged
    // sequence number or position must not fill the disk. A gap that would pass it is
    // not filled; the stream carries on from the new number.
    static constexpr qint64 kMaxFillBytes = 16 * 1024 * 1024;

    // Where one recording starts: the first sequence number or position any of its
    // streams received. The streams of a recording share it, so a stream whose first
    // package comes later is filled from there and the channels stay aligned.
    struct Origin
    {
        bool known = false;
        qint64 value = 0;
    };

    int pkgReadLen() const { return m_pkgReadLen; }

    // Zeros written by the fill since the last reset.
    qint64 filled() const { return m_filled; }
    // Bytes that reached the file (audio and fill) since construction.
    qint64 bytesWritten() const { return m_output.bytesWritten(); }
    bool writeFailed() const { return m_output.failed(); }
    // The system's reason for the first failed write.
    QString writeError() const { return m_output.errorString(); }

signals:
    void emitLog(QString msg);

protected:
    RecordStreamState() = default;

    RecordOutput& output() { return m_output; }

    // For a new recording: no package seen, the whole fill allowance free. origin is
    // shared by the recording's streams; null for a stream of its own.
    void restart(std::shared_ptr<Origin> origin);
    // Whether the stream has taken a package since restart().
    bool started() const { return m_started; }
    // The number the first package of the stream is expected at: the recording's
    // origin, which `first` becomes when no stream has set it yet.
    qint64 takeOrigin(qint64 first);
    // Writes count zeros unless that would pass the stream's allowance; false when
    // they were not written (the bound, or a failed write: see writeFailed()).
    bool fill(QIODevice* file, qint64 count);
    qint64 fillLeft() const { return kMaxFillBytes - m_filled; }
    int rawId() const { return m_rawId; }

    // Writes the audio of the pieces, the first one without its leading headerBytes;
    // stops at the first failed write. False when one failed.
    bool writeAudio(const PacketSlices& pieces, int headerBytes, QIODevice* file);
    // Logs the first failed write of the stream, once. format takes the stream (%1)
    // and the error (%2); it comes translated in the assembler's own context.
    void logWriteFailure(const QString& format);

    int m_rawId = 0;
    PacketSlices m_subPkgs;
    int m_pkgReadLen = 0;

private:
    RecordOutput m_output;
    std::shared_ptr<Origin> m_origin;
    bool m_started = false;
    qint64 m_filled = 0;
};
