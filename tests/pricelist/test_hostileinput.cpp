// The data tool against input and output folders made to hurt it: workbooks and CSV files that
// would take unbounded memory, control characters, a line the program's update would refuse, and
// output folders reached through symbolic links. Each fails with a clear message and writes
// nothing, or leaves what the link points to as it was.
#include "pricelist/CsvReader.h"
#include "pricelist/DataBuilder.h"
#include "pricelist/PriceList.h"
#include "pricelist/PriceListError.h"
#include "pricelist/TableFile.h"
#include "pricelist/XlsxReader.h"
#include "reading/NameReader.h"
#include "store/DatabaseWriter.h"
#include "store/TextLines.h"
#include "update/DatabaseCheck.h"
#include "update/UpdateError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <quazip.h>
#include <quazipfile.h>

namespace {

const QString kHeader =
    QStringLiteral("区分,薬価基準収載医薬品コード,成分名,規格,日本薬局方,麻薬,業者名追記,品名,メーカー名,"
                   "診療報酬において加算等の算定対象となる後発医薬品,先発医薬品,"
                   "同一剤形・規格の後発医薬品がある先発医薬品,薬価,経過措置による使用期限,備考");

QString row(const QString& code, const QString& brand) {
    return QStringLiteral("内用薬,%1,ブロモバレリル尿素,１ｇ,局,,,%2,製薬,,,,7.5,,").arg(code, brand);
}

QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const PriceListError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// The bytes of every file below a folder, by relative path; links are not followed.
QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(root).relativeFilePath(path), f.readAll());
    }
    return files;
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A workbook of one worksheet whose sheetData is given as it stands in the XML.
void writeWorkbook(const QString& path, const QByteArray& sheetData) {
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdCreate));
    const QList<QPair<QString, QByteArray>> parts = {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "content-types\"/>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\"?><workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships\"><sheets><sheet name=\"内用薬\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<?xml version=\"1.0\"?><worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    for (const auto& [name, bytes] : parts) {
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
    }
    zip.close();
    QCOMPARE(zip.getZipError(), 0);
}

QByteArray inlineCell(const QByteArray& ref, const QByteArray& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

} // namespace

class TestHostileInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Row and column numbers no worksheet can have, a part that inflates far beyond a price list,
    // a cell no data line can hold, and more cells than any list: each a message, no exhaustion.
    void workbookBeyondTheLimits_data() {
        QTest::addColumn<QByteArray>("sheetData");
        QTest::addColumn<QString>("expected");
        QTest::newRow("row two billion")
            << QByteArray("<row r=\"2000000000\">" + inlineCell("A2000000000", "x") + "</row>")
            << QStringLiteral("2000000000 行目: 行が多すぎます");
        QTest::newRow("column FXSHRXW")
            << QByteArray("<row r=\"2\">" + inlineCell("FXSHRXW2", "x") + "</row>")
            << QStringLiteral("2 行目 列「FXSHRXW」: 列が多すぎます");
        QTest::newRow("sheet that inflates to 80 MiB")
            << QByteArray("<row r=\"1\">" + inlineCell("A1", "x") + "</row>" + QByteArray(80 << 20, ' '))
            << QStringLiteral("展開すると大きすぎます");
        QTest::newRow("cell longer than a data line")
            << QByteArray("<row r=\"3\">" + inlineCell("B3", QByteArray(20000, 'x')) + "</row>")
            << QStringLiteral("3 行目 列「B」: セルの文字が多すぎます（20,000 文字");
        QByteArray sparse;
        for (int r = 1; r <= 400; ++r)
            sparse += "<row r=\"" + QByteArray::number(r) + "\">" +
                      inlineCell("XFD" + QByteArray::number(r), "x") + "</row>";
        QTest::newRow("rows of sixteen thousand cells") << sparse << QStringLiteral("セルが多すぎます");
    }
    void workbookBeyondTheLimits() {
        QFETCH(QByteArray, sheetData);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xlsx"));
        writeWorkbook(path, sheetData);
        const QString message = errorOf([&] { XlsxReader::read(path); });
        QVERIFY2(message.startsWith(path), qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    // A column reference whose letters overflow any integer still reads as beyond the limit.
    void columnIndexNeverOverflows_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("inRange");
        QTest::newRow("XFD, the last column") << QStringLiteral("XFD9") << true;
        QTest::newRow("XFE") << QStringLiteral("XFE9") << false;
        QTest::newRow("FXSHRXW") << QStringLiteral("FXSHRXW2") << false;
        QTest::newRow("thirty letters") << QString(30, QLatin1Char('Z')) << false;
    }
    void columnIndexNeverOverflows() {
        QFETCH(QString, reference);
        QFETCH(bool, inRange);
        const int index = XlsxReader::columnIndex(reference);
        QVERIFY(index >= 0);
        QCOMPARE(index < TableFile::kMaxColumns, inRange);
    }

    // CSV: a file beyond the size limit is refused before it is read, and the cells and lines
    // inside one are bounded, each named by its row and column.
    void csvBeyondTheLimits_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cell longer than a data line")
            << QByteArray("a,b\r\nc," + QByteArray(20000, 'x') + "\r\n")
            << QStringLiteral("2 行目 列「B」: セルの文字が多すぎます（20,000 文字");
        QTest::newRow("more columns than any sheet") << QByteArray("a\r\n" + QByteArray(20000, ',') + "\r\n")
                                                     << QStringLiteral("2 行目: 列が多すぎます");
        QByteArray longLine;
        for (int i = 0; i < 70; ++i)
            longLine += QByteArray(16000, 'y') + ',';
        QTest::newRow("line beyond the limit")
            << QByteArray("a\r\n" + longLine + "\r\n") << QStringLiteral("2 行目: 行が長すぎます");
        QByteArray manyRows;
        for (int i = 0; i < 700000; ++i)
            manyRows += "a,b,c,d,e,f\n";
        QTest::newRow("more cells than any list") << manyRows << QStringLiteral("セルが多すぎます");
    }
    void csvBeyondTheLimits() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString message = errorOf([&] { CsvReader::parse(bytes, QStringLiteral("list.csv")); });
        QVERIFY2(message.startsWith(QStringLiteral("list.csv")), qPrintable(message.left(300)));
        QVERIFY2(message.contains(expected), qPrintable(message.left(300)));
    }

    void csvFileBeyondTheSizeLimit() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(TableFile::kMaxFileBytes + 1)); // sparse: nothing is written
        f.close();
        const QString message = errorOf([&] { CsvReader::read(path); });
        QVERIFY2(message.contains(QStringLiteral("ファイルが大きすぎます（上限 64 MiB）")),
                 qPrintable(message));
    }

    // Control characters other than TAB and line breaks inside quotes never reach the data: the
    // row and the column are named. TAB and line breaks read as spaces.
    void controlCharactersInFields_data() {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("expected"); // empty: accepted
        QTest::addColumn<QString>("read");     // the brand as read, when accepted
        QTest::newRow("NUL") << QStringLiteral("錠A") + QChar(0) + QStringLiteral("B")
                             << QStringLiteral(" 3 行目 列「品名」: 制御文字 (U+0000) が含まれています")
                             << QString();
        QTest::newRow("escape") << QStringLiteral("錠") + QChar(0x1B)
                                << QStringLiteral(" 3 行目 列「品名」: 制御文字 (U+001B) が含まれています")
                                << QString();
        QTest::newRow("DEL") << QStringLiteral("錠") + QChar(0x7F)
                             << QStringLiteral(" 3 行目 列「品名」: 制御文字 (U+007F) が含まれています")
                             << QString();
        QTest::newRow("TAB") << QStringLiteral("錠\tB") << QString() << QStringLiteral("錠 B");
        QTest::newRow("line break inside quotes")
            << QStringLiteral("\"錠\r\nB\"") << QString() << QStringLiteral("錠  B");
    }
    void controlCharactersInFields() {
        QFETCH(QString, brand);
        QFETCH(QString, expected);
        QFETCH(QString, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((QStringList{kHeader, row(QStringLiteral("1121001X1018"), QStringLiteral("ブロモ")),
                             row(QStringLiteral("1121001X1026"), brand)}
                     .join(QStringLiteral("\r\n")) +
                 QStringLiteral("\r\n"))
                    .toUtf8());
        f.close();
        if (expected.isEmpty()) {
            const QVector<PriceItem> items = PriceList::read({path});
            QCOMPARE(items.size(), 2);
            QCOMPARE(items[1].brand, read);
        } else {
            QCOMPARE(errorOf([&] { PriceList::read({path}); }), path + expected);
        }
    }

    // The longest line the tool makes is one the program's update takes; one more character and
    // the tool refuses, naming the preparation, for build and publish alike, writing nothing.
    void lineTheUpdateWouldRefuse() {
        QTemporaryDir dir;
        const NameReader reader;
        const auto options = [&](int brandLength) {
            const QString path = dir.filePath(QStringLiteral("list-%1.csv").arg(brandLength));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write the list");
            f.write((kHeader + QStringLiteral("\r\n") +
                     row(QStringLiteral("1121001X1018"), QString(brandLength, QLatin1Char('A'))) +
                     QStringLiteral("\r\n"))
                        .toUtf8());
            DataBuilder::Options o;
            o.priceLists = {path};
            o.edition = QDate(2025, 7, 16);
            return o;
        };
        const auto longest = [&](const DataBuilder::Built& built) {
            qsizetype n = 0;
            for (const QByteArray& line : TextLines::join(built.databaseLines).split('\n'))
                n = std::max(n, line.size() - (line.endsWith('\r') ? 1 : 0));
            return n;
        };
        // the line grows evenly with the brand name: find the longest name that still fits
        const qsizetype at100 = longest(DataBuilder::prepare(options(100), reader));
        const qsizetype at200 = longest(DataBuilder::prepare(options(200), reader));
        const qsizetype perChar = (at200 - at100) / 100;
        QVERIFY(perChar > 0);
        int fits = 100 + int((DatabaseCheck::kMaxLineBytes - at100) / perChar);
        while (longest(DataBuilder::prepare(options(fits), reader)) > DatabaseCheck::kMaxLineBytes)
            --fits;

        const DataBuilder::Built built = DataBuilder::prepare(options(fits), reader);
        QVERIFY(longest(built) > DatabaseCheck::kMaxLineBytes - perChar);
        try {
            DatabaseCheck::check(TextLines::join(built.databaseLines));
        } catch (const UpdateError& e) {
            QFAIL(qPrintable(e.detail()));
        }

        const DataBuilder::Options tooLong = options(fits + 1);
        const QString out = dir.filePath(QStringLiteral("out"));
        const QString root = dir.filePath(QStringLiteral("www"));
        for (const QString& message : {errorOf([&] { DataBuilder::build(tooLong, reader, out); }),
                                       errorOf([&] { DataBuilder::publish(tooLong, reader, root); })}) {
            QVERIFY2(message.contains(QStringLiteral("1121001X1018")), qPrintable(message.left(300)));
            QVERIFY2(message.contains(QStringLiteral("上限 16,382 バイト")), qPrintable(message.left(300)));
        }
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/bookdata")));
    }

    // An output folder that is a symbolic link: the link itself is replaced by the new output;
    // what it points to stays byte for byte, and no moved-aside folder is left behind.
    void outputThroughSymbolicLink_data() {
        QTest::addColumn<bool>("publish");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("build, link to an earlier output") << false << false;
        QTest::newRow("publish, served tree a link") << true << false;
        QTest::newRow("build, dangling link") << false << true;
    }
    void outputThroughSymbolicLink() {
        QFETCH(bool, publish);
        QFETCH(bool, dangling);
        QTemporaryDir dir;
        const NameReader reader;
        const QString list = dir.filePath(QStringLiteral("list.csv"));
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((kHeader + QStringLiteral("\r\n") +
                 row(QStringLiteral("1121001X1018"), QStringLiteral("ブロモ")) + QStringLiteral("\r\n"))
                    .toUtf8());
        f.close();
        DataBuilder::Options options;
        options.priceLists = {list};
        options.edition = QDate(2025, 7, 16);

        const QString earlier = dir.filePath(QStringLiteral("earlier"));
        if (publish)
            DataBuilder::publish(options, reader, earlier);
        else if (!dangling)
            DataBuilder::build(options, reader, earlier);
        const QString linkTarget = publish ? earlier + QStringLiteral("/bookdata/tansy") : earlier;
        const QMap<QString, QByteArray> before = tree(linkTarget);
        QVERIFY(dangling || !before.isEmpty());

        const QString root = dir.filePath(QStringLiteral("www"));
        const QString link =
            publish ? root + QStringLiteral("/bookdata/tansy") : dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
        QVERIFY(QFile::link(linkTarget, link));
        const QStringList beside = entries(QFileInfo(link).absolutePath());

        options.edition = QDate(2025, 8, 1);
        if (publish)
            DataBuilder::publish(options, reader, root);
        else
            DataBuilder::build(options, reader, link);

        QCOMPARE(tree(linkTarget), before);
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(link).isDir());
        QVERIFY(!tree(link).isEmpty());
        QCOMPARE(entries(QFileInfo(link).absolutePath()), beside); // nothing moved aside stays
    }
};

QTEST_GUILESS_MAIN(TestHostileInput)
#include "test_hostileinput.moc"
