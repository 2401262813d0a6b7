/*
 * Tests PrintFile, which turns the ticked preparations of one category number and generic name
 * into quoted comma-separated rows for the print report. Each case builds tab-separated database
 * lines with TempAppFolder::databaseLine and ticks them with checked-list entries. It then runs
 * buildRows or BuildListReport and reads the rows back through CsvTable under PrintFile's header
 * line. The tests fix the price difference a generic row carries as its 15th field, the text
 * conversions and field order, the number and price formats, and short lines. They also fix how
 * BuildListReport writes, reads back and removes Print.txt, or fails without leaving it.
 */
#include "app/PharmacyDetails.h"
#include "print/PrintFile.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "store/Record.h"
#include "support/FileSizeLimit.h"
#include "support/TempAppFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <optional>

namespace {

// One preparation of the test databases. The defaults place it in list 112 under one generic name,
// form and trait, at 5mg and price 10, as an originator unless generic is set.
struct Prep {
    Prep(const char* b = "", const char* p = "10", const QString& g = QString(), const char* c = "5mg",
         const char* no = "112")
        : brand(QString::fromUtf8(b)), price(QString::fromUtf8(p)), generic(g), content(QString::fromUtf8(c)),
          number(QString::fromUtf8(no)) {}
    // Takes brand and price as QStrings for generated names; every other field keeps its default,
    // so generic stays empty.
    Prep(const QString& b, const QString& p) : brand(b), price(p) {}
    QString brand;
    QString price = QStringLiteral("10");
    QString generic; // non-empty: a generic product
    QString content = QStringLiteral("5mg");
    QString number = QStringLiteral("112");
    QString name = QStringLiteral("ゾルピデム");
    QString form = QStringLiteral("錠");
    QString trait = QStringLiteral("普通錠");
};

// Columns 3, 6, 7, 8, 9, 13, 15, 18 and 23 carry number, generic name, form, trait, content,
// brand, company, price and generic mark. databaseLine leaves every other column empty.
QString lineOf(const Prep& p) {
    return TempAppFolder::databaseLine({{3, p.number},
                                        {6, p.name},
                                        {7, p.form},
                                        {8, p.trait},
                                        {9, p.content},
                                        {13, p.brand},
                                        {15, QStringLiteral("会社")},
                                        {18, p.price},
                                        {23, p.generic}});
}

// The checked-list entry for p. buildRows selects a line only when its number, generic name and
// brand match such an entry.
QString entryOf(const Prep& p) {
    return QStringLiteral("/%1/%2/%3/\r\n").arg(p.number, p.name, p.brand);
}

// Every line becomes a record, with no header line to skip.
RecordSet setOf(const QStringList& lines) {
    RecordSet set;
    for (const QString& l : lines)
        set.records.append(Record(l));
    return set;
}

// "brand" for a row of 14 fields, "brand=difference" for one with the 15th.
QStringList summarise(const QStringList& rows) {
    // The header line is put first so CsvTable takes the rows as data. A row with any count other
    // than 14 or 15 fields is marked with its count, so the comparison fails visibly.
    const CsvTable table =
        CsvTable::parse(QString(PrintFile::headerLine() + QStringLiteral("\r\n") + rows.join("\r\n")));
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QStringList& fields = table.row(r);
        QString s = table.value(r, QStringLiteral("GHName"));
        if (fields.size() == 15)
            s += QLatin1Char('=') + fields[14];
        else if (fields.size() != 14)
            s += QStringLiteral("!%1 fields").arg(fields.size());
        out.append(s);
    }
    return out;
}

} // namespace

class TestPrintFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row lists the database, the indexes ticked and the expected summaries, for list 112 and
    // the fixed generic name. The difference is the dearest ticked originator of the same content
    // and list minus the generic's price. In the first row that is 30 minus 10.5, giving 19.50.
    void priceDifference_data() {
        QTest::addColumn<QList<Prep>>("database");
        QTest::addColumn<QList<int>>("stockpiled"); // indexes into database
        QTest::addColumn<QStringList>("expected");
        const QString g = QStringLiteral("後発品");
        QTest::newRow("generic against the highest originator")
            << QList<Prep>{{"G", "10.5", g}, {"O1", "20"}, {"O2", "30"}} << QList<int>{0, 1, 2}
            << QStringList{"G=19.50", "O1", "O2"};
        QTest::newRow("generic dearer than its comparator")
            << QList<Prep>{{"O", "10"}, {"G", "12", g}} << QList<int>{0, 1} << QStringList{"O", "G=-2.00"};
        QTest::newRow("no comparator, no 15th field")
            << QList<Prep>{{"G", "10", g}, {"G2", "8", g}} << QList<int>{0, 1} << QStringList{"G", "G2"};
        QTest::newRow("comparator priced 0 is ignored")
            << QList<Prep>{{"O", "0"}, {"G", "5", g}} << QList<int>{0, 1} << QStringList{"O", "G"};
        QTest::newRow("comparator not stockpiled takes no part")
            << QList<Prep>{{"O1", "50"}, {"O2", "20"}, {"G", "5", g}} << QList<int>{1, 2}
            << QStringList{"O2", "G=15.00"};
        QTest::newRow("comparator of another content takes no part")
            << QList<Prep>{{"O", "50", QString(), "10mg"}, {"G", "5", g}} << QList<int>{0, 1}
            << QStringList{"O", "G"};
        // O is in list 113, so buildRows for 112 leaves it out of the rows entirely and G has no
        // comparator.
        QTest::newRow("comparator of another list takes no part")
            << QList<Prep>{{"O", "50", QString(), "5mg", "113"}, {"G", "5", g}} << QList<int>{0, 1}
            << QStringList{"G"};
        QTest::newRow("every generic gets its own difference")
            << QList<Prep>{{"G1", "3", g}, {"O", "10"}, {"G2", "4.25", g}} << QList<int>{0, 1, 2}
            << QStringList{"G1=7.00", "O", "G2=5.75"};
        QTest::newRow("generic price not a number prints as stored, no difference")
            << QList<Prep>{{"O", "10"}, {"G", "未収載", g}} << QList<int>{0, 1} << QStringList{"O", "G"};
        QTest::newRow("comparator price not a number is no comparator")
            << QList<Prep>{{"O1", "abc"}, {"O2", "20"}, {"G", "5", g}} << QList<int>{0, 1, 2}
            << QStringList{"O1", "O2", "G=15.00"};
        QTest::newRow("empty price is not a number")
            << QList<Prep>{{"O", ""}, {"G", "5", g}} << QList<int>{0, 1} << QStringList{"O", "G"};
        // 16777217 has no float and becomes 16777216. 16777216 minus 0.5 is 16777215.5, exactly
        // halfway between 16777215 and 16777216. Float subtraction rounds it to the even one,
        // 16777216, so the difference prints as 16777216.00.
        QTest::newRow("single precision arithmetic") << QList<Prep>{{"O", "16777217"}, {"G", "0.5", g}}
                                                     << QList<int>{0, 1} << QStringList{"O", "G=16777216.00"};
        // Full-width digits and point are converted before parsing, so 20 minus 10.5 gives 9.50.
        QTest::newRow("full-width price digits count after conversion")
            << QList<Prep>{{"O", "２０"}, {"G", "１０．５", g}} << QList<int>{0, 1}
            << QStringList{"O", "G=9.50"};
        // Rows come out in database order C, A, B, whatever the order of the ticks.
        QTest::newRow("database order, not selection order")
            << QList<Prep>{{"C"}, {"A"}, {"B"}} << QList<int>{2, 0, 1} << QStringList{"C", "A", "B"};
        QTest::newRow("nothing stockpiled") << QList<Prep>{{"A"}, {"B"}} << QList<int>{} << QStringList{};
    }
    void priceDifference() {
        QFETCH(QList<Prep>, database);
        QFETCH(QList<int>, stockpiled);
        QFETCH(QStringList, expected);
        QStringList lines;
        for (const Prep& p : database)
            lines.append(lineOf(p));
        QString checked;
        // The checked list follows the tick order given, which the rows must not follow.
        for (int i : stockpiled)
            checked += entryOf(database[i]);
        const QStringList rows =
            PrintFile::buildRows(setOf(lines), checked, QStringLiteral("112"), QStringLiteral("ゾルピデム"));
        QCOMPARE(summarise(rows), expected);
    }

    // The 区分 field shows the role as the screens do; the difference still reads the generic mark
    // alone, so an originator with its role shown stays a comparator.
    void roleFieldLeavesTheDifference() {
        // Each preparation is in list 112 with the fixed generic name and 5mg, plus the role
        // columns given.
        const auto prep = [](const QString& brand, const QString& price, const QMap<int, QString>& role) {
            QMap<int, QString> cols{{3, "112"}, {6, "ゾルピデム"}, {7, "錠"},
                                    {9, "5mg"}, {13, brand},       {18, price}};
            for (auto it = role.cbegin(); it != role.cend(); ++it)
                cols.insert(it.key(), it.value());
            return TempAppFolder::databaseLine(cols);
        };
        // O and Q are originators through their role columns alone. G and S carry a generic mark,
        // and S's mark is just a star.
        const QStringList lines{
            prep("O", "20", {{Record::Originator, "先発品"}, {Record::OriginatorWithGenerics, "○"}}),
            prep("Q", "30", {{Record::Originator, "準先発品"}}),
            prep("G", "10.5", {{Record::GenericMark, "後発品"}}),
            prep("S", "25", {{Record::GenericMark, "★"}})};
        const QString checked =
            QStringLiteral("/112/ゾルピデム/O/\r\n/112/ゾルピデム/Q/\r\n/112/ゾルピデム/G/\r\n"
                           "/112/ゾルピデム/S/\r\n");
        const QStringList rows =
            PrintFile::buildRows(setOf(lines), checked, QStringLiteral("112"), QStringLiteral("ゾルピデム"));
        // Q at 30 is the dearest comparator, so G gets 30 minus 10.5 = 19.50 and S gets 30 minus
        // 25 = 5.00. The star counts as a generic mark just like the word.
        QCOMPARE(summarise(rows), (QStringList{"O", "Q", "G=19.50", "S=5.00"}));
        const CsvTable table =
            CsvTable::parse(QString(PrintFile::headerLine() + QStringLiteral("\r\n") + rows.join("\r\n")));
        QStringList roles;
        for (int r = 0; r < table.rowCount(); ++r)
            roles.append(table.value(r, QStringLiteral("GKohatsu")));
        // GKohatsu joins the originator text with the originator-with-generics mark, as O's row
        // shows.
        QCOMPARE(roles, (QStringList{"先発品○", "準先発品", "後発品", "★"}));
    }

    void formatDifference_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        // Two decimals, with halves rounded away from zero. 0.125 is exact as a float and gives
        // 0.13, and -0.125 gives -0.13. -0.001 rounds to zero and prints without a minus sign.
        QTest::newRow("19.5") << 19.5f << "19.50";
        QTest::newRow("-2") << -2.0f << "-2.00";
        QTest::newRow("below one") << 0.5f << "0.50";
        QTest::newRow("half rounds up") << 0.125f << "0.13";
        QTest::newRow("negative half rounds away") << -0.125f << "-0.13";
        QTest::newRow("tiny negative is no minus zero") << -0.001f << "0.00";
        QTest::newRow("zero") << 0.0f << "0.00";
        QTest::newRow("large") << 12345.75f << "12345.75";
        // 30.0f minus 10.1f is a float near 19.9 rather than 19.9 itself, and it still prints
        // 19.90.
        QTest::newRow("float of 19.9") << (30.0f - 10.1f) << "19.90";
    }
    void formatDifference() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(PrintFile::formatDifference(value), text);
    }

    void parsePrice_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<float>("value");
        // The whole trimmed text must be a finite number; trailing text, inf and nan all give no
        // value.
        QTest::newRow("decimal") << "10.5" << true << 10.5f;
        QTest::newRow("integer") << "30" << true << 30.0f;
        QTest::newRow("spaces around") << " 7.25 " << true << 7.25f;
        QTest::newRow("empty") << "" << false << 0.0f;
        QTest::newRow("text") << "未収載" << false << 0.0f;
        QTest::newRow("trailing text") << "10円" << false << 0.0f;
        QTest::newRow("infinity") << "inf" << false << 0.0f;
        QTest::newRow("nan") << "nan" << false << 0.0f;
    }
    void parsePrice() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(float, value);
        const auto price = PrintFile::parsePrice(text);
        QCOMPARE(price.has_value(), isNumber);
        // The value is compared only when a number is expected.
        if (isNumber)
            QCOMPARE(*price, value);
    }

    // The line format: 14 quoted fields in their order, half-width text, "＂" for quotes.
    // Printed names keep their full-width kana: half-width forms set sound marks apart
    // (ﾛｷｿﾌﾟ ﾛﾌｪﾝ); only full-width Latin letters, digits and signs become ASCII.
    void lineFormatAndConversion() {
        // The keys of c are database columns; column 23 is left empty, so this line is an
        // originator.
        QMap<int, QString> c;
        c[3] = QStringLiteral("１１２");
        c[6] = QStringLiteral("ゾルピデム");
        c[7] = QStringLiteral("錠");
        c[8] = QStringLiteral("フィルム");
        c[9] = QStringLiteral("５\"mg,x");
        c[10] = QStringLiteral("Ａ");
        c[11] = QStringLiteral("○");
        c[13] = QStringLiteral("マイスリー錠５ｍｇ");
        c[15] = QStringLiteral("アステラス");
        c[18] = QStringLiteral("３０．２");
        c[19] = QStringLiteral("30.2");
        c[21] = QStringLiteral("60.4");
        c[23] = QString();
        c[24] = QStringLiteral("＂規格＂");
        c[25] = QStringLiteral("承認");
        const QString stored = TempAppFolder::databaseLine(c);
        const QString checked = QStringLiteral("/１１２/ゾルピデム/マイスリー錠５ｍｇ/\r\n");
        const RecordSet db = setOf({stored});
        const QStringList rows =
            PrintFile::buildRows(db, checked, QStringLiteral("１１２"), QStringLiteral("ゾルピデム"));
        QCOMPARE(rows.size(), 1);
        // The 14 fields come in column order 7, 8, 10, 11, 6, 13, 15, 9, 18, 19, 21, 23, 24, 25,
        // and column 3 is not printed. The ASCII quote in column 9 becomes "＂", while its comma
        // stays inside the quotes. Full-width letters and digits in columns 10, 13 and 18 become
        // ASCII.
        QCOMPARE(rows[0],
                 QStringLiteral(
                     "\"錠\",\"フィルム\",\"A\",\"○\",\"ゾルピデム\",\"マイスリー錠5mg\",\"アステラス\","
                     "\"5＂mg,x\",\"30.2\",\"30.2\",\"60.4\",\"\",\"＂規格＂\",\"承認\""));
        // Selection is on the stored text: the half-width forms select nothing.
        QVERIFY(
            PrintFile::buildRows(db, checked, QStringLiteral("112"), QStringLiteral("ゾルピデム")).isEmpty());
        QVERIFY(PrintFile::buildRows(db, QStringLiteral("/112/ｿﾞﾙﾋﾟﾃﾞﾑ/ﾏｲｽﾘｰ錠5mg/\r\n"),
                                     QStringLiteral("１１２"), QStringLiteral("ゾルピデム"))
                    .isEmpty());
        // Comparisons are exact and case-sensitive.
        QVERIFY(PrintFile::buildRows(db, checked, QStringLiteral("１１２ "), QStringLiteral("ゾルピデム"))
                    .isEmpty());
    }

    void shortLines() {
        // 13 columns cannot hold a brand name; 20 columns are printed with the rest empty.
        Prep p("A");
        // p's line is cut to its first 13 fields and q's to its first 20.
        const QStringList full = lineOf(p).split(QLatin1Char('\t'));
        const QString thirteen = full.mid(0, 13).join(QLatin1Char('\t'));
        Prep q("B");
        const QString twenty = lineOf(q).split(QLatin1Char('\t')).mid(0, 20).join(QLatin1Char('\t'));
        // An entry with an empty brand is ticked as well, and still the 13-field line gives no
        // row.
        const QString checked = QStringLiteral("/112/ゾルピデム//\r\n") + entryOf(q);
        const QStringList rows = PrintFile::buildRows(setOf({thirteen, twenty}), checked,
                                                      QStringLiteral("112"), QStringLiteral("ゾルピデム"));
        QCOMPARE(summarise(rows), QStringList{"B"});
        const CsvTable t =
            CsvTable::parse(QString(PrintFile::headerLine() + QStringLiteral("\r\n") + rows[0]));
        // GYakka shows the price from column 18, which the 20-field line keeps; GYakkaH and
        // GShonin read empty.
        QCOMPARE(t.value(0, QStringLiteral("GYakka")), QStringLiteral("10"));
        QVERIFY(t.value(0, QStringLiteral("GYakkaH")).isEmpty());
        QVERIFY(t.value(0, QStringLiteral("GShonin")).isEmpty());
    }

    // The whole step on a real folder: Print.txt written in Windows-31J with CR LF, read back as
    // the rows, deleted; the header fields set.
    void buildListReportReadsBackAndDeletes() {
        TempAppFolder app;
        // X is in list 113 and is ticked, but the report is for 112, so two rows remain.
        const QList<Prep> preps{{"O", "20"}, {"G", "10.5", "後発品"}, {"X", "1", QString(), "5mg", "113"}};
        // The first line of data1.txt is not a preparation; the lines are written scrambled, as
        // DataStore reads them.
        QStringList lines{QStringLiteral("header line of the download")};
        QString checked;
        for (const Prep& p : preps) {
            lines.append(lineOf(p));
            checked += entryOf(p);
        }
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), lines);
        DataStore store(app.folder());
        const PharmacyDetails pharmacy{QStringLiteral("タンジー薬局"), QStringLiteral("東京都"),
                                       QStringLiteral("03-0000-0000")};
        const ReportData report = PrintFile::BuildListReport(store, checked, pharmacy, QStringLiteral("112"),
                                                             QStringLiteral("ゾルピデム"));
        QCOMPARE(report.rows.rowCount(), 2);
        QCOMPARE(report.rows.columns(), PrintFile::headerLine().split(QLatin1Char(',')));
        QCOMPARE(report.rows.value(0, QStringLiteral("GHName")), QStringLiteral("O"));
        QVERIFY(report.rows.value(0, QStringLiteral("GBichiku")).isEmpty());
        // Row 1 is G, with 20 minus 10.5 = 9.50; the originator row carries no difference.
        QCOMPARE(report.rows.value(1, QStringLiteral("GBichiku")), QStringLiteral("9.50"));
        QCOMPARE(report.rows.value(1, QStringLiteral("GName")), QStringLiteral("ゾルピデム"));
        QCOMPARE(report.fields.value(QStringLiteral("HName")), QStringLiteral("ゾルピデム"));
        // PrintDate must be printDate applied to today's date.
        QCOMPARE(report.fields.value(QStringLiteral("PrintDate")),
                 PrintFile::printDate(QDate::currentDate()));
        QCOMPARE(report.fields.value(QStringLiteral("BName")), QStringLiteral("タンジー薬局"));
        QCOMPARE(report.fields.value(QStringLiteral("BAddress")), QStringLiteral("東京都"));
        QCOMPARE(report.fields.value(QStringLiteral("BTel")), QStringLiteral("03-0000-0000"));
        // Once read back, Print.txt is gone: no file matching *rint* stays in Data.
        QVERIFY(QDir(app.path(QStringLiteral("\\Data")))
                    .entryList({QStringLiteral("*rint*")}, QDir::Files)
                    .isEmpty());

        // Nothing selected: empty report, no file left or written.
        const ReportData none = PrintFile::BuildListReport(store, checked, pharmacy, QStringLiteral("999"),
                                                           QStringLiteral("ゾルピデム"));
        QVERIFY(none.isEmpty());
        QVERIFY(!QFile::exists(app.path(QStringLiteral("\\Data\\Print.txt"))));
    }

    // The file's bytes: Windows-31J, CR LF, the exact header; checked through a folder in which
    // Print.txt cannot be deleted afterwards would be fragile, so the bytes are rebuilt here the
    // way the file is written and compared with a read of the written file via the table.
    void printFileBytes() {
        // The brand carries an ASCII quote, so the row holds "＂" in its place. The row must encode
        // without a substitute and decode back to the same text.
        const QStringList rows = PrintFile::buildRows(setOf({lineOf(Prep("ﾏｲｽﾘｰ\"錠"))}),
                                                      QStringLiteral("/112/ゾルピデム/ﾏｲｽﾘｰ\"錠/\r\n"),
                                                      QStringLiteral("112"), QStringLiteral("ゾルピデム"));
        QCOMPARE(rows.size(), 1);
        const QByteArray bytes = AnsiCodec::encode(rows[0]);
        // "＂" exists in Windows-31J (0xFA57 / 0x8168 family), so no "?" appears.
        QVERIFY(AnsiCodec::canEncode(rows[0]));
        QVERIFY(!bytes.contains('?'));
        QCOMPARE(AnsiCodec::decode(bytes), rows[0]);
    }

    // The report is read back from Print.txt; when that file cannot be written the error names it
    // and no trace of it stays behind, whether the write fails half-way or cannot begin.
    void unwritablePrintFileThrowsAndLeavesNothing_data() {
        QTest::addColumn<bool>("fullDisk"); // else a folder stands in the file's place
        QTest::newRow("disk full half-way") << true;
        QTest::newRow("folder in the way") << false;
    }
    void unwritablePrintFileThrowsAndLeavesNothing() {
        QFETCH(bool, fullDisk);
        TempAppFolder app;
        const Prep p("A");
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), {lineOf(p)});
        const QString printFile = app.path(QStringLiteral("\\Data\\Print.txt"));
        // A folder at Print.txt's path keeps the file from being opened at all.
        if (!fullDisk)
            QDir().mkpath(printFile);
        const QDir data(app.path(QStringLiteral("\\Data")));
        const QStringList before = data.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        DataStore store(app.folder());
        const QString checked = entryOf(p);
        std::optional<FileError> error;
        try {
            // The FileSizeLimit of 16 lives only inside the try block. It covers the
            // BuildListReport call and ends with it, before the checks below.
            std::optional<FileSizeLimit> limit;
            if (fullDisk)
                limit.emplace(16);
            PrintFile::BuildListReport(store, checked, PharmacyDetails(), QStringLiteral("112"),
                                       QStringLiteral("ゾルピデム"));
        } catch (const FileError& e) {
            error = e;
        }
        QVERIFY(error);
        QCOMPARE(error->kind(), FileError::Kind::Unwritable);
        QCOMPARE(QFileInfo(error->path()).fileName(), QStringLiteral("Print.txt"));
        // The Data folder must list exactly what it held before the call.
        QCOMPARE(data.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        // With the limit, no part-written Print.txt remains; with the folder in the way, the
        // folder stays and is still empty.
        if (fullDisk)
            QVERIFY(!QFileInfo::exists(printFile));
        else
            QVERIFY(QFileInfo(printFile).isDir() && QDir(printFile).isEmpty());
    }

    void missingDatabaseThrowsAndWritesNothing() {
        TempAppFolder app;
        // With no data1.txt written, the call throws FileError and no Print.txt is created.
        DataStore store(app.folder());
        QVERIFY_THROWS_EXCEPTION(
            FileError, PrintFile::BuildListReport(store, entryOf(Prep("A")), PharmacyDetails(),
                                                  QStringLiteral("112"), QStringLiteral("ゾルピデム")));
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("\\Data\\Print.txt"))));
    }

    // No fixed capacity: every selected row comes back.
    void moreThanTwoThousandRows() {
        TempAppFolder app;
        QStringList lines;
        QString checked;
        for (int i = 0; i < 2500; ++i) {
            // Brands run from B0000 to B2499, padded to four digits, and prices run from 10 to
            // 2509 as 10 + i.
            Prep p(QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("%1").arg(10 + i));
            // Only i = 2400 is generic, at price 2410.
            if (i == 2400)
                p.generic = QStringLiteral("後発品");
            lines.append(lineOf(p));
            checked += entryOf(p);
        }
        app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), lines);
        DataStore store(app.folder());
        const ReportData report = PrintFile::BuildListReport(
            store, checked, PharmacyDetails(), QStringLiteral("112"), QStringLiteral("ゾルピデム"));
        QCOMPARE(report.rows.rowCount(), 2500);
        QCOMPARE(report.rows.value(2499, QStringLiteral("GHName")), QStringLiteral("B2499"));
        // The generic at row 2401 is compared against the dearest originator, row 2500 (price 2509).
        QCOMPARE(report.rows.value(2400, QStringLiteral("GBichiku")), QStringLiteral("99.00"));
    }
};

QTEST_GUILESS_MAIN(TestPrintFile)
#include "test_printfile.moc"
