/*
 * Assembles packages that announce their own length and places their audio by the position in
 * their header. feedSubPkg() opens a package through feedFirstSubPkg(), appends slices until
 * m_curPkgLen bytes are held and then calls writePackage(). m_totalWrites is the stream position
 * reached: written packages advance it, and a gap moves it to the new position. The held package
 * must therefore be written before the next position is compared, which is why feedFirstSubPkg()
 * begins with writePackage().
 */
#include "record/VarLenRecordPackageState.h"

#include "platform/ByteReader.h"
#include "record/RecordLog.h"

#include <QIODevice>

#include <algorithm>

void VarLenRecordPackageState::reset(std::shared_ptr<Origin> origin)
{
    restart(std::move(origin));
    m_subPkgs.clear();
    m_pkgReadLen = 0;
    // m_totalWrites keeps its old value here: restart() cleared started(), so the first package
    // sets it from the origin.
    m_curPkgLen = 0;
}

void VarLenRecordPackageState::feedSubPkg(int rawId, const std::shared_ptr<QByteArray>& data, QIODevice* file)
{
    if (!data)
        return;
    m_rawId = rawId;
    const int size = data->size();
    int offset = 0;
    // Every pass consumes at least one byte (a refused first packet consumes the rest).
    while (offset < size) {
        // A packet of 300 bytes holding packages of 200 and 250 takes 200 in the first pass; the
        // second pass writes that package and holds 100 bytes, with 150 still to come.
        if (m_pkgReadLen == 0 || m_curPkgLen <= m_pkgReadLen) {
            offset += feedFirstSubPkg(rawId, data, offset, file);
            continue;
        }
        const int take = std::min(size - offset, m_curPkgLen - m_pkgReadLen);
        m_subPkgs.push_back(PacketSlice{data, offset, take});
        m_pkgReadLen += take;
        offset += take;
        if (m_curPkgLen <= m_pkgReadLen)
            writePackage(file);
    }
}

int VarLenRecordPackageState::feedFirstSubPkg(int rawId, const std::shared_ptr<QByteArray>& data, int offset,
                                              QIODevice* file)
{
    qCDebug(lcRecord) << "feedFirstSubPkg : curPkgLen= " << m_curPkgLen << " alreayRead " << m_pkgReadLen;
    writePackage(file);

    const int rest = data->size() - offset;
    ByteReader header(*data, offset);
    const uint32_t version = header.u32();
    const int32_t length = header.i32();
    const uint32_t position = header.u32();
    // Each refusal returns rest, which drops the remainder of the packet. The held package is
    // already written and m_pkgReadLen is 0, so the next packet is read as a header.
    if (rest < kHeaderBytes) {
        emit emitLog(tr("first package size too small"));
        return rest;
    }
    if (version != 0) {
        emit emitLog(tr("unknown package version %1").arg(version, 0, 16));
        return rest;
    }
    if (length < kHeaderBytes) {
        emit emitLog(tr("data %1 package length %2 is shorter than its header, dropped").arg(rawId).arg(length));
        return rest;
    }

    // The first package is measured from the shared origin: with origin 1000 and position 1600,
    // the stream begins with 600 zero bytes.
    if (!started())
        m_totalWrites = takeOrigin(position);
    if (m_totalWrites < position) {
        fillTo(rawId, position, file);
    } else if (position < m_totalWrites) {
        emit emitLog(
            tr("data %1 wrap around? acc_len= %2, old = %3").arg(rawId).arg(position).arg(m_totalWrites));
    }
    // Both values are at least kHeaderBytes by now, so the first piece holds the whole header, as
    // writePackage() and writeAudio() need.
    const int take = std::min(rest, length);
    m_subPkgs.assign(1, PacketSlice{data, offset, take});
    m_curPkgLen = length;
    m_pkgReadLen = take;
    return take;
}

void VarLenRecordPackageState::fillTo(int rawId, qint64 position, QIODevice* file)
{
    const qint64 missing = position - m_totalWrites;
    emit emitLog(tr("data %1 skip bytes [%2, %3], missing %4 bytes")
                     .arg(rawId)
                     .arg(m_totalWrites)
                     .arg(position - 1)
                     .arg(missing));
    if (missing > fillLeft()) {
        emit emitLog(tr("data %1 gap of %2 bytes too large to fill (at most %3), resync at position %4")
                         .arg(rawId)
                         .arg(missing)
                         .arg(fillLeft())
                         .arg(position));
    } else {
        qCDebug(lcRecord) << "fill: " << missing;
        if (!fill(file, missing))
            reportWriteFailure();
    }
    // Moved even when nothing was filled, so that one gap is reported once and the next package is
    // compared with the new position.
    m_totalWrites = position;
}

void VarLenRecordPackageState::writePackage(QIODevice* file)
{
    if (m_subPkgs.empty())
        return;
    qint64 audio = 0;
    // The header is taken off once: pieces of 116 and 50 bytes carry 100 + 50 = 150 audio bytes.
    for (size_t i = 0; i < m_subPkgs.size(); ++i)
        audio += m_subPkgs[i].size - (i == 0 ? kHeaderBytes : 0);
    const bool ok = writeAudio(m_subPkgs, kHeaderBytes, file);
    m_subPkgs.clear();
    m_pkgReadLen = 0;
    // Advances after a failed write too, as it follows the positions of the stream and not the
    // bytes in the file; otherwise the next package would look like a gap.
    m_totalWrites += audio;
    qCDebug(lcRecord) << "totalWrites = " << m_totalWrites;
    if (!ok)
        reportWriteFailure();
}

void VarLenRecordPackageState::reportWriteFailure()
{
    logWriteFailure(tr("data %1 write failed: %2"));
}
