// The update stores a download only when it is whole and, when the server has an integrity list,
// only when the list vouches for it; every other answer fails with what failed, and leaves the
// previous data. Run against the loopback server misbehaving in each way.
#include "LoopbackServer.h"
#include "UpdateFixture.h"

#include "store/AnsiCodec.h"
#include "store/EditionDate.h"
#include "store/EditionSignature.h"
#include "store/FileErrorMessage.h"
#include "store/LineCodec.h"
#include "store/TextLines.h"
#include "update/UpdateJournal.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using Outcome = UpdateProcedure::Outcome;
using Kind = UpdateError::Kind;
using Behaviour = LoopbackServer::Behaviour;

// Registering both types lets QTest::addColumn and QFETCH carry a server response and an error
// kind through the data tables below.
Q_DECLARE_METATYPE(LoopbackServer::Response)
Q_DECLARE_METATYPE(UpdateError::Kind)

namespace {

// The trailing slash lets it be joined directly to file names: kDir + "data1.txt" gives
// "200908/data1.txt", the request path the server and the integrity list share.
const QString kDir = QStringLiteral("200908/");
// The document list is requested by this query target, and the integrity list must name it by
// exactly this string; otherwise the row "document list not listed" is expected to fail naming
// update.cgi.
const QString kListTarget = QStringLiteral("update.cgi?v=kirune&dir=200908/pdf");

// The defaults describe a plain answer: the body in full, Content-Length sent, status 200. Passing
// sendLength false with Behaviour::Normal gives a whole body with no announced length.
// extraHeaders are sent in addition to what the server writes itself.
LoopbackServer::Response answer(const QByteArray& body, Behaviour behaviour = Behaviour::Normal,
                                const QByteArray& extraHeaders = QByteArray(), bool sendLength = true,
                                int status = 200) {
    LoopbackServer::Response r;
    r.body = body;
    r.behaviour = behaviour;
    r.extraHeaders = extraHeaders;
    r.sendLength = sendLength;
    r.status = status;
    return r;
}

// Returns its argument unchanged, so call sites show that these bytes are a complete answer,
// status line and head included, sent as they stand with Behaviour::Raw.
QByteArray raw(const QByteArray& whole) {
    return whole;
}

// What the server's tree holds, by the request path the integrity list names it by.
QMap<QString, QByteArray> servedFiles(const UpdateFixture::Tree& tree) {
    // Document keys already carry the kDir prefix, as tree.documents[kDir + "pdf/new.pdf"] shows.
    // The database goes through databaseBytes, so its hash and size cover the bytes as sent on the
    // wire, not the decoded lines.
    QMap<QString, QByteArray> files;
    files.insert(kDir + QStringLiteral("data1.txt"), UpdateFixture::databaseBytes(tree.database));
    files.insert(kDir + QStringLiteral("data2.txt"), tree.data2);
    files.insert(kDir + QStringLiteral("topic.html"), tree.topic);
    files.insert(kListTarget, tree.updateList);
    for (auto it = tree.documents.cbegin(); it != tree.documents.cend(); ++it)
        files.insert(it.key(), it.value());
    return files;
}

// Fields are the hex SHA-256, the decimal byte count and the path in the ANSI encoding, separated
// by tabs and ended by CR LF. A 5-byte file gives 64 hex digits, "\t5\t", then the path.
QByteArray integrityLine(const QString& path, const QByteArray& content) {
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + '\t' +
           QByteArray::number(content.size()) + '\t' + AnsiCodec::encode(path) + "\r\n";
}

QByteArray integrityListOf(const QMap<QString, QByteArray>& files) {
    QByteArray list = "# sha256\tsize\tpath\r\n";
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        list += integrityLine(it.key(), it.value());
    return list;
}

// Splitting with TextLines and decoding each line lets stored database files be compared with the
// plain lines of the tree. The comparison then holds whatever encoding and line ends the file was
// written with.
QStringList readDecoded(const TempAppFolder& app, const QString& relative) {
    QStringList out;
    TextLines::forEach(app.readBytes(relative),
                       [&](QByteArrayView l) { out.append(LineCodec::decode(l.data(), l.size())); });
    return out;
}

// While it lives, no file of this process may grow beyond the given size: a full disk.
class FileSizeLimit {
public:
    // The old limit is saved for the destructor. SIGXFSZ is ignored so that going past the limit
    // makes the write fail rather than kill the test process. Only the soft limit is lowered,
    // which needs no privilege.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first and the signal handler second, so no write between the two steps
    // can raise SIGXFSZ with the default action in force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // Copying is deleted because each copy's destructor would restore the saved limit and handler
    // again.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The limit in force before construction, put back unchanged on destruction.
    rlimit m_saved{};
    // Holds the SIGXFSZ handler that std::signal returned, so the destructor can reinstate it.
    void (*m_handler)(int) = SIG_DFL;
};

// A folder with previous data and a server with the sample tree; the checks after a run.
struct Setup {
    // A fresh application folder for each test, so runs do not see one another's files.
    TempAppFolder app;
    LoopbackServer server;
    // Built at construction so a test can replace parts of it before start() serves it;
    // fullDiskDuringDownloadSaysSo swaps in a generated database this way.
    UpdateFixture::Tree tree = UpdateFixture::sampleTree(kDir);
    // Filled by snapshot(). It stays empty until then, so unchanged() only means something after
    // snapshot() has run.
    QMap<QString, QByteArray> before;

