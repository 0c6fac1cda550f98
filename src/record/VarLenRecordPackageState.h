#pragma once

#include "record/RecordStreamState.h"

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
class VarLenRecordPackageState : public RecordStreamState
{
    Q_OBJECT
public:
    static constexpr int kHeaderBytes = 16;

    VarLenRecordPackageState() = default;

    int curPkgLen() const { return m_curPkgLen; }
    // The stream position at which the next package is expected.
    qint64 totalWrites() const { return m_totalWrites; }

    // For a new recording: nothing held. The recording starts at the first position its
    // streams receive (origin, shared by them; null for this stream alone).
    void reset(std::shared_ptr<Origin> origin = nullptr);

    void feedSubPkg(int rawId, const std::shared_ptr<QByteArray>& data, QIODevice* file);
    // Writes the package being assembled, complete or not, and empties it.
    void writePackage(QIODevice* file);

private:
    // Takes the package that begins at data[offset]; returns the bytes consumed.
    int feedFirstSubPkg(int rawId, const std::shared_ptr<QByteArray>& data, int offset, QIODevice* file);
    void fillTo(int rawId, qint64 position, QIODevice* file);
    void reportWriteFailure();

    int m_curPkgLen = 0;
    qint64 m_totalWrites = 0;
};
