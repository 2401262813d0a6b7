/*
 * Runs one search of the search screen and assembles the result page. The keyword mode picks the
 * index file and key column, and the run table of that file comes from the store. A Filters object
 * tests each run's last record against the keyword, the kana index button and the stockpiled-only
 * box. Rows of passing runs are copied from the table's prebuilt row string, with RowGroups
 * inserting its markup between groups. When nothing passes, an explanatory row takes their place.
 * Folded keyword columns are built on first use and cached in the store beside the table, so
 * repeated searches reuse them.
 */
#include "search/SearchEngine.h"

#include "app/PageTemplates.h"
#include "app/PageText.h"
#include "app/RowGroups.h"
#include "search/KeywordFold.h"
#include "search/RunTable.h"
#include "selection/StockpileSelection.h"
#include "store/DataSetLayout.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "store/HalfWidth.h"
#include "store/Record.h"

#include <functional>

namespace {

// Pairs a row button's caption with the comma-separated keys that button accepts.
struct RowKey {
    const char16_t* caption;
    const char16_t* key;
};

// The row buttons look for hydrochlorides: "塩酸" followed by a kana of the row.
const RowKey kRowKeys[] = {
    {u"ア行", u"塩酸ア,塩酸イ,塩酸ウ,塩酸エ,塩酸オ"}, {u"カ行", u"塩酸カ,塩酸キ,塩酸ク,塩酸ケ,塩酸コ"},
    {u"サ行", u"塩酸サ,塩酸シ,塩酸ス,塩酸セ,塩酸ソ"}, {u"タ行", u"塩酸タ,塩酸チ,塩酸ツ,塩酸テ,塩酸ト"},
    {u"ナ行", u"塩酸ナ,塩酸ニ,塩酸ヌ,塩酸ネ,塩酸ノ"}, {u"ハ行", u"塩酸ハ,塩酸ヒ,塩酸フ,塩酸ヘ,塩酸ホ"},
    {u"マ行", u"塩酸マ,塩酸ミ,塩酸ム,塩酸メ,塩酸モ"}, {u"ヤ行", u"塩酸ヤ,塩酸ユ,塩酸ヨ"},
    {u"ラ行", u"塩酸ラ,塩酸リ,塩酸ル,塩酸レ,塩酸ロ"},
};

// length is how many leading characters of the column are compared, column is the column compared,
// and key holds the accepted strings.
struct IndexFilter {
    bool on = false;
    int length = 0;
    int column = 0;
    QString key; // already in half-width form
};

// An empty caption leaves the filter off. A single kana compares one character with the caption
// itself. A row caption compares three characters with that row's list. Example: "カ行" gives length
// 3 and key "塩酸カ,塩酸キ,...", so a name starting with "塩酸キ" passes.
IndexFilter indexFilterOf(const QString& caption, int indexSet) {
    IndexFilter f;
    if (caption.isEmpty())
        return f;
    f.on = true;
    f.length = 1;
    QString key = caption;
    for (const RowKey& row : kRowKeys) {
        if (caption == QStringView(row.caption)) {
            f.length = 3;
            key = QString::fromUtf16(row.key);
            break;
        }
    }
    switch (indexSet) {
    // The brand set compares the brand name for single kana and row buttons alike.
    case SearchEngine::BrandNameSet:
        f.column = Record::BrandName;
        break;
    case SearchEngine::OldGenericNameSet:
        // Single kana compare the kana column, while row buttons compare the name column, where
        // their "塩酸" keys can appear.
        f.column = f.length == 1 ? Record::GenericNameKana : Record::GenericName;
        break;
    default:
        f.column = f.length == 1 ? Record::NewGenericNameKana : Record::NewGenericName;
        break;
    }
    // Converted once here, so every record is compared with the same half-width form.
    f.key = HalfWidth::convert(key);
    return f;
}

// The column the keyword of a mode is compared with.
int keywordColumnOf(int keywordMode) {
    switch (keywordMode) {
    case SearchEngine::NewGenericNameMode:
        return Record::NewGenericName;
    case SearchEngine::BrandNameMode:
        return Record::BrandName;
    case SearchEngine::CategoryNoMode:
        return Record::CategoryNo;
    case SearchEngine::CompanyNameMode:
        return Record::CompanyName;
    default:
        // GenericNameMode and any unknown mode fall back to the group name.
        return Record::GenericName;
    }
}

// One column of every run of a table in KeywordFold's form (null where folding changes nothing),
// made by the first keyword search that needs it and kept by the store beside the table's file, so
// a repeated search folds nothing.
using FoldedColumn = QVector<QString>;
// The key adds the table's key column and the folded column to the path, because the runs, and so
// the values, differ from one key column to another.
std::shared_ptr<const FoldedColumn> foldedColumnOf(DataStore& store,
                                                   const std::shared_ptr<const RecordSet>& set,
                                                   const QString& path,
                                                   const std::shared_ptr<const RunTable>& table, int column) {
    const QString key = QStringLiteral("folded\n") + path + QLatin1Char('\n') +
                        QString::number(table->keyColumn()) + QLatin1Char('\n') + QString::number(column);
    return store.derived<FoldedColumn>(key, set, [&] {
        const QVector<RunTable::Run>& runs = table->runs();
        auto folded = std::make_shared<FoldedColumn>(runs.size());
        QString buffer;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const QStringView value = table->lastRecord(runs[i]).col(column);
            const QStringView form = KeywordFold::fold(value, buffer);
            // fold returns the input view itself when nothing changes, so a different data pointer
            // marks a new form worth storing; other entries stay null, and the raw column is read
            // instead.
            if (form.data() != value.data())
                (*folded)[i] = form.toString();
        }
        return std::shared_ptr<const FoldedColumn>(std::move(folded));
    });
}

