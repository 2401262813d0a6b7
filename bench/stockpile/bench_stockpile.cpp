// Stockpile list rendering on a database of 20,000 records with 2,000 stockpiled.
#include "app/PageTemplates.h"
#include "selection/SelectionIndex.h"
#include "selection/StockpileSelection.h"
#include "stockpile/StockpileList.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/LineCodec.h"
#include "store/Record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One record in ten is stockpiled: 20000 / 2000 = 10.
constexpr int kRecords = 20000;
constexpr int kStockpiled = 2000;

// Values of realistic length and script: category numbers of three digits, Japanese names.
QString column(int record, int col) {
    // Eight consecutive records share one group, so columns 3, 5 and 6 repeat in runs of eight
    // while strengths vary with record % 8 from 50 to 400 mg.
    const int group = record / 8;
    switch (col) {
    case 0:
        return QStringLiteral("1");
    case 3:
        // Three-digit values from 111 (group 0) to 111 + 96 * 3 = 399, repeating every 97 groups.
        return QString::number(111 + (group % 97) * 3);
    case 4:
        return QStringLiteral("解熱鎮痛消炎剤");
    case 5:
        return QStringLiteral("アセトアミノフェン%1").arg(group);
    case 6:
        return QStringLiteral("アセトアミノフェン塩酸塩水和物%1").arg(group);
    case 7:
        return QStringLiteral("錠");
    case 8:
        return QStringLiteral("普通錠");
    case 9:
        // The quotes are part of the value: record 5 gives "300mg" with its quotes, as 50 + 5 * 50
        // = 300.
        return QStringLiteral("\"%1mg\"").arg(50 + record % 8 * 50);
    case 10:
        return QStringLiteral("2");
    case 11:
        return record % 8 == 0 ? QStringLiteral("○") : QString();
    case 13:
        // The record number at the end makes column 13 distinct for each record, so no two
        // selection entries are equal.
        return QStringLiteral("カロナール錠%1「テスト製薬」%2").arg(50 + record % 8 * 50).arg(record);
    case 15:
        return QStringLiteral("テスト製薬株式会社");
    case 18:
        return QStringLiteral("%1.%2").arg(5 + record % 300).arg(record % 10);
    case 19:
        return QStringLiteral("12.3");
    case 21:
        return QStringLiteral("45.6");
    case 23:
        return record % 3 ? QStringLiteral("後発") : QString();
    case 24:
        return QStringLiteral("%1mg1錠").arg(50 + record % 8 * 50);
    case 25:
        return QStringLiteral("2025年4月 承認");
    case 28:
        return QStringLiteral("アセトアミノフェン");
    case 29:
        return QStringLiteral("アセトアミノフェン");
    case 36:
        // Zero-padded to six digits: record 42 gives カロナール000042.
        return QStringLiteral("カロナール%1").arg(record, 6, 10, QLatin1Char('0'));
    default:
        return QString();
    }
}

// Joins all 37 columns with tabs; columns without a case in column() are empty.
QString plainLine(int record) {
    QStringList cols;
    for (int c = 0; c < 37; ++c)
        cols.append(column(record, c));
    return cols.join(QLatin1Char('\t'));
}

// The selection entry of a record, /column 3/column 6/column 13/, the form in which Checked.txt is
// written below.
QString selectionEntry(int record) {
    return QLatin1Char('/') + column(record, 3) + QLatin1Char('/') + column(record, 6) + QLatin1Char('/') +
           column(record, 13) + QLatin1Char('/');
}

struct Fixture {
    QTemporaryDir dir;
    AppFolder folder;
    PageTemplates templates;
    StockpileSelection selection;
    // Owns the store whose cached database every cached benchmark warms and reuses.
    std::unique_ptr<DataStore> store;
    QString database;
    // The encoded Checked.txt bytes, kept so the rewrite benchmarks can shorten and restore them.
    QByteArray checked;

