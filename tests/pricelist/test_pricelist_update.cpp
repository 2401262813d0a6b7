// From one edition of the price list to the next through the real update: the April list built
// into a program folder, the July list published, served and fetched.
#include "LoopbackServer.h"
#include "UpdateFixture.h"

#include "app/PageTemplates.h"
#include "pricelist/DataBuilder.h"
#include "pricelist/PriceList.h"
#include "reading/NameReader.h"
#include "search/SearchEngine.h"
#include "selection/StockpileSelection.h"
#include "store/AnsiCodec.h"
#include "store/DataStore.h"
#include "store/Record.h"
#include "support/TempAppFolder.h"
#include "update/EditionImport.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Joins the name to the data/pricelist folder of the source tree; TANSY_SOURCE_DIR must expand to
// a string literal, because it is pasted onto another literal at compile time.
QString listFile(const char* name) {
    return QStringLiteral(TANSY_SOURCE_DIR "/data/pricelist/") + QLatin1String(name);
}

// A file that cannot be opened ends the whole test program through qFatal instead of failing one
// row, so a missing list or built file stops every test here.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// Every search result row of the brand-name mode, as "category/generic name|brand".
QSet<QString> brandRows(const TempAppFolder& app) {
    // Runs a brand-name search over the folder's data with otherwise default criteria and an empty
    // StockpileSelection. It then collects one entry per result link. The templates supply only
    // the table tags, because rows are found by their links and not by the page around them.
    DataStore store(app.folder());
    const PageTemplates templates(QStringLiteral("<table>"), QStringLiteral("</table>"), QString(),
                                  QString());
    SearchEngine::Criteria c;
    c.keywordMode = SearchEngine::BrandNameMode;
    const QString page = SearchEngine::RunSearch(c, store, templates, StockpileSelection()).text();
    QSet<QString> rows;
    const QString link = QStringLiteral("<a href=\"QVDetail:");
    // Each pass finds the next link after the previous one. begin lies just past the prefix, mid
    // at the quote closing the href, and end at the closing tag. A link whose href holds key K and
    // whose text is B gives K percent-decoded, a bar, then B.
    for (qsizetype at = page.indexOf(link); at >= 0; at = page.indexOf(link, at + 1)) {
        const qsizetype begin = at + link.size();
        const qsizetype mid = page.indexOf(QStringLiteral("\">"), begin);
        const qsizetype end = page.indexOf(QStringLiteral("</a>"), mid);
        // the link carries the group key percent-encoded
        rows.insert(QUrl::fromPercentEncoding(page.mid(begin, mid - begin).toUtf8()) + QLatin1Char('|') +
                    page.mid(mid + 2, end - mid - 2));
    }
    // A set, so a row shown twice counts once and the comparisons ignore the page's order.
    return rows;
}

// The preparations whose keys changed from April to July (three renamed, one with a new ingredient
// name) and one that kept its key, by price-list code; July delisted nothing, so the tick that
// left is on a key no edition has.
const char* const kRenamed[] = {"3410537D1020", "7223407D1027", "3420438A1027", "6311403D1029"};
const char* const kUnchanged = "1149019F1560";

QString keyOfCode(const QStringList& databaseLines, const QString& code) {
    for (qsizetype i = 1; i < databaseLines.size(); ++i) {
        const Record r(databaseLines[i]);
        if (r.text(2) == code)
            return r.selectionEntry();
    }
    return QString();
}

