/*
 * Tests Record, which splits a decoded line at TAB characters into columns read as views over the
 * line's text. split checks the column count and each column. It also checks that reads past the
 * end, or at a negative index, give empty text, as if 24 TABs were appended. namedColumns checks
 * each named accessor and each document-table enum against a 37-column line. preparationKey checks
 * the key and the selection entry built from columns 3, 6 and 13.
 */
#include "store/Record.h"
#include "support/TempAppFolder.h"

#include <QTest>

class TestRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void split_data() {
        // Each row gives a line and the columns it must split into.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("three") << QStringLiteral("a\tb\tc") << QStringList{"a", "b", "c"};
        // A null line still counts as one empty column.
        QTest::newRow("empty line is one empty column") << QString() << QStringList{""};
        QTest::newRow("trailing tab") << QStringLiteral("a\t") << QStringList{"a", ""};
        QTest::newRow("only tabs") << QStringLiteral("\t\t") << QStringList{"", "", ""};
        QTest::newRow("quotes and spaces kept")
            << QStringLiteral("\"10mg\"\t 1 ") << QStringList{"\"10mg\"", " 1 "};
        // Only TAB splits; a LF stays inside its column.
        QTest::newRow("lone LF inside a column") << QStringLiteral("a\nb\tc") << QStringList{"a\nb", "c"};
    }
    void split() {
        QFETCH(QString, line);
        QFETCH(QStringList, columns);
        const Record r(line);
        QCOMPARE(r.line(), line);
        QCOMPARE(r.columnCount(), columns.size());
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(r.text(i), columns[i]);
        // In every row the padded count is the real count plus 24.
        QCOMPARE(r.paddedColumnCount(), columns.size() + 24);
        // beyond the line: empty, as with 24 TABs appended
        QVERIFY(r.col(columns.size()).isEmpty());
        // No row here has more than 24 columns, so column 24 lies past the line and must read
        // empty.
        QVERIFY(r.col(24).isEmpty() || columns.size() > 24);
        // A negative index reads empty rather than failing.
        QVERIFY(r.col(-1).isEmpty());
    }

    // Every named accessor reads its own column of a 37-column line.
    void namedColumns() {
        // Column i holds "ci", so an accessor that reads the wrong column shows which one by its
        // text.
        QMap<int, QString> cols;
        for (int i = 0; i < 37; ++i)
            cols.insert(i, QStringLiteral("c%1").arg(i));
        const Record r(TempAppFolder::databaseLine(cols));
        // Column indices 0 to 36 give 37 columns.
        QCOMPARE(r.columnCount(), 37);
        const QList<QPair<QStringView, int>> named = {
            {r.categoryNo(), 3},
            {r.categoryName(), 4},
            {r.genericNameKana(), 5},
            {r.genericName(), 6},
            {r.dosageForm(), 7},
            {r.formulationTrait(), 8},
            {r.content(), 9},
            {r.step(), 10},
            {r.standard(), 11},
            {r.brandName(), 13},
            {r.companyName(), 15},
            {r.marketingCompany(), 16},
            {r.unitPrice(), 18},
            {r.dailyPriceMin(), 19},
            {r.dailyPriceMax(), 21},
            {r.genericMark(), 23},
            {r.strength(), 24},
            {r.approvalInfo(), 25},
            {r.newGenericNameKana(), 28},
            {r.newGenericName(), 29},
            {r.brandSortKey(), 36},
        };
        // Each view must equal the text of the column paired with it; for example, brandName reads
        // "c13".
        for (const auto& [view, column] : named)
            QCOMPARE(view.toString(), QStringLiteral("c%1").arg(column));
        // Record::RecordFlag is column 0.
        QCOMPARE(r.text(Record::RecordFlag), QStringLiteral("c0"));
        QCOMPARE(r.col(36).toString(), QStringLiteral("c36"));
        // One past the last column gives a null view, not just an empty one.
        QVERIFY(r.col(37).isNull());

        // the document table's columns
        QCOMPARE(r.text(Record::DocGenericName), QStringLiteral("c4"));
        // These enums share indices with the database accessors; for example, KyodouStatus and
        // unitPrice both read column 18.
        QCOMPARE(r.text(Record::KyokugaiStatus), QStringLiteral("c17"));
        QCOMPARE(r.text(Record::KyodouStatus), QStringLiteral("c18"));
        QCOMPARE(r.text(Record::ButsuriStatus), QStringLiteral("c19"));
        QCOMPARE(r.text(Record::ButsuriPdf), QStringLiteral("c21"));
        QCOMPARE(r.text(Record::KyodouPdf), QStringLiteral("c22"));
        QCOMPARE(r.text(Record::KyokugaiPdf), QStringLiteral("c23"));
        QCOMPARE(r.text(Record::DocCategoryNo), QStringLiteral("c24"));
    }

    void preparationKey() {
        // Only columns 3, 6 and 13 are filled; the key joins them with '/'.
        const Record r(TempAppFolder::databaseLine({{3, QStringLiteral("112")},
                                                    {6, QStringLiteral("塩酸ジルチアゼム")},
                                                    {13, QStringLiteral("ヘルベッサー錠３０")}}));
        QCOMPARE(r.preparationKey(), QStringLiteral("112/塩酸ジルチアゼム/ヘルベッサー錠３０"));
        // The selection entry is the same key with a '/' before and after.
        QCOMPARE(r.selectionEntry(), QStringLiteral("/112/塩酸ジルチアゼム/ヘルベッサー錠３０/"));
        // a short line still gives the key from the columns it has
        QCOMPARE(Record(QStringLiteral("0\t1\t2\t3")).preparationKey(), QStringLiteral("3//"));
    }
};

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestRecord)
#include "test_record.moc"
