#include "LoopbackServer.h"
#include "UpdateFixture.h"

#include "store/IndexBuilder.h"
#include "support/LiteralOrder.h"
#include "update/UpdateProcedure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <numeric>

namespace {

constexpr int kRecords = 20000;
constexpr int kDocuments = 20;
constexpr quint32 kSeed = 20250716u;

// The server of every run: 20,000 records, and documents missing locally.
LoopbackServer& server() {
    static std::unique_ptr<LoopbackServer> s;
    if (!s) {
        s = std::make_unique<LoopbackServer>();
        s->listen();
        UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        tree.database = UpdateFixture::generatedDatabase(kRecords, kSeed);
        tree.updateList.clear();
        tree.documents.clear();
        for (int i = 0; i < kDocuments; ++i) {
            const QString path = QStringLiteral("200908/pdf/doc%1.pdf").arg(i);
            tree.updateList += path.toLatin1() + "\t2024/05/01 10:00:00\r\n";
            tree.documents.insert(path, QByteArray(256 * 1024, char('A' + i % 26)));
        }
        UpdateFixture::serve(*s, QStringLiteral("200908/"), tree);
    }
    return *s;
}

// CPU time of the thread that runs the update (the machine is shared; wall time alone is noisy).
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The three orderings of steps 3, 5 and 7 (O, then N, then H, each from the order the previous
// left) over the served database, by `order`: wall and thread CPU ms of each.
struct OrderingTimes {
    double wallMs[3] = {};
    double cpuMs[3] = {};
};
OrderingTimes timeOrderings(void (*order)(QVector<int>& perm, const QStringList& keys)) {
    const QStringList lines = UpdateFixture::generatedDatabase(kRecords, kSeed);
    const IndexBuilder::Keys keys = IndexBuilder::keysOf(lines);
    QVector<int> perm(lines.size());
    std::iota(perm.begin(), perm.end(), 0);
    OrderingTimes times;
    int i = 0;
    for (const QStringList* k : {&keys.o, &keys.n, &keys.h}) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        order(perm, *k);
        times.cpuMs[i] = threadCpuMs() - cpu;
        times.wallMs[i] = clock.nsecsElapsed() / 1e6;
        ++i;
    }
    return times;
}

// One whole update; the time of each step (0 = preparing, 10 includes replacing the files). With
// `literal`, the figures are those of the same update with the exchange rule written out
// literally: the ordering steps are timed again with it over the same keys and put in place of
// the update's own (the update has no way to take another ordering).
void runUpdate(benchmark::State& state, bool literal) {
    LoopbackServer& s = server();
    double stepMs[UpdateProcedure::kSteps + 1] = {};
    double stepCpuMs[UpdateProcedure::kSteps + 1] = {};
    double totalMs = 0;
    double totalCpuMs = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<TempAppFolder>();
        UpdateFixture::setUpdateServer(*app, s.baseUrl());
        UpdateProcedure procedure(app->folder(), false);
        QElapsedTimer clock;
        qint64 last = 0;
        double cpuStart = 0;
        double lastCpu = 0;
        int current = 0;
        QObject::connect(&procedure, &UpdateProcedure::stepStarted, [&](int step) {
            const qint64 now = clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            stepMs[current] += (now - last) / 1e6;
            stepCpuMs[current] += cpu - lastCpu;
            last = now;
            lastCpu = cpu;
            current = step;
        });
        state.ResumeTiming();
        clock.start();
        cpuStart = lastCpu = threadCpuMs();
        const auto result = UpdateFixture::run(procedure, 3600 * 1000);
        const qint64 end = clock.nsecsElapsed();
        const double endCpu = threadCpuMs();
        state.PauseTiming();
        stepMs[current] += (end - last) / 1e6;
        stepCpuMs[current] += endCpu - lastCpu;
        totalMs += end / 1e6;
        totalCpuMs += endCpu - cpuStart;
        ++runs;
        if (result.outcome != UpdateProcedure::Outcome::Completed) {
            state.SkipWithError(result.message.toStdString().c_str());
            break;
        }
        app.reset();
        state.ResumeTiming();
    }
    if (runs == 0)
        return;
    if (literal) {
        const OrderingTimes fast = timeOrderings(&IndexBuilder::order);
        const OrderingTimes slow = timeOrderings(&LiteralOrder::apply);
        for (int i = 0; i < 3; ++i) {
            const int step = 3 + 2 * i;
            const double wall = (slow.wallMs[i] - fast.wallMs[i]) * runs;
            const double cpu = (slow.cpuMs[i] - fast.cpuMs[i]) * runs;
            stepMs[step] += wall;
            stepCpuMs[step] += cpu;
            totalMs += wall;
            totalCpuMs += cpu;
        }
    }
    double rebuild = 0;
    double rebuildCpu = 0;
    double ordering = 0;
    for (int step = 2; step <= 8; ++step) {
        rebuild += stepMs[step];
        rebuildCpu += stepCpuMs[step];
    }
    for (int step : {3, 5, 7})
        ordering += stepCpuMs[step];
    state.counters["total_ms"] = totalMs / runs;
    state.counters["total_cpu_ms"] = totalCpuMs / runs;
    state.counters["rebuild_ms"] = rebuild / runs;
    state.counters["rebuild_cpu_ms"] = rebuildCpu / runs;
    state.counters["ordering_cpu_ms"] = ordering / runs;
    for (int step = 0; step <= UpdateProcedure::kSteps; ++step) {
        state.counters["step" + std::to_string(step) + "_pct"] = 100.0 * stepMs[step] / totalMs;
        state.counters["step" + std::to_string(step) + "_cpu_ms"] = stepCpuMs[step] / runs;
    }
}

void BM_FullUpdate(benchmark::State& state) {
    runUpdate(state, false);
}
// The literal exchange ordering: quadratic, so measured once.
void BM_FullUpdateLiteralOrdering(benchmark::State& state) {
    runUpdate(state, true);
}

} // namespace

BENCHMARK(BM_FullUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FullUpdateLiteralOrdering)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
