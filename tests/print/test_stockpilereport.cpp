/*
 * Tests StockpileReport::build, its count text and ReportPagination::paginate on small in-memory
 * data. prep builds database lines through TempAppFolder::databaseLine with a fixed form and
 * strength, entry builds selection lines, and setOf turns lines into a RecordSet without touching
 * files. summarise and describe flatten the results into strings, so each case is a single
 * comparison.
 */
#include "app/PharmacyDetails.h"
#include "print/ReportPagination.h"
#include "print/StockpileReport.h"
#include "support/TempAppFolder.h"

#include <QDate>
#include <QTest>

// Lets Band be used inside QVector<Band> data columns of the pagination test.
Q_DECLARE_METATYPE(ReportPagination::Band)

namespace {

QString prep(const QString& number, const QString& name, const QString& brand, const QString& price,
             const QString& generic = QString(), const QString& categoryName = QString()) {
    // The keys are database-line column indices: number 3, category name 4, name 6, brand 13,
    // price 18 and generic marker 23.
    return TempAppFolder::databaseLine({{3, number},
                                        {4, categoryName},
                                        {6, name},
                                        {7, QStringLiteral("錠")},
                                        {9, QStringLiteral("5mg")},
                                        {13, brand},
                                        {18, price},
                                        {23, generic}});
}

QString entry(const QString& number, const QString& name, const QString& brand) {
    // One selected preparation, written as /number/name/brand/ and ended with CRLF.
    return QStringLiteral("/%1/%2/%3/\r\n").arg(number, name, brand);
}

RecordSet setOf(const QStringList& lines) {
    RecordSet set;
    for (const QString& l : lines)
        set.records.append(Record(l));
    return set;
}

// "number name: brand brand=difference ..." per group.
QStringList summarise(const ReportData& report) {
    QStringList out;
    for (const ReportData::Group& g : report.groups) {
        QString s = g.number + QLatin1Char(' ') + g.name + QLatin1Char(':');
        // A group's rows lie next to each other, starting at firstRow.
        for (qsizetype r = g.firstRow; r < g.firstRow + g.rowCount; ++r) {
            s += QLatin1Char(' ') + report.rows.value(r, QStringLiteral("GHName"));
            const QString difference = report.rows.value(r, QStringLiteral("GBichiku"));
            if (!difference.isEmpty())
                s += QLatin1Char('=') + difference;
        }
        out.append(s);
    }
    return out;
}

using Kind = ReportPagination::Kind;
using Band = ReportPagination::Band;

Band heading(int group) {
    // The heading band is 2 tall and belongs to no row (-1).
    return Band{Kind::GroupHeading, group, -1, 2, false};
}
Band row(int group, qsizetype r, int height = 3) {
    return Band{Kind::Row, group, r, height, false};
}
Band totals() {
    return Band{Kind::Totals, -1, -1, 2, false};
}

// "H0 R0 R1 | H0+ R2 T" : a page per "|", "+" for a continued heading.
QString describe(const QVector<ReportPagination::Page>& pages) {
    QStringList out;
    for (const auto& page : pages) {
        QStringList bands;
        for (const Band& b : page) {
            switch (b.kind) {
            case Kind::GroupHeading:
                // "+" marks a heading repeated at the top of the next page.
                bands.append(QStringLiteral("H%1%2").arg(b.group).arg(b.continued ? "+" : ""));
                break;
            case Kind::Row:
                bands.append(QStringLiteral("R%1").arg(b.row));
                break;
            case Kind::Totals:
                bands.append(QStringLiteral("T"));
                break;
            }
        }
        out.append(bands.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestStockpileReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Groups in database order (not in the order the selection names them), each holding only its
    // stockpiled rows; the price difference compares within its own group only.
    void groupsAndRows() {
        // 未登録 is never selected, so it is left out; groups come in database order, so 112 comes
        // before 214 even though the selection names 214 first.
        const RecordSet db = setOf({
            prep("112", "ゾルピデム", "マイスリー錠", "20", QString(), "催眠鎮静剤"),
            prep("214", "アムロジピン", "ノルバスク錠", "30"),
            prep("112", "ゾルピデム", "ゾルピデム錠「サワイ」", "10.5", "後発品"),
            prep("112", "ゾルピデム", "未登録", "1"),
            prep("214", "アムロジピン", "アムロジピン錠「ＮＰ」", "12", "後発品"),
            prep("112", "ゾルピデム", "ゾルピデム錠「ＪＧ」", "8", "後発品"),
        });
        const QString checked = entry("214", "アムロジピン", "アムロジピン錠「ＮＰ」") +
                                entry("112", "ゾルピデム", "ゾルピデム錠「ＪＧ」") +
                                entry("112", "ゾルピデム", "マイスリー錠") +
                                entry("214", "アムロジピン", "ノルバスク錠");
        const PharmacyDetails pharmacy{QStringLiteral("タンジー薬局"), {}, {}};
        const ReportData report = StockpileReport::build(db, checked, pharmacy, QDate(2025, 7, 16));
        // Each generic's difference is the other price in its group minus its own: 20 − 8 = 12.00
        // and 30 − 12 = 18.00. The full-width ＪＧ and ＮＰ come out half-width.
        QCOMPARE(summarise(report),
                 (QStringList{"112 ゾルピデム: マイスリー錠 ゾルピデム錠「JG」=12.00",
                              "214 アムロジピン: ノルバスク錠 アムロジピン錠「NP」=18.00"}));
        QCOMPARE(report.groups[0].categoryName, QStringLiteral("催眠鎮静剤"));
        QCOMPARE(report.rows.rowCount(), 4);
        // The Totals text is built the same way as countText, with 4 items in 2 groups.
        QCOMPARE(report.fields.value(QStringLiteral("Totals")), QStringLiteral("合計 4品目（2成分）"));
        QCOMPARE(report.fields.value(QStringLiteral("PrintDate")), QStringLiteral("印刷日 2025年7月16日"));
        QCOMPARE(report.fields.value(QStringLiteral("BName")), QStringLiteral("タンジー薬局"));
        QVERIFY(!report.fields.contains(QStringLiteral("HScope")));

        // The last argument limits the report to category 214 and adds an HScope field.
        const ReportData only =
            StockpileReport::build(db, checked, pharmacy, QDate(2025, 7, 16), QStringLiteral("214"));
        QCOMPARE(summarise(only), (QStringList{"214 アムロジピン: ノルバスク錠 アムロジピン錠「NP」=18.00"}));
        QCOMPARE(only.fields.value(QStringLiteral("Totals")), QStringLiteral("合計 2品目（1成分）"));
        QVERIFY(only.fields.value(QStringLiteral("HScope")).contains(QStringLiteral("214")));

        // An empty selection gives an empty report.
        QVERIFY(StockpileReport::build(db, QString(), pharmacy, QDate(2025, 7, 16)).isEmpty());
    }

    void countText_data() {
        QTest::addColumn<int>("preparations");
        QTest::addColumn<int>("groups");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << 1 << QStringLiteral("1品目（1成分）");
        QTest::newRow("beyond nine") << 12 << 10 << QStringLiteral("12品目（10成分）");
        // Counts of a thousand or more are grouped with commas.
        QTest::newRow("thousands grouped") << 1612 << 1078 << QStringLiteral("1,612品目（1,078成分）");
    }
    void countText() {
        QFETCH(int, preparations);
        QFETCH(int, groups);
        QFETCH(QString, text);
        QCOMPARE(StockpileReport::countText(preparations, groups), text);
    }

    // Room 10 per page; headings 2, rows 3 unless given, totals 2.
    void pagination_data() {
        QTest::addColumn<QVector<Band>>("flow");
        QTest::addColumn<QString>("pages");
        QTest::newRow("nothing") << QVector<Band>{} << QString();
        QTest::newRow("fits one page")
            << QVector<Band>{heading(0), row(0, 0), row(0, 1), totals()} << QStringLiteral("H0 R0 R1 T");
        // H0 + R0 + R1 fill 2 + 3 + 3 = 8, and R2 would make 11 > 10; the next page repeats the
        // heading (2) and holds R2 and R3, 8 in all.
        QTest::newRow("group goes on, heading repeated")
            << QVector<Band>{heading(0), row(0, 0), row(0, 1), row(0, 2), row(0, 3)}
            << QStringLiteral("H0 R0 R1 | H0+ R2 R3");
        // H1 would fit at 8 + 2 = 10, but it would end the page with no row under it, so it moves
        // to the next page.
        QTest::newRow("heading never ends a page")
            << QVector<Band>{heading(0), row(0, 0), row(0, 1), heading(1), row(1, 2)}
            << QStringLiteral("H0 R0 R1 | H1 R2");
        // R2 is 2 tall and brings the page to exactly 10, so the totals band moves on whole.
        QTest::newRow("totals move on whole")
            << QVector<Band>{heading(0), row(0, 0), row(0, 1), row(0, 2, 2), totals()}
            << QStringLiteral("H0 R0 R1 R2 | T");
        // R1, at 25, does not fit on any page and is given a page to itself.
        QTest::newRow("a band taller than a page stands alone")
            << QVector<Band>{row(-1, 0), row(-1, 1, 25), row(-1, 2)} << QStringLiteral("R0 | R1 | R2");
    }
    void pagination() {
        QFETCH(QVector<Band>, flow);
        QFETCH(QString, pages);
        // The second argument is the room per page, 10 as in the data cases above.
        const auto result = ReportPagination::paginate(flow, 10, 2);
        QCOMPARE(describe(result), pages);
        // Every band of the flow is placed once, in order.
        QVector<Band> placed;
        // Repeated headings are skipped, so each band of the flow is counted once.
        for (const auto& page : result)
            for (const Band& b : page)
                if (!b.continued)
                    placed.append(b);
        QCOMPARE(placed.size(), flow.size());
        for (qsizetype i = 0; i < flow.size(); ++i)
            QVERIFY(placed[i].kind == flow[i].kind && placed[i].row == flow[i].row);
    }
};

QTEST_GUILESS_MAIN(TestStockpileReport)
#include "test_stockpilereport.moc"
