// tansy-data build of the July 2025 list against the update's own rebuild of the same database
// from its plain download, in the same run.
#include "LoopbackServer.h"
#include "UpdateFixture.h"

#include "pricelist/DataBuilder.h"
#include "reading/NameReader.h"
#include "update/UpdateProcedure.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

QString listFile(const char* name) {
    return QStringLiteral(TANSY_SOURCE_DIR "/data/pricelist/") + QLatin1String(name);
}

DataBuilder::Options julyOptions() {
    DataBuilder::Options o;
    o.priceLists = {listFile("drug-price-list-2025-07-16.csv")};
    o.genericInfo = listFile("generic-info-2025-07-16.csv");
    return o;
}

// CPU time of the calling thread (the machine is shared; wall time alone is noisy).
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The published July tree served like a static web server.
LoopbackServer& server() {
    static std::unique_ptr<LoopbackServer> s;
    static QTemporaryDir root;
    if (!s) {
        const NameReader reader;
        DataBuilder::publish(julyOptions(), reader, root.path());
        s = std::make_unique<LoopbackServer>();
        s->listen();
        const QString tree = root.filePath(QStringLiteral("bookdata/tansy"));
        QDirIterator it(tree, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            s->setFile(QDir(tree).relativeFilePath(path), f.readAll());
        }
        s->setFile(QStringLiteral("update.cgi?v=kirune&dir=200908/pdf"), QByteArray());
    }
    return *s;
}

// Parse, check, map, read the names, write the four database files, data2.txt and Topic.html.
// range(0): 1 with the generic-information list, 0 the price list alone.
void BM_TansyDataBuild(benchmark::State& state) {
    DataBuilder::Options options = julyOptions();
    if (state.range(0) == 0)
        options.genericInfo.clear();
    double cpu = 0, readerCpu = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto out = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        const double start = threadCpuMs();
        const NameReader reader;
        const double mid = threadCpuMs();
        readerCpu += mid - start;
        const DataBuilder::Summary s =
            DataBuilder::build(options, reader, out->filePath(QStringLiteral("out")));
        cpu += threadCpuMs() - start;
        ++runs;
        benchmark::DoNotOptimize(s.records);
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = cpu / runs;
    state.counters["reader_cpu_ms"] = readerCpu / runs;
}

// The whole update from the plain download: fetch, check, scramble, three orderings, write, replace.
void BM_UpdateRebuild(benchmark::State& state) {
    LoopbackServer& s = server();
    double cpu = 0, rebuildMs = 0, rebuildCpu = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<TempAppFolder>();
        UpdateFixture::setUpdateServer(*app, s.baseUrl());
        UpdateProcedure procedure(app->folder(), false);
        QElapsedTimer clock;
        double stepStartMs = 0, stepStartCpu = 0;
        QObject::connect(&procedure, &UpdateProcedure::stepStarted, [&](int step) {
            // steps 2-8: the rebuild from the downloaded plain database
            if (step == 2) {
                stepStartMs = clock.nsecsElapsed() / 1e6;
                stepStartCpu = threadCpuMs();
            } else if (step == 9) {
                rebuildMs += clock.nsecsElapsed() / 1e6 - stepStartMs;
                rebuildCpu += threadCpuMs() - stepStartCpu;
            }
        });
        state.ResumeTiming();
        clock.start();
        const double start = threadCpuMs();
        const auto result = UpdateFixture::run(procedure, 600 * 1000);
        cpu += threadCpuMs() - start;
        ++runs;
        state.PauseTiming();
        if (result.outcome != UpdateProcedure::Outcome::Completed) {
            state.SkipWithError(result.message.toStdString().c_str());
            break;
        }
        app.reset();
        state.ResumeTiming();
    }
    if (runs == 0)
        return;
    state.counters["cpu_ms"] = cpu / runs;
    state.counters["rebuild_ms"] = rebuildMs / runs;
    state.counters["rebuild_cpu_ms"] = rebuildCpu / runs;
}

} // namespace

BENCHMARK(BM_TansyDataBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdateRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
