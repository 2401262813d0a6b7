/*
 * Tests the stockpile CSV export. makerName cuts a maker's bracketed note, and field quotes each
 * value and marks formula-like values as text. ExportStockpileCsv joins the selection in
 * Checked.txt with the scrambled database data1.txt into Bichiku.csv, in database order. Further
 * cases cover progress reporting, typed FileErrors, StockpileCsvState deciding from its stamp file
 * when the CSV must be made again, a rebuild inside a staging folder, and StockpileExport writing
 * the user's own copy. Each test lays out its files in a fresh TempAppFolder, sometimes changing
 * them after the DataStore exists, to show each export reads the files as they are at that moment.
 */
#include "selection/StockpileCsv.h"
#include "selection/StockpileCsvState.h"
#include "selection/StockpileExport.h"
#include "selection/StockpileSelection.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "support/DetailFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using DetailFixture::preparation;

namespace {

// The eight-column header that every Bichiku.csv starts with, each name quoted and the line ended
// by CRLF; tests compare whole files against it followed by the expected data lines.
const QString kHeader = QStringLiteral(
    "\"薬効群\",\"有効成分\",\"含量\",\"販売名\",\"製造販売\",\"現行薬価\",\"後発品\",\"規格\"\r\n");

// As the detail window registers: the selection read from its file, then the export.
int exportCsv(DataStore& store, StockpileSelection& selection, const StockpileCsv::Progress& progress = {}) {
    // Loading replaces whatever the selection held before, so text put in with replace() ahead of
    // this call is lost, as linesInDatabaseOrder checks.
    selection.load(store.folder());
    // The return value is the number of data lines written below the header.
    return StockpileCsv::ExportStockpileCsv(store, selection.text(), progress);
}

QString csvText(const TempAppFolder& app) {
    // The CSV is read back through AnsiCodec because the export writes it in that code page.
    return AnsiCodec::decode(app.readBytes("\\Data\\Bichiku.csv"));
}

// Builds a record from category, generic and brand plus a fixed price, generic mark and strength,
// so every expected line ends "9.80","後","規"; maker and content stay empty unless given.
QString full(const QString& category, const QString& generic, const QString& brand, const QString& maker = {},
             const QString& content = {}) {
    return preparation(category, generic, "錠", brand,
                       {{Record::Content, content},
                        {Record::MarketingCompany, maker},
                        {Record::UnitPrice, "9.80"},
                        {Record::GenericMark, "後"},
                        {Record::Strength, "規"}});
}

} // namespace

