/*
 * Exercises the price-list pipeline from raw files to published folders with Qt Test. It covers
 * reading CSV and xlsx lists into PriceItem rows, the DrugNaming helpers, RecordMapper turning
 * items into tab-separated database and document lines, and DataBuilder building, publishing and
 * signing output folders. Helpers in the anonymous namespace write fixtures into a per-test
 * temporary folder (Files), snapshot folders as maps from path to bytes (tree), cache the mapped
 * records of the committed lists (builtLines) and turn a thrown PriceListError into its message
 * (errorOf). Most inputs are built inline from kHeader and kSmallList; the rest come from fixtures
 * under TANSY_TEST_DIR or committed lists under TANSY_SOURCE_DIR. Each data-driven slot X has an
 * X_data slot that adds the rows X fetches.
 */
#include "pricelist/CategoryTable.h"
#include "pricelist/CsvReader.h"
#include "pricelist/DataBuilder.h"
#include "pricelist/DrugNaming.h"
#include "pricelist/GenericInfo.h"
#include "pricelist/PriceList.h"
#include "pricelist/PriceListError.h"
#include "pricelist/RecordMapper.h"
#include "reading/NameReader.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/EditionSignature.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/TextLines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Full header with every column named. PriceList::read locates columns by these names, so a test
// that renames one cell (for example 薬価) gets the missing-column error rather than a shifted read.
const QString kHeader =
    QStringLiteral("区分,薬価基準収載医薬品コード,成分名,規格,日本薬局方,麻薬,業者名追記,品名,メーカー名,"
                   "診療報酬において加算等の算定対象となる後発医薬品,先発医薬品,"
                   "同一剤形・規格の後発医薬品がある先発医薬品,薬価,"
                   "経過措置による使用期限,備考");

// The macro and the folder are joined as adjacent literals at compile time; the name is appended
// as Latin-1, so only ASCII fixture names work here.
QString fixture(const char* name) {
    return QStringLiteral(TANSY_TEST_DIR "/fixtures/") + QLatin1String(name);
}

// Same scheme for the committed lists in the source tree. These are the large real editions used
// by the July and April tests.
QString listFile(const char* name) {
    return QStringLiteral(TANSY_SOURCE_DIR "/data/pricelist/") + QLatin1String(name);
}

// The bytes of every file below a folder, by relative path.
QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> files;
    // Hidden files are listed and subfolders are walked, so a leftover work file anywhere below
    // root shows up as an extra key in comparisons.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // Keys are paths relative to root with '/' separators. QMap keeps them sorted, and the
        // keys() comparisons in the build and publish tests list them in that order.
        files.insert(QDir(root).relativeFilePath(path), f.readAll());
    }
    return files;
}

// Owns one QTemporaryDir, so every fixture and output path it hands out lives inside a folder that
// is removed when the Files object goes out of scope at the end of each test.
class Files {
public:
    // Writes the bytes in one go and returns the full path, ready to hand to a reader. A failed
    // open or a short write stops the whole run with qFatal, because later checks would be
    // meaningless.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }
    // Lines are joined with CRLF and a final CRLF is added, then encoded as UTF-8. A line that
    // itself contains \n (a quoted header cell broken over two lines) keeps that bare LF inside
    // the quotes.
    QString csv(const QString& name, const QStringList& lines) {
        return write(name, lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }
    // Only names a path inside the temporary folder and creates nothing. This lets tests check
    // afterwards whether a builder made the file or folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    // Created on construction; its unique path is the base for write, csv and path.
    QTemporaryDir m_dir;
};

// The records of a committed list as the mapper makes them, built once per list.
const QStringList& builtLines(const char* list) {
    // Function-local static cache keyed by list file name. Each committed list is read and mapped
    // at most once per run, and every test asking for the same list shares the result.
    static QHash<QString, QStringList> built;
    const QString name = QLatin1String(list);
    if (!built.contains(name)) {
        // Only a list whose name contains the July edition's date gets that edition's
        // generic-information file. Any other list is mapped with an empty GenericInfo.
        const QString info =
            name.contains(QLatin1String("2025-07-16")) ? listFile("generic-info-2025-07-16.csv") : QString();
        const NameReader reader;
        // Mapped with a default CategoryTable and a fixed edition date. .mid(1) drops the first
        // database line, which recordColumns shows to be the title line, so callers iterate over
        // records only.
        built.insert(name, RecordMapper::map(PriceList::read({listFile(list)}),
                                             info.isEmpty() ? GenericInfo() : GenericInfo::read(info),
                                             CategoryTable(), reader, QDate(2025, 7, 16))
                               .databaseLines.mid(1));
    }
    return built[name];
}

// Runs f and returns the message of a PriceListError it throws. If nothing is thrown, the sentinel
// text makes a QCOMPARE against the expected message fail with a readable value. Exceptions of
// other types are not caught here.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const PriceListError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Header plus three rows shared by several tests: an originator marked 局, a generic of the same
// ingredient and strength whose transitional period has an end, and an injection whose strength
// and price are quoted because they contain commas. In the file these items sit on rows 2, 3 and
// 4, with the header as row 1.
const QStringList kSmallList = {
    kHeader,
    QStringLiteral("内用薬,2189017F1022,ピオグリタゾン塩酸塩,１５ｍｇ１錠,局,,,アクトス錠１５,武田薬品工業,,"
                   "先発品,○,67.2,,"),
    QStringLiteral("内用薬,2189017F1030,ピオグリタゾン塩酸塩,１５ｍｇ１錠,,,,"
                   "ピオグリタゾン錠１５ｍｇ「サワイ」,沢井製薬,後発品,,,"
                   "10.1,R7.3.31まで,"),
    QStringLiteral("注射薬,3334400A1031,ヘパリンナトリウム,\"１,０００単位１ｍＬ\",局,,,ヘパリンＮａ注,"
                   "持田製薬,,,,\"1,024.5\",,"),
};

} // namespace

// Qt Test runs each private slot as one test function in declaration order. A slot named X_data
// fills a table with QTest::addColumn and newRow, and X then runs once per row, reading the cells
// with QFETCH.
class TestPriceList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void xlsxWorkbook();
    void xlsxSeveralSheetsAndWorkbooks();
    void csvEncodings_data();
    void csvEncodings();
    void csvCells_data();
    void csvCells();
    void headerFoundByName();
    void headerlessColumnsKnown_data();
    void headerlessColumnsKnown();
    void headerlessColumnErrors_data();
    void headerlessColumnErrors();
    void publishedWorkbooksBuildAsCsv();
    void validationMessages_data();
    void validationMessages();
    void missingFile();
    void oldGenericName_data();
    void oldGenericName();
    void olderNamesOfTheJulyList();
    void moleculeOf_data();
    void moleculeOf();
    void groupsOfTheJulyList_data();
    void groupsOfTheJulyList();
    void distinctBrand_data();
    void distinctBrand();
    void brandNamesStayAcrossEditions();
    void repeatedBrandKeepsItsNameWhenAnotherJoins();
    void dosageForm_data();
    void dosageForm();
    void formCheckSet();
    void contentOf_data();
    void contentOf();
    void recordColumns();
    void expiredPreparationsHidden();
    void repeatedBrandNamesStayApart();
    void categoryNames();
    void buildWritesCompleteFolder();
    void outputCompleteOrUntouched();
    void publishTree();
    void publishSigned();
    void newsCountsChangesAgainstPrevious();
};

// Reads the basic workbook fixture. Every item field comes back as a plain string whatever the
// cell's storage kind: rich text, shared string, inline string, or a number written as text.
void TestPriceList::xlsxWorkbook() {
    const QVector<PriceItem> items = PriceList::read({fixture("list-basic.xlsx")});
    // Three data rows; title rows and the header are not counted as items.
    QCOMPARE(items.size(), 3);
    // the header stands in row 3 under two title rows: the first item is row 4
    QCOMPARE(items[0].row, 4);
    QCOMPARE(items[0].code, QStringLiteral("2189017F1022"));
    QCOMPARE(items[0].brand, QStringLiteral("アクトス錠１５")); // rich text runs joined, reading left out
    // A numeric cell comes out as its decimal text, with no rounding or trailing zeros added.
    QCOMPARE(items[0].price, QStringLiteral("5802.4"));
    QCOMPARE(items[0].originator, QStringLiteral("先発品"));
    QCOMPARE(items[1].maker, QStringLiteral("沢井製薬")); // shared string
    // A whole-number price comes out without a decimal part.
    QCOMPARE(items[1].price, QStringLiteral("12"));
    // The 局 column is read as a flag: any mark there sets pharmacopoeia.
    QVERIFY(items[1].pharmacopoeia);
    QCOMPARE(items[1].genericMark, QStringLiteral("後発品"));
    QCOMPARE(items[2].maker, QStringLiteral("武田テバ薬品")); // inline string
    QCOMPARE(items[2].price, QStringLiteral("9980.5"));       // price written as text
    QVERIFY(items[2].narcotic);
    QCOMPARE(items[2].expiry, QStringLiteral("R8.3.31まで"));
}

// Several workbooks in one call give the items of all of them in the order the paths are passed:
// first the two of the two-sheet workbook, then the three of the basic one (items[2] onward).
void TestPriceList::xlsxSeveralSheetsAndWorkbooks() {
    const QVector<PriceItem> items =
        PriceList::read({fixture("list-two-sheets.xlsx"), fixture("list-basic.xlsx")});
    QCOMPARE(items.size(), 5);
    // no 区分 column: the route comes from the sheet name; the cover sheet is passed over
    QCOMPARE(items[0].kind, QStringLiteral("外用薬"));
    QCOMPARE(items[0].brand, QStringLiteral("ロキソニンテープ１００ｍｇ"));
    QCOMPARE(items[1].kind, QStringLiteral("注射薬"));
    QCOMPARE(items[1].price, QStringLiteral("1024.5"));
    // Each item records its file and, in full-width brackets, the sheet it came from.
    QCOMPARE(items[1].source, fixture("list-two-sheets.xlsx") + QStringLiteral("（シート「注射薬」）"));
    QCOMPARE(items[2].kind, QStringLiteral("内用薬"));
}