// The three filters, applied to a run through the record added to it last.
class Filters {
public:
    // folded gives the keyword column of every run in folded form.
    Filters(const SearchEngine::Criteria& criteria, const QString& checkedList, const RunTable& table,
            const std::function<std::shared_ptr<const FoldedColumn>(int column)>& folded)
        : m_criteria(criteria), m_checked(checkedList), m_table(table), m_mode(criteria.keywordMode),
          m_keyword(KeywordFold::keyword(criteria.keyword)), m_keywordColumn(keywordColumnOf(m_mode)),
          m_folded(m_keyword.isEmpty() ? nullptr : folded(m_keywordColumn)),
          m_index(indexFilterOf(criteria.indexCaption, criteria.indexSet)) {}

    // When this is false, buildPage copies every row and never calls pass().
    bool anyOn() const { return !m_keyword.isEmpty() || m_index.on || m_criteria.stockpiledOnly; }

    // The order means stockPasses builds its needle only for runs the other two tests let through.
    bool pass(const Record& r, qsizetype run) {
        return keywordPasses(r, run) && indexPasses(r) && stockPasses(r);
    }

private:
    // The keyword and the column are compared in their folded forms (KeywordFold).
    bool keywordPasses(const Record& r, qsizetype run) const {
        if (m_keyword.isEmpty())
            return true;
        // run indexes the folded column and the table's runs alike, since both were built over the
        // same run list.
        const QString& folded = (*m_folded)[run];
        const QStringView value = folded.isNull() ? r.col(m_keywordColumn) : QStringView(folded);
        // Category numbers must match whole, while every other mode matches any part.
        if (m_mode == SearchEngine::CategoryNoMode)
            return value == m_keyword;
        // the group's name, or the name one of its preparations is listed under or had before
        return value.contains(m_keyword) ||
               (m_mode == SearchEngine::GenericNameMode && m_table.spellings(run).contains(m_keyword));
    }

    bool indexPasses(const Record& r) const {
        if (!m_index.on)
            return true;
        // Every character turns into one or two, so the first n of the converted column come from
        // its first n characters alone.
        const auto passes = [&](int column) {
            const QString compared =
                HalfWidth::convert(r.col(column).left(m_index.length)).left(m_index.length);
            return m_index.key.contains(compared);
        };
        // the hydrochloride rows ("塩酸ア") also go by the older name the group's name stands for
        return passes(m_index.column) || (m_index.column == Record::GenericName &&
                                          !r.oldGenericName().isEmpty() && passes(Record::OldGenericName));
    }

    // Builds "/categoryNo/genericName/", or "/brandName/" in brand-name mode, and looks for it in
    // the checked list's text. Example: category 114 and name X give "/114/X/". The slashes on
    // both ends stop a shorter value from matching inside a longer one.
    bool stockPasses(const Record& r) {
        if (!m_criteria.stockpiledOnly)
            return true;
        m_needle.resize(0);
        m_needle += QLatin1Char('/');
        // Company-name mode reads the brand file, yet still keys on category and group name here.
        if (m_mode != SearchEngine::BrandNameMode) {
            m_needle += r.categoryNo();
            m_needle += QLatin1Char('/');
            m_needle += r.genericName();
        } else {
            m_needle += r.brandName();
        }
        m_needle += QLatin1Char('/');
        return m_checked.contains(m_needle);
    }

    const SearchEngine::Criteria& m_criteria;
    const QString& m_checked;
    const RunTable& m_table;
    const int m_mode;
    const QString m_keyword;
    const int m_keywordColumn;
    // Initialised after m_keyword and m_keywordColumn because it is declared after them; moving
    // this field above them would pass unset values to folded(). With an empty keyword no folded
    // column is requested.
    const std::shared_ptr<const FoldedColumn> m_folded;
    const IndexFilter m_index;
    QString m_needle;
};

} // namespace

