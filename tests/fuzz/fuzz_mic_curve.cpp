// The scan file (.mcrv): parsed from memory and read from a file, which must agree. A
// refused file leaves rate and samples as they were; an accepted one, written back in
// the same layout, parses to the same rate and samples.
#include "FuzzSupport.h"

#include "platform/ByteWriter.h"
#include "record/MicCurve.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* const dir = new QTemporaryDir;
    FUZZ_CHECK(dir->isValid());
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    MicCurveFile parsed;
    parsed.rate = -1;
    parsed.samples = {7};
    const MicCurveFile::Status status = MicCurveFile::parse(bytes, parsed);

    const QString path = dir->filePath(QStringLiteral("in.mcrv"));
    {
        QFile out(path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(bytes) == bytes.size());
    }
    MicCurveFile read;
    FUZZ_CHECK(MicCurveFile::read(path, read) == status);

    if (status != MicCurveFile::Status::Ok) {
        FUZZ_CHECK(parsed.rate == -1);
        FUZZ_CHECK(parsed.samples == std::vector<int16_t>{7});
        return 0;
    }
    FUZZ_CHECK(read.rate == parsed.rate && read.samples == parsed.samples);
    FUZZ_CHECK(parsed.rate > 0 && parsed.rate <= kMicCurveMaxRate);
    FUZZ_CHECK(parsed.samples.size() >= size_t(kMicCurveMinSamples));
    FUZZ_CHECK(parsed.samples.size() <= size_t(kMicCurveMaxSamples));
    FUZZ_CHECK(parsed.samples.size() * 2 + kMicCurveHeaderBytes == size);

    QByteArray written;
    ByteWriter w(&written);
    w.u32(0);
    w.u32(uint32_t(parsed.rate));
    for (int16_t s : parsed.samples)
        w.i16(s);
    MicCurveFile again;
    FUZZ_CHECK(MicCurveFile::parse(written, again) == MicCurveFile::Status::Ok);
    FUZZ_CHECK(again.rate == parsed.rate && again.samples == parsed.samples);
    return 0;
}
