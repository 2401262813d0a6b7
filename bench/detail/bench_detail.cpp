// Rendering one ingredient group and exporting the stockpile CSV, on the cached database against
// decoding data1.txt afresh. 20,000 records in 1,000 groups of 20; 500 preparations stockpiled.
#include "app/PageTemplates.h"
#include "detail/DetailPage.h"
#include "selection/StockpileCsv.h"
#include "selection/StockpileSelection.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/LineCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Twenty records per group gives 1,000 groups; 500 of the 20,000 records go into Checked.txt.
constexpr int kRecords = 20000;
constexpr int kGroupSize = 20;
constexpr int kStockpiled = 500;

const char* const kForms[] = {"錠", "散", "カプセル", "細粒", "注射液"};
const char* const kMakers[] = {"沢井製薬（販売：沢井製薬）", "日医工(製造)", "東和薬品",
                               "武田テバ薬品（販売）", "共和薬品工業"};

// Builds one 37-column tab-separated record. Record i belongs to group i / 20, and columns 3, 5,
// 6, 28 and 29 depend only on the group, so records 20g to 20g+19 share them. For i = 10000 the
// group is 500, column 3 is 110 + 500 % 300 = 310 and column 6 carries 500. Column 3 repeats every
// 300 groups, so only column 6 tells groups apart.
QString columnsLine(int i) {
    const int group = i / kGroupSize;
    QStringList c;
    for (int k = 0; k < 37; ++k)
        c.append(QString());
    c[0] = QStringLiteral("1");
    c[1] = QStringLiteral("%1").arg(100000 + i);
    c[3] = QStringLiteral("%1").arg(110 + group % 300);
    c[4] = QStringLiteral("解熱鎮痛消炎剤・その他の中枢神経系用薬");
    c[5] = QStringLiteral("ｾｲﾌﾞﾝﾒｲ%1").arg(group);
    c[6] = QStringLiteral("成分名テスト%1塩酸塩水和物").arg(group);
    c[7] = QString::fromUtf8(kForms[i % 5]);
    c[8] = (i % 3) ? QStringLiteral("素錠") : QStringLiteral("フィルムコーティング錠");
    c[9] = QStringLiteral("\"%1\"mg").arg(5 * (1 + i % 8));
    c[10] = QStringLiteral("%1").arg(i % 4);
    c[11] = (i % 2) ? QStringLiteral("○") : QString();
    // Appending i makes column 13 differ in every record, so no two Checked.txt entries are equal.
    c[13] = QStringLiteral("販売名テスト錠%1mg「%2」").arg(5 * (1 + i % 8)).arg(i);
    c[15] = QStringLiteral("テスト製薬株式会社");
    c[16] = QString::fromUtf8(kMakers[i % 5]);
    c[18] = QStringLiteral("%1.%2").arg(5 + i % 300).arg(i % 10);
    c[19] = QStringLiteral("%1.%2").arg(10 + i % 200).arg(i % 10);
    c[21] = QStringLiteral("%1.%2").arg(20 + i % 200).arg(i % 10);
    c[23] = (i % 4) ? QStringLiteral("★") : QString();
    c[24] = QStringLiteral("○");
    c[25] = QStringLiteral("2025年4月 公示");
    c[28] = QStringLiteral("ｼﾝｾｲﾌﾞﾝ%1").arg(group);
    c[29] = QStringLiteral("新成分名%1").arg(group);
    c[36] = QStringLiteral("ﾊﾝﾊﾞｲﾒｲ%1").arg(i);
    return c.join(QLatin1Char('\t'));
}

