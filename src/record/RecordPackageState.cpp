/*
 * Cuts incoming packets into packages of m_pkgLen bytes and writes their audio. feedSubPkg()
 * collects slices until m_pkgReadLen reaches the package length; the byte after that goes to
 * feedFirstSubPkg(), which writes the held package, reads the new sequence number, fills a gap and
 * only then holds the new piece. That order puts old audio, zeros and new audio into the file in
 * sequence. writePackage() must follow the last packet, or the last package stays in memory.
 */
#include "record/RecordPackageState.h"

#include "platform/ByteReader.h"

#include <QIODevice>

#include <algorithm>

RecordPackageState::RecordPackageState(int pkgLen) : m_pkgLen(pkgLen) {}

void RecordPackageState::reset(std::shared_ptr<Origin> origin)
{
    restart(std::move(origin));
    // A placeholder for lastSeq() only: started(), not this -1, decides whether an earlier number
    // exists.
    m_lastSeq = -1;
    m_subPkgs.clear();
    m_pkgReadLen = 0;
}

void RecordPackageState::feedSubPkg(int rawId, const std::shared_ptr<QByteArray>& data, QIODevice* file)
{
    if (!data || !isValidLength(m_pkgLen))
        return;
    m_rawId = rawId;
    const int size = data->size();
    int offset = 0;
    // Each pass takes at least one byte, and a first piece never takes more than a
    // package: the loop ends after at most size passes.
    while (offset < size && acceptsPackets()) {
        const int rest = size - offset;
        // A full package is still held here until another byte arrives. With m_pkgLen 100, a
        // packet of 250 bytes is taken as 100, 100 and 50, and the third package waits for 50
        // more.
        if (m_pkgReadLen == 0 || m_pkgReadLen >= m_pkgLen) {
            const int take = std::min(rest, m_pkgLen);
            feedFirstSubPkg(rawId, PacketSlice{data, offset, take}, file);
            offset += take;
        } else {
            const int take = std::min(rest, m_pkgLen - m_pkgReadLen);
            m_subPkgs.push_back(PacketSlice{data, offset, take});
            m_pkgReadLen += take;
            offset += take;
        }
    }
}

void RecordPackageState::feedFirstSubPkg(int rawId, const PacketSlice& first, QIODevice* file)
{
    // Tested before the flush: a dropped piece leaves the held package and m_pkgReadLen alone, so
    // the next packet is again read as the start of a package.
    if (first.size < kSeqBytes) {
        emit emitLog(tr("data %1 first sub-package of %2 bytes has no sequence number, dropped")
                         .arg(rawId)
                         .arg(first.size));
        return;
    }
    writePackage(file);

    ByteReader reader(reinterpret_cast<const uint8_t*>(first.begin()), first.size);
    const int32_t seq = reader.i32();
    // In 64 bits: a last number of 2^31 - 1 must not wrap the expected one.
    const bool opening = !started();
    const qint64 expected = opening ? takeOrigin(seq) : qint64(m_lastSeq) + 1;
    const int32_t previous = m_lastSeq;
    m_lastSeq = seq;
    // After 7, a 10 gives expected 8 and missing 2, logged as [8, 9]. A stream that sets the
    // origin itself expects its own number and has no gap.
    if (expected < seq && (fillsGaps() || !opening)) {
        const qint64 missing = seq - expected;
        sequenceBroken(tr("data %1 skip seq [%2, %3], missing %4 packages")
                           .arg(rawId)
                           .arg(expected)
                           .arg(qint64(seq) - 1)
                           .arg(missing));
        if (fillsGaps())
            fillMissing(rawId, missing, seq, file);
    } else if (!opening && seq <= previous) {
        // A repeated or smaller number is only reported: the package is kept, and counting goes on
        // from the new number.
        sequenceBroken(tr("data %1 wrap around? seq= %2 old = %3").arg(rawId).arg(seq).arg(previous));
    }
    m_subPkgs.assign(1, first);
    m_pkgReadLen = first.size;
}

void RecordPackageState::fillMissing(int rawId, qint64 missing, int32_t seq, QIODevice* file)
{
    // A lost package counts without its sequence number: with m_pkgLen 1028, 2 missing packages
    // become 2 * 1024 = 2048 zero bytes.
    const qint64 block = m_pkgLen - kSeqBytes;
    const qint64 bytes = missing * block;
    // fill() has the same bound, but testing it here means that a false from fill() below can only
    // be a failed write.
    if (bytes > fillLeft()) {
        emit emitLog(tr("data %1 gap of %2 bytes too large to fill (at most %3), resync at seq %4")
                         .arg(rawId)
                         .arg(bytes)
                         .arg(fillLeft())
                         .arg(seq));
        return;
    }
    if (!fill(file, bytes))
        reportWriteFailure();
}

void RecordPackageState::writePackage(QIODevice* file)
{
    if (m_subPkgs.empty())
        return;
    packageComplete(m_subPkgs, file);
    m_subPkgs.clear();
    // Nothing is held now: the next packet begins a package.
    m_pkgReadLen = 0;
}

void RecordPackageState::packageComplete(const PacketSlices& pieces, QIODevice* file)
{
    if (!writeAudio(pieces, kSeqBytes, file))
        reportWriteFailure();
}

void RecordPackageState::reportWriteFailure()
{
    logWriteFailure(tr("data %1 write failed: %2"));
}
