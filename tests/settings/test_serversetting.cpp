/*
 * Tests that ServerSetting::check turns a typed update-server address into one normalized line or
 * refuses it with a reason, and that ServerSetting::save writes that line where UpdateServer::load
 * reads it. The check cases are table-driven: check_data gives each input with the expected saved
 * line or a fragment of the refusal, and check compares both. Each accepted line is then fed to
 * UpdateServer::fromText, so the setting and the updater agree. Folder cases use a scratch tree
 * made once in initTestCase. The last case blocks writes and expects save to throw FileError and
 * leave the old file intact.
 */
#include "settings/ServerSetting.h"
#include "store/AnsiCodec.h"
#include "store/FileError.h"
#include "support/TempAppFolder.h"
#include "support/WriteBlock.h"
#include "update/UpdateServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The scratch directory lives as long as the test object, so every case shares one tree, and
// initTestCase must run before the folder rows can find mirror/bookdata/tansy.
class TestServerSetting : public QObject {
    Q_OBJECT
    QTemporaryDir m_scratch; // holds <scratch>/mirror/bookdata/tansy

    // The text parameter is taken by value, so replace edits a copy. Inputs and expected lines
    // both pass through here, so "%DIR%/mirror/bookdata/tansy" becomes
    // "<scratch>/mirror/bookdata/tansy" on both sides.
    QString local(QString text) const { return text.replace(QLatin1String("%DIR%"), m_scratch.path()); }

private Q_SLOTS:
    // Only the mirror tree is made; the "missing folder" row relies on gone/ never existing.
    void initTestCase() { QVERIFY(QDir(m_scratch.path()).mkpath(QStringLiteral("mirror/bookdata/tansy"))); }

    void check_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");    // written when accepted; empty when refused
        QTest::addColumn<QString>("problem"); // part of the reason when refused
        QTest::newRow("https") << QStringLiteral("https://example.jp/bookdata/tansy/")
                               << QStringLiteral("https://example.jp/bookdata/tansy/") << QString();
        // A URL without a final slash gains one, and the port is kept.
        QTest::newRow("http, port, no final slash")
            << QStringLiteral("http://127.0.0.1:8080/bookdata/tansy")
            << QStringLiteral("http://127.0.0.1:8080/bookdata/tansy/") << QString();
        QTest::newRow("no scheme is https")
            << QStringLiteral("  example.jp/bookdata/tansy/ ")
            << QStringLiteral("https://example.jp/bookdata/tansy/") << QString();
        // A plain folder path is saved as typed, with no slash added, unlike the URL rows.
        QTest::newRow("folder") << QStringLiteral("%DIR%/mirror/bookdata/tansy")
                                << QStringLiteral("%DIR%/mirror/bookdata/tansy") << QString();
        QTest::newRow("file URL") << QStringLiteral("file://%DIR%/mirror/bookdata/tansy/")
                                  << QStringLiteral("file://%DIR%/mirror/bookdata/tansy/") << QString();
        // A null input is refused; its empty line column makes check expect ok to be false.
        QTest::newRow("empty") << QString() << QString() << QStringLiteral("書かれていません");
        QTest::newRow("ftp") << QStringLiteral("ftp://example.jp/bookdata/tansy/") << QString()
                             << QStringLiteral("使えない方式");
        // Any path not ending in bookdata/tansy/ is refused, and the reason names that ending.
        QTest::newRow("wrong path") << QStringLiteral("https://example.jp/data/") << QString()
                                    << QStringLiteral("bookdata/tansy/");
        QTest::newRow("query") << QStringLiteral("https://example.jp/bookdata/tansy/?v=1") << QString()
                               << QStringLiteral("?");
        QTest::newRow("no host") << QStringLiteral("https:///bookdata/tansy/") << QString()
                                 << QStringLiteral("サーバー名");
        QTest::newRow("missing folder") << QStringLiteral("%DIR%/gone/bookdata/tansy/") << QString()
                                        << QStringLiteral("フォルダが見つかりません");
        QTest::newRow("folder with the wrong ending")
            << QStringLiteral("%DIR%/mirror") << QString() << QStringLiteral("bookdata/tansy/");
        QTest::newRow("two lines") << QStringLiteral(
                                          "https://a.jp/bookdata/tansy/\nhttps://b.jp/bookdata/tansy/")
                                   << QString() << QStringLiteral("1行");
        // The folder name holds a character outside Windows-31J, which AnsiCodec-encoded saving
        // could not hold.
        QTest::newRow("not Windows-31J")
            << QStringLiteral("%DIR%/\U0001F48A/bookdata/tansy/") << QString() << QStringLiteral("Shift_JIS");
    }
    void check() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QFETCH(QString, problem);
        const ServerSetting::Checked c = ServerSetting::check(local(text));
        // An empty expected line means the input must be refused, so ok is compared with its
        // presence.
        QCOMPARE(c.ok, !line.isEmpty());
        if (c.ok) {
            QCOMPARE(c.line, local(line));
            // What is saved is what the update accepts.
            QCOMPARE(
                UpdateServer::fromText(c.line).baseUrl().path().endsWith(QLatin1String("bookdata/tansy/")),
                true);
        } else {
            // problem is only a fragment of the reason; on mismatch the full reason is printed.
            QVERIFY2(c.problem.contains(problem), qPrintable(c.problem));
        }
    }

    // The old file has a second stray line with CRLF endings; after save the whole file must be
    // the new line alone, AnsiCodec-encoded and ended with CRLF.
    void savedLineIsWhatTheUpdateReads() {
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\UpdateServer.txt"),
                       "https://old.example/bookdata/tansy/\r\nstray\r\n");
        const ServerSetting::Checked c =
            ServerSetting::check(local(QStringLiteral("%DIR%/mirror/bookdata/tansy")));
        QVERIFY(c.ok);
        ServerSetting::save(app.folder(), c);
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\UpdateServer.txt")),
                 AnsiCodec::encode(c.line) + "\r\n");
        const UpdateServer server = UpdateServer::load(app.folder());
        QVERIFY(server.isLocal());
        // The saved folder line has no final slash, yet the updater's base URL ends with one.
        QCOMPARE(server.baseUrl().toLocalFile(),
                 m_scratch.path() + QStringLiteral("/mirror/bookdata/tansy/"));
        // load returns the line without its CRLF.
        QCOMPARE(ServerSetting::load(app.folder()), c.line);
    }

    void failedSaveKeepsTheOldSetting() {
        TempAppFolder app;
        const QByteArray old = "https://old.example/bookdata/tansy/\r\n";
        app.writeBytes(QStringLiteral("\\Data\\UpdateServer.txt"), old);
        const ServerSetting::Checked c =
            ServerSetting::check(QStringLiteral("https://new.example/bookdata/tansy/"));
        QVERIFY(c.ok);
        {
            // WriteBlock ends with this inner block, so the folder is writable again before the
            // file is read back.
            WriteBlock block(app.path(QStringLiteral("\\Data")));
            QVERIFY_THROWS_EXCEPTION(FileError, ServerSetting::save(app.folder(), c));
        }
        // Byte-for-byte equality: a failed save must neither truncate nor replace the earlier
        // file.
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\UpdateServer.txt")), old);
    }
};

// No QApplication is built, as these tests create no widgets.
QTEST_APPLESS_MAIN(TestServerSetting)
#include "test_serversetting.moc"
