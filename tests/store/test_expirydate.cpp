/*
 * ExpiryDate::parse is checked against era-dated phrases with Latin or kanji era marks and half-
 * or full-width digits, found alone or inside longer approval text, and against inputs that must
 * give an invalid QDate.
 */
#include "store/ExpiryDate.h"

#include <QTest>

class TestExpiryDate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // The era year is added to the era's base: Reiwa 8 is 2018 + 8 = 2026, and Heisei 31 is
        // 1988 + 31 = 2019.
        QTest::newRow("Reiwa") << QStringLiteral("R8.3.31まで") << QDate(2026, 3, 31);
        QTest::newRow("full-width") << QStringLiteral("Ｒ７．９．３０まで") << QDate(2025, 9, 30);
        QTest::newRow("Heisei") << QStringLiteral("H31.3.31まで") << QDate(2019, 3, 31);
        QTest::newRow("era in kanji") << QStringLiteral("令和8年3月31日まで") << QDate(2026, 3, 31);
        QTest::newRow("inside the approval words")
            << QStringLiteral("局 2025.05 収載 経過措置 R7.3.31まで") << QDate(2025, 3, 31);
        QTest::newRow("none") << QString() << QDate();
        QTest::newRow("no date") << QStringLiteral("未定") << QDate();
        // February has no 30th, so the result is an invalid date rather than a roll into March.
        QTest::newRow("no such day") << QStringLiteral("R7.2.30まで") << QDate();
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(ExpiryDate::parse(text), date);
    }
};

QTEST_APPLESS_MAIN(TestExpiryDate)
#include "test_expirydate.moc"