// Brand and company modes share the brand set, group-name mode takes the older-name set, and every
// other mode the new-name set.
int SearchEngine::indexSetForKeywordMode(int keywordMode) {
    switch (keywordMode) {
    case BrandNameMode:
    case CompanyNameMode:
        return BrandNameSet;
    case GenericNameMode:
        return OldGenericNameSet;
    default:
        return NewGenericNameSet;
    }
}

// Must stay in step with keyColumnOf, because the runs of each file are keyed by the column chosen
// there.
QString SearchEngine::dataFileOf(int keywordMode) {
    switch (keywordMode) {
    case BrandNameMode:
    case CompanyNameMode:
        return DataSetLayout::folderPath(DataSetLayout::indexFile(DatabaseWriter::Index::H));
    case GenericNameMode:
        return DataSetLayout::folderPath(DataSetLayout::indexFile(DatabaseWriter::Index::O));
    default:
        return DataSetLayout::folderPath(DataSetLayout::indexFile(DatabaseWriter::Index::N));
    }
}

// Brand and company modes key on the brand name, group-name mode on the group name, and the rest
// on the new group name.
int SearchEngine::keyColumnOf(int keywordMode) {
    switch (keywordMode) {
    case BrandNameMode:
    case CompanyNameMode:
        return Record::BrandName;
    case GenericNameMode:
        return Record::GenericName;
    default:
        return Record::NewGenericName;
    }
}

QString SearchEngine::noMatchRow() {
    return QStringLiteral("<tr><td bgcolor=#FFFFFF colspan=6>一致するデータはありませんでした。</td></tr>");
}

// The detailed row appears only when a kana button and a keyword that is still non-empty after
// folding were both given. The keyword is shown trimmed and escaped; %2 occurs twice, and arg
// fills both.
QString SearchEngine::noMatchRow(const Criteria& criteria) {
    const QString keyword = KeywordFold::keyword(criteria.keyword);
    if (criteria.indexCaption.isEmpty() || keyword.isEmpty())
        return noMatchRow();
    const QString typed = PageText::escape(criteria.keyword.trimmed());
    const QString button = PageText::escape(criteria.indexCaption);
    return QStringLiteral(
               "<tr><td bgcolor=#FFFFFF colspan=6>キーワード「%1」と「%2」ボタンの両方に一致するデータは"
               "ありませんでした。キーワードを消すと「%2」だけで探せます。</td></tr>")
        .arg(typed, button);
}

SearchEngine::Page SearchEngine::RunSearch(const Criteria& criteria, DataStore& store,
                                           const PageTemplates& templates,
                                           const StockpileSelection& selection) {
    // The index file's name is resolved against the store's folder before reading.
    const QString path = store.folder().path(dataFileOf(criteria.keywordMode));
    // A record of the index that cannot be used is a fault of the index as well.
    return FileError::about(FileError::Subject::Index, [&] {
        return buildPage(criteria, store, store.readScrambled(path), path, templates, selection);
    });
}

SearchEngine::Page SearchEngine::buildPage(const Criteria& criteria, DataStore& store,
                                           const std::shared_ptr<const RecordSet>& set, const QString& path,
                                           const PageTemplates& templates,
                                           const StockpileSelection& selection) {
    // Built once per decoded set, so later searches over the same set only filter it.
    const std::shared_ptr<const RunTable> table =
        RunTable::of(store, set, keyColumnOf(criteria.keywordMode), path);
    const QVector<RunTable::Run>& runs = table->runs();
    // The folded column comes through a callback, so it is fetched only when Filters has a
    // keyword.
    Filters filters(criteria, selection.text(), *table,
                    [&](int column) { return foldedColumnOf(store, set, path, table, column); });

    Page page;
    // Four pieces: top template, base tag, rows, bottom template.
    page.pieces.reserve(4);
    page.pieces.append(templates.listTop());
    page.pieces.append(PageText::baseTag(store.folder()));
    // Long lists go out in row groups the browser lays out as they come into view.
    RowGroups groups(templates.listTop());
    QString rows;
    const QStringView all(table->rows());
    if (!filters.anyOn()) {
        // Leaves room for every row plus an eighth for what the row groups add between them.
        rows.reserve(all.size() + all.size() / 8);
        for (const RunTable::Run& run : runs) {
            groups.beforeRow(rows);
            rows += all.mid(run.rowBegin, run.rowLength);
        }
        page.rowCount = int(runs.size());
    } else {
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const RunTable::Run& run = runs[i];
            // The run's index goes along because the folded column and the spellings are both
            // indexed by run.
            if (!filters.pass(table->lastRecord(run), i))
                continue;
            groups.beforeRow(rows);
            rows += all.mid(run.rowBegin, run.rowLength);
            ++page.rowCount;
        }
    }
    groups.finish(rows);
    page.pieces.append(rows);
    if (page.rowCount == 0)
        page.pieces.last() = noMatchRow(criteria);
    page.pieces.append(templates.listBottom());
    return page;
}
