/*
 * Tests how the stockpile screen's page is rendered. Each test writes a scrambled database
 * (Data\data1.txt) and a selection file (Data\Checked.txt) into a temporary application folder. It
 * then calls render(), which reloads the selection and runs StockpileList::RenderStockpileList.
 * rowsOf cuts the resulting page between the detail templates and splits it into rows of cell
 * texts, so the tests can check which records become rows, their order, their cells and escaping,
 * the row links and the filter list. Other tests cover agreement with DetailPage rows, counts per
 * category, capacity, rereading of files, missing files, StockpileList::filterValue and the panel
 * StockpileRow builds from Data\data2.txt. init gives each test function a fresh folder, store,
 * selection and templates.
 */
#include "app/PageTemplates.h"
#include "app/PageText.h"
#include "detail/DetailPage.h"
#include "selection/StockpileSelection.h"
#include "stockpile/StockpileList.h"
#include "stockpile/StockpileRow.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"
#include "store/Record.h"
#include "support/TempAppFolder.h"

#include <QRegularExpression>
#include <QTest>

namespace {

using Cols = QMap<int, QString>;

// A database line with the columns this screen reads, the others empty.
QString line(const QString& category, const QString& generic, const QString& brand, const Cols& more = {}) {
    // The three key columns are set after copying more, so they override any values more gives for
    // columns 3, 6 or 13.
    Cols c = more;
    c[3] = category;
    c[6] = generic;
    c[13] = brand;
    return TempAppFolder::databaseLine(c);
}

// Builds the selection key "/category/generic/brand/"; for example entry("112","g1","b1") gives
// "/112/g1/b1/". Without its final slash a key does not match, as the "missing slash" row shows.
QString entry(const QString& category, const QString& generic, const QString& brand) {
    return QLatin1Char('/') + category + QLatin1Char('/') + generic + QLatin1Char('/') + brand +
           QLatin1Char('/');
}

// The rows written between the templates, each as its cells' contents.
QList<QStringList> rowsOf(const QString& page, const PageTemplates& templates, const AppFolder& folder) {
    // The page must be exactly detailTop, the base tag, the rows and detailBottom; anything else
    // comes back as a single sentinel row so the QCOMPARE output shows what went wrong.
    const QString head = templates.detailTop() + PageText::baseTag(folder);
    if (!page.startsWith(head) || !page.endsWith(templates.detailBottom()))
        return {{QStringLiteral("<page not framed by the templates>")}};
    // body is what lies strictly between the head and detailBottom.
    const QString body = page.mid(head.size(), page.size() - head.size() - templates.detailBottom().size());
    QList<QStringList> rows;
    // The lazy .*? stops each row at its first </tr>; '.' does not match line breaks by default,
    // so a row spanning lines is not matched and then fails the consumed check.
    static const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"));
    // [^>]* lets a cell carry attributes such as bgcolor or colspan; only its content is captured.
    static const QRegularExpression cellRe(QStringLiteral("<td[^>]*>(.*?)</td>"));
    // consumed is the end of the previous row; each match must start exactly there, so text before
    // the first row or between rows is reported.
    qsizetype consumed = 0;
    for (auto it = rowRe.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() != consumed)
            return {{QStringLiteral("<text between rows>")}};
        consumed = m.capturedEnd();
        QStringList cells;
        for (auto c = cellRe.globalMatch(m.captured(1)); c.hasNext();)
            cells.append(c.next().captured(1));
        rows.append(cells);
    }
    // Checks for anything after the last row, which the loop alone would not catch.
    if (consumed != body.size())
        return {{QStringLiteral("<text after rows>")}};
    return rows;
}

// The expected link for the k-th row, with the scheme spelled QVDetail as StockpileLink's test
// expects from the page.
QString link(int row) {
    return QStringLiteral("<a href=\"QVDetail:%1/count\">詳細</a>").arg(row);
}

// Text of the single full-width cell shown when no record becomes a row.
const QString kNoMatch = QStringLiteral("一致するデータはありませんでした。");

} // namespace

