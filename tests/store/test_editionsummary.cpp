/*
 * Checks that an EditionSummary built from a record set survives writing to bytes and parsing back
 * with every field the stockpile review reads, and that parse() rejects malformed bytes with
 * FileError. The helper builds a tab-separated database line from a map of column number to text,
 * so each row sets only the columns the summary uses.
 */
#include "store/EditionSummary.h"
#include "store/FileError.h"
#include "support/TempAppFolder.h"

#include <QTest>

namespace {

// The category number is taken as the first three characters of the code, and the new generic name
// is the generic name with a suffix, which the round trip reads back as ingredient.
QString line(const QString& code, const QString& generic, const QString& brand, const QString& price,
             const QString& approval, const QString& originator = QString(),
             const QString& longListed = QString()) {
    QMap<int, QString> c;
    c.insert(2, code);
    c.insert(Record::CategoryNo, code.left(3));
    c.insert(Record::GenericName, generic);
    c.insert(Record::BrandName, brand);
    c.insert(Record::UnitPrice, price);
    c.insert(Record::ApprovalInfo, approval);
    c.insert(Record::NewGenericName, generic + QStringLiteral("水和物"));
    c.insert(17, originator);
    c.insert(33, longListed);
    return TempAppFolder::databaseLine(c);
}

} // namespace

class TestEditionSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the stockpile review compares must come back exactly, the title line left out.
    void roundTrip() {
        RecordSet db;
        // A title line comes first; fromDatabase must skip it, so three records give two entries.
        db.records.append(Record(QStringLiteral("区分\t番号\tコード")));
        db.records.append(Record(line(QStringLiteral("2171022F1010"), QStringLiteral("アムロジピン"),
                                      QStringLiteral("ノルバスク錠２．５ｍｇ"), QStringLiteral("10.1"),
                                      QStringLiteral("局 2025.05 収載 経過措置 R8.3.31まで"),
                                      QStringLiteral("先発品"), QStringLiteral("○"))));
        db.records.append(Record(line(QStringLiteral("1149019F1560"), QStringLiteral("ロキソプロフェン"),
                                      QStringLiteral("ロキソニン錠６０ｍｇ"), QStringLiteral("10.1"),
                                      QStringLiteral("局"))));
        // The edition is supplied by the caller, not read from the records.
        const EditionSummary s = EditionSummary::fromDatabase(db, QDate(2025, 4, 1));
        QCOMPARE(s.entries().size(), 2);
        const EditionSummary back = EditionSummary::parse(s.toBytes(), QStringLiteral("x"));
        QCOMPARE(back.edition(), QDate(2025, 4, 1));
        QCOMPARE(back.entries().size(), 2);
        const EditionSummary::Entry* n = back.byCode(QStringLiteral("2171022F1010"));
        QVERIFY(n);
        // preparationKey joins the category number, generic name and brand name with slashes.
        QCOMPARE(n->preparationKey(), QStringLiteral("217/アムロジピン/ノルバスク錠２．５ｍｇ"));
        QCOMPARE(n->ingredient, QStringLiteral("アムロジピン水和物"));
        // expiry keeps only the closing date phrase of the approval text, and an approval with no
        // such phrase gives an empty expiry.
        QCOMPARE(n->expiry, QStringLiteral("R8.3.31まで"));
        QCOMPARE(n->originator, QStringLiteral("先発品"));
        QCOMPARE(n->longListed, QStringLiteral("○"));
        QCOMPARE(back.byCode(QStringLiteral("1149019F1560"))->expiry, QString());
        // An unknown code gives a null pointer, not an empty entry.
        QVERIFY(!back.byCode(QStringLiteral("9999999X9999")));
        // Like the integrity list, the summary ends its last line with CRLF.
        QVERIFY(s.toBytes().endsWith("\r\n"));
    }

    void malformed_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Each row is wrong in one way: no bytes at all, an entry with no header, a month out of
        // range, or an entry with too few fields.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no header") << QByteArray("2171022F1010\t217\r\n");
        QTest::newRow("bad date") << QByteArray("#edition\t2025-13-01\r\n");
        QTest::newRow("short entry") << QByteArray("#edition\t\r\n2171022F1010\t217\r\n");
    }
    void malformed() {
        QFETCH(QByteArray, bytes);
        // QVERIFY_THROWS_EXCEPTION passes only if a FileError is thrown; returning normally or
        // throwing another type fails the row.
        QVERIFY_THROWS_EXCEPTION(FileError, EditionSummary::parse(bytes, QStringLiteral("x")));
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestEditionSummary)
#include "test_editionsummary.moc"