    // The previous data is written before anything is served. The update server is set only after
    // listen() succeeds, because the base URL exists only then. A false return means the socket
    // could not listen, and the caller's QVERIFY stops the test.
    bool start() {
        UpdateFixture::writePreviousData(app);
        if (!server.listen())
            return false;
        UpdateFixture::serve(server, kDir, tree);
        UpdateFixture::setUpdateServer(app, server.baseUrl());
        return true;
    }
    // Call it after every change made to the folder or the server for the case, so unchanged()
    // measures only what the update itself did.
    void snapshot() { before = UpdateFixture::snapshot(app); }
    bool unchanged() const { return UpdateFixture::snapshot(app) == before; }
    // UpdateJournal is asked for the staging directory, so this checks the same path the procedure
    // uses.
    bool stagingGone() const { return !QFileInfo::exists(UpdateJournal(app.folder()).stagingDir()); }
};

} // namespace

// Each test builds its own Setup: previous data, the sample tree on a loopback server, and
// optional per-path overrides. It then runs an UpdateProcedure to its end and checks the outcome,
// the error kind, a fragment of the message and that the files are as before.
class TestCompleteness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Answers that are no whole file: each fails, says what failed, and changes nothing.
    void answerThatIsNotWholeFails_data() {
        // A path inside the data directory such as "data2.txt"; the test function adds kDir before
        // overriding that path on the server.
        QTest::addColumn<QString>("target"); // relative to the data directory
        QTest::addColumn<LoopbackServer::Response>("response");
        QTest::addColumn<int>("rateWindowMs"); // 0: the default minute
        // When non-zero, this is passed as the lower size bound to setSizeLimits, with the default
        // ceiling kept.
        QTest::addColumn<qint64>("sizeFloor"); // 0: the default floor
        QTest::addColumn<UpdateError::Kind>("kind");
        QTest::addColumn<QString>("expected"); // part of the message

        // The bodies come from a sample tree built here with the same call Setup uses, so the
        // sizes written into headers below match what the tree holds.
        const UpdateFixture::Tree tree = UpdateFixture::sampleTree(kDir);
        const QByteArray db = UpdateFixture::databaseBytes(tree.database);
        const QByteArray d2 = tree.data2;
        // The true size of data2 in decimal, for headers that must carry the real length next to a
        // wrong one.
        const QByteArray n2 = QByteArray::number(d2.size());
        // The same fragment is expected both for a body cut short and for a whole body with no
        // Content-Length. Without a length and without an integrity list, a complete answer cannot
        // be told from a cut one.
        const QString noLength = QStringLiteral("大きさを知らせなかった");
        QTest::newRow("no length, closed after half the database")
            << "data1.txt" << answer(db, Behaviour::HalfThenClose) << 0 << 0LL << Kind::Server << noLength;
        QTest::newRow("no length, whole document")
            << "pdf/new.pdf"
            << answer(tree.documents[kDir + QStringLiteral("pdf/new.pdf")], Behaviour::Normal, {}, false) << 0
            << 0LL << Kind::Server << noLength;
        // The server writes its own length and this header adds 10, so two Content-Length values
        // disagree.
        QTest::newRow("two different lengths")
            << "data2.txt" << answer(d2, Behaviour::Normal, "Content-Length: 10\r\n") << 0 << 0LL
            << Kind::Server << QStringLiteral("食い違った値");
        // With the server's own length off, one header carries two values, the true size and 10,
        // and they conflict.
        QTest::newRow("two lengths in one header")
            << "data2.txt" << answer(d2, Behaviour::Normal, "Content-Length: " + n2 + ", 10\r\n", false) << 0
            << 0LL << Kind::Server << QStringLiteral("食い違った値");
        // Both chunked cases stop before the zero-length chunk that ends a chunked body. Either
        // way the message is the same.
        QTest::newRow("chunked, last chunk missing")
            << "data1.txt" << answer(db, Behaviour::ChunkedCut) << 0 << 0LL << Kind::Server
            << QStringLiteral("最後の区切りが届いていません");
        QTest::newRow("chunked, cut inside a chunk")
            << "data1.txt" << answer(db, Behaviour::ChunkedHalf) << 0 << 0LL << Kind::Server
            << QStringLiteral("最後の区切りが届いていません");
        // An answer that declares chunked coding and also gives a length is refused, not read by
        // either framing.
        QTest::newRow("chunked and a length")
            << "data2.txt" << answer(d2, Behaviour::Chunked, "Content-Length: 5\r\n") << 0 << 0LL
            << Kind::Server << QStringLiteral("同時に示しており");
        // gzip before chunked is a coding the reader does not handle, so the answer fails with
        // that reason.
        QTest::newRow("unknown transfer coding")
            << "data2.txt" << answer(d2, Behaviour::Normal, "Transfer-Encoding: gzip, chunked\r\n", false)
            << 0 << 0LL << Kind::Server << QStringLiteral("対応していない転送方式");
        QTest::newRow("negative length")
            << "data2.txt" << answer(d2, Behaviour::Normal, "Content-Length: -5\r\n", false) << 0 << 0LL
            << Kind::Server << QStringLiteral("大きさ（-5）が正しくありません");
        // More digits than any 64-bit integer holds; the check only needs the start of the
        // message.
        QTest::newRow("length beyond any number")
            << "data2.txt"
            << answer(d2, Behaviour::Normal, "Content-Length: 99999999999999999999999\r\n", false) << 0 << 0LL
            << Kind::Server << QStringLiteral("が正しくありません");
        // A valid number, but far above the default size ceiling, so the answer is refused before
        // the body arrives.
        QTest::newRow("length beyond the ceiling")
            << "data2.txt" << answer(d2, Behaviour::Normal, "Content-Length: 5000000000000\r\n", false) << 0
            << 0LL << Kind::Server << QStringLiteral("ファイルが大きすぎます（上限");
        // Three bytes are announced and all of data2 follows, so extra bytes come at once.
        QTest::newRow("more bytes than announced")
            << "data2.txt" << answer(d2, Behaviour::Normal, "Content-Length: 3\r\n", false) << 0 << 0LL
            << Kind::Server << QStringLiteral("より多くのデータ");
        // Sending two bytes every 50 ms makes the surplus arrive in later reads, after the head
        // and the first bytes, not in one piece with them.
        LoopbackServer::Response moreLater = answer(d2, Behaviour::Burst, "Content-Length: 3\r\n", false);
        moreLater.burstBytes = 2;
        moreLater.burstIntervalMs = 50;
        QTest::newRow("more bytes than announced, after the head")
            << "data2.txt" << moreLater << 0 << 0LL << Kind::Server << QStringLiteral("より多くのデータ");
        // The Location names the same path, so every request gets the same 302 and following it
        // never ends.
        QTest::newRow("redirect loop")
            << "data2.txt"
            << answer({}, Behaviour::Normal, "Location: /bookdata/tansy/200908/data2.txt\r\n", true, 302) << 0
            << 0LL << Kind::Server << QStringLiteral("リダイレクト）が繰り返され");
        // The redirect names the file: scheme; the expected message refuses it as a destination.
        QTest::newRow("redirect to a local file")
            << "data2.txt" << answer({}, Behaviour::Normal, "Location: file:///etc/passwd\r\n", true, 301)
            << 0 << 0LL << Kind::Server << QStringLiteral("安全でない転送先");
        // One header line of 70000 bytes is enough to pass the head size limit.
        QTest::newRow("oversized header")
            << "data2.txt" << answer(d2, Behaviour::Normal, "X-Padding: " + QByteArray(70000, 'a') + "\r\n")
            << 0 << 0LL << Kind::Server << QStringLiteral("見出し（ヘッダー）が大きすぎます");
        // A greeting from another protocol, with no HTTP status line.
        QTest::newRow("not an HTTP answer")
            << "data2.txt" << answer(raw("SSH-2.0-OpenSSH_9.2\r\n\r\n"), Behaviour::Raw) << 0 << 0LL
            << Kind::Server << QStringLiteral("HTTP の応答ではありません");
        // The connection closes partway through a header name, before the head ends.
        QTest::newRow("closed inside the head")
            << "data2.txt" << answer(raw("HTTP/1.1 200 OK\r\nContent-Le"), Behaviour::Raw) << 0 << 0LL
            << Kind::Server << QStringLiteral("応答の途中で接続が切れました");
        // The status text is 5000 bytes long. The message must show its start, while the per-line
        // check in the test function requires every line to stay under 240 characters.
        QTest::newRow("server text cut to a sensible length")
            << "data2.txt"
            << answer(raw("HTTP/1.1 500 " + QByteArray(5000, 'x') + "\r\nContent-Length: 0\r\n\r\n"),
                      Behaviour::Raw)
            << 0 << 0LL << Kind::Server << QStringLiteral("HTTP 500 xxxxxxxx");
        // Database lines must end in CR LF. The same records with bare LF are a database error,
        // not a server error.
        QByteArray lfOnly = db;
        lfOnly.replace("\r\n", "\n");
        QTest::newRow("database with LF line ends") << "data1.txt" << answer(lfOnly) << 0 << 0LL
                                                    << Kind::Database << QStringLiteral("改行が LF だけ");
        // With a 400 ms window in place of the minute, the drip falls below 1024 within the test's
        // 30 s.
        QTest::newRow("slower than the minimum rate")
            << "data2.txt" << answer(d2, Behaviour::Drip) << 400 << 0LL << Kind::Network
            << QStringLiteral("通信が遅すぎる");
        // Far above the rate over any few seconds, far below it over a sliding window.
        LoopbackServer::Response bursts = answer(QByteArray(400000, 'x'), Behaviour::Burst);
        // At 16384 bytes every 3000 ms the average is about 5461 bytes per second, above 1024. A
        // 2000 ms window can still fall entirely inside a pause and see no bytes.
        bursts.burstBytes = 16384;
        bursts.burstIntervalMs = 3000;
        QTest::newRow("bursts with long pauses between them")
            << "data2.txt" << bursts << 2000 << 0LL << Kind::Network << QStringLiteral("通信が遅すぎる");
        QTest::newRow("one header line of 8 MB")
            << "data2.txt" << answer(d2, Behaviour::Normal, "X-Padding: " + QByteArray(8 << 20, 'a') + "\r\n")
            << 0 << 0LL << Kind::Server << QStringLiteral("見出し（ヘッダー）が大きすぎます");
        // With the floor set to 1000, the message is expected to give 1,000 bytes as the limit, so
        // a 5000-byte answer goes over it.
        QTest::newRow("beyond 20 times the old file")
            << "data2.txt" << answer(QByteArray(5000, 'x')) << 0 << 1000LL << Kind::Server
            << QStringLiteral("大きすぎます（上限 1,000 バイト）");
        // A chunked answer announces no size, so the same limit has to hold while the bytes
        // arrive.
        QTest::newRow("chunked beyond 20 times the old file")
            << "data2.txt" << answer(QByteArray(5000, 'x'), Behaviour::Chunked) << 0 << 1000LL << Kind::Server
            << QStringLiteral("大きすぎます（上限 1,000 バイト）");
    }
    // Runs one row: override the target path, take a snapshot, run with the row's limits, then
    // require Failed with the row's kind and text, the notice that previous data stays in use,
    // short message lines, no change to the files and no staging folder left.
    void answerThatIsNotWholeFails() {
        QFETCH(QString, target);
        QFETCH(LoopbackServer::Response, response);
        QFETCH(int, rateWindowMs);
        QFETCH(qint64, sizeFloor);
        QFETCH(UpdateError::Kind, kind);
        QFETCH(QString, expected);
        Setup s;
        QVERIFY(s.start());
        // Set after start(), so it replaces the tree's normal answer for this one path only.
        s.server.setResponse(kDir + target, response);
        s.snapshot();

        UpdateProcedure procedure(s.app.folder(), false);
        // Zero keeps the procedure's default rate window; other values come from the two rate
        // rows.
        if (rateWindowMs > 0)
            procedure.setMinimumRate(1024, rateWindowMs);
        if (sizeFloor > 0)
            procedure.setSizeLimits(sizeFloor, UpdateProcedure::kDefaultSizeCeiling);
        // The 30 s timeout is below the 60 s default and well above the slow rows.
        const auto result = UpdateFixture::run(procedure, 30000);
        QVERIFY(result.ended);
        QCOMPARE(result.outcome, Outcome::Failed);
        // Compared as an optional so that a missing kind fails the test too.
        QCOMPARE(result.kind, std::optional<Kind>(kind));
        QVERIFY2(result.message.contains(expected), qPrintable(result.message));
        QVERIFY2(result.message.contains(QStringLiteral("以前のデータをそのまま使用します。")),
                 qPrintable(result.message));
        // No line of the message runs on with server text.
        for (const QString& line : result.message.split(QStringLiteral("\r\n")))
            QVERIFY2(line.size() < 240, qPrintable(line.left(300)));
        // Together with the staging check below, a failed download must leave the previous files
        // byte for byte and nothing half-written.
        QVERIFY(s.unchanged());
        QVERIFY(s.stagingGone());
    }

    // Whole answers in every framing the server may choose are stored byte for byte.
    void wholeAnswerIsTaken_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<LoopbackServer::Response>("response");
        const UpdateFixture::Tree tree = UpdateFixture::sampleTree(kDir);
        const QByteArray d2 = tree.data2;
        const QByteArray n2 = QByteArray::number(d2.size());
        // The database arrives in chunks and must still decode to the tree's lines.
        QTest::newRow("chunked database")
            << "data1.txt" << answer(UpdateFixture::databaseBytes(tree.database), Behaviour::Chunked);
        LoopbackServer::Response tiny = answer(d2, Behaviour::Chunked);
        // Each chunk carries one byte, so every chunk boundary falls between two bytes of the
        // content.
        tiny.chunkSize = 1;
        QTest::newRow("chunks of one byte") << "data2.txt" << tiny;
        // Same as the server's own Content-Length, so two equal values are accepted, unlike the
        // mismatched pair above.
        QTest::newRow("same length twice")
            << "data2.txt" << answer(d2, Behaviour::Normal, "Content-Length: " + n2 + "\r\n");
        // One 301 to moved/data2.txt, which the test function serves for every row.
        QTest::newRow("redirected once")
            << "data2.txt"
            << answer({}, Behaviour::Normal, "Location: /bookdata/tansy/200908/moved/data2.txt\r\n", true,
                      301);
        // An interim 100 answer comes before the real 200, and only the second head's length
        // frames the body.
        QTest::newRow("interim answer first")
            << "data2.txt"
            << answer(raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: " + n2 +
                          "\r\n\r\n" + d2),
                      Behaviour::Raw);
        // Slow, but over the default minute it stays above the minimum rate, so it must not be cut
        // off.
        QTest::newRow("slow but above the minimum rate") << "data2.txt" << answer(d2, Behaviour::Slow);
    }
    void wholeAnswerIsTaken() {
        QFETCH(QString, target);
        QFETCH(LoopbackServer::Response, response);
        Setup s;
        QVERIFY(s.start());
        s.server.setResponse(kDir + target, response);
        // Only the redirect row requests this path; the other rows ignore it.
        s.server.setFile(kDir + QStringLiteral("moved/data2.txt"), s.tree.data2);
        UpdateProcedure procedure(s.app.folder(), false);
        const auto result = UpdateFixture::run(procedure, 30000);
        QCOMPARE(result.outcome, Outcome::Completed);
        // data2 is compared byte for byte, and the database line by line after decoding.
        QCOMPARE(s.app.readBytes(QStringLiteral("\\Data\\data2.txt")), s.tree.data2);
        QCOMPARE(readDecoded(s.app, QStringLiteral("\\Data\\data1.txt")), s.tree.database);
        // No integrity list is set up here, so success must not claim the downloads were checked
        // against one.
        QVERIFY(!procedure.verifiedByList());
        QVERIFY(s.stagingGone());
    }

    // With the integrity list on the server, every download must be listed and match it.
    void integrityList_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<UpdateError::Kind>("kind");
        QTest::addColumn<QString>("expected");
        // The kind column is read only when a row fails; completing rows fill it with any value.
        QTest::newRow("every file listed") << "none" << true << Kind::Integrity << QString();
        QTest::newRow("comments, blank lines") << "comments" << true << Kind::Integrity << QString();
        // Unlike the row without a list above, an answer with no length is accepted when the list
        // vouches for its size and hash.
        QTest::newRow("whole document without a length")
            << "document without length" << true << Kind::Integrity << QString();
        QTest::newRow("database differs")
            << "database differs" << false << Kind::Integrity << QStringLiteral("SHA-256 と一致しません");
        QTest::newRow("document size differs")
            << "document size" << false << Kind::Integrity
            << QStringLiteral("大きさが検証用一覧 (integrity.txt) と違います");
        // Half the document and then a close, with no length: only the listed size shows it is
        // short.
        QTest::newRow("document cut without a length")
            << "document cut" << false << Kind::Integrity << QStringLiteral("大きさが検証用一覧");
        // One byte more than listed and no Content-Length, so only the list's size can catch it.
        QTest::newRow("document longer than listed")
            << "document longer" << false << Kind::Integrity << QStringLiteral("より大きくなりました");
        QTest::newRow("document not listed")
            << "document unlisted" << false << Kind::Integrity
            << QStringLiteral("載っていないファイルです: 200908/pdf/new.pdf");
        QTest::newRow("document list not listed") << "list unlisted" << false << Kind::Integrity
                                                  << QStringLiteral("載っていないファイルです: update.cgi");
        // The list is parsed strictly; a damaged line is reported by its number, here 2.
        QTest::newRow("a line of the list broken")
            << "broken line" << false << Kind::Integrity << QStringLiteral("(integrity.txt) の 2 行目");
        QTest::newRow("list with LF line ends")
            << "lf list" << false << Kind::Integrity << QStringLiteral("LF だけです");
        QTest::newRow("list answers 500")
            << "list 500" << false << Kind::Server << QStringLiteral("HTTP 500");
        QTest::newRow("list cut") << "list cut" << false << Kind::Server
                                  << QStringLiteral("途中で切れました");
    }
    // The list is built from the tree after changing its files, so it vouches for content the
    // server does not send. Then how the list or the document is served is changed, and the run
    // must complete or fail as the row says.
    void integrityList() {
        QFETCH(QString, change);
        QFETCH(bool, completes);
        QFETCH(UpdateError::Kind, kind);
        QFETCH(QString, expected);
        Setup s;
        QVERIFY(s.start());
        // A copy, so the changes below alter only what the list describes and not what the server
        // sends.
        QMap<QString, QByteArray> files = servedFiles(s.tree);
        const QString doc = kDir + QStringLiteral("pdf/new.pdf");
        const QString db = kDir + QStringLiteral("data1.txt");
        QByteArray list;
        // Byte 100 of the listed database differs from the served one, so the hash check fails
        // while the sizes match.
        if (change == QLatin1String("database differs"))
            files[db][100] = 'X';
        else if (change == QLatin1String("document size"))
            files[doc] += "!";
        else if (change == QLatin1String("document unlisted"))
            files.remove(doc);
        else if (change == QLatin1String("list unlisted"))
            files.remove(kListTarget);
        // Built after the file changes above and before the text changes below, so the text edits
        // do not alter the hashes.
        list = integrityListOf(files);
        // Blank lines and a comment around the list must be skipped.
        if (change == QLatin1String("comments"))
            list = "\r\n# made by the publisher\r\n\r\n" + list + "\r\n";
        else if (change == QLatin1String("broken line"))
            list.replace(list.indexOf('\t', list.indexOf("\r\n")), 1, " ");
        else if (change == QLatin1String("lf list"))
            list.replace("\r\n", "\n");
        LoopbackServer::Response listAnswer = answer(list);
        if (change == QLatin1String("list 500"))
            listAnswer.status = 500;
        else if (change == QLatin1String("list cut"))
            listAnswer.behaviour = Behaviour::Truncate;
        // Only the list path is overridden; the files it describes are still served from the tree.
        s.server.setResponse(kDir + QStringLiteral("integrity.txt"), listAnswer);
        const QByteArray docBody = s.tree.documents[doc];
        if (change == QLatin1String("document without length"))
            s.server.setResponse(doc, answer(docBody, Behaviour::Normal, {}, false));
        else if (change == QLatin1String("document cut"))
            s.server.setResponse(doc, answer(docBody, Behaviour::HalfThenClose));
        else if (change == QLatin1String("document longer"))
            s.server.setResponse(doc, answer(docBody + "!", Behaviour::Normal, {}, false));
        s.snapshot();

        UpdateProcedure procedure(s.app.folder(), false);
        const auto result = UpdateFixture::run(procedure, 30000);
        QVERIFY(result.ended);
        // The list is fetched before any file it covers, so no download is stored before it can be
        // checked.
        QVERIFY(s.server.requests().first() == kDir + QStringLiteral("integrity.txt"));
        if (completes) {
            QCOMPARE(result.outcome, Outcome::Completed);
            QVERIFY(procedure.verifiedByList());
            // The document is stored under the folder's own PDF directory, not under the server
            // path.
            QCOMPARE(s.app.readBytes(QStringLiteral("\\PDF\\new.pdf")), docBody);
            QCOMPARE(readDecoded(s.app, QStringLiteral("\\Data\\data1.txt")), s.tree.database);
        } else {
            QCOMPARE(result.outcome, Outcome::Failed);
            QCOMPARE(result.kind, std::optional<Kind>(kind));
            QVERIFY2(result.message.contains(expected), qPrintable(result.message));
            // Failures of the list itself report Kind::Server, while mismatches report
            // Kind::Integrity; either way the files stay as they were.
            QVERIFY(s.unchanged());
        }
        QVERIFY(s.stagingGone());
    }

    // With a publisher's key in the program, only a list the publisher signed is taken; without
    // one, an unsigned list still checks the downloads.
    void signedList_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<QString>("expected");
        // The publisher key is installed and the list is signed with its private key.
        QTest::newRow("good signature") << "none" << true << QString();
        QTest::newRow("one of two keys signed") << "second key" << true << QString();
        // No key is installed and no signature is served, yet the unsigned list must still be used
        // to check the downloads.
        QTest::newRow("no key, unsigned list") << "no key" << true << QString();
        QTest::newRow("signed by another key")
            << "other key" << false << QStringLiteral("発行元の鍵と合いません");
        QTest::newRow("list changed after signing")
            << "changed" << false << QStringLiteral("発行元の鍵と合いません");
        QTest::newRow("signature that is no signature")
            << "garbage" << false << QStringLiteral("発行元の鍵と合いません");
        QTest::newRow("signature missing")
            << "no signature" << false << QStringLiteral("署名 (integrity.txt.sig) がありません");
        // With a key installed, a missing list is not treated as "no list": the update must stop.
        QTest::newRow("list missing, key present")
            << "no list" << false << QStringLiteral("署名付きの検証用一覧");
        // The second key file is PEM-framed but holds no usable key; it stops the update even
        // though the publisher key is good.
        QTest::newRow("damaged key file")
            << "bad key" << false << QStringLiteral("発行元の公開鍵を読み込めませんでした");
    }
    // Installs keys in the folder's Keys directory, signs the list (or damages it) as the row
    // says, and serves the list and its signature. On failure nothing but those two may have been
    // requested.
    void signedList() {
        QFETCH(QString, change);
        QFETCH(bool, completes);
        QFETCH(QString, expected);
        Setup s;
        QVERIFY(s.start());
        // Fresh key pairs for each row, so no state crosses rows.
        const EditionSignature::KeyPair publisher = EditionSignature::generate();
        const EditionSignature::KeyPair other = EditionSignature::generate();
        if (change != QLatin1String("no key"))
            s.app.writeBytes(QStringLiteral("\\Keys\\publisher.pub"), publisher.publicPem);
        if (change == QLatin1String("second key"))
            s.app.writeBytes(QStringLiteral("\\Keys\\second.pub"), other.publicPem);
        if (change == QLatin1String("bad key"))
            s.app.writeBytes(QStringLiteral("\\Keys\\second.pub"), "-----BEGIN PUBLIC KEY-----\r\nAAAA\r\n");
        const QByteArray list = integrityListOf(servedFiles(s.tree));
        // "other key" signs with a key the folder does not hold. "second key" signs with the same
        // key, but that row installs it as second.pub.
        const QByteArray signer =
            change == QLatin1String("other key") || change == QLatin1String("second key")
                ? other.privatePem
                : publisher.privatePem;
        // The signature covers the list before "changed" appends a line, so the served bytes no
        // longer match it.
        QByteArray signature = EditionSignature::sign(signer, list);
        QByteArray served = list;
        if (change == QLatin1String("changed"))
            served += "# added later\r\n";
        if (change == QLatin1String("garbage"))
            signature = "not a signature\r\n";
        // "no list" leaves integrity.txt unserved while the key is still installed.
        if (change != QLatin1String("no list"))
            s.server.setResponse(kDir + QStringLiteral("integrity.txt"), answer(served));
        // Neither "no signature" nor "no key" serves a .sig file; "no key" must still complete.
        if (change != QLatin1String("no signature") && change != QLatin1String("no key"))
            s.server.setResponse(kDir + QStringLiteral("integrity.txt.sig"), answer(signature));
        s.snapshot();

        UpdateProcedure procedure(s.app.folder(), false);
        const auto result = UpdateFixture::run(procedure, 30000);
        QVERIFY(result.ended);
        if (completes) {
            QVERIFY2(result.outcome == Outcome::Completed, qPrintable(result.message));
            QVERIFY(procedure.verifiedByList());
            QCOMPARE(readDecoded(s.app, QStringLiteral("\\Data\\data1.txt")), s.tree.database);
        } else {
            QCOMPARE(result.outcome, Outcome::Failed);
            QCOMPARE(result.kind, std::optional<Kind>(Kind::Integrity));
            QVERIFY2(result.message.contains(expected), qPrintable(result.message));
            QVERIFY(s.unchanged());
            // nothing but the list and its signature was fetched
            for (const QString& r : s.server.requests())
                QVERIFY2(r.startsWith(kDir + QStringLiteral("integrity.txt")), qPrintable(r));
        }
        QVERIFY(s.stagingGone());
    }

    // A signed list of an older edition (an old answer replayed) asks before it replaces a newer set.
    void olderSignedEditionAsks_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("declined") << false;
        QTest::newRow("confirmed") << true;
    }
    // The folder is marked with a later edition than the signed list declares. The callback must
    // be asked with both dates, and the answer decides between replacing the data and cancelling.
    void olderSignedEditionAsks() {
        QFETCH(bool, confirm);
        Setup s;
        QVERIFY(s.start());
        const EditionSignature::KeyPair publisher = EditionSignature::generate();
        s.app.writeBytes(QStringLiteral("\\Keys\\publisher.pub"), publisher.publicPem);
        // The installed edition is later than the one the list declares below.
        s.app.writeBytes(QStringLiteral("\\Data\\Edition.txt"), EditionDate::toBytes(QDate(2025, 7, 16)));
        // The edition line is part of the signed bytes, so it cannot be changed without breaking
        // the signature.
        const QByteArray list = "#edition\t2025-04-01\r\n" + integrityListOf(servedFiles(s.tree));
        s.server.setResponse(kDir + QStringLiteral("integrity.txt"), answer(list));
        s.server.setResponse(kDir + QStringLiteral("integrity.txt.sig"),
                             answer(EditionSignature::sign(publisher.privatePem, list)));
        s.snapshot();
        UpdateProcedure procedure(s.app.folder(), false);
        QList<QDate> asked;
        // Records the installed date, then the incoming one, and returns the row's answer.
        procedure.setConfirmOlder([&](const QDate& installed, const QDate& incoming) {
            asked << installed << incoming;
            return confirm;
        });
        const auto result = UpdateFixture::run(procedure, 30000);
        QCOMPARE(asked, (QList<QDate>{QDate(2025, 7, 16), QDate(2025, 4, 1)}));
        if (confirm) {
            QCOMPARE(result.outcome, Outcome::Completed);
            QCOMPARE(EditionDate::of(s.app.folder()), QDate(2025, 4, 1));
        } else {
            // Declining cancels rather than fails. Only the list and its signature have been
            // fetched, so the server has seen exactly two requests.
            QCOMPARE(result.outcome, Outcome::Cancelled);
            QVERIFY(s.unchanged());
            QCOMPARE(s.server.requests().size(), 2);
        }
        QVERIFY(s.stagingGone());
    }

    // A disk that fills up while a download is written says so, not that the network broke.
    void fullDiskDuringDownloadSaysSo() {
        Setup s;
        // A database of 3000 generated records with seed 11. The test expects writing it to run
        // past the 64 KiB limit below, so the message names data1.txt.
        s.tree.database = UpdateFixture::generatedDatabase(3000, 11);
        QVERIFY(s.start());
        s.snapshot();
        UpdateProcedure procedure(s.app.folder(), false);
        UpdateFixture::Result result;
        {
            // The limit lasts only for the run, so snapshot() and the other checks afterwards can
            // read and write files freely.
            const FileSizeLimit full(64 * 1024);
            result = UpdateFixture::run(procedure, 30000);
        }
        QCOMPARE(result.outcome, Outcome::Failed);
        QCOMPARE(result.kind, std::optional<Kind>(Kind::Disk));
        // The message must name a full disk and the file being written, not report a network
        // failure.
        QVERIFY2(result.message.contains(FileErrorMessage::diskFull()), qPrintable(result.message));
        QVERIFY2(result.message.contains(QStringLiteral("データベース (data1.txt)")),
                 qPrintable(result.message));
        QVERIFY(s.unchanged());
        QVERIFY(s.stagingGone());
    }

    // A file where the staging folder belongs stops the update with a message naming it.
    void stagingPathThatIsAFile() {
        Setup s;
        QVERIFY(s.start());
        // A plain file takes the staging folder's name, so the folder cannot be created.
        s.app.writeBytes(QStringLiteral("\\Data\\.update-staging"), "not a folder");
        s.snapshot();
        // Recovery has no journal to finish and returns true, so the failure below comes from the
        // update itself.
        QVERIFY(UpdateJournal::recover(s.app.folder())); // nothing to finish: start-up goes on
        UpdateProcedure procedure(s.app.folder(), false);
        const auto result = UpdateFixture::run(procedure, 30000);
        QCOMPARE(result.outcome, Outcome::Failed);
        QCOMPARE(result.kind, std::optional<Kind>(Kind::Disk));
        QVERIFY2(result.message.contains(QStringLiteral("同じ名前のファイルがある")),
                 qPrintable(result.message));
        QVERIFY(result.message.contains(QStringLiteral(".update-staging")));
        QVERIFY(s.unchanged());
        // The update stops before its first request, so the server records none.
        QVERIFY(s.server.requests().isEmpty());
    }
};

// Runs the tests with a non-GUI application object; the QTRY waits in the run helper depend on its
// event loop.
QTEST_GUILESS_MAIN(TestCompleteness)
#include "test_completeness.moc"
