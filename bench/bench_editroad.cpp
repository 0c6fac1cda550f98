// The road of one edit: a value change runs the group's change handler, the
// controller rebuilds the group image, builds the send-buffer command, queues
// it and hands it to the command sink, which takes its request bytes.
//
// EditToSink: one change with nothing in flight (the write goes straight out),
// then its result, so every iteration takes the same road. Target: median
// below 0.2 ms.
// BurstWhileInFlight: 1000 changes of one group while its first write is in
// flight. Target: at most 2 writes (the one in flight and one pending), the
// last one carrying the last value.
#include "comm/CommCmd.h"
#include "comm/CommCmdResultTy.h"
#include "model/CommandSink.h"
#include "model/GlobalModel.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Takes the request bytes as a transport would, and keeps the command.
class PayloadSink : public CommandSink
{
public:
    void pushCommand(std::shared_ptr<CommCmd> command) override
    {
        lastPayload = command->payload();
        bytesTaken += lastPayload.size();
        ++pushed;
        last = std::move(command);
    }
    void setBluetoothSerial(bool) override {}
    void setAsyncSerial(bool) override {}
    void setProxyMode(bool) override {}
    bool isBluetoothSerial() const override { return false; }
    bool isAsyncSerial() const override { return false; }
    bool isProxyMode() const override { return false; }

    std::shared_ptr<CommCmd> last;
    QByteArray lastPayload;
    int64_t bytesTaken = 0;
    int64_t pushed = 0;
};

constexpr int kGroupId = 0x2101;
constexpr int kValues = 32; // 32 int32 values: a 128-byte block, the size of a DRC group

struct EditRoad
{
    EditRoad()
    {
        auto owned = std::make_unique<PayloadSink>();
        sink = owned.get();
        model = std::make_unique<GlobalModel>(std::move(owned));
        mode = std::make_shared<ModeContext>(0, 0x3000, QStringLiteral("bench"), std::vector<int>{kGroupId});
        group = createValueGroup(mode->registry(), kGroupId);
        for (int i = 0; i < kValues; ++i) {
            IntValue* v = createIntValue(mode->registry(), i);
            v->appendTo(group, 4);
            values.push_back(v);
        }
        GlobalModel* m = model.get();
        group->addChangeHandler([m](ValueGroup* g, Value*) { m->sendValue(5, g); });
        model->openPort(5, QStringLiteral("/dev/ttyBENCH"), 115200);
        complete();
        // The open starts the initial query; a device that stays silent ends it, so the
        // edits below find the channel idle and take the edit road alone.
        for (int i = 0; i < 16 && (model->inFlight() > 0 || !model->pendingCommands().empty()); ++i)
            model->infoResult(CCRT_Timeout, sink->last);
    }

    void complete() { model->infoResult(sink->last->successResult(), sink->last); }

    PayloadSink* sink = nullptr;
    std::unique_ptr<GlobalModel> model;
    std::shared_ptr<ModeContext> mode;
    ValueGroup* group = nullptr;
    std::vector<IntValue*> values;
};

int32_t lastWord(const QByteArray& payload)
{
    int32_t v = 0;
    if (payload.size() >= 4)
        std::memcpy(&v, payload.constData() + payload.size() - 4, 4);
    return v;
}

void EditToSink(benchmark::State& state)
{
    EditRoad road;
    int next = 1000;
    for (auto _ : state) {
        road.values.back()->setValue(++next);
        benchmark::DoNotOptimize(road.sink->lastPayload.constData());
        state.PauseTiming();
        road.complete();
        state.ResumeTiming();
    }
    if (lastWord(road.sink->lastPayload) != next || road.sink->lastPayload.size() != 8 + 4 * kValues)
        state.SkipWithError("the sink did not get the last value");
    state.counters["bytes_per_edit"] = double(road.sink->lastPayload.size());
}
BENCHMARK(EditToSink)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BurstWhileInFlight(benchmark::State& state)
{
    EditRoad road;
    int next = 0;
    int64_t writes = 0;
    for (auto _ : state) {
        const int64_t pushedBefore = road.sink->pushed;
        for (int i = 0; i < 1000; ++i)
            road.values.front()->setValue(++next);
        state.PauseTiming();
        // The first change is in flight; whatever is pending now follows it.
        writes = (road.sink->pushed - pushedBefore) + int64_t(road.model->pendingCommands().size());
        road.complete();
        const bool lastSent = lastWord(road.sink->lastPayload.left(12)) == next;
        road.complete();
        if (writes > 2 || !lastSent) {
            state.SkipWithError("the burst left more than two writes or lost the last value");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["writes_per_burst"] = double(writes);
}
BENCHMARK(BurstWhileInFlight)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