class TestStockpileList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt calls init before each test function, so no test sees another's files, selection or
    // filter state.
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_templates = PageTemplates::load(m_app->folder());
        m_selection = std::make_unique<StockpileSelection>();
        m_filterListReady = false;
        m_store = std::make_unique<DataStore>(m_app->folder());
    }

    // Which records become rows, in which order, and what the filter list holds.
    void rowsAndFilter_data() {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("filterListReady");
        QTest::addColumn<QString>("filter");
        // Indices into records, in the order their rows are expected to appear.
        QTest::addColumn<QList<int>>("shownRecords");
        // Expected filter items; empty when filterListReady says the list is already built and is
        // not rebuilt.
        QTest::addColumn<QStringList>("filterItems");

        const QStringList five = {line("112", "g1", "b1"), line("213", "g2", "b2"), line("112", "g1", "b3"),
                                  line("399", "g4", "b4"), line("213", "g5", "b5")};
        const QStringList allFive = {entry("112", "g1", "b1"), entry("213", "g2", "b2"),
                                     entry("112", "g1", "b3"), entry("399", "g4", "b4"),
                                     entry("213", "g5", "b5")};
        const QString all = StockpileList::allItem();

        QTest::newRow("empty selection")
            << five << QStringList() << false << all << QList<int>() << QStringList{all};
        // The selection is shuffled, but rows still follow data1.txt order. Filter numbers come in
        // first-met row order: 112, 213, 112, 399, 213 gives 112, 213, 399.
        QTest::newRow("numbers listed once, first-met order, rows in file order")
            << five << QStringList{allFive[4], allFive[3], allFive[0], allFive[2], allFive[1]} << false << all
            << QList<int>{0, 1, 2, 3, 4} << QStringList{all, "112", "213", "399"};
        // Only records 1 and 2 are stockpiled, so the list starts with 213, the number met first.
        QTest::newRow("unstockpiled records neither shown nor listed")
            << five << QStringList{allFive[1], allFive[2]} << false << all << QList<int>{1, 2}
            << QStringList{all, "213", "112"};
        // With the list ready, filter 213 shows records 1 and 4 and no new list is produced.
        QTest::newRow("filter shows one number, list kept")
            << five << allFive << true << QStringLiteral("213") << QList<int>{1, 4} << QStringList();
        QTest::newRow("all item shows every row again")
            << five << allFive << true << all << QList<int>{0, 1, 2, 3, 4} << QStringList();
        // When the list is rebuilt under filter 399, it still holds every stockpiled number,
        // although only record 3 is shown.
        QTest::newRow("rebuilt list holds numbers of filtered-out rows")
            << five << allFive << false << QStringLiteral("399") << QList<int>{3}
            << QStringList{all, "112", "213", "399"};
        // Only "11a" passes; "11A" differs in case and "11a " has a trailing space.
        QTest::newRow("filter is exact and case-sensitive")
            << QStringList{line("11a", "g", "b"), line("11A", "g", "b"), line("11a ", "g", "b")}
            << QStringList{entry("11a", "g", "b"), entry("11A", "g", "b"), entry("11a ", "g", "b")} << true
            << QStringLiteral("11a") << QList<int>{0} << QStringList();
        QTest::newRow("filter matching nothing gives the no-match row")
            << five << allFive << true << QStringLiteral("999") << QList<int>() << QStringList();
        // The whole selection text is searched for each key, so "x/399/g4/b4/tail" still selects
        // record 3.
        QTest::newRow("entry inside a longer selection line still counts (plain substring search)")
            << five << QStringList{"x" + allFive[3] + "tail"} << false << all << QList<int>{3}
            << QStringList{all, "399"};
        QTest::newRow("key compared exactly: other case, other brand, missing slash do not count")
            << five << QStringList{entry("112", "G1", "b1"), "/213/g2/b2", entry("399", "g4", "b4x")} << false
            << all << QList<int>() << QStringList{all};
        QTest::newRow("a selection entry whose record is gone is not shown")
            << five << QStringList{entry("500", "gone", "gone"), allFive[0]} << false << all << QList<int>{0}
            << QStringList{all, "112"};
        // The expected list omits "1" although it is its own number, because the text "1" already
        // appears within "2 1".
        QTest::newRow("numbers with spaces keep the seen-text rule")
            << QStringList{line("2 1", "g", "a"), line("1", "g", "b"), line("1", "g", "c")}
            << QStringList{entry("2 1", "g", "a"), entry("1", "g", "b"), entry("1", "g", "c")} << false << all
            << QList<int>{0, 1, 2} << QStringList{all, "2 1"};
    }

    void rowsAndFilter() {
        QFETCH(QStringList, records);
        QFETCH(QStringList, checked);
        QFETCH(bool, filterListReady);
        QFETCH(QString, filter);
        QFETCH(QList<int>, shownRecords);
        QFETCH(QStringList, filterItems);

        // writeScrambled writes data1.txt in the database's stored form; the path is given in the
        // app's backslash style.
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"), records);
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), checked);
        m_filterListReady = filterListReady;

        const StockpileListResult r = render(filter);

        QCOMPARE(r.rowCount, shownRecords.size());
        // The list is rebuilt exactly when the caller says it is not ready.
        QCOMPARE(r.filterRebuilt, !filterListReady);
        QCOMPARE(r.filterItems, filterItems);
        // rowLines has one more entry than there are rows: entry 0 is empty, so rowLines[k] is the
        // line behind row k, matching link k.
        QCOMPARE(r.rowLines.size(), shownRecords.size() + 1);
        QVERIFY(r.rowLines[0].isEmpty());

        const QList<QStringList> rows = rowsOf(r.pageText, m_templates, m_app->folder());
        if (shownRecords.isEmpty()) {
            // With no rows, the page holds only the no-match row spanning 12 columns.
            QCOMPARE(rows, QList<QStringList>{{kNoMatch}});
            QVERIFY(r.pageText.contains(QStringLiteral("<tr><td bgcolor=#FFFFFF colspan=12>") + kNoMatch +
                                        QStringLiteral("</td></tr>")));
            return;
        }
        QCOMPARE(rows.size(), shownRecords.size());
        for (int k = 1; k <= shownRecords.size(); ++k) {
            const QString& source = records[shownRecords[k - 1]];
            QCOMPARE(r.rowLines[k], source);
            // Each row has 14 cells: cell 4 is the brand (database column 13) and cell 13 is the
            // link carrying the row's 1-based position.
            QCOMPARE(rows[k - 1].size(), 14);
            QCOMPARE(rows[k - 1][4], source.split(QLatin1Char('\t'))[13]);
            QCOMPARE(rows[k - 1][13], link(k));
        }
        QVERIFY(!r.pageText.contains(kNoMatch));
    }

    // The cells of one row: column order, &nbsp; for empty values, quotes, escaping.
    void cells_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("checkedEntry");
        QTest::addColumn<QStringList>("cells");

        const QString nb = QStringLiteral("&nbsp;");
        // Column 15 is filled only to show that it does not appear among the cells.
        Cols full{{7, "錠"},    {8, "徐放"},  {9, "100mg"}, {10, "3"},   {11, "○"},    {18, "10.5"},
                  {19, "21.0"}, {21, "31.5"}, {23, "後"},   {24, "規A"}, {25, "公示"}, {15, "会社"}};
        // From the expected cells, columns 7, 8, 10, 11, 13, 6, 9, 18, 19, 21, 23, 24 and 25 fill
        // cells 0 to 12 in that order.
        QTest::newRow("every column in its cell; company not shown")
            << line("112", "アスピリン", "バイアスピリン", full)
            << entry("112", "アスピリン", "バイアスピリン")
            << QStringList{"錠",   "徐放", "3",  "○",   "バイアスピリン", "アスピリン", "100mg", "10.5",
                           "21.0", "31.5", "後", "規A", "公示",           link(1)};
        // Columns 17 and 33 are joined in cell 10. Column 24 is split into <nobr> runs, and column
        // 25's text gets an expiry span in front of it, with the date text wrapped in <nobr>.
        QTest::newRow("role and ○ in the 区分 cell, the date kept whole")
            << line("112", "アムロジピンベシル酸塩", "ノルバスク錠２．５ｍｇ",
                    {{17, "先発品"}, {33, "○"}, {24, "２．５ｍｇ１錠"}, {25, "経過措置 R8.3.31まで"}})
            << entry("112", "アムロジピンベシル酸塩", "ノルバスク錠２．５ｍｇ")
            << QStringList{
                   nb,
                   nb,
                   nb,
                   nb,
                   "ノルバスク錠２．５ｍｇ",
                   "アムロジピンベシル酸塩",
                   nb,
                   nb,
                   nb,
                   nb,
                   "先発品○",
                   "<nobr>２．５ｍｇ</nobr><nobr>１錠</nobr>",
                   "<span class=\"expiry-mark\" style=\"color:#C00000;font-weight:bold;font-size:10px;"
                   "white-space:nowrap\" title=\"経過措置による使用期限\">&#9888;期限<br>2026/03/31</span>"
                   "<br>経過措置 <nobr>R8.3.31</nobr>まで",
                   link(1)};
        // Column 35's text does not change cell 10, which shows only column 23's ★.
        QTest::newRow("generic not counted for the add-ons")
            << line("112", "g", "b", {{23, "★"}, {35, "先発品と同額以上の後発品"}}) << entry("112", "g", "b")
            << QStringList{nb, nb, nb, nb, "b", "g", nb, nb, nb, nb, "★", nb, nb, link(1)};
        // Empty values give &nbsp;, except the generic-name cell (cell 5), which stays empty.
        QTest::newRow("empty columns give &nbsp;, empty generic name an empty cell")
            << line("112", "", "b") << entry("112", "", "b")
            << QStringList{nb, nb, nb, nb, "b", "", nb, nb, nb, nb, nb, nb, nb, link(1)};
        // All double quotes are dropped from column 9: "5"mg" becomes 5mg.
        QTest::newRow("quotes removed from the content")
            << line("112", "g", "b", {{9, "\"5\"mg\""}}) << entry("112", "g", "b")
            << QStringList{nb, nb, nb, nb, "b", "g", "5mg", nb, nb, nb, nb, nb, nb, link(1)};
        // A value of only quotes counts as empty after stripping and gives &nbsp;.
        QTest::newRow("content of quotes only counts as empty")
            << line("112", "g", "b", {{9, "\"\""}}) << entry("112", "g", "b")
            << QStringList{nb, nb, nb, nb, "b", "g", nb, nb, nb, nb, nb, nb, nb, link(1)};
        // Column 7 keeps its quotes as &quot;, while column 9 drops them before escaping, giving
        // 1&lt;2&amp;3. The brand cell also wraps runs of letters in <nobr>.
        QTest::newRow("values escaped") << line("112", "A&B<i>", "<script>alert(1)</script>",
                                                {{7, "\"q\" & 'a'"}, {9, "1<2\"&3"}, {25, ">"}})
                                        << entry("112", "A&B<i>", "<script>alert(1)</script>")
                                        << QStringList{"&quot;q&quot; &amp; &#39;a&#39;",
                                                       nb,
                                                       nb,
                                                       nb,
                                                       "&lt;<nobr>script</nobr>&gt;<nobr>alert</nobr>(1)&lt;/"
                                                       "<nobr>script</nobr>&gt;",
                                                       "A&amp;B&lt;i&gt;",
                                                       "1&lt;2&amp;3",
                                                       nb,
                                                       nb,
                                                       nb,
                                                       nb,
                                                       nb,
                                                       "&gt;",
                                                       link(1)};
        // Fewer than 26 columns: what is missing reads as empty.
        QString shortLine = TempAppFolder::databaseLine(
            {{3, "112"}, {6, "g"}, {7, "錠"}, {8, "普通"}, {9, "1mg"}, {10, "2"}, {13, "b"}, {18, "9.9"}},
            19);
        // The 19-column line keeps column 18 (9.9); columns 19 to 25 read as empty.
        QTest::newRow("line of 19 columns")
            << shortLine << entry("112", "g", "b")
            << QStringList{"錠", "普通", "2", nb, "b", "g", "1mg", "9.9", nb, nb, nb, nb, nb, link(1)};
        QString tenColumns = TempAppFolder::databaseLine({{3, "112"}, {6, "g"}, {7, "錠"}}, 10);
        // The brand column (13) is beyond ten columns, so the selection key has an empty brand and
        // the brand cell shows &nbsp;.
        QTest::newRow("line of 10 columns: brand name missing too")
            << tenColumns << QStringLiteral("/112/g//")
            << QStringList{"錠", nb, nb, nb, nb, "g", nb, nb, nb, nb, nb, nb, nb, link(1)};
        QString twentyFive = TempAppFolder::databaseLine({{3, "112"}, {6, "g"}, {13, "b"}, {24, "規"}}, 25);
        // Column 25 is the first column missing, so only cell 12 changes to &nbsp;.
        QTest::newRow("line of 25 columns: approval missing")
            << twentyFive << entry("112", "g", "b")
            << QStringList{nb, nb, nb, nb, "b", "g", nb, nb, nb, nb, nb, "規", nb, link(1)};
    }

    void cells() {
        QFETCH(QString, record);
        QFETCH(QString, checkedEntry);
        QFETCH(QStringList, cells);
        // An unselected record comes first in the file, so the tested record is the file's second
        // line but becomes row 1.
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"), {line("900", "x", "y"), record});
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), {checkedEntry});
        const StockpileListResult r = render(StockpileList::allItem());
        QCOMPARE(r.rowCount, 1);
        QCOMPARE(r.rowLines[1], record);
        QCOMPARE(rowsOf(r.pageText, m_templates, m_app->folder()), QList<QStringList>{cells});
    }

    // A group's page and the stockpile list show a preparation in the same cells, tips and marks;
    // only the sixth cell differs (the maker there, the ingredient here) and the last (a box, a link).
    void sameRowOnBothPages_data() {
        QTest::addColumn<Cols>("cols");
        QTest::addColumn<QString>("detailName");
        QTest::addColumn<QString>("listName");
        QTest::newRow("every column, role with its tip, expiry mark")
            << Cols{{7, QStringLiteral("錠")},
                    {8, QStringLiteral("徐放")},
                    {9, QStringLiteral("\"２．５ｍｇ\"")},
                    {10, QStringLiteral("3")},
                    {11, QStringLiteral("○")},
                    {15, QStringLiteral("製薬&Co")},
                    {17, QStringLiteral("先発品")},
                    {18, QStringLiteral("10.5")},
                    {19, QStringLiteral("21.0")},
                    {21, QStringLiteral("31.5")},
                    {24, QStringLiteral("２．５ｍｇ１錠")},
                    {25, QStringLiteral("経過措置 R8.3.31まで")},
                    {Record::GenericStatus, QStringLiteral("後発品がある先発品")},
                    {Record::Note, QStringLiteral("<備考>")},
                    {Record::AddOnExcluded, QStringLiteral("1")},
                    {33, QStringLiteral("○")}}
            << QStringLiteral("<td>製薬&amp;Co</td>") << QStringLiteral("<td>アムロジピンベシル酸塩</td>");
        QTest::newRow("empty columns") << Cols{} << QStringLiteral("<td>&nbsp;</td>")
                                       << QStringLiteral("<td>アムロジピンベシル酸塩</td>");
    }

    void sameRowOnBothPages() {
        QFETCH(Cols, cols);
        QFETCH(QString, detailName);
        QFETCH(QString, listName);
        const QString category = QStringLiteral("112");
        const QString generic = QStringLiteral("アムロジピンベシル酸塩");
        const QString brand = QStringLiteral("ノルバスク錠２．５ｍｇ");
        const QString record = line(category, generic, brand, cols);
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"), {record});
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), {entry(category, generic, brand)});
        const StockpileListResult list = render(StockpileList::allItem());
        // Renders the detail page for the same category and generic name, from the same store,
        // templates and selection.
        const DetailPageResult detail = DetailPage::RenderDetailPage(*m_store, m_templates, *m_selection,
                                                                     category, generic, 0, QString(), false);

        // Captures whole cells with their tags, so attributes such as tips are compared too, not
        // only the text.
        static const QRegularExpression cellRe(QStringLiteral("<td[^>]*>.*?</td>"));
        const auto cellsOf = [](const QString& page) {
            QStringList cells;
            for (auto it = cellRe.globalMatch(page); it.hasNext();)
                cells.append(it.next().captured(0));
            return cells;
        };
        QStringList listCells = cellsOf(list.pageText);
        QStringList detailCells = cellsOf(detail.pageText);
        // Both pages must hold exactly one row of 14 cells, so the indices below refer to the same
        // columns.
        QCOMPARE(listCells.size(), 14);
        QCOMPARE(detailCells.size(), 14);
        QCOMPARE(detailCells[5], detailName);
        QCOMPARE(listCells[5], listName);
        QVERIFY(detailCells[13].contains(QLatin1String("<input type=\"checkbox\"")));
        QCOMPARE(listCells[13], QString(QStringLiteral("<td>") + link(1) + QStringLiteral("</td>")));
        // Index 13 is removed before 5 so that removing it does not shift the sixth cell.
        for (QStringList* cells : {&listCells, &detailCells}) {
            cells->removeAt(13);
            cells->removeAt(5);
        }
        QCOMPARE(listCells, detailCells);
    }

    // A category or group met again after another is counted once, its preparations together.
    void countsWhenCategoriesReturn() {
        const auto row = [](const char* category, const char* name, const char* generic, const char* brand) {
            return line(QString::fromUtf8(category), QString::fromUtf8(generic), QString::fromUtf8(brand),
                        {{4, QString::fromUtf8(name)}});
        };
        // Category 112 and the group 112/g1 recur after 213 rows; column 4 holds the category's
        // name.
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"),
                              {row("112", "解熱", "g1", "b1"), row("112", "解熱", "g1", "b2"),
                               row("213", "利尿", "g2", "b3"), row("112", "解熱", "g1", "b4"),
                               row("112", "解熱", "g3", "b5"), row("213", "利尿", "g1", "b6")});
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"),
                          {entry(QStringLiteral("112"), QStringLiteral("g1"), QStringLiteral("b1")),
                           entry(QStringLiteral("112"), QStringLiteral("g1"), QStringLiteral("b2")),
                           entry(QStringLiteral("213"), QStringLiteral("g2"), QStringLiteral("b3")),
                           entry(QStringLiteral("112"), QStringLiteral("g1"), QStringLiteral("b4")),
                           entry(QStringLiteral("112"), QStringLiteral("g3"), QStringLiteral("b5")),
                           entry(QStringLiteral("213"), QStringLiteral("g1"), QStringLiteral("b6"))});
        m_filterListReady = false;
        const StockpileListResult r = render(StockpileList::allItem());
        QCOMPARE(r.preparations, 6);
        // Groups count distinct category and generic pairs, not runs of lines, so b4 joins 112 g1.
        QCOMPARE(r.groups, 4); // 112 g1, 213 g2, 112 g3, 213 g1
        QCOMPARE(r.filterItems,
                 QStringList({StockpileList::allItem(), QStringLiteral("112"), QStringLiteral("213")}));
        // Each label is the number, the name from column 4 and its preparation count: 112 has b1,
        // b2, b4 and b5 (4), and 213 has b3 and b6 (2).
        QCOMPARE(r.filterLabels, QStringList({StockpileList::allItem(), QStringLiteral("112 解熱（4品目）"),
                                              QStringLiteral("213 利尿（2品目）")}));
    }

    void pageFramedWithBaseTag() {
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"), {line("112", "g", "b")});
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), {entry("112", "g", "b")});
        const StockpileListResult r = render(StockpileList::allItem());
        // The base tag must follow detailTop directly.
        QVERIFY(r.pageText.startsWith(m_templates.detailTop() + QStringLiteral("<base href=\"")));
        QVERIFY(r.pageText.contains(PageText::baseTag(m_app->folder())));
        QVERIFY(r.pageText.endsWith(m_templates.detailBottom()));
        // A non-empty detailTop keeps the startsWith check above from passing trivially.
        QVERIFY(!m_templates.detailTop().isEmpty());
    }

    // The link of the k-th row carries k, wherever its record stands in the file.
    void linkCarriesRowPosition() {
        QStringList records;
        QStringList checked;
        // i % 4 == 3 selects records 3, 7 and 11, which become rows 1, 2 and 3.
        for (int i = 0; i < 12; ++i) {
            records.append(line("112", "g", QStringLiteral("b%1").arg(i)));
            if (i % 4 == 3)
                checked.append(entry("112", "g", QStringLiteral("b%1").arg(i)));
        }
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"), records);
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), checked);
        const StockpileListResult r = render(StockpileList::allItem());
        QCOMPARE(r.rowCount, 3);
        QCOMPARE(r.rowLines[3], records[11]);
        const auto rows = rowsOf(r.pageText, m_templates, m_app->folder());
        QCOMPARE(rows[2][4], QStringLiteral("b11"));
        QCOMPARE(rows[2][13], link(3));
    }

    // No fixed capacity: well over 20,000 rows render and every row keeps its line.
    void moreThanTwentyThousandRows() {
        QStringList records;
        QStringList checked;
        const int n = 20050;
        for (int i = 0; i < n; ++i) {
            // Categories cycle through 100 to 106, seven numbers, so the filter list has 8 items
            // counting the all item.
            records.append(line(QStringLiteral("%1").arg(100 + i % 7), "g", QStringLiteral("b%1").arg(i)));
            checked.append(entry(QStringLiteral("%1").arg(100 + i % 7), "g", QStringLiteral("b%1").arg(i)));
        }
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"), records);
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), checked);
        const StockpileListResult r = render(StockpileList::allItem());
        QCOMPARE(r.rowCount, n);
        QCOMPARE(r.rowLines.size(), n + 1);
        QCOMPARE(r.rowLines[20001], records[20000]);
        QCOMPARE(r.rowLines[n], records[n - 1]);
        // The last row's link carries n, 20050, so row numbers reach the end.
        QVERIFY(r.pageText.contains(link(n)));
        QCOMPARE(r.filterItems.size(), 8);
    }

    // The selection is reread at every rendering: a filter choice sees the current file.
    void selectionReloadedEachTime() {
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"),
                              {line("112", "g", "a"), line("112", "g", "b")});
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), {entry("112", "g", "a")});
        QCOMPARE(render(StockpileList::allItem()).rowCount, 1);
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"),
                          {entry("112", "g", "a"), entry("112", "g", "b")});
        // The list is marked ready so only the filter changes; the second count shows render
        // reread Checked.txt.
        m_filterListReady = true;
        QCOMPARE(render(QStringLiteral("112")).rowCount, 2);
        // After loading, the selection's text holds each entry followed by CRLF.
        QCOMPARE(m_selection->text(), entry("112", "g", "a") + "\r\n" + entry("112", "g", "b") + "\r\n");
    }

    // A new database with the same selection is looked up afresh, not served from the last rendering.
    void databaseReplacedSameSelection() {
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"),
                          {entry("112", "g", "a"), entry("213", "h", "b")});
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"),
                              {line("112", "g", "a"), line("213", "h", "x")});
        // Only 112/g/a matches; 213/h/x differs from the selected brand b.
        auto first = render(StockpileList::allItem());
        QCOMPARE(first.rowCount, 1);
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"),
                              {line("213", "h", "b"), line("112", "g", "z"), line("112", "g", "a")});
        auto second = render(StockpileList::allItem());
        QCOMPARE(second.rowCount, 2);
        // In the new file the 213 record comes first, so it is row 1 and 213 leads the filter
        // list.
        QCOMPARE(second.rowLines[1], line("213", "h", "b"));
        QCOMPARE(second.filterItems, QStringList({StockpileList::allItem(), "213", "112"}));
    }

    void missingSelectionFileCreatedEmpty() {
        m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"), {line("112", "g", "a")});
        // The file is absent before render, and render, which loads the selection first, leaves it
        // in place.
        QVERIFY(!QFile::exists(m_app->path(QStringLiteral("\\Data\\Checked.txt"))));
        const StockpileListResult r = render(StockpileList::allItem());
        QCOMPARE(r.rowCount, 0);
        QVERIFY(QFile::exists(m_app->path(QStringLiteral("\\Data\\Checked.txt"))));
    }

    void missingDatabaseThrowsNamedError() {
        m_app->writeLines(QStringLiteral("\\Data\\Checked.txt"), {entry("112", "g", "a")});
        // render must throw FileError for the missing data1.txt; reaching QFAIL means it returned
        // normally.
        try {
            render(StockpileList::allItem());
            QFAIL("no error for a missing database");
        } catch (const FileError& e) {
            QCOMPARE(e.kind(), FileError::Kind::Missing);
            QCOMPARE(e.subject(), FileError::Subject::Database);
            // The message for the stockpile task must name the file and mention data update
            // (データの更新).
            const QString message = FileErrorMessage::text(FileErrorMessage::Task::ShowStockpile, e);
            QVERIFY(message.contains(QStringLiteral("data1.txt")));
            QVERIFY(message.contains(QStringLiteral("データの更新")));
        }
    }

    void filterValueChoice_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("expected");
        // The chosen text is used only when the list is complete and an item is selected;
        // otherwise the all item is used, as the next three rows show.
        QTest::newRow("item chosen, list complete") << 2 << "213" << true << "213";
        QTest::newRow("all item chosen") << 0 << StockpileList::allItem() << true << StockpileList::allItem();
        QTest::newRow("list being rebuilt") << 2 << "213" << false << StockpileList::allItem();
        QTest::newRow("nothing selected") << -1 << QString() << true << StockpileList::allItem();
    }

    void filterValueChoice() {
        QFETCH(int, selected);
        QFETCH(QString, text);
        QFETCH(bool, ready);
        QFETCH(QString, expected);
        QCOMPARE(StockpileList::filterValue(selected, text, ready), expected);
    }

    // The top panel of a row: its five texts and its group's documents, or none.
    void panel_data() {
        QTest::addColumn<QStringList>("documentLines");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("documents");

        // Builds a 25-column data2.txt line: column 4 holds the generic name and column 24 the
        // category. values[0..5] go to columns 17, 18, 19, 23, 22 and 21, which are read back as
        // the three statuses and then the three PDFs.
        auto doc = [](const QString& cat, const QString& gen, const QStringList& values) {
            return TempAppFolder::databaseLine({{4, gen},
                                                {24, cat},
                                                {17, values[0]},
                                                {18, values[1]},
                                                {19, values[2]},
                                                {23, values[3]},
                                                {22, values[4]},
                                                {21, values[5]}},
                                               25);
        };
        const QStringList mine = {"局A", "溶B", "物C", "k/a.pdf", "y.pdf", "b/c.pdf"};
        QTest::newRow("first matching line")
            << QStringList{doc("112", "別名", {"x", "x", "x", "x", "x", "x"}), doc("999", "アスピリン", mine),
                           doc("112", "アスピリン", mine),
                           doc("112", "アスピリン", {"2", "2", "2", "2", "2", "2"})}
            << true << mine;
        QTest::newRow("only a dissolution PDF")
            << QStringList{doc("112", "アスピリン", {"", "有", "", "", "d/e.pdf", ""})} << true
            << QStringList{"", "有", "", "", "d/e.pdf", ""};
        // With no matching line, found is false and all six texts are empty.
        QTest::newRow("no line of the group")
            << QStringList{doc("112", "別名", mine)} << false << QStringList{"", "", "", "", "", ""};
        // The "<missing>" marker means panel() writes no data2.txt at all.
        QTest::newRow("no data2.txt")
            << QStringList{QStringLiteral("<missing>")} << false << QStringList{"", "", "", "", "", ""};
    }

    void panel() {
        QFETCH(QStringList, documentLines);
        QFETCH(bool, found);
        QFETCH(QStringList, documents);
        if (documentLines != QStringList{QStringLiteral("<missing>")})
            m_app->writeLines(QStringLiteral("\\Data\\data2.txt"), documentLines);
        const QString row = line("112", "アスピリン", "b", {{4, "解熱鎮痛剤"}, {7, "錠"}, {8, "腸溶"}});
        // The panel reads the row's columns 3, 4, 6, 7 and 8 for number, type, name, zaikei and
        // tokusei, and looks up the group's documents by category and generic name.
        const StockpilePanel p = StockpileRow::panel(m_app->folder(), row);
        QCOMPARE(QStringList({p.number, p.type, p.name, p.zaikei, p.tokusei}),
                 QStringList({"112", "解熱鎮痛剤", "アスピリン", "錠", "腸溶"}));
        const DocumentInfo& d = p.documents;
        QCOMPARE(d.found, found);
        QCOMPARE(QStringList({d.kyokugaiStatus, d.kyodouStatus, d.butsuriStatus, d.kyokugaiPdf, d.kyodouPdf,
                              d.butsuriPdf}),
                 documents);
    }

    void panelOfShortLine() {
        // A line of four columns has only column 3; every later column reads as empty and no
        // documents are found.
        const StockpilePanel p = StockpileRow::panel(m_app->folder(), QStringLiteral("0\t1\t2\t112"));
        QCOMPARE(p.number, QStringLiteral("112"));
        QVERIFY(p.type.isEmpty() && p.name.isEmpty() && p.zaikei.isEmpty() && p.tokusei.isEmpty());
        QVERIFY(!p.documents.found);
    }

private:
    // As the stockpile screen renders: the selection read from its file, then the page.
    StockpileListResult render(const QString& filter) {
        // The selection is loaded before every render, so changes to Checked.txt between calls are
        // seen.
        m_selection->load(m_app->folder());
        return StockpileList::RenderStockpileList(*m_store, m_templates, *m_selection, filter,
                                                  m_filterListReady);
    }

    std::unique_ptr<TempAppFolder> m_app;
    PageTemplates m_templates;
    std::unique_ptr<StockpileSelection> m_selection;
    // Passed to RenderStockpileList as whether the filter list is already built; when false, the
    // result carries a rebuilt list.
    bool m_filterListReady = false;
    // Declared last, so it is destroyed first, before m_app.
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestStockpileList)
#include "test_stockpilelist.moc"
