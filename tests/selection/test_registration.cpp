/*
 * Checks StockpileRegistration, which folds the ticks of one results page into the selection text
 * and writes that text to Data\Checked.txt. merge takes the current text, the page's ticks and its
 * row count, and returns either the new text or no value when there are fewer ticks than rows.
 * save encodes the text with AnsiCodec and writes it to the file. The table cases pin the merge
 * rules on plain strings. The byte cases run load, merge and save, in that order, against a
 * temporary app folder, so the whole file round trip is checked.
 */
#include "selection/StockpileRegistration.h"
#include "selection/StockpileSelection.h"
#include "store/AnsiCodec.h"
#include "store/FileError.h"
#include "support/FileSizeLimit.h"
#include "support/TempAppFolder.h"

#include <QTest>

using Tick = StockpileRegistration::Tick;
// QTest::addColumn and QFETCH need the vector of ticks as a known metatype, or the form column
// cannot be declared or fetched.
Q_DECLARE_METATYPE(QVector<Tick>)

namespace {

// Ends every entry with CRLF, the line end the selection file uses. An empty list gives an empty
// string, which is what the last-entry-removed case expects.
QString lines(const QStringList& entries) {
    QString text;
    for (const QString& e : entries)
        text += e + QStringLiteral("\r\n");
    return text;
}

} // namespace

