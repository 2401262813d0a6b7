/*
 * Exercises DetailPage::RenderDetailPage, which turns one group's records from the scrambled
 * data1.txt into the detail page's table rows, together with the header texts, the filter list and
 * the document info from data2.txt. Each test writes its files into a fresh TempAppFolder and then
 * calls render. render reloads the stockpile selection from Checked.txt first, so the ticks come
 * from the file just written. The templates carry only the markers kTop and kBot, so each page can
 * be compared exactly as kTop, the folder's base tag, the rows, then kBot. The last test covers
 * the FileError thrown when data1.txt is missing.
 */
#include "app/PageText.h"
#include "detail/DetailPage.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "support/DetailFixture.h"

#include <QRegularExpression>
#include <QTest>

using DetailFixture::documentLine;
using DetailFixture::preparation;

namespace {

using Cols = QMap<int, QString>;

// Marker templates: page text must sit between these two, which makes the framing easy to compare
// exactly.
const QString kTop = QStringLiteral("<TOP>");
const QString kBot = QStringLiteral("<BOT>");

// Brand names of the checkboxes on a page, in row order.
QStringList checkboxNames(const QString& page) {
    // Matches only a name attribute that directly follows type="checkbox", so it relies on the
    // renderer writing the attributes in that order.
    static const QRegularExpression re(QStringLiteral("<input type=\"checkbox\" name=\"([^\"]*)\""));
    QStringList names;
    for (auto it = re.globalMatch(page); it.hasNext();)
        names.append(it.next().captured(1));
    return names;
}

// Collects only the ticked rows: a name is taken when its closing quote is followed by "
// checked>", which unticked checkboxes lack.
QStringList tickedNames(const QString& page) {
    static const QRegularExpression re(QStringLiteral("name=\"([^\"]*)\" checked>"));
    QStringList names;
    for (auto it = re.globalMatch(page); it.hasNext();)
        names.append(it.next().captured(1));
    return names;
}

} // namespace

class TestDetailPage : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_app;
    // Only the last two templates are set, to the markers; the first two stay empty.
    const PageTemplates m_templates{QString(), QString(), kTop, kBot};
    // Refilled from the folder on every render call, so whatever it held before does not matter.
    std::unique_ptr<StockpileSelection> m_selection;
    std::unique_ptr<DataStore> m_store;

    // The folder is built first because the selection is loaded from it and the store reads from
    // it. init calls this before each test, so no files carry over between tests.
    void fresh() {
        m_app = std::make_unique<TempAppFolder>();
        m_selection = std::make_unique<StockpileSelection>();
        m_store = std::make_unique<DataStore>(m_app->folder());
    }
    // The defaults describe the opening render of group 112/G: the filter list is not ready yet,
    // so it gets rebuilt and index and item are ignored. Because the selection is reloaded here,
    // the Checked.txt on disk decides the ticks.
    DetailPageResult render(bool filterReady = false, int index = 0, const QString& item = QString(),
                            const QString& number = QStringLiteral("112"),
                            const QString& name = QStringLiteral("G")) {
        m_selection->load(m_app->folder());
        return DetailPage::RenderDetailPage(*m_store, m_templates, *m_selection, number, name, index, item,
                                            filterReady);
    }