class Fixture {
public:
    // folder is built from dir.path() in the initializer list, which works only because dir is
    // declared before folder and so is constructed first.
    Fixture() : folder(dir.path()) {
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        QByteArray data;
        QByteArray checked;
        QByteArray documents;
        for (int i = 0; i < kRecords; ++i) {
            const QString line = columnsLine(i);
            // Each line is encoded by AnsiCodec, then by LineCodec with a per-line byte cycling
            // from 1 to 255 (never 0), and ended with CRLF.
            data += LineCodec::encodeBytes(AnsiCodec::encode(line), quint8(1 + i % 255)) + "\r\n";
            const QStringList c = line.split(QLatin1Char('\t'));
            // kRecords / kStockpiled is 40, so records 7, 47, 87 … 19967 are stockpiled: exactly
            // 500 entries of the form /column 3/column 6/column 13/. Record 10007 is one of them,
            // so the rendered group 500 holds one stockpiled record.
            if (i % (kRecords / kStockpiled) == 7)
                checked += AnsiCodec::encode(QString(QLatin1Char('/') + c[3] + QLatin1Char('/') + c[6] +
                                                     QLatin1Char('/') + c[13] + QLatin1Char('/'))) +
                           "\r\n";
            // One data2.txt line per group, written at its first record: 1,000 lines of 25 columns
            // carrying the group's column 6 at 4 and column 3 at 24.
            if (i % kGroupSize == 0) {
                QStringList d;
                for (int k = 0; k < 25; ++k)
                    d.append(QString());
                d[4] = c[6];
                d[17] = QStringLiteral("有");
                d[21] = QStringLiteral("butsuri/%1.pdf").arg(i);
                d[24] = c[3];
                documents += AnsiCodec::encode(d.join(QLatin1Char('\t'))) + "\r\n";
            }
        }
        write(QStringLiteral("Data/data1.txt"), data);
        write(QStringLiteral("Data/Checked.txt"), checked);
        write(QStringLiteral("Data/data2.txt"), documents);
        dataPath = folder.path(QStringLiteral("\\Data\\data1.txt"));
        // Record 10000 selects the group the render benchmarks ask for: group 500, whose 20
        // records all share this number and name.
        const QStringList c = columnsLine(kRecords / 2).split(QLatin1Char('\t'));
        number = c[3];
        name = c[6];
    }
    void write(const QString& relative, const QByteArray& bytes) {
        QFile f(QDir(dir.path()).filePath(relative));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark data");
    }
    static PageTemplates templates() {
        return PageTemplates(QString(), QString(),
                             QStringLiteral("<html><body><form name=\"regform\"><table>"),
                             QStringLiteral("</table></form></body></html>"));
    }

    QTemporaryDir dir;
    AppFolder folder;
    QString dataPath;
    QString number;
    QString name;
};

// Function-local static: the 20,000-record tree is written once, by whichever benchmark runs
// first, and shared by all four.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_RenderGroup_Cached(benchmark::State& state) {
    Fixture& f = fixture();
    const PageTemplates templates = Fixture::templates();
    StockpileSelection selection;
    DataStore store(f.folder);
    // Decoding happens here, outside the timed loop, so each iteration only reloads the selection
    // and renders from the cached database.
    store.database(); // warm
    for (auto _ : state) {
        selection.load(f.folder);
        const DetailPageResult r =
            DetailPage::RenderDetailPage(store, templates, selection, f.number, f.name, 0, QString(), false);
        if (r.rowCount != kGroupSize)
            state.SkipWithError("wrong group");
        benchmark::DoNotOptimize(r.pageText.size());
    }
}
BENCHMARK(BM_RenderGroup_Cached)->Unit(benchmark::kMillisecond);

void BM_RenderGroup_Uncached(benchmark::State& state) {
    Fixture& f = fixture();
    const PageTemplates templates = Fixture::templates();
    StockpileSelection selection;
    for (auto _ : state) {
        selection.load(f.folder);
        // The temporary store is destroyed at the end of this statement while the returned pointer
        // keeps the decoded records alive for renderRecords, which takes the folder and records
        // instead of a store.
        const auto database = DataStore(f.folder).database(); // a fresh store decodes anew
        const DetailPageResult r = DetailPage::renderRecords(templates, selection, f.folder, *database,
                                                             f.number, f.name, 0, QString(), false);
        if (r.rowCount != kGroupSize)
            state.SkipWithError("wrong group");
        benchmark::DoNotOptimize(r.pageText.size());
    }
}
BENCHMARK(BM_RenderGroup_Uncached)->Unit(benchmark::kMillisecond);

void BM_ExportCsv_Cached(benchmark::State& state) {
    Fixture& f = fixture();
    StockpileSelection selection;
    DataStore store(f.folder);
    store.database();
    for (auto _ : state) {
        selection.load(f.folder);
        // The progress callback does nothing; the call returns the number of records written,
        // which must be 500, one per Checked.txt entry.
        const int written = StockpileCsv::ExportStockpileCsv(store, selection.text(), [](qint64, qint64) {});
        if (written != kStockpiled)
            state.SkipWithError("wrong export");
    }
}
BENCHMARK(BM_ExportCsv_Cached)->Unit(benchmark::kMillisecond);

void BM_ExportCsv_Uncached(benchmark::State& state) {
    Fixture& f = fixture();
    StockpileSelection selection;
    for (auto _ : state) {
        selection.load(f.folder);
        DataStore fresh(f.folder);
        const auto database = fresh.database();
        // The file size is read through QFileInfo on every iteration, so it is timed along with
        // the fresh decoding.
        const int written = StockpileCsv::exportRecords(fresh, selection.text(), database,
                                                        QFileInfo(f.dataPath).size(), [](qint64, qint64) {});
        if (written != kStockpiled)
            state.SkipWithError("wrong export");
    }
}
BENCHMARK(BM_ExportCsv_Uncached)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