// One text in four byte forms. Every row must read back as the same three items, so encoding
// detection, BOM handling and line-end handling all happen inside PriceList::read.
void TestPriceList::csvEncodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Lines are joined with CRLF and a final CRLF is added, the same shape Files::csv writes.
    const QString text = kSmallList.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QTest::newRow("UTF-8") << text.toUtf8();
    // The UTF-8 byte-order mark is put in front of the encoded text.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // The same text encoded by AnsiCodec, the Shift_JIS form named by the row.
    QTest::newRow("Shift_JIS") << AnsiCodec::encode(text);
    // CRLF replaced by bare LF. Because the text holds no other CR, every line end becomes a
    // single LF.
    QTest::newRow("LF line ends")
        << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8();
}

void TestPriceList::csvEncodings() {
    QFETCH(QByteArray, bytes);
    Files files;
    // The raw bytes are written as they are, without Files::csv, so the encoding under test
    // reaches the reader unchanged.
    const QVector<PriceItem> items = PriceList::read({files.write(QStringLiteral("list.csv"), bytes)});
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].kind, QStringLiteral("内用薬"));
    QCOMPARE(items[0].ingredient, QStringLiteral("ピオグリタゾン塩酸塩"));
    QCOMPARE(items[1].brand, QStringLiteral("ピオグリタゾン錠１５ｍｇ「サワイ」"));
    // The comma inside the quoted strength stays in the cell and does not split it.
    QCOMPARE(items[2].strength, QStringLiteral("１,０００単位１ｍＬ")); // quoted comma
    // The quoted price "1,024.5" loses its thousands separator.
    QCOMPARE(items[2].price, QStringLiteral("1024.5"));
    // The row is the line number in the file with the header as row 1, so the third item is row 4.
    QCOMPARE(items[2].row, 4);
}

// Each row pairs raw bytes with the cells expected for each parsed row, to test CsvReader::parse
// on its own without header detection.
void TestPriceList::csvCells_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("rows");
    // A doubled quote inside quotes becomes one quote character.
    QTest::newRow("doubled quotes") << QByteArray("a,\"b\"\"c\"\"\",d\r\n")
                                    << QList<QStringList>{{"a", "b\"c\"", "d"}};
    // Text after a closing quote is appended to the cell instead of being rejected, and "" is an
    // empty cell. The last line has no line end and still forms a row.
    QTest::newRow("text after the closing quote")
        << QByteArray("\"ab\"cd,\"\"\r\nx") << QList<QStringList>{{"abcd", ""}, {"x"}};
    // CRLF inside quotes stays in the cell. A lone CR ends a row, so CR CR produces an empty row
    // holding one empty cell. The trailing comma after d gives a final empty cell.
    QTest::newRow("line break inside quotes, lone CR, empty line")
        << QByteArray("\"a\r\nb\",c\r\rd,") << QList<QStringList>{{"a\r\nb", "c"}, {""}, {"d", ""}};
    // A four-byte UTF-8 character and the noncharacter U+FFFE decode as themselves, not as
    // replacement characters.
    QTest::newRow("four-byte character and noncharacter")
        << QByteArray("\xF0\xA0\xAE\xB7\xE9\x87\x8E\xE5\xAE\xB6,\xEF\xBF\xBE\n")
        << QList<QStringList>{{QStringLiteral("𠮷野家"), QString(QChar(0xFFFE))}};
    // Shift_JIS bytes are parsed too; the quoted cell keeps its ASCII comma between full-width
    // digits.
    QTest::newRow("Shift_JIS") << AnsiCodec::encode(QStringLiteral("薬価,\"１,０００\"\r\n"))
                               << QList<QStringList>{{QStringLiteral("薬価"), QStringLiteral("１,０００")}};
}

// Rebuilds the sheet as a list of cell lists. Comparing whole lists checks the cell count of each
// row as well as the cell values.
void TestPriceList::csvCells() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, rows);
    const TableFile::Sheet sheet = CsvReader::parse(bytes, QStringLiteral("list.csv"));
    QList<QStringList> read;
    for (qsizetype r = 0; r < sheet.rowCount(); ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < sheet.cellCount(r); ++c)
            cells.append(sheet.cell(r, c).toString());
        read.append(cells);
    }
    QCOMPARE(read, rows);
}

void TestPriceList::headerFoundByName() {
    // title lines above, columns in another order, a header cell broken over two lines
    Files files;
    // The header is the third line, after a title line and an empty line. The code header cell
    // holds an LF inside its quotes and must still match the column name. The columns come in a
    // different order from kHeader.
    const QString path =
        files.csv(QStringLiteral("list.csv"),
                  {QStringLiteral("薬価基準収載品目リスト"), QString(),
                   QStringLiteral("薬価,品名,\"薬価基準収載\n医薬品コード\",規格,成分名"),
                   QStringLiteral("7.5,ブロモバレリル尿素,1121001X1018,１ｇ,ブロモバレリル尿素")});
    const QVector<PriceItem> items = PriceList::read({path});
    QCOMPARE(items.size(), 1);
    // Columns are taken from header names, not positions, so the code comes from the third cell
    // and the price from the first.
    QCOMPARE(items[0].code, QStringLiteral("1121001X1018"));
    QCOMPARE(items[0].price, QStringLiteral("7.5"));
    QCOMPARE(items[0].brand, QStringLiteral("ブロモバレリル尿素"));
    QVERIFY(items[0].maker.isEmpty()); // optional column absent
}

// The published layout: no header above 局, 麻 and 業者名追記.
const QString kPublishedHeader =
    QStringLiteral("区分,薬価基準収載医薬品コード,成分名,規格,,,,品名,メーカー名,"
                   "診療報酬において加算等の算定対象となる後発医薬品,先発医薬品,"
                   "同一剤形・規格の後発医薬品がある先発医薬品,薬価,経過措置による使用期限,備考");

void TestPriceList::headerlessColumnsKnown_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<bool>>("pharmacopoeia");
    QTest::addColumn<QList<bool>>("narcotic");
    // Published-layout row in which the sixth cell holds 麻 and the seventh holds ※, a firm mark,
    // with 局 empty.
    const QString morphine = QStringLiteral(
        "内用薬,8114004G1027,モルヒネ硫酸塩水和物,１０ｍｇ１錠,,麻,※,ＭＳコンチン錠１０ｍｇ,,,,,100.0,,");
    const QString bromo =
        QStringLiteral("内用薬,1121001X1018,ブロモバレリル尿素,１ｇ,局,,,ブロモバレリル尿素,,,,,7.5,,");
    // With three empty header cells between 規格 and 品名, they are taken in place order as 局, 麻 and
    // 業者名追記. The row with 局 sets pharmacopoeia and the row with 麻 sets narcotic.
    QTest::newRow("by place") << QStringList{kPublishedHeader, bromo, morphine} << QList<bool>{true, false}
                              << QList<bool>{false, true};
    // a route without narcotics or firm marks: the empty columns still take their places
    QTest::newRow("by place, columns empty")
        << QStringList{kPublishedHeader, bromo} << QList<bool>{true} << QList<bool>{false};
    // two unnamed cells for three missing columns: each known by what it holds
    QString two = kPublishedHeader;
    // Removes one empty header cell, leaving two unnamed cells for three missing columns. The data
    // rows below also have one cell fewer before the brand name.
    two.replace(QStringLiteral(",規格,,,,品名,"), QStringLiteral(",規格,,,品名,"));
    // With fewer unnamed cells than missing columns, place alone cannot decide. Each unnamed cell
    // is identified by its value, 局 or 麻.
    QTest::newRow("by content")
        << QStringList{two,
                       QStringLiteral(
                           "内用薬,1121001X1018,ブロモバレリル尿素,１ｇ,局,,ブロモバレリル尿素,,,,,7.5,,"),
                       QStringLiteral("内用薬,8114004G1027,モルヒネ硫酸塩水和物,１０ｍｇ１錠,,麻,"
                                      "ＭＳコンチン錠１０ｍｇ,,,,,"
                                      "100.0,,")}
        << QList<bool>{true, false} << QList<bool>{false, true};
}

// The item count must equal the number of expected flags. Each item's two flags are then checked
// in order against its row's expectations.
void TestPriceList::headerlessColumnsKnown() {
    QFETCH(QStringList, lines);
    QFETCH(QList<bool>, pharmacopoeia);
    QFETCH(QList<bool>, narcotic);
    Files files;
    const QVector<PriceItem> items = PriceList::read({files.csv(QStringLiteral("list.csv"), lines)});
    QCOMPARE(items.size(), pharmacopoeia.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i].pharmacopoeia, pharmacopoeia[i]);
        QCOMPARE(items[i].narcotic, narcotic[i]);
    }
}

void TestPriceList::headerlessColumnErrors_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected"); // after "<file>"
    // The layout has all three unnamed columns, but the fifth cell holds 麻 where 局 should stand.
    // This is rejected rather than moved, and the message points at row 1 and column E, the fifth
    // spreadsheet column.
    QTest::newRow("content against place")
        << QStringList{kPublishedHeader, QStringLiteral("内用薬,8114004G1027,モルヒネ硫酸塩水和物,"
                                                        "１０ｍｇ１錠,麻,,,ＭＳコンチン錠１０ｍｇ,,,,,"
                                                        "100.0,,")}
        << QStringLiteral(" 1 行目 列「E」: "
                          "見出しのない列の値「麻」が、この位置にあるはずの「日本薬局方」の列と合いません");
    // A trailing comma on the 15-column header adds an unnamed sixteenth column, P. Because the
    // data row puts a value there, the column cannot be identified and reading fails.
    QTest::newRow("unknown column holding data")
        << QStringList{kHeader + QLatin1Char(','),
                       QStringLiteral(
                           "内用薬,1121001X1018,ブロモバレリル尿素,１ｇ,局,,,ブロモバレリル尿素,,,,,7.5,,,"
                           "要確認")}
        << QStringLiteral(" 1 行目 列「P」: 見出しのない列（値「要確認」）が何の列か特定できません");
}

