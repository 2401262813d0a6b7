/*
 * Checks the shipped HTML templates and how pages built from them render in HtmlView. The file
 * checks read the templates from a temporary app folder for encoding, line endings and content.
 * The render checks load header strips and result panes side by side and compare cell edges
 * measured by script. They read each column's alignment and background from computed styles, and
 * split long pages with RowGroups to check that the groups still look like one table. Every render
 * writes the top template, a base tag, the rows and the bottom template in that order, as the
 * screens build pages.
 */
#include "app/PageTemplates.h"
#include "app/PageText.h"
#include "app/RowGroups.h"
#include "app/gui/HtmlView.h"
#include "search/SearchEngine.h"
#include "store/AnsiCodec.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Left edges and widths of the cells of the first row that has the given cell tag.
QVariantList cellEdges(HtmlView& view, const QString& tag) {
    // The script starts from the first matching cell's parent row, so it measures a header strip's
    // th row or the first td row. It rounds left and width to whole pixels so that header and body
    // compare equal despite sub-pixel layout. With no such cell it returns an empty list, which
    // then fails the size checks.
    return view
        .runScript(
            QStringLiteral("(function(){var c=document.getElementsByTagName('%1');var r=[];"
                           "if(!c.length)return r;var row=c[0].parentNode;"
                           "for(var i=0;i<row.cells.length;i++){var b=row.cells[i].getBoundingClientRect();"
                           "r.push([Math.round(b.left),Math.round(b.width)]);}return r;})()")
                .arg(tag))
        .toList();
}

} // namespace

class TestHtmlPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shippedPagesAreWindows31JWithCrLf() {
        TempAppFolder app;
        const QStringList names = {"List_Header.html",    "Blank.html",          "List_MainTop.html",
                                   "List_MainBot.html",   "Detail_Header.html",  "Detail_Header2.html",
                                   "Detail_MainTop.html", "Detail_MainBot.html", "Topic.html"};
        for (const QString& name : names) {
            const QByteArray bytes = app.readBytes(QStringLiteral("\\HTML\\") + name);
            QVERIFY2(!bytes.isEmpty(), qPrintable(name));
            QVERIFY2(bytes.endsWith("\r\n"), qPrintable(name));
            // Equal counts mean that every LF has a CR before it.
            QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
            QCOMPARE(AnsiCodec::encode(AnsiCodec::decode(bytes)), bytes); // nothing unmappable
            const QString text = AnsiCodec::decode(bytes);
            // The templates must carry neither script nor HTML comments.
            QVERIFY2(!text.contains(QLatin1String("<script"), Qt::CaseInsensitive), qPrintable(name));
            QVERIFY2(!text.contains(QLatin1String("<!--")), qPrintable(name));
            // The two bottom templates are left out of the charset check; they are written after a
            // top template, which must carry it.
            if (name != QLatin1String("List_MainBot.html") && name != QLatin1String("Detail_MainBot.html"))
                QVERIFY2(text.contains(QLatin1String("<meta charset=\"Shift_JIS\">")), qPrintable(name));
        }
    }

    // Each row gives the header file, whether it is a detail page, the header view's on-screen
    // size, and the headings expected in the strip.
    void headerStripsLineUpWithTheRows_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QSize>("headerSize");
        QTest::addColumn<QStringList>("headings");
        // The first heading is empty, and an empty string is contained in any text, so the name
        // column's heading is not checked.
        QTest::newRow("search") << QStringLiteral("\\HTML\\List_Header.html") << false << QSize(753, 32)
                                << QStringList{QString(),
                                               QStringLiteral("薬効分類"),
                                               QStringLiteral("剤形"),
                                               QStringLiteral("製剤特性"),
                                               QStringLiteral("含量"),
                                               QStringLiteral("ステップ")};
        QTest::newRow("detail") << QStringLiteral("\\HTML\\Detail_Header.html") << true << QSize(1008, 40)
                                << QStringList{QStringLiteral("剤形"),
                                               QStringLiteral("製剤特性"),
                                               QStringLiteral("ｽﾃｯﾌﾟ"),
                                               QStringLiteral("標準"),
                                               QStringLiteral("販売名"),
                                               QStringLiteral("会社名"),
                                               QStringLiteral("含量"),
                                               QStringLiteral("単位薬価"),
                                               QStringLiteral("１日薬価（最小）"),
                                               QStringLiteral("１日薬価（最大）"),
                                               QStringLiteral("区分"),
                                               QStringLiteral("規格"),
                                               QStringLiteral("公示承認"),
                                               QStringLiteral("備蓄")};
        // The stockpile header differs from the detail one only in its sixth and last headings.
        QTest::newRow("stockpile") << QStringLiteral("\\HTML\\Detail_Header2.html") << true << QSize(1008, 40)
                                   << QStringList{QStringLiteral("剤形"),
                                                  QStringLiteral("製剤特性"),
                                                  QStringLiteral("ｽﾃｯﾌﾟ"),
                                                  QStringLiteral("標準"),
                                                  QStringLiteral("販売名"),
                                                  QStringLiteral("一般名"),
                                                  QStringLiteral("含量"),
                                                  QStringLiteral("単位薬価"),
                                                  QStringLiteral("１日薬価（最小）"),
                                                  QStringLiteral("１日薬価（最大）"),
                                                  QStringLiteral("区分"),
                                                  QStringLiteral("規格"),
                                                  QStringLiteral("公示承認"),
                                                  QStringLiteral("詳細")};
    }
    void headerStripsLineUpWithTheRows() {
        QFETCH(QString, header);
        QFETCH(bool, detail);
        QFETCH(QSize, headerSize);
        QFETCH(QStringList, headings);
        TempAppFolder app;
        const PageTemplates templates = PageTemplates::load(app.folder());

        HtmlView head;
        head.resize(headerSize);
        head.show();
        // The header strip is loaded from its own file in its own view, as on screen.
        head.navigate(app.path(header));
        QVERIFY(head.waitForLoad());

        // Rows as the renderers write them, long values included, and more rows than fit.
        HtmlView main;
        // It has the same width as the header, so both tables share out the same space among their
        // columns.
        main.resize(headerSize.width(), 480);
        main.show();
        main.clearDocument();
        main.openDocument();
        main.write(detail ? templates.detailTop() : templates.listTop());
        main.write(PageText::baseTag(app.folder()));
        // A long value in every cell pushes each column to its widest, where a mismatch with the
        // header would show.
        const QString longValue =
            QStringLiteral("ジクロフェナクナトリウム徐放カプセル３７．５ｍｇ「サンプル」");
        const QString valueCell = QStringLiteral("<td>") + longValue + QStringLiteral("</td>");
        // Forty rows overflow the 480-pixel height, so the pane has to scroll.
        for (int i = 0; i < 40; ++i) {
            QString line = QStringLiteral("<tr>");
            // Search rows begin with a link cell like the renderers' name column, then five plain
            // cells, six in all.
            if (!detail)
                line += QStringLiteral("<td><a href=\"QVDetail:114/x\">") + longValue +
                        QStringLiteral("</a></td>");
            for (int c = 0; c < (detail ? 13 : 5); ++c)
                line += valueCell;
            main.write(line + QStringLiteral("</tr>"));
        }
        main.write(detail ? templates.detailBottom() : templates.listBottom());
        main.closeDocument();
        QVERIFY(main.waitForLoad());

        const QVariantList heads = cellEdges(head, QStringLiteral("th"));
        const QVariantList cells = cellEdges(main, QStringLiteral("td"));
        // The header must have exactly one th per expected heading.
        QCOMPARE(heads.size(), headings.size());
        // Detail rows here carry 13 cells; the 14th is the tick or link cell written by the screens.
        QCOMPARE(cells.size(), detail ? 13 : 6);
        // Each body cell's left edge and width must equal those of the header cell at the same
        // index. The detail header's fourteenth cell has no body cell here and is not compared.
        for (int i = 0; i < cells.size(); ++i)
            QCOMPARE(heads[i].toList(), cells[i].toList());
        // The strip shows its headings, within its height.
        const QString strip = head.runScript(QStringLiteral("document.body.innerText")).toString();
        // Whitespace is collapsed and then removed, so a heading wrapped over two lines still
        // matches.
        for (const QString& h : headings)
            QVERIFY2(strip.simplified().remove(QLatin1Char(' ')).contains(h), qPrintable(h));
        // The header table must end within the strip's height, so nothing of it is cut off.
        QVERIFY(
            head.runScript(QStringLiteral("document.getElementsByTagName('table')[0].getBoundingClientRect()."
                                          "bottom"))
                .toDouble() <= headerSize.height());
        // The result pane scrolls instead of widening.
        QCOMPARE(main.runScript(QStringLiteral("document.documentElement.scrollWidth")).toInt(),
                 main.runScript(QStringLiteral("document.documentElement.clientWidth")).toInt());
    }

    // The renderers write bare cells: each column's alignment and colour come from the template,
    // as they show on screen; the no-match row spans the columns, left-aligned on white.
    void columnsTakeTheirLookFromTheTemplate_data() {
        // Each row gives one table row's HTML, then the computed text-align and background colour
        // expected for each of its td cells, in document order.
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("alignments");
        QTest::addColumn<QStringList>("backgrounds");
        const QString white = QStringLiteral("rgb(255, 255, 255)");
        const QString start = QStringLiteral("start");
        const QString center = QStringLiteral("center");
        const QString right = QStringLiteral("right");
        // Only the name column has a coloured background, and only the last column is centred.
        QTest::newRow("search")
            << false
            << QStringLiteral(
                   "<tr><td><a href=\"QVDetail:114/x\">ロキソプロフェン</a></td>"
                   "<td>114 解熱鎮痛消炎剤</td><td>錠</td><td>素錠</td><td>60mg</td><td>1</td></tr>")
            << QStringList{start, start, start, start, start, center}
            << QStringList{QStringLiteral("rgb(255, 255, 221)"), white, white, white, white, white};
        // The no-match row comes from the search engine itself, so any change to it is checked
        // against the template.
        QTest::newRow("search, no match")
            << false << SearchEngine::noMatchRow() << QStringList{start} << QStringList{white};
        // Thirteen numbered cells plus the checkbox cell, as the detail screens write them.
        QString detailRow = QStringLiteral("<tr>");
        for (int c = 0; c < 13; ++c)
            detailRow += QStringLiteral("<td>%1</td>").arg(c);
        detailRow += QStringLiteral("<td><input type=\"checkbox\" name=\"114/a/b\"></td></tr>");
        QStringList detailBackgrounds;
        for (int c = 0; c < 14; ++c)
            detailBackgrounds << white;
        QTest::newRow("detail and stockpile")
            << true << detailRow << QStringList{center, center, center, center, start,  start,  right,
                                                right,  right,  right,  center, center, center, center}
            << detailBackgrounds;
        // This row carries its own white background and a colspan of 12; it must still start
        // left-aligned.
        QTest::newRow("detail and stockpile, no match")
            << true
            << QStringLiteral(
                   "<tr><td bgcolor=#FFFFFF colspan=12>一致するデータはありませんでした。</td></tr>")
            << QStringList{start} << QStringList{white};
    }
    void columnsTakeTheirLookFromTheTemplate() {
        QFETCH(bool, detail);
        QFETCH(QString, row);
        QFETCH(QStringList, alignments);
        QFETCH(QStringList, backgrounds);
        TempAppFolder app;
        const PageTemplates templates = PageTemplates::load(app.folder());
        HtmlView main;
        // These are the same widths the header strips use.
        main.resize(detail ? 1008 : 753, 300);
        main.show();
        // The whole page is passed in one string here rather than written piece by piece.
        main.showPage((detail ? templates.detailTop() : templates.listTop()) +
                      PageText::baseTag(app.folder()) + row +
                      (detail ? templates.detailBottom() : templates.listBottom()));
        QVERIFY(main.waitForLoad());
        // The script collects the computed text-align and background colour of every td in
        // document order.
        const QVariantList cells =
            main.runScript(QStringLiteral("(function(){var c=document.getElementsByTagName('td');var r=[];"
                                          "for(var i=0;i<c.length;i++){var s=getComputedStyle(c[i]);"
                                          "r.push([s.textAlign,s.backgroundColor]);}return r;})()"))
                .toList();
        // Matching counts show that the templates add no td cells of their own.
        QCOMPARE(cells.size(), alignments.size());
        for (int i = 0; i < cells.size(); ++i) {
            QCOMPARE(cells[i].toList().value(0).toString(), alignments[i]);
            QCOMPARE(cells[i].toList().value(1).toString(), backgrounds[i]);
        }
    }

    // A long page split into row groups looks like one table: every group's columns line up with
    // the first rows, and the seams are single lines with no gap.
    void rowGroupsLookLikeOneTable_data() {
        QTest::addColumn<bool>("detail");
        QTest::newRow("search") << false;
        QTest::newRow("stockpile") << true;
    }
    void rowGroupsLookLikeOneTable() {
        QFETCH(bool, detail);
        TempAppFolder app;
        const PageTemplates templates = PageTemplates::load(app.folder());
        const QString top = detail ? templates.detailTop() : templates.listTop();
        HtmlView main;
        main.resize(detail ? 1008 : 753, 480);
        main.show();
        main.clearDocument();
        main.openDocument();
        main.write(top);
        main.write(PageText::baseTag(app.folder()));
        // RowGroups is given the top template. beforeRow runs before each row so it can close one
        // group and open the next, and finish closes the last group.
        RowGroups groups(top);
        QString rows;
        // The count gives the first rows, two full groups and a third group of 7 rows, hence three
        // div.rows below.
        const int count = RowGroups::kFirstRows + 2 * RowGroups::kGroupRows + 7;
        for (int i = 0; i < count; ++i) {
            groups.beforeRow(rows);
            rows += QStringLiteral("<tr id=\"r%1\">").arg(i);
            for (int c = 0; c < (detail ? 14 : 6); ++c)
                rows += QStringLiteral("<td>ロキソプロフェンナトリウム錠６０ｍｇ%1</td>").arg(i);
            rows += QStringLiteral("</tr>");
        }
        groups.finish(rows);
        main.write(rows);
        main.write(detail ? templates.detailBottom() : templates.listBottom());
        main.closeDocument();
        QVERIFY(main.waitForLoad());
        // Groups far from the view are otherwise built only when scrolled near, so all of them are
        // built before anything is measured.
        QVERIFY(main.buildAllRowGroups());
        QCOMPARE(main.runScript(QStringLiteral("document.querySelectorAll('div.rows').length")).toInt(), 3);
        // The script scrolls the row into view, then returns its top and bottom followed by each
        // cell's rounded left and width. mid(2) therefore compares only the cell edges.
        const auto row = [&](int i) {
            return main
                .runScript(
                    QStringLiteral(
                        "(function(){var row=document.getElementById('r%1');"
                        "row.scrollIntoView();var t=row.getBoundingClientRect();var r=[t.top,t.bottom];"
                        "for(var i=0;i<row.cells.length;i++){var b=row.cells[i].getBoundingClientRect();"
                        "r.push([Math.round(b.left),Math.round(b.width)]);}return r;})()")
                        .arg(i))
                .toList();
        };
        const QVariantList first = row(0);
        // That is one pair per cell, 14 or 6, plus top and bottom.
        QCOMPARE(first.size(), detail ? 16 : 8);
        // The checked rows are the first row of each added group and the very last row.
        for (const int i :
             {RowGroups::kFirstRows, RowGroups::kFirstRows + RowGroups::kGroupRows, count - 1}) {
            const QVariantList later = row(i);
            QCOMPARE(later.mid(2), first.mid(2));
            // The seam above the group: the row before ends where this one starts, borders shared.
            const double gap =
                main.runScript(
                        QStringLiteral("(function(){var a=document.getElementById('r%1');a.scrollIntoView();"
                                       "return document.getElementById('r%2').getBoundingClientRect().top-"
                                       "a.getBoundingClientRect().bottom;})()")
                            .arg(i - 1)
                            .arg(i))
                    .toDouble();
            // A gap between 0 and about -1 pixel means that the rows touch or share a border. Any
            // positive gap would show as a blank line.
            QVERIFY2(gap <= 0.01 && gap >= -1.01, qPrintable(QString::number(gap)));
        }
        // Stripes continue across the seams.
        if (detail)
            QCOMPARE(main.runScript(QStringLiteral("getComputedStyle(document.getElementById('r%1').cells[0])"
                                                   ".backgroundColor")
                                        .arg(RowGroups::kFirstRows + 1))
                         .toString(),
                     main.runScript(QStringLiteral("getComputedStyle(document.getElementById('r1').cells[0])"
                                                   ".backgroundColor"))
                         .toString());
    }

    void detailTemplateAloneIsAPage() {
        // The detail screens show the top template alone before their first rendering.
        TempAppFolder app;
        HtmlView view;
        view.resize(1008, 478);
        view.show();
        view.navigate(app.path(QStringLiteral("\\HTML\\Detail_MainTop.html")));
        QVERIFY(view.waitForLoad());
        // The regform form must exist even with no rows, so the screens can read it before their
        // first rendering.
        QCOMPARE(view.runScript(QStringLiteral("document.forms['regform'] ? 1 : 0")).toInt(), 1);
        QCOMPARE(view.runScript(QStringLiteral("document.title")).toString(), QStringLiteral("詳細表示"));
    }
};

TANSY_GUI_TEST_MAIN(TestHtmlPages)
#include "test_htmlpages.moc"
