// The stockpile review on the real April and July 2025 price lists.
#include "app/PageTemplates.h"
#include "detail/DetailPage.h"
#include "pricelist/DataBuilder.h"
#include "reading/NameReader.h"
#include "review/ExpiryMark.h"
#include "review/ReviewExport.h"
#include "review/StockpileReview.h"
#include "selection/StockpileSelection.h"
#include "stockpile/StockpileList.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/EditionSummary.h"
#include "store/FileError.h"
#include "store/Record.h"
#include "support/TempAppFolder.h"

#include <QtTest>

namespace {

// Column of the preparation code in a database line.
constexpr int kCode = 2;

// Price lists are read from the source tree's data folder.
QString listFile(const char* name) {
    return QStringLiteral(TANSY_SOURCE_DIR "/data/pricelist/") + QLatin1String(name);
}

// Builds the database from one price list, always with the July generic information, and returns
// its lines; the first line is a header.
QStringList databaseOf(const char* priceList) {
    const NameReader reader;
    DataBuilder::Options o;
    o.priceLists = {listFile(priceList)};
    o.genericInfo = listFile("generic-info-2025-07-16.csv");
    return DataBuilder::prepare(o, reader).databaseLines;
}

// Every line becomes a record, the header included, so index 0 is skipped wherever preparations
// are walked.
RecordSet recordsOf(const QStringList& lines) {
    RecordSet set;
    for (const QString& line : lines)
        set.records.append(Record(line));
    return set;
}

// Wraps the preparation key in slashes, the form in which the checked list stores entries.
QString entryOf(const Record& r) {
    return QLatin1Char('/') + r.preparationKey() + QLatin1Char('/');
}

// The rows of a section whose first column (the kind of change, or the state) is `kind`.
QVector<QStringList> rowsOf(const ReviewTable& t, const QString& kind, int column = 0) {
    QVector<QStringList> found;
    for (const QStringList& row : t.rows)
        if (row.value(column) == kind)
            found.append(row);
    return found;
}

// Returns a pointer into t.rows, valid only while t lives unchanged, or null when no row matches.
const QStringList* rowWith(const ReviewTable& t, int column, const QString& value) {
    for (const QStringList& row : t.rows)
        if (row.value(column) == value)
            return &row;
    return nullptr;
}

} // namespace

class TestStockpileReview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void editionChanges();
    void delistedPreparationKeepsItsTick();
    void withoutPreviousEdition();
    void unreadablePreviousEdition();
    void expiryEarliestFirst_data();
    void expiryEarliestFirst();
    void originatorWithItsGenerics();
    void nothingToReport();
    void csvGuardsFormulas();
    void reportHoldsEverySection();
    void marks_data();
    void marks();
    void marksInTheLists();
    void keptUntilSomethingChanges();

private:
    // today defaults to 2025-12-01 for the sections that depend on the date.
    QVector<ReviewTable> review(const QString& checkedList, const QDate& today = QDate(2025, 12, 1));
    QString checkedListOf(const QStringList& codes) const;

    QStringList m_april;
    QStringList m_july;
    RecordSet m_julySet;
    QString m_everything; // every July preparation ticked
    // A folder holding the July database with the April summary as its previous edition, used by
    // review().
    std::unique_ptr<TempAppFolder> m_app;
};

void TestStockpileReview::initTestCase() {
    m_april = databaseOf("drug-price-list-2025-04-01.csv");
    m_july = databaseOf("drug-price-list-2025-07-16.csv");
    // The July list has 12434 preparations besides the header.
    QCOMPARE(m_july.size() - 1, 12434);
    m_julySet = recordsOf(m_july);
    QStringList entries;
    for (qsizetype i = 1; i < m_julySet.records.size(); ++i)
        entries.append(entryOf(m_julySet.records[i]));
    // Each entry ends in CRLF, the last one included.
    m_everything = entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    m_app = std::make_unique<TempAppFolder>();
    m_app->writeScrambled(QStringLiteral("\\Data\\data1.txt"), m_july);
    // The April summary is dated 2025-04-01, and the edition-changes note repeats that date.
    const EditionSummary april = EditionSummary::fromDatabase(recordsOf(m_april), QDate(2025, 4, 1));
    m_app->writeBytes(QStringLiteral("\\Data\\PreviousEdition.txt"), april.toBytes());
}

