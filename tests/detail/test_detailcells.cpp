/*
 * Checks in a real HTML view how detail pages and the stockpile list lay out values taken from the
 * list. renderPage writes one scrambled data line per row and a matching Checked.txt, then renders
 * through DataStore, PageTemplates and StockpileSelection. Each page is shown in an HtmlView at
 * 1008 by 478 and measured with scripts. kPieceScript reports how many lines each piece of one
 * cell's text spans and whether that cell overflows. The legend test reads the position of
 * div.legend before and after scrolling to the end.
 */
#include "app/PageTemplates.h"
#include "app/PageText.h"
#include "detail/DetailPage.h"
#include "selection/StockpileSelection.h"
#include "stockpile/StockpileList.h"
#include "store/DataStore.h"
#include "support/DetailFixture.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

using Cols = QMap<int, QString>;

namespace {

// For each piece of the given cell of the first row, the distinct tops of its characters' boxes
// (one entry: on one line), and whether the cell's content overflows its box.
const char* kPieceScript = R"JS(
(function(cell, pieces) {
  var td = document.querySelector('table.grid tr').cells[cell];
  var text = td.textContent;
  var out = {overflow: td.scrollWidth > td.clientWidth, pieces: []};
  pieces.forEach(function(piece) {
    var at = text.indexOf(piece);
    var tops = {};
    var walker = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
    var pos = 0, node;
    while ((node = walker.nextNode())) {
      for (var i = 0; i < node.data.length; i++) {
        var k = pos + i;
        if (at < 0 || k < at || k >= at + piece.length) continue;
        var r = document.createRange();
        r.setStart(node, i);
        r.setEnd(node, i + 1);
        var boxes = r.getClientRects();
        if (boxes.length) tops[Math.round(boxes[0].top)] = true;
      }
      pos += node.data.length;
    }
    out.pieces.push(at < 0 ? -1 : Object.keys(tops).length);
  });
  return out;
})(%1, %2)
)JS";

// Builds a JavaScript array literal of double-quoted strings: {"１２ｍｇ", "１瓶"} gives ["１２ｍｇ","１瓶"];
// the texts go in as they are.
QString jsArray(const QStringList& texts) {
    QString out = QStringLiteral("[");
    for (const QString& t : texts) {
        // Once anything follows "[", a comma is needed before the next item.
        if (out.size() > 1)
            out += QLatin1Char(',');
        out += QLatin1Char('"') + t + QLatin1Char('"');
    }
    return out + QLatin1Char(']');
}

} // namespace

class TestDetailCells : public QObject {
    Q_OBJECT

    QString renderPage(TempAppFolder& app, bool stockpile, const QStringList& lines) {
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), lines);
        QStringList checked;
        for (const QString& l : lines) {
            const QStringList c = l.split(QLatin1Char('\t'));
            // Each row gets a Checked.txt line of the form /f3/f6/f13/, built from the fields at
            // indexes 3, 6 and 13 of its tab-separated data line.
            checked.append(QLatin1Char('/') + c[3] + QLatin1Char('/') + c[6] + QLatin1Char('/') + c[13] +
                           QLatin1Char('/'));
        }
        app.writeLines(QStringLiteral("\\Data\\Checked.txt"), checked);
        const PageTemplates templates = PageTemplates::load(app.folder());
        StockpileSelection selection;
        selection.load(app.folder());
        DataStore store(app.folder());
        // The stockpile list is rendered for allItem; otherwise the detail page is rendered for
        // "114" and "G".
        if (stockpile)
            return StockpileList::RenderStockpileList(store, templates, selection, StockpileList::allItem(),
                                                      false)
                .pageText;
        return DetailPage::RenderDetailPage(store, templates, selection, QStringLiteral("114"),
                                            QStringLiteral("G"), 0, QString(), false)
            .pageText;
    }