void TestPriceList::headerlessColumnErrors() {
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    Files files;
    const QString path = files.csv(QStringLiteral("list.csv"), lines);
    // Every message starts with the file path, so the expected text is appended to the path.
    QCOMPARE(errorOf([&] { PriceList::read({path}); }), path + expected);
}

// The July edition as the ministry publishes it (four route workbooks and the generic-information
// workbook, made from the committed CSV files) builds the same data as the CSV files.
void TestPriceList::publishedWorkbooksBuildAsCsv() {
    // Interpreter path fixed when the build was configured. An empty value makes the test fail
    // with the reason instead of skipping.
    const QString python = QStringLiteral(TANSY_OPENPYXL_PYTHON);
    QVERIFY2(!python.isEmpty(), "no python3 with openpyxl (python3-openpyxl) was found when configuring");
    Files files;
    QDir().mkpath(files.path(QStringLiteral("xlsx")));
    QProcess make;
    // The fixture script turns the two committed CSV files into xlsx workbooks in the xlsx folder
    // under the temporary directory.
    make.start(python, {fixture("make_published.py"), listFile("drug-price-list-2025-07-16.csv"),
                        listFile("generic-info-2025-07-16.csv"), files.path(QStringLiteral("xlsx"))});
    // Gives the script up to 300000 ms, five minutes, to finish.
    QVERIFY(make.waitForFinished(300000));
    // On failure the script's standard error becomes the failure message.
    QVERIFY2(make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0,
             make.readAllStandardError().constData());

    const NameReader reader;
    DataBuilder::Options csv;
    csv.priceLists = {listFile("drug-price-list-2025-07-16.csv")};
    csv.genericInfo = listFile("generic-info-2025-07-16.csv");
    csv.edition = QDate(2025, 7, 16);
    // Copying the CSV options keeps the edition and every other setting equal, so only the input
    // files differ between the two builds.
    DataBuilder::Options xlsx = csv;
    xlsx.priceLists.clear();
    // The four route workbooks the script is expected to write, numbered 01 to 04. They are read
    // together as one list.
    for (const char* part : {"01", "02", "03", "04"})
        xlsx.priceLists.append(
            files.path(QStringLiteral("xlsx/tp20250716-01_%1.xlsx").arg(QLatin1String(part))));
    xlsx.genericInfo = files.path(QStringLiteral("xlsx/generic-info-20250716.xlsx"));
    const DataBuilder::Built fromCsv = DataBuilder::prepare(csv, reader);
    const DataBuilder::Built fromXlsx = DataBuilder::prepare(xlsx, reader);
    // The lines are compared one by one after the size check, so a failure names the first
    // differing line instead of printing both whole lists.
    QCOMPARE(fromXlsx.databaseLines.size(), fromCsv.databaseLines.size());
    for (qsizetype i = 0; i < fromCsv.databaseLines.size(); ++i)
        QCOMPARE(fromXlsx.databaseLines[i], fromCsv.databaseLines[i]);
    QCOMPARE(fromXlsx.documentLines, fromCsv.documentLines);
    // what the empty header cells hide came through: every 局 and 麻 of the list
    int pharmacopoeia = 0;
    int narcotic = 0;
    for (const PriceItem& item : PriceList::read(xlsx.priceLists)) {
        // The bool flags add as 0 or 1.
        pharmacopoeia += item.pharmacopoeia;
        narcotic += item.narcotic;
    }
    // Fixed totals for the committed list. A column shift in workbook reading would change either
    // count.
    QCOMPARE(pharmacopoeia, 3484);
    QCOMPARE(narcotic, 177);
}

void TestPriceList::validationMessages_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected"); // after "<file>"
    // One valid published-layout row. Each case below damages a single cell of it or of the
    // header.
    const QString ok =
        QStringLiteral("内用薬,1121001X1018,ブロモバレリル尿素,１ｇ,局,,,ブロモバレリル尿素,,,,,7.5,,");
    QString noPrice = kHeader;
    noPrice.replace(QStringLiteral(",薬価,"), QStringLiteral(",価格,"));
    QTest::newRow("missing column") << QStringList{noPrice, ok}
                                    << QStringLiteral(" 1 行目: 見出し行に列 「薬価」 がありません");
    // The same row twice. The second copy, on row 3, is reported and points back to row 2. %1
    // stands for the path and is filled in by validationMessages.
    QTest::newRow("duplicate code") << QStringList{kHeader, ok, ok}
                                    << QStringLiteral(" 3 行目 列「薬価基準収載医薬品コード」: コード "
                                                      "1121001X1018 が重複しています（%1 2 行目と同じ）");
    // A unit after the number makes the price non-numeric.
    QTest::newRow("price not a number")
        << QStringList{kHeader, QString(ok).replace(QStringLiteral(",7.5,"), QStringLiteral(",7.5円,"))}
        << QStringLiteral(" 2 行目 列「薬価」: 薬価「7.5円」が数値ではありません");
    // An empty price is reported with the same message, showing the empty value between the
    // brackets.
    QTest::newRow("empty price") << QStringList{kHeader, QString(ok).replace(QStringLiteral(",7.5,"),
                                                                             QStringLiteral(",,"))}
                                 << QStringLiteral(" 2 行目 列「薬価」: 薬価「」が数値ではありません");
    // A code shorter than 12 characters is rejected with its value quoted.
    QTest::newRow("malformed code")
        << QStringList{kHeader, QString(ok).replace(QStringLiteral("1121001X1018"), QStringLiteral("112100"))}
        << QStringLiteral(" 2 行目 列「薬価基準収載医薬品コード」: コード「112100」は 12 "
                          "桁の薬価基準収載医薬品コードではありません");
    // The three empty columns before the brand are part of the match, so only the brand cell is
    // emptied.
    QTest::newRow("empty brand") << QStringList{kHeader,
                                                QString(ok).replace(QStringLiteral(",,,ブロモバレリル尿素,"),
                                                                    QStringLiteral(",,,,"))}
                                 << QStringLiteral(" 2 行目 列「品名」: 品名が空です");
    // A quote opened on row 2 and never closed; the error names that row.
    QTest::newRow("unclosed quote") << QStringList{kHeader, QStringLiteral("内用薬,\"1121001X1018,")}
                                    << QStringLiteral(" 2 行目: 引用符（\"）が閉じていません");
    // No line holds the required names. The message follows the path directly, with no row, and
    // lists the required columns.
    QTest::newRow("no header")
        << QStringList{QStringLiteral("a,b,c"), QStringLiteral("1,2,3")}
        << QStringLiteral(": 見出し行が見つかりません（必要な列: "
                          "「薬価基準収載医薬品コード」、「成分名」、「規格」、「品名」、「薬価」）");
    // A header with no data rows is an error, not an empty list.
    QTest::newRow("nothing listed") << QStringList{kHeader} << QStringLiteral(": 品目が 1 件もありません");
}

void TestPriceList::missingFile() {
    Files files;
    const NameReader reader;
    DataBuilder::Options options;
    // The path points into the temporary folder where no file exists.
    options.priceLists = {files.path(QStringLiteral("tp20250716-01_01.xlsx"))};
    QCOMPARE(errorOf([&] { DataBuilder::build(options, reader, files.path(QStringLiteral("out"))); }),
             options.priceLists[0] + QStringLiteral(": ファイルがありません"));
    // The failed build leaves no output folder behind.
    QVERIFY(!QFileInfo::exists(files.path(QStringLiteral("out"))));
}

void TestPriceList::validationMessages() {
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    Files files;
    const QString path = files.csv(QStringLiteral("list.csv"), lines);
    // Only the duplicate-code row holds %1; for the others, arg finds no placeholder and the text
    // stays the same apart from a Qt warning.
    QCOMPARE(errorOf([&] { PriceList::read({path}); }), path + expected.arg(path));
}

// Pairs the current ingredient name with its older form, where the acid comes first and the base
// follows. An empty expectation means no older name is produced.
void TestPriceList::oldGenericName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("old");
    QTest::newRow("hydrochloride") << "ピオグリタゾン塩酸塩"
                                   << "塩酸ピオグリタゾン";
    QTest::newRow("besilate") << "アムロジピンベシル酸塩"
                              << "ベシル酸アムロジピン";
    // The hydrate word is dropped before the acid is moved to the front.
    QTest::newRow("hydrate dropped") << "ミノサイクリン塩酸塩水和物"
                                     << "塩酸ミノサイクリン";
    // The longest known acid at the end of the name is moved whole, not a shorter acid that ends
    // the same way.
    QTest::newRow("longest acid wins") << "デキストロメトルファン臭化水素酸塩水和物"
                                       << "臭化水素酸デキストロメトルファン";
    // A count in front of the acid moves with it.
    QTest::newRow("count goes with the acid") << "ヒスタミン二塩酸塩"
                                              << "二塩酸ヒスタミン";
    QTest::newRow("ester") << "ベタメタゾン吉草酸エステル"
                           << "吉草酸ベタメタゾン";
    // An acid whose name ends in another acid is moved whole, not only the tail acid.
    QTest::newRow("acid that ends in another") << "ネオスチグミンメチル硫酸塩"
                                               << "メチル硫酸ネオスチグミン";
    QTest::newRow("acid that ends in another, long") << "プロメタジンメチレンジサリチル酸塩"
                                                     << "メチレンジサリチル酸プロメタジン";
    // Each ・ part is turned on its own. The second part has no acid salt and only loses its
    // hydrate word.
    QTest::newRow("combination") << "アムロジピンベシル酸塩・アトルバスタチンカルシウム水和物"
                                 << "ベシル酸アムロジピン・アトルバスタチンカルシウム";
    // no older name: nothing to turn round, or not for sure
    QTest::newRow("other esters") << "イキサゾミブクエン酸エステル"
                                  << "";
    QTest::newRow("no salt") << "アセトアミノフェン"
                             << "";
    QTest::newRow("metal salt, hydrate alone") << "ロキソプロフェンナトリウム水和物"
                                               << "";
    // A hydrate with a count gives no older name, just as a bare hydrate of a metal salt does.
    QTest::newRow("hydrate with a count") << "塩化マンガン四水和物"
                                          << "";
    QTest::newRow("hemipentahydrate") << "ペメトレキセドナトリウムヘミペンタ水和物"
                                      << "";
    QTest::newRow("acid not a salt") << "アスコルビン酸"
                                     << "";
    QTest::newRow("unknown acid") << "ザルトプロフェンほげ酸塩"
                                  << "";
    QTest::newRow("bare salt word") << "塩酸塩"
                                    << "";
    // Two esters in a row cannot be turned round with certainty, so no older name is given.
    QTest::newRow("ester of an ester") << "プレドニゾロン吉草酸エステル酢酸エステル"
                                       << "";
    QTest::newRow("salt of a salt") << "チアミン塩化物塩酸塩"
                                    << "";
    // The base itself ends in 酸, so the split point is not certain.
    QTest::newRow("base ending in an acid") << "アミノレブリン酸塩酸塩"
                                            << "";
    QTest::newRow("name with a space") << "テノホビル　アラフェナミドフマル酸塩"
                                       << "";
    // One uncertain part means the whole combination gets no older name.
    QTest::newRow("one part not sure") << "リドカイン塩酸塩・アドレナリン酒石酸水素塩"
                                       << "";
    // A biosimilar with a bracketed suffix has no salt to turn round.
    QTest::newRow("biosimilar") << "インフリキシマブ（遺伝子組換え）［インフリキシマブ後続１］"
                                << "";
}

