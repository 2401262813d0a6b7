/*
 * Runs the whole update procedure end to end against a loopback HTTP server or a local folder, and
 * checks the download, the database rebuild, the document selection and the journal-based
 * replacement and recovery. Beside these it checks, without a server, the parsing of the server
 * setting, URL building, list date parsing and document selection. A typical test writes previous
 * data into a TempAppFolder, serves a sample tree, points the setting at the server and runs an
 * UpdateProcedure through UpdateFixture::run. It then compares stored files, server requests and
 * folder snapshots. Failure and cancel tests prove that nothing changed by comparing snapshots
 * taken before and after the run. Recovery tests write staged files and journal text directly and
 * call UpdateJournal::recover.
 */
#include "LoopbackServer.h"
#include "UpdateFixture.h"

#include "store/AnsiCodec.h"
#include "store/EditionDate.h"
#include "store/EditionSummary.h"
#include "store/LineCodec.h"
#include "store/TextLines.h"
#include "support/DatabaseOracle.h"
#include "update/UpdateError.h"
#include "update/UpdateJournal.h"
#include "update/UpdateServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

using Outcome = UpdateProcedure::Outcome;

namespace {

// data1.txt is stored as scrambled hexadecimal, so each line is decoded with LineCodec before
// being compared with the tree's database lines.
QStringList readDecoded(const TempAppFolder& app, const QString& relative) {
    QStringList out;
    TextLines::forEach(app.readBytes(relative),
                       [&](QByteArrayView l) { out.append(LineCodec::decode(l.data(), l.size())); });
    return out;
}

// Step texts 1 to kSteps in order: the full status list a completed run reports.
QStringList allSteps() {
    QStringList steps;
    for (int i = 1; i <= UpdateProcedure::kSteps; ++i)
        steps.append(UpdateProcedure::stepText(i));
    return steps;
}

// Only document fetches contain "pdf/". The list request ends in "dir=200908/pdf" with no slash
// after it, so it is left out. Sorting makes the comparison independent of the order of the
// fetches.
QStringList documentRequests(const LoopbackServer& server) {
    QStringList out;
    for (const QString& r : server.requests())
        if (r.contains(QLatin1String("pdf/"), Qt::CaseInsensitive))
            out.append(r);
    out.sort();
    return out;
}

// After a completed, failed or cancelled run the staging folder is expected to be removed.
bool stagingGone(const TempAppFolder& app) {
    return !QFileInfo::exists(UpdateJournal(app.folder()).stagingDir());
}

// The kinds of trouble the failure table sets up.
enum class Trouble {
    // Troubles without their own response (missing files, refused connection, silence, settings)
    // are set up in the second switch of failureKeepsPreviousData, after the tree is served.
    DatabaseMissing,
    Data2ServerError,
    TopicMissing,
    ConnectionRefused,
    DatabaseTruncated,
    DocumentTruncated,
    HtmlInsteadOfDatabase,
    ShortLine,
    NoRecords,
    HeaderOnly,
    NotShiftJis,
    LineTooLong,
    BadDate,
    MissingDate,
    ListMissing,
    ServerDiesInDatabase,
    ServerDiesInDocument,
    ServerSilent,
    Compressed,
    NoSetting,
    SettingWithoutPath,
};

} // namespace

// Lets Trouble be a data column read with QFETCH.
Q_DECLARE_METATYPE(Trouble)

class TestUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A whole update: every file stored as fetched, the database rebuilt as the index builder
    // builds it, only the documents that are missing or older fetched, nothing left over.
    void fullUpdateReplacesEverything() {
        // Two trees are served, the normal directory and the test directory. The request checks
        // below then show that a normal run reads only from 200908/.
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        LoopbackServer server;
        QVERIFY(server.listen());
        const UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        UpdateFixture::serve(server, QStringLiteral("200908/"), tree);
        UpdateFixture::serve(server, QStringLiteral("testdir/"),
                             UpdateFixture::sampleTree(QStringLiteral("testdir/")));
        UpdateFixture::setUpdateServer(app, server.baseUrl());

        // The false argument is the normal mode; with true, operationCheckUsesTestDirectory shows
        // the test directory chosen instead.
        UpdateProcedure procedure(app.folder(), false);
        QCOMPARE(procedure.updateDir(), QStringLiteral("200908/"));
        const auto result = UpdateFixture::run(procedure);
        QVERIFY(result.ended);
        QCOMPARE(result.outcome, Outcome::Completed);
        // A completed run reports every step text once, in order.
        QCOMPARE(result.statuses, allSteps());

        // stored byte for byte, no line end added
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data2.txt")), tree.data2);
        QCOMPARE(app.readBytes(QStringLiteral("\\html\\topic.html")), tree.topic);
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Update.txt")), tree.updateList);

        // data1.txt: every line in download order; the indexes: lines 1..n in the builder's orders
        // byte for byte what each line scrambled with its own key and the literal exchange rule
        // give: the files the importer and the sample generator write for these lines and keys
        QStringList written;
        QVector<quint8> keys;
        // `read` returns the files found and fills in the lines written and the key used for each
        // line. `expected` rebuilds the files from those same lines and keys, so the indexes are
        // compared byte for byte.
        const DatabaseOracle::Files got =
            DatabaseOracle::read(app.path(QStringLiteral("\\Data")), &written, &keys);
        QCOMPARE(written, tree.database);
        const DatabaseOracle::Files want = DatabaseOracle::expected(tree.database, keys);
        QCOMPARE(got.data, want.data);
        QCOMPARE(got.o, want.o);
        QCOMPARE(got.n, want.n);
        QCOMPARE(got.h, want.h);
        // scrambled: hexadecimal text only, CR LF after every line
        const QByteArray data1 = app.readBytes(QStringLiteral("\\Data\\data1.txt"));
        // Every line, the last included, ends in CR LF, so the number of CR LF pairs equals the
        // number of database lines.
        QVERIFY(data1.endsWith("\r\n"));
        QCOMPARE(data1.count("\r\n"), tree.database.size());
        // Any byte other than an uppercase hex digit, CR or LF fails the check.
        for (char c : data1)
            QVERIFY(QByteArrayView("0123456789ABCDEF\r\n").contains(c));

        // documents: missing and older fetched, equal time and newer kept, foreign and wrong case
        // ignored, names climbing out of the PDF folder refused
        QCOMPARE(documentRequests(server),
                 (QStringList{QStringLiteral("200908/pdf/new.pdf"), QStringLiteral("200908/pdf/sub/old.pdf"),
                              QStringLiteral("200908/pdf/日本語 #1.pdf")}));
        QCOMPARE(app.readBytes(QStringLiteral("\\PDF\\new.pdf")),
                 tree.documents[QStringLiteral("200908/pdf/new.pdf")]);
        QCOMPARE(app.readBytes(QStringLiteral("\\pdf\\sub\\old.pdf")),
                 tree.documents[QStringLiteral("200908/pdf/sub/old.pdf")]);
        QCOMPARE(app.readBytes(QStringLiteral("\\PDF\\日本語 #1.pdf")),
                 tree.documents[QStringLiteral("200908/pdf/日本語 #1.pdf")]);
        // Documents whose time equals or is newer than the list's entry keep their previous
        // contents.
        QCOMPARE(app.readBytes(QStringLiteral("\\PDF\\same.pdf")), QByteArray("%PDF-1.4 same document"));
        QCOMPARE(app.readBytes(QStringLiteral("\\PDF\\newer.pdf")), QByteArray("%PDF-1.4 newer document"));
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("\\PDF\\case.pdf"))));
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("\\PDF\\foreign.pdf"))));
        // A name climbing out of the PDF folder creates nothing outside the application root.
        QVERIFY(!QFileInfo::exists(QDir(app.folder().root()).filePath(QStringLiteral("../evil.pdf"))));
        // Refused names are reported as the list gives them, both the forward-slash climb and the
        // backslash one.
        QCOMPARE(procedure.refusedDocuments(), (QStringList{QStringLiteral("200908/pdf/../../evil.pdf"),
                                                            QStringLiteral("200908/pdf/..\\evil2.pdf")}));
        QCOMPARE(procedure.fetchedDocuments().size(), 3);

        // the download and the staging folder are gone; the document list stays
        QVERIFY(stagingGone(app));
        // The temporary download name is gone once the replacement has finished.
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("\\Data\\data1.org.txt"))));

        // a second run finds every document current
        server.clearRequests();
        UpdateProcedure again(app.folder(), false);
        QCOMPARE(UpdateFixture::run(again).outcome, Outcome::Completed);
        QCOMPARE(documentRequests(server), QStringList());
    }

    // The selection follows renamed preparations by their code, in the same replacement as the
    // database; the stockpile CSV and the summary of the replaced edition come with it.
    void ticksFollowTheUpdate() {
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        // Three ticked lines in code/name/brand form: codes 114 and 112 appear in the new data
        // under new brand names, code 999 appears nowhere.
        const QByteArray ticks = AnsiCodec::encode(QStringLiteral(
            "/114/アスピリン/旧バファリン/\r\n/999/廃止/廃止錠/\r\n/112/エスタゾラム/旧ユーロジン/\r\n"));
        app.writeBytes(QStringLiteral("\\Data\\Checked.txt"), ticks);
        // An edition date written before the update becomes the date of the summary kept for the
        // replaced edition.
        app.writeBytes(QStringLiteral("\\Data\\Edition.txt"), EditionDate::toBytes(QDate(2025, 4, 1)));
        LoopbackServer server;
        QVERIFY(server.listen());
        UpdateFixture::serve(server, QStringLiteral("200908/"),
                             UpdateFixture::sampleTree(QStringLiteral("200908/")));
        UpdateFixture::setUpdateServer(app, server.baseUrl());

        UpdateProcedure procedure(app.folder(), false);
        QCOMPARE(UpdateFixture::run(procedure).outcome, Outcome::Completed);
        QCOMPARE(AnsiCodec::decode(app.readBytes(QStringLiteral("\\Data\\Checked.txt"))),
                 QStringLiteral("/114/アスピリン/バファリン配合錠200908/\r\n/999/廃止/廃止錠/\r\n"
                                "/112/エスタゾラム/ユーロジン１ｍｇ錠/\r\n"));
        // Two lines changed brand name; the 999 line stays as it was and counts as neither moved
        // nor left.
        QCOMPARE(procedure.ticks().moved, 2);
        // a line no edition knew stays without being reported
        QCOMPARE(procedure.ticks().left, QStringList());
        const QString csv = AnsiCodec::decode(app.readBytes(QStringLiteral("\\Data\\Bichiku.csv")));
        QVERIFY2(csv.contains(QStringLiteral("バファリン配合錠200908")) &&
                     csv.contains(QStringLiteral("ユーロジン１ｍｇ錠")),
                 qPrintable(csv));
        // The stockpile CSV holds three CR LF pairs in all.
        QCOMPARE(csv.count(QStringLiteral("\r\n")), 3);
        const EditionSummary previous =
            EditionSummary::parse(app.readBytes(QStringLiteral("\\Data\\PreviousEdition.txt")),
                                  QStringLiteral("PreviousEdition.txt"));
        // The summary of the replaced data carries the date written at the start.
        QCOMPARE(previous.edition(), QDate(2025, 4, 1));
        // The previous data written by UpdateFixture gives two entries, and the first keeps the
        // old brand name.
        QCOMPARE(previous.entries().size(), 2);
        QCOMPARE(previous.entries().first().brandName, QStringLiteral("旧バファリン"));
        // a server without an integrity list names no edition
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Edition.txt")), QByteArray());

        // the same data again: nothing moves; with no edition named, the summary is of the set replaced
        UpdateProcedure again(app.folder(), false);
        // The second run replaces the data with itself. The summary now covers the set just
        // replaced, one entry per database line except the first, header line, hence size() - 1.
        QCOMPARE(UpdateFixture::run(again).outcome, Outcome::Completed);
        QCOMPARE(again.ticks().moved, 0);
        QCOMPARE(
            EditionSummary::parse(app.readBytes(QStringLiteral("\\Data\\PreviousEdition.txt")), QString())
                .entries()
                .size(),
            UpdateFixture::sampleTree(QStringLiteral("200908/")).database.size() - 1);
    }

    // Operation-check mode reads the server's test directory, for the files and the list alike.
    void operationCheckUsesTestDirectory() {
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        LoopbackServer server;
        QVERIFY(server.listen());
        const UpdateFixture::Tree test = UpdateFixture::sampleTree(QStringLiteral("testdir/"));
        UpdateFixture::serve(server, QStringLiteral("200908/"),
                             UpdateFixture::sampleTree(QStringLiteral("200908/")));
        UpdateFixture::serve(server, QStringLiteral("testdir/"), test);
        UpdateFixture::setUpdateServer(app, server.baseUrl());

        // true selects operation-check mode; the update directory becomes testdir/.
        UpdateProcedure procedure(app.folder(), true);
        QCOMPARE(procedure.updateDir(), QStringLiteral("testdir/"));
        QCOMPARE(UpdateFixture::run(procedure).outcome, Outcome::Completed);
        // Every request, the list request included, must come from the test directory, although
        // the normal tree is served as well.
        for (const QString& r : server.requests())
            QVERIFY2(r.startsWith(QLatin1String("testdir/")) ||
                         r == QLatin1String("update.cgi?v=kirune&dir=testdir/pdf"),
                     qPrintable(r));
        QVERIFY(server.requests().contains(QStringLiteral("update.cgi?v=kirune&dir=testdir/pdf")));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data2.txt")), test.data2);
        QCOMPARE(app.readBytes(QStringLiteral("\\HTML\\Topic.html")), test.topic);
        QCOMPARE(readDecoded(app, QStringLiteral("\\Data\\data1.txt")), test.database);
        QCOMPARE(documentRequests(server), (QStringList{QStringLiteral("testdir/pdf/new.pdf"),
                                                        QStringLiteral("testdir/pdf/sub/old.pdf"),
                                                        QStringLiteral("testdir/pdf/日本語 #1.pdf")}));
    }

    // A list without a document of this directory ends the update normally after step 10's text.
    void listWithoutDocuments_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank lines") << QByteArray("\r\n\r\n\r\n");
        // None of these lines belongs to 200908/pdf/: another directory, an upper-case PDF,
        // another folder, a prefixed directory. The last one's unreadable date fails nothing
        // because the line is not taken as one of this directory's documents.
        QTest::newRow("all foreign") << QByteArray("testdir/pdf/a.pdf\t2024/01/01 00:00:00\r\n"
                                                   "200908/PDF/b.pdf\t2024/01/01 00:00:00\r\n"
                                                   "200908/doc/c.pdf\t2024/01/01 00:00:00\r\n"
                                                   "x200908/pdf/d.pdf\tnot a date\r\n");
    }
    void listWithoutDocuments() {
        QFETCH(QByteArray, list);
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        LoopbackServer server;
        QVERIFY(server.listen());
        UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        tree.updateList = list;
        UpdateFixture::serve(server, QStringLiteral("200908/"), tree);
        UpdateFixture::setUpdateServer(app, server.baseUrl());
        // Taken before the run, so that the documents that exist beforehand can be shown unchanged
        // afterwards.
        const auto before = UpdateFixture::snapshot(app);

        UpdateProcedure procedure(app.folder(), false);
        const auto result = UpdateFixture::run(procedure);
        QCOMPARE(result.outcome, Outcome::Completed);
        // The run still ends after step 10's text even though nothing is fetched.
        QCOMPARE(result.statuses.last(), UpdateProcedure::stepText(10));
        QCOMPARE(documentRequests(server), QStringList());
        // The list is stored as served, even when it is empty.
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Update.txt")), list);
        const auto after = UpdateFixture::snapshot(app);
        // The documents that were already present are left untouched when the list names none of
        // them.
        for (const char* doc : {"PDF/sub/old.pdf", "PDF/same.pdf", "PDF/newer.pdf"})
            QCOMPARE(after.value(QLatin1String(doc)), before.value(QLatin1String(doc)));
        QVERIFY(stagingGone(app));
    }

    // Every failure leaves the whole application folder as it was, and says what failed and that
    // the previous data stays in use.
    void failureKeepsPreviousData_data() {
        // Each row sets up one trouble. The expected text is a part of the failure message that
        // names the cause.
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QString>("expected"); // part of the message
        QTest::newRow("404 database") << Trouble::DatabaseMissing << QStringLiteral("HTTP 404");
        QTest::newRow("500 document table") << Trouble::Data2ServerError << QStringLiteral("HTTP 500");
        QTest::newRow("404 news page") << Trouble::TopicMissing << QStringLiteral("topic.html");
        QTest::newRow("connection refused")
            << Trouble::ConnectionRefused << QStringLiteral("接続できませんでした");
        QTest::newRow("truncated database")
            << Trouble::DatabaseTruncated << QStringLiteral("途中で切れました");
        QTest::newRow("truncated document")
            << Trouble::DocumentTruncated << QStringLiteral("途中で切れました");
        QTest::newRow("html page as database") << Trouble::HtmlInsteadOfDatabase << QStringLiteral("HTML");
        QTest::newRow("line of 36 columns") << Trouble::ShortLine << QStringLiteral("3 行目の列が 36 個");
        QTest::newRow("empty database") << Trouble::NoRecords << QStringLiteral("レコードがありません");
        // A database holding only its first, header line counts as having no records, the same as
        // an empty one.
        QTest::newRow("header line only") << Trouble::HeaderOnly << QStringLiteral("レコードがありません");
        QTest::newRow("not code page 932") << Trouble::NotShiftJis << QStringLiteral("シフトJIS");
        // 16,400 extra characters on one line make it too long to scramble.
        QTest::newRow("line too long to scramble") << Trouble::LineTooLong << QStringLiteral("長すぎます");
        QTest::newRow("bad date in list") << Trouble::BadDate << QStringLiteral("日時を読み取れません");
        QTest::newRow("no date in list") << Trouble::MissingDate << QStringLiteral("日時を読み取れません");
        QTest::newRow("404 document list") << Trouble::ListMissing << QStringLiteral("PDF一覧");
        QTest::newRow("server dies in database")
            << Trouble::ServerDiesInDatabase << QStringLiteral("途中で切れました");
        QTest::newRow("server dies in document") << Trouble::ServerDiesInDocument << QStringLiteral("PDF");
        QTest::newRow("server silent") << Trouble::ServerSilent << QStringLiteral("時間切れ");
        QTest::newRow("compressed document table") << Trouble::Compressed << QStringLiteral("圧縮");
        QTest::newRow("no server setting") << Trouble::NoSetting << QStringLiteral("UpdateServer.txt");
        QTest::newRow("setting without bookdata/tansy/")
            << Trouble::SettingWithoutPath << QStringLiteral("bookdata/tansy/");
    }
    // The trouble is set up in two phases around serving the tree. The run must then fail with the
    // expected cause and the keep-previous-data sentence, and leave the folder exactly as it was.
    void failureKeepsPreviousData() {
        QFETCH(Trouble, trouble);
        QFETCH(QString, expected);
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        LoopbackServer server;
        QVERIFY(server.listen());
        UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        const QString d = QStringLiteral("200908/");
        QString base = server.baseUrl();
        // Only the silent server shortens the timeout, to one second, so the test does not wait
        // out the default.
        int timeoutMs = UpdateProcedure::kDefaultTimeoutMs;
        LoopbackServer::Response response;
        // A non-empty target makes the custom response replace what serving the tree put at that
        // path.
        QString target;

        // The first switch edits the tree or builds a custom response before serving. The troubles
        // handled after serving do nothing here.
        switch (trouble) {
        case Trouble::DatabaseMissing:
        case Trouble::TopicMissing:
        case Trouble::ListMissing:
        case Trouble::NoSetting:
        case Trouble::SettingWithoutPath:
        case Trouble::ConnectionRefused:
        case Trouble::ServerSilent:
            break;
        case Trouble::Data2ServerError:
            target = d + QStringLiteral("data2.txt");
            response.status = 500;
            response.body = "<html><body>Internal Server Error</body></html>";
            break;
        case Trouble::DatabaseTruncated:
            target = d + QStringLiteral("data1.txt");
            response.body = UpdateFixture::databaseBytes(tree.database);
            response.behaviour = LoopbackServer::Behaviour::Truncate;
            break;
        case Trouble::DocumentTruncated:
            target = d + QStringLiteral("pdf/new.pdf");
            response.body = "%PDF-1.4 only the beginning";
            response.behaviour = LoopbackServer::Behaviour::Truncate;
            break;
        case Trouble::HtmlInsteadOfDatabase:
            target = d + QStringLiteral("data1.txt");
            response.body = "<!DOCTYPE html>\r\n<html><head><title>Error</title></head>"
                            "<body>Maintenance</body></html>\r\n";
            response.contentType = "text/html";
            break;
        case Trouble::ShortLine: {
            QStringList cols = tree.database[2].split(QLatin1Char('\t'));
            cols.removeLast();
            tree.database[2] = cols.join(QLatin1Char('\t'));
            break;
        }
        case Trouble::NoRecords:
            tree.database.clear();
            break;
        case Trouble::HeaderOnly:
            // Keeps only the first line of the database.
            tree.database = tree.database.mid(0, 1);
            break;
        case Trouble::NotShiftJis:
            target = d + QStringLiteral("data1.txt");
            response.body = UpdateFixture::databaseBytes(tree.database);
            // a lead byte followed by a byte no character starts with
            response.body.insert(response.body.indexOf("\r\n") + 10, QByteArray("\x81\x7f", 2));
            break;
        case Trouble::LineTooLong:
            tree.database[3] += QString(16400, QLatin1Char('x'));
            break;
        case Trouble::BadDate:
            // The appended line belongs to this directory and has month 13, day 45, so unlike a
            // foreign line its date must be read, and the read fails.
            tree.updateList += "\r\n200908/pdf/late.pdf\t2024/13/45 10:00:00\r\n";
            break;
        case Trouble::MissingDate:
            // A line with a name and no tab-separated date at all.
            tree.updateList += "\r\n200908/pdf/late.pdf\r\n";
            break;
        case Trouble::ServerDiesInDatabase:
            target = d + QStringLiteral("data1.txt");
            // A larger generated database, so that the server can die partway through a body of
            // some size.
            response.body = UpdateFixture::databaseBytes(UpdateFixture::generatedDatabase(3000, 5));
            response.behaviour = LoopbackServer::Behaviour::Die;
            break;
        case Trouble::Compressed:
            target = d + QStringLiteral("data2.txt");
            response.body = QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8);
            // Announcing a compressed coding on the document table is what makes the head judgment
            // refuse it.
            response.extraHeaders = "Content-Encoding: gzip\r\n";
            break;
        case Trouble::ServerDiesInDocument:
            target = d + QStringLiteral("pdf/sub/old.pdf");
            // A 4 MiB document body that the server abandons partway, during the document step.
            response.body = QByteArray(4 * 1024 * 1024, 'P');
            response.behaviour = LoopbackServer::Behaviour::Die;
            break;
        }
        // Serving comes after the tree edits so that they take effect. setResponse comes after
        // serving so that it overrides the file served at the target.
        UpdateFixture::serve(server, d, tree);
        if (!target.isEmpty())
            server.setResponse(target, response);
        // These troubles remove a served file or change the address after serving; the removals
        // need the files to have been served first.
        switch (trouble) {
        case Trouble::DatabaseMissing:
            server.remove(d + QStringLiteral("data1.txt"));
            break;
        case Trouble::TopicMissing:
            server.remove(d + QStringLiteral("topic.html"));
            break;
        case Trouble::ListMissing:
            server.remove(QStringLiteral("update.cgi?v=kirune&dir=200908/pdf"));
            break;
        case Trouble::ConnectionRefused:
            // A port that nothing listens on gives a refused connection.
            base = QStringLiteral("http://127.0.0.1:%1/bookdata/tansy/").arg(LoopbackServer::closedPort());
            break;
        case Trouble::ServerSilent: {
            LoopbackServer::Response silent;
            silent.behaviour = LoopbackServer::Behaviour::Silent;
            server.setResponse(d + QStringLiteral("data2.txt"), silent);
            timeoutMs = 1000;
            break;
        }
        case Trouble::SettingWithoutPath:
            // The address lacks the required path ending, so the setting itself is refused before
            // any request.
            base = QStringLiteral("http://127.0.0.1:%1/tansy/").arg(server.port());
            break;
        default:
            break;
        }
        // With no setting file at all, the failure names UpdateServer.txt.
        if (trouble != Trouble::NoSetting)
            UpdateFixture::setUpdateServer(app, base);
        // Taken after all setup and before the run, so the comparison covers only what the run
        // did.
        const auto before = UpdateFixture::snapshot(app);

        UpdateProcedure procedure(app.folder(), false);
        procedure.setTimeout(timeoutMs);
        const auto result = UpdateFixture::run(procedure);
        QVERIFY(result.ended);
        QCOMPARE(result.outcome, Outcome::Failed);
        QVERIFY2(result.message.contains(expected), qPrintable(result.message));
        QVERIFY2(result.message.contains(QStringLiteral("以前のデータをそのまま使用します。")),
                 qPrintable(result.message));
        const auto after = UpdateFixture::snapshot(app);
        // The same set of files before and after: nothing was added or removed. The loop then
        // compares each file's contents and names the first that differs.
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY(stagingGone(app));
    }

    // The progress bar follows the bytes of a download whose length the server announces.
    void progressFollowsBytes() {
        TempAppFolder app;
        LoopbackServer server;
        QVERIFY(server.listen());
        const UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        UpdateFixture::serve(server, QStringLiteral("200908/"), tree);
        LoopbackServer::Response slow;
        // A generated database served slowly, so that many progress reports arrive during step 1.
        slow.body = UpdateFixture::databaseBytes(UpdateFixture::generatedDatabase(400, 9));
        slow.behaviour = LoopbackServer::Behaviour::Slow;
        server.setResponse(QStringLiteral("200908/data1.txt"), slow);
        UpdateFixture::setUpdateServer(app, server.baseUrl());

        UpdateProcedure procedure(app.folder(), false);
        int step = 0;
        QList<qint64> values;
        connect(&procedure, &UpdateProcedure::stepStarted, this, [&](int s) { step = s; });
        // Only step 1's reports whose maximum is the announced body length are kept; other
        // downloads and steps report other maxima.
        connect(&procedure, &UpdateProcedure::progress, this, [&](qint64 value, qint64 maximum) {
            if (step == 1 && maximum == slow.body.size())
                values.append(value);
        });
        QCOMPARE(UpdateFixture::run(procedure).outcome, Outcome::Completed);
        // At least five reports, never decreasing, starting below the total and ending exactly at
        // it.
        QVERIFY2(values.size() >= 5, qPrintable(QString::number(values.size())));
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
        QVERIFY(values.first() < slow.body.size());
        QCOMPARE(values.last(), qint64(slow.body.size()));
    }

    // Cancelling stops the download at once, or the rebuild at the next step, and keeps everything.
    void cancelKeepsPreviousData_data() {
        // Step 1 and step 10 are slow downloads, cancelled from a timer; step 5 is cancelled
        // inside its own start signal.
        QTest::addColumn<int>("atStep");
        QTest::newRow("during the download") << 1;
        QTest::newRow("between rebuild steps") << 5;
        QTest::newRow("while fetching documents") << 10;
    }
    void cancelKeepsPreviousData() {
        QFETCH(int, atStep);
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        LoopbackServer server;
        QVERIFY(server.listen());
        const UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        UpdateFixture::serve(server, QStringLiteral("200908/"), tree);
        LoopbackServer::Response slow;
        // Both the database and the new document are slow, so that a cancel 120 ms after step 1 or
        // step 10 starts lands in the middle of a transfer.
        slow.behaviour = LoopbackServer::Behaviour::Slow;
        slow.body = UpdateFixture::databaseBytes(tree.database);
        server.setResponse(QStringLiteral("200908/data1.txt"), slow);
        slow.body = tree.documents[QStringLiteral("200908/pdf/new.pdf")];
        server.setResponse(QStringLiteral("200908/pdf/new.pdf"), slow);
        UpdateFixture::setUpdateServer(app, server.baseUrl());
        const auto before = UpdateFixture::snapshot(app);

        UpdateProcedure procedure(app.folder(), false);
        QList<int> steps;
        // Every started step is recorded; only the chosen step triggers the cancel.
        connect(&procedure, &UpdateProcedure::stepStarted, this, [&](int s) {
            steps.append(s);
            if (s != atStep)
                return;
            if (atStep == 5)
                procedure.cancel(); // inside the step: it ends, the next one does not start
            else
                QTimer::singleShot(120, &procedure, [&] { procedure.cancel(); });
        });
        const auto result = UpdateFixture::run(procedure);
        QCOMPARE(result.outcome, Outcome::Cancelled);
        QVERIFY(result.message.contains(QStringLiteral("以前のデータをそのまま使用します。")));
        // No step starts after the one that was cancelled.
        QCOMPARE(steps.last(), atStep);
        // Every file in the application folder matches the snapshot taken before the run.
        QCOMPARE(UpdateFixture::snapshot(app), before);
    }

    // From a folder (a stick) instead of a server: the list is the file update.cgi.
    void updateFromFolder() {
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        QTemporaryDir stick;
        const UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        UpdateFixture::writeFolder(stick.path(), QStringLiteral("200908/"), tree);
        // The setting is a file URL to the folder's copy of the tree, and the list is then read
        // from a file named update.cgi.
        UpdateFixture::setUpdateServer(
            app, QUrl::fromLocalFile(stick.path() + QStringLiteral("/bookdata/tansy/")).toString());

        UpdateProcedure procedure(app.folder(), false);
        const auto result = UpdateFixture::run(procedure);
        QCOMPARE(result.outcome, Outcome::Completed);
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data2.txt")), tree.data2);
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Update.txt")), tree.updateList);
        QCOMPARE(readDecoded(app, QStringLiteral("\\Data\\data1.txt")), tree.database);
        QCOMPARE(app.readBytes(QStringLiteral("\\PDF\\日本語 #1.pdf")),
                 tree.documents[QStringLiteral("200908/pdf/日本語 #1.pdf")]);

        // a file missing on the stick fails like a 404
        QFile::remove(stick.path() + QStringLiteral("/bookdata/tansy/200908/topic.html"));
        // The snapshot comes after the first, completed run, so the failed second run must leave
        // that run's results untouched.
        const auto before = UpdateFixture::snapshot(app);
        UpdateProcedure again(app.folder(), false);
        const auto failed = UpdateFixture::run(again);
        QCOMPARE(failed.outcome, Outcome::Failed);
        QVERIFY(failed.message.contains(QStringLiteral("topic.html")));
        QCOMPARE(UpdateFixture::snapshot(app), before);
    }

    // A crash after the journal is written is completed at the next start; a crash before it
    // leaves the previous files, and the leftovers are thrown away.
    void interruptedReplacementIsCompleted() {
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        UpdateJournal journal(app.folder());
        // begin() creates the staging folder into which the staged files are written.
        journal.begin();
        const QString data1 = app.path(QStringLiteral("\\Data\\data1.txt"));
        const QString data2 = app.path(QStringLiteral("\\Data\\data2.txt"));
        const QString pdf = app.path(QStringLiteral("\\PDF\\neu\\doc.pdf"));
        // Each staged file holds "new " followed by its staged name, so the replaced files can be
        // recognised afterwards.
        for (const char* name : {"data1.txt", "data2.txt", "doc"}) {
            QFile f(journal.stagedPath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("new ") + name);
        }
        // Three entries: the staged name, the live path and a flag that is true only for the
        // document. The document comes first, then data2.txt, then data1.txt.
        journal.writeJournal({{QStringLiteral("doc"), pdf, true},
                              {QStringLiteral("data2.txt"), data2, false},
                              {QStringLiteral("data1.txt"), data1, false}});
        // the crash came after the first rename
        QVERIFY(QDir().mkpath(QFileInfo(pdf).absolutePath()));
        // Simulates a replay that stopped after its first rename: the staged document is already
        // in its live place.
        QVERIFY(QFile::rename(journal.stagedPath(QStringLiteral("doc")), pdf));
        QVERIFY(app.readBytes(QStringLiteral("\\Data\\data1.txt")) != QByteArray("new data1.txt"));

        // Recovery completes the remaining renames and counts the already-placed document as done,
        // though its staged file is gone.
        QVERIFY(UpdateJournal::recover(app.folder()));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data1.txt")), QByteArray("new data1.txt"));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data2.txt")), QByteArray("new data2.txt"));
        QCOMPARE(app.readBytes(QStringLiteral("\\PDF\\neu\\doc.pdf")), QByteArray("new doc"));
        QVERIFY(stagingGone(app));
    }

    // A document that cannot take its place (here: its folder's name is taken by a file) is
    // reported; the database and the other documents are replaced all the same.
    void documentThatCannotBePlacedIsReported() {
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        // A file named blocker stands where the new document's folder would have to be created.
        app.writeBytes(QStringLiteral("\\PDF\\blocker"), "a file, not a folder");
        LoopbackServer server;
        QVERIFY(server.listen());
        UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        // A list entry under that name, with a body served for it.
        tree.updateList += "\r\n200908/pdf/blocker/doc.pdf\t2024/05/01 10:00:00\r\n";
        tree.documents.insert(QStringLiteral("200908/pdf/blocker/doc.pdf"), "%PDF-1.4 blocked");
        UpdateFixture::serve(server, QStringLiteral("200908/"), tree);
        UpdateFixture::setUpdateServer(app, server.baseUrl());

        UpdateProcedure procedure(app.folder(), false);
        const auto result = UpdateFixture::run(procedure);
        QCOMPARE(result.outcome, Outcome::Completed);
        // The document that could not be placed is reported by its local path and is not counted
        // among the fetched documents.
        QCOMPARE(procedure.keptDocuments(), QStringList{app.path(QStringLiteral("\\PDF\\blocker\\doc.pdf"))});
        QVERIFY(!procedure.fetchedDocuments().contains(QStringLiteral("200908/pdf/blocker/doc.pdf")));
        QCOMPARE(app.readBytes(QStringLiteral("\\PDF\\blocker")), QByteArray("a file, not a folder"));
        QCOMPARE(app.readBytes(QStringLiteral("\\PDF\\new.pdf")),
                 tree.documents[QStringLiteral("200908/pdf/new.pdf")]);
        QCOMPARE(readDecoded(app, QStringLiteral("\\Data\\data1.txt")), tree.database);
        QVERIFY(stagingGone(app));
    }

    // A database file that cannot be replaced stops the replacement; the journal stays, and the
    // next start completes the new data once the obstacle is gone.
    void blockedReplacementIsCompletedLater() {
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        QFile::remove(app.path(QStringLiteral("\\Data\\data1.txt")));
        // Writing a file inside "data1.txt" turns that path into a folder, so renaming the new
        // data1.txt onto it fails.
        app.writeBytes(QStringLiteral("\\Data\\data1.txt\\inside"), "x"); // a folder in the file's place
        LoopbackServer server;
        QVERIFY(server.listen());
        const UpdateFixture::Tree tree = UpdateFixture::sampleTree(QStringLiteral("200908/"));
        UpdateFixture::serve(server, QStringLiteral("200908/"), tree);
        UpdateFixture::setUpdateServer(app, server.baseUrl());

        UpdateProcedure procedure(app.folder(), false);
        const auto result = UpdateFixture::run(procedure);
        QCOMPARE(result.outcome, Outcome::Failed);
        // The failure says the replacement will be completed at the next start, and the journal
        // stays in place.
        QVERIFY2(result.message.contains(QStringLiteral("次回の起動時")), qPrintable(result.message));
        UpdateJournal journal(app.folder());
        QVERIFY(QFileInfo::exists(journal.journalPath()));
        // Recovery fails while the folder is still there, and the journal is not removed.
        QVERIFY(!UpdateJournal::recover(app.folder())); // still blocked
        QVERIFY(QFileInfo::exists(journal.journalPath()));

        // Once the obstacle is gone, recovery completes: the database and its index match what the
        // update would have written.
        QVERIFY(QDir(app.path(QStringLiteral("\\Data\\data1.txt"))).removeRecursively());
        QVERIFY(UpdateJournal::recover(app.folder()));
        QVERIFY(stagingGone(app));
        QCOMPARE(readDecoded(app, QStringLiteral("\\Data\\data1.txt")), tree.database);
        QVector<quint8> keys;
        const DatabaseOracle::Files got =
            DatabaseOracle::read(app.path(QStringLiteral("\\Data")), nullptr, &keys);
        // The index is checked against one rebuilt from the stored lines and the keys found.
        QCOMPARE(got.h, DatabaseOracle::expected(tree.database, keys).h);
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data2.txt")), tree.data2);
    }

    // A journal whose staged file is gone (and not in place either), or that names a file outside
    // the staging or the application folder, is not replayed: nothing is renamed, recovery fails
    // and says why, and the journal stays.
    void journalThatCannotBeReplayedFails_data() {
        // Each row writes one journal entry that cannot be replayed, after a sound entry for
        // data2.txt.
        QTest::addColumn<QString>("staged");
        QTest::addColumn<QString>("live");
        QTest::addColumn<bool>("createStaged");
        QTest::addColumn<QString>("expected");
        QTest::newRow("staged file missing")
            << "data1.txt"
            << "Data/data1.txt" << false << QStringLiteral("作業用ファイルが見つかりません");
        // A staged name must be a plain name directly inside the staging folder. A climb, a
        // sub-folder or an absolute path makes the journal count as broken.
        QTest::newRow("staged name climbs out")
            << "../../evil"
            << "Data/data1.txt" << false << QStringLiteral("壊れています");
        QTest::newRow("staged name in a folder")
            << "sub/data1.txt"
            << "Data/data1.txt" << false << QStringLiteral("壊れています");
        QTest::newRow("staged name absolute") << "/etc/hostname"
                                              << "Data/data1.txt" << false << QStringLiteral("壊れています");
        // A live path must stay inside the application folder; here the staged file exists, so
        // only the path is at fault.
        QTest::newRow("live path climbs out") << "data1.txt"
                                              << "../outside.txt" << true << QStringLiteral("壊れています");
        QTest::newRow("live path absolute") << "data1.txt"
                                            << "/tmp/outside.txt" << true << QStringLiteral("壊れています");
    }
    void journalThatCannotBeReplayedFails() {
        QFETCH(QString, staged);
        QFETCH(QString, live);
        QFETCH(bool, createStaged);
        QFETCH(QString, expected);
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        const auto before = UpdateFixture::snapshot(app);
        UpdateJournal journal(app.folder());
        journal.begin();
        // A sound entry first: it must not be renamed either.
        app.writeBytes(QStringLiteral("\\Data\\.update-staging\\data2.txt"), "new data2");
        // One journal line is the staged name, the live path relative to the root with '/',
        // "required", the size, and the SHA-256 in hex, separated by tabs. "new data2" is 9 bytes,
        // hence the 9.
        QByteArray text = "data2.txt\tData/data2.txt\trequired\t9\t" +
                          QCryptographicHash::hash("new data2", QCryptographicHash::Sha256).toHex() + "\n";
        // The staged file is created only for the live-path rows, so those fail on the path and
        // not on a missing file.
        if (createStaged)
            app.writeBytes(QStringLiteral("\\Data\\.update-staging\\") + staged, "new data1");
        // The "end" line closes the journal; without it, the journal is dropped instead of
        // replayed, as stagingWithoutJournalIsDropped shows.
        text += staged.toUtf8() + '\t' + live.toUtf8() + "\trequired\t9\t" +
                QCryptographicHash::hash("new data1", QCryptographicHash::Sha256).toHex() + "\nend\n";
        app.writeBytes(QStringLiteral("\\Data\\.update-staging\\commit.txt"), text);

        const UpdateJournal::Recovery recovery = UpdateJournal::recover(app.folder());
        QVERIFY(!recovery);
        QVERIFY2(recovery.failure.contains(expected), qPrintable(recovery.failure));
        QVERIFY(QFileInfo::exists(journal.journalPath()));
        // data2.txt keeps its previous contents although its entry comes first and is sound: the
        // whole journal is checked before any rename.
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data2.txt")),
                 before.value(QStringLiteral("Data/data2.txt")));
        QVERIFY(!QFileInfo::exists(QDir(app.folder().root()).filePath(QStringLiteral("../outside.txt"))));
        // An update refuses to start over it.
        QVERIFY_THROWS_EXCEPTION(UpdateError, journal.begin());
    }

    // A staged file that no longer matches its journal line (size or SHA-256: a disk that lost
    // the end of it) stops the replay before its first rename: the previous data stays whole, the
    // journal stays, and the failure says whether anything had been replaced before.
    void stagedFileThatFailsItsCheckIsNotRenamed_data() {
        QTest::addColumn<QByteArray>("damaged"); // what the staged data1.txt holds instead
        QTest::addColumn<bool>("data2Moved");    // an earlier attempt already put data2.txt in place
        // "new da" is 6 bytes against the 9 recorded; "NEW DATA1" has the right size, so only the
        // SHA-256 can catch it.
        QTest::newRow("cut in half, nothing replaced yet") << QByteArray("new da") << false;
        QTest::newRow("same size, other bytes") << QByteArray("NEW DATA1") << false;
        QTest::newRow("cut in half after data2.txt was replaced") << QByteArray("new da") << true;
    }
    void stagedFileThatFailsItsCheckIsNotRenamed() {
        QFETCH(QByteArray, damaged);
        QFETCH(bool, data2Moved);
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        const auto before = UpdateFixture::snapshot(app);
        UpdateJournal journal(app.folder());
        journal.begin();
        app.writeBytes(QStringLiteral("\\Data\\.update-staging\\data2.txt"), "new data2");
        app.writeBytes(QStringLiteral("\\Data\\.update-staging\\data1.txt"), "new data1");
        const QString data1 = app.path(QStringLiteral("\\Data\\data1.txt"));
        const QString data2 = app.path(QStringLiteral("\\Data\\data2.txt"));
        // The journal records the size and hash of the sound staged contents; the damage comes
        // after it is written.
        journal.writeJournal(
            {{QStringLiteral("data2.txt"), data2, false}, {QStringLiteral("data1.txt"), data1, false}});
        // Simulates an earlier replay that replaced data2.txt and then stopped.
        if (data2Moved) {
            QFile::remove(data2);
            QVERIFY(QFile::rename(journal.stagedPath(QStringLiteral("data2.txt")), data2));
        }
        // The staged data1.txt is overwritten after the journal, so it no longer matches its line.
        app.writeBytes(QStringLiteral("\\Data\\.update-staging\\data1.txt"), damaged);

        const UpdateJournal::Recovery recovery = UpdateJournal::recover(app.folder());
        QVERIFY(!recovery);
        // replacedAny tells whether any file had already been replaced before the check failed.
        QCOMPARE(recovery.replacedAny, data2Moved);
        QVERIFY2(recovery.failure.contains(QStringLiteral("data1.txt")), qPrintable(recovery.failure));
        QVERIFY(QFileInfo::exists(journal.journalPath()));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data1.txt")),
                 before.value(QStringLiteral("Data/data1.txt")));
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\data2.txt")),
                 data2Moved ? QByteArray("new data2") : before.value(QStringLiteral("Data/data2.txt")));
        // When nothing was replaced, the folder outside the staging area is exactly as before.
        if (!data2Moved) {
            auto now = UpdateFixture::snapshot(app);
            now.removeIf(
                [](const auto& f) { return f.key().startsWith(QLatin1String("Data/.update-staging/")); });
            QCOMPARE(now, before);
        }
    }

    // Two ways a staging folder can be left without a complete journal: none at all, or one with
    // no "end" line.
    void stagingWithoutJournalIsDropped_data() {
        QTest::addColumn<QByteArray>("journalText"); // empty: no journal at all
        QTest::newRow("no journal") << QByteArray();
        QTest::newRow("journal without its end") << QByteArray("data1.txt\tData/data1.txt\trequired\n");
    }
    void stagingWithoutJournalIsDropped() {
        QFETCH(QByteArray, journalText);
        TempAppFolder app;
        UpdateFixture::writePreviousData(app);
        const auto before = UpdateFixture::snapshot(app);
        UpdateJournal journal(app.folder());
        QVERIFY(QDir().mkpath(journal.stagingDir()));
        {
            QFile f(journal.stagedPath(QStringLiteral("data1.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half written");
        }
        if (!journalText.isEmpty()) {
            QFile f(journal.journalPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(journalText);
        }
        // Recovery succeeds by removing the staging folder, and the live files stay exactly as
        // before.
        QVERIFY(UpdateJournal::recover(app.folder()));
        QVERIFY(stagingGone(app));
        QCOMPARE(UpdateFixture::snapshot(app), before);
    }

    // The setting file: scheme, port, folder and the required path ending.
    void serverSetting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("base"); // empty: refused
        QTest::newRow("https") << "https://update.example.invalid/bookdata/tansy/"
                               << "https://update.example.invalid/bookdata/tansy/";
        // Without a scheme, https is assumed.
        QTest::newRow("no scheme") << "update.example.invalid/bookdata/tansy/"
                                   << "https://update.example.invalid/bookdata/tansy/";
        // A port is kept, and a missing trailing slash is added.
        QTest::newRow("no scheme, port") << "update.example.invalid:8443/bookdata/tansy"
                                         << "https://update.example.invalid:8443/bookdata/tansy/";
        QTest::newRow("http") << "http://127.0.0.1:8080/bookdata/tansy/"
                              << "http://127.0.0.1:8080/bookdata/tansy/";
        // Surrounding spaces and tabs are trimmed.
        QTest::newRow("spaces around") << "  http://h/x/bookdata/tansy/ \t"
                                       << "http://h/x/bookdata/tansy/";
        QTest::newRow("file url") << "file:///media/usb/bookdata/tansy/"
                                  << "file:///media/usb/bookdata/tansy/";
        // A plain folder path becomes a file URL with a trailing slash.
        QTest::newRow("plain folder") << "/media/usb/bookdata/tansy"
                                      << "file:///media/usb/bookdata/tansy/";
        // Refused: a scheme other than http, https or file; a path not ending in the required
        // folders; a query; empty text; and a URL with no host.
        QTest::newRow("other scheme") << "ftp://h/bookdata/tansy/"
                                      << "";
        QTest::newRow("other path") << "https://h/bookdata/other/"
                                    << "";
        QTest::newRow("query") << "https://h/bookdata/tansy/?x=1"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no host") << "https:///bookdata/tansy/"
                                 << "";
    }
    void serverSetting() {
        QFETCH(QString, text);
        QFETCH(QString, base);
        if (base.isEmpty()) {
            // Refused settings throw UpdateError rather than returning an empty server.
            QVERIFY_THROWS_EXCEPTION(UpdateError, UpdateServer::fromText(text));
            return;
        }
        const UpdateServer server = UpdateServer::fromText(text);
        QCOMPARE(server.baseUrl().toString(), base);
    }

    void serverUrls() {
        const UpdateServer http = UpdateServer::fromText(QStringLiteral("http://h:81/bookdata/tansy/"));
        QCOMPARE(http.fileUrl(QStringLiteral("200908/data1.txt")).toString(),
                 QStringLiteral("http://h:81/bookdata/tansy/200908/data1.txt"));
        // The list URL for the normal directory carries the directory in its query, as the
        // loopback tests request it.
        QCOMPARE(http.listUrl(ServerTree(ServerTree::Directory::Normal)).toString(QUrl::FullyEncoded),
                 QStringLiteral("http://h:81/bookdata/tansy/update.cgi?v=kirune&dir=200908/pdf"));
        // names are literal: "#", "?" and "%" belong to the file name
        QCOMPARE(http.fileUrl(QStringLiteral("200908/pdf/a #1?%20.pdf")).toString(QUrl::FullyEncoded),
                 QStringLiteral("http://h:81/bookdata/tansy/200908/pdf/a%20%231%3F%2520.pdf"));
        QTemporaryDir dir;
        const UpdateServer folder = UpdateServer::fromText(dir.path() + QStringLiteral("/bookdata/tansy"));
        QVERIFY(folder.isLocal());
        // For a local folder the list is the file update.cgi in the base folder; the
        // operation-check directory gives the same file.
        QCOMPARE(folder.listUrl(ServerTree(ServerTree::Directory::OperationCheck)).toLocalFile(),
                 dir.path() + QStringLiteral("/bookdata/tansy/update.cgi"));
        // the shipped setting points at a placeholder host
        QFile shipped(QStringLiteral(TANSY_SOURCE_DIR "/appfolder/Data/UpdateServer.txt"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        // The setting shipped with the application is parsed like any other.
        const UpdateServer placeholder = UpdateServer::fromText(QString::fromLatin1(shipped.readAll()));
        QCOMPARE(placeholder.baseUrl().scheme(), QStringLiteral("https"));
        // Host names under .invalid can never resolve, so the shipped setting reaches no real
        // server.
        QVERIFY(placeholder.baseUrl().host().endsWith(QLatin1String(".invalid")));
    }

    void dateTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused
        // Times without a zone are local time.
        const QDateTime t(QDate(2024, 5, 1), QTime(10, 2, 3), Qt::LocalTime);
        QTest::newRow("slashes") << "2024/05/01 10:02:03" << t;
        QTest::newRow("one digit") << "2024/5/1 10:02:03" << t;
        QTest::newRow("dashes") << "2024-05-01 10:02:03" << t;
        QTest::newRow("iso") << "2024-05-01T10:02:03" << t;
        QTest::newRow("iso utc") << "2024-05-01T10:02:03Z"
                                 << QDateTime(QDate(2024, 5, 1), QTime(10, 2, 3), Qt::UTC);
        // +09:00 is subtracted: 10:02:03 at +09:00 is 01:02:03 UTC.
        QTest::newRow("iso offset") << "2024-05-01T10:02:03+09:00"
                                    << QDateTime(QDate(2024, 5, 1), QTime(1, 2, 3), Qt::UTC);
        QTest::newRow("no seconds") << "2024/05/01 10:02"
                                    << QDateTime(QDate(2024, 5, 1), QTime(10, 2), Qt::LocalTime);
        QTest::newRow("date only") << "2024/05/01"
                                   << QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("http date") << "Wed, 01 May 2024 10:02:03 GMT"
                                   << QDateTime(QDate(2024, 5, 1), QTime(10, 2, 3), Qt::UTC);
        QTest::newRow("month 13") << "2024/13/01 10:00:00" << QDateTime();
        QTest::newRow("hour 25") << "2024/05/01 25:00:00" << QDateTime();
        QTest::newRow("mixed separators") << "2024/05-01 10:00:00" << QDateTime();
        QTest::newRow("words") << "yesterday" << QDateTime();
        // +18:00 is refused while +14:00 is taken. 10:02:03 at +14:00 is 20:02:03 UTC on the
        // previous day, 30 April.
        QTest::newRow("offset beyond every zone") << "2024-04-01T10:20:30+18:00" << QDateTime();
        QTest::newRow("widest real offset")
            << "2024-05-01T10:02:03+14:00" << QDateTime(QDate(2024, 4, 30), QTime(20, 2, 3), Qt::UTC);
        QTest::newRow("empty") << "" << QDateTime();
    }
    void dateTimes() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // Times are compared as milliseconds since the epoch, so a local expectation and a parsed
        // UTC time agree when they are the same instant.
        const auto parsed = DocumentList::parseDateTime(text);
        if (!expected.isValid()) {
            QVERIFY(!parsed.has_value());
            return;
        }
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    // Local path and time rules of the list, without a server.
    void documentSelection() {
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\PDF\\Old.pdf"), "x");
        // The local file is 900 ms past 10:00:00. A list time of 10:00:00 counts as the same
        // second, so the file is kept; 10:00:01 counts as newer.
        UpdateFixture::setFileTime(app.path(QStringLiteral("\\PDF\\Old.pdf")),
                                   QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 900), Qt::LocalTime));
        // A folder whose name ends in .pdf stands where a document would go.
        QDir().mkpath(app.path(QStringLiteral("\\PDF\\folder.pdf")));
        // The first line ends in a lone CR and still counts as a line of its own.
        const QByteArray list = "200908/pdf/old.pdf\t2024/05/01 10:00:00\r"       // same second: kept
                                "200908/pdf/Old.pdf\t2024/05/01 10:00:01\r\n"     // a second later: fetched
                                "200908/pdf\t2024/05/01 10:00:00\r\n"             // no name
                                "200908/pdf/\t2024/05/01 10:00:00\r\n"            // no name
                                "200908/pdf//etc/passwd\t2024/05/01 10:00:00\r\n" // absolute
                                "200908/pdf/C:\\x.pdf\t2024/05/01 10:00:00\r\n"   // drive
                                "200908/pdf/folder.pdf\t2024/05/01 10:00:00\r\n"  // a folder
                                "200908/pdfs/x.pdf\t2024/05/01 10:00:00\r\n"      // cut leaves "/x.pdf"
                                "200908/pdf/sub/" +
                                AnsiCodec::encode(QString(100, QChar(u'長'))) +
                                ".pdf\t2024/05/01 10:00:00"; // 304 bytes: no file system takes it
        // select splits the list into documents to fetch, with their server and local paths, and
        // refused names, each with a reason.
        const auto selection =
            DocumentList::select(list, ServerTree(ServerTree::Directory::Normal), app.folder());
        QCOMPARE(selection.toFetch.size(), 1);
        QCOMPARE(selection.toFetch[0].docPath, QStringLiteral("200908/pdf/Old.pdf"));
        QCOMPARE(selection.toFetch[0].localPath, app.path(QStringLiteral("\\PDF\\Old.pdf")));
        // Seven refused: the two lines without a name, the absolute path, the drive letter, the
        // folder, the "pdfs" line and the overlong name. The two old.pdf lines are not among them.
        QCOMPARE(selection.refused.size(), 7);
        QCOMPARE(selection.refusedReasons.size(), 7);
        QCOMPARE(selection.refusedReasons.last(), QStringLiteral("ファイル名が長すぎて保存できません"));
        QCOMPARE(selection.refusedReasons.first(),
                 QStringLiteral("PDFフォルダーの中のファイル名になりません"));
    }
};

// QTEST_GUILESS_MAIN provides a core application and its event loop for the timers and sockets the
// runs depend on.
QTEST_GUILESS_MAIN(TestUpdate)
#include "test_update.moc"