class TestRegistration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void merge_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QVector<Tick>>("form");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("after");

        const QString abc = lines({"/1/G/A/", "/1/G/B/", "/1/G/C/"});
        // A tick appends the page's name wrapped in slashes, so the name 1/G/A becomes the line
        // /1/G/A/.
        QTest::newRow("tick appends")
            << lines({"/9/X/Y/"}) << QVector<Tick>{{"1/G/A", true}} << 1 << lines({"/9/X/Y/", "/1/G/A/"});
        QTest::newRow("new ticks in row order")
            << lines({"/9/X/Y/"}) << QVector<Tick>{{"1/G/B", true}, {"1/G/A", false}, {"1/G/C", true}} << 3
            << lines({"/9/X/Y/", "/1/G/B/", "/1/G/C/"});
        // B is already in the text, so ticking it again leaves the text unchanged.
        QTest::newRow("tick of a listed one adds nothing")
            << abc << QVector<Tick>{{"1/G/B", true}} << 1 << abc;
        // An untick removes the matching line where it stands, so /1/G/A/ and /1/G/C/ keep their
        // order and only B goes.
        QTest::newRow("untick cuts where it stands")
            << abc << QVector<Tick>{{"1/G/A", true}, {"1/G/B", false}, {"1/G/C", true}} << 3
            << lines({"/1/G/A/", "/1/G/C/"});
        QTest::newRow("untick of an unlisted one removes nothing")
            << abc << QVector<Tick>{{"1/G/D", false}} << 1 << abc;
        // One untick removes only the first matching line, so the later copy of /1/G/A/ stays.
        QTest::newRow("duplicate line: only the first goes")
            << lines({"/1/G/A/", "/9/X/Y/", "/1/G/A/"}) << QVector<Tick>{{"1/G/A", false}} << 1
            << lines({"/9/X/Y/", "/1/G/A/"});
        QTest::newRow("rows hidden by the filter stay")
            << lines({"/1/G/A/", "/1/G/B/"}) << QVector<Tick>{{"1/G/C", true}} << 1
            << lines({"/1/G/A/", "/1/G/B/", "/1/G/C/"});
        // A row count of zero reads no ticks, so the text comes back as it was.
        QTest::newRow("no-match page keeps everything") << abc << QVector<Tick>{} << 0 << abc;
        // With a row count of 1, only the first tick is read; the empty name and the untick of B
        // after it are ignored.
        QTest::newRow("elements beyond the rows are not read")
            << abc << QVector<Tick>{{"1/G/A", true}, {"", false}, {"1/G/B", false}} << 1 << abc;
        QTest::newRow("last entry removed leaves nothing")
            << lines({"/1/G/A/"}) << QVector<Tick>{{"1/G/A", false}} << 1 << QString();
        QTest::newRow("empty brand") << QString() << QVector<Tick>{{"1/G/", true}} << 1 << lines({"/1/G//"});
        // Matching is case sensitive: the untick misses /1/g/A/, and the tick then appends /1/G/A/
        // beside it.
        QTest::newRow("exact case") << lines({"/1/g/A/"}) << QVector<Tick>{{"1/G/A", false}, {"1/G/A", true}}
                                    << 2 << lines({"/1/g/A/", "/1/G/A/"});
        // Ticks apply one after another: the untick removes A, and the tick after it appends A
        // again at the end.
        QTest::newRow("untick then tick moves it last")
            << lines({"/1/G/A/", "/1/G/B/"}) << QVector<Tick>{{"1/G/A", false}, {"1/G/A", true}} << 2
            << lines({"/1/G/B/", "/1/G/A/"});
        QTest::newRow("duplicate line unticked twice")
            << lines({"/1/G/A/", "/1/G/B/", "/1/G/A/"}) << QVector<Tick>{{"1/G/A", false}, {"1/G/A", false}}
            << 2 << lines({"/1/G/B/"});
        // Names with slashes of their own can be found inside a longer line.
        QTest::newRow("ticked name inside a longer line is listed")
            << lines({"/0/1/G/A/", "/9/X/Y/"}) << QVector<Tick>{{"1/G/A", true}, {"9/X/Z", true}} << 2
            << lines({"/0/1/G/A/", "/9/X/Y/", "/9/X/Z/"});
        // Names go in as they are, with no escaping of &, < or quotes; the untick matches the
        // whole line and removes it.
        QTest::newRow("kanji and signs")
            << lines({"/112/アスピリン/アスピリン錠「ＡＢ」&<\"/"})
            << QVector<Tick>{{"112/アスピリン/アスピリン錠「ＡＢ」&<\"", false}, {"112/アスピリン/散", true}}
            << 2 << lines({"/112/アスピリン/散/"});
    }
    void merge() {
        QFETCH(QString, before);
        QFETCH(QVector<Tick>, form);
        QFETCH(int, rowCount);
        QFETCH(QString, after);
        // The row count is passed apart from the vector, so a case can hold more ticks than rows,
        // or none at all.
        const auto merged = StockpileRegistration::merge(before, form, rowCount);
        QVERIFY(merged.has_value());
        QCOMPARE(*merged, after);
    }

    // A registration goes through the file: read, merge, write. Entries the page did not change
    // come back byte for byte, whatever bytes they hold.
    void untouchedEntriesKeepTheirBytes_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QVector<Tick>>("form");
        QTest::addColumn<QByteArray>("after");
        const QByteArray odd("/1/G/A\x81\x20\xa0\xfd\xff/\r\n");
        QTest::newRow("lead byte and single bytes, another ticked")
            << odd << QVector<Tick>{{"1/G/B", true}} << odd + "/1/G/B/\r\n";
        QTest::newRow("lone lead byte before a slash, the next entry unticked")
            << QByteArray("/1/G/\x81/\r\n/1/G/B/\r\n") << QVector<Tick>{{"1/G/B", false}}
            << QByteArray("/1/G/\x81/\r\n");
        QTest::newRow("entries around an unticked one")
            << QByteArray("/1/X/\x85\x40/\r\n/1/G/A/\r\n/1/Y/\xed\x40\x89/\r\n")
            << QVector<Tick>{{"1/G/A", false}} << QByteArray("/1/X/\x85\x40/\r\n/1/Y/\xed\x40\x89/\r\n");
        // The last entry has no line end, and the expected file gives it CRLF, so here the saved
        // text ends with a line end.
        QTest::newRow("lead byte at the end of the file")
            << QByteArray("/1/G/A/\r\n/9/\x89") << QVector<Tick>{{"1/G/A", true}}
            << QByteArray("/1/G/A/\r\n/9/\x89\r\n");
        // The single bytes read as the page shows them: the page's name finds the entry.
        QTest::newRow("single bytes match the page's name")
            << QByteArray("/1/G/\x80/\r\n/1/G/\xa0\xfe/\r\n")
            << QVector<Tick>{{QString::fromUtf16(u"1/G/\x0080"), true},
                             {QStringLiteral("1/G/\uF8F0\uF8F2"), false}}
            << QByteArray("/1/G/\x80/\r\n");
    }
    void untouchedEntriesKeepTheirBytes() {
        QFETCH(QByteArray, before);
        QFETCH(QVector<Tick>, form);
        QFETCH(QByteArray, after);
        TempAppFolder app;
        app.writeBytes("\\Data\\Checked.txt", before);
        StockpileSelection selection;
        selection.load(app.folder());
        // The row count equals the number of ticks, so every tick in the case is read.
        const auto merged = StockpileRegistration::merge(selection.text(), form, int(form.size()));
        QVERIFY(merged.has_value());
        StockpileRegistration::save(app.folder(), *merged);
        // Both sides are compared as spaced hex, so a mismatch shows the exact bytes.
        QCOMPARE(app.readBytes("\\Data\\Checked.txt").toHex(' '), after.toHex(' '));
    }

    void fewerElementsThanRows() {
        const QString before = lines({"/1/G/A/"});
        // Fewer ticks than rows gives no value instead of a text: one tick for two rows fails, and
        // so does no tick for one row.
        QVERIFY(!StockpileRegistration::merge(before, {{"1/G/A", false}}, 2).has_value());
        QVERIFY(!StockpileRegistration::merge(before, {}, 1).has_value());
    }

    void savedFileIsTheSelectionText() {
        TempAppFolder app;
        const QString text = lines({"/112/アスピリン/アスピリン錠/", "/2/B/C/"});
        StockpileRegistration::save(app.folder(), text);
        // The file holds exactly the AnsiCodec encoding of the text, with no extra bytes before or
        // after it.
        QCOMPARE(app.readBytes("\\Data\\Checked.txt"), AnsiCodec::encode(text));
        // Read back, the selection is the same text.
        StockpileSelection selection;
        selection.load(app.folder());
        QCOMPARE(selection.text(), text);
        // Saving an empty text yields a file with no bytes in it.
        StockpileRegistration::save(app.folder(), QString());
        QCOMPARE(app.readBytes("\\Data\\Checked.txt"), QByteArray());
    }

    void failedSaveKeepsTheOldFile() {
        TempAppFolder app;
        const QByteArray old = AnsiCodec::encode(lines({"/1/G/A/"}));
        app.writeBytes("\\Data\\Checked.txt", old);
        const QString bigger = lines({"/1/G/A/", "/1/G/B/", "/1/G/C/"});
        {
            // The 16-byte limit holds only inside these braces. The new text is 27 bytes (three
            // lines of 9) and the old one is 9, so the save of the new text must throw.
            FileSizeLimit limit(16);
            QVERIFY_THROWS_EXCEPTION(FileError, StockpileRegistration::save(app.folder(), bigger));
        }
        // After the failure the old bytes are still in place, and the data folder holds no other
        // file, so the failed save left nothing behind.
        QCOMPARE(app.readBytes("\\Data\\Checked.txt"), old);
        QCOMPARE(QDir(app.path("\\Data")).entryList(QDir::Files), QStringList{"Checked.txt"});
    }
};

QTEST_GUILESS_MAIN(TestRegistration)
#include "test_registration.moc"
