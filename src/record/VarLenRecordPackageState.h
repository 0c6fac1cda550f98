#pragma once

#include "record/RecordOutput.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

// Turns one stream's raw-data packets into variable-length packages and writes their
// audio to the channel's file. Each package starts with a 16-byte header: version
// (must be 0), package length (header included), position (audio bytes of the stream
// before this package) and a reserved word. A gap in positions is filled with zeros.
//
// Packets in, file bytes and messages out, like RecordPackageState. A package completed
// by a later packet is written at once; one complete in its first packet when the next
// package begins, or by writePackage (Stop). A packet running past the announced length
// is cut there: the rest begins the next package.
class VarLenRecordPackageState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHeaderBytes = 16;
    // A gap needing more zero bytes than this is not filled: a damaged position must
    // not fill the disk. The stream carries on from the new position.
    static constexpr qint64 kMaxGapFillBytes = 16 * 1024 * 1024;

    VarLenRecordPackageState() = default;

    int pkgReadLen() const { return m_pkgReadLen; }
    int curPkgLen() const { return m_curPkgLen; }
    // The stream position at which the next package is expected; kept across Start.
    qint64 totalWrites() const { return m_totalWrites; }

    // For a new recording: nothing held; totalWrites keeps its value.
    void reset();

    void feedSubPkg(int rawId, const std::shared_ptr<QByteArray>& data, QIODevice* file);
    // Writes the package being assembled, complete or not, and empties it.
    void writePackage(QIODevice* file);

    // Bytes that reached the file (audio and fill) since construction.
    qint64 bytesWritten() const { return m_output.bytesWritten(); }
    bool writeFailed() const { return m_output.failed(); }

signals:
    void emitLog(QString msg);

private:
    // Takes the package that begins at data[offset]; returns the bytes consumed.
    int feedFirstSubPkg(int rawId, const std::shared_ptr<QByteArray>& data, int offset, QIODevice* file);
    void fillTo(int rawId, qint64 position, QIODevice* file);
    void reportWriteFailure();

    PacketSlices m_subPkgs;
    int m_pkgReadLen = 0;
    int m_curPkgLen = 0;
    qint64 m_totalWrites = 0;
    int m_rawId = 0;
    RecordOutput m_output;
};