private Q_SLOTS:
    // Values of the real list in the columns that hold them, as the pages show them at their
    // width: the named pieces each lie on one line and nothing spills out of its cell.
    void valuesDoNotBreakInside_data() {
        QTest::addColumn<bool>("stockpile");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("pieces");
        const int strength = Record::Strength;
        QTest::newRow("規格: amount and count")
            << false << strength << "２．５ｍｇ１錠" << QStringList{"２．５ｍｇ", "１錠"};
        QTest::newRow("規格 on the stockpile list")
            << true << strength << "２．５ｍｇ１錠" << QStringList{"２．５ｍｇ", "１錠"};
        QTest::newRow("規格 with a remark") << false << strength << "１０．８ｍｇ１筒（ゴセレリンとして）"
                                            << QStringList{"１０．８ｍｇ", "１筒"};
        QTest::newRow("規格: thousands of units") << false << strength << "１，５００国際単位１瓶（溶解液付）"
                                                  << QStringList{"１，５００", "国際単位", "１瓶"};
        QTest::newRow("規格: the longest of the list")
            << false << strength
            << "（人免疫グロブリン１２ｍｇヒスタミン二塩酸塩０．１５μｇ）１瓶（溶解液付）"
            << QStringList{"１２ｍｇ", "０．１５μｇ", "１瓶"};
        QTest::newRow("規格: wide number and unit")
            << false << strength << "１，３５４．５ｍＬ１袋" << QStringList{"１，３５４．５", "１袋"};
        // The column is declared int and QTest checks each streamed value's type against it, so
        // the enum is cast.
        QTest::newRow("含量") << false << int(Record::Content) << "１２．５ｍｇ"
                              << QStringList{"１２．５ｍｇ"};
        QTest::newRow("単位薬価: the highest price")
            << false << int(Record::UnitPrice) << "167077222" << QStringList{"167077222"};
        QTest::newRow("単位薬価: the longest price")
            << false << int(Record::UnitPrice) << "3888640.7" << QStringList{"3888640.7"};
        QTest::newRow("１日薬価") << false << int(Record::DailyPriceMax) << "167077222"
                                  << QStringList{"167077222"};
        QTest::newRow("経過措置") << false << int(Record::ApprovalInfo)
                                  << "局 麻 2025.05 収載 経過措置 R8.3.31まで"
                                  << QStringList{"2025.05", "R8.3.31"};
        QTest::newRow("販売名") << false << int(Record::BrandName)
                                << "ロキソプロフェンナトリウム６０ｍｇ錠「サワイ」"
                                << QStringList{"６０ｍｇ"};
        QTest::newRow("区分") << false << int(Record::Originator) << "準先発品" << QStringList{"準先発品"};
    }
    void valuesDoNotBreakInside() {
        QFETCH(bool, stockpile);
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QStringList, pieces);
        // Where each column shows on the page.
        const QMap<int, int> cellOf{{Record::BrandName, 4},    {Record::Content, 6},
                                    {Record::UnitPrice, 7},    {Record::DailyPriceMax, 9},
                                    {Record::Originator, 10},  {Record::Strength, 11},
                                    {Record::ApprovalInfo, 12}};
        // Every row also carries "○" under OriginatorWithGenerics besides the value under test.
        Cols cols{{column, value}, {Record::OriginatorWithGenerics, "○"}};
        TempAppFolder app;
        // The brand name is the tested value only when 販売名 is the column under test; otherwise a
        // plain name is used.
        const QString brand = column == Record::BrandName ? value : QStringLiteral("P0");
        const QString page =
            renderPage(app, stockpile, {DetailFixture::preparation("114", "G", "錠", brand, cols)});
        HtmlView view;
        // The pane size is the width the pages are judged at; another size could wrap the cells
        // differently.
        view.resize(1008, 478);
        view.show();
        QVERIFY(view.showPage(page));
        QVERIFY(view.waitForLoad());
        // %1 takes the cell index and %2 the array of pieces.
        const QVariantMap seen =
            view.runScript(QString::fromLatin1(kPieceScript).arg(cellOf.value(column)).arg(jsArray(pieces)))
                .toMap();
        const QVariantList lines = seen.value(QStringLiteral("pieces")).toList();
        // Each entry counts the distinct rounded tops of a piece's characters, so 1 means one line
        // and -1 means the piece was not found in the cell.
        QCOMPARE(lines.size(), pieces.size());
        for (int i = 0; i < pieces.size(); ++i)
            QVERIFY2(lines[i].toInt() == 1,
                     qPrintable(pieces[i] + QStringLiteral(": ") + lines[i].toString()));
        // Overflow means the cell's scrollWidth exceeds its clientWidth.
        QVERIFY2(!seen.value(QStringLiteral("overflow")).toBool(), qPrintable(value));
    }

    // The legend names every mark of the 区分 column, stays in view at the bottom of the pane
    // however far the list scrolls, and leaves the last row readable above it.
    void legendStaysInViewAndHidesNoRow_data() {
        QTest::addColumn<bool>("stockpile");
        QTest::newRow("detail") << false;
        QTest::newRow("stockpile") << true;
    }
    void legendStaysInViewAndHidesNoRow() {
        QFETCH(bool, stockpile);
        QStringList lines;
        for (int i = 0; i < 25; ++i) // more than the pane shows, fewer than a row group
            lines.append(DetailFixture::preparation("114", "G", "錠", QStringLiteral("P%1").arg(i),
                                                    {{Record::GenericMark, "後発品"}}));
        TempAppFolder app;
        const QString page = renderPage(app, stockpile, lines);
        HtmlView view;
        view.resize(1008, 478);
        view.show();
        QVERIFY(view.showPage(page));
        QVERIFY(view.waitForLoad());
        const QString legend =
            view.runScript(QStringLiteral("document.querySelector('div.legend').innerText")).toString();
        // Each mark the 区分 column can show must be named in the legend text.
        for (const char* mark : {"区分", "先発品", "準先発品", "後発品", "★", "○"})
            QVERIFY2(legend.contains(QString::fromUtf8(mark)), mark);
        // Returns the legend's top and bottom, the window's inner height, and whether the legend's
        // own content is clipped.
        const auto legendBox = [&] {
            return view
                .runScript(
                    QStringLiteral("(function(){var d=document.querySelector('div.legend');"
                                   "var b=d.getBoundingClientRect();return [b.top,b.bottom,innerHeight,"
                                   "d.scrollHeight>d.clientHeight];})()"))
                .toList();
        };
        QVariantList box = legendBox();
        // The legend's bottom meets the bottom of the view.
        QCOMPARE(box[1].toDouble(), box[2].toDouble());
        // The legend rises less than 60 pixels above the bottom, so it stays a narrow strip.
        QVERIFY(box[0].toDouble() > box[2].toDouble() - 60);
        QVERIFY2(!box[3].toBool(), "legend text cut off");
        // Scrolls to the end of the document so the last row comes as low as it can.
        view.runScript(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight)"));
        box = legendBox();
        // After scrolling the legend still sits at the bottom, so it is fixed to the view and does
        // not scroll with the list.
        QCOMPARE(box[1].toDouble(), box[2].toDouble());
        const double lastRowBottom =
            view.runScript(QStringLiteral("(function(){var r=document.querySelectorAll('table.grid tr');"
                                          "return r[r.length-1].getBoundingClientRect().bottom;})()"))
                .toDouble();
        // The last row must end at or above the legend's top, so the legend covers no part of it.
        QVERIFY2(lastRowBottom <= box[0].toDouble(), qPrintable(QString::number(lastRowBottom)));
    }
};

TANSY_GUI_TEST_MAIN(TestDetailCells)
#include "test_detailcells.moc"
