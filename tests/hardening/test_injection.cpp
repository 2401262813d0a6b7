// Outside data holding markup and script reaches the generated pages as text: every page keeps
// the markup it has for plain values, shows the value, and carries no script. Names of documents
// from the data never lead outside the PDF folder.
#include "HtmlScan.h"

#include "app/PageTemplates.h"
#include "detail/DetailPage.h"
#include "documents/ReferenceDocument.h"
#include "search/SearchEngine.h"
#include "stockpile/StockpileList.h"
#include "store/DataStore.h"
#include "store/Record.h"
#include "support/TempAppFolder.h"
#include "update/DocumentList.h"

#include <QDir>
#include <QTest>

namespace {

// A database line with the value in every text column; record flag "1", category "114".
QString lineWith(const QString& value) {
    QMap<int, QString> cols;
    // Columns 1 through 36 all take the value; column 0 is never set here.
    for (int i = 1; i < 37; ++i)
        cols.insert(i, value);
    // Inserted after the loop, so these two keys replace the value (QMap::insert overwrites): the
    // record needs flag 1 and category 114 for the search by category number and the detail page
    // below to reach it.
    cols.insert(Record::RecordFlag, QStringLiteral("1"));
    cols.insert(Record::CategoryNo, QStringLiteral("114"));
    return TempAppFolder::databaseLine(cols);
}

// An application folder whose database holds one stockpiled record carrying the value.
struct Folder {
    TempAppFolder app;
    PageTemplates templates;
    StockpileSelection selection;
    // Members are built in declaration order, so the store is made from the folder of the
    // already-built app; moving it above app would hand it an unbuilt folder.
    DataStore store{app.folder()};

    explicit Folder(const QString& value) {
        // A header line with only column 0 set, then the one record.
        const QStringList lines = {TempAppFolder::databaseLine({{0, QStringLiteral("区分")}}),
                                   lineWith(value)};
        // The same two lines go scrambled into each of the four data1 files, so whichever of them
        // a page reads holds the record.
        for (const char* name :
             {"\\Data\\data1.txt", "\\Data\\data1o.txt", "\\Data\\data1n.txt", "\\Data\\data1h.txt"})
            app.writeScrambled(QString::fromLatin1(name), lines);
        // Ticking the record's selection entry makes it stockpiled; the templates and the
        // selection are loaded only after every file is written, since both read the folder.
        app.writeLines(QStringLiteral("\\Data\\Checked.txt"), {Record(lineWith(value)).selectionEntry()});
        templates = PageTemplates::load(app.folder());
        selection.load(app.folder());
    }
};

using Generator = QString (*)(const QString& value);

// Each generator builds its own Folder, so every call starts from a fresh folder holding only its
// own value.
QString stockpilePage(const QString& value) {
    Folder f(value);
    return StockpileList::RenderStockpileList(f.store, f.templates, f.selection, StockpileList::allItem(),
                                              false)
        .pageText;
}

// Category-number mode with keyword 114 matches the category that lineWith forces, so the record
// is always among the results.
QString searchPage(const QString& value) {
    Folder f(value);
    SearchEngine::Criteria c;
    c.keywordMode = SearchEngine::CategoryNoMode;
    c.indexSet = SearchEngine::indexSetForKeywordMode(SearchEngine::CategoryNoMode);
    c.keyword = QStringLiteral("114");
    return SearchEngine::RunSearch(c, f.store, f.templates, f.selection).text();
}

// A data2.txt line puts the value into the document columns too (generic name, the three statuses,
// the PDF name), so the detail page renders it in those places as well.
QString detailPage(const QString& value) {
    Folder f(value);
    f.app.writeLines(QStringLiteral("\\Data\\data2.txt"),
                     {TempAppFolder::databaseLine({{Record::DocCategoryNo, QStringLiteral("114")},
                                                   {Record::DocGenericName, value},
                                                   {Record::KyokugaiStatus, value},
                                                   {Record::KyodouStatus, value},
                                                   {Record::ButsuriStatus, value},
                                                   {Record::KyokugaiPdf, value}},
                                                  26)});
    // The record is looked up by category 114 and by the value itself as its name.
    return DetailPage::RenderDetailPage(f.store, f.templates, f.selection, QStringLiteral("114"), value, 0,
                                        DetailPage::allForms(), false)
        .pageText;
}

} // namespace