QVector<ReviewTable> TestStockpileReview::review(const QString& checkedList, const QDate& today) {
    // A new store is made on each call, so the folder is read afresh.
    DataStore store(m_app->folder());
    StockpileReview::Options o;
    o.today = today;
    return StockpileReview::build(store, checkedList, StockpileReview::readPrevious(store), o);
}

QString TestStockpileReview::checkedListOf(const QStringList& codes) const {
    QString list;
    // Starts at 1 to skip the header record. Codes not in the July list are left out without
    // notice.
    for (qsizetype i = 1; i < m_julySet.records.size(); ++i)
        if (codes.contains(m_julySet.records[i].col(kCode).toString()))
            list += entryOf(m_julySet.records[i]) + QStringLiteral("\r\n");
    return list;
}

void TestStockpileReview::editionChanges() {
    // With every preparation ticked, the section reports all changes between April and July.
    const ReviewTable t = review(m_everything)[StockpileReview::EditionChanges];
    QVERIFY(t.note.contains(QStringLiteral("2025/04/01")));

    const auto repriced = rowsOf(t, QStringLiteral("薬価の改定"));
    QCOMPARE(repriced.size(), 1);
    // The columns after the kind are brand, standard, April price and July price.
    QCOMPARE(repriced[0].mid(1), (QStringList{QStringLiteral("リットフーロカプセル５０ｍｇ"),
                                              QStringLiteral("５０ｍｇ１カプセル"), QStringLiteral("5802.4"),
                                              QStringLiteral("5584.3")}));

    // the four whose names changed: by code, since group names may change with editions
    auto renamed = rowsOf(t, QStringLiteral("販売名の変更")) + rowsOf(t, QStringLiteral("成分名の変更"));
    QStringList names;
    for (const QStringList& row : renamed) {
        // Column 3 holds the old value and column 4 the new one, so they must differ.
        QVERIFY2(row[3] != row[4], qPrintable(row.join(QLatin1Char('|'))));
        names.append(row[1]);
    }
    // Sorting makes the match against the expected list independent of row order; each name is
    // matched by its start only.
    names.sort();
    QVERIFY2(renamed.size() == 4, qPrintable(names.join(QLatin1Char('|'))));
    const QStringList expected = {QStringLiteral("アクトヒブ"), QStringLiteral("カーボスター透析剤・Ｐ"),
                                  QStringLiteral("レギュニール　ＬＣａ　４．２５"),
                                  QStringLiteral("注射用ＧＨＲＰ科研１００")};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(names[i].startsWith(expected[i]), qPrintable(names.join(QLatin1Char('|'))));
    // アクトヒブ changed its ingredient name, not its brand.
    const QStringList* actHib = rowWith(t, 1, QStringLiteral("アクトヒブ"));
    QVERIFY(actHib);
    QCOMPARE(actHib->value(0), QStringLiteral("成分名の変更"));
    QCOMPARE(actHib->value(3), QStringLiteral("乾燥ヘモフィルスｂ型ワクチン（破傷風トキソイド結合体）"));
    QCOMPARE(actHib->value(4), QStringLiteral("乾燥ヘモフィルスｂ型ワクチン（担体たん白質結合型）"));

    // twelve preparations given an expiry by the July list
    const auto expiring = rowsOf(t, QStringLiteral("経過措置の設定"));
    QCOMPARE(expiring.size(), 12);
    const QStringList* imatinib = rowWith(t, 1, QStringLiteral("イマチニブ錠１００ｍｇ「ヤクルト」"));
    QVERIFY(imatinib);
    QCOMPARE(imatinib->value(0), QStringLiteral("経過措置の設定"));
    // The old value is empty because April gave no expiry.
    QCOMPARE(imatinib->value(3), QString());
    QCOMPARE(imatinib->value(4), QStringLiteral("R8.3.31まで"));

    // generics new in July, in groups the pharmacy stocks (here every group)
    QCOMPARE(rowsOf(t, QStringLiteral("後発品の新規収載")).size(), 21);
    // No ticked preparation is missing from July, so nothing ends its listing.
    QVERIFY(rowsOf(t, QStringLiteral("収載終了")).isEmpty());
}