    Fixture() {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("Data"));
        root.mkpath(QStringLiteral("HTML"));
        QByteArray data;
        for (int r = 0; r < kRecords; ++r)
            data += LineCodec::encodeBytes(AnsiCodec::encode(plainLine(r)), quint8(1 + r % 255)) + "\r\n";
        // One record in ten, spread over the file, listed in an order of their own.
        const int every = kRecords / kStockpiled;
        for (int i = 0; i < kStockpiled; ++i) {
            // 7919 shares no factor with 2000 (it is odd and does not end in 0 or 5), so k takes
            // every value from 0 to 1999 once, in scrambled order.
            const int k = (i * 7919) % kStockpiled;
            // Picks one record inside block k of ten: record 10k + (7k % 10). For i = 1, k = 1919
            // and the record is 19190 + 3 = 19193; distinct k give distinct records.
            checked += AnsiCodec::encode(selectionEntry(k * every + (k * 7) % every)) + "\r\n";
        }
        write(QStringLiteral("Data/data1.txt"), data);
        write(QStringLiteral("Data/Checked.txt"), checked);
        // The four templates must exist before PageTemplates::load below reads them from the
        // folder.
        write(QStringLiteral("HTML/Detail_MainTop.html"),
              "<html><head><meta charset=\"Shift_JIS\"></head><body><form name=\"regform\"><table>\r\n");
        write(QStringLiteral("HTML/Detail_MainBot.html"), "</table></form></body></html>\r\n");
        write(QStringLiteral("HTML/List_MainTop.html"), "<html><body><table>\r\n");
        write(QStringLiteral("HTML/List_MainBot.html"), "</table></body></html>\r\n");
        // Folder, store and templates are set only after every file is written.
        folder = AppFolder(dir.path());
        store = std::make_unique<DataStore>(folder);
        templates = PageTemplates::load(folder);
        database = folder.path(QStringLiteral("\\Data\\data1.txt"));
    }

    void write(const QString& relative, const QByteArray& bytes) {
        QFile f(QDir(dir.path()).filePath(relative));
        // Any failed open or short write aborts the process, so no benchmark runs on partial
        // files.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The whole rendering once the database is cached: selection reload, lookup, page text.
void BM_RenderCached(benchmark::State& state) {
    Fixture& f = fixture();
    // Decodes data1.txt into the store's cache before timing starts.
    f.store->readScrambled(f.database);
    qint32 rows = 0;
    qsizetype chars = 0;
    for (auto _ : state) {
        // The selection is reloaded inside the timing, as every rendering does.
        f.selection.load(f.folder);
        const StockpileListResult r = StockpileList::RenderStockpileList(*f.store, f.templates, f.selection,
                                                                         StockpileList::allItem(), false);
        rows = r.rowCount;
        chars = r.pageText.size();
        benchmark::DoNotOptimize(r.pageText.size());
    }
    // Each of the 2,000 entries names a distinct record, so any other count marks the run as
    // failed.
    if (rows != kStockpiled)
        state.SkipWithError("unexpected row count");
    state.counters["rows"] = rows;
    // Average characters of page text per row, from the last iteration.
    state.counters["chars_per_row"] = double(chars) / rows;
}
BENCHMARK(BM_RenderCached)->Unit(benchmark::kMillisecond);

// The first rendering after the selection changed: the stockpiled records are looked up anew.
// Each iteration rewrites Checked.txt (one entry more or less), which the figure includes.
void BM_RenderCachedNewSelection(benchmark::State& state) {
    Fixture& f = fixture();
    f.store->readScrambled(f.database);
    const QByteArray full = f.checked;
    // Drops the last entry: searching back from size - 3 skips the final CRLF and finds the one
    // ending the second-to-last entry, which + 2 keeps. For two entries a and b with CRLF (6
    // bytes), the search from index 3 finds the CRLF at 1 and keeps 3 bytes, a with its CRLF.
    const QByteArray shorter = full.left(full.lastIndexOf("\r\n", full.size() - 3) + 2);
    bool flip = false;
    qint32 rows = 0;
    for (auto _ : state) {
        // Alternating between 1,999 and 2,000 entries makes every iteration load a selection
        // different from the previous one.
        flip = !flip;
        f.write(QStringLiteral("Data/Checked.txt"), flip ? shorter : full);
        f.selection.load(f.folder);
        const StockpileListResult r = StockpileList::RenderStockpileList(*f.store, f.templates, f.selection,
                                                                         StockpileList::allItem(), false);
        rows = r.rowCount;
        benchmark::DoNotOptimize(r.pageText.size());
    }
    // Restores all 2,000 entries so benchmarks that run later see the full selection.
    f.write(QStringLiteral("Data/Checked.txt"), full);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RenderCachedNewSelection)->Unit(benchmark::kMillisecond);

// The file rewrite alone, to read the figure above without it.
void BM_SelectionRewriteOnly(benchmark::State& state) {
    Fixture& f = fixture();
    const QByteArray full = f.checked;
    const QByteArray shorter = full.left(full.lastIndexOf("\r\n", full.size() - 3) + 2);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        f.write(QStringLiteral("Data/Checked.txt"), flip ? shorter : full);
    }
    f.write(QStringLiteral("Data/Checked.txt"), full);
}
BENCHMARK(BM_SelectionRewriteOnly)->Unit(benchmark::kMillisecond);

// The selection reload alone (Checked.txt read and decoded), part of every rendering above.
void BM_SelectionReload(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.selection.load(f.folder);
        // Uses the loaded text's size so the reload is not optimised away.
        benchmark::DoNotOptimize(f.selection.text().size());
    }
}
BENCHMARK(BM_SelectionReload)->Unit(benchmark::kMillisecond);

