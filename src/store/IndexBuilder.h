#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// Turns the plain database lines into data1.txt and its three sorted copies.
//
// The order among records with equal keys is the one the exchange rule leaves (for a = 1..n,
// for b = a+1..n: swap when K[p[a]] > K[p[b]]), carried from key O to key N to key H. The rule
// itself is quadratic; order() produces the same permutation in O(n log n), and the tests hold it
// against the rule written out literally (tests/support/LiteralOrder).
class IndexBuilder {
public:
    // Key O: GenericNameKana + CategoryNo; key N: NewGenericNameKana + GenericNameKana;
    // key H: BrandSortKey. Columns are counted from 0 after splitting on TAB.
    struct Keys {
        QStringList o, n, h;
    };
    static Keys keysOf(const QStringList& plainLines);

    // Orders perm[1..] by keys (perm[0] takes no part), in place.
    static void order(QVector<int>& perm, const QStringList& keys);

    struct Result {
        QVector<QByteArray> encoded;         // scrambled line i, without line end
        QVector<int> orderO, orderN, orderH; // line numbers 1..n in each index's order
    };
    // Throws FileError (Malformed, with the line) when a line has fewer than 37 columns.
    static Result build(const QStringList& plainLines, const QString& sourceName = QString());
    // Same with the scrambling key of each line chosen by the caller (reproducible output).
    static Result build(const QStringList& plainLines, const QString& sourceName,
                        const std::function<quint8(qsizetype line)>& keyOfLine);

    // Writes data1.txt, data1o.txt, data1n.txt and data1h.txt into dataDir, each atomically.
    // Throws FileError.
    static void writeFiles(const Result& result, const QString& dataDir);
};
