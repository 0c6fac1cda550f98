#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class QIODevice;

// A part of one raw-data packet: the assemblers cut packets at package boundaries
// without copying them.
struct PacketSlice
{
    std::shared_ptr<QByteArray> data;
    int offset = 0;
    int size = 0;

    const char* begin() const { return data->constData() + offset; }
};

// Where an assembler's bytes go: the recording's file (any QIODevice; tests use a
// QBuffer), with what reached it counted. A failed write is remembered; the
// recording goes on, and the owner reports it once.
class RecordOutput
{
public:
    // Bytes the assemblers write as zeros in one call.
    static constexpr int kZeroChunk = 4096;

    // Writes size bytes at p; false when the device took fewer.
    bool write(QIODevice* file, const char* p, qint64 size);
    bool writeZeros(QIODevice* file, qint64 count);

    qint64 bytesWritten() const { return m_bytesWritten; }
    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }
    // True once, at the first failure: the moment to tell the user.
    bool takeFirstFailure();
    // A new recording: no failure so far.
    void clearFailure();

private:
    qint64 m_bytesWritten = 0;
    bool m_failed = false;
    bool m_failureReported = false;
    QString m_error;
};

// The pieces of the package being assembled, in arrival order.
using PacketSlices = std::vector<PacketSlice>;
