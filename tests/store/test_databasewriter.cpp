/*
 * Tests DatabaseWriter, which takes database lines, scrambles each with a per-line key, orders
 * three indexes, and writes the database file with its indexes o, n and h. DatabaseOracle reads
 * those files back and works out the expected bytes from the lines and keys, so each test compares
 * the writer against it byte for byte. tiedLines makes many keys equal so the order among ties
 * shows, and keysFor gives each line a fixed key.
 */
#include "pricelist/DataBuilder.h"
#include "store/AnsiCodec.h"
#include "store/DatabaseWriter.h"
#include "store/FileError.h"
#include "support/DatabaseOracle.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <numeric>

namespace {

QString line(const QString& kanaO, const QString& category, const QString& kanaN, const QString& sortKey,
             const QString& brand) {
    // Only the columns the tests vary are filled: category in 3, kanaO in 5, brand in 13, kanaN in
    // 28 and sortKey in 36.
    return TempAppFolder::databaseLine({{3, category},
                                        {5, kanaO},
                                        {6, QStringLiteral("一般名") + kanaO},
                                        {13, brand},
                                        {28, kanaN},
                                        {36, sortKey}});
}

// Lines whose keys tie a lot, so that the order among equal keys shows.
QStringList tiedLines(int count) {
    // Four kana values, one of them two characters and one empty, give many equal and near-equal
    // keys.
    const QStringList kana = {QStringLiteral("ｱ"), QStringLiteral("ｲ"), QStringLiteral("ｱﾞ"), QString()};
    QStringList lines = {
        line(QStringLiteral("ﾍｯﾀﾞ"), QStringLiteral("000"), QString(), QString(), QStringLiteral("見出し"))};
    for (int i = 1; i < count; ++i)
        lines.append(line(kana[(i * 7) % 4], QString::number(111 + (i % 3)), kana[(i * 5) % 3],
                          kana[(i * 3) % 4], QStringLiteral("錠㈱Ⅱ～%1").arg(i)));
    return lines;
}

QVector<quint8> keysFor(qsizetype count) {
    QVector<quint8> keys;
    for (qsizetype i = 0; i < count; ++i)
        keys.append(static_cast<quint8>((i * 37) % 256)); // line 0's key is 0: must become 1
    return keys;
}

void compareFiles(const DatabaseOracle::Files& got, const DatabaseOracle::Files& want) {
    QCOMPARE(got.data, want.data);
    QCOMPARE(got.o, want.o);
    QCOMPARE(got.n, want.n);
    QCOMPARE(got.h, want.h);
}

} // namespace

class TestDatabaseWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Byte for byte what scrambling each line with its key and ordering by the literal rule
    // gives, whether the lines come as a list or one by one with their bytes.
    void filesMatchTheOracle_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("oneByOne");
        QTest::newRow("header only") << 1 << false;
        QTest::newRow("two lines") << 2 << true;
        QTest::newRow("ties, as a list") << 300 << false;
        QTest::newRow("ties, one by one") << 300 << true;
    }
    void filesMatchTheOracle() {
        QFETCH(int, count);
        QFETCH(bool, oneByOne);
        const QStringList lines = tiedLines(count);
        const QVector<quint8> keys = keysFor(lines.size());
        // The callback maps each line number to its key, so the writer and the oracle use the same
        // keys.
        DatabaseWriter writer(QStringLiteral("data1.org.txt"), [&](qsizetype i) { return keys[i]; });
        // One by one, each line comes with its own bytes from AnsiCodec.
        if (oneByOne)
            for (const QString& l : lines)
                writer.addLine(l, AnsiCodec::encode(l));
        else
            writer.addLines(lines);
        TempAppFolder app;
        const QString dir = app.path(QStringLiteral("\\Data"));
        writer.writeFiles(dir);
        compareFiles(DatabaseOracle::read(dir), DatabaseOracle::expected(lines, keys));
        // With only the header, the index files are still written but empty, since the header is
        // not indexed.
        if (count == 1)
            QCOMPARE(DatabaseOracle::read(dir).o, QByteArray()); // indexes exist, empty
    }

    // The importer's database files are the writer's for the same lines and keys.
    void importerWritesTheSameFiles() {
        const QStringList lines = tiedLines(120);
        TempAppFolder app;
        const QString dir = app.path(QStringLiteral("\\Data"));
        // DataBuilder picks its own keys; the oracle reads them back from the files, and the
        // expected bytes are worked out from those.
        DataBuilder::writeDatabase(lines, dir);
        QStringList written;
        QVector<quint8> keys;
        const DatabaseOracle::Files got = DatabaseOracle::read(dir, &written, &keys);
        QCOMPARE(written, lines);
        compareFiles(got, DatabaseOracle::expected(lines, keys));
    }

    void orderKeepsTheOrderTheLastOneLeft() {
        // all keys O equal except one smaller at the end; keys N and H equal throughout
        QStringList lines = {line(QString(), QStringLiteral("000"), QString(), QString(), QString())};
        for (int i = 1; i <= 5; ++i)
            lines.append(line(QStringLiteral("ｶ"), QStringLiteral("100"), QStringLiteral("ｶ"),
                              QStringLiteral("K"), QString::number(i)));
        lines.append(line(QStringLiteral("ｱ"), QStringLiteral("100"), QStringLiteral("ｶ"),
                          QStringLiteral("K"), QStringLiteral("6")));
        DatabaseWriter writer;
        writer.addLines(lines);
        writer.order(DatabaseWriter::Index::O);
        // Tracing the writer from records 1 to 6: record 6 has the smallest key O and swaps places
        // with record 1, which leaves 6, 2, 3, 4, 5, 1 rather than keeping 1 to 5 in line order.
        QCOMPARE(writer.currentOrder(), (QVector<int>{6, 2, 3, 4, 5, 1}));
        const IndexBuilder::Keys keys = IndexBuilder::keysOf(lines);
        QVector<int> literal(lines.size());
        std::iota(literal.begin(), literal.end(), 0);
        LiteralOrder::apply(literal, keys.o);
        for (const auto& [index, key] :
             {std::pair{DatabaseWriter::Index::N, &keys.n}, std::pair{DatabaseWriter::Index::H, &keys.h}}) {
            writer.order(index);
            // Each index is ordered starting from the order the previous one left, not from line
            // order, so ties in N and H keep that order.
            LiteralOrder::apply(literal, *key);
            QCOMPARE(writer.currentOrder(), literal.mid(1));
        }
    }

    void shortLineIsRefused_data() {
        QTest::addColumn<int>("badLine");
        QTest::addColumn<int>("columns");
        // Each row puts a line with the given column count at the given place; any count below
        // kColumns must be refused.
        QTest::newRow("first line") << 0 << 36;
        QTest::newRow("middle line") << 2 << 30;
        QTest::newRow("empty line") << 3 << 1;
        QTest::newRow("exactly 37 is enough") << 4 << 37;
    }
    void shortLineIsRefused() {
        QFETCH(int, badLine);
        QFETCH(int, columns);
        QStringList lines = tiedLines(5);
        lines[badLine] =
            columns == 1 ? QString() : TempAppFolder::databaseLine({{3, QStringLiteral("111")}}, columns);
        DatabaseWriter writer(QStringLiteral("data1.org.txt"));
        try {
            writer.addLines(lines);
            if (columns < DatabaseWriter::kColumns)
                QFAIL("a short line was accepted");
            // An accepted line keeps all five.
            QCOMPARE(writer.lineCount(), qsizetype(5));
        } catch (const FileError& e) {
            QVERIFY(columns < DatabaseWriter::kColumns);
            QCOMPARE(e.kind(), FileError::Kind::Malformed);
            QCOMPARE(e.line(), qsizetype(badLine));
            QCOMPARE(e.path(), QStringLiteral("data1.org.txt"));
            QVERIFY2(e.detail().contains(QString::number(badLine + 1)), qPrintable(e.detail()));
            // The lines before the bad one were added; the bad line and all after it were not.
            QCOMPARE(writer.lineCount(), qsizetype(badLine)); // nothing of the bad line is kept
        }
    }

    // A file that cannot be replaced throws and leaves the one there; the files written before
    // it are complete.
    void unreplaceableIndexThrowsAndKeepsTheOldFile() {
        TempAppFolder app;
        const QString dir = app.path(QStringLiteral("\\Data"));
        // A folder named data1n.txt stands where that index must go, so it cannot be replaced.
        QVERIFY(QDir(dir).mkdir(QStringLiteral("data1n.txt")));
        const QStringList lines = tiedLines(10);
        DatabaseWriter writer;
        writer.addLines(lines);
        QVERIFY_THROWS_EXCEPTION(FileError, writer.writeFiles(dir));
        QVERIFY(QFileInfo(dir + QStringLiteral("/data1n.txt")).isDir());
        QStringList written;
        DatabaseOracle::read(dir, &written);
        // All lines read back from the database file, so the files written before the failure are
        // complete.
        QCOMPARE(written, lines);
        // data1o.txt holds nine line ends, one for each record after the header.
        QCOMPARE(DatabaseOracle::readFile(dir + QStringLiteral("/data1o.txt")).count("\r\n"), 9);
    }
};

QTEST_APPLESS_MAIN(TestDatabaseWriter)
#include "test_databasewriter.moc"
