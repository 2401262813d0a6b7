/*
 * Tests that AtomicFile either replaces a file whole or leaves the old file and no other entry
 * behind, whether it writes all at once, streams in chunks, or is dropped without a commit.
 * FileSizeLimit caps how many bytes can be written while it is in scope, so writes fail as they
 * would on a full disk.
 */
#include "store/AtomicFile.h"
#include "store/FileError.h"
#include "support/FileSizeLimit.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>

namespace {

QStringList entries(const QString& dir) {
    // Hidden entries are listed too, so a leftover temporary file with a dot name would still be
    // noticed.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever stops a replacement half way, the old file stays whole and nothing else is left.
    void failedReplacementKeepsTheOldFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("full disk, whole content") << QStringLiteral("write");
        QTest::newRow("full disk, streamed") << QStringLiteral("stream");
        // An AtomicFile that is opened and appended to but destroyed without commit must throw
        // nothing and leave the old file.
        QTest::newRow("streamed, never committed") << QStringLiteral("abandon");
    }
    void failedReplacementKeepsTheOldFile() {
        QFETCH(QString, how);
        TempAppFolder app;
        const QByteArray old = "old line\r\n";
        app.writeBytes(QStringLiteral("\\Data\\Bichiku.csv"), old);
        const QString path = app.path(QStringLiteral("\\Data\\Bichiku.csv"));
        const QString dir = app.path(QStringLiteral("\\Data"));
        const QStringList before = entries(dir);
        // 64 KiB of content against a 4096-byte limit, so the write must run out of space.
        const QByteArray content(64 * 1024, 'n');

        std::optional<FileError> error;
        bool outOfSpace = false;
        try {
            if (how == QLatin1String("write")) {
                FileSizeLimit limit(4096);
                AtomicFile::write(path, content);
            } else {
                AtomicFile file(path);
                file.open();
                if (how == QLatin1String("stream")) {
                    // The limit starts after open(), so only the appends and the commit run under
                    // it.
                    FileSizeLimit limit(4096);
                    try {
                        for (int i = 0; i < 16; ++i)
                            file.append(QByteArrayView(content.constData(), 4096));
                        file.commit();
                    } catch (const FileError&) {
                        // outOfSpace() is read while the file object still exists, then the error
                        // is rethrown to the outer handler.
                        outOfSpace = file.outOfSpace();
                        throw;
                    }
                } else {
                    file.append(content);
                }
            }
        } catch (const FileError& e) {
            error = e;
        }
        // Every way but abandoning throws.
        QCOMPARE(bool(error), how != QLatin1String("abandon"));
        if (error) {
            QCOMPARE(error->kind(), FileError::Kind::Unwritable);
            QCOMPARE(error->path(), path);
        }
        if (how == QLatin1String("stream")) {
            QVERIFY(outOfSpace);
            QVERIFY(error->isOutOfSpace());
        }
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Bichiku.csv")), old);
        // The listing matches the one taken before, so no temporary file is left.
        QCOMPARE(entries(dir), before);
    }

    void replacementTakesThePlaceOfTheOldFile() {
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\Print.txt"), "old\r\n");
        AtomicFile::write(app.path(QStringLiteral("\\Data\\Print.txt")), "new\r\n");
        QCOMPARE(app.readBytes(QStringLiteral("\\Data\\Print.txt")), QByteArray("new\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
