#pragma once

#include "record/RecordStreamState.h"

#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

// Turns one record stream's raw-data packets into fixed-length packages (a 32-bit
// sequence number, then pkgLen - 4 bytes of 16-bit PCM) and writes their audio to the
// channel's file. Lost packages become blocks of zeros, so the file keeps its timing.
//
// Packets in, file bytes and messages out: the state knows nothing of views or of the
// controller, and the record, microphone and scan views share it.
//
// A package is written when the first packet of the next one arrives, or by
// writePackage (Stop). A packet running past the package boundary is cut there: the
// rest begins the next package.
class RecordPackageState : public RecordStreamState
{
    Q_OBJECT
public:
    static constexpr int kSeqBytes = 4;

    explicit RecordPackageState(int pkgLen);

    // A length that holds at least the sequence number; other states drop every packet.
    static bool isValidLength(int pkgLen) { return pkgLen >= kSeqBytes; }

    int pkgLen() const { return m_pkgLen; }
    int32_t lastSeq() const { return m_lastSeq; }

    // For a new recording: nothing held. The recording starts at the first number its
    // streams receive (origin, shared by them; null for this stream alone), so a
    // counter that runs on across recordings adds no leading silence.
    void reset(std::shared_ptr<Origin> origin = nullptr);

    void feedSubPkg(int rawId, const std::shared_ptr<QByteArray>& data, QIODevice* file);
    // Writes the package being assembled, complete or not, and empties it.
    void writePackage(QIODevice* file);

protected:
    // What becomes of a finished package: its pieces in arrival order, the first one
    // beginning with the sequence number. The recording writes the audio to the file.
    virtual void packageComplete(const PacketSlices& pieces, QIODevice* file);
    // A gap or a number that did not grow; the recording logs it.
    virtual void sequenceBroken(const QString& message) { emit emitLog(message); }
    // Whether lost packages become zeros. A stream that does not fill them reports a
    // gap only after its first package.
    virtual bool fillsGaps() const { return true; }
    // False once the state takes nothing more (a finished or cancelled scan).
    virtual bool acceptsPackets() const { return true; }

    void reportWriteFailure();

private:
    void feedFirstSubPkg(int rawId, const PacketSlice& first, QIODevice* file);
    void fillMissing(int rawId, qint64 missing, int32_t seq, QIODevice* file);

    int m_pkgLen = 0;
    int32_t m_lastSeq = -1;
};
