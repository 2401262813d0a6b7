/*
 * Tests DatabaseHealth::checkIndex, which reads data1.txt and its index data1o.txt through a
 * DataStore. It throws Damaged with a fault and the file at fault, or a FileError of kind Missing
 * when a file is absent. The helpers build records that differ by number and tag, scramble each
 * line with EncodeLine, and write data1.txt as a header plus records and the index as the same
 * records reversed. A sound pair therefore holds the same record set in different orders, and each
 * row damages one side by cutting, swapping records or filling it with random bytes.
 */
#include "store/DataStore.h"
#include "store/DatabaseHealth.h"
#include "store/FileError.h"
#include "store/LineCodec.h"
#include "store/Record.h"
#include "support/TempAppFolder.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using Fault = DatabaseHealth::Fault;

// A database line of 37 columns telling its record apart.
QString record(int i, const QString& tag = QStringLiteral("a")) {
    return TempAppFolder::databaseLine({{Record::RecordFlag, "1"},
                                        {Record::CategoryNo, QString::number(100 + i % 7)},
                                        {Record::GenericName, QStringLiteral("塩酸%1%2").arg(tag).arg(i)},
                                        {Record::BrandName, QStringLiteral("錠%1").arg(i)}});
}

QStringList records(int count, const QString& tag = QStringLiteral("a")) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(record(i, tag));
    return lines;
}

QByteArray scrambled(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += EncodeLine(line).toLatin1() + "\r\n";
    return bytes;
}

// data1.txt: a first line that is no record, then the records.
QByteArray database(const QStringList& lines) {
    // The header has only column 0 filled; per the rows below, the index must not contain it.
    return scrambled(QStringList{TempAppFolder::databaseLine({{0, "header"}})} + lines);
}

// The index: the same records in another order (each line scrambled anew).
QByteArray index(QStringList lines) {
    // The list is taken by value, so reversing it leaves the caller's list in order.
    std::reverse(lines.begin(), lines.end());
    return scrambled(lines);
}

QByteArray randomBytes(int size, bool hexOnly) {
    // The fixed seed 7 gives the same bytes on every run.
    QRandomGenerator random(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = hexOnly ? "0123456789ABCDEF\r\n"[random.bounded(18)] : char(random.bounded(256));
    return bytes;
}

} // namespace

// Registered as a metatype for QTest, although the table stores faults as int.
Q_DECLARE_METATYPE(DatabaseHealth::Fault)