void TestPriceList::oldGenericName() {
    QFETCH(QString, name);
    QFETCH(QString, old);
    QCOMPARE(DrugNaming::oldGenericName(name), old);
}

// No older name of the July list is cut off inside a word: a part that was turned round never
// ends in a count, a bound group, a salt or an acid.
void TestPriceList::olderNamesOfTheJulyList() {
    // Endings that show a part was cut inside a word: a count, a multiplier or bound group, a
    // hydrate, an ester, a salt or an acid at the very end.
    static const QRegularExpression garbled(
        QStringLiteral("(?:[一二三四五六七八九十]|ヘミ|ペンタ|セスキ|メチル|エチル|ジ|トリ|フタ|水和物|"
                       "エステル|塩|物|酸)$"));
    int older = 0;
    QSet<QString> seen;
    // builtLines gives the mapped records of the July list, without the title line.
    for (const QString& line : builtLines("drug-price-list-2025-07-16.csv")) {
        const Record r(line);
        const QString name = r.text(Record::NewGenericName);
        const QString old = r.text(Record::OldGenericName);
        // Each current name is checked once. Records without an older name are skipped.
        if (old.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        ++older;
        // A part with a suspicious ending passes only if moleculeOf yields the same part, meaning
        // the part came through unturned.
        for (const QString& part : old.split(QChar(u'・')))
            QVERIFY2(!garbled.match(part).hasMatch() ||
                         DrugNaming::moleculeOf(name).split(QChar(u'・')).contains(part),
                     qPrintable(name + QStringLiteral(" -> ") + old));
    }
    // More than 400 distinct names must have an older name, so the check above covers a real
    // sample.
    QVERIFY2(older > 400, qPrintable(QString::number(older)));
    // These names give no older name in oldGenericName_data and must not appear among the ones
    // that got one.
    for (const char* name : {"塩化マンガン四水和物", "ペメトレキセドナトリウムヘミペンタ水和物",
                             "プレドニゾロン吉草酸エステル酢酸エステル"})
        QVERIFY2(!seen.contains(QString::fromUtf8(name)), name);
}

// moleculeOf removes hydrate words, with or without counts, from each ・ part and before 配合. Salts
// stay. A biosimilar's bracket is replaced by the reference molecule it names.
void TestPriceList::moleculeOf_data() {
    QTest::addColumn<QString>("ingredient");
    QTest::addColumn<QString>("molecule");
    QTest::newRow("hydrate") << "ロキソプロフェンナトリウム水和物"
                             << "ロキソプロフェンナトリウム";
    QTest::newRow("hemipentahydrate whole") << "ペメトレキセドナトリウムヘミペンタ水和物"
                                            << "ペメトレキセドナトリウム";
    QTest::newRow("count whole") << "塩化マンガン四水和物"
                                 << "塩化マンガン";
    QTest::newRow("each part") << "リン酸二水素ナトリウム一水和物・無水リン酸水素二ナトリウム"
                               << "リン酸二水素ナトリウム・無水リン酸水素二ナトリウム";
    QTest::newRow("before 配合") << "塩化マンガン・硫酸亜鉛水和物配合剤"
                                 << "塩化マンガン・硫酸亜鉛配合剤";
    QTest::newRow("salt kept") << "ピオグリタゾン塩酸塩"
                               << "ピオグリタゾン塩酸塩";
    // 水和物 is removed only at the end of a word, never at its start.
    QTest::newRow("not at a word's end") << "水和物ナントカ"
                                         << "水和物ナントカ";
    QTest::newRow("biosimilar") << "インフリキシマブ（遺伝子組換え）［インフリキシマブ後続２］"
                                << "インフリキシマブ（遺伝子組換え）";
    // The name inside ［…後続N］ replaces the listed molecule, so a biosimilar listed under another
    // name joins the reference's group.
    QTest::newRow("biosimilar of another name")
        << "エポエチンカッパ（遺伝子組換え）［エポエチンアルファ後続１］"
        << "エポエチンアルファ（遺伝子組換え）";
    QTest::newRow("originator") << "インフリキシマブ（遺伝子組換え）"
                                << "インフリキシマブ（遺伝子組換え）";
}

void TestPriceList::moleculeOf() {
    QFETCH(QString, ingredient);
    QFETCH(QString, molecule);
    QCOMPARE(DrugNaming::moleculeOf(ingredient), molecule);
}

// Preparations a pharmacist compares stand in one group of the July list, under the name the
// originator is listed with.
void TestPriceList::groupsOfTheJulyList_data() {
    // For each row, brand prefixes of the originator and of other preparations, and the generic
    // name the shared group must carry.
    QTest::addColumn<QString>("originator");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("group");
    QTest::newRow("adalimumab") << "ヒュミラ"
                                << "アダリムマブＢＳ"
                                << "アダリムマブ（遺伝子組換え）";
    QTest::newRow("insulin glargine") << "ランタス"
                                      << "インスリン　グラルギンＢＳ"
                                      << "インスリングラルギン（遺伝子組換え）";
    QTest::newRow("infliximab") << "レミケード"
                                << "インフリキシマブＢＳ"
                                << "インフリキシマブ（遺伝子組換え）";
    QTest::newRow("epoetin kappa with alfa") << "エスポー"
                                             << "エポエチンアルファＢＳ"
                                             << "エポエチンアルファ（遺伝子組換え）";
    QTest::newRow("pemetrexed hemipentahydrate") << "アリムタ"
                                                 << "ペメトレキセド"
                                                 << "ペメトレキセドナトリウム水和物";
}

void TestPriceList::groupsOfTheJulyList() {
    QFETCH(QString, originator);
    QFETCH(QString, other);
    QFETCH(QString, group);
    QSet<QString> originators, others;
    int otherCount = 0;
    for (const QString& line : builtLines("drug-price-list-2025-07-16.csv")) {
        const Record r(line);
        // A group is identified by category number and generic name together, joined with '/'.
        const QString key = r.text(Record::CategoryNo) + QLatin1Char('/') + r.text(Record::GenericName);
        // A brand-name prefix match collects every strength and form of that brand.
        if (r.brandName().startsWith(originator))
            originators.insert(key);
        if (r.brandName().startsWith(other)) {
            others.insert(key);
            ++otherCount;
            // the preparation keeps its own name beside the group's
            QVERIFY(!r.newGenericName().isEmpty());
        }
    }
    // All the originator's records fall in one group, and every record of the other brand lies in
    // that same group.
    QCOMPARE(originators.size(), 1);
    QVERIFY(otherCount > 0);
    QCOMPARE(others, originators);
    // The generic-name half of the key must be the group name. It may differ from the listed
    // ingredient, for example without the space or with the hydrate word.
    QCOMPARE(originators.values().first().section(QLatin1Char('/'), 1), group);
}

// distinctBrand joins brand and strength with a full-width space, leaving out whatever the brand
// already says at the start of the strength.
void TestPriceList::distinctBrand_data() {
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("strength");
    QTest::addColumn<QString>("name");
    QTest::newRow("strength added") << "イオパミロン注３００"
                                    << "６１．２４％５０ｍＬ１瓶"
                                    << "イオパミロン注３００　６１．２４％５０ｍＬ１瓶";
    // The brand already ends in ５％, so that part of the strength is dropped.
    QTest::newRow("what the brand says is not said twice") << "光糖液５％"
                                                           << "５％５００ｍＬ１袋"
                                                           << "光糖液５％　５００ｍＬ１袋";
    // ０．５ｍｇ is already in the brand and appears only once.
    QTest::newRow("decimal said once") << "静注用フローラン０．５ｍｇ"
                                       << "０．５ｍｇ１瓶（溶解液付）"
                                       << "静注用フローラン０．５ｍｇ　１瓶（溶解液付）";
    // The brand ends in a bare number while the strength starts with the number and its unit. The
    // expected name keeps the strength whole.
    QTest::newRow("a number is never cut") << "注射用ＧＨＲＰ科研１００"
                                           << "１００μｇ１瓶（溶解液付）"
                                           << "注射用ＧＨＲＰ科研１００　１００μｇ１瓶（溶解液付）";
    // ASCII double quotes inside the strength are removed.
    QTest::newRow("double quotes left out") << "ヘパリンＮａ注"
                                            << "\"１，０００単位\"１ｍＬ"
                                            << "ヘパリンＮａ注　１，０００単位１ｍＬ";
}

void TestPriceList::distinctBrand() {
    QFETCH(QString, brand);
    QFETCH(QString, strength);
    QFETCH(QString, name);
    QCOMPARE(DrugNaming::distinctBrand(brand, strength), name);
}

// A preparation keeps its brand name from April to July: only one whose name the list newly
// repeats (or no longer repeats) within its group may change, and then from or to the list's own.
void TestPriceList::brandNamesStayAcrossEditions() {
    // April records keyed by code, which is column 2 of a record.
    QHash<QString, QString> april;
    for (const QString& line : builtLines("drug-price-list-2025-04-01.csv")) {
        const Record r(line);
        april.insert(r.text(2), r.text(Record::BrandName));
    }
    QHash<QString, QString> listed;
    // The July list's own brand names, before the mapper adds anything to tell repeated names
    // apart.
    for (const PriceItem& item : PriceList::read({listFile("drug-price-list-2025-07-16.csv")}))
        listed.insert(item.code, item.brand);
    int kept = 0;
    for (const QString& line : builtLines("drug-price-list-2025-07-16.csv")) {
        const Record r(line);
        const QString code = r.text(2);
        if (!april.contains(code))
            continue;
        const QString july = r.text(Record::BrandName);
        // The same name in both editions counts as kept.
        if (april.value(code) == july) {
            ++kept;
            continue;
        }
        // A changed name must equal the list's own brand on one side, April or July. In other
        // words, only adding or removing the strength suffix may change it.
        QVERIFY2(april.value(code) == listed.value(code) || july == listed.value(code),
                 qPrintable(code + QLatin1Char(' ') + april.value(code) + QStringLiteral(" -> ") + july));
    }
    // More than 12000 preparations keep their name unchanged.
    QVERIFY(kept > 12000);
}

// A newly listed preparation of the same brand, listed before it in code order, takes nothing
// from the name a preparation already had.
void TestPriceList::repeatedBrandKeepsItsNameWhenAnotherJoins() {
    Files files;
    // a and b share one brand name with different strengths. The joining row has the same brand, a
    // different strength and a code that sorts before both.
    const QString a =
        QStringLiteral("内用薬,1130001F2000,フェニトイン,１０ｍｇ１錠,局,,,フェニトイン錠,,,,,9.8,,");
    const QString b =
        QStringLiteral("内用薬,1130001F3000,フェニトイン,２０ｍｇ１錠,局,,,フェニトイン錠,,,,,12.5,,");
    const QString joining =
        QStringLiteral("内用薬,1130001F1000,フェニトイン,１０ｍｇ１包,局,,,フェニトイン錠,,,,,9.9,,");
    const NameReader reader;
    // Each call writes a file named after its line count (list3.csv, list4.csv), so the two calls
    // do not overwrite each other. It returns the mapped brand for the code, or an empty string if
    // the code is missing.
    const auto brandOf = [&](const QStringList& lines, const QString& code) {
        const QVector<PriceItem> items =
            PriceList::read({files.csv(QStringLiteral("list%1.csv").arg(lines.size()), lines)});
        const RecordMapper::Output out =
            RecordMapper::map(items, GenericInfo(), CategoryTable(), reader, QDate(2025, 7, 16));
        for (const QString& line : out.databaseLines)
            if (Record(line).text(2) == code)
                return Record(line).text(Record::BrandName);
        return QString();
    };
    const QString before = brandOf({kHeader, a, b}, QStringLiteral("1130001F2000"));
    // Two records of one brand get the strength added after a full-width space.
    QCOMPARE(before, QStringLiteral("フェニトイン錠　１０ｍｇ１錠"));
    // Adding the earlier-coded record leaves a's name exactly as it was.
    QCOMPARE(brandOf({kHeader, joining, a, b}, QStringLiteral("1130001F2000")), before);
}

// formOf takes brand, strength, code, route and ingredient, and returns a dosage form and a trait.
// The trait is empty when none applies.
void TestPriceList::dosageForm_data() {
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("strength");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("trait");
    QTest::addColumn<QString>("ingredient");
    QTest::newRow("tablet") << "アクトス錠１５"
                            << "１５ｍｇ１錠"
                            << "2189017F1022"
                            << "内用薬"
                            << "錠"
                            << ""
                            << "";
    // OD in the brand gives the OD tablet form and the orally disintegrating trait.
    QTest::newRow("OD tablet") << "アムロジピンＯＤ錠５ｍｇ「サワイ」"
                               << "５ｍｇ１錠"
                               << "2171022F1020"
                               << "内用薬"
                               << "ＯＤ錠"
                               << "口腔内崩壊"
                               << "";
    QTest::newRow("sustained release") << "ニフェジピンＣＲ錠２０ｍｇ「サワイ」"
                                       << "２０ｍｇ１錠"
                                       << "2171014G4030"
                                       << "内用薬"
                                       << "錠"
                                       << "徐放性"
                                       << "";
    // Letters inside 「」 belong to the firm's mark and do not set a trait.
    QTest::newRow("firm letters are no trait") << "ニフェジピン錠１０ｍｇ「ＣＲ」"
                                               << "１０ｍｇ１錠"
                                               << "2171014F1000"
                                               << "内用薬"
                                               << "錠"
                                               << ""
                                               << "";
    QTest::newRow("enteric capsule") << "オメプラゾール腸溶カプセル"
                                     << "１０ｍｇ１カプセル"
                                     << "2329022M1000"
                                     << "内用薬"
                                     << "カプセル"
                                     << "腸溶性"
                                     << "";
    QTest::newRow("chewable") << "モンテルカストチュアブル錠５ｍｇ"
                              << "５ｍｇ１錠"
                              << "4490026F3000"
                              << "内用薬"
                              << "チュアブル錠"
                              << "チュアブル"
                              << "";
    // A longer form word is matched before a shorter word it ends in.
    QTest::newRow("dry syrup before syrup") << "クラリスドライシロップ１０％小児用"
                                            << "１００ｍｇ１ｇ"
                                            << "6149003R1143"
                                            << "内用薬"
                                            << "ドライシロップ"
                                            << ""
                                            << "";
    QTest::newRow("eye ointment before ointment") << "タリビッド眼軟膏０．３％"
                                                  << "３ｍｇ１ｇ"
                                                  << "1319720M1021"
                                                  << "外用薬"
                                                  << "眼軟膏"
                                                  << ""
                                                  << "";
    // 注腸 contains 注 but gives the enema form, not an injection.
    QTest::newRow("enema is no injection") << "ステロネマ注腸３ｍｇ"
                                           << "３．９５ｍｇ１個"
                                           << "2454700K1000"
                                           << "外用薬"
                                           << "注腸剤"
                                           << ""
                                           << "";
    QTest::newRow("injection") << "ヘパリンＮａ注"
                               << "１,０００単位１ｍＬ"
                               << "3334400A1031"
                               << "注射薬"
                               << "注射剤"
                               << ""
                               << "";
    QTest::newRow("tape") << "ロキソニンテープ１００ｍｇ"
                          << "１００ｍｇ１０ｃｍ×１４ｃｍ１枚"
                          << "2649729S1032"
                          << "外用薬"
                          << "テープ"
                          << ""
                          << "";
    QTest::newRow("eye drops") << "ヒアレイン点眼液０．１％"
                               << "０．１％５ｍＬ１瓶"
                               << "1319739Q1000"
                               << "外用薬"
                               << "点眼液"
                               << ""
                               << "";
    // With no form word in the brand, the strength's unit decides: 錠.
    QTest::newRow("no form word: unit of the strength") << "アスピリン「ヨシダ」"
                                                        << "１０ｍｇ１錠"
                                                        << "1143001X1000"
                                                        << "内用薬"
                                                        << "錠"
                                                        << ""
                                                        << "";
    // With neither a form word nor a telling unit, the letter at position 8 of the code, B here,
    // gives 散.
    QTest::newRow("no form word: code letter") << "ブロモバレリル尿素"
                                               << "１ｇ"
                                               << "1121001B1018"
                                               << "内用薬"
                                               << "散"
                                               << ""
                                               << "";
    // When nothing else decides, an external-route item gets the general 外用剤.
    QTest::newRow("no form word: route") << "ハロタン"
                                         << "１ｍＬ"
                                         << "1112700X1011"
                                         << "外用薬"
                                         << "外用剤"
                                         << ""
                                         << "";
    // An injection-route item with no form word gets 注射剤.
    QTest::newRow("no form word: injection") << "生理食塩液"
                                             << "２０ｍＬ１管"
                                             << "3311401A1000"
                                             << "注射薬"
                                             << "注射剤"
                                             << ""
                                             << "";
    // words inside longer words, and evidence beside the brand name
    struct Case {
        const char* name;
        const char16_t* brand;
        const char16_t* strength;
        const char* code;
        const char16_t* kind;
        const char16_t* form;
        const char16_t* trait;
        const char16_t* ingredient;
    };
    // char16_t literals keep each case on one row. These cases also supply an ingredient, which
    // formOf uses as evidence, for example to set the combination trait.
    const Case cases[] = {
        {"Ringer's solution is no gel", u"ラクトリンゲル液″フソー″", u"２００ｍＬ１袋", "3319534H1037",
         u"注射薬", u"注射剤", u"", u"乳酸リンゲル"},
        {"gel after リン stays a gel", u"ディフェリンゲル０．１％", u"０．１％１ｇ", "2699711Q1027",
         u"外用薬", u"ゲル", u"", u"アダパレン"},
        {"spray solution is no powder", u"ミンクリア内用散布液０．８％", u"２０ｍＬ１筒", "7990004S1020",
         u"内用薬", u"内用液", u"", u"ｌ－メントール"},
        {"HLA is no release", u"濃厚血小板ＨＬＡ－ＬＲ「日赤」", u"１０単位約２００ｍＬ１袋", "6342409X1037",
         u"注射薬", u"注射剤", u"", u"人血小板濃厚液ＨＬＡ"},
        {"CRH is no release", u"ヒトＣＲＨ静注用１００μｇ「ニプロ」", u"１００μｇ１瓶（溶解液付）",
         "7223406D1049", u"注射薬", u"注射剤", u"", u"コルチコレリン（ヒト）"},
        {"Kampo extract granules", u"オースギ葛根湯エキスＧ", u"１ｇ", "5200013D1026", u"内用薬", u"顆粒",
         u"", u"葛根湯エキス"},
        {"散 of a Kampo name", u"オースギ安中散料エキスＧ", u"１ｇ", "5200001D1031", u"内用薬", u"顆粒", u"",
         u"安中散エキス"},
        {"丸 of a Kampo name", u"ツムラ桂枝茯苓丸エキス顆粒（医療用）", u"１ｇ", "5200038D1093", u"内用薬",
         u"顆粒", u"", u"桂枝茯苓丸エキス"},
        {"pill", u"ヨウ化カリウム丸５０ｍｇ「日医工」", u"５０ｍｇ１丸", "3221002L1074", u"内用薬", u"丸剤",
         u"", u"ヨウ化カリウム"},
        {"for syrup is a dry syrup", u"トラニラスト５％シロップ用", u"５％１ｇ", "4490002R1010", u"内用薬",
         u"ドライシロップ", u"", u"トラニラスト"},
        {"vaginal tablet", u"フラジール腟錠２５０ｍｇ", u"２５０ｍｇ１錠", "2529707H1063", u"外用薬", u"腟錠",
         u"", u"メトロニダゾール"},
        {"inhalation capsule", u"スピリーバ吸入用カプセル１８μｇ", u"１８μｇ１カプセル", "2259709G1027",
         u"外用薬", u"吸入剤", u"", u"チオトロピウム臭化物水和物"},
        {"orally disintegrating film", u"レバチオＯＤフィルム２０ｍｇ", u"２０ｍｇ１錠", "2190028F2028",
         u"内用薬", u"フィルム", u"口腔内崩壊", u"シルデナフィルクエン酸塩"},
        {"D tablet", u"ガスターＤ錠１０ｍｇ", u"１０ｍｇ１錠", "2325003F3035", u"内用薬", u"ＯＤ錠",
         u"口腔内崩壊", u"ファモチジン"},
        {"HD tablet is no D tablet", u"ロサルタンカリウム・ヒドロクロロチアジドＨＤ錠", u"１錠",
         "2149110F2011", u"内用薬", u"錠", u"配合剤", u"ロサルタンカリウム・ヒドロクロロチアジド"},
        {"Zydis", u"ジプレキサザイディス錠５ｍｇ", u"５ｍｇ１錠", "1179044F4028", u"内用薬", u"ＯＤ錠",
         u"口腔内崩壊", u"オランザピン"},
        {"release by the code letter", u"ＭＳコンチン錠１０ｍｇ", u"１０ｍｇ１錠", "8114004G1027", u"内用薬",
         u"錠", u"徐放性", u"モルヒネ硫酸塩水和物"},
        {"enteric by the code letter", u"オメプラール錠２０", u"２０ｍｇ１錠", "2329022H1043", u"内用薬",
         u"錠", u"腸溶性", u"オメプラゾール"},
        {"injection letter G is a kit, no release", u"エンタイビオ皮下注１０８ｍｇペン",
         u"１０８ｍｇ０．６８ｍＬ１キット", "2399405G2021", u"注射薬", u"注射剤", u"",
         u"ベドリズマブ（遺伝子組換え）"},
        {"combination by the ingredient", u"トラマドール塩酸塩・アセトアミノフェン錠", u"１錠",
         "1149117F1012", u"内用薬", u"錠", u"配合剤", u"トラマドール塩酸塩・アセトアミノフェン"},
        {"dialysis fluid", u"キンダリー透析剤ＡＦ１号", u"９Ｌ１瓶（炭酸水素ナトリウム液付）", "3410507A1031",
         u"注射薬", u"透析用剤", u"", u"人工透析液"},
        {"peritoneal dialysis fluid", u"ペリセート３６０Ｎ腹膜透析液", u"２Ｌ１袋", "3420415A4041", u"注射薬",
         u"腹膜透析液", u"", u"腹膜透析液"},
        {"external liquid by its name", u"ステリクロンＷ液０．１", u"０．１％１０ｍＬ", "2619702X1021",
         u"外用薬", u"外用液", u"", u"クロルヘキシジングルコン酸塩"},
        {"liquefied gas is no liquid", u"液化亜酸化窒素（日産）", u"１ｇ", "1116700X1061", u"外用薬",
         u"外用剤", u"", u"亜酸化窒素"},
        {"gargle", u"アズノールうがい液４％", u"４％１ｍＬ", "2260700F1021", u"外用薬", u"含嗽剤", u"",
         u"アズレンスルホン酸ナトリウム水和物"},
        {"dental cartridge is an injection", u"歯科用キシロカインカートリッジ", u"１．８ｍＬ１管",
         "2710806U1021", u"歯科用薬剤", u"注射剤", u"配合剤", u"リドカイン塩酸塩・アドレナリン"},
    };
    // Converted into rows with the same columns as above. The code is ASCII, so it is read as
    // Latin-1.
    for (const Case& c : cases)
        QTest::newRow(c.name) << QString::fromUtf16(c.brand) << QString::fromUtf16(c.strength)
                              << QString::fromLatin1(c.code) << QString::fromUtf16(c.kind)
                              << QString::fromUtf16(c.form) << QString::fromUtf16(c.trait)
                              << QString::fromUtf16(c.ingredient);
}

void TestPriceList::dosageForm() {
    QFETCH(QString, brand);
    QFETCH(QString, strength);
    QFETCH(QString, code);
    QFETCH(QString, kind);
    QFETCH(QString, form);
    QFETCH(QString, trait);
    QFETCH(QString, ingredient);
    // The argument order differs from the column order of the table, so it is spelled out here.
    const DrugNaming::Form f = DrugNaming::formOf(brand, strength, code, kind, ingredient);
    QCOMPARE(f.dosageForm, form);
    QCOMPARE(f.trait, trait);
}

void TestPriceList::formCheckSet() {
    // A tab-separated list of preparations with their expected form and trait.
    QFile file(QStringLiteral(TANSY_TEST_DIR "/fixtures/form-checkset.tsv"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    int total = 0;
    int exact = 0;
    QSet<QString> routes;
    QStringList misses;
    // The last line is empty after a final newline and is skipped along with comment lines.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList c = line.split(QLatin1Char('\t'));
        // Columns: code, route, ingredient, strength, brand, expected form, expected trait,
        // matching the formOf arguments c[4], c[3], c[0], c[1], c[2].
        QCOMPARE(c.size(), 7);
        const DrugNaming::Form f = DrugNaming::formOf(c[4], c[3], c[0], c[1], c[2]);
        ++total;
        routes.insert(c[1]);
        if (f.dosageForm == c[5] && f.trait == c[6])
            ++exact;
        else
            misses << QStringLiteral("%1 %2: %3/%4 (expected %5/%6)")
                          .arg(c[0], c[4], f.dosageForm, f.trait, c[5], c[6]);
    }
    // At least 400 rows, covering exactly four routes.
    QVERIFY(total >= 400);
    QCOMPARE(routes.size(), 4);
    // The hit rate and every miss are logged, so misses show up without failing the test on their
    // own.
    qInfo("form check set: %d preparations, form and trait exact %d (%.1f%%)", total, exact,
          100.0 * exact / total);
    for (const QString& m : misses)
        qInfo("  %s", qPrintable(m));
    // Passes at 99.5 % exact or better. For example, with 400 rows exact*1000 must reach 398000,
    // so at most 2 misses are allowed.
    QVERIFY(exact * 1000 >= total * 995);
}

// contentOf drops the trailing count of the dispensing unit (１錠, １ｇ, １瓶, １管) and keeps what comes
// before it.
void TestPriceList::contentOf_data() {
    QTest::addColumn<QString>("strength");
    QTest::addColumn<QString>("content");
    QTest::newRow("per tablet") << "１５ｍｇ１錠"
                                << "１５ｍｇ";
    QTest::newRow("per gram") << "１０％１ｇ"
                              << "１０％";
    // Both the concentration and the volume stay; only １瓶 goes.
    QTest::newRow("per vial") << "０．１％５ｍＬ１瓶"
                              << "０．１％５ｍＬ";
    // A strength that is only one unit has nothing after it to drop and stays whole.
    QTest::newRow("no unit part") << "１ｇ"
                                  << "１ｇ";
    QTest::newRow("package") << "２０ｍＬ１管"
                             << "２０ｍＬ";
}

void TestPriceList::contentOf() {
    QFETCH(QString, strength);
    QFETCH(QString, content);
    QCOMPARE(DrugNaming::contentOf(strength), content);
}

void TestPriceList::recordColumns() {
    Files files;
    const QVector<PriceItem> items = PriceList::read({files.csv(QStringLiteral("list.csv"), kSmallList)});
    const NameReader reader;
    // Generic-information CSV with a header cell quoted across two lines. The originator row has 2
    // in the availability column and 1 in the cut-off column; the generic row has 3, a listing
    // date and 1 in the exclusion column.
    GenericInfo info = GenericInfo::read(files.csv(
        QStringLiteral("info.csv"),
        {QStringLiteral(
             "薬価基準収載医薬品コード,成分名,品名,各先発医薬品の後発医薬品の有無に関する情報,収載年月日,"
             "\"診療報酬における加算等の\n算定対象から除外する品目\",カットオフ値の計算に含める品目"),
         QStringLiteral("2189017F1022,ピオグリタゾン塩酸塩,アクトス錠１５,2,,,1"),
         QStringLiteral(
             "2189017F1030,ピオグリタゾン塩酸塩,ピオグリタゾン錠１５ｍｇ「サワイ」,3,20250521,1,")}));
    const RecordMapper::Output out =
        RecordMapper::map(items, info, CategoryTable(), reader, QDate(2025, 1, 1));
    // A title line plus one line per item.
    QCOMPARE(out.databaseLines.size(), 4);
    QCOMPARE(out.databaseLines[0], RecordMapper::titleLine());
    for (const QString& line : out.databaseLines)
        QCOMPARE(line.count(QLatin1Char('\t')), 36);

    const Record actos(out.databaseLines[1]);
    QCOMPARE(actos.text(Record::RecordFlag), QStringLiteral("1"));
    // The category number is the first three digits of the code, and its name comes from
    // CategoryTable.
    QCOMPARE(actos.text(Record::CategoryNo), QStringLiteral("218"));
    QCOMPARE(actos.text(Record::CategoryName), QStringLiteral("高脂血症用剤"));
    QCOMPARE(actos.text(Record::GenericName), QStringLiteral("ピオグリタゾン塩酸塩"));
    QCOMPARE(actos.text(Record::NewGenericName), QStringLiteral("ピオグリタゾン塩酸塩"));
    // The older name comes from DrugNaming::oldGenericName.
    QCOMPARE(actos.text(Record::OldGenericName), QStringLiteral("塩酸ピオグリタゾン"));
    QCOMPARE(actos.text(Record::GenericNameKana), reader.reading(QStringLiteral("ピオグリタゾン塩酸塩")));
    QCOMPARE(actos.text(Record::NewGenericNameKana), reader.reading(QStringLiteral("ピオグリタゾン塩酸塩")));
    QCOMPARE(actos.text(Record::BrandSortKey), reader.reading(QStringLiteral("アクトス錠１５")));
    QCOMPARE(actos.text(Record::DosageForm), QStringLiteral("錠"));
    QCOMPARE(actos.text(Record::Content), QStringLiteral("１５ｍｇ"));
    QCOMPARE(actos.text(Record::BrandName), QStringLiteral("アクトス錠１５"));
    QCOMPARE(actos.text(Record::CompanyName), QStringLiteral("武田薬品工業"));
    QCOMPARE(actos.text(Record::MarketingCompany), QStringLiteral("武田薬品工業"));
    QCOMPARE(actos.text(Record::UnitPrice), QStringLiteral("67.2"));
    // An originator has an empty generic mark.
    QCOMPARE(actos.text(Record::GenericMark), QString()); // originator
    QCOMPARE(actos.text(Record::Strength), QStringLiteral("１５ｍｇ１錠"));
    QCOMPARE(actos.text(Record::ApprovalInfo), QStringLiteral("局"));
    // Column 35 holds text derived from the ○ in the list's 同一剤形・規格 column.
    QCOMPARE(actos.text(35), QStringLiteral("後発品がある先発品"));
    QCOMPARE(actos.text(20), QString());           // 加算対象除外
    QCOMPARE(actos.text(22), QStringLiteral("1")); // カットオフ

    const Record generic(out.databaseLines[2]);
    QCOMPARE(generic.text(Record::GenericMark), QStringLiteral("後発品"));
    // Built from the listing date's year and month in the info file, then 収載, then 経過措置 and the
    // period text from the list.
    QCOMPARE(generic.text(Record::ApprovalInfo), QStringLiteral("2025.05 収載 経過措置 R7.3.31まで"));
    QCOMPARE(generic.text(20), QStringLiteral("1"));
    QCOMPARE(generic.text(22), QString());

    // one document line per ingredient group, under the name the group shows
    QCOMPARE(out.documentLines.size(), 2);
    const Record doc(out.documentLines[0]);
    QCOMPARE(doc.text(Record::DocCategoryNo), QStringLiteral("218"));
    QCOMPARE(doc.text(Record::DocGenericName), QStringLiteral("ピオグリタゾン塩酸塩"));
    // Document lines have 25 columns; the status and PDF columns are left empty by the mapper.
    QCOMPARE(doc.columnCount(), 25);
    for (int c : {Record::KyokugaiStatus, Record::KyodouStatus, Record::ButsuriStatus, Record::ButsuriPdf,
                  Record::KyodouPdf, Record::KyokugaiPdf})
        QVERIFY(doc.text(c).isEmpty());
}

void TestPriceList::expiredPreparationsHidden() {
    Files files;
    const QVector<PriceItem> items = PriceList::read({files.csv(QStringLiteral("list.csv"), kSmallList)});
    const NameReader reader;
    // the generic's period ends on 2025-03-31: usable through that day, hidden from the next
    const auto flag = [&](const QDate& edition) -> QString {
        // Record 2 is the generic, whose period end decides the flag. The returned string joins
        // its flag with the expired count.
        const RecordMapper::Output out =
            RecordMapper::map(items, GenericInfo(), CategoryTable(), reader, edition);
        return Record(out.databaseLines[2]).text(Record::RecordFlag) + QString::number(out.expired);
    };
    // On the period's last day the record is shown (flag 1) and none is expired, giving "10". From
    // the next day it is hidden and counted, giving "01".
    QCOMPARE(flag(QDate(2025, 3, 31)), QStringLiteral("10"));
    QCOMPARE(flag(QDate(2025, 4, 1)), QStringLiteral("01"));
}

void TestPriceList::repeatedBrandNamesStayApart() {
    Files files;
    // Three records share one brand name: one at 25 mg, two at 100 mg, one of them with a maker. A
    // powder of the same ingredient has its own brand.
    const QVector<PriceItem> items = PriceList::read({files.csv(
        QStringLiteral("list.csv"),
        {kHeader,
         QStringLiteral("内用薬,1130001F1000,フェニトイン,２５ｍｇ１錠,局,,,フェニトイン錠,,,,,9.8,,"),
         QStringLiteral("内用薬,1130001F2000,フェニトイン,１００ｍｇ１錠,局,,,フェニトイン錠,,,,,12.5,,"),
         QStringLiteral(
             "内用薬,1130001F2100,フェニトイン,１００ｍｇ１錠,局,,,フェニトイン錠,三和化学,,,,12.5,,"),
         QStringLiteral("内用薬,1130001B1000,フェニトイン,１ｇ,局,,,アレビアチン散,,,,,9.8,,")})});
    const NameReader reader;
    const RecordMapper::Output out =
        RecordMapper::map(items, GenericInfo(), CategoryTable(), reader, QDate(2025, 7, 16));
    QStringList brands;
    // Starts at 1 to skip the title line.
    for (qsizetype i = 1; i < out.databaseLines.size(); ++i)
        brands.append(Record(out.databaseLines[i]).text(Record::BrandName));
    // strength first; two of one strength by their maker, the one without a maker by its code
    QCOMPARE(brands,
             (QStringList{QStringLiteral("アレビアチン散"), QStringLiteral("フェニトイン錠　２５ｍｇ１錠"),
                          QStringLiteral("フェニトイン錠　１００ｍｇ１錠（1130001F2000）"),
                          QStringLiteral("フェニトイン錠　１００ｍｇ１錠（三和化学）")}));
}

void TestPriceList::categoryNames() {
    const CategoryTable table;
    // The name is looked up by the first three digits of the code.
    QCOMPARE(table.name(QStringLiteral("218")), QStringLiteral("高脂血症用剤"));
    QCOMPARE(table.name(QStringLiteral("633")), QStringLiteral("抗毒素類及び抗レプトスピラ血清類"));
    // agar: a bacteriological test agent of the in-vitro diagnostics, no insecticide (734)
    QCOMPARE(table.name(QStringLiteral("745")), QStringLiteral("細菌学的検査用薬"));
    // A number missing from the table gets a plain "分類 N" name.
    QCOMPARE(table.name(QStringLiteral("998")), QStringLiteral("分類 998"));
    // This number gets a fixed note after its number.
    QCOMPARE(table.name(QStringLiteral("798")), QStringLiteral("分類 798（治療を主目的としない医薬品）"));
    // every category of the committed lists has its own name
    for (const char* list : {"drug-price-list-2025-04-01.csv", "drug-price-list-2025-07-16.csv"})
        for (const PriceItem& item : PriceList::read({listFile(list)}))
            QVERIFY2(table.contains(item.code.left(3)), qPrintable(item.code));
}

void TestPriceList::buildWritesCompleteFolder() {
    Files files;
    const QString out = files.path(QStringLiteral("out"));
    DataBuilder::Options options;
    options.priceLists = {files.csv(QStringLiteral("list-2025-07-16.csv"), kSmallList)};
    const NameReader reader;
    const DataBuilder::Summary s = DataBuilder::build(options, reader, out);
    // Without an explicit edition, the date is parsed from the list's file name.
    QCOMPARE(s.edition, QDate(2025, 7, 16)); // from the file name
    QCOMPARE(s.records, 3);
    // The generic's period ended before the edition, so it counts as expired but still counts
    // among the three records.
    QCOMPARE(s.expired, 1);
    // Exactly these files and nothing else, sorted as tree's QMap keys.
    QCOMPARE(tree(out).keys(),
             (QStringList{"Data/Edition.txt", "Data/data1.txt", "Data/data1h.txt", "Data/data1n.txt",
                          "Data/data1o.txt", "Data/data2.txt", "HTML/Topic.html"}));
    // The edition as an ISO date followed by CRLF.
    QCOMPARE(tree(out).value(QStringLiteral("Data/Edition.txt")), QByteArray("2025-07-16\r\n"));
    // prepare computes the same lines without writing anything, to compare against the files on
    // disk.
    const DataBuilder::Built built = DataBuilder::prepare(options, reader);
    // data1.txt holds every line, line 0 included; the index files the records
    const auto data1 =
        DataStore(AppFolder()).readScrambled(QDir(out).filePath(QStringLiteral("Data/data1.txt")));
    QCOMPARE(data1->records.size(), built.databaseLines.size());
    for (qsizetype i = 0; i < data1->records.size(); ++i)
        QCOMPARE(data1->records[i].line().toString(), built.databaseLines[i]);
    // The three index files have one entry per record, so the title line is not counted.
    for (const char* index : {"Data/data1o.txt", "Data/data1n.txt", "Data/data1h.txt"})
        QCOMPARE(
            DataStore(AppFolder()).readScrambled(QDir(out).filePath(QLatin1String(index)))->records.size(),
            built.databaseLines.size() - 1);
    // data2.txt holds the document lines as plain text.
    QCOMPARE(TextLines::readFile(QDir(out).filePath(QStringLiteral("Data/data2.txt"))), built.documentLines);
    // Topic.html is written in the ANSI code page and decoded before searching.
    const QString topic = AnsiCodec::decode(tree(out).value(QStringLiteral("HTML/Topic.html")));
    QVERIFY(topic.contains(QStringLiteral("2025年7月16日")));
    QVERIFY(topic.contains(QStringLiteral("収載品目数 3 品目")));
}

void TestPriceList::outputCompleteOrUntouched() {
    Files files;
    const QString out = files.path(QStringLiteral("out"));
    const NameReader reader;
    DataBuilder::Options good;
    good.priceLists = {files.csv(QStringLiteral("good.csv"), kSmallList)};
    good.edition = QDate(2025, 7, 16);
    DataBuilder::build(good, reader, out);
    // A snapshot of the good output, used to show that later failures leave it alone.
    const QMap<QString, QByteArray> before = tree(out);

    // bad input: nothing is written, the earlier output stays byte for byte
    DataBuilder::Options bad = good;
    // A price of "abc" makes reading fail.
    bad.priceLists = {files.csv(QStringLiteral("bad.csv"),
                                {kHeader, QStringLiteral("内用薬,1121001X1018,ブロモバレリル尿素,"
                                                         "１ｇ,,,,ブロモバレリル尿素,,,,,abc,,")})};
    QVERIFY(errorOf([&] {
                DataBuilder::build(bad, reader, out);
            }).contains(QStringLiteral("数値ではありません")));
    QCOMPARE(tree(out), before);
    // The temporary folder holds only the three entries, hidden ones included, so the failed build
    // left no work folder.
    QCOMPARE(QDir(files.path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"bad.csv", "good.csv", "out"})); // no work folder left behind

    // a folder that holds other files is never replaced
    const QString foreign = files.path(QStringLiteral("app"));
    // A Data folder holding a file the builder does not write. Building into it is refused, and
    // the message names that file.
    QDir().mkpath(foreign + QStringLiteral("/Data"));
    files.write(QStringLiteral("app/Data/Checked.txt"), "/218/x/y/\r\n");
    QVERIFY(errorOf([&] {
                DataBuilder::build(good, reader, foreign);
            }).contains(QStringLiteral("tansy-data の書かないファイル Data/Checked.txt")));
    // The refusal adds nothing to the foreign folder.
    QCOMPARE(tree(foreign).keys(), QStringList{QStringLiteral("Data/Checked.txt")});

    // a good run replaces the earlier output whole
    DataBuilder::Options other = good;
    // Header and the first item only, so the new output must differ from the three-item output.
    other.priceLists = {files.csv(QStringLiteral("other.csv"), {kSmallList[0], kSmallList[1]})};
    DataBuilder::build(other, reader, out);
    // The same set of files, now with new content; at least one of the two compared files must
    // change.
    QCOMPARE(tree(out).keys(), before.keys());
    QVERIFY(tree(out).value(QStringLiteral("Data/data2.txt")) !=
                before.value(QStringLiteral("Data/data2.txt")) ||
            tree(out).value(QStringLiteral("HTML/Topic.html")) !=
                before.value(QStringLiteral("HTML/Topic.html")));
    // The page now counts one item.
    QVERIFY(AnsiCodec::decode(tree(out).value(QStringLiteral("HTML/Topic.html")))
                .contains(QStringLiteral("収載品目数 1 品目")));
}

void TestPriceList::publishTree() {
    Files files;
    const QString root = files.path(QStringLiteral("www"));
    QDir().mkpath(root);
    // An unrelated file at the web root must survive publishing.
    files.write(QStringLiteral("www/index.html"), "<p>other site</p>");
    DataBuilder::Options options;
    options.priceLists = {files.csv(QStringLiteral("list.csv"), kSmallList)};
    options.edition = QDate(2025, 7, 16);
    const NameReader reader;
    DataBuilder::publish(options, reader, root);
    const QMap<QString, QByteArray> files_ = tree(root);
    // Two data directories with the same four files, an empty update.cgi and the untouched
    // index.html.
    QCOMPARE(files_.keys(),
             (QStringList{"bookdata/tansy/200908/data1.txt", "bookdata/tansy/200908/data2.txt",
                          "bookdata/tansy/200908/integrity.txt", "bookdata/tansy/200908/topic.html",
                          "bookdata/tansy/testdir/data1.txt", "bookdata/tansy/testdir/data2.txt",
                          "bookdata/tansy/testdir/integrity.txt", "bookdata/tansy/testdir/topic.html",
                          "bookdata/tansy/update.cgi", "index.html"}));
    const DataBuilder::Built built = DataBuilder::prepare(options, reader);
    // Published data1.txt is the plain joined lines, not the scrambled form a build writes.
    QCOMPARE(files_.value(QStringLiteral("bookdata/tansy/200908/data1.txt")),
             TextLines::join(built.databaseLines));
    QCOMPARE(files_.value(QStringLiteral("bookdata/tansy/update.cgi")), QByteArray());

    // Each integrity list has lines of SHA-256 hex, byte size and a path relative to
    // bookdata/tansy. Lines starting with '#' are skipped.
    for (const QString& dir : {QStringLiteral("200908"), QStringLiteral("testdir")}) {
        const QByteArray list = files_.value(QStringLiteral("bookdata/tansy/%1/integrity.txt").arg(dir));
        QVERIFY(list.endsWith("\r\n"));
        QStringList paths;
        for (const QByteArray& line : TextLines::split(list)) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QList<QByteArray> f = line.split('\t');
            QCOMPARE(f.size(), 3);
            const QString path = QString::fromLatin1(f[2]);
            // The update.cgi entry carries a query string; the file it is hashed against is
            // update.cgi itself.
            const QString file =
                QStringLiteral("bookdata/tansy/") +
                (path.startsWith(QLatin1String("update.cgi?")) ? QStringLiteral("update.cgi") : path);
            QVERIFY2(files_.contains(file), qPrintable(file));
            QCOMPARE(f[0], QCryptographicHash::hash(files_.value(file), QCryptographicHash::Sha256).toHex());
            QCOMPARE(f[1].toLongLong(), files_.value(file).size());
            paths.append(path);
        }
        // The entries and their order: the three data files, then the cgi query naming the
        // directory's pdf folder.
        QCOMPARE(paths, (QStringList{dir + "/data1.txt", dir + "/data2.txt", dir + "/topic.html",
                                     "update.cgi?v=kirune&dir=" + dir + "/pdf"}));
    }
}

