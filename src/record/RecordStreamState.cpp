#include "record/RecordStreamState.h"

bool RecordStreamState::writeAudio(const PacketSlices& pieces, int headerBytes, QIODevice* file)
{
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PacketSlice& piece = pieces[i];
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