// Ticks on the April keys of kRenamed and kUnchanged, and one on a preparation no longer listed.
QByteArray tickAprilKeys(const QString& aprilBuilt, const TempAppFolder& app) {
    // The April records are turned back into lines so that one keyOfCode serves both April's built
    // file and July's prepared lines; record 0 is therefore skipped as a header here too.
    const auto april = DataStore::load(aprilBuilt + QStringLiteral("/Data/data1.txt")).set;
    QStringList lines;
    for (const Record& r : april->records)
        lines.append(r.line().toString());
    QStringList ticks;
    for (const char* code : kRenamed)
        ticks.append(keyOfCode(lines, QLatin1String(code)));
    ticks.append(keyOfCode(lines, QLatin1String(kUnchanged)));
    ticks.append(QStringLiteral("/9999/薬価基準から削除/削除された錠/"));
    QByteArray bytes;
    // Ticks go out in a fixed order: the four renamed codes, then the unchanged one, then the
    // unlisted key. Each is encoded by AnsiCodec and ended with CR LF. checkTicksMoved relies on
    // this order when it reads the unchanged key at index 4.
    for (const QString& t : ticks) {
        if (t.isEmpty())
            qFatal("a preparation of the test is not in April's list");
        bytes += AnsiCodec::encode(t) + "\r\n";
    }
    // The bytes are returned as well as written, so the check after the update compares against
    // exactly what was ticked before it.
    app.writeBytes(QStringLiteral("\\Data\\Checked.txt"), bytes);
    return bytes;
}

void checkTicksMoved(const QByteArray& before, const DataBuilder::Built& july, const TempAppFolder& app,
                     const TickMigration::Result& result) {
    // Both states are split on CR LF with empty parts dropped, so the final line end adds no empty
    // entry.
    const QStringList was = AnsiCodec::decode(before).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList now = AnsiCodec::decode(app.readBytes(QStringLiteral("\\Data\\Checked.txt")))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList expected;
    for (const char* code : kRenamed) {
        const QString julyKey = keyOfCode(july.databaseLines, QLatin1String(code));
        // A July key that is empty, or already among the April ticks, would mean the code was not
        // renamed and no move could be seen. The code itself is the failure message.
        QVERIFY2(!julyKey.isEmpty() && !was.contains(julyKey), code);
        expected.append(julyKey);
    }
    expected.append(keyOfCode(july.databaseLines, QLatin1String(kUnchanged)));
    // was[4] is the fifth tick written, the unchanged preparation's April key, so it must equal
    // its July key.
    QCOMPARE(expected.last(), was[4]);
    // The unlisted key is expected back unchanged and last. result.left stays empty, and moved
    // counts only the four renamed ticks.
    expected.append(was.last());
    QCOMPARE(now, expected);
    QCOMPARE(result.moved, 4);
    QCOMPARE(result.left, QStringList());
}

} // namespace

// QtTest runs the slots in turn; updateToTheNextEdition gets its rows from
// updateToTheNextEdition_data, one per way of serving the July list.
class TestPriceListUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updateToTheNextEdition_data();
    void updateToTheNextEdition();
    void importTheNextEdition();
};

// Q_DECLARE_METATYPE lets Served be used as a QTest column.
enum class Served { Loopback, Python, Folder };
Q_DECLARE_METATYPE(Served)

void TestPriceListUpdate::updateToTheNextEdition_data() {
    QTest::addColumn<Served>("served");
    QTest::newRow("loopback server, query ignored") << Served::Loopback;
    QTest::newRow("python3 -m http.server") << Served::Python;
    QTest::newRow("published folder") << Served::Folder;
}

