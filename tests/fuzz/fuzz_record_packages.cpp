// The two package assemblers of the record streams, fed the packets of the input: byte 0
// bit 0 picks the variable-length assembler, byte 1 the fixed package length (4 + n);
// then packets of one length byte and that many bytes, numbered from 0; then the stop.
// What reaches the file is the audio of the input and the zeros of its gaps, the fill
// bounded for the whole stream by what a gap may fill; every byte the assembler says
// it wrote reached the file, and nothing is written after the stop.
#include "FuzzSupport.h"

#include "record/RecordPackageState.h"
#include "record/VarLenRecordPackageState.h"

#include <QIODevice>

#include <memory>

namespace {

// A file that keeps nothing: counts what is written.
class CountingDevice : public QIODevice
{
public:
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        written += len;
        return len;
    }
};

template<typename State>
void feed(State& state, FuzzInput& in, QIODevice* file, qint64* payload)
{
    for (int rawId = 0; in.remaining() > 0; ++rawId) {
        const int length = in.byte();
        auto packet = std::make_shared<QByteArray>(in.take(size_t(length)));
        *payload += packet->size();
        state.feedSubPkg(rawId, packet, file);
    }
    state.writePackage(file);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool varLen = in.byte() & 1;
    const int pkgLen = RecordPackageState::kSeqBytes + in.byte();

    CountingDevice file;
    qint64 payload = 0;
    qint64 reported = 0;
    if (varLen) {
        VarLenRecordPackageState state;
        feed(state, in, &file, &payload);
        reported = state.bytesWritten();
        state.writePackage(&file);
        FUZZ_CHECK(state.bytesWritten() == reported);
    } else {
        RecordPackageState state(pkgLen);
        feed(state, in, &file, &payload);
        reported = state.bytesWritten();
        state.writePackage(&file);
        FUZZ_CHECK(state.bytesWritten() == reported);
    }
    FUZZ_CHECK(file.written == reported);
    FUZZ_CHECK(reported <= payload + RecordStreamState::kMaxFillBytes);
    return 0;
}
