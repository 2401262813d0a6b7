/*
 * Checks that SelectionIndex, built from a text of records like "/1/G/A/" ending in CR LF, answers
 * membership exactly as a plain substring search for the slash-joined entry would. A data-driven
 * test covers chosen edge cases, and a seeded random test compares both query forms against
 * QString::contains on thousands of generated lists. One more test shows that an entry may span a
 * line end.
 */
#include "detail/SelectionIndex.h"

#include <QRandomGenerator>
#include <QTest>

class TestSelectionIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the list text, the three key fields and the expected answer. Several rows
    // rely on slashes inside fields: "/1/G/A/B/" contains both "/1/G/A/" and its tail "/G/A/B/",
    // so a match may start or end inside a record.
    void sameAnswerAsSubstringSearch_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<bool>("contained");
        const QString usual = QStringLiteral("/1/G/A/\r\n/2/H/B/\r\n");
        QTest::newRow("listed") << usual << QStringList{"2", "H", "B"} << true;
        QTest::newRow("not listed") << usual << QStringList{"2", "H", "C"} << false;
        // An empty third field gives the entry "/2/H//", which no record contains, although
        // "/2/H/" starts one.
        QTest::newRow("prefix of a brand") << usual << QStringList{"2", "H", ""} << false;
        QTest::newRow("empty list") << QString() << QStringList{"1", "G", "A"} << false;
        QTest::newRow("no final line end") << QStringLiteral("/1/G/A/") << QStringList{"1", "G", "A"} << true;
        QTest::newRow("slash in a brand holds a shorter key")
            << QStringLiteral("/1/G/A/B/\r\n") << QStringList{"1", "G", "A"} << true;
        QTest::newRow("slash in a brand, the tail")
            << QStringLiteral("/1/G/A/B/\r\n") << QStringList{"G", "A", "B"} << true;
        QTest::newRow("key with a slash") << usual << QStringList{"1", "G/A", ""} << false;
        QTest::newRow("key with a slash, listed")
            << QStringLiteral("/1/G/A/B/\r\n") << QStringList{"1", "G/A", "B"} << true;
        QTest::newRow("lone LF inside a line")
            << QStringLiteral("/1/G\n/A/\r\n") << QStringList{"1", "G\n", "A"} << true;
        // A lone CR between records still separates them, and a record with no line end after it
        // still counts.
        QTest::newRow("lone CR line end")
            << QStringLiteral("/1/G/A/\r/2/H/B/") << QStringList{"2", "H", "B"} << true;
        QTest::newRow("text before the entry")
            << QStringLiteral("x/1/G/A/\r\n") << QStringList{"1", "G", "A"} << true;
    }
    void sameAnswerAsSubstringSearch() {
        QFETCH(QString, list);
        QFETCH(QStringList, key);
        QFETCH(bool, contained);
        // For example, {"2", "H", "B"} becomes "/2/H/B/". The first QCOMPARE checks the row's
        // expectation against substring search itself, so a wrong row fails before the index is
        // tested.
        const QString entry = QLatin1Char('/') + key.join(QLatin1Char('/')) + QLatin1Char('/');
        QCOMPARE(list.contains(entry), contained);
        const SelectionIndex index(list);
        // The index is asked both ways, by key fields and by the prebuilt entry, and each must
        // match the same expectation.
        QCOMPARE(index.containsKey(key[0], key[1], key[2]), contained);
        QCOMPARE(index.containsEntry(entry), contained);
    }

    void entryAcrossLines() {
        // Only a CR in the entry lets it span lines; record fields never hold one, whole entries may.
        const SelectionIndex index(QStringLiteral("/1/G/A/\r\n/2/H/B/\r\n"));
        QVERIFY(index.containsEntry(QStringLiteral("/A/\r\n/2/")));
        QVERIFY(!index.containsEntry(QStringLiteral("/A/\r\n/3/")));
    }

    void randomTextsAgreeWithSubstringSearch() {
        // Small alphabets make every kind of overlap likely.
        QRandomGenerator rng(20261213);
        // The slash appears twice so that it is drawn more often, which makes field boundaries
        // common. The field alphabet leaves out CR, which the comment above says record fields
        // never hold.
        const QString alphabet = QStringLiteral("//ab\r\n");
        const QString fieldAlphabet = QStringLiteral("//ab\n");
        auto randomText = [&](int maxLength) {
            QString s;
            const int n = rng.bounded(maxLength + 1);
            for (int i = 0; i < n; ++i)
                s += alphabet[rng.bounded(alphabet.size())];
            return s;
        };
        for (int round = 0; round < 3000; ++round) {
            QString list;
            const int lines = rng.bounded(6);
            for (int i = 0; i < lines; ++i)
                list += QLatin1Char('/') + randomText(3) + QLatin1Char('/') + randomText(3) +
                        QLatin1Char('/') + randomText(3) + QStringLiteral("/\r\n");
            // One list in four gets trailing text with no line end, so unterminated final data is
            // covered too.
            if (rng.bounded(4) == 0)
                list += randomText(8);
            const SelectionIndex index(list);
            auto randomField = [&] {
                QString s;
                // Each field is zero to two characters long, so empty fields and fields containing
                // slashes or LF come up often.
                const int n = rng.bounded(3);
                for (int i = 0; i < n; ++i)
                    s += fieldAlphabet[rng.bounded(fieldAlphabet.size())];
                return s;
            };
            for (int k = 0; k < 10; ++k) {
                const QString a = randomField(), b = randomField(), c = randomField();
                const QString entry =
                    QLatin1Char('/') + a + QLatin1Char('/') + b + QLatin1Char('/') + c + QLatin1Char('/');
                // Any disagreement fails at once, with the entry and the list in the message after
                // HTML escaping.
                if (index.containsKey(a, b, c) != list.contains(entry) ||
                    index.containsEntry(entry) != list.contains(entry))
                    QFAIL(qPrintable(QStringLiteral("disagreement for %1 in %2")
                                         .arg(entry.toHtmlEscaped(), list.toHtmlEscaped())));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSelectionIndex)
#include "test_selectionindex.moc"
