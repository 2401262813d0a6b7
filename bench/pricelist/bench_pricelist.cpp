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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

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

// Median of the iterations: one iteration slowed by another process's burst does not move it.
double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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

struct Timed {
    double cpu = 0;  // ms of this thread's CPU
    double wall = 0; // ms
};

// What tansy-data build does: open the name reader (table and MeCab dictionary), parse and
// check the lists, map, read every distinct name, write the four database files, data2.txt and
// Topic.html, close the reader. The output folder is made and removed outside the timing.
Timed timeBuild(const DataBuilder::Options& options) {
    QTemporaryDir out;
    QElapsedTimer clock;
    clock.start();
    const double start = threadCpuMs();
    {
        const NameReader reader; // fresh: no reading is left over from an earlier iteration
        const DataBuilder::Summary s =
            DataBuilder::build(options, reader, out.filePath(QStringLiteral("out")));
        benchmark::DoNotOptimize(s.records);
    }
    return Timed{threadCpuMs() - start, clock.nsecsElapsed() / 1e6};
}

struct UpdateTimed {
    Timed whole;   // download, check, rebuild, replace
    Timed rebuild; // steps 2-8: from the downloaded plain database to the four files
    QString error; // empty when the update completed
};

// The whole update from the plain download in a fresh application folder.
UpdateTimed timeUpdate() {
    UpdateTimed t;
    TempAppFolder app;
    UpdateFixture::setUpdateServer(app, server().baseUrl());
    UpdateProcedure procedure(app.folder(), false);
    QElapsedTimer clock;
    double stepStartMs = 0, stepStartCpu = 0;
    QObject::connect(&procedure, &UpdateProcedure::stepStarted, [&](int step) {
        if (step == 2) {
            stepStartMs = clock.nsecsElapsed() / 1e6;
            stepStartCpu = threadCpuMs();
        } else if (step == 9) {
            t.rebuild = Timed{threadCpuMs() - stepStartCpu, clock.nsecsElapsed() / 1e6 - stepStartMs};
        }
    });
    clock.start();
    const double start = threadCpuMs();
    const auto result = UpdateFixture::run(procedure, 600 * 1000);
    t.whole = Timed{threadCpuMs() - start, clock.nsecsElapsed() / 1e6};
    if (result.outcome != UpdateProcedure::Outcome::Completed)
        t.error = result.message.isEmpty() ? QStringLiteral("the update did not complete") : result.message;
    return t;
}

// range(0): 1 with the generic-information list, 0 the price list alone.
void BM_TansyDataBuild(benchmark::State& state) {
    DataBuilder::Options options = julyOptions();
    if (state.range(0) == 0)
        options.genericInfo.clear();
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        const Timed t = timeBuild(options);
        cpu.push_back(t.cpu);
        wall.push_back(t.wall);
    }
    state.counters["cpu_ms"] = median(cpu);
    state.counters["wall_ms"] = median(wall);
}

void BM_UpdateRebuild(benchmark::State& state) {
    std::vector<double> cpu, wall, rebuildCpu, rebuildWall;
    for (auto _ : state) {
        const UpdateTimed t = timeUpdate();
        if (!t.error.isEmpty()) {
            state.SkipWithError(t.error.toStdString().c_str());
            return;
        }
        cpu.push_back(t.whole.cpu);
        wall.push_back(t.whole.wall);
        rebuildCpu.push_back(t.rebuild.cpu);
        rebuildWall.push_back(t.rebuild.wall);
    }
    state.counters["cpu_ms"] = median(cpu);
    state.counters["wall_ms"] = median(wall);
    state.counters["rebuild_cpu_ms"] = median(rebuildCpu);
    state.counters["rebuild_wall_ms"] = median(rebuildWall);
}

// The comparison of the goal: tansy-data build (with the generic-information list) and the
// update's steps 2-8, one right after the other in each iteration, so both meet the same load of
// the shared machine. Ratios are taken per pair; the medians are printed at the end.
struct Paired {
    double buildCpu = 0, buildWall = 0, rebuildCpu = 0, rebuildWall = 0, cpuRatio = 0, wallRatio = 0;
} paired;

void BM_BuildThenUpdate(benchmark::State& state) {
    const DataBuilder::Options options = julyOptions();
    std::vector<double> buildCpu, buildWall, rebuildCpu, rebuildWall, cpuRatio, wallRatio;
    for (auto _ : state) {
        const Timed b = timeBuild(options);
        const UpdateTimed u = timeUpdate();
        if (!u.error.isEmpty()) {
            state.SkipWithError(u.error.toStdString().c_str());
            return;
        }
        buildCpu.push_back(b.cpu);
        buildWall.push_back(b.wall);
        rebuildCpu.push_back(u.rebuild.cpu);
        rebuildWall.push_back(u.rebuild.wall);
        cpuRatio.push_back(b.cpu / u.rebuild.cpu);
        wallRatio.push_back(b.wall / u.rebuild.wall);
    }
    paired = Paired{median(buildCpu),    median(buildWall), median(rebuildCpu),
                    median(rebuildWall), median(cpuRatio),  median(wallRatio)};
    state.counters["build_cpu_ms"] = paired.buildCpu;
    state.counters["rebuild_cpu_ms"] = paired.rebuildCpu;
    state.counters["cpu_ratio"] = paired.cpuRatio;
    state.counters["build_wall_ms"] = paired.buildWall;
    state.counters["rebuild_wall_ms"] = paired.rebuildWall;
    state.counters["wall_ratio"] = paired.wallRatio;
}

} // namespace

BENCHMARK(BM_TansyDataBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_UpdateRebuild)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_BuildThenUpdate)->Unit(benchmark::kMillisecond)->Iterations(9);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (paired.rebuildCpu > 0)
        std::printf("tansy-data build (with generic info) against update steps 2-8, paired, medians:\n"
                    "  CPU  %.1f ms against %.1f ms: %.2fx\n  wall %.1f ms against %.1f ms: %.2fx\n",
                    paired.buildCpu, paired.rebuildCpu, paired.cpuRatio, paired.buildWall, paired.rebuildWall,
                    paired.wallRatio);
    return 0;
}
