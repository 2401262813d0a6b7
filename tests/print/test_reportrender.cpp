/*
 * Tests the report renderer by printing generated and real price-list data to PDF and reading the
 * files back through PdfText as page text, word boxes, fonts and page counts. makeReport builds a
 * ReportData from a CSV string that starts with PrintFile's header line. renderToPdf prepares a
 * high-resolution PDF printer for the stockpile layout and returns the page count that
 * ReportRenderer::render reports. Positions are checked by turning layout units (twentieths of a
 * point) into points from the page edge and collecting the words that lie wholly inside each cell
 * with cellText. checkFrame checks what every page must carry: title, headings, footer and page
 * number.
 */
#include "PdfText.h"
#include "app/PharmacyDetails.h"
#include "print/PrintFile.h"
#include "print/StockpileReport.h"
#include "print/gui/ReportRenderer.h"
#include "store/DataStore.h"
#include "store/HalfWidth.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QDate>
#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// 700 layout units is 35 pt; the same 700 taken twice is the 1400 subtracted from the A4 height in
// pageEvaluation.
constexpr qreal kMarginPt = 700 / 20.0;

// A report of n rows; rows whose index is in withDifference carry a 15th field.
ReportData makeReport(int n, const QList<int>& withDifference = {}, const QString& longBrand = QString(),
                      int longBrandAt = 0) {
    // Each row gets 14 quoted fields, and a 15th only for rows listed in withDifference; every
    // line ends in CRLF.
    QString csv = PrintFile::headerLine() + QStringLiteral("\r\n");
    for (int i = 0; i < n; ++i) {
        // Row i is named ﾌﾞﾗﾝﾄﾞ(i+1), so row 0 is ﾌﾞﾗﾝﾄﾞ1; longBrand replaces only row
        // longBrandAt, and only when it is not empty.
        const QString brand =
            (i == longBrandAt && !longBrand.isEmpty()) ? longBrand : QStringLiteral("ﾌﾞﾗﾝﾄﾞ%1").arg(i + 1);
        // %3 is 10 + i, so row 1 carries 11, which valuesInTheirColumns expects under GYakka; %4
        // is 後発品 only on rows with a difference.
        csv += QStringLiteral(
                   "\"錠\",\"普通\",\"A\",\"○\",\"ｿﾞﾙﾋﾟﾃﾞﾑ\",\"%1\",\"会社%2\",\"5mg\",\"%3\",\"30.2\","
                   "\"60.4\",\"%4\",\"局\",\"承認\"")
                   .arg(brand)
                   .arg(i + 1)
                   .arg(10 + i)
                   .arg(withDifference.contains(i) ? QStringLiteral("後発品") : QString());
        // The difference is "(i+1).50", so row 1 gets 2.50 and row 74 gets 75.50.
        if (withDifference.contains(i))
            csv += QStringLiteral(",\"%1.50\"").arg(i + 1);
        csv += QStringLiteral("\r\n");
    }
    ReportData data;
    data.rows = CsvTable::parse(csv);
    // HName is the generic name that the page header prints once; BName, BAddress and BTel feed
    // the footer that checkFrame looks for.
    data.fields.insert(QStringLiteral("HName"), QStringLiteral("ｿﾞﾙﾋﾟﾃﾞﾑ酒石酸塩"));
    data.fields.insert(QStringLiteral("BName"), QStringLiteral("タンジー薬局"));
    data.fields.insert(QStringLiteral("BAddress"), QStringLiteral("東京都千代田区1-2-3"));
    data.fields.insert(QStringLiteral("BTel"), QStringLiteral("03-1234-5678"));
    return data;
}

// If done is given, render calls it after each page, and it can stop the run early (see
// stopsAfterTheCurrentPage).
int renderToPdf(const QString& path, const ReportData& data, const ReportRenderer::PageDone& done = {}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The page is prepared from the same layout before render; onePage checks that the PDF this
    // yields is A4.
    ReportRenderer::preparePage(printer, ReportLayout::stockpileReport());
    return ReportRenderer::render(printer, ReportLayout::stockpileReport(), data, done);
}

