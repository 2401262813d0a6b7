/*
 * Runs SearchEngine end to end over a temporary application folder. Records are written as
 * database lines into the three index files, and a Fixture runs RunSearch with the given Criteria;
 * the row markup of the page is then parsed back into pipe-joined cells for comparison. The tests
 * cover run merging, each mode's keyword filter, kana index buttons, the stockpile filter,
 * escaping, detail links, file errors, per-file caching and prepared data handed over through
 * futures. Each Fixture owns its folder, store and selection, so only the static price-list
 * fixture is shared between rows.
 */
#include "app/PageTemplates.h"
#include "app/PageText.h"
#include "pricelist/DataBuilder.h"
#include "reading/NameReader.h"
#include "search/DetailLink.h"
#include "search/RunTable.h"
#include "search/SearchEngine.h"
#include "selection/StockpileSelection.h"
#include "store/DataStore.h"
#include "store/DatabaseHealth.h"
#include "store/FileError.h"
#include "store/LineCodec.h"
#include "store/Record.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <thread>

namespace {

using Columns = QMap<int, QString>;

// A database line: category, generic name and any further columns; the record flag is "1".
QString rec(const QString& category, const QString& name, Columns more = {}) {
    Columns cols = std::move(more);
    // The flag defaults to "1" only when the caller gave none, so tests can pass "0", "00" or ""
    // to probe the skip rule.
    if (!cols.contains(Record::RecordFlag))
        cols.insert(Record::RecordFlag, QStringLiteral("1"));
    // Category and name are inserted last, so they override any entry for the same columns passed
    // in more.
    cols.insert(Record::CategoryNo, category);
    cols.insert(Record::GenericName, name);
    return TempAppFolder::databaseLine(cols);
}

// Marker strings used as the page's top and bottom templates, so rows() can check that the page
// begins and ends with them.
const QString kTop = QStringLiteral("<TOP>");
const QString kBot = QStringLiteral("<BOT>");

// The rows of the page as "category/name|key|category|forms|trait|contents|step", link values decoded on
// their own (not through the code under test). Fails the test when the row text has any other shape.
QStringList parseRows(const QString& rows) {
    // A row has six cells. The first holds a QVDetail link whose href carries category and name
    // and whose text is the key; then come category, forms, trait, contents and step. The category
    // capture stops at the first slash, so any later slash belongs to the name.
    static const QRegularExpression row(
        QStringLiteral("<tr><td><a href=\"QVDetail:([^\"/]*)/([^\"]*)\">(.*?)</a></td>"
                       "<td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td></tr>"));
    QStringList out;
    qsizetype at = 0;
    while (at < rows.size()) {
        // Each match is anchored at the current offset, so rows must follow one another with
        // nothing between; leftover text becomes an UNPARSED entry that makes the comparison fail.
        const auto m = row.match(rows, at, QRegularExpression::NormalMatch,
                                 QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            out.append(QStringLiteral("UNPARSED:") + rows.mid(at));
            break;
        }
        QStringList cells;
        // The href parts are percent-decoded here with QUrl rather than through DetailLink, so an
        // encoding error in the code under test is not hidden by the same error in decoding.
        cells << QUrl::fromPercentEncoding(m.captured(1).toLatin1()) + QLatin1Char('/') +
                     QUrl::fromPercentEncoding(m.captured(2).toLatin1());
        for (int i = 3; i <= 8; ++i)
            cells << m.captured(i);
        out.append(cells.join(QLatin1Char('|')));
        // Parsing resumes exactly where the previous row ended.
        at = m.capturedEnd();
    }
    return out;
}

// Picks field 1 of each parsed row, the link text that serves as the row's key.
QStringList keysOf(const QStringList& rows) {
    QStringList keys;
    for (const QString& r : rows)
        keys.append(r.section(QLatin1Char('|'), 1, 1));
    return keys;
}

struct Fixture {
    // Members are initialised in declaration order, and store is built from app's folder, so app
    // must stay declared before store.
    TempAppFolder app;
    // Top and bottom are the marker strings; the other two templates are left empty.
    const PageTemplates templates{kTop, kBot, QString(), QString()};
    StockpileSelection selection;
    DataStore store{app.folder()};

    // Writes the same lines to all three index files, so a search finds them whichever file its
    // mode reads.
    void allFiles(const QStringList& lines) const {
        for (const char* name : {"\\Data\\data1o.txt", "\\Data\\data1n.txt", "\\Data\\data1h.txt"})
            app.writeScrambled(QString::fromLatin1(name), lines);
    }
    // indexSet defaults to NewGenericNameSet, and an empty caption applies no kana button.
    SearchEngine::Page search(int mode, const QString& keyword = QString(),
                              const QString& caption = QString(),
                              int indexSet = SearchEngine::NewGenericNameSet, bool stockpiledOnly = false) {
        SearchEngine::Criteria c;
        c.keywordMode = mode;
        c.keyword = keyword;
        c.indexCaption = caption;
        c.indexSet = indexSet;
        c.stockpiledOnly = stockpiledOnly;
        // The selection is reloaded before every search, so a Checked.txt written between searches
        // takes effect.
        selection.load(app.folder());
        return SearchEngine::RunSearch(c, store, templates, selection);
    }
    // The rows of a page whose frame is checked; an empty list for the no-match page.
    static QStringList rows(const SearchEngine::Page& page) {
        // A valid page has exactly four pieces: top template, base tag, rows and bottom template;
        // any other shape gives a sentinel row that fails the comparison.
        if (page.pieces.size() != 4 || page.pieces[0] != kTop || page.pieces[3] != kBot)
            return {QStringLiteral("BAD FRAME")};
        // With no rows, the third piece must be the plain no-match row; tests expecting a tailored
        // no-match message read pieces[2] themselves.
        if (page.rowCount == 0)
            return page.pieces[2] == SearchEngine::noMatchRow() ? QStringList() : QStringList{"BAD EMPTY"};
        const QStringList parsed = parseRows(page.pieces[2]);
        // rowCount must agree with the number of rows actually parsed.
        if (parsed.size() != page.rowCount)
            return {QStringLiteral("BAD COUNT")};
        return parsed;
    }
};

// Columns for one preparation: dosage form, content, step and formulation trait. Empty arguments
// still set their columns, to empty text.
Columns form(const QString& dosage, const QString& content = QString(), const QString& step = QString(),
             const QString& trait = QString()) {
    return {{Record::DosageForm, dosage},
            {Record::Content, content},
            {Record::Step, step},
            {Record::FormulationTrait, trait}};
}

} // namespace

class TestSearchEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // How records merge into runs and what a row shows; 一般名 mode, so the key is column 6.
    void runs_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("アスピリン"), b = QStringLiteral("ブロチゾラム");

        // Expected rows read category/name|key|category|forms|trait|contents|step. Each form and
        // content is written as a space plus the text plus <br>, and an empty trait or step shows
        // as &nbsp;.
        QTest::newRow("one record, empty cells")
            << QStringList{rec("114", a, form("錠"))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br>|&nbsp;| <br>|&nbsp;"};
        // Three records form one run. 錠 is listed once, 100mg appears once though seen twice, and
        // the trait shown is C, the last record's.
        QTest::newRow("consecutive records merge, form listed once")
            << QStringList{rec("114", a, form("錠", "100mg", "", "A")),
                           rec("114", a, form("錠", "300mg", "", "B")),
                           rec("114", a, form("散", "100mg", "", "C"))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br> 散<br>|C| 100mg<br> 300mg<br>|&nbsp;"};
        // Records merge only when consecutive, so the record in between makes the third record a
        // run of its own.
        QTest::newRow("run split by an intervening record")
            << QStringList{rec("114", a, form("錠")), rec("114", b, form("散")), rec("114", a, form("液"))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br>|&nbsp;| <br>|&nbsp;",
                           "114/ブロチゾラム|ブロチゾラム|114| 散<br>|&nbsp;| <br>|&nbsp;",
                           "114/アスピリン|アスピリン|114| 液<br>|&nbsp;| <br>|&nbsp;"};
        QTest::newRow("same name in another category is another run")
            << QStringList{rec("114", a, form("錠")), rec("339", a, form("錠"))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br>|&nbsp;| <br>|&nbsp;",
                           "339/アスピリン|アスピリン|339| 錠<br>|&nbsp;| <br>|&nbsp;"};
        QTest::newRow("last run of the file is listed")
            << QStringList{rec("114", a, form("錠")), rec("112", b, form("錠", "0.25mg", "2"))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br>|&nbsp;| <br>|&nbsp;",
                           "112/ブロチゾラム|ブロチゾラム|112| 錠<br>|&nbsp;| 0.25mg<br>|2"};
        // A record with an empty category opens no run of its own: its form and content join the
        // next record's run, and its step 1 is shown as the first non-empty step.
        QTest::newRow("empty column 3 merges into the next record")
            << QStringList{rec("", a, form("注", "1A", "1")), rec("114", a, form("錠", "100mg", "2"))}
            << QStringList{"114/アスピリン|アスピリン|114| 注<br> 錠<br>|&nbsp;| 1A<br> 100mg<br>|1"};
        // Merging ignores the name here: the empty-category ブロチゾラム record is folded into the
        // following アスピリン run.
        QTest::newRow("empty column 3 merges even into another name")
            << QStringList{rec("", b, form("注")), rec("114", a, form("錠"))}
            << QStringList{"114/アスピリン|アスピリン|114| 注<br> 錠<br>|&nbsp;| <br>|&nbsp;"};
        // The empty-category record closes the open 錠 run, and its 散 is carried into the run that
        // the next record starts.
        QTest::newRow("empty column 3 after a run closes it and starts the next")
            << QStringList{rec("114", a, form("錠")), rec("", a, form("散")), rec("114", a, form("液"))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br>|&nbsp;| <br>|&nbsp;",
                           "114/アスピリン|アスピリン|114| 散<br> 液<br>|&nbsp;| <br>|&nbsp;"};
        // A trailing empty-category record has no next record to join, so nothing of it is shown.
        QTest::newRow("empty column 3 as last record is dropped")
            << QStringList{rec("114", a, form("錠")), rec("", a, form("散"))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br>|&nbsp;| <br>|&nbsp;"};
        // A record flagged 0 is skipped entirely and does not break the run around it, so 錠 and 液
        // still merge.
        QTest::newRow("skipped record neither shows nor splits")
            << QStringList{rec("114", a, form("錠")), rec("114", b, {{Record::RecordFlag, "0"}}),
                           rec("114", a, form("液"))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br> 液<br>|&nbsp;| <br>|&nbsp;"};
        // Flags "00" and "" are not exactly "0", so both records are shown, with empty form and
        // content cells.
        QTest::newRow("only flag exactly 0 skips")
            << QStringList{rec("114", a, {{Record::RecordFlag, "00"}}),
                           rec("112", b, {{Record::RecordFlag, ""}})}
            << QStringList{"114/アスピリン|アスピリン|114| <br>|&nbsp;| <br>|&nbsp;",
                           "112/ブロチゾラム|ブロチゾラム|112| <br>|&nbsp;| <br>|&nbsp;"};
        // Step 3 is the first non-empty step, so step 4 is ignored; the trait shown is Y, the last
        // record's.
        QTest::newRow("step is the first non-empty one, trait the last seen")
            << QStringList{rec("114", a, form("錠", "", "", "X")), rec("114", a, form("錠", "", "3", "")),
                           rec("114", a, form("錠", "", "4", "Y"))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br>|Y| <br>|3"};
        // Contents are compared as raw text, so quoted and unquoted 100mg count as two entries and
        // the repeated quoted one as a duplicate; both are displayed without quotes.
        QTest::newRow("content without double quotes, distinct by raw text")
            << QStringList{rec("114", a, form("錠", "\"100mg\"")), rec("114", a, form("錠", "100mg")),
                           rec("114", a, form("錠", "\"100mg\""))}
            << QStringList{"114/アスピリン|アスピリン|114| 錠<br>|&nbsp;| 100mg<br> 100mg<br>|&nbsp;"};
        // A form is only added when it does not occur in the list text built so far, so 錠, found
        // inside "a 錠", is not added again.
        QTest::newRow("a form already inside the list text is not added")
            << QStringList{rec("114", a, form("a 錠")), rec("114", a, form("錠"))}
            << QStringList{"114/アスピリン|アスピリン|114| a 錠<br>|&nbsp;| <br>|&nbsp;"};
        // An empty file and a file holding only skipped records both give the no-match page, which
        // rows() turns into an empty list.
        QTest::newRow("empty file") << QStringList{} << QStringList{};
        QTest::newRow("only skipped records")
            << QStringList{rec("114", a, {{Record::RecordFlag, "0"}})} << QStringList{};
    }
    void runs() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        Fixture f;
        f.allFiles(lines);
        // In GenericNameMode runs are keyed and listed by the generic name column.
        const auto page = f.search(SearchEngine::GenericNameMode);
        QCOMPARE(Fixture::rows(page), expected);
        QCOMPARE(page.rowCount, expected.size());
    }

    // The keyword filter of each mode, on a fixture where each mode's column differs. Keyword and
    // column are compared with surrounding spaces dropped and kana and width folded; case counts.
    void keywordFilter_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("keys");
        using S = SearchEngine;
        // The brand is written with full-width letters and digits, so the ASCII keyword 100mg only
        // finds it through folding.
        const QString bayer = QStringLiteral("バイアスピリン錠１００ｍｇ");
        QTest::newRow("一般名 contains") << int(S::GenericNameMode) << "ピリ" << QStringList{"アスピリン"};
        QTest::newRow("一般名 half-width kana")
            << int(S::GenericNameMode) << "ｱｽﾋﾟﾘﾝ" << QStringList{"アスピリン"};
        QTest::newRow("一般名 hiragana") << int(S::GenericNameMode) << "あすぴ" << QStringList{"アスピリン"};
        // Folding keeps letter case, so lower-case abc does not match ABCミン.
        QTest::newRow("一般名 is case-sensitive") << int(S::GenericNameMode) << "abc" << QStringList{};
        QTest::newRow("一般名 exact case") << int(S::GenericNameMode) << "ABC" << QStringList{"ABCミン"};
        QTest::newRow("一般名 full-width letters")
            << int(S::GenericNameMode) << "ＡＢＣ" << QStringList{"ABCミン"};
        QTest::newRow("一般名 spaces of both widths around")
            << int(S::GenericNameMode) << " 　アスピリン　 " << QStringList{"アスピリン"};
        // Inner spaces are not trimmed, so アス ピリン is not contained in アスピリン.
        QTest::newRow("一般名 inner space counts")
            << int(S::GenericNameMode) << "アス ピリン" << QStringList{};
        // An empty keyword, or one made only of spaces, applies no filter, and rows come out in
        // file order.
        QTest::newRow("一般名 empty lists all")
            << int(S::GenericNameMode) << "" << QStringList{"アスピリン", "ABCミン", "ブロチゾラム"};
        QTest::newRow("一般名 spaces alone list all")
            << int(S::GenericNameMode) << "　 " << QStringList{"アスピリン", "ABCミン", "ブロチゾラム"};
        // This mode keys rows by the new generic name column instead of column 6.
        QTest::newRow("新一般名 shows column 29")
            << int(S::NewGenericNameMode) << "ゾラム" << QStringList{"新ブロチゾラム"};
        QTest::newRow("新一般名 hiragana")
            << int(S::NewGenericNameMode) << "ぶろち" << QStringList{"新ブロチゾラム"};
        // Both sides are folded, so the half-width column value and the hiragana keyword meet as
        // full-width katakana.
        QTest::newRow("新一般名 half-width column, hiragana keyword")
            << int(S::NewGenericNameMode) << "えーびー" << QStringList{"新ｴｰﾋﾞｰｼｰ"};
        // Only the new generic name column is searched in this mode, so ABC, which is in column 6,
        // is not found.
        QTest::newRow("新一般名 ignores column 6") << int(S::NewGenericNameMode) << "ABC" << QStringList{};
        QTest::newRow("販売名 shows brand") << int(S::BrandNameMode) << "バイ" << QStringList{bayer};
        QTest::newRow("販売名 ASCII finds full-width")
            << int(S::BrandNameMode) << "100mg" << QStringList{bayer};
        QTest::newRow("販売名 half-width kana") << int(S::BrandNameMode) << "ﾊﾞｲｱｽ" << QStringList{bayer};
        // Company name mode filters on the company column but lists the brand as key, because it
        // uses the brand index set.
        QTest::newRow("会社名 shows brand")
            << int(S::CompanyNameMode) << "日本" << QStringList{"レンドルミン錠"};
        QTest::newRow("会社名 hiragana")
            << int(S::CompanyNameMode) << "べーりんがー" << QStringList{"レンドルミン錠"};
        QTest::newRow("会社名 half-width kana")
            << int(S::CompanyNameMode) << "ﾍﾞｰﾘﾝｶﾞｰ" << QStringList{"レンドルミン錠"};
        // A two-digit keyword matches no category even though 11 begins both 112 and 114, so
        // categories are not matched by containment.
        QTest::newRow("薬効番号 two digits finds nothing") << int(S::CategoryNoMode) << "11" << QStringList{};
        // A category match is listed under the new generic name, the key column of the index set
        // this mode uses.
        QTest::newRow("薬効番号 three digits")
            << int(S::CategoryNoMode) << "112" << QStringList{"新ブロチゾラム"};
        QTest::newRow("薬効番号 full-width digits")
            << int(S::CategoryNoMode) << "１１２" << QStringList{"新ブロチゾラム"};
        QTest::newRow("薬効番号 spaces around")
            << int(S::CategoryNoMode) << " 112　" << QStringList{"新ブロチゾラム"};
    }
    void keywordFilter() {
        QFETCH(int, mode);
        QFETCH(QString, keyword);
        QFETCH(QStringList, keys);
        Fixture f;
        // Three records whose generic, brand, company and new generic names all differ, so the
        // result shows which column each mode reads.
        f.allFiles({rec("339", "アスピリン",
                        {{Record::BrandName, "バイアスピリン錠１００ｍｇ"},
                         {Record::CompanyName, "バイエル薬品"},
                         {Record::NewGenericName, "新アスピリン"}}),
                    rec("114", "ABCミン",
                        {{Record::BrandName, "エービー錠"},
                         {Record::CompanyName, "東和"},
                         {Record::NewGenericName, "新ｴｰﾋﾞｰｼｰ"}}),
                    rec("112", "ブロチゾラム",
                        {{Record::BrandName, "レンドルミン錠"},
                         {Record::CompanyName, "日本ベーリンガー"},
                         {Record::NewGenericName, "新ブロチゾラム"}})});
        // Only the keys are compared; the other cells are covered by runs.
        QCOMPARE(keysOf(Fixture::rows(f.search(mode, keyword))), keys);
    }

    // 一般名 mode lists groups by the name they show and finds them by any name their
    // preparations go by: their own 成分名 (column 29) and their older name (column 27).
    void otherSpellings_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("keys");
        using S = SearchEngine;
        QTest::newRow("the group's name")
            << int(S::GenericNameMode) << "ピオグリタゾン塩酸塩" << QStringList{"ピオグリタゾン塩酸塩"};
        QTest::newRow("the older name")
            << int(S::GenericNameMode) << "塩酸ピオグリタゾン" << QStringList{"ピオグリタゾン塩酸塩"};
        // The keyword mixes hiragana and half-width katakana; folding lets it match the older name
        // 塩酸ピオグリタゾン.
        QTest::newRow("the older name, half-width and hiragana")
            << int(S::GenericNameMode) << "塩酸ぴおｸﾞﾘ" << QStringList{"ピオグリタゾン塩酸塩"};
        // The row shows the group name even when only the second record's own name matches the
        // keyword.
        QTest::newRow("a preparation's own name, not the first of the group")
            << int(S::GenericNameMode) << "ヘミペンタ" << QStringList{"ペメトレキセドナトリウム水和物"};
        QTest::newRow("the older name of a besilate")
            << int(S::GenericNameMode) << "ベシル酸アムロジピン" << QStringList{"アムロジピンベシル酸塩"};
        // ナトリウム occurs in the names of two groups, and both are listed in file order.
        QTest::newRow("a name shared by two groups finds both")
            << int(S::GenericNameMode) << "ナトリウム"
            << QStringList{"ペメトレキセドナトリウム水和物", "ロキソプロフェンナトリウム水和物"};
        // 新一般名 mode reads only column 29, so the older name finds nothing there.
        QTest::newRow("新一般名 does not read the older name")
            << int(S::NewGenericNameMode) << "塩酸ピオグリタゾン" << QStringList{};
        // In 新一般名 mode each distinct own name makes its own row, so the one ペメトレキセド group of 一般名
        // mode shows as two.
        QTest::newRow("新一般名 lists each 成分名 on its own")
            << int(S::NewGenericNameMode) << "ペメトレキセド"
            << QStringList{"ペメトレキセドナトリウム水和物", "ペメトレキセドナトリウムヘミペンタ水和物"};
    }
    void otherSpellings() {
        QFETCH(int, mode);
        QFETCH(QString, keyword);
        QFETCH(QStringList, keys);
        // Builds a record from its category, group name (column 6), own name and older name.
        const auto r = [](const QString& category, const QString& group, const QString& own,
                          const QString& old) {
            return rec(category, group, {{Record::NewGenericName, own}, {Record::OldGenericName, old}});
        };
        const QString pemetrexed = QStringLiteral("ペメトレキセドナトリウム水和物");
        Fixture f;
        f.allFiles({r("189", "ピオグリタゾン塩酸塩", "ピオグリタゾン塩酸塩", "塩酸ピオグリタゾン"),
                    r("422", pemetrexed, pemetrexed, ""),
                    r("422", pemetrexed, "ペメトレキセドナトリウムヘミペンタ水和物", ""),
                    r("217", "アムロジピンベシル酸塩", "アムロジピンベシル酸塩", "ベシル酸アムロジピン"),
                    r("114", "ロキソプロフェンナトリウム水和物", "ロキソプロフェンナトリウム水和物", "")});
        // Keys are compared in file order.
        QCOMPARE(keysOf(Fixture::rows(f.search(mode, keyword))), keys);
    }

    // The names the price list prints find their groups in the default mode of data built from the
    // committed July list, and an older name still finds its group.
    void listedNamesFindTheirGroups_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("group");
        QTest::newRow("besilate") << "アムロジピンベシル酸塩"
                                  << "アムロジピンベシル酸塩";
        QTest::newRow("hydrate") << "ロキソプロフェンナトリウム水和物"
                                 << "ロキソプロフェンナトリウム水和物";
        QTest::newRow("older name") << "塩酸ピオグリタゾン"
                                    << "ピオグリタゾン塩酸塩";
        QTest::newRow("biosimilar's own name") << "インフリキシマブ後続２"
                                               << "インフリキシマブ（遺伝子組換え）";
    }
    void listedNamesFindTheirGroups() {
        QFETCH(QString, keyword);
        QFETCH(QString, group);
        // The database is built once from the price-list CSV in the source tree and kept in a
        // static fixture shared by all rows; it is never deleted, so its folder lasts for the
        // whole process.
        static Fixture* const f = [] {
            auto* built = new Fixture;
            DataBuilder::Options options;
            options.priceLists = {
                QStringLiteral(TANSY_SOURCE_DIR "/data/pricelist/drug-price-list-2025-07-16.csv")};
            const NameReader reader;
            // prepare turns the price lists into database lines using the name reader, and
            // writeDatabase writes them into the fixture's Data folder.
            DataBuilder::writeDatabase(DataBuilder::prepare(options, reader).databaseLines,
                                       built->app.path(QStringLiteral("\\Data")));
            return built;
        }();
        const QStringList keys = keysOf(Fixture::rows(f->search(SearchEngine::GenericNameMode, keyword)));
        // The group only has to be among the results; on failure, the message lists every key that
        // was found.
        QVERIFY2(keys.contains(group), qPrintable(keys.join(QLatin1Char(','))));
    }

    // A kana button pressed with a keyword left in the box: an empty result says both applied.
    void noMatchNamesKeywordAndButton_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("row");
        // With only a button, only a keyword, or a keyword of spaces alone, the page falls back to
        // the plain no-match row.
        const QString plain = SearchEngine::noMatchRow();
        QTest::newRow("keyword and button")
            << "114"
            << "ロ"
            << "<tr><td bgcolor=#FFFFFF colspan=6>キーワード「114」と「ロ」ボタンの両方に一致するデータは"
               "ありませんでした。キーワードを消すと「ロ」だけで探せます。</td></tr>";
        // The message quotes the keyword with its surrounding spaces trimmed and its markup
        // characters escaped.
        QTest::newRow("the keyword as typed, escaped")
            << " <b>&x "
            << "ロ"
            << "<tr><td bgcolor=#FFFFFF "
               "colspan=6>キーワード「&lt;b&gt;&amp;x」と「ロ」ボタンの両方に一致するデータは"
               "ありませんでした。キーワードを消すと「ロ」だけで探せます。</td></tr>";
        QTest::newRow("button alone") << ""
                                      << "ロ" << plain;
        QTest::newRow("spaces alone are no keyword") << "　 "
                                                     << "ロ" << plain;
        QTest::newRow("keyword alone") << "114"
                                       << "" << plain;
    }
    void noMatchNamesKeywordAndButton() {
        QFETCH(QString, keyword);
        QFETCH(QString, caption);
        QFETCH(QString, row);
        Fixture f;
        // The only record's reading starts with ア, so the ロ button matches nothing and every row
        // here ends on a no-match page.
        f.allFiles({rec("339", "アスピリン", {{Record::GenericNameKana, "アスピリン"}})});
        const SearchEngine::Page page =
            f.search(SearchEngine::GenericNameMode, keyword, caption, SearchEngine::OldGenericNameSet);
        QCOMPARE(page.rowCount, 0);
        QCOMPARE(page.pieces.value(2), row);
    }

    // The hydrochloride rows of the 一般名 index ("塩酸カ") also go by the older name, now that
    // groups show the official one.
    void hydrochlorideRowsReadOlderName() {
        Fixture f;
        // Only カルテオロール塩酸塩, whose older name begins with 塩酸カ, is listed under カ行. カロナール has an
        // empty older name, and セチリジン塩酸塩's older name begins with 塩酸セ.
        f.allFiles({rec("131", "カルテオロール塩酸塩", {{Record::OldGenericName, "塩酸カルテオロール"}}),
                    rec("114", "カロナール", {{Record::OldGenericName, ""}}),
                    rec("449", "セチリジン塩酸塩", {{Record::OldGenericName, "塩酸セチリジン"}})});
        QCOMPARE(keysOf(Fixture::rows(f.search(SearchEngine::GenericNameMode, QString(),
                                               QStringLiteral("カ行"), SearchEngine::OldGenericNameSet))),
                 QStringList{QStringLiteral("カルテオロール塩酸塩")});
    }

    // The kana index: compared column per index set, half-width comparison, hydrochloride rows.
    // Each set is searched in the keyword mode that brings it, so the listed key is the set's name column.
    void indexFilter_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("indexSet");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("keys");
        using S = SearchEngine;
        // Readings in column 28 are compared in half-width form, where ガ is ｶ plus a mark, so
        // records 111, 112, 114 and 116 pass; record 113, with an empty reading, passes too.
        QTest::newRow("カ over column 28 takes ガ, half-width ｶ and an empty reading")
            << "カ" << int(S::NewGenericNameSet) << ""
            << QStringList{"塩酸ｶﾙﾃｵﾛｰﾙ", "ガスター", "塩", "カロナール", "塩酸ガスチン"};
        // In half-width form パ begins with ﾊ, so record 115 passes; record 113's empty reading
        // passes again.
        QTest::newRow("ハ takes パ") << "ハ" << int(S::NewGenericNameSet) << ""
                                     << QStringList{"塩", "パナルジン"};
        // Column 5 readings: only record 111's reading begins with ア, and record 114, whose
        // reading is empty, also passes; it shows an empty key.
        QTest::newRow("ア over column 5")
            << "ア" << int(S::OldGenericNameSet) << "" << QStringList{"塩酸カルテオロール", ""};
        QTest::newRow("ア over column 13") << "ア" << int(S::BrandNameSet) << "" << QStringList{"アレグラ"};
        QTest::newRow("カ over column 13")
            << "カ" << int(S::BrandNameSet) << "" << QStringList{"ガスター", "カロナール"};
        // For 行 captions over column 6, names passing are those beginning 塩酸 followed by a kana of
        // that row. 塩酸 alone and the empty name have no such kana and pass every row, as サ行 and ヤ行
        // show.
        QTest::newRow("カ行 over column 6: 塩酸ガ, short and empty names pass")
            << "カ行" << int(S::OldGenericNameSet) << ""
            << QStringList{"塩酸カルテオロール", "塩酸ガバペン", "塩酸", "", "塩酸コデイン"};
        QTest::newRow("サ行 over column 6")
            << "サ行" << int(S::OldGenericNameSet) << "" << QStringList{"塩酸", "", "塩酸セルトラリン"};
        QTest::newRow("ヤ行 over column 6")
            << "ヤ行" << int(S::OldGenericNameSet) << "" << QStringList{"塩酸", ""};
        // Over column 29, 塩酸ｶﾙﾃｵﾛｰﾙ and 塩酸ガスチン have a カ-row kana after 塩酸, and the short 塩 passes.
        QTest::newRow("カ行 over column 29")
            << "カ行" << int(S::NewGenericNameSet) << "" << QStringList{"塩酸ｶﾙﾃｵﾛｰﾙ", "塩", "塩酸ガスチン"};
        // The kana button and the keyword must both hold, leaving only 塩酸コデイン.
        QTest::newRow("index and keyword both apply")
            << "カ行" << int(S::OldGenericNameSet) << "コデ" << QStringList{"塩酸コデイン"};
    }
    void indexFilter() {
        QFETCH(QString, caption);
        QFETCH(int, indexSet);
        QFETCH(QString, keyword);
        QFETCH(QStringList, keys);
        auto r = [](const QString& cat, const QString& name, const QString& kana, const QString& newName,
                    const QString& newKana, const QString& brand) {
            return rec(cat, name,
                       {{Record::GenericNameKana, kana},
                        {Record::NewGenericName, newName},
                        {Record::NewGenericNameKana, newKana},
                        {Record::BrandName, brand}});
        };
        Fixture f;
        // Six records with different values in every compared column, so each caption and index
        // set picks out a recognisable subset.
        f.allFiles(
            {r("111", "塩酸カルテオロール", "アンサンカルテオロール", "塩酸ｶﾙﾃｵﾛｰﾙ", "ｶﾙﾃｵﾛｰﾙ", "ミケラン"),
             r("112", "塩酸ガバペン", "エンサンガバペン", "ガスター", "ガスター", "ガスター"),
             r("113", "塩酸", "エンサン", "塩", "", "アレグラ"),
             r("114", "", "", "カロナール", "カロナール", "カロナール"),
             r("115", "塩酸コデイン", "エンサンコデイン", "パナルジン", "パナルジン", "パナルジン"),
             r("116", "塩酸セルトラリン", "エンサンセルトラリン", "塩酸ガスチン", "ｶﾙﾃｵﾛｰﾙ",
               "ジェイゾロフト")});
        const int mode = indexSet == SearchEngine::BrandNameSet        ? SearchEngine::BrandNameMode
                         : indexSet == SearchEngine::OldGenericNameSet ? SearchEngine::GenericNameMode
                                                                       : SearchEngine::NewGenericNameMode;
        QCOMPARE(keysOf(Fixture::rows(f.search(mode, keyword, caption, indexSet))), keys);
    }

    // After 会社名 is clicked the index set is 販売名: a kana search reads data1h.txt and lists brands.
    void companyModeKanaSearchListsBrandsFromBrandFile() {
        Fixture f;
        // The other two index files hold a brand beginning with カ as well, so seeing it listed
        // would show the wrong file was read.
        const QString inOtherFiles = rec("114", "カフェイン", {{Record::BrandName, "カフコデ"}});
        f.app.writeScrambled("\\Data\\data1o.txt", {inOtherFiles});
        f.app.writeScrambled("\\Data\\data1n.txt", {inOtherFiles});
        f.app.writeScrambled("\\Data\\data1h.txt",
                             {rec("114", "アセトアミノフェン", {{Record::BrandName, "カロナール錠２００"}}),
                              rec("114", "アセトアミノフェン", {{Record::BrandName, "カロナール錠３００"}}),
                              rec("232", "ファモチジン", {{Record::BrandName, "ガスター錠"}}),
                              rec("449", "フェキソフェナジン", {{Record::BrandName, "アレグラ錠"}})});
        const int set = SearchEngine::indexSetForKeywordMode(SearchEngine::CompanyNameMode);
        QCOMPARE(set, int(SearchEngine::BrandNameSet));
        const QStringList rows =
            Fixture::rows(f.search(SearchEngine::CompanyNameMode, QString(), QStringLiteral("カ"), set));
        // Brands are listed in file order; the brand beginning with ア fails カ, while the one
        // beginning with ガ passes.
        QCOMPARE(keysOf(rows), (QStringList{"カロナール錠２００", "カロナール錠３００", "ガスター錠"}));
        // The link still carries the group key, not the brand.
        QVERIFY(rows[0].startsWith(QStringLiteral("114/アセトアミノフェン|")));
    }

    void keywordModeSelectsIndexSet_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("set");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("keyColumn");
        using S = SearchEngine;
        // Each mode maps to an index set, to the file that set reads and to the column its rows
        // are keyed by; 薬効番号 shares 新一般名's set, and 会社名 shares 販売名's.
        QTest::newRow("新一般名") << int(S::NewGenericNameMode) << int(S::NewGenericNameSet)
                                  << "\\Data\\data1n.txt" << int(Record::NewGenericName);
        QTest::newRow("販売名") << int(S::BrandNameMode) << int(S::BrandNameSet) << "\\Data\\data1h.txt"
                                << int(Record::BrandName);
        QTest::newRow("薬効番号") << int(S::CategoryNoMode) << int(S::NewGenericNameSet)
                                  << "\\Data\\data1n.txt" << int(Record::NewGenericName);
        QTest::newRow("一般名") << int(S::GenericNameMode) << int(S::OldGenericNameSet)
                                << "\\Data\\data1o.txt" << int(Record::GenericName);
        QTest::newRow("会社名") << int(S::CompanyNameMode) << int(S::BrandNameSet) << "\\Data\\data1h.txt"
                                << int(Record::BrandName);
    }
    void keywordModeSelectsIndexSet() {
        QFETCH(int, mode);
        QFETCH(int, set);
        QFETCH(QString, file);
        QFETCH(int, keyColumn);
        QCOMPARE(SearchEngine::indexSetForKeywordMode(mode), set);
        // Only the mode's own file is read: it alone holds a record.
        Fixture f;
        // All three files exist but are empty, so no missing-file error can hide which file was
        // read.
        for (const char* name : {"\\Data\\data1o.txt", "\\Data\\data1n.txt", "\\Data\\data1h.txt"})
            f.app.writeScrambled(QString::fromLatin1(name), {});
        f.app.writeScrambled(file,
                             {rec("114", "G", {{Record::NewGenericName, "N"}, {Record::BrandName, "B"}})});
        // The mode's own file holds one record whose three name columns differ, so the key shows
        // which column was used.
        const QStringList keys = keysOf(Fixture::rows(f.search(mode)));
        QCOMPARE(keys.size(), 1);
        // Keys G, B and N stand for the generic, brand and new generic name columns.
        QCOMPARE(keys[0], keyColumn == Record::GenericName ? "G"
                          : keyColumn == Record::BrandName ? "B"
                                                           : "N");
    }

    void stockpiledOnly_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("keys");
        using S = SearchEngine;
        QTest::newRow("empty stockpile") << int(S::GenericNameMode) << QStringList{} << QStringList{};
        QTest::newRow("empty stockpile, brand mode")
            << int(S::BrandNameMode) << QStringList{} << QStringList{};
        // A stockpile entry is slash-delimited: category, group name, brand. In 一般名 mode a run
        // passes when category and group match, so only category 114 is listed.
        QTest::newRow("group key of one category")
            << int(S::GenericNameMode) << QStringList{"/114/アスピリン/アスピリン錠/"}
            << QStringList{"アスピリン"};
        // In 販売名 mode only the brand field counts; this entry's category and group match no
        // record.
        QTest::newRow("brand mode tests the brand alone")
            << int(S::BrandNameMode) << QStringList{"/999/other/アスピリン錠/"}
            << QStringList{"アスピリン錠"};
        // A stocked group does not bring in its brands: the brand actually listed here matches no
        // record.
        QTest::newRow("brand mode, unlisted brand of a stocked group")
            << int(S::BrandNameMode) << QStringList{"/114/アスピリン/別の錠/"} << QStringList{};
        // Names must match a whole field, so アスピリンX does not match アスピリン.
        QTest::newRow("name must match whole between slashes")
            << int(S::GenericNameMode) << QStringList{"/114/アスピリンX/a/"} << QStringList{};
    }
    void stockpiledOnly() {
        QFETCH(int, mode);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, keys);
        Fixture f;
        f.allFiles({rec("114", "アスピリン", {{Record::BrandName, "アスピリン錠"}}),
                    rec("339", "アスピリン", {{Record::BrandName, "アスピリン散"}})});
        // Checked.txt is written as plain lines, not through writeScrambled like the index files.
        f.app.writeLines("\\Data\\Checked.txt", checked);
        QCOMPARE(keysOf(Fixture::rows(f.search(mode, QString(), QString(), 0, true))), keys);
        // Switched off, everything is listed whatever the stockpile.
        QCOMPARE(f.search(mode).rowCount, 2);
    }

    void missingStockpileFileIsCreatedEmpty() {
        Fixture f;
        f.allFiles({rec("114", "アスピリン")});
        QVERIFY(!QFile::exists(f.app.path("\\Data\\Checked.txt")));
        // With no stockpile file nothing is stocked, so a stockpile-only search lists nothing, and
        // the file exists afterwards.
        QCOMPARE(f.search(SearchEngine::GenericNameMode, QString(), QString(), 0, true).rowCount, 0);
        QVERIFY(QFile::exists(f.app.path("\\Data\\Checked.txt")));
    }

    // Values reach the page as text, never as markup.
    void valuesAreEscaped() {
        Fixture f;
        f.allFiles({rec("114", "<script>alert(1)</script>",
                        {{Record::DosageForm, "<b>錠</b>"},
                         {Record::FormulationTrait, "A&B"},
                         {Record::Content, "\"1<2\"&'x'"},
                         {Record::Step, "<i>"}})});
        const auto page = f.search(SearchEngine::GenericNameMode);
        // The raw rows piece is searched for tags, because the lazy cell patterns in parseRows
        // would accept markup inside a cell.
        const QString rows = page.pieces[2];
        QVERIFY(!rows.contains(QLatin1String("<script")));
        QVERIFY(!rows.contains(QLatin1String("<b>")));
        QVERIFY(!rows.contains(QLatin1String("<i>")));
        // The href decodes back to the raw name, while cells escape <, > and & and write the
        // apostrophe as &#39;. The content's double quotes are dropped before escaping.
        QCOMPARE(Fixture::rows(page),
                 QStringList{"114/<script>alert(1)</script>|&lt;script&gt;alert(1)&lt;/script&gt;|114|"
                             " &lt;b&gt;錠&lt;/b&gt;<br>|A&amp;B| 1&lt;2&amp;&#39;x&#39;<br>|&lt;i&gt;"});
    }

    void pageFrame() {
        Fixture f;
        f.allFiles({rec("114", "アスピリン")});
        // A keyword that matches nothing gives the no-match page, whose text() joins the four
        // pieces in order.
        const auto page = f.search(SearchEngine::GenericNameMode, QStringLiteral("該当なし"));
        QCOMPARE(page.rowCount, 0);
        QCOMPARE(page.pieces.size(), 4);
        // The second piece is the base tag built from the app folder.
        QCOMPARE(page.pieces[1], PageText::baseTag(f.app.folder()));
        QCOMPARE(page.text(),
                 kTop + page.pieces[1] +
                     QStringLiteral(
                         "<tr><td bgcolor=#FFFFFF colspan=6>一致するデータはありませんでした。</td></tr>") +
                     kBot);
    }

    void linkRoundTrip_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::newRow("kanji") << "114"
                               << "アセトアミノフェン（塩酸塩）";
        // Names containing slashes, percent signs, URL delimiters or an embedded scheme must come
        // back unchanged.
        QTest::newRow("slashes") << "114"
                                 << "a/b//c/";
        QTest::newRow("percent") << "114"
                                 << "100%a%2F";
        QTest::newRow("hash and query") << "114"
                                        << "x#y?z=1&w";
        QTest::newRow("colons") << "114"
                                << "qvdetail:1/2:3";
        QTest::newRow("spaces") << "11 4"
                                << " a  b ";
        QTest::newRow("quotes and angle brackets") << "114"
                                                   << "\"<a>'";
        QTest::newRow("letter case") << "ABc"
                                     << "MiXeD";
        QTest::newRow("empty name") << "114"
                                    << "";
        // A slash in the category has to be encoded, because decoding splits at the first slash.
        QTest::newRow("slash in category") << "1/4"
                                           << "x";
    }
    void linkRoundTrip() {
        QFETCH(QString, category);
        QFETCH(QString, name);
        const QString href = DetailLink::href(category, name);
        // After the scheme, only letters, digits and the characters -._~%/ may appear.
        QVERIFY(href.startsWith(QLatin1String("QVDetail:")));
        // Safe inside a quoted attribute and free of URL delimiters.
        for (const QChar c : href.mid(9))
            QVERIFY2(c.isLetterOrNumber() || QStringLiteral("-._~%/").contains(c), qPrintable(href));
        // Exactly one raw slash, the separator, so every slash inside the category or name is
        // percent-encoded.
        QCOMPARE(href.count(QLatin1Char('/')), 1);
        // As the view reports it: the page's folder, then the scheme in lower case.
        const QString reported = QStringLiteral("file:///tmp/app%20x/qvdetail:") + href.mid(9);
        // The scheme is found after the folder part of the reported URL whatever its case, and the
        // folder is ignored.
        const auto key = DetailLink::decode(reported);
        QVERIFY(key.has_value());
        QCOMPARE(key->categoryNo, category);
        QCOMPARE(key->genericName, name);
    }

    void linkDecoding_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isLink");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::newRow("ordinary page") << "file:///app/HTML/Blank.html" << false << false << ""
                                       << "";
        // A scheme at the very first character is not taken as a detail link.
        QTest::newRow("scheme at the first character") << "qvdetail:114/a" << false << false << ""
                                                       << "";
        QTest::newRow("upper-case scheme after the base")
            << "file:///a/QVDETAIL:114/Ab" << true << true << "114"
            << "Ab";
        QTest::newRow("rest after the first slash is the name")
            << "about:qvdetail:114/a/b/c" << true << true << "114"
            << "a/b/c";
        // Percent escapes in the reported URL are decoded, so %2F becomes a slash inside the name.
        QTest::newRow("raw percent escapes are decoded") << "x/qvdetail:112/%2Fa%20b" << true << true << "112"
                                                         << "/a b";
        QTest::newRow("raw non-ASCII text is kept") << "x/qvdetail:112/塩酸" << true << true << "112"
                                                    << "塩酸";
        // The URL still counts as a detail link, so it is not followed like an ordinary page, but
        // with no slash after the last colon no key is decoded.
        QTest::newRow("no slash after the last colon: ignored, but vetoed")
            << "x/qvdetail:114/a:b" << true << false << ""
            << "";
        QTest::newRow("no slash at all") << "x/qvdetail:114" << true << false << ""
                                         << "";
        // An empty category before the slash is accepted.
        QTest::newRow("empty category") << "x/qvdetail:/name" << true << true << ""
                                        << "name";
    }
    void linkDecoding() {
        QFETCH(QString, url);
        QFETCH(bool, isLink);
        QFETCH(bool, decoded);
        QFETCH(QString, category);
        QFETCH(QString, name);
        QCOMPARE(DetailLink::isDetailLink(url), isLink);
        const auto key = DetailLink::decode(url);
        QCOMPARE(key.has_value(), decoded);
        if (key) {
            QCOMPARE(key->categoryNo, category);
            QCOMPARE(key->genericName, name);
        }
    }

    void damagedFiles_data() {
        QTest::addColumn<bool>("writeFile");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("line");
        const QString full = rec("114", "a");
        // A missing file reports line -1; the other rows report the zero-based index of the first
        // bad line.
        QTest::newRow("missing") << false << QStringList{} << int(FileError::Kind::Missing) << -1;
        // A 29-column line is rejected, while thirtyColumnsAreEnough shows that 30 columns pass.
        QTest::newRow("29 columns") << true
                                    << QStringList{full, TempAppFolder::databaseLine({{3, "114"}}, 29)}
                                    << int(FileError::Kind::Malformed) << 1;
        // Even a record flagged 0 is checked for length, so the skip flag does not excuse a
        // 5-column line.
        QTest::newRow("short skipped record")
            << true << QStringList{TempAppFolder::databaseLine({{0, "0"}}, 5), full}
            << int(FileError::Kind::Malformed) << 0;
        // An empty line between records is treated as malformed, not skipped.
        QTest::newRow("empty line") << true << QStringList{full, QString(), full}
                                    << int(FileError::Kind::Malformed) << 1;
    }
    void damagedFiles() {
        QFETCH(bool, writeFile);
        QFETCH(QStringList, lines);
        QFETCH(int, kind);
        QFETCH(int, line);
        Fixture f;
        if (writeFile) {
            QByteArray bytes;
            for (const QString& l : lines)
                bytes += (l.isEmpty() ? QByteArray() : EncodeLine(l).toLatin1()) + "\r\n";
            f.app.writeBytes("\\Data\\data1o.txt", bytes);
        }
        // The damage must surface from the search as a FileError rather than as a page.
        try {
            f.search(SearchEngine::GenericNameMode);
            QFAIL("no error");
        } catch (const FileError& e) {
            // kind and line are compared as ints, matching the int columns of the data table.
            QCOMPARE(int(e.kind()), kind);
            QCOMPARE(int(e.line()), line);
            QVERIFY(e.path().endsWith(QLatin1String("data1o.txt"), Qt::CaseInsensitive));
            // Whatever went wrong with it, the error says it was the index.
            QCOMPARE(e.subject(), FileError::Subject::Index);
        }
    }

    // A selection that cannot be read is the selection's fault, not the index's.
    void unreadableSelectionIsNamed() {
        Fixture f;
        f.allFiles({rec("114", "アスピリン", form("錠"))});
        // Putting a directory where Checked.txt should be makes the path exist but not be readable
        // as a file.
        QFile::remove(f.app.path("\\Data\\Checked.txt"));
        QVERIFY(QDir().mkpath(f.app.path("\\Data\\Checked.txt")));
        try {
            f.search(SearchEngine::GenericNameMode);
            QFAIL("no error");
        } catch (const FileError& e) {
            QCOMPARE(e.subject(), FileError::Subject::Selection);
            QVERIFY(e.path().endsWith(QLatin1String("Checked.txt"), Qt::CaseInsensitive));
        }
    }

    // Rows are kept per decoded file; a new file content brings new rows, filtered or not.
    void rewrittenFileIsSearchedAnew() {
        Fixture f;
        f.allFiles({rec("114", "アスピリン", form("錠"))});
        QCOMPARE(keysOf(Fixture::rows(f.search(SearchEngine::GenericNameMode))), QStringList{"アスピリン"});
        QCOMPARE(keysOf(Fixture::rows(f.search(SearchEngine::GenericNameMode, "ス"))),
                 QStringList{"アスピリン"});
        // Rewriting the files must replace the rows kept for them, both for the unfiltered list
        // and for the ス filter.
        f.allFiles({rec("112", "ブロチゾラム", form("錠")), rec("339", "アスピリン", form("散"))});
        QCOMPARE(keysOf(Fixture::rows(f.search(SearchEngine::GenericNameMode))),
                 (QStringList{"ブロチゾラム", "アスピリン"}));
        // Only the new アスピリン record, category 339 with form 散, is listed.
        QCOMPARE(Fixture::rows(f.search(SearchEngine::GenericNameMode, "ス")),
                 QStringList{"339/アスピリン|アスピリン|339| 散<br>|&nbsp;| <br>|&nbsp;"});
        // Another key column over the same file makes other runs.
        QCOMPARE(keysOf(Fixture::rows(f.search(SearchEngine::NewGenericNameMode))), (QStringList{"", ""}));
    }

    // The first search's preparations (the index file with its runs, data1.txt with what the index
    // check needs), made on other threads and handed over through futures, are what the search
    // uses while each file is the one read; a file replaced meanwhile, or one that could not be
    // read, is read by the search itself.
    void preparedFileIsTakenWhileUnchanged_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ready");
        QTest::newRow("unchanged, ready") << QString() << true;
        QTest::newRow("unchanged, still running") << QString() << false;
        QTest::newRow("replaced after preparing") << QStringLiteral("replaced") << true;
        QTest::newRow("missing when preparing") << QStringLiteral("missing") << true;
    }
    void preparedFileIsTakenWhileUnchanged() {
        QFETCH(QString, change);
        QFETCH(bool, ready);
        Fixture f;
        // The file and key column that GenericNameMode uses, so the prepared table matches what
        // the search looks for.
        const QString path = f.app.path(SearchEngine::dataFileOf(SearchEngine::GenericNameMode));
        const int keyColumn = SearchEngine::keyColumnOf(SearchEngine::GenericNameMode);
        // data1.txt: its line 0 and then the records the index files hold.
        const auto writeAll = [&f](const QString& record) {
            f.allFiles({record});
            f.app.writeScrambled(QStringLiteral("\\Data\\data1.txt"),
                                 {rec("000", "見出し", form("錠")), record});
        };
        // In the missing case nothing is written before preparing, so both preparations come back
        // without a set.
        if (change != QLatin1String("missing"))
            writeAll(rec("114", "アスピリン", form("錠")));
        // Both preparations are made here on the test thread, before the store learns of them.
        const DataStore::Prepared prepared = RunTable::prepare(path, keyColumn);
        QCOMPARE(bool(prepared.set), change != QLatin1String("missing"));
        const DataStore::Prepared database = DatabaseHealth::prepareDatabase(f.store.databasePath());
        QCOMPARE(bool(database.set), change != QLatin1String("missing"));

        QPromise<DataStore::Prepared> promise;
        QPromise<DataStore::Prepared> databasePromise;
        // The store is handed each future by path before any result exists; in the still-running
        // case the search must wait for them, since the pointers are compared afterwards.
        f.store.prepare(path, promise.future());
        f.store.prepare(f.store.databasePath(), databasePromise.future());
        std::thread worker;
        promise.start();
        databasePromise.start();
        const auto finish = [&] {
            promise.addResult(prepared);
            promise.finish();
            databasePromise.addResult(database);
            databasePromise.finish();
        };
        // Ready results are delivered before the search starts; otherwise a worker delivers them
        // after 100 ms, while the search is under way.
        if (ready) {
            finish();
        } else {
            worker = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                finish();
            });
        }
        // Rewriting after preparing gives the files new content, so the prepared results no longer
        // describe what the search will read.
        if (!change.isEmpty())
            writeAll(rec("112", "ブロチゾラム", form("錠")));

        const QStringList keys = keysOf(Fixture::rows(f.search(SearchEngine::GenericNameMode)));
        // The worker captures the promises by reference, so it must be joined before they go out
        // of scope.
        if (worker.joinable())
            worker.join();
        // Asking the store again for the run table and the database set shows whether the prepared
        // objects were adopted: unchanged files give the very same pointers.
        const auto table = RunTable::of(f.store, f.store.readScrambled(path), keyColumn, path);
        const auto databaseSet = f.store.database();
        const auto summary = database.derived.value(0);
        if (change.isEmpty()) {
            QCOMPARE(keys, QStringList{"アスピリン"});
            QCOMPARE(table.get(), prepared.derived.value(0).second.get());
            QCOMPARE(databaseSet.get(), database.set.get());
            // The summary derived while preparing data1.txt must be found in the store under its
            // own key for the adopted set.
            QCOMPARE(f.store.findDerived(summary.first, databaseSet).get(), summary.second.get());
        } else {
            QCOMPARE(keys, QStringList{"ブロチゾラム"});
            // After a change the search read the files itself, so the table and set are new
            // objects; prepared.derived is empty when the file was missing while preparing.
            QVERIFY(prepared.derived.isEmpty() || table.get() != prepared.derived.value(0).second.get());
            QVERIFY(databaseSet.get() != database.set.get());
        }
    }

    void thirtyColumnsAreEnough() {
        Fixture f;
        // Columns 0, 3, 6 and 29 hold the flag, category, name and new name; a 30-column line is
        // accepted, one more than the 29 that damagedFiles rejects.
        f.allFiles({TempAppFolder::databaseLine({{0, "1"}, {3, "114"}, {6, "a"}, {29, "n"}}, 30)});
        QCOMPARE(keysOf(Fixture::rows(f.search(SearchEngine::NewGenericNameMode))), QStringList{"n"});
    }
};

// Creates a core application object without a GUI before running the tests.
QTEST_GUILESS_MAIN(TestSearchEngine)
#include "test_searchengine.moc"