void TestStockpileReview::delistedPreparationKeepsItsTick() {
    // a preparation of the previous edition that the current one no longer lists, still ticked
    EditionSummary april = EditionSummary::fromDatabase(recordsOf(m_april), QDate(2025, 4, 1));
    // Appends a made-up preparation, absent from July, to the April summary as one tab-separated
    // ANSI line.
    QByteArray bytes = april.toBytes();
    bytes += AnsiCodec::encode(
        QStringLiteral("9999999X9999\t999\t架空成分\t架空錠１０ｍｇ\t架空成分\t１０ｍｇ１錠\t12.3"
                       "\t\t先発品\t\t"));
    bytes += "\r\n";
    TempAppFolder app;
    app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), m_july);
    app.writeBytes(QStringLiteral("\\Data\\PreviousEdition.txt"), bytes);
    DataStore store(app.folder());
    StockpileReview::Options o;
    o.today = QDate(2025, 12, 1);
    // Ticks the made-up entry by its /category/generic/brand/ key next to one real preparation.
    const QString ticked =
        checkedListOf({QStringLiteral("3999060M1022")}) + QStringLiteral("/999/架空成分/架空錠１０ｍｇ/\r\n");
    const ReviewTable t = StockpileReview::build(store, ticked, StockpileReview::readPrevious(store),
                                                 o)[StockpileReview::EditionChanges];
    const auto delisted = rowsOf(t, QStringLiteral("収載終了"));
    QCOMPARE(delisted.size(), 1);
    // Column 1 is the brand and column 3 the April price.
    QCOMPARE(delisted[0][1], QStringLiteral("架空錠１０ｍｇ"));
    QCOMPARE(delisted[0][3], QStringLiteral("12.3"));
    // only what is stockpiled: one repricing, nothing else of the edition
    QCOMPARE(t.rows.size(), 2);
}

void TestStockpileReview::withoutPreviousEdition() {
    TempAppFolder app;
    app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), m_july);
    DataStore store(app.folder());
    // A missing file is not a failure: there is no summary and no message.
    const StockpileReview::Previous previous = StockpileReview::readPrevious(store);
    QVERIFY(!previous.summary);
    QVERIFY(previous.failure.isEmpty());
    StockpileReview::Options o;
    o.today = QDate(2025, 12, 1);
    const ReviewTable t =
        StockpileReview::build(store, m_everything, previous, o)[StockpileReview::EditionChanges];
    QVERIFY(t.rows.isEmpty());
    // The empty text points to the next edition and ends as a sentence.
    QVERIFY2(t.emptyText.contains(QStringLiteral("次の版")), qPrintable(t.emptyText));
    QVERIFY(t.emptyText.endsWith(QStringLiteral("。")));
}

void TestStockpileReview::unreadablePreviousEdition() {
    TempAppFolder app;
    app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), m_july);
    // The file's content does not parse as a summary.
    app.writeBytes(QStringLiteral("\\Data\\PreviousEdition.txt"), "not a summary\r\n");
    DataStore store(app.folder());
    const StockpileReview::Previous previous = StockpileReview::readPrevious(store);
    QVERIFY(!previous.summary);
    // The failure names the file, and the section shows exactly that message in place of rows.
    QVERIFY(previous.failure.contains(QStringLiteral("PreviousEdition.txt")));
    StockpileReview::Options o;
    o.today = QDate(2025, 12, 1);
    const ReviewTable t =
        StockpileReview::build(store, m_everything, previous, o)[StockpileReview::EditionChanges];
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.emptyText, previous.failure);
}

void TestStockpileReview::expiryEarliestFirst_data() {
    // Each row gives today and the expected state of the first row (the September date) and of the
    // last row (the March date).
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("firstState");
    QTest::addColumn<QString>("marchState");
    // the list's dates are R7.9.30 (13 preparations) and R8.3.31 (297)
    QTest::newRow("before both, March beyond 6 months") << QDate(2025, 8, 1) << "6か月以内"
                                                        << "6か月より先";
    // On 2025-10-01 the September date has passed. Six months on is 2026-04-01, which covers March
    // 31.
    QTest::newRow("September within, March within") << QDate(2025, 10, 1) << "期限切れ"
                                                    << "6か月以内";
    // 2025-09-30 plus six months is 2026-03-30: the March date is a day beyond
    QTest::newRow("last day itself is not expired") << QDate(2025, 9, 30) << "6か月以内"
                                                    << "6か月より先";
    QTest::newRow("after both") << QDate(2026, 4, 1) << "期限切れ"
                                << "期限切れ";
}

