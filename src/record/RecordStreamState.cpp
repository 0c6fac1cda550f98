/*
 * Writes package pieces and gap zeros for one stream and keeps its state for the recording. After
 * restart(), the first takeOrigin() marks the stream as started and sets the shared origin unless
 * another stream already has.
 */
#include "record/RecordStreamState.h"

bool RecordStreamState::writeAudio(const PacketSlices& pieces, int headerBytes, QIODevice* file)
{
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PacketSlice& piece = pieces[i];
        // The first piece must hold the whole header, or the size passed on would be negative.
        const int skip = i == 0 ? headerBytes : 0;
        if (!m_output.write(file, piece.begin() + skip, piece.size - skip))
            return false;
    }
    return true;
}

void RecordStreamState::logWriteFailure(const QString& format)
{
    if (m_output.takeFirstFailure())
        emit emitLog(format.arg(m_rawId).arg(m_output.errorString()));
}

void RecordStreamState::restart(std::shared_ptr<Origin> origin)
{
    m_origin = origin ? std::move(origin) : std::make_shared<Origin>();
    m_started = false;
    m_filled = 0;
    m_output.clearFailure();
}

qint64 RecordStreamState::takeOrigin(qint64 first)
{
    if (!m_origin)
        m_origin = std::make_shared<Origin>();
    if (!m_origin->known) {
        m_origin->known = true;
        m_origin->value = first;
    }
    m_started = true;
    return m_origin->value;
}

bool RecordStreamState::fill(QIODevice* file, qint64 count)
{
    if (count > fillLeft())
        return false;
    // Counted before the write, so a failed fill uses up allowance too.
    m_filled += count;
    return m_output.writeZeros(file, count);
}
