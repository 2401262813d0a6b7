/*
 * A table-driven test of StockpileLink::decode, which takes a page URL and the number of rows on
 * the page and returns a Decision: whether to intercept the navigation, and an optional 1-based
 * row. The rows show that the qvdetail scheme is matched without regard to case, but only when
 * something comes before it, such as the folder URL or about:. The row number is read after the
 * last colon and must be followed by a slash; leading digits are taken. A number outside
 * 1..rowCount, a negative number or one too large for 32 bits is still intercepted but yields no
 * row.
 */
#include "stockpile/StockpileLink.h"

#include <QTest>

class TestStockpileLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<bool>("intercept");
        // Rows start at 1, so 0 can stand for "no row" without clashing with a real row.
        QTest::addColumn<int>("row"); // 0: no row

        const QString folder = QStringLiteral("file:///tmp/app/");
        QTest::newRow("normal link") << folder + "qvdetail:2/count" << 5 << true << 2;
        QTest::newRow("as written in the page") << folder + "QVDetail:3/count" << 5 << true << 3;
        QTest::newRow("upper-case scheme") << folder + "QVDETAIL:4/count" << 5 << true << 4;
        QTest::newRow("last row") << folder + "qvdetail:5/count" << 5 << true << 5;
        // With rowCount 5, row 6 is past the end, so the link is intercepted but gives no row.
        QTest::newRow("row beyond the count ignored") << folder + "qvdetail:6/count" << 5 << true << 0;
        QTest::newRow("row 0 ignored") << folder + "qvdetail:0/count" << 5 << true << 0;
        QTest::newRow("non-number reads 0, ignored") << folder + "qvdetail:abc/count" << 5 << true << 0;
        QTest::newRow("leading digits taken") << folder + "qvdetail:3abc/count" << 5 << true << 3;
        QTest::newRow("negative ignored") << folder + "qvdetail:-1/count" << 5 << true << 0;
        // 4294967298 is 2^32 + 2; the expected result is no row, not row 2.
        QTest::newRow("beyond 32 bits ignored") << folder + "qvdetail:4294967298/count" << 5 << true << 0;
        QTest::newRow("no slash after the last colon ignored") << folder + "qvdetail:2" << 5 << true << 0;
        // Only the text after the last colon counts, so "x:2/count" gives row 2.
        QTest::newRow("number after the last colon") << folder + "qvdetail:x:2/count" << 5 << true << 2;
        // rowCount 0 leaves no valid row, so even row 1 is rejected.
        QTest::newRow("empty page list") << folder + "qvdetail:1/count" << 0 << true << 0;
        QTest::newRow("behind about:") << "about:qvdetail:1/count" << 5 << true << 1;
        // A URL that begins with the scheme itself is left alone, whatever its case.
        QTest::newRow("scheme at the start not intercepted") << "qvdetail:2/count" << 5 << false << 0;
        QTest::newRow("upper-case scheme at the start not intercepted")
            << "QVDetail:2/count" << 5 << false << 0;
        QTest::newRow("ordinary page") << folder + "HTML/Detail_MainTop.html" << 5 << false << 0;
        QTest::newRow("about:blank") << "about:blank" << 5 << false << 0;
    }

    void decode() {
        QFETCH(QString, url);
        QFETCH(int, rowCount);
        QFETCH(bool, intercept);
        QFETCH(int, row);
        const StockpileLink::Decision d = StockpileLink::decode(url, rowCount);
        QCOMPARE(d.intercept, intercept);
        // The presence of a row is checked first, so a missing row never gets dereferenced below.
        QCOMPARE(d.row.has_value(), row != 0);
        if (row != 0)
            QCOMPARE(*d.row, row);
    }
};

QTEST_GUILESS_MAIN(TestStockpileLink)
#include "test_stockpilelink.moc"
