// Opening a large offline firmware image through the main window: the user's button,
// the file answered by the prompt, up to the first mode's page shown with its panels;
// then the first showing of other modes' pages.
//
// Reported: the median open, the slowest first showing of another page, the longest
// stall of the event loop over all of it (the gap between two turns of a zero timer),
// and the peak resident size of the process. The previous configuration is let go in
// slices after an open; the showings start once it is gone, and its slices count
// towards the stall. In an optimised build a row reports an error when the median open
// takes 150 ms or more, a first showing 50 ms or more, a stall 100 ms or more, or the
// peak size reaches 120 MB.
#include "OfflineImages.h"
#include "app/AppStartup.h"
#include "app/MainWindow.h"
#include "effects/AudioEffectView.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"
#include "widgets/ShellGlobals.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kEqConfig = 5;
constexpr int kEffects = 6;
constexpr int kEqPoints = 10; // points of each EQ curve of the configuration row
constexpr double kOpenBudgetMs = 150;
constexpr double kShowBudgetMs = 50;
constexpr double kStallBudgetMs = 100;
constexpr double kRssBudgetMb = 120;
constexpr int kGiveUpMs = 120000; // a load that never ends is an error, not a hang

bool smokeRun()
{
    return qEnvironmentVariableIsSet("SONARK_BENCH_SMOKE");
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Runs the event loop from start() until done() holds and the loop has come round
// twice more (the layout and polish events posted by the work have run), measuring
// the time and the longest gap between two turns of a zero timer.
class LoopWatch
{
public:
    struct Result
    {
        bool finished = false;
        double ms = 0;
        double longestStallMs = 0;
    };

    static Result run(const std::function<void()>& start, const std::function<bool()>& done)
    {
        Result result;
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 lastTurn = 0;
        int turnsAfterDone = 0;
        QTimer heartbeat;
        heartbeat.setInterval(0);
        QObject::connect(&heartbeat, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            result.longestStallMs = std::max(result.longestStallMs, double(now - lastTurn) / 1e6);
            lastTurn = now;
            if (done() && ++turnsAfterDone >= 2) {
                result.finished = true;
                result.ms = double(now) / 1e6;
                loop.quit();
            }
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        clock.start();
        heartbeat.start();
        giveUp.start(kGiveUpMs);
        QTimer::singleShot(0, &loop, start);
        loop.exec();
        return result;
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool warned(const ScriptedPrompt& prompt)
{
    for (const ScriptedPrompt::Ask& ask : prompt.asks()) {
        if (ask.kind == Prompt::Kind::Warning || ask.kind == Prompt::Kind::Critical)
            return true;
    }
    return false;
}

// range(0) modes, range(1) = 1: one reverberation group per mode; 4: four fixed modules;
// 10: the configuration channel's modules (the "eq" work type).
void openOfflineImage(benchmark::State& state)
{
    const int modes = smokeRun() ? 16 : int(state.range(0));
    const bool configChannel = state.range(1) == 10;
    const int channel = configChannel ? kEqConfig : kEffects;
    const std::vector<std::pair<int, QByteArray>> images =
        configChannel ? configImages(GlobalModel::instance(), kEqConfig, kEqPoints)
                      : defaultImages(kEffects, state.range(1) == 1 ? std::vector<int>{0x1001}
                                                                    : std::vector<int>{0x1001, 0x1004, 0x1005, 0x1006});
    if (images.empty()) {
        state.SkipWithError("no group images");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.bin"));
    {
        QFile file(path);
        const QByteArray bytes = offlineImage(modes, images);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the image");
            return;
        }
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path()); // the window's own files land there
    GlobalModel::instance()->closeContext();
    GlobalModel::instance()->setCurrentChannel(channel);
    ScriptedPrompt prompt;
    auto window = std::make_unique<MainWindow>(configChannel ? QStringLiteral("eq") : QStringLiteral("eff"), QString(), QString(), QString(), QString(),
                                               QString(), QString(), QString(), QString(), false);
    window->show();
    auto* open = window->findChild<QPushButton*>(QStringLiteral("btnOpenFirmwareAndOfflineEdit"));
    AudioEffectView* view = window->findChild<AudioEffectView*>();
    if (!open || !view) {
        state.SkipWithError("the window has no offline open button or effect view");
        return;
    }

    std::vector<double> openMs;
    double slowestShowMs = 0;
    double longestStallMs = 0;
    const char* error = nullptr;
    for (auto _ : state) {
        prompt.answerPath(path);
        const QWidget* firstPage = nullptr;
        const LoopWatch::Result loaded = LoopWatch::run([open] { open->click(); }, [&] {
            if (view->pageCount() != modes || view->currentPage() != 0)
                return false;
            firstPage = view->pageStack()->currentWidget();
            return view->pageHasPanels(0) && firstPage->isVisible();
        });
        if (!loaded.finished || warned(prompt)) {
            for (const ScriptedPrompt::Ask& ask : prompt.asks())
                qWarning("asked: %s: %s", qPrintable(ask.title), qPrintable(ask.text));
            qWarning("finished %d after %.1f ms, pages %d of %d, current %d", int(loaded.finished), loaded.ms,
                     view->pageCount(), modes, view->currentPage());
            error = "the image was not opened";
            break;
        }
        openMs.push_back(loaded.ms);
        longestStallMs = std::max(longestStallMs, loaded.longestStallMs);
        state.SetIterationTime(loaded.ms / 1e3);

        state.PauseTiming();
        const LoopWatch::Result released = LoopWatch::run([] {}, [view] { return !view->releasing(); });
        if (!released.finished) {
            error = "the previous configuration was not let go";
            break;
        }
        longestStallMs = std::max(longestStallMs, released.longestStallMs);
        for (int index : {1, modes / 2, modes - 1}) {
            const LoopWatch::Result shown =
                LoopWatch::run([view, index] { view->modeBox()->setCurrentIndex(index); }, [view, index] {
                    return view->currentPage() == index && view->pageHasPanels(index)
                           && view->pageStack()->currentWidget()->isVisible();
                });
            if (!shown.finished) {
                error = "a mode's page was not shown";
                break;
            }
            slowestShowMs = std::max(slowestShowMs, shown.ms);
            longestStallMs = std::max(longestStallMs, shown.longestStallMs);
        }
        state.ResumeTiming();
        if (error)
            break;
    }
    window.reset();
    GlobalModel::instance()->closeContext();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir::setCurrent(previous);
    if (error) {
        state.SkipWithError(error);
        return;
    }
    const double medianMs = median(openMs);
    const double rssMb = peakRssMb();
    state.counters["median_open_ms"] = medianMs;
    state.counters["slowest_first_show_ms"] = slowestShowMs;
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["peak_rss_mb"] = rssMb;
#ifdef NDEBUG
    // The budgets hold for optimised builds; sanitizer builds only check the outcome.
    QString over;
    if (medianMs >= kOpenBudgetMs)
        over += QStringLiteral(" open %1 ms;").arg(medianMs, 0, 'f', 1);
    if (slowestShowMs >= kShowBudgetMs)
        over += QStringLiteral(" first show %1 ms;").arg(slowestShowMs, 0, 'f', 1);
    if (longestStallMs >= kStallBudgetMs)
        over += QStringLiteral(" stall %1 ms;").arg(longestStallMs, 0, 'f', 1);
    if (rssMb >= kRssBudgetMb)
        over += QStringLiteral(" peak RSS %1 MB;").arg(rssMb, 0, 'f', 1);
    if (!over.isEmpty())
        state.SkipWithError(QStringLiteral("over budget:%1").arg(over).toUtf8().constData());
#endif
}

} // namespace

BENCHMARK(openOfflineImage)
    ->Args({255, 1})
    ->Args({255, 4})
    ->Args({255, 10})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    registerStartupMetaTypes();
    initControllerWithTransports();
    QApplication app(argc, argv);
    initShellResources();
    createEqPointPixmap();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(appStyleSheet());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GlobalModel::instance()->stopThreads();
    return 0;
}