void TestStockpileReview::expiryEarliestFirst() {
    QFETCH(QDate, today);
    QFETCH(QString, firstState);
    QFETCH(QString, marchState);
    const ReviewTable t = review(m_everything, today)[StockpileReview::Expiry];
    // Every ticked preparation with an expiry is listed, whatever today is.
    QCOMPARE(t.rows.size(), 13 + 297);
    QString previous;
    for (const QStringList& row : t.rows) {
        // Dates are yyyy/MM/dd text, so string order is date order, and row[1] must never
        // decrease.
        QVERIFY2(previous <= row[1], qPrintable(previous + QLatin1String(" > ") + row[1]));
        previous = row[1];
    }
    // Column 0 holds the state and column 1 the date.
    QCOMPARE(t.rows.first()[1], QStringLiteral("2025/09/30"));
    QCOMPARE(t.rows.first()[0], firstState);
    QCOMPARE(t.rows.last()[1], QStringLiteral("2026/03/31"));
    QCOMPARE(t.rows.last()[0], marchState);
}

void TestStockpileReview::originatorWithItsGenerics() {
    // ノルバスク錠５ｍｇ (13.7 yen, ○) and the one generic of its form and strength, 10.4 yen
    const QString ticked = checkedListOf({QStringLiteral("2171022F2025")});
    const QVector<ReviewTable> tables = review(ticked);

    const ReviewTable& surcharge = tables[StockpileReview::Surcharge];
    QCOMPARE(surcharge.rows.size(), 1);
    // The columns are mark, brand, standard, originator price, 10.4 twice for the one generic,
    // charge per unit, points a day and yen with tax. (13.7 − 10.4) / 4 = 0.825 yen is 1 point,
    // and 330 yen is 10 yen a day for 30 days with tax.
    QCOMPARE(
        surcharge.rows[0],
        (QStringList{QStringLiteral("○"), QStringLiteral("ノルバスク錠５ｍｇ"), QStringLiteral("５ｍｇ１錠"),
                     QStringLiteral("13.7"), QStringLiteral("10.4"), QStringLiteral("10.4"),
                     QStringLiteral("0.825"), QStringLiteral("1"), QStringLiteral("330円")}));
    // The note mentions 厚生労働省 and 候補.
    QVERIFY(surcharge.note.contains(QStringLiteral("厚生労働省")));
    QVERIFY(surcharge.note.contains(QStringLiteral("候補")));

    const ReviewTable& generics = tables[StockpileReview::Generics];
    QCOMPARE(generics.rows.size(), 1);
    // Column 2 names the generic by ingredient, strength and form. Column 5 is the gap 13.7 − 10.4
    // = 3.3. Column 6 is empty while the generic is not ticked.
    QCOMPARE(generics.rows[0][2], QStringLiteral("アムロジピンベシル酸塩５ｍｇ錠"));
    QCOMPARE(generics.rows[0][4], QStringLiteral("10.4"));
    QCOMPARE(generics.rows[0][5], QStringLiteral("3.3"));
    QCOMPARE(generics.rows[0][6], QString());

    // with the generic stocked too, the originator may be redundant
    const QString both = checkedListOf({QStringLiteral("2171022F2025"), QStringLiteral("2171022F2017")});
    const ReviewTable withGeneric = review(both)[StockpileReview::Generics];
    QCOMPARE(withGeneric.rows.size(), 1);
    // Once the generic is ticked it is marked 備蓄中, and column 7 starts with あり.
    QCOMPARE(withGeneric.rows[0][6], QStringLiteral("備蓄中"));
    QVERIFY(withGeneric.rows[0][7].startsWith(QStringLiteral("あり")));
}