// Each data directory's list names its edition and carries the publisher's signature of its exact
// bytes; a key that is no private Ed25519 key writes nothing.
void TestPriceList::publishSigned() {
    Files files;
    const QString root = files.path(QStringLiteral("www"));
    DataBuilder::Options options;
    options.priceLists = {files.csv(QStringLiteral("list.csv"), kSmallList)};
    options.edition = QDate(2025, 7, 16);
    // A fresh key pair is generated for each run.
    const EditionSignature::KeyPair key = EditionSignature::generate();
    options.signingKey = key.privatePem;
    const NameReader reader;
    DataBuilder::publish(options, reader, root);
    const QMap<QString, QByteArray> tree_ = tree(root);
    for (const QString& dir : {QStringLiteral("200908"), QStringLiteral("testdir")}) {
        const QByteArray list = tree_.value(QStringLiteral("bookdata/tansy/%1/integrity.txt").arg(dir));
        const QByteArray signature =
            tree_.value(QStringLiteral("bookdata/tansy/%1/integrity.txt.sig").arg(dir));
        // The list names its edition on a '#' line, which is part of the signed bytes.
        QVERIFY(list.contains("#edition\t2025-07-16\r\n"));
        QVERIFY(EditionSignature::verify({key.publicPem}, list, signature));
        // A signature fails under another public key and after a single added line.
        QVERIFY(!EditionSignature::verify({EditionSignature::generate().publicPem}, list, signature));
        QVERIFY(!EditionSignature::verify({key.publicPem}, list + "#\r\n", signature));
    }

    // A public key passed as the signing key is refused with a message mentioning 秘密鍵, and the
    // target folder is never created.
    options.signingKey = key.publicPem;
    const QString other = files.path(QStringLiteral("other"));
    QVERIFY(
        errorOf([&] { DataBuilder::publish(options, reader, other); }).contains(QStringLiteral("秘密鍵")));
    QVERIFY(!QFileInfo::exists(other));
}

