// The synchronous link's reply assembler, fed whole and in chunks: the same replies,
// verdicts and leftovers either way.
#include "FuzzSupport.h"

#include "comm/SyncReplyAssembler.h"

#include <utility>
#include <vector>

namespace {

using Steps = std::vector<std::pair<SyncReplyAssembler::State, QByteArray>>;

// Records each finished frame with its state until the assembler asks for more. Every
// consumeFrame() has to shorten the buffer, so buffered() + 1 rounds are more than enough, and the
// guard ends a loop that makes no progress.
void drain(SyncReplyAssembler& a, SyncReplyAssembler::State state, Steps* steps)
{
    for (int guard = a.buffered() + 1; state != SyncReplyAssembler::State::NeedMore; --guard) {
        FUZZ_CHECK(guard >= 0);
        const int before = a.buffered();
        steps->emplace_back(state, a.frame());
        state = a.consumeFrame();
        FUZZ_CHECK(a.buffered() < before);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QByteArray sizes = in.take(8);
    const QByteArray stream = in.rest();

    SyncReplyAssembler whole;
    Steps wholeSteps;
    drain(whole, whole.append(stream), &wholeSteps);

    SyncReplyAssembler chunked;
    Steps chunkSteps;
    int pos = 0;
    for (int i = 0; pos < stream.size(); ++i) {
        // The size bytes are used in turn, over and over, each giving a chunk of 1 to 64 bytes:
        // 200 gives 1 + 200 % 64 = 9. A chunk of zero would leave pos where it is.
        const int n = sizes.isEmpty() ? 1 : 1 + quint8(sizes.at(i % sizes.size())) % 64;
        drain(chunked, chunked.append(stream.constData() + pos, std::min(n, int(stream.size()) - pos)), &chunkSteps);
        pos += n;
    }
    FUZZ_CHECK(wholeSteps == chunkSteps);
    FUZZ_CHECK(whole.buffered() == chunked.buffered());
    FUZZ_CHECK(whole.discardedBytes() == chunked.discardedBytes());
    return 0;
}