void TestPriceListUpdate::updateToTheNextEdition() {
    QFETCH(Served, served);
    // Only the Python row needs python3, so only that row is skipped when it is not on the PATH.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (served == Served::Python && python.isEmpty())
        QSKIP("python3 is not installed");
    const NameReader reader;
    QTemporaryDir work;

    // the program folder on the April list
    DataBuilder::Options april;
    april.priceLists = {listFile("drug-price-list-2025-04-01.csv")};
    april.genericInfo = listFile("generic-info-2025-07-16.csv");
    const QString built = work.filePath(QStringLiteral("april"));
    DataBuilder::build(april, reader, built);
    TempAppFolder app;
    // Copies the built database files into the program folder's Data folder. TempAppFolder takes
    // backslash paths, while the built folder is read with forward slashes.
    for (const char* name : {"data1.txt", "data1o.txt", "data1n.txt", "data1h.txt", "data2.txt"})
        app.writeBytes(QStringLiteral("\\Data\\") + QLatin1String(name),
                       readAll(built + QStringLiteral("/Data/") + QLatin1String(name)));
    app.writeBytes(QStringLiteral("\\HTML\\Topic.html"), readAll(built + QStringLiteral("/HTML/Topic.html")));
    const QSet<QString> before = brandRows(app);
    // More than 5000 brand rows shows the April data is loaded and searchable before the update,
    // so the later absence checks mean something.
    QVERIFY(before.size() > 5000);
    const QByteArray ticks = tickAprilKeys(built, app);

    // the July list published, with April as the previous edition
    DataBuilder::Options july;
    july.priceLists = {listFile("drug-price-list-2025-07-16.csv")};
    july.genericInfo = listFile("generic-info-2025-07-16.csv");
    // With April as previous, publish compares the two editions. It expects 90 additions, the same
    // count checked below against the prepared lists and in importTheNextEdition.
    july.previous = built;
    const QString root = work.filePath(QStringLiteral("www"));
    const DataBuilder::Summary published = DataBuilder::publish(july, reader, root);
    QCOMPARE(published.changes->added, 90);

    // served as a static web server serves the tree: the query of the document list is ignored
    LoopbackServer server;
    QProcess httpServer;
    const QString tree = root + QStringLiteral("/bookdata/tansy");
    if (served == Served::Python) {
        const quint16 port = LoopbackServer::closedPort();
        httpServer.setProgram(python);
        httpServer.setArguments({QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                                 QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--directory"), root});
        httpServer.start();
        QVERIFY(httpServer.waitForStarted());
        QTcpSocket probe;
        // waitForStarted only says the process began, so the port is probed until it accepts.
        // There are at most 100 tries, each waiting up to 100 ms to connect and 100 ms more after
        // a failure. That gives about 20 seconds before the comparison below fails.
        for (int i = 0; i < 100 && probe.state() != QAbstractSocket::ConnectedState; ++i) {
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (!probe.waitForConnected(100))
                QTest::qWait(100);
        }
        QCOMPARE(probe.state(), QAbstractSocket::ConnectedState);
        probe.disconnectFromHost();
        UpdateFixture::setUpdateServer(app, QStringLiteral("http://127.0.0.1:%1/bookdata/tansy/").arg(port));
    } else if (served == Served::Loopback) {
        QVERIFY(server.listen());
        // Every file under tree is served at its path relative to tree.
        QDirIterator it(tree, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            server.setFile(QDir(tree).relativeFilePath(path), readAll(path));
        }
        // The update.cgi requests for dirs 200908 and testdir are registered with their query
        // strings. Both are answered with the same static update.cgi, as a static server that
        // ignores the query would answer them.
        for (const QString& dir : {QStringLiteral("200908"), QStringLiteral("testdir")})
            server.setFile(QStringLiteral("update.cgi?v=kirune&dir=%1/pdf").arg(dir),
                           readAll(tree + QStringLiteral("/update.cgi")));
        UpdateFixture::setUpdateServer(app, server.baseUrl());
    } else {
        // A file URL to tree, ending in a slash so that relative names resolve inside it.
        UpdateFixture::setUpdateServer(app, QUrl::fromLocalFile(tree + QLatin1Char('/')).toString());
    }
    UpdateProcedure procedure(app.folder(), false);
    const UpdateFixture::Result result = UpdateFixture::run(procedure);
    // python3 is stopped before the checks, because a failing QVERIFY returns from the test at
    // once.
    if (httpServer.state() != QProcess::NotRunning) {
        httpServer.terminate();
        httpServer.waitForFinished();
    }
    QVERIFY2(result.ended, "the update did not end");
    QVERIFY2(result.outcome == UpdateProcedure::Outcome::Completed, qPrintable(result.message));

    // the 90 preparations new in July are found, among all 12,434
    const QVector<PriceItem> aprilItems = PriceList::read(april.priceLists);
    QSet<QString> aprilCodes;
    for (const PriceItem& item : aprilItems)
        aprilCodes.insert(item.code);
    const DataBuilder::Built julyData = DataBuilder::prepare(july, reader);
    QSet<QString> added;
    for (qsizetype i = 1; i < julyData.databaseLines.size(); ++i) {
        const Record r(julyData.databaseLines[i]);
        if (!aprilCodes.contains(r.text(2)))
            added.insert(r.text(Record::CategoryNo) + QLatin1Char('/') + r.text(Record::GenericName) +
                         QLatin1Char('|') + r.text(Record::BrandName));
    }
    QCOMPARE(added.size(), 90);
    const QSet<QString> after = brandRows(app);
    for (const QString& row : added) {
        QVERIFY2(after.contains(row), qPrintable(row));
        QVERIFY2(!before.contains(row), qPrintable(row));
    }
    // The 12,434 preparations plus the first line of data1.txt, read back through readScrambled.
    QCOMPARE(
        DataStore(app.folder()).readScrambled(app.path(QStringLiteral("\\Data\\data1.txt")))->records.size(),
        12434 + 1);
    // Topic.html and data2.txt must be byte for byte those of the tree's 200908 folder.
    QCOMPARE(readAll(app.path(QStringLiteral("\\HTML\\Topic.html"))),
             readAll(tree + QStringLiteral("/200908/topic.html")));
    QCOMPARE(readAll(app.path(QStringLiteral("\\Data\\data2.txt"))),
             readAll(tree + QStringLiteral("/200908/data2.txt")));
    checkTicksMoved(ticks, julyData, app, procedure.ticks());
}

// The same edition read from the ministry's files in the program.
void TestPriceListUpdate::importTheNextEdition() {
    const NameReader reader;
    QTemporaryDir work;
    DataBuilder::Options april;
    april.priceLists = {listFile("drug-price-list-2025-04-01.csv")};
    april.genericInfo = listFile("generic-info-2025-07-16.csv");
    const QString built = work.filePath(QStringLiteral("april"));
    DataBuilder::build(april, reader, built);
    TempAppFolder app;
    // Edition.txt is copied here along with the database files, while Topic.html is not.
    for (const char* name :
         {"data1.txt", "data1o.txt", "data1n.txt", "data1h.txt", "data2.txt", "Edition.txt"})
        app.writeBytes(QStringLiteral("\\Data\\") + QLatin1String(name),
                       readAll(built + QStringLiteral("/Data/") + QLatin1String(name)));
    const QByteArray ticks = tickAprilKeys(built, app);

    // EditionImport reports through its finished signal, so a local event loop waits for it. The
    // connection is made before start. outcome starts as Failed, so only a reported Completed
    // passes.
    EditionImport import(app.folder());
    QEventLoop loop;
    EditionImport::Outcome outcome = EditionImport::Outcome::Failed;
    connect(&import, &EditionImport::finished, &loop, [&](EditionImport::Outcome o) {
        outcome = o;
        loop.quit();
    });
    import.start({listFile("generic-info-2025-07-16.csv"), listFile("drug-price-list-2025-07-16.csv")});
    loop.exec();
    QVERIFY2(outcome == EditionImport::Outcome::Completed, qPrintable(import.error()));
    QCOMPARE(import.summary().edition, QDate(2025, 7, 16));
    QCOMPARE(import.summary().changes->added, 90);

    DataBuilder::Options july;
    july.priceLists = {listFile("drug-price-list-2025-07-16.csv")};
    july.genericInfo = listFile("generic-info-2025-07-16.csv");
    // July is prepared as the data tool builds it, to compare against what the import installed.
    const DataBuilder::Built julyData = DataBuilder::prepare(july, reader);
    // the database as the data tool builds it
    const auto installed = DataStore::load(app.path(QStringLiteral("\\Data\\data1.txt"))).set;
    QCOMPARE(installed->records.size(), julyData.databaseLines.size());
    for (qsizetype i = 0; i < installed->records.size(); i += 997)
        QCOMPARE(installed->records[i].line().toString(), julyData.databaseLines[i]);
    // The import must move the ticks just as the served update does.
    checkTicksMoved(ticks, julyData, app, import.ticks());
}

QTEST_GUILESS_MAIN(TestPriceListUpdate)
#include "test_pricelist_update.moc"