void TestPriceList::newsCountsChangesAgainstPrevious() {
    Files files;
    const NameReader reader;
    DataBuilder::Options april;
    april.priceLists = {listFile("drug-price-list-2025-04-01.csv")};
    const QString aprilOut = files.path(QStringLiteral("april"));
    // No previous folder is set, so this build reports no changes.
    DataBuilder::build(april, reader, aprilOut);

    DataBuilder::Options july;
    july.priceLists = {listFile("drug-price-list-2025-07-16.csv")};
    july.genericInfo = listFile("generic-info-2025-07-16.csv");
    july.previous = aprilOut; // a built folder: scrambled data1.txt below Data
    const DataBuilder::Summary s = DataBuilder::build(july, reader, files.path(QStringLiteral("july")));
    // Counts for the committed lists: 90 added, none removed and one repriced against the April
    // build.
    QCOMPARE(s.records, 12434);
    QVERIFY(s.changes.has_value());
    QCOMPARE(s.changes->added, 90);
    QCOMPARE(s.changes->removed, 0);
    QCOMPARE(s.changes->repriced, 1);
    const QString topic =
        AnsiCodec::decode(tree(files.path(QStringLiteral("july"))).value(QStringLiteral("HTML/Topic.html")));
    // The item count is printed with a thousands separator.
    QVERIFY(topic.contains(QStringLiteral("収載品目数 12,434 品目")));
    QVERIFY(topic.contains(QStringLiteral("追加 90 品目、削除 0 品目、薬価変更 1 品目")));

    // the other way round, from a published (plain) data directory
    DataBuilder::publish(july, reader, files.path(QStringLiteral("www")));
    april.previous = files.path(QStringLiteral("www/bookdata/tansy/200908"));
    // Rebuilt into the same April folder: July's 90 additions now count as removals, and the one
    // repriced item counts in both directions.
    const DataBuilder::Summary back = DataBuilder::build(april, reader, aprilOut);
    QCOMPARE(back.changes->added, 0);
    QCOMPARE(back.changes->removed, 90);
    QCOMPARE(back.changes->repriced, 1);
}

// Generates main with a QCoreApplication and no GUI, then runs every slot of TestPriceList.
QTEST_GUILESS_MAIN(TestPriceList)
#include "test_pricelist.moc"
