// Search over a 20,000-record sample: a repeated search on the cached index file against the same
// search decoding the file afresh, and an empty-keyword search against a bare pass over the records.
// Each search ends with the whole page joined into one text, as the view receives it.
#include "SampleGenerator.h"
#include "app/PageTemplates.h"
#include "search/SearchEngine.h"
#include "selection/StockpileSelection.h"
#include "store/DataStore.h"
#include "store/Record.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRecords = 20000;

struct Sample {
    QTemporaryDir dir;
    AppFolder folder{dir.path()};
    const PageTemplates templates{QStringLiteral("<html><body><table>"),
                                  QStringLiteral("</table></body></html>"), QString(), QString()};
    StockpileSelection selection;
    std::unique_ptr<DataStore> store;

    Sample() {
        SampleGenerator().writeAppFolder(dir.path(), kRecords);
        store = std::make_unique<DataStore>(folder);
    }
};

Sample& sample() {
    static Sample s;
    return s;
}

struct Case {
    const char* name;
    int mode;
    int indexSet;
    const char16_t* keyword;
    const char16_t* caption;
};

// Every keyword mode with a keyword that finds something, the kana index in its three sets and
// the empty keyword that lists every run.
const Case kCases[] = {
    {"新一般名", SearchEngine::NewGenericNameMode, SearchEngine::NewGenericNameSet, u"塩酸塩", u""},
    {"販売名", SearchEngine::BrandNameMode, SearchEngine::BrandNameSet, u"錠", u""},
    {"薬効番号", SearchEngine::CategoryNoMode, SearchEngine::NewGenericNameSet, u"214", u""},
    {"一般名", SearchEngine::GenericNameMode, SearchEngine::OldGenericNameSet, u"塩酸", u""},
    {"会社名", SearchEngine::CompanyNameMode, SearchEngine::BrandNameSet, u"製薬", u""},
    {"カ/一般名", SearchEngine::NewGenericNameMode, SearchEngine::NewGenericNameSet, u"", u"カ"},
    {"カ行/旧一般名", SearchEngine::GenericNameMode, SearchEngine::OldGenericNameSet, u"", u"カ行"},
    {"ア/販売名", SearchEngine::CompanyNameMode, SearchEngine::BrandNameSet, u"", u"ア"},
    {"empty/一般名", SearchEngine::GenericNameMode, SearchEngine::OldGenericNameSet, u"", u""},
};

SearchEngine::Criteria criteriaOf(const Case& c) {
    SearchEngine::Criteria criteria;
    criteria.keywordMode = c.mode;
    criteria.indexSet = c.indexSet;
    criteria.keyword = QString::fromUtf16(c.keyword);
    criteria.indexCaption = QString::fromUtf16(c.caption);
    return criteria;
}

void BM_SearchCached(benchmark::State& state) {
    Sample& s = sample();
    const SearchEngine::Criteria criteria = criteriaOf(kCases[state.range(0)]);
    state.SetLabel(kCases[state.range(0)].name);
    int rows = 0;
    for (auto _ : state) {
        s.selection.load(s.folder);
        const SearchEngine::Page page = SearchEngine::RunSearch(criteria, *s.store, s.templates, s.selection);
        rows = page.rowCount;
        // The page as the view receives it: one text, every row copied into it.
        const QString text = page.text();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["rows"] = rows;
}

// The same search, the index file decoded on every run as if there were no cache.
void BM_SearchDecodingAfresh(benchmark::State& state) {
    Sample& s = sample();
    const SearchEngine::Criteria criteria = criteriaOf(kCases[state.range(0)]);
    state.SetLabel(kCases[state.range(0)].name);
    const QString path = s.folder.path(SearchEngine::dataFileOf(criteria.keywordMode));
    int rows = 0;
    // The store of the previous run goes only once the next has decoded its file, as a store lets
    // a replaced file go only once the new one is read.
    std::unique_ptr<DataStore> previous;
    for (auto _ : state) {
        s.selection.load(s.folder);
        auto fresh = std::make_unique<DataStore>(s.folder);
        const auto set = fresh->readScrambled(path);
        const SearchEngine::Page page =
            SearchEngine::buildPage(criteria, *fresh, set, path, s.templates, s.selection);
        rows = page.rowCount;
        // The page as the view receives it: one text, every row copied into it.
        const QString text = page.text();
        benchmark::DoNotOptimize(text.constData());
        previous = std::move(fresh);
    }
    state.counters["rows"] = rows;
}

// The floor of any search: fetch the cached records and look at every column a search reads.
void BM_IterateCachedRecords(benchmark::State& state) {
    Sample& s = sample();
    const QString path = s.folder.path(SearchEngine::dataFileOf(SearchEngine::GenericNameMode));
    static const int columns[] = {Record::RecordFlag,
                                  Record::CategoryNo,
                                  Record::GenericNameKana,
                                  Record::GenericName,
                                  Record::DosageForm,
                                  Record::FormulationTrait,
                                  Record::Content,
                                  Record::Step,
                                  Record::BrandName,
                                  Record::CompanyName,
                                  Record::NewGenericNameKana,
                                  Record::NewGenericName};
    for (auto _ : state) {
        const auto set = s.store->readScrambled(path);
        qsizetype total = 0;
        for (const Record& record : set->records)
            for (const int c : columns)
                total += record.col(c).size();
        benchmark::DoNotOptimize(total);
    }
    state.counters["records"] = double(kRecords);
}

void allCases(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < int(std::size(kCases)); ++i)
        b->Arg(i);
}

} // namespace

BENCHMARK(BM_SearchCached)->Apply(allCases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchDecodingAfresh)->Apply(allCases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IterateCachedRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