class TestStockpileCsv : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // makerName keeps everything before the first opening bracket of either width, a space before
    // it included; a line that opens with a bracket gives an empty name, and closing brackets
    // without an opening one cut nothing.
    void makerName_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("no bracket") << "テスト製薬"
                                    << "テスト製薬";
        QTest::newRow("full-width") << "テスト製薬（販売：Ａ社）"
                                    << "テスト製薬";
        QTest::newRow("ascii") << "テスト製薬(販売:A)"
                               << "テスト製薬";
        QTest::newRow("space stays") << "テスト製薬 (A)"
                                     << "テスト製薬 ";
        QTest::newRow("full-width first") << "テスト（A(B)）"
                                          << "テスト";
        QTest::newRow("ascii first") << "テスト(A)（B）"
                                     << "テスト";
        QTest::newRow("ascii first, space stays") << "テスト (A)（B）"
                                                  << "テスト ";
        QTest::newRow("bracket at the start") << "（A）"
                                              << "";
        QTest::newRow("closing brackets alone") << "A）)"
                                                << "A）)";
        QTest::newRow("empty") << ""
                               << "";
    }
    void makerName() {
        QFETCH(QString, value);
        QFETCH(QString, name);
        QCOMPARE(StockpileCsv::makerName(value), name);
    }

    // field always wraps the value in double quotes and doubles each quote inside it. A value
    // whose first character is =, +, -, @, tab or CR also gets an apostrophe inside the quotes,
    // except a minus that starts a plain decimal number.
    void fields_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "abc"
                               << "\"abc\"";
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("quote doubled") << "a\"b"
                                       << "\"a\"\"b\"";
        QTest::newRow("quotes at the ends") << "\"x\""
                                            << "\"\"\"x\"\"\"";
        QTest::newRow("comma kept inside quotes") << "a,b"
                                                  << "\"a,b\"";
        // A spreadsheet runs a value that starts with one of these as a formula.
        QTest::newRow("equals") << "=1+1"
                                << "\"'=1+1\"";
        QTest::newRow("plus") << "+81-3"
                              << "\"'+81-3\"";
        QTest::newRow("minus with a formula") << "-2+3"
                                              << "\"'-2+3\"";
        QTest::newRow("minus alone") << "-"
                                     << "\"'-\"";
        QTest::newRow("at") << "@SUM(A1)"
                            << "\"'@SUM(A1)\"";
        QTest::newRow("tab") << "\tx"
                             << "\"'\tx\"";
        QTest::newRow("carriage return") << "\rx"
                                         << "\"'\rx\"";
        QTest::newRow("formula with quotes") << "=HYPERLINK(\"u\")"
                                             << "\"'=HYPERLINK(\"\"u\"\")\"";
        // Numbers stay numbers.
        QTest::newRow("negative number") << "-12.5"
                                         << "\"-12.5\"";
        QTest::newRow("negative whole number") << "-3"
                                               << "\"-3\"";
        QTest::newRow("price") << "9.80"
                               << "\"9.80\"";
        // Neither "-." nor "-1e3" is a plain decimal under that rule, so each is prefixed like any
        // other text that starts with a minus.
        QTest::newRow("minus and a dot alone") << "-."
                                               << "\"'-.\"";
        QTest::newRow("minus, number, letters") << "-1e3"
                                                << "\"'-1e3\"";
        // Only the first character counts: a sign further in, a full-width equals or a leading
        // space leaves the value as it is.
        QTest::newRow("sign further in") << "a=b"
                                         << "\"a=b\"";
        QTest::newRow("full-width equals") << "＝１"
                                           << "\"＝１\"";
        QTest::newRow("space before equals") << " =1"
                                             << "\" =1\"";
    }
    void fields() {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QCOMPARE(StockpileCsv::field(value), field);
    }

    // With no Checked.txt the export writes no data lines, yet the CSV still holds the header, and
    // Checked.txt exists afterwards.
    void emptySelectionGivesTheHeaderOnly() {
        TempAppFolder app;
        app.writeScrambled("\\Data\\data1.txt", {full("1", "G", "A"), full("1", "G", "B")});
        StockpileSelection selection;
        DataStore store(app.folder());
        QCOMPARE(exportCsv(store, selection), 0);
        QCOMPARE(app.readBytes("\\Data\\Bichiku.csv"), AnsiCodec::encode(kHeader));
        QVERIFY(QFileInfo::exists(app.path("\\Data\\Checked.txt")));
    }

    // Five entries are selected but three lines come out, in data1.txt order: the entry missing
    // from the database and the one whose generic differs only in case ("x" against "X") match
    // nothing.
    void linesInDatabaseOrder() {
        TempAppFolder app;
        app.writeScrambled("\\Data\\data1.txt",
                           {full("112", "アスピリン", "アスピリン錠", "Ａ製薬（販売：Ｂ）", "\"100\"mg"),
                            full("112", "アスピリン", "アスピリン散", "C(D)"), full("2", "X", "Y", "E"),
                            full("3", "Z", "W\"Q\"", "F")});
        // Written in another order, with an entry no longer in the database and one of another case.
        app.writeLines("\\Data\\Checked.txt",
                       {"/3/Z/W\"Q\"/", "/9/gone/gone/", "/112/アスピリン/アスピリン錠/", "/2/x/Y/",
                        "/112/アスピリン/アスピリン散/"});
        StockpileSelection selection;
        DataStore store(app.folder());
        selection.replace(QStringLiteral("/2/X/Y/\r\n")); // stale: the selection is read from its file first
        // The count is 3 although replace() put in one entry, since exportCsv loads Checked.txt
        // over it.
        QCOMPARE(exportCsv(store, selection), 3);
        // Content "\"100\"mg" loses its quotes and becomes 100mg, a brand's quotes are doubled
        // instead, and makers are cut by makerName, so "C(D)" gives C.
        QCOMPARE(
            csvText(app),
            kHeader +
                QStringLiteral(
                    "\"112\",\"アスピリン\",\"100mg\",\"アスピリン錠\",\"Ａ製薬\",\"9.80\",\"後\",\"規\"\r\n"
                    "\"112\",\"アスピリン\",\"\",\"アスピリン散\",\"C\",\"9.80\",\"後\",\"規\"\r\n"
                    "\"3\",\"Z\",\"\",\"W\"\"Q\"\"\",\"F\",\"9.80\",\"後\",\"規\"\r\n"));
    }

    // Values from the database that a spreadsheet would run are written as text; a price stays a number.
    void formulaValuesAreWrittenAsText() {
        TempAppFolder app;
        app.writeScrambled("\\Data\\data1.txt", {preparation("112", "=A1", "錠", "@SUM(1)",
                                                             {{Record::Content, "\"-5\"mg"},
                                                              {Record::MarketingCompany, "+製薬"},
                                                              {Record::UnitPrice, "-1.50"},
                                                              {Record::GenericMark, "-"},
                                                              {Record::Strength, "=1"}})});
        app.writeLines("\\Data\\Checked.txt", {"/112/=A1/@SUM(1)/"});
        StockpileSelection selection;
        DataStore store(app.folder());
        QCOMPARE(exportCsv(store, selection), 1);
        // The content "\"-5\"mg" loses its quotes before the first-character check, so -5mg gets
        // the apostrophe; -1.50 is a plain decimal and stays bare.
        QCOMPARE(csvText(app), kHeader + QStringLiteral("\"112\",\"'=A1\",\"'-5mg\",\"'@SUM(1)\",\"'+製薬\","
                                                        "\"-1.50\",\"'-\",\"'=1\"\r\n"));
    }

    // The store is made before data1.txt exists, and the file is replaced between the two exports;
    // each export reads the current file, so the second finds B and no longer A.
    void changedDatabaseIsExportedAfresh() {
        TempAppFolder app;
        app.writeLines("\\Data\\Checked.txt", {"/1/G/A/", "/1/G/B/"});
        StockpileSelection selection;
        DataStore store(app.folder());
        app.writeScrambled("\\Data\\data1.txt", {full("1", "G", "A"), full("1", "G", "C")});
        QCOMPARE(exportCsv(store, selection), 1);
        QVERIFY(csvText(app).contains(QStringLiteral("\"A\"")));
        app.writeScrambled("\\Data\\data1.txt", {full("1", "G", "C"), full("1", "G", "B")});
        QCOMPARE(exportCsv(store, selection), 1);
        QVERIFY(csvText(app).contains(QStringLiteral("\"B\"")));
        QVERIFY(!csvText(app).contains(QStringLiteral("\"A\"")));
    }

    // Records with fewer than 25 tab-separated columns are skipped. The 24-column and 14-column
    // lines both match a selected entry but give nothing, and only the 25-column line is written,
    // with its other fields empty.
    void shortRecordsAreSkipped() {
        TempAppFolder app;
        QStringList cols25;
        for (int i = 0; i < 25; ++i)
            cols25.append(QString());
        // Columns 3, 6 and 13 hold the category, generic and brand that make up a selection entry
        // /3/6/13/.
        cols25[3] = "1";
        cols25[6] = "G";
        cols25[13] = "B25";
        QStringList cols24 = cols25.mid(0, 24);
        cols24[13] = "B24";
        // In the third line, G falls at index 6 and B14 at index 13, fourteen fields in all.
        app.writeScrambled("\\Data\\data1.txt", {cols24.join('\t'), cols25.join('\t'),
                                                 QStringLiteral("0\t\t\t1\t\t\tG\t\t\t\t\t\t\tB14")});
        app.writeLines("\\Data\\Checked.txt", {"/1/G/B24/", "/1/G/B25/", "/1/G/B14/"});
        StockpileSelection selection;
        DataStore store(app.folder());
        QCOMPARE(exportCsv(store, selection), 1);
        QCOMPARE(csvText(app), kHeader + QStringLiteral("\"1\",\"G\",\"\",\"B25\",\"\",\"\",\"\",\"\"\r\n"));
    }

    // The callback runs once every 300 records read, so 1000 records give exactly three calls with
    // rising values, all below the maximum.
    void progressEvery300Records() {
        TempAppFolder app;
        QStringList lines;
        for (int i = 0; i < 1000; ++i)
            lines.append(full("1", "G", QStringLiteral("B%1").arg(i)));
        app.writeScrambled("\\Data\\data1.txt", lines);
        app.writeLines("\\Data\\Checked.txt", {"/1/G/B999/", "/1/G/B0/"});
        // progressMaximum is the file size in 128-byte steps plus one, so it is at least 1; a
        // 128000-byte file would give 1001.
        const qint64 expectedMax = QFileInfo(app.path("\\Data\\data1.txt")).size() / 128 + 1;
        StockpileSelection selection;
        DataStore store(app.folder());
        QCOMPARE(StockpileCsv::progressMaximum(store), expectedMax);
        QList<qint64> values;
        QCOMPARE(exportCsv(store, selection,
                           [&](qint64 value, qint64 maximum) {
                               // Every call passes the same maximum that progressMaximum reports.
                               QCOMPARE(maximum, expectedMax);
                               values.append(value);
                           }),
                 2);
        QCOMPARE(values.size(), 3);
        QVERIFY(values[0] > 0 && values[0] < values[1] && values[1] < values[2] && values[2] < expectedMax);
        // After 899 of 1000 equal lines, nine tenths of the file have been read.
        QVERIFY(qAbs(values[2] - expectedMax * 899 / 1000) <= 2);
    }

    // A folder with a child stands where Bichiku.csv should go, so no file can be written there.
    // The export throws a FileError of kind Unwritable whose path names the CSV.
    void unwritableCsvIsATypedError() {
        TempAppFolder app;
        app.writeScrambled("\\Data\\data1.txt", {full("1", "G", "A")});
        app.writeLines("\\Data\\Checked.txt", {"/1/G/A/"});
        QDir().mkpath(app.path("\\Data\\Bichiku.csv") + QStringLiteral("/held"));
        StockpileSelection selection;
        DataStore store(app.folder());
        try {
            exportCsv(store, selection);
            QFAIL("no error for an unwritable CSV");
        } catch (const FileError& e) {
            QCOMPARE(e.kind(), FileError::Kind::Unwritable);
            QVERIFY(e.path().endsWith(QStringLiteral("Bichiku.csv")));
        }
        // Checked.txt keeps the exact bytes writeLines gave it, each line ended by CRLF.
        QCOMPARE(app.readBytes("\\Data\\Checked.txt"), QByteArray("/1/G/A/\r\n"));
    }

    // Without data1.txt the export throws a FileError and leaves the existing Bichiku.csv byte for
    // byte as it was.
    void missingDatabaseLeavesTheOldCsv() {
        TempAppFolder app;
        app.writeBytes("\\Data\\Bichiku.csv", "old");
        StockpileSelection selection;
        DataStore store(app.folder());
        QVERIFY_THROWS_EXCEPTION(FileError, exportCsv(store, selection));
        QCOMPARE(app.readBytes("\\Data\\Bichiku.csv"), QByteArray("old"));
    }

    // The CSV made again exactly when what it was made from changed, whoever changed it: a
    // registration stopped before its CSV, an update's new database, a lost record of the two.
    void csvFollowsSelectionAndDatabase_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("in step") << "none" << false;
        QTest::newRow("selection saved, CSV not") << "selection" << true;
        QTest::newRow("database replaced") << "database" << true;
        QTest::newRow("record of the sources lost") << "stamp" << true;
        // A restored copy: another file with the same bytes is still the database it was made from.
        QTest::newRow("database copied back unchanged") << "copy" << false;
    }
    // Each row first makes an in-step CSV, with a store and selection that go out of scope, then
    // changes one source, and checks that ensureCurrent rebuilds only when that change matters.
    void csvFollowsSelectionAndDatabase() {
        QFETCH(QString, change);
        QFETCH(bool, rebuilt);
        TempAppFolder app;
        app.writeScrambled("\\Data\\data1.txt", {full("1", "G", "A"), full("1", "G", "B")});
        app.writeLines("\\Data\\Checked.txt", {"/1/G/A/"});
        {
            DataStore store(app.folder());
            StockpileSelection selection;
            exportCsv(store, selection);
        }
        if (change == QLatin1String("selection"))
            app.writeLines("\\Data\\Checked.txt", {"/1/G/A/", "/1/G/B/"});
        else if (change == QLatin1String("database"))
            app.writeScrambled("\\Data\\data1.txt", {full("1", "G", "A", "新社"), full("1", "G", "B")});
        else if (change == QLatin1String("copy")) {
            // Copying, deleting and renaming gives data1.txt a new file on disk with identical
            // bytes.
            const QString path = app.path("\\Data\\data1.txt");
            QVERIFY(QFile::copy(path, path + QStringLiteral(".copy")));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(path + QStringLiteral(".copy"), path));
        } else if (change == QLatin1String("stamp"))
            QVERIFY(QFile::remove(app.path("\\Data\\" + StockpileCsvState::stampFileName())));
        const QByteArray before = app.readBytes("\\Data\\Bichiku.csv");

        DataStore store(app.folder());
        // ensureCurrent returns true when it made the CSV again and false when it found it in
        // step.
        QCOMPARE(StockpileCsvState::ensureCurrent(store), rebuilt);
        // Whatever happened, the CSV is now what an export of the files gives, and a second
        // check finds it in step.
        const QByteArray now = app.readBytes("\\Data\\Bichiku.csv");
        StockpileSelection selection;
        exportCsv(store, selection);
        QCOMPARE(now, app.readBytes("\\Data\\Bichiku.csv"));
        QVERIFY(!StockpileCsvState::ensureCurrent(store));
        // Only these two rows alter what the CSV holds; after a lost stamp the rebuild gives the
        // same bytes as before.
        if (change == QLatin1String("selection") || change == QLatin1String("database"))
            QVERIFY(now != before);
    }

    // An update builds the CSV in its staging folder beside the new data1.txt; once both are moved
    // into place the CSV counts as in step.
    void stagingFolderRebuild() {
        TempAppFolder app;
        app.writeScrambled("\\Data\\data1.txt", {full("1", "G", "A")});
        app.writeLines("\\Data\\Checked.txt", {"/1/G/A/"});
        const QString staging = app.path("\\Data\\staging");
        QVERIFY(QDir().mkpath(staging));
        app.writeScrambled("\\Data\\staging\\data1.txt", {full("1", "G", "A", "新社"), full("1", "G", "B")});
        const QString checked = QStringLiteral("/1/G/A/\r\n/1/G/B/\r\n");
        // rebuild takes the folder to write into, the selection text and the database path; it
        // returns the line count and writes the CSV and stamp into staging, so Data gets no
        // Bichiku.csv of its own yet.
        QCOMPARE(StockpileCsvState::rebuild(staging, checked, staging + QStringLiteral("/data1.txt")), 2);
        QVERIFY(!QFileInfo::exists(app.path("\\Data\\Bichiku.csv")));

        for (const QString& name : {QStringLiteral("data1.txt"), QStringLiteral("Bichiku.csv"),
                                    StockpileCsvState::stampFileName()}) {
            // Each old file is removed first because QFile::rename does not overwrite an existing
            // file.
            QFile::remove(app.path("\\Data\\" + name));
            QVERIFY(QFile::rename(staging + QLatin1Char('/') + name, app.path("\\Data\\" + name)));
        }
        // Checked.txt is given the same selection text the staging build used, since a changed
        // selection would make ensureCurrent rebuild.
        app.writeBytes("\\Data\\Checked.txt", AnsiCodec::encode(checked));
        DataStore store(app.folder());
        QVERIFY(!StockpileCsvState::ensureCurrent(store));
        QCOMPARE(csvText(app),
                 kHeader + QStringLiteral("\"1\",\"G\",\"\",\"A\",\"新社\",\"9.80\",\"後\",\"規\"\r\n"
                                          "\"1\",\"G\",\"\",\"B\",\"\",\"9.80\",\"後\",\"規\"\r\n"));
    }

    // The user's own copy: the columns of Bichiku.csv and the drug code, in UTF-8 with a byte
    // order mark for spreadsheet programs (the code page's extension characters such as 髙 come
    // out as themselves) or in Windows-31J.
    void exportWhereTheUserChooses_data() {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-8") << int(StockpileExport::Encoding::Utf8);
        QTest::newRow("Windows-31J") << int(StockpileExport::Encoding::Windows31J);
    }
    // Column 2 of the selected record is set to the drug code, which becomes the ninth column. The
    // maker starts with = and so gets the apostrophe and loses its bracketed part, and the
    // unselected record "other" is left out.
    void exportWhereTheUserChooses() {
        QFETCH(int, encoding);
        TempAppFolder app;
        QStringList cols = full("112", "G", "髙田錠", "=髙田製薬（販売）").split(QLatin1Char('\t'));
        cols[2] = QStringLiteral("1124009F1020");
        app.writeScrambled("\\Data\\data1.txt", {full("112", "G", "other"), cols.join(QLatin1Char('\t'))});
        const QString target = app.path("\\mine.csv");
        DataStore store(app.folder());
        QCOMPARE(StockpileExport::write(target, store, QStringLiteral("/112/G/髙田錠/\r\n"),
                                        StockpileExport::Encoding(encoding)),
                 1);
        const QString expected = QStringLiteral(
            "\"薬効群\",\"有効成分\",\"含量\",\"販売名\",\"製造販売\",\"現行薬価\",\"後発品\",\"規格\","
            "\"薬価基準収載医薬品コード\"\r\n"
            "\"112\",\"G\",\"\",\"髙田錠\",\"'=髙田製薬\",\"9.80\",\"後\",\"規\",\"1124009F1020\"\r\n");
        const QByteArray bytes = app.readBytes("\\mine.csv");
        if (StockpileExport::Encoding(encoding) == StockpileExport::Encoding::Utf8) {
            // The UTF-8 file opens with the three bytes of the byte order mark, which are skipped
            // before the text is compared.
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            QCOMPARE(QString::fromUtf8(bytes.mid(3)), expected);
        } else {
            QCOMPARE(AnsiCodec::decode(bytes), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestStockpileCsv)
#include "test_stockpilecsv.moc"