void TestStockpileReview::nothingToReport() {
    // An empty checked list still yields one table per section.
    const QVector<ReviewTable> tables = review(QString());
    QCOMPARE(tables.size(), int(StockpileReview::SectionCount));
    for (const ReviewTable& t : tables) {
        QVERIFY2(t.rows.isEmpty(), qPrintable(t.title));
        QVERIFY2(t.emptyText.endsWith(QStringLiteral("。")), qPrintable(t.emptyText));
        // the empty section says so on the page too
        QVERIFY(ReviewExport::pageHtml(t).contains(t.emptyText));
    }
}

void TestStockpileReview::csvGuardsFormulas() {
    ReviewTable t;
    t.columns = {QStringLiteral("販売名"), QStringLiteral("薬価")};
    t.rows = {{QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("-12.5")},
              {QStringLiteral("@SUM(A1)"), QString()}};
    // Every field is quoted and inner quotes are doubled. Text starting with = or @ gets an
    // apostrophe in front, while -12.5 is left as it is. Each line, the last one included, ends in
    // CRLF.
    QCOMPARE(ReviewExport::csvText(t), QStringLiteral("\"販売名\",\"薬価\"\r\n"
                                                      "\"'=HYPERLINK(\"\"x\"\")\",\"-12.5\"\r\n"
                                                      "\"'@SUM(A1)\",\"\"\r\n"));
    TempAppFolder app;
    // The file is named after the section and is written to the Data folder.
    const QString path = ReviewExport::writeCsv(app.folder(), StockpileReview::Surcharge, t);
    QVERIFY(path.endsWith(QStringLiteral("ReviewSurcharge.csv")));
    // The bytes are the CSV text in the ANSI encoding.
    QCOMPARE(app.readBytes(QStringLiteral("\\Data\\ReviewSurcharge.csv")),
             AnsiCodec::encode(ReviewExport::csvText(t)));
    // data reaches the page as text, never as markup
    QVERIFY(!ReviewExport::pageHtml(
                 ReviewTable{QStringLiteral("<b>t</b>"), QString(), QString(), {}, {{"<img>"}}})
                 .contains(QStringLiteral("<img>")));
}

void TestStockpileReview::reportHoldsEverySection() {
    const QVector<ReviewTable> tables = review(checkedListOf({QStringLiteral("2171022F2025")}));
    // The pharmacy name holds angle brackets so that escaping in the heading is checked.
    const QString html =
        ReviewExport::reportHtml(tables, QStringLiteral("タンジー薬局 <本店>"), QDate(2025, 12, 1));
    // The heading is the date in yyyy/MM/dd, a full-width space, then the escaped name.
    QVERIFY(html.contains(QStringLiteral("2025/12/01　タンジー薬局 &lt;本店&gt;")));
    for (const ReviewTable& t : tables)
        QVERIFY2(html.contains(t.title), qPrintable(t.title));
    // The originator's surcharge from the tables appears in the report.
    QVERIFY(html.contains(QStringLiteral("330円")));
}

void TestStockpileReview::marks_data() {
    // Each row gives an approval text and the expiry date its mark should show, or an empty date
    // when there is none.
    QTest::addColumn<QString>("approval");
    QTest::addColumn<QString>("date");
    QTest::newRow("expiry") << "局 経過措置 R8.3.31まで"
                            << "2026/03/31";
    // H31 becomes 2019, just as R8 becomes 2026.
    QTest::newRow("Heisei") << "経過措置 H31.3.31まで"
                            << "2019/03/31";
    QTest::newRow("no expiry") << "局 2025.05 収載"
                               << "";
    // 未定 yields no date, so no mark.
    QTest::newRow("unreadable expiry") << "経過措置 未定"
                                       << "";
}

void TestStockpileReview::marks() {
    QFETCH(QString, approval);
    QFETCH(QString, date);
    const QString cell = ExpiryMark::cellHtml(approval);
    // The cell keeps the approval text itself.
    QVERIFY(cell.contains(approval));
    // The mark's class is present exactly when a date was read.
    QCOMPARE(cell.contains(QStringLiteral("expiry-mark")), !date.isEmpty());
    if (!date.isEmpty())
        QVERIFY(cell.contains(date));
}

