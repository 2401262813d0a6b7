// The limits every downloaded byte must keep, each failing with its own message and leaving the
// old file as it was; and the sliding minimum rate, whose next failing moment the transfer waits
// for instead of asking again and again.
#include "update/DownloadSink.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Entry = IntegrityList::Entry;
using Pieces = QList<QByteArray>;

Q_DECLARE_METATYPE(std::optional<IntegrityList::Entry>)

namespace {

// Bytes placed at the target before each limits row; every failing row must find exactly these
// bytes there after cancel.
const QByteArray kOld = "old content\r\n";

// Returns the marker "(missing)" rather than an empty array when the file cannot be opened, so a
// target that vanished cannot pass a compare against empty content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Builds the integrity entry a sink would be handed for exactly this content: its SHA-256 digest
// and its byte count, so entryFor("abcdef") lists size 6.
Entry entryFor(const QByteArray& content) {
    return Entry{QCryptographicHash::hash(content, QCryptographicHash::Sha256), content.size()};
}

} // namespace

class TestDownloadSink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a cap, an optional listed entry, an optional length announcement and the
    // pieces appended in order; kind is read only when message is non-empty, so successful rows
    // pass 0.
    void limits_data() {
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<std::optional<Entry>>("expected");
        QTest::addColumn<qint64>("length"); // -1: none
        QTest::addColumn<bool>("binding");  // the length was announced by the server
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QString>("message"); // empty: the file is taken
        QTest::addColumn<int>("kind");

        const std::optional<Entry> none;
        const int server = int(UpdateError::Kind::Server);
        const int integrity = int(UpdateError::Kind::Integrity);
        // Announced 6 and binding; the two pieces add up to exactly 6 under a cap of 100, so
        // commit takes the file.
        QTest::newRow("whole") << qint64(100) << none << qint64(6) << true << Pieces{"abc", "def"}
                               << QString() << 0;
        // The cap is inclusive: 6 bytes against a cap of 6 pass.
        QTest::newRow("exactly the cap")
            << qint64(6) << none << qint64(-1) << false << Pieces{"abc", "def"} << QString() << 0;
        // The second append would bring the count to 6 against a cap of 5, so it fails; received
        // stays 3 because the rejected piece is not counted.
        QTest::newRow("beyond the cap")
            << qint64(5) << none << qint64(-1) << false << Pieces{"abc", "def"}
            << QStringLiteral("ファイルが大きすぎます（上限 5 バイト）") << server;
        // The announcement alone already exceeds the cap, so the error comes from expectLength and
        // no piece is ever offered.
        QTest::newRow("announced beyond the cap")
            << qint64(5) << none << qint64(6) << true << Pieces{}
            << QStringLiteral("ファイルが大きすぎます（上限 5 バイト）") << server;
        // A binding announcement of 4 makes the append that reaches 6 bytes fail.
        QTest::newRow("beyond the announced length")
            << qint64(100) << none << qint64(4) << true << Pieces{"abc", "def"}
            << QStringLiteral("サーバーが知らせた大きさ（4 バイト）より多くのデータ") << server;
        // A local file's size only shows the progress; a file that grows is judged at its end.
        QTest::newRow("local size is no limit")
            << qint64(100) << none << qint64(4) << false << Pieces{"abc", "def"} << QString() << 0;
        // With neither a length nor a cap in play, only the listed size and digest decide; both
        // match "abcdef".
        QTest::newRow("integrity: whole") << qint64(100) << std::optional<Entry>(entryFor("abcdef"))
                                          << qint64(-1) << false << Pieces{"abc", "def"} << QString() << 0;
        // The listed size 5 is passed by the second append (6 bytes), so the failure comes during
        // append and has the Integrity kind.
        QTest::newRow("integrity: beyond its size")
            << qint64(100) << std::optional<Entry>(entryFor("abcde")) << qint64(-1) << false
            << Pieces{"abc", "def"}
            << QStringLiteral("integrity.txt) の大きさ（5 バイト）より大きくなりました") << integrity;
        // No append fails, since 6 stays under 7; the shortfall is only found at commit, and the
        // message names both counts.
        QTest::newRow("integrity: short")
            << qint64(100) << std::optional<Entry>(entryFor("abcdefg")) << qint64(-1) << false
            << Pieces{"abc", "def"} << QStringLiteral("（一覧 7 バイト、受信 6 バイト）") << integrity;
        // Same size 6, so every append passes; only the digest compare at commit fails.
        QTest::newRow("integrity: other content")
            << qint64(100) << std::optional<Entry>(entryFor("abcdeX")) << qint64(-1) << false
            << Pieces{"abc", "def"} << QStringLiteral("SHA-256 と一致しません") << integrity;
        // A 3-byte piece exceeds both the cap 2 and the listed size 2; the Integrity kind shows
        // the listed size is checked first.
        QTest::newRow("integrity checked before the cap")
            << qint64(2) << std::optional<Entry>(entryFor("ab")) << qint64(-1) << false << Pieces{"abc"}
            << QStringLiteral("より大きくなりました") << integrity;
    }
    // Writes kOld to the target, opens the sink, applies the announcement, appends until the first
    // error, keeps only accepted pieces in written, then commits only if nothing failed.
    void limits() {
        QFETCH(qint64, maxBytes);
        QFETCH(std::optional<Entry>, expected);
        QFETCH(qint64, length);
        QFETCH(bool, binding);
        QFETCH(Pieces, pieces);
        QFETCH(QString, message);
        QFETCH(int, kind);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("data2.txt"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(kOld);
        }
        DownloadSink sink(path, maxBytes, expected);
        // The sink's calls report failure by returning an error value, so an empty result means
        // success.
        QVERIFY(!sink.open());
        std::optional<UpdateError> error;
        // A negative length in the data means no announcement, so expectLength is not called at
        // all.
        if (length >= 0)
            error = sink.expectLength(length, binding);
        QByteArray written;
        // std::as_const keeps the range-for from detaching the implicitly shared QList.
        for (const QByteArray& piece : std::as_const(pieces)) {
            if (error)
                break;
            error = sink.append(piece);
            if (!error)
                written += piece;
        }
        // Shows that a rejected piece adds nothing to the count: for "beyond the cap" written is
        // "abc" and received is 3.
        QCOMPARE(sink.received(), written.size());
        // Rows that fail only at commit, such as "integrity: short", reach their error here.
        if (!error)
            error = sink.commit();
        if (message.isEmpty()) {
            QVERIFY2(!error, qPrintable(error ? error->detail() : QString()));
            QCOMPARE(readAll(path), written);
            return;
        }
        QVERIFY(error);
        // After cancel the folder must hold the old bytes and no other file, hidden ones included,
        // so no partial download is left behind.
        sink.cancel();
        QCOMPARE(int(error->kind()), kind);
        // Rows give only a fragment of the message, so contains is used rather than equality.
        QVERIFY2(error->detail().contains(message), qPrintable(error->detail()));
        QCOMPARE(readAll(path), kOld);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("data2.txt")});
    }

    // The progress total: the announced length, else the listed size, else unknown.
    void total() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        // No entry and no announcement give -1; the listed entry gives 3; a binding announcement
        // of 5 then replaces the listed 3.
        DownloadSink unknown(path, 100, std::nullopt);
        QCOMPARE(unknown.total(), qint64(-1));
        DownloadSink listed(path, 100, entryFor("abc"));
        QCOMPARE(listed.total(), qint64(3));
        QVERIFY(!listed.expectLength(5, true));
        QCOMPARE(listed.total(), qint64(5));
    }

    // Every wire byte counts, heads included; the rate fails exactly at the moment slowFrom() names.
    void rate() {
        QTemporaryDir dir;
        // Read with the message checked below, the rate asks for 1,024 bytes per second over a
        // 2,000 ms window, which is 2,048 bytes; before any byte arrives the first window ends at
        // 2000.
        DownloadSink sink(dir.filePath(QStringLiteral("f")), 1 << 20, std::nullopt, MinimumRate(1024, 2000));
        QCOMPARE(sink.slowFrom(), qint64(2000));
        sink.countWire(500, 1500);
        sink.countWire(1500, 2100);              // 2,048 needed in every 2 s
        // With running totals of 1500 at 500 ms and 2100 at 1500 ms, the window from 500 to 2500
        // holds 2100 − 1500 = 600 < 2048, so it fails at 2500; the window from 0 holds 2100,
        // enough.
        QCOMPARE(sink.slowFrom(), qint64(2500)); // the window from 500 ms holds 600 bytes
        QVERIFY(!sink.checkRate(2000));
        // 2499 still passes, which shows slowFrom names the first failing moment exactly.
        QVERIFY(!sink.checkRate(2499));
        const auto error = sink.checkRate(2500);
        QVERIFY(error);
        QCOMPARE(error->kind(), UpdateError::Kind::Network);
        QVERIFY2(
            error->detail().contains(QStringLiteral("2 秒間に毎秒 1,024 バイトの速さに届きませんでした")),
            qPrintable(error->detail()));

        DownloadSink unlimited(dir.filePath(QStringLiteral("g")), 1 << 20, std::nullopt);
        // Without a MinimumRate, slowFrom is -1 and even an hour (3,600,000 ms) never fails.
        QCOMPARE(unlimited.slowFrom(), qint64(-1));
        QVERIFY(!unlimited.checkRate(3600000));
    }
};

// Runs without an application object; nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestDownloadSink)
#include "test_downloadsink.moc"
