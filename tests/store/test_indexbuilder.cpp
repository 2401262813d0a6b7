/*
 * Checks IndexBuilder::order, which reorders a permutation of line numbers by per-line string
 * keys, against LiteralOrder::apply, the reference rule, and checks IndexBuilder::keysOf, which
 * builds the three key lists from database lines. The random tests draw keys from a small pool so
 * that ties and prefixes are common. Each run starts from the identity or from a shuffle that
 * leaves entry 0 in place, and the two results are compared element by element. Table-driven cases
 * pin the exact order for ties, prefixes, case, code units, long shared prefixes and an embedded
 * NUL. Every ordering must leave entry 0 where it was.
 */
#include "store/IndexBuilder.h"
#include "support/LiteralOrder.h"
#include "support/TempAppFolder.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <numeric>

namespace {

// Returns 0, 1, …, size-1, the starting permutation in which line i sits at position i.
QVector<int> identity(int size) {
    QVector<int> p(size);
    std::iota(p.begin(), p.end(), 0);
    return p;
}

// Shuffles positions 1..size-1 only: each step swaps p[i] with a position drawn from 1..i, so p[0]
// stays 0, as the ordering requires of entry 0. Sizes below 3 come back unchanged, because the
// loop never runs.
QVector<int> shuffled(int size, QRandomGenerator& rng) {
    QVector<int> p = identity(size);
    for (int i = size - 1; i > 1; --i)
        std::swap(p[i], p[1 + static_cast<int>(rng.bounded(i))]);
    return p;
}

// Keys from a tiny alphabet with prefixes of each other, so that ties and prefix order abound.
QStringList randomKeys(int size, int distinct, QRandomGenerator& rng) {
    // long keys share their first eight code units, which the fast order packs into integers
    static const QStringList pool = {QString(),
                                     QStringLiteral("ｴﾝｻﾝﾒｷｼﾚﾁﾝ112"),
                                     QStringLiteral("a"),
                                     QStringLiteral("ｴﾝｻﾝﾒｷｼﾚﾁﾝ11"),
                                     QStringLiteral("ab"),
                                     QString(QStringLiteral("a")) + QChar(0),
                                     QStringLiteral("b"),
                                     QStringLiteral("B"),
                                     QStringLiteral("ｱ"),
                                     QStringLiteral("ア"),
                                     QStringLiteral("aa"),
                                     QStringLiteral("ｱﾞ"),
                                     QStringLiteral("ｴﾝｻﾝﾒｷｼﾚ"),
                                     QStringLiteral("ｴﾝｻﾝﾒｷｼﾚﾁﾝ114")};
    // Each key is one of the first `distinct` pool entries, so distinct = 2 gives only the null
    // string and the first long key, and duplicates are nearly certain.
    QStringList keys;
    for (int i = 0; i < size; ++i)
        keys.append(pool[static_cast<int>(rng.bounded(distinct))]);
    return keys;
}

// Builds a database line with only a few columns filled. keysComeFromTheirColumns shows how they
// are used: o joins columns 5 and 3, n joins 28 and 5, and h is column 36 alone. The values put in
// columns 6 and 13 appear in no expected key.
QString line(const QString& kanaO, const QString& category, const QString& kanaN, const QString& sortKey,
             const QString& brand) {
    return TempAppFolder::databaseLine({{3, category},
                                        {5, kanaO},
                                        {6, QStringLiteral("一般名") + kanaO},
                                        {13, brand},
                                        {28, kanaN},
                                        {36, sortKey}});
}

} // namespace

class TestIndexBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fast order must be the exchange rule's order, ties included, on thousands of inputs.
    void matchesLiteralRuleOnRandomInputs_data() {
        // Each row gives the largest line count per round, how many pool keys may occur and how
        // many random rounds to run.
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("rounds");
        QTest::newRow("tiny, two keys") << 8 << 2 << 4000;
        QTest::newRow("small, four keys") << 14 << 4 << 4000;
        QTest::newRow("small, all keys") << 20 << 14 << 3000;
        // groups larger than the vector path's limit, through the rotating tree
        QTest::newRow("large groups") << 400 << 3 << 60;
        // Fourteen distinct keys uses the whole pool.
        QTest::newRow("large, many keys") << 300 << 14 << 60;
    }
    void matchesLiteralRuleOnRandomInputs() {
        QFETCH(int, maxSize);
        QFETCH(int, distinct);
        QFETCH(int, rounds);
        // The seed mixes maxSize and distinct, so each data row replays its own fixed sequence and
        // a failure can be reproduced by rerunning that row.
        QRandomGenerator rng(20240716u + static_cast<quint32>(maxSize * 31 + distinct));
        for (int round = 0; round < rounds; ++round) {
            // Sizes run from 1 to maxSize; a size of 1 has only entry 0, which neither order may
            // move.
            const int size = 1 + static_cast<int>(rng.bounded(maxSize));
            const QStringList keys = randomKeys(size, distinct, rng);
            // Every third round starts from the identity, so sorted input is covered alongside
            // shuffled input.
            const QVector<int> start = (round % 3 == 0) ? identity(size) : shuffled(size, rng);
            QVector<int> fast = start, literal = start;
            IndexBuilder::order(fast, keys);
            LiteralOrder::apply(literal, keys);
            // On a mismatch the keys and starting permutation are logged first, since the random
            // inputs would otherwise be lost once QCOMPARE stops the test.
            if (fast != literal) {
                qWarning() << "keys" << keys << "start" << start;
                QCOMPARE(fast, literal);
            }
            QCOMPARE(fast[0], start[0]); // entry 0 takes no part
        }
    }

    // O -> N -> H carries the permutation from one ordering to the next.
    void chainedOrderingsMatchLiteralRule() {
        // Fixed seed. The keys get 3, 2 and 4 distinct values, so each ordering sees many ties,
        // and where those ties land depends on the permutation the previous pass left.
        QRandomGenerator rng(777u);
        for (int round = 0; round < 2000; ++round) {
            const int size = 1 + static_cast<int>(rng.bounded(16));
            const QStringList o = randomKeys(size, 3, rng), n = randomKeys(size, 2, rng),
                              h = randomKeys(size, 4, rng);
            QVector<int> fast = identity(size), literal = identity(size);
            // Both sides are compared after each pass, so a divergence is caught at the pass that
            // caused it.
            for (const QStringList* keys : {&o, &n, &h}) {
                IndexBuilder::order(fast, *keys);
                LiteralOrder::apply(literal, *keys);
                QCOMPARE(fast, literal);
            }
        }
    }

    void knownOrders_data() {
        QTest::addColumn<QStringList>("keys"); // key of line i; line 0 takes no part
        QTest::addColumn<QVector<int>>("expected");
        // equal keys "b" of lines 1 and 2 come out reversed; a stable sort would keep 1 before 2
        QTest::newRow("not a stable sort") << QStringList{"z", "b", "b", "a"} << QVector<int>{0, 3, 2, 1};
        // Three equal keys already in line order come back as they are.
        QTest::newRow("equal neighbours stay") << QStringList{"", "x", "x", "x"} << QVector<int>{0, 1, 2, 3};
        QTest::newRow("proper prefix first") << QStringList{"", "ab", "a", "abc"} << QVector<int>{0, 2, 1, 3};
        QTest::newRow("no case folding")
            << QStringList{"", "a", "B", "b", "A"} << QVector<int>{0, 4, 2, 1, 3};
        // full-width katakana sorts before half-width, and a surrogate pair (D840) before both:
        // code units decide, not code points
        QTest::newRow("code units, not code points")
            << QStringList{"", QStringLiteral("ｱ"), QStringLiteral("ア"), QString::fromUcs4(U"\U00020B9F"),
                           QStringLiteral("あ")}
            << QVector<int>{0, 4, 2, 3, 1};
        QTest::newRow("past the eighth unit")
            << QStringList{"", QStringLiteral("ｴﾝｻﾝﾒｷｼﾚﾁﾝ114"), QStringLiteral("ｴﾝｻﾝﾒｷｼﾚﾁﾝ112"),
                           QStringLiteral("ｴﾝｻﾝﾒｷｼﾚ"), QStringLiteral("ｴﾝｻﾝﾒｷｼﾚﾁﾝ11")}
            << QVector<int>{0, 3, 4, 2, 1};
        QTest::newRow("NUL is no end")
            << QStringList{"", QString(QStringLiteral("a")) + QChar(0), QStringLiteral("a")}
            << QVector<int>{0, 2, 1};
        QTest::newRow("line 0 keeps its place") << QStringList{"a", "c", "b"} << QVector<int>{0, 2, 1};
    }
    void knownOrders() {
        QFETCH(QStringList, keys);
        QFETCH(QVector<int>, expected);
        // Both orders start from the identity, with one entry per key.
        QVector<int> fast = identity(keys.size()), literal = identity(keys.size());
        IndexBuilder::order(fast, keys);
        LiteralOrder::apply(literal, keys);
        // The reference rule is pinned to the expected order too, so agreement with it is
        // meaningful.
        QCOMPARE(literal, expected);
        QCOMPARE(fast, expected);
    }

    void keysComeFromTheirColumns() {
        const QStringList lines = {line(QStringLiteral("ｱｽﾋﾟﾘﾝ"), QStringLiteral("114"),
                                        QStringLiteral("ｱｾﾁﾙ"), QStringLiteral("ﾊﾞﾌｧﾘﾝ"),
                                        QStringLiteral("バファリン"))};
        // keysOf gives one entry per input line in each of its o, n and h lists.
        const IndexBuilder::Keys keys = IndexBuilder::keysOf(lines);
        // o is column 5 followed by column 3.
        QCOMPARE(keys.o, QStringList{QStringLiteral("ｱｽﾋﾟﾘﾝ114")});
        // n is column 28 followed by column 5.
        QCOMPARE(keys.n, QStringList{QStringLiteral("ｱｾﾁﾙｱｽﾋﾟﾘﾝ")});
        // h is column 36 alone.
        QCOMPARE(keys.h, QStringList{QStringLiteral("ﾊﾞﾌｧﾘﾝ")});
    }
};

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestIndexBuilder)
#include "test_indexbuilder.moc"