void TestStockpileReview::marksInTheLists() {
    // イマチニブ錠１００ｍｇ「ヤクルト」 has an expiry, ノルバスク錠５ｍｇ none
    DataStore store(m_app->folder());
    const PageTemplates templates;
    // Ticks the imatinib preparation, which has an expiry, and ノルバスク錠５ｍｇ, which has none.
    const StockpileSelection selection(
        checkedListOf({QStringLiteral("4291011F1060"), QStringLiteral("2171022F2025")}));
    const QString mark = QStringLiteral("&#9888;期限<br>2026/03/31");
    StockpileListResult list =
        StockpileList::RenderStockpileList(store, templates, selection, StockpileList::allItem(), false);
    // allItem lists the whole stockpile, so both ticked rows appear.
    QCOMPARE(list.rowCount, 2);
    // numbers are held whole in the cells; the words are what matters here
    list.pageText.remove(QStringLiteral("<nobr>")).remove(QStringLiteral("</nobr>"));
    // Only the expiring preparation gets a mark.
    QCOMPARE(list.pageText.count(QStringLiteral("class=\"expiry-mark\"")), 1);
    // in the row of the preparation it belongs to
    const qsizetype brandAt = list.pageText.indexOf(QStringLiteral("イマチニブ錠１００ｍｇ「ヤクルト」"));
    const qsizetype markAt = list.pageText.indexOf(mark);
    QVERIFY(brandAt >= 0 && markAt > brandAt);
    // The mark sits after the brand and before the end of that brand's table row.
    QVERIFY(markAt < list.pageText.indexOf(QStringLiteral("</tr>"), brandAt));

    // the detail screen marks every preparation of the group that has an expiry, ticked or not
    const Record* imatinib = nullptr;
    // Finds imatinib's July record; m_julySet outlives the pointer.
    for (const Record& r : m_julySet.records)
        if (r.col(kCode) == QLatin1String("4291011F1060"))
            imatinib = &r;
    QVERIFY(imatinib);
    int withExpiry = 0;
    // Counts the records of its group (same category and generic name) whose approval text yields
    // a valid expiry date.
    for (const Record& r : m_julySet.records)
        if (r.categoryNo() == imatinib->categoryNo() && r.genericName() == imatinib->genericName() &&
            ExpiryMark::dateOf(r.approvalInfo()).isValid())
            ++withExpiry;
    QVERIFY(withExpiry >= 1);
    const DetailPageResult detail =
        DetailPage::RenderDetailPage(store, templates, selection, imatinib->categoryNo().toString(),
                                     imatinib->genericName().toString(), 0, QString(), false);
    // The group also has rows without an expiry, and the number of marks must equal the count
    // above.
    QVERIFY(detail.rowCount > withExpiry);
    QCOMPARE(detail.pageText.count(QStringLiteral("class=\"expiry-mark\"")), withExpiry);
    QVERIFY(detail.pageText.contains(mark));
}

void TestStockpileReview::keptUntilSomethingChanges() {
    TempAppFolder app;
    app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), m_july);
    DataStore store(app.folder());
    StockpileReview::Options o;
    o.today = QDate(2025, 12, 1);
    const QString ticked = checkedListOf({QStringLiteral("3999060M1022")});
    const auto first = StockpileReview::review(store, ticked, o);
    // This folder has no previous edition yet, so the section has no rows.
    QVERIFY((*first)[StockpileReview::EditionChanges].rows.isEmpty());
    // The same inputs give an equal result the second time.
    QCOMPARE(StockpileReview::review(store, ticked, o), first);

    // the previous edition arrives: compared at once
    app.writeBytes(QStringLiteral("\\Data\\PreviousEdition.txt"),
                   EditionSummary::fromDatabase(recordsOf(m_april), QDate(2025, 4, 1)).toBytes());
    // After PreviousEdition.txt is written, the same inputs give a result with the ticked
    // preparation's one change.
    const auto compared = StockpileReview::review(store, ticked, o);
    QCOMPARE((*compared)[StockpileReview::EditionChanges].rows.size(), 1);

    // another selection, another setting
    QCOMPARE((*StockpileReview::review(store, QString(), o))[StockpileReview::EditionChanges].rows.size(), 0);
    o.days = 14;
    // Changing the days must give a result unequal to the earlier one.
    QVERIFY(StockpileReview::review(store, ticked, o) != compared);
}

QTEST_MAIN(TestStockpileReview)
#include "test_stockpilereview.moc"
