// Printing all lists of a 500-preparation stockpile over a 20,000-record database: the selection
// of every list on the cached database against decoding the database afresh for it.
#include "app/PharmacyDetails.h"
#include "print/GroupKeys.h"
#include "print/PrintFile.h"
#include "store/DataStore.h"
#include "store/LineCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Group is i % 2000, not i / 2000, so each group's ten records lie 2,000 apart: group 5 holds
// records 5, 2005, … 18005.
constexpr int kRecords = 20000;
constexpr int kGroups = 2000; // ten preparations per group
constexpr int kStockpiled = 500;

struct Fixture {
    QTemporaryDir dir;
    QString database;
    AppFolder folder;
    QString checkedList;
    std::unique_ptr<DataStore> store;
    QStringList keys;

    Fixture() {
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        database = dir.filePath(QStringLiteral("Data/data1.txt"));
        QByteArray bytes;
        QString checked;
        for (int i = 0; i < kRecords; ++i) {
            const int group = i % kGroups;
            // QStringList(37) starts with 37 empty strings, so columns left unset are joined as
            // empty fields.
            QStringList c(37);
            c[0] = QStringLiteral("1");
            c[3] = QString::number(100 + group % 300);
            c[4] = QStringLiteral("催眠鎮静剤，抗不安剤");
            c[5] = QStringLiteral("ｿﾞﾙﾋﾟﾃﾞﾑｼｭｾｷｻﾝｴﾝ%1").arg(group);
            c[6] = QStringLiteral("ゾルピデム酒石酸塩%1").arg(group);
            c[7] = QStringLiteral("錠");
            c[8] = QStringLiteral("フィルムコーティング錠");
            c[9] = QStringLiteral("５ｍｇ");
            c[10] = QStringLiteral("Ａ");
            c[11] = QStringLiteral("○");
            c[13] = QStringLiteral("ゾルピデム酒石酸塩錠５ｍｇ「製薬%1」").arg(i);
            c[15] = QStringLiteral("製薬会社%1").arg(i % 97);
            c[18] = QString::number(10 + i % 50) + QStringLiteral(".5");
            c[19] = QStringLiteral("10.5");
            c[21] = QStringLiteral("21.0");
            // Within a group, records with an odd i / 2000 get this text and the others stay
            // empty, five of each.
            c[23] = (i / kGroups) % 2 ? QStringLiteral("後発品") : QString();
            c[24] = QStringLiteral("規格");
            c[25] = QStringLiteral("承認");
            c[29] = c[6];
            const QString line = c.join(QLatin1Char('\t'));
            // Each line is encoded by EncodeLine, stored as Latin-1 bytes and ended with CRLF.
            bytes += EncodeLine(line).toLatin1() + "\r\n";
            // 50 groups with ten stockpiled preparations each.
            if (group % (kGroups / (kStockpiled / 10)) == 0)
                checked += QStringLiteral("/%1/%2/%3/\r\n").arg(c[3], c[6], c[13]);
        }
        QFile f(database);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark database");
        f.close();
        // The folder and store are made only after data1.txt is written and closed, so the store
        // is created once the file is complete.
        folder = AppFolder(dir.path());
        store = std::make_unique<DataStore>(folder);
        checkedList = checked;
        // The print keys, derived from the same checked text that selectList later passes to
        // buildRows.
        keys = GroupKeys::fromCheckedList(checked);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Returns the number of rows buildRows selects for one key: the key is split into its number and
// name and matched against the fixture's checked list.
qsizetype selectList(const RecordSet& db, const QString& key) {
    const auto g = GroupKeys::split(key);
    return PrintFile::buildRows(db, fixture().checkedList, g->number, g->name).size();
}

void BM_AllListsCached(benchmark::State& state) {
    Fixture& f = fixture();
    f.store->readScrambled(f.database); // warm the cache once
    for (auto _ : state) {
        for (const QString& key : f.keys)
            benchmark::DoNotOptimize(selectList(*f.store->readScrambled(f.database), key));
    }
    state.counters["lists"] = f.keys.size();
    // kIsIterationInvariantRate scales the list count by iterations and divides by time, giving
    // lists per second; kInvert turns that into seconds per list.
    state.counters["per_list"] = benchmark::Counter(
        double(f.keys.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AllListsUncached(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const QString& key : f.keys)
            benchmark::DoNotOptimize(selectList(*DataStore(f.folder).readScrambled(f.database), key));
    }
    state.counters["lists"] = f.keys.size();
    state.counters["per_list"] = benchmark::Counter(
        double(f.keys.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole print data of every list on the cached database: selection, Print.txt written, read
// back and deleted.
void BM_AllListsBuildReportCached(benchmark::State& state) {
    Fixture& f = fixture();
    // Warms the cache; BuildListReport takes the store rather than a record set and fetches the
    // database from it on each call.
    f.store->readScrambled(f.database);
    for (auto _ : state) {
        for (const QString& key : f.keys) {
            const auto g = GroupKeys::split(key);
            benchmark::DoNotOptimize(
                PrintFile::BuildListReport(*f.store, f.checkedList, PharmacyDetails(), g->number, g->name)
                    .rows.rowCount());
        }
    }
    state.counters["per_list"] = benchmark::Counter(
        double(f.keys.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every list on its own: best of several timings each way, and the smallest ratio over all lists.
void BM_EveryListRatio(benchmark::State& state) {
    Fixture& f = fixture();
    f.store->readScrambled(f.database);
    // Start values that the first measured list replaces.
    double minRatio = 1e300, worstCachedUs = 0, bestUncachedUs = 1e300;
    for (auto _ : state) {
        for (const QString& key : f.keys) {
            // Times reps runs of one list and keeps the fastest, in microseconds, so a run slowed
            // by other load does not count.
            auto best = [&](int reps, bool cached) {
                qint64 bestNs = std::numeric_limits<qint64>::max();
                for (int r = 0; r < reps; ++r) {
                    QElapsedTimer t;
                    t.start();
                    const auto db = cached ? f.store->readScrambled(f.database)
                                           : DataStore(f.folder).readScrambled(f.database);
                    benchmark::DoNotOptimize(selectList(*db, key));
                    bestNs = std::min(bestNs, t.nsecsElapsed());
                }
                return bestNs / 1000.0;
            };
            const double cachedUs = best(5, true);
            // Fewer uncached repetitions because each one decodes the whole file.
            const double uncachedUs = best(2, false);
            // Per-list ratio, e.g. 20,000 µs uncached against 200 µs cached gives 100; the counter
            // keeps the smallest over all lists.
            minRatio = std::min(minRatio, uncachedUs / cachedUs);
            worstCachedUs = std::max(worstCachedUs, cachedUs);
            bestUncachedUs = std::min(bestUncachedUs, uncachedUs);
        }
    }
    state.counters["lists"] = f.keys.size();
    state.counters["min_ratio"] = minRatio;
    state.counters["worst_cached_us"] = worstCachedUs;
    state.counters["best_uncached_us"] = bestUncachedUs;
}

} // namespace

BENCHMARK(BM_AllListsCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllListsUncached)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AllListsBuildReportCached)->Unit(benchmark::kMillisecond);
// One iteration, since it already times every list seven times.
BENCHMARK(BM_EveryListRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