class TestDatabaseHealth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: data1.txt and data1o.txt as they lie, and what the check finds (-1: sound).
    void check_data() {
        QTest::addColumn<QByteArray>("data1");
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("fileAtFault");
        const QStringList ten = records(10);
        const QStringList many = records(300);
        const QByteArray sound = database(ten);
        const int none = -1;

        QTest::newRow("sound") << sound << index(ten) << none << "";
        QTest::newRow("sound, many records") << database(many) << index(many) << none << "";
        // A database with only its header has no records, and an empty index matches it.
        QTest::newRow("sound, no records") << database({}) << QByteArray() << none << "";
        QTest::newRow("empty data1.txt") << QByteArray() << index(ten) << int(Fault::Empty) << "data1.txt";
        QTest::newRow("empty data1.txt and index")
            << QByteArray() << QByteArray() << int(Fault::Empty) << "data1.txt";
        QTest::newRow("random bytes for data1.txt")
            << randomBytes(6000, false) << index(ten) << int(Fault::Undecodable) << "data1.txt";
        QTest::newRow("random hex digits for data1.txt")
            << randomBytes(6000, true) << index(ten) << int(Fault::Undecodable) << "data1.txt";
        QTest::newRow("blank lines for data1.txt")
            << QByteArray("\r\n\r\n\r\n") << QByteArray("\r\n\r\n") << int(Fault::Undecodable) << "data1.txt";
        // Cut by about a twenty-second of its size, which stops inside a line, so data1.txt itself
        // is undecodable.
        QTest::newRow("data1.txt cut within a line") << sound.left(sound.size() - sound.size() / 22)
                                                     << index(ten) << int(Fault::Undecodable) << "data1.txt";
        // Cut at a line end, data1.txt still decodes; only the comparison with the index shows the
        // gap, so the index is blamed.
        QTest::newRow("data1.txt cut at a line end")
            << database(ten.mid(0, 6)) << index(ten) << int(Fault::OutOfStep) << "data1o.txt";
        QTest::newRow("empty index") << sound << QByteArray() << int(Fault::OutOfStep) << "data1o.txt";
        QTest::newRow("index cut at a line end")
            << sound << index(ten.mid(3)) << int(Fault::OutOfStep) << "data1o.txt";
        // database(ten) used as the index adds the header line, which the index must not hold.
        QTest::newRow("index holds line 0 too")
            << sound << database(ten) << int(Fault::OutOfStep) << "data1o.txt";
        QTest::newRow("index of another database")
            << sound << index(records(10, "b")) << int(Fault::OutOfStep) << "data1o.txt";
        QStringList oneChanged = ten;
        oneChanged[4] = record(4, "b");
        QTest::newRow("index with one record of another database")
            << sound << index(oneChanged) << int(Fault::OutOfStep) << "data1o.txt";
        QStringList lastChanged = many;
        lastChanged[0] = record(0, "b"); // last in the reversed index
        // With 300 records and only the index's last one differing, the check has to read the
        // whole index to notice.
        QTest::newRow("long index, its last record another")
            << database(many) << index(lastChanged) << int(Fault::OutOfStep) << "data1o.txt";
        QTest::newRow("random hex digits for the index")
            << sound << randomBytes(2000, true) << int(Fault::OutOfStep) << "data1o.txt";
    }
    void check() {
        QFETCH(QByteArray, data1);
        QFETCH(QByteArray, index);
        QFETCH(int, fault);
        QFETCH(QString, fileAtFault);
        TempAppFolder app;
        DataStore store(app.folder());
        app.writeBytes("\\Data\\data1.txt", data1);
        app.writeBytes("\\Data\\data1o.txt", index);
        try {
            DatabaseHealth::checkIndex(store, QStringLiteral("\\Data\\data1o.txt"));
            // Reaching this line means nothing was thrown, which is only right for a sound row.
            QVERIFY2(fault < 0, "the damage went unnoticed");
        } catch (const DatabaseHealth::Damaged& e) {
            QVERIFY2(fault >= 0, e.what());
            QCOMPARE(int(e.fault()), fault);
            QVERIFY2(e.path().endsWith(QLatin1Char('/') + fileAtFault), qPrintable(e.path()));
            // Damaged reports kind Malformed, unlike the Missing kind for an absent file.
            QCOMPARE(e.kind(), FileError::Kind::Malformed);
        }
    }

    // A file that is not there is a missing file, not a damaged one.
    void missingFiles_data() {
        QTest::addColumn<QString>("missing");
        QTest::newRow("data1.txt") << "\\Data\\data1.txt";
        QTest::newRow("index") << "\\Data\\data1o.txt";
    }
    void missingFiles() {
        QFETCH(QString, missing);
        TempAppFolder app;
        DataStore store(app.folder());
        const QStringList ten = records(10);
        // Only the file that is not missing is written.
        if (!missing.endsWith(QLatin1String("data1.txt")))
            app.writeBytes("\\Data\\data1.txt", database(ten));
        else
            app.writeBytes("\\Data\\data1o.txt", index(ten));
        try {
            DatabaseHealth::checkIndex(store, QStringLiteral("\\Data\\data1o.txt"));
            QFAIL("no error");
        } catch (const DatabaseHealth::Damaged& e) {
            QFAIL(e.what());
        } catch (const FileError& e) {
            QCOMPARE(e.kind(), FileError::Kind::Missing);
            QCOMPARE(e.path(), app.path(missing));
        }
    }

    // A check remembers nothing of a file that has changed since.
    void rewrittenFilesAreCheckedAnew() {
        TempAppFolder app;
        DataStore store(app.folder());
        const QStringList ten = records(10);
        app.writeBytes("\\Data\\data1.txt", database(ten));
        app.writeBytes("\\Data\\data1o.txt", index(ten));
        DatabaseHealth::checkIndex(store, QStringLiteral("\\Data\\data1o.txt"));
        const QStringList other = records(10, "b");
        // Changing data1.txt alone must make the next check fail, so no earlier verdict is reused.
        app.writeBytes("\\Data\\data1.txt", database(other));
        QVERIFY_THROWS_EXCEPTION(DatabaseHealth::Damaged,
                                 DatabaseHealth::checkIndex(store, QStringLiteral("\\Data\\data1o.txt")));
        app.writeBytes("\\Data\\data1o.txt", index(other));
        // Once both files agree again, the check passes.
        DatabaseHealth::checkIndex(store, QStringLiteral("\\Data\\data1o.txt"));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseHealth)
#include "test_databasehealth.moc"
