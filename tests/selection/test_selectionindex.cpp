/*
 * Tests that SelectionIndex answers the same as QString::contains on the selection text it was
 * built from. A table of cases covers line ends, slashes, case and a line of 200 slash-separated
 * numbers. A seeded random run then compares both contains overloads, with and without a
 * precomputed hashOf. It also checks that mayContainShaped never rejects a slash-framed entry that
 * is really present.
 */
#include "selection/SelectionIndex.h"

#include <QRandomGenerator>
#include <QTest>

// The index must answer exactly as a plain substring search of the selection text.
class TestSelectionIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameAsSubstringSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("expected");

        const QString list = QStringLiteral("/112/アスピリン/バイアスピリン/\r\n/213/g/b/\r\n");
        QTest::newRow("whole line") << list << "/213/g/b/" << true;
        QTest::newRow("first line") << list << "/112/アスピリン/バイアスピリン/" << true;
        QTest::newRow("other case") << list << "/213/G/b/" << false;
        QTest::newRow("prefix of a line") << list << "/213/g/" << true;
        QTest::newRow("inside a line") << list << "/g/b/" << true;
        QTest::newRow("three slashes, absent") << list << "/g/c/" << false;
        QTest::newRow("not there") << list << "/213/g/c/" << false;
        QTest::newRow("empty list") << QString() << "/1/2/3/" << false;
        QTest::newRow("inside a longer line") << "x/9/112/g/b/y\r\n"
                                              << "/112/g/b/" << true;
        // Because the answer is a plain substring test, a match may span a line end: /\r\n/213/
        // joins the end of the first line to the start of the next.
        QTest::newRow("across lines (holds CR)") << list << "/\r\n/213/" << true;
        QTest::newRow("ends at the CR") << list << "/b/\r" << true;
        QTest::newRow("no leading slash") << list << "213/g/b/" << true;
        QTest::newRow("single slash") << list << "/" << true;
        QTest::newRow("single slash, empty list") << QString() << "/" << false;
        QTest::newRow("two slashes") << "/a//b/\r\n"
                                     << "//" << true;
        QTest::newRow("lone LF inside a line") << "/1/a\nb/c/\r\n"
                                               << "/1/a\nb/c/" << true;
        // Line ends here are CRLF, so a probe with a bare LF between the two entries is no
        // substring.
        QTest::newRow("LF of a line end is no part of a match") << "/1/a/\r\n/b/c/\r\n"
                                                                << "/a/\n/b/" << false;
        // A lone CR sits between the two entries, so the probe without it finds nothing.
        QTest::newRow("lone CR separates") << "/1/a/\r/b/c/"
                                           << "/a//b/" << false;
        // Builds one line of 200 numbers, each after a slash, followed by a short second line.
        QString wide;
        for (int i = 0; i < 200; ++i)
            wide += QStringLiteral("/%1").arg(i);
        wide += QStringLiteral("/\r\n/7/8/9/\r\n");
        QTest::newRow("line with very many slashes: hit") << wide << "/150/151/152/" << true;
        // 151 lies between 150 and 152 in the text, so this probe misses.
        QTest::newRow("line with very many slashes: miss") << wide << "/150/152/" << false;
        QTest::newRow("after a wide line") << wide << "/7/8/9/" << true;
    }

    void sameAsSubstringSearch() {
        QFETCH(QString, text);
        QFETCH(QString, entry);
        QFETCH(bool, expected);
        QCOMPARE(text.contains(entry), expected); // the table itself states the plain search
        QCOMPARE(SelectionIndex(text).contains(entry), expected);
    }

    // Random selections and probes over a tiny alphabet, so that overlaps, line ends and slashes
    // meet in every arrangement.
    void randomAgreement() {
        // A fixed seed makes every round, and any failure message, repeat from run to run.
        QRandomGenerator rng(20261213);
        // Six characters, among them slash, CR and LF, so random strings often share pieces.
        const QString alphabet = QStringLiteral("/ab\r\n1");
        int hits = 0;
        int shapedHits = 0;
        for (int round = 0; round < 3000; ++round) {
            QString text;
            const int length = int(rng.bounded(60));
            // Lengths run from 0 to 59, so empty texts occur; for those, the even probes fall
            // through to the random branch.
            for (int i = 0; i < length; ++i)
                text += alphabet[int(rng.bounded(alphabet.size()))];
            if (round % 50 == 0) // now and then a stretch beyond the piece limit
                text += QString(SelectionIndex::kMaxSlashesPerStretch + 5, QLatin1Char('/')) +
                        QStringLiteral("a/");
            const SelectionIndex index(text);
            for (int probe = 0; probe < 20; ++probe) {
                QString entry;
                // Even probes cut a piece out of the text, so many of them are hits. The start is
                // below the size and the length runs from 1 to size minus start, so the piece
                // never passes the end: size 10 and start 7 give 1 to 3 characters.
                if (probe % 2 == 0 && !text.isEmpty()) {
                    const int from = int(rng.bounded(text.size()));
                    entry = text.mid(from, int(rng.bounded(text.size() - from)) + 1);
                } else {
                    const int n = int(rng.bounded(8)) + 1;
                    for (int i = 0; i < n; ++i)
                        entry += alphabet[int(rng.bounded(alphabet.size()))];
                }
                // Every third probe is framed in slashes, the shape a stored entry has.
                if (probe % 3 == 0)
                    entry = QLatin1Char('/') + entry + QLatin1Char('/');
                const bool expected = text.contains(entry);
                hits += expected ? 1 : 0;
                // Shaped means framed by slashes, with at least four of them and no CR, like
                // /1/G/A/.
                const bool shaped = entry.startsWith(QLatin1Char('/')) && entry.endsWith(QLatin1Char('/')) &&
                                    entry.count(QLatin1Char('/')) >= 4 && !entry.contains(QLatin1Char('\r'));
                shapedHits += shaped && expected ? 1 : 0;
                // mayContainShaped is checked only where the entry is present: it may answer yes
                // for absent entries but must not answer no for present ones. The failure message
                // percent-encodes both strings so CR and LF show.
                if (index.contains(entry) != expected ||
                    index.contains(entry, SelectionIndex::hashOf(entry)) != expected ||
                    (shaped && expected && !index.mayContainShaped(SelectionIndex::hashOf(entry))))
                    QFAIL(qPrintable(QStringLiteral("text %1 entry %2")
                                         .arg(QString::fromLatin1(text.toUtf8().toPercentEncoding()),
                                              QString::fromLatin1(entry.toUtf8().toPercentEncoding()))));
            }
        }
        // Over 60000 probes, more than 1000 hits and more than 100 shaped hits show that the
        // shaped filter was reached, not just the plain answers.
        QVERIFY(hits > 1000); // both answers were exercised
        QVERIFY(shapedHits > 100);
    }
};

QTEST_GUILESS_MAIN(TestSelectionIndex)
#include "test_selectionindex.moc"
