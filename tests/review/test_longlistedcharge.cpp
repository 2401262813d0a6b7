// The special charge of a long-listed originator, against published worked examples and the
// rounding rule's edges.
#include "review/LongListedCharge.h"

#include <QtTest>

class TestLongListedCharge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void estimate_data();
    void estimate();
    void noChargeWithoutCheaperGeneric_data();
    void noChargeWithoutCheaperGeneric();
    void cents_data();
    void cents();
    void texts();
};

// Each row gives the two prices as text, the daily quantity in hundredths of a unit (100 is one
// tablet), the days, and the expected points a day and yen with tax. The charge a day is a quarter
// of the price gap times the units. For example, (15.2 − 10.1) / 4 = 1.275 yen for one tablet.
void TestLongListedCharge::estimate_data() {
    QTest::addColumn<QString>("originator");
    QTest::addColumn<QString>("generic");
    QTest::addColumn<qint64>("unitsHundredths");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("points");
    QTest::addColumn<qint64>("withTax");
    // Published example (pharmacy notices of October 2024, e.g. sante-g.com "長期収載品の選定療養"):
    // アムロジン錠5mg 15.2 yen, generic 10.1 yen, one tablet a day for 30 days: 1.275 yen a day is
    // 1 point, 10 yen x 30 days = 300 yen, with tax 330 yen.
    QTest::newRow("published: 15.2 vs 10.1, 1 a day, 30 days") << "15.2"
                                                               << "10.1" << 100LL << 30 << 1 << 330LL;
    // The ministry's own illustration (mhlw.go.jp newpage_39830): 100 yen against 60 yen is 10 yen
    // a tablet; one tablet a day is 1 point, 11 yen a day with tax.
    QTest::newRow("ministry illustration: 100 vs 60, 1 day") << "100"
                                                             << "60" << 100LL << 1 << 1 << 11LL;
    // The rounding rule's edges: 15 yen or less is 1 point; above, a tenth rounded 五捨五超入.
    QTest::newRow("exactly 15 yen a day") << "160"
                                          << "100" << 100LL << 1 << 1 << 11LL;
    // 60.04 / 4 = 15.01 yen a day, and a tenth of that is 1.501. That is more than .5 above 1, so
    // it rounds up to 2 points, 22 yen with tax.
    QTest::newRow("15.01 yen a day") << "160.04"
                                     << "100" << 100LL << 1 << 2 << 22LL;
    QTest::newRow("25 yen a day: .5 rounds down") << "200"
                                                  << "100" << 100LL << 1 << 2 << 22LL;
    QTest::newRow("25.01 yen a day: more than .5 rounds up") << "200.04"
                                                             << "100" << 100LL << 1 << 3 << 33LL;
    // 1.275 × 3 = 3.825 yen a day is still 1 point. 10 yen × 14 days = 140 yen, 154 yen with tax.
    QTest::newRow("3 a day, 14 days") << "15.2"
                                      << "10.1" << 300LL << 14 << 1 << 154LL;
    // (400 − 200) / 4 = 50 yen a tablet, so half a tablet is 25 yen, which rounds down to 2
    // points. 20 yen × 7 days = 140 yen, 154 yen with tax.
    QTest::newRow("half a tablet a day: 25 yen") << "400"
                                                 << "200" << 50LL << 7 << 2 << 154LL;
    // 2901.2 / 4 = 725.3 yen a tablet, so two tablets are 1450.6 yen a day. A tenth is 145.06,
    // which rounds to 145 points. 1450 yen × 28 days = 40600 yen, 44660 yen with tax.
    QTest::newRow("a dear originator") << "5802.4"
                                       << "2901.2" << 200LL << 28 << 145 << 44660LL;
}

void TestLongListedCharge::estimate() {
    QFETCH(QString, originator);
    QFETCH(QString, generic);
    QFETCH(qint64, unitsHundredths);
    QFETCH(int, days);
    QFETCH(int, points);
    QFETCH(qint64, withTax);
    // The parsed prices are dereferenced unchecked, so every row's text must be a valid price.
    const auto e = LongListedCharge::estimate(*LongListedCharge::cents(originator),
                                              *LongListedCharge::cents(generic), unitsHundredths, days);
    QVERIFY(e);
    QCOMPARE(e->pointsPerDay, points);
    // Before tax the charge is 10 yen a point for each day.
    QCOMPARE(e->yenBeforeTax, qint64(points) * 10 * days);
    QCOMPARE(e->yenWithTax, withTax);
}

// Here the prices are already in hundredths of a yen and the units in hundredths of a unit. Each
// row leaves nothing to charge.
void TestLongListedCharge::noChargeWithoutCheaperGeneric_data() {
    QTest::addColumn<qint64>("originator");
    QTest::addColumn<qint64>("generic");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("days");
    QTest::newRow("same price") << 1000LL << 1000LL << 100LL << 30;
    QTest::newRow("dearer generic") << 1000LL << 1200LL << 100LL << 30;
    QTest::newRow("no units") << 1520LL << 1010LL << 0LL << 30;
    QTest::newRow("no days") << 1520LL << 1010LL << 100LL << 0;
}

void TestLongListedCharge::noChargeWithoutCheaperGeneric() {
    QFETCH(qint64, originator);
    QFETCH(qint64, generic);
    QFETCH(qint64, units);
    QFETCH(int, days);
    // A generic that is not cheaper, zero units or zero days each give an empty result rather than
    // a zero charge.
    QVERIFY(!LongListedCharge::estimate(originator, generic, units, days));
}

// Accepted text is ASCII digits with at most two decimal places, read as hundredths of a yen. Each
// other form in the table yields no value.
void TestLongListedCharge::cents_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents"); // -1: not a price
    QTest::newRow("one place") << "15.2" << 1520LL;
    QTest::newRow("two places") << "5.60" << 560LL;
    QTest::newRow("whole") << "1908" << 190800LL;
    QTest::newRow("small") << "0.05" << 5LL;
    QTest::newRow("empty") << "" << -1LL;
    QTest::newRow("grouping comma") << "1,908" << -1LL;
    QTest::newRow("full-width digits") << "１５" << -1LL;
    QTest::newRow("dot without places") << "15." << -1LL;
    QTest::newRow("three places") << "15.123" << -1LL;
    QTest::newRow("negative") << "-1" << -1LL;
}

void TestLongListedCharge::cents() {
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    const auto parsed = LongListedCharge::cents(text);
    // An empty result is read as -1 so it can be compared with the table's marker.
    QCOMPARE(parsed.value_or(-1), cents);
}

void TestLongListedCharge::texts() {
    // perUnitText shows a quarter of a gap given in hundredths, with trailing zeros dropped: 510
    // gives 1.275 and 400 gives 1. yenText shows hundredths as yen in the same way.
    QCOMPARE(LongListedCharge::perUnitText(510), QStringLiteral("1.275"));
    QCOMPARE(LongListedCharge::perUnitText(400), QStringLiteral("1"));
    QCOMPARE(LongListedCharge::yenText(1040), QStringLiteral("10.4"));
    QCOMPARE(LongListedCharge::yenText(5), QStringLiteral("0.05"));
    QCOMPARE(LongListedCharge::yenText(190800), QStringLiteral("1908"));
}

// No application object is created, since these tests use no widgets.
QTEST_APPLESS_MAIN(TestLongListedCharge)
#include "test_longlistedcharge.moc"