private Q_SLOTS:
    void init() { fresh(); }

    // In each row, forms gives the forms of P0, P1, ... in order. shown lists the brands expected
    // on the page, items the rebuilt filter list (empty when it is not rebuilt) and zaikei the
    // distinct forms, each written as a space, the form and CRLF. For A B A C the distinct forms
    // are A, B and C in first-seen order. The list is then 全て A B C, and index 2 with item B keeps
    // only P1.
    void formsAndFilter_data() {
        QTest::addColumn<QStringList>("forms");
        QTest::addColumn<bool>("filterReady");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("zaikei");

        const QStringList abac{"A", "B", "A", "C"};
        const QString abcList = QStringLiteral(" A\r\n B\r\n C\r\n");
        QTest::newRow("opening A B A C")
            << abac << false << 0 << QString() << QStringList{"P0", "P1", "P2", "P3"}
            << QStringList{"全て", "A", "B", "C"} << abcList;
        QTest::newRow("picking B") << abac << true << 2 << "B" << QStringList{"P1"} << QStringList()
                                   << abcList;
        QTest::newRow("picking A") << abac << true << 1 << "A" << QStringList{"P0", "P2"} << QStringList()
                                   << abcList;
        QTest::newRow("item 0 shows all")
            << abac << true << 0 << "全て" << QStringList{"P0", "P1", "P2", "P3"} << QStringList() << abcList;
        QTest::newRow("opening ignores the old pick")
            << abac << false << 2 << "B" << QStringList{"P0", "P1", "P2", "P3"}
            << QStringList{"全て", "A", "B", "C"} << abcList;
        // With the forms A, empty and A, the empty form counts as its own item. The list becomes
        // 全て, A and an empty entry, and zaikei gets a line holding only the space. Index 2 with an
        // empty item then picks P1 alone.
        const QStringList withEmpty{"A", "", "A"};
        QTest::newRow("empty form is an item")
            << withEmpty << false << 0 << QString() << QStringList{"P0", "P1", "P2"}
            << QStringList{"全て", "A", ""} << QStringLiteral(" A\r\n \r\n");
        QTest::newRow("picking the empty form") << withEmpty << true << 2 << QString() << QStringList{"P1"}
                                                << QStringList() << QStringLiteral(" A\r\n \r\n");
    }
    void formsAndFilter() {
        QFETCH(QStringList, forms);
        QFETCH(bool, filterReady);
        QFETCH(int, index);
        QFETCH(QString, item);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, items);
        QFETCH(QString, zaikei);

        // The first and last lines share either the category or the name, but not both, so neither
        // may show: rows are matched on number and name together.
        QStringList lines{preparation("112", "G2", "B", "Other group, same category")};
        for (int i = 0; i < forms.size(); ++i)
            lines.append(preparation("112", "G", forms[i], QStringLiteral("P%1").arg(i)));
        lines.append(preparation("113", "G", "Z", "Other category, same name"));
        m_app->writeScrambled("\\Data\\data1.txt", lines);

        const DetailPageResult r = render(filterReady, index, item);
        QStringList expectedNames;
        for (const QString& brand : shown)
            expectedNames.append(QStringLiteral("112/G/") + brand);
        // Rows come in data order, each with a checkbox named number/name/brand; expectedNames
        // rebuilds those names from the shown brands.
        QCOMPARE(checkboxNames(r.pageText), expectedNames);
        QCOMPARE(r.rowCount, shown.size());
        // The list is rebuilt exactly when the caller says it is not ready yet.
        QCOMPARE(r.filterListRebuilt, !filterReady);
        QCOMPARE(r.filterItems, items);
        QCOMPARE(r.zaikeiText, zaikei);
        // Nothing may sit between the header template, the base tag and the first row, nor between
        // the last row and the footer.
        QVERIFY(r.pageText.startsWith(kTop + PageText::baseTag(m_app->folder()) + QStringLiteral("<tr>")));
        QVERIFY(r.pageText.endsWith(QStringLiteral("</tr>") + kBot));
    }

    // One record has most columns filled and one has almost none, to pin down the order of the 14
    // cells and the filler used for empty values.
    void rowCells() {
        QMap<int, QString> cols{{Record::CategoryName, "催眠鎮静剤"},
                                {Record::FormulationTrait, "素錠"},
                                {Record::Content, "\"10\"mg\""},
                                {Record::Step, "1"},
                                {Record::Standard, "○"},
                                {Record::CompanyName, "テスト製薬"},
                                {Record::UnitPrice, ""},
                                {Record::DailyPriceMin, "5.60"},
                                {Record::DailyPriceMax, ""},
                                {Record::GenericMark, "後"},
                                {Record::Strength, ""},
                                {Record::ApprovalInfo, "承"}};
        // A Content of just a pair of quotes renders as an empty cell. In the first record the
        // quotes around 10 are dropped the same way, leaving 10mg.
        QMap<int, QString> quotesOnly{{Record::Content, "\"\""}, {Record::UnitPrice, "12.5"}};
        m_app->writeScrambled("\\Data\\data1.txt",
                              {preparation("112", "G", "錠", "ブランド錠10mg", cols),
                               preparation("112", "G", "錠", "ブランド錠20mg", quotesOnly)});
        // Only the first brand is stockpiled, so only its checkbox carries checked.
        m_app->writeLines("\\Data\\Checked.txt", {"/112/G/ブランド錠10mg/"});
        const DetailPageResult r = render();
        // Alignment is the template's, per column (test_htmlpages): the cells carry none.
        const QString first = QStringLiteral(
            "<tr><td>錠</td><td>素錠</td><td>1</td><td>○</td><td>ブランド錠10mg</td>"
            "<td>テスト製薬</td><td>10mg</td><td>&nbsp;</td><td>5.60</td><td>&nbsp;</td><td>後</"
            "td>"
            "<td>&nbsp;</td><td>承</td>"
            "<td><input type=\"checkbox\" name=\"112/G/ブランド錠10mg\" checked></td></tr>");
        const QString second = QStringLiteral(
            "<tr><td>錠</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>ブランド錠20mg</td>"
            "<td>&nbsp;</td>"
            "<td>&nbsp;</td><td>12.5</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td>"
            "<td>&nbsp;</td><td><input type=\"checkbox\" name=\"112/G/ブランド錠20mg\"></td></tr>");
        // The cells are, in order: form, trait, step, standard, brand, company, content, unit
        // price, the two daily prices, generic mark, strength, approval and the checkbox. Every
        // empty value becomes &nbsp;.
        QCOMPARE(r.pageText, kTop + PageText::baseTag(m_app->folder()) + first + second + kBot);
        // The classification is the last record's (empty here); traits list every distinct value.
        QCOMPARE(r.typeText, QString());
        // The second record has no trait, so an empty trait is listed too, as a line holding only
        // the space.
        QCOMPARE(r.tokuseiText, QStringLiteral(" 素錠\r\n \r\n"));
    }

    // The 区分 cell: the role and ○ as the list gives them, and what the generics list adds in its
    // tooltip; the generic mark itself is still shown as stored.
    void roleCell_data() {
        // Only the eleventh cell is compared; every other column of the single record stays empty.
        QTest::addColumn<Cols>("cols");
        QTest::addColumn<QString>("cell");
        QTest::newRow("originator with generics")
            << Cols{{Record::Originator, "先発品"}, {Record::OriginatorWithGenerics, "○"}}
            << "<td>先発品○</td>";
        QTest::newRow("quasi-originator")
            << Cols{{Record::Originator, "準先発品"}, {Record::OriginatorWithGenerics, "○"}}
            << "<td>準先発品○</td>";
        QTest::newRow("originator alone") << Cols{{Record::Originator, "先発品"}} << "<td>先発品</td>";
        QTest::newRow("generic") << Cols{{Record::GenericMark, "後発品"}} << "<td>後発品</td>";
        QTest::newRow("generic not counted for the add-ons")
            << Cols{{Record::GenericMark, "★"}} << "<td>★</td>";
        QTest::newRow("no role") << Cols{} << "<td>&nbsp;</td>";
        QTest::newRow("status in the tooltip")
            << Cols{{Record::Originator, "先発品"}, {Record::GenericStatus, "後発品と同額以下の先発品"}}
            << "<td title=\"後発医薬品情報：後発品と同額以下の先発品\">先発品</td>";
        // Tooltip lines are joined by &#10; in this order: status, note, add-on exclusion, cutoff
        // inclusion. Each flag is set by "1" and shown as a fixed phrase.
        QTest::newRow("status, note and both flags, one line each")
            << Cols{{Record::GenericMark, "★"},
                    {Record::GenericStatus, "先発品と同額以上の後発品"},
                    {Record::Note, "R7.5.21収載"},
                    {Record::AddOnExcluded, "1"},
                    {Record::CutoffIncluded, "1"}}
            << "<td "
               "title=\"後発医薬品情報：先発品と同額以上の後発品&#10;備考：R7.5.21収載&#10;"
               "加算等の算定対象から除外する品目&#"
               "10;"
               "カットオフ値の計算に含める品目\">★</td>";
        // The status equals the mark already shown, so it adds nothing and no title is written.
        QTest::newRow("status that repeats the role left out")
            << Cols{{Record::GenericMark, "後発品"}, {Record::GenericStatus, "後発品"}} << "<td>後発品</td>";
        // The tooltip is escaped for the attribute, so a note cannot close the title and open a
        // tag.
        QTest::newRow("tooltip escaped") << Cols{{Record::Note, "\"><script>"}}
                                         << "<td title=\"備考：&quot;&gt;&lt;script&gt;\">&nbsp;</td>";
    }
    void roleCell() {
        QFETCH(Cols, cols);
        QFETCH(QString, cell);
        m_app->writeScrambled("\\Data\\data1.txt", {preparation("112", "G", "錠", "P0", cols)});
        const QString page = render().pageText;
        // The eleventh cell of the row.
        static const QRegularExpression cells(QStringLiteral("<td[^>]*>.*?</td>"));
        QStringList row;
        // The match is non-greedy, so each cell ends at its own </td>; any title attribute stays
        // in the captured text.
        for (auto it = cells.globalMatch(page); it.hasNext();)
            row.append(it.next().captured(0));
        // A single row of 14 cells, so index 10 is the role cell whatever the other columns hold.
        QCOMPARE(row.size(), 14);
        QCOMPARE(row[10], cell);
    }

    void ticks_data() {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("nothing stockpiled") << QStringList() << QStringList();
        QTest::newRow("one of the group") << QStringList{"/112/G/P1/"} << QStringList{"112/G/P1"};
        QTest::newRow("among other groups")
            << QStringList{"/999/X/Y/", "/112/G/P0/", "/112/G2/P1/", "/112/G/P2/"}
            << QStringList{"112/G/P0", "112/G/P2"};
        // Keys must match whole: the entries for P1x and for P tick no row.
        QTest::newRow("longer name is another preparation")
            << QStringList{"/112/G/P1x/", "/112/G/P/"} << QStringList();
        // The group name is compared with case, so g does not match G.
        QTest::newRow("case matters") << QStringList{"/112/g/P1/"} << QStringList();
    }
    void ticks() {
        QFETCH(QStringList, checked);
        QFETCH(QStringList, ticked);
        m_app->writeScrambled("\\Data\\data1.txt",
                              {preparation("112", "G", "A", "P0"), preparation("112", "G", "A", "P1"),
                               preparation("112", "G", "A", "P2")});
        m_app->writeLines("\\Data\\Checked.txt", checked);
        // If render did not reload the selection from the file, every row would be ticked in each
        // case.
        m_selection->replace(QStringLiteral("/112/G/P0/\r\n/112/G/P1/\r\n/112/G/P2/\r\n")); // stale: reloaded
        QCOMPARE(tickedNames(render().pageText), ticked);
    }

    void selectionFileCreatedWhenMissing() {
        m_app->writeScrambled("\\Data\\data1.txt", {preparation("112", "G", "A", "P0")});
        // Rendering creates Checked.txt when it is absent and still renders the row.
        QVERIFY(!QFileInfo::exists(m_app->path("\\Data\\Checked.txt")));
        QCOMPARE(render().rowCount, 1);
        QVERIFY(QFileInfo::exists(m_app->path("\\Data\\Checked.txt")));
    }

    void noMatch() {
        m_app->writeScrambled("\\Data\\data1.txt", {preparation("112", "G", "A", "P0")});
        m_app->writeLines("\\Data\\data2.txt",
                          {documentLine("112", "G", "s1", "s2", "s3", "a.pdf", "b.pdf", "c.pdf")});
        // The lowercase name matches no record, because names are compared with case.
        const DetailPageResult r = render(false, 0, QString(), QStringLiteral("112"), QStringLiteral("g"));
        // The no-match page is a single row whose one cell spans all 12 columns.
        QCOMPARE(r.pageText, kTop + PageText::baseTag(m_app->folder()) +
                                 QStringLiteral("<tr><td bgcolor=#FFFFFF colspan=12>"
                                                "一致するデータはありませんでした。</td></tr>") +
                                 kBot);
        QCOMPARE(r.rowCount, 0);
        // Even with no rows the filter list holds 全て, and every header text stays empty.
        QCOMPARE(r.filterItems, QStringList{"全て"});
        QVERIFY(r.typeText.isEmpty() && r.zaikeiText.isEmpty() && r.tokuseiText.isEmpty());
        // The data2 line names G, not g, so no document info is found for this lookup.
        QVERIFY(!r.documents.found);
        QVERIFY(r.documents.kyokugaiPdf.isEmpty() && r.documents.kyodouPdf.isEmpty() &&
                r.documents.butsuriPdf.isEmpty());
    }

    void headerFieldsCoverTheWholeGroup() {
        // Column 8 holds t1 or t2 here, and tokuseiText lists its values.
        m_app->writeScrambled(
            "\\Data\\data1.txt",
            {preparation("112", "G", "A", "P0", {{Record::CategoryName, "first"}, {8, "t1"}}),
             preparation("112", "G", "B", "P1", {{Record::CategoryName, "second"}, {8, "t2"}}),
             preparation("112", "G", "A", "P2", {{Record::CategoryName, "last"}, {8, "t1"}}),
             preparation("112", "X", "C", "P3", {{Record::CategoryName, "other"}, {8, "t3"}})});
        // Picking B shows one row, yet the header texts come from every record of 112/G. The type
        // is the last such record's, and the forms and traits include the rows hidden by the
        // filter. P3 has another name and adds nothing.
        const DetailPageResult r = render(true, 2, QStringLiteral("B"));
        QCOMPARE(r.rowCount, 1);
        QCOMPARE(r.typeText, QStringLiteral("last"));
        QCOMPARE(r.zaikeiText, QStringLiteral(" A\r\n B\r\n"));
        QCOMPARE(r.tokuseiText, QStringLiteral(" t1\r\n t2\r\n"));
        QCOMPARE(r.categoryNo, QStringLiteral("112"));
        QCOMPARE(r.genericName, QStringLiteral("G"));
    }

    void shortRecordShowsEmptyCells() {
        // Only up to the brand name: the missing columns read as empty.
        m_app->writeScrambled("\\Data\\data1.txt", {QStringLiteral("0\t\t\t112\t\t\tG\tA\t\t\t\t\t\tP0")});
        const DetailPageResult r = render();
        QCOMPARE(r.rowCount, 1);
        QCOMPARE(checkboxNames(r.pageText), QStringList{"112/G/P0"});
        // Of the 14 cells only form, brand and checkbox are filled, so 14 − 3 = 11 read &nbsp;.
        QCOMPARE(r.pageText.count(QStringLiteral("&nbsp;")), 11);
    }

    void documents_data() {
        QTest::addColumn<QStringList>("data2");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("expected"); // statuses 17, 18, 19 then files 23, 22, 21
        // When several lines belong to the same group, only the first is used.
        QTest::newRow("first match wins")
            << QStringList{documentLine("112", "G", "k1", "y1", "b1", "k1.pdf", "y1.pdf", "b1.pdf"),
                           documentLine("112", "G", "k2", "y2", "b2", "k2.pdf", "y2.pdf", "b2.pdf")}
            << true << QStringList{"k1", "y1", "b1", "k1.pdf", "y1.pdf", "b1.pdf"};
        QTest::newRow("category mismatch ignored")
            << QStringList{documentLine("999", "G", "no", "no", "no", "no.pdf", "no.pdf", "no.pdf"),
                           documentLine("112", "G", "k", "y", "b", "sub/k.pdf", "y.pdf", "b.pdf")}
            << true << QStringList{"k", "y", "b", "sub/k.pdf", "y.pdf", "b.pdf"};
        // An empty file name stays empty while its status text is still given.
        QTest::newRow("empty butsuri file")
            << QStringList{documentLine("112", "G", "k", "y", "物性あり", "k.pdf", "y.pdf", "")} << true
            << QStringList{"k", "y", "物性あり", "k.pdf", "y.pdf", ""};
        // Same category but another name: found is false and every field is empty.
        QTest::newRow("no line of the group")
            << QStringList{documentLine("112", "H", "k", "y", "b", "k.pdf", "y.pdf", "b.pdf")} << false
            << QStringList{"", "", "", "", "", ""};
    }
    void documents() {
        QFETCH(QStringList, data2);
        QFETCH(bool, found);
        QFETCH(QStringList, expected);
        m_app->writeScrambled("\\Data\\data1.txt", {preparation("112", "G", "A", "P0")});
        m_app->writeLines("\\Data\\data2.txt", data2);
        const DocumentInfo d = render().documents;
        QCOMPARE(d.found, found);
        QCOMPARE((QStringList{d.kyokugaiStatus, d.kyodouStatus, d.butsuriStatus, d.kyokugaiPdf, d.kyodouPdf,
                              d.butsuriPdf}),
                 expected);
    }

    void missingDocumentTableFindsNothing() {
        // With no data2.txt at all, the page still renders and the document info reports nothing
        // found.
        m_app->writeScrambled("\\Data\\data1.txt", {preparation("112", "G", "A", "P0")});
        const DetailPageResult r = render();
        QCOMPARE(r.rowCount, 1);
        QVERIFY(!r.documents.found);
    }

    void valuesAreEscaped() {
        // Holds each character HTML escapes, plus quotes inside the script call.
        const QString brand = QStringLiteral("<script>alert(\"x\")</script>&'");
        m_app->writeScrambled("\\Data\\data1.txt", {preparation("112", "G&<b>", "<i>", brand,
                                                                {{Record::CompanyName, "A&B \"C\""}})});
        m_app->writeLines("\\Data\\Checked.txt", {QStringLiteral("/112/G&<b>/") + brand + QLatin1Char('/')});
        const DetailPageResult r =
            render(false, 0, QString(), QStringLiteral("112"), QStringLiteral("G&<b>"));
        // A group name containing & and < must still match its record.
        QCOMPARE(r.rowCount, 1);
        QVERIFY(!r.pageText.contains(QStringLiteral("<script>")));
        QVERIFY(!r.pageText.contains(QStringLiteral("<i>")));
        QVERIFY(!r.pageText.contains(QStringLiteral("<b>")));
        // In the brand cell, script and alert are also wrapped in nobr; the checkbox name further
        // down has no such wrapping.
        QVERIFY(r.pageText.contains(QStringLiteral(
            "<td>&lt;<nobr>script</nobr>&gt;<nobr>alert</nobr>(&quot;x&quot;)&lt;/<nobr>script</nobr>"
            "&gt;&amp;&#39;</td>")));
        QVERIFY(r.pageText.contains(QStringLiteral("<td>A&amp;B &quot;C&quot;</td>")));
        QVERIFY(r.pageText.contains(QStringLiteral("<td>&lt;i&gt;</td>")));
        // The attribute holds the escaped key, still ticked from the raw key in the selection.
        QVERIFY(
            r.pageText.contains(QStringLiteral("name=\"112/G&amp;&lt;b&gt;/&lt;script&gt;alert(&quot;x&quot;)"
                                               "&lt;/script&gt;&amp;&#39;\" checked>")));
        // Header texts stay raw: the window shows them as plain text.
        QCOMPARE(r.zaikeiText, QStringLiteral(" <i>\r\n"));
        // The filter list keeps the raw form as well.
        QCOMPARE(r.filterItems, (QStringList{"全て", "<i>"}));
    }

    void missingDatabase() {
        // render must throw before returning; reaching QFAIL means no error was raised.
        try {
            render();
            QFAIL("no error for a missing database");
        } catch (const FileError& e) {
            QCOMPARE(e.kind(), FileError::Kind::Missing);
            // The path is reported with forward slashes, although the test names the file with
            // backslashes.
            QVERIFY(e.path().endsWith(QStringLiteral("/Data/data1.txt")));
        }
        // emptyPage gives just the frame with the base tag and no rows.
        QCOMPARE(DetailPage::emptyPage(m_templates, m_app->folder()),
                 kTop + PageText::baseTag(m_app->folder()) + kBot);
    }
};

// Runs the tests under a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(TestDetailPage)
#include "test_detailpage.moc"
