// EQ point records: byte 0 picks the format (bit 0: float) and the point's index
// (bits 1-2), the rest is fed to the point's parser. A refused record changes nothing;
// what is accepted and written back reads back the same.
#include "FuzzSupport.h"

#include "eq/EQPointModel.h"
#include "eq/EQPointParams.h"
#include "values/EQPointModelValue.h"
#include "values/ModeContext.h"

#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t control = in.byte();
    const bool floatFormat = control & 1;
    const int index = (control >> 1) & 3;
    const QByteArray record = in.rest();

    std::vector<EQPointParams> points(4);
    ModeContext mode(1, QStringLiteral("m"));
    std::vector<std::unique_ptr<EQPointModel>> models;
    std::vector<EQPointModelValue*> values;
    for (int i = 0; i < 4; ++i) {
        models.push_back(std::make_unique<EQPointModel>(i, points[size_t(i)], points.data(), 7));
        values.push_back(createEQPointModelValue(mode.registry(), floatFormat, models.back().get(), nullptr));
    }
    EQPointModelValue* value = values[size_t(index)];
    QByteArray before;
    value->serialize(before);
    const std::vector<EQPointParams> pointsBefore = points;

    const int used = value->parse(record.constData(), record.size(), 0);
    if (used <= 0) {
        QByteArray after;
        value->serialize(after);
        FUZZ_CHECK(after == before);
        FUZZ_CHECK(std::memcmp(points.data(), pointsBefore.data(), points.size() * sizeof(EQPointParams)) == 0);
        return 0;
    }
    FUZZ_CHECK(used <= record.size());
    QByteArray written;
    value->serialize(written);
    FUZZ_CHECK(value->parse(written.constData(), written.size(), 0) == written.size());
    QByteArray again;
    value->serialize(again);
    FUZZ_CHECK(again == written);
    return 0;
}
