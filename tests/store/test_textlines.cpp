/*
 * Pins down how TextLines splits, reads and joins lines. Each lineEnds row fixes the splitting
 * rule: CR LF or a lone CR ends a line, a lone LF stays inside it, and a final line ending adds no
 * empty line. The same bytes are then written to a temporary folder and read back through readFile
 * under a differently cased path. Further tests check Windows-31J decoding, that join ends every
 * line with CR LF so split reads it back, and that a missing file raises FileError.
 */
#include "store/AnsiCodec.h"
#include "store/FileError.h"
#include "store/TextLines.h"
#include "support/TempAppFolder.h"

#include <QTest>

class TestTextLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineEnds_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QByteArray>>("lines");
        using L = QList<QByteArray>;
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << L{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << L{"a", "b"};
        // The LF is line content, so only the CR LF ends the line.
        QTest::newRow("lone LF stays in the line") << QByteArray("a\nb\r\n") << L{"a\nb"};
        // With no CR anywhere, the whole file is one line and keeps both LFs.
        QTest::newRow("LF only file is one line") << QByteArray("a\nb\n") << L{"a\nb\n"};
        QTest::newRow("last line without end") << QByteArray("a\r\nb") << L{"a", "b"};
        QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\nb\r\n") << L{"a", "", "b"};
        // The first CR ends "a", and the CR LF after it ends an empty line.
        QTest::newRow("CR then CR LF") << QByteArray("a\r\r\nb") << L{"a", "", "b"};
        QTest::newRow("LF CR LF") << QByteArray("a\n\r\nb") << L{"a\n", "b"};
        // The LF is content and the CR ends it, so the result is one line holding "\n".
        QTest::newRow("LF before CR") << QByteArray("\n\r") << L{"\n"};
        QTest::newRow("only CR LF") << QByteArray("\r\n") << L{""};
        // Empty input gives no lines, while "\r\n" alone gives one empty line.
        QTest::newRow("empty file") << QByteArray() << L{};
        QTest::newRow("tabs untouched") << QByteArray("a\t\tb\r\n") << L{"a\t\tb"};
    }
    void lineEnds() {
        QFETCH(QByteArray, data);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(TextLines::split(data), lines);

        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\lines.txt"), data);
        QStringList expected;
        // fromLatin1 is enough because every row's bytes are ASCII.
        for (const QByteArray& l : lines)
            expected.append(QString::fromLatin1(l));
        // The file is asked for with different case from how it was written, and readFile must
        // still find it.
        QCOMPARE(TextLines::readFile(app.path(QStringLiteral("\\data\\LINES.TXT"))), expected);
    }

    void readFileDecodesWindows31J() {
        TempAppFolder app;
        const QStringList lines = {QStringLiteral("㈱テスト製薬\tⅡ～"), QStringLiteral("１２３ｱｲｳ"),
                                   QString()};
        app.writeBytes(QStringLiteral("\\Data\\x.txt"),
                       AnsiCodec::encode(lines.join(QStringLiteral("\r\n"))));
        // Joining with a trailing empty entry makes the file end in CR LF, which adds no third
        // line, so only the first two lines come back.
        QCOMPARE(TextLines::readFile(app.path(QStringLiteral("\\Data\\x.txt"))), lines.mid(0, 2));
    }

    void joinEndsEveryLineWithCrLf() {
        QCOMPARE(TextLines::join({}), QByteArray());
        // Every line, the last included, gets its CR LF, so a single empty line is just the line
        // ending.
        QCOMPARE(TextLines::join({QString()}), QByteArray("\r\n"));
        QCOMPARE(TextLines::join({QStringLiteral("/112/塩酸/A/"), QStringLiteral("b")}),
                 AnsiCodec::encode(QStringLiteral("/112/塩酸/A/")) + "\r\nb\r\n");
        // what join writes, split reads back
        const QStringList lines = {QStringLiteral("x"), QString(), QStringLiteral("y\nz")};
        QList<QByteArray> bytes;
        for (const QString& l : lines)
            bytes.append(AnsiCodec::encode(l));
        // "y\nz" survives the round trip because split keeps a lone LF inside the line.
        QCOMPARE(TextLines::split(TextLines::join(lines)), bytes);
    }

    void missingFileIsReported() {
        TempAppFolder app;
        const QString p = app.path(QStringLiteral("\\Data\\none.txt"));
        try {
            TextLines::readFile(p);
            QFAIL("no error for a missing file");
        } catch (const FileError& e) {
            // The error carries the path exactly as it was asked for.
            QCOMPARE(e.kind(), FileError::Kind::Missing);
            QCOMPARE(e.path(), p);
        }
    }
};

QTEST_APPLESS_MAIN(TestTextLines)
#include "test_textlines.moc"
