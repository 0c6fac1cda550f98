#pragma once

#include "record/RecordOutput.h"

#include <QObject>
#include <QString>

class QIODevice;

// What the package assemblers of the record streams share: the stream's output with
// its one report of a failed write, the pieces of the package being assembled, and the
// log. How packets become packages is each assembler's own.
class RecordStreamState : public QObject
{
    Q_OBJECT
public:
    // A gap needing more zero bytes than this is not filled: a damaged sequence number
    // or position must not fill the disk. The stream carries on from the new one.
    static constexpr qint64 kMaxGapFillBytes = 16 * 1024 * 1024;

    int pkgReadLen() const { return m_pkgReadLen; }

    // Bytes that reached the file (audio and fill) since construction.
    qint64 bytesWritten() const { return m_output.bytesWritten(); }
    bool writeFailed() const { return m_output.failed(); }

signals:
    void emitLog(QString msg);

protected:
    RecordStreamState() = default;

    RecordOutput& output() { return m_output; }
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
};
