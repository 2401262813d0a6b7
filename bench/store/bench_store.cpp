// Speed of the index builder and of reading the scrambled database.
#include "SampleGenerator.h"
#include "store/DataStore.h"
#include "store/IndexBuilder.h"
#include "store/TextLines.h"
#include "support/LiteralOrder.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <numeric>

namespace {

const SampleGenerator& generator() {
    static const SampleGenerator g;
    return g;
}

// Keys of n sample records, built line by line so that a million records fit in memory.
const IndexBuilder::Keys& keysOf(int records) {
    static std::map<int, std::unique_ptr<IndexBuilder::Keys>> cache;
    auto& slot = cache[records];
    if (!slot) {
        slot = std::make_unique<IndexBuilder::Keys>();
        generator().forEachDatabaseLine(records, SampleGenerator::kDefaultSeed, [&](const QString& line) {
            const IndexBuilder::Keys k = IndexBuilder::keysOf(QStringList{line});
            slot->o.append(k.o.first());
            slot->n.append(k.n.first());
            slot->h.append(k.h.first());
        });
    }
    return *slot;
}

QVector<int> identity(qsizetype size) {
    QVector<int> p(size);
    std::iota(p.begin(), p.end(), 0);
    return p;
}

void orderAllThree(QVector<int>& perm, const IndexBuilder::Keys& keys) {
    IndexBuilder::order(perm, keys.o);
    IndexBuilder::order(perm, keys.n);
    IndexBuilder::order(perm, keys.h);
}

// CPU time of the calling thread: other programs on a busy machine do not count against either side.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double secondsOf(const std::function<void()>& f) {
    const double start = cpuSeconds();
    f();
    return cpuSeconds() - start;
}

// The three orderings of 20,000 records, fast and literal side by side: the literal rule runs once
// (seconds), the fast one 20 times; "speedup" is literal CPU time / mean fast CPU time.
void BM_IndexOrder20kSideBySide(benchmark::State& state) {
    const IndexBuilder::Keys& keys = keysOf(20000);
    QVector<int> literal = identity(keys.o.size());
    const double literalSeconds = secondsOf([&] {
        LiteralOrder::apply(literal, keys.o);
        LiteralOrder::apply(literal, keys.n);
        LiteralOrder::apply(literal, keys.h);
    });
    double fastSeconds = 0;
    QVector<int> fast;
    for (auto _ : state) {
        fast = identity(keys.o.size());
        fastSeconds += secondsOf([&] { orderAllThree(fast, keys); });
        benchmark::DoNotOptimize(fast.data());
    }
    if (fast != literal)
        state.SkipWithError("fast order differs from the literal rule");
    fastSeconds /= static_cast<double>(state.iterations());
    state.counters["literal_s"] = literalSeconds;
    state.counters["fast_ms"] = fastSeconds * 1000;
    state.counters["speedup"] = literalSeconds / fastSeconds;
}
BENCHMARK(BM_IndexOrder20kSideBySide)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_IndexOrder(benchmark::State& state) {
    const IndexBuilder::Keys& keys = keysOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QVector<int> perm = identity(keys.o.size());
        orderAllThree(perm, keys);
        benchmark::DoNotOptimize(perm.data());
    }
}
BENCHMARK(BM_IndexOrder)->Arg(20000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The yardstick: std::stable_sort of the same line numbers by the same keys, three times.
void BM_StableSortSameKeys(benchmark::State& state) {
    const IndexBuilder::Keys& keys = keysOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QVector<int> perm = identity(keys.o.size());
        for (const QStringList* k : {&keys.o, &keys.n, &keys.h})
            std::stable_sort(perm.begin() + 1, perm.end(), [k](int a, int b) {
                return QStringView((*k)[a]).compare(QStringView((*k)[b])) < 0;
            });
        benchmark::DoNotOptimize(perm.data());
    }
}
BENCHMARK(BM_StableSortSameKeys)->Arg(20000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A data1.txt of 20,000 records.
struct DataFile {
    QTemporaryDir dir;
    QString path;
    DataFile() {
        generator().writeAppFolder(dir.path(), 20000);
        path = dir.path() + QStringLiteral("/Data/data1.txt");
    }
};
const DataFile& dataFile() {
    static const DataFile f;
    return f;
}

// Digit values for the floors below, which trust the file to hold upper-case digits only.
constexpr std::array<signed char, 256> kFloorHex = [] {
    std::array<signed char, 256> t{};
    for (auto& v : t)
        v = 0;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<signed char>(c - 'A' + 10);
    return t;
}();

// The floor: read the file and turn its hex digits into bytes, nothing else.
void BM_ReadHexOnly(benchmark::State& state) {
    const QString& path = dataFile().path;
    for (auto _ : state) {
        const QByteArray data = TextLines::readBytes(path);
        QByteArray bytes(data.size() / 2, Qt::Uninitialized);
        char* out = bytes.data();
        const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
        qsizetype n = 0;
        TextLines::forEach(data, [&](QByteArrayView line) {
            const auto* q = reinterpret_cast<const unsigned char*>(line.data());
            for (qsizetype i = 0; i + 1 < line.size(); i += 2)
                out[n++] = static_cast<char>(kFloorHex[q[i]] * 16 + kFloorHex[q[i + 1]]);
        });
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ReadHexOnly)->Unit(benchmark::kMillisecond);

// The same floor with the line ends found by memchr, for comparison.
void BM_ReadHexOnlyMemchr(benchmark::State& state) {
    const QString& path = dataFile().path;
    for (auto _ : state) {
        const QByteArray data = TextLines::readBytes(path);
        QByteArray bytes(data.size() / 2, Qt::Uninitialized);
        char* out = bytes.data();
        qsizetype n = 0;
        const char* p = data.constData();
        const char* const end = p + data.size();
        while (p < end) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
            const char* lineEnd = cr ? cr : end;
            const auto* q = reinterpret_cast<const unsigned char*>(p);
            const qsizetype size = lineEnd - p;
            for (qsizetype i = 0; i + 1 < size; i += 2)
                out[n++] = static_cast<char>(kFloorHex[q[i]] * 16 + kFloorHex[q[i + 1]]);
            p = lineEnd + (lineEnd < end ? 1 : 0);
            if (p < end && *p == '\n')
                ++p;
        }
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ReadHexOnlyMemchr)->Unit(benchmark::kMillisecond);

// Read, unscramble, decode Windows-31J and split every record, as a first search does.
void BM_DecodeFresh(benchmark::State& state) {
    const QString& path = dataFile().path;
    for (auto _ : state) {
        auto set = DataStore(AppFolder()).readScrambled(path); // a fresh store decodes anew
        benchmark::DoNotOptimize(set->records.data());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_DecodeFresh)->Unit(benchmark::kMillisecond);

// Every later search of the unchanged file.
void BM_DecodeCached(benchmark::State& state) {
    const QString& path = dataFile().path;
    DataStore store{AppFolder()};
    store.readScrambled(path);
    for (auto _ : state) {
        auto set = store.readScrambled(path);
        benchmark::DoNotOptimize(set->records.data());
    }
}
BENCHMARK(BM_DecodeCached)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