// A filter choice: one category number.
void BM_RenderCachedFiltered(benchmark::State& state) {
    Fixture& f = fixture();
    f.store->readScrambled(f.database);
    // Column 3 of record 0, 111, passed with true as the last argument where the unfiltered
    // renders pass allItem() and false.
    const QString filter = column(0, 3);
    qint32 rows = 0;
    for (auto _ : state) {
        f.selection.load(f.folder);
        const StockpileListResult r =
            StockpileList::RenderStockpileList(*f.store, f.templates, f.selection, filter, true);
        rows = r.rowCount;
        benchmark::DoNotOptimize(r.pageText.size());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RenderCachedFiltered)->Unit(benchmark::kMillisecond);

// What each rendering would cost without the cache: decoding the database afresh.
void BM_DecodeAfresh(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // A temporary store per iteration, so data1.txt is decoded every time; the set lives until
        // the iteration ends.
        auto set = DataStore(f.folder).readScrambled(f.database);
        benchmark::DoNotOptimize(set->records.size());
    }
}
BENCHMARK(BM_DecodeAfresh)->Unit(benchmark::kMillisecond);

// The stockpile test alone, as a substring search of the whole selection per record...
void BM_LookupPlainContains(benchmark::State& state) {
    Fixture& f = fixture();
    // Selection and cached records are loaded once, outside the timing, so only the per-record
    // test is measured.
    f.selection.load(f.folder);
    const auto set = f.store->readScrambled(f.database);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Record& r : set->records)
            hits += f.selection.text().contains(r.selectionEntry()) ? 1 : 0;
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_LookupPlainContains)->Unit(benchmark::kMillisecond);

// ...and through the index, built anew as every rendering does.
void BM_LookupIndex(benchmark::State& state) {
    Fixture& f = fixture();
    f.selection.load(f.folder);
    const auto set = f.store->readScrambled(f.database);
    int hits = 0;
    for (auto _ : state) {
        // Built inside the loop, so its construction is measured along with the 20,000 lookups.
        const SelectionIndex index(f.selection.text());
        hits = 0;
        for (const Record& r : set->records)
            hits += index.contains(r.selectionEntry()) ? 1 : 0;
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_LookupIndex)->Unit(benchmark::kMillisecond);

// The shipped price list (12,434 preparations) with everything stockpiled, then every second
// preparation, one after the other as the UI benchmark opens them: each rendering meets a new
// selection on the same decoded database, whose row texts are kept after the first.
void BM_ShippedNewSelection(benchmark::State& state) {
    const AppFolder folder{QStringLiteral(TANSY_APP_DIR)};
    DataStore store(folder);
    const PageTemplates templates = PageTemplates::load(folder);
    StockpileSelection selection;
    std::shared_ptr<const RecordSet> database;
    try {
        // A thrown exception skips the benchmark with a hint on building the shipped data.
        database = store.database();
    } catch (const std::exception&) {
        state.SkipWithError("no shipped data: build the target tansy_shipped_data");
        return;
    }
    QString everything;
    QString half;
    // everything lists every record's entry; half takes the records at even indices.
    for (qsizetype i = 0; i < database->records.size(); ++i) {
        const QString entry = database->records[i].selectionEntry() + QLatin1String("\r\n");
        everything += entry;
        if (i % 2 == 0)
            half += entry;
    }
    // This first rendering is untimed, so the loop measures only renderings after it.
    selection.replace(everything);
    // row texts made
    StockpileList::RenderStockpileList(store, templates, selection, StockpileList::allItem(), false);
    bool flip = false;
    qint32 rows = 0;
    for (auto _ : state) {
        flip = !flip;
        // as the screen does: a new selection text indexed once, then the list
        selection.replace(flip ? half : everything);
        const StockpileListResult r =
            StockpileList::RenderStockpileList(store, templates, selection, StockpileList::allItem(), false);
        // The largest count over both selections, which is that of the full list.
        rows = std::max(rows, r.rowCount);
        benchmark::DoNotOptimize(r.pageText.size());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ShippedNewSelection)->Unit(benchmark::kMillisecond);

// The first rendering on a freshly decoded database: every row's text is made.
void BM_ShippedFirstRendering(benchmark::State& state) {
    const AppFolder folder{QStringLiteral(TANSY_APP_DIR)};
    const PageTemplates templates = PageTemplates::load(folder);
    qint32 rows = 0;
    for (auto _ : state) {
        // Creating the store, decoding and building the selection are paused out, so only the
        // rendering is timed.
        state.PauseTiming();
        DataStore store(folder);
        std::shared_ptr<const RecordSet> database;
        try {
            database = store.database();
        } catch (const std::exception&) {
            state.SkipWithError("no shipped data: build the target tansy_shipped_data");
            return;
        }
        QString everything;
        for (const Record& record : database->records)
            everything += record.selectionEntry() + QLatin1String("\r\n");
        // A selection built directly from text, without Checked.txt.
        StockpileSelection selection(everything);
        state.ResumeTiming();
        const StockpileListResult r =
            StockpileList::RenderStockpileList(store, templates, selection, StockpileList::allItem(), false);
        rows = r.rowCount;
        benchmark::DoNotOptimize(r.pageText.size());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ShippedFirstRendering)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
