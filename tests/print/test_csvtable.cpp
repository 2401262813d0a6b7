/*
 * Tests CsvTable. parse splits text into a first record of column names and further records of
 * fields. value looks a field up by row and exact column name, and readFile decodes an
 * AnsiCodec-encoded file before parsing it. The parse rows cover quoting, line ends and empty
 * input; the other tests cover short rows, misses and a missing file.
 */
#include "print/CsvTable.h"
#include "store/AnsiCodec.h"
#include "store/FileError.h"
#include "support/TempAppFolder.h"

#include <QTest>

class TestCsvTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the text, the column names expected from its first record, and the records
    // after it.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("quoted fields") << QStringLiteral("A,B\r\n\"x\",\"y\"\r\n") << QStringList{"A", "B"}
                                       << QList<QStringList>{{"x", "y"}};
        QTest::newRow("comma inside quotes") << QStringLiteral("A,B\r\n\"1,5\",\"a, b\"\r\n")
                                             << QStringList{"A", "B"} << QList<QStringList>{{"1,5", "a, b"}};
        QTest::newRow("doubled quote") << QStringLiteral("A\r\n\"say \"\"hi\"\"\"\r\n") << QStringList{"A"}
                                       << QList<QStringList>{{"say \"hi\""}};
        QTest::newRow("unquoted and empty fields")
            << QStringLiteral("A,B,C\r\nx,,\"\"\r\n") << QStringList{"A", "B", "C"}
            << QList<QStringList>{{"x", "", ""}};
        QTest::newRow("line end inside quotes")
            << QStringLiteral("A,B\r\n\"two\r\nlines\",z\r\n") << QStringList{"A", "B"}
            << QList<QStringList>{{"two\r\nlines", "z"}};
        // A CR alone and an LF alone each end a record, and the last record needs no line end at
        // all.
        QTest::newRow("lone CR and LF end rows")
            << QStringLiteral("A\r\"1\"\n\"2\"\r\"3\"") << QStringList{"A"}
            << QList<QStringList>{{"1"}, {"2"}, {"3"}};
        QTest::newRow("blank lines are no rows")
            << QStringLiteral("A\r\n\r\n\"1\"\r\n\r\n") << QStringList{"A"} << QList<QStringList>{{"1"}};
        QTest::newRow("header only") << QStringLiteral("A,B\r\n") << QStringList{"A", "B"}
                                     << QList<QStringList>{};
        // With no text there is no header, so there are no columns either.
        QTest::newRow("empty text") << QString() << QStringList{} << QList<QStringList>{};
        // Only the ASCII double quote opens or closes a quoted field; the full-width one is kept
        // as text.
        QTest::newRow("full-width quote is plain text")
            << QStringLiteral("A\r\n\"5＂mg\"\r\n") << QStringList{"A"} << QList<QStringList>{{"5＂mg"}};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QStringList, columns);
        QFETCH(QList<QStringList>, rows);
        const CsvTable table = CsvTable::parse(text);
        QCOMPARE(table.columns(), columns);
        QCOMPARE(table.rowCount(), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(table.row(r), rows[r]);
    }

    // The print file's rows carry 14 or 15 fields under a 15-name header.
    void missingTrailingFieldReadsEmpty() {
        const CsvTable table = CsvTable::parse(
            QStringLiteral("A,B,C\r\n\"1\",\"2\"\r\n\"4\",\"5\",\"6\"\r\n\"7\",\"8\",\"9\",\"x\"\r\n"));
        // Row 0 has two fields, so its C reads empty. Row 2 has a fourth field beyond the header,
        // which no name reaches.
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.value(0, QStringLiteral("B")), QStringLiteral("2"));
        QVERIFY(table.value(0, QStringLiteral("C")).isEmpty());
        QCOMPARE(table.value(1, QStringLiteral("C")), QStringLiteral("6"));
        QCOMPARE(table.value(2, QStringLiteral("C")), QStringLiteral("9"));
        // An unknown name, a name in another case and a row past the end all read empty rather
        // than throwing.
        QVERIFY(table.value(0, QStringLiteral("Nope")).isEmpty());
        QVERIFY(table.value(0, QStringLiteral("b")).isEmpty());
        QVERIFY(table.value(7, QStringLiteral("A")).isEmpty());
        QCOMPARE(table.columnIndex(QStringLiteral("C")), 2);
    }

    void readsWindows31JFile() {
        TempAppFolder app;
        // The file is written through AnsiCodec, so readFile must decode it back to the same
        // half-width kana and kanji.
        app.writeBytes(QStringLiteral("\\Data\\t.csv"),
                       AnsiCodec::encode(QStringLiteral("GName,GHName\r\n\"ｿﾞﾙﾋﾟﾃﾞﾑ\",\"表示\"\r\n")));
        const CsvTable table = CsvTable::readFile(app.path(QStringLiteral("\\Data\\t.csv")));
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.value(0, QStringLiteral("GName")), QStringLiteral("ｿﾞﾙﾋﾟﾃﾞﾑ"));
        // 表 and 示 hold 0x5C and other ASCII-range trail bytes in Windows-31J.
        QCOMPARE(table.value(0, QStringLiteral("GHName")), QStringLiteral("表示"));
        // A file that does not exist throws FileError.
        QVERIFY_THROWS_EXCEPTION(FileError, CsvTable::readFile(app.path(QStringLiteral("\\Data\\none.csv"))));
    }
};

QTEST_GUILESS_MAIN(TestCsvTable)
#include "test_csvtable.moc"
