// The processing of saved touch-training workbooks: read ten workbooks of 20 000
// samples per run, analyse each, build the sensitivity table. Target: below 1 s.
#include "record/touch/TouchAnalysis.h"
#include "record/touch/Workbook.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each iteration of the first benchmark reads and analyses all ten files, so its reported time is
// for the whole set, not for one workbook.
constexpr int kFiles = 10;
constexpr int kRows = 20000;

// The input files, written once by the constructor. The temporary directory deletes them when the
// object is destroyed, so paths is usable just as long as dir lives.
struct Books
{
    QTemporaryDir dir;
    QStringList paths;
    bool ok = true;

    Books()
    {
        for (int f = 0; f < kFiles; ++f) {
            std::vector<uint16_t> noTouch, touchRun, random;
            for (int i = 0; i < kRows; ++i) {
                // The file number shifts the level and i % 5 adds a small ripple: file 3, row 7
                // gives 1000 + 3 + 2 = 1005, and 805 in the touch run.
                noTouch.push_back(uint16_t(1000 + f + i % 5));
                touchRun.push_back(uint16_t(800 + f + i % 5));
                // Each cycle of 80 rows has 50 at the untouched level and 30 at the touched one;
                // 20000 rows make 250 cycles.
                random.push_back(uint16_t((i % 80 >= 50 ? 800 : 1000) + f + i % 5));
            }
            std::vector<Workbook::SampleSheet> sheets(3);
            sheets[0].samples = noTouch;
            // The first sheet keeps its default name and holds both runs one after the other,
            // 40000 samples.
            sheets[0].samples.insert(sheets[0].samples.end(), touchRun.begin(), touchRun.end());
            sheets[1] = {QStringLiteral("no-touch"), noTouch};
            sheets[2] = {QStringLiteral("touch"), touchRun};
            sheets.push_back({QStringLiteral("random-touch"), random});
            const QString path = dir.filePath(QStringLiteral("run-%1-curve.xlsx").arg(f));
            QString error;
            // After one failure ok stays false and the && skips the remaining saves.
            ok = ok && Workbook::save(path, sheets, &error);
            paths << path;
        }
    }
};

void BM_MultipleFileProcessing(benchmark::State& state)
{
    // Static, so the files are written before the timed loop and reused when the library calls
    // this function again with another iteration count.
    static Books books;
    if (!books.ok) {
        state.SkipWithError("could not write the workbooks");
        return;
    }
    const TouchAnalysisParams params;
    for (auto _ : state) {
        std::vector<TouchAnalysisResult> results;
        for (const QString& path : books.paths) {
            Workbook book;
            QString error;
            if (!book.load(path, &error)) {
                state.SkipWithError("a workbook did not load");
                return;
            }
            std::vector<double> noTouch = readSampleColumn(book, QStringLiteral("no-touch"));
            const std::vector<double> touchRun = readSampleColumn(book, QStringLiteral("touch"));
            const std::vector<double> random = readSampleColumn(book, QStringLiteral("random-touch"));
            TouchAnalysisResult r;
            // The row count is tested first, so a short column ends the run before the analysis
            // sees it.
            if (noTouch.size() != size_t(kRows) || !touch::analyseTouchCurves(r, params, noTouch, touchRun, random)) {
                state.SkipWithError("a workbook read wrong");
                return;
            }
            results.push_back(r);
        }
        const touch::MultipleFileTable table = touch::multipleFileTable(params, results);
        if (table.rows.size() != size_t(touch::kLevels) || touch::isTableAbnormal(table.rows)) {
            state.SkipWithError("the table came out wrong");
            return;
        }
        benchmark::DoNotOptimize(table.rows.data());
    }
}
BENCHMARK(BM_MultipleFileProcessing)->Unit(benchmark::kMillisecond);

void BM_WriteTrainingWorkbook(benchmark::State& state)
{
    QTemporaryDir dir;
    std::vector<uint16_t> samples(kRows);
    for (int i = 0; i < kRows; ++i)
        samples[size_t(i)] = uint16_t(1000 + i % 5);
    // Built outside the loop, so the timing covers saving alone. The first sheet has 2 * 20000
    // samples, as long as both runs together.
    const std::vector<Workbook::SampleSheet> sheets{
        {QString(), std::vector<uint16_t>(2 * kRows, 1000)},
        {QStringLiteral("no-touch"), samples},
        {QStringLiteral("touch"), samples},
        {QStringLiteral("random-touch"), samples}};
    for (auto _ : state) {
        QString error;
        if (!Workbook::save(dir.filePath(QStringLiteral("w.xlsx")), sheets, &error)) {
            state.SkipWithError("save failed");
            return;
        }
    }
}
BENCHMARK(BM_WriteTrainingWorkbook)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