class TestInjection : public QObject {
    Q_OBJECT

    int m_cases = 0;

private Q_SLOTS:
    void cleanupTestCase() { qInfo("injection cases tried: %d", m_cases); }

    // Every page is crossed with every value: 3 pages × 9 values give 27 rows, named like "detail:
    // double quote".
    void valuesShowAsText_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("value");
        const QList<std::pair<const char*, QString>> values = {
            {"script", QStringLiteral("<script>document.title='x'</script>")},
            {"img onerror", QStringLiteral("<img src=x onerror=\"alert(1)\">")},
            {"closing the row", QStringLiteral("</td></tr></table><table><tr><td onclick=alert(1)>")},
            {"double quote", QStringLiteral("\" onmouseover=\"alert(1)")},
            {"single quote", QStringLiteral("' onfocus='alert(1)")},
            {"ampersand and entities", QStringLiteral("A&B &lt;script&gt; &amp; &#60;b&#62;")},
            {"javascript link", QStringLiteral("<a href=\"javascript:alert(1)\">薬</a>")},
            {"comment and kanji", QStringLiteral("塩酸<!-- <b>x</b> -->錠")},
            {"style", QStringLiteral("<style>body{display:none}</style>")},
        };
        const QList<std::pair<const char*, QString>> pages = {
            {"stockpile list", QStringLiteral("stockpile")},
            {"search result", QStringLiteral("search")},
            {"detail", QStringLiteral("detail")},
        };
        for (const auto& [pageName, page] : pages)
            for (const auto& [valueName, value] : values)
                QTest::newRow(qPrintable(
                    QStringLiteral("%1: %2").arg(QLatin1String(pageName), QLatin1String(valueName))))
                    << page << value;
    }
    void valuesShowAsText() {
        QFETCH(QString, page);
        QFETCH(QString, value);
        // The ternary picks stockpile or search; the next line overrides it for the detail page.
        Generator generate = page == QLatin1String("stockpile") ? &stockpilePage : &searchPage;
        if (page == QLatin1String("detail"))
            generate = &detailPage;
        // The plain value gives the reference markup; it must show in the text, or the comparisons
        // below would prove nothing.
        const HtmlScan plain(generate(QStringLiteral("plainvalue")));
        QVERIFY(plain.text().contains(QStringLiteral("plainvalue")));
        const QString html = generate(value);
        const HtmlScan scan(html);
        // The same markup as for a plain value: the data added no tag and no attribute name. Only
        // the bare <nobr> the pages put around pieces of a value (numbers, Latin words) may differ.
        const auto ownTagsAside = [](QStringList tags) {
            tags.removeAll(QStringLiteral("nobr"));
            tags.removeAll(QStringLiteral("/nobr"));
            return tags;
        };
        QCOMPARE(ownTagsAside(scan.tags()), ownTagsAside(plain.tags()));
        // Only names, the part before '=', are compared: an attribute whose value carries the data
        // may differ, but a quote that breaks out, as in the "double quote" row, would add
        // onmouseover and show here.
        QStringList names, plainNames;
        for (const QString& a : scan.attributes())
            names.append(a.section(QLatin1Char('='), 0, 0));
        for (const QString& a : plain.attributes())
            plainNames.append(a.section(QLatin1Char('='), 0, 0));
        QCOMPARE(names, plainNames);
        // scriptFound returns an empty string when the scanner finds no script.
        QCOMPARE(scan.scriptFound(), QString());
        // and the reader sees the value itself
        QVERIFY2(scan.text().contains(value), qPrintable(html.right(3000)));
        ++m_cases;
    }

    // The scanner itself tells script from text.
    void scannerFindsScript_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("script");
        // Tag and handler names match in any case, and a javascript: URL still counts after a
        // leading space; escaped text, or "onerror" as an attribute value, does not.
        QTest::newRow("script tag") << QStringLiteral("<p><SCRIPT>x</SCRIPT></p>") << true;
        QTest::newRow("handler") << QStringLiteral("<img src=a OnError='x'>") << true;
        QTest::newRow("js url") << QStringLiteral("<a href=\" javascript:x\">a</a>") << true;
        QTest::newRow("escaped") << QStringLiteral("<td>&lt;script&gt;</td>") << false;
        QTest::newRow("text about on") << QStringLiteral("<td title=\"onerror\">one</td>") << false;
    }
    void scannerFindsScript() {
        QFETCH(QString, html);
        QFETCH(bool, script);
        QCOMPARE(!HtmlScan(html).scriptFound().isEmpty(), script);
    }

    // Document names from data2.txt and Update.txt: only names that stay inside the PDF folder
    // give a path, and every path given lies inside it.
    void documentNamesStayInPdfFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inside"); // expected path below PDF, empty when refused
        QTest::newRow("plain") << QStringLiteral("K1110001.pdf") << QStringLiteral("K1110001.pdf");
        QTest::newRow("sub folder") << QStringLiteral("butsuri/B1.pdf") << QStringLiteral("butsuri/B1.pdf");
        // Backslashes come back as forward slashes in the expected path.
        QTest::newRow("backslash folder")
            << QStringLiteral("butsuri\\B1.pdf") << QStringLiteral("butsuri/B1.pdf");
        // Two or more dots inside a name are allowed; only a ".." or "." segment is refused.
        QTest::newRow("dots in a name") << QStringLiteral("a..b/...pdf") << QStringLiteral("a..b/...pdf");
        QTest::newRow("parent") << QStringLiteral("../Data/Checked.txt") << QString();
        QTest::newRow("parent backslash") << QStringLiteral("..\\Data\\Name.txt") << QString();
        QTest::newRow("parent in the middle") << QStringLiteral("sub/../../x.pdf") << QString();
        QTest::newRow("parent hidden by doubled slash") << QStringLiteral("sub//..//..//x.pdf") << QString();
        QTest::newRow("parent mixed separators") << QStringLiteral("sub\\../..\\x.pdf") << QString();
        // Refused though it resolves to the PDF folder itself, as is "./x.pdf" though it stays
        // inside.
        QTest::newRow("parent at the end") << QStringLiteral("sub/..") << QString();
        QTest::newRow("current folder") << QStringLiteral("./x.pdf") << QString();
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QString();
        QTest::newRow("absolute backslash") << QStringLiteral("\\Windows\\x.pdf") << QString();
        QTest::newRow("network path") << QStringLiteral("\\\\server\\share\\x.pdf") << QString();
        QTest::newRow("drive letter") << QStringLiteral("C:\\x.pdf") << QString();
        QTest::newRow("drive relative") << QStringLiteral("c:x.pdf") << QString();
        QTest::newRow("drive slash") << QStringLiteral("D:/PDF/x.pdf") << QString();
        QTest::newRow("file URL") << QStringLiteral("file:///etc/passwd") << QString();
        QTest::newRow("control character") << QStringLiteral("a\nb.pdf") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only separators") << QStringLiteral("//\\\\") << QString();
    }
    void documentNamesStayInPdfFolder() {
        QFETCH(QString, name);
        QFETCH(QString, inside);
        TempAppFolder app;
        // cleanPath gives the expected form with forward slashes, against which the returned path
        // is compared.
        const QString pdf = QDir::cleanPath(app.path(QStringLiteral("\\PDF")));
        const QString local = ReferenceDocument::localPath(app.folder(), name);
        if (inside.isEmpty()) {
            QCOMPARE(local, QString());
        } else {
            QCOMPARE(local, pdf + QLatin1Char('/') + inside);
            // The returned path must already be clean: no ".", "..", or doubled separator left in
            // it.
            QCOMPARE(QDir::cleanPath(local), local);
        }

        // The same name in the update's document list: refused, or fetched into the PDF folder.
        const QByteArray list = "200908/pdf/" + name.toUtf8() + "\t2024/04/01 10:00:00\r\n";
        const DocumentList::Selection s =
            DocumentList::select(list, ServerTree(ServerTree::Directory::Normal), app.folder());
        if (inside.isEmpty() || name.contains(QLatin1Char('\n'))) {
            QVERIFY(s.toFetch.isEmpty());
        } else {
            QCOMPARE(s.toFetch.size(), 1);
            QCOMPARE(s.toFetch[0].localPath, pdf + QLatin1Char('/') + inside);
        }
        for (const DocumentList::Document& d : s.toFetch)
            QVERIFY(d.localPath.startsWith(pdf + QLatin1Char('/')));
        ++m_cases;
    }
};

// No window is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestInjection)
#include "test_injection.moc"
