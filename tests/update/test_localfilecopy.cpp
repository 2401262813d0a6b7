// An update from a local folder: the file is copied whole, a missing one is told apart from an
// unreadable one, and a file that changes between being opened and being read to its end is
// refused rather than taken half old, half new.
#include "update/DownloadSink.h"
#include "update/LocalFileCopy.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The mode lets the same helper append; true only when every byte was written.
bool writeFile(const QString& path, const QByteArray& content,
               QIODevice::OpenMode mode = QIODevice::WriteOnly) {
    QFile f(path);
    return f.open(mode) && f.write(content) == content.size();
}

} // namespace

class TestLocalFileCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copies_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("appended"); // after opening, before reading
        QTest::addColumn<bool>("truncated");      // emptied after opening, before reading
        QTest::addColumn<QString>("message");     // empty: copied whole

        // 3 MiB plus 17 bytes.
        const QByteArray big(3 * 1024 * 1024 + 17, 'x'); // more than one piece
        QTest::newRow("whole") << big << QByteArray() << false << QString();
        QTest::newRow("empty") << QByteArray() << QByteArray() << false << QString();
        // Data added after start but before reading must be refused.
        QTest::newRow("grew while read")
            << big << QByteArray("more") << false << QStringLiteral("ファイルが読み込み中に変わりました。");
        QTest::newRow("shrank while read")
            << big << QByteArray() << true << QStringLiteral("ファイルが読み込み中に変わりました。");
    }
    void copies() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, appended);
        QFETCH(bool, truncated);
        QFETCH(QString, message);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("data2.txt"));
        QVERIFY(writeFile(source, content));
        const QString target = dir.filePath(QStringLiteral("staged"));
        // A 1 GiB cap, so the size limit never decides these rows.
        DownloadSink sink(target, qint64(1) << 30, std::nullopt);
        QVERIFY(!sink.open());
        LocalFileCopy copy(sink);
        QSignalSpy ended(&copy, &LocalFileCopy::ended);
        QVERIFY(!copy.start(source));
        // The size is known right after start, before any data is read, so changes made below come
        // after it was taken.
        QCOMPARE(sink.total(), content.size());
        if (!appended.isEmpty())
            QVERIFY(writeFile(source, appended, QIODevice::Append));
        if (truncated)
            QVERIFY(QFile::resize(source, 0));
        QVERIFY(ended.wait(20000));
        // ended carries whether the copy succeeded as its first argument.
        const bool ok = ended.first().first().toBool();
        if (message.isEmpty()) {
            QVERIFY(ok);
            // Only a successful copy is committed; the target must then hold the content, empty
            // included.
            QVERIFY(!sink.commit());
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        } else {
            QVERIFY(!ok);
            QVERIFY(copy.error());
            // A changed file is reported with the Server kind and exactly this message.
            QCOMPARE(copy.error()->kind(), UpdateError::Kind::Server);
            QCOMPARE(copy.error()->detail(), message);
        }
    }

    void missingOrTooLarge() {
        QTemporaryDir dir;
        // A cap of 4 bytes, shared by both copies below.
        DownloadSink sink(dir.filePath(QStringLiteral("staged")), 4, std::nullopt);
        QVERIFY(!sink.open());
        LocalFileCopy missing(sink);
        const auto error = missing.start(dir.filePath(QStringLiteral("nothing.txt")));
        QVERIFY(error);
        // notFound separates a missing file from other failures of start.
        QVERIFY(missing.notFound());
        QCOMPARE(error->detail(), QStringLiteral("ファイルが見つかりませんでした。"));

        const QString big = dir.filePath(QStringLiteral("big.txt"));
        QVERIFY(writeFile(big, "12345"));
        LocalFileCopy tooLarge(sink);
        // A 5-byte file over the cap of 4 is refused by start itself, and notFound stays false.
        const auto refused = tooLarge.start(big);
        QVERIFY(refused);
        QVERIFY(!tooLarge.notFound());
        QVERIFY2(refused->detail().contains(QStringLiteral("上限 4 バイト")), qPrintable(refused->detail()));
        // No byte reached the sink, so the refusal came from the file's size before any read.
        QCOMPARE(sink.received(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestLocalFileCopy)
#include "test_localfilecopy.moc"