// Removing all whitespace makes text checks independent of how the extractor splits lines and
// spaces; for example, a label and its value come out as 一般名ｿﾞﾙﾋﾟﾃﾞﾑ酒石酸塩.
QString squeezed(QString s) {
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Column of the stored layout in points from the page's left edge.
struct Span {
    qreal left;
    qreal right;
};
// Looks the field up among the detail items; a name that is not there gives {-1, -1}, which makes
// a zero-width cell.
Span columnOf(const QString& field) {
    for (const auto& item : ReportLayout::stockpileReport().detail.items)
        if (item.name == field)
            return {kMarginPt + item.left / 20.0, kMarginPt + (item.left + item.width) / 20.0};
    return {-1, -1};
}

// The words lying wholly inside a cell, top to bottom, left to right.
QString cellText(const QVector<PdfText::Word>& words, const QRectF& cell) {
    // The cell is grown by 0.5 pt on each side, so glyph boxes that touch its border still count
    // as inside.
    QVector<PdfText::Word> in;
    for (const auto& w : words)
        if (cell.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box))
            in.append(w);
    // Words whose tops differ by at most 1 pt count as one line and are ordered left to right; for
    // example, tops of 100.0 and 100.8 share a line, but 100.0 and 101.5 do not.
    std::sort(in.begin(), in.end(), [](const PdfText::Word& a, const PdfText::Word& b) {
        return qAbs(a.box.top() - b.box.top()) > 1 ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
    });
    QString out;
    for (const auto& w : in)
        out += w.text;
    return out;
}

// Returns the first word whose text matches exactly, or nullptr; the pointer points into words and
// is valid only while that vector lives.
const PdfText::Word* find(const QVector<PdfText::Word>& words, const QString& text) {
    for (const auto& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace

class TestReportRender : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Every PDF goes into m_dir and is deleted with it unless TANSY_KEEP_PDF is set.
    QString pdf(const QString& name) const { return m_dir.filePath(name); }

    // Title, 一般名 row, every heading in its cell, the pharmacy footer and the page number.
    void checkFrame(const QString& file, int page, int pages) {
        const QString text = PdfText::page(file, page);
        const QString s = squeezed(text);
        QVERIFY2(s.contains(QStringLiteral("備蓄医薬品一覧")), qPrintable(text));
        QVERIFY(s.contains(QStringLiteral("一般名ｿﾞﾙﾋﾟﾃﾞﾑ酒石酸塩")));
        const auto words = PdfText::words(file, page);
        // Only labels whose top is 1140 are taken as the column headings. Each one, with its
        // spaces and newlines removed, must equal the words found inside its own cell, so a
        // heading that spills out of its cell fails.
        for (const auto& item : ReportLayout::stockpileReport().pageHeader.items) {
            if (item.kind != ReportLayout::Kind::Label || item.top != 1140)
                continue;
            const QRectF cell(kMarginPt + item.left / 20.0, kMarginPt + item.top / 20.0, item.width / 20.0,
                              item.height / 20.0);
            QCOMPARE(cellText(words, cell),
                     QString(item.text).remove(QLatin1Char(' ')).remove(QLatin1Char('\n')));
        }
        QVERIFY(s.contains(QStringLiteral("タンジー薬局")));
        // The marks of the 区分 column are explained on every page.
        for (const QString& mark :
             {QStringLiteral("区分"), QStringLiteral("準先発品"), QStringLiteral("後発品："),
              QStringLiteral("★：先発品と同額以上"), QStringLiteral("○：同一剤形・規格")})
            QVERIFY2(s.contains(mark), qPrintable(mark));
        QVERIFY(s.contains(QStringLiteral("所在地東京都千代田区1-2-3")));
        QVERIFY(s.contains(QStringLiteral("電話番号03-1234-5678")));
        // The unsqueezed text is used here because the spaces inside the page number are part of
        // the check.
        QVERIFY2(text.contains(QStringLiteral("ページ %1 / %2").arg(page).arg(pages)), qPrintable(text));
    }

private Q_SLOTS:
    void initTestCase() {
        // TANSY_KEEP_PDF=1 keeps the rendered files for a look (pdftoppm -png -r 100 one.pdf page).
        if (qEnvironmentVariableIsSet("TANSY_KEEP_PDF")) {
            m_dir.setAutoRemove(false);
            qInfo("PDFs kept in %s", qPrintable(m_dir.path()));
        }
    }

    void fontResolvesToItsTwin() {
        // The substitution must be installed before the font is queried. QFontInfo reports the
        // family that is actually resolved, while the layout keeps the name ＭＳ Ｐゴシック.
        ReportRenderer::installFontSubstitution();
        const QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(ReportLayout::stockpileReport().fontFamily, QStringLiteral("ＭＳ Ｐゴシック"));
    }

    void pageEvaluation() {
        // [Page] and [Pages] are replaced by the page number and the page count passed in, here 2
        // and 5.
        QCOMPARE(ReportLayout::evaluate(QStringLiteral("\"ページ \" & [Page] & \" / \" & [Pages]"), 2, 5),
                 QStringLiteral("ページ 2 / 5"));
        // A4 less two margins leaves room for 30 rows between the page header and footer.
        QCOMPARE(ReportRenderer::rowsPerPage(ReportLayout::stockpileReport(), 16838 - 1400), 30);
    }

    void onePage() {
        const QString file = pdf(QStringLiteral("one.pdf"));
        // Three rows, of which only row 2 has a difference, 3.50.
        QCOMPARE(renderToPdf(file, makeReport(3, {2})), 1);
        QCOMPARE(PdfText::pageCount(file), 1);
        QVERIFY(PdfText::pageSize(file).contains(QStringLiteral("A4")));
        const QString text = PdfText::page(file, 1);
        checkFrame(file, 1, 1);
        QVERIFY(text.contains(QStringLiteral("ﾌﾞﾗﾝﾄﾞ1")));
        QVERIFY(text.contains(QStringLiteral("ﾌﾞﾗﾝﾄﾞ3")));
        QVERIFY(text.contains(QStringLiteral("3.50")));
        // The generic name is printed once, in the page header, not in the rows.
        QCOMPARE(text.count(QStringLiteral("ｿﾞﾙﾋﾟﾃﾞﾑ")), 1);
        QVERIFY(PdfText::fonts(file).contains(QStringLiteral("IPAPGothic")));
    }

    // Values sit under their headings, inside their cells, and the difference only where it exists.
    void valuesInTheirColumns() {
        const QString file = pdf(QStringLiteral("cols.pdf"));
        const QString longBrand =
            QStringLiteral("ﾏｲｽﾘｰ錠5mg｢ｻﾜｲ｣とても長い販売名の折り返し確認用ﾃｷｽﾄABCDEFGHIJKLMNOPQRSTUVWXYZ"
                           "ABCDEFGHIJ さらに長くして一行にも二行にも収まらない販売名");
        // The long brand name goes in row 2, and the only difference goes in row 1.
        QCOMPARE(renderToPdf(file, makeReport(3, {1}, longBrand, 2)), 1);
        const auto words = PdfText::words(file, 1);
        // Detail rows start 1560 units below the top margin and are 420 units tall: 35 + 78 = 113
        // pt for the first row, and 21 pt for each row.
        const qreal rowTop = kMarginPt + 1560 / 20.0;
        const qreal rowHeight = 420 / 20.0;
        // The last row grows as far as its value needs.
        auto cell = [&](const QString& field, int row) {
            const Span c = columnOf(field);
            return QRectF(c.left, rowTop + row * rowHeight, c.right - c.left,
                          row == 2 ? 4 * rowHeight : rowHeight);
        };
        // Row 1 has the difference 2.50 and the price 10 + 1 = 11.
        QCOMPARE(cellText(words, cell(QStringLiteral("GBichiku"), 1)), QStringLiteral("2.50"));
        QCOMPARE(cellText(words, cell(QStringLiteral("GYakka"), 1)), QStringLiteral("11"));
        QCOMPARE(cellText(words, cell(QStringLiteral("GCorp"), 2)), QStringLiteral("会社3"));
        QCOMPARE(cellText(words, cell(QStringLiteral("GGanyu"), 0)), QStringLiteral("5mg"));
        QCOMPARE(cellText(words, cell(QStringLiteral("GKohatsu"), 1)), QStringLiteral("後発品"));
        QCOMPARE(cellText(words, cell(QStringLiteral("GZaikei"), 2)), QStringLiteral("錠"));
        // A long brand name is wrapped, never cut off or spilling into 会社名; the row takes the
        // lines it needs instead of a size too small to read.
        QCOMPARE(cellText(words, cell(QStringLiteral("GHName"), 2)),
                 QString(longBrand).remove(QLatin1Char(' ')));
        // Every word in the wrapped cell must be at least 6 pt tall, so the text was wrapped
        // rather than shrunk to fit.
        for (const auto& w : words)
            if (cell(QStringLiteral("GHName"), 2).contains(w.box))
                QVERIFY2(w.box.height() >= 6.0, qPrintable(w.text));
        QCOMPARE(cellText(words, cell(QStringLiteral("GCorp"), 0)), QStringLiteral("会社1"));
        // Only row 2 has a difference; the other rows leave the 15th column empty.
        QVERIFY(cellText(words, cell(QStringLiteral("GBichiku"), 0)).isEmpty());
        QVERIFY(cellText(words, cell(QStringLiteral("GBichiku"), 2)).isEmpty());
        // Right-aligned numbers end at the cell's inner margin.
        const PdfText::Word* price = find(words, QStringLiteral("2.50"));
        QVERIFY(price);
        // The right edge of the number must be within 1.5 pt of the column edge less its 0.5 pt
        // inner margin.
        QVERIFY(qAbs(price->box.right() - (columnOf(QStringLiteral("GBichiku")).right - 0.5)) < 1.5);
    }

    void longListSpansPages() {
        const QString file = pdf(QStringLiteral("long.pdf"));
        // 75 rows at 30 per page make pages of 30, 30 and 15 rows, so 3 pages; the first and last
        // rows have differences.
        QCOMPARE(renderToPdf(file, makeReport(75, {0, 74})), 3);
        QCOMPARE(PdfText::pageCount(file), 3);
        for (int page = 1; page <= 3; ++page)
            checkFrame(file, page, 3);
        const QString p1 = PdfText::page(file, 1), p2 = PdfText::page(file, 2), p3 = PdfText::page(file, 3);
        // The trailing newline makes the match end with the name, so only the 30th brand matches
        // here.
        QVERIFY(p1.contains(QStringLiteral("ﾌﾞﾗﾝﾄﾞ30\n")));
        QVERIFY(!p1.contains(QStringLiteral("ﾌﾞﾗﾝﾄﾞ31")));
        QVERIFY(p2.contains(QStringLiteral("ﾌﾞﾗﾝﾄﾞ31")));
        QVERIFY(p2.contains(QStringLiteral("ﾌﾞﾗﾝﾄﾞ60\n")));
        QVERIFY(p3.contains(QStringLiteral("ﾌﾞﾗﾝﾄﾞ75")));
        QVERIFY(p1.contains(QStringLiteral("1.50")));
        QVERIFY(p3.contains(QStringLiteral("75.50")));
    }

    void moreThanTwoThousandRowsPrintWhole() {
        const QString file = pdf(QStringLiteral("big.pdf"));
        // Rounds up: 2129 / 30 = 70 pages.
        const int pages = (2100 + 29) / 30;
        QCOMPARE(renderToPdf(file, makeReport(2100)), pages);
        QCOMPARE(PdfText::pageCount(file), pages);
        const QString last = PdfText::page(file, pages);
        checkFrame(file, pages, pages);
        QVERIFY(last.contains(QStringLiteral("ﾌﾞﾗﾝﾄﾞ2100")));
        // The first page is also checked, so the total page count must already be right on page 1.
        checkFrame(file, 1, pages);
    }

    // Real names from the national price list, through the print file: every brand and company
    // name stands whole in its own cell, row by row, page by page. The fixture holds the header and
    // the 113 ドネペジル塩酸塩 rows of the ministry's list of 2025-07-16.
    void realDataStaysInItsCells() {
        // TANSY_TEST_DIR comes from the build and points at the test sources.
        QFile csvFile(QStringLiteral(TANSY_TEST_DIR "/fixtures/price-list-donepezil.csv"));
        QVERIFY2(csvFile.open(QIODevice::ReadOnly), qPrintable(csvFile.fileName()));
        const CsvTable list = CsvTable::parse(QString::fromUtf8(csvFile.readAll()));
        TempAppFolder app;
        QStringList db;
        QString checked;
        for (int r = 0; r < list.rowCount(); ++r) {
            // Only fixture rows whose column 2 is ドネペジル塩酸塩 are used; each one is mapped onto the
            // database-line columns of TempAppFolder::databaseLine.
            if (list.value(r, 2) != QStringLiteral("ドネペジル塩酸塩"))
                continue;
            QMap<int, QString> c;
            c[3] = list.value(r, 1).left(3);
            c[6] = list.value(r, 2);
            c[7] = list.value(r, 0);
            c[9] = list.value(r, 3);
            c[11] = list.value(r, 4);
            c[13] = list.value(r, 7);
            c[15] = list.value(r, 8);
            c[18] = list.value(r, 12);
            c[23] = list.value(r, 9);
            c[24] = list.value(r, 3);
            db.append(TempAppFolder::databaseLine(c));
            // Each row adds a /number/name/brand/ line, so every database line is selected.
            checked += QStringLiteral("/%1/%2/%3/\r\n").arg(c[3], c[6], c[13]);
        }
        // More than 60 rows means at least three pages at 30 rows per page.
        QVERIFY(db.size() > 60);
        // The lines go to \Data\data1.txt in the temporary app folder, from which the DataStore on
        // the next line is built.
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), db);
        DataStore store(app.folder());
        const PharmacyDetails pharmacy{QStringLiteral("タンジー薬局"), {}, {}};
        // The category number of the first line chooses the list to build.
        const QString number = Record(db.first()).text(Record::CategoryNo);
        const ReportData data =
            PrintFile::BuildListReport(store, checked, pharmacy, number, QStringLiteral("ドネペジル塩酸塩"));
        // Exactly one report row is expected for each database line.
        QCOMPARE(data.rows.rowCount(), db.size());
        const QString file = pdf(QStringLiteral("real.pdf"));
        const int pages = (int(db.size()) + 29) / 30;
        QCOMPARE(renderToPdf(file, data), pages);
        int differences = 0;
        for (int page = 1; page <= pages; ++page) {
            const auto words = PdfText::words(file, page);
            // Rows fill pages 30 at a time in order, so row r sits on page r / 30 + 1 at slot r %
            // 30; the loop stops after the last row on the last page.
            for (int i = 0; i < 30; ++i) {
                const int r = (page - 1) * 30 + i;
                if (r >= data.rows.rowCount())
                    break;
                auto cell = [&](const QString& field) {
                    const Span c = columnOf(field);
                    // Each cell here is one row tall, so a name that wraps or spills out would not
                    // be found whole inside it.
                    return QRectF(c.left, kMarginPt + (1560 + i * 420) / 20.0, c.right - c.left, 420 / 20.0);
                };
                for (const char* field : {"GHName", "GCorp", "GYakka", "GKikaku"}) {
                    const QString name = QString::fromLatin1(field);
                    // Whitespace is removed from the expected value because cellText joins words
                    // without spaces.
                    QCOMPARE(cellText(words, cell(name)),
                             data.rows.value(r, name).remove(QRegularExpression(QStringLiteral("\\s"))));
                }
                // Only rows with a difference are compared; the count confirms below that the data
                // had at least one.
                if (!data.rows.value(r, QStringLiteral("GBichiku")).isEmpty()) {
                    ++differences;
                    QCOMPARE(cellText(words, cell(QStringLiteral("GBichiku"))),
                             data.rows.value(r, QStringLiteral("GBichiku")));
                }
            }
        }
        QVERIFY(differences > 0);
    }

    // The shipped July 2025 list printed as one continuous report: every group headed, page
    // numbers over the whole report, the totals at its end; names in full-width kana; 後発品 and
    // 規格 values whole, never broken inside; 経過措置 text at a readable size.
    void continuousReportOfRealData() {
        // Uses the shipped data folder named by TANSY_SHIPPED_DATA instead of a fixture.
        DataStore store{AppFolder(QStringLiteral(TANSY_SHIPPED_DATA))};
        const auto database = store.database();
        QString checked;
        int transitional = 0;
        for (const Record& r : database->records) {
            const QStringView name = r.genericName();
            // Selects loxoprofen under 114, amlodipine under 214, and records whose approval info
            // mentions 経過措置 while fewer than 12 have been counted; records with fewer than 26
            // columns are skipped.
            const bool wanted = (r.categoryNo() == u"114" && name.contains(u"ロキソプロフェン")) ||
                                (r.categoryNo() == u"214" && name.contains(u"アムロジピン")) ||
                                (r.approvalInfo().contains(u"経過措置") && transitional < 12);
            if (!wanted || r.columnCount() < 26)
                continue;
            // The bool adds 1 for each selected record that mentions 経過措置.
            transitional += r.approvalInfo().contains(u"経過措置");
            checked += r.selectionEntry() + QStringLiteral("\r\n");
        }
        const PharmacyDetails pharmacy{QStringLiteral("タンジー薬局"), {}, {}};
        // A fixed print date lets the 印刷日 text be checked exactly on every page.
        const ReportData data = StockpileReport::build(*database, checked, pharmacy, QDate(2025, 8, 1));
        QVERIFY(data.rows.rowCount() > 60);
        QVERIFY(data.groups.size() > 3);
        QVERIFY(transitional > 0);

        const QString file = pdf(QStringLiteral("continuous.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // Rendered directly because renderToPdf always uses the stockpile layout, not the
        // continuous one.
        const ReportLayout& layout = ReportLayout::continuousStockpileReport();
        ReportRenderer::preparePage(printer, layout);
        const int pages = ReportRenderer::render(printer, layout, data);
        QVERIFY(pages >= 3);
        QCOMPARE(PdfText::pageCount(file), pages);

        QString all;
        QMap<QString, int> wordCount;
        QVector<PdfText::Word> transitionalWords;
        for (int page = 1; page <= pages; ++page) {
            const QString text = PdfText::page(file, page);
            QVERIFY(text.contains(QStringLiteral("ページ %1 / %2").arg(page).arg(pages)));
            QVERIFY(squeezed(text).contains(QStringLiteral("印刷日2025年8月1日")));
            // U+FF61 to U+FF9F is the half-width katakana block; none of it may appear, since
            // names are printed in full-width kana.
            QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[\\x{FF61}-\\x{FF9F}]"))),
                     qPrintable(text));
            all += squeezed(text);
            for (const auto& w : PdfText::words(file, page)) {
                ++wordCount[w.text];
                if (w.text == QStringLiteral("経過措置"))
                    transitionalWords.append(w);
            }
        }
        // Each group heading ends in 】 and is followed by the group name and its item count.
        for (const ReportData::Group& g : data.groups)
            QVERIFY2(all.contains(QStringLiteral("】") + squeezed(g.name) +
                                  QStringLiteral("（%1品目）").arg(g.rowCount)),
                     qPrintable(g.name));
        // The totals line is looked for only on the last page.
        QVERIFY(squeezed(PdfText::page(file, pages))
                    .contains(QStringLiteral("合計%1品目（%2成分）")
                                  .arg(data.rows.rowCount())
                                  .arg(data.groups.size())));

        // Each value a word of its own (a value broken inside would come out as two): the heading
        // 区分 once per page besides.
        QMap<QString, int> expected;
        // Counts how often each 規格 and 後発品 value must appear as a word of its own. Keys that are
        // empty or contain a space are skipped below, since those would not come out as a single
        // word.
        for (int r = 0; r < data.rows.rowCount(); ++r) {
            ++expected[data.rows.value(r, QStringLiteral("GKikaku"))];
            ++expected[data.rows.value(r, QStringLiteral("GKohatsu"))];
        }
        expected[QStringLiteral("区分")] += pages;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (!it.key().isEmpty() && !it.key().contains(QLatin1Char(' ')))
                QVERIFY2(wordCount.value(it.key()) >= it.value(), qPrintable(it.key()));
        // At least one 経過措置 word is expected per selected transitional record, and each must be at
        // least 6 pt tall.
        QVERIFY(transitionalWords.size() >= transitional);
        for (const auto& w : transitionalWords)
            QVERIFY2(w.box.height() >= 6.0, qPrintable(QString::number(w.box.height())));
    }

    void stopsAfterTheCurrentPage() {
        const QString file = pdf(QStringLiteral("stop.pdf"));
        QList<int> seen;
        // 100 rows make 4 pages; returning false after page 2 of 4 stops rendering, and every
        // other call lets it go on.
        const int drawn = renderToPdf(file, makeReport(100), [&](int page, int pages) {
            seen.append(page);
            return !(page == 2 && pages == 4);
        });
        // render returns the number of pages actually drawn, and the PDF holds only those pages.
        QCOMPARE(drawn, 2);
        QCOMPARE(seen, (QList<int>{1, 2}));
        QCOMPARE(PdfText::pageCount(file), 2);
    }

    void emptyFooterCellsAndNoRows() {
        // With no rows and an empty address and telephone, one page is still drawn, with its
        // labels and "ページ 1 / 1".
        ReportData data = makeReport(0);
        data.fields.insert(QStringLiteral("BAddress"), QString());
        data.fields.insert(QStringLiteral("BTel"), QString());
        const QString file = pdf(QStringLiteral("empty.pdf"));
        QCOMPARE(renderToPdf(file, data), 1);
        const QString text = PdfText::page(file, 1);
        QVERIFY(text.contains(QStringLiteral("所在地")));
        QVERIFY(text.contains(QStringLiteral("電話番号")));
        QVERIFY(text.contains(QStringLiteral("ページ 1 / 1")));
    }
};

TANSY_GUI_TEST_MAIN(TestReportRender)
#include "test_reportrender.moc"
